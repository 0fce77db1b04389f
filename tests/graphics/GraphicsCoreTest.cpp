// The graphics core without a window: the standard handles and their
// lookups, the zoom limits, the frame settings, the display-mode commands,
// the loading screen and the world-free frame through the recording table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/HeadlessSystems.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/data/NameTable.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/ShaderSystem.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "support/GlRecorder.h"
#include "support/TestSupport.h"

namespace {
// Each key doubles as the file name of its texture: TextureNameWhite is given
// Textures/TextureNameWhite.tga. A handle's name therefore tells which key it was filled from, and
// two swapped keys show up in the lookups.
const char* const kTextureKeys[] = {"TextureNameUIBlack",
                                    "TextureNameWhite",
                                    "TextureNameCircle",
                                    "TextureNameX",
                                    "TextureNamePlus",
                                    "TextureNameMinus",
                                    "TextureNameMissingTile",
                                    "TextureNameEmptyTile",
                                    "TextureNameGradiantWhite",
                                    "TextureNameShadow",
                                    "TextureNameProjectedShadow",
                                    "TextureNameOutlineCyan",
                                    "TextureNameOutlineGreen",
                                    "TextureNameOutlineWhite",
                                    "TextureNameOutlineOrange",
                                    "TextureNameOutlineBlue",
                                    "TextureNameOutlineRed",
                                    "TextureNameEffectGlowSet",
                                    "TextureNameEffectGlowUnique",
                                    "TextureNameEffectGlowArtifact",
                                    "TextureNameEffectGlowLegendary"};

// A base whose GameSystem entry names a texture per key (its own name) and,
// when asked, a loading screen.
std::string baseWith(bool loadingScreen) {
    // Each call makes a folder of its own. The callers pass it on with ownsBase set, so they do
    // not remove it themselves.
    const std::string base = makeTempFolder("thornvale-core-");
    std::string entry = "GameSystem {\n    Version \"1.029\"\n    TileSize 64\n";
    for (const char* key : kTextureKeys) entry += std::string("    ") + key + " Textures/" + key + ".tga\n";
    entry +=
        loadingScreen ? "    TextureNameLoadingScreen Textures/loading.tga\n" : "    TextureNameLoadingScreen \"\"\n";
    // The entry's closing brace is added only here, so a further key has to be appended to the
    // entry before this call. The .dbl file lists the .gdb file that holds the entry. No image is
    // written, only the names of images.
    writeFileTree(base,
                  {{"Assets/Database/database.dbl", "system.gdb 0\n"}, {"Assets/Database/system.gdb", entry + "}\n"}});
    return base;
}

// The set-up shared by most tests here: a headless graphics system with the console, the commands
// and the small database loaded. The global systems are used through it, so a test makes its rig
// before it touches them.
struct CoreRig {
    explicit CoreRig(bool loadingScreen = true)
        : env(SystemsSetup{.base = baseWith(loadingScreen),
                           .ownsBase = true,
                           .graphics = new HeadlessGraphicsSystem(),
                           .console = true,
                           .registerCommands = true,
                           .registerConsoleCommands = true,
                           .database = true,
                           .loadDatabase = true,
                           .rows = {"resources", "shaders", "graphics", "gameData"},
                           .steps = {"shaders.register", "graphics.register"}}) {
        // Switched off before initialize, so that the loads started from there on already find it
        // off; the textures named in the base have no files.
        gUserVarSystem->setTextByName("autoBuildTextures", "0");
        gGraphicsSystem->initialize(nullptr);
        // Start-up loads end here. A GlRecorder made after the rig thus sees only the calls of the
        // test itself.
        gResourceSystem->waitUntilLoaded();
    }
    void set(const char* name, const char* value) { gUserVarSystem->setTextByName(name, value); }
    std::string text(const char* name) { return gUserVarSystem->textByName(name); }
    SystemsEnvironment env;
};
}  // namespace

TEST(GraphicsCore, StandardHandlesAndTheirLookups) {
    CoreRig rig;
    struct Case {
        int32_t index;
        const char* name;
    };
    // The indexes are fixed positions with gaps between those listed. Although the database names
    // .tga files, the handles are expected under the same path with .sdr, as shaders.
    const Case standard[] = {{0, "Textures/TextureNameWhite.sdr"},      {1, "Textures/TextureNameUIBlack.sdr"},
                             {4, "Textures/TextureNameCircle.sdr"},     {5, "Textures/TextureNameShadow.sdr"},
                             {6, "Textures/TextureNameX.sdr"},          {9, "Textures/TextureNameMissingTile.sdr"},
                             {10, "Textures/TextureNameEmptyTile.sdr"}, {11, "Textures/TextureNameGradiantWhite.sdr"}};
    for (const Case& c : standard) EXPECT_EQ(gGraphicsSystem->standardHandle(c.index).name(), c.name) << c.index;
    // The struct is reused with only the varying end of the name. Index 0 expects the white
    // outline just as 4 does.
    const Case outlines[] = {{1, "Red"},  {2, "Green"}, {3, "Blue"}, {6, "Orange"},
                             {8, "Cyan"}, {4, "White"}, {0, "White"}};
    for (const Case& c : outlines)
        EXPECT_EQ(gGraphicsSystem->outlineShader(c.index).name(),
                  std::string("Textures/TextureNameOutline") + c.name + ".sdr");
    const Case glows[] = {{5, "Set"}, {6, "Unique"}, {7, "Artifact"}, {8, "Legendary"}};
    for (const Case& c : glows)
        EXPECT_EQ(gGraphicsSystem->glowShader(c.index).name(),
                  std::string("Textures/TextureNameEffectGlow") + c.name + ".sdr");
    // Index 2 is not among the glows above; it is expected to share the handle of the white
    // outline, compared by index and not by name.
    EXPECT_EQ(gGraphicsSystem->glowShader(2).index, gGraphicsSystem->outlineShader(4).index);
    // 1.1 x the half diagonal of a 64-unit tile.
    EXPECT_NEAR(gGraphicsSystem->tileCullRadius, 1.1f * 45.254834f, 1e-3f);
    EXPECT_EQ(gTextOrientationTable.indexOfSilent("CenterRight"), 3);
}

TEST(GraphicsCore, ZoomLimitsShadowsAndTheDisplayCommands) {
    CoreRig rig;
    rig.set("zoomMin", "0.05");
    rig.set("zoomMax", "5");
    // The limits set above are out of range themselves. After this call zoomMin has gone from 0.05
    // up to 0.1 and zoomMax from 5 down to 3, and the zoom of 4 is held to that new maximum.
    gGraphicsSystem->setZoom(4.0f);
    EXPECT_EQ(rig.text("zoomMin"), "0.1");
    EXPECT_EQ(rig.text("zoomMax"), "3");
    EXPECT_FLOAT_EQ(gGraphicsSystem->getZoom(false), 3.0f);
    // The zoom stands at the upper end of 0.1 to 3, so the fraction is (3 - 0.1) / (3 - 0.1) = 1.
    EXPECT_FLOAT_EQ(gGraphicsSystem->zoomFraction(), 1.0f);
    // Writing the variable goes around setZoom, so it keeps the 9. getZoom(true) gives that raw
    // value, while getZoom(false) still holds it to the maximum of 3.
    rig.set("zoom", "9");
    EXPECT_FLOAT_EQ(gGraphicsSystem->getZoom(true), 9.0f);
    EXPECT_FLOAT_EQ(gGraphicsSystem->getZoom(false), 3.0f);
    // Both limits are now 0.1 and the range has no width. The fraction has to come out as 0 and
    // not as the result of a division by zero, even with 9 still in the variable.
    rig.set("zoomMax", "0.1");
    EXPECT_FLOAT_EQ(gGraphicsSystem->zoomFraction(), 0.0f);

    // Values outside 0 to 4 go to the nearer end, 7 to 4 and -1 to 0, while 2 passes unchanged.
    // The mode is read after applyFrameSettings, which takes it from the variable.
    for (const auto& [value, mode] : {std::pair{"7", 4}, std::pair{"-1", 0}, std::pair{"2", 2}}) {
        rig.set("r_shadows", value);
        gGraphicsSystem->applyFrameSettings();
        EXPECT_EQ(gGraphicsSystem->shadowMode, mode) << value;
    }
    // Two modes share the greatest width of 1280, so the height has to decide. The expected one is
    // in the middle, where taking the first or the last entry would miss it.
    gGraphicsSystem->displayModes = {{32, 1280, 720, 60}, {32, 1280, 1024, 60}, {32, 1024, 768, 60}};
    // The expected 8 is the second value of the middle pair. Choosing by the first value would
    // take the last pair and give 4.
    gGraphicsSystem->multisampleFormats = {{3, 2}, {4, 8}, {5, 4}};
    gCommandSystem->executeLine("setHighestResolution", false);
    gCommandSystem->executeLine("setHighestAntiAliasingMode", false);
    EXPECT_EQ(rig.text("r_width"), "1280");
    EXPECT_EQ(rig.text("r_height"), "1024");
    EXPECT_EQ(rig.text("r_antiAliasingSamples"), "8");
}

TEST(GraphicsCore, TheLoadingScreenHoldsTheFrameWhileCursorSevenIsSet) {
    CoreRig rig;
    GlRecorder recorder;
    gGraphicsSystem->drawLoadingScreen();
    EXPECT_TRUE(gGraphicsSystem->loadingScreenShown());
    EXPECT_EQ(recorder.drawElements, 1);
    auto* headless = static_cast<HeadlessGraphicsSystem*>(gGraphicsSystem);
    // Read after the loading screen is drawn, so the comparisons below count only what renderFrame
    // presents.
    const int presented = headless->framesPresented;
    gGraphicsSystem->setCursor(7);
    recorder.reset();
    // With the loading screen up and cursor 7 set, renderFrame returns without a single GL call
    // and without presenting, which leaves the loading screen as the last picture.
    gGraphicsSystem->renderFrame(0.016f);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(headless->framesPresented, presented);
    // Another cursor: frames draw again and the flag clears.
    gGraphicsSystem->setCursor(1);
    gGraphicsSystem->renderFrame(0.016f);
    EXPECT_FALSE(gGraphicsSystem->loadingScreenShown());
    EXPECT_EQ(headless->framesPresented, presented + 1);
    // The recorder was last reset before the held frame. That frame added no calls, so the one
    // clear belongs to the frame just drawn.
    EXPECT_EQ(recorder.count("clear"), 1);
}

TEST(GraphicsCore, WithoutALoadingScreenNothingDraws) {
    CoreRig rig(false);
    GlRecorder recorder;
    gGraphicsSystem->drawLoadingScreen();
    // The flag has to stay off when nothing was drawn: together with cursor 7 it holds frames
    // back, as the test before this one shows.
    EXPECT_FALSE(gGraphicsSystem->loadingScreenShown());
    EXPECT_TRUE(recorder.calls.empty());
}

TEST(GraphicsCore, TheFrameDrawsTheOpenConsoleAndTheFrameRate) {
    CoreRig rig;
    GlRecorder recorder;
    rig.set("fps", "1");
    gGraphicsSystem->renderFrame(0.02f);
    const int withRate = recorder.drawElements;
    EXPECT_EQ(withRate, 0);  // no font in this base: the rate line draws nothing
    gDebugSystem->setOpen(true);
    // Clears the counts of the frame-rate frame, so that what follows is the open console's
    // drawing alone.
    recorder.reset();
    gGraphicsSystem->renderFrame(0.02f);
    // The background and the scroll position: images of the standard set.
    EXPECT_GE(recorder.drawElements, 1);
    EXPECT_EQ(recorder.count("ortho"), 1);
    gDebugSystem->setOpen(false);
}

TEST(GraphicsCore, AWorldFreeFrameLikeTheOneShownIsNotDrawnAgain) {
    CoreRig rig;
    GlRecorder recorder;
    auto* headless = static_cast<HeadlessGraphicsSystem*>(gGraphicsSystem);
    // The open console gives the frame something to draw without a world.
    gDebugSystem->setOpen(true);
    // The console's images load after its first frame; a texture made
    // since the last frame shown has the next one drawn.
    gGraphicsSystem->renderFrame(0.02f);
    gResourceSystem->waitUntilLoaded();
    recorder.reset();
    // This is the reference frame. It is drawn with the images loaded, and its count of draws is
    // compared with the forced redraw further down.
    gGraphicsSystem->renderFrame(0.02f);
    const int presented = headless->framesPresented;
    const int drawn = recorder.drawElements;
    EXPECT_GE(drawn, 1);
    recorder.reset();
    // The same state renders the same frame, so it is neither presented nor sent to GL; even the
    // clear is left out.
    gGraphicsSystem->renderFrame(0.02f);
    EXPECT_EQ(headless->framesPresented, presented);
    EXPECT_EQ(recorder.drawElements, 0);
    EXPECT_TRUE(recorder.calls.empty());
    // A window exposed again is drawn whatever the frame holds.
    gGraphicsSystem->redrawNextFrame();
    gGraphicsSystem->renderFrame(0.02f);
    EXPECT_EQ(headless->framesPresented, presented + 1);
    // No reset is needed before this: the skipped frame left the recorder empty, so the total is
    // that of one full redraw and must match the reference frame.
    EXPECT_EQ(recorder.drawElements, drawn);
    // Something else on screen: the console closed.
    gDebugSystem->setOpen(false);
    gGraphicsSystem->renderFrame(0.02f);
    EXPECT_EQ(headless->framesPresented, presented + 2);
}

// The context is bound only for a frame that is drawn: one like the frame
// on screen leaves it alone, and every frame ends with it let go.
TEST(GraphicsCore, OnlyAWorldFreeFrameThatIsDrawnBindsTheContext) {
    CoreRig rig;
    GlRecorder recorder;
    auto* headless = static_cast<HeadlessGraphicsSystem*>(gGraphicsSystem);
    gDebugSystem->setOpen(true);
    gGraphicsSystem->renderFrame(0.02f);
    gResourceSystem->waitUntilLoaded();
    // The first frame starts the image loads and this one shows their result. Only from here on
    // are the frames alike, so the count of binds is read after it.
    gGraphicsSystem->renderFrame(0.02f);
    const int binds = headless->binds;
    for (int i = 0; i < 3; ++i) gGraphicsSystem->renderFrame(0.02f);
    EXPECT_EQ(headless->binds, binds);
    // Compared as totals since the start: a frame that returned early with the context still bound
    // would leave unbinds one short.
    EXPECT_EQ(headless->unbinds, headless->binds);
    gGraphicsSystem->redrawNextFrame();
    const int presented = headless->framesPresented;
    gGraphicsSystem->renderFrame(0.02f);
    EXPECT_EQ(headless->framesPresented, presented + 1);
    EXPECT_EQ(headless->binds, binds + 1);
    EXPECT_EQ(headless->unbinds, headless->binds);
    // A call that cannot wait binds it in the middle of a held frame.
    GraphicsSystem::frameHooks.drawInterface = [](float) {
        auto* graphics = static_cast<HeadlessGraphicsSystem*>(gGraphicsSystem);
        const int before = graphics->binds;
        // The caller needs the answer at once, so the call cannot be held back for a later replay.
        // The context has to be bound within this very call, which is why the count is compared
        // right around it.
        gl.getError();
        EXPECT_EQ(graphics->binds, before + 1);
    };
    gGraphicsSystem->renderFrame(0.02f);
    // frameHooks is static and would carry the hook into later tests, so it is taken out straight
    // after the one frame that needs it.
    GraphicsSystem::frameHooks.drawInterface = nullptr;
    // One bind for the forced redraw and one for the frame with the query. The bind made in the
    // middle of that frame serves the rest of it and is not repeated at its end.
    EXPECT_EQ(headless->binds, binds + 2);
    EXPECT_EQ(headless->unbinds, headless->binds);
    gDebugSystem->setOpen(false);
}

namespace {
// The using-declaration makes setTextureFilter callable from the test; the class changes no
// behaviour.
class FilterGraphics : public HeadlessGraphicsSystem {
public:
    using GraphicsSystem::setTextureFilter;
};
}  // namespace

// A texture uploaded with one level is incomplete under a mipmapped filter,
// and GL draws such a texture as none: it keeps the filter of its one level,
// wherever it is bound again.
TEST(GraphicsCore, ATextureOfOneLevelIsNeverGivenAMipmappedFilter) {
    // Made before the environment, unlike in the other tests, so the start-up calls go through it
    // as well. The environment is also destroyed first, while the recorder still exists.
    GlRecorder recorder;
    // CoreRig creates a plain HeadlessGraphicsSystem. The cast to FilterGraphics below is valid
    // only for an object of that class, so the same set-up is written out here.
    SystemsEnvironment env(SystemsSetup{.base = baseWith(false),
                                        .ownsBase = true,
                                        .graphics = new FilterGraphics(),
                                        .console = true,
                                        .registerCommands = true,
                                        .database = true,
                                        .loadDatabase = true,
                                        .rows = {"resources", "shaders", "graphics", "gameData"},
                                        .steps = {"shaders.register", "graphics.register"}});
    gUserVarSystem->setTextByName("autoBuildTextures", "0");
    gGraphicsSystem->initialize(nullptr);
    gResourceSystem->waitUntilLoaded();
    auto& graphics = static_cast<FilterGraphics&>(*gGraphicsSystem);
    // Levels of 4 x 4, 2 x 2 and 1 x 1 make 21 pixels of 4 bytes, 84 in all. The upload of three
    // levels needs the whole chain, that of one level only the first 64 bytes.
    const std::vector<uint8_t> pixels((16 + 4 + 1) * 4, 128);  // a 4 x 4 chain
    const GLuint one = GLuint(graphics.uploadTexture(pixels.data(), 4, 4, GL_RGBA, 1));
    const GLuint three = GLuint(graphics.uploadTexture(pixels.data(), 4, 4, GL_RGBA, 3));
    struct Case {
        GLuint texture;
        GLenum asked, set;
    };
    // With one level, the part of the filter that works between levels is dropped and the part
    // within a level is kept: LINEAR_MIPMAP_* becomes LINEAR and NEAREST_MIPMAP_* becomes NEAREST.
    // A plain filter, or a texture with three levels, gets what was asked.
    const Case cases[] = {
        {one, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
        {one, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
        {one, GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST},
        {one, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
        {one, GL_LINEAR, GL_LINEAR},
        {three, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST},
        {three, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
    };
    for (const Case& c : cases) {
        // The other texture bound in between: what is known of each stays.
        graphics.bindTexture(c.texture == one ? three : one);
        graphics.bindTexture(c.texture);
        // Puts the texture into a known state, so the outcome of one case does not carry over into
        // the next.
        graphics.setTextureFilter(GL_NEAREST, GL_LINEAR);
        recorder.reset();
        graphics.setTextureFilter(c.asked, GL_LINEAR);
        // Starts from the filter set just above. If the request comes down to GL_NEAREST again and
        // no call is made for it, the result still reads correctly.
        GLenum minFilter = GL_NEAREST;
        // The calls also cover other parameters, so only those for the minifying filter count. If
        // there are several, the last one is what GL is left with.
        for (const GlCall& call : recorder.callsNamed("texParameteri"))
            if (call.args.size() == 3 && GLenum(call.args[1]) == GL_TEXTURE_MIN_FILTER)
                minFilter = GLenum(call.args[2]);
        EXPECT_EQ(minFilter, c.set) << "texture of " << (c.texture == one ? 1 : 3) << " levels, asked " << c.asked;
    }
}
