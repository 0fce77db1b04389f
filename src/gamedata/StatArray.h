#pragma once
// A fixed-length row of integer stats indexed by one enumeration:
// CharacterStat (135) for creatures, items, status effects, recruits and skill
// definitions, CharacterFunStat (33), CovenantStat (15) and CovenantFunStat
// (4). The owner sizes it once; valid indices are 0 to count - 1. What a value
// means is the owner's business (some keep thousandths in it).
//
// Two stream forms, each value a 32-bit int of the stream's mode: the
// values-only form, for messages whose two sides build the same array, and the
// counted form (the count, then the values) for records that outlive a
// version, whose reader fits any count to its own.
#include <cstddef>
#include <cstdint>
#include <vector>

class BitStream;

class StatArray {
public:
    StatArray() = default;
    // count values, all 0.
    explicit StatArray(int32_t valueCount) { resize(valueCount); }

    void resize(int32_t valueCount) {
        count = valueCount > 0 ? valueCount : 0;
        values.assign(size_t(count), 0);
    }

    // No owner passes an index outside 0..count - 1: doing so fails an
    // assertion; without assertions it reads 0 and stores nothing.
    int32_t get(int32_t index) const {
        if (index >= 0 && index < count && size_t(index) < values.size()) [[likely]]
            return values[size_t(index)];
        return validIndex(index) ? values[size_t(index)] : 0;
    }
    void set(int32_t index, int32_t value);
    // Wraps like 32-bit two's-complement arithmetic.
    void add(int32_t index, int32_t amount);
    // Adds, then pulls the result down to cap when cap > 0 and the result is
    // above it (a value already above the cap included). An addition that
    // overflows 32 bits saturates: at cap when cap > 0, else at the largest
    // int32; one that underflows at the smallest. A cap of 0 or less is none.
    void addCapped(int32_t index, int32_t amount, int32_t cap);
    // old - amount, at least 0 and at most the largest int32.
    void subtractFloored(int32_t index, int32_t amount);
    void clear();
    // Values 0..count - 1 from the other array, which must hold at least as
    // many.
    void copyFrom(const StatArray& other);

    // Exactly count values, no count.
    void writeValues(BitStream& stream) const;
    // Reads exactly count values. A stream that cannot hold them is marked
    // failed; a failed read leaves every value as it was.
    void readValues(BitStream& stream);
    // The count, then the values.
    void write(BitStream& stream) const;
    // A count n, then n values: the first min(n, count) are stored, the rest
    // read and dropped; values from n upwards stay. A negative n, or more
    // values than the stream can hold, fails the stream and reads nothing
    // more; a failed read leaves every value as it was.
    void read(BitStream& stream);

    int32_t count = 0;
    std::vector<int32_t> values;

private:
    bool validIndex(int32_t index) const;
    // How many of n read values have a place.
    int32_t storable(int32_t n) const;
    // Reads n values into out (the first keep of them), false when the stream
    // failed on the way.
    static bool readInts(BitStream& stream, int32_t n, int32_t keep, std::vector<int32_t>& out);
};
