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

#include "engine/core/WorldGrid.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/DatabaseIndex.h"
#include "worldgen/LevelCallbacks.h"

class AreaDefinition;
class DatabaseEntry;
class Level;
class Resource;
class WorldSection;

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

    // Who keeps levels near them generated (the living world).
    struct Observer {
        int32_t currentLevel = -1;
        int32_t centreLevel = -1;
        int32_t key = 0;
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
    int32_t getRootLevel(int32_t level) const override;
    int32_t findLevelOfArea(const DatabaseEntry* areaEntry) const override;
    // Levels whose area spawns no monsters (MonsterChancePerBlock not above
    // 0) are never candidates.
    int32_t findLevelForMonsterLevel(int32_t monsterLevel, float fraction, bool skipSubLevels) const override;
    // Null outside 0 .. levelCount - 1.
    Level* getLevel(int32_t level) const;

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
