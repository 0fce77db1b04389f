// The server host in game: the ServerData of each playing client (its player
// list, the game state, which entities it sees and which it lost, their
// records, the hero's own state and the sounds), the shared handles, sounds
// and removals the Game queues, and NewWorld.
#include <cmath>
#include <cstdio>

#include "engine/console/ProfileSystem.h"
#include "engine/core/Print.h"
#include "engine/net/FieldRecord.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "netplay/ServerHost.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerCovenant.h"
#include "server/Sentient.h"
#include "worldgen/World.h"

namespace {
// Writes one record of an object kept once per game: against the
// connection's last one in bit-packed mode, plain in byte form.
template <typename Write>
void writeObjectRecord(BitStream& m, NetConnection* c, int32_t type, Write write) {
    // Byte form writes the fields straight out and returns. No baseline is read or stored on this
    // path, so the connection's last record stays as it was.
    if (!m.isBitPacked()) {
        write();
        return;
    }
    // Type alone names the object, with -1 in place of an entity number. The fields that write()
    // puts out are collected in a record begun against the last stored one, then written in one
    // go. takeRecord comes last because it hands that record over to become the next baseline.
    m.beginRecordWithStamps(c->baselines.find(type, -1, gGame), true);
    write();
    m.stopRecording();
    m.record()->write(false);
    c->baselines.store(type, -1, m.takeRecord());
}
}  // namespace

// ---------------------------------------------------------------------------
// Shared handles

std::string ServerHost::handleCommand(int32_t index, const std::string& name) {
    // The name is quoted only when it holds a space, so that it stays one argument: index 12 with
    // "a b" gives hnd 12 "a b", while "ab" gives hnd 12 ab.
    const bool quote = name.find(' ') != std::string::npos;
    return "hnd " + std::to_string(index) + " " + (quote ? "\"" + name + "\"" : name);
}

// Returns the index under which the resource system knows the file and makes sure the clients have
// been told the name behind it. An empty name, a missing resource system or a failed request gives
// -1.
int32_t ServerHost::getSharedHandle(const std::string& fileName) {
    if (fileName.empty() || !gResourceSystem) return -1;
    ResourceHandle handle;
    gResourceSystem->request(fileName, handle);
    // The index is copied out here because the handle itself may be moved into handleRefs below.
    const int32_t index = handle.index;
    if (index < 0) return -1;
    // Both tables grow together and stay the same length. With 5 entries and index 7 they grow to
    // 8, and the entries skipped over keep an empty name, which sendHandleTable passes over.
    if (handleNames.size() <= size_t(index)) {
        handleNames.resize(size_t(index) + 1);
        handleRefs.resize(size_t(index) + 1);
    }
    // Only a new or changed name is stored and announced; asking again for a known file just
    // returns its index.
    if (handleNames[size_t(index)] != fileName) {
        handleNames[size_t(index)] = fileName;
        handleRefs[size_t(index)] = std::move(handle);
        sendHandle(index);
    }
    return index;
}

// Announces one entry to every connection that holds a slot, while sendHandleTable gives a single
// connection the whole table.
void ServerHost::sendHandle(int32_t index) {
    if (index < 0 || size_t(index) >= handleNames.size()) return;
    const std::string line = handleCommand(index, handleNames[size_t(index)]);
    for (const auto& slot : slots)
        if (slot) slot->queueText(line);
}

void ServerHost::sendHandleTable(NetConnection* connection) {
    for (size_t i = 0; i < handleNames.size(); ++i)
        if (!handleNames[i].empty()) connection->queueText(handleCommand(int32_t(i), handleNames[i]));
}

// ---------------------------------------------------------------------------
// What the Game queues

void ServerHost::broadcastSound(const std::string& name, int32_t sourceEntity, const WorldPosition& position,
                                float range, float minimumDistance, bool ownerOnly) {
    if (name.empty()) return;
    // The handle is fetched once, before the loop, so a name not yet in the table is announced to
    // all slots before any of them gets the sound queued.
    const int32_t handle = getSharedHandle(name);
    for (const auto& slot : slots) {
        if (!slot || !slot->hero.get()) continue;
        const Player* hero = slot->hero.get();
        const bool isSource = hero->entityNumber() == sourceEntity;
        if (ownerOnly && !isSource) continue;
        // The source hears its own sound at any distance. Others must be strictly nearer than
        // range: an offset of (3, 4) is a distance of 5, heard with range 6 but not with range 5.
        // The negated test also turns away a distance that is not a number.
        if (!isSource) {
            const Vec2 offset = hero->position().offsetTo(position);
            if (!(std::sqrt(offset.x * offset.x + offset.y * offset.y) < range)) continue;
        }
        SoundEvent event;
        // The event holds a handle of its own next to the plain record that is sent. With no valid
        // index the handle stays default, and the record is queued all the same with -1.
        if (handle >= 0 && size_t(handle) < handleRefs.size()) event.handle = handleRefs[size_t(handle)];
        event.record = SoundEventRecord{handle, sourceEntity, position.level, position.x, position.y, minimumDistance};
        slot->sounds.push_back(std::move(event));
    }
}

void ServerHost::queueEntityRemoval(int32_t entityNumber) {
    // Only a connection whose baselines held the entity is told of its removal. The entry carries
    // the sequence number of the next message, and buildServerData writes the queue without
    // emptying it.
    for (const auto& slot : slots)
        if (slot && slot->baselines.removeEntity(entityNumber))
            slot->removals.push_back(NetConnection::Removal{entityNumber, slot->ownSequence});
}

// ---------------------------------------------------------------------------
// Relevance

bool ServerHost::isEntityRelevant(const Entity* entity, ServerConnection* connection, const Player* player) {
    // The tests run from strictest to widest. An exclusive viewer shuts out everyone else, then
    // the send box around the player decides by the model alone, and only entities outside the box
    // get the always-relevant and range tests.
    if (!entity || !player) return false;
    const Player* viewer = entity->getExclusiveViewer();
    if (viewer && viewer != player) return false;
    // Without game data both half sizes are 0, and since the comparison is strict no entity counts
    // as inside the box.
    const float halfX = gGameData ? gGameData->entitySendDistX : 0.0f;
    const float halfY = gGameData ? gGameData->entitySendDistY : 0.0f;
    const Vec2 offset = player->position().offsetTo(entity->position());
    if (std::fabs(offset.x) < halfX && std::fabs(offset.y) < halfY) return entity->hasModelShown();
    auto* mutablePlayer = const_cast<Player*>(player);
    return entity->isAlwaysRelevant(connection, mutablePlayer) || mutablePlayer->isInRangeOf(entity);
}

void ServerHost::collectRelevantEntities(NetConnection* connection, Player* player, std::vector<Entity*>& out) {
    out.clear();
    if (!player || !gGame) return;
    // Marks the numbers already in the list, so an entity enters it once, whether found by the
    // scan or through a link.
    std::array<bool, Game::kEntitySlots> listed{};
    std::vector<Entity*> linked;
    for (int32_t i = 0; i < Game::kEntitySlots; ++i) {
        Entity* entity = gGame->getEntity(i);
        if (!entity || listed[size_t(i)] || !isEntityRelevant(entity, connection, player)) continue;
        listed[size_t(i)] = true;
        out.push_back(entity);
        // Linked entities follow directly behind the one that brought them in and need not pass
        // the relevance test themselves.
        linked.clear();
        entity->collectLinkedEntities(linked);
        for (Entity* dependant : linked) {
            const int32_t n = dependant ? dependant->entityNumber() : -1;
            // The number is checked before it is used as an index, and an entity the Game no
            // longer holds under that number is dropped. buildServerData indexes its own array by
            // these numbers without a further check.
            if (!isEntityNumber(n) || listed[size_t(n)] || gGame->getEntity(n) != dependant) continue;
            listed[size_t(n)] = true;
            out.push_back(dependant);
        }
    }
}

// ---------------------------------------------------------------------------
// ServerData

void ServerHost::writePlayerList(BitStream& stream, const Player* receivingPlayer) {
    PlayerList list;
    list.worldName = gWorld ? gWorld->name : std::string();
    // One entry per slot, empty ones included, so an entry's index is the slot's index. Slots
    // without a hero keep the default entry.
    list.slots.resize(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        const Player* hero = slots[i] ? slots[i]->hero.get() : nullptr;
        if (!hero) continue;
        PlayerListEntry& e = list.slots[i];
        e.entity = hero->entityNumber();
        e.name = slots[i]->name();
        // A client places its own hero itself.
        if (hero != receivingPlayer) {
            e.level = hero->origin().level;
            e.x = hero->origin().x;
            e.y = hero->origin().y;
        }
        e.health = hero->health();
        e.maxHealth = hero->maxHealth();
        e.heroLevel = hero->stats().get(CharacterStat::Level);
        e.skillTree1 = hero->stats().get(CharacterStat::SkillTree1);
        e.skillTree2 = hero->stats().get(CharacterStat::SkillTree2);
    }
    ::writePlayerList(stream, list);
}

void ServerHost::writeEntity(BitStream& m, NetConnection* connection, Entity* entity, Player* player) {
    const int32_t number = entity->entityNumber();
    const int32_t type = entity->getEntityType();
    if (!m.isBitPacked()) {
        ++connection->lastServerData.entityRecords;
        m.writeInt(12, number);
        m.writeUInt(4, uint32_t(type));
        Entity::writeCommonNetworkState(m, entity, false, player);
        entity->writeNetworkState(m, player);
        // Only a mark: the entity is known to this client, so that its
        // leaving is told.
        connection->baselines.store(type, number, FieldRecord::acquire());
        return;
    }
    m.beginRecordWithStamps(connection->baselines.find(type, number, gGame), true);
    Entity::writeCommonNetworkState(m, entity, false, player);
    entity->writeNetworkState(m, player);
    m.stopRecording();
    FieldRecord* record = m.record();
    record->computePresentBits(false);
    // Number and type go out only when at least one field is present, so an entity with nothing to
    // tell takes no room in the message.
    if (record->countPresent() > 0) {
        ++connection->lastServerData.entityRecords;
        m.writeInt(12, number);
        m.writeUInt(4, uint32_t(type));
        record->write(false);
    }
    // Stored even if nothing was written: the baseline is also what marks the entity as known to
    // this client, and without it a later removal would not be told.
    connection->baselines.store(type, number, m.takeRecord());
}

// Builds one whole ServerData message in m, or leaves m empty without a hero or a Game. The parts
// follow each other in a fixed order that the reader has to match. The connection's own sequence
// number is used but not advanced; sendServerData does that after sending.
void ServerHost::buildServerData(NetConnection* connection, BitStream& m) {
    Player* player = connection->hero.get();
    m.clear();
    if (!player || !gGame) return;
    m.setStamp(connection->ownSequence);
    m.setAckStamp(connection->clientAck);
    // A change rides in every message until the client has seen it.
    m.setTrackAll(true);
    m.setBitPacked(true);
    // The type goes out before a local connection changes to byte form, so it is written the same
    // way for both kinds of connection.
    m.writeUInt(8, NetMessage::ServerData);
    // In this process the state goes in byte form, every field in full.
    if (connection->isLocal()) m.setBitPacked(false);
    NetConnection::ServerDataShape& shape = connection->lastServerData;
    shape = NetConnection::ServerDataShape{};
    shape.byteForm = !m.isBitPacked();
    int32_t mark = 0;
    auto block = [&](int32_t b) {
        // Stores the bytes added since the previous mark: sizes of 9 and then 30 give 9 and 21.
        shape.blockBytes[b] = m.size() - mark;
        mark = m.size();
    };
    writeSequenceHead(m, SequenceHead{connection->lastReceived, connection->ownSequence});
    connection->channel.writeOutgoing(m);
    block(0);
    writeObjectRecord(m, connection, NetObjectType::PlayerList, [&] { writePlayerList(m, player); });
    block(1);
    writeObjectRecord(m, connection, NetObjectType::GameState,
                      [&] { gGame->netRecords().writeNetworkState(m, player); });
    block(2);

    collectRelevantEntities(connection, player, relevant_);
    std::array<bool, Game::kEntitySlots> relevant{};
    // Entities that have a baseline but are no longer relevant become removals. removeEntity drops
    // the baseline at the same time, so the next message does not queue the same removal again.
    for (const Entity* e : relevant_) relevant[size_t(e->entityNumber())] = true;
    for (int32_t n = 0; n < Game::kEntitySlots; ++n)
        if (!relevant[size_t(n)] && connection->baselines.removeEntity(n))
            connection->removals.push_back(NetConnection::Removal{n, connection->ownSequence});
    std::vector<int32_t> removed;
    removed.reserve(connection->removals.size());
    for (const NetConnection::Removal& r : connection->removals) removed.push_back(r.entity);
    writeRemovals(m, removed);
    block(3);
    for (Entity* entity : relevant_) writeEntity(m, connection, entity, player);
    // Each entity record opens with its number, so a -1 in the same 12 bits ends the list.
    m.writeInt(12, -1);
    block(4);
    // The player's own covenant, whole in every message.
    auto* ownCovenant = dynamic_cast<PlayerCovenant*>(player->covenant());
    // The flag tells the reader whether covenant state follows; it is false without a covenant or
    // with one of another kind.
    m.writeBool(ownCovenant != nullptr);
    if (ownCovenant) ownCovenant->writePlayerState(m);
    writeObjectRecord(m, connection, NetObjectType::PlayerState, [&] { player->writeCharacter(m); });
    std::vector<SoundEventRecord> sounds;
    sounds.reserve(connection->sounds.size());
    for (const SoundEvent& e : connection->sounds) sounds.push_back(e.record);
    writeSoundEvents(m, sounds);
    // Sounds are not carried over: each goes into the first message built after it was queued.
    connection->sounds.clear();
    block(5);
}

void ServerHost::sendServerData(NetConnection* connection) {
    Player* player = connection->hero.get();
    // The hero must still be the entity the Game holds under its number; otherwise nothing is sent
    // and no sequence number is used.
    if (!player || !gGame || gGame->getEntity(player->entityNumber()) != player) return;
    // Until the client acknowledges its first ServerData, that message is repeated instead of a
    // new one being built. If it went out as 5, an ack of 4 repeats it and an ack of 5 lets the
    // next one be built. This path leaves ownSequence alone.
    if (connection->pendingType == NetMessage::ServerData &&
        connection->clientAck < connection->pendingServerDataSequence) {
        // The first ServerData again, byte for byte, under its first
        // fragment identifier.
        BitStream copy = connection->pending;
        if (gNetworkSystem && connection->pendingFragmentId >= 0)
            gNetworkSystem->forcedFragmentId = connection->pendingFragmentId;
        sendToConnection(copy, connection);
        // Back to -1 at once, so the forced identifier applies to this one send.
        if (gNetworkSystem) gNetworkSystem->forcedFragmentId = -1;
        char line[96];
        std::snprintf(line, sizeof line, "SS - ServerData (%d - %d)", copy.size(), connection->pendingFragmentId);
        logSent(line, connection->address);
        connection->setSendInterval(copy.size());
        return;
    }
    BitStream m;
    {
        ProfileScope build(ProfileStateMessage);
        buildServerData(connection, m);
    }

    // Only the first ServerData is kept for repeating; once its sequence number is set here, later
    // messages are not copied.
    const bool firstServerData = connection->pendingServerDataSequence == -1;
    if (firstServerData) {
        connection->pending = m;
        connection->pendingType = NetMessage::ServerData;
        connection->pendingServerDataSequence = connection->ownSequence;
    }
    const bool fragmented = !connection->isLocal() && m.size() > kFragmentPayloadBytes;
    // Read before the send, which may use the identifier up. It is kept only if the message is
    // larger than one fragment's payload; a size of exactly kFragmentPayloadBytes still counts as
    // unfragmented.
    const int32_t fragmentId = gNetworkSystem ? gNetworkSystem->nextFragmentId : -1;
    sendToConnection(m, connection);
    // Advanced only now, because the message and the removals queued while building it carry the
    // old number.
    ++connection->ownSequence;
    connection->setSendInterval(m.size());
    if (firstServerData) connection->pendingFragmentId = fragmented ? fragmentId : -1;
}

void ServerHost::sendNewWorld() {
    const WorldDescription world = describeWorld();
    for (const auto& slot : slots) {
        if (!slot) continue;
        BitStream m;
        m.setBitPacked(true);
        m.writeUInt(8, NetMessage::NewWorld);
        writeWorldDescription(m, world, true);
        sendToConnection(m, slot.get());
        logSent("SS - NewWorld", slot->address);
        // Baselines and queued removals speak of the old world's entities. With them gone, the
        // next ServerData starts without any earlier record to compare against.
        slot->baselines.clear();
        slot->removals.clear();
    }
}
