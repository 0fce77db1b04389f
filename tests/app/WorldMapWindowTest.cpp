// The world map on the sample pack in the real window under Xvfb: the hero
// of a single-player game walks a few tiles, the map key shows the map with
// the explored land round the hero in the middle of the screen and black
// far away, the hero's marker at the centre; an xdotool drag moves the
// picture by what the bars step; closing the map shows the world with the mini-map; a save and a
// load bring back the same map; the log stays clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/XWindowTools.h"
#include "client/ClientSystem.h"
#include "client/MiniMap.h"
#include "client/PlayerClient.h"
#include "client/WorldMap.h"
#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/StringUtils.h"
#include "graphics/GraphicsSystem.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIScrollBar.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

bool xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

struct Grab {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // The brightest channel of the pixel under an interface point.
    int at(float x, float y) const {
        const int px = std::clamp(int(x * float(width) / 640.0f), 0, width - 1);
        const int py = std::clamp(int(y * float(height) / 480.0f), 0, height - 1);
        const uint8_t* p = &rgb[(size_t(py) * size_t(width) + size_t(px)) * 3];
        return std::max({p[0], p[1], p[2]});
    }
    // The largest channel difference from another grab at an interface point.
    int differenceAt(const Grab& other, float x, float y) const {
        const int px = std::clamp(int(x * float(width) / 640.0f), 0, width - 1);
        const int py = std::clamp(int(y * float(height) / 480.0f), 0, height - 1);
        const size_t i = (size_t(py) * size_t(width) + size_t(px)) * 3;
        int most = 0;
        for (size_t k = 0; k < 3; ++k) most = std::max(most, std::abs(int(rgb[i + k]) - int(other.rgb[i + k])));
        return most;
    }
    // The brightest pixel of a square of the interface space.
    int brightest(float x, float y, float half) const {
        int most = 0;
        for (float dy = -half; dy <= half; dy += 1.0f)
            for (float dx = -half; dx <= half; dx += 1.0f) most = std::max(most, at(x + dx, y + dy));
        return most;
    }
};

// The mini-map's square on the interface, (4, 348) to (132, 476): how much
// the picture with the mini-map differs from the one without it inside the
// diamond, in the square's corners outside it, and in a square of plain
// world beside it; and how much the picture varies inside the diamond.
struct MaskRegions {
    double inside = 0.0, corners = 0.0, beside = 0.0;
    int insideRange = 0;
};
MaskRegions compareMask(const Grab& with, const Grab& without) {
    const float cx = 68.0f, cy = 412.0f;
    MaskRegions out;
    int insideCount = 0, cornerCount = 0, besideCount = 0, darkest = 255, brightest = 0;
    for (float dy = -60.0f; dy <= 60.0f; dy += 2.0f)
        for (float dx = -60.0f; dx <= 60.0f; dx += 2.0f) {
            const float d = std::fabs(dx) + std::fabs(dy);
            if (d <= 44.0f) {
                out.inside += with.differenceAt(without, cx + dx, cy + dy);
                ++insideCount;
                const int b = with.at(cx + dx, cy + dy);
                darkest = std::min(darkest, b);
                brightest = std::max(brightest, b);
            } else if (d >= 84.0f) {
                out.corners += with.differenceAt(without, cx + dx, cy + dy);
                ++cornerCount;
            }
            out.beside += with.differenceAt(without, cx + 200.0f + dx, cy + dy);
            ++besideCount;
        }
    out.inside /= std::max(insideCount, 1);
    out.corners /= std::max(cornerCount, 1);
    out.beside /= std::max(besideCount, 1);
    out.insideRange = brightest - darkest;
    return out;
}

Vec2 heroMarker() {
    const WorldMapMarker& m = gWorldMap->markers().front();
    return gWorldMap->levelToWorld(m.position.level, Vec2{m.position.x, m.position.y}, false, true);
}

UIScrollBar* mapBar(bool vertical) {
    return dynamic_cast<UIScrollBar*>(
        gUISystem->findWidget(vertical ? "WorldMap::VerticalScrollBar" : "WorldMap::HorizontalScrollBar"));
}

// Where the hero's marker should land after a drag of (dx, dy) in the game's
// 640 x 480 frame:
// the pointer's travel over 2.15 moves each bar by whole items of its own
// size, the vertical bar counting from the bottom, and an item is 4 map units
// along each diagonal of the isometric map.
Vec2 markerAfterDrag(const Vec2& before, int32_t dx, int32_t dy, const int32_t (&bars)[2][3]) {
    int32_t moved[2];
    for (int i = 0; i < 2; ++i) {
        const UIScrollBar* bar = mapBar(i == 1);
        const float d = float(-(i == 1 ? dy : dx)) / 2.15f;
        const int32_t items = int32_t(std::trunc(d / bar->pixelsPerItem));
        moved[i] = std::clamp(bars[i][0] + items, 0, bars[i][1] - 1) - bars[i][0];
    }
    const float h = float(moved[0]), v = float(-moved[1]);
    const WorldPosition at = gClientSystem->getPlayerPosition();
    const Vec2 from = gClientSystem->worldToScreen(at, false, false);
    const Vec2 to = gClientSystem->worldToScreen(
        WorldPosition{at.level, at.x - 4.0f * h + 4.0f * v, at.y - 4.0f * h - 4.0f * v, true}, false, false);
    return Vec2{before.x + to.x - from.x, before.y + to.y - from.y};
}
}  // namespace

TEST(WorldMapWindow, ExploredMapShownDraggedClosedAndKept) {
    if (!programOnPath("Xvfb") || !programOnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    DriverOptions options;
    options.baseFolder = kContent;
    options.window = true;
    options.frames = 100000000;
    int placedAt = -1, step = 0;
    Grab shown, closed, bare;
    Vec2 markerBefore, markerAfter, markerExpected{-1000.0f, -1000.0f};
    int32_t dragX = 0, dragY = 0;
    int32_t bars[2][3] = {};  // position, items, found: horizontal then vertical
    bool dragged = false, captureFreed = false, mapOpened = false, miniMapPainted = false;
    std::vector<uint8_t> savedPixels, loadedPixels;
    std::thread mouse;
    options.afterFrame = [&](int frame) {
        if (frame > 3000) gApp.running = false;
        if (frame == 0) gCommandSystem->executeLine("start both 0 0", true);
        PlayerClient* hero = gClientSystem ? gClientSystem->hero.get() : nullptr;
        if (!hero || !gClientSystem->inGame || hero->position().level < 0 || !gWorldMap) return;
        if (placedAt < 0) placedAt = frame;
        const int t = frame - placedAt;
        const unsigned long window = xWindowOf(gGraphicsSystem->windowHandle());
        // A walk of three tiles to the right, a tile a second.
        if (t == 10 || t == 30 || t == 50) {
            const WorldPosition at = hero->position();
            gCommandSystem->executeLine(formatString("warp %d %.1f %.1f", at.level, double(at.x + 64.0f), double(at.y)),
                                        true);
        } else if (t == 80) {
            xdotool("mousemove --window " + std::to_string(window) + " 10 10");
            gUserVarSystem->setTextByName("drawWorldMap", "1");
        } else if (t == 110) {
            mapOpened = gWorldMap->isShown();
            grabWindow(window, shown.width, shown.height, shown.rgb);
            markerBefore = heroMarker();
            for (int i = 0; i < 2; ++i) {
                const UIScrollBar* bar = mapBar(i == 1);
                if (bar) bars[i][0] = bar->scrollPosition, bars[i][1] = bar->itemCount, bars[i][2] = 1;
            }
            const int cx = shown.width / 2, cy = shown.height / 2;
            dragX = -cx / 2;
            dragY = cy / 2;
            mouse = std::thread([=] {
                // The pointer first, the press once the window has it.
                xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(cx) + " " +
                        std::to_string(cy));
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                xdotool("mousedown 1");
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(cx + dragX) + " " +
                        std::to_string(cy + dragY));
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
                xdotool("mouseup 1");
            });
        } else if (t > 110 && step == 0 && gWorldMap->isDragging()) {
            step = 1;
            dragged = true;
        } else if (step == 1 && !gWorldMap->isDragging()) {
            step = 2;
            mouse.join();
            markerAfter = heroMarker();
            if (bars[0][2] && bars[1][2]) {
                // The game reads the pointer in a 640 x 480 frame over the window.
                auto frame = [](int32_t p, int32_t size, float span) {
                    return int32_t(std::floor(float(p) / float(size) * span + 0.5f));
                };
                const int32_t cx = shown.width / 2, cy = shown.height / 2;
                markerExpected = markerAfterDrag(
                    markerBefore, frame(cx + dragX, shown.width, 640.0f) - frame(cx, shown.width, 640.0f),
                    frame(cy + dragY, shown.height, 480.0f) - frame(cy, shown.height, 480.0f), bars);
            }
            captureFreed = true;
            gUserVarSystem->setTextByName("drawWorldMap", "0");
        } else if (step >= 2 && step < 40) {
            ++step;  // the world frames with the mini-map
        } else if (step == 40) {
            step = 41;
            grabWindow(window, closed.width, closed.height, closed.rgb);
            miniMapPainted = gMiniMap && gMiniMap->repaints() > 0 && gMiniMap->valid();
            gUserVarSystem->setTextByName("miniMapOn", "0");
        } else if (step >= 41 && step < 50) {
            ++step;  // the same world without it
        } else if (step == 50) {
            step = 51;
            grabWindow(window, bare.width, bare.height, bare.rgb);
            gUserVarSystem->setTextByName("miniMapOn", "1");
            const std::string name = hero->name();
            gClientSystem->saveGame(false);
            const uint8_t* p = gWorldMap->getLevelPixels(hero->position().level, false);
            if (p) savedPixels.assign(p, p + size_t(gWorldMap->mapSize() * gWorldMap->mapSize() * 4));
            gWorldMap->reset(gWorldMap->adventure(), gWorldMap->identity());
            gWorldMap->load(name);
            p = gWorldMap->getLevelPixels(hero->position().level, false);
            if (p) loadedPixels.assign(p, p + size_t(gWorldMap->mapSize() * gWorldMap->mapSize() * 4));
            gApp.running = false;
        }
    };
    const DriverResult result = runDriver(options);
    if (mouse.joinable()) mouse.join();
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_GE(placedAt, 0) << "the hero joined";
    EXPECT_TRUE(mapOpened);
    ASSERT_FALSE(shown.rgb.empty());
    EXPECT_GT(shown.brightest(320.0f, 240.0f, 12.0f), 20) << "the explored land round the hero";
    // Away from the menu's bars and buttons and the covenant key.
    EXPECT_LT(shown.brightest(40.0f, 420.0f, 3.0f), 8) << "far away is unexplored";
    EXPECT_LT(shown.brightest(590.0f, 60.0f, 3.0f), 8) << "far away is unexplored";
    // The bars scroll in steps of 4 map units: the centring is good to a step.
    EXPECT_NEAR(markerBefore.x, 320.0f, 6.0f) << "the hero's marker at the centre";
    EXPECT_NEAR(markerBefore.y, 240.0f, 6.0f);
    EXPECT_TRUE(dragged);
    EXPECT_TRUE(captureFreed);
    EXPECT_GT(std::hypot(markerAfter.x - markerBefore.x, markerAfter.y - markerBefore.y), 10.0f)
        << "the drag moved the picture";
    EXPECT_NEAR(markerAfter.x, markerExpected.x, 2.0f) << "by the drag's offset";
    EXPECT_NEAR(markerAfter.y, markerExpected.y, 2.0f) << "by the drag's offset";
    EXPECT_TRUE(miniMapPainted);
    ASSERT_FALSE(closed.rgb.empty());
    ASSERT_EQ(bare.rgb.size(), closed.rgb.size());
    // The world itself may move a little between the grabs (the hero's
    // idle, the weather): the plain square beside gives that measure.
    const MaskRegions mask = compareMask(closed, bare);
    EXPECT_GT(mask.inside, mask.beside + 8.0) << "the mini-map shows inside the diamond";
    EXPECT_LT(mask.corners, mask.beside + 2.0) << "the square's corners outside the diamond are the world's";
    EXPECT_GT(mask.insideRange, 20) << "the mini-map's picture varies";
    EXPECT_FALSE(savedPixels.empty());
    EXPECT_EQ(loadedPixels, savedPixels);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(log.find("rror"), std::string::npos) << log;
    EXPECT_EQ(log.find("World map file"), std::string::npos) << log;
}
