// The texture work of start-up: encoding a 1024 x 1024 RGBA image with its
// mip chain into a .ctx file (target: under 300 ms), and the walk of
// buildCtxs over 5,000 Targa images whose .ctx files are all current (under
// 200 ms), which every start makes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Print.h"
#include "engine/files/FileSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/textures/TargaFile.h"
#include "graphics/textures/TextureFiles.h"
#include "support/TestSupport.h"

namespace {
std::vector<uint8_t> sampleImage(int32_t side) {
    std::vector<uint8_t> pixels(size_t(side) * size_t(side) * 4);
    uint32_t state = 12345;
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            state = state * 1664525u + 1013904223u;
            uint8_t* p = &pixels[(size_t(y) * size_t(side) + size_t(x)) * 4];
            p[0] = uint8_t(x / 4 + (state >> 28));
            p[1] = uint8_t(y / 4 + (state >> 29));
            p[2] = uint8_t((x ^ y) / 8);
            p[3] = uint8_t(255 - (x + y) / 8);
        }
    }
    return pixels;
}

void BM_EncodeCtx1024WithItsChain(benchmark::State& state) {
    const std::vector<uint8_t> top = sampleImage(1024);
    std::vector<uint8_t> file;
    for (auto _ : state) {
        TextureRtx rtx;
        rtx.width = rtx.height = 1024;
        rtx.bytesPerPixel = 4;
        rtx.sourcePixels = top.data();
        rtx.buildMipChain();
        TextureCtx::encode(rtx.chain, 1024, 1024, 4, rtx.levelCount, file);
        benchmark::DoNotOptimize(file.data());
    }
    state.SetLabel(std::to_string(file.size()) + " bytes");
}
BENCHMARK(BM_EncodeCtx1024WithItsChain)->Unit(benchmark::kMillisecond);

// 5,000 small Targa images in 50 folders, built once.
struct BuiltTree {
    BuiltTree() : env(SystemsSetup{.console = true, .rows = {"graphics"}}) {
        const std::vector<uint8_t> pixels(4 * 4 * 3, 90);
        const std::vector<char> tga = encodeTga(4, 4, 3, pixels.data());
        for (int i = 0; i < 5000; ++i) {
            char path[64];
            std::snprintf(path, sizeof path, "Assets/Textures/Set%02d/image%04d.tga", i / 100, i);
            env.writeFile(path, std::string(tga.begin(), tga.end()));
        }
        gGraphicsSystem->buildCtxFiles(Asset);
    }
    SystemsEnvironment env;
};

void BM_NoOpBuildCtxsOver5000Files(benchmark::State& state) {
    static std::unique_ptr<BuiltTree> tree;
    if (!tree) tree = std::make_unique<BuiltTree>();
    int64_t written = gFileSystem->bytesWritten();
    for (auto _ : state) gGraphicsSystem->buildCtxFiles(Asset);
    // Nothing was out of date.
    if (gFileSystem->bytesWritten() != written) state.SkipWithError("the walk built files");
    if (state.thread_index() == 0) tree.reset();
}
BENCHMARK(BM_NoOpBuildCtxsOver5000Files)->Unit(benchmark::kMillisecond)->Iterations(10);
}  // namespace
