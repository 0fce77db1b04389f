/*
 * Finds the format and sample chunks of a RIFF WAVE file held in memory and tells whether they can
 * play, or what is wrong. readWave walks the chunks, fills a WaveData and stops with a WaveResult
 * at the first thing it lacks. wavePlayable and waveProblem need that pair together, since
 * readWave leaves the channel count and sample rate unchecked. The samples are not copied: they
 * point into the caller's bytes, which must outlive them.
 */
#include "sound/WaveFile.h"

#include <cstring>

#include "engine/core/StringUtils.h"

namespace {
// Goes through unsigned char because plain char may be signed, and a byte of 0x80 or more would
// then fill the higher bits with ones.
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

namespace {
constexpr uint16_t kFloatTag = 3;
constexpr uint16_t kExtensibleTag = 0xFFFE;
// The extensible format's sub-format (the first two bytes of its GUID) sits
// 24 bytes into the chunk's body.
constexpr int64_t kSubFormatOffset = 24;

// findWaveChunk that also tells a walk that broke on a bad size.
int64_t walkTo(const char* bytes, int64_t size, int64_t start, const char name[4], bool& broken) {
    if (!bytes || start < 0) return -1;
    int64_t at = start;
    // A start past the end leaves a negative remainder, so the walk ends without reading.
    while (size - at >= kChunkHeader) {
        // A match returns before its size is checked: callers must hold the body against the
        // file's end themselves.
        if (std::memcmp(bytes + at, name, 4) == 0) return at;
        const int32_t chunkSize = int32_t(le32(bytes + at + 4));
        // Chunks start on even offsets: an odd size is followed by a pad byte.
        const int64_t next = at + kChunkHeader + ((int64_t(chunkSize) + 1) & ~int64_t(1));
        // A 5-byte chunk at 12 puts the next at 12 + 8 + 6 = 26. Sizes from 2^31 up turn negative
        // here and would send the walk backwards.
        if (chunkSize < 0 || next > size) {
            broken = true;
            return -1;
        }
        at = next;
    }
    return -1;
}
}  // namespace

int64_t findWaveChunk(const char* bytes, int64_t size, int64_t start, const char name[4]) {
    bool broken = false;
    return walkTo(bytes, size, start, name, broken);
}

WaveResult readWave(char* bytes, int32_t size, WaveData& out) {
    out = WaveData{};
    const int64_t riff = findWaveChunk(bytes, size, 0, "RIFF");
    if (riff < 0 || size - riff < kRiffHeader || std::memcmp(bytes + riff + 8, "WAVE", 4) != 0)
        return WaveResult::NotWave;
    const int64_t format = walkTo(bytes, size, riff + kRiffHeader, "fmt ", out.walkBroken);
    if (format < 0) return WaveResult::NoFormat;
    // The standard 16 bytes must be inside the chunk and the file.
    const int64_t formatSize = le32(bytes + format + 4);
    const int64_t formatPresent = size - (format + kChunkHeader);
    if (formatSize < kStandardFormat || formatPresent < kStandardFormat) {
        out.formatCut = formatSize > formatPresent;
        return WaveResult::ShortFormat;
    }
    out.formatCut = formatSize > formatPresent;
    out.formatTag = le16(bytes + format + 8);
    out.channels = le16(bytes + format + 10);
    out.sampleRate = int32_t(le32(bytes + format + 12));
    out.bitsPerSample = le16(bytes + format + 22);
    out.floatSamples = out.formatTag == kFloatTag;
    // The sub-format needs 26 bytes both claimed by the chunk and present in the file; otherwise
    // the samples count as not float.
    if (out.formatTag == kExtensibleTag && formatSize >= kSubFormatOffset + 2 && formatPresent >= kSubFormatOffset + 2)
        out.floatSamples = le16(bytes + format + kChunkHeader + kSubFormatOffset) == kFloatTag;
    // Also keeps the division into samples below from dividing by zero.
    if (out.bitsPerSample != 8 && out.bitsPerSample != 16) return WaveResult::UnsupportedBits;

    // Starts right after the standard 16 bytes whatever size the chunk claims, so an overstated
    // size does not hide the samples. In a longer format chunk this may misread the extra bytes as
    // a header; the second walk then goes from the first chunk by the stated sizes.
    int64_t data = walkTo(bytes, size, format + kChunkHeader + kStandardFormat, "data", out.walkBroken);
    if (data < 0) {
        // Only the second walk's outcome should be reported.
        out.walkBroken = false;
        data = walkTo(bytes, size, riff + kRiffHeader, "data", out.walkBroken);
    }
    if (data < 0) return WaveResult::NoData;
    const int64_t present = size - (data + kChunkHeader);
    int64_t dataSize = le32(bytes + data + 4);
    if (dataSize > present) {
        dataSize = present;
        out.dataCut = true;
    }
    out.samples = bytes + data + kChunkHeader;
    // Counts single samples over all channels, not frames: 11 bytes at 16 bits give 5, the odd
    // byte dropped.
    out.sampleCount = int32_t(dataSize / (out.bitsPerSample / 8));
    return WaveResult::Ok;
}

// Cut sample data still plays, so waveProblem can return text for a wave that passes here.
bool wavePlayable(WaveResult result, const WaveData& wave) {
    return result == WaveResult::Ok && (wave.channels == 1 || wave.channels == 2) && wave.sampleRate > 0;
}

std::string waveProblem(WaveResult result, const WaveData& wave) {
    const char* brokenWalk = "a chunk's size runs past the end of the file";
    switch (result) {
        case WaveResult::NotWave:
            return "not a RIFF WAVE file";
        case WaveResult::NoFormat:
            return wave.walkBroken ? std::string(brokenWalk) + " before the \"fmt \" chunk" : "no \"fmt \" chunk";
        case WaveResult::ShortFormat:
            return wave.formatCut ? "the \"fmt \" chunk runs past the end of the file"
                                  : "the \"fmt \" chunk is shorter than 16 bytes";
        case WaveResult::UnsupportedBits:
            return formatString("unsupported sample format: %d-bit%s", wave.bitsPerSample,
                                wave.floatSamples ? " float" : "");
        case WaveResult::NoData:
            return wave.walkBroken ? std::string(brokenWalk) + " before the \"data\" chunk" : "no \"data\" chunk";
        case WaveResult::Ok:
            break;
    }
    if (wave.channels == 0) return "no channels";
    if (wave.channels > 2) return formatString("unsupported channel count: %d", wave.channels);
    // Rates from 2^31 up are stored negative; the cast prints the number the file holds.
    if (wave.sampleRate <= 0) return formatString("unsupported sample rate: %u Hz", uint32_t(wave.sampleRate));
    // Damage that still plays.
    if (wave.formatCut) return "the \"fmt \" chunk runs past the end of the file; the samples after it are played";
    if (wave.dataCut) return "the sample data run past the end of the file";
    return "";
}
