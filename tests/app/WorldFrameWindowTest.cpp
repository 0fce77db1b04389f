// Pictures of the world frame in a real 800 x 600 window under Xvfb, drawn
// from the graphics tests' scene: the ground covers the screen, the hero's
// light brightens the middle, and the marker tile lands where the view math
// puts it under both camera presets.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/XWindowTools.h"
#include "engine/console/UserVarSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/GroundSource.h"
#include "graphics/ViewMath.h"
#include "graphics/lighting/LightingSystem.h"
#include "support/FixtureScene.h"

namespace {
// The screenshot: the viewport less its top two rows and right two columns.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // rows from the top
    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
    // The mean of r + g + b over a square.
    double brightness(int left, int top, int side) const {
        double sum = 0.0;
        for (int y = top; y < top + side; ++y)
            for (int x = left; x < left + side; ++x) sum += double(at(x, y)[0]) + at(x, y)[1] + at(x, y)[2];
        return sum / double(side * side);
    }
};

bool readPng(const std::string& path, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

struct WindowScene {
    WindowScene() : scene(nullptr) { gUserVarSystem->setTextByName("r_screenshotType", "1"); }
    // Draws a frame and reads back its screenshot.
    bool picture(Picture& out) {
        gGraphicsSystem->renderFrame(0.016f);
        gResourceSystem->waitUntilLoaded();
        gGraphicsSystem->renderFrame(0.016f);
        gGraphicsSystem->takeScreenshot();
        const std::string name = gFileSystem->getFolder(WritableUser) + "/Screenshots/ss" +
                                 std::string(4 - std::to_string(shots).size(), '0') + std::to_string(shots) + ".png";
        ++shots;
        return readPng(name, out);
    }
    // The level-0 tile drawn with the marker ground.
    bool findMarker(int32_t& column, int32_t& row) const {
        for (row = 0; row < gGameData->levelTileHeight; ++row)
            for (column = 0; column < gGameData->levelTileWidth; ++column) {
                const Resource* shader =
                    gResourceSystem->getResourceIfPresent(gGroundSource->tileShader(0, column, row).index);
                if (shader && shader->name().find("sceneMarker") != std::string::npos) return true;
            }
        return false;
    }
    PrivateDisplay display;
    FixtureScene scene;
    int shots = 0;
};

bool haveXvfb() { return programOnPath("Xvfb"); }
}  // namespace

TEST(WorldFrameWindow, TheLitGroundCoversTheScreenAndTheHerosLightBrightensTheMiddle) {
    if (!haveXvfb()) GTEST_SKIP() << "needs Xvfb (tools/install-deps.sh)";
    WindowScene window;
    ASSERT_TRUE(window.display.ok());
    gLightingSystem->addLight(LightKind::Ambient, FixtureScene::lookAt, Vec3{0.2f, 0.2f, 0.2f}, 0.0f);
    gLightingSystem->addLight(LightKind::Normal, FixtureScene::lookAt, Vec3{1.0f, 1.0f, 1.0f}, 200.0f);
    Picture picture;
    ASSERT_TRUE(window.picture(picture));
    ASSERT_EQ(picture.width, 798);
    ASSERT_EQ(picture.height, 598);
    // The clear colour is black; unlit ground under the ambient light is not.
    size_t clear = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.at(x, y);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) ++clear;
        }
    EXPECT_LT(double(clear), 0.01 * double(picture.width) * double(picture.height)) << clear << " black pixels";
    // The window's middle (400, 300) is the picture's (400, 298).
    const double middle = picture.brightness(400 - 32, 298 - 32, 64);
    const double corner = picture.brightness(0, 0, 64);
    EXPECT_GT(middle, 2.0 * corner) << middle << " against " << corner;
}

TEST(WorldFrameWindow, TheMarkerTileSitsWhereTheViewMathPutsItUnderBothPresets) {
    if (!haveXvfb()) GTEST_SKIP() << "needs Xvfb (tools/install-deps.sh)";
    WindowScene window;
    ASSERT_TRUE(window.display.ok());
    int32_t column = 0, row = 0;
    ASSERT_TRUE(window.findMarker(column, row));
    const float tile = gGameData->tileSize;
    const Vec2 marker{(float(column) + 0.5f) * tile, (float(row) + 0.5f) * tile};
    // The camera follows a point off the marker, so that it sits away from
    // the middle of the screen.
    FixtureScene::lookAt = WorldPosition{0, marker.x - 150.0f, marker.y + 40.0f, true};
    gLightingSystem->addLight(LightKind::Ambient, FixtureScene::lookAt, Vec3{1.0f, 1.0f, 1.0f}, 0.0f);
    for (const char* overhead : {"0", "1"}) {
        gUserVarSystem->setTextByName("r_overheadView", overhead);
        Picture picture;
        ASSERT_TRUE(window.picture(picture));
        // Magenta: red and blue far above green; no other ground comes near.
        double sumX = 0.0, sumY = 0.0, count = 0.0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const uint8_t* p = picture.at(x, y);
                if (p[0] > 2 * p[1] + 60 && p[2] > 2 * p[1] + 60) {
                    sumX += x;
                    sumY += y;
                    count += 1.0;
                }
            }
        ASSERT_GT(count, 100.0) << overhead;
        const ViewParameters view = gGraphicsSystem->viewParameters(gGraphicsSystem->getZoom(false), false);
        const Vec2 flat =
            ViewMath::groundToScreen(Vec2{marker.x - FixtureScene::lookAt.x, marker.y - FixtureScene::lookAt.y}, view);
        // Interface units to window pixels (pixel centres), then to the
        // picture, which starts two rows down.
        const double expectedX = flat.x * 800.0 / 640.0 - 0.5, expectedY = flat.y * 600.0 / 480.0 - 0.5 - 2.0;
        EXPECT_NEAR(sumX / count, expectedX, 2.0) << "r_overheadView " << overhead;
        EXPECT_NEAR(sumY / count, expectedY, 2.0) << "r_overheadView " << overhead;
    }
}

TEST(WorldFrameWindow, TheGlowBrightensARingAroundABrightTileAndLeavesTheDarkCornersAlone) {
    if (!haveXvfb()) GTEST_SKIP() << "needs Xvfb (tools/install-deps.sh)";
    WindowScene window;
    ASSERT_TRUE(window.display.ok());
    int32_t column = 0, row = 0;
    ASSERT_TRUE(window.findMarker(column, row));
    const float tile = gGameData->tileSize;
    const WorldPosition marker{0, (float(column) + 0.5f) * tile, (float(row) + 0.5f) * tile, true};
    FixtureScene::lookAt = marker;
    // One strong light on the marker and none elsewhere: a bright tile on
    // dark ground.
    gLightingSystem->addLight(LightKind::Normal, marker, Vec3{1.0f, 1.0f, 1.0f}, tile);
    Picture plain, glowing;
    gUserVarSystem->setTextByName("r_bloom", "0");
    ASSERT_TRUE(window.picture(plain));
    gUserVarSystem->setTextByName("r_bloom", "1");
    ASSERT_TRUE(window.picture(glowing));
    ASSERT_EQ(plain.width, glowing.width);
    // The marker's bounds in the plain picture (magenta: red and blue far
    // above green).
    int left = plain.width, right = -1, top = plain.height, bottom = -1;
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x) {
            const uint8_t* p = plain.at(x, y);
            if (p[0] > 2 * p[1] + 60 && p[2] > 2 * p[1] + 60)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, left) << "no marker on screen";
    // The mean channel level over the ring 4 to 12 pixels out from it.
    auto ringLevel = [&](const Picture& picture) {
        double sum = 0.0, count = 0.0;
        for (int y = std::max(0, top - 12); y <= std::min(picture.height - 1, bottom + 12); ++y)
            for (int x = std::max(0, left - 12); x <= std::min(picture.width - 1, right + 12); ++x) {
                const int out = std::max(std::max(left - x, x - right), std::max(top - y, y - bottom));
                if (out < 4 || out > 12) continue;
                const uint8_t* p = picture.at(x, y);
                sum += (double(p[0]) + p[1] + p[2]) / 3.0;
                count += 1.0;
            }
        return sum / count;
    };
    EXPECT_GE(ringLevel(glowing) - ringLevel(plain), 10.0) << ringLevel(plain) << " -> " << ringLevel(glowing);
    const int far[4][2] = {
        {0, 0}, {glowing.width - 64, 0}, {0, glowing.height - 64}, {glowing.width - 64, glowing.height - 64}};
    // Both ways: far from the light the glow neither brightens nor darkens.
    for (const auto& corner : far)
        EXPECT_LE(std::abs(glowing.brightness(corner[0], corner[1], 64) / 3.0 -
                           plain.brightness(corner[0], corner[1], 64) / 3.0),
                  2.0)
            << "corner " << corner[0] << ", " << corner[1];
}
