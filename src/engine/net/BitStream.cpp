/*
 * Holds a message or save as one growable byte array and turns typed values into its bytes and
 * back, whole or packed at a bit cursor. Typed calls such as writeString() first ask whether a
 * record is active; if so the value goes to the FieldRecord, otherwise it ends in
 * writeBits()/readBits() or appendByteMode()/readByteMode(). Packed reads and writes share one
 * cursor, so a stream just written must be rewound before it is read; byte mode appends at the end
 * whatever the cursor says. Packed writes OR into place, so the space ahead of the cursor must be
 * zero.
 */
#include "engine/net/BitStream.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/RandomSystem.h"
#include "engine/core/SizeChecks.h"
#include "engine/net/FieldRecord.h"

// Integers are copied in and out with memcpy, and 8-byte loads are shifted by the bit cursor; both
// need the first byte in memory to be the least significant.
static_assert(std::endian::native == std::endian::little, "the stream formats assume a little-endian host");

namespace {
// 32 is handled apart because shifting a 32-bit value by 32 is undefined.
inline uint32_t lowBits(uint32_t value, int32_t n) { return n >= 32 ? value : value & ((1u << n) - 1u); }

// Deleting a record that may hold pooled children.
void dropRecord(FieldRecord*& record) {
    deleteFieldRecord(record);
    record = nullptr;
}
}  // namespace

// The constructors start empty and take the other stream through the
// assignments, so the members are listed once.
BitStream::BitStream(const BitStream& other) { *this = other; }

// The copy keeps the cursor, so it reads on from the same place, but comes out of recording: with
// recording_ false, updateActive() sends its typed calls to the bytes.
BitStream& BitStream::operator=(const BitStream& other) {
    if (this == &other) return *this;
    dropRecord(record_);
    bytes_ = other.bytes_;
    cursorByte_ = other.cursorByte_;
    cursorBit_ = other.cursorBit_;
    bitPacked_ = other.bitPacked_;
    bitCount_ = other.bitCount_;
    recording_ = false;
    recordingPaused_ = false;
    failed_ = other.failed_;
    trackAll_ = other.trackAll_;
    stamp_ = other.stamp_;
    ackStamp_ = other.ackStamp_;
    updateActive();
    return *this;
}

BitStream::BitStream(BitStream&& other) noexcept { *this = std::move(other); }

// The record changes hands along with the bytes. The source ends empty, rewound and not recording,
// yet keeps its mode, failure flag, track-all setting and stamps.
BitStream& BitStream::operator=(BitStream&& other) noexcept {
    if (this == &other) return *this;
    dropRecord(record_);
    bytes_ = std::move(other.bytes_);
    cursorByte_ = other.cursorByte_;
    cursorBit_ = other.cursorBit_;
    bitPacked_ = other.bitPacked_;
    bitCount_ = other.bitCount_;
    recording_ = other.recording_;
    recordingPaused_ = other.recordingPaused_;
    failed_ = other.failed_;
    trackAll_ = other.trackAll_;
    record_ = std::exchange(other.record_, nullptr);
    // beginRecord() gave the record the address of its stream, which is the source here, so it has
    // to be pointed at this one.
    if (record_) record_->setOwnerAll(this);
    stamp_ = other.stamp_;
    ackStamp_ = other.ackStamp_;
    other.bytes_.clear();
    other.cursorByte_ = 0;
    other.cursorBit_ = 0;
    other.bitCount_ = 0;
    other.recording_ = false;
    other.recordingPaused_ = false;
    other.updateActive();
    updateActive();
    return *this;
}

// The stream owns its record until takeRecord() or a move hands it on.
BitStream::~BitStream() { dropRecord(record_); }

// ---------------------------------------------------------------------------
// Raw bits

void BitStream::reserveBits(int32_t n) {
    if (n <= 0) return;
    // Bits already used in the cursor's byte count as well: with cursorBit_ 5 and n 4, (5 + 4 + 7)
    // >> 3 makes 2 bytes from cursorByte_ on.
    size_t needed = size_t(cursorByte_) + size_t((cursorBit_ + n + 7) >> 3);
    if (bytes_.size() < needed) bytes_.resize(needed, 0);
    bitCount_ += n;
}

// The zero fill matters as much as the size, since packed writes OR their bits into these bytes.
void BitStream::growTo(size_t bytes) {
    // resize keeps the vector's doubling, so a growing message is amortised.
    bytes_.resize(bytes, 0);
}

// readBits() comes here when fewer than 8 bytes follow the cursor, the stream has failed or n is
// outside 1..32. A read that does not fit leaves the cursor where it was.
uint32_t BitStream::readBitsSlow(int32_t n, bool signExtend) {
    if (n <= 0 || failed_) return 0;
    if (n > 32) n = 32;
    int32_t total = cursorBit_ + n;
    // The byte holding the last wanted bit: from cursorBit_ 6, 3 bits make total 9 and (9 - 1) >>
    // 3 = 1, the next byte, while 2 bits end exactly in the current one.
    size_t last = size_t(cursorByte_) + size_t((total - 1) >> 3);
    if (last >= bytes_.size()) {
        fail();
        return 0;
    }
    const uint8_t* p = bytes_.data() + cursorByte_;
    uint64_t v;
    if (size_t(cursorByte_) + 8 <= bytes_.size()) {
        std::memcpy(&v, p, 8);
    } else {
        v = 0;
        // At most 7 + 32 bits are touched, so 5 bytes, and the check above has shown that they
        // exist.
        int32_t touched = (total + 7) >> 3;
        for (int32_t i = 0; i < touched; ++i) v |= uint64_t(p[i]) << (8 * i);
    }
    uint32_t result = lowBits(uint32_t(v >> cursorBit_), n);
    cursorByte_ += uint32_t(total >> 3);
    cursorBit_ = total & 7;
    // Copies the sign bit upwards: 4 bits holding 13 (1101) have bit 3 set and become 0xFFFFFFFD,
    // which is -3. At 32 bits there is nothing to extend and the shift would be undefined.
    if (signExtend && n < 32 && (result & (1u << (n - 1)))) result |= ~((1u << n) - 1u);
    return result;
}

void BitStream::writeBits64(uint64_t value) {
    writeBits(uint32_t(value), 32);
    writeBits(uint32_t(value >> 32), 32);
}

// The halves are read in separate statements because their order must match writeBits64(), low
// half first. If either fails the result is 0, not half a value.
uint64_t BitStream::readBits64() {
    uint64_t low = readBits(32);
    uint64_t high = readBits(32);
    return failed_ ? 0 : low | (high << 32);
}

// ---------------------------------------------------------------------------
// Byte mode

void BitStream::appendByteMode(const void* source, size_t count) {
    // Neither uses nor moves the cursor, so in byte mode writing does not disturb the read
    // position.
    const uint8_t* s = static_cast<const uint8_t*>(source);
    bytes_.insert(bytes_.end(), s, s + count);
    bitCount_ += int32_t(count * 8);
}

// Copies all count bytes or none. The target is zeroed on failure because callers such as
// readInt32Raw() pass an uninitialised local and return it without looking at the result.
bool BitStream::readByteMode(void* target, size_t count) {
    if (failed_ || !tableFits(cursorByte_, int64_t(count), 1, int64_t(bytes_.size()))) {
        fail();
        std::memset(target, 0, count);
        return false;
    }
    std::memcpy(target, bytes_.data() + cursorByte_, count);
    cursorByte_ += uint32_t(count);
    return true;
}

void BitStream::writeInt32Raw(int32_t value) {
    if (bitPacked_) {
        if (value >= -32768 && value <= 32767) {
            // The marker is bit 0 and so is read first. -2 becomes 0xFFFE << 1 | 1 = 0x1FFFD in 17
            // bits, and the sign-extending 16-bit read restores -2.
            writeBits((uint32_t(value) & 0xFFFFu) << 1 | 1u, 17);
        } else {
            writeBits(0, 1);
            writeBits(uint32_t(value), 32);
        }
    } else {
        appendByteMode(&value, 4);
    }
}

int32_t BitStream::readInt32Raw() {
    if (bitPacked_) {
        if (readBits(1)) return int32_t(readBits(16, true));
        return int32_t(readBits(32));
    }
    int32_t value;
    readByteMode(&value, 4);
    return value;
}

// ---------------------------------------------------------------------------
// Typed values

void BitStream::writeIntPlain(int32_t bits, int32_t value) {
    // Byte mode ignores the width. Below 32 bits the value must fit the signed range of that
    // width, as the higher bits are dropped: 9 written in 4 bits reads back as -7.
    if (!bitPacked_ || bits >= 32)
        writeInt32Raw(value);
    else
        writeBits(uint32_t(value), bits);
}

int32_t BitStream::readIntPlain(int32_t bits) {
    if (!bitPacked_ || bits >= 32) return readInt32Raw();
    return int32_t(readBits(bits, true));
}

void BitStream::writeUIntPlain(int32_t bits, uint32_t value) {
    if (!bitPacked_) {
        appendByteMode(&value, 4);
        return;
    }
    if (bits >= 32) {
        // The unsigned short form reaches 65535, so 40000 takes 17 bits here where the signed form
        // would need 33. The reader must use the unsigned call too: readIntPlain() would turn
        // 40000 into -25536.
        if (value < 65536u) {
            writeBits(value << 1 | 1u, 17);
        } else {
            writeBits(0, 1);
            writeBits(value, 32);
        }
        return;
    }
    writeBits(value, bits);
}

uint32_t BitStream::readUIntPlain(int32_t bits) {
    if (!bitPacked_) {
        uint32_t value;
        readByteMode(&value, 4);
        return value;
    }
    if (bits >= 32) {
        if (readBits(1)) return readBits(16);
        return readBits(32);
    }
    return readBits(bits);
}

void BitStream::writeBoolPlain(bool value) {
    if (bitPacked_) {
        writeBits(value ? 1u : 0u, 1);
        return;
    }
    uint32_t stored = value ? 1u : 0u;
    appendByteMode(&stored, 4);
}

bool BitStream::readBoolPlain() {
    if (bitPacked_) return readBits(1) != 0;
    uint32_t stored;
    readByteMode(&stored, 4);
    return stored != 0;
}

void BitStream::writeByte(uint8_t value) {
    if (isRecordingActive()) {
        // The byte is logged as a signed 8-bit value, so 200 goes in as -56; the cast to uint8_t
        // in readByte() makes it 200 again.
        record_->logInt(int32_t(int8_t(value)), 8, true, false);
        return;
    }
    if (bitPacked_)
        writeBits(value, 8);
    else
        appendByteMode(&value, 1);
}

uint8_t BitStream::readByte() {
    if (isRecordingActive()) return uint8_t(record_->readInt(8, true));
    if (bitPacked_) return uint8_t(readBits(8));
    uint8_t value;
    readByteMode(&value, 1);
    return value;
}

void BitStream::writeFloatPlain(float value) {
    if (!bitPacked_) {
        appendByteMode(&value, 4);
        return;
    }
    // Integral values in the 16-bit range take the short form; NaN and
    // infinities fail the range test and keep all 32 bits.
    // In that range the integer conversion is exact and defined.
    if (value >= -32768.0f && value <= 32767.0f && float(int32_t(value)) == value) {
        // 100.0 is stored as 100 << 1 | 1 = 201 in 17 bits, whereas 0.5 fails the test and takes
        // 33.
        writeBits((uint32_t(int32_t(value)) & 0xFFFFu) << 1 | 1u, 17);
    } else {
        writeBits(0, 1);
        writeBits(std::bit_cast<uint32_t>(value), 32);
    }
}

float BitStream::readFloatPlain() {
    if (!bitPacked_) {
        float value;
        readByteMode(&value, 4);
        return value;
    }
    if (readBits(1)) return float(int32_t(readBits(16, true)));
    return std::bit_cast<float>(readBits(32));
}

void BitStream::writeDouble(double value, bool tracked) {
    (void)tracked;  // doubles are never stamp-tracked
    if (isRecordingActive()) {
        record_->logDouble(value);
        return;
    }
    if (bitPacked_)
        writeBits64(std::bit_cast<uint64_t>(value));
    else
        appendByteMode(&value, 8);
}

double BitStream::readDouble() {
    if (isRecordingActive()) return record_->readDouble();
    if (bitPacked_) return std::bit_cast<double>(readBits64());
    double value;
    readByteMode(&value, 8);
    return value;
}

void BitStream::writeStringRaw(const std::string& text) {
    // A C string: an embedded 0 would end it for the reader anyway.
    size_t length = std::strlen(text.c_str());
    // Going through appendBytes() puts the characters at the bit cursor in packed mode, so a
    // string may start in the middle of a byte.
    appendBytes(reinterpret_cast<const uint8_t*>(text.data()), length);
    uint8_t zero = 0;
    appendBytes(&zero, 1);
}

void BitStream::writeString(const std::string& text, bool tracked) {
    if (isRecordingActive()) {
        record_->logString(text, tracked || trackAll_);
        return;
    }
    writeStringRaw(text);
}

std::string BitStream::readString() {
    std::string out;
    readString(out);
    return out;
}

void BitStream::readString(std::string& out) {
    if (isRecordingActive()) {
        out = record_->readString();
        return;
    }
    out.clear();
    if (failed_) return;
    if (!bitPacked_ || cursorBit_ == 0) {
        // Whole bytes at the cursor: find the terminator first.
        size_t start = cursorByte_;
        // Tested first because bytes_.size() - start below would wrap round for a cursor beyond
        // the end.
        if (start >= bytes_.size()) {
            fail();
            return;
        }
        const void* end = std::memchr(bytes_.data() + start, 0, bytes_.size() - start);
        if (!end) {
            fail();
            return;
        }
        size_t length = size_t(static_cast<const uint8_t*>(end) - (bytes_.data() + start));
        out.assign(reinterpret_cast<const char*>(bytes_.data() + start), length);
        cursorByte_ += uint32_t(length + 1);
        return;
    }
    // Unaligned: every character is at least one byte of what remains, so the
    // loop ends at the end of the stream.
    for (;;) {
        uint32_t c = readBits(8);
        // Must come before the test for 0: a failed read also returns 0 and would pass for the
        // terminator, leaving a cut-off string that looks complete.
        if (failed_) {
            out.clear();
            return;
        }
        if (c == 0) return;
        out.push_back(char(c));
    }
}

void BitStream::writeCount(int32_t count) {
    if (bitPacked_) {
        if (count >= 0 && count <= 255) {
            writeBits(uint32_t(count) << 1 | 1u, 9);
            return;
        }
        // The long form carries two markers, this one and the one from writeInt32Raw(): 300 takes
        // 1 + 17 bits and 70000 takes 1 + 33.
        writeBits(0, 1);
    }
    writeInt32Raw(count);
}

int32_t BitStream::readCount(int32_t minBitsPerElement) {
    int32_t count;
    if (bitPacked_) {
        count = readBits(1) ? int32_t(readBits(8)) : readInt32Raw();
    } else {
        count = readInt32Raw();
    }
    // A failed read yields 0, which would otherwise be returned as a valid empty list.
    if (failed_) return -1;
    if (count < 0 || count > kMaxReadCount || !countFits(count, minBitsPerElement, remainingBits())) {
        fail();
        return -1;
    }
    return count;
}

void BitStream::writeStringList(const std::vector<std::string>& list, bool tracked) {
    if (isRecordingActive()) {
        record_->logStringList(list, tracked || trackAll_);
        return;
    }
    writeCount(int32_t(list.size()));
    for (const std::string& s : list) writeStringRaw(s);
}

void BitStream::readStringList(std::vector<std::string>& list) {
    if (isRecordingActive()) {
        record_->readStringList(list);
        return;
    }
    // An empty string still takes its 8-bit terminator, so 8 is the least an element can need.
    int32_t count = readCount(8);
    list.clear();
    if (count <= 0) return;
    list.resize(size_t(count));
    for (std::string& s : list) {
        readString(s);
        if (failed_) {
            list.clear();
            return;
        }
    }
}

void BitStream::writeIntList(const std::vector<int32_t>& list, bool tracked) {
    if (isRecordingActive()) {
        record_->logIntList(list, tracked || trackAll_);
        return;
    }
    writeCount(int32_t(list.size()));
    for (int32_t v : list) writeInt32Raw(v);
}

void BitStream::readIntList(std::vector<int32_t>& list) {
    if (isRecordingActive()) {
        record_->readIntList(list);
        return;
    }
    // 17 bits is the short packed form of an int, the smallest an element can be.
    int32_t count = readCount(bitPacked_ ? 17 : 32);
    list.clear();
    if (count <= 0) return;
    list.resize(size_t(count));
    for (int32_t& v : list) v = readInt32Raw();
    // The count check assumed short elements, so the reads can still run out: 2 elements with 40
    // bits left pass at 34, but a first one of 33 bits leaves too little. The rest then read as 0
    // and the whole list is dropped.
    if (failed_) list.clear();
}

void BitStream::writeBitSet(const BitSet& bits, bool tracked) {
    if (isRecordingActive()) {
        record_->logBitSet(bits, tracked || trackAll_);
        return;
    }
    writeCount(int32_t(bits.size()));
    if (bitPacked_) {
        // Thirty-two bits at a time; the order is still bit 0 first.
        size_t n = bits.size();
        size_t i = 0;
        while (i < n) {
            // A set of 70 bits goes out as chunks of 32, 32 and 6.
            int32_t chunk = int32_t(n - i < 32 ? n - i : 32);
            uint32_t word = 0;
            for (int32_t b = 0; b < chunk; ++b)
                if (bits[i + size_t(b)]) word |= 1u << b;
            writeBits(word, chunk);
            i += size_t(chunk);
        }
        return;
    }
    for (bool b : bits) {
        uint32_t stored = b ? 1u : 0u;
        appendByteMode(&stored, 4);
    }
}

void BitStream::readBitSet(BitSet& bits, bool resize) {
    if (isRecordingActive()) {
        record_->readBitSet(bits, resize);
        return;
    }
    int32_t count = readCount(bitPacked_ ? 1 : 32);
    // A failed count is treated as an empty set, so the code below still leaves the target in a
    // defined state: emptied with resize, all false without.
    if (count < 0) count = 0;
    if (resize) bits.assign(size_t(count), false);
    size_t keep = bits.size() < size_t(count) ? bits.size() : size_t(count);
    // Runs over the whole count even where the target is shorter, so that the cursor ends behind
    // the set and the next field is read from its proper place.
    for (size_t i = 0; i < size_t(count); ++i) {
        bool b = bitPacked_ ? readBits(1) != 0 : [this] {
            uint32_t stored;
            readByteMode(&stored, 4);
            return stored != 0;
        }();
        if (i < keep) bits[i] = b;
    }
    for (size_t i = size_t(count); i < bits.size(); ++i) bits[i] = false;
    if (failed_)
        for (size_t i = 0; i < bits.size(); ++i) bits[i] = false;
}

// ---------------------------------------------------------------------------
// Whole-stream operations

void BitStream::appendBytes(const uint8_t* source, size_t count) {
    if (count == 0) return;
    if (!bitPacked_) {
        appendByteMode(source, count);
        return;
    }
    if (cursorBit_ == 0) {
        // Aligned: the bytes after the cursor are the stream's tail.
        size_t at = cursorByte_;
        if (bytes_.size() < at + count) bytes_.resize(at + count, 0);
        for (size_t i = 0; i < count; ++i) bytes_[at + i] |= source[i];
        cursorByte_ += uint32_t(count);
        bitCount_ += int32_t(count * 8);
        return;
    }
    // Unaligned: each byte of the stream takes the top bits of one source
    // byte and the low bits of the next, in one pass rather than one write a
    // byte.
    makeRoom(count * 8);
    // Taken after makeRoom(), since growing the vector may move its storage.
    uint8_t* p = bytes_.data() + cursorByte_;
    const int32_t shift = cursorBit_;
    // With shift 3 and a single source byte 0xFF, p[0] receives 0xF8 and p[1] the remaining 0x07.
    // The last spill lands in p[count], which makeRoom() provided because the cursor is inside a
    // byte. Whole bytes leave cursorBit_ unchanged.
    p[0] |= uint8_t(source[0] << shift);
    for (size_t i = 1; i < count; ++i) p[i] |= uint8_t((source[i - 1] >> (8 - shift)) | (source[i] << shift));
    p[count] |= uint8_t(source[count - 1] >> (8 - shift));
    cursorByte_ += uint32_t(count);
    bitCount_ += int32_t(count * 8);
}

void BitStream::copyBytes(BitStream& target, int32_t first, int32_t last) {
    // Rewinding loses this stream's own read position; a caller that still needs it must save it
    // first.
    setCursor(0, 0);
    int32_t size = this->size();
    if (size == 0) return;
    if (last < 0 || last >= size) last = size - 1;
    if (first < 0) first = 0;
    if (first > last) return;
    if (!bitPacked_) {
        if (target.bitCount_ == 0 && target.bytes_.empty() && first == 0 && last == size - 1) {
            target.bytes_ = bytes_;
            target.bitCount_ = bitCount_;
            return;
        }
        target.appendBytes(bytes_.data() + first, size_t(last - first + 1));
        return;
    }
    // Bit-packed: whole bytes up to the final one, then only its used bits.
    bool lastIsFinal = last == size - 1;
    int32_t wholeEnd = lastIsFinal ? last : last + 1;
    if (wholeEnd > first) target.appendBytes(bytes_.data() + first, size_t(wholeEnd - first));
    if (lastIsFinal) {
        // With 21 bits in 3 bytes, 21 - 16 leaves 5 used bits. A bit count that does not end
        // within the final byte falls back to all 8.
        int32_t used = bitCount_ - 8 * (size - 1);
        if (used < 1 || used > 8) used = 8;
        // A byte-mode target grows by whole bytes, so it receives the final byte with its padding.
        if (target.bitPacked_)
            target.writeBits(bytes_[size_t(last)], used);
        else
            target.appendBytes(&bytes_[size_t(last)], 1);
    }
}

// The track-all setting survives as well. Packed mode does not, so a stream reused for a message
// needs setBitPacked(true) again.
void BitStream::clear() {
    bytes_.clear();
    cursorByte_ = 0;
    cursorBit_ = 0;
    bitCount_ = 0;
    bitPacked_ = false;
    recording_ = false;
    recordingPaused_ = false;
    failed_ = false;
    dropRecord(record_);
    updateActive();
}

void BitStream::setCursor(uint32_t byte, int32_t bit) {
    cursorByte_ = byte;
    // Shifts such as 8 - cursorBit_ rely on a bit position of 0..7. The byte position is not
    // checked here; reads beyond the end fail when they are made.
    cursorBit_ = bit < 0 ? 0 : bit > 7 ? 7 : bit;
}

uint64_t BitStream::peekBits(int32_t& available) const {
    available = 0;
    if (failed_ || size_t(cursorByte_) >= bytes_.size()) return 0;
    const uint8_t* p = bytes_.data() + cursorByte_;
    const size_t left = bytes_.size() - cursorByte_;
    uint64_t v = 0;
    if (left >= 8)
        std::memcpy(&v, p, 8);
    else
        for (size_t i = 0; i < left; ++i) v |= uint64_t(p[i]) << (8 * i);
    // With 3 bytes left and cursorBit_ 5 this gives 24 - 5 = 19. Bits of the result above that
    // number are 0.
    available = int32_t((left < 8 ? left : 8) * 8) - cursorBit_;
    return v >> cursorBit_;
}

int64_t BitStream::remainingBits() const {
    // Counted from whole bytes, not bitCount_, so padding in the final packed byte counts as
    // remaining.
    int64_t total = int64_t(bytes_.size()) * 8;
    int64_t used = int64_t(cursorByte_) * 8 + (bitPacked_ ? cursorBit_ : 0);
    return used >= total ? 0 : total - used;
}

void BitStream::scramble(uint32_t seed) {
    // Keys come from random stream 3 so that both ends, stepping the same
    // generator from the connection's identifier, produce the same bytes.
    uint32_t state = seed;
    auto next = [&state]() -> uint32_t {
        if (gRandomSystem) {
            // The state is put back before each step, so other users of this random stream cannot
            // alter the key sequence between calls.
            gRandomSystem->seed(RandomSeeded, state);
            state = gRandomSystem->step(RandomSeeded);
        } else {
            state = RandomSystem::stepValue(state);
        }
        return state;
    };
    uint32_t key = next();
    int used = 0;
    for (size_t i = 1; i < bytes_.size(); ++i) {
        // One 32-bit key serves four bytes, lowest byte first: bytes 1 to 4 use the first key and
        // byte 5 starts the next. Byte 0 is left as it is.
        bytes_[i] ^= uint8_t(key);
        if (++used == 4) {
            key = next();
            used = 0;
        } else {
            key >>= 8;
        }
    }
    if (!bytes_.empty()) {
        // The XOR also leaves key bits in the padding of the final byte. With 21 bits in 3 bytes
        // the tail is 5 and the mask 0x1F, which makes the padding zero again for later ORed
        // writes.
        int32_t tail = bitCount_ - 8 * (int32_t(bytes_.size()) - 1);
        if (tail >= 1 && tail <= 7) bytes_.back() &= uint8_t((1u << tail) - 1u);
    }
}

// ---------------------------------------------------------------------------
// Recording

void BitStream::beginRecord(const FieldRecord* baseline) {
    recording_ = true;
    // A record left from an earlier recording is emptied and reused; a new one is acquired with
    // the baseline's entry count as a size hint.
    if (record_)
        record_->clear();
    else
        record_ = FieldRecord::acquire(baseline ? size_t(baseline->entryCount()) : 0);
    record_->setOwner(this);
    record_->setBaseline(baseline);
    if (baseline) record_->reserveLike(*baseline);
    // Has to follow the assignment of record_, since the active flag needs a record. A paused
    // stream stays inactive until setRecordingPaused(false).
    updateActive();
}

void BitStream::beginRecordWithStamps(const FieldRecord* baseline, bool treeCoding) {
    // On a byte-mode stream nothing starts, and typed calls carry on as before.
    if (!bitPacked_) return;
    beginRecord(baseline);
    // The stamps are taken over at this moment, so set them on the stream beforehand; a later
    // setStamp() changes the stream's own value alone.
    record_->stamp = stamp_;
    record_->ackStamp = ackStamp_;
    record_->treeCoding = treeCoding;
}

void BitStream::beginReadRecord(const FieldRecord* baseline, bool treeCoding) {
    if (!bitPacked_) return;
    beginRecord(baseline);
    record_->treeCoding = treeCoding;
    // Reads from the stream straight away, so the cursor must already stand at the presence bits
    // and the tree coding flag must be set.
    record_->readPresentBits();
}

FieldRecord* BitStream::takeRecord() {
    FieldRecord* r = record_;
    // Ownership passes to the caller: with the pointer cleared, neither clear() nor the destructor
    // deletes the record, and the next beginRecord() acquires another. The result is null if there
    // was none.
    record_ = nullptr;
    // A taken record lives on as a baseline, beyond this stream.
    if (r) r->setOwnerAll(nullptr);
    recording_ = false;
    recordingPaused_ = false;
    updateActive();
    return r;
}
