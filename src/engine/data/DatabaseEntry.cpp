#include "engine/data/DatabaseEntry.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseHash.h"

namespace {
const std::string kEmpty;

thread_local uint64_t tVisits = 0;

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

DatabaseEntry::DatabaseEntry(const std::string& entryName, bool isGenerated)
    : name(entryName), nameHash(hashStringNoCase(entryName)), generated(isGenerated) {}

const DatabaseValue* DatabaseEntry::findOwnValue(std::string_view key, uint32_t hash) const {
    auto it = std::lower_bound(values_.begin(), values_.end(), hash,
                               [](const ValueSlot& slot, uint32_t h) { return slot.hash < h; });
    for (; it != values_.end() && it->hash == hash; ++it)
        if (equalsNoCase(it->value->key, key)) return it->value.get();
    return nullptr;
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

const std::string& DatabaseEntry::getString(std::string_view key) const {
    const DatabaseValue* value = findValue(key);
    return value ? value->value : kEmpty;
}

int32_t DatabaseEntry::getInt(std::string_view key) const {
    const DatabaseValue* value = findValue(key);
    return value ? textToInt(value->value) : 0;
}

float DatabaseEntry::getFloat(std::string_view key, float defaultValue) const {
    const DatabaseValue* value = findValue(key);
    if (!value || value->value.empty()) return defaultValue;
    return float(textToDouble(value->value));
}

template <typename T, typename Convert>
void DatabaseEntry::appendOwnValues(std::string_view key, uint32_t hash, std::vector<T>& out, Convert convert) const {
    auto it = std::lower_bound(values_.begin(), values_.end(), hash,
                               [](const ValueSlot& slot, uint32_t h) { return slot.hash < h; });
    for (; it != values_.end() && it->hash == hash; ++it)
        if (equalsNoCase(it->value->key, key)) out.push_back(convert(it->value->value));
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
                [](const std::string& text) { return text; });
}

void DatabaseEntry::getIntList(std::string_view key, std::vector<int32_t>& out, bool clearFirst,
                               bool stopWhenFound) const {
    collectList(key, mixedHashNoCase(key), out, clearFirst, stopWhenFound, true,
                [](const std::string& text) { return textToInt(text); });
}

void DatabaseEntry::getFloatList(std::string_view key, std::vector<float>& out, bool clearFirst,
                                 bool stopWhenFound) const {
    collectList(key, mixedHashNoCase(key), out, clearFirst, stopWhenFound, true,
                [](const std::string& text) { return float(textToDouble(text)); });
}

void DatabaseEntry::getBoolList(std::string_view key, std::vector<bool>& out, bool clearFirst,
                                bool stopWhenFound) const {
    collectList(key, mixedHashNoCase(key), out, clearFirst, stopWhenFound, true,
                [](const std::string& text) { return textToInt(text) != 0; });
}

void DatabaseEntry::getEntryList(std::string_view key, std::vector<DatabaseEntry*>& out) const {
    std::vector<std::string> names;
    getStringList(key, names, true, false);
    out.clear();
    out.reserve(names.size());
    for (const std::string& entryName : names) out.push_back(gDatabase ? gDatabase->findEntry(entryName) : nullptr);
}

int32_t DatabaseEntry::getType() const {
    for (const DatabaseEntry* p = this; p; p = p->base)
        if (p->type != 0) return p->type;
    return 0;
}

bool DatabaseEntry::inheritsFrom(const DatabaseEntry* other) const {
    if (!other) return false;
    for (const DatabaseEntry* p = base; p; p = p->base)
        if (p == other) return true;
    return false;
}

bool DatabaseEntry::reaches(const DatabaseEntry* target) const {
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

void DatabaseEntry::setValue(const std::string& key, const std::string& value) {
    if (key == "Base") {
        DatabaseEntry* found = gDatabase ? gDatabase->findEntry(value) : nullptr;
        if (!found)
            gPlatformSystem->fatalError(
                formatString("Couldn't find base %s referenced in %s\n", value.c_str(), name.c_str()));
        // Only an entry already in the table can be reached from elsewhere;
        // a base that leads back to it would make every search loop.
        if (found == this || (index != kNoDatabaseIndex && found->reaches(this))) {
            printError("Entry %s can't use %s as its base: it would inherit from itself\n", name.c_str(),
                       value.c_str());
            return;
        }
        base = found;
        return;
    }
    if (key == "Type") {
        type = enumIndexFromName(value);
        return;
    }
    if (key == "BaseOnly") {
        baseOnly = textToInt(value) != 0;
        return;
    }
    uint32_t hash = mixedHashNoCase(key);
    auto it = std::upper_bound(values_.begin(), values_.end(), hash,
                               [](uint32_t h, const ValueSlot& slot) { return h < slot.hash; });
    values_.insert(it, ValueSlot{hash, std::make_unique<DatabaseValue>(DatabaseValue{key, value})});
}
