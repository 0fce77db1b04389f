// One fuzz input as a covenant history file, read into a mirror that already
// holds a history. Nothing here may crash, trip a sanitizer or allocate
// beyond what the input can hold; a refused file leaves the history as it
// was, and a file that reads writes bytes that read back and write the same
// bytes again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "client/PlayerCovenantClient.h"
#include "engine/net/BitStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
std::vector<uint8_t> written(const PlayerCovenantClient& mirror) {
    BitStream stream;
    stream.setBitPacked(false);
    mirror.writeHistory(stream);
    return stream.bytes();
}

bool readInto(PlayerCovenantClient& mirror, const uint8_t* data, size_t size) {
    BitStream stream;
    stream.setBitPacked(false);
    stream.appendBytes(data, size);
    stream.rewind();
    const bool read = mirror.readHistory(stream);
    if (!read && !stream.hasFailed()) fuzzFail("a refused history left the stream as good");
    return read;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PlayerCovenantClient mirror;
    mirror.history.assign(3, PlayerCovenantClient::HistoryEntry(2));
    mirror.historyMaxima[4] = 17;
    if (!readInto(mirror, data, size)) {
        if (mirror.historyEntryCount() != 3 || mirror.historyMaxima[4] != 17)
            fuzzFail("a refused history changed the mirror");
        return 0;
    }
    if (mirror.historyEntryCount() > PlayerCovenantClient::kMaxHistoryEntries) fuzzFail("too many entries kept");
    const std::vector<uint8_t> first = written(mirror);
    PlayerCovenantClient again;
    if (!readInto(again, first.data(), first.size())) fuzzFail("a written history does not read back");
    if (written(again) != first) fuzzFail("a history read back writes other bytes");
    return 0;
}

// Seeds: an empty history, one of three minutes for two covenants, and a
// version-1 file.
std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    PlayerCovenantClient mirror;
    seeds.push_back(written(mirror));
    mirror.history.assign(3, PlayerCovenantClient::HistoryEntry(2));
    for (int32_t k = 0; k < PlayerCovenantClient::kHistoryStats; ++k) {
        mirror.history[2][1][size_t(k)] = 10 * k - 5;
        mirror.historyMinima[size_t(k)] = -5;
        mirror.historyMaxima[size_t(k)] = 10 * k;
    }
    mirror.nextSample = GameClock::make(3, 0.0f);
    seeds.push_back(written(mirror));
    BitStream v1;
    v1.setBitPacked(false);
    v1.writeInt(32, 1);
    for (int32_t i = 0; i < 3; ++i) v1.writeInt(32, 0);
    v1.writeFloat(0.0f);
    for (int32_t k = 0; k < PlayerCovenantClient::kHistoryStats; ++k) v1.writeInt(32, k);
    v1.writeInt(32, 1);
    v1.writeInt(32, 1);
    for (int32_t k = 0; k < PlayerCovenantClient::kHistoryStats; ++k) v1.writeInt(32, k);
    seeds.push_back(v1.bytes());
    return seeds;
}
