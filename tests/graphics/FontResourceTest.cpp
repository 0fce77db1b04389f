// Fonts: read through the resource system as the kind "fnt", named by their
// file, their image a shader of kind 6, and read in step with the token count
// whatever the file holds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/StringUtils.h"
#include "engine/resources/ShaderSystem.h"
#include "graphics/TextureTestSupport.h"
#include "graphics/shaders/ShaderStage.h"
#include "graphics/textures/FontResource.h"

using namespace texturetest;

namespace {
// A font file: every character value shows record value - 32 (none below
// 32), record r at (r / 256, r / 512) with width r % 7 and height 12.
std::string fontText(int32_t indexCount = 256, const std::string& extraIndexes = "") {
    std::string text = "size 12\ncharIndexes\n{\n";
    for (int32_t c = 0; c < indexCount; ++c) appendFormat(text, "%d ", c < 32 ? -1 : c - 32);
    text += extraIndexes + "\n}\ncharData\n{\n";
    for (int32_t r = 0; r < 256; ++r)
        appendFormat(text, "%.9g %.9g %.9g %.9g %d %d\n", r / 256.0, r / 512.0, (r + 1) / 256.0, (r + 1) / 512.0, r % 7,
                     12);
    return text + "}\n";
}

// The font of a text, read as the loader reads it.
struct ReadFont {
    explicit ReadFont(const std::string& text, const std::string& name = "Fonts/t.fnt") {
        font.read(text.data(), text.size(), name);
    }
    FontResource font;
};

void expectGlyph(const FontGlyph* glyph, float left, float top, int32_t width, int32_t height) {
    ASSERT_NE(glyph, nullptr);
    EXPECT_FLOAT_EQ(glyph->left, left);
    EXPECT_FLOAT_EQ(glyph->top, top);
    EXPECT_EQ(glyph->width, width);
    EXPECT_EQ(glyph->height, height);
}
}  // namespace

// Through the resource system: the kind "fnt", the name without folders and
// extension, the image a kind-6 shader over the font's texture; a missing
// font leaves its slot without one.
TEST(Fonts, LoadedAsAResourceWithTheImageShader) {
    SystemsEnvironment env(SystemsSetup{.graphics = new HeadlessGraphicsSystem(),
                                        .console = true,
                                        .registerCommands = true,
                                        .rows = {"resources", "shaders", "graphics"},
                                        .steps = {"shaders.register", "graphics.register"}});
    ASSERT_TRUE(env.writeFile("Assets/Fonts/Big.fnt", fontText()));
    ResourceHandle handle;
    gResourceSystem->request("Fonts/Big.fnt", handle);
    auto* font = dynamic_cast<FontResource*>(handle.get());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->fontName, "Big");
    EXPECT_EQ(font->fontSize, 12);
    EXPECT_EQ(font->buffer, nullptr);
    expectGlyph(font->glyph(u'A'), 33 / 256.0f, 33 / 512.0f, 33 % 7, 12);
    EXPECT_EQ(font->glyph(u'\n'), nullptr);
    EXPECT_EQ(font->image.name(), "Textures/Fonts/Big.sdr");
    auto* image = dynamic_cast<Shader*>(font->image.get());
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->depthTest);
    ASSERT_EQ(stagesOf(*image).size(), 1u);
    const ShaderStage& stage = stagesOf(*image)[0];
    EXPECT_EQ(stage.texture.name(), "Textures/Fonts/Big.rtx");
    EXPECT_EQ(stage.clampU, GlValue::ClampToEdge);
    EXPECT_EQ(stage.colorGen, ColorGen::CodeGenerated);
    EXPECT_EQ(stage.alphaGen, AlphaGen::CodeGenerated);
    ResourceHandle missing;
    gResourceSystem->request("Fonts/None.fnt", missing);
    EXPECT_EQ(gResourceSystem->getResourceIfPresent(missing.index), nullptr);
    EXPECT_NE(env.log().find("Couldn't find Fonts/None.fnt\n"), std::string::npos);
}

TEST(Fonts, ReadingEdgeCases) {
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"a whole file: 256 indexes and 256 records",
         [] {
             ReadFont f(fontText());
             EXPECT_EQ(f.font.charIndexes[31], -1);
             EXPECT_EQ(f.font.charIndexes[255], 223);
             expectGlyph(f.font.glyphOfValue(255), 223 / 256.0f, 223 / 512.0f, 223 % 7, 12);
             expectGlyph(&f.font.glyphs[255], 255 / 256.0f, 255 / 512.0f, 255 % 7, 12);
             EXPECT_EQ(f.font.glyphOfValue(31), nullptr);
             EXPECT_EQ(f.font.glyphOfValue(-1), nullptr);
         }},
        {"255 indexes: the brace is the 256th (0), the records read one token late",
         [] {
             ReadFont f(fontText(255));
             EXPECT_EQ(f.font.charIndexes[254], 222);
             EXPECT_EQ(f.font.charIndexes[255], 0);
             // Record 0 starts with the file's first record's second value.
             EXPECT_FLOAT_EQ(f.font.glyphs[0].left, 0.0f / 512.0f);
             EXPECT_FLOAT_EQ(f.font.glyphs[0].top, 1.0f / 256.0f);
             EXPECT_EQ(f.font.glyphs[0].width, 12);
             EXPECT_EQ(f.font.glyphs[0].height, 0);    // the left of record 1 (1/256) as an integer
             EXPECT_EQ(f.font.glyphs[255].height, 0);  // the closing brace
         }},
        {"a value above 255 has no glyph, even where 256 less has one",
         [] {
             ReadFont f(fontText());
             ASSERT_NE(f.font.glyphOfValue(44), nullptr);
             EXPECT_EQ(f.font.glyphOfValue(300), nullptr);
             EXPECT_EQ(f.font.glyph(char16_t(300)), nullptr);
         }},
        {"an index outside -1..255 reads as no glyph, with one warning for the file",
         [] {
             ErrorCapture capture;
             std::string text = fontText();
             text.replace(text.find("\n{\n") + 3, 6, "4000 -7 ");  // the indexes of 0 and 1
             ReadFont f(text, "Fonts/Bad.fnt");
             EXPECT_EQ(f.font.charIndexes[0], -1);
             EXPECT_EQ(f.font.charIndexes[1], -1);
             EXPECT_EQ(f.font.glyphOfValue(0), nullptr);
             EXPECT_EQ(f.font.charIndexes[2], -1);
             EXPECT_EQ(capture.take(),
                       std::vector<std::string>{"Character index out of range in font Fonts/Bad.fnt\n"});
         }},
        {"an empty or damaged file never fails: missing values are 0",
         [] {
             ReadFont empty("");
             EXPECT_EQ(empty.font.fontSize, 0);
             EXPECT_EQ(empty.font.charIndexes[65], 0);
             expectGlyph(empty.font.glyphOfValue(65), 0.0f, 0.0f, 0, 0);
             ReadFont words("SIZE x CHARINDEXES { nine");
             EXPECT_EQ(words.font.charIndexes[0], 0);
         }},
        {"the name drops folders and the extension",
         [] {
             EXPECT_EQ(FontResource::fontNameOf("Fonts/Big.fnt"), "Big");
             EXPECT_EQ(FontResource::fontNameOf("a.b/c"), "c");
             EXPECT_EQ(FontResource::fontNameOf("plain"), "plain");
         }},
    };
    for (const auto& [what, check] : cases) {
        SCOPED_TRACE(what);
        check();
    }
}
