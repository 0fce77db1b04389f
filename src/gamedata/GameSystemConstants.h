#pragma once
// The rule constants of the "GameSystem" entry and the values derived from
// them. They have no defaults of their own: an absent key reads 0, 0.0,
// false, "" or an empty list, and nothing is clamped, so a data set states
// every constant it needs. GameData inherits these members; every subsystem
// reads them through gGameData.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/ColorSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameSystemKeys.h"
#include "gamedata/NameTables.h"

class DatabaseEntry;

// The magic-modifier value kinds: "ValueEachPoint" + name is the money value
// of one point of each. Never searched by name.
namespace ItemValueStat {
enum Value : int32_t {
    BagSlot = 0,
    Dps,
    Armor,
    Defense,
    HealthGain,
    PowerGain,
    Attribute,
    Resistance,
    Attack,
    Power,
    MaxPower,
    MaxHealth,
    HealthRegen,
    PowerRegen,
    Movement,
    HealthChangeOverTime,
    PowerChangeOverTime,
    TwoHanded,
    Influence,
    Taxes,
    Lifestone,
    Diplomacy,
    TemporaryAttribute,
    TemporaryResistance,
    TemporaryMagicChance,
    Training,
    GuardLevel,
    GuardLevelTax,
    ExtraMoney,
    ItemsChance,
    MagicChance,
    LightIntensity,
    DurabilityMult,
    RequirementsMult,
    Perception,
    Enemy,
    Friend,
    ArmorPiercing,
    CriticalHit,
    CrushingBlow,
    StunningBlow,
    DeepWounds,
    CastTime,
    DisarmTrap,
    AttributeBuyBack,
    MaxStamina,
    Count
};
}  // namespace ItemValueStat
extern const char* const kItemValueStatNames[ItemValueStat::Count];

// "Max" + the five base attributes (BaseStrength .. BaseSpirit).
constexpr int32_t kMaxBaseAttributeCount = 5;
// "BalanceArmorPiecePercent" + the first item types (Head .. Tome).
constexpr int32_t kArmorPieceCount = 19;

struct FloatPair {
    float x = 0.0f;
    float y = 0.0f;
};

struct GameSystemConstants {
#define GS_DECLARE_INT(member, key) int32_t member = 0;
#define GS_DECLARE_FLOAT(member, key) float member = 0.0f;
#define GS_DECLARE_BOOL(member, key) bool member = false;
#define GS_DECLARE_TEXT(member, key) std::string member;
#define GS_DECLARE_TEXT_LIST(member, key) std::vector<std::string> member;
#define GS_DECLARE_INT_LIST(member, key) std::vector<int32_t> member;
#define GS_DECLARE_FLOAT_LIST(member, key) std::vector<float> member;
#define GS_DECLARE_INT_FAMILY(member, count, prefix, names, suffix) int32_t member[count] = {};
#define GS_DECLARE_FLOAT_FAMILY(member, count, prefix, names, suffix) float member[count] = {};
#define GS_DECLARE_TEXT_FAMILY(member, count, prefix, names, suffix) std::string member[count];
    GAMESYSTEM_INT_KEYS(GS_DECLARE_INT)
    GAMESYSTEM_FLOAT_KEYS(GS_DECLARE_FLOAT)
    GAMESYSTEM_BOOL_KEYS(GS_DECLARE_BOOL)
    GAMESYSTEM_TEXT_KEYS(GS_DECLARE_TEXT)
    GAMESYSTEM_TEXT_LIST_KEYS(GS_DECLARE_TEXT_LIST)
    GAMESYSTEM_INT_LIST_KEYS(GS_DECLARE_INT_LIST)
    GAMESYSTEM_FLOAT_LIST_KEYS(GS_DECLARE_FLOAT_LIST)
    GAMESYSTEM_INT_FAMILIES(GS_DECLARE_INT_FAMILY)
    GAMESYSTEM_FLOAT_FAMILIES(GS_DECLARE_FLOAT_FAMILY)
    GAMESYSTEM_TEXT_FAMILIES(GS_DECLARE_TEXT_FAMILY)
#undef GS_DECLARE_INT
#undef GS_DECLARE_FLOAT
#undef GS_DECLARE_BOOL
#undef GS_DECLARE_TEXT
#undef GS_DECLARE_TEXT_LIST
#undef GS_DECLARE_INT_LIST
#undef GS_DECLARE_FLOAT_LIST
#undef GS_DECLARE_INT_FAMILY
#undef GS_DECLARE_FLOAT_FAMILY
#undef GS_DECLARE_TEXT_FAMILY

    // "Version": the data set's version text (also set by the version check).
    std::string dataVersion;
    // "SkipAbandonXpPenalty" negated: abandoning a game costs experience.
    bool abandonXpPenalty = false;

    // Experience and reputation factors per level: entry 0 is 1.0, entry n
    // the numbered key n, a missing or zero one repeating the one before.
    std::vector<float> xpMultEachLevel;
    std::vector<float> reputationMultEachLevel;

    // Rarity colours as ColorType numbers and "^cNNN" codes.
    int32_t itemColorIndex[ItemRarity::Count] = {};
    std::string itemColorCode[ItemRarity::Count];
    std::string monsterColorCode[MonsterRarity::Count];
    int32_t treatyColor[CovenantTreaty::Count] = {};
    int32_t tradeRouteColor[TradeRoute::Count] = {};

    // Shares of the armour pieces, read in percent and kept as fractions.
    float balanceArmorPiecePercent[kArmorPieceCount] = {};

    // One font file per FontType ("Fonts/<name>.fnt"); empty where unset.
    std::vector<std::string> fontNames;

    // Tiles and the collision grid.
    float tileSize = 0.0f;
    float tileWidth = 0.0f;
    float tileHeight = 0.0f;
    float gridWidth = 0.0f;
    float gridHeight = 0.0f;
    float inverseGridSize = 0.0f;
    float halfGridWidth = 0.0f;
    float halfGridHeight = 0.0f;
    float gridOffsetX = 0.0f;
    float gridOffsetY = 0.0f;

    // Level geometry: sizes in tiles, world units and grid cells.
    int32_t levelTileWidth = 0;
    int32_t levelTileHeight = 0;
    int32_t blockTileWidth = 0;
    int32_t blockTileHeight = 0;
    int32_t blocksAcross = 0;
    int32_t blocksDown = 0;
    float levelWidth = 0.0f;
    float levelHeight = 0.0f;
    float blockWidth = 0.0f;
    float blockHeight = 0.0f;
    float halfLevelWidth = 0.0f;
    float halfLevelHeight = 0.0f;
    int32_t gridCellsPerTile = 0;
    int32_t blockGridWidth = 0;
    int32_t blockGridHeight = 0;
    int32_t levelGridWidth = 0;
    int32_t levelGridHeight = 0;

    // "StartPosition" as fractions of a level, and the tile it names.
    float startPositionX = 0.0f;
    float startPositionY = 0.0f;
    int32_t startTileX = 0;
    int32_t startTileY = 0;
    // "DrawDistance".
    float drawDistanceX = 0.0f;
    float drawDistanceY = 0.0f;
    // "UseHintOffset", one pair per value.
    std::vector<FloatPair> useHintOffsets;
    // "PlayerLightColor".
    Color playerLightColor;

    // Fill rules, position by position: filling an item at a source object
    // gives the target item with the remove chance. fillItemLevels holds each
    // target's "ItemLevel" (0 for a missing target).
    std::vector<DatabaseEntry*> fillSources;
    std::vector<DatabaseEntry*> fillTargets;
    std::vector<float> fillRemoveChances;
    std::vector<int32_t> fillItemLevels;
};
