// One fuzz input as a Targa file: the tools' reader and the texture loader
// (keeping the file, as for cursors, and not). Nothing here may crash, hang or
// trip a sanitizer; an accepted file holds every pixel it claims.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/TextureFuzzSupport.h"
#include "graphics/textures/TargaFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::pair<int32_t, int32_t>> sizes;
    std::vector<int32_t> depths;
    const auto images = texturefuzz::sampleImages(sizes, depths);
    std::vector<std::vector<uint8_t>> seeds;
    for (size_t i = 0; i < images.size(); ++i) {
        const std::vector<char> file = encodeTga(sizes[i].first, sizes[i].second, depths[i], images[i].data());
        seeds.emplace_back(file.begin(), file.end());
    }
    // With an image ID field.
    std::vector<uint8_t> withId = seeds.front();
    withId[0] = 3;
    withId.insert(withId.begin() + 18, {'a', 'b', 'c'});
    seeds.push_back(withId);
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TargaImage image;
    if (image.readBytes(data, size)) {
        const uint64_t end = uint64_t(targaPixelOffset(image.header)) +
                             uint64_t(image.header.width) * image.header.height * uint64_t(image.bytesPerPixel());
        if (end > size || image.header.width == 0 || image.header.height == 0) std::abort();
        image.swapToRedFirst();
    }
    texturefuzz::load(&TextureResource::loadTga, data, size, TextureResource::kKeepFileKind);
    texturefuzz::load(&TextureResource::loadTga, data, size, 0);
    return 0;
}
