// One fuzz input through the readers of the shared records: stat arrays in
// their counted and values-only forms (every size in use) and countdown
// timers, in byte and bit-packed mode, each followed by a field. Built into
// the shared tests (random and cut inputs), into a plain replayer (tests/fuzz)
// and, with clang, into a libFuzzer binary. Nothing here may crash, trip a
// sanitizer or allocate beyond what the input can hold.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/net/BitStream.h"
#include "gamedata/StatArray.h"
#include "shared/CountdownTimer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> sharedRecordFuzzSeeds();

namespace {
constexpr int32_t kSizes[] = {135, 33, 15, 4};

void readRecords(const uint8_t* body, size_t size, bool bitPacked, uint8_t choice) {
    BitStream s;
    s.appendBytes(body, size);
    s.setBitPacked(bitPacked);
    s.rewind();
    for (int round = 0; round < 4 && !s.hasFailed(); ++round) {
        StatArray stats(kSizes[(choice + round) % 4]);
        switch (((choice >> 2) + round) & 3) {
            case 0:
                stats.read(s);
                break;
            case 1:
                stats.readValues(s);
                break;
            default: {
                CountdownTimer timer;
                timer.read(s);
                break;
            }
        }
        s.readInt(32);
    }
}

void appendSeed(std::vector<std::vector<uint8_t>>& seeds, uint8_t mode, uint8_t choice, const BitStream& stream) {
    std::vector<uint8_t> seed = {mode, choice};
    seed.insert(seed.end(), stream.bytes().begin(), stream.bytes().end());
    seeds.push_back(seed);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool bitPacked = (data[0] & 1) != 0;
    readRecords(data + 2, size - 2, bitPacked, data[1]);
    return 0;
}

// Seeds for the corpus: a counted record of each size, a values-only record
// and a timer, each with its trailing field, in both modes.
std::vector<std::vector<uint8_t>> sharedRecordFuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    for (uint8_t mode : {0, 1}) {
        for (uint8_t choice = 0; choice < 4; ++choice) {
            BitStream counted;
            counted.setBitPacked(mode == 1);
            StatArray stats(kSizes[choice]);
            for (int32_t i = 0; i < stats.count; ++i) stats.set(i, i * 40000 - 9);
            stats.write(counted);
            counted.writeInt(32, 5);
            appendSeed(seeds, mode, choice, counted);
        }
        BitStream values;
        values.setBitPacked(mode == 1);
        StatArray(33).writeValues(values);
        values.writeInt(32, 5);
        appendSeed(seeds, mode, uint8_t(1 << 2 | 1), values);
        BitStream timer;
        timer.setBitPacked(mode == 1);
        CountdownTimer{true, 1.0f, 2.5f, 2.0f, 0.5f}.write(timer);
        timer.writeInt(32, 5);
        appendSeed(seeds, mode, uint8_t(2 << 2), timer);
    }
    return seeds;
}
