/*
 * Generates one heath level from seed 1234, renders its start slot, slot map and cell map as text
 * and compares that with a recorded file. The level is then built a second time and must give
 * identical text. After that the geometry itself is checked: a flood fill from the start slot has
 * to touch the reached slots, and the four borders have to match the side states set in
 * heathLevel. The recording notices changes in the generator's output, while the geometric checks
 * keep their meaning when the recording is renewed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>

#include "worldgen/AreaDefinition.h"
#include "worldgen/AreaResource.h"
#include "worldgen/Level.h"
#include "worldgen/WorldgenTestSupport.h"

namespace {
const char* const kGolden = "worldgen/heath-1234.txt";

// A heath level of the sample content: closed at the top and the bottom, a
// passage on the left at block row 2, open to the right.
std::unique_ptr<Level> heathLevel(AreaDefinition* heath) {
    std::unique_ptr<Level> level = makeLevel(heath, 1234);
    // Index 0 is the top, 1 the left, 2 the right and 3 the bottom. Generation reads these states,
    // so they are set before generateLevel runs.
    level->sideStates[0] = EdgeClosed;
    level->sideStates[1] = EdgePassage;
    level->bottleneckPositions[1] = 2;
    level->sideStates[2] = EdgeOpen;
    level->sideStates[3] = EdgeClosed;
    return level;
}

std::string dump(Level& level) {
    std::string out =
        "heath.ara, seed 1234, sides: top closed, left passage at block row 2, right open, bottom closed\n";
    out += "start slot " + std::to_string(level.layout->startSlot) + "\n";
    out += "slots (block index, * reached), top row first:\n" + slotMap(level);
    out += "cells (# movement and sight blocked, x movement, s sight, . open), top row first:\n" + cellMap(level);
    return out;
}
}  // namespace

TEST(GoldenHeath, Seed1234GivesTheRecordedLevel) {
    WorldgenEnvironment env(contentBase());
    std::unique_ptr<AreaDefinition> heath = env.area("AreaBrackenreach");
    ASSERT_EQ(heath->levelGenerator, RandomGenerator::Cave);
    std::unique_ptr<Level> level = heathLevel(heath.get());
    generateLevel(*level);
    const std::string text = dump(*level);
    // With the variable set the recording is replaced first, so the comparison below reads back
    // the text just written.
    if (std::getenv("THORNVALE_UPDATE_GOLDEN")) writeWholeFile(fixturePath(kGolden), text);
    EXPECT_EQ(text, readWholeFile(fixturePath(kGolden)));

    // Made again from nothing, the same level.
    level.reset();
    level = heathLevel(heath.get());
    generateLevel(*level);
    EXPECT_EQ(dump(*level), text);

    const LevelGeometry& g = level->geometry();
    const int32_t width = g.levelCellWidth, height = g.levelCellHeight;
    // Slots are numbered row by row from cell (0, 0). With blocks of 8 x 8 cells and 6 blocks to a
    // row, cell (17, 9) lies in slot 17 / 8 + 9 / 8 * 6 = 8.
    auto slotOfCell = [&](int32_t cx, int32_t cy) {
        return cx / g.blockCellWidth + cy / g.blockCellHeight * g.blocksPerRow;
    };
    auto reachedSlot = [&](int32_t slot) { return level->isSlotReached(slot % g.blocksPerRow, slot / g.blocksPerRow); };

    // Every reached slot has open ground that a walker from the start slot
    // can get to.
    std::vector<bool> seen(size_t(width * height), false);
    std::deque<std::pair<int32_t, int32_t>> queue;
    const int32_t start = level->layout->startSlot;
    for (int32_t cy = 0; cy < height; ++cy)
        for (int32_t cx = 0; cx < width; ++cx)
            if (slotOfCell(cx, cy) == start && !level->isCellBlocked(cx, cy)) {
                seen[size_t(cx + cy * width)] = true;
                queue.push_back({cx, cy});
            }
    ASSERT_FALSE(queue.empty());
    while (!queue.empty()) {
        auto [cx, cy] = queue.front();
        queue.pop_front();
        // No diagonal steps: ground joined to the rest by nothing but a corner does not count as
        // reached.
        const int32_t steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& step : steps) {
            const int32_t nx = cx + step[0], ny = cy + step[1];
            if (nx < 0 || ny < 0 || nx >= width || ny >= height || seen[size_t(nx + ny * width)]) continue;
            if (level->isCellBlocked(nx, ny)) continue;
            // Marked when queued, not when taken out, so a cell enters the queue once.
            seen[size_t(nx + ny * width)] = true;
            queue.push_back({nx, ny});
        }
    }
    std::vector<bool> slotSeen(size_t(g.slotCount()), false);
    for (int32_t cy = 0; cy < height; ++cy)
        for (int32_t cx = 0; cx < width; ++cx)
            if (seen[size_t(cx + cy * width)]) slotSeen[size_t(slotOfCell(cx, cy))] = true;
    int32_t reached = 0;
    for (int32_t slot = 0; slot < g.slotCount(); ++slot) {
        if (!reachedSlot(slot)) continue;
        ++reached;
        EXPECT_TRUE(slotSeen[size_t(slot)]) << "slot " << slot;
    }
    EXPECT_GE(reached, heath->minBlocks);

    // The passage side is walled but for its bottleneck slot, the open side
    // not at all, the closed sides all along.
    for (int32_t cy = 0; cy < height; ++cy) {
        const int32_t row = cy / g.blockCellHeight;
        SCOPED_TRACE(cy);
        if (row != 2) {
            EXPECT_TRUE(level->isCellBlocked(0, cy) && level->isCellSightBlocked(0, cy));
        }
    }
    int32_t openAtPassage = 0;
    for (int32_t cy = 2 * g.blockCellHeight; cy < 3 * g.blockCellHeight; ++cy)
        openAtPassage += !level->isCellBlocked(0, cy);
    // Column 0 of block row 2 is slot 2 * blocksPerRow. The border has a gap there exactly when
    // that slot was reached, since an unreached slot is solid.
    EXPECT_EQ(openAtPassage > 0, reachedSlot(2 * g.blocksPerRow));
    for (int32_t row = 0; row < g.blocksPerColumn; ++row) {
        if (!reachedSlot(row * g.blocksPerRow + g.blocksPerRow - 1)) continue;
        int32_t open = 0;
        for (int32_t k = 0; k < g.blockCellHeight; ++k)
            open += !level->isCellBlocked(width - 1, row * g.blockCellHeight + k);
        EXPECT_GT(open, 0) << "block row " << row;
    }
    for (int32_t cx = 0; cx < width; ++cx) {
        EXPECT_TRUE(level->isCellBlocked(cx, 0));
        EXPECT_TRUE(level->isCellBlocked(cx, height - 1));
    }
}
