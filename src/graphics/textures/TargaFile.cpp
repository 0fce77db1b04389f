/*
 * Reads and checks the fixed header of a Targa image and produces new files of the same plain
 * kind. checkTarga is the reading side: it decodes the header, then collects problem bits and
 * compares the file's size with what the header promises. encodeTga is the writing side and builds
 * the whole file in memory, which writeTga hands to the file system after checking the sides and
 * the pixel size.
 */
#include "graphics/textures/TargaFile.h"

#include "engine/files/FileSystem.h"

namespace {
// The low byte comes first: 0x2C 0x01 reads as 300.
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
void put16(std::vector<char>& out, size_t at, int32_t value) {
    out[at] = char(value & 0xff);
    out[at + 1] = char((value >> 8) & 0xff);
}
}  // namespace

TargaHeader readTargaHeader(const uint8_t* b) {
    TargaHeader h;
    h.idLength = b[0];
    h.colorMapType = b[1];
    h.imageType = b[2];
    h.colorMapFirst = int16_t(u16(b + 3));
    h.colorMapLength = int16_t(u16(b + 5));
    h.colorMapEntrySize = b[7];
    h.xOrigin = int16_t(u16(b + 8));
    h.yOrigin = int16_t(u16(b + 10));
    h.width = u16(b + 12);
    h.height = u16(b + 14);
    h.bitsPerPixel = b[16];
    h.descriptor = b[17];
    return h;
}

uint32_t checkTarga(const uint8_t* bytes, size_t size, TargaHeader& header) {
    header = TargaHeader();
    if (!bytes || size < kTargaHeaderSize) return TargaShortPixelData;
    header = readTargaHeader(bytes);
    uint32_t problems = 0;
    if (header.imageType != 2) problems |= TargaBadImageType;
    if (header.colorMapType != 0) problems |= TargaBadColorMap;
    if (header.bitsPerPixel != 24 && header.bitsPerPixel != 32) {
        problems |= TargaBadPixelSize;
        // The byte count below depends on the pixel size, so nothing about sides or length is
        // reported along with this bit.
        return problems;
    }
    if (header.width == 0 || header.height == 0) problems |= TargaBadImageSize;
    // The sum is done in 64 bits: 65535 x 65535 pixels of 4 bytes are 17179344900 bytes, which
    // would wrap in 32.
    const uint64_t needed =
        uint64_t(targaPixelOffset(header)) + uint64_t(header.width) * header.height * (header.bitsPerPixel / 8);
    if (uint64_t(size) < needed) problems |= TargaShortPixelData;
    return problems;
}

std::vector<char> encodeTga(int32_t width, int32_t height, int32_t bytesPerPixel, const uint8_t* pixels) {
    const size_t count = size_t(width) * size_t(height);
    std::vector<char> out(kTargaHeaderSize + count * size_t(bytesPerPixel), 0);
    // Header bytes not set here stay 0, so there is no ID field and no colour map, and the pixels
    // follow the header directly.
    out[2] = 2;
    put16(out, 12, width);
    put16(out, 14, height);
    out[16] = char(bytesPerPixel == 3 ? 24 : 32);
    char* to = out.data() + kTargaHeaderSize;
    for (size_t i = 0; i < count; ++i, pixels += bytesPerPixel, to += bytesPerPixel) {
        to[0] = char(pixels[2]);
        to[1] = char(pixels[1]);
        to[2] = char(pixels[0]);
        if (bytesPerPixel == 4) to[3] = char(pixels[3]);
    }
    return out;
}

bool writeTga(int32_t height, int32_t bytesPerPixel, const uint8_t* pixels, int32_t width, const std::string& fileName,
              int32_t location) {
    // put16 keeps only 16 bits of a side: 65536 would be stored as 0.
    if (!gFileSystem || width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
    if (bytesPerPixel != 3 && bytesPerPixel != 4) return false;
    const std::vector<char> bytes = encodeTga(width, height, bytesPerPixel, pixels);
    FileHandle* file = gFileSystem->openFile(fileName, FileWrite, false, location);
    if (!file) return false;
    bool ok = gFileSystem->writeBytes(bytes, file);
    // closeFile stands first so that the file is closed even when the write failed.
    return gFileSystem->closeFile(file) && ok;
}
