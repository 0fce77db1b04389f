// One frame of the render queue through the recording GL table: 10,000
// particles and 900 ground tiles over 12 shaders, queued, sorted and drawn in
// batches. Target: under 2 ms in Release; glDrawElements calls equal the
// runs times their stages; a second identical frame makes no state call that
// changes nothing.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "WindowlessGraphics.h"
#include "engine/resources/Shader.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/shaders/ShaderStage.h"
#include "support/GlRecorder.h"
#include "support/TestSupport.h"

namespace {
constexpr int32_t kShaders = 12;
constexpr int32_t kParticles = 10000;
constexpr int32_t kTileSide = 30;

std::vector<std::unique_ptr<Shader>> makeShaders() {
    std::vector<std::unique_ptr<Shader>> shaders;
    for (int32_t i = 0; i < kShaders; ++i) {
        auto shader = std::make_unique<Shader>();
        shader->index = i;
        // Four ground shaders, eight effects of two sorts.
        shader->sortType = i < 4 ? SortType::Opaque : (i < 8 ? SortType::Transparent : SortType::Additive);
        auto list = std::make_unique<ShaderStageList>();
        list->stages.resize(size_t(1 + i % 2));
        for (ShaderStage& stage : list->stages) {
            stage.colorGen = i < 4 ? ColorGen::Identity : ColorGen::CodeGenerated;
            stage.alphaGen = i < 4 ? AlphaGen::Identity : AlphaGen::CodeGenerated;
            stage.blending = i >= 4;
            stage.sourceBlend = GlValue::SrcAlpha;
            stage.destBlend = i < 8 ? GlValue::OneMinusSrcAlpha : GlValue::One;
            stage.colorArrayMode = computeColorArrayMode(stage.colorGen, stage.alphaGen, false, false);
        }
        shader->stages = std::move(list);
        shaders.push_back(std::move(shader));
    }
    return shaders;
}

void queueFrame(const std::vector<std::unique_ptr<Shader>>& shaders) {
    gGraphicsSystem->clearRenderQueue();
    const float white[3] = {1.0f, 1.0f, 1.0f};
    for (int32_t row = 0; row < kTileSide; ++row)
        for (int32_t column = 0; column < kTileSide; ++column) {
            const float x = float(column) * 64.0f, y = float(row) * 64.0f;
            gGraphicsSystem->queueTile(Vec3{x, y, 0.0f}, Vec3{x + 64.0f, y + 64.0f, 0.0f}, false, false, white, 1.0f,
                                       shaders[size_t((row + column) % 4)].get());
        }
    for (int32_t i = 0; i < kParticles; ++i)
        gGraphicsSystem->queueParticle(Vec3{float(i % 100) * 9.0f, float(i / 100) * 9.0f, 20.0f}, float(i % 360), 12.0f,
                                       12.0f, white, 0.8f, 0.0f, false, shaders[size_t(4 + i % 8)].get());
    gGraphicsSystem->drawRenderQueue();
}

int64_t expectedDraws(const std::vector<std::unique_ptr<Shader>>& shaders) {
    int64_t draws = 0;
    for (const auto& shader : shaders) draws += int64_t(stagesOf(*shader).size());
    return draws;  // each shader is one run: its key and shader are the same throughout
}
}  // namespace

static void BM_RenderQueueFrame(benchmark::State& state) {
    SystemsEnvironment env(SystemsSetup{
        .graphics = new WindowlessGraphics(), .console = true, .rows = {"graphics"}, .steps = {"graphics.register"}});
    const auto shaders = makeShaders();
    GlRecorder recorder(false);
    queueFrame(shaders);  // sizes the pools and arrays
    recorder.reset();
    queueFrame(shaders);
    const int64_t draws = recorder.drawElements, redundant = recorder.redundant;
    for (auto _ : state) queueFrame(shaders);
    state.counters["draws"] = double(draws);
    state.counters["expectedDraws"] = double(expectedDraws(shaders));
    state.counters["redundantStateCalls"] = double(redundant);
    if (draws != expectedDraws(shaders))
        state.SkipWithError("draw calls differ from runs x stages");
    else if (redundant != 0)
        state.SkipWithError("the second frame repeated state calls");
}
BENCHMARK(BM_RenderQueueFrame)->Unit(benchmark::kMillisecond);
