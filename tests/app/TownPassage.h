#pragma once
// The town's passage to the next level, as the tests that walk out of town
// find it: the side of the town it opens on and the block beside its gate.
#include <cstdint>

#include "engine/core/WorldPosition.h"
#include "gamedata/GameData.h"

// The level direction each side of a level faces (top, left, right, bottom).
inline constexpr int32_t kDirectionOfSide[4] = {1, 7, 3, 5};

// A point of the bottleneck's block beside the gate that marks its middle,
// depth blocks in from the passage side (negative: beyond it, in the next
// level's frame).
inline WorldPosition acrossPassage(int32_t side, int32_t place, float depth) {
    const float bw = gGameData->blockWidth, bh = gGameData->blockHeight;
    const float along = float(place) + 0.85f;
    switch (side) {
        case 0:
            return WorldPosition{0, along * bw, gLevelHeightUnits - depth * bh, true};
        case 1:
            return WorldPosition{0, depth * bw, along * bh, true};
        case 2:
            return WorldPosition{0, gLevelWidthUnits - depth * bw, along * bh, true};
        default:
            return WorldPosition{0, along * bw, depth * bh, true};
    }
}
