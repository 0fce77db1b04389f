#pragma once
// One level of the world: a rectangle of tiles divided into block slots that
// generation fills with blocks of its area's layout file. The layout is made
// when somebody near the level needs it, dropped when nobody does, and made
// again from the same seed with the same result. Everything finer than the
// slots (tiles, objects, collision cells) is derived from the blocks on
// demand, one slot at a time.
//
// Sides: 0 top (row + 1), 1 left, 2 right, 3 bottom. Slot (col, row) has index
// col + row x blocks per row; row 0 is the bottom row. Collision cells are
// D = TileSize / GridSize (rounded) to a tile side.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ColorSystem.h"
#include "engine/core/WorldPosition.h"
#include "engine/resources/Resource.h"

class AreaBlock;
class AreaDefinition;
class AreaResource;
class DatabaseEntry;
class LevelCallbackLists;
class MonsterTypeDefinition;
class World;
class WorldSection;

// What the linking asks of a level side.
enum SideState : int32_t { EdgePassage = 0, EdgeClosed = 1, EdgeOpen = 2, EdgePending = 3 };

// Edge requirements beyond the edge kinds of the file.
namespace EdgeRequirement {
constexpr int32_t Any = -1;  // anything but a level edge
constexpr int32_t OpenLevelEdge = -2;
constexpr int32_t ClosedLevelEdge = -3;
constexpr int32_t Bottleneck = -4;
}  // namespace EdgeRequirement

// The level's sizes, taken from the game data when a layout is made.
struct LevelGeometry {
    static LevelGeometry fromGameData();
    int32_t blocksPerRow = 0;
    int32_t blocksPerColumn = 0;
    int32_t blockTileWidth = 0;
    int32_t blockTileHeight = 0;
    int32_t levelTileWidth = 0;
    int32_t levelTileHeight = 0;
    int32_t cellsPerTile = 1;
    int32_t blockCellWidth = 0;
    int32_t blockCellHeight = 0;
    int32_t levelCellWidth = 0;
    int32_t levelCellHeight = 0;
    float tileSize = 0.0f;
    float blockWidthUnits = 0.0f;
    float blockHeightUnits = 0.0f;
    float levelWidthUnits = 0.0f;
    float levelHeightUnits = 0.0f;
    int32_t slotCount() const { return blocksPerRow * blocksPerColumn; }
};

// One bit per element.
class BitGrid {
public:
    void resize(size_t count, bool value);
    void clearAll();
    size_t size() const { return count_; }
    bool test(size_t i) const { return (words_[i >> 6] >> (i & 63)) & 1u; }
    void set(size_t i) { words_[i >> 6] |= uint64_t(1) << (i & 63); }
    void reset(size_t i) { words_[i >> 6] &= ~(uint64_t(1) << (i & 63)); }

private:
    std::vector<uint64_t> words_;
    size_t count_ = 0;
};

// How one tile's object looks while the layout lives.
struct TileObjectInstance {
    int32_t direction = 0;  // eighths of a turn
    float scale = 1.0f;
    float scale2 = 1.0f;
    bool initialised = false;
    // The alpha the model is drawn with now: lowered while it stands
    // between the camera and the hero.
    float alpha = 1.0f;
};

// How a tile's ground blends into the grounds around it: one combined shader
// with a layer per ground (the tile's own first) and, at each corner (0 upper
// left, 1 upper right, 2 lower right, 3 lower left; upper towards +y), the
// opacity of each layer drawn over the ones before it.
struct TileBlend {
    ResourceHandle shader;  // -1: the tile has no ground
    std::vector<uint8_t> corners[4];
    bool computed = false;
};

// A passage to another level.
struct LevelConnection {
    // Where the passage stands once its level is laid out; until then the
    // spot drawn for it when the world was built.
    WorldPosition position;
    // The spot drawn when the world was built, before the level had ground.
    WorldPosition drawnPosition;
    int32_t targetLevel = -1;
    int32_t targetConnection = -1;
    bool leadsDown = false;
};

// A monster type that a quest or a world modifier adds to a level under a key
// of its own. A record whose type is null is free for the next addition.
struct ExtraMonsterType {
    float weight = 0.0f;
    MonsterTypeDefinition* type = nullptr;
    int32_t key = 0;
};

// One chest, trap or object entry a level may place, with its weight.
struct LevelSpawnChoice {
    float chance = 0.0f;
    DatabaseEntry* entry = nullptr;
};

// The generated state of one level.
struct LevelLayout {
    bool generated = false;
    bool texturesAcquired = false;
    bool wanted = true;
    ResourceHandle areaFile;
    // The loaded area file behind areaFile, once generation waited for it.
    AreaResource* areaResource = nullptr;
    AreaResource* fixedArea = nullptr;  // the area editor's
    int32_t fixedBlock = -1;
    int32_t showWholeArea = 0;
    std::vector<int32_t> slotBlocks;
    BitGrid slotReached;
    // Where the grown placement started its last layout; -1 for a filled one.
    int32_t startSlot = -1;
    std::vector<int32_t> blockUses;
    int32_t uses = 0;
    int32_t displayUses = 0;
    // Per level tile: the object whose map look the minimap shows, -1 none.
    std::vector<int16_t> tileMapObjects;
    std::vector<TileObjectInstance> objectInstances;
    // Per level tile (x + y x width), made whole on first use.
    std::vector<TileBlend> tileBlends;
    BitGrid blockedCells;
    BitGrid sightBlockedCells;
    BitGrid slotCellsBuilt;
    LevelGeometry geometry;
    // Block slots that may hold blocks: the area's limits, else all.
    int32_t usedColumns = 0;
    int32_t usedRows = 0;
};

class Level {
public:
    // No limit is ever reached by sound data; a layout that needs more than
    // this many whole attempts keeps its last one.
    static constexpr int32_t kMaxWholeLayouts = 20;
    static constexpr int32_t kMaxPositionDraws = 1000;

    Level();
    ~Level();
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    // ---- Layout bookkeeping ----
    // A hold on the layout (key < 0: a display holder); the first asks for
    // the area file.
    void acquireLayout(int32_t key);
    void releaseLayout(int32_t key);
    // The area file has loaded (false while none was asked for).
    bool isLayoutReady() const;
    // The layout is pending, or wanted with its textures not loaded yet.
    bool needsPreparation() const;
    // Waits for the area file through the resource manager, generates, loads
    // the textures when wanted, and tells the world.
    void ensureGenerated();
    void generate();
    // The area editor: one block alone, or a whole area laid out.
    void showBlock(AreaResource* area, int32_t blockIndex);
    void showArea(AreaResource* area);

    // ---- Generation ----
    void requiredEdges(int32_t column, int32_t row, int32_t out[4]) const;
    int32_t neighbourEdge(int32_t column, int32_t row, int32_t side) const;
    int32_t levelEdgeRequirement(int32_t side, int32_t position) const;
    void clearBlockSlots();
    void fillSlots();
    void placeBlocks(int32_t attempt);

    // ---- Tiles and objects (x, y in level tiles) ----
    void tileToBlock(int32_t y, int32_t x, int32_t& slot, int32_t& blockX, int32_t& blockY) const;
    int32_t getBlockAt(int32_t slot) const;
    ResourceHandle getTileTexture(int32_t x, int32_t y);
    int32_t getTileObject(int32_t x, int32_t y, ResourceHandle& model, int32_t& direction);
    // The tile's object instance (null without a model), made on first use.
    void getTileObjectInstance(int32_t x, int32_t y, ResourceHandle& model, TileObjectInstance*& instance);
    ResourceHandle getMapTileShader(int32_t x, int32_t y);

    // ---- Ground blending (x, y in level tiles) ----
    // The tile's blend, worked out on first use; null outside the level or
    // without a layout.
    TileBlend* getTileBlend(int32_t x, int32_t y);
    void computeTileBlend(int32_t x, int32_t y, TileBlend& record);
    // The area editor painted (x, y): the tiles around it blend anew.
    void resetTilesAround(int32_t x, int32_t y);
    // The ground detail setting changed: every blend is worked out again
    // over the area file's new display grounds.
    void reapplyGroundDetail();

    // ---- Cells (level cells; outside the level counts as blocked) ----
    bool isCellBlocked(int32_t cx, int32_t cy);
    bool isCellSightBlocked(int32_t cx, int32_t cy);
    void refreshBlockData();
    void buildSlotCells(int32_t slot, int32_t column, int32_t row);

    // ---- Slots ----
    void positionToSlot(float x, float y, int32_t& slot, int32_t& column, int32_t& row) const;
    bool isSlotInUsedArea(int32_t column, int32_t row) const;
    bool isSlotEmpty(int32_t column, int32_t row) const;
    bool isSlotReached(int32_t column, int32_t row) const;
    int32_t rollBlockMonsterCount(int32_t slot, bool forced, float multiplier) const;
    int32_t rollBlockChestCount(int32_t slot, float multiplier) const;
    bool isSpecialRoomSlot(int32_t slot) const;
    bool isShelteredSlot(int32_t slot);

    // ---- Positions in this level ----
    WorldPosition getRandomOpenPosition() const;
    WorldPosition getRandomPositionInSlot(int32_t column, int32_t row) const;
    WorldPosition getDownPosition() const;
    WorldPosition getUpPosition() const;
    void chooseSpawnGatePosition();
    // The links were drawn before the level had ground: once it is laid out
    // each moves to the open cell nearest its drawn spot (none when it
    // already stands on open ground).
    void placeLinks();
    WorldPosition nearestOpenCell(const WorldPosition& from);

    // ---- Links ----
    int32_t getConnectionCount() const { return int32_t(connections.size()); }
    int32_t getConnection(int32_t i, WorldPosition& position, int32_t& target, int32_t& targetConnection) const;
    int32_t getExitLevel() const;
    Level* getRootLevel();
    int32_t getSideState(int32_t side) const;
    int32_t getBottleneckPosition(int32_t side) const;
    // Links this level to the neighbours of its neighbours that lie beside it
    // across a side of the neighbour between, with that side's state; true
    // when a neighbour slot of this level was filled. Needs its world.
    bool linkThroughNeighbours();

    // ---- Monster types (picked once, on stream 0) ----
    // Floors the level and caps it by the world difficulty's
    // "DifficultyMonsterLevelEnd" (0: no cap); the first call picks the types.
    void setMonsterLevel(float level);
    // Sets and caps the level without picking types.
    void setMonsterLevelOnly(int32_t level);
    // One candidate, weighted by its archetype's InitChance (times the
    // area's DesiredChanceMult for a desired archetype); it leaves the list.
    MonsterTypeDefinition* pickMonsterTypeCandidate();
    // The type, its parents and its children of Normal rarity, each once.
    void addMonsterType(MonsterTypeDefinition* type);
    // The type of the next monster: the level's own types or the extra ones,
    // by weight; null when there is neither.
    MonsterTypeDefinition* pickMonsterType();
    // Extra weighted records for the type, its parents and its children;
    // nothing when the type already has a record under the key.
    void addWeightedMonsterType(MonsterTypeDefinition* type, float multiplier, int32_t key);
    // A world modifier's list: each type whose family lives here.
    void addExtraMonsterTypes(const std::vector<MonsterTypeDefinition*>& types, float multiplier, int32_t key);
    // A quest's monster, when its family lives here.
    void addExtraMonsterType(MonsterTypeDefinition* type, float multiplier, int32_t key);
    // Frees the live records of the key.
    void removeExtraMonsterTypes(int32_t key);
    // The type (its parent when it has one) is a candidate or a picked type.
    bool hasMonsterType(const MonsterTypeDefinition* type) const;

    // ---- Chest, trap and object lists (stream 0 picks) ----
    // From the area's entry: "ChestSpawn" (the entry's own values, else its
    // bases'), "TrapSpawn" and "ObjectSpawn" (with the bases'); entries whose
    // "MinLevel" is above the monster level are left out.
    void buildSpawnLists();
    DatabaseEntry* pickChestSpawn() const;
    DatabaseEntry* pickTrapSpawn() const;
    DatabaseEntry* pickObjectSpawn() const;
    static DatabaseEntry* pickSpawn(const std::vector<LevelSpawnChoice>& list, float total);
    // Multiplies the chance of every record of the entry; the total follows.
    static void scaleSpawnChance(std::vector<LevelSpawnChoice>& list, float& total, const DatabaseEntry* entry,
                                 float multiplier);

    std::string getName();

    // The area file the layout reads: the editor's, else the loaded one.
    AreaResource* areaFile() const;
    const LevelGeometry& geometry() const;

    bool pendingGeneration = false;
    std::unique_ptr<LevelLayout> layout;
    int32_t neighbours[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t sideStates[4] = {EdgeClosed, EdgeClosed, EdgeClosed, EdgeClosed};
    int32_t bottleneckPositions[4] = {-1, -1, -1, -1};
    int32_t seed = 0;
    AreaDefinition* area = nullptr;
    WorldSection* section = nullptr;
    int32_t index = -1;
    int32_t gridColumn = -1;
    int32_t gridRow = -1;
    int32_t depth = 0;
    int32_t monsterLevel = 1;
    bool monsterTypesChosen = false;
    // Null once picked.
    std::vector<MonsterTypeDefinition*> monsterTypeCandidates;
    std::vector<MonsterTypeDefinition*> monsterTypes;
    float monsterTypeWeight = 0.0f;
    float extraMonsterWeight = 0.0f;
    std::vector<ExtraMonsterType> extraMonsterTypes;
    bool hasSpawnGate = false;
    WorldPosition spawnGatePosition;
    WorldPosition spawnGateDrawnPosition;
    std::vector<LevelConnection> connections;
    bool isSubLevel = false;
    Level* parent = nullptr;
    std::string cachedName;
    Color daySunColor{1.0f, 1.0f, 1.0f};
    Color nightSunColor{1.0f, 1.0f, 1.0f};
    std::vector<LevelSpawnChoice> chestSpawns;
    float chestSpawnTotal = 0.0f;
    std::vector<LevelSpawnChoice> trapSpawns;
    float trapSpawnTotal = 0.0f;
    std::vector<LevelSpawnChoice> objectSpawns;
    float objectSpawnTotal = 0.0f;
    // The world that holds the level (its neighbours by index, its
    // difficulty) and its callback lists; null for a level outside a world.
    World* world = nullptr;
    LevelCallbackLists* callbacks = nullptr;

private:
    LevelLayout* makeLayout();
    bool cellBit(int32_t cx, int32_t cy, bool sight);
    // The block of a slot in the area file, or null.
    const AreaBlock* slotBlock(int32_t slot) const;
    WorldPosition positionAt(float x, float y) const;
};
