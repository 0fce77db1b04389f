#pragma once
// What the engine and the game data need of the world's grid of levels:
// which level borders which, where a level sits on the grid, how many levels
// there are, where heroes start and how hard the world is. The world object
// implements it; positions (WorldPosition.h), start positions and monster
// levels read it through gWorldGrid.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Vector.h"

// Level directions of the world grid, with the side each neighbour lies on:
// 0 -x +y, 1 +y, 2 +x +y, 3 +x, 4 +x -y, 5 -y, 6 -x -y, 7 -x.
// Grid columns grow towards +x, rows towards +y.
class DatabaseEntry;

class WorldGrid {
public:
    virtual ~WorldGrid() = default;

    // The level bordering the given one in a direction 0..7; -1 when there is
    // none, or the level index is below 0 or not below the number of levels.
    virtual int32_t getNeighbourLevel(int32_t level, int32_t direction) const = 0;

    // The level's grid column, row and depth. For an index outside the world
    // it answers false with column and row 0 and depth left as it was.
    virtual bool getLevelLocation(int32_t level, int32_t& column, int32_t& row, int32_t& depth) const = 0;

    // The number of levels of the world.
    virtual int32_t getLevelCount() const = 0;

    // The named start position of the level's area ("StartPosition" + name;
    // the area's default one for an empty name); (0, 0) for a level outside
    // the world or a name the area does not hold.
    virtual Vec2 getAreaStartPosition(int32_t level, std::string_view name) const = 0;

    // The current world's WorldDifficultyLevel: 0 Normal, 1 Champion, 2 Elite,
    // 3 Legendary; 0 until a world is built. Monster levels shift with it.
    virtual int32_t getDifficulty() const { return 0; }

    // ---- What quests ask; the answers here are those of an absent world ----
    // Whether a world has been built (its levels exist).
    virtual bool isBuilt() const { return false; }
    // The level's display name (a localisation token); "" outside the world.
    virtual std::string getLevelName(int32_t /*level*/) const { return std::string(); }
    // Whether the level was made below another one; false outside.
    virtual bool isSubLevel(int32_t /*level*/) const { return false; }
    // The level reached by following its parents up to one without a parent;
    // -1 outside the world.
    virtual int32_t getRootLevelIndex(int32_t /*level*/) const { return -1; }
    // The first level, in index order, whose area was read from the entry.
    virtual int32_t findLevelIndexOfArea(const DatabaseEntry* /*areaEntry*/) const { return -1; }
    // A level whose monsters fit a monster level (exact matches first), the
    // fraction choosing among the candidates; -1 when none fits.
    virtual int32_t findLevelIndexForMonsterLevel(int32_t /*monsterLevel*/, float /*fraction*/,
                                                  bool /*skipSubLevels*/) const {
        return -1;
    }
};

// The grid positions use: the world object once it exists, null before. The
// shell sets it beside the world's own global and clears it before deleting
// the world.
extern WorldGrid* gWorldGrid;
