// One fuzz input as a ".lsb" level sound bank: the reader, and the resource
// made from it counting down a few frames (no sound system: nothing
// plays). Nothing here may crash, hang or trip a sanitizer.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "sound/LevelSoundBankResource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds{sourceFile("content/Assets/Sounds/heath.lsb")};
    const std::string odd =
        "randomSound\nrandomSound a.wav 1\nbaseSound\nBASESOUND \"b c.ogg\" randomSound x 1e40 -3 nan";
    seeds.emplace_back(odd.begin(), odd.end());
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<RandomSoundLine> lines;
    std::string base;
    parseLevelSoundBank(reinterpret_cast<const char*>(data), int32_t(size), lines, base);
    for (const RandomSoundLine& line : lines)
        if (line.sound.empty()) fuzzFail("a random sound without a name");
    std::vector<char> bytes(data, data + size);
    auto* bank = static_cast<LevelSoundBankResource*>(
        LevelSoundBankResource::create("Sounds/fuzz.lsb", bytes.data(), int32_t(bytes.size()), 0));
    // A bank that lists itself keeps nothing; any other keeps every line read.
    const bool refusedWhole = bank->randomSounds.empty() && bank->baseSoundName.empty();
    if (bank->randomSounds.size() != lines.size() && !refusedWhole) fuzzFail("lines lost");
    for (int i = 0; i < 4; ++i) bank->update(0.5f);
    bank->startBaseSound();
    bank->stopBaseSound();
    delete bank;
    return 0;
}
