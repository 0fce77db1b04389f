// One fuzz input as a world-map file of a map 16 tiles across, read without
// a running world. A file that passes the checks must write out and read
// back to the same bytes; one that fails must leave an empty map. Nothing
// may crash, trip a sanitizer or allocate beyond the bounds of the checks.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "client/WorldMap.h"
#include "engine/files/SaveVersions.h"
#include "engine/net/BitStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
constexpr int32_t kSide = 16;

void put(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void putFloat(std::vector<uint8_t>& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put(out, v);
}

std::vector<uint8_t> file(int32_t version, const std::vector<int32_t>& levels, int32_t connections) {
    std::vector<uint8_t> out;
    put(out, uint32_t(version));
    put(out, 3);
    put(out, 0x1234u);
    for (int32_t level : levels) {
        put(out, 1);
        put(out, uint32_t(level));
        for (int32_t i = 0; i < kSide * kSide; ++i) put(out, uint32_t(i * 2654435761u));
        if (version < SaveVersion::kWithMapGates) continue;
        put(out, uint32_t(level));
        putFloat(out, 10.0f);
        putFloat(out, 20.0f);
        put(out, uint32_t(connections));
        for (int32_t i = 0; i < connections; ++i) {
            put(out, uint32_t(i % 2 ? level : -1));
            putFloat(out, float(i));
            putFloat(out, 5.0f);
        }
    }
    put(out, 0);
    return out;
}

std::vector<uint8_t> bytesOf(const WorldMap& map) {
    BitStream out;
    map.write(out);
    return std::vector<uint8_t>(out.data(), out.data() + out.size());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WorldMap map(kSide);
    BitStream in;
    in.appendBytes(data, size);
    in.rewind();
    if (!map.read(in, "fuzz.map")) {
        if (map.levelMapCount() != 0) std::abort();
        return 0;
    }
    if (map.levelMapCount() > WorldMap::kMaxLevelIndex + 1) std::abort();
    const std::vector<uint8_t> first = bytesOf(map);
    WorldMap again(kSide);
    BitStream back;
    back.appendBytes(first.data(), first.size());
    back.rewind();
    if (!again.read(back, "fuzz.map") || bytesOf(again) != first) std::abort();
    return 0;
}

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    seeds.push_back(file(103, {0, 5}, 2));
    seeds.push_back(file(34, {1, 2}, 0));
    seeds.push_back(file(104, {1}, 1));
    seeds.push_back(file(103, {}, 0));
    std::vector<uint8_t> hostile = file(103, {1}, 1);
    std::memset(&hostile[16], 0xff, 4);  // level -1
    seeds.push_back(hostile);
    hostile = file(103, {1}, 1);
    std::memcpy(&hostile[16], "\x00\xca\x9a\x3b", 4);  // level 10^9
    seeds.push_back(hostile);
    hostile = file(103, {1}, 1);
    std::memcpy(&hostile[20 + kSide * kSide * 4 + 12], "\x00\xca\x9a\x3b", 4);  // count 10^9
    seeds.push_back(hostile);
    hostile = file(103, {1, 2}, 1);
    hostile.resize(hostile.size() / 2);  // cut mid-record
    seeds.push_back(hostile);
    hostile = file(103, {1}, 1);
    hostile.resize(hostile.size() - 4);  // no closing 0
    seeds.push_back(hostile);
    return seeds;
}
