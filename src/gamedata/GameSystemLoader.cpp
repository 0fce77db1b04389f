// Reading the "GameSystem" entry into the registry's constants.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/Database.h"
#include "engine/files/FilePaths.h"
#include "engine/files/FileSystem.h"
#include "gamedata/GameData.h"
#include "gamedata/GameDataLoading.h"
#include "gamedata/KeyTable.h"
#include "gamedata/RuleFormulas.h"
#include "gamedata/WeightedPicks.h"

// Fills the constants that live in GameData from the "GameSystem" database entry. Plain keys and
// key families are described by constexpr rows that pair a key with a member, and are read in two
// loops. The values are then bounded, the inventory layout is checked, and the rest is derived
// from them: level tables, colours, fonts, tile and grid geometry, start tile and fill lists.
// Later steps read members set by earlier ones, so their order matters. The array below is indexed
// by ItemValueStat, so its strings must stay in that enum's order.
const char* const kItemValueStatNames[ItemValueStat::Count] = {
    "BagSlot",
    "Dps",
    "Armor",
    "Defense",
    "HealthGain",
    "PowerGain",
    "Attribute",
    "Resistance",
    "Attack",
    "Power",
    "MaxPower",
    "MaxHealth",
    "HealthRegen",
    "PowerRegen",
    "Movement",
    "HealthChangeOverTime",
    "PowerChangeOverTime",
    "TwoHanded",
    "Influence",
    "Taxes",
    "Lifestone",
    "Diplomacy",
    "TemporaryAttribute",
    "TemporaryResistance",
    "TemporaryMagicChance",
    "Training",
    "GuardLevel",
    "GuardLevelTax",
    "ExtraMoney",
    "ItemsChance",
    "MagicChance",
    "LightIntensity",
    "DurabilityMult",
    "RequirementsMult",
    "Perception",
    "Enemy",
    "Friend",
    "ArmorPiercing",
    "CriticalHit",
    "CrushingBlow",
    "StunningBlow",
    "DeepWounds",
    "CastTime",
    "DisarmTrap",
    "AttributeBuyBack",
    "MaxStamina",
};

namespace {
// The names of a key family: a fixed name array or a filled name table.
class NameSource {
public:
    // Both constructors are implicit, so a family row can name an array or a table alike. Only the
    // address is kept, so a table's names are looked up when at() runs, not when the row is built.
    constexpr NameSource(const char* const* names) : array_(names) {}
    constexpr NameSource(const NameTable& table) : table_(&table) {}
    // The array form has no bounds check: index must lie below the number of names in the array.
    std::string at(int32_t index) const { return array_ ? std::string(array_[index]) : table_->nameAt(index); }

private:
    const char* const* array_ = nullptr;
    const NameTable* table_ = nullptr;
};

// For a name N, the prefix "Item" and suffix "Color" give the key "ItemNColor"; an empty suffix
// ends the key at the name.
std::string familyKey(const char* prefix, const NameSource& names, int32_t index, const char* suffix) {
    return prefix + names.at(index) + suffix;
}

bool readBool(const DatabaseEntry* entry, const std::string& key) { return entry->getInt(key) != 0; }

// Two numbers separated by blanks ("0.5 0.5"); a missing or unreadable one
// (NaN, infinity) reads 0.
FloatPair parsePair(const std::string& text) {
    Vec2 v = parseVec2(text);
    FloatPair pair;
    pair.x = v.x;
    pair.y = v.y;
    return pair;
}

// Bounds the size of the numbered level tables: "MaxLevel" comes from data
// and the table is allocated from it.
constexpr int32_t kMaxLevelTableEntries = 100000;

// Entry 0 is 1.0; entry n is the key format(n), a missing or zero value
// repeating the entry before it.
void readLevelTable(const DatabaseEntry* entry, const char* format, int32_t maxLevel, std::vector<float>& table) {
    // A negative maximum becomes 0, so the table still gets its entry 0. The warning below tests
    // the unclamped value.
    int32_t last = std::clamp(maxLevel, 0, kMaxLevelTableEntries);
    if (maxLevel > kMaxLevelTableEntries)
        printWarning("%s: only the first %d levels are read\n", format, kMaxLevelTableEntries);
    // One entry more than the last level, so a level from 0 to last indexes the table directly.
    table.assign(size_t(last) + 1, 1.0f);
    for (int32_t n = 1; n <= last; ++n) {
        float value = entry->getFloat(formatString(format, n));
        // With level 1 at 0, level 2 at 1.5 and level 3 at 0, the table reads 1.0, 1.0, 1.5, 1.5.
        // Going upwards lets a value carry over several gaps, and entry 0 gives level 1 something
        // to repeat.
        table[size_t(n)] = value != 0.0f ? value : table[size_t(n) - 1];
    }
}

int32_t colorIndexOf(const DatabaseEntry* entry, const std::string& key) {
    return colorTypeFromName(entry->getString(key));
}

// The plain keys, in the order of GameSystemKeys.h.
#define GS_ROW(member, key) {key, &GameSystemConstants::member},
// One array holds rows of different value types. Code that goes through a row's member pointer has
// to test its kind first, as boundSizes does for floats.
constexpr KeyRow<GameSystemConstants> kPlainKeys[] = {  //
    GAMESYSTEM_INT_KEYS(GS_ROW)                         //
    GAMESYSTEM_FLOAT_KEYS(GS_ROW)                       //
    GAMESYSTEM_BOOL_KEYS(GS_ROW)                        //
    GAMESYSTEM_TEXT_KEYS(GS_ROW)                        //
    GAMESYSTEM_TEXT_LIST_KEYS(GS_ROW)                   //
    GAMESYSTEM_INT_LIST_KEYS(GS_ROW)                    //
    GAMESYSTEM_FLOAT_LIST_KEYS(GS_ROW)};
#undef GS_ROW

// A key family: prefix + each name + suffix into member[0 .. count), the
// member reached through a small function (a member pointer cannot name an
// element of an array member).
struct FamilyRow {
    using Ints = int32_t* (*)(GameSystemConstants&);
    using Floats = float* (*)(GameSystemConstants&);
    using Texts = std::string* (*)(GameSystemConstants&);

    // The type of the function pointer picks the constructor, which sets kind and the matching
    // union member together. A row therefore can't carry a kind that disagrees with its accessor.
    constexpr FamilyRow(int32_t n, const char* p, NameSource s, const char* x, Ints m)
        : count(n), prefix(p), names(s), suffix(x), kind(KeyKind::Int), ints(m) {}
    constexpr FamilyRow(int32_t n, const char* p, NameSource s, const char* x, Floats m)
        : count(n), prefix(p), names(s), suffix(x), kind(KeyKind::Float), floats(m) {}
    constexpr FamilyRow(int32_t n, const char* p, NameSource s, const char* x, Texts m)
        : count(n), prefix(p), names(s), suffix(x), kind(KeyKind::Text), texts(m) {}

    int32_t count;
    const char* prefix;
    NameSource names;
    const char* suffix;
    KeyKind kind;
    // Only the accessor that kind names is set; calling through another one is undefined.
    union {
        Ints ints;
        Floats floats;
        Texts texts;
    };
};

// The lambda captures nothing, so it converts to a plain function pointer, and its return type
// selects the FamilyRow constructor. The member needs at least count elements, because readers
// index from its first one.
#define GS_FAMILY_ROW(member, count, prefix, names, suffix) \
    {count, prefix, names, suffix, [](GameSystemConstants& c) { return &c.member[0]; }},
constexpr FamilyRow kFamilies[] = {           //
    GAMESYSTEM_INT_FAMILIES(GS_FAMILY_ROW)    //
    GAMESYSTEM_FLOAT_FAMILIES(GS_FAMILY_ROW)  //
    GAMESYSTEM_TEXT_FAMILIES(GS_FAMILY_ROW)};
#undef GS_FAMILY_ROW

// The accessor returns the first element of the member array and i steps through it alongside the
// names, so element i belongs to name i.
void readFamilies(const EntryReader& r, GameSystemConstants& constants) {
    for (const FamilyRow& row : kFamilies) {
        for (int32_t i = 0; i < row.count; ++i) {
            const std::string key = familyKey(row.prefix, row.names, i, row.suffix);
            if (row.kind == KeyKind::Int)
                row.ints(constants)[i] = r.getInt(key);
            else if (row.kind == KeyKind::Float)
                row.floats(constants)[i] = r.getFloat(key);
            else
                row.texts(constants)[i] = r.getString(key);
        }
    }
}
}  // namespace

namespace {
// A value of the data outside what its use can mean is brought to the
// nearest end, and the log says so.
void boundInt(const EntryReader& r, const char* key, int32_t& value, int32_t low, int32_t high, const char* why) {
    // An absent key leaves the value as it is, even outside the range, so later code still has to
    // cope with such a value. With MaxLevel's range of 1 to 10000, a given 0 becomes 1 and 20000
    // becomes 10000.
    if (!r.has(key) || (value >= low && value <= high)) return;
    const int32_t bounded = std::clamp(value, low, high);
    printWarning("GameSystem %s %d is outside %d to %d (%s); %d is used\n", key, value, low, high, why, bounded);
    value = bounded;
}

void boundFloat(const EntryReader& r, const char* key, float& value, float low, float high, const char* why) {
    // A NaN fails both comparisons and so goes on to be replaced.
    if (!r.has(key) || (value >= low && value <= high)) return;
    // NaN is handled apart because std::clamp would hand it back unchanged. An infinity clamps to
    // the nearer end like other values.
    const float bounded = std::isnan(value) ? low : std::clamp(value, low, high);
    printWarning("GameSystem %s %g is outside %g to %g (%s); %g is used\n", key, double(value), double(low),
                 double(high), why, double(bounded));
    value = bounded;
}

// Unlike the bound functions this doesn't ask whether the key is present. It takes a std::string
// because family keys are put together at run time.
void finiteOrZero(const std::string& key, float& value) {
    if (std::isfinite(value)) return;
    printWarning("GameSystem %s %g is not a finite number; 0 is used\n", key.c_str(), double(value));
    value = 0.0f;
}

// A slot count past what an inventory record holds could not be saved.
constexpr int32_t kMaxGroupSlots = 1024;
// Levels are laid out whole in memory: 1024 x 1024 tiles is the most a level
// of the cells a tile holds can take.
constexpr int32_t kMaxLevelTiles = 1024;
// Limits the grid in both directions: a cell is at least a sixteenth of a tile and at most 16
// tiles wide. With 1024 tiles this allows 16384 cells along a level's side.
constexpr int32_t kMaxGridCellsPerTile = 16;
constexpr int32_t kMaxLevels = 10000;

// Has to run after the plain keys and families are read, and before the inventory check and the
// level tables, which use the bounded sizes.
void boundSizes(const EntryReader& r, GameSystemConstants& c) {
    for (const KeyRow<GameSystemConstants>& row : kPlainKeys)
        if (row.kind == KeyKind::Float) finiteOrZero(row.key, c.*(row.asFloat));
    for (const FamilyRow& row : kFamilies)
        if (row.kind == KeyKind::Float)
            for (int32_t i = 0; i < row.count; ++i)
                finiteOrZero(familyKey(row.prefix, row.names, i, row.suffix), row.floats(c)[i]);
    boundInt(r, "MaxLevel", c.maxLevel, 1, kMaxLevels, "a hero starts at level 1");
    boundInt(r, "MaxReputationLevel", c.maxReputationLevel, 0, kMaxLevels, "a level table");
    boundInt(r, "InventorySize", c.inventorySize, 0, kMaxGroupSlots, "the slots of a saved group");
    boundInt(r, "BookshelfSize", c.bookshelfSize, 0, kMaxGroupSlots, "the slots of a saved group");
    // The pairs hold pointers, so bounding through them changes the constants themselves and not
    // copies.
    const std::pair<const char*, float*> hours[] = {{"SunriseStart", &c.sunriseStart},
                                                    {"SunriseEnd", &c.sunriseEnd},
                                                    {"SunsetStart", &c.sunsetStart},
                                                    {"SunsetEnd", &c.sunsetEnd}};
    for (const auto& [key, value] : hours) boundFloat(r, key, *value, 0.0f, 24.0f, "an hour of the day");
}
}  // namespace

// Main holds the four bag holders, then the powerup and key ranges and the
// temporary slot; a layout that breaks this is kept but reported.
static void checkInventoryLayout(const GameSystemConstants& c) {
    constexpr int32_t kSentSlots = 30;
    // Slots 0 to 3 belong to the bag holders, so the ranges checked below may start at 4 at the
    // earliest.
    constexpr int32_t kBagHolders = 4;
    if (c.inventorySize > kSentSlots)
        printWarning("InventorySize %d: slots past %d are never sent to clients\n", c.inventorySize, kSentSlots);
    if (c.inventoryNumPowerups != 0 && c.inventoryNumPowerups != 3)
        printWarning("InventoryNumPowerups %d: the hero's powerups come in 0 or 3 slots\n", c.inventoryNumPowerups);
    // A range covers start up to but not including start + count.
    struct Range {
        const char* name;
        int32_t start, count;
    };
    const Range ranges[] = {{"InventoryPowerupsStart", c.inventoryPowerupsStart, c.inventoryNumPowerups},
                            {"InventoryKeysStart", c.inventoryKeysStart, c.inventoryNumKeys},
                            {"InventoryTempSlot", c.inventoryTempSlot, 1}};
    for (const Range& r : ranges) {
        // An empty range takes no slot, so its start may be anything.
        if (r.count <= 0) continue;
        // The sum is made in 64 bits because a large start from the data could overflow 32. With
        // 30 slots, start 28 and count 3 end at 31 and are reported.
        if (r.start < kBagHolders || int64_t(r.start) + r.count > c.inventorySize)
            printWarning("%s %d: the range leaves Main's slots %d to %d\n", r.name, r.start, kBagHolders,
                         c.inventorySize - 1);
    }
    // Starting j after i compares each pair once and no range with itself.
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = i + 1; j < 3; ++j) {
            const Range& a = ranges[i];
            const Range& b = ranges[j];
            if (a.count <= 0 || b.count <= 0) continue;
            // Two ranges overlap when each starts before the other ends. Start 10 with count 3
            // takes slots 10 to 12, so a range starting at 13 only touches it and isn't reported.
            if (int64_t(a.start) < int64_t(b.start) + b.count && int64_t(b.start) < int64_t(a.start) + a.count)
                printWarning("%s %d overlaps %s %d\n", a.name, a.start, b.name, b.start);
        }
}

// Without a database or the entry, gameSystemEntry is null and the other members stay as they
// were.
void GameData::loadGameSystem() {
    gameSystemEntry = gDatabase ? gDatabase->findEntry("GameSystem") : nullptr;
    const DatabaseEntry* entry = gameSystemEntry;
    if (!entry) return;

    // Plain keys and the families that need no conversion.
    const EntryReader reader(entry);
    // The rows point at members of GameSystemConstants, so reading through this reference fills
    // this object's own members, which the code below then uses by their plain names.
    GameSystemConstants& constants = *this;
    readKeys(reader, constants, kPlainKeys);
    readFamilies(reader, constants);
    boundSizes(reader, constants);

    checkInventoryLayout(constants);

    dataVersion = entry->getString("Version");
    // The key is phrased the other way round from the member: a value of 0 keeps the penalty on,
    // and a nonzero one turns it off.
    abandonXpPenalty = !readBool(entry, "SkipAbandonXpPenalty");

    // The level tables need their sizes first.
    readLevelTable(entry, "XpMultEachLevel%d", maxLevel, xpMultEachLevel);
    // A maximum of 0 is allowed here and gives a table with just the entry 1.0.
    readLevelTable(entry, "ReputationMultEachLevel%d", maxReputationLevel, reputationMultEachLevel);

    // Colours by ColorType name; a name the table lacks gives 146 silently.
    for (int32_t i = 0; i < ItemRarity::Count; ++i) {
        // Items keep both the colour index and its code, monsters only the code, and treaties and
        // trade routes only the index.
        itemColorIndex[i] = colorIndexOf(entry, familyKey("Item", kItemRarityNames, i, "Color"));
        itemColorCode[i] = colorCode(itemColorIndex[i]);
    }
    for (int32_t i = 0; i < MonsterRarity::Count; ++i)
        monsterColorCode[i] = colorCode(colorIndexOf(entry, familyKey("Monster", kMonsterRarityNames, i, "Color")));
    for (int32_t i = 0; i < CovenantTreaty::Count; ++i)
        treatyColor[i] = colorIndexOf(entry, familyKey("TreatyColor", gCovenantTreatyTable, i, ""));
    for (int32_t i = 0; i < TradeRoute::Count; ++i)
        tradeRouteColor[i] = colorIndexOf(entry, familyKey("TradeRouteColor", gTradeRouteTable, i, ""));

    // Read in percent, kept as fractions.
    for (int32_t i = 0; i < kArmorPieceCount; ++i)
        balanceArmorPiecePercent[i] =
            entry->getFloat(familyKey("BalanceArmorPiecePercent", kItemTypeNames, i, "")) * 0.01f;

    // Refilling with empty strings drops names from an earlier load, and a font without a value
    // keeps its empty string.
    fontNames.assign(size_t(FontType::Count), std::string());
    for (int32_t i = 0; i < FontType::Count; ++i) {
        // The value is tested before the folder and extension are added, since afterwards an empty
        // one would no longer look empty.
        std::string value = entry->getString(familyKey("Font", gFontTypeTable, i, ""));
        if (!value.empty()) fontNames[size_t(i)] = ensureExtension(FileSystem::prependFolder("Fonts", value), "fnt");
    }

    // Tiles and grid, then the level geometry, then the start tile in it.
    tileSize = entry->getFloat("TileSize");
    // Bounded before it is copied to the width and height and before it sets the limits for the
    // grid size.
    boundFloat(reader, "TileSize", tileSize, 1.0f, 4096.0f, "a tile's width in world units");
    tileWidth = tileSize;
    tileHeight = tileSize;
    // With a tile size of 32 the grid size may run from 2 to 512. The bound is skipped for a tile
    // size that isn't positive, as its limits would then be empty or reversed.
    float gridSize = entry->getFloat("GridSize");
    // A finer grid than 16 cells a tile would make the level's cell grids
    // too large to hold.
    if (tileSize > 0.0f)
        boundFloat(reader, "GridSize", gridSize, tileSize / float(kMaxGridCellsPerTile),
                   tileSize * float(kMaxGridCellsPerTile), "a tile holds at most 16 grid cells");
    gridWidth = gridSize;
    gridHeight = gridSize;
    // A grid size of 0 would make every grid computation divide by zero;
    // the inverse stays 0 then instead of infinity.
    inverseGridSize = gridSize != 0.0f ? 1.0f / gridSize : 0.0f;
    halfGridWidth = gridSize * 0.5f;
    halfGridHeight = gridSize * 0.5f;
    gridOffsetX = entry->getFloat("GridOffset");
    // Checked before the copy to the vertical offset, so both get the corrected value.
    finiteOrZero("GridOffset", gridOffsetX);
    gridOffsetY = gridOffsetX;
    // Needs tileWidth and gridWidth from above, and sets the level's tile counts that the start
    // tile below is computed from.
    computeLevelGeometry(entry);

    const FloatPair start = parsePair(entry->getString("StartPosition"));
    startPositionX = start.x;
    startPositionY = start.y;
    // StartPosition is a fraction of the level, not a tile: 0.5 in a level 200 tiles wide gives
    // tile 100. Fractions of a tile round down.
    startTileX = floorToInt32(float(levelTileWidth) * startPositionX);
    startTileY = floorToInt32(float(levelTileHeight) * startPositionY);
    const FloatPair draw = parsePair(entry->getString("DrawDistance"));
    drawDistanceX = draw.x;
    drawDistanceY = draw.y;
    std::vector<std::string> offsets;
    entry->getStringList("UseHintOffset", offsets);
    // Cleared because the loop appends, and a second load would otherwise add to the old offsets.
    useHintOffsets.clear();
    for (const std::string& text : offsets) useHintOffsets.push_back(parsePair(text));
    playerLightColor = parseColor(entry->getString("PlayerLightColor"));

    loadQuestDefinitions();
    // Placed after loadQuestDefinitions; keep the two in this order.
    sumQuestChances();
    loadPersonalities();
    loadActivities();
    loadCrimes();

    readFillLists(entry);
}

// Builds four parallel lists in which one index stands for one fill rule: source, target, remove
// chance and the target's item level.
void GameData::readFillLists(const DatabaseEntry* entry) {
    entry->getEntryList("FillSource", fillSources);
    entry->getEntryList("FillTarget", fillTargets);
    entry->getFloatList("FillRemoveChance", fillRemoveChances);
    // If the lengths differ, the lists can't be paired up by index, so all three are dropped
    // rather than cut to the shortest. The item levels then come out empty too.
    if (fillSources.size() != fillTargets.size() || fillTargets.size() != fillRemoveChances.size()) {
        printMessage("FillSource/FillTarget/FillRemoveChance don't match\n");
        fillSources.clear();
        fillTargets.clear();
        fillRemoveChances.clear();
    }
    fillItemLevels.clear();
    // A null target still adds a level of 0, which keeps the levels in step with the targets.
    for (const DatabaseEntry* target : fillTargets) fillItemLevels.push_back(target ? target->getInt("ItemLevel") : 0);
}

// Accepts a null entry, which gives tile counts of 0 and so sizes and block counts of 0. Otherwise
// tileWidth and gridWidth must be set beforehand.
void GameData::computeLevelGeometry(const DatabaseEntry* entry) {
    levelTileWidth = entry ? entry->getInt("LevelTileWidth") : 0;
    levelTileHeight = entry ? entry->getInt("LevelTileHeight") : 0;
    blockTileWidth = entry ? entry->getInt("BlockTileWidth") : 0;
    blockTileHeight = entry ? entry->getInt("BlockTileHeight") : 0;
    if (entry) {
        const EntryReader r(entry);
        boundInt(r, "LevelTileWidth", levelTileWidth, 1, kMaxLevelTiles, "a level's tiles are held in memory");
        boundInt(r, "LevelTileHeight", levelTileHeight, 1, kMaxLevelTiles, "a level's tiles are held in memory");
        // The level size is bounded first because it is the upper limit here. The std::max keeps
        // that limit at 1 or more when the level size is 0, as std::clamp needs low not above
        // high.
        boundInt(r, "BlockTileWidth", blockTileWidth, 1, std::max(levelTileWidth, 1), "a block lies in a level");
        boundInt(r, "BlockTileHeight", blockTileHeight, 1, std::max(levelTileHeight, 1), "a block lies in a level");
    }
    // A block size of 0 leaves 0 blocks rather than dividing by zero.
    blocksAcross = blockTileWidth != 0 ? levelTileWidth / blockTileWidth : 0;
    // Whole blocks only: 100 tiles with blocks of 30 give 3, and the last 10 tiles belong to no
    // block.
    blocksDown = blockTileHeight != 0 ? levelTileHeight / blockTileHeight : 0;
    levelWidth = float(levelTileWidth) * tileWidth;
    // Heights are scaled by tileWidth as well, which relies on tiles being square; loadGameSystem
    // sets both sides from the one tileSize.
    levelHeight = float(levelTileHeight) * tileWidth;
    blockWidth = float(blockTileWidth) * tileWidth;
    blockHeight = float(blockTileHeight) * tileWidth;
    halfLevelWidth = levelWidth * 0.5f;
    halfLevelHeight = levelHeight * 0.5f;
    // No grid cells per tile without a grid size.
    gridCellsPerTile = gridWidth != 0.0f ? floorToInt32(tileWidth / gridWidth + 0.5f) : 0;
    // The cells per tile are rounded to the nearest whole number: a tile of 32 with a grid of 12
    // gives 2.67, so 3. A grid size more than twice the tile size rounds to 0, and the four counts
    // here are then 0 as well.
    blockGridWidth = blockTileWidth * gridCellsPerTile;
    blockGridHeight = gridCellsPerTile * blockTileHeight;
    levelGridWidth = levelTileWidth * gridCellsPerTile;
    levelGridHeight = gridCellsPerTile * levelTileHeight;
}
