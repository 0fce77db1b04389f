// One fuzz input as a JPEG: the decoder either fails cleanly or gives three
// bytes for every pixel of the size it reports.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/ImageFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    for (const int32_t side : {1, 8, 17}) {
        std::vector<uint8_t> pixels(size_t(side) * size_t(side) * 3);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 37);
        for (const int32_t quality : {10, 90}) {
            std::vector<char> file;
            if (encodeJpeg(side, pixels.data(), side, quality, file)) seeds.emplace_back(file.begin(), file.end());
        }
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    if (decodeJpeg(data, size, width, height, pixels)) {
        if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height) * 3) std::abort();
    }
    return 0;
}
