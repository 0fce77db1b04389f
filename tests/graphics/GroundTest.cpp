// The ground of a built world under the camera, through the recording GL
// table: tiles queued and drawn, detail models handed to the model queue
// and faded while they stand in front of the hero, the in-the-way rules and
// the debug grids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/HeadlessSystems.h"
#include "engine/console/UserVarSystem.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/GroundSource.h"
#include "support/FixtureScene.h"
#include "support/GlRecorder.h"

namespace {
struct QueuedModel {
    int32_t model;
    Vec3 position;
    float alpha;
};
std::vector<QueuedModel> gQueued;
ResourceHandle gHeroModel;
WorldPosition gHeroAt;

// The models the last frame queued, one entry per instance.
void collectQueuedModels() {
    int32_t lastInstance = -1;
    for (RenderSurface* surface : gGraphicsSystem->queuedSurfaceList()) {
        const auto* model = dynamic_cast<const ModelRenderSurface*>(surface);
        if (!model || model->instance == lastInstance || model->item.projectedShadow) continue;
        lastInstance = model->instance;
        const WorldPosition3& at = model->item.position;
        gQueued.push_back({model->item.model, Vec3{at.x, at.y, at.z}, model->item.alpha});
    }
}

void renderFrame(float seconds) {
    gGraphicsSystem->renderFrame(seconds);
    collectQueuedModels();
}

struct GroundRig {
    GroundRig() : scene(new HeadlessGraphicsSystem()) { gQueued.clear(); }
    ~GroundRig() {
        GraphicsSystem::frameHooks.localHeroModel = nullptr;
        gHeroModel.release();
    }
    void set(const char* name, const char* value) { gUserVarSystem->setTextByName(name, value); }
    static const ModelResource* model(const ResourceHandle& handle) {
        return dynamic_cast<const ModelResource*>(gResourceSystem->getResourceIfPresent(handle.index));
    }
    // The first tile of level 0 whose ground model has no object type and
    // fades by the given rule; false when there is none.
    bool findProp(int32_t rule, int32_t& column, int32_t& row, ResourceHandle& handle) {
        const int32_t columns = gGameData->levelTileWidth, rows = gGameData->levelTileHeight;
        for (row = 0; row < rows; ++row)
            for (column = 0; column < columns; ++column) {
                GroundTile tile;
                if (!gGroundSource->tileAt(0, column, row, tile) || !tile.detailModel.isSet()) continue;
                const ModelResource* found = model(tile.detailModel);
                if (found && found->objectType.empty() && found->inWayAlphaType == rule) {
                    handle = tile.detailModel;
                    return true;
                }
            }
        return false;
    }
    FixtureScene scene;
    GlRecorder recorder;
};
}  // namespace

TEST(Ground, TheFrameQueuesAndDrawsTheTilesUnderTheCamera) {
    GroundRig rig;
    // A tile is drawn once its shader has loaded: on a busy machine the
    // loader may still hold the ones the first frame asked for.
    for (int32_t warmUp = 0; warmUp < 2; ++warmUp) {
        gGraphicsSystem->renderFrame(0.016f);
        gResourceSystem->waitUntilLoaded();
    }
    rig.recorder.drawElements = 0;
    gGraphicsSystem->renderFrame(0.016f);
    // An 800 x 600 view at zoom 1 shows 640 x 679 ground units: at least
    // 106 tiles of 64, and culling keeps far fewer than the draw distance's.
    const size_t tiles = gGraphicsSystem->queuedSurfaces();
    EXPECT_GE(tiles, 106u);
    EXPECT_LT(tiles, 400u);
    EXPECT_GT(rig.recorder.drawElements, 0);
    // A zoom of 1.4 shows twice the ground.
    rig.set("zoom", "1.4");
    gGraphicsSystem->renderFrame(0.016f);
    EXPECT_GT(gGraphicsSystem->queuedSurfaces(), tiles * 3 / 2);
    // Without a view of the world no ground is queued.
    GraphicsSystem::frameHooks.localView = nullptr;
    gGraphicsSystem->renderFrame(0.016f);
    EXPECT_EQ(gGraphicsSystem->queuedSurfaces(), 0u);
}

TEST(Ground, LayersWithoutWeightDrawNoPass) {
    GroundRig rig;
    // The first frames ask for the blend shaders; the loader reads them.
    for (int i = 0; i < 2; ++i) {
        gGraphicsSystem->renderFrame(0.016f);
        gResourceSystem->waitUntilLoaded();
    }
    gGraphicsSystem->trianglesDrawn = gGraphicsSystem->trianglePasses = 0;
    gGraphicsSystem->renderFrame(0.016f);
    const int32_t triangles = gGraphicsSystem->trianglesDrawn, passes = gGraphicsSystem->trianglePasses;
    ASSERT_GT(triangles, 0);
    // Every tile lists its own ground twice, the second time with no weight:
    // only the stone's edges, where grass blends in, draw a second pass.
    EXPECT_GT(passes, triangles);
    EXPECT_LT(passes, triangles * 3 / 2);
}

TEST(Ground, DetailModelsAreQueuedAtTheirTileAndFadeInFrontOfTheHero) {
    GroundRig rig;
    int32_t column = 0, row = 0;
    ResourceHandle pillar;
    ASSERT_TRUE(rig.findProp(InWayAlphaType::Normal, column, row, pillar));
    const float tile = gGameData->tileSize;
    const Vec3 centre{(float(column) + 0.5f) * tile, (float(row) + 0.5f) * tile, 0.0f};
    // The hero stands a little north-west of the pillar: the pillar is on
    // the camera's side and covers the hero on screen.
    FixtureScene::lookAt = WorldPosition{0, centre.x - 20.0f, centre.y + 20.0f, true};
    gHeroModel = pillar;
    gHeroAt = FixtureScene::lookAt;
    GraphicsSystem::frameHooks.localHeroModel = [](ResourceHandle& model, WorldPosition& position, float& time,
                                                   float& scale) {
        model = gHeroModel;
        position = gHeroAt;
        time = 0.0f;
        scale = 1.0f;
        return true;
    };
    auto alphaOfPillar = [&] {
        for (const QueuedModel& queued : gQueued)
            if (queued.position == centre) return queued.alpha;
        return -1.0f;
    };
    const float fade = GroundRig::model(pillar)->inWayMinFade;
    renderFrame(0.1f);
    EXPECT_FALSE(gQueued.empty());
    EXPECT_NEAR(alphaOfPillar(), 1.0f - (1.0f - fade) * 0.1f * 4.0f, 1e-4f);
    for (int i = 0; i < 10; ++i) renderFrame(0.1f);
    gQueued.clear();
    renderFrame(0.1f);
    EXPECT_FLOAT_EQ(alphaOfPillar(), fade);
    // The hero walks round to the far side: the pillar comes back.
    gHeroAt = WorldPosition{0, centre.x + 20.0f, centre.y + 20.0f, true};
    FixtureScene::lookAt = gHeroAt;
    gQueued.clear();
    renderFrame(0.1f);
    EXPECT_NEAR(alphaOfPillar(), fade + (1.0f - fade) * 0.4f, 1e-4f);
}

TEST(Ground, InTheWayRules) {
    GroundRig rig;
    gGraphicsSystem->renderFrame(0.016f);
    int32_t column = 0, row = 0;
    ResourceHandle wall, screen, pillar, arch;
    ASSERT_TRUE(rig.findProp(InWayAlphaType::South, column, row, wall));
    ASSERT_TRUE(rig.findProp(InWayAlphaType::Normal, column, row, pillar));
    // The arch stands on no tile of the scene: asked for by name.
    gResourceSystem->request("Models/Props/gateArch.mdl", arch);
    gResourceSystem->waitUntilLoaded();
    ASSERT_NE(GroundRig::model(arch), nullptr);
    ASSERT_EQ(GroundRig::model(arch)->inWayAlphaType, InWayAlphaType::Below);
    const WorldPosition hero = FixtureScene::lookAt;
    auto near = [&](float dx, float dy) { return WorldPosition{hero.level, hero.x + dx, hero.y + dy, true}; };
    // The hero's rectangle: a pillar where the hero stands.
    ScreenRect heroRect;
    gGraphicsSystem->getModelScreenRect(pillar, hero, 0.0f, 1.0f, heroRect);
    ASSERT_LT(heroRect.left, heroRect.right);
    ScreenRect empty;
    struct Case {
        const ResourceHandle* model;
        float dx, dy;
        int32_t direction;
        const ScreenRect* rect;
        bool inWay;
    };
    const Case cases[] = {
        {&wall, 0.0f, -10.0f, 0, &empty, true},  // south of the hero, facing 0
        {&wall, 0.0f, 10.0f, 0, &empty, false},
        {&wall, 10.0f, 5.0f, 2, &empty, true},  // turned: east of the hero
        {&wall, -10.0f, -5.0f, 2, &empty, false},
        {&wall, -5.0f, 5.0f, 0, &empty, false},      // behind the hero: never
        {&pillar, 5.0f, 5.0f, 0, &heroRect, false},  // on the diagonal: not in front
        {&pillar, 5.0f, -5.0f, 0, &heroRect, true},
        {&pillar, 5.0f, -5.0f, 0, &empty, false},  // in front but not over the hero
        {&wall, 5.0f, -5.0f, 1, &heroRect, true},  // a diagonal direction: the screen test
        // Below: the hero inside the arch's box (24 across, 64 along) fades
        // it, on whichever side of the diagonal it stands.
        {&arch, 0.0f, 0.0f, 0, &empty, true},
        {&arch, 0.0f, -60.0f, 0, &empty, true},
        {&arch, -10.0f, 10.0f, 0, &empty, true},
        {&arch, 0.0f, 70.0f, 0, &empty, false},
        {&arch, 30.0f, 0.0f, 0, &heroRect, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gGraphicsSystem->isModelInTheWay(*c.model, near(c.dx, c.dy), c.direction, 1.0f, hero, *c.rect),
                  c.inWay)
            << c.dx << " " << c.dy << " " << c.direction;
    // A model without animation leaves the rectangle as it was.
    ScreenRect untouched;
    gGraphicsSystem->getModelScreenRect(ResourceHandle(), hero, 0.0f, 1.0f, untouched);
    EXPECT_EQ(untouched.left, 10000.0f);
    EXPECT_EQ(untouched.right, -10000.0f);
    // An arch on another level is never in the way.
    EXPECT_FALSE(gGraphicsSystem->isModelInTheWay(arch, WorldPosition{hero.level + 1, hero.x, hero.y, true}, 0, 1.0f,
                                                  hero, empty));
    arch.release();
}

TEST(Ground, DebugGridsDrawOneQuadPerCell) {
    GroundRig rig;
    struct Case {
        const char* variable;
        int cells;
    };
    for (const Case c : {Case{"showCollisionGrid", 31 * 31}, Case{"showSightCollisionGrid", 31 * 31},
                         Case{"showSightGrid", 49 * 49}}) {
        rig.set(c.variable, "1");
        rig.recorder.reset();
        gGraphicsSystem->renderFrame(0.016f);
        EXPECT_EQ(rig.recorder.count("vertex3f"), 4 * c.cells) << c.variable;
        rig.set(c.variable, "0");
    }
    // The white standard shader's own texture is bound, not texture 0.
    rig.set("showCollisionGrid", "1");
    rig.recorder.reset();
    gGraphicsSystem->renderFrame(0.016f);
    double bound = -1.0;
    for (const GlCall& call : rig.recorder.calls) {
        if (call.name == "bindTexture") bound = call.args[1];
        if (call.name == "begin") break;
    }
    EXPECT_GT(bound, 0.0);
}
