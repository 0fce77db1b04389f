// One fuzz input as a ".snd" sound bank: the reader, its draws, and the
// resource made from it (no resource manager: nothing is requested).
// Nothing here may crash, hang or trip a sanitizer.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "sound/SoundResources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    for (const char* file : {"content/Assets/Sounds/Items/money.snd", "content/Assets/Sounds/swordHit.snd"})
        seeds.push_back(sourceFile(file));
    const std::string odd = "Sound\nVolume\nPITCH 2 Sound \"a b.wav\" MaxCount x PlayDuringPause /* Sound c */";
    seeds.emplace_back(odd.begin(), odd.end());
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SoundBankSettings settings;
    std::vector<std::string> members;
    parseSoundBank(reinterpret_cast<const char*>(data), int32_t(size), settings, members);
    for (const std::string& member : members)
        if (member.empty()) fuzzFail("an empty member name");
    std::vector<char> bytes(data, data + size);
    auto* bank = static_cast<SoundBankResource*>(
        SoundBankResource::create("Sounds/fuzz.snd", bytes.data(), int32_t(bytes.size()), 0));
    bank->drawVolume();
    bank->drawPitch();
    if (!bank->members.empty() && !bank->pickMember()) fuzzFail("no member picked");
    delete bank;
    return 0;
}
