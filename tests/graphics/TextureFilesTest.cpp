// The texture files' codecs without any system: the DXT blocks the encoder
// writes, the mip filter, the file sizes, the refusals, the round trip through
// the software decoder, and the header checks that keep readers inside a file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics/textures/TextureFiles.h"

namespace {
using Pixels = std::vector<uint8_t>;

Pixels image(int32_t w, int32_t h, int32_t bpp, const std::function<void(int32_t x, int32_t y, uint8_t* p)>& paint) {
    Pixels out(size_t(w * h * bpp));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) paint(x, y, &out[size_t((y * w + x) * bpp)]);
    return out;
}

Pixels fullChain(int32_t w, int32_t h, int32_t bpp, const Pixels& top) {
    TextureRtx rtx;
    rtx.width = w;
    rtx.height = h;
    rtx.bytesPerPixel = bpp;
    rtx.sourcePixels = top.data();
    rtx.buildMipChain();
    return Pixels(rtx.chain, rtx.chain + rtx.chainSize);
}

std::vector<uint8_t> encodeBlock(const Pixels& pixels, int32_t w, int32_t h, int32_t bpp, DxtFormat format) {
    std::vector<uint8_t> out(size_t(dxtLevelBytes(w, h, format)));
    encodeDxtLevel(pixels.data(), w, h, bpp, format, out.data());
    return out;
}

void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
}
}  // namespace

TEST(DxtEncoder, BlocksOfTheEdgeCases) {
    struct Case {
        const char* what;
        int32_t bpp;
        DxtFormat format;
        std::function<void(int32_t, int32_t, uint8_t*)> paint;
        std::vector<uint8_t> block;
    };
    const auto red = [](int32_t, int32_t, uint8_t* p) { p[0] = 255, p[1] = 0, p[2] = 0; };
    // White on the even texels of each row pair, black on the odd.
    const auto blackWhite = [](int32_t x, int32_t y, uint8_t* p) { p[0] = p[1] = p[2] = (x + y) % 2 ? 0 : 255; };
    const auto alpha200 = [](int32_t x, int32_t, uint8_t* p) {
        p[0] = uint8_t(x * 60), p[1] = 10, p[2] = 20, p[3] = 200;
    };
    // Indices: white 0, black 1 at bits 2 x (4y + x).
    uint32_t bwIndices = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            if ((x + y) % 2) bwIndices |= 1u << (2 * (4 * y + x));
    const std::vector<Case> cases = {
        {"all red, DXT1", 3, DxtFormat::Dxt1, red, {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0}},
        {"black and white, DXT1",
         3,
         DxtFormat::Dxt1,
         blackWhite,
         {0xFF, 0xFF, 0x00, 0x00, uint8_t(bwIndices), uint8_t(bwIndices >> 8), uint8_t(bwIndices >> 16),
          uint8_t(bwIndices >> 24)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(encodeBlock(image(4, 4, c.bpp, c.paint), 4, 4, c.bpp, c.format), c.block);
    }
    // DXT5 with alphas all 200: both ends 200 and every alpha index 0; the
    // colour block follows.
    const std::vector<uint8_t> dxt5 = encodeBlock(image(4, 4, 4, alpha200), 4, 4, 4, DxtFormat::Dxt5);
    ASSERT_EQ(dxt5.size(), 16u);
    EXPECT_EQ(std::vector<uint8_t>(dxt5.begin(), dxt5.begin() + 8), (std::vector<uint8_t>{200, 200, 0, 0, 0, 0, 0, 0}));
}

TEST(DxtEncoder, ASmallLevelIsOneWholeBlockWithTexelsAtTheirOwnPlaces) {
    // (0,0) and (1,1) white, (1,0) and (0,1) black.
    const Pixels pixels =
        image(2, 2, 3, [](int32_t x, int32_t y, uint8_t* p) { p[0] = p[1] = p[2] = x == y ? 255 : 0; });
    const std::vector<uint8_t> block = encodeBlock(pixels, 2, 2, 3, DxtFormat::Dxt1);
    ASSERT_EQ(block.size(), 8u);
    // Texel (1,0) at bits 2-3 and (0,1) at bits 8-9 have index 1.
    EXPECT_EQ(block[4] | block[5] << 8 | block[6] << 16 | block[7] << 24, (1 << 2) | (1 << 8));
    Pixels decoded(12, 7);
    decodeDxtLevel(block.data(), 2, 2, DxtFormat::Dxt1, 3, decoded.data());
    // White comes back as its 5:6:5 colour expanded by shifting alone.
    const Pixels expected = {248, 252, 248, 0, 0, 0, 0, 0, 0, 248, 252, 248};
    EXPECT_EQ(decoded, expected);
}

TEST(MipFilter, WeighsTheTapsInsideTheLevel) {
    // One channel: 0, 0, 0, 36 gives 144 / 16.
    const Pixels level = {0, 0, 0, 36};
    uint8_t out = 0;
    buildMipLevel(level.data(), 2, 2, 1, &out);
    EXPECT_EQ(out, 9);
    // A 256 x 64 chain has nine levels down to 1 x 1.
    EXPECT_EQ(mipLevelCount(256, 64), 9);
    EXPECT_EQ(mipLevelCount(300, 300), 9);
    EXPECT_EQ(mipLevelCount(1, 1), 1);
}

TEST(CtxFile, SizesTailsAndRefusals) {
    const Pixels top256 = image(256, 256, 4, [](int32_t x, int32_t y, uint8_t* p) {
        p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x ^ y), p[3] = uint8_t(x + y);
    });
    const Pixels chain256 = fullChain(256, 256, 4, top256);
    std::vector<uint8_t> file;
    ASSERT_TRUE(TextureCtx::encode(chain256.data(), 256, 256, 4, 9, file));
    EXPECT_EQ(file.size(), 87512u);
    EXPECT_EQ(std::string(file.begin() + 16, file.begin() + 20), "DXT5");
    // The tail is the chain's last 21 pixels: 4 x 4, 2 x 2 and 1 x 1.
    EXPECT_TRUE(std::equal(file.end() - 84, file.end(), chain256.end() - 84));

    const Pixels top128 =
        image(128, 64, 3, [](int32_t x, int32_t y, uint8_t* p) { p[0] = p[1] = p[2] = uint8_t(x + y); });
    const Pixels chain128 = fullChain(128, 64, 3, top128);
    ASSERT_TRUE(TextureCtx::encode(chain128.data(), 128, 64, 3, 8, file));
    uint64_t blocks = 0;
    for (int32_t i = 0; i < 8; ++i) blocks += dxtLevelBytes(mipSide(128, i), mipSide(64, i), DxtFormat::Dxt1);
    EXPECT_EQ(file.size(), kCtxHeaderSize + blocks);  // no tail
    EXPECT_EQ(std::string(file.begin() + 16, file.begin() + 20), "DXT1");
    EXPECT_EQ(file[0], 64);  // the height comes first
    EXPECT_EQ(file[4], 128);

    const Pixels chain300 = fullChain(300, 300, 4, Pixels(300 * 300 * 4, 1));
    EXPECT_FALSE(TextureCtx::encode(chain300.data(), 300, 300, 4, 9, file));
    EXPECT_TRUE(file.empty());
    EXPECT_FALSE(TextureCtx::encode(chain128.data(), 128, 64, 3, 7, file));  // not the full chain
}

TEST(CtxFile, DecodingTheEncodingStaysWithinTheDxtErrorBound) {
    // Smooth gradients, a texel's channel moving by at most 12 across a
    // block: the decoded texel is off by its 5:6:5 rounding (under 8 in red
    // and blue, under 4 in green), half a palette step (the ends lie at most
    // 16 apart, a step is a third of that) and the palette's own rounding.
    // Alpha moves by 9 across a block: a fifth of that, and rounding.
    for (int32_t bpp : {3, 4}) {
        SCOPED_TRACE(bpp);
        const Pixels top = image(64, 64, bpp, [bpp](int32_t x, int32_t y, uint8_t* p) {
            if (bpp == 4) p[3] = uint8_t(255 - x * 3);
            p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 4), p[2] = uint8_t(128 + x - y);
        });
        const Pixels chain = fullChain(64, 64, bpp, top);
        std::vector<uint8_t> file;
        ASSERT_TRUE(TextureCtx::encode(chain.data(), 64, 64, bpp, 7, file));
        TextureCtx ctx;
        ASSERT_TRUE(ctx.decode(file.data(), file.size()));
        ASSERT_EQ(ctx.decoded.size(), chain.size());
        int worst[4] = {0, 0, 0, 0};
        for (int32_t i = 0; i < 64 * 64; ++i)
            for (int32_t c = 0; c < bpp; ++c)
                worst[c] = std::max(worst[c],
                                    std::abs(int(ctx.decoded[size_t(i * bpp + c)]) - int(chain[size_t(i * bpp + c)])));
        EXPECT_LE(worst[0], 7 + 3 + 1);
        EXPECT_LE(worst[1], 3 + 3 + 1);
        EXPECT_LE(worst[2], 7 + 3 + 1);
        if (bpp == 4) {
            EXPECT_LE(worst[3], 2 + 1);
        }
    }
}

TEST(TextureHeaders, DamagedFilesAreRefusedBeforeAnyLevelIsRead) {
    const Pixels top = image(
        8, 8, 4, [](int32_t x, int32_t y, uint8_t* p) { p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 0, p[3] = 255; });
    const Pixels chain = fullChain(8, 8, 4, top);
    TextureRtx rtx;
    rtx.width = 8, rtx.height = 8, rtx.bytesPerPixel = 4, rtx.sourcePixels = top.data();
    rtx.buildMipChain();
    const std::vector<uint8_t> goodRtx = rtx.fileImage();
    std::vector<uint8_t> goodCtx;
    ASSERT_TRUE(TextureCtx::encode(chain.data(), 8, 8, 4, 4, goodCtx));

    RtxLayout rtxLayout;
    CtxLayout ctxLayout;
    ASSERT_TRUE(parseRtxLayout(goodRtx.data(), goodRtx.size(), rtxLayout));
    EXPECT_EQ(rtxLayout.levels, 4);
    ASSERT_TRUE(parseCtxLayout(goodCtx.data(), goodCtx.size(), ctxLayout));
    EXPECT_EQ(ctxLayout.tailPixels, 21);

    struct Damage {
        const char* what;
        size_t at;  // a word to change, or the length to cut to
        uint32_t value;
        bool cut;
    };
    const std::vector<Damage> damages = {
        {"one byte short", 1, 0, true},        {"header only", 0, 0, true},
        {"shorter than a header", 0, 0, true}, {"side 0", 0, 0, false},
        {"side 40000", 4, 40000, false},       {"5 bytes a pixel", 8, 5, false},
        {"no bytes a pixel", 8, 0, false},     {"too few levels", 12, 3, false},
        {"too many levels", 12, 60, false},    {"side 6 (.ctx: no power of two)", 0, 6, false},
    };
    for (const Damage& d : damages) {
        for (bool isCtx : {false, true}) {
            SCOPED_TRACE(std::string(d.what) + (isCtx ? " .ctx" : " .rtx"));
            std::vector<uint8_t> file = isCtx ? goodCtx : goodRtx;
            if (d.cut) {
                const size_t header = isCtx ? kCtxHeaderSize : kRtxHeaderSize;
                file.resize(std::string(d.what) == "one byte short" ? file.size() - 1
                            : std::string(d.what) == "header only"  ? header
                                                                    : header - 1);
            } else {
                put32(file, d.at, d.value);
            }
            const bool accepted = isCtx ? parseCtxLayout(file.data(), file.size(), ctxLayout)
                                        : parseRtxLayout(file.data(), file.size(), rtxLayout);
            // An .rtx may have sides that are no powers of two (6 x 8 has 4 levels).
            const bool rtxSideSix = !isCtx && d.value == 6 && !d.cut;
            EXPECT_EQ(accepted, rtxSideSix);
            if (isCtx) {
                TextureCtx ctx;
                EXPECT_FALSE(ctx.decode(file.data(), file.size()));
                EXPECT_TRUE(ctx.decoded.empty());
            } else if (!rtxSideSix) {
                TextureRtx read;
                EXPECT_FALSE(read.readBytes(file.data(), file.size()));
            }
        }
    }
}
