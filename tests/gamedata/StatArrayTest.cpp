/*
 * Exercises an array of 32-bit stats: guarded arithmetic, resizing, copying and its two stream
 * forms, one led by a count and one of bare values. The stream tests write a record into one
 * BitStream, carry its bytes over to a second one and read from there, in byte mode and in
 * bit-packed mode. A trailing field after a counted record shows that the read stopped at the
 * right place. A read that fails must mark the stream as failed and leave the array as it was.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine/net/BitStream.h"
#include "gamedata/StatArray.h"

namespace {
// The written bytes as a freshly received stream.
BitStream reopen(const BitStream& written) {
    // The packing mode is not part of the bytes, so it is copied before they are appended; a
    // reader in the other mode would misread them.
    BitStream r;
    r.setBitPacked(written.isBitPacked());
    if (!written.empty()) r.appendBytes(written.data(), size_t(written.size()));
    r.rewind();
    return r;
}

// A counted record of n values i x 1000 - 7 (large enough for the wide
// packed form now and then), then a trailing field.
BitStream countedRecord(int32_t n, bool bitPacked) {
    BitStream s;
    s.setBitPacked(bitPacked);
    s.writeInt(32, n);
    for (int32_t i = 0; i < n; ++i) s.writeInt(32, i * 1000 - 7);
    s.writeInt(32, 424242);
    return s;
}
}  // namespace

TEST(StatArray, GuardedUpdates) {
    struct Case {
        // A cap of 0 or less means no cap: 7 + 3 with cap 0 gives 10, and the row with cap -5
        // still reaches INT_MAX.
        int32_t start, amount, cap, expected;
    } const addCases[] = {
        {90, 20, 100, 100},
        {90, 10, 100, 100},
        {90, 5, 100, 95},
        {150, -10, 100, 100},  // the cap pulls down a value above it
        {5, -10, 100, -5},     // never floored
        {INT_MAX - 3, 10, 500, 500},
        {7, 3, 0, 10},
        {-7, 3, 0, -4},
        // Overflow saturates instead of wiping the value.
        {INT_MAX - 3, 10, 0, INT_MAX},
        {INT_MAX - 3, 10, -5, INT_MAX},
        {INT_MIN + 3, -10, 0, INT_MIN},
        {INT_MIN + 3, -10, 100, INT_MIN},
    };
    StatArray stats(135);
    for (const Case& c : addCases) {
        stats.set(96, c.start);
        stats.addCapped(96, c.amount, c.cap);
        EXPECT_EQ(stats.get(96), c.expected) << c.start << " + " << c.amount << " cap " << c.cap;
    }
    // The cap field is not used here. The floor is 0, so 5 - 8 gives 0, and -5 - INT_MAX gives 0
    // although the exact difference lies below INT_MIN. A negative amount adds, and INT_MAX - (-5)
    // saturates.
    const Case subtractCases[] = {
        {5, 3, 0, 2}, {5, 5, 0, 0}, {5, 8, 0, 0}, {5, -3, 0, 8}, {INT_MAX, -5, 0, INT_MAX}, {-5, INT_MAX, 0, 0},
    };
    for (const Case& c : subtractCases) {
        stats.set(3, c.start);
        stats.subtractFloored(3, c.amount);
        EXPECT_EQ(stats.get(3), c.expected) << c.start << " - " << c.amount;
    }
    stats.set(0, INT_MAX);
    stats.add(0, 1);  // plain add wraps
    EXPECT_EQ(stats.get(0), INT_MIN);
}

TEST(StatArray, SizesClearAndCopy) {
    for (int32_t size : {135, 33, 15, 4}) {
        StatArray stats;
        EXPECT_EQ(stats.count, 0);
        stats.resize(size);
        EXPECT_EQ(stats.count, size);
        EXPECT_EQ(stats.values, std::vector<int32_t>(size_t(size), 0));
        stats.set(size - 1, 9);
        StatArray copy(size);
        copy.copyFrom(stats);
        EXPECT_EQ(copy.get(size - 1), 9);
        stats.clear();
        EXPECT_EQ(stats.values, std::vector<int32_t>(size_t(size), 0));
    }
    // A shorter array copies its own count from a longer one.
    StatArray longer(33), shorter(15);
    // Index 14 is the last slot of the shorter array and 15 the first beyond it, so the copy has
    // to stop between the two.
    longer.set(14, 5);
    longer.set(15, 6);
    shorter.copyFrom(longer);
    EXPECT_EQ(shorter.get(14), 5);
}

TEST(StatArray, AnIndexOutsideTheArrayIsAProgrammingError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    StatArray stats(4);
    // Death is demanded only in builds without NDEBUG; with it the statement simply runs. Index 4
    // is the first one past four values.
    EXPECT_DEBUG_DEATH(stats.set(4, 1), "outside");
    EXPECT_DEBUG_DEATH(stats.get(-1), "outside");
#ifdef NDEBUG
    // With NDEBUG a write outside is dropped and a read outside gives 0; the vector must not grow.
    stats.set(4, 1);
    EXPECT_EQ(stats.get(4), 0);
    EXPECT_EQ(stats.values.size(), 4u);
#endif
}

TEST(StatArray, CountedRecordsFitAnyCountInBothModes) {
    for (bool bitPacked : {false, true}) {
        SCOPED_TRACE(bitPacked ? "bit-packed" : "bytes");
        // More values than the array: the extra ones are read and dropped.
        BitStream longer = reopen(countedRecord(137, bitPacked));
        // Values 135 and 136 have no slot but must still be consumed, or the next read would give
        // 135 x 1000 - 7 = 134993 instead of 424242.
        StatArray stats(135);
        stats.read(longer);
        EXPECT_FALSE(longer.hasFailed());
        EXPECT_EQ(stats.get(0), -7);
        EXPECT_EQ(stats.get(134), 133993);
        EXPECT_EQ(longer.readInt(32), 424242);

        // Fewer: values from 130 up stay as they were.
        BitStream shorter = reopen(countedRecord(130, bitPacked));
        StatArray kept(135);
        // No value in the record equals -1, so this filler shows which slots the read has written.
        for (int32_t i = 0; i < 135; ++i) kept.set(i, -1);
        kept.read(shorter);
        EXPECT_EQ(kept.get(129), 128993);
        EXPECT_EQ(kept.get(130), -1);
        EXPECT_EQ(kept.get(134), -1);
        EXPECT_EQ(shorter.readInt(32), 424242);
        EXPECT_FALSE(shorter.hasFailed());

        // Round trip of both forms.
        StatArray out(33), in(33), values(33);
        for (int32_t i = 0; i < 33; ++i) out.set(i, i % 2 ? -i * 70000 : i);
        BitStream written;
        written.setBitPacked(bitPacked);
        out.write(written);
        // Both forms lie back to back in one stream, so the second read also depends on the first
        // one ending exactly at its last value.
        out.writeValues(written);
        BitStream back = reopen(written);
        in.read(back);
        values.readValues(back);
        EXPECT_EQ(in.values, out.values);
        EXPECT_EQ(values.values, out.values);
        EXPECT_FALSE(back.hasFailed());
    }
}

TEST(StatArray, HostileCountsAndShortRecordsFailTheStream) {
    for (bool bitPacked : {false, true}) {
        SCOPED_TRACE(bitPacked ? "bit-packed" : "bytes");
        auto expectUntouched = [](const StatArray& stats) {
            for (int32_t i = 0; i < stats.count; ++i) EXPECT_EQ(stats.get(i), 5) << i;
        };
        StatArray stats(15);
        for (int32_t i = 0; i < 15; ++i) stats.set(i, 5);
        // Ten values follow each count. The count 20 is not absurd in itself, but it promises more
        // than the stream holds, so even the ten values present must not be stored.
        for (int32_t n : {-1, INT_MIN, 1 << 30, 20}) {
            BitStream s;
            s.setBitPacked(bitPacked);
            s.writeInt(32, n);
            for (int32_t i = 0; i < 10; ++i) s.writeInt(32, 1);
            BitStream in = reopen(s);
            stats.read(in);
            EXPECT_TRUE(in.hasFailed()) << n;
            expectUntouched(stats);
        }
        // A record cut inside its values.
        BitStream full;
        full.setBitPacked(bitPacked);
        StatArray(15).write(full);
        // The cuts are in bytes: after the first one, halfway, and just before the last.
        for (int32_t cut : {1, full.size() / 2, full.size() - 1}) {
            BitStream cutShort;
            cutShort.setBitPacked(bitPacked);
            cutShort.appendBytes(full.data(), size_t(cut));
            cutShort.rewind();
            stats.read(cutShort);
            EXPECT_TRUE(cutShort.hasFailed()) << cut;
            expectUntouched(stats);
        }
        // The values-only form needs all of its count.
        BitStream few;
        few.setBitPacked(bitPacked);
        // This form carries no count, so the reader's own size of 15 decides how many values are
        // needed, and 14 are too few.
        for (int32_t i = 0; i < 14; ++i) few.writeInt(32, 100000 + i);
        BitStream in = reopen(few);
        stats.readValues(in);
        EXPECT_TRUE(in.hasFailed());
        expectUntouched(stats);
    }
}

TEST(StatArray, AnEmptyArrayWritesNothingInTheValuesForm) {
    StatArray empty;
    for (bool bitPacked : {false, true}) {
        BitStream s;
        s.setBitPacked(bitPacked);
        empty.writeValues(s);
        EXPECT_EQ(s.size(), 0);
        EXPECT_EQ(s.bitCount(), 0);
    }
}
