// Shaders and fonts of the content pack through the real start-up with the
// real window: every script's stages show loaded compressed textures, the
// warrior's skin surfaces and a prop's map shader resolve to shaders over
// their textures, the seven standard fonts load with their images, and the
// log stays free of missing files and unknown script words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/XWindowTools.h"
#include "driver/Driver.h"
#include "engine/files/FilePaths.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/ShaderSystem.h"
#include "engine/resources/Skin.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/shaders/ShaderStage.h"
#include "graphics/textures/FontResource.h"
#include "graphics/textures/TargaFile.h"
#include "graphics/textures/TextureResource.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

TargaHeader headerOf(const std::string& path) {
    const std::string bytes = readWholeFile(path);
    TargaHeader header;
    checkTarga(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), header);
    return header;
}

// The texture behind a stage's handle is the compressed copy of the named
// Targa image, uploaded.
void expectUploaded(const ResourceHandle& handle) {
    SCOPED_TRACE(handle.name());
    EXPECT_EQ(getExtension(handle.name()), "ctx");
    auto* texture = dynamic_cast<TextureResource*>(handle.get());
    ASSERT_NE(texture, nullptr);
    const TargaHeader image = headerOf(kContent + "/Assets/" + replaceExtension(handle.name(), "tga"));
    EXPECT_EQ(texture->header.imageType, 0);  // not the Targa image, not the placeholder
    EXPECT_EQ(texture->header.width, image.width);
    EXPECT_EQ(texture->header.height, image.height);
    EXPECT_GE(texture->glName, 1024);
}

// The font list entries of the seven standard fonts, smallest first.
const int32_t kStandardFonts[] = {2, 1, 3, 4, 8, 9, 10};
}  // namespace

TEST(ShaderStartup, ContentShadersSkinsAndFontsLoadInTheRealWindow) {
    if (!programOnPath("Xvfb")) GTEST_SKIP() << "needs Xvfb (tools/install-deps.sh)";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    TempFolder dataHome("thornvale-shader-home-");
    DriverOptions options;
    options.baseFolder = kContent;
    options.dataHome = dataHome.path;
    options.window = true;
    options.script = {"", "printResourceInfo Models/Heroes/warrior.mdl"};
    options.frames = 3;
    int scripts = 0, stages = 0, fonts = 0, skinSurfaces = 0;
    options.afterFrame = [&](int frame) {
        if (frame != options.frames - 1) return;
        ASSERT_TRUE(gGraphicsSystem->uploadsCompressedTextures());
        // Every script of the pack, as a tile would ask for it.
        scripts = gShaderSystem->scriptCount();
        for (int32_t i = 0; i < scripts; ++i) {
            const ShaderScript* script = gShaderSystem->script(i);
            SCOPED_TRACE(script->name);
            ResourceHandle handle;
            loadShader(script->name, handle, ShaderLoadKind::Tile);
            auto* shader = dynamic_cast<Shader*>(handle.get());
            ASSERT_NE(shader, nullptr);
            ASSERT_EQ(stagesOf(*shader).size(), script->stages.size());
            for (const ShaderStage& stage : stagesOf(*shader)) {
                ++stages;
                if (stage.frameTextures.empty()) expectUploaded(stage.texture);
                for (const ResourceHandle& frameTexture : stage.frameTextures) expectUploaded(frameTexture);
            }
        }
        // The warrior the console showed: each skin surface's shader shows
        // the skin's image.
        ResourceHandle warrior;
        gResourceSystem->request("Models/Heroes/warrior.mdl", warrior);
        auto* model = dynamic_cast<ModelResource*>(warrior.get());
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->skin(), nullptr);
        for (const SkinSurface& surface : model->skin()->surfaces) {
            auto* shader = dynamic_cast<Shader*>(surface.shader.get());
            ASSERT_NE(shader, nullptr);
            EXPECT_EQ(shader->sortType, SortType::Opaque);
            EXPECT_TRUE(shader->needsNormals);
            ASSERT_EQ(stagesOf(*shader).size(), 1u);
            EXPECT_EQ(stagesOf(*shader)[0].colorGen, ColorGen::Sphere);
            EXPECT_EQ(stagesOf(*shader)[0].texture.name(), replaceExtension(surface.shaderName, "ctx"));
            expectUploaded(stagesOf(*shader)[0].texture);
            ++skinSurfaces;
        }
        // A prop's map shader (kind 1): the wall's script in tiles.sdr, over
        // the map image.
        ResourceHandle wall;
        gResourceSystem->request("Models/Props/wall.mdl", wall);
        auto* prop = dynamic_cast<ModelResource*>(wall.get());
        ASSERT_NE(prop, nullptr);
        auto* mapShader = dynamic_cast<Shader*>(prop->mapShader.get());
        ASSERT_NE(mapShader, nullptr);
        EXPECT_FALSE(mapShader->culling);
        ASSERT_EQ(stagesOf(*mapShader).size(), 1u);
        EXPECT_EQ(stagesOf(*mapShader)[0].colorGen, ColorGen::Identity);
        EXPECT_EQ(stagesOf(*mapShader)[0].texture.name(), "Textures/Map/wall.ctx");
        expectUploaded(stagesOf(*mapShader)[0].texture);
        // The seven standard fonts the graphics' start-up loaded.
        for (int32_t sizeClass = 0; sizeClass < 7; ++sizeClass) {
            const std::string file = gGameData->getFontName(kStandardFonts[sizeClass]);
            SCOPED_TRACE(file);
            const ResourceHandle& handle = gGraphicsSystem->fontOfClass(sizeClass);
            EXPECT_EQ(handle.name(), file);
            auto* font = dynamic_cast<FontResource*>(handle.get());
            ASSERT_NE(font, nullptr);
            EXPECT_EQ(font->fontName, FontResource::fontNameOf(file));
            EXPECT_EQ(font->image.name(), "Textures/Fonts/" + font->fontName + ".sdr");
            auto* image = dynamic_cast<Shader*>(font->image.get());
            ASSERT_NE(image, nullptr);
            ASSERT_EQ(stagesOf(*image).size(), 1u);
            expectUploaded(stagesOf(*image)[0].texture);
            const FontGlyph* letter = font->glyph(u'A');
            ASSERT_NE(letter, nullptr);
            EXPECT_EQ(letter->height, font->fontSize);
            EXPECT_GT(letter->width, 0);
            EXPECT_GT(letter->right, letter->left);
            EXPECT_GT(letter->bottom, letter->top);
            // The euro sign goes through the language's code page to 128.
            EXPECT_EQ(font->glyph(u'\u20ac'), font->glyphOfValue(128));
            EXPECT_NE(font->glyph(u'\u20ac'), nullptr);
            EXPECT_EQ(font->glyph(u'\u0100'), nullptr);  // no value of the code page
            ++fonts;
        }
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_GE(scripts, 3);
    EXPECT_GT(stages, scripts);
    EXPECT_EQ(skinSurfaces, 2);
    EXPECT_EQ(fonts, 7);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_NE(log.find("NumSurfaces - 2\n"), std::string::npos);
    for (const char* trouble : {"Couldn't find", "Unknown ", "Damaged", "Incorrect", "Failed to compress"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}
