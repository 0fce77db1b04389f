#pragma once
// The one buffer for network messages and save files.
//
// Byte mode (save files): every integer, bool and float takes 4 bytes and a
// double 8, little-endian; a string is its bytes and a 0; a count is 4 bytes.
//
// Bit-packed mode (network messages): bits fill each byte from its least
// significant bit up, values go least significant bit first.
//   int/uint of n < 32 bits   n bits (ints read back sign-extended)
//   int of 32 bits            1 + 16 bits when in -32768..32767, else 0 + 32 bits
//   uint of 32 bits           1 + 16 bits when below 65536, else 0 + 32 bits
//   bool                      1 bit
//   float                     1 + 16-bit integer when integral and in range,
//                             else 0 + the 32 IEEE bits
//   double                    64 bits
//   string                    8 bits per character, then 8 zero bits
//   count                     1 + 8 bits when 0..255, else 0 + the 32-bit int form
//   string/int list, bit set  count, then each element (ints in the 32-bit
//                             form, bits as bools)
//
// In recording mode the typed writes and reads go to a FieldRecord, which
// later writes them as a delta against a baseline record.
//
// Every read is bounded by what remains: a read past the end marks the stream
// failed and yields zero values from then on, and a count read from the
// stream is checked against the bits left before anything is allocated.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using BitSet = std::vector<bool>;

// Bit n of a bit set; false outside it.
inline bool bitSetGet(const BitSet& bits, int32_t n) { return n >= 0 && size_t(n) < bits.size() && bits[size_t(n)]; }

// Two 16-bit numbers in one 32-bit word, at shifts 0 and 16.
inline uint32_t packField16(uint32_t word, uint32_t value, int32_t shift) {
    return word | ((value & 0xFFFFu) << shift);
}
inline uint32_t unpackField16(uint32_t word, int32_t shift) { return (word >> shift) & 0xFFFFu; }

class FieldRecord;

class BitStream {
public:
    // Upper bound of any element count read from a stream, on top of the bound
    // that the remaining bits give.
    static constexpr int32_t kMaxReadCount = 1 << 24;

    BitStream() = default;
    // Copies bytes, mode, cursor, bit count and stamps; never the record.
    BitStream(const BitStream& other);
    BitStream& operator=(const BitStream& other);
    BitStream(BitStream&& other) noexcept;
    BitStream& operator=(BitStream&& other) noexcept;
    ~BitStream();

    bool isBitPacked() const { return bitPacked_; }
    void setBitPacked(bool on) { bitPacked_ = on; }

    // Raw bits at the cursor, never logged by a record. n is 1 to 32.
    inline void writeBits(uint32_t value, int32_t n);
    void reserveBits(int32_t n);
    inline uint32_t readBits(int32_t n, bool signExtend = false);
    void writeBits64(uint64_t value);
    uint64_t readBits64();

    // Typed values in the stream's mode. `tracked` only matters in recording
    // mode: the field is resent until the peer acknowledges its change.
    // The plain fields are inline (defined after FieldRecord): a recording
    // stream only logs them, one call per field.
    inline void writeInt(int32_t bits, int32_t value, bool tracked = false);
    inline int32_t readInt(int32_t bits);
    inline void writeUInt(int32_t bits, uint32_t value, bool tracked = false);
    inline uint32_t readUInt(int32_t bits);
    inline void writeBool(bool value, bool tracked = false);
    inline bool readBool();
    void writeByte(uint8_t value);
    uint8_t readByte();
    inline void writeFloat(float value, bool tracked = false);
    inline float readFloat();
    void writeDouble(double value, bool tracked = false);
    double readDouble();
    // The characters up to the first 0, then a 0.
    void writeString(const std::string& text, bool tracked = false);
    std::string readString();
    void readString(std::string& out);
    void writeCount(int32_t count);
    void writeStringList(const std::vector<std::string>& list, bool tracked = false);
    void readStringList(std::vector<std::string>& list);
    void writeIntList(const std::vector<int32_t>& list, bool tracked = false);
    void readIntList(std::vector<int32_t>& list);
    void writeBitSet(const BitSet& bits, bool tracked = false);
    // With resize the target takes the stream's size; otherwise the first
    // min(count, size) bits are read, extra stream bits skipped and target
    // bits beyond the count cleared.
    void readBitSet(BitSet& bits, bool resize);

    // Appends bytes first..last (last -1: the final byte) to target, after
    // rewinding this stream. From a bit-packed source the final byte brings
    // only its used bits, so pieces join without gaps.
    void copyBytes(BitStream& target, int32_t first = 0, int32_t last = -1);
    // Appends raw bytes in the stream's mode (at the bit cursor when packed).
    void appendBytes(const uint8_t* source, size_t count);

    // Empties the stream into byte mode and deletes its record; the stamps stay.
    void clear();

    // XOR of bytes 1.. with a keystream of random stream 3 seeded by `seed`;
    // the same call undoes it. Obscures, never authenticates.
    void scramble(uint32_t seed);

    // Recording mode (bit-packed streams).
    void beginRecordWithStamps(const FieldRecord* baseline, bool treeCoding);
    void beginRecord(const FieldRecord* baseline);
    void beginReadRecord(const FieldRecord* baseline, bool treeCoding = true);
    void stopRecording() {
        recording_ = false;
        active_ = false;
    }
    bool isRecording() const { return recording_; }
    // Typed operations currently go to the record.
    bool isRecordingActive() const { return active_; }
    bool isRecordingPaused() const { return recordingPaused_; }
    void setRecordingPaused(bool paused) {
        recordingPaused_ = paused;
        updateActive();
    }
    FieldRecord* record() const { return record_; }
    // Every field logged from now on is stamp-tracked: resent until the peer
    // acknowledges the message that changed it, so that no change is lost
    // with a lost message.
    void setTrackAll(bool on) { trackAll_ = on; }
    bool isTrackingAll() const { return trackAll_; }
    // Hands the record to the caller; the stream then has none.
    FieldRecord* takeRecord();

    const uint8_t* data() const { return bytes_.data(); }
    uint8_t* data() { return bytes_.data(); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    int32_t size() const { return int32_t(bytes_.size()); }
    bool empty() const { return bytes_.empty(); }
    int32_t bitCount() const { return bitCount_; }
    uint32_t cursorByte() const { return cursorByte_; }
    int32_t cursorBit() const { return cursorBit_; }
    void setCursor(uint32_t byte, int32_t bit);
    void rewind() { setCursor(0, 0); }
    // Up to 64 bits at the read cursor, bit 0 first, without moving it;
    // `available` is how many of them the stream holds (0 once failed).
    uint64_t peekBits(int32_t& available) const;
    // Moves the read cursor on by n peeked bits.
    void skipBits(int32_t n) {
        const int32_t total = cursorBit_ + n;
        cursorByte_ += uint32_t(total >> 3);
        cursorBit_ = total & 7;
    }
    // Bits between the read cursor and the end of the bytes.
    int64_t remainingBits() const;
    // A read ran past the end (or met a count beyond what remains).
    bool hasFailed() const { return failed_; }
    void markFailed() { failed_ = true; }
    void clearFailure() { failed_ = false; }

    int32_t stamp() const { return stamp_; }
    void setStamp(int32_t stamp) { stamp_ = stamp; }
    int32_t ackStamp() const { return ackStamp_; }
    void setAckStamp(int32_t stamp) { ackStamp_ = stamp; }

    void reserve(size_t bytes) { bytes_.reserve(bytes); }

private:
    // The record writes and reads its present fields and presence bits
    // through the plain forms, without the recording check.
    friend class FieldRecord;
    void fail() { failed_ = true; }
    void updateActive() { active_ = recording_ && !recordingPaused_ && record_; }
    void growTo(size_t bytes);
    // Zeroed room for `bits` more bits at the cursor, so that the writes
    // within it need not grow the bytes one write at a time; returns the
    // size before. dropRoom(size) then gives back what was not written.
    size_t makeRoom(size_t bits) {
        const size_t before = bytes_.size();
        const size_t wanted = size_t(cursorByte_) + ((size_t(cursorBit_) + bits + 7) >> 3);
        if (before < wanted) growTo(wanted);
        return before;
    }
    // n bits (1..56) of a value that has no others set, within room made:
    // eight bytes at the cursor are the stream's.
    void writeBitsInRoom(uint64_t value, int32_t n) {
        uint8_t* p = bytes_.data() + cursorByte_;
        uint64_t word;
        std::memcpy(&word, p, 8);
        word |= value << cursorBit_;
        std::memcpy(p, &word, 8);
        const int32_t total = cursorBit_ + n;
        cursorByte_ += uint32_t(total >> 3);
        cursorBit_ = total & 7;
        bitCount_ += n;
    }
    void dropRoom(size_t sizeBefore) {
        const size_t used = size_t(cursorByte_) + (cursorBit_ ? 1u : 0u);
        const size_t keep = used > sizeBefore ? used : sizeBefore;
        if (bytes_.size() > keep) bytes_.resize(keep);
    }
    uint32_t readBitsSlow(int32_t n, bool signExtend);
    // The typed forms outside recording.
    void writeIntPlain(int32_t bits, int32_t value);
    int32_t readIntPlain(int32_t bits);
    void writeUIntPlain(int32_t bits, uint32_t value);
    uint32_t readUIntPlain(int32_t bits);
    void writeBoolPlain(bool value);
    bool readBoolPlain();
    void writeFloatPlain(float value);
    float readFloatPlain();
    void appendByteMode(const void* source, size_t count);
    bool readByteMode(void* target, size_t count);
    // Reads a count and checks it against the bits left, given the fewest bits
    // one element can take; -1 (stream failed) when it cannot be right.
    int32_t readCount(int32_t minBitsPerElement);
    void writeStringRaw(const std::string& text);
    void writeInt32Raw(int32_t value);
    int32_t readInt32Raw();

    std::vector<uint8_t> bytes_;
    uint32_t cursorByte_ = 0;
    int32_t cursorBit_ = 0;
    bool bitPacked_ = false;
    int32_t bitCount_ = 0;
    bool recording_ = false;
    bool recordingPaused_ = false;
    bool failed_ = false;
    bool trackAll_ = false;
    FieldRecord* record_ = nullptr;
    // recording_ && !recordingPaused_ && record_, kept up to date by every
    // change of the three: every typed value asks it.
    bool active_ = false;
    int32_t stamp_ = -1;
    int32_t ackStamp_ = -1;
};

// Writes the text, or an empty text when there is none.
void writeOptionalString(const std::string* text, BitStream& stream);

inline void BitStream::writeBits(uint32_t value, int32_t n) {
    if (n <= 0) return;
    if (n > 32) n = 32;
    const int32_t total = cursorBit_ + n;
    const size_t needed = size_t(cursorByte_) + size_t((total + 7) >> 3);
    if (bytes_.size() < needed) growTo(needed);
    bitCount_ += n;
    const uint64_t v = uint64_t(n >= 32 ? value : value & ((1u << n) - 1u)) << cursorBit_;
    uint8_t* p = bytes_.data() + cursorByte_;
    const int32_t touched = (total + 7) >> 3;
    for (int32_t i = 0; i < touched; ++i) p[i] |= uint8_t(v >> (8 * i));
    cursorByte_ += uint32_t(total >> 3);
    cursorBit_ = total & 7;
}

inline uint32_t BitStream::readBits(int32_t n, bool signExtend) {
    // Eight whole bytes at the cursor: one load. The end of the stream and
    // a failed stream take the checked path.
    if (n <= 0 || n > 32 || failed_ || size_t(cursorByte_) + 8 > bytes_.size()) return readBitsSlow(n, signExtend);
    uint64_t v;
    std::memcpy(&v, bytes_.data() + cursorByte_, 8);
    uint32_t result = uint32_t(v >> cursorBit_);
    if (n < 32) {
        result &= (1u << n) - 1u;
        if (signExtend && (result >> (n - 1)) & 1u) result |= ~((1u << n) - 1u);
    }
    const int32_t total = cursorBit_ + n;
    cursorByte_ += uint32_t(total >> 3);
    cursorBit_ = total & 7;
    return result;
}

// The typed forms' recording check, inline over the record's logging.
#include "engine/net/FieldRecord.h"  // IWYU pragma: export
