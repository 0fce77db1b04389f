#pragma once
// Names of game enumerations. A value is the position of its name in an
// ordered list; data files write the name, memory, saves and messages hold the
// position. Two kinds of list exist: constant name arrays, and NameTable
// objects that are filled at start-up.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class NameTable {
public:
    constexpr NameTable() = default;

    // Sets the kind, makes exactly `count` empty names and the default 0.
    void init(const std::string& kind, int32_t count);
    // Ignored when index is outside the names.
    void setName(int32_t index, const std::string& name);

    // Position of the first name equal to `name` ignoring ASCII case; else the
    // error "Unknown <kind> name <name>" and the default.
    int32_t indexOf(std::string_view name) const;
    int32_t indexOfSilent(std::string_view name) const;
    // "" when index is outside the names.
    std::string nameAt(int32_t index) const;
    int32_t count() const { return int32_t(names.size()); }

    std::string kind;
    std::vector<std::string> names;
    int32_t defaultIndex = 0;
};

// Name to value over a constant array of `count` names; an unknown name gives
// `defaultValue`, reported as "Unknown <kind> name <name>" unless silent.
int32_t enumIndexFromNameArray(const char* const* names, std::string_view name, int32_t count, int32_t defaultValue,
                               const char* kind, bool silent);
// The name at index (callers keep index below the array's count), or its
// localisation token "$$name$$" when translate is set.
std::string enumNameFromNameArray(const char* const* names, int32_t index, bool translate);

// The message of every reporting lookup.
void reportUnknownName(std::string_view kind, std::string_view name);
