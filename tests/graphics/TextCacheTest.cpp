// Texts drawn and measured again unchanged are walked once: what is queued
// and measured stays what a new walk gives, also after the translations or
// the fonts changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/HeadlessSystems.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "support/GridFont.h"
#include "support/TestSupport.h"

namespace {
std::string baseWithFonts() {
    const std::string base = makeTempFolder("thornvale-textcache-");
    writeFileTree(base, {{"Assets/Database/database.dbl", "system.gdb 0\n"},
                         {"Assets/Database/system.gdb", "GameSystem {\n    Version \"1.029\"\n}\n"},
                         {"Assets/Fonts/Six.fnt", gridFontText(10, 6)},
                         {"Assets/Fonts/Eight.fnt", gridFontText(12, 8)}});
    return base;
}

// Font class 0 has 6 x 10 glyphs, class 1 8 x 12; each glyph is followed by
// a one-pixel gap.
struct TextRig {
    TextRig()
        : env(SystemsSetup{.base = baseWithFonts(),
                           .ownsBase = true,
                           .graphics = new HeadlessGraphicsSystem(),
                           .console = true,
                           .registerCommands = true,
                           .colors = true,
                           .database = true,
                           .loadDatabase = true,
                           .rows = {"localization", "resources", "shaders", "graphics", "gameData"},
                           .steps = {"localization.register", "shaders.register", "graphics.register"}}) {
        gGameData->fontNames = {"Fonts/Six.fnt", "Fonts/Eight.fnt"};
        gUserVarSystem->setTextByName("autoBuildTextures", "0");
        gUserVarSystem->setTextByName("r_higherResFonts", "0");
        gGraphicsSystem->initialize(nullptr);
        gGraphicsSystem->fontOfClass(0).get();
        gGraphicsSystem->fontOfClass(1).get();
    }
    // The positions the text's quads were queued at.
    std::vector<float> drawn(const std::u16string& text, int32_t font, float x) {
        const float white[3] = {1.0f, 1.0f, 1.0f};
        gGraphicsSystem->drawTextWide(gGraphicsSystem->fontOfClass(font), text, x, 40.0f, white, false, 1.0f);
        return gGraphicsSystem->batch().positions;
    }
    float width(const std::u16string& text, int32_t font) {
        return gGraphicsSystem->measureTextWide(text, gGraphicsSystem->fontOfClass(font)).width;
    }
    SystemsEnvironment env;
};
}  // namespace

TEST(TextCache, ATextDrawnAgainQueuesWhatItsWalkDid) {
    TextRig rig;
    const std::u16string text = u"^c002Red^c999 and a\ttab";
    const std::vector<float> first = rig.drawn(text, 0, 20.0f);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(rig.drawn(text, 0, 20.0f), first);
    // Elsewhere or in the other font the quads are its own.
    const std::vector<float> moved = rig.drawn(text, 0, 30.0f);
    EXPECT_EQ(moved.size(), first.size());
    EXPECT_NE(moved, first);
    EXPECT_NE(rig.drawn(text, 1, 20.0f), first);
    EXPECT_EQ(rig.drawn(text, 0, 20.0f), first);
    // The same measures, kept or not.
    EXPECT_EQ(rig.width(u"abc", 0), 21.0f);
    EXPECT_EQ(rig.width(u"abc", 0), 21.0f);
    EXPECT_EQ(rig.width(u"abc", 1), 27.0f);
}

TEST(TextCache, KeptTextsFollowTheTranslations) {
    TextRig rig;
    const std::u16string text = u"$$Greeting$$ there";
    // No text for the key yet: the key itself stands ("Greeting there").
    EXPECT_EQ(rig.width(text, 0), 14.0f * 7.0f);
    const size_t untranslated = rig.drawn(text, 0, 20.0f).size();
    gLocalizationSystem->addTranslation(u"Greeting", u"Hi");
    EXPECT_EQ(rig.width(text, 0), 8.0f * 7.0f);
    EXPECT_LT(rig.drawn(text, 0, 20.0f).size(), untranslated);
    // Translating switched off shows the token as written, and on again the
    // translation.
    gUserVarSystem->setTextByName("loc_translate", "0");
    EXPECT_EQ(rig.width(text, 0), 18.0f * 7.0f);
    gUserVarSystem->setTextByName("loc_translate", "1");
    EXPECT_EQ(rig.width(text, 0), 8.0f * 7.0f);
}

TEST(TextCache, ManyDifferentTextsStillMeasureRight) {
    TextRig rig;
    for (int32_t i = 0; i < 700; ++i) {
        std::u16string text(size_t(i % 7 + 1), u'x');
        text += char16_t(u'a' + i % 26);
        ASSERT_EQ(rig.width(text, i % 2), float(text.size()) * (i % 2 ? 9.0f : 7.0f)) << i;
        const std::vector<float> quads = rig.drawn(text, i % 2, float(i));
        ASSERT_EQ(quads.size(), rig.drawn(text, i % 2, float(i)).size()) << i;
    }
}
