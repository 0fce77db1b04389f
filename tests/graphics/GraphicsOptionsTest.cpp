// The graphics options: the eight lists the menus show, anisotropic
// filtering, the shadow mode and the ground detail, as the frame settings
// re-apply them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/HeadlessSystems.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "graphics/GlApi.h"
#include "graphics/GraphicsSystem.h"
#include "support/GlRecorder.h"
#include "support/TestSupport.h"

namespace {
// The set-up shared by the tests here: a headless graphics system with the console, its option
// commands registered, and a recorder for GL calls. Members are built in declaration order, so the
// environment exists before the recorder, and both exist before the constructor body fills the
// modes.
struct OptionsRig {
    OptionsRig()
        : env(SystemsSetup{.graphics = new HeadlessGraphicsSystem(),
                           .console = true,
                           .rows = {"graphics"},
                           .steps = {"graphics.register"}}) {
        // Order matters, because a mode's number is its place in this list counted from 1, with 0
        // left for the current size. The third entry is therefore mode 3 and the last is mode 5.
        gGraphicsSystem->displayModes = {
            {32, 640, 480, 60}, {16, 800, 600, 60}, {32, 800, 600, 60}, {32, 800, 600, 75}, {32, 1024, 768, 60},
        };
    }
    void set(const char* name, const char* value) { gUserVarSystem->setTextByName(name, value); }
    // text=value pairs of a list.
    static std::vector<std::string> entries(const char* provider) {
        std::vector<OptionEntry> list;
        // A failed expectation does not stop the helper. An unknown provider returns whatever was
        // filled in, and the provider name in the message tells which case it was.
        EXPECT_TRUE(gGraphicsSystem->fillOptionList(provider, list)) << provider;
        std::vector<std::string> out;
        for (const OptionEntry& entry : list) out.push_back(entry.text + "=" + entry.value);
        return out;
    }
    SystemsEnvironment env;
    GlRecorder recorder;
};

// Kept at file scope so that the hook lambdas, which capture nothing, can reach it.
int gRebuilds = 0;
bool gModelEditorOpen = false;
}  // namespace

TEST(GraphicsOptions, TheEightListsAndTheirValues) {
    OptionsRig rig;
    using List = std::vector<std::string>;
    struct Case {
        const char* provider;
        List entries;
    };
    // The order of entries is part of the check, since whole vectors are compared. It need not
    // follow the values: the low-resolution complex shadows (3) come before the complex ones (2),
    // and the medium JPG (0) sits between 3 and 4.
    const Case cases[] = {
        {"getShadowTypes",
         {"$$ShadowsNone$$=0", "$$ShadowsSimple$$=1", "$$ShadowsComplexLowRes$$=3", "$$ShadowsComplex$$=2",
          "$$ShadowsAdvanced$$=4"}},
        {"getFilteringQualityTypes", {"$$FilteringNone$$=0", "$$FilteringBilinear$$=1", "$$FilteringTrilinear$$=2"}},
        {"getTextureQualityTypes", {"High=0", "Medium=1", "Low=2"}},
        // The current size, then 800x600 as mode 3 (mode 2 has 16 bits) and
        // 1024x768 as mode 5; 640x480 is too small, 800x600 at 75 Hz a repeat.
        {"getAvailableDisplayModes", {"800x600=0", "800x600=3", "1024x768=5"}},
        {"getAvailableScreenFrequencies", {"$$FreqDefault$$=0", "60 $$FreqHz$$=60", "75 $$FreqHz$$=75"}},
        {"getScreenshotTypes", {"png=1", "tga=2", "$$JpgLow$$=3", "$$JpgMedium$$=0", "$$JpgHigh$$=4"}},
        {"getGroundDetailTypes", {"$$GroundDetailLow$$=0", "$$GroundDetailNormal$$=1", "$$GroundDetailHigh$$=2"}},
        {"getAntiAliasingModes", {"$$AntiAliasingNone$$=0"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OptionsRig::entries(c.provider), c.entries) << c.provider;
        // The command registry answers with the same entries in that order.
        ASSERT_NE(gCommandSystem->findListProvider(c.provider), nullptr) << c.provider;
        std::vector<ListEntry> listed;
        gCommandSystem->fillList(listed, c.provider);
        List shown;
        for (const ListEntry& entry : listed) shown.push_back(entry.text + "=" + entry.value);
        EXPECT_EQ(shown, c.entries) << c.provider;
    }
    std::vector<OptionEntry> none;
    // An unknown name is reported by the return value, which is how a caller tells it from a list
    // that is known.
    EXPECT_FALSE(gGraphicsSystem->fillOptionList("getSomethingElse", none));

    // Multisample formats add their sample counts; a chosen mode's size
    // picks the frequencies.
    gGraphicsSystem->multisampleFormats = {{7, 2}, {9, 4}};
    EXPECT_EQ(OptionsRig::entries("getAntiAliasingModes"),
              (List{"$$AntiAliasingNone$$=0", "2 $$AntiAliasingSamples$$=2", "4 $$AntiAliasingSamples$$=4"}));
    // Mode 5 is 1024x768, which is listed at 60 Hz alone, so the 75 Hz entry seen earlier for
    // 800x600 drops out.
    rig.set("r_mode", "5");
    EXPECT_EQ(OptionsRig::entries("getAvailableScreenFrequencies"), (List{"$$FreqDefault$$=0", "60 $$FreqHz$$=60"}));
    // There are five modes, so 9 picks none and the size falls back to r_width and r_height.
    // 640x480 is listed at 60 Hz.
    rig.set("r_mode", "9");
    rig.set("r_width", "640");
    rig.set("r_height", "480");
    EXPECT_EQ(OptionsRig::entries("getAvailableScreenFrequencies"), (List{"$$FreqDefault$$=0", "60 $$FreqHz$$=60"}));
    // The first entry is the current size and skips the lower size limit: 640x480 appears here
    // although it is left out as a choice.
    EXPECT_EQ(OptionsRig::entries("getAvailableDisplayModes")[0], "640x480=0");
}

TEST(GraphicsOptions, AnisotropyFromTheDriversMostAndTheSetting) {
    OptionsRig rig;
    struct Case {
        const char* value;
        float current;
    };
    // The recorder's reply to a float query, which stands for the driver's highest anisotropy.
    rig.recorder.floatAnswer = 16.0f;
    gGraphicsSystem->glExtensionText = "GL_ARB_multitexture GL_EXT_texture_filter_anisotropic";
    // The setting runs from 1 to the driver's most: 0.5 gives 1 + 0.5 * (16 - 1) = 8.5. The result
    // is held to that range, so 2 ends at 16 instead of 31, and -1 ends at 1 instead of -14.
    for (const Case c : {Case{"0.5", 8.5f}, Case{"2", 16.0f}, Case{"0", 1.0f}, Case{"-1", 1.0f}}) {
        rig.set("r_anisotropicValue", c.value);
        gGraphicsSystem->readAnisotropySupport();
        EXPECT_TRUE(gGraphicsSystem->anisotropySupported);
        EXPECT_FLOAT_EQ(gGraphicsSystem->maxAnisotropy, 16.0f);
        EXPECT_FLOAT_EQ(gGraphicsSystem->currentAnisotropy, c.current) << c.value;
    }
    // A texture uploaded now takes the value while r_anisotropic is on,
    // else 1.
    rig.set("r_anisotropicValue", "0.5");
    // The loop above ended on -1, which left the current value at 1. This recomputes it as 8.5
    // from the new setting without asking about driver support again.
    gGraphicsSystem->updateAnisotropy();
    for (const char* on : {"1", "0"}) {
        rig.set("r_anisotropic", on);
        // Cleared on each pass so that the single texParameterf counted below belongs to this
        // upload.
        rig.recorder.reset();
        const uint8_t pixels[4] = {1, 2, 3, 4};
        gGraphicsSystem->deleteTexture(gGraphicsSystem->uploadTexture(pixels, 1, 1, GL_RGBA, 1));
        const std::vector<GlCall> set = rig.recorder.callsNamed("texParameterf");
        ASSERT_EQ(set.size(), 1u);
        // The recorder keeps arguments as doubles, hence the casts. Argument 1 is the parameter's
        // name and argument 2 its value.
        EXPECT_EQ(set[0].args[1], double(GL_TEXTURE_MAX_ANISOTROPY_EXT));
        EXPECT_FLOAT_EQ(float(set[0].args[2]), on[0] == '1' ? 8.5f : 1.0f);
    }
    // Without the extension nothing is asked of the driver.
    gGraphicsSystem->glExtensionText = "GL_ARB_multitexture";
    // Drops the calls of the uploads above, so the count of zero covers just the read that
    // follows.
    rig.recorder.reset();
    gGraphicsSystem->readAnisotropySupport();
    EXPECT_FALSE(gGraphicsSystem->anisotropySupported);
    EXPECT_EQ(rig.recorder.count("getFloatv"), 0);
}

TEST(GraphicsOptions, ShadowModeGroundDetailAndTheFrameSettings) {
    OptionsRig rig;
    struct Case {
        const char* value;
        int32_t mode;
    };
    // The mode is held to 0 through 4: 7 becomes 4 and -1 becomes 0, while 0, 3 and 4 pass
    // unchanged. The setting takes effect through applyFrameSettings, not at the moment it is set.
    for (const Case c : {Case{"7", 4}, Case{"-1", 0}, Case{"3", 3}, Case{"4", 4}, Case{"0", 0}}) {
        rig.set("r_shadows", c.value);
        gGraphicsSystem->applyFrameSettings();
        EXPECT_EQ(gGraphicsSystem->getShadowMode(), c.mode) << c.value;
    }
    rig.set("r_shadows", "2");
    gGraphicsSystem->applyFrameSettings();
    GraphicsSystem::frameHooks.modelEditorActive = [] { return gModelEditorOpen; };
    gModelEditorOpen = true;
    // No frame settings are applied between these checks, so the hook is asked on each query. An
    // open editor hides the stored mode 2 without overwriting it, and it is back as soon as the
    // editor closes.
    EXPECT_EQ(gGraphicsSystem->getShadowMode(), 0);
    gModelEditorOpen = false;
    EXPECT_EQ(gGraphicsSystem->getShadowMode(), 2);
    // The hooks are static and outlive the rig, so a hook left set would act in later tests.
    GraphicsSystem::frameHooks.modelEditorActive = nullptr;

    // A change of r_groundDetail rebuilds the ground detail once.
    gRebuilds = 0;
    GraphicsSystem::frameHooks.rebuildGroundDetail = [] { ++gRebuilds; };
    // Three calls surround one change. A total of 1 means that the call before the change and the
    // repeat after it both rebuild nothing.
    gGraphicsSystem->applyFrameSettings();
    rig.set("r_groundDetail", "0");
    gGraphicsSystem->applyFrameSettings();
    gGraphicsSystem->applyFrameSettings();
    EXPECT_EQ(gRebuilds, 1);
    GraphicsSystem::frameHooks.rebuildGroundDetail = nullptr;
}
