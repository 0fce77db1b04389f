#pragma once
// The world: every level of the current game, by level index. One adventure
// entry of the database lays it out: the sections' areas on a grid of surface
// levels, stacks of dungeon levels below them, and the secret levels. Server
// and client build the same world from the same seed, so every draw of the
// build (random stream 1, and stream 3 for the secret levels) comes in a
// fixed order: that order is the world's format. Monster types are the
// exception: they are picked on stream 0 and may differ between the two.
//
// Grid directions: 0 (column - 1, row + 1), 1 (row + 1), 2 (column + 1,
// row + 1), 3 (column + 1), 4 (column + 1, row - 1), 5 (row - 1),
// 6 (column - 1, row - 1), 7 (column - 1); 9 means not adjacent; the opposite
// of d is (d + 4) mod 8. Sides: 0 top, 1 left, 2 right, 3 bottom; 5 none.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ColorSystem.h"
#include "engine/core/WorldGrid.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/DatabaseIndex.h"
#include "engine/resources/Resource.h"
#include "worldgen/LevelCallbacks.h"

class AreaDefinition;
class DatabaseEntry;
class Level;
class MonsterTypeDefinition;
class Resource;
class WorldSection;
struct GameClock;
struct TileBlend;
struct TileObjectInstance;

// One size an adventure offers ("WorldSize" entries).
struct WorldSize {
    std::string name;  // the entry's "Name" value: Small, Standard, Large
    int32_t sectionLevelDepth = 0;
    float sectionMinLevelsMult = 0.0f;
    int32_t width = 0;
    int32_t height = 0;
    float depthMult = 1.0f;  // never 0
    DatabaseIndex entry = kNoDatabaseIndex;
};

// The grid the sections are laid out on; lives only while a build runs.
struct SectionGrid {
    SectionGrid(int32_t gridWidth, int32_t gridHeight);

    int32_t width = 0;
    int32_t height = 0;
    int32_t rowsUsed = 0;
    // Cell (c, r) at r x width + c; null when empty.
    std::vector<Level*> cells;
    // Per row: the column beside the outermost level (-1 while the row is
    // empty, -2 when that level is at the grid's edge), and the outermost
    // columns of the main path (-1 none).
    std::vector<int32_t> leftBound;
    std::vector<int32_t> rightBound;
    std::vector<int32_t> mainMin;
    std::vector<int32_t> mainMax;
};

class World : public WorldGrid {
public:
    static constexpr int32_t kNotAdjacent = 9;
    static constexpr int32_t kNoSide = 5;
    // No sound data comes near these; a cycle of "AreaDown" or side area
    // names would make levels without end.
    static constexpr int32_t kMaxLevelDepth = 100;
    static constexpr int32_t kMaxLevels = 10000;

    // Who keeps levels near them generated (the living world). Keys: a
    // player's number on the server (0 and up); -1 the client's own player;
    // -2, -3, ... town observers. A negative key displays what it holds.
    struct Observer {
        int32_t currentLevel = -1;
        int32_t centreLevel = -1;
        int32_t key = 0;
        // Whether the held block took the stair levels too; its release
        // must match, or another holder's levels would be let go.
        bool heldRecursive = false;
    };

    World();
    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Drops every level, section, secret area, link pair, size and observer
    // and sets the "RandomGenerator" name table. The seeds, the size entry,
    // the adventure's texts and lists and the town layout stay.
    void reset();
    // The "ara" resource kind; once at start-up.
    void registerResources();
    // The kind's factory (on the loader thread): an area file read from the
    // bytes it was handed, which it does not keep.
    static Resource* createAreaResource(const std::string& name, char* buffer, int32_t size, int32_t param);
    DatabaseIndex getWorldSizeIndex() const { return worldSizeEntry; }
    // Also the user variable "WorldName".
    void setName(const std::string& adventureName);

    // The callback lists, each run with the level index in the order of
    // appending; nothing runs while callbacks are disabled (teardown).
    void runLevelReadyCallbacks(int32_t level, bool shown) const;
    void runLevelUnloadedCallbacks(int32_t level, bool hidden) const;

    // ---- WorldGrid ----
    int32_t getNeighbourLevel(int32_t level, int32_t direction) const override;
    bool getLevelLocation(int32_t level, int32_t& column, int32_t& row, int32_t& depth) const override;
    int32_t getLevelCount() const override { return levelCount; }
    Vec2 getAreaStartPosition(int32_t level, std::string_view positionName) const override;
    int32_t getDifficulty() const override { return difficulty; }
    bool isBuilt() const override { return built; }
    std::string getLevelName(int32_t level) const override;
    bool isSubLevel(int32_t level) const override;
    int32_t getRootLevelIndex(int32_t level) const override;
    int32_t findLevelIndexOfArea(const DatabaseEntry* areaEntry) const override;
    // Levels whose area spawns no monsters (MonsterChancePerBlock not above
    // 0) are never candidates.
    int32_t findLevelIndexForMonsterLevel(int32_t monsterLevel, float fraction, bool skipSubLevels) const override;
    // Null outside 0 .. levelCount - 1.
    Level* getLevel(int32_t level) const;

    // ---- Activity ----
    // Only the levels near an observer have a layout: each observer holds
    // the 3 x 3 block of levels around its centre and the levels those reach
    // by stairs. The block moves only once the observer is a whole level
    // width or height from the centre level's middle, so walking to and fro
    // over an edge loads nothing; the new block is held before the old one
    // is let go, so the levels they share never drop to no holder.
    //
    // A new key is centred on the level, stairs included; a known key
    // changes nothing.
    void addObserver(int32_t key, int32_t level);
    // Lets go of everything the observer holds, as moving away would, and
    // forgets it; an unknown key changes nothing.
    void removeObserver(int32_t key);
    // Once a world is built: a display observer on the town (level 0)
    // without its stairs, under the first free key from -2 down; nothing
    // when a town observer exists already.
    void addTownObserver();
    // The observer's level becomes the position's and its block follows it.
    // outCentre (when given) receives its centre, -1 for a position without
    // a level or an unknown key.
    void updateObserver(int32_t key, const WorldPosition& position, int32_t* outCentre = nullptr);
    // Null for an unknown key.
    Observer* findObserver(int32_t key) const;
    // newCentre and its eight neighbours held, then the old block let go
    // (-1 on either side: nothing there).
    void setObserverCentre(Observer& observer, int32_t newCentre, bool recursive);
    // One hold on the level under the key, and with recursive on each level
    // its connections lead to; nothing for -1.
    void activateLevel(int32_t level, int32_t key, bool recursive);
    void releaseLevel(int32_t level, int32_t key, bool recursive);
    // Once a frame: generates every level waiting for it, and loads the
    // textures of those wanted for display.
    void generatePendingLevels();

    // ---- Queries ----
    // Each takes a level index and answers its outside value (given with it)
    // for an index below 0 or not below the level count.
    int32_t getLevelMonsterLevel(int32_t level) const;  // 1
    // getLevelName (""), isSubLevel (false): with the grid's overrides above.
    // Has a layout that has been generated; false.
    bool isLevelLoaded(int32_t level) const;
    Level* getRootLevel(int32_t level) const;
    // Where the first stairs down lead; -1.
    int32_t getLevelExitLevel(int32_t level) const;
    // Positions: {-1, 0, 0} outside, always with valid set.
    WorldPosition getLevelSpawnGatePosition(int32_t level) const;
    // A random open position of the level.
    WorldPosition getLevelStartPosition(int32_t level) const;
    WorldPosition getRandomPositionInSlot(int32_t level, int32_t column, int32_t row) const;
    // A weighted pick of the level's monster types; monsterLevel receives
    // the level's monster level. Null.
    MonsterTypeDefinition* pickLevelMonsterType(int32_t level, int32_t& monsterLevel) const;
    // A weighted chest entry of the level's list; null.
    DatabaseEntry* getLevelChestBlock(int32_t level) const;
    // Counts for one block slot (stream 0); 0.
    int32_t rollBlockChestCount(int32_t level, int32_t slot, float multiplier) const;
    int32_t rollBlockMonsterCount(int32_t level, int32_t slot, bool force, float multiplier) const;
    int32_t rollLevelTrapsPerBlock(int32_t level, float multiplier) const;
    int32_t rollLevelObjectsPerBlock(int32_t level, float multiplier) const;
    bool isSpecialRoomSlot(int32_t level, int32_t slot) const;  // false
    // The block under the position is a sheltered one; false.
    bool isPositionSheltered(const WorldPosition& position) const;
    bool isSlotInUsedArea(int32_t level, int32_t column, int32_t row) const;  // false
    bool isSlotEmpty(int32_t level, int32_t column, int32_t row) const;       // true
    bool isSlotReached(int32_t level, int32_t column, int32_t row) const;     // false
    // Extra weighted records of a type whose family lives on the level,
    // under the key (a quest passes itself); nothing without a type.
    void addLevelExtraMonsterType(int32_t level, MonsterTypeDefinition* type, float multiplier, int32_t key) const;
    // The type or its parent lives on the level; false without a type.
    bool levelHasMonsterType(int32_t level, const MonsterTypeDefinition* type) const;
    // Between the level's night and day colours for the hour; black.
    Color getLevelSunColor(int32_t level, float timeOfDay) const;
    float getLevelColorTransitionTime(int32_t level) const;  // 0
    std::string getLevelSoundFileName(int32_t level) const;  // ""
    // The area's music, else the adventure's (also outside).
    std::string getLevelMusicName(int32_t level) const;
    // The area's map shader, a reference of the caller's own; -1.
    ResourceHandle getLevelMapShader(int32_t level) const;
    // A random quest item of the level's area; null.
    DatabaseEntry* getAreaValueForLevel(int32_t level) const;
    // "ObjectGate" for kind 1, else the area's gate towards destination.
    std::string getGateObjectName(int32_t level, int32_t destination, bool down, int32_t kind) const;
    std::string getTreasureMapChestName(int32_t level) const;
    bool areUniqueMonstersAllowed(int32_t level) const;
    std::string getAreaTextFile(int32_t level) const;
    bool canLevelBePurged(int32_t level) const;  // false
    bool areTrapsAllowed(int32_t level) const;   // false
    // The first level whose area was read from the entry; null.
    Level* findLevelOfArea(const DatabaseEntry* entry) const;
    // A level for monsters of that level: among those of exact monster level
    // (else those whose area's offsets reach it) the one at fraction of the
    // list; levels without monsters are skipped, and sub-levels when asked.
    Level* findLevelForMonsterLevel(int32_t monsterLevel, float fraction, bool skipSubLevels) const;
    // The selected size's name; "" when none is selected.
    std::string getWorldSizeName() const;
    // Elements of the adventure's lists; "" past the end.
    std::string getBeginningQuest(int32_t i) const;
    std::string getPlayerStatusEffect(int32_t i) const;
    // Element i; the town centre past either end.
    WorldPosition getTownGatePosition(int32_t i) const;
    bool hasNpcPosition(int32_t i) const;
    WorldPosition getNpcPosition(int32_t i) const;  // {-1, 0, 0}
    int32_t getNpcDirection(int32_t i) const;       // 0
    // The play time beats the adventure's great (good) time, strictly.
    bool isGreatTime(const GameClock& clock) const;
    bool isGoodTime(const GameClock& clock) const;
    // The great multiplier, else the good one, else 1.
    float getTimeScoreMult(const GameClock& clock) const;
    // The play time and the two goals, each goal green when beaten and red
    // when not (tokens "CurrentTime", "GreatTime", "GoodTime").
    void appendTimeScoreText(const GameClock& clock, std::string& text) const;

    // ---- Positions, tiles and cells ----
    // The tile under the position, in its level's tiles.
    void positionToTile(const WorldPosition& position, int32_t& column, int32_t& row) const;
    // The position's level and the block slot under it.
    void positionToBlock(const WorldPosition& position, int32_t& level, int32_t& slot) const;
    // A tile (grid cell) given relative to a level, less than a level beyond
    // its edge: the level that holds it, with the coordinates moved into
    // that level; -1 when no level lies there.
    int32_t resolveNeighbourTile(int32_t level, int32_t& column, int32_t& row) const;
    int32_t resolveNeighbourGridCell(int32_t level, int32_t& column, int32_t& row) const;
    // What the ground drawing needs of a tile: its object (model and
    // instance) and its blend record (null when no level holds it).
    TileBlend* resolveTileAt(int32_t level, int32_t column, int32_t row, ResourceHandle& model,
                             TileObjectInstance*& instance) const;
    // The tile's object in a level; no level: model released, no instance.
    void getTileObjectInstance(int32_t level, int32_t column, int32_t row, ResourceHandle& model,
                               TileObjectInstance*& instance) const;
    // The ground shader of the tile in whichever level holds it; where no
    // level does, the given level's area's default ground.
    ResourceHandle getTileTexture(int32_t level, int32_t column, int32_t row) const;
    // The map look of a level's tile; -1 outside.
    ResourceHandle getMapTileShader(int32_t level, int32_t column, int32_t row) const;
    // The grid cell under the position stops movement (sight); true outside
    // the world and beyond an edge without a neighbour.
    bool isPositionBlocked(const WorldPosition& position) const;
    bool isPositionSightBlocked(const WorldPosition& position) const;
    // Any cell within the radius of the position blocks movement.
    bool isAreaBlocked(const WorldPosition& position, float radius) const;

    // ---- Build ----
    // The server's build: `seed` (0 draws a new one from stream 0) and
    // `worldSizeEntry` (-1: by sizeName, empty meaning "Standard") are set
    // before. A missing adventure falls back to "World"; without that entry
    // too the program ends ("Invalid Adventure!"). False, with an error and
    // the world left reset, when no size matches.
    bool build(const std::string& adventureName, int32_t difficulty, int32_t startLevelOffset,
               const std::string& sizeName, int32_t mapMask);
    // The client's build from what the server sent: nothing when the world
    // is built from these already. An adventure the database lacks, a size
    // entry that is not one of its sizes or a difficulty outside the table
    // gives false with an error and a reset world; nothing falls back.
    bool buildIfChanged(const std::string& adventureName, DatabaseIndex sizeEntry, int32_t worldSeed,
                        int32_t levelOffset, int32_t worldDifficulty, int32_t contentMask);
    // Appends the secret levels drawn from `secretSeed` (stream 3).
    void addSecretLevels();
    // After a build: stores the secret seed and adds the secret levels when
    // the seed differs from the stored one or none were added since the last
    // reset (levels of an earlier seed are replaced). True when it added.
    bool applySecretSeed(int32_t newSecretSeed);

    // The build's steps.
    void loadWorldSize(const std::string& entryName);
    bool selectWorldSize(const std::string& sizeName);
    bool selectWorldSizeByEntry(DatabaseIndex entry);
    void createSectionGrid();
    void addSecretArea(const std::string& areaName);
    void loadSection(const std::string& sectionName);
    void placeSpawnGates();
    AreaDefinition* pickSecretArea();
    // Not in the list yet.
    std::unique_ptr<Level> createSecretLevel(AreaDefinition* area);
    // By the level name an area gives seed 0, letter case ignored.
    AreaDefinition* findSecretArea(const std::string& text) const;
    void loadTownLayout();

    // ---- Grid (during a build) ----
    const WorldSize* selectedWorldSize() const;
    int32_t getGridWidth() const;
    int32_t getGridHeight() const;
    int32_t getSectionLevelDepth() const;
    float getDepthMult() const;
    // Readings of the section grid: an empty row's bounds read as the middle
    // column (width / 2), -2 stays; the main path of row -1 is the middle.
    int32_t gridLeftBound(int32_t row) const;
    int32_t gridRightBound(int32_t row) const;
    int32_t gridMainMin(int32_t row) const;
    int32_t gridMainMax(int32_t row) const;
    // Null outside the grid or without a grid.
    Level* gridLevelAt(int32_t column, int32_t row) const;
    // A new level with the next index (not in the list yet).
    std::unique_ptr<Level> createLevel(AreaDefinition* area, WorldSection* section, int32_t column, int32_t row,
                                       int32_t depth);
    // Takes the level into the list; its index must be the level count.
    Level* appendLevel(std::unique_ptr<Level> level);
    // Enters a level into its grid cell, which must lie in the grid, and
    // appends it.
    Level* placeInGrid(int32_t column, int32_t row, std::unique_ptr<Level> level, bool mainPath);
    // Appends a level made below `upper` and joins the two by stairs.
    Level* linkStackedLevel(std::unique_ptr<Level> level, Level* upper, WorldSection* section);

    // ---- Links ----
    static int32_t oppositeDirection(int32_t direction);
    // The side a direction crosses; kNoSide for a diagonal.
    static int32_t sideOfDirection(int32_t direction);
    static int32_t oppositeSide(int32_t side);
    // From the grid positions; kNotAdjacent unless b is one of a's eight
    // neighbours.
    static int32_t directionBetween(const Level* a, const Level* b);
    // The direction of step i followed by step j; kNotAdjacent when that is
    // not a neighbour (or the same cell).
    static int32_t composeDirections(int32_t j, int32_t i);
    // Type 0 passage, 1 closed, 2 open, 3 pending. Levels of one area are
    // always open to each other. Nothing for a missing level or levels that
    // are not adjacent.
    void linkLevels(Level* a, Level* b, int32_t type);
    void linkGridLevels();
    // One passage between each two adjacent areas that may join; their other
    // shared sides close.
    void resolveAreaConnections();
    void addLinkPair(Level* a, Level* b);
    void collectLinkPairs(const AreaDefinition* a, const AreaDefinition* b,
                          std::vector<std::pair<Level*, Level*>>& out) const;

    // ---- State ----
    bool built = false;
    int32_t levelCount = 0;
    std::vector<std::unique_ptr<Level>> levels;
    int32_t seed = 0;
    int32_t secretSeed = 0;
    std::string name;
    std::string epilogText;
    std::vector<std::unique_ptr<WorldSection>> sections;
    std::map<int32_t, std::unique_ptr<Observer>> observers;
    std::unique_ptr<SectionGrid> sectionGrid;
    std::vector<std::pair<Level*, Level*>> linkPairs;
    std::vector<WorldSize> worldSizes;
    int32_t selectedSize = -1;
    DatabaseIndex worldSizeEntry = kNoDatabaseIndex;
    // levelReadyCallbacks, levelUnloadedCallbacks, levelShownCallbacks,
    // levelHiddenCallbacks and callbacksEnabled; every level points here.
    LevelCallbackLists callbacks;
    int32_t firstSecretLevel = 0;
    int32_t numSecretLevels = 0;
    int32_t specialSecretLevel = 0;
    std::vector<std::unique_ptr<AreaDefinition>> secretAreas;
    float secretWeightSum = 0.0f;
    // Secret levels were added since the last reset.
    bool secretLevelsAdded = false;
    int32_t difficulty = 0;  // WorldDifficultyLevel
    int32_t maxMonsterLevel = 0;
    int32_t minMonsterLevel = 0;
    int32_t startLevelOffset = 0;
    std::string textFile;
    std::vector<std::string> beginningQuests;
    std::vector<std::string> playerStatusEffects;
    std::vector<std::string> unlockOnWin;
    int32_t playerLives = 0;
    int32_t numSecrets = 0;
    int32_t greatTimeInSeconds = 0;
    float greatTimeScoreMult = 0.0f;
    int32_t goodTimeInSeconds = 0;
    float goodTimeScoreMult = 0.0f;
    std::string musicName;
    // The town (level 0): {0, x, y} each, valid; {-1, 0, 0} until read.
    std::vector<WorldPosition> townGatePositions;
    WorldPosition playerGatePosition;
    WorldPosition playerStashPosition;
    WorldPosition sharedStashPosition;
    WorldPosition townCenterPosition;
    WorldPosition townFrontGatePosition;
    bool faceNpcsTowardsTownCenter = false;
    std::vector<WorldPosition> npcPositions;
    std::vector<int32_t> npcDirections;  // Direction name table indices
    // Bit n - 1 set: areas with "MapRequirement" n may be used.
    int32_t mapMask = 0;

private:
    // fromServer: the adventure falls back to "World" (fatal without it);
    // else a missing adventure or size fails.
    bool buildWorld(const std::string& adventureName, int32_t worldDifficulty, int32_t levelOffset,
                    const std::string& sizeName, int32_t contentMask, bool fromServer);
    void removeSecretLevels();
};

// The world of the running program, made at start-up; null before.
extern World* gWorld;
