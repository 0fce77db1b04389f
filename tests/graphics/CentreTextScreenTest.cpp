// The centre notice in a real window (on the display of the test run, under
// Xvfb with Mesa): its dark box lies over the picture at the interface's
// centre text place, the size of the text, and nowhere else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/StringUtils.h"
#include "engine/resources/ResourceSystem.h"
#include "graphics/GlApi.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/textures/TextureFiles.h"
#include "support/TestSupport.h"

namespace {
bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// Glyph cells of 10 x 16 over the whole image.
std::string fontText() {
    std::string text = "size 16\ncharIndexes\n{\n";
    for (int32_t c = 0; c < 256; ++c) appendFormat(text, "%d ", c);
    text += "\n}\ncharData\n{\n";
    for (int32_t r = 0; r < 256; ++r) text += "0 0 1 1 10 16\n";
    return text + "}\n";
}

std::string targaOf(int32_t side, int32_t bpp, uint8_t value, uint8_t alpha) {
    std::vector<uint8_t> pixels(size_t(side * side * bpp), value);
    if (bpp == 4)
        for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = alpha;
    const std::vector<char> bytes = encodeTga(side, side, bpp, pixels.data());
    return std::string(bytes.begin(), bytes.end());
}

// A white picture, the interface's black image, and one font whose glyphs
// are clear: what shows of a notice is its box.
std::string baseWithFont() {
    const std::string base = makeTempFolder("thornvale-centretext-");
    writeFileTree(base, {{"Assets/Database/database.dbl", "system.gdb 0\n"},
                         {"Assets/Database/system.gdb",
                          "GameSystem {\n    Version \"1.029\"\n"
                          "    TextureNameUIBlack Textures/black.tga\n"
                          "    TextureNameWhite Textures/white.tga\n"
                          "    FontNone plain\n    FontDefault plain\n"
                          "    FontSmallDefault plain\n}\n"},
                         {"Assets/Fonts/plain.fnt", fontText()},
                         {"Assets/Textures/Fonts/plain.tga", targaOf(8, 4, 255, 0)},
                         {"Assets/Textures/black.tga", targaOf(8, 3, 0, 255)},
                         {"Assets/Textures/white.tga", targaOf(8, 3, 255, 255)}});
    return base;
}

bool on() { return true; }

// Takes the hooks out again however the test ends.
struct HookReset {
    ~HookReset() {
        GraphicsSystem::frameHooks.drawInterface = nullptr;
        GraphicsSystem::frameHooks.drawDragObjectAndCursor = nullptr;
        GraphicsSystem::textEventHooks = GraphicsSystem::TextEventHooks{};
    }
};

std::vector<uint8_t> gShot;

// The back buffer as it stands, rows from the bottom, RGB.
void readBack() {
    const int32_t w = gGraphicsSystem->getWindowWidth(), h = gGraphicsSystem->getWindowHeight();
    gShot.assign(size_t(w) * size_t(h) * 3, 0);
    gl.pixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.readBuffer(GL_BACK);
    gl.readPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, gShot.data());
}
}  // namespace

TEST(CentreTextScreen, TheNoticeBoxDarkensItsTextsPlaceOnly) {
    if (!haveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run";
    unsetenv("THORNVALE_HEADLESS");
    SystemsEnvironment env(SystemsSetup{.base = baseWithFont(),
                                        .ownsBase = true,
                                        .console = true,
                                        .registerCommands = true,
                                        .colors = true,
                                        .database = true,
                                        .loadDatabase = true,
                                        .rows = {"names", "resources", "shaders", "graphics", "gameData"},
                                        .steps = {"resources", "shaders", "graphics"}});
    gResourceSystem->waitUntilLoaded();
    GraphicsSystem& g = *gGraphicsSystem;
    HookReset reset;
    GraphicsSystem::textEventHooks.drawUI = &on;
    GraphicsSystem::textEventHooks.connected = &on;
    g.textEventLayout.centerTextPosition = Vec2{320.0f, 200.0f};
    // The interface paints the picture white; the notice comes after it.
    GraphicsSystem::frameHooks.drawInterface = [](float) {
        const float white[3] = {1.0f, 1.0f, 1.0f};
        gGraphicsSystem->drawImage(gGraphicsSystem->standardHandle(0), 0.0f, 0.0f, 640.0f, 480.0f, white, 1.0f, true,
                                   false, false);
    };
    GraphicsSystem::frameHooks.drawDragObjectAndCursor = &readBack;
    auto frame = [&] {
        g.renderFrame(1.0f / 30.0f);
        gResourceSystem->waitUntilLoaded();
        g.renderFrame(1.0f / 30.0f);
        return gShot;
    };
    const std::vector<uint8_t> before = frame();
    const std::string text = "Centre of attention";
    g.showCenterText(text);
    const std::vector<uint8_t> after = frame();

    // The box: the text's size centred on the place, in window pixels.
    const TextSize size = g.measureText(text, g.fontOfClass(1));
    ASSERT_GT(size.width, 100.0f);
    const int32_t w = g.getWindowWidth(), h = g.getWindowHeight();
    const float sx = float(w) / 640.0f, sy = float(h) / 480.0f;
    const int32_t left = int32_t((320.0f - size.width / 2.0f) * sx), right = int32_t((320.0f + size.width / 2.0f) * sx);
    const int32_t top = int32_t((200.0f - size.height / 2.0f) * sy),
                  bottom = int32_t((200.0f + size.height / 2.0f) * sy);
    auto brightness = [&](const std::vector<uint8_t>& shot, int32_t x, int32_t yFromTop) {
        const size_t i = (size_t(h - 1 - yFromTop) * size_t(w) + size_t(x)) * 3;
        return shot[i] + shot[i + 1] + shot[i + 2];
    };
    int32_t darkInside = 0, inside = 0, changedOutside = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // A pixel's margin for the rounding at the edges.
            const bool in = x > left + 1 && x < right - 1 && y > top + 1 && y < bottom - 1;
            const bool near = x >= left - 1 && x <= right + 1 && y >= top - 1 && y <= bottom + 1;
            if (in) {
                ++inside;
                darkInside += brightness(after, x, y) < brightness(before, x, y) / 2;
            } else if (!near) {
                changedOutside += brightness(after, x, y) != brightness(before, x, y);
            }
        }
    EXPECT_GT(brightness(before, w / 2, int32_t(200.0f * sy)), 700) << "the picture is not white";
    EXPECT_EQ(darkInside, inside);
    EXPECT_EQ(changedOutside, 0);
}
