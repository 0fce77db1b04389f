#include "engine/data/DatabaseEntry.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseHash.h"

namespace {
// Overriding and adding entries are searched recursively; hostile data could
// chain them deep enough to exhaust the stack, so the search stops there.
constexpr int kMaxLinkDepth = 256;

const std::string kEmpty;
}  // namespace

DatabaseEntry::DatabaseEntry(const std::string& entryName, bool isGenerated)
    : name(entryName), nameHash(hashStringNoCase(entryName)), generated(isGenerated) {}

const DatabaseValue* DatabaseEntry::findOwnValue(std::string_view key, uint32_t hash) const {
    auto it = std::lower_bound(values_.begin(), values_.end(), hash,
                               [](const ValueSlot& slot, uint32_t h) { return slot.hash < h; });
    for (; it != values_.end() && it->hash == hash; ++it)
        if (equalsNoCase(it->value->key, key)) return it->value.get();
    return nullptr;
}

const DatabaseValue* DatabaseEntry::findValueAt(std::string_view key, uint32_t hash, int depth) const {
    if (depth > kMaxLinkDepth) return nullptr;
    // The base chain is walked in a loop: it can be as long as the table.
    for (const DatabaseEntry* p = this; p; p = p->base) {
        for (const DatabaseEntry* overrider : p->overriders)
            if (const DatabaseValue* found = overrider->findValueAt(key, hash, depth + 1)) return found;
        if (const DatabaseValue* found = p->findOwnValue(key, hash)) return found;
    }
    return nullptr;
}

const DatabaseValue* DatabaseEntry::findValue(std::string_view key) const {
    return findValueAt(key, mixedHashNoCase(key), 0);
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
                                bool stopWhenFound, bool typedRule, Convert convert, int depth) const {
    if (depth > kMaxLinkDepth) return;
    bool firstPass = true;
    for (const DatabaseEntry* p = this; p; p = p->base) {
        if (firstPass && clearFirst) out.clear();
        firstPass = false;
        size_t before = out.size();
        for (const DatabaseEntry* overrider : p->overriders)
            overrider->collectList(key, hash, out, false, stopWhenFound, typedRule, convert, depth + 1);
        // An overriding entry that supplies the key replaces everything below.
        // The typed lists end on any content at this point, as they always have.
        if (!p->overriders.empty() && (typedRule ? !out.empty() : out.size() > before)) return;
        for (const DatabaseEntry* adder : p->adders)
            adder->collectList(key, hash, out, false, stopWhenFound, typedRule, convert, depth + 1);
        p->appendOwnValues(key, hash, out, convert);
        if (stopWhenFound && !out.empty()) return;
    }
}

void DatabaseEntry::getStringList(std::string_view key, std::vector<std::string>& out, bool clearFirst,
                                  bool stopWhenFound) const {
    collectList(
        key, mixedHashNoCase(key), out, clearFirst, stopWhenFound, false, [](const std::string& text) { return text; },
        0);
}

void DatabaseEntry::getIntList(std::string_view key, std::vector<int32_t>& out, bool clearFirst,
                               bool stopWhenFound) const {
    collectList(
        key, mixedHashNoCase(key), out, clearFirst, stopWhenFound, true,
        [](const std::string& text) { return textToInt(text); }, 0);
}

void DatabaseEntry::getFloatList(std::string_view key, std::vector<float>& out, bool clearFirst,
                                 bool stopWhenFound) const {
    collectList(
        key, mixedHashNoCase(key), out, clearFirst, stopWhenFound, true,
        [](const std::string& text) { return float(textToDouble(text)); }, 0);
}

void DatabaseEntry::getBoolList(std::string_view key, std::vector<bool>& out, bool clearFirst,
                                bool stopWhenFound) const {
    collectList(
        key, mixedHashNoCase(key), out, clearFirst, stopWhenFound, true,
        [](const std::string& text) { return textToInt(text) != 0; }, 0);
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
