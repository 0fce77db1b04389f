/*
 * Turns one section entry into levels on the world's shared grid and then gives them monster
 * levels. load must run first: it fills the area lists and the mask createArea filters by. layout
 * then draws areas through pickArea and sends blocks through placeAreaBlock, which raises lastRow
 * and levelCount, the values the later steps of layout read. Stairs, side levels and dungeon
 * branches hang from placed levels, can recurse into one another and are bounded by roomForLevel.
 * assignMonsterLevels needs the finished layout. Adding, dropping or moving a random draw changes
 * the draws that follow it.
 */
#include "worldgen/WorldSection.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/RuleFormulas.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

WorldSection::WorldSection(World* owner) : world(owner) {}

// Defined here, where AreaDefinition is a complete type, because destroying the unique_ptr members
// needs its full definition and the header only declares it.
WorldSection::~WorldSection() = default;

void WorldSection::load(int32_t contentMask, DatabaseEntry* entry) {
    // Set before any createArea call below, since createArea tests each area's requirement against
    // it.
    mapMask = contentMask;
    if (!entry) return;
    lockedSize = entry->getInt("LockedSize");
    baseSize = entry->getInt("BaseSize");
    monsterLevelsFromDepth = entry->getFloat("MonsterLevelsFromDepth", 0.0f);
    monsterLevelsFromWidth = entry->getFloat("MonsterLevelsFromWidth", 0.0f);
    monsterLevelsFromLength = entry->getFloat("MonsterLevelsFromLength", 0.0f);
    startArea = createArea(entry->getString("StartArea"));
    if (startArea) startArea->sectionEnd = true;
    endArea = createArea(entry->getString("EndArea"));
    if (endArea) endArea->sectionEnd = true;
    std::vector<std::string> names;
    entry->getStringList("Area", names);
    for (const std::string& areaName : names)
        if (std::unique_ptr<AreaDefinition> made = createArea(areaName)) {
            areas.push_back(std::move(made));
            ++areasLeft;
        }
    entry->getStringList("Dungeon", names);
    for (const std::string& areaName : names)
        if (std::unique_ptr<AreaDefinition> made = createArea(areaName)) {
            dungeons.push_back(std::move(made));
            ++dungeonsLeft;
        }
    minLevels = entry->getInt("MinLevels");
    needExtraStartArea = entry->getInt("NeedExtraStartArea") != 0;
}

// The new area keeps a plain pointer back to this section, so it must not outlive it.
std::unique_ptr<AreaDefinition> WorldSection::createArea(const std::string& areaName) {
    DatabaseEntry* entry = !areaName.empty() && gDatabase ? gDatabase->findEntry(areaName) : nullptr;
    if (!entry) return nullptr;
    const int32_t requirement = entry->getInt("MapRequirement");
    if (requirement != 0) {
        // Requirements count from 1: a value of 3 tests bit 2, so the mask needs 4 set. The 64-bit
        // subtraction keeps the smallest int32 from overflowing, and the final mask keeps the
        // shift below 32. A requirement of 0 skips the test.
        const uint32_t bit = uint32_t(int64_t(requirement) - 1) & 31u;
        if ((uint32_t(mapMask) & (1u << bit)) == 0) return nullptr;
    }
    auto area = std::make_unique<AreaDefinition>();
    area->load(entry);
    area->section = this;
    return area;
}

// Weighted draw over the unused areas. With chances 1 and 3 the sum is 4; a draw of 0.5 gives
// target 2, which passes the first running total of 1 and stops at the second, 4. The draw is
// taken even when no area is left.
AreaDefinition* WorldSection::pickArea(bool dungeon) {
    std::vector<std::unique_ptr<AreaDefinition>>& list = dungeon ? dungeons : areas;
    float sum = 0.0f;
    for (const auto& area : list)
        if (!area->used) sum += area->spawnChance;
    const float target = sum * randomScaled(RandomWorld, 1.0f);
    float running = 0.0f;
    for (const auto& area : list) {
        if (area->used) continue;
        running += area->spawnChance;
        // The strict comparison keeps an area of chance 0 from being chosen, and gives null when
        // the sum is 0.
        if (target < running) {
            // Marked at once, before the caller knows whether the area fits. Loops that keep
            // calling pickArea therefore run out of areas and end.
            area->used = true;
            --(dungeon ? dungeonsLeft : areasLeft);
            return area.get();
        }
    }
    return nullptr;
}

int32_t WorldSection::chooseColumn(int32_t width) {
    const int32_t gridWidth = world->getGridWidth();
    // The lowest column at which the block still shares a column with the main path in lastRow.
    // For a path over columns 4 to 5 and a width of 3, low is 2 (covering 2 to 4) and high is 5
    // (covering 5 to 7).
    const int32_t low = std::max(world->gridMainMin(lastRow) - width + 1, 0);
    int32_t high = world->gridMainMax(lastRow);
    // Moves the highest start left so that the block's last column is still in the grid: in a grid
    // 7 wide, a width of 3 lowers high from 5 to 4.
    if (high + width - 1 >= gridWidth) high = gridWidth - width;
    return low + randomInt(RandomWorld, high - low + 1);
}

void WorldSection::placeAreaBlock(int32_t row, int32_t height, AreaDefinition* area, int32_t width, int32_t column,
                                  bool mainPath) {
    if (!area) return;
    Level* last = nullptr;
    for (int32_t r = row; r < row + height; ++r) {
        bool placed = false;
        for (int32_t c = column; c < column + width; ++c) {
            // A block wider or deeper than what the grid has left is cut to
            // the grid; a level is never entered over another.
            if (!cellsFree(r, 1, 1, c)) continue;
            last = world->placeInGrid(c, r, world->createLevel(area, this, c, r, 0), mainPath);
            area->addLevel(last);
            area->used = true;
            ++levelCount;
            placed = true;
        }
        // A row in which no cell was free leaves lastRow alone, so lastRow is raised only to rows
        // that received a level.
        if (placed && r > lastRow) lastRow = r;
    }
    if (!last) return;
    // Only the last level placed, in the highest row that got one, receives neighbours and a
    // dungeon roll, so a block rolls once whatever its size.
    attachAreaNeighbours(last);
    addDungeonBranch(last);
}

void WorldSection::layout() {
    const SectionGrid* grid = world->sectionGrid.get();
    if (!grid) return;
    // Sections stack on one grid: this one starts at the first row not yet used. lastRow begins
    // one below it, so that lastRow + 1 is the first block's row and chooseColumn looks at the row
    // underneath.
    firstRow = grid->rowsUsed;
    lastRow = firstRow - 1;

    // The main path, from the start area up to the end area.
    int32_t width = 0, height = 0, endWidth = 0, endHeight = 0, startHeight = 0;
    if (startArea) {
        startArea->randomSize(width, startHeight);
        const int32_t column = chooseColumn(width);
        placeAreaBlock(lastRow + 1, startHeight, startArea.get(), width, column, true);
    }
    // The end area's size is drawn before the path is filled, because its rows have to be held
    // back from the remaining depth.
    if (endArea) endArea->randomSize(endWidth, endHeight);
    int32_t remaining = world->getSectionLevelDepth() - endHeight - startHeight;
    while (remaining > 0) {
        AreaDefinition* area = pickArea(false);
        if (!area) break;
        area->onMainPath = true;
        area->randomSize(width, height);
        // Cuts the last block to the rows left. With a depth of 10 and start and end heights of 2,
        // 6 rows remain; blocks of 4 and 3 become 4 and 2.
        height = std::min(height, remaining);
        const int32_t column = chooseColumn(width);
        placeAreaBlock(lastRow + 1, height, area, width, column, true);
        remaining -= height;
    }
    if (endArea) {
        const int32_t column = chooseColumn(endWidth);
        placeAreaBlock(lastRow + 1, endHeight, endArea.get(), endWidth, column, true);
    }

    // Blocks beside the path until the section is big enough.
    const WorldSize* size = world->selectedWorldSize();
    // Rounded up, so a multiplier of 1.5 and 5 levels ask for 8. Without a selected size the
    // minimum is 0 and nothing is added here.
    const float minimum = std::ceil((size ? size->sectionMinLevelsMult : 0.0f) * float(minLevels));
    // levelCount covers grid levels and side levels; stairs and dungeon levels do not count toward
    // the minimum. An area that finds no spot is spent without adding levels, so the loop may also
    // end because the list is empty.
    for (bool first = true; float(levelCount) < minimum; first = false) {
        AreaDefinition* area = pickArea(false);
        if (!area) break;
        area->onMainPath = false;
        area->randomSize(width, height);
        if (first && needExtraStartArea) {
            placeExtraStartArea(area, width, height);
            continue;
        }
        Spot spot;
        if (findSpot(width, height, spot)) placeAreaBlock(spot.row, height, area, width, spot.column, false);
    }

    // Fill the gaps inside the rows.
    int32_t holes = countHoles();
    if (holes == 0) return;
    while (areasLeft != 0) {
        AreaDefinition* area = pickArea(false);
        if (!area) break;
        area->onMainPath = false;
        Spot hole;
        if (!findHole(hole)) break;
        placeAreaBlock(hole.row, hole.height, area, hole.width, hole.column, false);
        // The subtraction is exact because findHole returns a rectangle made of holes only, and
        // placeAreaBlock fills each of its cells.
        holes -= hole.width * hole.height;
        if (holes <= 0) break;
    }
}

void WorldSection::placeExtraStartArea(AreaDefinition* area, int32_t width, int32_t height) {
    const bool leftFirst = randomScaled(RandomWorld, 1.0f) < 0.5f;
    // The bound is itself a free column next to the row's levels, so the block's last column lies
    // on it: a bound of 3 and a width of 2 give column 2. On the right the block starts on the
    // bound.
    const int32_t leftColumn = world->gridLeftBound(firstRow) - width + 1;
    const int32_t rightColumn = world->gridRightBound(firstRow);
    for (int32_t column : {leftFirst ? leftColumn : rightColumn, leftFirst ? rightColumn : leftColumn}) {
        // A bound of -2 (the row reaches the grid's edge) leaves no room on
        // that side; the cell test sees it outside the grid.
        if (cellsFree(firstRow, height, width, column)) {
            placeAreaBlock(firstRow, height, area, width, column, false);
            return;
        }
    }
    Spot spot;
    if (findSpot(width, height, spot)) placeAreaBlock(spot.row, height, area, width, spot.column, false);
}

bool WorldSection::cellsFree(int32_t row, int32_t height, int32_t width, int32_t column) const {
    const int32_t gridWidth = world->getGridWidth(), gridHeight = world->getGridHeight();
    if (width < 1 || height < 1 || column < 0 || row < 0) return false;
    // Summed in 64 bits so that a huge size cannot overflow and pass as fitting.
    if (int64_t(column) + width > gridWidth || int64_t(row) + height > gridHeight) return false;
    for (int32_t r = row; r < row + height; ++r)
        for (int32_t c = column; c < column + width; ++c)
            if (world->gridLevelAt(c, r)) return false;
    return true;
}

bool WorldSection::isAreaFree(int32_t row, int32_t height, int32_t width, int32_t column) const {
    // Blocks beside the path may not reach past the section's rows, so adding them does not raise
    // lastRow.
    if (row < firstRow || int64_t(row) + height - 1 > lastRow) return false;
    return cellsFree(row, height, width, column);
}

// Collects at most two candidates per row, the free place nearest the main path on each side, and
// draws one of them evenly. When there are none, spot stays untouched and no random number is
// used.
bool WorldSection::findSpot(int32_t width, int32_t height, Spot& spot) const {
    std::vector<std::pair<int32_t, int32_t>> candidates;
    for (int32_t row = firstRow; row <= lastRow - height + 1; ++row) {
        // Walks the block's right edge outward from the path. With the path starting at column 5
        // and a width of 2, the first try has its right edge at 4 and so its column at 3.
        for (int32_t right = world->gridMainMin(row) - 1; right >= world->gridLeftBound(row); --right)
            if (isAreaFree(row, height, width, right - width + 1)) {
                candidates.emplace_back(right - width + 1, row);
                break;
            }
        for (int32_t left = world->gridMainMax(row) + 1; left <= world->gridRightBound(row); ++left)
            if (isAreaFree(row, height, width, left)) {
                candidates.emplace_back(left, row);
                break;
            }
    }
    if (candidates.empty()) return false;
    const auto& chosen = candidates[size_t(randomInt(RandomWorld, int32_t(candidates.size())))];
    spot.column = chosen.first;
    spot.row = chosen.second;
    spot.width = width;
    spot.height = height;
    return true;
}

// A hole is an empty cell shut in within its row: between the main path and an outer level. With a
// level at column 2 and the path at 5 to 6, columns 3 and 4 are holes.
bool WorldSection::isHole(int32_t column, int32_t row) const {
    const int32_t gridWidth = world->getGridWidth(), gridHeight = world->getGridHeight();
    if (column < 0 || row < 0 || column >= gridWidth || row >= gridHeight) return false;
    if (row < firstRow || row > lastRow || world->gridLevelAt(column, row)) return false;
    const int32_t left = world->gridLeftBound(row), right = world->gridRightBound(row);
    // A row whose right bound is -2 has no holes. countHoles and findHole agree, since their
    // column loops then run zero times.
    if (right == -2) return false;
    const int32_t mainMin = world->gridMainMin(row), mainMax = world->gridMainMax(row);
    // No main path crosses this row, so any empty cell between its two bounds counts.
    if (mainMin == -1) return column > left && column < right;
    return (column < mainMin && column > left) || (column > mainMax && column < right);
}

int32_t WorldSection::countHoles() const {
    int32_t count = 0;
    for (int32_t row = firstRow; row <= lastRow; ++row)
        for (int32_t column = world->gridLeftBound(row) + 1; column < world->gridRightBound(row); ++column)
            count += isHole(column, row);
    return count;
}

// Takes the first hole by row, then column, and grows it up and to the right, trying one column
// and then one row per pass. A gap 3 wide and 2 high grows 1x1, 2x1, 2x2, 3x2. Growth ends because
// isHole is false outside the grid and the section's rows.
bool WorldSection::findHole(Spot& spot) const {
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        for (int32_t column = world->gridLeftBound(row) + 1; column < world->gridRightBound(row); ++column) {
            if (!isHole(column, row)) continue;
            int32_t width = 1, height = 1;
            auto allHoles = [&](int32_t w, int32_t h) {
                for (int32_t r = row; r < row + h; ++r)
                    for (int32_t c = column; c < column + w; ++c)
                        if (!isHole(c, r)) return false;
                return true;
            };
            for (bool grew = true; grew;) {
                grew = false;
                if (allHoles(width + 1, height)) {
                    ++width;
                    grew = true;
                }
                if (allHoles(width, height + 1)) {
                    ++height;
                    grew = true;
                }
            }
            spot = Spot{column, row, width, height};
            return true;
        }
    }
    return false;
}

bool WorldSection::roomForLevel(int32_t depth) {
    // The nesting test bounds the recursion through attachAreaNeighbours and attachSide. Side
    // levels are made at depth 0, so the depth test alone would not stop a cycle of side areas.
    if (depth <= World::kMaxLevelDepth && world->levelCount < World::kMaxLevels && nesting_ < World::kMaxLevelDepth)
        return true;
    if (!reportedLimit_)
        printError("The areas below and beside the levels of a section never end; the world stops at %d levels\n",
                   world->levelCount);
    reportedLimit_ = true;
    return false;
}

// Accepts null, which addDungeonBranch passes when its branch got no levels. The checks here also
// let attachNeighbours use level->area without testing it.
void WorldSection::attachAreaNeighbours(Level* level) {
    if (!level || !level->area || !roomForLevel(0)) return;
    ++nesting_;
    attachNeighbours(level);
    --nesting_;
}

void WorldSection::attachNeighbours(Level* level) {
    AreaDefinition* area = level->area;
    if (!area->areaDown.empty()) {
        if (std::unique_ptr<AreaDefinition> made = createArea(area->areaDown)) {
            AreaDefinition* below = made.get();
            // The pointer is taken before the move, which empties made. It stays valid as
            // attachedAreas grows, because the vector moves the owners and not the areas.
            attachedAreas.push_back(std::move(made));
            const int32_t count = randomIntRange(RandomWorld, below->minDepth, below->maxDepth);
            Level* above = level;
            // Each level hangs under the previous one at the same grid position: from depth 0, a
            // count of 3 gives depths 1, 2 and 3. These levels get no neighbours of their own.
            for (int32_t i = 0; i < count && roomForLevel(above->depth + 1); ++i) {
                Level* stacked = world->linkStackedLevel(
                    world->createLevel(below, this, above->gridColumn, above->gridRow, above->depth + 1), above, this);
                below->addLevel(stacked);
                below->used = true;
                above = stacked;
            }
        }
    }
    // A level at column -1 and row -1 gets no side levels, as each of the four targets then has a
    // negative coordinate.
    const int32_t column = level->gridColumn, row = level->gridRow;
    attachSide(level, area->areaNorth, column, row + 1);
    attachSide(level, area->areaSouth, column, row - 1);
    attachSide(level, area->areaWest, column - 1, row);
    attachSide(level, area->areaEast, column + 1, row);
}

void WorldSection::attachSide(Level* level, const std::string& areaName, int32_t column, int32_t row) {
    // roomForLevel comes last so that its message is printed only when a side level was really
    // wanted.
    if (areaName.empty() || column < 0 || row < 0 || column >= world->getGridWidth() || row >= world->getGridHeight() ||
        !roomForLevel(0))
        return;
    std::unique_ptr<AreaDefinition> made = createArea(areaName);
    if (!made) return;
    AreaDefinition* area = made.get();
    attachedAreas.push_back(std::move(made));
    // Appended to the world without entering the grid, so its cell may already hold a level; the
    // position only has to lie inside the grid.
    Level* side = world->appendLevel(world->createLevel(area, this, column, row, 0));
    world->linkLevels(level, side, EdgeOpen);
    area->used = true;
    ++levelCount;
    // Recorded before the side level's own neighbours are attached. assignMonsterLevels walks the
    // list in order and needs a host's monster level set before that of the levels beside it.
    sideLevels.emplace_back(level, side);
    attachAreaNeighbours(side);
    addDungeonBranch(side);
}

void WorldSection::addDungeonBranch(Level* level) {
    if (!level || !level->area) return;
    if (!(randomScaled(RandomWorld, 1.0f) < level->area->dungeonChance)) return;
    AreaDefinition* dungeon = pickArea(true);
    if (!dungeon) return;
    const int32_t depth = randomIntRange(RandomWorld, dungeon->minDepth, dungeon->maxDepth);
    // Scaled by the world's depth multiplier and rounded up: a depth of 3 at 1.5 gives 4.5, so 5
    // levels.
    const int32_t count = ceilToInt32(double(world->getDepthMult() * float(depth)));
    Level* above = level;
    Level* last = nullptr;
    for (int32_t i = 0; i < count && roomForLevel(above->depth + 1); ++i) {
        last = world->linkStackedLevel(world->createLevel(dungeon, this, -1, -1, above->depth + 1), above, this);
        dungeon->addLevel(last);
        dungeon->used = true;
        above = last;
    }
    // Only the bottom level of the branch can continue into further areas.
    attachAreaNeighbours(last);
}

void WorldSection::assignMonsterLevels(int32_t base) {
    monsterLevelStart = monsterLevelMax = base;
    const SectionGrid* grid = world->sectionGrid.get();
    if (!grid) return;
    const int32_t gridWidth = grid->width, middle = gridWidth / 2;
    const int32_t depth = world->getSectionLevelDepth();
    // A depth of 0 is reported when the size loads; the rows then add nothing.
    const float perRow = depth != 0 ? monsterLevelsFromLength / float(depth) : 0.0f;
    for (int32_t row = firstRow; row <= lastRow && row < grid->height; ++row) {
        const int32_t left = grid->leftBound[size_t(row)];
        const int32_t right = grid->rightBound[size_t(row)];
        // Bounds lie one column outside the levels: 2 and 6 mean columns 3 to 5. A bound of -2
        // extends to the grid's edge. When both are -1 the range runs from middle + 1 to middle -
        // 1, so the row is skipped.
        const int32_t first = left == -2 ? 0 : (left == -1 ? middle : left) + 1;
        const int32_t last = right == -2 ? gridWidth - 1 : (right == -1 ? middle : right) - 1;
        for (int32_t column = first; column <= last; ++column) {
            Level* level = world->gridLevelAt(column, row);
            if (!level) continue;
            // With base 10, 0.5 per column and 0.5 per row, a level 2 columns from the middle in
            // the section's fifth row gets 1 + 10 + 2 = 13.
            const float value = monsterLevelsFromWidth * float(std::abs(column - middle)) + float(base) +
                                perRow * float(row - firstRow);
            level->setMonsterLevel(value);
            propagateMonsterLevel(level, value, -1);
            // Only grid levels raise the maximum, and the fraction is dropped: 12.75 counts as 12.
            // It starts at base and so never falls below it.
            if (value > float(monsterLevelMax)) monsterLevelMax = truncToInt32(double(value));
        }
    }
    // Side levels are off the grid: each takes the level of the one it
    // hangs beside, and its stairs follow it.
    for (const auto& [host, side] : sideLevels) {
        const float value = float(host->monsterLevel);
        side->setMonsterLevel(value);
        propagateMonsterLevel(side, value, -1);
    }
}

// Follows connections depth first, with from as the index of the level just left, or -1 at the
// start. Only that level is skipped, so the connections followed must not form a loop.
void WorldSection::propagateMonsterLevel(Level* level, float value, int32_t from) {
    if (!level) return;
    for (size_t i = 0; i < level->connections.size(); ++i) {
        const int32_t target = level->connections[i].targetLevel;
        Level* next = target != from ? world->getLevel(target) : nullptr;
        if (!next) continue;
        // The first step keeps the starting value and each later one adds the depth gain: from 12
        // with a gain of 2, the levels below get 12, 14 and 16.
        const float nextValue = from == -1 ? value : value + monsterLevelsFromDepth;
        next->setMonsterLevel(nextValue);
        propagateMonsterLevel(next, nextValue, level->index);
    }
}

// Areas from the list take part only once picked, while the start and end areas do so whenever
// they exist. Dungeons and attached areas are not asked for a gate.
void WorldSection::placeSpawnGates() {
    for (const auto& area : areas)
        if (area->used) area->placeSpawnGate();
    if (startArea) startArea->placeSpawnGate();
    if (endArea) endArea->placeSpawnGate();
}
