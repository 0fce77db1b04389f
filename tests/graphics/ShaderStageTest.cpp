// The stage builder over headless graphics: the stages of scripts against a
// golden dump, the default stage of every load kind, blended-tile
// composites, the loader building a composite's parts first, and
// reloadShaders rebuilding the stages.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/resources/ShaderSystem.h"
#include "graphics/TextureTestSupport.h"
#include "graphics/shaders/ShaderStage.h"
#include "graphics/textures/TextureResource.h"

using namespace texturetest;

namespace {
const std::string kFixtures = std::string(THORNVALE_FIXTURES) + "/shaders/";

void APIENTRY noCompressedUpload(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*) {}

// A tree with the given script files, the resource system, the shader
// system and headless graphics with their commands and kinds.
class ShaderRows {
public:
    ShaderRows(const std::vector<std::pair<std::string, std::string>>& scripts, bool loader)
        : root(makeTempFolder("thornvale-stages-")),
          graphics(new HeadlessGraphicsSystem()),
          env(SystemsSetup{.base = root,
                           .ownsBase = true,
                           .prefix = "thornvale-stages-",
                           .enterBase = false,
                           .dialogs = false,
                           .fileSystem = new TreeFileSystem(root),
                           .graphics = graphics,
                           .console = true,
                           .registerCommands = true,
                           .registerConsoleCommands = true,
                           .rows = {"resources", "shaders", "graphics"},
                           .steps = {"shaders.register", "graphics.register"},
                           // The registration reads the scripts: they are there first.
                           .beforeSteps = [this, &scripts, loader] {
                               for (const auto& [name, text] : scripts) writeAsset("Shaders/" + name, text);
                               if (loader) gResourceSystem->init();
                           }}) {}
    ~ShaderRows() {
        if (gResourceSystem && gResourceSystem->isRunning()) {
            gResourceSystem->setExiting();
            while (gResourceSystem->isRunning()) std::this_thread::yield();
        }
    }
    bool writeAsset(const std::string& relative, const std::string& bytes) const {
        return writeWholeFile(root + "/Assets/" + relative, bytes);
    }
    // The shader of a request, built now.
    Shader* shader(const std::string& name, int32_t kind, ResourceHandle& handle) {
        loadShader(name, handle, kind);
        return dynamic_cast<Shader*>(handle.get());
    }
    const ShaderStage& stage(ResourceHandle& handle, size_t index) {
        return stagesOf(*dynamic_cast<Shader*>(handle.get()))[index];
    }

    const std::string root;
    HeadlessGraphicsSystem* const graphics;
    SystemsEnvironment env;
};

std::string waveText(const WaveParams& w) {
    return formatString("(%g %g %g %g)", w.base, w.amplitude, w.frequency, w.phase);
}

// One line a stage, every field in a fixed order; GL values in hex.
std::string dump(const Shader& shader) {
    const ShaderNameTables& names = gShaderSystem->tables;
    std::string out;
    int index = 0;
    for (const ShaderStage& s : stagesOf(shader)) {
        appendFormat(out, "%d texture %s", index++, s.texture.isSet() ? s.texture.name().c_str() : "-");
        if (!s.frameTextures.empty()) {
            appendFormat(out, " frames");
            for (const ResourceHandle& frame : s.frameTextures) appendFormat(out, " %s", frame.name().c_str());
            appendFormat(out, " at %g", s.animRate);
        }
        appendFormat(out, " | blend %d %#x %#x | clamp %#x %#x", s.blending, s.sourceBlend, s.destBlend, s.clampU,
                     s.clampV);
        appendFormat(out, " | color %s (%g %g %g) %s", names.colorGen.nameAt(s.colorGen).c_str(), s.constantColor[0],
                     s.constantColor[1], s.constantColor[2], waveText(s.colorWave).c_str());
        appendFormat(out, " | alpha %s %g %s", names.alphaGen.nameAt(s.alphaGen).c_str(), s.constantAlpha,
                     waveText(s.alphaWave).c_str());
        for (const UVModifier& m : s.uvMods)
            appendFormat(out, " | uv %s %g %g %g %g %g %g", names.uvMod.nameAt(m.type).c_str(), m.scrollU, m.scrollV,
                         m.scale, m.offsetU, m.offsetV, m.rotation);
        appendFormat(out, " | mode %d | test %d %#x %g | saves %d\n", s.colorArrayMode, s.alphaTest, s.alphaTestFunc,
                     s.alphaTestRef, s.savesColors);
    }
    return out;
}
}  // namespace

// A script using every stage keyword and every table value builds the
// stages of the golden dump: fields copied, textures asked for in the form
// the graphics upload, frames in place of the texture, modes computed.
TEST(ShaderStages, ScriptStagesMatchTheGoldenDump) {
    ShaderRows rows({{"stages.sdr", readWholeFile(kFixtures + "stages.sdr")}}, false);
    std::string out;
    for (const char* name : {"Stages/colors", "Stages/colors2", "Stages/alphas", "Stages/blends", "Stages/blends2",
                             "Stages/tests", "Stages/motion"}) {
        ResourceHandle handle;
        Shader* shader = rows.shader(std::string(name) + ".tga", ShaderLoadKind::Tile, handle);
        ASSERT_NE(shader, nullptr) << name;
        out += std::string(name) + "\n" + dump(*shader);
    }
    EXPECT_EQ(out, readWholeFile(kFixtures + "stages.golden")) << out;
    // With compressed uploads the same stages ask for .ctx files.
    rows.graphics->extensions.compressedTexImage2D = &noCompressedUpload;
    gCommandSystem->executeLine("reloadShaders", false);
    gResourceSystem->waitUntilLoaded();
    ResourceHandle motion;
    Shader* shader = rows.shader("Stages/motion", ShaderLoadKind::Plain, motion);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(stagesOf(*shader)[0].texture.name(), "Textures/water.ctx");
    EXPECT_EQ(stagesOf(*shader)[1].frameTextures[2].name(), "Textures/Frames/f2.ctx");
}

// A name no script describes gets its kind's one stage over the texture of
// the same name, asked for with the same kind.
TEST(ShaderStages, DefaultStageOfEveryKind) {
    ShaderRows rows({}, true);
    rows.graphics->extensions.compressedTexImage2D = &noCompressedUpload;
    ASSERT_TRUE(rows.writeAsset("x8.tga", targa(2, 0, 32, 2, 2, std::string(16, '\x7f'))));
    struct Case {
        int32_t kind;
        const char* texture;
        int32_t colorGen, alphaGen;
        bool blending;
        int32_t source, dest, clamp, mode;
    };
    const Case cases[] = {
        {0, "x0.ctx", ColorGen::Identity, AlphaGen::Identity, false, GlValue::One, GlValue::Zero, GlValue::Clamp, 2},
        {1, "x1.ctx", ColorGen::Vertex, AlphaGen::Identity, false, GlValue::One, GlValue::Zero, GlValue::Repeat, 0},
        {3, "x3.ctx", ColorGen::Sphere, AlphaGen::Identity, false, GlValue::One, GlValue::Zero, GlValue::Repeat, 2},
        {4, "x4.ctx", ColorGen::CodeGenerated, AlphaGen::CodeGenerated, true, GlValue::One, GlValue::One,
         GlValue::Clamp, 1},
        {5, "x5.ctx", ColorGen::CodeGenerated, AlphaGen::CodeGenerated, true, GlValue::SrcAlpha,
         GlValue::OneMinusSrcAlpha, GlValue::Clamp, 1},
        {6, "x6.ctx", ColorGen::CodeGenerated, AlphaGen::CodeGenerated, true, GlValue::SrcAlpha,
         GlValue::OneMinusSrcAlpha, GlValue::ClampToEdge, 1},
        {7, "x7.ctx", ColorGen::CodeGenerated, AlphaGen::CodeGenerated, true, GlValue::SrcAlpha,
         GlValue::OneMinusSrcAlpha, GlValue::Repeat, 1},
        {8, "x8.tga", ColorGen::CodeGenerated, AlphaGen::CodeGenerated, true, GlValue::SrcAlpha,
         GlValue::OneMinusSrcAlpha, GlValue::ClampToEdge, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ResourceHandle handle;
        Shader* shader = rows.shader("x" + std::to_string(c.kind) + ".tga", c.kind, handle);
        ASSERT_NE(shader, nullptr);
        ASSERT_EQ(stagesOf(*shader).size(), 1u);
        const ShaderStage& stage = stagesOf(*shader)[0];
        EXPECT_EQ(stage.texture.name(), c.texture);
        EXPECT_EQ(shader->blendGroup, c.texture);
        EXPECT_EQ(stage.colorGen, c.colorGen);
        EXPECT_EQ(stage.alphaGen, c.alphaGen);
        EXPECT_EQ(stage.blending, c.blending);
        EXPECT_EQ(stage.sourceBlend, c.source);
        EXPECT_EQ(stage.destBlend, c.dest);
        EXPECT_EQ(stage.clampU, c.clamp);
        EXPECT_EQ(stage.clampV, c.clamp);
        EXPECT_EQ(stage.colorArrayMode, c.mode);
        EXPECT_TRUE(stage.frameTextures.empty());
    }
    // The cursor's texture was asked for with kind 8 and keeps its file.
    ResourceHandle cursor;
    Shader* shader = rows.shader("x8.tga", ShaderLoadKind::Cursor, cursor);
    auto* texture = dynamic_cast<TextureResource*>(stagesOf(*shader)[0].texture.get());
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->keepsBuffer);
    // With r_betterLighting on a skin's Sphere stage varies per vertex.
    gUserVarSystem->setTextByName("r_betterLighting", "1");
    ResourceHandle skin;
    ASSERT_NE(rows.shader("lit.tga", ShaderLoadKind::Skin, skin), nullptr);
    EXPECT_EQ(rows.stage(skin, 0).colorArrayMode, ColorArrayMode::RgbArray);
}

// Blended tiles: one stage per part showing the texture of the part's first
// stage now, the later ones blended by their stage's alpha; a part with a
// constant colour makes the first stage save its colours for the others.
TEST(ShaderStages, BlendedTileComposites) {
    ShaderRows rows({{"tiles.sdr",
                      "grass { { texture grass.tga colorGen Vertex } }\n"
                      "tinted { { texture tint.tga colorGen Constant \"0.5 0.25 1\" } }\n"
                      "flicker { { anim 1 f0.tga f1.tga } }\n"}},
                    false);
    ResourceHandle grass, tinted, flicker;
    loadShader("grass.tga", grass, ShaderLoadKind::Tile);
    loadShader("tinted.tga", tinted, ShaderLoadKind::Tile);
    loadShader("flicker.tga", flicker, ShaderLoadKind::Tile);
    auto composite = [&](const std::vector<int32_t>& parts, ResourceHandle& handle) {
        ShaderSystem::requestBlendedTileShader(parts, handle);
        return dynamic_cast<Shader*>(handle.get());
    };
    {
        SCOPED_TRACE("two plain parts");
        ResourceHandle blend;
        Shader* shader = composite({grass.index, flicker.index}, blend);
        ASSERT_NE(shader, nullptr);
        EXPECT_FALSE(shader->culling);
        ASSERT_EQ(stagesOf(*shader).size(), 2u);
        const ShaderStage& first = stagesOf(*shader)[0];
        const ShaderStage& second = stagesOf(*shader)[1];
        EXPECT_EQ(first.texture.name(), "grass.rtx");
        EXPECT_EQ(first.colorGen, ColorGen::Vertex);
        EXPECT_EQ(first.alphaGen, AlphaGen::Identity);
        EXPECT_FALSE(first.blending);
        EXPECT_EQ(first.clampU, GlValue::Repeat);
        EXPECT_EQ(first.colorArrayMode, ColorArrayMode::RgbArray);
        // The animated part shows its frame of the clock (no timer: 0 s).
        EXPECT_EQ(second.texture.name(), "f0.rtx");
        EXPECT_TRUE(second.frameTextures.empty());
        EXPECT_EQ(second.colorGen, ColorGen::SameAsPreviousStage);
        EXPECT_EQ(second.alphaGen, AlphaGen::StageGenerated);
        EXPECT_TRUE(second.blending);
        EXPECT_EQ(second.sourceBlend, GlValue::SrcAlpha);
        EXPECT_EQ(second.destBlend, GlValue::OneMinusSrcAlpha);
        EXPECT_EQ(second.clampV, GlValue::Repeat);
        EXPECT_EQ(second.colorArrayMode, ColorArrayMode::RgbaArray);
        EXPECT_FALSE(first.savesColors || second.savesColors);
    }
    {
        SCOPED_TRACE("a constant first part");
        ResourceHandle blend;
        Shader* shader = composite({tinted.index, grass.index, flicker.index}, blend);
        ASSERT_EQ(stagesOf(*shader).size(), 3u);
        const ShaderStage& first = stagesOf(*shader)[0];
        EXPECT_EQ(first.colorGen, ColorGen::VertexAndConstant);
        EXPECT_EQ(first.constantColor[1], 0.25f);
        EXPECT_TRUE(first.savesColors);
        EXPECT_EQ(first.colorArrayMode, ColorArrayMode::RgbArray);
        for (size_t i = 1; i < 3; ++i) {
            EXPECT_EQ(stagesOf(*shader)[i].colorGen, ColorGen::Saved) << i;
            EXPECT_EQ(stagesOf(*shader)[i].colorArrayMode, ColorArrayMode::RgbaArray) << i;
            EXPECT_FALSE(stagesOf(*shader)[i].savesColors);
        }
    }
    {
        SCOPED_TRACE("a constant later part");
        ResourceHandle blend;
        Shader* shader = composite({grass.index, tinted.index}, blend);
        ASSERT_EQ(stagesOf(*shader).size(), 2u);
        EXPECT_EQ(stagesOf(*shader)[0].colorGen, ColorGen::Vertex);
        EXPECT_TRUE(stagesOf(*shader)[0].savesColors);
        EXPECT_EQ(stagesOf(*shader)[1].colorGen, ColorGen::SavedAndConstant);
        EXPECT_EQ(stagesOf(*shader)[1].constantColor[2], 1.0f);
        EXPECT_EQ(stagesOf(*shader)[1].alphaGen, AlphaGen::StageGenerated);
        EXPECT_EQ(stagesOf(*shader)[1].colorArrayMode, ColorArrayMode::RgbaArray);
    }
    {
        SCOPED_TRACE("one part; handles with no slot; the composite itself");
        ResourceHandle single, none, self;
        Shader* one = composite({grass.index}, single);
        ASSERT_EQ(stagesOf(*one).size(), 1u);
        EXPECT_FALSE(one->culling);
        EXPECT_TRUE(stagesOf(*composite({9999, -3}, none)).empty());
        // The next new slot is the composite's own: it is skipped, not waited for.
        const int32_t next = gResourceSystem->slotCount();
        Shader* looped = composite({next, grass.index}, self);
        ASSERT_EQ(self.index, next);
        ASSERT_EQ(stagesOf(*looped).size(), 1u);
        EXPECT_EQ(stagesOf(*looped)[0].texture.name(), "grass.rtx");
    }
}

// While the main thread waits for a composite, the loader builds its parts
// before the composite itself.
TEST(ShaderStages, WaitingForACompositeLoadsItsPartsFirst) {
    ShaderRows rows({{"tiles.sdr", "gate { }\n"}}, true);
    static std::mutex guard;
    static std::vector<std::string> order;
    static std::atomic<bool> open{false};
    order.clear();
    open = false;
    // The loader holds at "gate" until the main thread is waiting (when it
    // meets "gate" before the wait).
    Shader::stageBuilder = [](Shader& shader, const std::string& name, int32_t kind, const ShaderScript* script) {
        if (name == "gate")
            while (!open) std::this_thread::yield();
        {
            std::lock_guard<std::mutex> lock(guard);
            order.push_back(name);
        }
        buildShaderStages(shader, name, kind, script);
    };
    ResourceHandle gate, sand, clay, blend;
    loadShader("gate.tga", gate, ShaderLoadKind::Tile);
    loadShader("sand.tga", sand, ShaderLoadKind::Tile);
    loadShader("clay.tga", clay, ShaderLoadKind::Tile);
    ShaderSystem::requestBlendedTileShader({sand.index, clay.index}, blend);
    std::thread opener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        open = true;
    });
    auto* shader = dynamic_cast<Shader*>(blend.get());
    opener.join();
    gResourceSystem->waitUntilLoaded();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(stagesOf(*shader).size(), 2u);
    std::lock_guard<std::mutex> lock(guard);
    const std::string composite = "BT " + std::to_string(sand.index) + " " + std::to_string(clay.index);
    // Whether the loader met the wait before or after "gate", the composite
    // is built after its parts, not with them built inside it.
    ASSERT_EQ(order.size(), 4u);
    auto at = [&](const std::string& name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    EXPECT_LT(at("sand"), at(composite));
    EXPECT_LT(at("clay"), at(composite));
    EXPECT_LT(at(composite), 4);
}

// reloadShaders reads the scripts again and rebuilds the stages, the
// composites after the shaders they show.
TEST(ShaderStages, ReloadRebuildsStagesAndCompositesAfterTheirParts) {
    ShaderRows rows({{"tiles.sdr", "grass { { texture grass.tga colorGen Vertex } }\n"}}, true);
    ResourceHandle grass, dirt, blend;
    loadShader("grass.tga", grass, ShaderLoadKind::Tile);
    loadShader("dirt.tga", dirt, ShaderLoadKind::Tile);
    ShaderSystem::requestBlendedTileShader({grass.index, dirt.index}, blend);
    ASSERT_NE(blend.get(), nullptr);
    EXPECT_EQ(rows.stage(blend, 0).texture.name(), "grass.rtx");
    rows.writeAsset("Shaders/tiles.sdr", "grass { { texture meadow.tga colorGen Constant \"1 0 0\" } }\n");
    gCommandSystem->executeLine("reloadShaders", false);
    gResourceSystem->waitUntilLoaded();
    EXPECT_EQ(rows.stage(grass, 0).texture.name(), "meadow.rtx");
    EXPECT_EQ(rows.stage(grass, 0).colorArrayMode, ColorArrayMode::ConstantRgb);
    EXPECT_EQ(rows.stage(blend, 0).texture.name(), "meadow.rtx");
    EXPECT_EQ(rows.stage(blend, 0).colorGen, ColorGen::VertexAndConstant);
    EXPECT_EQ(rows.stage(blend, 1).texture.name(), "dirt.rtx");
}
