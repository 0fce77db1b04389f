#pragma once
// One section of a world: a run of grid rows laid out from a Section entry. A
// main path of area blocks climbs the rows from the start area to the end
// area; more blocks are added beside it until the section is big enough, and
// gaps inside its rows are filled. A placed level may grow stairs down
// ("AreaDown"), levels on its sides ("AreaNorth" ...) and a dungeon branch.
// Every draw comes from random stream 1 in the order written here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AreaDefinition;
class DatabaseEntry;
class Level;
class World;

class WorldSection {
public:
    // A block's place: its lowest column and row and its size.
    struct Spot {
        int32_t column = 0;
        int32_t row = 0;
        int32_t width = 1;
        int32_t height = 1;
    };

    explicit WorldSection(World* owner);
    ~WorldSection();
    WorldSection(const WorldSection&) = delete;
    WorldSection& operator=(const WorldSection&) = delete;

    void load(int32_t contentMask, DatabaseEntry* entry);
    // A fresh area of the entry, owned by the caller; null for an empty name,
    // a name without an entry, or a "MapRequirement" the mask lacks.
    std::unique_ptr<AreaDefinition> createArea(const std::string& areaName);
    // An unused area, weighted by SpawnChance; it becomes used.
    AreaDefinition* pickArea(bool dungeon);
    // The column of a main-path block of that width in the row after the
    // section's last one.
    int32_t chooseColumn(int32_t width);
    // Levels for the block's cells (cells outside the grid or holding a
    // level get none), then the last one's neighbours and dungeon branch.
    void placeAreaBlock(int32_t row, int32_t height, AreaDefinition* area, int32_t width, int32_t column,
                        bool mainPath);
    void layout();
    bool findSpot(int32_t width, int32_t height, Spot& spot) const;
    // Inside the grid, in the section's rows and empty.
    bool isAreaFree(int32_t row, int32_t height, int32_t width, int32_t column) const;
    bool isHole(int32_t column, int32_t row) const;
    int32_t countHoles() const;
    bool findHole(Spot& spot) const;
    void attachAreaNeighbours(Level* level);
    void attachSide(Level* level, const std::string& areaName, int32_t column, int32_t row);
    void addDungeonBranch(Level* level);
    void assignMonsterLevels(int32_t base);
    void propagateMonsterLevel(Level* level, float value, int32_t from);
    void placeSpawnGates();

    World* world = nullptr;
    int32_t lockedSize = 0;
    int32_t baseSize = 0;
    int32_t levelCount = 0;
    int32_t firstRow = 0;
    int32_t lastRow = -1;
    std::unique_ptr<AreaDefinition> startArea;
    std::unique_ptr<AreaDefinition> endArea;
    std::vector<std::unique_ptr<AreaDefinition>> areas;
    int32_t areasLeft = 0;
    std::vector<std::unique_ptr<AreaDefinition>> dungeons;
    int32_t dungeonsLeft = 0;
    // The areas made for stairs down and side levels; they live as long as
    // the section, and so as long as their levels.
    std::vector<std::unique_ptr<AreaDefinition>> attachedAreas;
    // Side levels with the level each hangs beside, in the order made.
    std::vector<std::pair<Level*, Level*>> sideLevels;
    float monsterLevelsFromDepth = 0.0f;
    float monsterLevelsFromWidth = 0.0f;
    float monsterLevelsFromLength = 0.0f;
    int32_t monsterLevelStart = 0;
    int32_t monsterLevelMax = 0;
    int32_t minLevels = 0;
    bool needExtraStartArea = false;
    int32_t mapMask = 0;

private:
    // The extra start area beside the first row's levels: the side drawn,
    // else the other side, else an ordinary spot; never outside the grid or
    // over a level.
    void placeExtraStartArea(AreaDefinition* area, int32_t width, int32_t height);
    // Inside the grid and empty, whatever the section's rows.
    bool cellsFree(int32_t row, int32_t height, int32_t width, int32_t column) const;
    // Whether one more level of that depth may be made. Sound data never
    // reaches the limits; a cycle of "AreaDown" or side area names would
    // make levels without end. Reported once.
    bool roomForLevel(int32_t depth);
    void attachNeighbours(Level* level);

    int32_t nesting_ = 0;
    bool reportedLimit_ = false;
};
