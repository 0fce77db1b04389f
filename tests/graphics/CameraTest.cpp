// The camera through the recording GL table: the projections it loads, the
// frustum's tests, and the flat screen conversion agreeing with what the
// loaded matrices draw.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "driver/HeadlessSystems.h"
#include "engine/console/UserVarSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/ViewMath.h"
#include "support/GlRecorder.h"
#include "support/TestSupport.h"

namespace {
// The position the localView hook hands to the camera. It outlives each rig, so a test whose
// results depend on the hero's place sets it before calling setupWorldView.
WorldPosition gHero;

// A graphics system without a window, with its console variables, whose GL calls are recorded.
// Members are built in order, so env brings the systems up before the recorder exists and goes
// down after it.
struct CameraRig {
    CameraRig()
        : env(SystemsSetup{.graphics = new HeadlessGraphicsSystem(),
                           .console = true,
                           .rows = {"graphics"},
                           .steps = {"graphics.register"}}) {
        GraphicsSystem::frameHooks.localView = [](WorldPosition& hero) {
            hero = gHero;
            return true;
        };
    }
    // The hook is static and would outlive the rig. It is cleared here, before the members and the
    // systems in env are destroyed.
    ~CameraRig() { GraphicsSystem::frameHooks.localView = nullptr; }
    void set(const char* name, const char* value) { gUserVarSystem->setTextByName(name, value); }
    // Sets the size fields directly, with no video restart; the next setupWorldView works from
    // them.
    void display(int32_t w, int32_t h) {
        gGraphicsSystem->width = w;
        gGraphicsSystem->height = h;
    }
    // The last matrix loaded in a mode.
    std::vector<double> loaded(GLenum wanted) const {
        // Stays empty when no matrix was loaded in the wanted mode, so callers check for 16
        // elements before indexing.
        std::vector<double> out;
        // The recorded load does not name its target, so the replay tracks the mode in force. A
        // load seen before the first matrixMode call matches no wanted mode.
        double mode = 0;
        for (const GlCall& call : recorder.calls) {
            if (call.name == "matrixMode") mode = call.args[0];
            if (call.name == "loadMatrixf" && mode == double(wanted)) out = call.args;
        }
        return out;
    }
    SystemsEnvironment env;
    GlRecorder recorder;
};

// A camera-area point through two column-major matrices to the interface
// space, mapped back from clip space as the 2-D drawing maps to it.
Vec2 throughMatrices(const std::vector<double>& mv, const std::vector<double>& pr, const Vec3& p) {
    // e is the point in eye space and c the same point in clip space. Column-major storage puts
    // row r of column k at index 4 * k + r, hence the steps of 4 below.
    double e[4], c[4];
    const double v[4] = {p.x, p.y, p.z, 1.0};
    for (int r = 0; r < 4; ++r)
        e[r] = mv[size_t(r)] * v[0] + mv[size_t(4 + r)] * v[1] + mv[size_t(8 + r)] * v[2] + mv[size_t(12 + r)];
    for (int r = 0; r < 4; ++r)
        c[r] = pr[size_t(r)] * e[0] + pr[size_t(4 + r)] * e[1] + pr[size_t(8 + r)] * e[2] + pr[size_t(12 + r)] * e[3];
    // The division by w gives the perspective; under an orthographic matrix w is 1 and it changes
    // nothing. Clip y grows upwards while interface y grows downwards from 0 to 480, so y is
    // subtracted from the centre at 240.
    const double clipX = c[0] / c[3], clipY = c[1] / c[3];
    return {float(320.0 + clipX * gGraphicsSystem->horizontalScale()), float(240.0 - clipY * 240.0)};
}
}  // namespace

TEST(Camera, PerspectiveMatrixFromTheFieldOfViewAndTheWideScreenFactor) {
    CameraRig rig;
    rig.set("r_perspectiveView", "1");
    rig.set("r_fov", "60");
    // Half of the 60 degree field of view. Element 0 is one over the tangent of the horizontal
    // half-angle, about 1.732 here. The wide screen factor multiplies the angle and not its
    // tangent: 1920 x 1080 gives 40 degrees and about 1.192.
    const double tan30 = std::tan(30.0 * M_PI / 180.0);
    struct Case {
        int32_t width, height;
        double element0;
    };
    // 1920 x 1080 widens the horizontal angle by 1.7778 / 1.3333; 1280 x
    // 1024 (1.25) and 800 x 600 do not.
    const Case cases[] = {
        {800, 600, 1.0 / tan30},
        {1280, 1024, 1.0 / tan30},
        {1920, 1080, 1.0 / std::tan(30.0 * (1920.0 / 1080.0) / 1.3333334 * M_PI / 180.0)},
    };
    for (const Case& c : cases) {
        rig.display(c.width, c.height);
        rig.recorder.reset();
        gGraphicsSystem->setupWorldView(1.0f, false, false);
        const std::vector<double> m = rig.loaded(GL_PROJECTION);
        ASSERT_EQ(m.size(), 16u);
        EXPECT_NEAR(m[0], c.element0, 1e-4) << c.width;
        // The vertical half-extent is 0.75 times tan(30 degrees) whatever the screen.
        EXPECT_NEAR(m[5], 1.0 / (0.75 * tan30), 1e-4);
        // In a standard perspective matrix elements 10 and 14 depend on the near and far planes
        // alone, so they are the same for each screen. Planes at 2 and 2048 give -2050 / 2046 and
        // -8192 / 2046.
        EXPECT_NEAR(m[10], -1.001955, 1e-5);
        EXPECT_EQ(m[11], -1.0);
        EXPECT_NEAR(m[14], -4.00391, 1e-4);
        // The zeros at 8 and 9 mean the frustum is centred, and the one at 15 that w comes from
        // the depth alone.
        for (size_t i : {1u, 2u, 3u, 4u, 6u, 7u, 8u, 9u, 12u, 13u, 15u}) EXPECT_EQ(m[i], 0.0) << i;
    }
    // The orthographic box widens by the same factor.
    rig.set("r_perspectiveView", "0");
    rig.display(1920, 1080);
    rig.recorder.reset();
    gGraphicsSystem->setupWorldView(1.0f, false, false);
    std::vector<double> ortho = rig.loaded(GL_PROJECTION);
    // The half-width is 320 * 1.3333, about 426.7 units, while the half-height stays 240.
    EXPECT_NEAR(ortho[0], 1.0 / (320.0 * (1920.0 / 1080.0) / 1.3333334), 1e-7);
    EXPECT_NEAR(ortho[5], 1.0 / 240.0, 1e-7);
    // 1280 x 1024 is narrower than 4:3, yet the box does not shrink below the plain 320 units.
    // Only the zoom of 1.4 acts, giving a half-width of 448.
    rig.display(1280, 1024);
    rig.recorder.reset();
    gGraphicsSystem->setupWorldView(1.4f, false, false);
    ortho = rig.loaded(GL_PROJECTION);
    EXPECT_NEAR(ortho[0], 1.0 / (320.0 * 1.4), 1e-7);
}

TEST(Camera, PresetsAndTheSquashTheyGive) {
    EXPECT_NEAR(vec3Length(ViewMath::kDefaultEyeOffset), 800.0f, 0.01f);
    EXPECT_NEAR(vec3Length(ViewMath::kOverheadEyeOffset), 800.0f, 0.01f);
    // The squash equals the offset's length over its height: 800 / 565.685 for the default view
    // and 800 / 692.820 for the overhead one.
    EXPECT_NEAR(ViewMath::squash(ViewMath::kDefaultEyeOffset), 1.41421f, 1e-4f);
    EXPECT_NEAR(ViewMath::squash(ViewMath::kOverheadEyeOffset), 1.15470f, 1e-4f);
    // The far perspective preset: (1, -1) lifted by 1.4, 700 units long.
    const Vec3 far = ViewMath::perspectivePreset(700.0f, 1.4f);
    // With these arguments the ground part is 700 / sqrt(1 + 1.4 * 1.4), about 406.9, so x is
    // about 287.7, y its negative and z about 569.6.
    EXPECT_NEAR(vec3Length(far), 700.0f, 0.01f);
    EXPECT_NEAR(far.x, -far.y, 1e-4f);
    EXPECT_GT(far.x, 0.0f);
    EXPECT_NEAR(far.z / std::hypot(far.x, far.y), 1.4f, 1e-4f);

    CameraRig rig;
    // The eye is the hero's position plus the preset offset: (10 + 400, 20 - 400, 565.685).
    gHero = WorldPosition{-1, 10.0f, 20.0f, true};
    gGraphicsSystem->setupWorldView(1.0f, false, false);
    EXPECT_NEAR(gGraphicsSystem->eye.x, 410.0f, 1e-3f);
    EXPECT_NEAR(gGraphicsSystem->eye.y, -380.0f, 1e-3f);
    EXPECT_NEAR(gGraphicsSystem->eye.z, 565.685f, 1e-3f);
    rig.set("r_overheadView", "1");
    gGraphicsSystem->setupWorldView(1.0f, false, false);
    EXPECT_NEAR(gGraphicsSystem->eye.z, 692.820f, 1e-3f);
    // A shake moves both points alike: the view does not turn.
    float before[9], after[9];
    // The rotation is taken before the shake for comparison. Were only the eye or only the look-at
    // point moved, the direction between them would change and so would these nine numbers.
    gGraphicsSystem->getViewRotation(before);
    gGraphicsSystem->cameraShake = Vec3{3.0f, -2.0f, 1.5f};
    gGraphicsSystem->setupWorldView(1.0f, false, false);
    gGraphicsSystem->getViewRotation(after);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(after[i], before[i], 1e-5f);
    EXPECT_NEAR(gGraphicsSystem->lookAt.x, 13.0f, 1e-4f);
    EXPECT_NEAR(gGraphicsSystem->eye.z, 694.320f, 1e-3f);
    gGraphicsSystem->cameraShake = Vec3{};
}

TEST(Camera, SphereAndBoxCulling) {
    CameraRig rig;
    gHero = WorldPosition{-1, 0.0f, 0.0f, true};
    gGraphicsSystem->setupWorldView(1.0f, false, false);
    // 800 x 600, zoom 1: the view's right edge is 320 units from the centre
    // along the camera's right, (1, 1) / sqrt(2) on the ground.
    const float r = std::sqrt(0.5f);
    struct Case {
        Vec3 centre;
        float radius;
        bool outside;
    };
    // A sphere is outside when its near side is past an edge: 340 - 10 = 330 is beyond 320, but
    // 340 - 30 = 310 is not. The last one tests the left edge, where -400 + 50 = -350 is still
    // out.
    const Case spheres[] = {
        {{0.0f, 0.0f, 0.0f}, 1.0f, false},
        {{300.0f * r, 300.0f * r, 0.0f}, 10.0f, false},
        {{340.0f * r, 340.0f * r, 0.0f}, 10.0f, true},
        {{340.0f * r, 340.0f * r, 0.0f}, 30.0f, false},  // reaches back inside
        {{-400.0f * r, -400.0f * r, 0.0f}, 50.0f, true},
    };
    for (const Case& c : spheres)
        EXPECT_EQ(gGraphicsSystem->isSphereOutside(c.centre, c.radius), c.outside) << c.centre.x;
    struct BoxCase {
        Vec3 low, high;
        bool outside;
    };
    // A ground point's distance along the camera's right is (x + y) / sqrt(2). The second box
    // starts at about 424, past 320; the third runs from about 283 to 452 and so crosses the edge.
    const BoxCase boxes[] = {
        {{-10.0f, -10.0f, 0.0f}, {10.0f, 10.0f, 60.0f}, false},
        {{300.0f, 300.0f, 0.0f}, {320.0f, 320.0f, 10.0f}, true},   // all corners past the right edge
        {{200.0f, 200.0f, 0.0f}, {320.0f, 320.0f, 10.0f}, false},  // straddles it
    };
    for (const BoxCase& c : boxes) EXPECT_EQ(gGraphicsSystem->isBoxOutside(c.low, c.high), c.outside) << c.low.x;
    // Behind the camera: on the eye's side of it, seen from above.
    EXPECT_TRUE(gGraphicsSystem->isBehindCamera(WorldPosition{-1, 900.0f, -900.0f, true}));
    // The eye hangs over (400, -400) at height 565.685, and the plane through it square to the
    // view meets the ground at (800, -800). This point is 700 units in front of that plane, the
    // one above 100 behind.
    EXPECT_FALSE(gGraphicsSystem->isBehindCamera(WorldPosition{-1, 100.0f, -100.0f, true}));
}

TEST(Camera, FlatConversionAgreesWithTheLoadedMatrices) {
    CameraRig rig;
    gHero = WorldPosition{-1, 1000.0f, 2000.0f, true};
    struct Display {
        int32_t width, height;
    };
    // One 4:3 and one wide display, so the horizontal scale is tested both with and without
    // widening.
    for (const Display display : {Display{800, 600}, Display{1280, 720}}) {
        for (const char* overhead : {"0", "1"}) {
            for (const float z : {0.6f, 1.0f, 1.4f}) {
                rig.display(display.width, display.height);
                rig.set("r_overheadView", overhead);
                // Drops the previous combination's calls, so the matrices read below can only come
                // from this setup.
                rig.recorder.reset();
                gGraphicsSystem->setupWorldView(z, false, false);
                const std::vector<double> mv = rig.loaded(GL_MODELVIEW), pr = rig.loaded(GL_PROJECTION);
                ASSERT_EQ(mv.size(), 16u);
                ASSERT_EQ(pr.size(), 16u);
                const ViewParameters view = gGraphicsSystem->viewParameters(z, false);
                for (int i = 0; i < 200; ++i) {
                    // The points spiral around the hero at distances from 1 to 438 units,
                    // repeating every 20 steps while the angle moves on.
                    const float angle = float(i) * 0.61f, distance = float(i % 20) * 23.0f + 1.0f;
                    const Vec2 offset{std::cos(angle) * distance, std::sin(angle) * distance};
                    // The matrices take world coordinates, so the hero's position is added, while
                    // groundToScreen takes the offset from the hero. Height 0 keeps the point on
                    // the ground, where the flat conversion applies.
                    const Vec2 drawn = throughMatrices(mv, pr, {gHero.x + offset.x, gHero.y + offset.y, 0.0f});
                    const Vec2 flat = ViewMath::groundToScreen(offset, view);
                    ASSERT_NEAR(drawn.x, flat.x, 0.01f) << display.width << " " << overhead << " " << z << " " << i;
                    ASSERT_NEAR(drawn.y, flat.y, 0.01f) << display.width << " " << overhead << " " << z << " " << i;
                    // The inverse must return the offset it started from, which checks both
                    // directions with the same view parameters.
                    const Vec2 back = ViewMath::screenToGround(flat, view);
                    ASSERT_NEAR(back.x, offset.x, 0.01f);
                    ASSERT_NEAR(back.y, offset.y, 0.01f);
                    // The graphics system's own projection says the same.
                    Vec2 projected;
                    ASSERT_TRUE(gGraphicsSystem->projectToScreen(
                        WorldPosition{-1, gHero.x + offset.x, gHero.y + offset.y, true}, 0.0f, projected));
                    ASSERT_NEAR(projected.x, flat.x, 0.01f);
                    ASSERT_NEAR(projected.y, flat.y, 0.01f);
                }
            }
        }
    }
}

TEST(Camera, ViewportFollowsAnInterfacePointAndModelMatrixComposes) {
    CameraRig rig;
    gGraphicsSystem->setViewport(0.0f, 0.0f, 800.0f, 600.0f, true);
    rig.recorder.reset();
    // The centre of the interface keeps the viewport; a point 100 units
    // right and 60 up moves it by that many interface units in pixels.
    gGraphicsSystem->setViewportAtUIPoint(Vec2{320.0f, 240.0f});
    // At 800 x 600 one interface unit is 1.25 pixels, so 100 right becomes 125. The 60 up becomes
    // +75, since GL's viewport y grows upwards.
    gGraphicsSystem->setViewportAtUIPoint(Vec2{420.0f, 180.0f});
    const std::vector<GlCall> viewports = rig.recorder.callsNamed("viewport");
    ASSERT_EQ(viewports.size(), 2u);
    EXPECT_EQ(viewports[0].args, (std::vector<double>{0, 0, 800, 600}));
    EXPECT_EQ(viewports[1].args, (std::vector<double>{125, 75, 800, 600}));
    EXPECT_EQ(gGraphicsSystem->viewport.x, 0.0f);  // not remembered

    gHero = WorldPosition{-1, 0.0f, 0.0f, true};
    gGraphicsSystem->setupWorldView(1.0f, false, false);
    Matrix3 identity;
    identity.m[0] = identity.m[4] = identity.m[8] = 1.0f;
    float moved[16];
    gGraphicsSystem->modelMatrix(identity, Vec3{5.0f, 6.0f, 7.0f}, moved);
    // The model's origin lands where the world point (5, 6, 7) does.
    for (int r = 0; r < 3; ++r) {
        const float* m = gGraphicsSystem->modelviewMatrix;
        // Elements 12 to 14 hold the translation, which must equal the world point (5, 6, 7, 1)
        // taken through the current modelview matrix. With an identity rotation the first column
        // stays that of the modelview.
        EXPECT_NEAR(moved[12 + r], m[r] * 5.0f + m[4 + r] * 6.0f + m[8 + r] * 7.0f + m[12 + r], 1e-3f);
        EXPECT_NEAR(moved[r], m[r], 1e-6f);
    }
}
