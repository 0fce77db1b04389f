/*
 * Keeps a covenant member as a stored record of type entry, stats, inventory, kept status effects,
 * skills and name seed, and turns that record into a live Actor and back. While an actor is bound,
 * stat and equipment queries read it; otherwise they fall back to the record. Spawning copies the
 * record into a new actor and binds it, placing puts that actor in the game, and releasing
 * captures it before queueing its deletion. Encounter results move the member between adventure
 * levels through win and loss streaks. The join record is written and read in one fixed field
 * order, which both sides must share.
 */
#include "server/creatures/Recruit.h"

#include <set>
#include <utility>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/SizeChecks.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/EventSystem.h"
#include "engine/net/BitStream.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/SkillDefinition.h"
#include "gamedata/WorldLookups.h"
#include "server/Actor.h"
#include "server/Covenant.h"
#include "server/Diplomacy.h"
#include "server/EventQueue.h"
#include "server/Game.h"
#include "server/creatures/Skill.h"
#include "server/creatures/StatusEffect.h"
#include "server/objects/Item.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {
constexpr int32_t kEquipment = InventoryGroupIndex::Equipment;
// Status effects of this database type are what a member keeps.
constexpr int32_t kKeptEffectType = EntryTypeMonsterEnhancement;

// Gives kNoDatabaseIndex for a null actor or one without a type entry, a value entryAt turns back
// into null.
DatabaseIndex typeEntryOf(const Actor* actor) {
    const MonsterTypeDefinition* type = actor ? actor->monsterType() : nullptr;
    return type && type->entry ? type->entry->index : kNoDatabaseIndex;
}

DatabaseEntry* entryAt(DatabaseIndex index) {
    return gDatabase && index != kNoDatabaseIndex ? gDatabase->getEntry(index) : nullptr;
}

// Replaces the contents of out, and keeps only effects of the kept type, so passing effects on the
// actor don't enter the member's record.
void keptEffectsOf(const Actor* actor, std::vector<DatabaseIndex>& out) {
    out.clear();
    for (const StatusEffect* effect : actor->statusEffects()) {
        const DatabaseEntry* entry = effect ? effect->getEntry() : nullptr;
        if (entry && entry->getType() == kKeptEffectType) out.push_back(entry->index);
    }
}

// The list is cleared before the check for skills, so an actor without any leaves it empty rather
// than stale.
void skillsOf(const Actor* actor, std::vector<DatabaseIndex>& out) {
    out.clear();
    if (!actor->skills()) return;
    for (const SkillBase* skill : actor->skills()->skills) {
        const DatabaseEntry* entry = skill && skill->definition ? skill->definition->getEntry() : nullptr;
        if (entry) out.push_back(entry->index);
    }
}

// The flag picks how the count is written and the reader has to match it; readIndexList expects
// the signed form.
void writeIndexList(BitStream& stream, const std::vector<DatabaseIndex>& list, bool unsignedCount) {
    if (unsignedCount)
        stream.writeUInt(32, uint32_t(list.size()));
    else
        stream.writeInt(32, int32_t(list.size()));
    for (DatabaseIndex index : list) stream.writeInt(32, int32_t(index));
}

// A count, then that many indices; the count bounded by the list limit and
// by what the bits left can hold.
bool readIndexList(BitStream& stream, std::vector<DatabaseIndex>& out) {
    // The count comes from the stream, so it is bounded before anything is allocated for it. An
    // index is reckoned at 2 bits when packed and 32 otherwise: with 64 unpacked bits left, a
    // count of 3 is refused.
    const int32_t count = stream.readInt(32);
    const int64_t each = stream.isBitPacked() ? 2 : 32;
    if (stream.hasFailed() || count < 0 || count > RecruitBase::kMaxListCount ||
        !countFits(count, each, stream.remainingBits())) {
        stream.markFailed();
        return false;
    }
    std::vector<DatabaseIndex> read(size_t(count), kNoDatabaseIndex);
    for (DatabaseIndex& index : read) index = DatabaseIndex(stream.readInt(32));
    if (stream.hasFailed()) return false;
    // The caller's list is replaced only once every index has been read, so a failure leaves it as
    // it was.
    out = std::move(read);
    return true;
}

// An enhancement that the data lack is said once per name and database.
void reportMissingEnhancement(const std::string& name) {
    static const Database* reportedFor = nullptr;
    static std::set<std::string> reported;
    // Loading another database empties the set, so a name missing there is reported again.
    if (reportedFor != gDatabase) {
        reported.clear();
        reportedFor = gDatabase;
    }
    if (reported.insert(name).second) printDeveloper("No recruit enhancement %s in the data\n", name.c_str());
}

bool isHandBoth(const ItemBase* item) { return item && item->itemType == ItemType::HandBoth; }
}  // namespace

// The inventory exists from construction on; copying and writing dereference it without a check.
Recruit::Recruit() { inventory = std::make_unique<Inventory>(nullptr); }

// The bound actor is deleted through a queued event, not directly, and only while the game and
// event system still exist.
Recruit::~Recruit() {
    if (Actor* bound = actor.get(); bound && gGame && gEventSystem)
        gGame->events().scheduleEvent(gEventSystem->newEvent(Entity::deleteEventType), bound, 0.0f);
    actor = nullptr;
}

// Saving first refreshes the record from the live actor, hence the const_cast. Without an actor
// the capture does nothing and the stored values are written.
void Recruit::write(BitStream& stream) const {
    const_cast<Recruit*>(this)->captureFrom(actor.get());
    RecruitBase::write(stream);
    stream.writeBool(hero);
}

bool Recruit::read(int32_t version, BitStream& stream) {
    if (!RecruitBase::read(version, stream)) return false;
    hero = stream.readBool();
    return !stream.hasFailed();
}

// ---- Binding ----
void Recruit::bind(Actor* newActor, bool keepAffiliation) {
    // A null actor just unbinds. With keepAffiliation the actor's covenant, enhancement and name
    // stay untouched, and so does the stored name seed.
    actor = newActor;
    if (!newActor || keepAffiliation) return;
    newActor->setCovenantIndex(covenantIndex);
    const CharacterClass* characterClass = newActor->characterClass();
    const std::string className =
        characterClass ? characterClass->getDisplayName(&newActor->stats(), -1, -1) : std::string();
    // The entry name is built from rank and class: a hero whose class displays as "Warrior" looks
    // up "EnhancementRecruitHeroWarrior".
    const std::string effect = std::string("EnhancementRecruit") + (hero ? "Hero" : "Basic") + className;
    if (DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(effect) : nullptr)
        newActor->addOwnStatusEffect(entry);
    else
        reportMissingEnhancement(effect);
    nameIndex = uint32_t(newActor->nameIndex());
}

// Overwrites type entry, stats, inventory and skills; the kept status effects and name seed are
// left alone. A null actor changes nothing.
void Recruit::captureFrom(const Actor* from) {
    if (!from) return;
    entry = typeEntryOf(from);
    stats = from->stats();
    if (from->inventory()) inventory->copyFrom(*from->inventory());
    skillsOf(from, skills);
}

void Recruit::copyInto(Actor* target) const {
    target->stats() = stats;
    if (target->inventory()) target->inventory()->copyFrom(*inventory);
}

// Returns null when the entry has no monster type. The new actor is bound but not yet in the game;
// placeActor adds it.
Actor* Recruit::spawnActor(Covenant* covenant, bool full) {
    MonsterTypeDefinition* type = gGameData ? gGameData->findMonsterTypeByBlock(entry) : nullptr;
    if (!type) return nullptr;
    auto* spawned = new Actor();
    spawned->setupFromMonsterEntry(type, std::max(1, stats.get(CharacterStat::Level)), true);
    // A member wears what a person wears.
    spawned->setRecruit(true);
    // Has to follow the setup from the monster entry, so that the member's own stats and items
    // replace what the setup gave.
    copyInto(spawned);
    for (DatabaseIndex kept : statusEffects)
        if (DatabaseEntry* effect = entryAt(kept)) spawned->addOwnStatusEffect(effect);
    // A full spawn restores the recorded skills and name. Otherwise the actor gets its
    // definition's items, and the record takes over the name it was set up with.
    if (full) {
        for (DatabaseIndex skill : skills)
            if (const DatabaseEntry* definition = entryAt(skill)) spawned->addSkillByDefinition(definition->name);
        spawned->autoRaiseSkills();
        if (nameIndex != uint32_t(spawned->nameIndex())) spawned->setNameIndex(nameIndex);
    } else {
        spawned->createDefinitionItems();
        nameIndex = uint32_t(spawned->nameIndex());
    }
    bind(spawned, false);
    if (covenant) covenant->applyTraitEffects(spawned);
    // Stats are recalculated after the enhancement from bind and the covenant's traits are on, and
    // health is filled last, from the resulting maximum.
    spawned->recalculateStats(false);
    spawned->setHealth(spawned->maxHealth());
    return spawned;
}

bool Recruit::placeActor(const WorldPosition& position) {
    Actor* bound = actor.get();
    if (!bound || !gGame) return false;
    // Position, origin and home are all set before the actor enters the game; a negative result
    // from addEntity counts as failure.
    bound->storePosition(position);
    bound->storeOrigin(position);
    bound->setHomePosition(position);
    return gGame->addEntity(bound, 0, false) >= 0;
}

void Recruit::releaseActor() {
    Actor* bound = actor.get();
    if (!bound) return;
    // The capture comes before the pointer is dropped, as the record is all that remains of the
    // member afterwards.
    captureFrom(bound);
    if (gGame && gEventSystem)
        gGame->events().scheduleEvent(gEventSystem->newEvent(Entity::deleteEventType), bound, 0.0f);
    actor = nullptr;
}

int32_t Recruit::getStat(int32_t stat) const {
    if (const Actor* bound = actor.get()) return bound->getStat(stat);
    return stats.get(stat);
}

ItemBase* Recruit::getEquippedItem(int32_t slot) const {
    const Actor* bound = actor.get();
    // A bound actor without an inventory gives null here; the stored inventory is not used in its
    // place.
    const InventoryBase* from = bound ? static_cast<const InventoryBase*>(bound->inventory()) : inventory.get();
    ItemBase* item = from ? from->getItem(kEquipment, slot) : nullptr;
    return dynamic_cast<Item*>(item);
}

// Needs a bound actor. An empty usable slot wins at once; otherwise the least valuable worn item
// that is worth less than the new one is chosen, and None means no slot qualifies.
int32_t Recruit::bestSlotFor(const ItemBase* item) const {
    const Actor* bound = actor.get();
    if (!item || !bound || item->itemType > ItemType::Ranged) return EquipedLocation::None;
    int32_t best = EquipedLocation::None;
    int32_t bestValue = 0;
    int32_t slot = itemTypeToEquipedLocation(item->itemType);
    while (slot >= 0 && slot < EquipedLocation::None) {
        int32_t tried = slot;
        if (ItemBase::canEquipInSlot(bound, slotTypeOfSlot(tried, kEquipment), item, kEquipment, tried)) {
            // A two-handed item fills both hands, so a conflict with the other hand ends the
            // search with -1, not None.
            if (tried == EquipedLocation::HandSecondary && isHandBoth(getEquippedItem(EquipedLocation::HandPrimary)))
                return -1;
            if (tried == EquipedLocation::HandPrimary && isHandBoth(item) &&
                getEquippedItem(EquipedLocation::HandSecondary))
                return -1;
            const ItemBase* current = getEquippedItem(tried);
            if (!current) return tried;
            if (tried == EquipedLocation::HandPrimary && isHandBoth(current) != isHandBoth(item)) {
                tried = EquipedLocation::HandSecondary;
                current = getEquippedItem(tried);
                if (!current) return tried;
            }
            const int32_t value = current->getValue(false);
            // With rings worth 50 and 30 worn, a ring worth 60 first picks the 50, then moves to
            // the 30; one worth 40 passes over the 50 and takes the 30.
            if (value < item->getValue(false) && (best == EquipedLocation::None || value < bestValue)) {
                best = tried;
                bestValue = value;
            }
        }
        // Rings, jewelry and hands come in pairs, so the second slot is tried after the first; any
        // other slot ends the loop.
        if (slot == EquipedLocation::Ring1)
            slot = EquipedLocation::Ring2;
        else if (slot == EquipedLocation::Jewelry1)
            slot = EquipedLocation::Jewelry2;
        else if (slot == EquipedLocation::HandPrimary)
            slot = EquipedLocation::HandSecondary;
        else
            break;
    }
    return best;
}

// ---- Adventures ----
void Recruit::setAdventureLevel(int32_t levelIndex) {
    adventureLevel = levelIndex;
    Covenant* covenant = gGame ? gGame->diplomacy().getCovenant(covenantIndex) : nullptr;
    // The covenant is told even when no actor is bound, and then receives null.
    if (covenant) covenant->onLevelReached(levelIndex, actor.get());
}

void Recruit::moveAdventureLevel(int32_t delta) {
    int32_t base = 1;
    const Level* current = gWorld ? gWorld->getLevel(adventureLevel) : nullptr;
    // An adventure level of -1 means none is set, so the actor's own level is the base, and
    // without an actor nothing moves. A set level that can't be found leaves the base at 1.
    if (adventureLevel == -1) {
        const Actor* bound = actor.get();
        if (!bound) return;
        base = bound->getStat(CharacterStat::Level);
    } else if (current) {
        base = current->monsterLevel;
    }
    // Clamped at 1: from monster level 12 a delta of -1 looks for 11, from 1 it looks for 1 again.
    const int32_t target = std::max(1, base + delta);
    const float fraction = gRandomSystem ? gRandomSystem->randomFloat(0) : 0.0f;
    const Level* found = gWorld ? gWorld->findLevelForMonsterLevel(target, fraction, true) : nullptr;
    if (!found) return;
    Covenant* covenant = gGame ? gGame->diplomacy().getCovenant(covenantIndex) : nullptr;
    // The covenant can refuse the target, which leaves the current level in place.
    if (covenant && !covenant->acceptsAdventureTarget(adventureLevel, found->index)) return;
    setAdventureLevel(found->index);
}

bool Recruit::resolveEncounter(const Actor* foe) {
    if (!foe) return false;
    const int32_t r = getStat(CharacterStat::Level);
    const int32_t f = foe->getStat(CharacterStat::Level);
    // The odds depend on the level gap: level 5 against 7 has a 0.5 chance. A foe four or more
    // levels higher leaves the chance at 0, a certain loss, as does a missing random system.
    float chance = 0.0f;
    if (r > f)
        chance = 0.99f;
    else if (r == f)
        chance = 0.98f;
    else if (r == f - 1)
        chance = 0.75f;
    else if (r == f - 2)
        chance = 0.5f;
    else if (r == f - 3)
        chance = 0.25f;
    const bool won = chance > 0.0f && gRandomSystem && gRandomSystem->randomFloat(0) < chance;
    if (won) {
        ++winStreak;
        lossStreak = 0;
        // Both streaks restart after a move, so the next one needs a full run again. The move
        // comes before the experience award, so a base taken from the actor's level is the one
        // before that award.
        if (winStreak >= kWinsToRise) {
            winStreak = lossStreak = 0;
            moveAdventureLevel(1);
        }
        if (Actor* bound = actor.get()) bound->awardExperience(f, 0, 1.0f);
        return true;
    }
    ++lossStreak;
    winStreak = 0;
    if (lossStreak >= kLossesToFall) {
        winStreak = lossStreak = 0;
        moveAdventureLevel(-1);
    }
    return false;
}

// ---- Network records ----
void Recruit::writeState(BitStream& stream) const {
    const Actor* bound = actor.get();
    std::vector<DatabaseIndex> kept = statusEffects;
    std::vector<DatabaseIndex> skillList = skills;
    if (bound) {
        keptEffectsOf(bound, kept);
        skillsOf(bound, skillList);
    }
    stream.writeInt(32, int32_t(bound ? typeEntryOf(bound) : entry));
    (bound ? bound->stats() : stats).writeValues(stream);
    const InventoryBase* items = bound && bound->inventory() ? bound->inventory() : inventory.get();
    items->write(stream, false);
    stream.writeInt(32, bound ? bound->entityNumber() : -1);
    writeIndexList(stream, kept, true);
    // Unbound members send a zero name seed and an empty skill list, even if the record holds
    // both.
    stream.writeUInt(32, bound ? uint32_t(bound->nameIndex()) : 0u);
    writeIndexList(stream, bound ? skillList : std::vector<DatabaseIndex>{}, false);
}

bool Recruit::readJoin(BitStream& stream) {
    const auto readEntry = DatabaseIndex(stream.readInt(32));
    // The type must be known to the game data, or the stream is marked failed before anything else
    // is read.
    if (stream.hasFailed() || !gGameData || !gGameData->findMonsterTypeByBlock(readEntry)) {
        stream.markFailed();
        return false;
    }
    StatArray readStats(kStatCount);
    readStats.readValues(stream);
    Inventory readItems(nullptr);
    if (stream.hasFailed() || !readItems.read(stream, false, false, kSaveFileVersion)) {
        stream.markFailed();
        return false;
    }
    std::vector<DatabaseIndex> kept;
    std::vector<DatabaseIndex> skillList;
    if (!readIndexList(stream, kept)) return false;
    const uint32_t seed = stream.readUInt(32);
    if (!readIndexList(stream, skillList) || stream.hasFailed()) return false;
    // Everything was read into locals first, so a bad record leaves the member unchanged.
    entry = readEntry;
    stats = std::move(readStats);
    inventory->copyFrom(readItems);
    statusEffects = std::move(kept);
    nameIndex = seed;
    skills = std::move(skillList);
    return true;
}

// Writes the stored record only, in the order readJoin reads it, with signed counts for both
// lists. Changes of a bound actor appear only after a capture.
void Recruit::writeJoin(BitStream& stream) const {
    stream.writeInt(32, int32_t(entry));
    stats.writeValues(stream);
    inventory->write(stream, false);
    writeIndexList(stream, statusEffects, false);
    stream.writeUInt(32, nameIndex);
    writeIndexList(stream, skills, false);
}
