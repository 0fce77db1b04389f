#pragma once
// What the engine needs of the world's grid of levels: which level borders
// which, and where a level sits on the grid. The world object implements it;
// positions (WorldPosition.h) read it through gWorldGrid.
#include <cstdint>

// Level directions of the world grid, with the side each neighbour lies on:
// 0 -x +y, 1 +y, 2 +x +y, 3 +x, 4 +x -y, 5 -y, 6 -x -y, 7 -x.
// Grid columns grow towards +x, rows towards +y.
class WorldGrid {
public:
    virtual ~WorldGrid() = default;

    // The level bordering the given one in a direction 0..7; -1 when there is
    // none, or the level index is below 0 or not below the number of levels.
    virtual int32_t getNeighbourLevel(int32_t level, int32_t direction) const = 0;

    // The level's grid column, row and depth. For an index outside the world
    // it answers false with column and row 0 and depth left as it was.
    virtual bool getLevelLocation(int32_t level, int32_t& column, int32_t& row, int32_t& depth) const = 0;
};

// The grid positions use: the world object once it exists, null before. The
// shell sets it beside the world's own global and clears it before deleting
// the world.
extern WorldGrid* gWorldGrid;
