/*
 * Pins down the wire format of BitStream and how it behaves on short or false input. A stream
 * works in byte mode, with whole little-endian words, or in packed mode, where fields follow each
 * other bit by bit and small values take shorter forms. The tests write fields, rewind or reopen
 * the stream, and read back in the same order and widths, because the stream carries no type tags.
 * Others compare exact bytes and bit counts, so a change of layout shows even when writer and
 * reader still agree. The scramble test also needs the random system, whose seeded stream supplies
 * the key words.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/RandomSystem.h"
#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "support/TestSupport.h"

namespace {
// The mode is set before the first write, as a new stream starts in byte mode.
BitStream packed() {
    BitStream s;
    s.setBitPacked(true);
    return s;
}

// Returns a copy, so a snapshot taken before scramble keeps the old bytes.
std::vector<uint8_t> bytesOf(const BitStream& s) { return s.bytes(); }

// A stream's bytes read back as a fresh received message would be.
BitStream reopen(const BitStream& written) {
    // Only whole bytes travel, so the exact bit count is lost: 13 written bits come back as 16.
    // The final rewind puts the cursor at the start for reading.
    BitStream r;
    r.setBitPacked(written.isBitPacked());
    if (!written.empty()) r.appendBytes(written.data(), size_t(written.size()));
    r.setBitPacked(written.isBitPacked());
    r.rewind();
    return r;
}
}  // namespace

TEST(BitStream, NewStreamIsEmptyByteModeWithUnsetStamps) {
    BitStream s;
    EXPECT_TRUE(s.empty());
    EXPECT_FALSE(s.isBitPacked());
    EXPECT_FALSE(s.isRecording());
    EXPECT_EQ(s.record(), nullptr);
    EXPECT_EQ(s.stamp(), -1);
    EXPECT_EQ(s.ackStamp(), -1);
}

TEST(BitStream, BitOrderIsLeastSignificantFirst) {
    BitStream a = packed();
    a.writeUInt(3, 5);
    a.writeBool(true);
    // 5 fills bits 0 to 2 as 101 and true sets bit 3, giving 1101, or 0x0D.
    EXPECT_EQ(bytesOf(a), (std::vector<uint8_t>{0x0D}));
    EXPECT_EQ(a.bitCount(), 4);

    BitStream b = packed();
    b.writeInt(32, 100);
    // A 32-bit field starts with a flag bit, set here for the 16-bit short form: 100 * 2 + 1 = 201
    // = 0xC9. The 17 bits spill into a third byte.
    EXPECT_EQ(bytesOf(b), (std::vector<uint8_t>{0xC9, 0x00, 0x00}));
    EXPECT_EQ(b.bitCount(), 17);

    BitStream c = packed();
    c.writeInt(32, -2);
    // -2 is 0xFFFE in 16 bits; shifted up by one with the flag set it is 0x1FFFD.
    EXPECT_EQ(bytesOf(c), (std::vector<uint8_t>{0xFD, 0xFF, 0x01}));
}

TEST(BitStream, PackedIntegerWidthsAndRoundTrips) {
    struct Case {
        int32_t value;
        int32_t bits;
    };
    // The flag plus 16 bits makes 17, the flag plus 32 makes 33. The short form is sign-extended
    // on reading, so 32768 must take the long one or it would come back as -32768.
    for (Case c : {Case{0, 17}, Case{32767, 17}, Case{-32768, 17}, Case{32768, 33}, Case{-32769, 33},
                   Case{INT32_MIN, 33}, Case{INT32_MAX, 33}}) {
        BitStream s = packed();
        s.writeInt(32, c.value);
        EXPECT_EQ(s.bitCount(), c.bits) << c.value;
        s.rewind();
        EXPECT_EQ(s.readInt(32), c.value);
        EXPECT_FALSE(s.hasFailed());
    }
    struct UCase {
        uint32_t value;
        int32_t bits;
    };
    // Unsigned values use the full 16 bits, so the short form reaches 65535 here.
    for (UCase c : {UCase{0, 17}, UCase{65535, 17}, UCase{65536, 33}, UCase{0xFFFFFFFFu, 33}}) {
        BitStream s = packed();
        s.writeUInt(32, c.value);
        EXPECT_EQ(s.bitCount(), c.bits) << c.value;
        s.rewind();
        EXPECT_EQ(s.readUInt(32), c.value);
    }
    // Narrow signed fields read back sign-extended; -1 in 12 bits stays -1.
    BitStream s = packed();
    s.writeInt(12, -1);
    // 15 and -16 are the two ends of what five signed bits can hold.
    s.writeInt(5, 15);
    s.writeInt(5, -16);
    s.writeUInt(3, 7);
    s.rewind();
    EXPECT_EQ(s.readInt(12), -1);
    EXPECT_EQ(s.readInt(5), 15);
    EXPECT_EQ(s.readInt(5), -16);
    EXPECT_EQ(s.readUInt(3), 7u);
}

TEST(BitStream, PackedFloatForms) {
    struct Case {
        float value;
        int32_t bits;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Whole numbers in the signed 16-bit range travel as integers in 17 bits; fractions, larger
    // values, NaN and infinity take the flag and the full 32-bit float.
    for (Case c : {Case{3.0f, 17}, Case{-32768.0f, 17}, Case{32767.0f, 17}, Case{3.5f, 33}, Case{40000.0f, 33},
                   Case{nan, 33}, Case{std::numeric_limits<float>::infinity(), 33}, Case{-0.0f, 17}}) {
        BitStream s = packed();
        s.writeFloat(c.value);
        EXPECT_EQ(s.bitCount(), c.bits) << c.value;
        s.rewind();
        float back = s.readFloat();
        // NaN never equals itself, so it needs its own check.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(back));
        } else {
            EXPECT_EQ(back, c.value);
        }
        // -0.0f == 0.0f holds, so the comparison above cannot see the lost sign; signbit can.
        if (c.value == 0.0f) {
            EXPECT_FALSE(std::signbit(back)) << "negative zero comes back as zero";
        }
    }
}

TEST(BitStream, CountForms) {
    // The three forms are 1 + 8, 2 + 16 and 2 + 32 bits. 255 is the last count that fits the
    // first, and 40000 already takes the longest. Byte mode spends four bytes on each of them.
    for (auto [count, bits] : {std::pair{255, 9}, std::pair{256, 18}, std::pair{40000, 34}}) {
        BitStream s = packed();
        s.writeCount(count);
        EXPECT_EQ(s.bitCount(), bits) << count;
        BitStream b;
        b.writeCount(count);
        EXPECT_EQ(b.size(), 4);
    }
}

TEST(BitStream, EmptyStringIsOneZeroByteInBothModes) {
    BitStream p = packed();
    p.writeString("");
    EXPECT_EQ(bytesOf(p), (std::vector<uint8_t>{0}));
    // Just the terminator, with no flag or length in front.
    EXPECT_EQ(p.bitCount(), 8);
    BitStream b;
    b.writeString("");
    EXPECT_EQ(bytesOf(b), (std::vector<uint8_t>{0}));
}

TEST(BitStream, ByteModeLayout) {
    BitStream s;
    // Byte mode ignores the width of 3 and writes a whole four-byte word, FE FF FF FF.
    s.writeInt(3, -2);
    s.writeUInt(32, 0x01020304u);
    s.writeBool(true);
    s.writeFloat(1.0f);
    s.writeDouble(2.0);
    s.writeString("ab");
    s.writeByte(0x7F);
    // The bool takes four bytes, 1.0f is 0x3F800000 and 2.0 ends in 0x40, low bytes first. That
    // makes 4 + 4 + 4 + 4 + 8 + 3 + 1 = 28 bytes.
    std::vector<uint8_t> expected = {0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 1, 0,    0,   0,   0x00, 0x00,
                                     0x80, 0x3F, 0,    0,    0,    0,    0,    0,    0, 0x40, 'a', 'b', 0,    0x7F};
    EXPECT_EQ(bytesOf(s), expected);
    EXPECT_EQ(s.bitCount(), int32_t(expected.size() * 8));
}

TEST(BitStream, ByteModeBoolIsTrueForAnyNonzeroWord) {
    BitStream s;
    // The low byte of 0x100 is zero, so a reader that looked at one byte would answer false.
    s.writeUInt(32, 0x100u);
    s.writeUInt(32, 0);
    // There is no rewind before this read: byte-mode writes leave the read position at the start.
    EXPECT_TRUE(s.readBool());
    EXPECT_FALSE(s.readBool());
}

TEST(BitStream, RoundTripsEveryTypeInBothModes) {
    for (bool bitPacked : {false, true}) {
        BitStream s;
        s.setBitPacked(bitPacked);
        s.writeInt(32, -123456);
        s.writeInt(7, -5);
        s.writeUInt(32, 4000000000u);
        s.writeUInt(16, 65535);
        s.writeBool(true);
        s.writeBool(false);
        s.writeByte(0xAB);
        s.writeFloat(1.25f);
        s.writeFloat(-7.0f);
        s.writeDouble(3.141592653589793);
        s.writeString("Thornvale");
        s.writeStringList({"a", "", "long string"});
        s.writeIntList({1, -1, 70000, INT32_MIN});
        // Nine flags, so the set runs past a byte boundary.
        s.writeBitSet({true, false, true, true, false, false, false, true, true});
        // The 64-bit field is tested in packed mode only, so its read below has the same
        // condition.
        if (bitPacked) s.writeBits64(0x0123456789ABCDEFull);

        BitStream r = reopen(s);
        EXPECT_EQ(r.readInt(32), -123456);
        EXPECT_EQ(r.readInt(7), -5);
        EXPECT_EQ(r.readUInt(32), 4000000000u);
        EXPECT_EQ(r.readUInt(16), 65535u);
        EXPECT_TRUE(r.readBool());
        EXPECT_FALSE(r.readBool());
        EXPECT_EQ(r.readByte(), 0xAB);
        EXPECT_EQ(r.readFloat(), 1.25f);
        EXPECT_EQ(r.readFloat(), -7.0f);
        EXPECT_EQ(r.readDouble(), 3.141592653589793);
        EXPECT_EQ(r.readString(), "Thornvale");
        std::vector<std::string> strings;
        r.readStringList(strings);
        EXPECT_EQ(strings, (std::vector<std::string>{"a", "", "long string"}));
        std::vector<int32_t> ints;
        r.readIntList(ints);
        EXPECT_EQ(ints, (std::vector<int32_t>{1, -1, 70000, INT32_MIN}));
        BitSet bits;
        // With true the set takes the size found in the stream, here growing from empty to nine.
        r.readBitSet(bits, true);
        EXPECT_EQ(bits, (BitSet{true, false, true, true, false, false, false, true, true}));
        if (bitPacked) {
            EXPECT_EQ(r.readBits64(), 0x0123456789ABCDEFull);
        }
        EXPECT_FALSE(r.hasFailed()) << "bitPacked=" << bitPacked;
    }
}

TEST(BitStream, BitSetIntoDifferentSizes) {
    BitSet ten = {true, true, true, true, true, false, true, false, true, true};
    BitStream s = packed();
    s.writeBitSet(ten);
    s.writeUInt(4, 9);
    s.rewind();
    // With false the target keeps its own size: four of the ten bits are stored. The other six
    // must still be consumed, or the 9 that follows would be read from the wrong place.
    BitSet four(4, false);
    s.readBitSet(four, false);
    EXPECT_EQ(four, (BitSet{true, true, true, true}));
    EXPECT_EQ(s.readUInt(4), 9u) << "the six extra bits were skipped";

    BitStream t = packed();
    t.writeBitSet({true, false, true, true});
    t.rewind();
    // The target starts all true, so the false values in places 4 to 9 prove that bits missing
    // from the stream are cleared, not left alone.
    BitSet target(10, true);
    t.readBitSet(target, false);
    EXPECT_EQ(target, (BitSet{true, false, true, true, false, false, false, false, false, false}));
}

TEST(BitStream, CopyBytesOfPackedSourceKeepsExactBitCount) {
    BitStream source = packed();
    source.writeUInt(13, 0x1ABC);
    BitStream target = packed();
    // An end of -1 means up to the last bit. The copy leaves the source cursor on byte 0, and the
    // second copy below still delivers all 13 bits.
    source.copyBytes(target, 0, -1);
    EXPECT_EQ(target.bitCount(), 13);
    EXPECT_EQ(source.cursorByte(), 0u);

    // Appending joins at the bit cursor without a gap.
    BitStream joined = packed();
    joined.writeUInt(3, 5);
    source.copyBytes(joined);
    joined.writeBool(true);
    // 3 + 13 + 1 bits; padding the copy to whole bytes would give 20.
    EXPECT_EQ(joined.bitCount(), 17);
    joined.rewind();
    EXPECT_EQ(joined.readUInt(3), 5u);
    EXPECT_EQ(joined.readUInt(13), 0x1ABCu);
    EXPECT_TRUE(joined.readBool());
}

TEST(BitStream, AppendBytesLaysBitsAsBytewiseWritesAtEveryOffset) {
    // Bulk appending must leave the very bits one 8-bit write per byte
    // leaves: neighbouring bits kept, cursor and bit count where they were.
    for (int32_t offset = 0; offset < 8; ++offset) {
        // The sizes include 7, 8 and 9, either side of an eight-byte block, and one long run.
        for (size_t count : {size_t(1), size_t(2), size_t(7), size_t(8), size_t(9), size_t(1024)}) {
            std::vector<uint8_t> source(count);
            // 37 is odd, so the pattern goes through all 256 byte values before it repeats, and a
            // shifted or swapped byte shows.
            for (size_t i = 0; i < count; ++i) source[i] = uint8_t(i * 37 + 11);
            BitStream bulk = packed(), bytewise = packed();
            // The bits below the offset are filled with ones, 7 for offset 3, so an append that
            // cleared its neighbours would be noticed.
            for (BitStream* s : {&bulk, &bytewise})
                if (offset > 0) s->writeUInt(offset, (1u << offset) - 1u);
            bulk.appendBytes(source.data(), count);
            for (uint8_t b : source) bytewise.writeUInt(8, b);
            // The trailing 10101 lands wrong if either append left the cursor in the wrong place.
            for (BitStream* s : {&bulk, &bytewise}) s->writeUInt(5, 0x15);
            SCOPED_TRACE(::testing::Message() << "offset " << offset << ", " << count << " bytes");
            EXPECT_EQ(bytesOf(bulk), bytesOf(bytewise));
            EXPECT_EQ(bulk.bitCount(), bytewise.bitCount());
            EXPECT_EQ(bulk.cursorByte(), bytewise.cursorByte());
            EXPECT_EQ(bulk.cursorBit(), bytewise.cursorBit());
        }
    }
}

TEST(BitStream, CopyBytesOfByteSourceRanges) {
    BitStream source;
    for (uint8_t b : {1, 2, 3, 4, 5}) source.writeByte(b);
    BitStream whole;
    source.copyBytes(whole);
    EXPECT_EQ(bytesOf(whole), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(whole.bitCount(), 40);
    BitStream part;
    // Both ends are included: bytes 1 to 3 are the values 2, 3 and 4.
    source.copyBytes(part, 1, 3);
    EXPECT_EQ(bytesOf(part), (std::vector<uint8_t>{2, 3, 4}));
    BitStream none;
    // A range whose end lies before its start copies nothing.
    source.copyBytes(none, 3, 1);
    EXPECT_TRUE(none.empty());
    BitStream clamped;
    // Ends outside the stream are pulled in to it, so -5 to 100 means all five bytes.
    source.copyBytes(clamped, -5, 100);
    EXPECT_EQ(clamped.size(), 5);
}

TEST(BitStream, ScrambleUndoesItselfAndKeepsTheTypeByte) {
    SystemsSetup setup = rowsOnly({"random"});
    setup.seed = 1;
    // The environment must exist before scramble is called, because scramble steps a stream of the
    // random system.
    SystemsEnvironment systems(setup);
    RandomSystem& random = *gRandomSystem;
    BitStream s = packed();
    s.writeUInt(8, 3);
    // The first 34 values fit the 17-bit form and the last six, from 33218 up, need 33. With the
    // type byte and the closing three bits that is 8 + 578 + 198 + 3 = 787 bits, so the last byte
    // is only partly used.
    for (int i = 0; i < 40; ++i) s.writeInt(32, i * 977);
    s.writeUInt(3, 5);
    std::vector<uint8_t> plain = bytesOf(s);
    int32_t bits = s.bitCount();
    s.scramble(0xDEADBEEF);
    EXPECT_EQ(s.data()[0], 3);
    EXPECT_NE(bytesOf(s), plain);
    EXPECT_EQ(s.bitCount(), bits);
    // The same key a second time restores the plain bytes, so sender and receiver can share one
    // call.
    s.scramble(0xDEADBEEF);
    EXPECT_EQ(bytesOf(s), plain);

    // The keystream is stream 3 stepped from the seed, four bytes a word.
    BitStream k = packed();
    // Zero bytes show the keystream itself once scrambled. Nine of them give the untouched type
    // byte and two full key words.
    for (int i = 0; i < 9; ++i) k.writeByte(0);
    k.scramble(7);
    uint32_t w1 = RandomSystem::stepValue(7), w2 = RandomSystem::stepValue(w1), w3 = RandomSystem::stepValue(w2);
    std::vector<uint8_t> expected = {
        0,           uint8_t(w1),      uint8_t(w1 >> 8),  uint8_t(w1 >> 16), uint8_t(w1 >> 24),
        uint8_t(w2), uint8_t(w2 >> 8), uint8_t(w2 >> 16), uint8_t(w2 >> 24)};
    EXPECT_EQ(bytesOf(k), expected);
    // The eight scrambled bytes use up w1 and w2, yet the stream has already stepped on to w3.
    EXPECT_EQ(random.state(RandomSeeded), w3) << "stream 3 is left at its last key word";
}

TEST(BitStream, ScrambleClearsUnusedBitsOfThePartialLastByte) {
    BitStream s = packed();
    s.writeUInt(8, 1);
    s.writeUInt(3, 0);
    s.scramble(12345);
    // Eleven bits leave three in use in the second byte; the mask 0xF8 covers the other five,
    // which must not carry key bits.
    EXPECT_EQ(s.data()[1] & 0xF8, 0);
}

TEST(BitStream, ClearKeepsStamps) {
    BitStream s = packed();
    s.setStamp(4);
    s.setAckStamp(2);
    s.writeInt(32, 7);
    // A null argument still starts a record, so the checks after clear have something to see
    // removed.
    s.beginRecord(nullptr);
    s.clear();
    EXPECT_TRUE(s.empty());
    // Clearing also returns the stream to byte mode, so a packed stream must be set to packed
    // again before reuse.
    EXPECT_FALSE(s.isBitPacked());
    EXPECT_EQ(s.bitCount(), 0);
    EXPECT_EQ(s.record(), nullptr);
    EXPECT_FALSE(s.isRecording());
    EXPECT_EQ(s.stamp(), 4);
    EXPECT_EQ(s.ackStamp(), 2);
}

TEST(BitStream, PackField16) {
    // The inner call fills the low half and the outer one the high half, which must leave the low
    // 0x1234 as it was.
    uint32_t word = packField16(packField16(0, 0x1234, 0), 0xABCD, 16);
    EXPECT_EQ(word, 0xABCD1234u);
    EXPECT_EQ(unpackField16(word, 0), 0x1234u);
    EXPECT_EQ(unpackField16(word, 16), 0xABCDu);
}

TEST(BitStream, ReadsPastTheEndFailAndYieldZero) {
    for (bool bitPacked : {false, true}) {
        BitStream s;
        s.setBitPacked(bitPacked);
        s.writeByte(0x41);
        s.rewind();
        EXPECT_EQ(s.readByte(), 0x41);
        EXPECT_FALSE(s.hasFailed());
        EXPECT_EQ(s.readInt(32), 0);
        EXPECT_TRUE(s.hasFailed());
        // After the first failure the stream stays failed: later reads return zero or empty values
        // and leave the cursor here.
        uint32_t cursor = s.cursorByte();
        EXPECT_EQ(s.readUInt(32), 0u);
        EXPECT_FALSE(s.readBool());
        EXPECT_EQ(s.readFloat(), 0.0f);
        EXPECT_EQ(s.readDouble(), 0.0);
        EXPECT_EQ(s.readString(), "");
        EXPECT_EQ(s.cursorByte(), cursor);
    }
    // A string without its terminator is refused whole.
    BitStream t;
    t.writeByte('a');
    t.writeByte('b');
    EXPECT_EQ(t.readString(), "");
    EXPECT_TRUE(t.hasFailed());
}

TEST(BitStream, HostileCountsAllocateNothing) {
    // Each list claims far more elements than the bytes that follow can hold.
    for (bool bitPacked : {false, true}) {
        // Builds a stream with the given count followed by one 32-bit word, rewound so that the
        // list reader meets the count first.
        auto claim = [&](int32_t count) {
            BitStream s;
            s.setBitPacked(bitPacked);
            s.writeCount(count);
            s.writeUInt(32, 0x01010101u);
            s.rewind();
            return s;
        };
        {
            BitStream s = claim(2000000000);
            // The old entry shows that a refused read empties the list instead of leaving stale
            // contents.
            std::vector<std::string> list{"kept?"};
            s.readStringList(list);
            EXPECT_TRUE(list.empty());
            EXPECT_TRUE(s.hasFailed());
        }
        {
            BitStream s = claim(40000);
            std::vector<int32_t> list;
            s.readIntList(list);
            EXPECT_TRUE(list.empty());
            EXPECT_TRUE(s.hasFailed());
        }
        {
            BitStream s = claim(1 << 30);
            BitSet bits(3, true);
            // Even when the set may take the stream's size, a refused count leaves it empty.
            s.readBitSet(bits, true);
            EXPECT_TRUE(bits.empty());
            EXPECT_TRUE(s.hasFailed());
        }
        {
            // A negative count must be refused too; taken as unsigned it would be huge.
            BitStream s = claim(-5);
            std::vector<int32_t> list{1};
            s.readIntList(list);
            EXPECT_TRUE(list.empty());
            EXPECT_TRUE(s.hasFailed());
        }
    }
}

TEST(BitStream, CopyAndMoveKeepContentButNotRecord) {
    BitStream s = packed();
    s.writeInt(32, 99);
    s.setStamp(3);
    BitStream copy(s);
    EXPECT_EQ(copy.bytes(), s.bytes());
    EXPECT_EQ(copy.bitCount(), s.bitCount());
    EXPECT_TRUE(copy.isBitPacked());
    EXPECT_EQ(copy.stamp(), 3);
    s.beginRecord(nullptr);
    // A copy starts without a record, although the source is recording at this point.
    BitStream copy2(s);
    EXPECT_EQ(copy2.record(), nullptr);
    BitStream moved(std::move(s));
    // The move takes the record along. This has to be an ASSERT, as the next line dereferences the
    // pointer.
    ASSERT_NE(moved.record(), nullptr);
    // The record points back at its stream, so the move must redirect it to the new object, or it
    // would still name the old one.
    EXPECT_EQ(moved.record()->owner(), &moved);
}
