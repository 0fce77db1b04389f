#pragma once
// Monster queries beside the registry's own finders (GameData.h): the filter
// bits of GameData::collectMonsterTypesForLevel and the packed monster record
// that the statistics keep of particular monsters a player met.
#include <cstdint>
#include <vector>

class MonsterTypeDefinition;

// Filter bits of GameData::collectMonsterTypesForLevel; every set bit must hold.
enum MonsterTypeFilter : int32_t {
    MonsterFilterGuard = 2,   // archetype CanBeGuard, rarity neither Unique nor Legend
    MonsterFilterUnique = 4,  // rarity Unique
    MonsterFilterLegend = 8,  // rarity Legend
    MonsterFilterUniqueOrLegend = 16,
    MonsterFilterBoss = 32,  // archetype CanBeBoss
};

// Packed monster record: two consecutive elements of an integer list.
//   [index]      DatabaseIndex of the type's entry; -1 for no type or entry
//   [index + 1]  bits 0-7 levelBonus, bits 8-15 monsterLevel,
//                bits 16-23 referenceLevel
// Each level is clamped to 0..255 before it is placed, so an out-of-range
// value saturates its own field instead of spilling into the others. The
// list grows when it is too short; a negative index writes nothing.
void packMonsterRecord(int32_t referenceLevel, const MonsterTypeDefinition* monsterType, std::vector<int32_t>& record,
                       int32_t levelBonus, int32_t monsterLevel, int32_t index);
