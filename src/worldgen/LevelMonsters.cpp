// Which monsters live on a level, and which chests, traps and objects it may
// place. The picks draw from random stream 0, not from the level's seed.
#include <algorithm>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/RuleFormulas.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {
float draw() { return randomScaled(RandomGeneral, 1.0f); }

template <typename T>
bool contains(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

MonsterTypeDefinition* parentOrSelf(MonsterTypeDefinition* type) {
    return type && type->parentType ? type->parentType : type;
}

// Refills list and total from the names under key. An entry that is not found or whose MinLevel
// lies above monsterLevel is left out, so total sums just the chances in the list, as pickSpawn
// needs.
void readSpawnList(const DatabaseEntry& entry, const char* key, bool ownValuesFirst, int32_t monsterLevel,
                   std::vector<LevelSpawnChoice>& list, float& total) {
    list.clear();
    total = 0.0f;
    std::vector<std::string> names;
    entry.getStringList(key, names, true, ownValuesFirst);
    for (const std::string& entryName : names) {
        DatabaseEntry* found = gDatabase ? gDatabase->findEntry(entryName) : nullptr;
        if (!found || found->getInt("MinLevel") > monsterLevel) continue;
        const float chance = found->getFloat("SpawnChance", 0.0f);
        list.push_back(LevelSpawnChoice{chance, found});
        total += chance;
    }
}
}  // namespace

// Sets the level on every call but chooses the types once, guarded by monsterTypesChosen. The
// level is capped first, because the candidates are collected for the capped level.
void Level::setMonsterLevel(float level) {
    setMonsterLevelOnly(floorToInt32(double(level)));
    if (monsterTypesChosen) return;
    if (area) {
        area->collectMonsterTypes(monsterLevel, monsterTypeCandidates);
        for (int32_t i = 0; i < area->monsterTypesToUse; ++i)
            if (MonsterTypeDefinition* type = pickMonsterTypeCandidate()) addMonsterType(type);
    }
    monsterTypesChosen = true;
}

void Level::setMonsterLevelOnly(int32_t level) {
    monsterLevel = level;
    const int32_t difficulty = world ? world->difficulty : WorldDifficultyLevel::Normal;
    if (!gGameData || difficulty < 0 || difficulty >= WorldDifficultyLevel::Count) return;
    // A cap of zero or less means no cap; with a cap of 30, level 42 becomes 30 and level 12
    // stays.
    const int32_t cap = gGameData->difficultyMonsterLevelEnd[difficulty];
    if (cap > 0 && cap < monsterLevel) monsterLevel = cap;
}

// Draws one candidate in proportion to its weight. With weights 2, 1 and 1 and a draw of 0.6 the
// target is 2.4; the running sums are 2 and then 3, so the second is taken.
MonsterTypeDefinition* Level::pickMonsterTypeCandidate() {
    auto weight = [&](const MonsterTypeDefinition* type) {
        const MonsterArchetypeDefinition* archetype = type->archetype;
        if (!archetype) return 0.0f;
        const bool desired = area && area->isDesiredMonsterSpawn(archetype);
        return desired ? archetype->initChance * area->desiredChanceMult : archetype->initChance;
    };
    float total = 0.0f;
    for (const MonsterTypeDefinition* type : monsterTypeCandidates)
        if (type) total += weight(type);
    const float target = draw() * total;
    float running = 0.0f;
    for (MonsterTypeDefinition*& type : monsterTypeCandidates) {
        if (!type) continue;
        running += weight(type);
        if (running > target) {
            MonsterTypeDefinition* chosen = type;
            // Blanked so that it is not drawn again, and not erased, so loops over the candidates
            // must skip null.
            type = nullptr;
            return chosen;
        }
    }
    return nullptr;
}

// Adds the type, its children down the chain and, by recursion, their parents. A type is listed
// before its parent is visited, so the parent's own walk down stops there and the recursion ends.
// With Normal rarity throughout, adding a child lists the child, its parent and then the
// grandchild.
void Level::addMonsterType(MonsterTypeDefinition* type) {
    for (MonsterTypeDefinition* current = type;
         current && current->rarity == MonsterRarity::Normal && !contains(monsterTypes, current);
         current = current->childType) {
        monsterTypes.push_back(current);
        monsterTypeWeight += current->getSpawnChance();
        addMonsterType(current->parentType);
    }
}

// Takes two draws: the first chooses between the level's own types and the extra ones by total
// weight, the second a type within that group. With totals of 6 and 2, the own types win three
// times in four.
MonsterTypeDefinition* Level::pickMonsterType() {
    if (!(monsterTypeWeight > 0.0f) && !(extraMonsterWeight > 0.0f)) return nullptr;
    const float target = draw() * (monsterTypeWeight + extraMonsterWeight);
    float running = 0.0f;
    if (target < monsterTypeWeight) {
        const float within = draw() * monsterTypeWeight;
        for (MonsterTypeDefinition* type : monsterTypes) {
            running += type->getSpawnChance();
            if (running > within) return type;
        }
        return nullptr;
    }
    const float within = draw() * extraMonsterWeight;
    for (const ExtraMonsterType& record : extraMonsterTypes) {
        if (!record.type) continue;
        running += record.weight;
        if (running > within) return record.type;
    }
    return nullptr;
}

// Walks like addMonsterType, but without the rarity test. A record is known by type and key
// together, so one type under two keys holds two records and adds both weights.
void Level::addWeightedMonsterType(MonsterTypeDefinition* type, float multiplier, int32_t key) {
    for (MonsterTypeDefinition* current = type; current; current = current->childType) {
        for (const ExtraMonsterType& record : extraMonsterTypes)
            if (record.type == current && record.key == key) return;
        auto freeRecord = std::find_if(extraMonsterTypes.begin(), extraMonsterTypes.end(),
                                       [](const ExtraMonsterType& record) { return !record.type; });
        ExtraMonsterType& record =
            freeRecord != extraMonsterTypes.end() ? *freeRecord : extraMonsterTypes.emplace_back();
        record = ExtraMonsterType{current->getSpawnChance() * multiplier, current, key};
        // Read before the recursion, which may grow the vector and leave the reference dangling.
        extraMonsterWeight += record.weight;
        addWeightedMonsterType(current->parentType, multiplier, key);
    }
}

void Level::addExtraMonsterTypes(const std::vector<MonsterTypeDefinition*>& types, float multiplier, int32_t key) {
    for (MonsterTypeDefinition* type : types) {
        if (!type) continue;
        // The presence test looks up to two steps up the parent chain, while the records start one
        // step up.
        MonsterTypeDefinition* parent = parentOrSelf(type);
        const MonsterTypeDefinition* grandparent = parentOrSelf(parent);
        if (contains(monsterTypeCandidates, grandparent) || contains(monsterTypes, grandparent))
            addWeightedMonsterType(parent, multiplier, key);
    }
}

void Level::addExtraMonsterType(MonsterTypeDefinition* type, float multiplier, int32_t key) {
    MonsterTypeDefinition* parent = parentOrSelf(type);
    if (parent && hasMonsterType(parent)) addWeightedMonsterType(parent, multiplier, key);
}

void Level::removeExtraMonsterTypes(int32_t key) {
    // Only live records: a freed one already gave its weight back (and has
    // key 0, which a caller may use too).
    for (ExtraMonsterType& record : extraMonsterTypes) {
        if (!record.type || record.key != key) continue;
        // A null type marks the record free: pickMonsterType skips it and addWeightedMonsterType
        // may fill it again.
        record.type = nullptr;
        record.key = 0;
        extraMonsterWeight -= record.weight;
    }
}

bool Level::hasMonsterType(const MonsterTypeDefinition* type) const {
    if (!type) return false;
    const MonsterTypeDefinition* wanted = type->parentType ? type->parentType : type;
    return contains(monsterTypeCandidates, wanted) || contains(monsterTypes, wanted);
}

// ---------------------------------------------------------------------------
// Chests, traps and objects

void Level::buildSpawnLists() {
    // The lists are filtered by monsterLevel, so the level must be set before this.
    const DatabaseEntry* entry = area ? area->entry : nullptr;
    if (!entry) return;
    // An area's own chest list replaces its bases'; traps and objects add up.
    readSpawnList(*entry, "ChestSpawn", true, monsterLevel, chestSpawns, chestSpawnTotal);
    readSpawnList(*entry, "TrapSpawn", false, monsterLevel, trapSpawns, trapSpawnTotal);
    readSpawnList(*entry, "ObjectSpawn", false, monsterLevel, objectSpawns, objectSpawnTotal);
}

// total must be the sum of the chances in list. If it is not above zero the result is null and no
// draw is used up.
DatabaseEntry* Level::pickSpawn(const std::vector<LevelSpawnChoice>& list, float total) {
    if (!(total > 0.0f)) return nullptr;
    const float target = draw() * total;
    float running = 0.0f;
    for (const LevelSpawnChoice& choice : list) {
        if (!choice.entry) continue;
        running += choice.chance;
        if (running > target) return choice.entry;
    }
    return nullptr;
}

DatabaseEntry* Level::pickChestSpawn() const { return pickSpawn(chestSpawns, chestSpawnTotal); }

DatabaseEntry* Level::pickTrapSpawn() const { return pickSpawn(trapSpawns, trapSpawnTotal); }

DatabaseEntry* Level::pickObjectSpawn() const { return pickSpawn(objectSpawns, objectSpawnTotal); }

// Moves total by the same difference as the chance: 2 in a total of 5, times 3, becomes 6 in 9.
// After a multiplier of 0 the entry stays listed but cannot be picked, and no later scaling brings
// it back.
void Level::scaleSpawnChance(std::vector<LevelSpawnChoice>& list, float& total, const DatabaseEntry* entry,
                             float multiplier) {
    for (LevelSpawnChoice& choice : list) {
        if (choice.entry != entry) continue;
        const float old = choice.chance;
        choice.chance *= multiplier;
        total += choice.chance - old;
    }
}
