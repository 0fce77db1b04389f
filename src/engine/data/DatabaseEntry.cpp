#include "engine/data/DatabaseEntry.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseHash.h"
#include "engine/data/DatabaseStamp.h"

namespace {
const std::string kEmpty;

thread_local uint64_t tVisits = 0;

std::atomic<uint64_t> gChangeStamp{0};

// The entries one lookup has visited. Lookups that meet no overriding or
// adding entry never need it; those that do mostly meet a handful.
class VisitMarks {
public:
    // True the first time an entry is marked.
    bool mark(const DatabaseEntry* entry) {
        if (spilled_.empty()) {
            for (size_t i = 0; i < count_; ++i)
                if (inline_[i] == entry) return false;
            if (count_ < inline_.size()) {
                inline_[count_++] = entry;
                return visit();
            }
            spilled_.insert(inline_.begin(), inline_.end());
        }
        return spilled_.insert(entry).second && visit();
    }

private:
    static bool visit() {
        ++tVisits;
        return true;
    }
    std::array<const DatabaseEntry*, 16> inline_{};
    size_t count_ = 0;
    std::unordered_set<const DatabaseEntry*> spilled_;
};
}  // namespace

uint64_t DatabaseEntry::visitCount() { return tVisits; }

uint64_t databaseChangeStamp() { return gChangeStamp.load(std::memory_order_relaxed); }

void noteDatabaseChange() { gChangeStamp.fetch_add(1, std::memory_order_relaxed); }

DatabaseEntryList::~DatabaseEntryList() { ::operator delete(block_); }

void DatabaseEntryList::push_back(DatabaseEntry* entry) {
    const uint32_t size = uint32_t(this->size());
    if (!block_ || size == block_->capacity) {
        const uint32_t capacity = size < 2 ? 2 : size * 2;
        auto* block = static_cast<Block*>(::operator new(sizeof(Block) + capacity * sizeof(DatabaseEntry*)));
        block->size = size;
        block->capacity = capacity;
        auto* items = reinterpret_cast<DatabaseEntry**>(block + 1);
        for (uint32_t i = 0; i < size; ++i) items[i] = (*this)[i];
        ::operator delete(block_);
        block_ = block;
    }
    items()[size] = entry;
    ++block_->size;
}

struct DatabaseEntry::OwnStorage {
    std::vector<std::unique_ptr<char[]>> blocks;
};

DatabaseEntry::DatabaseEntry(const std::string& entryName, bool isGenerated)
    : name(entryName), nameHash(hashStringNoCase(entryName)), generated(isGenerated) {
    nameKey_ = mixedHashNoCase(entryName);
    noteDatabaseChange();
}

DatabaseEntry::~DatabaseEntry() {
    noteDatabaseChange();
    delete own_;
}

std::string_view DatabaseEntry::keepText(std::string_view text) {
    if (text.empty()) return std::string_view();
    char* copy = static_cast<char*>(storage(text.size(), 1));
    std::memcpy(copy, text.data(), text.size());
    return std::string_view(copy, text.size());
}

void* DatabaseEntry::storage(size_t bytes, size_t alignment) {
    if (owner_) return owner_->allocate(bytes, alignment);
    if (!own_) own_ = new OwnStorage();
    // new[] gives the alignment of any fundamental type.
    own_->blocks.push_back(std::unique_ptr<char[]>(new char[bytes > 0 ? bytes : 1]));
    (void)alignment;
    return own_->blocks.back().get();
}

size_t DatabaseEntry::lowerBoundOf(const uint32_t* hashes, uint32_t count, uint32_t hash) {
    return size_t(std::lower_bound(hashes, hashes + count, hash) - hashes);
}

void DatabaseEntry::sortByHash(uint32_t* hashes, DatabaseValue* values, uint32_t count) {
    std::vector<uint32_t> order(count);
    for (uint32_t i = 0; i < count; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return hashes[a] < hashes[b]; });
    std::vector<uint32_t> sortedHashes(count);
    std::vector<DatabaseValue> sortedValues(count);
    for (uint32_t i = 0; i < count; ++i) {
        sortedHashes[i] = hashes[order[i]];
        sortedValues[i] = values[order[i]];
    }
    std::copy(sortedHashes.begin(), sortedHashes.end(), hashes);
    std::copy(sortedValues.begin(), sortedValues.end(), values);
}

const DatabaseValue* DatabaseEntry::findOwnValue(std::string_view key, uint32_t hash) const {
    const DatabaseValue* found = nullptr;
    forEachOwn(key, hash, [&](const DatabaseValue& value) {
        found = &value;
        return true;
    });
    return found;
}

const DatabaseValue* DatabaseEntry::findValueMarked(std::string_view key, uint32_t hash) const {
    // The search of the rules, depth first: an entry's overriding entries
    // (each with its whole search), its own values, then its base. An entry
    // met a second time has been searched in full already and found
    // nothing, so it is skipped, and so is the rest of a base chain that
    // reaches it.
    struct Frame {
        const DatabaseEntry* entry;
        size_t nextOverrider;
    };
    VisitMarks marks;
    marks.mark(this);
    std::vector<Frame> stack{{this, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const DatabaseEntry* p = frame.entry;
        if (frame.nextOverrider < p->overriders.size()) {
            const DatabaseEntry* overrider = p->overriders[frame.nextOverrider++];
            if (marks.mark(overrider)) stack.push_back({overrider, 0});
            continue;
        }
        if (const DatabaseValue* found = p->findOwnValue(key, hash)) return found;
        if (p->base && marks.mark(p->base))
            frame = {p->base, 0};
        else
            stack.pop_back();
    }
    return nullptr;
}

const DatabaseValue* DatabaseEntry::findValue(std::string_view key) const {
    const uint32_t hash = mixedHashNoCase(key);
    // A plain base chain has one path to every entry; only overriding
    // entries can lead to an entry twice.
    for (const DatabaseEntry* p = this; p; p = p->base) {
        ++tVisits;
        if (!p->overriders.empty()) {
            --tVisits;  // counted again by the marked search
            return p->findValueMarked(key, hash);
        }
        if (const DatabaseValue* found = p->findOwnValue(key, hash)) return found;
    }
    return nullptr;
}

void DatabaseEntry::findValues(const std::string_view* keys, size_t count, const DatabaseValue** out) const {
    // The walk of findValue, once for all the keys: it visits the entries in
    // the same order whatever the key, so each key's first hit is the one
    // findValue would give.
    constexpr size_t kMaxKeys = 64;
    if (count > kMaxKeys) {
        for (size_t k = 0; k < count; ++k) out[k] = findValue(keys[k]);
        return;
    }
    uint32_t hashes[kMaxKeys];
    for (size_t k = 0; k < count; ++k) {
        hashes[k] = mixedHashNoCase(keys[k]);
        out[k] = nullptr;
    }
    size_t missing = count;
    auto search = [&](const DatabaseEntry* p) {
        for (size_t k = 0; k < count; ++k) {
            if (out[k]) continue;
            if ((out[k] = p->findOwnValue(keys[k], hashes[k]))) --missing;
        }
        return missing == 0;
    };
    const DatabaseEntry* p = this;
    for (; p && p->overriders.empty(); p = p->base) {
        ++tVisits;
        if (search(p)) return;
    }
    if (!p) return;
    struct Frame {
        const DatabaseEntry* entry;
        size_t nextOverrider;
    };
    VisitMarks marks;
    marks.mark(p);
    std::vector<Frame> stack{{p, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const DatabaseEntry* q = frame.entry;
        if (frame.nextOverrider < q->overriders.size()) {
            const DatabaseEntry* overrider = q->overriders[frame.nextOverrider++];
            if (marks.mark(overrider)) stack.push_back({overrider, 0});
            continue;
        }
        if (search(q)) return;
        if (q->base && marks.mark(q->base))
            frame = {q->base, 0};
        else
            stack.pop_back();
    }
}

DatabaseText DatabaseEntry::getString(std::string_view key) const {
    const DatabaseValue* value = findValue(key);
    return value ? value->value : DatabaseText();
}

int32_t DatabaseEntry::getInt(std::string_view key) const { return intOf(findValue(key)); }

float DatabaseEntry::getFloat(std::string_view key, float defaultValue) const {
    return floatOf(findValue(key), defaultValue);
}

int32_t DatabaseEntry::intOf(const DatabaseValue* value) { return value ? textToInt(value->value) : 0; }

float DatabaseEntry::floatOf(const DatabaseValue* value, float defaultValue) {
    if (!value || value->value.empty()) return defaultValue;
    return float(textToDouble(value->value));
}

template <typename T, typename Convert>
void DatabaseEntry::appendOwnValues(std::string_view key, uint32_t hash, std::vector<T>& out, Convert convert) const {
    forEachOwn(key, hash, [&](const DatabaseValue& value) {
        out.push_back(convert(value.value));
        return false;
    });
}

template <typename T, typename Convert>
void DatabaseEntry::collectList(std::string_view key, uint32_t hash, std::vector<T>& out, bool clearFirst,
                                bool stopWhenFound, bool typedRule, Convert convert) const {
    if (clearFirst) out.clear();
    bool plainChain = true;
    for (const DatabaseEntry* p = this; p && plainChain; p = p->base)
        plainChain = p->overriders.empty() && p->adders.empty();
    if (plainChain) {
        // One path to every entry: the entry's values, then its base's.
        for (const DatabaseEntry* p = this; p; p = p->base) {
            ++tVisits;
            p->appendOwnValues(key, hash, out, convert);
            if (stopWhenFound && !out.empty()) return;
        }
        return;
    }
    // The rules' list search, with each entry visited at most once: an entry
    // met again (a base shared through several paths) adds nothing, and an
    // overriding entry met again counts as having added nothing. Each frame
    // is one list search: a walk from an entry down its base chain.
    struct Frame {
        const DatabaseEntry* entry;
        size_t before;  // size of out when this entry of the walk began
        uint32_t next;  // next overriding (stage 0) or adding (stage 1) entry
        uint8_t stage;
    };
    VisitMarks marks;
    marks.mark(this);
    std::vector<Frame> stack;
    stack.reserve(4);
    stack.push_back({this, out.size(), 0, 0});
    while (!stack.empty()) {
        const size_t top = stack.size() - 1;
        const DatabaseEntry* p = stack[top].entry;
        if (stack[top].stage == 0) {
            if (stack[top].next < p->overriders.size()) {
                const DatabaseEntry* overrider = p->overriders[stack[top].next++];
                if (marks.mark(overrider)) stack.push_back({overrider, out.size(), 0, 0});
                continue;
            }
            // An overriding entry that supplies the key replaces everything
            // below. The typed lists end on any content at this point.
            if (!p->overriders.empty() && (typedRule ? !out.empty() : out.size() > stack[top].before)) {
                stack.pop_back();
                continue;
            }
            stack[top].stage = 1;
            stack[top].next = 0;
        }
        if (stack[top].next < p->adders.size()) {
            const DatabaseEntry* adder = p->adders[stack[top].next++];
            if (marks.mark(adder)) stack.push_back({adder, out.size(), 0, 0});
            continue;
        }
        p->appendOwnValues(key, hash, out, convert);
        if ((stopWhenFound && !out.empty()) || !p->base || !marks.mark(p->base)) {
            stack.pop_back();
            continue;
        }
        stack[top] = {p->base, out.size(), 0, 0};
    }
}

void DatabaseEntry::getStringList(std::string_view key, std::vector<std::string>& out, bool clearFirst,
                                  bool stopWhenFound) const {
    collectList(key, mixedHashNoCase(key), out, clearFirst, stopWhenFound, false,
                [](std::string_view text) { return std::string(text); });
}

void DatabaseEntry::getIntList(std::string_view key, std::vector<int32_t>& out, bool clearFirst,
                               bool stopWhenFound) const {
    collectList(key, mixedHashNoCase(key), out, clearFirst, stopWhenFound, true,
                [](std::string_view text) { return textToInt(text); });
}

void DatabaseEntry::getFloatList(std::string_view key, std::vector<float>& out, bool clearFirst,
                                 bool stopWhenFound) const {
    collectList(key, mixedHashNoCase(key), out, clearFirst, stopWhenFound, true,
                [](std::string_view text) { return float(textToDouble(text)); });
}

void DatabaseEntry::getBoolList(std::string_view key, std::vector<bool>& out, bool clearFirst,
                                bool stopWhenFound) const {
    collectList(key, mixedHashNoCase(key), out, clearFirst, stopWhenFound, true,
                [](std::string_view text) { return textToInt(text) != 0; });
}

void DatabaseEntry::getEntryList(std::string_view key, std::vector<DatabaseEntry*>& out) const {
    std::vector<std::string> names;
    getStringList(key, names, true, false);
    out.clear();
    out.reserve(names.size());
    for (const std::string& entryName : names) out.push_back(gDatabase ? gDatabase->findEntry(entryName) : nullptr);
}

int32_t DatabaseEntry::getType() const {
    if (owner_) return resolvedType_;
    return typeThroughBases();
}

int32_t DatabaseEntry::typeThroughBases() const {
    for (const DatabaseEntry* p = this; p; p = p->base)
        if (p->type != 0) return p->type;
    return 0;
}

void DatabaseEntry::refreshResolvedType() {
    // The base's own resolved type is always current.
    resolvedType_ = type != 0 ? type : base ? base->getType() : 0;
    if (owner_ && index != kNoDatabaseIndex) owner_->noteScanType(this);
    // Entries based on this one hold a type resolved through it. Only a
    // change made after loading reaches a base (an entry being read is
    // nobody's base yet), so this walk of the table is rare.
    if (isBase_ && owner_) owner_->resolveTypes();
}

bool DatabaseEntry::inheritsFrom(const DatabaseEntry* other) const {
    if (!other) return false;
    for (const DatabaseEntry* p = base; p; p = p->base)
        if (p == other) return true;
    return false;
}

bool DatabaseEntry::reaches(const DatabaseEntry* target) const {
    // No road leads to an entry that is nobody's base, overrider or adder:
    // a new entry given its base is answered without a walk.
    if (target && target != this && !target->isBase_ && !target->isLinked_) return false;
    std::vector<const DatabaseEntry*> stack{this};
    std::unordered_set<const DatabaseEntry*> seen{this};
    while (!stack.empty()) {
        const DatabaseEntry* p = stack.back();
        stack.pop_back();
        if (p == target) return true;
        auto visit = [&](const DatabaseEntry* next) {
            if (next && seen.insert(next).second) stack.push_back(next);
        };
        visit(p->base);
        for (const DatabaseEntry* o : p->overriders) visit(o);
        for (const DatabaseEntry* a : p->adders) visit(a);
    }
    return false;
}

namespace {
// The names compared as C strings, letter case ignored: each ends at its
// first NUL. Without a copy of either.
bool namesMatch(std::string_view a, std::string_view b) {
    auto cut = [](std::string_view text) {
        const void* nul = std::memchr(text.data(), 0, text.size());
        return nul ? text.substr(0, size_t(static_cast<const char*>(nul) - text.data())) : text;
    };
    return equalsNoCase(cut(a), cut(b));
}
}  // namespace
bool DatabaseEntry::setLinkKey(std::string_view key, std::string_view value) {
    if (key == "Base") {
        setBase(value, nullptr);
        return true;
    }
    if (key == "Type") {
        type = enumIndexFromName(value);
        refreshResolvedType();
        return true;
    }
    if (key == "BaseOnly") {
        baseOnly = textToInt(value) != 0;
        if (owner_ && index != kNoDatabaseIndex) owner_->noteScanType(this);
        return true;
    }
    return false;
}

void DatabaseEntry::setBase(std::string_view value, const uint32_t* valueHash) {
    // While its own block is read an entry is not yet in the table: a base
    // naming itself is the cycle, not a missing entry.
    DatabaseEntry* found = nullptr;
    if (namesMatch(value, name))
        found = this;
    else if (gDatabase)
        found = gDatabase->findEntryHashed(value, valueHash ? *valueHash : mixedHashNoCase(value));
    if (!found)
        gPlatformSystem->fatalError(
            formatString("Couldn't find base %s referenced in %s\n", std::string(value).c_str(), name.c_str()));
    // Only an entry already in the table can be reached from elsewhere;
    // a base that leads back to it would make every search loop.
    if (found == this || (index != kNoDatabaseIndex && found->reaches(this))) {
        printError("Entry %s can't use %s as its base: it would inherit from itself\n", name.c_str(),
                   std::string(value).c_str());
        return;
    }
    base = found;
    found->isBase_ = true;
    refreshResolvedType();
}

void DatabaseEntry::moveValuesTo(uint32_t capacity) {
    const size_t valueBytes = size_t(capacity) * sizeof(DatabaseValue);
    char* block = static_cast<char*>(storage(valueBytes + size_t(capacity) * sizeof(uint32_t), alignof(DatabaseValue)));
    auto* values = reinterpret_cast<DatabaseValue*>(block);
    auto* hashes = reinterpret_cast<uint32_t*>(block + valueBytes);
    const uint32_t* oldHashes = keyHashes();
    for (uint32_t i = 0; i < valueCount_; ++i) {
        hashes[i] = oldHashes[i];
        values[i] = values_[i];
    }
    values_ = values;
    valueCapacity_ = capacity;
}

void DatabaseEntry::reserveValues(uint32_t count) {
    if (count > valueCapacity_ - valueCount_) moveValuesTo(valueCount_ + count);
}

void DatabaseEntry::setValue(std::string_view key, std::string_view value) {
    noteDatabaseChange();
    if (setLinkKey(key, value)) return;
    // A value set after loading: its texts and a larger block come from the
    // database's storage (the old block stays there, unused).
    if (valueCount_ == valueCapacity_) moveValuesTo(valueCapacity_ < 4 ? 4 : valueCapacity_ * 2);
    const uint32_t hash = mixedHashNoCase(key);
    uint32_t* hashes = keyHashes();
    uint32_t at = valueCount_;
    // A small block stays in file order; a large one is kept by hash, and
    // sorted when it first grows large.
    if (valueCount_ + 1 > kSmallBlock) {
        while (at > 0 && hashes[at - 1] > hash) {
            hashes[at] = hashes[at - 1];
            values_[at] = values_[at - 1];
            --at;
        }
    }
    hashes[at] = hash;
    values_[at] = DatabaseValue{keepText(key), keepText(value)};
    if (valueCount_ + 1 == kSmallBlock + 1) sortByHash(hashes, values_, valueCount_ + 1);
    ++valueCount_;
}
