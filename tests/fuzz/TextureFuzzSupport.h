#pragma once
// What the texture file harnesses share: a file handed to a texture loader as
// the resource loader hands it over (a tracked-heap copy, freed when the
// texture keeps none), and the seeds made by the program's own writers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Memory.h"
#include "graphics/textures/TextureFiles.h"
#include "graphics/textures/TextureResource.h"

namespace texturefuzz {

using Create = Resource* (*)(const std::string&, char*, int32_t, int32_t);

// Runs a create callback on a copy of the input; the texture must never be
// null. Without a graphics system nothing is uploaded, but every byte a
// loader reads is read.
inline void load(Create create, const uint8_t* data, size_t size, int32_t kind) {
    char* buffer = size ? static_cast<char*>(allocMemory(size, MemoryGraphics)) : nullptr;
    if (size) std::memcpy(buffer, data, size);
    Resource* resource = create("fuzz", buffer, int32_t(size), kind);
    if (!dynamic_cast<TextureResource*>(resource)) std::abort();
    const bool kept = resource->keepsBuffer && resource->buffer == buffer;
    delete resource;
    if (!kept) freeMemory(buffer);
}

// A square and a flat image of each depth, red first.
inline std::vector<std::vector<uint8_t>> sampleImages(std::vector<std::pair<int32_t, int32_t>>& sizes,
                                                      std::vector<int32_t>& depths) {
    std::vector<std::vector<uint8_t>> images;
    for (int32_t bpp : {3, 4}) {
        for (auto [w, h] : {std::pair{8, 8}, std::pair{4, 2}}) {
            std::vector<uint8_t> pixels(size_t(w * h * bpp));
            for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 37 + 11);
            images.push_back(pixels);
            sizes.emplace_back(w, h);
            depths.push_back(bpp);
        }
    }
    return images;
}

inline std::vector<uint8_t> chainOf(int32_t w, int32_t h, int32_t bpp, const std::vector<uint8_t>& top) {
    TextureRtx rtx;
    rtx.width = w;
    rtx.height = h;
    rtx.bytesPerPixel = bpp;
    rtx.sourcePixels = top.data();
    rtx.buildMipChain();
    return rtx.ownedChain;
}

}  // namespace texturefuzz
