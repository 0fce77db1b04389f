// The persons' relationships: how much each person likes the others it
// knows, marriages, and the banishment of someone liked too little. Live
// only with the expansion; saved with the world by entity number.
#include <algorithm>
#include <memory>

#include "engine/core/PlatformSystem.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/GameSystems.h"
#include "server/Spawner.h"
#include "server/Town.h"
#include "worldgen/SpawnHost.h"

namespace {
// The least bits of a saved person's header (flag, number, count) and of one
// record in either stream mode.
constexpr int64_t kMinActorBits = 1 + 17 + 17;
// Five numbers of at least 17 bits and one flag make 86 bits. loadRelationships multiplies this by
// the saved count, so a new field in the record must be added here too.
constexpr int64_t kMinRelationshipBits = 17 + 17 + 17 + 17 + 17 + 1;

// Without game data the middle of the 0 to 100 scale stands in.
float defaultRelationship() { return gGameData ? gGameData->defaultNpcReputation : 50.0f; }

float worldModified(float value, int32_t kind) {
    return gGame ? gGame->spawner().applyWorldModifiers(value, kind) : value;
}

// A null actor counts as unable to marry, which lets marryNpcs go without null checks of its own.
bool cannotMarry(const Actor* actor) {
    return !actor || (actor->archetype() && actor->archetype()->noRelationships) || actor->getSpouse();
}
}  // namespace

// The functions that change relationships do nothing unless this holds. Saving and loading do not
// ask it.
bool FactionSystem::relationshipsLive() const { return gPlatformSystem && gPlatformSystem->expansionPresent; }

// An observer, when set, takes the place of the game's own banishment and is not called in
// addition to it.
void FactionSystem::banish(Entity* other) {
    if (banishObserver_)
        banishObserver_(other);
    else if (gGame)
        gGame->banishNpc(other, false);
}

// Gains are scaled by the game data and then by the world modifiers, losses by the game data
// alone. With a loss factor of 1.5, an amount of -10 takes a value of 30 down to 15, and a
// threshold of 20 then banishes the other person.
void FactionSystem::adjustRelationship(Relationship* record, float amount) {
    if (!record) return;
    float change = amount;
    if (change > 0.0f) {
        change = worldModified(change * (gGameData ? gGameData->positiveReputationMult : 1.0f),
                               ModifiedChanceType::PositiveReputationChange);
    } else if (change < 0.0f) {
        change *= gGameData ? gGameData->negativeReputationMult : 1.0f;
    }
    record->value = std::clamp(record->value + change, 0.0f, 100.0f);
    // Only a loss can banish. Someone whose value rises but is still under the threshold stays.
    if (amount >= 0.0f) return;
    const float threshold =
        worldModified(gGameData ? gGameData->banishReputationLevel : 0.0f, ModifiedChanceType::BanishReputation);
    // The one sent away is the person the record is about, not the one who holds the record. The
    // test is strict, so with a threshold of 0 nobody goes, as the value is clamped to at least 0.
    if (record->value < threshold) banish(record->other.get());
}

void FactionSystem::changeNpcRelationship(Actor* npc, Entity* other, float amount) {
    if (!npc || !other || npc == other || amount == 0.0f || !relationshipsLive()) return;
    adjustRelationship(npc->getRelationship(other, true), amount);
}

void FactionSystem::changeAllNpcRelationships(Entity* other, float amount) {
    if (!other || amount == 0.0f || !relationshipsLive() || !gGame) return;
    // A banishment may change the list: walk a copy.
    const std::vector<SafePointer<Actor>> npcs = gGame->town().townNpcs();
    for (Actor* npc : npcs) changeNpcRelationship(npc, other, amount);
}

// Spreads the effect of what the actor did to another person among the townspeople, changing how
// they feel about the actor. With a default of 50 and an amount of -10, someone who likes the
// victim at 80 changes by -3, and someone at 20 by +3.
void FactionSystem::propagateRelationshipChange(Entity* actor, Entity* about, float amount, float radius) {
    if (!actor || !about || amount == 0.0f || !relationshipsLive() || !gGame) return;
    const std::vector<SafePointer<Actor>> npcs = gGame->town().townNpcs();
    for (Actor* npc : npcs) {
        if (!npc || npc == actor || npc == about) continue;
        // A radius of zero or less sets no limit on distance.
        if (radius > 0.0f && npc->distanceTo(actor, false) > radius) continue;
        // Who likes the victim more than most follows the change; who likes
        // it less moves the other way.
        const float change = (npc->getRelationshipValue(about) - defaultRelationship()) * 0.01f * amount;
        // Someone whose feeling is exactly the default gets a change of 0, which
        // changeNpcRelationship ignores.
        changeNpcRelationship(npc, actor, change);
    }
}

// The bond is kept on both sides, so both records are set together. An existing spouse on either
// side refuses the marriage.
void FactionSystem::marryNpcs(Actor* a, Actor* b, bool freshValues) {
    if (!relationshipsLive() || cannotMarry(a) || cannotMarry(b) || a == b) return;
    Relationship* ab = a->getRelationship(b, true);
    Relationship* ba = b->getRelationship(a, true);
    ab->bond = ba->bond = 1;
    if (!freshValues || !gGameData) return;
    // Each side rolls its own value, so the two may like each other to different degrees.
    ab->value = gGameData->rollSpouseReputation();
    ba->value = gGameData->rollSpouseReputation();
}

// Only the bond is cleared; how much the two like each other stays as it was.
void FactionSystem::divorceNpcs(Actor* a, Actor* b) {
    if (!a || !b || a == b || !relationshipsLive()) return;
    a->getRelationship(b, true)->bond = 0;
    b->getRelationship(a, true)->bond = 0;
}

void FactionSystem::setPartnerGone(Entity* person, int32_t state) {
    if (!person || !relationshipsLive() || !gGame) return;
    // The list itself is walked, without a copy, because setting the state cannot banish anyone.
    // Every townsperson holding a record of this person is marked, whether married to them or not.
    for (Actor* npc : gGame->town().townNpcs())
        if (Relationship* record = npc ? npc->getRelationship(person, false) : nullptr) record->partnerState = state;
}

// No count of persons is written. A true flag comes before each one and a false flag ends the
// list, and persons without relationships are skipped.
void FactionSystem::saveRelationships(BitStream& stream) const {
    if (gGame) {
        for (const EntitySlot& slot : gGame->entityTable()) {
            const auto* actor = dynamic_cast<const Actor*>(slot.entity);
            if (!actor || actor->relationships().empty()) continue;
            stream.writeBool(true);
            stream.writeInt(32, actor->entityNumber());
            stream.writeInt(32, int32_t(actor->relationships().size()));
            for (const auto& record : actor->relationships()) {
                const Entity* other = record->other.get();
                stream.writeFloat(record->value);
                stream.writeInt(32, record->bond);
                stream.writeInt(32, record->partnerState);
                // A person who no longer exists is written as -1, which loads as an empty pointer.
                stream.writeInt(32, other ? other->entityNumber() : -1);
                stream.writeUInt(32, record->behaviorMark);
                stream.writeBool(record->behaviorFlag);
            }
        }
    }
    // The end flag is written even without a game, so the loader always finds a complete list.
    stream.writeBool(false);
}

bool FactionSystem::loadRelationships(BitStream& stream) {
    struct SavedRecord {
        Relationship fields;
        int32_t other = -1;
    };
    struct SavedActor {
        int32_t number = -1;
        std::vector<SavedRecord> records;
    };
    // Everything is read before anything is kept: a stream that does not
    // read whole changes nothing.
    std::vector<SavedActor> saved;
    while (stream.readBool()) {
        // The flag that opened this person has already been read, so one bit less is needed here.
        if (int32_t(saved.size()) >= kMaxSavedActors || stream.remainingBits() < kMinActorBits - 1) return false;
        SavedActor& actor = saved.emplace_back();
        actor.number = stream.readInt(32);
        const uint32_t count = stream.readUInt(32);
        // The count is checked against the limit and the bits left before resize, so a damaged
        // count cannot ask for a huge allocation. A count of 100 needs at least 8600 bits.
        if (stream.hasFailed() || count > uint32_t(kMaxSavedRecords) ||
            int64_t(count) * kMinRelationshipBits > stream.remainingBits())
            return false;
        actor.records.resize(count);
        for (SavedRecord& record : actor.records) {
            record.fields.value = stream.readFloat();
            record.fields.bond = stream.readInt(32);
            record.fields.partnerState = stream.readInt(32);
            record.other = stream.readInt(32);
            record.fields.behaviorMark = stream.readUInt(32);
            record.fields.behaviorFlag = stream.readBool();
        }
        if (stream.hasFailed()) return false;
    }
    // The loop also ends when reading the flag fails, so a cut-off stream is told apart from a
    // proper end here.
    if (stream.hasFailed()) return false;
    // Records of persons that are gone are dropped.
    for (const SavedActor& entry : saved) {
        // An entity found under the number but not an actor is skipped like a missing one.
        auto* actor = gGame ? dynamic_cast<Actor*>(gGame->findEntityBySavedId(entry.number)) : nullptr;
        if (!actor) continue;
        for (const SavedRecord& record : entry.records) {
            auto kept = std::make_unique<Relationship>(record.fields);
            // Only the holder has to be found. A record whose other person is not found is still
            // kept, with an empty pointer.
            kept->other = record.other >= 0 ? gGame->findEntityBySavedId(record.other) : nullptr;
            actor->appendRelationship(std::move(kept));
        }
    }
    return true;
}
