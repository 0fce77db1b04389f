#pragma once
// The game's own texture files, built from Targa images by the conversion
// tools and read by the texture loaders:
//
// .rtx: width, height, bytes per pixel (3 or 4, red first), level count N
//       (32-bit little-endian each), then the mip chain down to 1 x 1.
// .ctx: height, width, bytes per pixel of the source, N, the code "DXT1",
//       "DXT3" or "DXT5", the chain compressed level by level, and for square
//       textures the raw pixels of the last three (or fewer) levels, so that
//       the colours of the smallest levels are at hand without decoding.
//
// Every reader checks a file's header against its length before it touches a
// level: a damaged or hand-made file is refused, never read past its end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/textures/TargaFile.h"

enum class DxtFormat : int32_t { Dxt1 = 0, Dxt3 = 1, Dxt5 = 2 };

constexpr size_t kRtxHeaderSize = 16;
constexpr size_t kCtxHeaderSize = 20;
// The largest side a texture file may have.
constexpr int32_t kMaxTextureSide = 32768;

// Levels of the full chain: the sides halve (a side of 1 stays 1) down to 1 x 1.
int32_t mipLevelCount(int32_t width, int32_t height);
inline int32_t mipSide(int32_t side, int32_t level) { return side >> level > 0 ? side >> level : 1; }
// Bytes of the first `levels` levels of a raw chain.
uint64_t mipChainBytes(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t levels);
// Bytes of one compressed level: whole 4 x 4 blocks of 8 (DXT1) or 16 bytes.
uint64_t dxtLevelBytes(int32_t width, int32_t height, DxtFormat format);
// Pixels of the raw tail of a square .ctx with that many levels: 21, 5 or 1.
int32_t ctxTailPixels(int32_t levels);
// The format a four-character code names: anything but DXT1 and DXT3 is DXT5.
DxtFormat dxtFormatOfCode(const uint8_t* code);
bool isPowerOfTwo(int32_t value);

// The next level of a chain from the one before, channel by channel: texel
// (x, y) weighs the 4 x 4 texels from (2x - 1, 2y - 1) with 1, 2, 2, 1 in
// each direction, leaving out taps outside the level.
void buildMipLevel(const uint8_t* source, int32_t width, int32_t height, int32_t bytesPerPixel, uint8_t* out);
// One level as blocks (out holds dxtLevelBytes), and back (out holds
// width x height pixels of bytesPerPixel 3 or 4).
void encodeDxtLevel(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, DxtFormat format,
                    uint8_t* out);
void decodeDxtLevel(const uint8_t* blocks, int32_t width, int32_t height, DxtFormat format, int32_t bytesPerPixel,
                    uint8_t* out);

// A file's header, checked against the file's length.
struct RtxLayout {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 0;
    int32_t levels = 0;
};
struct CtxLayout {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 0;
    int32_t levels = 0;
    DxtFormat format = DxtFormat::Dxt5;
    uint64_t blockBytes = 0;  // of every level
    int32_t tailPixels = 0;   // 0 for a texture that is not square
};
// False unless: sides of 1 to 32768 (powers of two for .ctx), 3 or 4 bytes
// per pixel, the level count of the full chain, and every level (and the
// tail) inside the file.
bool parseRtxLayout(const uint8_t* data, size_t size, RtxLayout& out);
bool parseCtxLayout(const uint8_t* data, size_t size, CtxLayout& out);

class TextureBase {
public:
    TextureBase() = default;
    virtual ~TextureBase();
    TextureBase(const TextureBase&) = delete;
    TextureBase& operator=(const TextureBase&) = delete;
};

// A raw chain: made from source pixels, or read from an .rtx file.
class TextureRtx : public TextureBase {
public:
    // The chain down to 1 x 1 from sourcePixels, width, height and
    // bytesPerPixel, owned by the object.
    void buildMipChain();
    // The .rtx file at path (empty: name with the extension "rtx") in
    // location, through the file system; false when it cannot be written.
    bool write(const std::string& path, int32_t location) const;
    // An .rtx file ("rtx" appended unless path ends with it) through the
    // file system; the chain points into the file's bytes. False when the
    // file is missing or damaged.
    bool read(const std::string& path, int32_t location);
    bool readBytes(const uint8_t* data, size_t size);
    // The file image of the chain.
    std::vector<uint8_t> fileImage() const;

    std::string name;
    std::vector<uint8_t> fileBytes;
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* sourcePixels = nullptr;  // level 0, not owned
    const uint8_t* chain = nullptr;
    std::vector<uint8_t> ownedChain;
    bool ownsChain = false;
    size_t chainSize = 0;
    int32_t bytesPerPixel = 0;
    int32_t levelCount = 0;
};

// A compressed chain: the encoder, and the software decoder of the tools.
class TextureCtx : public TextureBase {
public:
    // The .ctx file image of a raw chain of the full length (levels one after
    // the other, red first): DXT1 for 3 bytes per pixel, else DXT5. False for
    // sides that are not non-zero powers of two up to 32768.
    static bool encode(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t levels,
                       std::vector<uint8_t>& out);
    // encode, written through the file system; false with nothing written
    // when refused or when the file cannot be opened.
    static bool write(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t levels,
                      const std::string& path, int32_t location);
    // Loads the file ("ctx" appended unless path ends with it) through the
    // file system and decodes every level into `decoded`, of the file's bytes
    // per pixel. False when the file is missing or damaged.
    bool read(const std::string& path, int32_t location);
    bool decode(const uint8_t* data, size_t size);

    std::vector<uint8_t> fileBytes;
    int32_t height = 0;
    int32_t width = 0;
    int32_t bytesPerPixel = 0;
    int32_t levelCount = 0;
    char code[4] = {};
    size_t dataStart = kCtxHeaderSize;
    DxtFormat format = DxtFormat::Dxt5;
    std::vector<uint8_t> decoded;
};

// The tools' Targa reader: uncompressed true colour of 24 or 32 bits without
// a colour map, every pixel present; nothing is printed on refusal.
class TargaImage {
public:
    bool read(const std::string& path, int32_t location);
    bool readBytes(const uint8_t* data, size_t size);
    int32_t bytesPerPixel() const { return header.bitsPerPixel / 8; }
    // Blue-first pixels become red first, in place.
    void swapToRedFirst();

    TargaHeader header;
    std::vector<uint8_t> fileBytes;
    uint8_t* pixels = nullptr;  // into fileBytes, after the ID field
};

// basePath + ".tga" read from sourceLocation, its chain written as basePath +
// ".rtx" to targetLocation, both through the file system; false when the
// Targa file is missing or refused, or the .rtx cannot be written.
bool convertTgaToRtx(const std::string& basePath, int32_t sourceLocation, int32_t targetLocation);
