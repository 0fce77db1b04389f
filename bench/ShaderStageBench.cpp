// The stage work of one batch flush: a 4,000-vertex batch through a
// three-stage shader (lit per vertex, scrolled and rotated coordinates,
// colours and alpha given by the code). Target: under 0.1 ms, and no
// allocation once the first batch has sized the scratch array.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Memory.h"
#include "graphics/shaders/StageEvaluation.h"

namespace {
// Every block of the program goes through the tracked heap.
int64_t allocationsSoFar() { return MemorySystem::stats(MemoryTotal).allocations; }

// Light that changes across the ground, as the lighting's would.
class GroundLight : public StageLighting {
public:
    Vec3 lightAt(const Vec3& p) const override { return {0.5f + p.x * 0.001f, 0.5f + p.y * 0.001f, 0.6f}; }
    float lineOfSightFactor(const Vec3&) const override { return 1.0f; }
    Vec3 lightFromNormal(const StageBatch&, int32_t) const override { return {1.0f, 1.0f, 1.0f}; }
};
}  // namespace

static void BM_ThreeStagesOver4000Vertices(benchmark::State& state) {
    constexpr int32_t kVertices = 4000;
    Shader shader;
    auto list = std::make_unique<ShaderStageList>();
    list->stages.resize(3);
    list->stages[0].colorGen = ColorGen::Vertex;
    UVModifier scroll, rotate;
    scroll.type = UVMod::Scroll;
    scroll.scrollU = 3.0f;
    scroll.scrollV = -1.5f;
    rotate.type = UVMod::Rotate;
    rotate.rotation = 30.0f;
    list->stages[1].uvMods = {scroll, rotate};
    list->stages[1].blending = true;
    list->stages[2].colorGen = ColorGen::CodeGenerated;
    list->stages[2].alphaGen = AlphaGen::CodeGenerated;
    for (ShaderStage& stage : list->stages)
        stage.colorArrayMode = computeColorArrayMode(stage.colorGen, stage.alphaGen, false, true);
    shader.stages = std::move(list);

    std::vector<float> positions(kVertices * 3), uv(kVertices * 2), saved(kVertices * 3);
    std::vector<uint8_t> code(kVertices * 4), colors(kVertices * 4);
    for (int32_t i = 0; i < kVertices; ++i) {
        positions[size_t(i) * 3] = float(i % 64) * 8.0f;
        positions[size_t(i) * 3 + 1] = float(i / 64) * 8.0f;
        uv[size_t(i) * 2] = float(i % 64) / 8.0f;
        uv[size_t(i) * 2 + 1] = float(i / 64) / 8.0f;
        for (int c = 0; c < 4; ++c) code[size_t(i) * 4 + size_t(c)] = uint8_t(i * 7 + c);
    }
    GroundLight light;
    StageFrame frame;
    frame.seconds = 12.5f;
    frame.betterLighting = true;
    frame.lighting = &light;
    StageBatch batch;
    batch.vertexCount = kVertices;
    batch.positions = positions.data();
    batch.texCoords = uv.data();
    batch.codeColors = code.data();
    batch.colors = colors.data();
    batch.savedColors = saved.data();
    std::vector<float> scratch;
    // The first batch sizes the scratch array.
    for (int32_t s = 0; s < 3; ++s) evaluateStage(shader, s, batch, frame, scratch);
    const int64_t before = allocationsSoFar();
    for (auto _ : state) {
        for (int32_t s = 0; s < 3; ++s) {
            const StagePass pass = evaluateStage(shader, s, batch, frame, scratch);
            benchmark::DoNotOptimize(pass.texCoords);
        }
        benchmark::DoNotOptimize(colors.data());
    }
    const int64_t allocations = allocationsSoFar() - before;
    state.counters["allocations"] = double(allocations);
    if (allocations != 0) state.SkipWithError("the flush allocated after the first batch");
}
BENCHMARK(BM_ThreeStagesOver4000Vertices)->Unit(benchmark::kMicrosecond);
