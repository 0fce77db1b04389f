/*
 * Feeds damaged wire data to the network readers: random buffers, shortened and bit-flipped seeds,
 * and prefixes of one record message. The first two tests call the fuzz entry point and make no
 * checks of their own; the last one checks the stream's failure flag. The fixture must bring up
 * the record pool and the random streams first, because the entry point aborts without them.
 * Generator states start from constants, so runs repeat the same inputs.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "support/TestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> netFuzzSeeds();

namespace {
SystemsSetup fuzzSystems() {
    SystemsSetup setup = rowsOnly({"fieldRecords", "random"});
    setup.seed = 3;
    return setup;
}

class NetFuzz : public ::testing::Test {
protected:
    SystemsEnvironment systems_{fuzzSystems()};
};

std::vector<uint8_t> randomBytes(uint32_t& state, size_t size) {
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = uint8_t((state = RandomSystem::stepValue(state)) >> 24);
    return bytes;
}
}  // namespace

TEST_F(NetFuzz, RandomBuffersThroughEveryReader) {
    uint32_t state = 99;
    for (int i = 0; i < 3000; ++i) {
        // The first 2000 buffers stay under 64 bytes, the later ones reach up to 2999.
        size_t size = (RandomSystem::stepValue(state) >> 8) % (i < 2000 ? 64 : 3000);
        state = RandomSystem::stepValue(state);
        std::vector<uint8_t> bytes = randomBytes(state, size);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
}

TEST_F(NetFuzz, TruncatedAndMutatedSeeds) {
    uint32_t state = 7;
    for (const std::vector<uint8_t>& seed : netFuzzSeeds()) {
        for (size_t cut = 0; cut <= seed.size(); ++cut) LLVMFuzzerTestOneInput(seed.data(), cut);
        for (int i = 0; i < 500; ++i) {
            std::vector<uint8_t> m = seed;
            state = RandomSystem::stepValue(state);
            // Flips one bit past the first two bytes, which the entry point takes as its seed, so
            // the damage lands in the body. The modulo needs a seed longer than two bytes.
            m[2 + (state >> 8) % (m.size() - 2)] ^= uint8_t(1u << ((state >> 4) % 8));
            LLVMFuzzerTestOneInput(m.data(), m.size());
        }
    }
}

TEST_F(NetFuzz, EveryStrictPrefixOfARecordMessageFails) {
    BitStream full;
    full.setBitPacked(true);
    full.beginRecordWithStamps(nullptr, false);
    for (int i = 0; i < 20; ++i) full.writeInt(32, i * 1000 + 1);
    full.writeString("tail");
    full.stopRecording();
    full.record()->write();
    deleteFieldRecord(full.takeRecord());
    for (int32_t cut = 0; cut <= full.size(); ++cut) {
        BitStream s;
        s.setBitPacked(true);
        s.appendBytes(full.data(), size_t(cut));
        s.rewind();
        s.beginReadRecord(nullptr);
        int32_t last = 0;
        for (int i = 0; i < 20; ++i) last = s.readInt(32);
        std::string tail = s.readString();
        s.stopRecording();
        deleteFieldRecord(s.takeRecord());
        if (cut < full.size()) {
            EXPECT_TRUE(s.hasFailed()) << cut;
        } else {
            EXPECT_FALSE(s.hasFailed());
            // The last of the 20 ints is 19 * 1000 + 1.
            EXPECT_EQ(last, 19001);
            EXPECT_EQ(tail, "tail");
        }
    }
}
