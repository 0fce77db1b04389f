// Effects in a real window (under Xvfb with Mesa) over the fixture scene: a
// burning flame brightens the picture above its tag, a beam keeps its shape
// between changes and takes a new one at a change; the content's torch burns
// above its tag until its "off" clip, and the warrior's attack leaves a swipe
// between its hand and its blade tip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/DatabaseHash.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "graphics/GlApi.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/RenderQueue.h"
#include "graphics/effects/EffectSystem.h"
#include "graphics/lighting/LightingSystem.h"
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

// A window pixel, rows from the top.
struct Pixel {
    int32_t x, y;
};

// Where a world point shows in the window; false when it is off the view.
bool windowPixel(const WorldPosition3& p, Pixel& out) {
    Vec2 at;
    if (!gGraphicsSystem->projectToScreen(WorldPosition{p.level, p.x, p.y, true}, p.z, at)) return false;
    out = Pixel{int32_t(at.x * float(gGraphicsSystem->getWindowWidth()) / 640.0f),
                int32_t(at.y * float(gGraphicsSystem->getWindowHeight()) / 480.0f)};
    return true;
}

struct PixelBox {
    int32_t left, top, right, bottom;  // inclusive, rows from the top
};

// Pixels of a box that pass a test, the box clipped to the window.
int32_t countIn(const PixelBox& box, const std::function<bool(size_t)>& test) {
    const int32_t w = gGraphicsSystem->getWindowWidth(), h = gGraphicsSystem->getWindowHeight();
    int32_t n = 0;
    for (int32_t y = std::max(box.top, 0); y <= std::min(box.bottom, h - 1); ++y)
        for (int32_t x = std::max(box.left, 0); x <= std::min(box.right, w - 1); ++x)
            n += test((size_t(h - 1 - y) * size_t(w) + size_t(x)) * 3) ? 1 : 0;
    return n;
}

// Yellow to white: the flame's additive tongues saturate where they overlap,
// brighter than the torch's painted wood.
bool brightWarm(const std::vector<uint8_t>& shot, size_t i) {
    return shot[i] > 230 && shot[i + 1] > 160 && shot[i] >= shot[i + 2];
}

// A model of the content standing at the look-at point of the fixture scene,
// drawn in the frame's entity pass and posed at a frame of one of its clips;
// its tags are the model's points at that pose. The content's files are
// placed in the user's asset folder, which is searched before the scene's.
Anchor* gBody = nullptr;
ResourceHandle gBodyModel;

struct ContentModelWindow {
    ContentModelWindow(const char* modelPath, std::vector<std::string> files)
        : scene((unsetenv("THORNVALE_HEADLESS"), nullptr), 2, [files] {
              const std::filesystem::path from = std::filesystem::path(THORNVALE_SOURCE_DIR) / "content/Assets";
              const std::filesystem::path to = gFileSystem->getFolder(AssetUserWritable);
              for (const std::string& file : files) {
                  std::filesystem::create_directories((to / file).parent_path());
                  std::filesystem::copy_file(from / file, to / file, std::filesystem::copy_options::overwrite_existing);
              }
          }) {
        gEffectHost = &host;
        gResourceSystem->request(modelPath, gBodyModel);
        gResourceSystem->waitUntilLoaded();
        model = dynamic_cast<const ModelResource*>(gResourceSystem->getResourceIfPresent(gBodyModel.index));
        const WorldPosition at = FixtureScene::lookAt;
        body.at = WorldPosition3{at.level, at.x, at.y, 0.0f, true};
        body.model = model;
        body.orientation = rotationFromDirection(2);
        gBody = &body;
        GraphicsSystem::frameHooks.renderEntities = [] {
            gLightingSystem->addLight(LightKind::Ambient, FixtureScene::lookAt, Vec3{0.8f, 0.8f, 0.8f}, 0.0f);
            ModelQueueItem item;
            item.model = gBodyModel.index;
            item.animation = gBody->animation;
            item.animationTime = gBody->frame;
            item.position = gBody->at;
            item.rotation = gBody->orientation;
            item.scale = gBody->scale;
            item.fullBright = true;
            gGraphicsSystem->queueModel(item, nullptr);
        };
    }
    ~ContentModelWindow() {
        gEffectSystem->shutdown();
        gEffectHost = nullptr;
        GraphicsSystem::frameHooks.renderEntities = nullptr;
        GraphicsSystem::frameHooks.drawInterface = nullptr;
        gBody = nullptr;
        gBodyModel.release();
    }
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
    // The model's effect events of a clip that a trigger fires at a frame,
    // handled as an entity mirror handles them; the count handled.
    int32_t fire(int32_t trigger, int32_t frame, const std::function<bool(const AnimationEvent&)>& keep) {
        const ModelAnimation* clip = model->animation(body.animation);
        int32_t handled = 0;
        for (int32_t i = clip->nextEvent(-1, trigger, frame); i >= 0; i = clip->nextEvent(i, trigger, frame)) {
            const AnimationEvent& event = clip->clientEvents[size_t(i)];
            if (!keep(event)) continue;
            auto argument = [&](size_t k) { return k < event.arguments.size() ? event.arguments[k] : std::string(); };
            if (equalsNoCase(event.name, "startEffect"))
                gEffectSystem->startLoopingEffect(&body, argument(0), argument(1));
            else if (equalsNoCase(event.name, "stopEffect"))
                gEffectSystem->stopLoopingEffect(&body, argument(0), argument(1));
            else if (equalsNoCase(event.name, "startSwipe"))
                gEffectSystem->startSwipe(&body, argument(0), argument(1), argument(2), "");
            else if (equalsNoCase(event.name, "stopSwipe"))
                gEffectSystem->stopSwipe(&body, argument(0), argument(1), argument(2), "");
            else
                continue;
            ++handled;
        }
        return handled;
    }
    WorldPosition3 tag(const char* name) {
        WorldPosition3 where;
        Matrix3 rotation;
        host.tagTransform(&body, model->findPoint(name), where, rotation);
        return where;
    }
    FixtureScene scene;
    AnchorHost host;
    Anchor body;
    const ModelResource* model = nullptr;
};

bool anyEvent(const AnimationEvent&) { return true; }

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

TEST(EffectScreen, TheTorchBurnsAboveItsFlameTagUntilItsOffClip) {
    if (!haveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run";
    ContentModelWindow rig("Models/Props/torch.mdl",
                           {"Models/Props/torch.mdl", "Models/Rigs/Prop/prop.mds", "Models/Rigs/Prop/torch.mdm",
                            "Models/Rigs/Prop/torch.tag", "Models/Rigs/Prop/torch.skn", "Models/Rigs/Prop/idle.mda",
                            "Models/Rigs/Prop/off.mda", "Textures/Models/torch.tga", "Effects/torchFlame.eff",
                            "Shaders/effects.sdr", "Textures/Effects/flame1.tga", "Textures/Effects/flame2.tga",
                            "Textures/Effects/flame3.tga", "Textures/Effects/flame4.tga"});
    ASSERT_NE(rig.model, nullptr);
    rig.body.animation = rig.model->pickAnimation("idle");
    ASSERT_GE(rig.body.animation, 0);
    // The idle clip's first frame lights the flame.
    EXPECT_EQ(rig.fire(ModelAnimation::FrameReached, 0, anyEvent), 1);
    for (int i = 0; i < 20; ++i) {
        gEffectSystem->update(0.05f);
        rig.frame();
        gResourceSystem->waitUntilLoaded();
    }
    Pixel flame;
    ASSERT_TRUE(windowPixel(rig.tag("tag_flame"), flame));
    // The flame rises some 25 units in its 0.7 s: a box a little wider than it
    // and taller, from the tag up.
    const PixelBox above{flame.x - 40, flame.y - 120, flame.x + 40, flame.y};
    const std::vector<uint8_t> burning = rig.frame();
    const int32_t warmBurning = countIn(above, [&](size_t i) { return brightWarm(burning, i); });

    rig.body.animation = rig.model->pickAnimation("off");
    ASSERT_GE(rig.body.animation, 0);
    EXPECT_EQ(rig.fire(ModelAnimation::Started, -1, anyEvent), 1);
    for (int i = 0; i < 20; ++i) gEffectSystem->update(0.05f);
    const std::vector<uint8_t> stopped = rig.frame();
    const int32_t warmStopped = countIn(above, [&](size_t i) { return brightWarm(stopped, i); });
    EXPECT_GT(warmBurning, 20);
    EXPECT_EQ(warmStopped, 0);
}

TEST(EffectScreen, TheWarriorsAttackSwipesBetweenItsHandAndBladeTip) {
    if (!haveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run";
    ContentModelWindow rig(
        "Models/Heroes/warrior.mdl",
        {"Models/Heroes/warrior.mdl", "Models/Rigs/Biped/biped.mds", "Models/Rigs/Biped/warrior.mdm",
         "Models/Rigs/Biped/biped.tag", "Models/Rigs/Biped/warrior.skn", "Models/Rigs/Biped/attack.mda",
         "Textures/Models/warrior.tga", "Effects/swordSwipe.swp", "Textures/Effects/swipe.tga"});
    ASSERT_NE(rig.model, nullptr);
    rig.body.animation = rig.model->pickAnimation("attack");
    ASSERT_GE(rig.body.animation, 0);
    const ModelAnimation* attack = rig.model->animation(rig.body.animation);
    ASSERT_GE(attack->frameCount(), 10);
    const float step = 1.0f / attack->fps;
    for (int i = 0; i < 3; ++i) {
        rig.frame();
        gResourceSystem->waitUntilLoaded();
    }
    // The clip from its start, one frame a step: the shots of frames 4-9,
    // and the box the two tags sweep over those frames.
    struct Pass {
        std::vector<std::vector<uint8_t>> shots;
        PixelBox swept{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
        int32_t swipeEvents = 0;
    };
    auto play = [&](bool withSwipes) {
        Pass pass;
        for (int32_t f = 0; f <= 9; ++f) {
            rig.body.frame = float(f);
            pass.swipeEvents += rig.fire(ModelAnimation::FrameReached, f, [&](const AnimationEvent& e) {
                return withSwipes || !(equalsNoCase(e.name, "startSwipe") || equalsNoCase(e.name, "stopSwipe"));
            });
            gEffectSystem->update(step);
            std::vector<uint8_t> shot = rig.frame();
            if (f < 4) continue;
            pass.shots.push_back(std::move(shot));
            for (const char* tag : {"tag_weapon", "tag_bladeTip"}) {
                Pixel p;
                EXPECT_TRUE(windowPixel(rig.tag(tag), p));
                pass.swept = PixelBox{std::min(pass.swept.left, p.x - 4), std::min(pass.swept.top, p.y - 4),
                                      std::max(pass.swept.right, p.x + 4), std::max(pass.swept.bottom, p.y + 4)};
            }
        }
        // Let the swipe fade before the next pass.
        for (int i = 0; i < 20; ++i) gEffectSystem->update(step);
        return pass;
    };
    const Pass with = play(true);
    const Pass without = play(false);
    ASSERT_EQ(with.swipeEvents, 2);  // the clip's start and stop
    ASSERT_EQ(without.swipeEvents, 0);
    ASSERT_EQ(with.shots.size(), 6u);
    // Frame 4 holds the first pair only, which spans nothing yet; from
    // frame 5 the ribbon shows, and after the stop at 9 it fades.
    for (size_t k = 1; k < with.shots.size(); ++k) {
        const std::vector<uint8_t>&a = with.shots[k], &b = without.shots[k];
        const int32_t differing =
            countIn(with.swept, [&](size_t i) { return a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]; });
        EXPECT_GT(differing, 20) << "frame " << k + 4;
    }
}
