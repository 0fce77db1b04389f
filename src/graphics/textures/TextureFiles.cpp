/*
 * Builds, stores and reads back textures with their whole mip chain, either raw or as DXT blocks,
 * and loads Targa images as a source. A conversion runs from TargaImage through swapToRedFirst
 * into TextureRtx, whose buildMipChain makes each level from the one before it. Levels lie back to
 * back, largest first, so the loops over a chain step forward by the size of the level just
 * handled. The texture readers have a parse function check the header against the byte count
 * first, and the pointers and loops after it rely on those numbers.
 */
#include "graphics/textures/TextureFiles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/files/FilePaths.h"
#include "engine/files/FileSystem.h"

namespace {
// Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more does not run
// into the sign bit of an int.
uint32_t read32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
// Readers use the low 16 bits of a side.
int32_t side16(uint32_t word) { return int32_t(word & 0xffff); }
bool sideInRange(int32_t side) { return side >= 1 && side <= kMaxTextureSide; }

bool loadThroughFileSystem(const std::string& path, int32_t location, std::vector<uint8_t>& out) {
    // Emptied first, so a failed load leaves no bytes of an earlier file behind.
    out.clear();
    std::vector<char> bytes;
    if (!gFileSystem || !gFileSystem->loadFile(path, location, bytes)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

bool writeThroughFileSystem(const std::string& path, int32_t location, const std::vector<uint8_t>& data) {
    if (!gFileSystem) return false;
    FileHandle* file = gFileSystem->openFile(path, FileWrite, false, location);
    if (!file) return false;
    const std::vector<char> bytes(data.begin(), data.end());
    const bool ok = gFileSystem->writeBytes(bytes, file);
    // The file is closed whether or not the write succeeded, and a failed close also counts as
    // failure.
    return gFileSystem->closeFile(file) && ok;
}

// Channels are ints so that palette sums such as 2 x 248 + 248 do not wrap at 256.
struct Colour {
    int32_t r = 0, g = 0, b = 0;
};
// The low bits stay 0 and are not filled from the high ones: full white expands to 248, 252, 248.
Colour expand565(uint32_t c) {
    return Colour{int32_t((c >> 11) & 31) << 3, int32_t((c >> 5) & 63) << 2, int32_t(c & 31) << 3};
}

// One pixel of a 4 x 4 block with its place in it. Blocks at the image's edge list fewer than 16
// of these, so the place must come from x and y, not from the list index.
struct BlockTexel {
    int32_t x = 0, y = 0;
    Colour colour;  // the 5:6:5 colour expanded again
    uint32_t packed = 0;
    int32_t alpha = 255;
};

// The fraction is dropped, so distances of 2.1 and 2.9 count as equal and the caller's tie rule
// decides.
int32_t squaredDistance(float r, float g, float b) { return int32_t(r * r + g * g + b * b); }

// The colour half of a block: ends, palette and indices.
void encodeColourBlock(const BlockTexel* texels, int32_t count, uint8_t* out) {
    // The two texels farthest apart become the ends. Starting at -1 lets a pair of equal colours
    // (distance 0) be taken; with a single texel there is no pair and both ends are texel 0. The
    // list must hold at least one texel.
    int32_t first = 0, second = 0, farthest = -1;
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t j = i + 1; j < count; ++j) {
            const Colour& a = texels[i].colour;
            const Colour& b = texels[j].colour;
            const int32_t d =
                squaredDistance(float(a.r) - float(b.r), float(a.g) - float(b.g), float(a.b) - float(b.b));
            if (d > farthest) {
                farthest = d;
                first = i;
                second = j;
            }
        }
    }
    uint32_t colour0 = texels[first].packed, colour1 = texels[second].packed;
    // The larger value goes first because a Dxt1 reader takes that order as four opaque colours.
    // Equal ends occur only when the whole block has one colour; index 0 then matches exactly, so
    // the transparent entry 3 is not chosen.
    if (colour0 < colour1) std::swap(colour0, colour1);
    const Colour e0 = expand565(colour0), e1 = expand565(colour1);
    float palette[4][3] = {{float(e0.r), float(e0.g), float(e0.b)}, {float(e1.r), float(e1.g), float(e1.b)}};
    // Entries 2 and 3 lie one and two thirds of the way from the first end to the second: channels
    // 240 and 0 give about 160 and 80.
    for (int c = 0; c < 3; ++c) {
        palette[2][c] = (2.0f * palette[0][c] + palette[1][c]) * 0.33333334f;
        palette[3][c] = (palette[0][c] + 2.0f * palette[1][c]) * 0.33333334f;
    }
    uint32_t indices = 0;
    for (int32_t k = 0; k < count; ++k) {
        const Colour& t = texels[k].colour;
        int32_t best = 0, bestDistance = 0;
        for (int32_t p = 0; p < 4; ++p) {
            const int32_t d =
                squaredDistance(float(t.r) - palette[p][0], float(t.g) - palette[p][1], float(t.b) - palette[p][2]);
            // Entry 0 sets the starting distance; the strict comparison keeps the lower index on a
            // tie.
            if (p == 0 || d < bestDistance) {
                best = p;
                bestDistance = d;
            }
        }
        // Two bits a texel, row by row from the lowest bit: x = 1, y = 2 lands in bits 18 and 19.
        // Places without a texel keep index 0.
        indices |= uint32_t(best) << (2 * (4 * texels[k].y + texels[k].x));
    }
    put16(out, colour0);
    put16(out + 2, colour1);
    put32(out + 4, indices);
}

void encodeDxt3Alpha(const BlockTexel* texels, int32_t count, uint8_t* out) {
    std::memset(out, 0, 8);
    for (int32_t k = 0; k < count; ++k) {
        const int32_t position = 4 * texels[k].y + texels[k].x;
        // Four bits a texel, even positions in the low half of a byte. Alpha 200 becomes 12, and
        // at position 5 it goes into the high half of byte 2. The OR relies on the bytes having
        // been cleared.
        out[position / 2] |= uint8_t((texels[k].alpha >> 4) << (4 * (position & 1)));
    }
}

void encodeDxt5Alpha(const BlockTexel* texels, int32_t count, uint8_t* out) {
    int32_t low = 255, high = 0;
    for (int32_t k = 0; k < count; ++k) {
        low = std::min(low, texels[k].alpha);
        high = std::max(high, texels[k].alpha);
    }
    // Storing the smaller end first selects the palette of four steps plus exact 0 and 255, the
    // branch decodeDxtLevel takes when a0 is not above a1. Ends 100 and 200 give the steps 120,
    // 140, 160 and 180; the + 2 rounds the division by 5 to the nearest value. The entries must
    // match the decoder's in order and rounding.
    const int32_t palette[8] = {low,
                                high,
                                (4 * low + high + 2) / 5,
                                (3 * low + 2 * high + 2) / 5,
                                (2 * low + 3 * high + 2) / 5,
                                (low + 4 * high + 2) / 5,
                                0,
                                255};
    uint64_t indices = 0;
    for (int32_t k = 0; k < count; ++k) {
        int32_t best = 0;
        for (int32_t p = 1; p < 8; ++p)
            if (std::abs(texels[k].alpha - palette[p]) < std::abs(texels[k].alpha - palette[best])) best = p;
        // Three bits a texel fill 48 bits, the last texel starting at bit 45, hence the 64-bit
        // accumulator and the six bytes written below.
        indices |= uint64_t(best) << (3 * (4 * texels[k].y + texels[k].x));
    }
    out[0] = uint8_t(low);
    out[1] = uint8_t(high);
    for (int i = 0; i < 6; ++i) out[2 + i] = uint8_t(indices >> (8 * i));
}

// The raw tail of a square chain: its last levels, in the chain's bytes.
uint64_t tailOffset(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t levels) {
    // A chain of three levels or fewer is all tail, so its offset is 0; with 8 levels the offset
    // is the size of the first 5.
    const int32_t tailLevels = std::min(levels, 3);
    return mipChainBytes(width, height, bytesPerPixel, levels - tailLevels);
}
}  // namespace

TextureBase::~TextureBase() = default;

// Clearing the lowest set bit leaves 0 only for a power of two: 64 & 63 is 0, while 96 & 95 is 64.
bool isPowerOfTwo(int32_t value) { return value > 0 && (value & (value - 1)) == 0; }

// The longer side decides, halved with the remainder dropped: 256 x 64 has 9 levels, and so has
// 300 x 20.
int32_t mipLevelCount(int32_t width, int32_t height) {
    int32_t side = std::max(width, height), levels = 1;
    while (side > 1) {
        side >>= 1;
        ++levels;
    }
    return levels;
}

// Zero levels give 0 bytes, which tailOffset uses for short chains. The total is 64-bit so that
// comparing it with a file's size does not depend on the width of size_t.
uint64_t mipChainBytes(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t levels) {
    uint64_t total = 0;
    for (int32_t i = 0; i < levels; ++i)
        total += uint64_t(mipSide(width, i)) * uint64_t(mipSide(height, i)) * uint64_t(bytesPerPixel);
    return total;
}

uint64_t dxtLevelBytes(int32_t width, int32_t height, DxtFormat format) {
    // Partial blocks count in full: 10 x 5 pixels take 3 x 2 blocks, 48 bytes as Dxt1 and 96 in
    // the other formats. Even a 1 x 1 level takes a whole block.
    const uint64_t blocks = uint64_t((width + 3) / 4) * uint64_t((height + 3) / 4);
    return blocks * (format == DxtFormat::Dxt1 ? 8u : 16u);
}

// The pixels of the last three levels of a square power-of-two chain: 16 + 4 + 1 = 21, then 4 + 1
// = 5 for two levels and 1 for one.
int32_t ctxTailPixels(int32_t levels) { return levels >= 3 ? 21 : levels == 2 ? 5 : levels == 1 ? 1 : 0; }

DxtFormat dxtFormatOfCode(const uint8_t* code) {
    if (std::memcmp(code, "DXT1", 4) == 0) return DxtFormat::Dxt1;
    if (std::memcmp(code, "DXT3", 4) == 0) return DxtFormat::Dxt3;
    // Every code other than the two above counts as Dxt5, so parseCtxLayout refuses no file
    // because of its code.
    return DxtFormat::Dxt5;
}

// Halves a level with a 4 x 4 filter around each 2 x 2 group of source pixels, each channel on its
// own. Source and out must not overlap, since neighbouring results read the same source pixels
// again.
void buildMipLevel(const uint8_t* source, int32_t width, int32_t height, int32_t bpp, uint8_t* out) {
    static const int32_t kWeights[4] = {1, 2, 2, 1};
    const int32_t newWidth = mipSide(width, 1), newHeight = mipSide(height, 1);
    for (int32_t y = 0; y < newHeight; ++y) {
        for (int32_t x = 0; x < newWidth; ++x) {
            int32_t sums[4] = {0, 0, 0, 0};
            int32_t weightSum = 0;
            for (int32_t j = 0; j < 4; ++j) {
                const int32_t sy = 2 * y - 1 + j;
                // Samples outside the image are left out together with their weight, so borders do
                // not darken. An inner pixel divides by 36; the one at x = 0, y = 0 loses a row
                // and a column and divides by 5 x 5 = 25.
                if (sy < 0 || sy >= height) continue;
                for (int32_t i = 0; i < 4; ++i) {
                    const int32_t sx = 2 * x - 1 + i;
                    if (sx < 0 || sx >= width) continue;
                    const int32_t weight = kWeights[i] * kWeights[j];
                    const uint8_t* texel = source + (size_t(sy) * size_t(width) + size_t(sx)) * size_t(bpp);
                    for (int32_t c = 0; c < bpp; ++c) sums[c] += texel[c] * weight;
                    weightSum += weight;
                }
            }
            uint8_t* to = out + (size_t(y) * size_t(newWidth) + size_t(x)) * size_t(bpp);
            for (int32_t c = 0; c < bpp; ++c) to[c] = uint8_t(sums[c] / weightSum);
        }
    }
}

void encodeDxtLevel(const uint8_t* pixels, int32_t width, int32_t height, int32_t bpp, DxtFormat format, uint8_t* out) {
    const int32_t blockBytes = format == DxtFormat::Dxt1 ? 8 : 16;
    BlockTexel texels[16];
    for (int32_t by = 0; by < (height + 3) / 4; ++by) {
        // out moves on by a full block even where the block is only partly covered, which keeps it
        // in step with dxtLevelBytes.
        for (int32_t bx = 0; bx < (width + 3) / 4; ++bx, out += blockBytes) {
            int32_t count = 0;
            for (int32_t y = 0; y < 4; ++y) {
                for (int32_t x = 0; x < 4; ++x) {
                    const int32_t px = bx * 4 + x, py = by * 4 + y;
                    // At a width of 10 the third block holds only columns 8 and 9; the others are
                    // not listed and do not influence the ends.
                    if (px >= width || py >= height) continue;
                    const uint8_t* p = pixels + (size_t(py) * size_t(width) + size_t(px)) * size_t(bpp);
                    BlockTexel& t = texels[count++];
                    t.x = x;
                    t.y = y;
                    t.packed = uint32_t(p[0] >> 3) << 11 | uint32_t(p[1] >> 2) << 5 | uint32_t(p[2] >> 3);
                    // Expanding the packed value again makes the encoder compare the colours a
                    // block can really hold, not the finer source values.
                    t.colour = expand565(t.packed);
                    t.alpha = bpp == 4 ? p[3] : 255;
                }
            }
            if (format == DxtFormat::Dxt1) {
                encodeColourBlock(texels, count, out);
            } else {
                if (format == DxtFormat::Dxt3)
                    encodeDxt3Alpha(texels, count, out);
                else
                    encodeDxt5Alpha(texels, count, out);
                // The alpha half takes the first 8 bytes and the colour half follows it.
                encodeColourBlock(texels, count, out + 8);
            }
        }
    }
}

void decodeDxtLevel(const uint8_t* blocks, int32_t width, int32_t height, DxtFormat format, int32_t bpp, uint8_t* out) {
    const int32_t blockBytes = format == DxtFormat::Dxt1 ? 8 : 16;
    for (int32_t by = 0; by < (height + 3) / 4; ++by) {
        for (int32_t bx = 0; bx < (width + 3) / 4; ++bx, blocks += blockBytes) {
            int32_t alphas[16];
            const uint8_t* colourBlock = blocks;
            if (format == DxtFormat::Dxt3) {
                // Multiplying by 17 spreads 0..15 over the full range: 15 becomes 255 and 12
                // becomes 204.
                for (int i = 0; i < 16; ++i) alphas[i] = ((blocks[i / 2] >> (4 * (i & 1))) & 15) * 17;
                colourBlock += 8;
            } else if (format == DxtFormat::Dxt5) {
                const int32_t a0 = blocks[0], a1 = blocks[1];
                int32_t palette[8] = {a0, a1};
                // The order of the ends chooses the palette. A larger first end gives six steps
                // between them: 200 and 100 start with (6 x 200 + 100 + 3) / 7 = 186. Otherwise
                // there are four steps, then 0 and 255, as encodeDxt5Alpha writes them.
                if (a0 > a1) {
                    for (int i = 1; i <= 6; ++i) palette[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
                } else {
                    for (int i = 1; i <= 4; ++i) palette[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
                    palette[6] = 0;
                    palette[7] = 255;
                }
                uint64_t bits = 0;
                for (int i = 0; i < 6; ++i) bits |= uint64_t(blocks[2 + i]) << (8 * i);
                for (int i = 0; i < 16; ++i) alphas[i] = palette[(bits >> (3 * i)) & 7];
                colourBlock += 8;
            }
            const uint32_t c0 = uint32_t(colourBlock[0] | colourBlock[1] << 8);
            const uint32_t c1 = uint32_t(colourBlock[2] | colourBlock[3] << 8);
            const uint32_t indices = read32(colourBlock + 4);
            const Colour e0 = expand565(c0), e1 = expand565(c1);
            int32_t colours[4][4] = {{e0.r, e0.g, e0.b, 255}, {e1.r, e1.g, e1.b, 255}};
            // Only Dxt1 gives the order of the ends a meaning: with c0 not above c1 it has one
            // middle colour, and entry 3 is black with alpha 0. The other formats carry their own
            // alpha and always use four colours.
            if (format != DxtFormat::Dxt1 || c0 > c1) {
                colours[2][0] = (2 * e0.r + e1.r) / 3, colours[2][1] = (2 * e0.g + e1.g) / 3;
                colours[2][2] = (2 * e0.b + e1.b) / 3, colours[2][3] = 255;
                colours[3][0] = (e0.r + 2 * e1.r) / 3, colours[3][1] = (e0.g + 2 * e1.g) / 3;
                colours[3][2] = (e0.b + 2 * e1.b) / 3, colours[3][3] = 255;
            } else {
                colours[2][0] = (e0.r + e1.r) / 2, colours[2][1] = (e0.g + e1.g) / 2;
                colours[2][2] = (e0.b + e1.b) / 2, colours[2][3] = 255;
                colours[3][0] = colours[3][1] = colours[3][2] = colours[3][3] = 0;
            }
            for (int32_t y = 0; y < 4; ++y) {
                for (int32_t x = 0; x < 4; ++x) {
                    const int32_t px = bx * 4 + x, py = by * 4 + y;
                    // Small levels and edge blocks hold texels beyond the image; writing them
                    // would run into the next row or past the level.
                    if (px >= width || py >= height) continue;
                    const int32_t position = 4 * y + x;
                    const int32_t* c = colours[(indices >> (2 * position)) & 3];
                    uint8_t* to = out + (size_t(py) * size_t(width) + size_t(px)) * size_t(bpp);
                    to[0] = uint8_t(c[0]);
                    to[1] = uint8_t(c[1]);
                    to[2] = uint8_t(c[2]);
                    // alphas is filled only for Dxt3 and Dxt5, so Dxt1 must take its alpha from
                    // the palette. With 3 bytes a pixel alpha is dropped.
                    if (bpp == 4) to[3] = uint8_t(format == DxtFormat::Dxt1 ? c[3] : alphas[position]);
                }
            }
        }
    }
}

bool parseRtxLayout(const uint8_t* data, size_t size, RtxLayout& out) {
    // Reset first, so a refused file leaves an empty layout. The length test must come before the
    // header words are read, and it also keeps the subtraction from size below from wrapping.
    out = RtxLayout();
    if (!data || size < kRtxHeaderSize) return false;
    const int32_t width = side16(read32(data)), height = side16(read32(data + 4));
    const uint32_t bpp = read32(data + 8), levels = read32(data + 12);
    if (!sideInRange(width) || !sideInRange(height) || (bpp != 3 && bpp != 4)) return false;
    // The count must be that of the complete chain, which also bounds the loop in mipChainBytes
    // before a number from the file reaches it. Extra bytes after the chain are accepted.
    if (levels != uint32_t(mipLevelCount(width, height))) return false;
    if (mipChainBytes(width, height, int32_t(bpp), int32_t(levels)) > uint64_t(size - kRtxHeaderSize)) return false;
    out = RtxLayout{width, height, int32_t(bpp), int32_t(levels)};
    return true;
}

bool parseCtxLayout(const uint8_t* data, size_t size, CtxLayout& out) {
    out = CtxLayout();
    if (!data || size < kCtxHeaderSize) return false;
    // Height comes first here, the reverse of the order in parseRtxLayout; encode writes it the
    // same way.
    const int32_t height = side16(read32(data)), width = side16(read32(data + 4));
    const uint32_t bpp = read32(data + 8), levels = read32(data + 12);
    if (!sideInRange(width) || !sideInRange(height) || !isPowerOfTwo(width) || !isPowerOfTwo(height)) return false;
    if ((bpp != 3 && bpp != 4) || levels != uint32_t(mipLevelCount(width, height))) return false;
    CtxLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bytesPerPixel = int32_t(bpp);
    layout.levels = int32_t(levels);
    layout.format = dxtFormatOfCode(data + 16);
    for (int32_t i = 0; i < layout.levels; ++i)
        layout.blockBytes += dxtLevelBytes(mipSide(width, i), mipSide(height, i), layout.format);
    // Only square textures carry the raw tail. An 8 x 8 Dxt1 file has blocks of 32 + 8 + 8 + 8 =
    // 56 bytes and a tail of 21 x 3 = 63, so 119 bytes must follow the header.
    layout.tailPixels = width == height ? ctxTailPixels(layout.levels) : 0;
    const uint64_t needed = layout.blockBytes + uint64_t(layout.tailPixels) * bpp;
    if (needed > uint64_t(size - kCtxHeaderSize)) return false;
    out = layout;
    return true;
}

// Needs width, height and bytesPerPixel set, and sourcePixels either null or holding the full top
// level. Without a source the chain comes out all zero.
void TextureRtx::buildMipChain() {
    levelCount = mipLevelCount(width, height);
    chainSize = size_t(mipChainBytes(width, height, bytesPerPixel, levelCount));
    ownedChain.assign(chainSize, 0);
    const size_t top = size_t(width) * size_t(height) * size_t(bytesPerPixel);
    if (sourcePixels) std::memcpy(ownedChain.data(), sourcePixels, top);
    uint8_t* level = ownedChain.data();
    // Each turn writes level i + 1, so the loop ends one short of the count. For 4 x 4 pixels of 3
    // bytes the levels start at 0, 48 and 60.
    for (int32_t i = 0; i + 1 < levelCount; ++i) {
        const int32_t w = mipSide(width, i), h = mipSide(height, i);
        uint8_t* next = level + size_t(w) * size_t(h) * size_t(bytesPerPixel);
        buildMipLevel(level, w, h, bytesPerPixel, next);
        level = next;
    }
    // chain points into ownedChain, so resizing that vector later would leave it dangling.
    chain = ownedChain.data();
    ownsChain = true;
}

std::vector<uint8_t> TextureRtx::fileImage() const {
    std::vector<uint8_t> out(kRtxHeaderSize + chainSize);
    put32(out.data(), uint32_t(width));
    put32(out.data() + 4, uint32_t(height));
    put32(out.data() + 8, uint32_t(bytesPerPixel));
    put32(out.data() + 12, uint32_t(levelCount));
    if (chainSize) std::memcpy(out.data() + kRtxHeaderSize, chain, chainSize);
    return out;
}

bool TextureRtx::write(const std::string& path, int32_t location) const {
    if (!chain) return false;
    // An empty path means the texture's own name with its extension replaced.
    const std::string target = path.empty() ? replaceExtension(name, "rtx") : path;
    return writeThroughFileSystem(target, location, fileImage());
}

bool TextureRtx::read(const std::string& path, int32_t location) {
    std::vector<uint8_t> bytes;
    if (!loadThroughFileSystem(ensureExtension(path, "rtx"), location, bytes)) return false;
    name = path;
    return readBytes(bytes.data(), bytes.size());
}

bool TextureRtx::readBytes(const uint8_t* data, size_t size) {
    RtxLayout layout;
    if (!parseRtxLayout(data, size, layout)) return false;
    // No member changes before the layout has passed, so refused data leaves the texture as it
    // was.
    fileBytes.assign(data, data + size);
    width = layout.width;
    height = layout.height;
    bytesPerPixel = layout.bytesPerPixel;
    levelCount = layout.levels;
    chainSize = size_t(mipChainBytes(width, height, bytesPerPixel, levelCount));
    ownedChain.clear();
    ownsChain = false;
    // The chain is used in place inside fileBytes, which must stay unchanged while it is in use.
    // sourcePixels gets the same address, so buildMipChain could start again from the top level
    // read here.
    chain = fileBytes.data() + kRtxHeaderSize;
    sourcePixels = chain;
    return true;
}

// pixels must hold the whole chain, not just the top level, in the layout buildMipChain produces.
bool TextureCtx::encode(const uint8_t* pixels, int32_t width, int32_t height, int32_t bpp, int32_t levels,
                        std::vector<uint8_t>& out) {
    out.clear();
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height) || width > kMaxTextureSide || height > kMaxTextureSide)
        return false;
    if ((bpp != 3 && bpp != 4) || levels != mipLevelCount(width, height) || !pixels) return false;
    // Three bytes a pixel have no alpha to keep and take the 8-byte blocks; four take Dxt5. encode
    // itself never chooses Dxt3.
    const DxtFormat format = bpp == 3 ? DxtFormat::Dxt1 : DxtFormat::Dxt5;
    uint64_t blockBytes = 0;
    for (int32_t i = 0; i < levels; ++i) blockBytes += dxtLevelBytes(mipSide(width, i), mipSide(height, i), format);
    const int32_t tail = width == height ? ctxTailPixels(levels) : 0;
    out.assign(kCtxHeaderSize + blockBytes + uint64_t(tail) * uint64_t(bpp), 0);
    put32(out.data(), uint32_t(height));
    put32(out.data() + 4, uint32_t(width));
    put32(out.data() + 8, uint32_t(bpp));
    put32(out.data() + 12, uint32_t(levels));
    std::memcpy(out.data() + 16, format == DxtFormat::Dxt1 ? "DXT1" : "DXT5", 4);
    uint8_t* to = out.data() + kCtxHeaderSize;
    const uint8_t* level = pixels;
    for (int32_t i = 0; i < levels; ++i) {
        const int32_t w = mipSide(width, i), h = mipSide(height, i);
        encodeDxtLevel(level, w, h, bpp, format, to);
        to += dxtLevelBytes(w, h, format);
        level += size_t(w) * size_t(h) * size_t(bpp);
    }
    // After the loop, to stands just behind the last block. The tail repeats the smallest levels
    // uncompressed: for 8 x 8 pixels of 3 bytes it copies 63 bytes from offset 192.
    if (tail) std::memcpy(to, pixels + tailOffset(width, height, bpp, levels), size_t(tail) * size_t(bpp));
    return true;
}

bool TextureCtx::write(const uint8_t* pixels, int32_t width, int32_t height, int32_t bpp, int32_t levels,
                       const std::string& path, int32_t location) {
    std::vector<uint8_t> image;
    if (!encode(pixels, width, height, bpp, levels, image)) return false;
    return writeThroughFileSystem(path, location, image);
}

bool TextureCtx::read(const std::string& path, int32_t location) {
    decoded.clear();
    std::vector<uint8_t> bytes;
    if (!loadThroughFileSystem(ensureExtension(path, "ctx"), location, bytes)) return false;
    return decode(bytes.data(), bytes.size());
}

bool TextureCtx::decode(const uint8_t* data, size_t size) {
    // Cleared before the check, so after a failure decoded is empty while the other members keep
    // their earlier values.
    decoded.clear();
    CtxLayout layout;
    if (!parseCtxLayout(data, size, layout)) return false;
    fileBytes.assign(data, data + size);
    height = layout.height;
    width = layout.width;
    bytesPerPixel = layout.bytesPerPixel;
    levelCount = layout.levels;
    std::memcpy(code, data + 16, 4);
    dataStart = kCtxHeaderSize;
    format = layout.format;
    // All levels are decoded from their blocks, down to the smallest; the raw tail counts in the
    // length check but is not used here.
    decoded.assign(size_t(mipChainBytes(width, height, bytesPerPixel, levelCount)), 0);
    const uint8_t* blocks = fileBytes.data() + dataStart;
    uint8_t* to = decoded.data();
    for (int32_t i = 0; i < levelCount; ++i) {
        const int32_t w = mipSide(width, i), h = mipSide(height, i);
        decodeDxtLevel(blocks, w, h, format, bytesPerPixel, to);
        blocks += dxtLevelBytes(w, h, format);
        to += size_t(w) * size_t(h) * size_t(bytesPerPixel);
    }
    return true;
}

bool TargaImage::read(const std::string& path, int32_t location) {
    std::vector<uint8_t> bytes;
    if (!loadThroughFileSystem(path, location, bytes)) return false;
    return readBytes(bytes.data(), bytes.size());
}

bool TargaImage::readBytes(const uint8_t* data, size_t size) {
    // Set to null first, so after a refused file swapToRedFirst does nothing.
    pixels = nullptr;
    TargaHeader checked;
    if (checkTarga(data, size, checked) != 0) return false;
    header = checked;
    fileBytes.assign(data, data + size);
    // This points into the object's own copy, so swapping channels leaves the caller's bytes
    // alone.
    pixels = fileBytes.data() + targaPixelOffset(header);
    return true;
}

void TargaImage::swapToRedFirst() {
    if (!pixels) return;
    const int32_t bpp = bytesPerPixel();
    const size_t count = size_t(header.width) * size_t(header.height);
    // Only bytes 0 and 2 change places; green and alpha stay. A second call would bring back blue
    // first, so it must run once per image read.
    for (size_t i = 0; i < count; ++i) std::swap(pixels[i * size_t(bpp)], pixels[i * size_t(bpp) + 2]);
}

bool convertTgaToRtx(const std::string& basePath, int32_t sourceLocation, int32_t targetLocation) {
    TargaImage image;
    if (!image.read(basePath + ".tga", sourceLocation)) return false;
    // No reader takes a wider file.
    if (image.header.width > kMaxTextureSide || image.header.height > kMaxTextureSide) return false;
    image.swapToRedFirst();
    TextureRtx rtx;
    rtx.width = image.header.width;
    rtx.height = image.header.height;
    rtx.bytesPerPixel = image.bytesPerPixel();
    // The pixels are only borrowed, so image must live until buildMipChain has copied them.
    rtx.sourcePixels = image.pixels;
    rtx.buildMipChain();
    // The path is passed in full because name is not set on this texture.
    return rtx.write(basePath + ".rtx", targetLocation);
}
