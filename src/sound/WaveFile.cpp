#include "sound/WaveFile.h"

#include <cstring>

namespace {
uint32_t le32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint16_t le16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint16_t(b[0] | b[1] << 8);
}

constexpr int64_t kRiffHeader = 12;
constexpr int64_t kChunkHeader = 8;
constexpr int64_t kStandardFormat = 16;
}  // namespace

int64_t findWaveChunk(const char* bytes, int64_t size, int64_t start, const char name[4]) {
    if (!bytes || start < 0) return -1;
    int64_t at = start;
    while (size - at >= kChunkHeader) {
        if (std::memcmp(bytes + at, name, 4) == 0) return at;
        const int32_t chunkSize = int32_t(le32(bytes + at + 4));
        if (chunkSize < 0) return -1;
        // Chunks start on even offsets: an odd size is followed by a pad byte.
        const int64_t next = at + kChunkHeader + ((int64_t(chunkSize) + 1) & ~int64_t(1));
        if (next > size) return -1;
        at = next;
    }
    return -1;
}

WaveResult readWave(char* bytes, int32_t size, WaveData& out) {
    out = WaveData{};
    const int64_t riff = findWaveChunk(bytes, size, 0, "RIFF");
    if (riff < 0 || size - riff < kRiffHeader || std::memcmp(bytes + riff + 8, "WAVE", 4) != 0)
        return WaveResult::NotWave;
    const int64_t format = findWaveChunk(bytes, size, riff + kRiffHeader, "fmt ");
    if (format < 0) return WaveResult::NoFormat;
    // The standard 16 bytes must be inside the chunk and the file.
    const int64_t formatSize = le32(bytes + format + 4);
    if (formatSize < kStandardFormat || size - (format + kChunkHeader) < kStandardFormat)
        return WaveResult::ShortFormat;
    out.formatTag = le16(bytes + format + 8);
    out.channels = le16(bytes + format + 10);
    out.sampleRate = int32_t(le32(bytes + format + 12));
    out.bitsPerSample = le16(bytes + format + 22);
    if (out.bitsPerSample != 8 && out.bitsPerSample != 16) return WaveResult::UnsupportedBits;

    int64_t data = findWaveChunk(bytes, size, format + kChunkHeader + kStandardFormat, "data");
    if (data < 0) data = findWaveChunk(bytes, size, riff + kRiffHeader, "data");
    if (data < 0) return WaveResult::NoData;
    const int64_t present = size - (data + kChunkHeader);
    int64_t dataSize = le32(bytes + data + 4);
    if (dataSize > present) {
        dataSize = present;
        out.dataCut = true;
    }
    out.samples = bytes + data + kChunkHeader;
    out.sampleCount = int32_t(dataSize / (out.bitsPerSample / 8));
    return WaveResult::Ok;
}
