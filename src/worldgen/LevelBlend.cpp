// Ground blending: each tile is drawn with the grounds around it fading in at
// its corners, through one combined shader per set of grounds.
#include <algorithm>
#include <cmath>

#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "engine/resources/ShaderSystem.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/AreaResource.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {
// The entries of the 2 x 2 square at each corner, of the 3 x 3 neighbourhood
// numbered (dy + 1) x 3 + (dx + 1).
constexpr int32_t kCornerEntries[4][4] = {{3, 4, 6, 7}, {4, 5, 7, 8}, {1, 2, 4, 5}, {0, 1, 3, 4}};

// Null when the handle is unset, no resource system exists, the resource isn't present, or it
// isn't a Shader. The blend then treats that ground as the tile's own.
const Shader* shaderOf(const ResourceHandle& handle) {
    if (!handle.isSet() || !gResourceSystem) return nullptr;
    return dynamic_cast<const Shader*>(gResourceSystem->getResourceIfPresent(handle.index));
}

// The hashes are compared first, so most differing groups are told apart cheaply; the second test
// settles groups whose hashes happen to match.
bool sameBlendGroup(const Shader& a, const Shader& b) {
    return a.blendGroupHash == b.blendGroupHash && a.blendGroup == b.blendGroup;
}
}  // namespace

// The pointer leads into the layout's own vector, so it must not be kept past reapplyGroundDetail,
// which empties that vector. Records are sized for the whole level on the first call but worked
// out one tile at a time.
TileBlend* Level::getTileBlend(int32_t x, int32_t y) {
    if (needsPreparation()) ensureGenerated();
    if (!layout) return nullptr;
    const LevelGeometry& g = layout->geometry;
    if (x < 0 || y < 0 || x >= g.levelTileWidth || y >= g.levelTileHeight) return nullptr;
    if (layout->tileBlends.empty()) layout->tileBlends.resize(size_t(g.levelTileWidth) * size_t(g.levelTileHeight));
    TileBlend& record = layout->tileBlends[size_t(x) + size_t(y) * size_t(g.levelTileWidth)];
    if (!record.computed) computeTileBlend(x, y, record);
    return &record;
}

void Level::computeTileBlend(int32_t x, int32_t y, TileBlend& record) {
    if (!layout) return;
    const LevelGeometry& g = layout->geometry;
    ResourceHandle handles[9];
    const Shader* shaders[9] = {};
    for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t entry = (dy + 1) * 3 + (dx + 1);
            const int32_t tx = x + dx, ty = y + dy;
            if (layout->fixedArea && layout->showWholeArea == 0) {
                // The editor's single block.
                handles[entry] = layout->fixedArea->getTileTexture(layout->fixedBlock, tx, ty);
            } else if (layout->fixedArea) {
                // Past the level's edge the handle stays unset, so that neighbour later counts as
                // the tile's own ground and no fade appears there.
                if (tx >= 0 && ty >= 0 && tx < g.levelTileWidth && ty < g.levelTileHeight)
                    handles[entry] = getTileTexture(tx, ty);
            } else if (world) {
                // Coordinates are passed on unclipped, so a tile on the level's edge asks the
                // world for positions such as x = -1.
                handles[entry] = world->getTileTexture(index, tx, ty);
            } else if (tx >= 0 && ty >= 0 && tx < g.levelTileWidth && ty < g.levelTileHeight) {
                handles[entry] = getTileTexture(tx, ty);
            } else if (area) {
                // A level outside a world borders nothing: its area's ground.
                handles[entry] = area->defaultShader;
            }
            shaders[entry] = shaderOf(handles[entry]);
        }
    }

    // Grounds of the tile's own group, and grounds that keep their edges,
    // count as the tile's own.
    const int32_t own = handles[4].index;
    const Shader* ownShader = shaders[4];
    int32_t values[9];
    for (int32_t entry = 0; entry < 9; ++entry) {
        const Shader* other = shaders[entry];
        // Both shaders must exist and both must allow blending; if either fails, the neighbour
        // adds no ground of its own.
        const bool foreign = entry != 4 && other && ownShader && other->blendsWithNeighbours &&
                             ownShader->blendsWithNeighbours && !sameBlendGroup(*other, *ownShader);
        values[entry] = entry == 4 || foreign ? handles[entry].index : own;
    }

    // The layers: the tile's own ground (its place held by -1, which sorts
    // first), then each other ground once, by slot number.
    std::vector<int32_t> layers = {-1};
    for (int32_t entry = 0; entry < 9; ++entry)
        if (entry != 4 && std::find(layers.begin(), layers.end(), values[entry]) == layers.end())
            layers.push_back(values[entry]);
    // Sorting makes the order depend on slot numbers, not on which side a ground lies. It also
    // keeps the -1 at the front, where the next line swaps in the tile's own number.
    std::sort(layers.begin(), layers.end());
    layers[0] = own;
    int32_t layerOf[9];
    // This has to follow the swap above: find returns the first match, so entries holding the
    // tile's own number map to layer 0.
    for (int32_t entry = 0; entry < 9; ++entry)
        layerOf[entry] = int32_t(std::find(layers.begin(), layers.end(), values[entry]) - layers.begin());

    // Only a tile without ground gets here: with no shader of its own no neighbour is foreign, so
    // every value is -1.
    if (layers.size() == 1 && layers[0] == -1)
        record.shader.release();
    else
        ShaderSystem::requestBlendedTileShader(layers, record.shader);

    // Each weight is the layer's count over the running count so far, because later layers cover
    // earlier ones. With counts 2, 1, 1 the weights are 255, 85 (1/3) and 64 (1/4); drawn in
    // order, they leave about 1/2, 1/4 and 1/4, each ground's share of the four tiles.
    for (int32_t corner = 0; corner < 4; ++corner) {
        std::vector<int32_t> counts(layers.size(), 0);
        for (int32_t entry : kCornerEntries[corner]) ++counts[size_t(layerOf[entry])];
        std::vector<uint8_t>& weights = record.corners[corner];
        weights.assign(layers.size(), 0);
        if (counts[0] > 0) weights[0] = 255;
        int32_t sum = counts[0];
        for (size_t layer = 1; layer < layers.size(); ++layer) {
            // A layer absent from this corner keeps weight 0, so corners always has one entry per
            // layer.
            if (counts[layer] <= 0) continue;
            sum += counts[layer];
            const float weight = std::floor(float(counts[layer]) / float(sum) * 255.0f + 0.5f);
            weights[layer] = uint8_t(std::clamp(weight, 0.0f, 255.0f));
        }
    }
    record.computed = true;
}

void Level::resetTilesAround(int32_t x, int32_t y) {
    if (!layout || layout->tileBlends.empty()) return;
    const LevelGeometry& g = layout->geometry;
    // A blend reads all eight neighbours, so a painted tile affects the 3 x 3 square around it,
    // clipped to the level: painting (0, 0) resets four tiles.
    for (int32_t ty = y - 1; ty <= y + 1; ++ty) {
        for (int32_t tx = x - 1; tx <= x + 1; ++tx) {
            if (tx < 0 || ty < 0 || tx >= g.levelTileWidth || ty >= g.levelTileHeight) continue;
            TileBlend& record = layout->tileBlends[size_t(tx) + size_t(ty) * size_t(g.levelTileWidth)];
            // The record stays in place and is worked out again when getTileBlend next asks for
            // it.
            record.computed = false;
            for (std::vector<uint8_t>& corner : record.corners) corner.clear();
            record.shader.release();
        }
    }
}

void Level::reapplyGroundDetail() {
    if (!layout) return;
    // Emptying the vector is enough, since getTileBlend sizes it again with uncomputed records.
    layout->tileBlends.clear();
    if (AreaResource* file = areaFile()) file->applyGroundDetail();
}
