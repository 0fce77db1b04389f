/*
 * Maps names to indices and back, for a table filled at run time and for plain C arrays. init sets
 * the size, setName fills the slots, and lookups scan from the front ignoring letter case, so the
 * first of two equal names wins.
 */
#include "engine/data/NameTable.h"

#include "engine/core/Print.h"
#include "engine/data/DatabaseHash.h"

void NameTable::init(const std::string& newKind, int32_t count) {
    kind = newKind;
    names.assign(size_t(count > 0 ? count : 0), std::string());
    // Also resets the fallback, so another default must be set after init.
    defaultIndex = 0;
}

void NameTable::setName(int32_t index, const std::string& name) {
    if (index >= 0 && index < count()) names[size_t(index)] = name;
}

// A miss returns the same value as a real match at defaultIndex; callers cannot tell them apart.
int32_t NameTable::indexOfSilent(std::string_view name) const {
    for (size_t i = 0; i < names.size(); ++i)
        if (equalsNoCase(names[i], name)) return int32_t(i);
    return defaultIndex;
}

int32_t NameTable::indexOf(std::string_view name) const {
    for (size_t i = 0; i < names.size(); ++i)
        if (equalsNoCase(names[i], name)) return int32_t(i);
    reportUnknownName(kind, name);
    return defaultIndex;
}

std::string NameTable::nameAt(int32_t index) const {
    if (index < 0 || index >= count()) return std::string();
    return names[size_t(index)];
}

// A string_view need not end in a null character, which "%s" requires, hence the copies.
void reportUnknownName(std::string_view kind, std::string_view name) {
    printError("Unknown %s name %s\n", std::string(kind).c_str(), std::string(name).c_str());
}

int32_t enumIndexFromNameArray(const char* const* names, std::string_view name, int32_t count, int32_t defaultValue,
                               const char* kind, bool silent) {
    for (int32_t i = 0; i < count; ++i)
        if (equalsNoCase(names[i], name)) return i;
    if (!silent) reportUnknownName(kind ? kind : "", name);
    return defaultValue;
}

// The array's length is unknown here, so the caller must pass a valid index.
std::string enumNameFromNameArray(const char* const* names, int32_t index, bool translate) {
    std::string name = names[index];
    return translate ? "$$" + name + "$$" : name;
}
