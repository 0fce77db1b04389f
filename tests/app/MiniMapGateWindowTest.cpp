// The way out of town on the mini-map, in the real window under Xvfb, on the
// sample content with a new user's own settings: a new hero arriving in the
// town's middle finds the mark of the town's passage to the next level on
// its mini-map, drawn inside the mini-map's mask in the mark's colour, and
// the pointer held over it (moved by xdotool) shows where the passage leads.
// The game itself is started by the console's "start both", as a driver
// script does.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/SystemTable.h"
#include "app/WindowScript.h"
#include "app/XWindowTools.h"
#include "client/ClientSystem.h"
#include "client/MiniMap.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/core/WorldPosition.h"
#include "graphics/GraphicsSystem.h"
#include "ui/core/UISystem.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// The mini-map's mark of a level's edge opening.
constexpr int32_t kEdgeConnection = 3;

// The passage's mark on the mini-map: the nearest edge opening of the
// hero's own level; null when none is marked.
const WorldMapMarker* passageMarker(const WorldPosition& hero) {
    const WorldMapMarker* best = nullptr;
    float bestDistance = 0.0f;
    for (const WorldMapMarker& m : gMiniMap->markers()) {
        if (m.kind != kEdgeConnection || m.position.level != hero.level) continue;
        const Vec2 d = hero.offsetTo(m.position);
        const float distance = std::hypot(d.x, d.y);
        if (!best || distance < bestDistance) best = &m, bestDistance = distance;
    }
    return best;
}

struct Seen {
    WorldPosition hero;
    WorldPosition passage;
    std::string passageText;
    // The mark's point, in the 640 x 480 interface frame.
    Vec2 point;
    // The mini-map's mask, in the same frame.
    Vec2 maskAt, maskSize;
    int32_t zoom = 0;
    // The mark's pixels: how many near its point are in its colour.
    int markPixels = 0;
    std::string hoverText;
};
}  // namespace

TEST(MiniMapGateWindow, ANewHeroInTownSeesThePassagesMarkAndItsName) {
    if (!programOnPath("Xvfb") || !programOnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    DriverOptions options;
    options.baseFolder = kContent;
    options.window = true;
    options.script = {"start both 0 0"};
    options.frames = 100000000;
    enum class Step { Arrive, Look, Hover, Done } step = Step::Arrive;
    Seen seen;
    int drawn = 0, hoverCalls = 0;
    std::string failure;
    options.afterFrame = [&](int frame) {
        if (step == Step::Done) return;
        if (frame > 6000) {
            failure = "the run ended in its step " + std::to_string(int(step));
            gApp.running = false;
            return;
        }
        PlayerClient* hero = gClientSystem ? gClientSystem->hero.get() : nullptr;
        if (!hero || !gClientSystem->inGame || hero->position().level < 0 || !gMiniMap || !gMiniMap->valid()) return;
        const unsigned long window = xWindowOf(gGraphicsSystem->windowHandle());
        switch (step) {
            case Step::Arrive: {
                // The mark is looked for while the hero still stands where
                // it arrived.
                const WorldMapMarker* mark = passageMarker(hero->position());
                // The town is mapped as the hero arrives: the mark is there
                // from the mini-map's first pictures or not at all.
                if (!mark && ++drawn > 200) {
                    failure = "no mark of the town's passage on the mini-map";
                    gApp.running = false;
                    step = Step::Done;
                }
                if (!mark) return;
                drawn = 0;
                seen.hero = hero->position();
                seen.passage = mark->position;
                seen.passageText = mark->toolTip;
                seen.zoom = gMiniMap->zoom();
                xdotool("mousemove --window " + std::to_string(window) + " 5 5");
                step = Step::Look;
                return;
            }
            case Step::Look: {
                // A few frames with the pointer away from the mini-map.
                if (++drawn < 10) return;
                const WorldMapMarker* mark = passageMarker(hero->position());
                if (!mark) {
                    failure = "the passage's mark went away";
                    gApp.running = false;
                    step = Step::Done;
                    return;
                }
                seen.point = gMiniMap->markerScreenPosition(*mark);
                seen.maskAt = gUISystem->miniMapMaskPosition;
                seen.maskSize = gUISystem->miniMapMaskSize;
                int width = 0, height = 0;
                std::vector<uint8_t> rgb;
                if (!grabWindow(window, width, height, rgb)) return;
                const int cx = int(std::lround(seen.point.x * float(width) / 640.0f));
                const int cy = int(std::lround(seen.point.y * float(height) / 480.0f));
                for (int y = cy - 3; y <= cy + 3; ++y)
                    for (int x = cx - 3; x <= cx + 3; ++x) {
                        if (x < 0 || y < 0 || x >= width || y >= height) continue;
                        const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
                        if (p[0] > p[1] + 60 && p[2] > p[1] + 60) ++seen.markPixels;
                    }
                xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(cx) + " " +
                        std::to_string(cy));
                step = Step::Hover;
                return;
            }
            case Step::Hover: {
                std::string text;
                Vec2 position, size;
                float alpha = 0.0f;
                ++hoverCalls;
                if (gMiniMap->getToolTip(text, position, size, alpha)) seen.hoverText = text;
                if (seen.hoverText.empty() && hoverCalls < 600) return;
                step = Step::Done;
                gApp.running = false;
                return;
            }
            case Step::Done:
                return;
        }
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_EQ(seen.hero.level, 0) << "the hero arrives in town";
    // Where a new hero arrives, the passage lies beyond what the mini-map's
    // smallest reach (75 steps of 8) would mark.
    const Vec2 d = seen.hero.offsetTo(seen.passage);
    EXPECT_GT(std::max(std::abs(d.x), std::abs(d.y)), 75.0f * 8.0f)
        << "the hero stands at " << seen.hero.x << ", " << seen.hero.y;
    EXPECT_EQ(seen.zoom, 32) << "a new user's mini-map takes in the whole town";
    EXPECT_TRUE(seen.point.x >= seen.maskAt.x && seen.point.x <= seen.maskAt.x + seen.maskSize.x &&
                seen.point.y >= seen.maskAt.y && seen.point.y <= seen.maskAt.y + seen.maskSize.y)
        << "the mark at " << seen.point.x << ", " << seen.point.y << " lies inside the mini-map's mask";
    EXPECT_GT(seen.markPixels, 4) << "the mark is drawn at " << seen.point.x << ", " << seen.point.y;
    EXPECT_FALSE(seen.passageText.empty());
    EXPECT_EQ(seen.hoverText, seen.passageText) << "the pointer over the mark shows where the passage leads";
}
