// The actor's records: the network state each client gets, the person's
// state, the world-save record with its version gates and the spawn record
// that keeps an actor outside the entity table. Readers take everything into
// temporaries first, so a short or malformed stream changes nothing.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Print.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/files/SaveVersions.h"
#include "engine/net/BitStream.h"
#include "gamedata/DataRefs.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/Personality.h"
#include "server/Actor.h"
#include "server/Covenant.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/creatures/Skill.h"
#include "server/creatures/StatusEffect.h"
#include "server/objects/Item.h"
#include "worldgen/SpawnSystem.h"

namespace {

// Counts a record may claim, on top of the bits it has left.
constexpr int32_t kMaxRecordPersonalities = 64;
constexpr int32_t kMaxRecordEnhancements = 64;
constexpr int32_t kMaxRecordSkills = 256;
constexpr int32_t kMaxRecordEffects = 4096;

// A count of strings: within its bound and no more than the stream can still
// hold (a string takes at least its terminating byte).
bool readStringCount(BitStream& stream, int32_t bound, int32_t& count) {
    count = stream.readInt(32);
    // Cheap range tests come first, then the size test: with 80 bits left a count of 10 passes (10
    // x 8 = 80) and 11 is refused. A refused count also marks the stream failed, so later
    // hasFailed checks agree with the returned false.
    if (stream.hasFailed() || count < 0 || count > bound || int64_t(count) * 8 > stream.remainingBits()) {
        stream.markFailed();
        return false;
    }
    return true;
}

// The vector is sized after the count has passed both bounds, so a broken record cannot ask for a
// huge allocation. When this returns false, out may be partly filled and the caller has to drop
// it.
bool readStrings(BitStream& stream, int32_t bound, std::vector<std::string>& out) {
    int32_t count = 0;
    if (!readStringCount(stream, bound, count)) return false;
    out.resize(size_t(count));
    for (std::string& name : out) name = stream.readString();
    return !stream.hasFailed();
}

// Exactly the 36 groups, each into the temporary inventory.
bool readAllGroups(BitStream& stream, Inventory& into, int32_t version) {
    // The group count travels in the stream, as writeSpawnRecord shows, and any other number fails
    // the whole read. A failure midway leaves some groups filled, which is why callers pass a
    // temporary inventory and not the actor's own.
    const int32_t groups = stream.readInt(32);
    if (stream.hasFailed() || groups != InventoryBase::kGroupCount) {
        stream.markFailed();
        return false;
    }
    for (int32_t group = 0; group < groups; ++group)
        if (!into.readGroup(stream, true, true, version, group)) return false;
    return !stream.hasFailed();
}

}  // namespace

// ---- Network state ----

void Actor::writeNetworkState(BitStream& stream, Player* receivingPlayer) {
    // The Sentient part goes first and the actor's fields follow it directly; a reader has to take
    // them in this order.
    Sentient::writeNetworkState(stream, receivingPlayer);
    writeActorState(stream, receivingPlayer);
}

void Actor::writeActorState(BitStream& stream, Player* receivingPlayer) {
    // Rounding up keeps a slow actor from being sent as standing still: 0.3 goes out as 1 and 4.2
    // as 5.
    stream.writeInt(32, int32_t(std::ceil(getMovementSpeed())), true);
    stream.writeBool(isRecruit_, true);
    stream.writeInt(32, rarity_, true);
    // Quests are gathered per receiving player, from actors whose archetype gives quests or from
    // unique monsters. For others the list stays empty, but its count of 0 is still written so
    // that the fields after it keep their places.
    std::vector<int32_t> quests;
    if (gGame && receivingPlayer && ((archetype_ && archetype_->givesQuests) || isUniqueMonster()))
        gGame->collectOfferedQuests(this, receivingPlayer, quests);
    // A recording stream keeps the list as one nested record.
    FieldRecord* record = stream.isRecordingActive() ? stream.record() : nullptr;
    if (record)
        record->beginRecordList(int32_t(quests.size()));
    else
        stream.writeInt(32, int32_t(quests.size()), true);
    for (int32_t quest : quests) stream.writeInt(32, quest, true);
    // The nested list has to be closed right after the last quest; otherwise nameIndex_ and the
    // fields below would be recorded inside it.
    if (record) record->endNested();
    stream.writeUInt(32, nameIndex_, true);
    stream.writeInt(32, stats().get(CharacterStat::Level), true);
    // Only the player talking to it sees its purse and its mood.
    const bool talking = receivingPlayer && receivingPlayer->getActionTarget() == this;
    // A player who is not talking to the actor gets 0 here instead of a missing field, so the
    // layout is the same for every receiver.
    stream.writeInt(32, talking ? stats().get(CharacterStat::Money) : 0, true);
    stream.writeInt(32, talking ? stats().get(CharacterStat::Stats) : 0, true);
    stream.writeInt(32, stats().get(CharacterStat::AttackSpeed), true);
    stream.writeBool(hate_.currentTarget() || isInCombat(false, true, false, 300.0f, false), true);
}

// ---- Person's state ----

void Actor::writeNpcState(BitStream& stream) {
    stream.writeUInt(32, nameIndex_);
    stream.writeInt(32, stats().get(CharacterStat::Stats));
    stream.writeInt(32, stats().get(CharacterStat::Hunger));
    inventory()->write(stream, true);
    stream.writeFloat(donationRewardChance_);
}

// Reading and applying are separate so that load can read the person's part early, go on checking
// the rest of its record, and apply the state much later. Here the two run back to back.
bool Actor::readNpcState(BitStream& stream, int32_t version) {
    NpcState state;
    if (!readNpcStateInto(stream, version, state)) return false;
    applyNpcState(state, version);
    return true;
}

bool Actor::readNpcStateInto(BitStream& stream, int32_t version, NpcState& state) {
    state.nameIndex = stream.readUInt(32);
    // Old records carry one extra flag at this point. Its value is dropped, but it has to be read
    // or each field after it would be taken from the wrong bits.
    if (version < SaveVersion::kWithoutPersonOldFlag) stream.readBool();
    if (version >= SaveVersion::kWithPersonHappiness) state.happiness = stream.readInt(32);
    if (version >= SaveVersion::kWithPersonHunger) state.hunger = stream.readInt(32);
    if (version >= SaveVersion::kWithPersonInventory) {
        // The inventory is made just for versions that hold one. For older records the pointer
        // stays null, and applyNpcState takes that as the sign to leave the actor's present
        // inventory alone.
        state.inventory = std::make_unique<Inventory>(nullptr);
        if (!readAllGroups(stream, *state.inventory, version)) return false;
    }
    if (version >= SaveVersion::kWithDonationChance) state.donationRewardChance = stream.readFloat();
    return !stream.hasFailed();
}

// The gates repeat those of readNpcStateInto. A field the record did not hold has just the default
// of NpcState, and without the gate that default would overwrite what the actor already has.
void Actor::applyNpcState(NpcState& state, int32_t version) {
    setNameIndex(state.nameIndex);
    if (version >= SaveVersion::kWithPersonHappiness) updateLocalHero(state.happiness);
    if (version >= SaveVersion::kWithPersonHunger) stats().set(CharacterStat::Hunger, state.hunger);
    if (state.inventory) inventory()->copyFrom(*state.inventory);
    if (version >= SaveVersion::kWithDonationChance) donationRewardChance_ = state.donationRewardChance;
}

void Actor::updateLocalHero(int32_t happiness) {
    // The local hero's status follows with the town's life.
    stats().set(CharacterStat::Stats, happiness);
}

// ---- World save ----

void Actor::save(BitStream& stream) {
    if (isNpc_) stream.writeInt(32, stats().get(CharacterStat::Level));
    stream.writeInt(32, health());
    stream.writeInt(32, stats().get(CharacterStat::Power));
    stream.writeFloat(morale_);
    stream.writeBool((flags() & EntityFlag::Hidden) != 0);
    if (isNpc_) writeNpcState(stream);
    writeSavedStatusEffects(stream);
    stream.writeInt(32, int32_t(personalities_.size()));
    for (const Personality* personality : personalities_) writeEntryName(personality, stream);
    stream.writeInt(32, rarity_);
    stream.writeUInt(32, seed_);
    stream.writeBool(countsForLevelClear_);
    stream.writeBool(death_.killedOnce());
    stream.writeInt(32, homePosition_.level);
    stream.writeFloat(homePosition_.x);
    stream.writeFloat(homePosition_.y);
    stream.writeInt(32, stats().get(CharacterStat::Money));
}

bool Actor::load(int32_t version, BitStream& stream) {
    // Everything into temporaries first.
    int32_t level = 0;
    if (isNpc_ && version >= SaveVersion::kWithPersonLevel) level = stream.readInt(32);
    const int32_t savedHealth = stream.readInt(32);
    const int32_t power = stream.readInt(32);
    const float savedMorale = stream.readFloat();
    bool hidden = false;
    if (version >= SaveVersion::kWithHiddenFlag) hidden = stream.readBool();
    NpcState npc;
    // The person's part sits in the middle of the record but is held in npc until step 5-6, since
    // the fields after it can still turn out to be broken.
    if (isNpc_ && !readNpcStateInto(stream, version, npc)) return false;
    std::vector<std::pair<std::string, int32_t>> effects;
    if (version >= SaveVersion::kWithStatusEffects) {
        int32_t count = 0;
        // Each effect also carries a 32-bit value that readStringCount does not count in, so its
        // test is a loose one here. A stream that ends inside the list is caught by the hasFailed
        // test before anything is applied.
        if (!readStringCount(stream, kMaxRecordEffects, count)) return false;
        effects.resize(size_t(count));
        for (auto& [name, value] : effects) {
            name = stream.readString();
            value = stream.readInt(32);
        }
    }
    std::vector<std::string> personalityNames;
    if (version >= SaveVersion::kWithPersonalities && !readStrings(stream, kMaxRecordPersonalities, personalityNames))
        return false;
    // A rarity of -1 means the record says nothing and the actor keeps its own. Versions between
    // the boss mark and the rarity field hold one flag instead: true gives Boss, false leaves the
    // -1.
    int32_t newRarity = -1;
    if (version >= SaveVersion::kWithRarity)
        newRarity = stream.readInt(32);
    else if (version >= SaveVersion::kWithBossMark && stream.readBool())
        newRarity = MonsterRarity::Boss;
    // The seed, the two flags, the home position and the money start from the actor's present
    // values, so an older record that lacks them writes back what was already there.
    uint32_t savedSeed = seed_;
    if (version >= SaveVersion::kWithCreatureSeed) savedSeed = stream.readUInt(32);
    bool counts = countsForLevelClear_, killed = death_.killedOnce();
    if (version >= SaveVersion::kWithLevelClearCount) counts = stream.readBool();
    if (version >= SaveVersion::kWithKilledOnce) killed = stream.readBool();
    WorldPosition home = homePosition_;
    int32_t money = stats().get(CharacterStat::Money);
    // Home position and money came into the record under the same gate, and so they are read, and
    // later applied, together.
    if (version >= SaveVersion::kWithHomePosition) {
        home.level = stream.readInt(32);
        home.x = stream.readFloat();
        home.y = stream.readFloat();
        home.valid = true;
        money = stream.readInt(32);
    }
    // This is the last point at which the load can be refused. No member of the actor has been
    // changed so far; from here on the values are applied and there is no way back.
    if (stream.hasFailed() || (newRarity >= MonsterRarity::Count)) {
        stream.markFailed();
        return false;
    }

    // 1-2. A person's level, then health, power and morale.
    if (isNpc_ && version >= SaveVersion::kWithPersonLevel) raiseToLevel(level);
    stats().set(CharacterStat::Power, power);
    morale_ = savedMorale;
    // 3.
    if (version >= SaveVersion::kWithHiddenFlag) {
        setFlags(hidden ? flags() | EntityFlag::Hidden : flags() & ~EntityFlag::Hidden);
        // A hidden actor also gets its idle animation chosen again, as setupFromMonsterEntry does
        // when it hides one.
        if (hidden) chooseIdleAnimation(0);
    }
    // 4. A dead actor comes back dead, its timer run again from the start:
    // a body stands in nobody's way, and its covenant's delay outranks the
    // fade.
    if (maxHealth() > 0 && savedHealth < 1) {
        death_.setDeathState(Dead);
        setSolid(false);
        playAnimation("dead", 12, AnimationLoopMode::Loop, false);
        // For example, a covenant time of 30 and a fade of 10 give a timer of 30; a covenant time
        // of 0 gives the fade's 10, and without an archetype the length is 0.
        const float covenantTime = death_.getCovenantResurrectTime();
        const float length = covenantTime > 0.0f ? covenantTime : archetype_ ? archetype_->deathFadeTime : 0.0f;
        death_.deathTimer().running = true;
        death_.deathTimer().length = length;
        death_.deathTimer().remaining = length;
    }
    // 5-6.
    if (isNpc_) applyNpcState(npc, version);
    for (const auto& [name, value] : effects) addStatusEffectByName(name, this, float(value));
    // 7.
    for (const std::string& name : personalityNames)
        if (Personality* personality = gGameData ? gGameData->findPersonality(name) : nullptr)
            personalities_.push_back(personality);
    // 8.
    if (newRarity >= 0) {
        if (gSpawnSystem)
            gSpawnSystem->changeMonsterRarity(this, newRarity);
        else
            rarity_ = newRarity;
    }
    // 9-12.
    seed_ = savedSeed;
    countsForLevelClear_ = counts;
    death_.setKilledOnce(killed);
    if (version >= SaveVersion::kWithHomePosition) {
        homePosition_ = home;
        hasHomePosition_ = true;
        stats().set(CharacterStat::Money, money);
    }
    // 13.
    if (findStatusEffectByName("EnhancementGargoyle")) {
        setFlags(flags() & ~EntityFlag::Hidden);
        isGargoyle_ = true;
    }
    if (findStatusEffectByName("EnhancementGargoyleStatue")) isGargoyleStatue_ = true;
    // Health comes last, after the level, inventory, effects and rarity have been put in place, so
    // the saved number is not replaced by any of those steps.
    setHealth(savedHealth);
    return true;
}

// ---- Spawn record ----

void Actor::writeSpawnRecord(BitStream& stream) const {
    stream.writeString(monsterType_ && monsterType_->entry ? monsterType_->entry->name : std::string());
    stream.writeInt(32, stats().get(CharacterStat::Level));
    stream.writeInt(32, rarity_);
    std::vector<const DatabaseEntry*> enhancements;
    for (const StatusEffect* effect : statusEffects()) {
        // Just public effects whose entry is a monster enhancement go into the record, by name.
        // Other effects on the actor are left out of it.
        const DatabaseEntry* entry = effect->getEntry();
        if (effect->isPublic && entry && entry->getType() == EntryTypeMonsterEnhancement) enhancements.push_back(entry);
    }
    stream.writeInt(32, int32_t(enhancements.size()));
    for (const DatabaseEntry* entry : enhancements) stream.writeString(entry->name);
    stream.writeUInt(32, nameIndex_);
    // The count is written by hand because readAllGroups expects it in front of the groups.
    stream.writeInt(32, InventoryBase::kGroupCount);
    for (int32_t group = 0; group < InventoryBase::kGroupCount; ++group) inventory()->writeGroup(group, stream, true);
    // Skills are stored as names without their levels. readSpawnRecord spends the skill points
    // anew with autoRaiseSkills once the list is complete.
    stream.writeInt(32, int32_t(skills()->skills.size()));
    for (const SkillBase* skill : skills()->skills)
        stream.writeString(skill->definition && skill->definition->getEntry() ? skill->definition->getEntry()->name
                                                                              : std::string());
}

bool Actor::readSpawnRecord(Actor* actor, BitStream& stream, int32_t version) {
    if (!actor) return false;
    std::string unresolved;
    DatabaseEntry* typeEntry = readDataRef(stream, true, version, unresolved);
    const int32_t level = stream.readInt(32);
    const int32_t savedRarity = stream.readInt(32);
    std::vector<std::string> enhancements;
    if (!readStrings(stream, kMaxRecordEnhancements, enhancements)) return false;
    const uint32_t savedNameIndex = stream.readUInt(32);
    // Records before this version end after the name index. The set-up is then told that nothing
    // is being restored, and it makes items, skills and personalities as for a new actor.
    const bool restoring = version >= SaveVersion::kWithSpawnRestore;
    Inventory items(nullptr);
    std::vector<std::string> skillNames;
    if (restoring) {
        if (!readAllGroups(stream, items, version)) return false;
        if (!readStrings(stream, kMaxRecordSkills, skillNames)) return false;
    }
    if (stream.hasFailed()) return false;
    MonsterTypeDefinition* type =
        typeEntry && gGameData ? gGameData->findMonsterTypeByBlock(typeEntry->index) : nullptr;
    // The type is checked after the whole record has been read, so the stream stands behind this
    // record even when its actor cannot be made.
    if (!type || !type->archetype) {
        const std::string name = typeEntry ? typeEntry->name : unresolved;
        printWarning("Monster type %s cannot be made: %s\n", name.c_str(),
                     type ? "it has no archetype" : "the data hold no such type");
        return false;
    }

    // A saved level past what levelling up reaches (as a person's level in
    // Actor::load) would overflow the stats grown from it.
    const int32_t bounded = std::clamp(level, 0, kLevelCap);
    if (bounded != level)
        printWarning("A saved %s of level %d is made at level %d\n", type->name.c_str(), level, bounded);
    actor->setupFromMonsterEntry(type, bounded, restoring);
    actor->rarity_ = savedRarity;
    actor->recalculateStats(false);
    for (const std::string& name : enhancements)
        if (DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(name) : nullptr) actor->addOwnStatusEffect(entry);
    actor->setNameIndex(savedNameIndex);
    if (restoring) {
        actor->inventory()->copyFrom(items);
        // The set-up has already added the skills named by the archetype and the type. addSkill
        // hands back an existing skill for a known definition, so these names do not double the
        // list.
        for (const std::string& name : skillNames) actor->addSkillByDefinition(name);
        // Points are spent after the last skill is in, because autoRaiseSkills sets the levels to
        // 0 and shares the points among the skills it finds.
        actor->autoRaiseSkills();
    }
    return true;
}
