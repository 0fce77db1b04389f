#include "engine/net/FieldRecord.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/core/SizeChecks.h"

FieldRecordPool* gFieldRecordPool = nullptr;

// Only its address is used.
FieldRecord FieldRecord::unopenedMarker_;

namespace {
// The record reads and writes the bytes itself while this is alive.
class PauseRecording {
public:
    explicit PauseRecording(BitStream* stream) : stream_(stream), was_(stream->isRecordingPaused()) {
        stream_->setRecordingPaused(true);
    }
    ~PauseRecording() { stream_->setRecordingPaused(was_); }
    PauseRecording(const PauseRecording&) = delete;
    PauseRecording& operator=(const PauseRecording&) = delete;

private:
    BitStream* stream_;
    bool was_;
};

template <typename T>
bool inRange(const std::vector<T>& values, int32_t first, int32_t count = 1) {
    return tableFits(first, count, 1, int64_t(values.size()));
}

size_t arrayBytes(const FieldEntryArray& entries) { return entries.capacity() * sizeof(FieldEntry); }
size_t maskBytes(const FieldMask& mask) { return mask.words().capacity() * sizeof(uint64_t); }

// The entry and presence arrays the pool holds for later records, in bytes,
// and what it holds at most: a record taken for a large one and later handed
// out for small ones would otherwise sink its array into the pool, one for
// every large record written, until the count limits stop it.
size_t gRetainedBytes = 0;
constexpr size_t kRetainedByteLimit = size_t(4) << 20;

// Takes the bytes into the pool's account; false when they do not fit.
bool retain(size_t bytes) {
    if (bytes > kRetainedByteLimit - gRetainedBytes) return false;
    gRetainedBytes += bytes;
    return true;
}

}  // namespace

void FieldEntryArray::grow(size_t count) {
    auto* bigger = static_cast<FieldEntry*>(::operator new(count * sizeof(FieldEntry)));
    if (size_) std::memcpy(static_cast<void*>(bigger), data_, size_ * sizeof(FieldEntry));
    ::operator delete(data_);
    data_ = bigger;
    capacity_ = count;
}

void FieldEntryArray::release() {
    ::operator delete(data_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

void FieldEntryArray::assign(const FieldEntry* first, const FieldEntry* last) {
    const size_t count = size_t(last - first);
    reserve(count);
    if (count) std::memcpy(static_cast<void*>(data_), first, count * sizeof(FieldEntry));
    size_ = count;
}

FieldRecordPool::~FieldRecordPool() {
    closing_ = true;
    gRetainedBytes = 0;
    while (!free_.empty()) {
        FieldRecord* r = free_.front();
        free_.pop_front();
        delete r;
    }
    for (FieldRecord* r : retired_) delete r;
    retired_.clear();
}

void deleteFieldRecord(FieldRecord* record) { FieldRecord::retire(record); }

FieldRecord::~FieldRecord() {
    clear();
    FieldRecordPool* pool = gFieldRecordPool;
    if (!pool || pool->closing_) return;
    if (entries_.capacity() > 0 && pool->spareEntries_.size() < FieldRecordPool::kSpareLimit &&
        retain(arrayBytes(entries_)))
        pool->spareEntries_.push_back(std::move(entries_));
    if (presentBits.words().capacity() > 0 && pool->spareMasks_.size() < FieldRecordPool::kSpareLimit &&
        retain(maskBytes(presentBits)))
        pool->spareMasks_.push_back(std::move(presentBits));
}

void FieldRecord::retire(FieldRecord* record) {
    if (!record) return;
    FieldRecordPool* pool = gFieldRecordPool;
    if (!pool || pool->closing_ || pool->retired_.size() >= FieldRecordPool::kSpareLimit) {
        delete record;
        return;
    }
    record->clear();
    // Its nested records went back first, and may have filled the pool.
    if (pool->retired_.size() >= FieldRecordPool::kSpareLimit ||
        !retain(arrayBytes(record->entries_) + maskBytes(record->presentBits))) {
        delete record;
        return;
    }
    pool->retired_.push_back(record);
}

FieldRecord* FieldRecord::acquire(size_t entries) {
    FieldRecord* r = nullptr;
    if (FieldRecordPool* pool = gFieldRecordPool) {
        // A large record, or any when the pool is dry, comes from the retired
        // ones, which keep their arrays; small ones from the pool, oldest first.
        if (!pool->retired_.empty() && (entries >= kPoolEntryLimit || pool->free_.empty())) {
            // One of the last few with room for them, else the last.
            auto& retired = pool->retired_;
            size_t pick = retired.size() - 1;
            for (size_t k = 0; k < 4 && k < retired.size(); ++k)
                if (retired[retired.size() - 1 - k]->entries_.capacity() >= entries) {
                    pick = retired.size() - 1 - k;
                    break;
                }
            r = retired[pick];
            retired.erase(retired.begin() + std::ptrdiff_t(pick));
            gRetainedBytes -= arrayBytes(r->entries_) + maskBytes(r->presentBits);
        } else if (!pool->free_.empty()) {
            r = pool->free_.front();
            pool->free_.pop_front();
            // The next one is most likely wanted soon (a list of nested records
            // takes them in a row): start loading it now.
            if (!pool->free_.empty()) {
                const char* next = reinterpret_cast<const char*>(pool->free_.front());
                __builtin_prefetch(next, 1);
                __builtin_prefetch(next + 64, 1);
            }
        }
    }
    if (!r) {
        r = new FieldRecord();
        if (FieldRecordPool* pool = gFieldRecordPool) {
            if (!pool->spareEntries_.empty()) {
                gRetainedBytes -= arrayBytes(pool->spareEntries_.back());
                r->entries_ = std::move(pool->spareEntries_.back());
                pool->spareEntries_.pop_back();
            }
            if (!pool->spareMasks_.empty()) {
                gRetainedBytes -= maskBytes(pool->spareMasks_.back());
                r->presentBits = std::move(pool->spareMasks_.back());
                pool->spareMasks_.pop_back();
            }
        }
    }
    // A pooled record keeps nothing of its previous use, its flags included.
    r->owner_ = nullptr;
    r->treeCoding = true;
    r->keyType = -1;
    r->keyId = -1;
    r->stamp = -1;
    r->ackStamp = -1;
    return r;
}

void FieldRecord::recycle(FieldRecord* record) {
    if (!record) return;
    if (!gFieldRecordPool || record->entries_.size() >= kPoolEntryLimit) {
        retire(record);
        return;
    }
    gFieldRecordPool->free_.push_back(record);
    record->clear();
}

void FieldRecord::clear() {
    entries_.clear();
    presentBits.clear();
    if (valuesUsed_) {
        // Only now the cold part of the record.
        intValues_.clear();
        stringValues_.clear();
        bitSetValues_.clear();
        valuesUsed_ = false;
    }
    // Children are scattered in memory: each is loaded a few ahead of its turn.
    constexpr size_t kAhead = 8;
    const size_t children = nested_.size();
    for (size_t i = 0; i < children; ++i) {
        if (i + kAhead < children) {
            const char* ahead = reinterpret_cast<const char*>(nested_[i + kAhead]);
            __builtin_prefetch(ahead, 1);
            __builtin_prefetch(ahead + 64, 1);
        }
        recycle(nested_[i]);
    }
    nested_.clear();
    openChild_ = nullptr;
    nonePresent = false;
    baseline_ = nullptr;
    treeAllowed = true;
    presenceComputed_ = false;
    forceAll_ = false;
}

void FieldRecord::reserveEntries(size_t count) {
    if (entries_.capacity() >= count) return;
    // A pooled record is small; the arrays of a deleted large record of the
    // same shape (most likely among the last few) serve instead of new ones.
    if (FieldRecordPool* pool = gFieldRecordPool) {
        auto& spares = pool->spareEntries_;
        const size_t look = spares.size() < 4 ? spares.size() : 4;
        for (size_t k = 0; k < look; ++k) {
            FieldEntryArray& spare = spares[spares.size() - 1 - k];
            if (spare.capacity() < count) continue;
            gRetainedBytes -= arrayBytes(spare);
            // Entries logged so far come along.
            spare.assign(entries_.begin(), entries_.end());
            entries_.swap(spare);
            spares.erase(spares.end() - 1 - std::ptrdiff_t(k));
            break;
        }
        auto& masks = pool->spareMasks_;
        if (presentBits.words().capacity() * 64 < count && !masks.empty() &&
            masks.back().words().capacity() * 64 >= count) {
            gRetainedBytes -= maskBytes(masks.back());
            presentBits = std::move(masks.back());
            presentBits.clear();
            masks.pop_back();
        }
    }
    entries_.reserve(count);
}

void FieldRecord::reserveLike(const FieldRecord& other) {
    reserveEntries(other.entries_.size());
    if (other.valuesUsed_) {
        intValues_.reserve(other.intValues_.size());
        stringValues_.reserve(other.stringValues_.size());
        bitSetValues_.reserve(other.bitSetValues_.size());
    }
    nested_.reserve(other.nested_.size());
    presentBits.reserve(other.entries_.size());
}

void FieldRecord::setOwnerAll(BitStream* stream) {
    owner_ = stream;
    for (FieldRecord* child : nested_) child->setOwnerAll(stream);
}

FieldRecord* FieldRecord::deepest() {
    FieldRecord* r = this;
    while (r->openChild_) {
        if (r->openChild_ == unopenedChild()) r->openUnopenedChild();
        r = r->openChild_;
    }
    return r;
}

// ---------------------------------------------------------------------------
// Logging

void FieldRecord::logString(const std::string& text, bool tracked) {
    FieldRecord* r = deepest();
    r->valuesUsed_ = true;
    r->append(FieldString, refValue(int32_t(r->stringValues_.size())), 0, false, tracked);
    r->stringValues_.push_back(text);
}

void FieldRecord::logStringList(const std::vector<std::string>& list, bool tracked) {
    FieldRecord* r = deepest();
    r->valuesUsed_ = true;
    r->append(FieldStringList, refValue(int32_t(r->stringValues_.size()), int32_t(list.size())), 0, false, tracked);
    r->stringValues_.insert(r->stringValues_.end(), list.begin(), list.end());
}

void FieldRecord::logIntList(const std::vector<int32_t>& list, bool tracked) {
    FieldRecord* r = deepest();
    r->valuesUsed_ = true;
    r->append(FieldIntList, refValue(int32_t(r->intValues_.size()), int32_t(list.size())), 32, true, tracked);
    r->intValues_.insert(r->intValues_.end(), list.begin(), list.end());
}

void FieldRecord::logBitSet(const BitSet& bits, bool tracked) {
    FieldRecord* r = deepest();
    r->valuesUsed_ = true;
    r->append(FieldBitSet, refValue(int32_t(r->bitSetValues_.size())), 0, false, tracked);
    r->bitSetValues_.push_back(bits);
}

FieldRecord* FieldRecord::openNested(int32_t type, bool exists, const FieldRecord* fallbackBaseline) {
    size_t n = entries_.size();
    FieldEntry& e = append(type, refValue(int32_t(nested_.size())), 0, false, true);
    e.setExists(exists);

    const FieldRecord* childBaseline = nullptr;
    const FieldEntry* b = baselineEntry(n, type);
    if (type == FieldOptionalRecord) {
        if (b && b->exists() && inRange(baseline_->nested_, b->valueIndex()))
            childBaseline = baseline_->nested_[size_t(b->valueIndex())];
        else
            childBaseline = fallbackBaseline;
    } else if (b && inRange(baseline_->nested_, b->valueIndex())) {
        childBaseline = baseline_->nested_[size_t(b->valueIndex())];
    }

    if (type == FieldOptionalRecord && !exists) {
        // Nothing of an absent record is sent or compared: it gets a record of
        // its own only if something is logged or read into it.
        unopenedBaseline_ = childBaseline;
        openChild_ = unopenedChild();
        return nullptr;
    }
    const size_t wanted = childBaseline && (exists || type == FieldRecordList) ? childBaseline->entries_.size() : 0;
    FieldRecord* child = acquire(wanted);
    if (wanted) child->reserveEntries(wanted);
    child->owner_ = owner_;
    child->baseline_ = childBaseline;
    child->treeAllowed = type == FieldOptionalRecord;
    child->stamp = stamp;
    child->ackStamp = ackStamp;
    nested_.push_back(child);
    openChild_ = child;
    return child;
}

void FieldRecord::openUnopenedChild() {
    // The absent optional record is the last entry: nothing is logged here
    // while it is open.
    FieldRecord* child = acquire();
    child->owner_ = owner_;
    child->baseline_ = unopenedBaseline_;
    child->treeAllowed = true;
    child->stamp = stamp;
    child->ackStamp = ackStamp;
    entries_.back().value.ref.index = int32_t(nested_.size());
    nested_.push_back(child);
    openChild_ = child;
}

void FieldRecord::beginOptionalRecord(bool exists, const FieldRecord* fallbackBaseline) {
    deepest()->openNested(FieldOptionalRecord, exists, fallbackBaseline);
}

void FieldRecord::beginRecordList(int32_t count) {
    FieldRecord* r = deepest();
    r->openNested(FieldRecordList, false, nullptr);
    r->entries_.back().value.ref.count = count < 0 ? 0 : count;
}

void FieldRecord::logAbsentRecords(int32_t count) {
    if (count <= 0) return;
    FieldRecord* r = deepest();
    // An absent record's entry names the nested record it would get.
    const uint64_t value = refValue(int32_t(r->nested_.size()));
    for (int32_t i = 0; i < count; ++i) r->append(FieldOptionalRecord, value, 0, false, true);
}

void FieldRecord::endNested() {
    if (!openChild_) return;
    FieldRecord* parent = this;
    while (parent->openChild_ != unopenedChild() && parent->openChild_->openChild_) parent = parent->openChild_;
    parent->openChild_ = nullptr;
}

// ---------------------------------------------------------------------------
// Reading

template <typename FromStream, typename FromBaseline>
bool FieldRecord::fetch(int32_t type, FromStream fromStream, FromBaseline fromBaseline) {
    const size_t n = entries_.size();
    if (isPresent(int32_t(n))) {
        if (owner_) {
            PauseRecording pause(owner_);
            fromStream(*owner_);
        }
        return true;
    }
    if (const FieldEntry* b = baselineEntry(n, type)) fromBaseline(*b);
    return false;
}

double FieldRecord::readDouble() {
    FieldRecord* r = current();
    if (r != this) return r->readDouble();
    double value = 0.0;
    fetch(
        FieldDouble, [&](BitStream& s) { value = s.readDouble(); }, [&](const FieldEntry& b) { value = b.value.d; });
    logDouble(value);
    return value;
}

std::string FieldRecord::readString() {
    FieldRecord* r = current();
    if (r != this) return r->readString();
    std::string value;
    fetch(
        FieldString, [&](BitStream& s) { s.readString(value); },
        [&](const FieldEntry& b) {
            if (inRange(baseline_->stringValues_, b.valueIndex()))
                value = baseline_->stringValues_[size_t(b.valueIndex())];
        });
    logString(value, false);
    return value;
}

void FieldRecord::readStringList(std::vector<std::string>& list) {
    FieldRecord* r = current();
    if (r != this) return r->readStringList(list);
    list.clear();
    fetch(
        FieldStringList, [&](BitStream& s) { s.readStringList(list); },
        [&](const FieldEntry& b) {
            if (inRange(baseline_->stringValues_, b.valueIndex(), b.count())) {
                auto first = baseline_->stringValues_.begin() + b.valueIndex();
                list.assign(first, first + b.count());
            }
        });
    logStringList(list, false);
}

void FieldRecord::readIntList(std::vector<int32_t>& list) {
    FieldRecord* r = current();
    if (r != this) return r->readIntList(list);
    list.clear();
    fetch(
        FieldIntList, [&](BitStream& s) { s.readIntList(list); },
        [&](const FieldEntry& b) {
            if (inRange(baseline_->intValues_, b.valueIndex(), b.count())) {
                auto first = baseline_->intValues_.begin() + b.valueIndex();
                list.assign(first, first + b.count());
            }
        });
    logIntList(list, false);
}

void FieldRecord::readBitSet(BitSet& bits, bool resize) {
    FieldRecord* r = current();
    if (r != this) return r->readBitSet(bits, resize);
    // The exact value sent (or kept) is what the record logs; the target then
    // takes it by the stream's resize rule.
    BitSet value;
    fetch(
        FieldBitSet, [&](BitStream& s) { s.readBitSet(value, true); },
        [&](const FieldEntry& b) {
            if (inRange(baseline_->bitSetValues_, b.valueIndex()))
                value = baseline_->bitSetValues_[size_t(b.valueIndex())];
        });
    if (resize) {
        bits = value;
    } else {
        for (size_t i = 0; i < bits.size(); ++i) bits[i] = i < value.size() && value[i];
    }
    logBitSet(value, false);
}

bool FieldRecord::readOptionalRecord(const FieldRecord* fallbackBaseline) {
    FieldRecord* r = current();
    if (r != this) return r->readOptionalRecord(fallbackBaseline);
    bool exists = false;
    const bool present = fetch(
        FieldOptionalRecord, [&](BitStream& s) { exists = s.readBool(); },
        [&](const FieldEntry& b) { exists = b.exists(); });
    FieldRecord* child = openNested(FieldOptionalRecord, exists, fallbackBaseline);
    entries_.back().setTracked(false);
    if (exists) {
        if (present)
            child->readPresentBits();
        else
            child->nonePresent = true;
    }
    return exists;
}

int32_t FieldRecord::readRecordList() {
    FieldRecord* r = current();
    if (r != this) return r->readRecordList();
    int32_t count = 0;
    const bool present = fetch(
        FieldRecordList, [&](BitStream& s) { count = s.readInt(32); }, [&](const FieldEntry& b) { count = b.count(); });
    FieldRecord* child = openNested(FieldRecordList, false, nullptr);
    FieldEntry& e = entries_.back();
    e.setTracked(false);
    const int64_t remaining = owner_ ? owner_->remainingBits() : 0;
    if (present)
        child->readPresentBits();
    else if (child->baseline_)
        child->nonePresent = true;
    if (present && owner_) {
        // Every item has at least one field, and a field the baseline does not
        // hold costs at least one bit. Without a baseline a field equal to its
        // default is not sent at all, so a list of such items costs nothing
        // per item: a few thousand of them are allowed beyond the bits left,
        // never so many that a hostile count stalls the reader.
        constexpr int64_t kUnsentItems = 4096;
        int64_t bound = remaining;
        bound += child->baseline_ ? child->baseline_->entryCount() : kUnsentItems;
        if (count < 0 || count > BitStream::kMaxReadCount || count > bound) {
            owner_->markFailed();
            count = 0;
        }
    }
    if (count < 0) count = 0;
    e.value.ref.count = count;
    return count;
}

// ---------------------------------------------------------------------------
// Presence and writing

bool FieldRecord::entryChanged(size_t i, const FieldEntry* b, bool forceAll) {
    const FieldEntry& e = entries_[i];
    if (b && b->type != e.type) return true;
    const FieldRecord* base = baseline_;
    switch (e.type) {
        case FieldInt:
            return b ? e.value.i != b->value.i : e.value.i != 0;
        case FieldFloat:
            // A NaN always counts as changed.
            return b ? !(e.value.f == b->value.f) : !(e.value.f == 0.0f);
        case FieldDouble:
            return b ? !(e.value.d == b->value.d) : !(e.value.d == 0.0);
        case FieldBool:
            return b ? e.value.b != b->value.b : e.value.b;
        case FieldString: {
            const std::string& v = stringValues_[size_t(e.valueIndex())];
            if (!b) return !v.empty();
            return !inRange(base->stringValues_, b->valueIndex()) || v != base->stringValues_[size_t(b->valueIndex())];
        }
        case FieldStringList: {
            if (!b) return e.count() > 0;
            if (e.count() != b->count() || !inRange(base->stringValues_, b->valueIndex(), b->count())) return true;
            for (int32_t k = 0; k < e.count(); ++k)
                if (stringValues_[size_t(e.valueIndex() + k)] != base->stringValues_[size_t(b->valueIndex() + k)])
                    return true;
            return false;
        }
        case FieldIntList: {
            if (!b) return e.count() > 0;
            if (e.count() != b->count() || !inRange(base->intValues_, b->valueIndex(), b->count())) return true;
            return !std::equal(intValues_.begin() + e.valueIndex(), intValues_.begin() + e.valueIndex() + e.count(),
                               base->intValues_.begin() + b->valueIndex());
        }
        case FieldBitSet: {
            const BitSet& v = bitSetValues_[size_t(e.valueIndex())];
            if (!b) return !v.empty();
            return !inRange(base->bitSetValues_, b->valueIndex()) || v != base->bitSetValues_[size_t(b->valueIndex())];
        }
        case FieldOptionalRecord: {
            if (!b) return e.exists();
            if (e.exists() != b->exists()) return true;
            if (!e.exists()) return false;
            FieldRecord* child = nested_[size_t(e.valueIndex())];
            child->computePresentBits(forceAll);
            return child->countPresent() > 0;
        }
        case FieldRecordList: {
            if (!b) return e.count() > 0;
            FieldRecord* child = nested_[size_t(e.valueIndex())];
            child->baseline_ =
                inRange(base->nested_, b->valueIndex()) ? base->nested_[size_t(b->valueIndex())] : nullptr;
            child->computePresentBits(forceAll);
            return e.count() != b->count() || child->countPresent() > 0;
        }
        default:
            return true;
    }
}

void FieldRecord::computePresentBits(bool forceAll) {
    if (presenceComputed_) return;
    presenceComputed_ = true;
    forceAll_ = forceAll;
    const size_t count = entries_.size();
    presentBits.assign(count);
    uint64_t* words = presentBits.wordData();
    FieldEntry* entries = entries_.data();
    const size_t baselineCount = baseline_ ? baseline_->entries_.size() : 0;
    const size_t common = count < baselineCount ? count : baselineCount;
    const FieldEntry* baseEntries = baseline_ ? baseline_->entries_.data() : nullptr;
    // The mask words are built in a register, 64 fields at a time.
    for (size_t first = 0; first < common; first += 64) {
        const size_t last = common - first < 64 ? common : first + 64;
        uint64_t word = 0;
        for (size_t i = first; i < last; ++i) {
            FieldEntry& e = entries[i];
            const FieldEntry& b = baseEntries[i];
            const int32_t type = e.type;
            bool changed;
            // Plain fields against a baseline of the same type, the common
            // case: ints and bools by their 8 bytes (unused ones are zero),
            // floats and doubles by value (NaN: changed; -0 equals 0).
            // All three compared and one picked: which one follows the
            // type, and a branch on it would often guess wrong.
            if (type == b.type && type <= FieldBool) {
                const bool floatChanged = !(e.value.f == b.value.f);
                const bool doubleChanged = !(e.value.d == b.value.d);
                const bool rawChanged = e.value.raw != b.value.raw;
                changed = type == FieldFloat ? floatChanged : type == FieldDouble ? doubleChanged : rawChanged;
            } else if (type == FieldOptionalRecord && b.type == FieldOptionalRecord && !e.exists() && !b.exists()) {
                // An empty slot that was empty: nothing to open.
                changed = false;
            } else {
                changed = entryChanged(i, &b, forceAll);
            }
            bool present = changed || forceAll;
            if (e.tracked()) {
                // Resent until the peer has acknowledged the message that
                // carried the change.
                const int32_t sent = changed ? stamp : b.stamp;
                e.stamp = sent;
                present = present || sent > ackStamp;
            }
            word |= uint64_t(present) << (i - first);
        }
        words[first >> 6] = word;
    }
    if (baseline_) {
        // Fields beyond the baseline are always sent.
        for (size_t i = common; i < count; ++i) {
            words[i >> 6] |= uint64_t(1) << (i & 63);
            entries[i].stamp = stamp;
        }
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        FieldEntry& e = entries[i];
        const bool changed = entryChanged(i, nullptr, forceAll);
        if (e.tracked() && changed) e.stamp = stamp;
        if (changed || forceAll) words[i >> 6] |= uint64_t(1) << (i & 63);
    }
}

int32_t FieldRecord::countPresent() const {
    if (nonePresent) return 0;
    return int32_t(presentBits.count());
}

namespace {
// The range tree of lo..hi in preorder, its bits gathered 64 at a time in a
// register and then written; `any` says whether a range holds a present
// field. A range with nothing present is one 0 bit and no children.
template <typename Any>
void writeTree(BitStream& stream, int32_t lo, int32_t hi, const Any& any) {
    uint64_t bits = 0;
    int32_t count = 0;
    auto flush = [&stream, &bits, &count] {
        if (stream.isBitPacked()) {
            if (count > 32) {
                stream.writeBits(uint32_t(bits), 32);
                stream.writeBits(uint32_t(bits >> 32), count - 32);
            } else if (count > 0) {
                stream.writeBits(uint32_t(bits), count);
            }
        } else {
            for (int32_t i = 0; i < count; ++i) stream.writeBool((bits >> i) & 1u);
        }
        bits = 0;
        count = 0;
    };
    if (lo > hi) {
        count = 1;  // the empty record: a single 0
        flush();
        return;
    }
    // Right halves wait on the stack while the left ones go first; each
    // waiting range is at most half of its parent, so 64 places suffice.
    int32_t stackLo[64], stackHi[64];
    int32_t depth = 0;
    stackLo[0] = lo;
    stackHi[0] = hi;
    depth = 1;
    while (depth > 0) {
        --depth;
        int32_t a = stackLo[depth], b = stackHi[depth];
        for (;;) {
            const bool set = any(a, b);
            bits |= uint64_t(set) << count;
            if (++count == 64) flush();
            if (!set || a == b) break;
            const int32_t mid = a + (b - a) / 2;
            stackLo[depth] = mid + 1;
            stackHi[depth] = b;
            ++depth;
            b = mid;
        }
    }
    flush();
}

// The range trees of records of up to 64 fields, one per field count, as
// their nodes in preorder: the node's range as a mask, and where the walk goes
// on when the range holds nothing (past its subtree). A walk is then a mask
// test per node, with no stack.
struct SmallTrees {
    static constexpr int32_t kMaxFields = 64;
    uint64_t range[kMaxFields * kMaxFields];  // the tree of n fields starts at (n-1)^2
    uint64_t leaf[kMaxFields * kMaxFields];   // the range of a leaf, else 0
    uint8_t skip[kMaxFields * kMaxFields];    // within its tree

    static const SmallTrees& get() {
        static const SmallTrees* trees = [] {
            auto* t = new SmallTrees();
            for (int32_t n = 1; n <= kMaxFields; ++n) {
                int32_t first = (n - 1) * (n - 1), next = 0;
                t->add(first, next, 0, n - 1);
            }
            return t;
        }();
        return *trees;
    }

private:
    void add(int32_t first, int32_t& next, int32_t lo, int32_t hi) {
        const int32_t at = next++;
        range[first + at] = (~uint64_t(0) >> (63 - (hi - lo))) << lo;
        leaf[first + at] = lo == hi ? range[first + at] : 0;
        if (lo != hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            add(first, next, lo, mid);
            add(first, next, mid + 1, hi);
        }
        skip[first + at] = uint8_t(next);
    }
};

// The bits of every range tree of up to 10 fields for every mask of its
// fields, in preorder: a writer walks only the nodes above these chunks and
// copies the rest (a node-by-node walk mispredicts a branch at every node).
struct TreeChunks {
    static constexpr int32_t kMaxSize = 10;
    struct Chunk {
        uint32_t bits : 24;  // at most 19 nodes
        uint32_t length : 8;
    };
    Chunk* chunk[kMaxSize + 1];  // per size, indexed by the mask of its fields
    Chunk store[(2 << kMaxSize) - 2];

    static const TreeChunks& get() {
        static const TreeChunks* chunks = [] {
            auto* t = new TreeChunks();
            Chunk* next = t->store;
            for (int32_t size = 1; size <= kMaxSize; ++size) {
                t->chunk[size] = next;
                for (uint32_t mask = 0; mask < (1u << size); ++mask) {
                    uint32_t bits = 0;
                    int32_t count = 0;
                    walk(mask, 0, size - 1, bits, count);
                    next->bits = bits;
                    next->length = uint32_t(count);
                    ++next;
                }
            }
            return t;
        }();
        return *chunks;
    }

private:
    static void walk(uint32_t mask, int32_t lo, int32_t hi, uint32_t& bits, int32_t& count) {
        const bool set = ((mask >> lo) & ((2u << (hi - lo)) - 1)) != 0;
        bits |= uint32_t(set) << count++;
        if (!set || lo == hi) return;
        const int32_t mid = lo + (hi - lo) / 2;
        walk(mask, lo, mid, bits, count);
        walk(mask, mid + 1, hi, bits, count);
    }
};

// Up to 127 tree bits gathered in two words.
struct TreeBits {
    uint64_t word[2] = {0, 0};
    int32_t count = 0;
    void put(uint64_t value, int32_t length) {
        const int32_t at = count >> 6, offset = count & 63;
        word[at] |= value << offset;
        if (offset + length > 64) word[at + 1] |= value >> (64 - offset);
        count += length;
    }
};

void gatherTree(const TreeChunks& chunks, uint64_t present, int32_t lo, int32_t size, TreeBits& out) {
    if (size <= TreeChunks::kMaxSize) {
        const uint32_t mask = uint32_t(present >> lo) & ((1u << size) - 1);
        const TreeChunks::Chunk c = chunks.chunk[size][mask];
        out.put(c.bits, int32_t(c.length));
        return;
    }
    const bool set = ((present >> lo) & (~uint64_t(0) >> (64 - size))) != 0;
    out.put(uint64_t(set), 1);
    if (!set) return;
    const int32_t left = (size + 1) / 2;
    gatherTree(chunks, present, lo, left, out);
    gatherTree(chunks, present, lo + left, size - left, out);
}

// The same into a gatherer of bits (`put(value, n)`, n up to 32).
template <typename Out>
void putTree(Out& out, const TreeChunks& chunks, uint64_t present, int32_t lo, int32_t size) {
    if (size <= TreeChunks::kMaxSize) {
        const uint32_t mask = uint32_t(present >> lo) & ((1u << size) - 1);
        const TreeChunks::Chunk c = chunks.chunk[size][mask];
        out.put(c.bits, int32_t(c.length));
        return;
    }
    const uint64_t range = (present >> lo) & (~uint64_t(0) >> (64 - size));
    const int32_t left = (size + 1) / 2;
    if (range == 0) {
        out.put(0, 1);
    } else if (size <= 2 * TreeChunks::kMaxSize) {
        // Both halves are chunks: the node's 1 and its left half in one go.
        const TreeChunks::Chunk a = chunks.chunk[left][uint32_t(range) & ((1u << left) - 1)];
        const TreeChunks::Chunk b = chunks.chunk[size - left][uint32_t(range >> left)];
        out.put(uint32_t(a.bits) << 1 | 1u, int32_t(a.length) + 1);
        out.put(b.bits, int32_t(b.length));
    } else {
        out.put(1, 1);
        putTree(out, chunks, present, lo, left);
        putTree(out, chunks, present, lo + left, size - left);
    }
}

// The range tree of a record of 1..64 fields whose present fields are `word`.
void writeSmallTree(BitStream& stream, int32_t n, uint64_t word) {
    TreeBits tree;
    gatherTree(TreeChunks::get(), word, 0, n, tree);
    const int32_t count = tree.count;
    const uint64_t* bits = tree.word;
    if (!stream.isBitPacked()) {
        for (int32_t i = 0; i < count; ++i) stream.writeBool((bits[i >> 6] >> (i & 63)) & 1u);
        return;
    }
    for (int32_t i = 0; i < count; i += 32)
        stream.writeBits(uint32_t(bits[i >> 6] >> (i & 63)), count - i < 32 ? count - i : 32);
}

// Reads the range tree of 0..n-1 (n > 0) into `present`, in the order it was
// written, from up to 64 peeked bits at a time; the cursor then moves on by
// the bits used. A stream that runs out reads 0 and fails.
void readTree(BitStream& stream, int32_t n, FieldMask& present) {
    uint64_t bits = 0;
    int32_t available = 0, used = 0;
    auto next = [&]() -> bool {
        if (used == available) {
            stream.skipBits(used);
            used = 0;
            bits = stream.peekBits(available);
            if (available == 0) return stream.readBits(1) != 0;
        }
        return (bits >> used++) & 1u;
    };
    if (n <= SmallTrees::kMaxFields) {
        const SmallTrees& trees = SmallTrees::get();
        const int32_t first = (n - 1) * (n - 1), nodes = 2 * n - 1;
        const uint64_t* leaf = trees.leaf + first;
        const uint8_t* skip = trees.skip + first;
        uint64_t word = 0;
        for (int32_t i = 0; i < nodes;) {
            uint64_t set;
            if (used < available) {
                set = bits & 1u;
                bits >>= 1;
                ++used;
            } else {
                set = next();
                bits >>= 1;
            }
            word |= leaf[i] & (uint64_t(0) - set);
            i = set ? i + 1 : skip[i];
        }
        stream.skipBits(used);
        present.wordData()[0] = word;
        return;
    }
    int32_t stackLo[64], stackHi[64];
    stackLo[0] = 0;
    stackHi[0] = n - 1;
    int32_t depth = 1;
    while (depth > 0) {
        --depth;
        int32_t a = stackLo[depth], b = stackHi[depth];
        for (;;) {
            if (!next()) break;
            if (a == b) {
                present.set(size_t(a));
                break;
            }
            const int32_t mid = a + (b - a) / 2;
            stackLo[depth] = mid + 1;
            stackHi[depth] = b;
            ++depth;
            b = mid;
        }
    }
    stream.skipBits(used);
}
}  // namespace

void FieldRecord::writePresentTree(int32_t lo, int32_t hi) {
    const std::vector<uint64_t>& words = presentBits.words();
    if (lo == 0 && hi >= 0 && hi < SmallTrees::kMaxFields) {
        writeSmallTree(*owner_, hi + 1, words.empty() ? 0 : words[0]);
        return;
    }
    auto any = [this](int32_t a, int32_t b) { return presentBits.anyIn(size_t(a), size_t(b)); };
    writeTree(*owner_, lo, hi, any);
}

void FieldRecord::writePresentBits() {
    if (!owner_) return;
    PauseRecording pause(owner_);
    if (baseline_ && treeAllowed && treeCoding) {
        // The empty record is the range 0..-1: a single 0.
        writePresentTree(0, int32_t(entries_.size()) - 1);
        return;
    }
    if (countPresent() == 0) {
        owner_->writeBool(false);
        return;
    }
    owner_->writeBool(true);
    const size_t n = presentBits.size();
    if (owner_->isBitPacked()) {
        // The bit set form: the count, then the bits 32 at a time, bit 0 first.
        owner_->writeCount(int32_t(n));
        const std::vector<uint64_t>& words = presentBits.words();
        for (size_t i = 0; i < n; i += 32) {
            int32_t chunk = int32_t(n - i < 32 ? n - i : 32);
            owner_->writeBits(uint32_t(words[i >> 6] >> (i & 63)), chunk);
        }
        return;
    }
    BitSet bits(n, false);
    for (size_t i = 0; i < n; ++i) bits[i] = presentBits.test(i);
    owner_->writeBitSet(bits);
}

template <typename Node>
void FieldRecord::readPresentRange(int32_t lo, int32_t hi, Node& node) {
    // Only the left half recurses, and it halves each time: the depth stays
    // below 32 whatever the stream holds.
    if (!node()) return;
    while (lo != hi) {
        int32_t mid = lo + (hi - lo) / 2;
        readPresentRange(lo, mid, node);
        lo = mid + 1;
        if (!node()) return;
    }
    presentBits.set(size_t(lo));
}

void FieldRecord::readPresentBits() {
    if (!owner_) return;
    PauseRecording pause(owner_);
    presentBits.clear();
    nonePresent = false;
    if (baseline_ && treeAllowed && treeCoding) {
        int32_t n = baseline_->entryCount();
        presentBits.assign(size_t(n));
        if (n == 0) {
            owner_->readBool();
            return;
        }
        if (owner_->isBitPacked()) {
            readTree(*owner_, n, presentBits);
        } else {
            auto node = [this] { return owner_->readBoolPlain(); };
            readPresentRange(0, n - 1, node);
        }
        return;
    }
    if (owner_->readBool()) {
        BitSet bits;
        owner_->readBitSet(bits, true);
        presentBits.assign(bits.size());
        for (size_t i = 0; i < bits.size(); ++i)
            if (bits[i]) presentBits.set(i);
    } else {
        nonePresent = true;
    }
}

void FieldRecord::writeEntry(const FieldEntry& e, bool forceAll) {
    BitStream& s = *owner_;
    size_t v = size_t(e.valueIndex());
    switch (e.type) {
        case FieldInt:
            if (e.isSigned())
                s.writeIntPlain(e.bits, e.value.i);
            else
                s.writeUIntPlain(e.bits, uint32_t(e.value.i));
            break;
        case FieldFloat:
            s.writeFloatPlain(e.value.f);
            break;
        case FieldDouble:
            s.writeDouble(e.value.d);
            break;
        case FieldBool:
            s.writeBoolPlain(e.value.b);
            break;
        case FieldString:
            s.writeString(stringValues_[v]);
            break;
        case FieldStringList:
            s.writeCount(e.count());
            for (int32_t k = 0; k < e.count(); ++k) s.writeString(stringValues_[v + size_t(k)]);
            break;
        case FieldIntList:
            s.writeCount(e.count());
            for (int32_t k = 0; k < e.count(); ++k) s.writeInt(32, intValues_[v + size_t(k)]);
            break;
        case FieldBitSet:
            s.writeBitSet(bitSetValues_[v]);
            break;
        case FieldOptionalRecord:
            s.writeBool(e.exists());
            if (e.exists()) nested_[v]->write(forceAll);
            break;
        case FieldRecordList:
            s.writeInt(32, e.count());
            nested_[v]->write(forceAll);
            break;
        default:
            break;
    }
}

// Bits on their way to a bit-packed stream with room made for them, gathered
// in a register and handed over 32 at a time: the stream gets the same bits
// as from one write per value.
class FieldRecord::PackedBits {
public:
    explicit PackedBits(BitStream& stream) : stream_(stream) {}
    PackedBits(const PackedBits&) = delete;
    PackedBits& operator=(const PackedBits&) = delete;
    // The low n bits of value, n 0..32.
    void put(uint32_t value, int32_t n) {
        const uint64_t v = n >= 32 ? value : value & ((1u << n) - 1u);
        bits_ |= v << count_;
        count_ += n;
        if (count_ >= 32) {
            stream_.writeBitsInRoom(bits_ & 0xFFFFFFFFu, 32);
            bits_ >>= 32;
            count_ -= 32;
        }
    }
    // The 32-bit forms: 1 + 16 bits when `small`, else 0 + 32 bits.
    void putWide(uint32_t value, bool small) {
        if (small) {
            put((value & 0xFFFFu) << 1 | 1u, 17);
        } else {
            put(0, 1);
            put(value, 32);
        }
    }
    void flush() {
        if (count_ > 0) stream_.writeBitsInRoom(bits_, count_);
        bits_ = 0;
        count_ = 0;
    }

private:
    BitStream& stream_;
    uint64_t bits_ = 0;
    int32_t count_ = 0;  // below 32 between puts
};

void FieldRecord::writePacked() {
    // Presence and the plain fields in the stream's bit-packed forms (see
    // BitStream.h); the others through writeEntry, after the bits gathered
    // so far. Room for the presence (a tree takes at most 2 bits a field, the
    // other form a bool, a count and a bit a field), the widest forms of the
    // fields and the eight bytes a write touches is made at once, and what is
    // left over given back.
    BitStream& s = *owner_;
    const size_t count = entries_.size();
    const size_t widest = 64 * (nonePresent ? 0 : presentBits.count()) + 64;
    const size_t sizeBefore = s.makeRoom(2 * count + 64 + widest);
    PackedBits out(s);
    const std::vector<uint64_t>& words = presentBits.words();
    if (baseline_ && treeAllowed && treeCoding && count <= size_t(SmallTrees::kMaxFields)) {
        if (count == 0)
            out.put(0, 1);  // the empty record: a single 0
        else
            putTree(out, TreeChunks::get(), words.empty() ? 0 : words[0], 0, int32_t(count));
    } else {
        writePresentBits();
    }
    if (nonePresent) {
        out.flush();
        s.dropRoom(sizeBefore);
        return;
    }
    for (size_t w = 0; w < words.size(); ++w) {
        for (uint64_t bits = words[w]; bits; bits &= bits - 1) {
            const size_t i = (w << 6) + size_t(std::countr_zero(bits));
            if (i >= count) break;
            const FieldEntry& e = entries_[i];
            switch (e.type) {
                case FieldInt: {
                    const int32_t v = e.value.i;
                    if (e.bits < 32)
                        out.put(uint32_t(v), e.bits);
                    else if (e.isSigned())
                        out.putWide(uint32_t(v), v >= -32768 && v <= 32767);
                    else
                        out.putWide(uint32_t(v), uint32_t(v) < 65536u);
                    break;
                }
                case FieldFloat: {
                    // Integral values in the 16-bit range take the short form;
                    // NaN and infinities fail the range test.
                    const float f = e.value.f;
                    if (f >= -32768.0f && f <= 32767.0f && float(int32_t(f)) == f)
                        out.putWide(uint32_t(int32_t(f)), true);
                    else
                        out.putWide(std::bit_cast<uint32_t>(f), false);
                    break;
                }
                case FieldBool:
                    out.put(e.value.b ? 1u : 0u, 1);
                    break;
                case FieldDouble: {
                    const uint64_t d = std::bit_cast<uint64_t>(e.value.d);
                    out.put(uint32_t(d), 32);
                    out.put(uint32_t(d >> 32), 32);
                    break;
                }
                default:
                    // Strings, lists and nested records write as the stream
                    // grows them.
                    out.flush();
                    s.dropRoom(sizeBefore);
                    writeEntry(e, forceAll_);
                    s.makeRoom(widest);
                    break;
            }
        }
    }
    out.flush();
    s.dropRoom(sizeBefore);
}

void FieldRecord::write(bool forceAll) {
    if (!owner_) return;
    computePresentBits(forceAll);
    PauseRecording pause(owner_);
    if (owner_->isBitPacked()) {
        writePacked();
        return;
    }
    writePresentBits();
    if (nonePresent) return;
    // Only the present fields, straight from the mask's words.
    const std::vector<uint64_t>& words = presentBits.words();
    for (size_t w = 0; w < words.size(); ++w) {
        for (uint64_t bits = words[w]; bits; bits &= bits - 1) {
            size_t i = (w << 6) + size_t(std::countr_zero(bits));
            if (i >= entries_.size()) return;
            writeEntry(entries_[i], forceAll_);
        }
    }
}

// ---------------------------------------------------------------------------
// Inspection

int32_t FieldRecord::intAt(int32_t n) const {
    if (n < 0 || size_t(n) >= entries_.size() || entries_[size_t(n)].type != FieldInt) return 0;
    return entries_[size_t(n)].value.i;
}

float FieldRecord::floatAt(int32_t n) const {
    if (n < 0 || size_t(n) >= entries_.size() || entries_[size_t(n)].type != FieldFloat) return 0.0f;
    return entries_[size_t(n)].value.f;
}

double FieldRecord::doubleAt(int32_t n) const {
    if (n < 0 || size_t(n) >= entries_.size() || entries_[size_t(n)].type != FieldDouble) return 0.0;
    return entries_[size_t(n)].value.d;
}

bool FieldRecord::boolAt(int32_t n) const {
    if (n < 0 || size_t(n) >= entries_.size() || entries_[size_t(n)].type != FieldBool) return false;
    return entries_[size_t(n)].value.b;
}

std::string FieldRecord::stringAt(int32_t n) const {
    if (n < 0 || size_t(n) >= entries_.size() || entries_[size_t(n)].type != FieldString) return std::string();
    int32_t v = entries_[size_t(n)].valueIndex();
    return inRange(stringValues_, v) ? stringValues_[size_t(v)] : std::string();
}
