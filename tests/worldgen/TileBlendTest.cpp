#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "worldgen/AreaResource.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"
#include "worldgen/WorldgenTestSupport.h"

namespace {
// Grounds of the sample shaders: grass, moss and flowers blend as one
// heath group; the path keeps its edges (dontBlend); rock and water are
// grounds of their own.
class TileBlendTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"heathGrass", "heathMoss", "heathFlowers", "heathPath", "rock", "water"})
            loadShader(std::string("Textures/Tiles/") + name + ".tga", grounds_[name], ShaderLoadKind::Tile);
        gResourceSystem->waitUntilLoaded();
        area_.addBlock();
        paint(0, 0, 7, 7, "heathGrass");
    }
    void TearDown() override {
        level_.reset();
        grounds_.clear();
    }

    void paint(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const char* ground) {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                area_.setTileTexture(0, x, y, ground ? grounds_[ground] : ResourceHandle());
    }
    // The editor's view of the block.
    TileBlend& blend(int32_t x, int32_t y) {
        if (!level_) {
            level_ = std::make_unique<Level>();
            level_->showBlock(&area_, 0);
        }
        TileBlend* record = level_->getTileBlend(x, y);
        EXPECT_NE(record, nullptr);
        return *record;
    }
    int32_t slot(const char* ground) { return grounds_[ground].index; }
    static std::vector<uint8_t> weights(std::initializer_list<int> values) {
        return std::vector<uint8_t>(values.begin(), values.end());
    }
    // The name the blend shader was asked for.
    static std::string requested(const TileBlend& record) { return gResourceSystem->slotName(record.shader.index); }

    WorldgenEnvironment env_{contentBase()};
    std::map<std::string, ResourceHandle> grounds_;
    AreaResource area_{8, 8};
    std::unique_ptr<Level> level_;
};
}  // namespace

TEST_F(TileBlendTest, UniformGroundIsItsOwnGroundTwice) {
    const TileBlend& record = blend(3, 3);
    EXPECT_TRUE(record.computed);
    const std::string own = std::to_string(slot("heathGrass"));
    EXPECT_EQ(requested(record), "BT " + own + " " + own + ".sdr");
    for (const std::vector<uint8_t>& corner : record.corners) EXPECT_EQ(corner, weights({255, 0}));
    // The same layers give the same shader.
    EXPECT_EQ(blend(4, 4).shader.index, record.shader.index);
}

TEST_F(TileBlendTest, OneForeignNeighbourOnTheLeft) {
    paint(2, 3, 2, 3, "rock");
    const TileBlend& record = blend(3, 3);
    const int32_t grass = slot("heathGrass"), rock = slot("rock");
    // The own ground first, then the grounds around by slot number, the own
    // one again among them.
    const std::vector<int32_t> layers = {grass, std::min(grass, rock), std::max(grass, rock)};
    EXPECT_EQ(requested(record), "BT " + std::to_string(layers[0]) + " " + std::to_string(layers[1]) + " " +
                                     std::to_string(layers[2]) + ".sdr");
    const size_t rockLayer = rock < grass ? 1 : 2;
    std::vector<uint8_t> left = weights({255, 0, 0});
    left[rockLayer] = 64;  // counts 3 and 1: floor(1 / 4 x 255 + 0.5)
    EXPECT_EQ(record.corners[0], left);
    EXPECT_EQ(record.corners[3], left);
    EXPECT_EQ(record.corners[1], weights({255, 0, 0}));
    EXPECT_EQ(record.corners[2], weights({255, 0, 0}));
    // The rock tile itself sees only grass around: two layers, and at each
    // corner three grass tiles over its one.
    const TileBlend& stone = blend(2, 3);
    EXPECT_EQ(requested(stone), "BT " + std::to_string(rock) + " " + std::to_string(grass) + ".sdr");
    for (const std::vector<uint8_t>& corner : stone.corners)
        EXPECT_EQ(corner, weights({255, 191}));  // floor(3 / 4 x 255 + 0.5)
}

TEST_F(TileBlendTest, GroupsDontBlendAndTilesWithoutGround) {
    paint(0, 0, 7, 3, "heathMoss");
    paint(5, 4, 7, 7, "heathPath");
    paint(0, 7, 1, 7, nullptr);
    struct Case {
        const char* name;
        int32_t x, y;
        int32_t layerCount;
    };
    const Case cases[] = {
        {"grass over moss: one group", 3, 4, 2},
        {"moss under grass: one group", 3, 3, 2},
        {"grass beside the path", 4, 5, 2},
        {"the path beside grass", 5, 5, 2},
        {"grass beside a tile without ground", 2, 6, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TileBlend& record = blend(c.x, c.y);
        ASSERT_EQ(int32_t(record.corners[0].size()), c.layerCount);
        for (const std::vector<uint8_t>& corner : record.corners) EXPECT_EQ(corner, weights({255, 0}));
    }
    // No ground: no shader, whatever lies around.
    for (int32_t x : {0, 1}) {
        const TileBlend& none = blend(x, 7);
        EXPECT_EQ(none.shader.index, -1);
        for (const std::vector<uint8_t>& corner : none.corners) EXPECT_EQ(corner, weights({255}));
    }
}

// The editor's painting resets the 3 x 3 around a tile; a change of ground
// detail empties every record.
TEST_F(TileBlendTest, ResetAndGroundDetail) {
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x) blend(x, y);
    level_->resetTilesAround(0, 2);
    const std::vector<TileBlend>& records = level_->layout->tileBlends;
    const int32_t width = level_->geometry().levelTileWidth;
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const TileBlend& record = records[size_t(x + y * width)];
            const bool reset = x <= 1 && y >= 1 && y <= 3;
            EXPECT_EQ(record.computed, !reset) << x << " " << y;
            if (reset) {
                EXPECT_EQ(record.shader.index, -1);
                for (const std::vector<uint8_t>& corner : record.corners) EXPECT_TRUE(corner.empty());
            }
        }
    EXPECT_TRUE(blend(1, 2).computed);
    level_->reapplyGroundDetail();
    EXPECT_TRUE(level_->layout->tileBlends.empty());
    EXPECT_TRUE(blend(1, 2).computed);
    // A level that never blended has nothing to reset.
    Level fresh;
    fresh.showBlock(&area_, 0);
    fresh.resetTilesAround(3, 3);
    EXPECT_TRUE(fresh.layout->tileBlends.empty());
}

// In play the neighbours come from the world: across a level edge the
// neighbouring level's ground, beyond the world's edge the area's default
// ground, which blends like any other.
TEST(TileBlendWorld, NeighboursComeFromTheWorld) {
    WorldgenEnvironment env(contentBase());
    buildSampleWorld(*gWorld);
    holdAllLevels(*gWorld);
    World& world = *gWorld;
    const int32_t tiles = world.getLevel(0)->geometry().levelTileWidth;
    int32_t checked = 0;
    for (int32_t level : {0, 1}) {
        for (int32_t x : {0, 5, tiles - 1}) {
            for (int32_t y : {0, 9, tiles - 1}) {
                const TileBlend* record = world.getLevel(level)->getTileBlend(x, y);
                ASSERT_NE(record, nullptr);
                // The layers are the own ground and each foreign ground
                // around, found with the world's lookup.
                const std::string name = gResourceSystem->slotName(record->shader.index);
                const ResourceHandle own = world.getTileTexture(level, x, y);
                if (!own.isSet()) {
                    // An empty slot: no ground, no blend.
                    EXPECT_EQ(record->shader.index, -1);
                    ++checked;
                    continue;
                }
                EXPECT_EQ(name.rfind("BT " + std::to_string(own.index) + " ", 0), 0u)
                    << name << " " << level << " " << x << " " << y << " " << own.index;
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx) {
                        const ResourceHandle around = world.getTileTexture(level, x + dx, y + dy);
                        const Shader* a = dynamic_cast<Shader*>(gResourceSystem->getResourceIfPresent(around.index));
                        const Shader* o = dynamic_cast<Shader*>(gResourceSystem->getResourceIfPresent(own.index));
                        const bool foreign = a && o && a->blendsWithNeighbours && o->blendsWithNeighbours &&
                                             a->blendGroup != o->blendGroup;
                        if (foreign) {
                            EXPECT_NE(name.find(" " + std::to_string(around.index)), std::string::npos) << name;
                        }
                    }
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 18);
    releaseAllLevels(world);
}
