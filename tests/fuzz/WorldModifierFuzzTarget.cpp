// One fuzz input as the world modifiers' record of a world file: a count and
// that many entry names, byte-mode or bit-packed. Without a database no name
// resolves, so the list stays empty; nothing may crash, trip a sanitizer or
// allocate beyond what the input holds.
//
// Input: a mode byte (bit 0 bit-packed), then the record.
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "engine/net/BitStream.h"
#include "worldgen/WorldModifier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
std::vector<uint8_t> seed(bool packed, int32_t count, const std::vector<const char*>& names) {
    BitStream stream;
    stream.setBitPacked(packed);
    stream.writeInt(32, count);
    for (const char* name : names) stream.writeString(name);
    std::vector<uint8_t> bytes{uint8_t(packed ? 1 : 0)};
    bytes.insert(bytes.end(), stream.bytes().begin(), stream.bytes().end());
    return bytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    BitStream stream;
    stream.setBitPacked(data[0] & 1);
    stream.appendBytes(data + 1, size - 1);
    stream.rewind();
    std::vector<std::unique_ptr<WorldModifier>> list;
    WorldModifier::load(list, stream);
    if (!list.empty()) fuzzFail("a name resolved without a database");
    return 0;
}

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    return {seed(false, 2, {"WorldModifierLeanHarvest", "WorldModifierHiddenHoard"}),
            seed(true, 1, {"WorldModifierNormalPace"}), seed(false, 0, {}), seed(false, -1, {}),
            seed(false, 1 << 30, {"x"})};
}
