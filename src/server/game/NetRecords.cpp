/*
 * Builds the baselines of the network records, sends them out, and writes the game-wide record
 * itself. buildBaselines walks the kinds in order, records a prototype's fields into that kind's
 * stream and then writes the record out. writeBaselines later appends the stored streams to a
 * message, and getBaseline lends out a single record by kind. writeNetworkState serves both as the
 * content of kind 3 and as the writer of live game state, so it copes with a recording stream and
 * a plain one. Until buildBaselines has run, the other methods have nothing useful to hand over.
 */
#include "server/NetRecords.h"

// Each baseline is a prototype object written once, at the module's start,
// against nothing; a joining client receives all sixteen.
#include <memory>

#include "engine/core/Print.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/FieldRecord.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/Covenant.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Quest.h"
#include "server/QuestBook.h"
#include "server/Sentient.h"
#include "server/ServerSystem.h"
#include "server/Spawner.h"
#include "server/Town.h"
#include "server/creatures/Projectile.h"
#include "server/objects/Chest.h"
#include "server/objects/Door.h"
#include "server/objects/Gate.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "worldgen/SpawnHost.h"
#include "worldgen/WeatherSystem.h"
#include "worldgen/WorldModifier.h"

namespace {
constexpr int32_t kClientDataKind = 14;

// The entries the prototypes are made of.
struct PrototypeEntry {
    int32_t kind;
    const char* entry;
};
constexpr PrototypeEntry kPrototypeEntries[] = {
    {1, "BaseItem"}, {2, "BaseQuest"}, {4, "MonsterOrc1"},     {5, "ChestBase"},        {7, "ObjectGate"},
    {8, "BaseItem"}, {9, "BaseProj"},  {11, "ObjectBaseDoor"}, {12, "ObjectBaseTorch"}, {13, "TrapBase"},
};

// A null result has two meanings, told apart by missing. Kind 3 has no row in the table, so it
// gets null with missing false and is built without an entry. Kind 5 with ChestBase absent from
// the database gets null with missing true, and its prototype is skipped.
DatabaseEntry* prototypeEntry(int32_t kind, bool& missing) {
    missing = false;
    for (const PrototypeEntry& p : kPrototypeEntries) {
        if (p.kind != kind) continue;
        DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(p.entry) : nullptr;
        if (!entry) {
            printWarning("The baseline of record kind %d has no prototype: entry %s is missing\n", kind, p.entry);
            missing = true;
        }
        return entry;
    }
    return nullptr;
}

// The common part goes first and the part of the entity's own type second; a reader has to take
// them in the same order.
void writeEntity(BitStream& stream, Entity& entity) {
    Entity::writeCommonNetworkState(stream, &entity, true, nullptr);
    entity.writeNetworkState(stream, nullptr);
}
}  // namespace

// The record still belongs to the stream in baselines_, so the caller borrows it and must not
// delete it. A kind outside 0 to kBaselineKinds - 1 gives null.
const FieldRecord* NetRecords::getBaseline(int32_t kind) const {
    if (kind < 0 || kind >= kBaselineKinds) return nullptr;
    return baselines_[size_t(kind)].record();
}

void NetRecords::buildBaselines() {
    // The hero of kinds 0 and 10; the rest are made and dropped per kind.
    auto hero = std::make_unique<Player>();
    for (int32_t kind = 0; kind < kBaselineKinds; ++kind) {
        BitStream& stream = baselines_[size_t(kind)];
        stream.clear();
        stream.setBitPacked(true);
        // This kind gets no prototype. Its stream stays cleared with no recording started, which
        // is what makes writeBaselines pass over it.
        if (kind == kClientDataKind) continue;
        stream.beginRecordWithStamps(nullptr, true);
        bool missing = false;
        DatabaseEntry* entry = prototypeEntry(kind, missing);
        // Past this test the kinds with a table row have a non-null entry, so the cases below use
        // it unchecked. When the entry is missing, the recording is still closed below, just
        // without fields.
        if (!missing) {
            switch (kind) {
                case 0:
                    hero->writeCharacter(stream);
                    break;
                case 1: {
                    Item item;
                    item.loadFromDatabase(entry);
                    item.write(stream, false);
                    break;
                }
                case 2: {
                    Quest quest;
                    // Parameters and targets are rolled only once a definition has been accepted.
                    // The quest is written either way, so the baseline has its fields even if the
                    // entry was refused.
                    if (quest.assignDefinition(GameClock{}, 1, 0u, entry, 0)) {
                        quest.rollParameters(false);
                        quest.generateTargets();
                    }
                    quest.write(stream, false);
                    break;
                }
                case 3:
                    writeNetworkState(stream, nullptr);
                    break;
                case 4: {
                    Actor actor;
                    actor.setupFromMonsterEntry(gGameData ? gGameData->findMonsterType(entry->name) : nullptr, 1, true);
                    writeEntity(stream, actor);
                    break;
                }
                case 5: {
                    Chest chest;
                    chest.setEntry(entry);
                    writeEntity(stream, chest);
                    break;
                }
                case 7: {
                    Gate gate;
                    gate.setEntry(entry);
                    gate.loadFromDatabase(entry);
                    writeEntity(stream, gate);
                    break;
                }
                case 8: {
                    ItemGround ground;
                    ground.setEntry(entry);
                    ground.loadFromDatabase(entry);
                    writeEntity(stream, ground);
                    break;
                }
                case 9: {
                    Projectile projectile;
                    projectile.setEntry(entry);
                    projectile.loadFromDatabase(entry);
                    writeEntity(stream, projectile);
                    break;
                }
                case 10:
                    writeEntity(stream, *hero);
                    break;
                case 11: {
                    Door door;
                    door.setEntry(entry);
                    writeEntity(stream, door);
                    break;
                }
                case 15:
                    if (gServerSystem) {
                        gServerSystem->writePlayerList(stream, nullptr);
                    } else {
                        // With no server system yet, a temporary one supplies the player list, so
                        // the record still gets its fields.
                        ServerSystem none;
                        none.writePlayerList(stream, nullptr);
                    }
                    break;
                default: {
                    // Torches, ground traps and plain entities: entities
                    // of their entries until their own records come.
                    Entity entity;
                    // Kinds 12 and 13 arrive here with an entry. Kind 6 has no table row, so it
                    // arrives with null and is written as a bare Entity.
                    if (entry) {
                        entity.setEntry(entry);
                        entity.loadFromDatabase(entry);
                    }
                    writeEntity(stream, entity);
                    break;
                }
            }
        }
        // Recording has to end before the collected record is written out, otherwise the output
        // would be produced while fields are still being gathered.
        stream.stopRecording();
        stream.record()->write(false);
    }
}

void NetRecords::writeBaselines(BitStream& message) const {
    message.setBitPacked(true);
    for (const BitStream& baseline : baselines_) {
        if (baseline.empty()) continue;
        // Copying out works on a duplicate, so whatever copyBytes does to its source stream, the
        // stored baseline stays as it was for the next message.
        BitStream copy = baseline;
        copy.copyBytes(message);
    }
}

void NetRecords::writeNetworkState(BitStream& stream, Player* player) {
    // A null record means the stream is not recording, and the lambdas and the quest loop below
    // branch on that. The player is passed on to the weather alone and may be null, as it is when
    // the baseline is built.
    FieldRecord* record = stream.isRecordingActive() ? stream.record() : nullptr;
    // A list's count: a nested record list while recording, else an int.
    auto beginList = [&](int32_t count) {
        if (record)
            record->beginRecordList(count);
        else
            stream.writeInt(32, count);
    };
    auto endList = [&] {
        if (record) record->endNested();
    };
    game_.clock().write(stream);
    stream.writeInt(32, game_.covenantDifficulty);
    stream.writeBool(game_.diplomacy().isWorldWon());
    stream.writeBool(game_.diplomacy().isWorldLost());
    const auto& covenants = game_.diplomacy().covenants();
    const int32_t covenantCount = int32_t(covenants.size());
    beginList(covenantCount);
    for (const Covenant* covenant : covenants) {
        // An empty place is written as a vacant state instead of being skipped, so the number of
        // elements matches the count and each covenant keeps its position.
        if (covenant)
            covenant->writeNetworkState(stream);
        else
            Covenant::writeVacantState(stream, covenantCount);
    }
    endList();
    stream.writeFloat(float(game_.timeOfDay()));
    stream.writeInt(32, game_.dayOfYear);
    const auto& npcs = game_.town().townNpcs();
    beginList(int32_t(npcs.size()));
    for (const auto& npc : npcs) {
        const Actor* actor = npc.get();
        stream.writeInt(32, actor ? actor->getNpcType() : 0);
        stream.writeString(actor ? actor->name() : std::string());
    }
    endList();
    const auto& quests = game_.quests().all();
    beginList(int32_t(quests.size()));
    for (const QuestBase* quest : quests) {
        if (record) {
            // While recording, a quest is a nested record with its own baseline, opened and closed
            // even for a null quest. On a plain stream a bool carries the same presence
            // information.
            record->beginOptionalRecord(quest != nullptr, getBaseline(Game::kBaselineItem + 1));
            if (quest) quest->write(stream, false);
            record->endNested();
        } else {
            stream.writeBool(quest != nullptr);
            if (quest) quest->write(stream, false);
        }
    }
    endList();
    stream.writeFloat(game_.foodPriceMultiplier);
    stream.writeFloat(game_.drinkPriceMultiplier);
    stream.writeFloat(game_.itemPriceMultiplier);
    game_.spawner().weather().writeState(player, stream);
    std::vector<int32_t> shown;
    for (const auto& modifier : game_.spawner().worldModifiers()) {
        // The count goes out ahead of the elements, so the visible modifiers are gathered first.
        // Of three modifiers, one secret and one without an entry, the list is written as count 2,
        // with one entry index and one -1.
        if (!modifier || modifier->secret) continue;
        const DatabaseEntry* entry = modifier->getEntry();
        shown.push_back(entry ? int32_t(entry->index) : -1);
    }
    beginList(int32_t(shown.size()));
    for (int32_t index : shown) stream.writeInt(32, index);
    endList();
    stream.writeBool(game_.diplomacy().isAlliedVictoryOffered());
    stream.writeBool(game_.diplomacy().isAwaitingWinConfirm());
    // Passing 1.0 as the base yields the modifiers' effect as a plain factor.
    stream.writeFloat(game_.spawner().applyWorldModifiers(1.0f, ModifiedChanceType::WorldLighting));
    stream.writeFloat(game_.spawner().applyWorldModifiers(1.0f, ModifiedChanceType::EntityLighting));
}
