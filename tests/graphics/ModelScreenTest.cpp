// Models in a real window (on the display of the test run, under Xvfb with
// Mesa): the stick walking on a stepped clock changes the picture inside its
// screen rectangle and almost nothing outside it; the model preview follows
// its animation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "graphics/GlApi.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/lighting/LightingSystem.h"
#include "support/FixtureScene.h"

namespace {
bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

constexpr float kScale = 4.0f;
ResourceHandle gStick;
float gTime = 0.0f;
std::vector<uint8_t> gShot;
// Set: the stick casts its projected shadow, as a creature does in the modes
// that ask for one, from a light this far along -x and this high.
bool gCastShadow = false;
constexpr float kLightBack = 200.0f, kLightHeight = 300.0f;

// The back buffer as it stands, rows from the bottom, RGB; inside the
// context lock.
std::vector<uint8_t> readBack() {
    const int32_t w = gGraphicsSystem->getWindowWidth(), h = gGraphicsSystem->getWindowHeight();
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 3);
    gl.pixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.readBuffer(GL_BACK);
    gl.readPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

struct WindowRig {
    WindowRig() : scene((unsetenv("THORNVALE_HEADLESS"), nullptr)) {
        gResourceSystem->request("Models/Test/walker.mdl", gStick);
        gResourceSystem->waitUntilLoaded();
        GraphicsSystem::frameHooks.renderEntities = [] {
            // Daylight over the scene.
            gLightingSystem->addLight(LightKind::Ambient, FixtureScene::lookAt, Vec3{0.8f, 0.8f, 0.8f}, 0.0f);
            ModelQueueItem item;
            item.model = gStick.index;
            item.animation = 0;  // walk
            item.animationTime = gTime;
            const WorldPosition at = FixtureScene::lookAt;
            item.position = WorldPosition3{at.level, at.x, at.y, 0.0f, true};
            item.rotation = rotationFromDirection(2);
            item.scale = kScale;
            item.fullBright = true;
            gGraphicsSystem->queueModel(item, nullptr);
            const int32_t mode = gGraphicsSystem->getShadowMode();
            if (gCastShadow && mode >= 2 && mode <= 4) {
                ModelQueueItem caster = item;
                caster.projectedShadow = true;
                caster.lightPosition = WorldPosition3{at.level, at.x - kLightBack, at.y, kLightHeight, true};
                gGraphicsSystem->queueModel(caster, nullptr);
            }
        };
    }
    ~WindowRig() {
        GraphicsSystem::frameHooks.renderEntities = nullptr;
        GraphicsSystem::frameHooks.drawInterface = nullptr;
        gStick.release();
        gTime = 0.0f;
        gCastShadow = false;
        gUserVarSystem->setTextByName("r_shadows", "0");
    }
    // The world as the frame drew it, read before the frame is shown.
    std::vector<uint8_t> frame() {
        GraphicsSystem::frameHooks.drawInterface = [](float) { gShot = readBack(); };
        gGraphicsSystem->renderFrame(1.0f / 30.0f);
        return gShot;
    }
    FixtureScene scene;
};

struct PixelRect {
    int32_t left, top, right, bottom;  // window pixels, rows from the top
    bool contains(int32_t x, int32_t yFromTop) const {
        return x >= left && x <= right && yFromTop >= top && yFromTop <= bottom;
    }
};

PixelRect modelRect() {
    ScreenRect rect;
    const WorldPosition at = FixtureScene::lookAt;
    gGraphicsSystem->getModelScreenRect(gStick, at, 0.0f, kScale, rect);
    const float sx = float(gGraphicsSystem->getWindowWidth()) / 640.0f;
    const float sy = float(gGraphicsSystem->getWindowHeight()) / 480.0f;
    // A margin for the swinging arm and the rounding.
    return PixelRect{int32_t(rect.left * sx) - 4, int32_t(rect.top * sy) - 4, int32_t(rect.right * sx) + 4,
                     int32_t(rect.bottom * sy) + 4};
}

}  // namespace

TEST(ModelScreen, AWalkingModelChangesOnlyItsOwnRectangle) {
    if (!haveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run";
    WindowRig rig;
    for (int i = 0; i < 3; ++i) {
        rig.frame();
        gResourceSystem->waitUntilLoaded();
    }
    // The walk at its 20 frames a second on a clock stepped 1/30 s.
    std::vector<std::vector<uint8_t>> shots;
    for (int32_t frame = 0; frame <= 8; ++frame) {
        gTime = float(frame) * 20.0f / 30.0f;
        std::vector<uint8_t> shot = rig.frame();
        if (frame == 0 || frame == 8) shots.push_back(std::move(shot));
    }
    const int32_t w = gGraphicsSystem->getWindowWidth(), h = gGraphicsSystem->getWindowHeight();
    const PixelRect rect = modelRect();
    ASSERT_LT(rect.left, rect.right);
    int32_t inside = 0, outside = 0, outsideCount = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 3;
            const bool differs =
                shots[0][i] != shots[1][i] || shots[0][i + 1] != shots[1][i + 1] || shots[0][i + 2] != shots[1][i + 2];
            if (rect.contains(x, y)) {
                inside += differs;
            } else {
                outside += differs;
                ++outsideCount;
            }
        }
    EXPECT_GT(inside, 0);
    EXPECT_LT(double(outside), 0.01 * double(outsideCount));
}

TEST(ModelScreen, ThePreviewOfAnAnimatedModelChanges) {
    if (!haveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run";
    WindowRig rig;
    GraphicsSystem::frameHooks.renderEntities = nullptr;
    auto preview = [&](float seconds) {
        gGraphicsSystem->enterContext();
        gl.clearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gGraphicsSystem->drawModelPreview(gStick, Vec2{220.0f, 140.0f}, 2, seconds, Vec2{200.0f, 200.0f});
        std::vector<uint8_t> pixels = readBack();
        gGraphicsSystem->releaseContextLock();
        return pixels;
    };
    rig.frame();
    const std::vector<uint8_t> first = preview(0.0f);
    const std::vector<uint8_t> later = preview(0.2f);
    int32_t lit = 0;
    for (uint8_t value : first) lit += value > 0;
    EXPECT_GT(lit, 0);
    EXPECT_NE(first, later);
}

// The stick's skin is the scene's white image, whose shader is the
// interface's and not opaque: mode 4 marks the stencil with the stick's own
// pixels and draws the transparent shadow there.
TEST(ModelScreen, AProjectedShadowDarkensTheGroundAwayFromTheLight) {
    if (!haveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run";
    WindowRig rig;
    gCastShadow = true;
    auto shotIn = [&](const char* mode) {
        gUserVarSystem->setTextByName("r_shadows", mode);
        for (int i = 0; i < 3; ++i) {
            rig.frame();
            gResourceSystem->waitUntilLoaded();
        }
        return rig.frame();
    };
    const std::vector<uint8_t> lit = shotIn("0");
    const std::vector<uint8_t> shaded = shotIn("4");
    const int32_t w = gGraphicsSystem->getWindowWidth(), h = gGraphicsSystem->getWindowHeight();
    // Window pixels (rows from the top) of a ground point this far along +x,
    // away from the light.
    auto groundPixel = [&](float along) {
        const WorldPosition at = FixtureScene::lookAt;
        Vec2 p;
        EXPECT_TRUE(gGraphicsSystem->projectToScreen(WorldPosition{at.level, at.x + along, at.y, true}, 0.0f, p));
        return Vec2{p.x * float(w) / 640.0f, p.y * float(h) / 480.0f};
    };
    auto brightness = [&](const std::vector<uint8_t>& shot, int32_t x, int32_t y) {
        const size_t i = (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 3;
        return shot[i] + shot[i + 1] + shot[i + 2];
    };
    // The stick is some 20 units thick: its shadow starts a little on the
    // light's side of its middle.
    const Vec2 feet = groundPixel(-20.0f), away = groundPixel(-10.0f);
    const Vec2 direction{away.x - feet.x, away.y - feet.y};
    const PixelRect rect = modelRect();
    int32_t darker = 0, darkerTowardTheLight = 0, lighter = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (rect.contains(x, y)) continue;
            const int32_t before = brightness(lit, x, y), after = brightness(shaded, x, y);
            lighter += after > before;
            if (after >= before) continue;
            ++darker;
            if ((float(x) - feet.x) * direction.x + (float(y) - feet.y) * direction.y < 0.0f) ++darkerTowardTheLight;
        }
    EXPECT_GT(darker, 500);
    // The edges of the stick's own swing aside, the darkening lies away.
    EXPECT_LT(darkerTowardTheLight * 100, darker);
    EXPECT_EQ(lighter, 0);
    // A patch beside the feet on the far side: the shadow's near end.
    const Vec2 patch = groundPixel(30.0f);
    ASSERT_FALSE(rect.contains(int32_t(patch.x), int32_t(patch.y)));
    int64_t before = 0, after = 0;
    for (int32_t dy = -3; dy <= 3; ++dy)
        for (int32_t dx = -3; dx <= 3; ++dx) {
            before += brightness(lit, int32_t(patch.x) + dx, int32_t(patch.y) + dy);
            after += brightness(shaded, int32_t(patch.x) + dx, int32_t(patch.y) + dy);
        }
    EXPECT_LT(after * 10, before * 9) << "the patch is not 10 % darker";
}
