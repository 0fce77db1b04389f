#pragma once
// The ground the frame draws, read from the world: installed by the world's
// row over gWorld while both live.
#include "graphics/GroundSource.h"

class World;

class WorldGround : public GroundSource {
public:
    explicit WorldGround(World& world) : world_(world) {}
    bool tileAt(int32_t level, int32_t column, int32_t row, GroundTile& out) override;
    ResourceHandle tileShader(int32_t level, int32_t column, int32_t row) override;
    bool isBlocked(const WorldPosition& position) override;
    bool isSightBlocked(const WorldPosition& position) override;

    // Every level of the world rebuilds its ground detail.
    static void rebuildGroundDetail();

private:
    World& world_;
};
