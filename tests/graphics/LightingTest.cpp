// The light slots: falloff, dark and ambient lights, the slot limit and
// replacement, the light sphere, the entry's keys, and the render queue's
// flush lighting tiles through them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "driver/HeadlessSystems.h"
#include "engine/console/UserVarSystem.h"
#include "engine/resources/Shader.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/lighting/LightingSystem.h"
#include "graphics/shaders/ShaderStage.h"
#include "support/GlRecorder.h"
#include "support/TestSupport.h"

namespace {
// Checks how LightingSystem stores lights in its slots and turns them into colour. The tests up to
// the light sphere build a system of their own through makeLighting, add lights with addLight and
// read them back with slots, usedCount, lightAt or computeLightSphere. The last two run inside a
// SystemsEnvironment and use the global gLightingSystem instead, one to load the settings from a
// database, the other to colour a queued tile. Settings have to be in place before light is read,
// since falloff and sphere weights come from them.
const Vec3 kWhite{1.0f, 1.0f, 1.0f};

// Falloff from 1 x the radius to 2 x (linear or not), the sample sphere
// weights.
void configure(LightingSystem& lighting, bool linear) {
    // These are plain fields, so a test can set them without any database. With a radius of 100
    // the falloff starts at 100 and, in the linear case, reaches zero at 200.
    lighting.linearFalloff = linear;
    lighting.falloffMinMultiplier = 1.0f;
    lighting.falloffMaxMultiplier = 2.0f;
    lighting.topSphereColorMult = 0.35f;
    lighting.bottomSphereColorMult = 0.5f;
    lighting.ambientSphereColorMult = 0.6f;
    lighting.directSphereColorMult = 0.8f;
    // The focus is the point that lights compete to be near once the slots are full. It uses level
    // -1, the same as at(), so only x and y tell positions apart.
    lighting.setFocus(WorldPosition{-1, 0.0f, 0.0f, true});
}

std::unique_ptr<LightingSystem> makeLighting(bool linear) {
    auto lighting = std::make_unique<LightingSystem>();
    configure(*lighting, linear);
    return lighting;
}

// Level -1 matches the focus set in configure, which keeps lights and focus on one level.
WorldPosition at(float x, float y) { return WorldPosition{-1, x, y, true}; }
}  // namespace

TEST(Lighting, FalloffShapes) {
    // One light of radius 100 at the origin, sampled along x. grey is the value expected in the
    // colour components, since the light is white.
    struct Case {
        bool linear;
        float distance;
        float grey;
    };
    // Linear: full up to 100, then (200 - distance) / 100, so 150 gives 0.5, and 200 and beyond
    // give 0. Not linear: full inside the radius, then 100 / distance, so 200 gives 0.5 and 400
    // gives 0.25; it does not reach zero at twice the radius.
    const Case cases[] = {
        {true, 0.0f, 1.0f},   {true, 50.0f, 1.0f},  {true, 150.0f, 0.5f},  {true, 200.0f, 0.0f},
        {true, 250.0f, 0.0f}, {false, 50.0f, 1.0f}, {false, 200.0f, 0.5f}, {false, 400.0f, 0.25f},
    };
    for (const Case& c : cases) {
        // A new system for each case keeps the earlier cases' lights out of the sum.
        auto lighting = makeLighting(c.linear);
        lighting->addLight(LightKind::Normal, at(0.0f, 0.0f), kWhite, 100.0f);
        const Vec3 light = lighting->lightAt(c.distance, 0.0f);
        EXPECT_NEAR(light.x, c.grey, 1e-5f) << c.linear << " " << c.distance;
        EXPECT_NEAR(light.z, c.grey, 1e-5f);
    }
}

TEST(Lighting, DarkAmbientAndBrightnessLimit) {
    auto lighting = makeLighting(true);
    lighting->addLight(LightKind::Ambient, at(0.0f, 0.0f), kWhite, 0.0f);
    // A dark light takes its colour away. The sample point is its centre, so it acts at full
    // strength: white (1, 1, 1) less red (1, 0, 0) leaves (0, 1, 1).
    lighting->addLight(LightKind::Dark, at(10.0f, 10.0f), Vec3{1.0f, 0.0f, 0.0f}, 50.0f);
    const Vec3 cyan = lighting->lightAt(10.0f, 10.0f);
    EXPECT_EQ(cyan.x, 0.0f);
    EXPECT_EQ(cyan.y, 1.0f);
    EXPECT_EQ(cyan.z, 1.0f);
    // Two lights summing past 1 are scaled back by the brightest component.
    auto bright = makeLighting(true);
    bright->addLight(LightKind::Ambient, at(0.0f, 0.0f), Vec3{0.8f, 0.4f, 0.2f}, 0.0f);
    bright->addLight(LightKind::Ambient, at(0.0f, 0.0f), Vec3{0.8f, 0.4f, 0.2f}, 0.0f);
    // The sum is (1.6, 0.8, 0.4). Dividing all three by 1.6 gives (1, 0.5, 0.25), which keeps the
    // hue; clamping each component alone would give (1, 0.8, 0.4). The far sample point does not
    // matter, as ambient light has no falloff.
    const Vec3 scaled = bright->lightAt(500.0f, 0.0f);
    EXPECT_NEAR(scaled.x, 1.0f, 1e-6f);
    EXPECT_NEAR(scaled.y, 0.5f, 1e-6f);
    EXPECT_NEAR(scaled.z, 0.25f, 1e-6f);
}

TEST(Lighting, SlotLimitReplacementAndDrops) {
    auto lighting = makeLighting(true);
    // The limit of 2 holds for ordinary lights; the slot array is two longer, which gives the 4
    // below.
    lighting->setMaxLights(2);
    EXPECT_EQ(lighting->slots().size(), 4u);
    // Replacement compares distances to this point, so it is set before any light is added.
    lighting->setFocus(at(0.0f, 0.0f));
    lighting->addLight(LightKind::Normal, at(100.0f, 0.0f), kWhite, 10.0f);
    lighting->addLight(LightKind::Normal, at(300.0f, 0.0f), kWhite, 10.0f);
    // Farther than both: dropped. Nearer than the farther one: replaces it.
    lighting->addLight(LightKind::Normal, at(400.0f, 0.0f), Vec3{0.5f, 0.0f, 0.0f}, 10.0f);
    EXPECT_EQ(lighting->usedCount(), 2);
    // Slot 1 still holds the light at 300, so the one at 400 changed nothing.
    EXPECT_EQ(lighting->slots()[1].position.x, 300.0f);
    lighting->addLight(LightKind::Normal, at(50.0f, 0.0f), Vec3{0.0f, 0.5f, 0.0f}, 10.0f);
    // The new light takes over the slot of the farthest one, so 300 goes and the light at 100
    // stays in slot 0. The colour check shows that the whole entry was replaced, not just its
    // position.
    EXPECT_EQ(lighting->slots()[1].position.x, 50.0f);
    EXPECT_EQ(lighting->slots()[1].color.y, 0.5f);
    // An ambient light still finds one of the two extra slots.
    lighting->addLight(LightKind::Ambient, at(0.0f, 0.0f), Vec3{0.2f, 0.2f, 0.2f}, 0.0f);
    EXPECT_EQ(lighting->usedCount(), 3);
    EXPECT_EQ(lighting->slots()[2].kind, LightKind::Ambient);

    // Exactly black is never stored; an ambient light of radius 0 is; an
    // ordinary one of radius 0 is not.
    auto drops = makeLighting(true);
    drops->addLight(LightKind::Normal, at(0.0f, 0.0f), Vec3{0.0f, 0.0f, 0.0f}, 100.0f);
    drops->addLight(LightKind::Normal, at(0.0f, 0.0f), kWhite, 0.0f);
    // Checked before the ambient light goes in, so that both rejections are seen on their own.
    EXPECT_EQ(drops->usedCount(), 0);
    drops->addLight(LightKind::Ambient, at(0.0f, 0.0f), kWhite, 0.0f);
    EXPECT_EQ(drops->usedCount(), 1);
    // A kind-1 request is stored as an ordinary light.
    drops->addLight(LightKind::Extended, at(0.0f, 0.0f), kWhite, 5.0f);
    // Slot 0 holds the ambient light, so this one lands in slot 1.
    EXPECT_EQ(drops->slots()[1].kind, LightKind::Normal);
}

TEST(Lighting, MaxLightsIsHeldAndNonFiniteLightsAreDropped) {
    auto lighting = makeLighting(true);
    struct Case {
        int32_t asked, capacity;
    };
    // The capacity is held between 1 and 64: 0 and -5 become 1, a billion becomes 64, and 16
    // passes through. Without the upper bound the huge request would size the slot array.
    for (const Case c : {Case{0, 1}, Case{-5, 1}, Case{1000000000, 64}, Case{16, 16}}) {
        lighting->setMaxLights(c.asked);
        EXPECT_EQ(lighting->capacity(), c.capacity) << c.asked;
        EXPECT_EQ(lighting->slots().size(), size_t(c.capacity + 2));
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A single bad component is enough to reject a light, and so is a bad radius. One stored NaN
    // would spread through the sum and spoil lightAt wherever that light counts.
    lighting->addLight(LightKind::Normal, at(0.0f, 0.0f), Vec3{nan, 1.0f, 1.0f}, 100.0f);
    lighting->addLight(LightKind::Normal, at(0.0f, 0.0f), kWhite, nan);
    lighting->addLight(LightKind::Ambient, at(0.0f, 0.0f), Vec3{1.0f, inf, 1.0f}, 0.0f);
    // setLight names its slot directly instead of searching for one, so it is tested separately
    // from addLight.
    lighting->setLight(0, at(0.0f, 0.0f), Vec3{nan, nan, nan}, 10.0f, LightKind::Normal);
    lighting->addLight(LightKind::Normal, at(0.0f, 0.0f), Vec3{0.5f, 0.5f, 0.5f}, 100.0f);
    // Only the finite grey light counts, and the sample below returns exactly its 0.5.
    EXPECT_EQ(lighting->usedCount(), 1);
    const Vec3 light = lighting->lightAt(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(light.x, 0.5f);
}

TEST(Lighting, PausedKeepsTheLastLightsAndAddsNone) {
    auto lighting = makeLighting(true);
    lighting->addLight(LightKind::Ambient, at(0.0f, 0.0f), kWhite, 0.0f);
    {
        TestClient client;
        // While the client reports a pause, clear keeps the stored lights and addLight adds none.
        // The count therefore stays at 1; it would be 0 if just the clear worked and 2 if just the
        // add did.
        client.paused = [] { return true; };
        lighting->clear();
        lighting->addLight(LightKind::Ambient, at(0.0f, 0.0f), kWhite, 0.0f);
        EXPECT_EQ(lighting->usedCount(), 1);
    }
    // The client has gone out of scope, so the pause is over and clear empties the slots again.
    lighting->clear();
    EXPECT_EQ(lighting->usedCount(), 0);
}

TEST(Lighting, SphereFromAnAmbientAndADirectLight) {
    auto lighting = makeLighting(true);
    lighting->addLight(LightKind::Ambient, at(0.0f, 0.0f), Vec3{0.5f, 0.5f, 0.5f}, 0.0f);
    LightSphere sphere;
    lighting->computeLightSphere(at(0.0f, 0.0f), Vec2{1.0f, 0.0f}, sphere);
    // Entries 0 to 3 are the sides. Ambient light reaches them alike and at full value, without
    // the 0.6 share used for ordinary lights.
    for (int d = 0; d < 4; ++d) EXPECT_FLOAT_EQ(sphere.colors[d].x, 0.5f) << d;
    // Entry 4 is the top: the four sides of 0.5 add up to 2.0, and times 0.35 that makes 0.7.
    // Entry 5, the bottom, is half the top, 0.35.
    EXPECT_FLOAT_EQ(sphere.colors[4].x, 2.0f * 0.35f);
    EXPECT_FLOAT_EQ(sphere.colors[5].x, 2.0f * 0.35f * 0.5f);

    // A red light straight ahead: every side gets the ambient share, the
    // front also the direct one.
    auto direct = makeLighting(true);
    // At distance 20 with radius 100 the light is inside the full-strength range, so no falloff
    // enters the numbers below.
    direct->addLight(LightKind::Normal, at(20.0f, 0.0f), Vec3{0.5f, 0.0f, 0.0f}, 100.0f);
    // The same sphere object is used again and still holds grey from the first part. The green of
    // 0 checked at the end therefore also shows that old values are overwritten.
    direct->computeLightSphere(at(0.0f, 0.0f), Vec2{1.0f, 0.0f}, sphere);
    EXPECT_FLOAT_EQ(sphere.colors[0].x, 0.5f * 0.6f);                // right
    EXPECT_FLOAT_EQ(sphere.colors[1].x, 0.5f * 0.6f);                // left
    // Ambient share 0.3 plus direct share 0.4 makes 0.7.
    EXPECT_FLOAT_EQ(sphere.colors[2].x, 0.5f * 0.6f + 0.5f * 0.8f);  // facing
    EXPECT_FLOAT_EQ(sphere.colors[3].x, 0.5f * 0.6f);                // back
    EXPECT_EQ(sphere.colors[2].y, 0.0f);
}

TEST(Lighting, LoadsItsEntryAndSaysWhenItIsMissing) {
    TempFolder base("thornvale-lighting-");
    // The second pass writes a database whose only entry has another name. The settings then stay
    // at false and 0, and the message is logged once.
    for (const bool present : {true, false}) {
        const std::string body = present ? "LightingSystem {\n    linearFalloff 1\n    falloffMinMultiplier 1.0\n"
                                           "    falloffMaxMultiplier 2.0\n    TopSphereColorMult 0.35\n"
                                           "    BottomSphereColorMult 0.5\n    AmbientSphereColorMult 0.6\n"
                                           "    DirectSphereColorMult 0.8\n}\n"
                                         : "Other {\n    x 1\n}\n";
        ASSERT_TRUE(writeWholeFile(base.path + "/Assets/Database/database.dbl", "system.gdb 0\n"));
        ASSERT_TRUE(writeWholeFile(base.path + "/Assets/Database/system.gdb", body));
        SystemsSetup setup = databaseSetup(base.path, {"lighting"});
        setup.steps = {"lighting"};
        // Built inside the loop, after the files are written, so each pass starts with a new
        // lighting system that reads the current database.
        SystemsEnvironment env(setup);
        EXPECT_EQ(gLightingSystem->linearFalloff, present);
        EXPECT_FLOAT_EQ(gLightingSystem->falloffMaxMultiplier, present ? 2.0f : 0.0f);
        EXPECT_FLOAT_EQ(gLightingSystem->directSphereColorMult, present ? 0.8f : 0.0f);
        EXPECT_EQ(countOccurrences(env.log(), "LightingSystem database entry not found!"), present ? 0 : 1);
    }
}

TEST(Lighting, TheFlushLightsVertexColouredTilesThroughTheSlots) {
    SystemsEnvironment env(SystemsSetup{.graphics = new HeadlessGraphicsSystem(),
                                        .console = true,
                                        .rows = {"graphics", "lighting"},
                                        .steps = {"graphics.register"}});
    // Declared after the environment, so it is destroyed before it.
    GlRecorder recorder;
    configure(*gLightingSystem, true);
    gLightingSystem->addLight(LightKind::Ambient, at(0.0f, 0.0f), Vec3{0.5f, 0.25f, 1.0f}, 0.0f);
    Shader shader;
    shader.index = 3;
    auto list = std::make_unique<ShaderStageList>();
    list->stages.resize(1);
    list->stages[0].colorGen = ColorGen::Vertex;
    // This shader is put together by hand, so the colour array mode has to be worked out here from
    // the stage's own generators.
    list->stages[0].colorArrayMode = computeColorArrayMode(ColorGen::Vertex, list->stages[0].alphaGen, false, false);
    shader.stages = std::move(list);
    const float white[3] = {1.0f, 1.0f, 1.0f};
    // The queue is given the shader's address, so the shader must live until drawRenderQueue has
    // run.
    gGraphicsSystem->queueTile(Vec3{0.0f, 0.0f, 0.0f}, Vec3{64.0f, 64.0f, 0.0f}, false, false, white, 1.0f, &shader);
    gGraphicsSystem->drawRenderQueue();
    const std::vector<uint8_t>& colors = gGraphicsSystem->batch().colors;
    // One tile is four vertices of four colour bytes each. The assertion also guards the indexing
    // below.
    ASSERT_EQ(colors.size(), 16u);
    for (size_t v = 0; v < 4; ++v) {
        // White vertices times the ambient light, scaled to bytes and rounded: 0.5 * 255 = 127.5
        // gives 128, 0.25 * 255 = 63.75 gives 64, and 1.0 gives 255.
        EXPECT_EQ(colors[v * 4], 128);
        EXPECT_EQ(colors[v * 4 + 1], 64);
        EXPECT_EQ(colors[v * 4 + 2], 255);
    }
}
