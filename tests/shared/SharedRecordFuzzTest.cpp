/*
 * Feeds the fuzz entry point random bytes from a fixed start state, every prefix of each seed, and
 * seeds with one bit flipped. Nothing is asserted, so trouble shows as a crash or sanitizer
 * report.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/RandomSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> sharedRecordFuzzSeeds();

TEST(SharedRecordFuzz, RandomCutAndMutatedInputsThroughEveryReader) {
    uint32_t state = 41;
    auto next = [&state] { return state = RandomSystem::stepValue(state); };
    for (int i = 0; i < 2000; ++i) {
        std::vector<uint8_t> bytes((next() >> 8) % 700);
        for (uint8_t& b : bytes) b = uint8_t(next() >> 24);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    for (const std::vector<uint8_t>& seed : sharedRecordFuzzSeeds()) {
        for (size_t cut = 0; cut <= seed.size(); ++cut) LLVMFuzzerTestOneInput(seed.data(), cut);
        for (int i = 0; i < 300; ++i) {
            std::vector<uint8_t> m = seed;
            // Skips the two leading bytes that select mode and record; each seed has more, so the
            // modulus is never zero.
            m[2 + (next() >> 8) % (m.size() - 2)] ^= uint8_t(1u << ((next() >> 4) % 8));
            LLVMFuzzerTestOneInput(m.data(), m.size());
        }
    }
}
