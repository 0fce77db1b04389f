/*
 * Turns the bytes of .tga, .rtx and .ctx files into textures on a shared device, with small RGBA
 * copies of the last levels of square mip chains for use on the CPU. Each loader checks the header
 * against the length first, then fills the resource's header and passes the pixels to upload,
 * whose result becomes glName. A refused file is reported and replaced by a generated placeholder,
 * so the loaders don't return null. The device must be set before loading, or the resources carry
 * no texture.
 */
#include "graphics/textures/TextureResource.h"

#include "engine/core/Print.h"
#include "graphics/textures/TextureFiles.h"

namespace {
GLenum glFormatOf(DxtFormat format) {
    switch (format) {
        case DxtFormat::Dxt1:
            return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
        case DxtFormat::Dxt3:
            return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
        default:
            return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    }
}

// count pixels of bpp bytes as RGBA; 3-byte pixels get alpha 255.
std::vector<uint8_t> rgbaCopy(const uint8_t* pixels, int32_t count, int32_t bpp) {
    // Sized by pixel count and not by bpp: 16 pixels give 64 bytes whether the source has 48 or
    // 64.
    std::vector<uint8_t> out(size_t(count) * 4);
    for (int32_t i = 0; i < count; ++i, pixels += bpp) {
        out[size_t(i) * 4] = pixels[0];
        out[size_t(i) * 4 + 1] = pixels[1];
        out[size_t(i) * 4 + 2] = pixels[2];
        out[size_t(i) * 4 + 3] = bpp == 4 ? pixels[3] : 255;
    }
    return out;
}

// Files the CPU copy of a square level of that side, if it has one.
void keepSmallLevel(TextureResource& texture, int32_t side, const uint8_t* pixels, int32_t bpp) {
    if (side == 4) texture.level4x4 = rgbaCopy(pixels, 16, bpp);
    if (side == 2) texture.level2x2 = rgbaCopy(pixels, 4, bpp);
    if (side == 1) texture.level1x1 = rgbaCopy(pixels, 1, bpp);
}

// Called before a TextureResource is allocated, so there is nothing to free on this path.
Resource* damaged(const std::string& name) {
    printError("Damaged texture file %s\n", name.c_str());
    return TextureResource::createPlaceholder(name);
}
}  // namespace

TextureDevice* TextureResource::device = nullptr;

TextureResource::~TextureResource() {
    // A glName of -1 marks a resource that got no texture, as when upload ran without a device.
    if (glName != -1 && device) device->deleteTexture(glName);
}

Resource* TextureResource::loadTga(const std::string& name, char* bytes, int32_t size, int32_t loadKind) {
    auto* texture = new TextureResource();
    if (loadKind == kKeepFileKind && bytes) {
        texture->buffer = bytes;
        texture->size = size;
        texture->keepsBuffer = true;
    }
    auto* data = reinterpret_cast<uint8_t*>(bytes);
    // A negative size counts as 0; cast directly to size_t it would become a huge length and
    // defeat the check.
    const uint32_t problems = checkTarga(data, size > 0 ? size_t(size) : 0, texture->header);
    // The problems are bit flags, so one file can print several messages before it is replaced.
    if (problems & TargaBadImageType) printError("Incorrect image type in file %s\n", name.c_str());
    if (problems & TargaBadColorMap) printError("Incorrect color map type in file %s\n", name.c_str());
    if (problems & TargaBadPixelSize) printError("Incorrect pixel size in file %s\n", name.c_str());
    if (problems & TargaBadImageSize) printError("Incorrect image size in file %s\n", name.c_str());
    if (problems & TargaShortPixelData) printError("Not enough pixel data in file %s\n", name.c_str());
    if (problems) {
        // The loader frees the bytes of a resource that does not keep them.
        texture->buffer = nullptr;
        texture->keepsBuffer = false;
        delete texture;
        return createPlaceholder(name);
    }
    const TargaHeader& header = texture->header;
    const int32_t bpp = header.bitsPerPixel / 8;
    uint8_t* pixels = data + targaPixelOffset(header);
    const size_t count = size_t(header.width) * size_t(header.height);
    // Targa stores blue first, so bytes 0 and 2 of each pixel trade places. This happens in the
    // caller's bytes: a kept buffer holds red-first pixels afterwards.
    for (size_t i = 0; i < count; ++i) std::swap(pixels[i * size_t(bpp)], pixels[i * size_t(bpp) + 2]);
    texture->glName = upload(pixels, header.width, header.height, bpp == 4 ? GL_RGBA : GL_RGB, 1);
    return texture;
}

Resource* TextureResource::loadRtx(const std::string& name, char* bytes, int32_t size, int32_t loadKind) {
    (void)loadKind;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes);
    RtxLayout layout;
    if (!parseRtxLayout(data, size > 0 ? size_t(size) : 0, layout)) return damaged(name);
    auto* texture = new TextureResource();
    // The layout check limits sides to 32768, which fits in 16 bits.
    texture->header.width = uint16_t(layout.width);
    texture->header.height = uint16_t(layout.height);
    texture->header.bitsPerPixel = layout.bytesPerPixel == 4 ? 32 : 24;
    const uint8_t* chain = data + kRtxHeaderSize;
    if (layout.width == layout.height) {
        // The top level is never copied.
        const uint8_t* level = chain + size_t(layout.width) * size_t(layout.height) * size_t(layout.bytesPerPixel);
        // For 8 x 8 at 3 bytes per pixel, level starts at byte 192 of the chain (side 4), then
        // moves to 240 (side 2) and 252 (side 1).
        for (int32_t i = 1; i < layout.levels; ++i) {
            const int32_t side = mipSide(layout.width, i);
            keepSmallLevel(*texture, side, level, layout.bytesPerPixel);
            level += size_t(side) * size_t(side) * size_t(layout.bytesPerPixel);
        }
    }
    texture->glName =
        upload(chain, layout.width, layout.height, layout.bytesPerPixel == 4 ? GL_RGBA : GL_RGB, layout.levels);
    return texture;
}

Resource* TextureResource::loadCtx(const std::string& name, char* bytes, int32_t size, int32_t loadKind) {
    (void)loadKind;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes);
    CtxLayout layout;
    if (!parseCtxLayout(data, size > 0 ? size_t(size) : 0, layout)) return damaged(name);
    auto* texture = new TextureResource();
    texture->header.width = uint16_t(layout.width);
    texture->header.height = uint16_t(layout.height);
    // Set to 32 whatever the source had; the tail below is still read with the file's own bytes
    // per pixel.
    texture->header.bitsPerPixel = 32;
    texture->glName =
        upload(data + kCtxHeaderSize, layout.width, layout.height, glFormatOf(layout.format), layout.levels);
    if (layout.tailPixels > 0) {
        // The raw tail follows the last compressed level. An 8 x 8 DXT1 file has 32 + 8 + 8 + 8 =
        // 56 block bytes, so its tail starts at byte 76.
        const uint8_t* tail = data + kCtxHeaderSize + layout.blockBytes;
        // The first tail side follows from the level count: 21 pixels start at side 4, 5 at side
        // 2, 1 at side 1. Unlike in loadRtx, the top level is copied too when the texture is 4 x 4
        // or smaller.
        int32_t side = layout.levels >= 3 ? 4 : layout.levels == 2 ? 2 : 1;
        for (; side >= 1; side /= 2) {
            keepSmallLevel(*texture, side, tail, layout.bytesPerPixel);
            tail += size_t(side) * size_t(side) * size_t(layout.bytesPerPixel);
        }
    }
    return texture;
}

Resource* TextureResource::createPlaceholder(const std::string& name) {
    (void)name;
    constexpr int32_t kSide = 16;
    auto* texture = new TextureResource();
    texture->header.imageType = 2;
    texture->header.bitsPerPixel = 24;
    texture->header.width = kSide;
    texture->header.height = kSide;
    uint8_t pixels[kSide * kSide * 3];
    for (int32_t row = 0; row < kSide; ++row) {
        for (int32_t column = 0; column < kSide; ++column) {
            uint8_t* p = pixels + (row * kSide + column) * 3;
            // Red stays at 255 throughout, so strokes come out red on a white ground.
            const bool stroke = column == row || column == kSide - row;
            p[0] = 255;
            p[1] = stroke ? 0 : 255;
            p[2] = stroke ? 0 : 255;
        }
    }
    texture->glName = upload(pixels, kSide, kSide, GL_RGB, 1);
    return texture;
}

int32_t TextureResource::upload(const uint8_t* pixels, int32_t width, int32_t height, GLenum format, int32_t levels) {
    // The -1 returned without a device is the value the destructor tests before deleting.
    return device ? device->uploadTexture(pixels, width, height, format, levels) : -1;
}
