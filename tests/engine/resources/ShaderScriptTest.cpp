/*
 * Checks how shader script texts become ShaderScript records and how those records, or the
 * defaults of a kind, become Shader resources. The plain tests feed text straight into a local
 * ShaderSystem and inspect the parsed fields. The fixture-based ones write script files, bring up
 * the console, resource and shader systems, then request shaders through handles and look at the
 * result. Order matters there: files and the developer variable must be in place before
 * registration reads the scripts, and a shader can be inspected once its handle's get() has
 * returned it. The later tests also cover composites built from other shaders and the order of a
 * reload.
 */
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Print.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "engine/resources/ShaderSystem.h"
#include "support/TestSupport.h"

namespace {
// Scripts read from a text alone, without any system.
const ShaderScript* readOne(ShaderSystem& system, const std::string& text) {
    // Reading appends to the scripts the system already has, so the last index is the one just
    // read. The text must hold at least one script, otherwise the index names an older script or
    // falls to -1.
    system.readScriptText(text.data(), text.size());
    return system.script(system.scriptCount() - 1);
}

SystemsSetup shaderSetup() {
    SystemsSetup setup;
    setup.prefix = "thornvale-shaders-";
    setup.console = true;
    setup.registerCommands = true;
    setup.registerConsoleCommands = true;
    setup.readConfigFiles = true;
    setup.rows = {"resources", "shaders"};
    return setup;
}

// The shader system on a base folder holding the given script files, with
// developer messages logged. Its kind is registered; the loader runs only
// when asked.
class ShaderTest : public ::testing::Test {
protected:
    // Brings the systems up in a fixed order: developer messages, script files, the optional
    // loader, then registration. Call it first in a test, since the global systems used afterwards
    // come from the environment made here.
    void start(const std::vector<std::pair<std::string, std::string>>& scripts, bool loader) {
        SystemsSetup setup = shaderSetup();
        // The registration reads the scripts: they are there first.
        setup.steps = {"shaders.register"};
        // The list is captured by reference and callers pass a temporary, so this hook has to run
        // before start returns. Storing the setup and running its hook later would leave the
        // reference dangling.
        setup.beforeSteps = [&scripts, loader] {
            // Set before any script is read, because the reports about unknown words are looked up
            // in the log later.
            gUserVarSystem->setTextByName("developer", "1");
            for (const auto& [name, text] : scripts) writeWholeFile("Assets/Shaders/" + name, text);
            if (loader) gResourceSystem->init();
        };
        env = std::make_unique<SystemsEnvironment>(setup);
    }
    void TearDown() override {
        // Both hooks are static members and would outlive this test, so a builder or extension
        // left installed would change the shaders of the next one. They are cleared while the
        // environment still exists.
        Shader::stageBuilder = nullptr;
        Shader::textureExtension = nullptr;
        env.reset();
    }
    // Requests the shader and at once asks the handle for it. The cast gives null when nothing was
    // made or the resource is not a Shader, so callers assert on the result. The handle is the
    // caller's, so that it outlives the returned pointer.
    Shader* shader(const std::string& name, int32_t kind, ResourceHandle& handle) {
        loadShader(name, handle, kind);
        return dynamic_cast<Shader*>(handle.get());
    }

    std::unique_ptr<SystemsEnvironment> env;
};
}  // namespace

// The fixture names every keyword once: each lands where it belongs.
TEST(ShaderScript, EveryKeywordReadsAsWritten) {
    ShaderSystem system;
    const ShaderScript& s = *readOne(system, readWholeFile(fixturePath("shaders/every.sdr")));
    EXPECT_EQ(s.name, "Effects/everything");
    EXPECT_EQ(s.index, 0);
    EXPECT_TRUE(s.culling);
    EXPECT_EQ(s.culledFace, GlValue::Front);
    EXPECT_TRUE(s.deformsVertices);
    // An ASSERT rather than an EXPECT, since the lines below index the list and must not run on a
    // shorter one. The same holds for the stage and uvMods counts.
    ASSERT_EQ(s.deforms.size(), 5u);
    EXPECT_EQ(s.deforms[0].type, DeformVertsType::Offset);
    EXPECT_FLOAT_EQ(s.deforms[0].offsetAmount, 2.5f);
    EXPECT_EQ(s.deforms[1].type, DeformVertsType::Wave);
    EXPECT_FLOAT_EQ(s.deforms[1].spread, 0.25f);
    EXPECT_FLOAT_EQ(s.deforms[1].wave.phase, 4.0f);
    EXPECT_EQ(s.deforms[2].type, DeformVertsType::Wind);
    EXPECT_FLOAT_EQ(s.deforms[2].wave.frequency, 0.3f);
    EXPECT_FLOAT_EQ(s.deforms[2].wave.phase, 0.0f);
    EXPECT_FLOAT_EQ(s.deforms[3].minHeight, -3.0f);
    // An entry whose type came out as None still takes its place in the list, so the count of 5
    // includes it.
    EXPECT_EQ(s.deforms[4].type, DeformVertsType::None);
    EXPECT_EQ(s.sortType, SortType::AdvancedTransparent);
    EXPECT_FALSE(s.depthTest);
    EXPECT_FALSE(s.depthWrite);
    EXPECT_EQ(s.depthFunc, GlValue::GEqual);
    EXPECT_FALSE(s.colorWrite);
    EXPECT_EQ(s.blendGroup, "embers");
    // The hash is the plain sum of the character codes: 101 + 109 + 98 + 101 + 114 + 115 = 638.
    // Names with the same letters in another order therefore share a hash, so equal hashes do not
    // prove equal groups.
    EXPECT_EQ(s.blendGroupHash, 'e' + 'm' + 'b' + 'e' + 'r' + 's');
    EXPECT_FALSE(s.blendsWithNeighbours);
    EXPECT_TRUE(s.stencilTest);
    EXPECT_EQ(s.stencilFunc, GlValue::NotEqual);
    EXPECT_EQ(s.stencilRef, 2);
    EXPECT_EQ(s.stencilFail, GlValue::Replace);
    EXPECT_EQ(s.stencilDepthFail, GlValue::Incr);
    EXPECT_EQ(s.stencilPass, GlValue::Invert);
    EXPECT_FALSE(s.useMipMaps);
    EXPECT_FALSE(s.useFiltering);
    EXPECT_TRUE(s.BlocksCollision);
    EXPECT_TRUE(s.BlocksSight);
    EXPECT_TRUE(s.useShaderTime);
    EXPECT_TRUE(s.highlightsSurface);
    // One stage that needs normals is enough to set the flag on the whole script: the second stage
    // leaves its own flag false, the third sets it.
    EXPECT_TRUE(s.needsNormals);  // from the third stage
    ASSERT_EQ(s.stages.size(), 3u);

    const StageScript& first = *s.stages[0];
    EXPECT_EQ(first.textureName, "Textures/Effects/glow.tga");
    EXPECT_EQ(first.clampU, GlValue::ClampToEdge);
    EXPECT_EQ(first.clampV, GlValue::Repeat);
    EXPECT_TRUE(first.blending);
    EXPECT_EQ(first.sourceBlend, GlValue::SrcAlphaSaturate);
    EXPECT_EQ(first.destBlend, GlValue::OneMinusSrcColor);
    EXPECT_EQ(first.colorGen, ColorGen::VertexAndConstant);
    EXPECT_FLOAT_EQ(first.constantColor[1], 0.25f);
    EXPECT_EQ(first.alphaGen, AlphaGen::Constant);
    EXPECT_FLOAT_EQ(first.constantAlpha, 0.75f);
    ASSERT_EQ(first.uvMods.size(), 5u);
    EXPECT_FLOAT_EQ(first.uvMods[0].scrollV, -0.25f);
    EXPECT_FLOAT_EQ(first.uvMods[1].scale, 2.0f);
    EXPECT_FLOAT_EQ(first.uvMods[2].offsetU, 0.1f);
    EXPECT_FLOAT_EQ(first.uvMods[2].offsetV, 0.0f);
    EXPECT_FLOAT_EQ(first.uvMods[3].rotation, 90.0f);
    EXPECT_EQ(first.uvMods[4].type, UVMod::None);
    EXPECT_TRUE(first.alphaTest);
    EXPECT_EQ(first.alphaTestFunc, GlValue::Greater);
    EXPECT_FLOAT_EQ(first.alphaTestRef, 0.5f);
    EXPECT_EQ(first.colorArrayMode, 2);  // the graphics compute it

    const StageScript& second = *s.stages[1];
    EXPECT_FLOAT_EQ(second.animRate, 12.0f);
    EXPECT_EQ(second.animFrames, (std::vector<std::string>{"Textures/a.tga", "Textures/b.tga", "Textures/c.tga"}));
    EXPECT_EQ(second.clampU, GlValue::Repeat);
    EXPECT_EQ(second.clampV, GlValue::Clamp);
    EXPECT_FALSE(second.blending);
    EXPECT_EQ(second.colorGen, ColorGen::Wave);
    EXPECT_FLOAT_EQ(second.colorWave.frequency, 30.0f);
    EXPECT_EQ(second.alphaGen, AlphaGen::Wave);
    EXPECT_FLOAT_EQ(second.alphaWave.base, 1.0f);
    EXPECT_FLOAT_EQ(second.alphaWave.frequency, 0.0f);
    EXPECT_FALSE(second.needsNormals);

    const StageScript& third = *s.stages[2];
    EXPECT_EQ(third.colorGen, ColorGen::SphereAndConstant);
    EXPECT_FLOAT_EQ(third.constantColor[0], 1.0f);  // the colour named Red
    EXPECT_EQ(third.alphaGen, AlphaGen::StageGenerated);
    EXPECT_TRUE(third.needsNormals);
}

// The reader's edge cases, and what an unknown word in a keyword's place does.
TEST_F(ShaderTest, ReaderEdgeCases) {
    // The two files give four scripts numbered across both: Twin 0, Bare 1 and Frames 2 from
    // a.sdr, then twin 3 from b.sdr. The line breaks inside Frames matter, as the anim case shows.
    start(
        {{"a.sdr",
          "Twin { sort Additive { texture first.tga } }\n"
          "Bare { cull Sideways writeDepth 0 }\n"
          "Frames {\n { anim 10 one.tga two.tga\n clamp Repeat\n colorGen Glowing\n blendFunc Sometimes Never }\n}\n"},
         {"b.sdr", "twin { sort Opaque }\n"}},
        false);
    // Each case pairs a description with a check that runs in the loop below. A failed ASSERT
    // returns from its own lambda alone, so the remaining cases still run.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"of two scripts with one name (in two files) the first in load order wins",
         [&] {
             ASSERT_EQ(gShaderSystem->scriptCount(), 4);
             // The lookup ignores case, so TWIN, Twin and twin all reach script 0 with its
             // Additive sort. The Opaque one from b.sdr is hidden from lookup by name.
             EXPECT_EQ(gShaderSystem->findScript("TWIN")->sortType, SortType::Additive);
             EXPECT_EQ(gShaderSystem->findScript("twin")->index, 0);
             // The hidden duplicate is still stored and keeps its number, so it can be reached by
             // index.
             EXPECT_EQ(gShaderSystem->script(3)->index, 3);
         }},
        {"a script with stages takes its own name as its group",
         [&] { EXPECT_EQ(gShaderSystem->findScript("Twin")->blendGroup, "Twin.sdr"); }},
        {"a script without a stage keeps an empty group, hashing to 0",
         [&] {
             // With no characters to add up, the sum that makes the hash stays 0.
             EXPECT_EQ(gShaderSystem->findScript("Bare")->blendGroup, "");
             EXPECT_EQ(gShaderSystem->findScript("Bare")->blendGroupHash, 0);
         }},
        {"\"anim\" takes the rest of its line; \"clamp\" on the next sets both axes",
         [&] {
             // The frame list ends at the line break after two.tga. Were clamp on the same line,
             // it and Repeat would be taken as two more frames.
             const StageScript& stage = *gShaderSystem->findScript("Frames")->stages[0];
             EXPECT_EQ(stage.animFrames, (std::vector<std::string>{"one.tga", "two.tga"}));
             EXPECT_EQ(stage.clampU, GlValue::Repeat);
             EXPECT_EQ(stage.clampV, GlValue::Repeat);
         }},
        {"an unknown cull word changes nothing and says so in developer mode",
         [&] {
             // Culling keeps its default of true, and the bad word is consumed: writeDepth 0 after
             // it is still read as a keyword, which the next check shows.
             EXPECT_TRUE(gShaderSystem->findScript("Bare")->culling);
             EXPECT_FALSE(gShaderSystem->findScript("Bare")->depthWrite);
             EXPECT_NE(env->log().find("Unknown cull type Sideways\n"), std::string::npos);
         }},
        {"unknown words in keyword places give their defaults and a report",
         [&] {
             const StageScript& stage = *gShaderSystem->findScript("Frames")->stages[0];
             EXPECT_EQ(stage.colorGen, ColorGen::Identity);
             // Both unknown blend words fall back to One, each with its own report, so a bad
             // source word does not stop the destination word from being read.
             EXPECT_EQ(stage.sourceBlend, GlValue::One);
             EXPECT_EQ(stage.destBlend, GlValue::One);
             const std::string log = env->log();
             EXPECT_NE(log.find("Unknown ColorGen name Glowing\n"), std::string::npos);
             EXPECT_NE(log.find("Unknown source blend Sometimes\n"), std::string::npos);
             EXPECT_NE(log.find("Unknown dest blend Never\n"), std::string::npos);
         }},
    };
    for (const auto& [what, check] : cases) {
        SCOPED_TRACE(what);
        check();
    }
    // The names come from the scripts and not from their stages: Twin's stage uses first.tga, yet
    // the list holds Twin.tga. The order is load order, and the duplicate twin is listed too.
    std::vector<std::string> textures;
    gShaderSystem->listShaderTextures("", textures);
    EXPECT_EQ(textures, (std::vector<std::string>{"Twin.tga", "Bare.tga", "Frames.tga", "twin.tga"}));
}

// What a damaged or oversized script keeps: bounded lists, numbers that are
// finite, and no shaders made of the braces of a block that has no place.
TEST(ShaderScript, BoundsAndDamageKeepTheScriptSane) {
    std::string layers = "Layers {";
    for (int i = 0; i < 10; ++i) layers += " { texture l" + std::to_string(i) + ".tga }";
    layers += " }\n";
    // The frames share one line with anim, while each uvMod starts a new line. Without that break
    // the modifiers would be swallowed as frame names and their limit would go untested.
    std::string frames = "Frames { { anim 5";
    for (int i = 0; i < 100; ++i) frames += " f.tga";
    for (int i = 0; i < 20; ++i) frames += "\n uvMod Rotate 1";
    frames += " } }\n";
    std::string deforms = "Deforms {";
    for (int i = 0; i < 20; ++i) deforms += "\n deformVerts Offset 1";
    deforms += " }\n";
    ShaderSystem system;
    system.readScriptText(layers.data(), layers.size());
    system.readScriptText(frames.data(), frames.size());
    system.readScriptText(deforms.data(), deforms.size());
    // The inner braces open inside the first stage after its texture. Skipping them must stop at
    // the matching brace, so that alphaGen still belongs to that stage, sort to Nested, and After
    // starts a script of its own.
    const std::string nested =
        "Nested { { texture a.tga { { x } } alphaGen Constant nan } sort Additive }\nAfter { }\n";
    system.readScriptText(nested.data(), nested.size());
    std::string many;
    // All of these go into a single read, since the script limit applies to each text and not to
    // the system as a whole.
    for (int i = 0; i < 5000; ++i) many += "m" + std::to_string(i) + " { }\n";
    system.readScriptText(many.data(), many.size());

    EXPECT_EQ(system.findScript("Layers")->stages.size(), ShaderScriptReport::kMaxStages);
    // Extra stages are dropped from the end: of l0 to l9 the first eight stay, so the last one
    // kept is l7.
    EXPECT_EQ(system.findScript("Layers")->stages.back()->textureName, "l7.tga");
    const StageScript& stage = *system.findScript("Frames")->stages[0];
    EXPECT_EQ(stage.animFrames.size(), ShaderScriptReport::kMaxAnimFrames);
    EXPECT_EQ(stage.uvMods.size(), ShaderScriptReport::kMaxModifiers);
    EXPECT_EQ(system.findScript("Deforms")->deforms.size(), ShaderScriptReport::kMaxModifiers);
    // The nested block is skipped whole: the stage and the shader go on.
    const ShaderScript& kept = *system.findScript("Nested");
    ASSERT_EQ(kept.stages.size(), 1u);
    EXPECT_EQ(kept.stages[0]->alphaGen, AlphaGen::Constant);
    // The nan in the text is replaced by 0. A NaN left in place would fail this check, as it
    // compares unequal to every value.
    EXPECT_EQ(kept.stages[0]->constantAlpha, 0.0f);
    EXPECT_EQ(kept.sortType, SortType::Additive);
    EXPECT_NE(system.findScript("After"), nullptr);
    EXPECT_EQ(system.findScript("x"), nullptr);
    EXPECT_EQ(system.findScript("}"), nullptr);
    // The four earlier reads gave five scripts: Layers, Frames, Deforms, Nested and After. The
    // read of 5000 adds exactly the limit, and the rest are dropped.
    EXPECT_EQ(system.scriptCount(), 5 + int32_t(ShaderScriptReport::kMaxScriptsPerFile));
}

// Without a script a request gets the default of its kind; with one, the
// script's settings and number.
TEST_F(ShaderTest, DefaultsByKindAndScriptCopies) {
    start({{"tiles.sdr", "Textures/Tiles/stone { BlocksCollision dontBlend { texture Textures/Tiles/stone.tga } }\n"}},
          true);
    // One row is a kind and the settings a shader of that kind must have when no script matches
    // its name.
    struct Case {
        int32_t kind;
        bool culling, depthTest, depthWrite, mipMaps, needsNormals;
        int32_t sort;
        const char* group;
    };
    // The group is the requested name with its extension replaced by .rtx, except for kind 8,
    // which keeps .tga. Kinds 4 to 8 do not write depth, and 6 to 8 also drop the depth test and
    // mipmaps.
    const std::vector<Case> cases = {
        {0, true, true, true, true, false, SortType::Opaque, "x0.rtx"},
        {1, false, true, true, true, false, SortType::Opaque, "x1.rtx"},
        {3, true, true, true, true, true, SortType::Opaque, "x3.rtx"},
        {4, false, true, false, true, false, SortType::Additive, "x4.rtx"},
        {5, false, true, false, true, false, SortType::Transparent, "x5.rtx"},
        {6, false, false, false, false, false, SortType::Transparent, "x6.rtx"},
        {7, false, false, false, false, false, SortType::Transparent, "x7.rtx"},
        {8, false, false, false, false, false, SortType::Transparent, "x8.tga"},
    };
    std::vector<ResourceHandle> handles(cases.size());
    // The one script here has number 0, so starting at 0 makes the first default prove that it
    // comes after the script. Each later default must then be numbered higher than the one before.
    int32_t lastIndex = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.kind);
        Shader* made = shader("x" + std::to_string(c.kind) + ".tga", c.kind, handles[i]);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->culling, c.culling);
        EXPECT_EQ(made->depthTest, c.depthTest);
        EXPECT_EQ(made->depthWrite, c.depthWrite);
        EXPECT_EQ(made->useMipMaps, c.mipMaps);
        EXPECT_EQ(made->needsNormals, c.needsNormals);
        EXPECT_EQ(made->sortType, c.sort);
        EXPECT_EQ(made->blendGroup, c.group);
        EXPECT_EQ(made->blendGroupHash, blendGroupHash(c.group));
        EXPECT_FALSE(made->isBlendedComposite());
        EXPECT_EQ(made->reloadKey(), 0);
        // Defaults are numbered after the scripts.
        EXPECT_GT(made->index, lastIndex);
        lastIndex = made->index;
    }
    ResourceHandle stone;
    // The request is for kind 1, whose default turns culling off. Culling is true here, so the
    // script's settings replace the kind's defaults instead of adding to them. The script is found
    // although the request carries the .tga extension.
    Shader* scripted = shader("Textures/Tiles/stone.tga", 1, stone);
    ASSERT_NE(scripted, nullptr);
    EXPECT_TRUE(scripted->BlocksCollision);
    EXPECT_FALSE(scripted->blendsWithNeighbours);
    EXPECT_TRUE(scripted->culling);
    EXPECT_EQ(scripted->index, 0);
    EXPECT_EQ(scripted->blendGroup, "Textures/Tiles/stone.sdr");

    // The graphics' choice of texture files, once installed.
    Shader::textureExtension = [] { return std::string("ctx"); };
    ResourceHandle compressed;
    EXPECT_EQ(shader("Textures/y.tga", 1, compressed)->blendGroup, "Textures/y.ctx");
    // An empty name leaves the handle as it was.
    loadShader("", compressed, 1);
    EXPECT_TRUE(compressed.isSet());
}

// Blended tiles: named by their parts, built as composites, numbered; the
// redirect names the first part still to load.
TEST_F(ShaderTest, BlendedTileComposites) {
    start({{"tiles.sdr", "grass { { texture grass.tga } }\nsand { { texture sand.tga } }\n"}}, false);
    ResourceHandle grass, sand, blend;
    loadShader("grass.tga", grass, 1);
    loadShader("sand.tga", sand, 1);
    ShaderSystem::requestBlendedTileShader({grass.index, sand.index}, blend);
    // The name carries the handle indices of the parts in request order, so handles 3 and 4 would
    // give "BT 3 4.sdr". These are resource handle numbers, not the script or shader numbers.
    EXPECT_EQ(blend.name(), "BT " + std::to_string(grass.index) + " " + std::to_string(sand.index) + ".sdr");
    // No loader runs here: nothing is loaded until asked for.
    const std::string name = blend.name();
    EXPECT_EQ(ShaderSystem::blendedTileRedirect(name, 2), grass.index);
    // With 1 as the second argument the same name gives no redirect, even though grass is still
    // not loaded at this point.
    EXPECT_EQ(ShaderSystem::blendedTileRedirect(name, 1), -1);
    // Calling get() loads the part, which moves the redirect on: first grass, then sand, then -1
    // when both are loaded. Fetching sand before the second redirect check would break the
    // sequence.
    ASSERT_NE(grass.get(), nullptr);
    EXPECT_EQ(ShaderSystem::blendedTileRedirect(name, 2), sand.index);
    ASSERT_NE(sand.get(), nullptr);
    EXPECT_EQ(ShaderSystem::blendedTileRedirect(name, 2), -1);
    auto* composite = dynamic_cast<Shader*>(blend.get());
    ASSERT_NE(composite, nullptr);
    EXPECT_TRUE(composite->isBlendedComposite());
    EXPECT_EQ(composite->reloadKey(), 1);
    EXPECT_FALSE(composite->culling);
    // The two scripts hold numbers 0 and 1, so the composite takes the next free one.
    EXPECT_EQ(composite->index, 2);
    // Reads the handle indices back out of a composite's name, and a name with a single part is
    // accepted.
    EXPECT_EQ(blendedTileHandles("BT 12.sdr"), std::vector<int32_t>{12});
}

// The stage builder runs last, with the script (or none) and the name
// without its extension; reloadShaders reads the scripts again and rebuilds
// ordinary shaders before composites.
TEST_F(ShaderTest, ReloadRebuildsOrdinaryShadersFirst) {
    start({{"tiles.sdr", "grass { { texture grass.tga } }\n"}}, true);
    // Static, so the builder lambda can reach them without a capture. They survive a repeated run
    // in the same process, hence the clear below. The mutex covers builds that run on another
    // thread while the test reads the list.
    static std::mutex guard;
    static std::vector<std::string> built;
    built.clear();
    Shader::stageBuilder = [](Shader& shader, const std::string& name, int32_t kind, const ShaderScript* script) {
        std::lock_guard<std::mutex> lock(guard);
        // Each build leaves one line: "grass scripted 1" for a scripted shader of kind 1, "dust 1"
        // for one without a script, and " blocks" at the end when BlocksCollision is set.
        built.push_back(name + (script ? " scripted" : "") + " " + std::to_string(kind) +
                        (shader.BlocksCollision ? " blocks" : ""));
    };
    ResourceHandle grass, other, blend;
    loadShader("grass.tga", grass, 1);
    loadShader("dust.tga", other, 1);
    ASSERT_NE(grass.get(), nullptr);
    ASSERT_NE(other.get(), nullptr);
    // Requested after both parts are loaded, so the composite is the third build and the first two
    // entries are grass and dust.
    ShaderSystem::requestBlendedTileShader({grass.index, other.index}, blend);
    ASSERT_NE(blend.get(), nullptr);
    // The new text adds BlocksCollision, so a grass build from the changed script can be told from
    // the first one by its " blocks" ending.
    env->writeFile("Assets/Shaders/tiles.sdr", "grass { BlocksCollision { texture grass.tga } }\n");
    gCommandSystem->executeLine("reloadShaders", false);
    // The rebuilt shaders may still be loading when the command returns, so the checks below have
    // to wait for the loader.
    gResourceSystem->waitUntilLoaded();
    ASSERT_NE(blend.get(), nullptr);
    EXPECT_TRUE(dynamic_cast<Shader*>(grass.get())->BlocksCollision);
    std::lock_guard<std::mutex> lock(guard);
    // Three builds before the reload and three after it, so each shader is rebuilt exactly once.
    ASSERT_EQ(built.size(), 6u);
    EXPECT_EQ(built[0], "grass scripted 1");
    EXPECT_EQ(built[1], "dust 1");
    // Skips the first three builds. Only the composite's place at the end is fixed. Grass and dust
    // may be rebuilt in either order, which is why grass is searched for and not expected at an
    // index.
    const std::vector<std::string> reloaded(built.begin() + 3, built.end());
    EXPECT_EQ(reloaded.back().substr(0, 3), "BT ");
    EXPECT_NE(std::find(reloaded.begin(), reloaded.end(), "grass scripted 1 blocks"), reloaded.end());
}
