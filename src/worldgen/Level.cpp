/*
 * Manages the layout of one level: who holds it, when its area file and textures are loaded, and
 * which block goes into each slot. acquireLayout creates the record and requests the file,
 * ensureGenerated later generates the slots and acquires textures for display holders, and
 * releaseLayout undoes this as the counts fall. Generation either fills the slots row by row or
 * grows a connected layout from a start slot, taking blocks from the area file by the edges of
 * their neighbours. showBlock and showArea bypass the holders and put a given area in place of the
 * loaded one.
 */
#include "worldgen/Level.h"

#include <algorithm>
#include <deque>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/AreaResource.h"
#include "worldgen/LevelCallbacks.h"

namespace {
// Neighbour offsets by side: top, left, right, bottom.
constexpr int32_t kSideColumn[4] = {0, -1, 1, 0};
// Rows count upwards, so the top side leads to row + 1.
constexpr int32_t kSideRow[4] = {1, 0, 0, -1};
// Works because the sides are numbered in facing pairs: 0 with 3 for top and bottom, 1 with 2 for
// left and right.
int32_t oppositeSide(int32_t side) { return 3 - side; }
}  // namespace

// Keeps the old bits and gives only the added ones the value. 70 bits need (70 + 63) / 64 = 2
// words. The added bits are written one by one because the last old word may hold leftovers from a
// larger size.
void BitGrid::resize(size_t count, bool value) {
    const size_t old = count_;
    words_.resize((count + 63) / 64, 0);
    count_ = count;
    for (size_t i = old; i < count; ++i) value ? set(i) : reset(i);
}

void BitGrid::clearAll() { std::fill(words_.begin(), words_.end(), 0); }

// Copies the sizes once, so a layout keeps its measures while it lives. Negative counts become 0;
// without game data the defaults are returned.
LevelGeometry LevelGeometry::fromGameData() {
    LevelGeometry g;
    if (!gGameData) return g;
    g.blocksPerRow = std::max(gGameData->blocksAcross, 0);
    g.blocksPerColumn = std::max(gGameData->blocksDown, 0);
    g.blockTileWidth = std::max(gGameData->blockTileWidth, 0);
    g.blockTileHeight = std::max(gGameData->blockTileHeight, 0);
    g.levelTileWidth = std::max(gGameData->levelTileWidth, 0);
    g.levelTileHeight = std::max(gGameData->levelTileHeight, 0);
    // At least 1, as the cell sizes below are products with it.
    g.cellsPerTile = std::max(gGameData->gridCellsPerTile, 1);
    g.blockCellWidth = g.blockTileWidth * g.cellsPerTile;
    g.blockCellHeight = g.blockTileHeight * g.cellsPerTile;
    g.levelCellWidth = g.levelTileWidth * g.cellsPerTile;
    g.levelCellHeight = g.levelTileHeight * g.cellsPerTile;
    g.tileSize = gGameData->tileSize;
    g.blockWidthUnits = float(g.blockTileWidth) * g.tileSize;
    g.blockHeightUnits = float(g.blockTileHeight) * g.tileSize;
    g.levelWidthUnits = float(g.levelTileWidth) * g.tileSize;
    g.levelHeightUnits = float(g.levelTileHeight) * g.tileSize;
    return g;
}

Level::Level() = default;

// Drops the layout whatever the counts: the display holders first, so that
// the textures go, then the record.
Level::~Level() {
    if (!layout) return;
    if (layout->displayUses > 0) {
        // With the count set to 1, a single release takes the path of the last display holder
        // whatever the count was.
        layout->displayUses = 1;
        releaseLayout(-1);
    }
    // Tested again because the release above also lowers uses and may already have dropped the
    // record.
    if (layout) {
        layout->uses = 1;
        releaseLayout(0);
    }
}

const LevelGeometry& Level::geometry() const {
    // Shared empty geometry, so a reference can be returned even without a layout. A reference
    // into the layout is good only until the layout goes.
    static const LevelGeometry kNone;
    return layout ? layout->geometry : kNone;
}

// A shown area takes precedence over the loaded file, so generation and edge lookups follow
// showBlock and showArea by themselves.
AreaResource* Level::areaFile() const {
    if (!layout) return nullptr;
    return layout->fixedArea ? layout->fixedArea : layout->areaResource;
}

// Sizes the cell grids at once, while the slot tables wait for generate. The area's block limits
// are settled here and later mark where the level edge runs.
LevelLayout* Level::makeLayout() {
    layout = std::make_unique<LevelLayout>();
    LevelLayout& made = *layout;
    made.geometry = LevelGeometry::fromGameData();
    const LevelGeometry& g = made.geometry;
    made.blockedCells.resize(size_t(g.levelCellWidth) * size_t(g.levelCellHeight), false);
    made.sightBlockedCells.resize(size_t(g.levelCellWidth) * size_t(g.levelCellHeight), false);
    made.slotCellsBuilt.resize(size_t(g.slotCount()), false);
    // A limit past the grid is no limit.
    made.usedColumns = area && area->maxBlockWidth > 0 ? std::min(area->maxBlockWidth, g.blocksPerRow) : g.blocksPerRow;
    made.usedRows =
        area && area->maxBlockHeight > 0 ? std::min(area->maxBlockHeight, g.blocksPerColumn) : g.blocksPerColumn;
    return &made;
}

// ---------------------------------------------------------------------------
// Holders

void Level::acquireLayout(int32_t key) {
    // A negative key is a display holder, which also needs textures; other keys need only the
    // layout.
    if (!layout) makeLayout();
    ++layout->uses;
    // Only the first holder starts the work: a set file, a shown area, a finished layout or a
    // pending generation each mean it has been started. Without an area or resource system
    // generation is still marked pending and then runs with no file.
    if (!layout->areaFile.isSet() && !layout->fixedArea && !layout->generated && !pendingGeneration) {
        if (area && gResourceSystem) gResourceSystem->request(area->areaFileName, layout->areaFile);
        pendingGeneration = true;
        layout->generated = false;
    }
    if (key < 0) {
        ++layout->displayUses;
        layout->wanted = true;
    }
}

// The key must have the same sign as in acquireLayout, or the count of display holders goes wrong.
void Level::releaseLayout(int32_t key) {
    if (!layout) return;
    --layout->uses;
    if (key < 0) {
        --layout->displayUses;
        // The last display holder gives the textures back while the layout can live on for the
        // others. A shown area is left alone, since this class did not acquire it.
        if (layout->texturesAcquired && layout->displayUses < 1) {
            if (layout->areaResource && !layout->fixedArea) layout->areaResource->release();
            layout->texturesAcquired = false;
            layout->wanted = false;
            if (callbacks) callbacks->runLevelUnloadedCallbacks(index, true);
        }
    }
    if (layout->uses > 0) return;
    // Runs while the record still exists, so callbacks can read the layout for the last time.
    if (callbacks) callbacks->runLevelUnloadedCallbacks(index, false);
    pendingGeneration = false;
    // The acquire goes with the record, or the area would keep its textures
    // for good.
    if (layout->texturesAcquired && layout->areaResource && !layout->fixedArea) layout->areaResource->release();
    // Comes after the area's release, because areaResource points to the resource this handle
    // refers to.
    layout->areaFile.release();
    layout.reset();
}

// Tells only that the area file is loaded, not that the blocks are placed. It is false for a level
// that has no file handle, as with a shown area.
bool Level::isLayoutReady() const {
    if (!layout || !layout->areaFile.isSet() || !gResourceSystem) return false;
    return gResourceSystem->isSlotLoaded(layout->areaFile.index);
}

// True while ensureGenerated has something left to do: generate the slots, or acquire textures for
// a display holder.
bool Level::needsPreparation() const {
    return layout && (pendingGeneration || (layout->wanted && !layout->texturesAcquired));
}

void Level::ensureGenerated() {
    if (!layout) return;
    if (pendingGeneration) {
        // The resource manager waits for the loader (and has it load this
        // file next); a missing file gives an empty level.
        Resource* file = layout->areaFile.isSet() && gResourceSystem
                             ? gResourceSystem->getResourceIfPresent(layout->areaFile.index)
                             : nullptr;
        // A missing file or a resource of another kind gives null, and generation then leaves the
        // slots empty.
        layout->areaResource = dynamic_cast<AreaResource*>(file);
        generate();
    }
    // Waits for a display holder, so a level held only for its layout loads no textures here.
    if (layout->generated && layout->wanted && !layout->texturesAcquired) {
        if (layout->areaResource && !layout->fixedArea) layout->areaResource->acquire();
        // Set even without an area to acquire; otherwise needsPreparation would stay true.
        layout->texturesAcquired = true;
    }
    // Runs on every call that has a layout, including those that found nothing to do.
    if (callbacks) callbacks->runLevelReadyCallbacks(index, layout->wanted);
}

void Level::showBlock(AreaResource* shown, int32_t blockIndex) {
    if (!layout) {
        makeLayout();
        // Marks the new record as already prepared, so ensureGenerated neither generates nor
        // acquires for it. The textures of the shown area are the caller's concern, and the
        // pointer is not owned.
        layout->generated = true;
        layout->texturesAcquired = true;
        layout->wanted = true;
        layout->uses = 1;
    }
    layout->fixedArea = shown;
    layout->fixedBlock = blockIndex;
    layout->showWholeArea = 0;
    // Blends of the area shown before mean nothing now.
    layout->tileBlends.clear();
}

void Level::showArea(AreaResource* shown) {
    if (!layout) {
        makeLayout();
        layout->generated = true;
        layout->texturesAcquired = true;
        layout->wanted = true;
        layout->uses = 1;
    }
    layout->fixedArea = shown;
    layout->showWholeArea = 1;
    layout->tileBlends.clear();
    // fixedArea must be set first, because generate gets its blocks through areaFile. It runs on
    // each call, so the slots always match the area shown last.
    generate();
}

// ---------------------------------------------------------------------------
// Generation

void Level::generate() {
    pendingGeneration = false;
    if (!layout) return;
    LevelLayout& made = *layout;
    made.generated = true;
    const LevelGeometry& g = made.geometry;
    const size_t slots = size_t(g.slotCount());
    made.slotBlocks.resize(slots, 0);
    made.slotReached.resize(slots, true);
    made.tileMapObjects.resize(size_t(g.levelTileWidth) * size_t(g.levelTileHeight), -1);
    // 0 is a valid block index, so the slots must be set to -1 before a neighbour is looked up.
    clearBlockSlots();
    // Ties the start slot and the block picks to the level's seed; both draw from RandomBlocks, so
    // this has to come before them.
    if (gRandomSystem) gRandomSystem->seed(RandomBlocks, uint32_t(seed));
    const bool grown =
        area && (area->levelGenerator == RandomGenerator::Cave || area->levelGenerator == RandomGenerator::Dungeon);
    // Only Cave and Dungeon areas grow from a start slot. A shown area fills the grid even if the
    // level's own area would grow.
    if (made.fixedArea || !grown)
        fillSlots();
    else
        placeBlocks(0);
    if (area) {
        daySunColor = area->randomDaySunColor();
        // With one colour for both, the day colour is reused and not drawn a second time.
        nightSunColor = area->dayAndNightSameColor ? daySunColor : area->randomNightSunColor();
    } else {
        daySunColor = nightSunColor = Color{1.0f, 1.0f, 1.0f};
    }
    placeLinks();
}

void Level::clearBlockSlots() {
    if (layout) std::fill(layout->slotBlocks.begin(), layout->slotBlocks.end(), -1);
}

// Returns -1 for an empty slot or one outside the grid. As a requirement that means anything but a
// level edge, which suits a neighbour not chosen yet.
int32_t Level::neighbourEdge(int32_t column, int32_t row, int32_t side) const {
    const LevelGeometry& g = geometry();
    if (!layout || column < 0 || row < 0 || column >= g.blocksPerRow || row >= g.blocksPerColumn) return -1;
    const size_t slot = size_t(column + row * g.blocksPerRow);
    if (slot >= layout->slotBlocks.size()) return -1;
    const int32_t block = layout->slotBlocks[slot];
    if (block < 0) return -1;
    const AreaResource* file = areaFile();
    return file ? file->getBlockEdge(block, side) : -1;
}

// A passage side is open at one place only. With a bottleneck position of 2, column 2 asks for a
// bottleneck and the other columns for a closed level edge.
int32_t Level::levelEdgeRequirement(int32_t side, int32_t position) const {
    if (sideStates[side] != EdgePassage) return EdgeRequirement::ClosedLevelEdge;
    return position == bottleneckPositions[side] ? EdgeRequirement::Bottleneck : EdgeRequirement::ClosedLevelEdge;
}

void Level::requiredEdges(int32_t column, int32_t row, int32_t out[4]) const {
    const LevelGeometry& g = geometry();
    const int32_t columns = layout ? layout->usedColumns : g.blocksPerRow;
    const int32_t rows = layout ? layout->usedRows : g.blocksPerColumn;
    // Each line asks the neighbour for the side that faces this slot: the block below for its top
    // (0), the left one for its right (2). At the border the rule for the level edge applies, and
    // the border is that of the used area, not of the grid.
    out[3] = row > 0 ? neighbourEdge(column, row - 1, 0) : levelEdgeRequirement(3, column);
    out[1] = column > 0 ? neighbourEdge(column - 1, row, 2) : levelEdgeRequirement(1, row);
    out[2] = column < columns - 1 ? neighbourEdge(column + 1, row, 1) : levelEdgeRequirement(2, row);
    out[0] = row < rows - 1 ? neighbourEdge(column, row + 1, 3) : levelEdgeRequirement(0, column);
}

void Level::fillSlots() {
    if (!layout) return;
    LevelLayout& made = *layout;
    const LevelGeometry& g = made.geometry;
    AreaResource* file = areaFile();
    int32_t requirements[4];
    // From the bottom left, so the lower and left neighbours are already chosen and constrain the
    // pick, while the upper and right ones are still open.
    for (int32_t row = 0; row < g.blocksPerColumn; ++row) {
        for (int32_t column = 0; column < g.blocksPerRow; ++column) {
            if (!made.fixedArea && (column >= made.usedColumns || row >= made.usedRows)) continue;
            requiredEdges(column, row, requirements);
            made.slotBlocks[size_t(column + row * g.blocksPerRow)] =
                file ? file->pickBlock(requirements, made.blockUses) : -1;
        }
    }
}

// Each round grows a layout breadth first, then counts what can be reached from the start. Too few
// blocks lead to another round, within the area's limits and kMaxWholeLayouts.
void Level::placeBlocks(int32_t attempt) {
    if (!layout) return;
    LevelLayout& made = *layout;
    const LevelGeometry& g = made.geometry;
    const int32_t bpr = g.blocksPerRow;
    const int32_t bpc = g.blocksPerColumn;
    if (bpr < 1 || bpc < 1) return;
    AreaResource* file = areaFile();
    const int32_t minBlocks = area ? area->minBlocks : 0;
    const int32_t maxBlockFailures = area ? area->maxBlockFailures : 0;
    const int32_t maxLevelFailures = area ? area->maxLevelFailures : 0;
    const int32_t closedKind = file ? file->closedKind : -1;
    const int32_t levelClosedKind = file ? file->levelEdgeClosedKind : -1;
    auto closes = [&](int32_t edge) { return edge == levelClosedKind || edge == closedKind; };
    auto blockAt = [&](int32_t slot) { return file ? file->getBlock(made.slotBlocks[size_t(slot)]) : nullptr; };
    std::vector<int32_t>& slots = made.slotBlocks;
    std::deque<int32_t> queue;

    for (int32_t wholeLayouts = 1;; ++wholeLayouts) {
        if (attempt > 0) {
            // Stops before the slots are cleared, so the layout of the previous round stays in
            // place.
            if (attempt > maxLevelFailures) return;
            clearBlockSlots();
        }
        int32_t restarts = 1, placed = 0, failures = 0, startSlot = -1;
        bool started = false;
        queue.clear();
        for (;;) {
            int32_t slot;
            if (!queue.empty()) {
                slot = queue.front();
                queue.pop_front();
            } else if (!started) {
                // The start lies in the bottom row and skips column 0. With bpr 8, f runs from 0
                // to 6, a 7 being lowered, so the slot is 1 to 7. With bpr 1, f becomes -1 and the
                // slot 0.
                int32_t f = int32_t((gRandomSystem ? gRandomSystem->randomFloat(RandomBlocks) : 0.0f) * float(bpr - 1));
                if (f == bpr - 1) f = bpr - 2;
                startSlot = slot = std::max(1 + f, 0);
                started = true;
            } else {
                break;
            }
            // A slot can be queued from several neighbours before its turn, so it may be filled by
            // now.
            if (slots[size_t(slot)] >= 0) continue;
            const int32_t column = slot % bpr, row = slot / bpr;
            if (column >= made.usedColumns || row >= made.usedRows) continue;

            int32_t requirements[4];
            requiredEdges(column, row, requirements);
            int32_t block = file ? file->pickBlock(requirements, made.blockUses) : -1;
            if (block < 0) {
                printDeveloper("Added closed block: %d %d %d %d\n", requirements[0], requirements[1], requirements[2],
                               requirements[3]);
                // Nothing fits the real neighbours, so a block that accepts closed on all four
                // sides is tried. If that fails too the slot stays empty and growth goes on
                // elsewhere.
                const int32_t closedOnly[4] = {closedKind, closedKind, closedKind, closedKind};
                block = file ? file->pickBlock(closedOnly, made.blockUses) : -1;
                if (block < 0) continue;
            }
            slots[size_t(slot)] = block;

            int32_t opened = 0;
            // file cannot be null here, as a block index of 0 or more came from it.
            const AreaBlock& placedBlock = *file->getBlock(block);
            for (int32_t side = 0; side < 4; ++side) {
                if (closes(placedBlock.edges[side])) continue;
                const int32_t c = column + kSideColumn[side], r = row + kSideRow[side];
                if (c < 0 || r < 0 || c >= bpr || r >= bpc || slots[size_t(c + r * bpr)] >= 0) continue;
                queue.push_back(c + r * bpr);
                ++opened;
            }
            // A dead end: nothing new was opened, nothing is waiting and the level is too small.
            // With minBlocks 10 and 4 placed, this fifth block would end the growth early.
            if (opened == 0 && placed + 1 < minBlocks && queue.empty()) {
                if (failures < maxBlockFailures) {
                    // Try another block here; its use stays counted.
                    slots[size_t(slot)] = -1;
                    // The queue is empty here, so the same slot is next to be tried.
                    queue.push_front(slot);
                    ++failures;
                    continue;
                }
                // With the tries for this slot used up, the layout starts over from a newly drawn
                // start slot. restarts begins at 1, so a limit of 3 allows two restarts. Once both
                // limits are spent, the dead-end block is kept.
                if (restarts < maxLevelFailures) {
                    clearBlockSlots();
                    ++restarts;
                    started = false;
                    placed = 0;
                    failures = 0;
                    continue;
                }
            }
            ++placed;
            // The limit on failures applies to one dead end, so a block that stays gives the next
            // one a full set of tries.
            failures = 0;
        }

        // Which slots a path from the start reaches.
        made.startSlot = startSlot;
        // The flood fill below replaces the initial state from generate, in which all slots count
        // as reached.
        made.slotReached.clearAll();
        int32_t reached = 0;
        queue.clear();
        if (startSlot >= 0) queue.push_back(startSlot);
        while (!queue.empty()) {
            const int32_t slot = queue.front();
            queue.pop_front();
            made.slotReached.set(size_t(slot));
            ++reached;
            const AreaBlock* taken = blockAt(slot);
            if (!taken) continue;
            const int32_t column = slot % bpr, row = slot / bpr;
            for (int32_t side = 0; side < 4; ++side) {
                // The way out needs both an edge that is not closed and the block's open bit for
                // that side.
                if (closes(taken->edges[side]) || !(taken->openSides & (1 << side))) continue;
                const int32_t c = column + kSideColumn[side], r = row + kSideRow[side];
                if (c < 0 || r < 0 || c >= bpr || r >= bpc) continue;
                const int32_t next = c + r * bpr;
                if (made.slotReached.test(size_t(next))) continue;
                const AreaBlock* beyond = blockAt(next);
                // The next block must be open on the facing side: a step to the right (2) needs
                // its left side (1).
                if (beyond && (beyond->openSides & (1 << oppositeSide(side)))) queue.push_back(next);
            }
        }
        // Neighbours can be placed side by side with no path between them, so reachable slots are
        // what is held against minBlocks.
        if (reached >= minBlocks) return;
        if (wholeLayouts >= kMaxWholeLayouts) {
            printDeveloper("Level %d: %d blocks reached of %d after %d layouts; the last one stands\n", index, reached,
                           minBlocks, wholeLayouts);
            return;
        }
        // restarts is at least 1, so the next round clears the slots first. With maxLevelFailures
        // 0 that round returns at once and the layout just made stands.
        attempt = restarts;
    }
}
