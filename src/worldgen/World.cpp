/*
 * Keeps the world's list of levels and, while a build runs, the grid they are laid out on. A level
 * is made with the next free index, then entered either through its grid cell or as a stacked
 * level joined by stairs; both ways end in the same append, which takes ownership and moves the
 * level count on. The grid, the links and the lookups use bare pointers into that list, so they
 * hold only until a reset. Lookups by index share one bounds check and answer a fixed outside
 * value instead of failing.
 */
#include "worldgen/World.h"

#include <algorithm>
#include <cmath>

#include "engine/console/UserVarSystem.h"
#include "engine/core/Memory.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/AreaResource.h"
#include "worldgen/Level.h"
#include "worldgen/WorldSection.h"

World* gWorld = nullptr;

// Negative sizes become 0 before the vectors are sized, since a negative count cast to size_t
// would ask for a huge allocation.
SectionGrid::SectionGrid(int32_t gridWidth, int32_t gridHeight)
    : width(gridWidth > 0 ? gridWidth : 0), height(gridHeight > 0 ? gridHeight : 0) {
    cells.assign(size_t(width) * size_t(height), nullptr);
    leftBound.assign(size_t(height), -1);
    rightBound.assign(size_t(height), -1);
    mainMin.assign(size_t(height), -1);
    mainMax.assign(size_t(height), -1);
}

World::World() {
    // Set here because reset() leaves the town layout alone; level -1 marks each position as not
    // read yet.
    for (WorldPosition* position :
         {&playerGatePosition, &playerStashPosition, &sharedStashPosition, &townCenterPosition, &townFrontGatePosition})
        *position = WorldPosition{-1, 0.0f, 0.0f, true};
    reset();
}

World::~World() {
    // Must come before reset(), so that levels destroyed there cannot run callbacks into a world
    // that is going away.
    callbacks.callbacksEnabled = false;
    reset();
}

void World::reset() {
    // Zeroed before the levels are freed, so getLevel() already answers null for every index while
    // they are destroyed.
    levelCount = 0;
    numSecretLevels = 0;
    // Levels first: they point at the sections' and the secret areas.
    levels.clear();
    sections.clear();
    secretAreas.clear();
    linkPairs.clear();
    worldSizes.clear();
    // An index into the list just cleared; -1 makes the size getters fall back to their defaults.
    selectedSize = -1;
    maxMonsterLevel = 0;
    minMonsterLevel = 0;
    startLevelOffset = 0;
    observers.clear();
    sectionGrid.reset();
    setupRandomGeneratorTable();
    difficulty = 0;
    built = false;
    firstSecretLevel = 0;
    specialSecretLevel = 0;
    secretLevelsAdded = false;
}

void World::registerResources() {
    if (gResourceSystem)
        gResourceSystem->registerType(&World::createAreaResource, nullptr, "ara", MemoryGeneral, true, "", false,
                                      nullptr);
}

Resource* World::createAreaResource(const std::string& fileName, char* buffer, int32_t size, int32_t param) {
    return AreaResource::create(fileName, buffer, size, param);
}

void World::setName(const std::string& adventureName) {
    name = adventureName;
    if (!gUserVarSystem) return;
    if (UserVar* var = gUserVarSystem->getVar("WorldName", adventureName, true)) var->setText(adventureName);
}

void World::runLevelReadyCallbacks(int32_t level, bool shown) const { callbacks.runLevelReadyCallbacks(level, shown); }

void World::runLevelUnloadedCallbacks(int32_t level, bool hidden) const {
    callbacks.runLevelUnloadedCallbacks(level, hidden);
}

// ---------------------------------------------------------------------------
// What positions and the game data ask

Level* World::getLevel(int32_t level) const {
    if (level < 0 || level >= levelCount || size_t(level) >= levels.size()) return nullptr;
    return levels[size_t(level)].get();
}

// The search works on Level pointers; callers of the WorldGrid interface know levels only by
// index, so null becomes -1.
int32_t World::getRootLevelIndex(int32_t level) const {
    const Level* root = getRootLevel(level);
    return root ? root->index : -1;
}

int32_t World::findLevelIndexOfArea(const DatabaseEntry* areaEntry) const {
    const Level* found = findLevelOfArea(areaEntry);
    return found ? found->index : -1;
}

int32_t World::findLevelIndexForMonsterLevel(int32_t monsterLevel, float fraction, bool skipSubLevels) const {
    const Level* found = findLevelForMonsterLevel(monsterLevel, fraction, skipSubLevels);
    return found ? found->index : -1;
}

int32_t World::getNeighbourLevel(int32_t level, int32_t direction) const {
    const Level* found = getLevel(level);
    if (!found || direction < 0 || direction > 7) return -1;
    return found->neighbours[direction];
}

// On false, column and row are 0 but depth keeps the caller's value, so test the result before
// using it.
bool World::getLevelLocation(int32_t level, int32_t& column, int32_t& row, int32_t& depth) const {
    const Level* found = getLevel(level);
    if (!found) {
        column = row = 0;
        return false;
    }
    column = found->gridColumn;
    row = found->gridRow;
    depth = found->depth;
    return true;
}

Vec2 World::getAreaStartPosition(int32_t level, std::string_view positionName) const {
    const Level* found = getLevel(level);
    if (!found || !found->area) return Vec2{};
    return found->area->getStartPosition(std::string(positionName));
}

// ---------------------------------------------------------------------------
// The grid while a build runs

const WorldSize* World::selectedWorldSize() const {
    if (selectedSize < 0 || size_t(selectedSize) >= worldSizes.size()) return nullptr;
    return &worldSizes[size_t(selectedSize)];
}

int32_t World::getGridWidth() const {
    const WorldSize* size = selectedWorldSize();
    return size ? size->width : 0;
}

int32_t World::getGridHeight() const {
    const WorldSize* size = selectedWorldSize();
    return size ? size->height : 0;
}

int32_t World::getSectionLevelDepth() const {
    const WorldSize* size = selectedWorldSize();
    return size ? size->sectionLevelDepth : 0;
}

float World::getDepthMult() const {
    const WorldSize* size = selectedWorldSize();
    return size ? size->depthMult : 1.0f;
}

namespace {
// Gives -1 without a grid or for a row outside it, the same value an empty row holds, so callers
// treat the three cases alike.
int32_t rowValue(const SectionGrid* grid, const std::vector<int32_t> SectionGrid::*values, int32_t row) {
    if (!grid || row < 0 || row >= grid->height) return -1;
    return (grid->*values)[size_t(row)];
}
}  // namespace

// With a grid 9 wide an empty row reads as column 4. A stored -2 passes through, telling the
// caller there is no room left on this side.
int32_t World::gridLeftBound(int32_t row) const {
    const int32_t value = rowValue(sectionGrid.get(), &SectionGrid::leftBound, row);
    return value == -1 ? getGridWidth() / 2 : value;
}

int32_t World::gridRightBound(int32_t row) const {
    const int32_t value = rowValue(sectionGrid.get(), &SectionGrid::rightBound, row);
    return value == -1 ? getGridWidth() / 2 : value;
}

int32_t World::gridMainMin(int32_t row) const {
    // Row -1 stands for the row before the first, giving the main path a middle column to start
    // from; rowValue() would answer -1.
    if (row == -1) return getGridWidth() / 2;
    return rowValue(sectionGrid.get(), &SectionGrid::mainMin, row);
}

int32_t World::gridMainMax(int32_t row) const {
    if (row == -1) return getGridWidth() / 2;
    return rowValue(sectionGrid.get(), &SectionGrid::mainMax, row);
}

Level* World::gridLevelAt(int32_t column, int32_t row) const {
    const SectionGrid* grid = sectionGrid.get();
    if (!grid || column < 0 || row < 0 || column >= grid->width || row >= grid->height) return nullptr;
    return grid->cells[size_t(row) * size_t(grid->width) + size_t(column)];
}

std::unique_ptr<Level> World::createLevel(AreaDefinition* area, WorldSection* section, int32_t column, int32_t row,
                                          int32_t depth) {
    auto level = std::make_unique<Level>();
    // The count does not move until appendLevel(), so append each level before creating the next,
    // or both get the same index.
    level->index = levelCount;
    level->area = area;
    level->section = section;
    level->gridColumn = column;
    level->gridRow = row;
    level->depth = depth;
    level->world = this;
    level->callbacks = &callbacks;
    return level;
}

// The returned pointer stays good as the list grows, because the vector moves only the owning
// pointers and not the levels.
Level* World::appendLevel(std::unique_ptr<Level> level) {
    Level* added = level.get();
    levels.push_back(std::move(level));
    levelCount = int32_t(levels.size());
    return added;
}

Level* World::placeInGrid(int32_t column, int32_t row, std::unique_ptr<Level> level, bool mainPath) {
    SectionGrid* grid = sectionGrid.get();
    if (grid && column >= 0 && row >= 0 && column < grid->width && row < grid->height) {
        const size_t r = size_t(row);
        // One past the highest row entered, not a count of filled rows: a level in row 3 alone
        // gives 4.
        grid->rowsUsed = std::max(grid->rowsUsed, row + 1);
        int32_t& left = grid->leftBound[r];
        // In a row 5 wide, a first level at column 2 sets left to 1 and right to 3. One at column
        // 1 then moves left to 0, and one at column 0 makes it -2, which no later level changes.
        if (left != -2 && (left == -1 || left >= column)) left = column - 1 < 0 ? -2 : column - 1;
        int32_t& right = grid->rightBound[r];
        if (right != -2 && (right == -1 || right <= column)) right = column + 1 >= grid->width ? -2 : column + 1;
        if (mainPath) {
            // The -1 test is needed because -1 is below every column, so the comparison alone
            // would never record the first one.
            if (grid->mainMin[r] == -1 || grid->mainMin[r] > column) grid->mainMin[r] = column;
            if (grid->mainMax[r] == -1 || grid->mainMax[r] < column) grid->mainMax[r] = column;
        }
        // Stored before the move below, which leaves `level` null.
        grid->cells[r * size_t(grid->width) + size_t(column)] = level.get();
    }
    return appendLevel(std::move(level));
}

// Each stair end records the other's index in its level's connection list, so the order of the
// pushes matters. If upper already has 2 connections and the new level none, the down end becomes
// upper's connection 2 and targets 0; the up end becomes connection 0 and targets 3 - 1 = 2.
Level* World::linkStackedLevel(std::unique_ptr<Level> made, Level* upper, WorldSection* section) {
    Level* level = appendLevel(std::move(made));
    LevelConnection down;
    down.position = down.drawnPosition = upper->getDownPosition();
    down.targetLevel = level->index;
    // The size before the up end is pushed, which is the slot it will take.
    down.targetConnection = int32_t(level->connections.size());
    down.leadsDown = true;
    upper->connections.push_back(down);
    LevelConnection up;
    up.position = up.drawnPosition = level->getUpPosition();
    up.targetLevel = upper->index;
    up.targetConnection = int32_t(upper->connections.size()) - 1;
    up.leadsDown = false;
    level->connections.push_back(up);
    level->parent = upper;
    level->isSubLevel = true;
    // Done last, when the level is in the list and joined to its parent; a null section skips it.
    if (section) section->attachAreaNeighbours(level);
    return level;
}
