#pragma once
// The RIFF WAVE reader of the ".wav" sounds. It walks the chunks of a file
// held in memory and finds the sample format and the samples; every size is
// checked against what the file holds before anything is read.
#include <cstdint>
#include <string>

struct WaveData {
    int32_t formatTag = 0;  // read, not checked: a compressed file reads as noise
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int32_t bitsPerSample = 0;
    char* samples = nullptr;  // into the file's bytes
    int32_t sampleCount = 0;  // all channels together
    // The "data" chunk ran past the end of the file: cut to the bytes there.
    bool dataCut = false;
    // The "fmt " chunk claims more bytes than the file holds; its 16
    // standard bytes are there, so the file may still play.
    bool formatCut = false;
    // A chunk walk ended on a size past the end of the file (or negative as
    // a 32-bit number) before it found what it looked for.
    bool walkBroken = false;
    // IEEE float samples: format tag 3, or an extensible format of that kind.
    bool floatSamples = false;
};

enum class WaveResult { Ok, NotWave, NoFormat, ShortFormat, UnsupportedBits, NoData };

// The offset of the first chunk named `name` from `start` on, -1 when there is
// none. A chunk is skipped with its pad byte; a size that is negative as a
// 32-bit number, or one that runs past the end, ends the walk.
int64_t findWaveChunk(const char* bytes, int64_t size, int64_t start, const char name[4]);

// Reads the format and finds the samples. Only 8 and 16 bits per sample are
// taken; any other file gives no samples.
WaveResult readWave(char* bytes, int32_t size, WaveData& out);

// Whether the driver can play what was read: one or two channels of 8 or 16
// bits at a rate above 0.
bool wavePlayable(WaveResult result, const WaveData& wave);

// The one line about a file: why it gives no sound ("unsupported sample
// format: 24-bit"), or what is damaged in one that still plays; empty for a
// sound file.
std::string waveProblem(WaveResult result, const WaveData& wave);
