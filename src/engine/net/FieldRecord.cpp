#include "engine/net/FieldRecord.h"

#include <algorithm>
#include <bit>

FieldRecordPool* gFieldRecordPool = nullptr;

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
    return first >= 0 && count >= 0 && int64_t(first) + count <= int64_t(values.size());
}

bool inRange(const BitSet& values, int32_t first) { return first >= 0 && size_t(first) < values.size(); }
}  // namespace

FieldRecordPool::~FieldRecordPool() {
    while (!free_.empty()) {
        FieldRecord* r = free_.front();
        free_.pop_front();
        delete r;
    }
}

void deleteFieldRecord(FieldRecord* record) { delete record; }

FieldRecord::~FieldRecord() { clear(); }

FieldRecord* FieldRecord::acquire() {
    FieldRecord* r;
    if (gFieldRecordPool && !gFieldRecordPool->free_.empty()) {
        r = gFieldRecordPool->free_.front();
        gFieldRecordPool->free_.pop_front();
    } else {
        r = new FieldRecord();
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
        delete record;
        return;
    }
    gFieldRecordPool->free_.push_back(record);
    record->clear();
}

void FieldRecord::clear() {
    entries_.clear();
    presentBits.clear();
    intValues_.clear();
    floatValues_.clear();
    doubleValues_.clear();
    boolValues_.clear();
    stringValues_.clear();
    bitSetValues_.clear();
    for (FieldRecord* child : nested_) recycle(child);
    nested_.clear();
    openChild_ = nullptr;
    nonePresent = false;
    baseline_ = nullptr;
    treeAllowed = true;
    presenceComputed_ = false;
    forceAll_ = false;
}

void FieldRecord::reserveLike(const FieldRecord& other) {
    entries_.reserve(other.entries_.size());
    intValues_.reserve(other.intValues_.size());
    floatValues_.reserve(other.floatValues_.size());
    doubleValues_.reserve(other.doubleValues_.size());
    boolValues_.reserve(other.boolValues_.size());
    stringValues_.reserve(other.stringValues_.size());
    bitSetValues_.reserve(other.bitSetValues_.size());
    nested_.reserve(other.nested_.size());
    presentBits.reserve(other.entries_.size());
}

void FieldRecord::setOwnerAll(BitStream* stream) {
    owner_ = stream;
    for (FieldRecord* child : nested_) child->setOwnerAll(stream);
}

FieldRecord* FieldRecord::deepest() {
    FieldRecord* r = this;
    while (r->openChild_) r = r->openChild_;
    return r;
}

const FieldEntry* FieldRecord::baselineEntry(size_t n, int32_t type) const {
    if (!baseline_ || n >= baseline_->entries_.size()) return nullptr;
    const FieldEntry* e = &baseline_->entries_[n];
    return e->type == type ? e : nullptr;
}

FieldEntry& FieldRecord::append(int32_t type, int32_t valueIndex, int32_t bits, bool isSigned, bool tracked) {
    FieldEntry& e = entries_.emplace_back();
    e.type = type;
    e.valueIndex = valueIndex;
    e.bits = bits;
    e.isSigned = isSigned;
    e.tracked = tracked;
    return e;
}

// ---------------------------------------------------------------------------
// Logging

void FieldRecord::logInt(int32_t value, int32_t bits, bool isSigned, bool tracked) {
    FieldRecord* r = deepest();
    r->append(FieldInt, int32_t(r->intValues_.size()), bits, isSigned, tracked);
    r->intValues_.push_back(value);
}

void FieldRecord::logFloat(float value, bool tracked) {
    FieldRecord* r = deepest();
    r->append(FieldFloat, int32_t(r->floatValues_.size()), 32, true, tracked);
    r->floatValues_.push_back(value);
}

void FieldRecord::logDouble(double value) {
    FieldRecord* r = deepest();
    r->append(FieldDouble, int32_t(r->doubleValues_.size()), 64, true, false);
    r->doubleValues_.push_back(value);
}

void FieldRecord::logBool(bool value, bool tracked) {
    FieldRecord* r = deepest();
    r->append(FieldBool, int32_t(r->boolValues_.size()), 1, false, tracked);
    r->boolValues_.push_back(value);
}

void FieldRecord::logString(const std::string& text, bool tracked) {
    FieldRecord* r = deepest();
    r->append(FieldString, int32_t(r->stringValues_.size()), 0, false, tracked);
    r->stringValues_.push_back(text);
}

void FieldRecord::logStringList(const std::vector<std::string>& list, bool tracked) {
    FieldRecord* r = deepest();
    FieldEntry& e = r->append(FieldStringList, int32_t(r->stringValues_.size()), 0, false, tracked);
    e.count = int32_t(list.size());
    r->stringValues_.insert(r->stringValues_.end(), list.begin(), list.end());
}

void FieldRecord::logIntList(const std::vector<int32_t>& list, bool tracked) {
    FieldRecord* r = deepest();
    FieldEntry& e = r->append(FieldIntList, int32_t(r->intValues_.size()), 32, true, tracked);
    e.count = int32_t(list.size());
    r->intValues_.insert(r->intValues_.end(), list.begin(), list.end());
}

void FieldRecord::logBitSet(const BitSet& bits, bool tracked) {
    FieldRecord* r = deepest();
    r->append(FieldBitSet, int32_t(r->bitSetValues_.size()), 0, false, tracked);
    r->bitSetValues_.push_back(bits);
}

FieldRecord* FieldRecord::openNested(int32_t type, bool exists, const FieldRecord* fallbackBaseline) {
    size_t n = entries_.size();
    FieldEntry& e = append(type, int32_t(nested_.size()), 0, false, true);
    e.exists = exists;

    const FieldRecord* childBaseline = nullptr;
    const FieldEntry* b = baselineEntry(n, type);
    if (type == FieldOptionalRecord) {
        if (b && b->exists && inRange(baseline_->nested_, b->valueIndex))
            childBaseline = baseline_->nested_[size_t(b->valueIndex)];
        else
            childBaseline = fallbackBaseline;
    } else if (b && inRange(baseline_->nested_, b->valueIndex)) {
        childBaseline = baseline_->nested_[size_t(b->valueIndex)];
    }

    FieldRecord* child = acquire();
    child->owner_ = owner_;
    child->baseline_ = childBaseline;
    child->treeAllowed = type == FieldOptionalRecord;
    child->stamp = stamp;
    child->ackStamp = ackStamp;
    nested_.push_back(child);
    openChild_ = child;
    return child;
}

void FieldRecord::beginOptionalRecord(bool exists, const FieldRecord* fallbackBaseline) {
    deepest()->openNested(FieldOptionalRecord, exists, fallbackBaseline);
}

void FieldRecord::beginRecordList(int32_t count) {
    FieldRecord* r = deepest();
    r->openNested(FieldRecordList, false, nullptr);
    r->entries_.back().count = count < 0 ? 0 : count;
}

void FieldRecord::endNested() {
    if (!openChild_) return;
    FieldRecord* parent = this;
    while (parent->openChild_->openChild_) parent = parent->openChild_;
    parent->openChild_ = nullptr;
}

// ---------------------------------------------------------------------------
// Reading

int32_t FieldRecord::readInt(int32_t bits, bool isSigned) {
    FieldRecord* r = deepest();
    if (r != this) return r->readInt(bits, isSigned);
    size_t n = entries_.size();
    int32_t value = 0;
    if (isPresent(int32_t(n))) {
        if (owner_) {
            PauseRecording pause(owner_);
            value = isSigned ? owner_->readInt(bits) : int32_t(owner_->readUInt(bits));
        }
    } else if (const FieldEntry* b = baselineEntry(n, FieldInt)) {
        if (inRange(baseline_->intValues_, b->valueIndex)) value = baseline_->intValues_[size_t(b->valueIndex)];
    }
    logInt(value, bits, isSigned, false);
    return value;
}

float FieldRecord::readFloat() {
    FieldRecord* r = deepest();
    if (r != this) return r->readFloat();
    size_t n = entries_.size();
    float value = 0.0f;
    if (isPresent(int32_t(n))) {
        if (owner_) {
            PauseRecording pause(owner_);
            value = owner_->readFloat();
        }
    } else if (const FieldEntry* b = baselineEntry(n, FieldFloat)) {
        if (inRange(baseline_->floatValues_, b->valueIndex)) value = baseline_->floatValues_[size_t(b->valueIndex)];
    }
    logFloat(value, false);
    return value;
}

double FieldRecord::readDouble() {
    FieldRecord* r = deepest();
    if (r != this) return r->readDouble();
    size_t n = entries_.size();
    double value = 0.0;
    if (isPresent(int32_t(n))) {
        if (owner_) {
            PauseRecording pause(owner_);
            value = owner_->readDouble();
        }
    } else if (const FieldEntry* b = baselineEntry(n, FieldDouble)) {
        if (inRange(baseline_->doubleValues_, b->valueIndex)) value = baseline_->doubleValues_[size_t(b->valueIndex)];
    }
    logDouble(value);
    return value;
}

bool FieldRecord::readBool() {
    FieldRecord* r = deepest();
    if (r != this) return r->readBool();
    size_t n = entries_.size();
    bool value = false;
    if (isPresent(int32_t(n))) {
        if (owner_) {
            PauseRecording pause(owner_);
            value = owner_->readBool();
        }
    } else if (const FieldEntry* b = baselineEntry(n, FieldBool)) {
        if (inRange(baseline_->boolValues_, b->valueIndex)) value = baseline_->boolValues_[size_t(b->valueIndex)];
    }
    logBool(value, false);
    return value;
}

std::string FieldRecord::readString() {
    FieldRecord* r = deepest();
    if (r != this) return r->readString();
    size_t n = entries_.size();
    std::string value;
    if (isPresent(int32_t(n))) {
        if (owner_) {
            PauseRecording pause(owner_);
            owner_->readString(value);
        }
    } else if (const FieldEntry* b = baselineEntry(n, FieldString)) {
        if (inRange(baseline_->stringValues_, b->valueIndex)) value = baseline_->stringValues_[size_t(b->valueIndex)];
    }
    logString(value, false);
    return value;
}

void FieldRecord::readStringList(std::vector<std::string>& list) {
    FieldRecord* r = deepest();
    if (r != this) return r->readStringList(list);
    size_t n = entries_.size();
    list.clear();
    if (isPresent(int32_t(n))) {
        if (owner_) {
            PauseRecording pause(owner_);
            owner_->readStringList(list);
        }
    } else if (const FieldEntry* b = baselineEntry(n, FieldStringList)) {
        if (inRange(baseline_->stringValues_, b->valueIndex, b->count)) {
            auto first = baseline_->stringValues_.begin() + b->valueIndex;
            list.assign(first, first + b->count);
        }
    }
    logStringList(list, false);
}

void FieldRecord::readIntList(std::vector<int32_t>& list) {
    FieldRecord* r = deepest();
    if (r != this) return r->readIntList(list);
    size_t n = entries_.size();
    list.clear();
    if (isPresent(int32_t(n))) {
        if (owner_) {
            PauseRecording pause(owner_);
            owner_->readIntList(list);
        }
    } else if (const FieldEntry* b = baselineEntry(n, FieldIntList)) {
        if (inRange(baseline_->intValues_, b->valueIndex, b->count)) {
            auto first = baseline_->intValues_.begin() + b->valueIndex;
            list.assign(first, first + b->count);
        }
    }
    logIntList(list, false);
}

void FieldRecord::readBitSet(BitSet& bits, bool resize) {
    FieldRecord* r = deepest();
    if (r != this) return r->readBitSet(bits, resize);
    size_t n = entries_.size();
    // The exact value sent (or kept) is what the record logs; the target then
    // takes it by the stream's resize rule.
    BitSet value;
    if (isPresent(int32_t(n))) {
        if (owner_) {
            PauseRecording pause(owner_);
            owner_->readBitSet(value, true);
        }
    } else if (const FieldEntry* b = baselineEntry(n, FieldBitSet)) {
        if (inRange(baseline_->bitSetValues_, b->valueIndex)) value = baseline_->bitSetValues_[size_t(b->valueIndex)];
    }
    if (resize) {
        bits = value;
    } else {
        for (size_t i = 0; i < bits.size(); ++i) bits[i] = i < value.size() && value[i];
    }
    logBitSet(value, false);
}

bool FieldRecord::readOptionalRecord(const FieldRecord* fallbackBaseline) {
    FieldRecord* r = deepest();
    if (r != this) return r->readOptionalRecord(fallbackBaseline);
    size_t n = entries_.size();
    bool present = isPresent(int32_t(n));
    bool exists = false;
    if (present) {
        if (owner_) {
            PauseRecording pause(owner_);
            exists = owner_->readBool();
        }
    } else if (const FieldEntry* b = baselineEntry(n, FieldOptionalRecord)) {
        exists = b->exists;
    }
    FieldRecord* child = openNested(FieldOptionalRecord, exists, fallbackBaseline);
    entries_.back().tracked = false;
    if (exists) {
        if (present)
            child->readPresentBits();
        else
            child->nonePresent = true;
    }
    return exists;
}

int32_t FieldRecord::readRecordList() {
    FieldRecord* r = deepest();
    if (r != this) return r->readRecordList();
    size_t n = entries_.size();
    bool present = isPresent(int32_t(n));
    int32_t count = 0;
    if (present) {
        if (owner_) {
            PauseRecording pause(owner_);
            count = owner_->readInt(32);
        }
    } else if (const FieldEntry* b = baselineEntry(n, FieldRecordList)) {
        count = b->count;
    }
    FieldRecord* child = openNested(FieldRecordList, false, nullptr);
    FieldEntry& e = entries_.back();
    e.tracked = false;
    if (present && owner_) {
        // Every item has at least one field, and a field the baseline does not
        // hold costs at least one bit: a larger count cannot be genuine.
        int64_t bound = owner_->remainingBits();
        if (child->baseline_) bound += child->baseline_->entryCount();
        if (count < 0 || count > BitStream::kMaxReadCount || count > bound) {
            owner_->markFailed();
            count = 0;
        }
    }
    if (count < 0) count = 0;
    e.count = count;
    if (present)
        child->readPresentBits();
    else if (child->baseline_)
        child->nonePresent = true;
    return count;
}

// ---------------------------------------------------------------------------
// Presence and writing

bool FieldRecord::entryChanged(size_t i, const FieldEntry* b, bool forceAll) {
    const FieldEntry& e = entries_[i];
    if (b && b->type != e.type) return true;
    const FieldRecord* base = baseline_;
    switch (e.type) {
        case FieldInt: {
            int32_t v = intValues_[size_t(e.valueIndex)];
            if (!b) return v != 0;
            return !inRange(base->intValues_, b->valueIndex) || v != base->intValues_[size_t(b->valueIndex)];
        }
        case FieldFloat: {
            float v = floatValues_[size_t(e.valueIndex)];
            if (!b) return !(v == 0.0f);
            return !inRange(base->floatValues_, b->valueIndex) || !(v == base->floatValues_[size_t(b->valueIndex)]);
        }
        case FieldDouble: {
            double v = doubleValues_[size_t(e.valueIndex)];
            if (!b) return !(v == 0.0);
            return !inRange(base->doubleValues_, b->valueIndex) || !(v == base->doubleValues_[size_t(b->valueIndex)]);
        }
        case FieldBool: {
            bool v = boolValues_[size_t(e.valueIndex)];
            if (!b) return v;
            return !inRange(base->boolValues_, b->valueIndex) || v != base->boolValues_[size_t(b->valueIndex)];
        }
        case FieldString: {
            const std::string& v = stringValues_[size_t(e.valueIndex)];
            if (!b) return !v.empty();
            return !inRange(base->stringValues_, b->valueIndex) || v != base->stringValues_[size_t(b->valueIndex)];
        }
        case FieldStringList: {
            if (!b) return e.count > 0;
            if (e.count != b->count || !inRange(base->stringValues_, b->valueIndex, b->count)) return true;
            for (int32_t k = 0; k < e.count; ++k)
                if (stringValues_[size_t(e.valueIndex + k)] != base->stringValues_[size_t(b->valueIndex + k)])
                    return true;
            return false;
        }
        case FieldIntList: {
            if (!b) return e.count > 0;
            if (e.count != b->count || !inRange(base->intValues_, b->valueIndex, b->count)) return true;
            return !std::equal(intValues_.begin() + e.valueIndex, intValues_.begin() + e.valueIndex + e.count,
                               base->intValues_.begin() + b->valueIndex);
        }
        case FieldBitSet: {
            const BitSet& v = bitSetValues_[size_t(e.valueIndex)];
            if (!b) return !v.empty();
            return !inRange(base->bitSetValues_, b->valueIndex) || v != base->bitSetValues_[size_t(b->valueIndex)];
        }
        case FieldOptionalRecord: {
            if (!b) return e.exists;
            if (e.exists != b->exists) return true;
            if (!e.exists) return false;
            FieldRecord* child = nested_[size_t(e.valueIndex)];
            child->computePresentBits(forceAll);
            return child->countPresent() > 0;
        }
        case FieldRecordList: {
            if (!b) return e.count > 0;
            FieldRecord* child = nested_[size_t(e.valueIndex)];
            child->baseline_ = inRange(base->nested_, b->valueIndex) ? base->nested_[size_t(b->valueIndex)] : nullptr;
            child->computePresentBits(forceAll);
            return e.count != b->count || child->countPresent() > 0;
        }
        default:
            return true;
    }
}

void FieldRecord::computePresentBits(bool forceAll) {
    if (presenceComputed_) return;
    presenceComputed_ = true;
    forceAll_ = forceAll;
    size_t count = entries_.size();
    presentBits.assign(count, false);
    size_t baselineCount = baseline_ ? baseline_->entries_.size() : 0;
    for (size_t i = 0; i < count; ++i) {
        FieldEntry& e = entries_[i];
        if (baseline_ && baselineCount <= i) {
            presentBits[i] = true;
            e.stamp = stamp;
            continue;
        }
        const FieldEntry* b = baseline_ ? &baseline_->entries_[i] : nullptr;
        bool changed = entryChanged(i, b, forceAll);
        bool present = changed || forceAll;
        if (e.tracked) {
            if (changed) {
                e.stamp = stamp;
            } else if (b) {
                // Resent until the peer has acknowledged the message that
                // carried the change.
                e.stamp = b->stamp;
                if (e.stamp > ackStamp) present = true;
            }
        }
        if (present) presentBits[i] = true;
    }
}

int32_t FieldRecord::countPresent() const {
    if (nonePresent) return 0;
    int32_t n = 0;
    for (bool b : presentBits) n += b ? 1 : 0;
    return n;
}

void FieldRecord::writePresentTree(int32_t lo, int32_t hi, const std::vector<int32_t>& nextSet) {
    if (lo > hi || nextSet[size_t(lo)] > hi) {
        owner_->writeBool(false);
        return;
    }
    owner_->writeBool(true);
    if (lo == hi) return;
    int32_t mid = lo + (hi - lo) / 2;
    writePresentTree(lo, mid, nextSet);
    writePresentTree(mid + 1, hi, nextSet);
}

void FieldRecord::writePresentBits() {
    if (!owner_) return;
    PauseRecording pause(owner_);
    if (baseline_ && treeAllowed && treeCoding) {
        int32_t n = int32_t(entries_.size());
        if (n == 0) {
            owner_->writeBool(false);
            return;
        }
        // nextSet[i]: the first present field at or after i (n when none), so
        // that each tree node asks in constant time.
        thread_local std::vector<int32_t> nextSet;
        nextSet.resize(size_t(n) + 1);
        nextSet[size_t(n)] = n;
        for (int32_t i = n - 1; i >= 0; --i) nextSet[size_t(i)] = presentBits[size_t(i)] ? i : nextSet[size_t(i) + 1];
        writePresentTree(0, n - 1, nextSet);
        return;
    }
    if (countPresent() == 0) {
        owner_->writeBool(false);
        return;
    }
    owner_->writeBool(true);
    owner_->writeBitSet(presentBits);
}

void FieldRecord::readPresentRange(int32_t lo, int32_t hi) {
    // Only the left half recurses, and it halves each time: the depth stays
    // below 32 whatever the stream holds. A stream that runs out reads 0.
    if (!owner_->readBool()) return;
    while (lo != hi) {
        int32_t mid = lo + (hi - lo) / 2;
        readPresentRange(lo, mid);
        lo = mid + 1;
        if (!owner_->readBool()) return;
    }
    presentBits[size_t(lo)] = true;
}

void FieldRecord::readPresentBits() {
    if (!owner_) return;
    PauseRecording pause(owner_);
    presentBits.clear();
    nonePresent = false;
    if (baseline_ && treeAllowed && treeCoding) {
        int32_t n = baseline_->entryCount();
        presentBits.assign(size_t(n), false);
        if (n == 0) {
            owner_->readBool();
            return;
        }
        readPresentRange(0, n - 1);
        return;
    }
    if (owner_->readBool())
        owner_->readBitSet(presentBits, true);
    else
        nonePresent = true;
}

void FieldRecord::writeEntry(const FieldEntry& e, bool forceAll) {
    BitStream& s = *owner_;
    size_t v = size_t(e.valueIndex);
    switch (e.type) {
        case FieldInt:
            if (e.isSigned)
                s.writeInt(e.bits, intValues_[v]);
            else
                s.writeUInt(e.bits, uint32_t(intValues_[v]));
            break;
        case FieldFloat:
            s.writeFloat(floatValues_[v]);
            break;
        case FieldDouble:
            s.writeDouble(doubleValues_[v]);
            break;
        case FieldBool:
            s.writeBool(boolValues_[v]);
            break;
        case FieldString:
            s.writeString(stringValues_[v]);
            break;
        case FieldStringList:
            s.writeCount(e.count);
            for (int32_t k = 0; k < e.count; ++k) s.writeString(stringValues_[v + size_t(k)]);
            break;
        case FieldIntList:
            s.writeCount(e.count);
            for (int32_t k = 0; k < e.count; ++k) s.writeInt(32, intValues_[v + size_t(k)]);
            break;
        case FieldBitSet:
            s.writeBitSet(bitSetValues_[v]);
            break;
        case FieldOptionalRecord:
            s.writeBool(e.exists);
            if (e.exists) nested_[v]->write(forceAll);
            break;
        case FieldRecordList:
            s.writeInt(32, e.count);
            nested_[v]->write(forceAll);
            break;
        default:
            break;
    }
}

void FieldRecord::write(bool forceAll) {
    if (!owner_) return;
    computePresentBits(forceAll);
    PauseRecording pause(owner_);
    writePresentBits();
    if (nonePresent) return;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (presentBits[i]) writeEntry(entries_[i], forceAll_);
}

// ---------------------------------------------------------------------------
// Inspection

int32_t FieldRecord::intAt(int32_t n) const {
    if (n < 0 || size_t(n) >= entries_.size() || entries_[size_t(n)].type != FieldInt) return 0;
    int32_t v = entries_[size_t(n)].valueIndex;
    return inRange(intValues_, v) ? intValues_[size_t(v)] : 0;
}

float FieldRecord::floatAt(int32_t n) const {
    if (n < 0 || size_t(n) >= entries_.size() || entries_[size_t(n)].type != FieldFloat) return 0.0f;
    int32_t v = entries_[size_t(n)].valueIndex;
    return inRange(floatValues_, v) ? floatValues_[size_t(v)] : 0.0f;
}

double FieldRecord::doubleAt(int32_t n) const {
    if (n < 0 || size_t(n) >= entries_.size() || entries_[size_t(n)].type != FieldDouble) return 0.0;
    int32_t v = entries_[size_t(n)].valueIndex;
    return inRange(doubleValues_, v) ? doubleValues_[size_t(v)] : 0.0;
}

bool FieldRecord::boolAt(int32_t n) const {
    if (n < 0 || size_t(n) >= entries_.size() || entries_[size_t(n)].type != FieldBool) return false;
    int32_t v = entries_[size_t(n)].valueIndex;
    return inRange(boolValues_, v) && boolValues_[size_t(v)];
}

std::string FieldRecord::stringAt(int32_t n) const {
    if (n < 0 || size_t(n) >= entries_.size() || entries_[size_t(n)].type != FieldString) return std::string();
    int32_t v = entries_[size_t(n)].valueIndex;
    return inRange(stringValues_, v) ? stringValues_[size_t(v)] : std::string();
}
