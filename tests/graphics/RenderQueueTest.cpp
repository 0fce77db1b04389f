// The render queue through the recording GL table: the sort key, runs of
// equal key and shader drawn once per stage, the flush's state, and a second
// identical frame that sets nothing twice.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "driver/HeadlessSystems.h"
#include "engine/console/UserVarSystem.h"
#include "engine/resources/Shader.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/shaders/ShaderStage.h"
#include "support/GlRecorder.h"
#include "support/TestSupport.h"

namespace {
// A shader of its own: stages of a constant colour (red = the shader
// number / 100, so a draw tells which shader it came from).
std::unique_ptr<Shader> makeShader(int32_t number, int32_t sortType, int32_t stages) {
    auto shader = std::make_unique<Shader>();
    shader->index = number;
    shader->sortType = sortType;
    auto list = std::make_unique<ShaderStageList>();
    list->stages.resize(size_t(stages));
    for (ShaderStage& stage : list->stages) {
        stage.colorGen = ColorGen::Constant;
        stage.constantColor[0] = float(number) / 100.0f;
        stage.colorArrayMode = computeColorArrayMode(stage.colorGen, stage.alphaGen, false, false);
    }
    shader->stages = std::move(list);
    return shader;
}

struct QueueRig {
    QueueRig()
        : env(SystemsSetup{.graphics = new HeadlessGraphicsSystem(),
                           .console = true,
                           .rows = {"graphics"},
                           .steps = {"graphics.register"}}) {}
    void tile(float x, Shader* shader) {
        const float white[3] = {1.0f, 1.0f, 1.0f};
        gGraphicsSystem->queueTile(Vec3{x, 0.0f, 0.0f}, Vec3{x + 64.0f, 64.0f, 0.0f}, false, false, white, 1.0f,
                                   shader);
    }
    // The shader number of each draw, from its constant colour.
    std::vector<int> drawnShaders() const {
        std::vector<int> out;
        double red = -1.0;
        for (const GlCall& call : recorder.calls) {
            if (call.name == "color3f") red = call.args[0];
            if (call.name == "drawElements") out.push_back(int(red * 100.0 + 0.5));
        }
        return out;
    }
    SystemsEnvironment env;
    GlRecorder recorder;
};
}  // namespace

TEST(RenderSortKey, GroupShaderInstanceModeAndTheAlphaRule) {
    struct Case {
        int32_t instance, shader, mode, group;
        float alpha;
        uint32_t key;
    };
    const Case cases[] = {
        {4095, 7, 0, 0, 1.0f, 0x00007FFFu},  // opaque: group, shader, instance
        {4095, 7, 0, 3, 1.0f, (3u << 29) | (7u << 12) | 4095u},
        {12, 0x8001, 0, 5, 1.0f, (5u << 29) | (1u << 12) | 12u},          // shader kept to 15 bits
        {12, 9, 1, 0, 0.5f, (4u << 29) | (12u << 17) | (1u << 15) | 9u},  // faded opaque goes to group 4
        {12, 9, 2, 3, 0.5f, (3u << 29) | (12u << 17) | (2u << 15) | 9u},
    };
    for (const Case& c : cases) EXPECT_EQ(renderSortKey(c.instance, c.shader, c.mode, c.group, c.alpha), c.key);
    // A faded opaque model sorts after every transparent surface and before
    // the additive ones.
    const uint32_t faded = renderSortKey(3, 2, 0, SortType::Opaque, 0.5f);
    EXPECT_GT(faded, renderSortKey(4095, 0x7FFF, 0, SortType::Transparent, 1.0f));
    EXPECT_LT(faded, renderSortKey(0, 0, 0, SortType::Additive, 1.0f));
    // The depth pass and the colour pass of one faded model differ only in
    // the mode bits, the depth pass first.
    const uint32_t depth = renderSortKey(3, 2, SurfaceMode::DepthOnly, SortType::Opaque, 0.5f);
    const uint32_t colour = renderSortKey(3, 2, SurfaceMode::ColorOnly, SortType::Opaque, 0.5f);
    EXPECT_EQ(depth ^ colour, 3u << 15);
    EXPECT_LT(depth, colour);
}

TEST(RenderQueue, EqualShadersDrawOncePerStageAndShadersInNumberOrder) {
    QueueRig rig;
    auto two = makeShader(20, SortType::Opaque, 2);
    auto early = makeShader(10, SortType::Opaque, 1);
    auto late = makeShader(30, SortType::Transparent, 1);
    rig.tile(0.0f, late.get());
    rig.tile(64.0f, two.get());
    rig.tile(128.0f, two.get());
    rig.tile(192.0f, early.get());
    gGraphicsSystem->drawRenderQueue();
    // One run per shader, one draw per stage: 10, then 20 twice (two
    // stages over both tiles), then the transparent 30.
    EXPECT_EQ(rig.drawnShaders(), (std::vector<int>{10, 20, 20, 30}));
    const std::vector<GlCall> draws = rig.recorder.callsNamed("drawElements");
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[1].args[1], 12.0);  // two quads: 12 indices
    EXPECT_EQ(gGraphicsSystem->trianglesDrawn, 2 + 4 + 2);
    EXPECT_EQ(gGraphicsSystem->trianglePasses, 2 + 8 + 2);
}

TEST(RenderQueue, ShaderTimeFlushesEverySurfaceAndAnEmptyQueueDrawsNothing) {
    QueueRig rig;
    gGraphicsSystem->drawRenderQueue();
    EXPECT_TRUE(rig.recorder.calls.empty());

    auto timed = makeShader(5, SortType::Additive, 1);
    timed->useShaderTime = true;
    const float white[3] = {1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 3; ++i)
        gGraphicsSystem->queueParticle(Vec3{float(i), 0.0f, 0.0f}, 0.0f, 8.0f, 8.0f, white, 1.0f, float(i), false,
                                       timed.get());
    gGraphicsSystem->drawRenderQueue();
    EXPECT_EQ(rig.recorder.drawElements, 3);
    // The pools keep their surfaces: a new frame reuses them.
    gGraphicsSystem->clearRenderQueue();
    EXPECT_EQ(gGraphicsSystem->queuedSurfaces(), 0u);
}

TEST(RenderQueue, FlushStateModesClampAndASecondFrameSetsNothingTwice) {
    QueueRig rig;
    auto shader = makeShader(3, SortType::Opaque, 2);
    auto& stages = static_cast<ShaderStageList&>(*shader->stages).stages;
    stages[0].clampU = GlValue::Clamp;
    stages[0].clampV = GlValue::Repeat;
    stages[1].blending = true;
    stages[1].sourceBlend = GlValue::SrcAlpha;
    stages[1].destBlend = GlValue::OneMinusSrcAlpha;
    stages[1].clampU = stages[1].clampV = GlValue::Clamp;
    stages[1].colorGen = ColorGen::CodeGenerated;
    stages[1].alphaGen = AlphaGen::CodeGenerated;
    stages[1].colorArrayMode = computeColorArrayMode(stages[1].colorGen, stages[1].alphaGen, false, false);
    shader->culling = false;

    auto frame = [&] {
        gGraphicsSystem->clearRenderQueue();
        rig.tile(0.0f, shader.get());
        rig.tile(64.0f, shader.get());
        gGraphicsSystem->drawRenderQueue();
    };
    frame();
    // Clamp reaches OpenGL as clamp-to-edge.
    bool clampToEdge = false, plainClamp = false;
    for (const GlCall& call : rig.recorder.callsNamed("texParameteri")) {
        if (call.args[1] == GL_TEXTURE_WRAP_S && call.args[2] == GL_CLAMP_TO_EDGE) clampToEdge = true;
        if (call.args[2] == GL_CLAMP) plainClamp = true;
    }
    EXPECT_TRUE(clampToEdge);
    EXPECT_FALSE(plainClamp);
    // The second stage blends and draws from the 4-byte colour array.
    const std::vector<GlCall> pointers = rig.recorder.callsNamed("colorPointer");
    ASSERT_EQ(pointers.size(), 1u);
    EXPECT_EQ(pointers[0].args[0], 4.0);
    const std::vector<GlCall> blends = rig.recorder.callsNamed("blendFunc");
    ASSERT_EQ(blends.size(), 1u);
    EXPECT_EQ(blends[0].args[0], double(GL_SRC_ALPHA));
    EXPECT_EQ(rig.recorder.redundant, 0);

    // The same frame again: draws, but every state it needs is in place
    // except what the two stages change between each other.
    rig.recorder.reset();
    frame();
    EXPECT_EQ(rig.recorder.drawElements, 2);
    EXPECT_EQ(rig.recorder.redundant, 0);
}

TEST(RenderQueue, StencilMaskModeAndFadedSurfaces) {
    QueueRig rig;
    auto shader = makeShader(4, SortType::Opaque, 1);
    TileRenderSurface surface;
    surface.shader = shader.get();
    surface.mode = SurfaceMode::StencilMask;
    surface.alpha = 0.5f;
    surface.corner2 = Vec3{64.0f, 64.0f, 0.0f};
    gGraphicsSystem->beginShaderBatch(shader.get());
    surface.draw(*gGraphicsSystem, false, *shader);
    gGraphicsSystem->flushShaderBatch(&surface);
    const GlStateCache& cache = *gGraphicsSystem->stateCache;
    EXPECT_FALSE(cache.cull);
    EXPECT_FALSE(cache.depthWrite);
    EXPECT_FALSE(cache.colorWrite);
    EXPECT_TRUE(cache.stencilTest);
    EXPECT_EQ(cache.stencilFunc, GLenum(GL_ALWAYS));
    EXPECT_EQ(cache.stencilReference, 4);
    EXPECT_EQ(cache.stencilDepthPass, GLenum(GL_REPLACE));
    EXPECT_TRUE(cache.alphaTest);
    EXPECT_EQ(cache.alphaFunc, GLenum(GL_GREATER));
    EXPECT_FLOAT_EQ(cache.alphaReference, 0.1f);
    // A fade blends by alpha whatever the stage says.
    EXPECT_TRUE(cache.blend);
    EXPECT_EQ(cache.blendSource, GLenum(GL_SRC_ALPHA));
    EXPECT_EQ(cache.blendDestination, GLenum(GL_ONE_MINUS_SRC_ALPHA));
}
