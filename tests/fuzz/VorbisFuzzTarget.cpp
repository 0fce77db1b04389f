// One fuzz input as an ".ogg" stream: the check a sound makes when it opens
// (headers and last pages), then the decoder over memory opens it, decodes it
// (up to a bound), goes back to its start and decodes again, as a looping
// stream does. Nothing here may crash, hang or trip a sanitizer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "sound/SoundDriver.h"
#include "sound/VorbisStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

std::vector<std::vector<uint8_t>> fuzzSeeds() { return {sourceFile("content/Assets/Sounds/debugBeep.ogg")}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::string problem = VorbisStream::problem(bytes, int32_t(size));
    if (problem.size() > 4096) fuzzFail("a problem text without bound");
    const StreamSource source{bytes, int32_t(size)};
    VorbisStream stream;
    if (!stream.open(&source)) return 0;
    std::vector<char> block(44100);
    // Enough for any seed; a stream that decodes to more is cut here.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 64; ++i) {
            const int32_t got = stream.decode(block.data(), int32_t(block.size()), false);
            if (got < 0 || got > int32_t(block.size())) fuzzFail("decoded outside the block");
            if (got == 0) break;
        }
        if (!stream.rewind()) break;
    }
    stream.close();
    return 0;
}
