/*
 * Does bounds-checked arithmetic on a row of stats and moves the row through a bit stream. Both
 * readers refuse a count the stream cannot hold before they reserve memory, collect the values in
 * a temporary vector and copy them over only once every read has succeeded. They return nothing: a
 * failure shows only in the stream's own failed state.
 */
#include "gamedata/StatArray.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "engine/net/BitStream.h"

namespace {
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();

// Whether the stream can still hold n 32-bit ints: 17 bits each at least in
// the packed form, 4 bytes in byte mode. A record being replayed bounds
// itself, so only the overall limit applies there.
bool streamCanHold(const BitStream& stream, int32_t n) {
    if (n < 0 || n > BitStream::kMaxReadCount) return false;
    if (stream.isRecordingActive()) return true;
    const int64_t bitsEach = stream.isBitPacked() ? 17 : 32;
    // The division rounds down: with 40 bits left, a packed stream passes n = 2 (40 / 17) and byte
    // mode only n = 1 (40 / 32).
    return int64_t(n) <= stream.remainingBits() / bitsEach;
}
}  // namespace

bool StatArray::validIndex(int32_t index) const {
    const bool valid = index >= 0 && index < count && size_t(index) < values.size();
    assert(valid && "stat index outside the array");
    return valid;
}

void StatArray::set(int32_t index, int32_t value) {
    if (validIndex(index)) values[size_t(index)] = value;
}

void StatArray::add(int32_t index, int32_t amount) {
    // The sum is formed unsigned because signed overflow is undefined: 2147483647 + 1 becomes
    // -2147483648.
    if (validIndex(index)) values[size_t(index)] = int32_t(uint32_t(values[size_t(index)]) + uint32_t(amount));
}

void StatArray::addCapped(int32_t index, int32_t amount, int32_t cap) {
    if (!validIndex(index)) return;
    int32_t& value = values[size_t(index)];
    const int64_t sum = int64_t(value) + int64_t(amount);
    // The 64-bit sum cannot overflow, so the cap is compared with the true result: 90 + 20 under a
    // cap of 100 stores 100, and so does 150 - 10.
    if (cap > 0 && sum > cap)
        value = cap;
    else if (sum > kInt32Max)
        value = int32_t(kInt32Max);  // no cap: saturate rather than wipe the value
    else if (sum < kInt32Min)
        value = int32_t(kInt32Min);
    else
        value = int32_t(sum);
}

void StatArray::subtractFloored(int32_t index, int32_t amount) {
    if (!validIndex(index)) return;
    const int64_t result = int64_t(values[size_t(index)]) - int64_t(amount);
    // 5 - 8 stores 0; a negative amount raises the value, up to the int32 limit.
    values[size_t(index)] = int32_t(std::clamp<int64_t>(result, 0, kInt32Max));
}

void StatArray::clear() { values.assign(size_t(count), 0); }

void StatArray::copyFrom(const StatArray& other) {
    assert(other.count >= count && "copying from a shorter stat array");
    const int32_t n = std::min(count, other.count);
    // With assertions off, a shorter source fills only its own length and the remaining values
    // stay.
    for (int32_t i = 0; i < n; ++i) values[size_t(i)] = other.values[size_t(i)];
}

void StatArray::writeValues(BitStream& stream) const {
    for (int32_t i = 0; i < count; ++i) stream.writeInt(32, values[size_t(i)]);
}

void StatArray::write(BitStream& stream) const {
    stream.writeInt(32, count);
    writeValues(stream);
}

int32_t StatArray::storable(int32_t n) const {
    return int32_t(std::min<int64_t>({int64_t(n), int64_t(count), int64_t(values.size())}));
}

bool StatArray::readInts(BitStream& stream, int32_t n, int32_t keep, std::vector<int32_t>& out) {
    out.clear();
    out.reserve(size_t(keep));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t value = stream.readInt(32);
        if (stream.hasFailed()) return false;
        // Values past keep are still consumed, so the stream ends up behind the whole row: n = 5
        // with keep = 3 drops two.
        if (i < keep) out.push_back(value);
    }
    return true;
}

void StatArray::readValues(BitStream& stream) {
    if (stream.hasFailed()) return;
    if (!streamCanHold(stream, count)) {
        stream.markFailed();
        return;
    }
    std::vector<int32_t> read;
    if (readInts(stream, count, storable(count), read)) std::copy(read.begin(), read.end(), values.begin());
}

void StatArray::read(BitStream& stream) {
    if (stream.hasFailed()) return;
    const int32_t n = stream.readInt(32);
    if (stream.hasFailed()) return;
    if (!streamCanHold(stream, n)) {
        stream.markFailed();
        return;
    }
    std::vector<int32_t> read;
    if (readInts(stream, n, storable(n), read)) std::copy(read.begin(), read.end(), values.begin());
}
