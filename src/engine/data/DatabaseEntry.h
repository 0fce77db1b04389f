#pragma once
// One named entry of the text database: its type, its key-value pairs, its
// base entry and the entries that override or add to it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/DatabaseIndex.h"

struct DatabaseValue {
    std::string key;  // as written
    std::string value;
};

class DatabaseEntry {
public:
    explicit DatabaseEntry(const std::string& entryName, bool isGenerated = false);
    DatabaseEntry(const DatabaseEntry&) = delete;
    DatabaseEntry& operator=(const DatabaseEntry&) = delete;

    // The key's value searched through the overriding entries, then the
    // entry's own values (first occurrence), then the base chain. An entry
    // reached through several paths is searched once.
    const DatabaseValue* findValue(std::string_view key) const;
    // "" when absent.
    const std::string& getString(std::string_view key) const;
    // atoi of the text; 0 when absent or empty.
    int32_t getInt(std::string_view key) const;
    // atof of the text; defaultValue when absent or empty.
    float getFloat(std::string_view key, float defaultValue = 0.0f) const;

    // Every value of a repeated key: those of the adding entries, then the
    // entry's own, then the base chain's; an overriding entry that supplies
    // the key replaces all of that. An entry reached through several paths
    // (a shared base) adds its values once, at its first visit.
    void getStringList(std::string_view key, std::vector<std::string>& out, bool clearFirst = true,
                       bool stopWhenFound = false) const;
    void getIntList(std::string_view key, std::vector<int32_t>& out, bool clearFirst = true,
                    bool stopWhenFound = false) const;
    void getFloatList(std::string_view key, std::vector<float>& out, bool clearFirst = true,
                      bool stopWhenFound = false) const;
    void getBoolList(std::string_view key, std::vector<bool>& out, bool clearFirst = true,
                     bool stopWhenFound = false) const;
    // The entries named by the key's values; a null element for a name that
    // is not found.
    void getEntryList(std::string_view key, std::vector<DatabaseEntry*>& out) const;

    // Own type, else the first non-zero type up the base chain, else 0.
    int32_t getType() const;
    // True when other lies in the base chain (the entry itself excluded).
    bool inheritsFrom(const DatabaseEntry* other) const;

    // Applies one key while loading (and on generated entries): "Base",
    // "Type" and "BaseOnly" (case-sensitive) set the fields, every other key
    // is stored; repeated keys are all kept in file order.
    void setValue(const std::string& key, const std::string& value);

    // True when following base, overriding and adding links from this entry
    // reaches target: linking target to this entry would then make a loop.
    bool reaches(const DatabaseEntry* target) const;

    size_t ownValueCount() const { return values_.size(); }

    // Entries visited by the lookups of this thread so far. A lookup visits
    // each entry at most once, however many paths lead to it.
    static uint64_t visitCount();

    std::string name;
    int32_t nameHash = 0;
    DatabaseIndex index = kNoDatabaseIndex;
    DatabaseEntry* base = nullptr;
    std::vector<DatabaseEntry*> overriders;
    std::vector<DatabaseEntry*> adders;
    int32_t type = 0;
    bool baseOnly = false;
    bool generated = false;

private:
    struct ValueSlot {
        uint32_t hash;
        std::unique_ptr<DatabaseValue> value;
    };
    const DatabaseValue* findValueMarked(std::string_view key, uint32_t hash) const;
    const DatabaseValue* findOwnValue(std::string_view key, uint32_t hash) const;
    template <typename T, typename Convert>
    void collectList(std::string_view key, uint32_t hash, std::vector<T>& out, bool clearFirst, bool stopWhenFound,
                     bool typedRule, Convert convert) const;
    template <typename T, typename Convert>
    void appendOwnValues(std::string_view key, uint32_t hash, std::vector<T>& out, Convert convert) const;

    // Sorted by hash; values of equal hash stay in insertion order.
    std::vector<ValueSlot> values_;
};
