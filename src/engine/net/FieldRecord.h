#pragma once
// Delta coding of a recording BitStream against a baseline record.
//
// An object writer issues the same sequence of typed fields on both ends, so
// a field is known by its position. While the stream records, each field is
// logged here; the finished record then writes its presence information and
// only the present fields: those that differ from the baseline, lie beyond
// it, or are stamp-tracked and changed in a message the peer has not
// acknowledged yet. The reader takes every absent field from its own copy of
// the same baseline. Records nest for optional sub-records and record lists.
//
// Presence, on the wire:
//   range tree (with a baseline, tree coding asked and allowed): for the
//     range lo..hi a 0 bit when no field in it is present, else a 1 bit and,
//     unless lo = hi, the trees of lo..mid and mid+1..hi, mid = lo + (hi-lo)/2
//   otherwise: a bool, false when nothing is present, else true and the
//     presence bit set (count, then one bit per field).
// Entries: int (its width, signed or not), float, double, bool, string, the
// count and elements of a list, a bit set; an optional record writes a bool
// "exists" and then its own record, a record list its count (32-bit int form)
// and then its one nested record holding the fields of all items.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/BitStream.h"

enum FieldType : int32_t {
    FieldInt = 0,
    FieldFloat = 1,
    FieldDouble = 2,
    FieldBool = 3,
    FieldString = 4,
    FieldStringList = 5,
    FieldIntList = 6,
    FieldBitSet = 7,
    FieldOptionalRecord = 8,
    FieldRecordList = 9
};

struct FieldEntry {
    // Scalars (int, float, double, bool) are kept in the entry itself; lists,
    // strings, bit sets and nested records keep where their values start and
    // how many there are in the same 8 bytes. An entry is 16 bytes, so a
    // record of plain fields is one compact array.
    union Value {
        int32_t i;
        float f;
        double d;
        bool b;
        struct {
            int32_t index;  // first value in the typed vector, or the nested record
            int32_t count;  // element count of lists and record lists
        } ref;
        uint64_t raw;  // all 8 bytes, unused ones zero
    } value = {.raw = 0};
    int32_t stamp = -1;  // message in which the field last changed
    int8_t type = FieldInt;
    int8_t bits = 0;
    // Flags in one whole byte (not bit-fields), so that logging a field is
    // plain stores.
    enum : uint8_t { kSigned = 1, kExists = 2, kTracked = 4 };
    uint8_t flags = 0;
    uint8_t unused = 0;

    int32_t valueIndex() const { return value.ref.index; }
    int32_t count() const { return value.ref.count; }
    bool isSigned() const { return flags & kSigned; }
    bool exists() const { return flags & kExists; }  // optional record
    bool tracked() const { return flags & kTracked; }
    void setExists(bool on) { flags = uint8_t(on ? flags | kExists : flags & ~kExists); }
    void setTracked(bool on) { flags = uint8_t(on ? flags | kTracked : flags & ~kTracked); }
};
static_assert(sizeof(FieldEntry) == 16);
static_assert(offsetof(FieldEntry, stamp) == 8 && offsetof(FieldEntry, type) == 12 &&
              offsetof(FieldEntry, bits) == 13 && offsetof(FieldEntry, flags) == 14 &&
              offsetof(FieldEntry, unused) == 15);

// A record's entries: a plain growable array, since appending one is the
// work of every logged or read field.
class FieldEntryArray {
public:
    FieldEntryArray() = default;
    FieldEntryArray(const FieldEntryArray&) = delete;
    FieldEntryArray& operator=(const FieldEntryArray&) = delete;
    FieldEntryArray(FieldEntryArray&& other) noexcept { swap(other); }
    FieldEntryArray& operator=(FieldEntryArray&& other) noexcept {
        FieldEntryArray taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~FieldEntryArray() { release(); }

    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    FieldEntry* data() { return data_; }
    const FieldEntry* data() const { return data_; }
    const FieldEntry* begin() const { return data_; }
    const FieldEntry* end() const { return data_ + size_; }
    FieldEntry& operator[](size_t n) { return data_[n]; }
    const FieldEntry& operator[](size_t n) const { return data_[n]; }
    FieldEntry& back() { return data_[size_ - 1]; }
    void clear() { size_ = 0; }
    void reserve(size_t count) {
        if (count > capacity_) grow(count);
    }
    // A new last entry, not initialised: the caller sets every member.
    FieldEntry& push() {
        if (size_ == capacity_) grow(capacity_ ? capacity_ * 2 : 8);
        return data_[size_++];
    }
    void assign(const FieldEntry* first, const FieldEntry* last);
    void swap(FieldEntryArray& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

private:
    void grow(size_t count);
    void release();

    FieldEntry* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Which fields a record sends: one bit per field, in 64-bit words.
class FieldMask {
public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() {
        size_ = 0;
        words_.clear();
    }
    void reserve(size_t bits) { words_.reserve((bits + 63) >> 6); }
    // n bits, all clear.
    void assign(size_t bits) {
        size_ = bits;
        words_.assign((bits + 63) >> 6, 0);
    }
    void set(size_t n) { words_[n >> 6] |= uint64_t(1) << (n & 63); }
    bool test(size_t n) const { return n < size_ && (words_[n >> 6] >> (n & 63)) & 1; }
    size_t count() const {
        size_t n = 0;
        for (uint64_t w : words_) n += size_t(std::popcount(w));
        return n;
    }
    // Whether any bit of lo..hi (inclusive, both below size()) is set.
    bool anyIn(size_t lo, size_t hi) const {
        size_t first = lo >> 6, last = hi >> 6;
        uint64_t lowMask = ~uint64_t(0) << (lo & 63);
        uint64_t highMask = ~uint64_t(0) >> (63 - (hi & 63));
        if (first == last) return (words_[first] & lowMask & highMask) != 0;
        if (words_[first] & lowMask) return true;
        for (size_t w = first + 1; w < last; ++w)
            if (words_[w]) return true;
        return (words_[last] & highMask) != 0;
    }
    const std::vector<uint64_t>& words() const { return words_; }
    uint64_t* wordData() { return words_.data(); }

private:
    std::vector<uint64_t> words_;
    size_t size_ = 0;
};

class FieldRecord {
    // What a pooled record's hand-out and clearing touch comes first: two
    // cache lines, with the public fields.
    FieldEntryArray entries_;
    std::vector<FieldRecord*> nested_;
    BitStream* owner_ = nullptr;
    const FieldRecord* baseline_ = nullptr;
    FieldRecord* openChild_ = nullptr;
    const FieldRecord* unopenedBaseline_ = nullptr;  // of an absent optional record not yet opened
    bool presenceComputed_ = false;
    bool forceAll_ = false;
    bool valuesUsed_ = false;  // a list, string or bit set was logged

public:
    FieldRecord() = default;
    FieldRecord(const FieldRecord&) = delete;
    FieldRecord& operator=(const FieldRecord&) = delete;
    ~FieldRecord();

    // Records with this many entries or more are deleted, not pooled, so that
    // the pool keeps only small records.
    static constexpr size_t kPoolEntryLimit = 10;

    // The oldest pooled record, or a new one; it carries nothing of its
    // previous use. `entries` is how many it is likely to log.
    static FieldRecord* acquire(size_t entries = 0);
    // Back to the pool (cleared), or deleted when it is large or there is no pool.
    static void recycle(FieldRecord* record);
    // Deletes a record. While the pool lives, its storage is kept (cleared,
    // outside the pool) for the next large or unpooled record.
    static void retire(FieldRecord* record);

    // Empties entries, presence, values and nested records (which go back to
    // the pool); owner, keys, stamps and tree coding stay.
    void clear();

    // Write side: logging (the stream calls these while recording).
    // The plain fields are inline: the stream logs one per typed write.
    void logInt(int32_t value, int32_t bits, bool isSigned, bool tracked) {
        current()->append(FieldInt, uint32_t(value), bits, isSigned, tracked);
    }
    void logFloat(float value, bool tracked) {
        current()->append(FieldFloat, std::bit_cast<uint32_t>(value), 32, true, tracked);
    }
    void logDouble(double value) { current()->append(FieldDouble, std::bit_cast<uint64_t>(value), 64, true, false); }
    void logBool(bool value, bool tracked) { current()->append(FieldBool, uint64_t(value), 1, false, tracked); }
    void logString(const std::string& text, bool tracked);
    void logStringList(const std::vector<std::string>& list, bool tracked);
    void logIntList(const std::vector<int32_t>& list, bool tracked);
    void logBitSet(const BitSet& bits, bool tracked);
    // Opens a nested record; the caller logs its fields, then endNested().
    void beginOptionalRecord(bool exists, const FieldRecord* fallbackBaseline);
    void beginRecordList(int32_t count);
    // `count` optional records that do not exist, one after the other: the
    // same entries as that many beginOptionalRecord(false) and endNested()
    // with nothing logged between them.
    void logAbsentRecords(int32_t count);
    // Closes the deepest open nested record.
    void endNested();

    // Read side: each value comes from the stream when present, else from the
    // baseline, else is zero or empty; it is logged like a write.
    inline int32_t readInt(int32_t bits, bool isSigned);
    inline float readFloat();
    double readDouble();
    inline bool readBool();
    std::string readString();
    void readStringList(std::vector<std::string>& list);
    void readIntList(std::vector<int32_t>& list);
    void readBitSet(BitSet& bits, bool resize);
    bool readOptionalRecord(const FieldRecord* fallbackBaseline);
    // The item count; a count read from the stream is bounded by what the
    // stream and the baseline can hold, else the stream fails and it is 0.
    int32_t readRecordList();

    // Writes presence and present fields; forceAll sends every field.
    void write(bool forceAll = false);
    void computePresentBits(bool forceAll = false);
    void writePresentBits();
    void readPresentBits();
    bool isPresent(int32_t n) const { return n >= 0 && presentAt(size_t(n)); }
    int32_t countPresent() const;

    // Sizes storage for a record shaped like `other`.
    void reserveLike(const FieldRecord& other);
    // Room for this many entries, from the pool's spare arrays if it can.
    void reserveEntries(size_t count);

    void setOwner(BitStream* stream) { owner_ = stream; }
    // Sets the owner of this record and of every nested one.
    void setOwnerAll(BitStream* stream);
    BitStream* owner() const { return owner_; }
    void setBaseline(const FieldRecord* baseline) { baseline_ = baseline; }
    const FieldRecord* baseline() const { return baseline_; }
    // The record that logging and reading currently act on.
    FieldRecord* deepest();

    std::span<const FieldEntry> entries() const { return {entries_.data(), entries_.size()}; }
    int32_t entryCount() const { return int32_t(entries_.size()); }
    const std::vector<FieldRecord*>& nested() const { return nested_; }
    const FieldRecord* openChild() const { return openChild_ == unopenedChild() ? nullptr : openChild_; }

    // Typed value access for code that inspects a record (a baseline store,
    // tests): the value of entry n, or zero when it is not of that type.
    int32_t intAt(int32_t n) const;
    float floatAt(int32_t n) const;
    double doubleAt(int32_t n) const;
    bool boolAt(int32_t n) const;
    std::string stringAt(int32_t n) const;

    bool nonePresent = false;
    bool treeAllowed = true;
    bool treeCoding = true;
    int32_t keyType = -1;
    int32_t keyId = -1;
    int32_t stamp = -1;
    int32_t ackStamp = -1;
    FieldMask presentBits;

private:
    const FieldEntry* baselineEntry(size_t n, int32_t type) const {
        if (!baseline_ || n >= baseline_->entries_.size()) return nullptr;
        const FieldEntry* e = &baseline_->entries_[n];
        return e->type == type ? e : nullptr;
    }
    // Takes the next field from the owner stream when the delta carries it
    // (returns true), else from the baseline's entry of that type if any.
    template <typename FromStream, typename FromBaseline>
    bool fetch(int32_t type, FromStream fromStream, FromBaseline fromBaseline);
    FieldRecord* current() { return openChild_ ? deepest() : this; }
    bool presentAt(size_t n) const { return !nonePresent && presentBits.test(n); }
    // The next entry; `raw` is its value's 8 bytes.
    FieldEntry& append(int32_t type, uint64_t raw, int32_t bits, bool isSigned, bool tracked) {
        FieldEntry& e = entries_.push();
        e.value.raw = raw;
        // stamp -1, type, bits, flags and the unused byte: one store.
        const uint64_t flags =
            (isSigned ? uint64_t(FieldEntry::kSigned) : 0u) | (tracked ? uint64_t(FieldEntry::kTracked) : 0u);
        const uint64_t rest = uint64_t(0xFFFFFFFFu) | uint64_t(uint8_t(type)) << 32 |
                              uint64_t(uint8_t(bits < 0    ? 0
                                               : bits > 64 ? 64
                                                           : bits))
                                  << 40 |
                              flags << 48;
        std::memcpy(&e.stamp, &rest, sizeof rest);
        return e;
    }
    // The value bytes of a list, string, bit set or nested record's entry.
    static uint64_t refValue(int32_t index, int32_t count = 0) {
        return uint64_t(uint32_t(index)) | uint64_t(uint32_t(count)) << 32;
    }
    FieldRecord* openNested(int32_t type, bool exists, const FieldRecord* fallbackBaseline);
    // openChild_ while an absent optional record is open that has no record
    // of its own yet; deepest() gives it one.
    static FieldRecord* unopenedChild() { return &unopenedMarker_; }
    void openUnopenedChild();
    static FieldRecord unopenedMarker_;
    bool entryChanged(size_t i, const FieldEntry* b, bool forceAll);
    void writeEntry(const FieldEntry& e, bool forceAll);
    void writePacked();
    class PackedBits;
    void writePresentTree(int32_t lo, int32_t hi);
    template <typename Node>
    void readPresentRange(int32_t lo, int32_t hi, Node& node);

    // Lists, strings and bit sets; only touched (and cleared) once used.
    std::vector<int32_t> intValues_;  // int lists
    std::vector<std::string> stringValues_;
    std::vector<BitSet> bitSetValues_;
};

// Destroys a record and frees it.
void deleteFieldRecord(FieldRecord* record);

// The process-wide first-in first-out free list of small cleared records.
// Created at start-up, emptied and deleted at exit; main thread only.
class FieldRecordPool {
public:
    FieldRecordPool() = default;
    FieldRecordPool(const FieldRecordPool&) = delete;
    FieldRecordPool& operator=(const FieldRecordPool&) = delete;
    ~FieldRecordPool();

    size_t size() const { return free_.size(); }

private:
    friend class FieldRecord;
    std::deque<FieldRecord*> free_;
    // Deleted records whose storage serves again (see FieldRecord::retire).
    std::vector<FieldRecord*> retired_;
    // The arrays of deleted records (large ones are deleted, not pooled),
    // handed to the next new records: a record of any size then costs no
    // allocation of its arrays once the messages run.
    static constexpr size_t kSpareLimit = 4096;
    std::vector<FieldEntryArray> spareEntries_;
    std::vector<FieldMask> spareMasks_;
    bool closing_ = false;
};

extern FieldRecordPool* gFieldRecordPool;

// ---------------------------------------------------------------------------
// The plain fields: the stream's recording check and the record's logging
// and reading, inline at every call.

inline int32_t FieldRecord::readInt(int32_t bits, bool isSigned) {
    FieldRecord* r = current();
    const size_t n = r->entries_.size();
    int32_t value = 0;
    if (r->presentAt(n)) {
        if (r->owner_) value = isSigned ? r->owner_->readIntPlain(bits) : int32_t(r->owner_->readUIntPlain(bits));
    } else if (const FieldEntry* b = r->baselineEntry(n, FieldInt)) {
        value = b->value.i;
    }
    r->append(FieldInt, uint32_t(value), bits, isSigned, false);
    return value;
}

inline float FieldRecord::readFloat() {
    FieldRecord* r = current();
    const size_t n = r->entries_.size();
    float value = 0.0f;
    if (r->presentAt(n)) {
        if (r->owner_) value = r->owner_->readFloatPlain();
    } else if (const FieldEntry* b = r->baselineEntry(n, FieldFloat)) {
        value = b->value.f;
    }
    r->append(FieldFloat, std::bit_cast<uint32_t>(value), 32, true, false);
    return value;
}

inline bool FieldRecord::readBool() {
    FieldRecord* r = current();
    const size_t n = r->entries_.size();
    bool value = false;
    if (r->presentAt(n)) {
        if (r->owner_) value = r->owner_->readBoolPlain();
    } else if (const FieldEntry* b = r->baselineEntry(n, FieldBool)) {
        value = b->value.b;
    }
    r->append(FieldBool, uint64_t(value), 1, false, false);
    return value;
}

inline void BitStream::writeInt(int32_t bits, int32_t value, bool tracked) {
    if (isRecordingActive())
        record_->logInt(value, bits, true, tracked || trackAll_);
    else
        writeIntPlain(bits, value);
}

inline int32_t BitStream::readInt(int32_t bits) {
    return isRecordingActive() ? record_->readInt(bits, true) : readIntPlain(bits);
}

inline void BitStream::writeUInt(int32_t bits, uint32_t value, bool tracked) {
    if (isRecordingActive())
        record_->logInt(int32_t(value), bits, false, tracked || trackAll_);
    else
        writeUIntPlain(bits, value);
}

inline uint32_t BitStream::readUInt(int32_t bits) {
    return isRecordingActive() ? uint32_t(record_->readInt(bits, false)) : readUIntPlain(bits);
}

inline void BitStream::writeBool(bool value, bool tracked) {
    if (isRecordingActive())
        record_->logBool(value, tracked || trackAll_);
    else
        writeBoolPlain(value);
}

inline bool BitStream::readBool() { return isRecordingActive() ? record_->readBool() : readBoolPlain(); }

inline void BitStream::writeFloat(float value, bool tracked) {
    if (isRecordingActive())
        record_->logFloat(value, tracked || trackAll_);
    else
        writeFloatPlain(value);
}

inline float BitStream::readFloat() { return isRecordingActive() ? record_->readFloat() : readFloatPlain(); }
