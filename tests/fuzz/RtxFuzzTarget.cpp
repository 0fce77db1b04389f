// One fuzz input as an .rtx file: the tools' reader, and the texture loader
// with its small-level copies. An accepted file holds its whole chain (every
// byte of it is read), and writing it again gives its leading bytes back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/TextureFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::pair<int32_t, int32_t>> sizes;
    std::vector<int32_t> depths;
    const auto images = texturefuzz::sampleImages(sizes, depths);
    std::vector<std::vector<uint8_t>> seeds;
    for (size_t i = 0; i < images.size(); ++i) {
        TextureRtx rtx;
        rtx.width = sizes[i].first;
        rtx.height = sizes[i].second;
        rtx.bytesPerPixel = depths[i];
        rtx.sourcePixels = images[i].data();
        rtx.buildMipChain();
        seeds.push_back(rtx.fileImage());
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TextureRtx rtx;
    if (rtx.readBytes(data, size)) {
        if (kRtxHeaderSize + rtx.chainSize > size) std::abort();
        uint32_t sum = 0;
        for (size_t i = 0; i < rtx.chainSize; ++i) sum += rtx.chain[i];
        const std::vector<uint8_t> again = rtx.fileImage();
        if (again.size() > size || std::memcmp(again.data() + kRtxHeaderSize, data + kRtxHeaderSize, rtx.chainSize))
            std::abort();
        (void)sum;
    }
    texturefuzz::load(&TextureResource::loadRtx, data, size, 0);
    return 0;
}
