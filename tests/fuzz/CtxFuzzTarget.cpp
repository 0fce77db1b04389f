// One fuzz input as a .ctx file: the software decoder of the tools, and the
// texture loader with its raw tail. An accepted file decodes every level, and
// the encoder takes the decoded chain back into a file the reader accepts.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/TextureFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::pair<int32_t, int32_t>> sizes;
    std::vector<int32_t> depths;
    const auto images = texturefuzz::sampleImages(sizes, depths);
    std::vector<std::vector<uint8_t>> seeds;
    for (size_t i = 0; i < images.size(); ++i) {
        const auto [w, h] = sizes[i];
        const std::vector<uint8_t> chain = texturefuzz::chainOf(w, h, depths[i], images[i]);
        std::vector<uint8_t> file;
        TextureCtx::encode(chain.data(), w, h, depths[i], mipLevelCount(w, h), file);
        seeds.push_back(file);
    }
    // A DXT3 file: the code is all the reader looks at.
    std::vector<uint8_t> dxt3 = seeds.back();
    dxt3[19] = '3';
    seeds.push_back(dxt3);
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TextureCtx ctx;
    if (ctx.decode(data, size)) {
        if (ctx.decoded.size() != mipChainBytes(ctx.width, ctx.height, ctx.bytesPerPixel, ctx.levelCount)) std::abort();
        std::vector<uint8_t> again;
        if (!TextureCtx::encode(ctx.decoded.data(), ctx.width, ctx.height, ctx.bytesPerPixel, ctx.levelCount, again))
            std::abort();
        CtxLayout layout;
        if (!parseCtxLayout(again.data(), again.size(), layout)) std::abort();
    }
    texturefuzz::load(&TextureResource::loadCtx, data, size, 0);
    return 0;
}
