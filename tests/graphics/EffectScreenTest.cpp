// Effects in a real window (under Xvfb with Mesa) over the fixture scene: a
// burning flame brightens the picture above its tag, a beam keeps its shape
// between changes and takes a new one at a change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/resources/ResourceSystem.h"
#include "graphics/GlApi.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/effects/EffectSystem.h"
#include "support/EffectAnchors.h"
#include "support/FixtureScene.h"

namespace {
bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

std::vector<uint8_t> gShot;

struct EffectWindow {
    EffectWindow() : scene((unsetenv("THORNVALE_HEADLESS"), nullptr)) {
        gEffectHost = &host;
        const WorldPosition at = FixtureScene::lookAt;
        for (Anchor* a : {&left, &right, &torch}) a->at = WorldPosition3{at.level, at.x, at.y, 0.0f, true};
        left.at.x -= 80.0f;
        right.at.x += 80.0f;
        left.at.z = right.at.z = 30.0f;
        host.endA = &left;
        host.endB = &right;
    }
    ~EffectWindow() {
        gEffectSystem->shutdown();
        gEffectHost = nullptr;
        GraphicsSystem::frameHooks.drawInterface = nullptr;
    }
    // The world as the frame drew it (rows from the bottom, RGB).
    std::vector<uint8_t> frame() {
        GraphicsSystem::frameHooks.drawInterface = [](float) {
            const int32_t w = gGraphicsSystem->getWindowWidth(), h = gGraphicsSystem->getWindowHeight();
            gShot.assign(size_t(w) * size_t(h) * 3, 0);
            gl.pixelStorei(GL_PACK_ALIGNMENT, 1);
            gl.readBuffer(GL_BACK);
            gl.readPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, gShot.data());
        };
        gGraphicsSystem->renderFrame(1.0f / 30.0f);
        return gShot;
    }
    FixtureScene scene;
    AnchorHost host;
    Anchor left, right, torch;
};

// Bright warm pixels in the upper half of the picture (above the tag at its
// centre).
int32_t warmPixelsAbove(const std::vector<uint8_t>& shot) {
    const int32_t w = gGraphicsSystem->getWindowWidth(), h = gGraphicsSystem->getWindowHeight();
    int32_t n = 0;
    for (int32_t y = h / 2; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = &shot[(size_t(y) * size_t(w) + size_t(x)) * 3];
            n += p[0] > 200 && p[0] > p[2] + 80 ? 1 : 0;
        }
    return n;
}

int32_t differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int32_t n = 0;
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
        n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] ? 1 : 0;
    return n;
}
}  // namespace

TEST(EffectScreen, ABurningFlameBrightensThePictureAboveItsTag) {
    if (!haveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run";
    EffectWindow rig;
    rig.torch.tags["tag_flame"] = Vec3{0.0f, 0.0f, 40.0f};
    gEffectSystem->startLoopingEffect(&rig.torch, "sceneFlame.eff", "tag_flame");
    for (int i = 0; i < 20; ++i) {
        gEffectSystem->update(0.05f);
        rig.frame();
        gResourceSystem->waitUntilLoaded();
    }
    const int32_t burning = warmPixelsAbove(rig.frame());
    gEffectSystem->stopLoopingEffect(&rig.torch, "sceneFlame.eff", "tag_flame");
    for (int i = 0; i < 20; ++i) gEffectSystem->update(0.05f);
    const int32_t stopped = warmPixelsAbove(rig.frame());
    EXPECT_GT(burning, 20);
    EXPECT_EQ(stopped, 0);
}

TEST(EffectScreen, ABeamKeepsItsShapeUntilItsChangeTime) {
    if (!haveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run";
    EffectWindow rig;
    gEffectSystem->startBeam(&rig.left, "root", "sceneArc.bem");
    for (int i = 0; i < 3; ++i) {
        rig.frame();
        gResourceSystem->waitUntilLoaded();
    }
    gEffectSystem->update(0.1f);
    const std::vector<uint8_t> first = rig.frame();
    gEffectSystem->update(0.1f);
    const std::vector<uint8_t> second = rig.frame();
    EXPECT_EQ(differingPixels(first, second), 0);
    // Across the change time: a new seed, a new shape.
    gEffectSystem->update(0.25f);
    gEffectSystem->update(0.25f);
    gEffectSystem->update(0.25f);
    gEffectSystem->update(0.25f);
    const std::vector<uint8_t> third = rig.frame();
    EXPECT_GT(differingPixels(second, third), 20);
}
