// Interface-space drawing: the widescreen mapping, tiled images, the clock
// wipe, and text: codes, tabs, newlines, the larger font classes and the
// colours of the drawn glyphs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/HeadlessSystems.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/ShaderSystem.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "support/GlRecorder.h"
#include "support/GridFont.h"
#include "support/TestSupport.h"

namespace {
bool centres() { return true; }

// The interface centres itself while it lives.
struct Centring {
    Centring() { InputSystem::centresOnWideScreens = &centres; }
    ~Centring() { InputSystem::centresOnWideScreens = nullptr; }
};

// Graphics started headless over a base with fonts: entry 0 and 1 "Small"
// (glyphs 6 x 10), entry 2 "Wide" (9 x 10), entries 3 to 10 classes of
// their own sizes for the higher-resolution rule. Drawn as given unless a
// test turns r_higherResFonts on.
// A base folder whose database holds the game data's version.
std::string baseWithDatabase() {
    const std::string base = makeTempFolder("thornvale-text-");
    writeFileTree(base, {{"Assets/Database/database.dbl", "system.gdb 0\n"},
                         {"Assets/Database/system.gdb", "GameSystem {\n    Version \"1.029\"\n}\n"}});
    return base;
}

struct TextRig {
    explicit TextRig(int32_t screenHeight = 600)
        : env(SystemsSetup{.base = baseWithDatabase(),
                           .ownsBase = true,
                           .graphics = new HeadlessGraphicsSystem(),
                           .console = true,
                           .registerCommands = true,
                           .colors = true,
                           .database = true,
                           .loadDatabase = true,
                           .rows = {"resources", "shaders", "graphics", "gameData"},
                           .steps = {"shaders.register", "graphics.register"}}) {
        env.writeFile("Assets/Fonts/Small.fnt", gridFontText(10, 6));
        env.writeFile("Assets/Fonts/Wide.fnt", gridFontText(10, 9));
        // Entries 3 to 10; the standard classes are entries 3, 4, 8, 9, 10.
        const int32_t classes[] = {20, 24, 11, 11, 11, 32, 40, 48};
        gGameData->fontNames = {"Fonts/Small.fnt", "Fonts/Small.fnt", "Fonts/Wide.fnt"};
        for (int32_t i = 0; i < 8; ++i) {
            const std::string name = formatString("Fonts/Class%d.fnt", classes[i]);
            env.writeFile("Assets/" + name, gridFontText(classes[i], 5));
            gGameData->fontNames.push_back(name);
        }
        gUserVarSystem->setTextByName("r_height", std::to_string(screenHeight));
        gUserVarSystem->setTextByName("autoBuildTextures", "0");
        gUserVarSystem->setTextByName("r_higherResFonts", "0");
        gGraphicsSystem->initialize(nullptr);
        gResourceSystem->request("Fonts/Small.fnt", small);
        small.get();
    }
    SystemsEnvironment env;
    ResourceHandle small;
};
}  // namespace

TEST(Interface2D, WidescreenMappingOnAWideScreen) {
    SystemsEnvironment env(
        SystemsSetup{.graphics = new HeadlessGraphicsSystem(), .console = true, .rows = {"graphics"}});
    gGraphicsSystem->width = 1920;
    gGraphicsSystem->height = 1080;
    EXPECT_FLOAT_EQ(gGraphicsSystem->toClipX(0.0f), -1.0f);  // not centring: 640 units span the screen
    Centring centring;
    struct Case {
        float x, y, clipX, clipY;
    };
    const Case cases[] = {{320.0f, 240.0f, 0.0f, 0.0f},
                          {0.0f, 240.0f, -320.0f / 426.6667f, 0.0f},
                          {640.0f, 0.0f, 320.0f / 426.6667f, 1.0f},
                          {-106.6667f, 480.0f, -1.0f, -1.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(gGraphicsSystem->toClipX(c.x), c.clipX, 1e-4f) << c.x;
        EXPECT_NEAR(gGraphicsSystem->toClipY(c.y), c.clipY, 1e-4f) << c.y;
    }
    // A 4:3 screen stays as it is.
    gGraphicsSystem->width = 800;
    gGraphicsSystem->height = 600;
    EXPECT_FLOAT_EQ(gGraphicsSystem->toClipX(0.0f), -1.0f);
}

TEST(Interface2D, TiledCounts) {
    struct Case {
        float span;
        int32_t texture;
        bool toFit;
        float count;
    };
    const Case cases[] = {{100.0f, 64, false, 1.5625f}, {100.0f, 64, true, 1.0f}, {30.0f, 64, true, 1.0f},
                          {200.0f, 64, true, 3.0f},     {100.0f, 0, false, 0.0f}, {100.0f, 0, true, 0.0f}};
    for (const Case& c : cases) {
        float x = -1.0f, y = -1.0f;
        GraphicsSystem::tileCounts(c.span, c.span, c.texture, c.texture, c.toFit, x, y);
        EXPECT_FLOAT_EQ(x, c.count) << c.span << " " << c.texture << " " << c.toFit;
        EXPECT_FLOAT_EQ(y, c.count);
    }
}

TEST(Interface2D, ClockWipeAtAHalfCoversTheLeftHalf) {
    std::vector<Vec2> points;
    GraphicsSystem::clockWipeTriangles(100.0f, 50.0f, 40.0f, 20.0f, 0.5f, points);
    ASSERT_EQ(points.size() % 3, 0u);
    float area = 0.0f;
    for (size_t i = 0; i < points.size(); i += 3) {
        for (size_t k = 0; k < 3; ++k) EXPECT_LE(points[i + k].x, 120.0f + 1e-4f);
        const Vec2 a = points[i + 1] - points[i], b = points[i + 2] - points[i];
        area += std::abs(a.x * b.y - a.y * b.x) / 2.0f;
    }
    EXPECT_NEAR(area, 400.0f, 1e-3f);
    // Whole at 1, nothing at 0.
    points.clear();
    GraphicsSystem::clockWipeTriangles(0.0f, 0.0f, 10.0f, 10.0f, 0.0f, points);
    EXPECT_TRUE(points.empty());
    GraphicsSystem::clockWipeTriangles(0.0f, 0.0f, 10.0f, 10.0f, 1.0f, points);
    EXPECT_EQ(points.size(), 15u);
}

TEST(Text, MeasuringCodesTabsAndNewlines) {
    TextRig rig;
    struct Case {
        const char* text;
        float width, height;
    };
    const Case cases[] = {
        {"AB", 14.0f, 10.0f},
        {"^c001AB^c145C", 21.0f, 10.0f},  // colour codes take no room
        {"^f002AB", 20.0f, 10.0f},        // the wide font from here on
        {"A^l001^c001B", 14.0f, 10.0f},   // literal: the code is consumed
        {"A\tB", 45.0f, 10.0f},           // a tab: five spaces and one
        {"A\nBC", 14.0f, 20.0f},
        {"\n", 0.0f, 10.0f},      // an empty line: glyph 0's height
        {"AB^c0", 35.0f, 10.0f},  // a code cut short is text
        {"^x001", 35.0f, 10.0f},  // no such code letter
        {"", 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const TextSize size = gGraphicsSystem->measureText(c.text, rig.small);
        EXPECT_FLOAT_EQ(size.width, c.width) << c.text;
        EXPECT_FLOAT_EQ(size.height, c.height) << c.text;
    }
    EXPECT_FLOAT_EQ(gGraphicsSystem->measureText("AB", ResourceHandle()).width, 0.0f);
}

TEST(Text, GlyphColoursFollowTheCodes) {
    TextRig rig;
    GlRecorder recorder;
    const float given[3] = {0.0f, 0.0f, 1.0f};
    gGraphicsSystem->drawText("^c001A^c145B^c200C", rig.small, 10.0f, 20.0f, given, false, 1.0f);
    const ShaderBatchArrays& batch = gGraphicsSystem->batch();
    ASSERT_EQ(batch.vertexCount(), 12);
    auto colourAt = [&](int vertex) {
        const uint8_t* c = &batch.codeColors[size_t(vertex) * 4];
        return std::vector<int>{c[0], c[1], c[2], c[3]};
    };
    uint8_t red[4], blue[4], white[4];
    const Color one = gColorSystem->getColor(1), zero = gColorSystem->getColor(0);
    const float oneRgb[3] = {one.red, one.green, one.blue}, zeroRgb[3] = {zero.red, zero.green, zero.blue};
    colorBytes(oneRgb, 1.0f, red);
    colorBytes(given, 1.0f, blue);
    colorBytes(zeroRgb, 1.0f, white);
    EXPECT_EQ(colourAt(0), std::vector<int>(red, red + 4));
    EXPECT_EQ(colourAt(4), std::vector<int>(blue, blue + 4));
    EXPECT_EQ(colourAt(8), std::vector<int>(white, white + 4));  // 200 is no colour: entry 0
    // One draw for the run; the glyph's rows come upside down (1 - v).
    EXPECT_EQ(recorder.drawElements, 1);
    EXPECT_FLOAT_EQ(batch.texCoords[1], 0.75f);
    EXPECT_FLOAT_EQ(batch.texCoords[5], 0.5f);
    // The first glyph spans (10, 20)-(16, 30) of the interface space.
    EXPECT_FLOAT_EQ(batch.positions[0], gGraphicsSystem->toClipX(10.0f));
    EXPECT_FLOAT_EQ(batch.positions[7], gGraphicsSystem->toClipY(30.0f));
}

TEST(Text, TallScreensDrawSmallFontsWithALargerClassButKeepTheLayout) {
    TextRig rig(1080);
    gUserVarSystem->setTextByName("r_higherResFonts", "1");
    // 1080 x 16 / 480 = 36: the 32-pixel class.
    EXPECT_EQ(gGraphicsSystem->drawingFontFor(gGraphicsSystem->fontOfClass(1)).index,
              gGraphicsSystem->fontOfClass(4).index);
    EXPECT_EQ(gGraphicsSystem->drawingFontFor(gGraphicsSystem->fontOfClass(0)).index,
              gGraphicsSystem->fontOfClass(3).index);  // 27: the 24-pixel class
    EXPECT_EQ(gGraphicsSystem->drawingFontFor(gGraphicsSystem->fontOfClass(5)).index,
              gGraphicsSystem->fontOfClass(5).index);  // larger fonts draw as themselves
    GlRecorder recorder;
    const float white[3] = {1.0f, 1.0f, 1.0f};
    gGraphicsSystem->drawText("A", gGraphicsSystem->fontOfClass(1), 0.0f, 0.0f, white, false, 1.0f);
    // Laid out by the 16 font's glyph height (10), the 32 font's width
    // scaled to it: 5 x 10 / 32.
    const ShaderBatchArrays& batch = gGraphicsSystem->batch();
    ASSERT_EQ(batch.vertexCount(), 4);
    EXPECT_NEAR(batch.positions[3] - batch.positions[0], (5.0f * 10.0f / 32.0f) / 320.0f, 1e-5f);
    EXPECT_NEAR(batch.positions[1] - batch.positions[7], 10.0f / 240.0f, 1e-5f);
    gUserVarSystem->setTextByName("r_higherResFonts", "0");
    EXPECT_EQ(gGraphicsSystem->drawingFontFor(gGraphicsSystem->fontOfClass(1)).index,
              gGraphicsSystem->fontOfClass(1).index);
}
