#pragma once
// Pictures the graphics write and read besides textures: JPEG and PNG
// screenshots, and JPEG images read for the splash screens. Pixel buffers
// are three bytes a pixel, red first, rows from the bottom up.
#include <cstdint>
#include <string>
#include <vector>

// The file image of a JPEG of that quality, rows written top first; false
// when the encoder fails.
bool encodeJpeg(int32_t width, const uint8_t* pixels, int32_t height, int32_t quality, std::vector<char>& out);
// The file image of an 8-bit RGB PNG without interlace.
bool encodePng(const uint8_t* pixels, int32_t width, int32_t height, std::vector<char>& out);
// Both written into the user's writable folder; false when the file cannot
// be made or the encoder fails.
bool writeJpeg(int32_t width, const uint8_t* pixels, int32_t height, const std::string& fileName, int32_t quality);
bool writePng(const uint8_t* pixels, int32_t width, int32_t height, const std::string& fileName);

// A JPEG decoded to RGB whatever its colour space; false (outputs untouched)
// for a damaged image or one larger than kMaxJpegPixels.
constexpr int64_t kMaxJpegPixels = int64_t(8192) * 8192;
bool decodeJpeg(const uint8_t* bytes, size_t size, int32_t& width, int32_t& height, std::vector<uint8_t>& pixels);
// A JPEG file of the base folder; false when it cannot be opened or decoded.
bool readJpeg(const std::string& fileName, int32_t& width, int32_t& height, std::vector<uint8_t>& pixels);
