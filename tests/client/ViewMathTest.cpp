#include <gtest/gtest.h>

#include <cmath>

#include "client/ClientSystem.h"
#include "client/PlayerClient.h"
#include "graphics/ViewMath.h"

namespace {
ViewParameters viewOf(float width, float height, float zoom, bool overhead, bool perspective, bool wide) {
    ViewParameters view;
    view.width = width;
    view.height = height;
    view.zoom = zoom;
    view.eyeOffset = overhead ? ViewMath::kOverheadEyeOffset : ViewMath::kDefaultEyeOffset;
    view.perspective = perspective;
    view.wideCentering = wide;
    if (perspective) view.eyeOffset = ViewMath::perspectivePreset(550.0f, 1.2f);
    return view;
}

// Screen -> ground -> screen through whichever projection the view uses.
Vec2 roundTrip(const Vec2& point, const ViewParameters& view, bool& found) {
    found = true;
    if (!view.perspective) return ViewMath::groundToScreen(ViewMath::screenToGround(point, view), view);
    float modelview[16], projection[16];
    ViewMath::lookAtOrigin(view, modelview, projection);
    Vec2 ground, back;
    found = ViewMath::screenToGroundThrough(point, modelview, projection, view, view.eyeOffset, ground) &&
            ViewMath::projectToScreen(Vec3{ground.x, ground.y, 0.0f}, modelview, projection, view, back);
    return back;
}
}  // namespace

TEST(ViewMath, FlatRuleCases) {
    struct Case {
        float width, height;
        bool wide;
        Vec2 offset;
        Vec2 screen;
    };
    const float d = 100.0f * std::sqrt(2.0f);
    const Case cases[] = {
        // Along the camera's right: x only.
        {800, 600, false, {100, 100}, {320 + d, 240}},
        // 16:10 divides horizontal offsets by 1.2.
        {1280, 800, false, {100, 100}, {320 + d / 1.2f, 240}},
        // Wide-screen centring widens them back.
        {1280, 800, true, {100, 100}, {320 + d, 240}},
        // Away from the camera: up the screen, squashed by sqrt(2).
        {800, 600, false, {-100, 100}, {320, 240 - d / 1.41421f}},
        // 5:4 (aspect 1.25) stays below 1.4: no factor.
        {1280, 1024, false, {100, 100}, {320 + d, 240}},
    };
    for (const Case& c : cases) {
        const Vec2 s = ViewMath::groundToScreen(c.offset, viewOf(c.width, c.height, 1.0f, false, false, c.wide));
        EXPECT_NEAR(s.x, c.screen.x, 0.01f) << c.width << "x" << c.height << " wide " << c.wide;
        EXPECT_NEAR(s.y, c.screen.y, 0.01f) << c.width << "x" << c.height << " wide " << c.wide;
    }
    // The zoom scales the offset down.
    const Vec2 zoomed = ViewMath::groundToScreen({100, 100}, viewOf(800, 600, 2.0f, false, false, false));
    EXPECT_NEAR(zoomed.x, 320 + d / 2, 0.01f);
}

TEST(ViewMath, ScreenWorldScreenRoundTrips) {
    const float sizes[][2] = {{800, 600}, {1280, 800}, {1280, 720}};
    const float zooms[] = {0.6f, 1.0f, 1.4f};
    const Vec2 points[] = {{320, 240}, {0, 0}, {640, 480}, {100, 400}, {600, 120}};
    for (const auto& size : sizes)
        for (float zoom : zooms)
            for (int kind = 0; kind < 3; ++kind)
                for (bool wide : {false, true})
                    for (const Vec2& point : points) {
                        const ViewParameters view = viewOf(size[0], size[1], zoom, kind == 1, kind == 2, wide);
                        bool found = false;
                        const Vec2 back = roundTrip(point, view, found);
                        ASSERT_TRUE(found) << size[0] << " zoom " << zoom << " kind " << kind;
                        EXPECT_NEAR(back.x, point.x, 0.01f) << size[0] << " zoom " << zoom << " kind " << kind;
                        EXPECT_NEAR(back.y, point.y, 0.01f) << size[0] << " zoom " << zoom << " kind " << kind;
                    }
}

TEST(ViewMath, PerspectiveFindsNoGroundAlongALevelRay) {
    // A camera level with the ground: every ray through the centre runs
    // parallel to it, which gives no point instead of a division by zero.
    ViewParameters view = viewOf(800, 600, 1.0f, false, true, false);
    view.eyeOffset = {400.0f, -400.0f, 0.0f};
    float modelview[16], projection[16];
    ViewMath::lookAtOrigin(view, modelview, projection);
    Vec2 ground{7.0f, 7.0f};
    EXPECT_FALSE(ViewMath::screenToGroundThrough({320, 240}, modelview, projection, view, view.eyeOffset, ground));
    // A singular matrix is refused.
    float zero[16] = {};
    EXPECT_FALSE(ViewMath::invert(zero, zero));
}

TEST(ViewMath, ClientConversionsFollowTheHero) {
    ClientSystem client;
    client.hero = std::make_unique<PlayerClient>();
    client.inGame = true;
    client.hero->teleportTo(WorldPosition{0, 500.0f, 500.0f, true});
    // The hero is the screen's centre.
    const Vec2 centre = client.worldToScreen(WorldPosition{0, 500.0f, 500.0f, true}, true, false);
    EXPECT_NEAR(centre.x, 320.0f, 0.01f);
    EXPECT_NEAR(centre.y, 240.0f, 0.01f);
    const Vec2 points[] = {{400, 300}, {100, 50}, {600, 450}};
    for (const Vec2& point : points) {
        const WorldPosition at = client.screenToWorld(point.x, point.y, true);
        EXPECT_TRUE(at.valid);
        const Vec2 back = client.worldToScreen(at, true, false);
        EXPECT_NEAR(back.x, point.x, 0.01f);
        EXPECT_NEAR(back.y, point.y, 0.01f);
    }
    // A point raised by h shows h / squash higher.
    Vec2 raised;
    ASSERT_TRUE(client.projectToScreen(WorldPosition{0, 500.0f, 500.0f, true}, 141.421f, true, raised));
    EXPECT_NEAR(raised.y, 140.0f, 0.01f);
    // Outside a game the offset is taken from level -1's origin.
    client.inGame = false;
    EXPECT_EQ(client.screenToWorld(320, 240, false).level, -1);
}
