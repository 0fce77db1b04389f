// One fuzz input as the weather record of a world file, read into a weather
// of three front slots, byte-mode or bit-packed. A record that reads holds
// no more fronts than slots, counts exactly the fronts it keeps, and writes
// and reads back the same. Nothing here may crash, trip a sanitizer or
// allocate beyond what the input holds.
//
// Input: a mode byte (bit 0 bit-packed), then the record.
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "engine/net/BitStream.h"
#include "worldgen/WeatherSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
constexpr int32_t kSlots = 3;

BitStream streamOf(const uint8_t* data, size_t size, bool packed) {
    BitStream stream;
    stream.setBitPacked(packed);
    stream.appendBytes(data, size);
    stream.rewind();
    return stream;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0 || a == b; }

bool sameFronts(const WeatherSystem& a, const WeatherSystem& b) {
    for (size_t i = 0; i < a.fronts().size(); ++i) {
        const WeatherFront* x = a.fronts()[i].get();
        const WeatherFront* y = b.fronts()[i].get();
        if (!x || !y) {
            if (x != y) return false;
            continue;
        }
        if (x->position.level != y->position.level || !sameBits(x->position.x, y->position.x) ||
            !sameBits(x->intensity, y->intensity) || !sameBits(x->outerRadius, y->outerRadius) ||
            x->frontTimer.running != y->frontTimer.running ||
            !sameBits(x->fadeDownTimer.remaining, y->fadeDownTimer.remaining))
            return false;
    }
    return true;
}

// A record of n fronts as a world save writes it.
std::vector<uint8_t> seed(bool packed, int32_t count, int32_t fronts, int32_t level) {
    BitStream stream;
    stream.setBitPacked(packed);
    stream.writeInt(32, count);
    for (int32_t i = 0; i < fronts; ++i) {
        for (int t = 0; t < 4; ++t) {
            CountdownTimer timer;
            timer.running = t != 2;
            timer.min = 10.0f;
            timer.max = 20.0f;
            timer.length = 15.0f;
            timer.remaining = 7.5f;
            timer.write(stream);
        }
        for (float v : {0.6f, 3.0f, -2.0f, 25.0f, 180.0f, 30.0f}) stream.writeFloat(v);
        stream.writeInt(32, level);
        stream.writeFloat(700.0f + float(i));
        stream.writeFloat(300.0f);
        for (float v : {900.0f, 3000.0f, 12.0f, -20.0f}) stream.writeFloat(v);
    }
    std::vector<uint8_t> bytes{uint8_t(packed ? 1 : 0)};
    bytes.insert(bytes.end(), stream.bytes().begin(), stream.bytes().end());
    return bytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool packed = data[0] & 1;
    BitStream stream = streamOf(data + 1, size - 1, packed);
    WeatherSystem weather;
    weather.setMaxFronts(kSlots);
    if (!weather.load(stream)) {
        if (weather.getActiveFrontCount() != 0) fuzzFail("a record that failed left fronts behind");
        return 0;
    }
    int32_t kept = 0;
    for (const auto& slot : weather.fronts()) kept += slot != nullptr;
    if (weather.fronts().size() != size_t(kSlots) || kept != weather.getActiveFrontCount())
        fuzzFail("the front count is not the fronts kept");
    BitStream again;
    again.setBitPacked(packed);
    weather.save(again);
    again.rewind();
    WeatherSystem copy;
    copy.setMaxFronts(kSlots);
    if (!copy.load(again)) fuzzFail("a written record does not read back");
    if (copy.getActiveFrontCount() != kept || !sameFronts(weather, copy))
        fuzzFail("a written record reads back differently");
    return 0;
}

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    return {seed(false, 2, 2, 1), seed(true, 1, 1, 0),   seed(false, 5, 5, 3),
            seed(false, 0, 0, 0), seed(false, -1, 0, 0), seed(true, 1 << 28, 1, 2)};
}
