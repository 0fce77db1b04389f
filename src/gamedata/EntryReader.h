#pragma once
// Reads the keys of one definition's database entry with the rules every
// definition kind shares: an absent key is 0, 0.0, false, "" or an empty
// list, a name of an entry that does not exist is null, and nothing is
// reported except an enumeration name that its converter does not know.
// Without an entry every read gives that empty value, silently, so that a
// definition that loses its entry is cleared by the same code that loads it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class DatabaseEntry;

class EntryReader {
public:
    explicit EntryReader(const DatabaseEntry* entry) : entry_(entry) {}

    bool hasEntry() const { return entry_ != nullptr; }
    int32_t getInt(std::string_view key) const;
    // True when the integer is not 0.
    bool getBool(std::string_view key) const;
    float getFloat(std::string_view key) const;
    // The key's first value as stored.
    std::string getString(std::string_view key) const;
    // Every value of a repeated key along the entry's chain of bases,
    // overriders and adders; the list is emptied first.
    void getStringList(std::string_view key, std::vector<std::string>& out) const;
    void getIntList(std::string_view key, std::vector<int32_t>& out) const;
    void getFloatList(std::string_view key, std::vector<float>& out) const;
    // The definitions find(name) gives for the key's names, in order; a name
    // it does not find (null) is left out. The list is emptied first.
    template <typename T, typename Find>
    void getDefinitionList(std::string_view key, std::vector<T*>& out, Find find) const {
        std::vector<std::string> names;
        getStringList(key, names);
        out.clear();
        for (const std::string& name : names)
            if (T* found = find(name)) out.push_back(found);
    }
    // The key's names through an enumeration converter, which reports those
    // it does not know and gives its default for them.
    void getEnumList(std::string_view key, int32_t (*convert)(std::string_view), std::vector<int32_t>& out) const;
    // The entries of the key's names; dropMissing leaves out names without an
    // entry, otherwise they keep their place as null.
    void getEntryList(std::string_view key, bool dropMissing, std::vector<DatabaseEntry*>& out) const;
    // The entry named by the key's text; null for an empty or unknown name.
    DatabaseEntry* getEntry(std::string_view key) const;
    // The key's text through an enumeration converter, which reports a name
    // it does not know (the empty name of an absent key included) and gives
    // its default. Without an entry: fallback, silently.
    int32_t getEnum(std::string_view key, int32_t (*convert)(std::string_view), int32_t fallback) const;
    // Whether the key is present at all.
    bool has(std::string_view key) const;

private:
    const DatabaseEntry* entry_;
};

// The entry of a name; null for an empty or unknown name, or no database.
DatabaseEntry* findEntryOrNull(std::string_view name);
