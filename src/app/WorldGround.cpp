/*
 * Answers the frame's questions about the ground by passing them on to the world it was built
 * with. tileAt hands out pointers into the resolved blend and instance, not copies, so its answer
 * is good only as long as those objects live. rebuildGroundDetail goes through gWorld instead and
 * does nothing without one.
 */
#include "app/WorldGround.h"

#include "worldgen/Level.h"
#include "worldgen/World.h"

bool WorldGround::tileAt(int32_t level, int32_t column, int32_t row, GroundTile& out) {
    TileObjectInstance* instance = nullptr;
    TileBlend* blend = world_.resolveTileAt(level, column, row, out.detailModel, instance);
    if (!blend) return false;
    // A blend without a shader: the tile has no ground of its own.
    if (blend->shader.isSet()) {
        out.blendShader = &blend->shader;
        for (int i = 0; i < 4; ++i) out.corners[i] = &blend->corners[i];
    }
    // Without an instance, direction and detailAlpha stay as the caller set them.
    if (instance) {
        out.direction = instance->direction;
        out.detailAlpha = &instance->alpha;
    }
    return true;
}

ResourceHandle WorldGround::tileShader(int32_t level, int32_t column, int32_t row) {
    return world_.getTileTexture(level, column, row);
}

bool WorldGround::isBlocked(const WorldPosition& position) { return world_.isPositionBlocked(position); }

bool WorldGround::isSightBlocked(const WorldPosition& position) { return world_.isPositionSightBlocked(position); }

void WorldGround::rebuildGroundDetail() {
    if (!gWorld) return;
    for (int32_t i = 0; i < gWorld->getLevelCount(); ++i)
        if (Level* level = gWorld->getLevel(i)) level->reapplyGroundDetail();
}
