// One fuzz input as a ".wav" file: the RIFF reader, then the sample resource
// made from it (sound off). Nothing here may crash, hang or trip a
// sanitizer; accepted samples lie inside the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "sound/SoundResources.h"
#include "sound/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    for (const char* file : {"content/Assets/Sounds/Steps/footstep.wav", "content/Assets/Sounds/Combat/swing.wav"}) {
        std::vector<uint8_t> bytes = sourceFile(file);
        // The header, the format and a little of the samples are enough.
        if (bytes.size() > 300) bytes.resize(300);
        seeds.push_back(bytes);
    }
    // A LIST chunk between the format and the samples, and an odd chunk.
    const std::string listed =
        std::string("RIFF\x40\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x22\x56\0\0\x44\xac\0\0\x02\0\x10\0", 36) +
        std::string("LIST\x03\0\0\0abc\0data\x08\0\0\0\x01\x02\x03\x04\x05\x06\x07\x08", 28);
    seeds.emplace_back(listed.begin(), listed.end());
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<char> bytes(data, data + size);
    WaveData wave;
    if (readWave(bytes.data(), int32_t(bytes.size()), wave) == WaveResult::Ok) {
        const char* end = bytes.data() + bytes.size();
        const int64_t sampleBytes = int64_t(wave.sampleCount) * (wave.bitsPerSample / 8);
        if (wave.samples < bytes.data() || wave.samples > end || sampleBytes < 0 || sampleBytes > end - wave.samples)
            fuzzFail("samples outside the file");
        // Every sample is readable.
        volatile char sum = 0;
        for (int64_t i = 0; i < sampleBytes; ++i) sum = char(sum + wave.samples[i]);
    }
    Resource* sound = SoundResource::create("Sounds/fuzz.wav", bytes.data(), int32_t(bytes.size()), 0);
    delete sound;
    return 0;
}
