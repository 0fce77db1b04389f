// The registry's monster data: its loading step and the queries the spawning,
// quest, combat, item and client code make of the three monster lists.
#include "gamedata/MonsterQueries.h"

#include <algorithm>

#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterAttributes.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/RuleFormulas.h"

// Fills the three lists in order of dependence. The attribute records come before the database
// check, so each class index has a record even without a database; its fields then stay 0.
void GameData::loadMonsterData() {
    // One attribute record per class, same index; classes without an entry
    // of their own share "MonsterAttributesNpcBase".
    for (int32_t i = 0; i < characterClasses.size(); ++i) {
        auto* attributes = new MonsterAttributes();
        attributes->load(getClassShortName(i));
        monsterAttributes.add(attributes, nullptr);
    }
    // Archetypes first: a type resolves its archetype while it loads.
    if (!gDatabase) return;
    for (DatabaseEntry* entry = gDatabase->firstEntryOfType(EntryTypeMonsterArchetype); entry;
         entry = gDatabase->nextEntryOfType(entry)) {
        auto* archetype = new MonsterArchetypeDefinition();
        archetype->load(entry);
        monsterArchetypes.add(archetype, entry);
    }
    for (DatabaseEntry* entry = gDatabase->firstEntryOfType(EntryTypeMonsterType); entry;
         entry = gDatabase->nextEntryOfType(entry)) {
        auto* type = new MonsterTypeDefinition();
        type->load(entry);
        // Taken before the add, so the number is the count of types already in the list: the first
        // type loaded into an empty list gets 0.
        type->index = monsterTypes.size();
        monsterTypes.add(type, entry);
    }
    // Every type exists now, so a type may name one that comes later.
    for (MonsterTypeDefinition* type : monsterTypes) type->link();
}

MonsterAttributes* GameData::getMonsterAttributes(int32_t classIndex) const { return monsterAttributes.at(classIndex); }

// Walks the whole list and compares database indices. The early return keeps the "no entry" index
// from being searched for, and a type without an entry is passed over.
MonsterTypeDefinition* GameData::findMonsterTypeByBlock(DatabaseIndex index) const {
    if (index == kNoDatabaseIndex) return nullptr;
    for (MonsterTypeDefinition* type : monsterTypes)
        if (type->entry && type->entry->index == index) return type;
    return nullptr;
}

// Exact, case-sensitive match on the name field; with duplicates the first in list order wins. An
// empty name finds nothing, even if some archetype has no name.
MonsterArchetypeDefinition* GameData::findMonsterArchetype(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (MonsterArchetypeDefinition* archetype : monsterArchetypes)
        if (archetype->name == name) return archetype;
    return nullptr;
}

// Compares the archetypeName field, not the name field that findMonsterArchetype matches, so the
// two finders are not interchangeable.
MonsterArchetypeDefinition* GameData::findMonsterArchetypeNoCase(const std::string& name) const {
    for (MonsterArchetypeDefinition* archetype : monsterArchetypes)
        if (equalsNoCase(archetype->archetypeName, name)) return archetype;
    return nullptr;
}

MonsterTypeDefinition* GameData::randomMonsterTypeOfArchetype(const std::string& name, int32_t level) const {
    const MonsterArchetypeDefinition* archetype = findMonsterArchetype(name);
    return archetype ? archetype->randomTypeForLevel(level) : nullptr;
}

namespace {
// Spawned at random on a level: neither unique nor legendary, not an NPC,
// both archetype chances above 0, and the level inside the shifted window.
bool isEligibleAtLevel(const MonsterTypeDefinition* type, int32_t level) {
    if (type->isUniqueOrLegend()) return false;
    const MonsterArchetypeDefinition* archetype = type->archetype;
    if (!archetype || archetype->npc || archetype->initChance <= 0.0f || archetype->spawnChance <= 0.0f) return false;
    // Both ends belong to the window and both are shifted for the difficulty: a shifted window of
    // 5..8 admits 5 and 8 but not 9.
    return type->getMinLevel(true) <= level && level <= type->getMaxLevel();
}
}  // namespace

// Pairs with getEligibleMonsterType, which uses the same test: for the same level and an unchanged
// world difficulty, n from 0 to this count - 1 finds a type.
int32_t GameData::countEligibleMonsterTypes(int32_t level) const {
    int32_t count = 0;
    for (const MonsterTypeDefinition* type : monsterTypes)
        if (isEligibleAtLevel(type, level)) ++count;
    return count;
}

MonsterTypeDefinition* GameData::getEligibleMonsterType(int32_t level, int32_t n) const {
    if (n < 0) return nullptr;
    // The countdown runs only for eligible types, because && skips it for the others. With n = 2
    // two eligible types are passed and the third is returned.
    for (MonsterTypeDefinition* type : monsterTypes)
        if (isEligibleAtLevel(type, level) && n-- == 0) return type;
    return nullptr;
}

// Unlike the eligibility test above, this does not look at npc or the archetype's chances, and
// with flags 0 unique and legendary types are kept as well.
void GameData::collectMonsterTypesForLevel(int32_t flags, std::vector<MonsterTypeDefinition*>& out, int32_t minLevel,
                                           int32_t maxLevel) const {
    out.clear();
    for (MonsterTypeDefinition* type : monsterTypes) {
        // Keeps a type whose shifted window overlaps the requested range, not just one lying
        // inside it: for 5..10 a type of 8..12 stays and one of 11..14 goes.
        if (type->getMaxLevel() < minLevel || type->getMinLevel(true) > maxLevel) continue;
        const bool unique = type->rarity == MonsterRarity::Unique;
        const bool legend = type->rarity == MonsterRarity::Legend;
        const MonsterArchetypeDefinition* archetype = type->archetype;
        if ((flags & MonsterFilterGuard) && (!archetype || !archetype->canBeGuard || unique || legend)) continue;
        // The bits narrow each other, so Unique together with Legend matches nothing, as a type
        // has one rarity. The UniqueOrLegend bit is the way to ask for either.
        if ((flags & MonsterFilterUnique) && !unique) continue;
        if ((flags & MonsterFilterLegend) && !legend) continue;
        if ((flags & MonsterFilterUniqueOrLegend) && !unique && !legend) continue;
        // Goes by the archetype's permission, not by the type's own Boss rarity.
        if ((flags & MonsterFilterBoss) && (!archetype || !archetype->canBeBoss)) continue;
        out.push_back(type);
    }
}

// Experience as a whole number: the multiplier for the level difference x 100 x the archetype's
// xpMult. The bonus is added in 64 bits and saturated, so extreme levels cannot wrap. A missing
// type or archetype is worth 0.
int32_t GameData::monsterXpValue(bool capGap, int32_t monsterLevel, int32_t referenceLevel, int32_t levelBonus,
                                 const MonsterTypeDefinition* monsterType) const {
    if (!monsterType || !monsterType->archetype) return 0;
    // The first two factors are rounded to a float before the third.
    const int32_t level = saturateToInt32(double(int64_t(monsterLevel) + levelBonus));
    const float scaled = levelDifferenceMult(level, referenceLevel, capGap) * 100.0f;
    // Rounds down: a level multiplier of 0.5 gives 50, and an xpMult of 1.25 makes that 62.5, so
    // 62.
    return floorToInt32(scaled * monsterType->archetype->xpMult);
}

namespace {
int32_t clampToByte(int32_t value) { return std::clamp(value, 0, 255); }
}  // namespace

void packMonsterRecord(int32_t referenceLevel, const MonsterTypeDefinition* monsterType, std::vector<int32_t>& record,
                       int32_t levelBonus, int32_t monsterLevel, int32_t index) {
    if (index < 0) return;
    // The record takes two elements, so index 3 needs a size of 5. Elements added before the index
    // are filled with 0.
    if (record.size() < size_t(index) + 2) record.resize(size_t(index) + 2, 0);
    record[size_t(index)] = monsterType && monsterType->entry ? monsterType->entry->index : kNoDatabaseIndex;
    // Bonus 2, monster level 10 and reference level 12 pack to 2 + 10 x 256 + 12 x 65536 = 788994.
    record[size_t(index) + 1] =
        clampToByte(levelBonus) | (clampToByte(monsterLevel) << 8) | (clampToByte(referenceLevel) << 16);
}

// Reverses packMonsterRecord and prices the result. A record that does not fit in the list, or
// whose type is no longer found, is worth 0.
int32_t GameData::monsterXpValueFromRecord(const std::vector<int32_t>& record, int32_t index, bool capGap) const {
    if (index < 0 || size_t(index) + 2 > record.size()) return 0;
    const DatabaseIndex typeIndex = record[size_t(index)];
    const int32_t levels = record[size_t(index) + 1];
    const MonsterTypeDefinition* type = typeIndex == kNoDatabaseIndex ? nullptr : findMonsterTypeByBlock(typeIndex);
    if (!type) return 0;
    // The stored reference level counts only with capGap; otherwise the monster is measured
    // against level 1.
    const int32_t referenceLevel = capGap ? (levels >> 16) & 0xFF : 1;
    return monsterXpValue(capGap, (levels >> 8) & 0xFF, referenceLevel, levels & 0xFF, type);
}

// Works on the raw database entries rather than the loaded types, so it does not need the monster
// lists to be filled.
DatabaseEntry* GameData::findArchetypeEntryOfMonster(DatabaseIndex index) const {
    if (!gDatabase) return nullptr;
    const int32_t position = gDatabase->indexToPosition(index);
    const DatabaseEntry* entry = position < 0 ? nullptr : gDatabase->entryAt(position);
    if (!entry) return nullptr;
    const std::string& baseTypeName = entry->getString("BaseMonsterType");
    // A type naming a base type takes the archetype from that base's entry, one step only. If the
    // named base does not exist the answer is null, without falling back to the type's own
    // Archetype.
    if (!baseTypeName.empty()) {
        entry = gDatabase->findEntry(baseTypeName);
        if (!entry) return nullptr;
    }
    const std::string& archetypeName = entry->getString("Archetype");
    return archetypeName.empty() ? nullptr : gDatabase->findEntry(archetypeName);
}
