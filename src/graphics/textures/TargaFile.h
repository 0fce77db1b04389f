#pragma once
// Uncompressed true-colour Targa images: the 18-byte header, the checks every
// reader of the program makes, and the writer of the tools, the screenshots
// and the sample-content generator.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kTargaHeaderSize = 18;

struct TargaHeader {
    uint8_t idLength = 0;
    uint8_t colorMapType = 0;
    uint8_t imageType = 0;
    int16_t colorMapFirst = 0;
    int16_t colorMapLength = 0;
    uint8_t colorMapEntrySize = 0;
    int16_t xOrigin = 0;
    int16_t yOrigin = 0;
    // Unsigned: a side above 32767 must not turn negative and slip past the
    // length check.
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t bitsPerPixel = 0;
    uint8_t descriptor = 0;
};

// What is wrong with a Targa file, as bits, in the order the loader reports them.
enum TargaProblem : uint32_t {
    TargaBadImageType = 1u << 0,
    TargaBadColorMap = 1u << 1,
    TargaBadPixelSize = 1u << 2,
    TargaBadImageSize = 1u << 3,
    TargaShortPixelData = 1u << 4,
};

// The header fields of the first 18 bytes (the caller has them).
TargaHeader readTargaHeader(const uint8_t* bytes);
// The problems of a file of size bytes (0 when it is usable): uncompressed
// true colour, no colour map, 24 or 32 bits, non-zero sides, and every pixel
// present after the header and the ID field. A file shorter than the header
// has only TargaShortPixelData; header is filled when it is not.
uint32_t checkTarga(const uint8_t* bytes, size_t size, TargaHeader& header);
// Where the pixels begin: after the header and the image ID field.
inline size_t targaPixelOffset(const TargaHeader& header) { return kTargaHeaderSize + header.idLength; }

// The file image of pixels (red first, 3 or 4 bytes each, the first row the
// bottom one): header, then the pixels blue first.
std::vector<char> encodeTga(int32_t width, int32_t height, int32_t bytesPerPixel, const uint8_t* pixels);
// encodeTga written through the file system at fileName in location; false
// when it cannot be written.
bool writeTga(int32_t height, int32_t bytesPerPixel, const uint8_t* pixels, int32_t width, const std::string& fileName,
              int32_t location);
