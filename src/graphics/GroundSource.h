#pragma once
// What the frame asks of the world to draw the ground: each tile's blend and
// detail model, its shader, and the cells that block movement or sight. The
// world's row installs one over the world while both live.
#include <cstdint>
#include <vector>

#include "engine/core/WorldPosition.h"
#include "engine/resources/Resource.h"

// One tile as the world holds it; the pointers stay valid for the frame.
struct GroundTile {
    // The blend: a combined shader and the per-corner weights of its layers
    // (upper left, upper right, lower right, lower left); null without one.
    const ResourceHandle* blendShader = nullptr;
    const std::vector<uint8_t>* corners[4] = {};
    // The tile's object: its model (unset for none), its direction in
    // eighths of a turn, and the alpha it is drawn with, which the frame
    // moves toward its target.
    ResourceHandle detailModel;
    int32_t direction = 0;
    float* detailAlpha = nullptr;
};

class GroundSource {
public:
    virtual ~GroundSource() = default;
    // The tile at (column, row) of a level's tiles, reaching into the
    // neighbouring levels; false when no level holds it.
    virtual bool tileAt(int32_t level, int32_t column, int32_t row, GroundTile& out) = 0;
    // The tile's ground shader; unset when it has none.
    virtual ResourceHandle tileShader(int32_t level, int32_t column, int32_t row) = 0;
    virtual bool isBlocked(const WorldPosition& position) = 0;
    virtual bool isSightBlocked(const WorldPosition& position) = 0;
};

extern GroundSource* gGroundSource;
