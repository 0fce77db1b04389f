// The texture resource over headless graphics: the Targa checks and their
// messages, damaged .rtx and .ctx files, the CPU copies of the small levels,
// the kept file of load kind 8, the resource system's fall-backs, and the
// texture usage lines of the frame's end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/core/Memory.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/TextureTestSupport.h"
#include "graphics/textures/TextureResource.h"

using namespace texturetest;

namespace {
// A texture made by a create callback from a copy of bytes in the tracked
// heap, as the loader hands them over; the loader's share of the work (free
// the bytes the texture did not keep) is done here too.
struct Loaded {
    // The extra byte keeps the allocation from being empty for a file of no bytes; the create
    // callback is still told the real size.
    Loaded(Resource* (*create)(const std::string&, char*, int32_t, int32_t), const std::string& bytes, int32_t kind) {
        char* buffer = static_cast<char*>(allocMemory(bytes.size() + 1, MemoryGraphics));
        std::memcpy(buffer, bytes.data(), bytes.size());
        resource = create("Textures/t.tga", buffer, int32_t(bytes.size()), kind);
        texture = dynamic_cast<TextureResource*>(resource);
        // The texture owns the bytes if it says it keeps them or still points at them; freeing
        // them then would leave it with a dangling buffer. In all other cases, a null result
        // included, they are freed here, so each buffer has one owner.
        if (!resource || (!resource->keepsBuffer && resource->buffer != buffer)) freeMemory(buffer);
    }
    ~Loaded() { delete resource; }
    // The 16 x 16 white image crossed in red.
    bool isPlaceholder() const {
        // The size and format alone could also fit a real 16 x 16 image. The missing buffer rules
        // out a kept Targa file, and the empty 1 x 1 copy rules out a square mip chain, whose
        // smallest level would have been copied.
        return texture && texture->header.width == 16 && texture->header.height == 16 &&
               texture->header.bitsPerPixel == 24 && texture->header.imageType == 2 && !texture->buffer &&
               texture->level1x1.empty();
    }
    Resource* resource = nullptr;
    TextureResource* texture = nullptr;
};

std::string repeat(const std::string& pixel, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += pixel;
    return out;
}
}  // namespace

TEST(TextureResource, TargaChecksPrintTheirMessagesAndGiveThePlaceholder) {
    TextureRows rows;
    ErrorCapture errors;
    const std::string rgb = repeat(std::string("\x0a\x14\x1e", 3), 4);  // (10, 20, 30) x 4
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> messages;
    };
    const std::string name = "Textures/t.tga";
    // Several checks can report on one file: the first case has two faults and prints two messages
    // in a fixed order. The ID case needs 18 + 5 + 12 = 35 bytes and gets 34, which would be
    // enough if the ID were ignored. The file of 10 zero bytes reports only its length, so its
    // header fields are not judged.
    const std::vector<Case> cases = {
        {"run-length encoded with a colour map",
         targa(10, 1, 24, 2, 2, rgb),
         {"Incorrect image type in file " + name + "\n", "Incorrect color map type in file " + name + "\n"}},
        {"32 bits, one byte short",
         targa(2, 0, 32, 2, 2, repeat("abcd", 4).substr(1)),
         {"Not enough pixel data in file " + name + "\n"}},
        {"16 bits", targa(2, 0, 16, 2, 2, rgb), {"Incorrect pixel size in file " + name + "\n"}},
        {"width 0", targa(2, 0, 24, 0, 2, rgb), {"Incorrect image size in file " + name + "\n"}},
        // 40000 would be negative as a signed side and pass the length check.
        {"width 40000", targa(2, 0, 24, 40000, 2, rgb), {"Not enough pixel data in file " + name + "\n"}},
        {"the ID field counts in the length",
         targa(2, 0, 24, 2, 2, rgb, "12345").substr(0, 18 + 12 + 4),
         {"Not enough pixel data in file " + name + "\n"}},
        {"shorter than the header", std::string(10, '\0'), {"Not enough pixel data in file " + name + "\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Kind 8 would keep the file of a good texture, so this also shows that a refused file is
        // not kept: the placeholder has no buffer. Taking the messages empties the capture, so
        // each case is compared with its own only.
        Loaded loaded(&TextureResource::loadTga, c.file, 8);
        EXPECT_TRUE(loaded.isPlaceholder());
        EXPECT_EQ(errors.take(), c.messages);
    }
}

// Targa files store blue first, and the loader swaps the first and third byte of each pixel inside
// the file's own buffer. Keeping the file makes the result visible: 0a 14 1e becomes 1e 14 0a from
// byte 18 on, just behind the header.
TEST(TextureResource, TargaPixelsAreSwappedInPlaceAfterTheIdField) {
    TextureRows rows;
    ErrorCapture errors;
    const std::string rgb = repeat(std::string("\x0a\x14\x1e", 3), 4);
    {
        // Load kind 8 keeps the file, whose pixels now read red first.
        Loaded loaded(&TextureResource::loadTga, targa(2, 0, 24, 2, 2, rgb), TextureResource::kKeepFileKind);
        ASSERT_NE(loaded.texture, nullptr);
        ASSERT_TRUE(loaded.texture->keepsBuffer);
        EXPECT_EQ(std::string(loaded.texture->buffer + 18, 12), repeat(std::string("\x1e\x14\x0a", 3), 4));
        EXPECT_EQ(loaded.texture->header.width, 2);
        EXPECT_EQ(loaded.texture->header.bitsPerPixel, 24);
        EXPECT_GE(loaded.texture->glName, 1024);
    }
    {
        Loaded loaded(&TextureResource::loadTga, targa(2, 0, 32, 2, 1, "\x01\x02\x03\x04\x05\x06\x07\x08", "IDENT"),
                      TextureResource::kKeepFileKind);
        ASSERT_NE(loaded.texture, nullptr);
        // The 13 bytes are the 5 of the ID, which must stay as they were, and two pixels of 4. In
        // each pixel the first and third byte change places while the second and the alpha stay:
        // 01 02 03 04 turns into 03 02 01 04.
        EXPECT_EQ(std::string(loaded.texture->buffer + 18, 13), "IDENT\x03\x02\x01\x04\x07\x06\x05\x08");
    }
    {
        // Any other kind: the loader keeps the bytes.
        Loaded loaded(&TextureResource::loadTga, targa(2, 0, 24, 2, 2, rgb), 6);
        ASSERT_NE(loaded.texture, nullptr);
        EXPECT_EQ(loaded.texture->buffer, nullptr);
        EXPECT_FALSE(loaded.texture->keepsBuffer);
    }
    EXPECT_TRUE(errors.take().empty());
}

// Covers files one byte short, empty files, and a .ctx whose header claims 5 levels where an 8 x 8
// image has 4 (8, 4, 2, 1). Each gives the placeholder and the same single message. The replaced
// header is built with an explicit length of 20, as its zero bytes would otherwise end the string.
TEST(TextureResource, DamagedRawAndCompressedFilesGiveThePlaceholder) {
    TextureRows rows;
    ErrorCapture errors;
    const auto top = pixels(
        8, 8, 4, [](int32_t x, int32_t y, uint8_t* p) { p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 3, p[3] = 4; });
    const std::string rtx = rtxFile(8, 8, 4, top), ctx = ctxFile(8, 8, 4, top);
    for (const auto& [create, file] :
         std::vector<std::pair<Resource* (*)(const std::string&, char*, int32_t, int32_t), std::string>>{
             {&TextureResource::loadRtx, rtx.substr(0, rtx.size() - 1)},
             {&TextureResource::loadCtx, ctx.substr(0, ctx.size() - 1)},
             {&TextureResource::loadRtx, ""},
             {&TextureResource::loadCtx,
              std::string("\x08\0\0\0\x08\0\0\0\x04\0\0\0\x05\0\0\0DXT5", 20) + ctx.substr(20)}}) {
        Loaded loaded(create, file, 0);
        EXPECT_TRUE(loaded.isPlaceholder());
        EXPECT_EQ(errors.take(), std::vector<std::string>{"Damaged texture file Textures/t.tga\n"});
    }
    // The same file undamaged loads without a message, so the refusals above come from the damage
    // and not from the test image.
    Loaded good(&TextureResource::loadCtx, ctx, 0);
    EXPECT_FALSE(good.isPlaceholder());
    EXPECT_TRUE(errors.take().empty());
}

TEST(TextureResource, SquareChainsKeepTheirSmallestLevelsAsRgba) {
    TextureRows rows;
    const auto top256 = pixels(256, 256, 3, [](int32_t x, int32_t y, uint8_t* p) {
        p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x * y);
    });
    const std::vector<uint8_t> chain256 = chainOf(256, 256, 3, top256);
    // Levels are found by counting back from the end: 1 + 4 + 16 = 21 pixels. The 4 x 4 level
    // therefore starts 21 pixels before the end, the 2 x 2 level 5 before it and the 1 x 1 level
    // is the last pixel.
    const uint8_t* last = chain256.data() + chain256.size();  // 1 x 1, 2 x 2 and 4 x 4 before it
    auto rgba = [](const uint8_t* rgb, int count) {
        std::vector<uint8_t> out;
        for (int i = 0; i < count; ++i) out.insert(out.end(), {rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], 255});
        return out;
    };
    {
        Loaded ctx(&TextureResource::loadCtx, ctxFile(256, 256, 3, top256), 0);
        ASSERT_NE(ctx.texture, nullptr);
        EXPECT_EQ(ctx.texture->header.bitsPerPixel, 32);
        // Exact equality is possible although DXT loses detail, because a .ctx of this size
        // carries its last 21 pixels uncompressed. The three-byte pixels are widened with alpha
        // 255.
        EXPECT_EQ(ctx.texture->level4x4, rgba(last - 21 * 3, 16));
        EXPECT_EQ(ctx.texture->level2x2, rgba(last - 5 * 3, 4));
        EXPECT_EQ(ctx.texture->level1x1, rgba(last - 3, 1));
        Loaded rtx(&TextureResource::loadRtx, rtxFile(256, 256, 3, top256), 0);
        ASSERT_NE(rtx.texture, nullptr);
        EXPECT_EQ(rtx.texture->header.bitsPerPixel, 24);
        EXPECT_EQ(rtx.texture->level1x1, ctx.texture->level1x1);
        EXPECT_EQ(rtx.texture->level4x4, ctx.texture->level4x4);
    }
    // A chain that is not square keeps no copies, whatever its small levels hold.
    const auto top128 = pixels(256, 128, 4, [](int32_t, int32_t, uint8_t* p) { p[0] = p[1] = p[2] = p[3] = 7; });
    Loaded flat(&TextureResource::loadCtx, ctxFile(256, 128, 4, top128), 0);
    ASSERT_NE(flat.texture, nullptr);
    EXPECT_TRUE(flat.texture->level4x4.empty() && flat.texture->level2x2.empty() && flat.texture->level1x1.empty());
    // The top level of an .rtx is never copied: a 4 x 4 file keeps 2 x 2 and 1 x 1.
    Loaded small(&TextureResource::loadRtx,
                 rtxFile(4, 4, 4, pixels(4, 4, 4, [](int32_t, int32_t, uint8_t* p) { p[0] = p[1] = p[2] = p[3] = 9; })),
                 0);
    ASSERT_NE(small.texture, nullptr);
    EXPECT_TRUE(small.texture->level4x4.empty());
    // Every channel is 9, so filtering down changes nothing, and the file's own alpha of 9 is kept
    // instead of being set to 255.
    EXPECT_EQ(small.texture->level1x1, (std::vector<uint8_t>{9, 9, 9, 9}));
}

// Only a.tga exists. The request for a.ctx ends at it without a message, as its width of 4 shows;
// none.rtx has no Targa file either, so it gets the 16-wide placeholder and one message naming the
// requested file. The kind 8 request keeps all 42 bytes: the 18 of the header and 4 x 2 x 3 of
// pixels.
TEST(TextureResource, RequestsFallBackToTheTargaFileThenToThePlaceholder) {
    TextureRows rows;
    ErrorCapture errors;
    ASSERT_TRUE(rows.writeAsset("Textures/a.tga", targa(2, 0, 24, 4, 2, std::string(24, '\x40'))));
    ResourceHandle fromTarga, missing, kept;
    gResourceSystem->request("Textures/a.ctx", fromTarga, 6);
    gResourceSystem->request("Textures/none.rtx", missing, 6);
    gResourceSystem->request("Textures/a.tga", kept, TextureResource::kKeepFileKind);
    auto* a = dynamic_cast<TextureResource*>(fromTarga.get());
    auto* none = dynamic_cast<TextureResource*>(missing.get());
    auto* cursor = dynamic_cast<TextureResource*>(kept.get());
    ASSERT_TRUE(a && none && cursor);
    EXPECT_EQ(a->header.width, 4);
    EXPECT_EQ(a->buffer, nullptr);
    EXPECT_EQ(none->header.width, 16);
    EXPECT_NE(cursor->buffer, nullptr);
    EXPECT_EQ(cursor->size, 18 + 24);
    EXPECT_EQ(errors.take(), std::vector<std::string>{"Couldn't find Textures/none.rtx\n"});
}

TEST(TextureResource, UsageLinesCountTheLoadedTexturesAndThoseOfThisFrame) {
    TextureRows rows;
    // 512 x 512 x 4 bytes is 1 MB; an .rtx of 256 x 256 x 4 and its chain a third more.
    ASSERT_TRUE(rows.writeAsset("big.tga", targa(2, 0, 32, 512, 512, std::string(512 * 512 * 4, '\x11'))));
    ASSERT_TRUE(rows.writeAsset("chain.rtx", rtxFile(256, 256, 4, std::vector<uint8_t>(256 * 256 * 4, 5))));
    ResourceHandle big, chain;
    gResourceSystem->request("big.tga", big);
    gResourceSystem->request("chain.rtx", chain);
    ASSERT_NE(chain.get(), nullptr);
    gUserVarSystem->setTextByName("r_textureUsage", "1");
    gUserVarSystem->setTextByName("r_trisRendered", "1");
    // Drops what loading may have printed, so that the counts below cover only the usage lines.
    ErrorCapture::clearAll();
    ErrorCapture capture;
    // Starts the frame, which resets the bound total and the triangle counters; binding and
    // setting the counters must come after it. In memory are 1 MB and 0.25 x 4/3 = 0.33 MB,
    // printed as 1.3, while only the big texture is bound this frame, hence 1.0.
    rows.graphics->applyFrameSettings();
    rows.graphics->bindTexture(big);
    rows.graphics->trianglesDrawn = 12;
    rows.graphics->trianglePasses = 24;
    rows.graphics->printTextureUsage();
    EXPECT_EQ(ErrorCapture::count("Texture usage: 1.3MB in memory, 1.0MB this frame\n"), 1);
    EXPECT_EQ(ErrorCapture::count("Tris: 12 - tri passes: 24\n"), 1);
    // A new frame: nothing bound yet, the counters zeroed.
    rows.graphics->applyFrameSettings();
    rows.graphics->printTextureUsage();
    EXPECT_EQ(ErrorCapture::count("Texture usage: 1.3MB in memory, 0.0MB this frame\n"), 1);
    EXPECT_EQ(ErrorCapture::count("Tris: 0 - tri passes: 0\n"), 1);
}
