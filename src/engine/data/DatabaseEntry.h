#pragma once
// One named entry of the text database: its type, its key-value pairs, its
// base entry and the entries that override or add to it.
//
// Keys and values are views: into the database file's text, which the
// database keeps for its whole life, or into the database's own storage for
// values set after loading (generated entries). An entry's values lie in
// one flat block owned by the database.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/DatabaseHash.h"
#include "engine/data/DatabaseIndex.h"

class Database;
class DatabaseEntry;

// A key or value: a view into the database's text that callers wanting a
// string of their own get by conversion.
class DatabaseText : public std::string_view {
public:
    constexpr DatabaseText() = default;
    constexpr DatabaseText(std::string_view text) : std::string_view(text) {}
    operator std::string() const { return std::string(data(), size()); }
};

struct DatabaseValue {
    DatabaseText key;  // as written
    DatabaseText value;
};

// The entries that override or add to one. Nearly every entry has none, so
// the list is one pointer until it is given an entry: a block holding the
// count, the room and the entries.
class DatabaseEntryList {
public:
    DatabaseEntryList() = default;
    ~DatabaseEntryList();
    DatabaseEntryList(const DatabaseEntryList&) = delete;
    DatabaseEntryList& operator=(const DatabaseEntryList&) = delete;

    size_t size() const { return block_ ? block_->size : 0; }
    bool empty() const { return !block_; }
    DatabaseEntry* operator[](size_t i) const { return items()[i]; }
    DatabaseEntry* const* begin() const { return block_ ? items() : nullptr; }
    DatabaseEntry* const* end() const { return block_ ? items() + block_->size : nullptr; }
    void push_back(DatabaseEntry* entry);

private:
    struct Block {
        uint32_t size;
        uint32_t capacity;
    };
    // The entries follow the block's header.
    DatabaseEntry** items() const { return reinterpret_cast<DatabaseEntry**>(block_ + 1); }
    Block* block_ = nullptr;
};

class DatabaseEntry {
public:
    // An entry of no database (a database makes its own): values set on it
    // are kept by the entry itself.
    explicit DatabaseEntry(const std::string& entryName, bool isGenerated = false);
    ~DatabaseEntry();
    DatabaseEntry(const DatabaseEntry&) = delete;
    DatabaseEntry& operator=(const DatabaseEntry&) = delete;

    // The key's value searched through the overriding entries, then the
    // entry's own values (first occurrence), then the base chain. An entry
    // reached through several paths is searched once.
    const DatabaseValue* findValue(std::string_view key) const;
    // Several keys in one walk of the same search: out[i] is what
    // findValue(keys[i]) gives.
    void findValues(const std::string_view* keys, size_t count, const DatabaseValue** out) const;
    // The first of the entry's own values of the key: no overriding entry
    // and no base is searched.
    const DatabaseValue* ownValue(std::string_view key) const { return findOwnValue(key, mixedHashNoCase(key)); }
    // The same, for a caller that holds mixedHashNoCase(key).
    const DatabaseValue* ownValue(std::string_view key, uint32_t keyHash) const { return findOwnValue(key, keyHash); }
    bool hasOverriders() const { return !overriders.empty(); }
    // "" when absent.
    DatabaseText getString(std::string_view key) const;
    // atoi of the text; 0 when absent or empty.
    int32_t getInt(std::string_view key) const;
    // atof of the text; defaultValue when absent or empty.
    float getFloat(std::string_view key, float defaultValue = 0.0f) const;
    // What getInt and getFloat make of a value found some other way (a
    // DatabaseKeyScan's, say); null is an absent value.
    static int32_t intOf(const DatabaseValue* value);
    static float floatOf(const DatabaseValue* value, float defaultValue = 0.0f);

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
    // is stored; repeated keys are all kept in file order. Texts given here
    // are copied into the database's storage.
    void setValue(std::string_view key, std::string_view value);
    // Room for `count` more values at once: an entry made with a known few
    // values then holds no spare room (setValue alone grows by doubling).
    void reserveValues(uint32_t count);

    // True when following base, overriding and adding links from this entry
    // reaches target: linking target to this entry would then make a loop.
    bool reaches(const DatabaseEntry* target) const;

    size_t ownValueCount() const { return valueCount_; }

    // Entries visited by the lookups of this thread so far. A lookup visits
    // each entry at most once, however many paths lead to it.
    static uint64_t visitCount();

    std::string name;
    int32_t nameHash = 0;
    DatabaseIndex index = kNoDatabaseIndex;
    DatabaseEntry* base = nullptr;
    DatabaseEntryList overriders;
    DatabaseEntryList adders;
    int32_t type = 0;
    bool baseOnly = false;
    bool generated = false;

private:
    friend class Database;
    DatabaseEntry() = default;
    struct OwnStorage;

    // "Base", "Type" and "BaseOnly" applied, without noting a change (an
    // entry being read is noted once it joins the table); false for any
    // other key.
    bool setLinkKey(std::string_view key, std::string_view value);
    // valueHash: mixedHashNoCase(value) when the caller has it.
    void setBase(std::string_view value, const uint32_t* valueHash);
    const DatabaseValue* findValueMarked(std::string_view key, uint32_t hash) const;
    const DatabaseValue* findOwnValue(std::string_view key, uint32_t hash) const;
    // Calls visit(value) for each own value of the key, in file order, until
    // it returns true.
    template <typename Visit>
    void forEachOwn(std::string_view key, uint32_t hash, Visit visit) const {
        if (valueCount_ <= kSmallBlock) {
            const uint32_t* hashes = keyHashes();
            for (uint32_t i = 0; i < valueCount_; ++i)
                if (hashes[i] == hash && equalsNoCase(values_[i].key, key) && visit(values_[i])) return;
            return;
        }
        const uint32_t* hashes = keyHashes();
        uint32_t i = uint32_t(lowerBoundOf(hashes, valueCount_, hash));
        for (; i < valueCount_ && hashes[i] == hash; ++i)
            if (equalsNoCase(values_[i].key, key) && visit(values_[i])) return;
    }
    static size_t lowerBoundOf(const uint32_t* hashes, uint32_t count, uint32_t hash);
    // Stable: equal hashes keep their order.
    static void sortByHash(uint32_t* hashes, DatabaseValue* values, uint32_t count);
    template <typename T, typename Convert>
    void collectList(std::string_view key, uint32_t hash, std::vector<T>& out, bool clearFirst, bool stopWhenFound,
                     bool typedRule, Convert convert) const;
    template <typename T, typename Convert>
    void appendOwnValues(std::string_view key, uint32_t hash, std::vector<T>& out, Convert convert) const;
    // Room from the database, or for an entry of no database its own.
    void* storage(size_t bytes, size_t alignment);
    std::string_view keepText(std::string_view text);
    // Moves the values into a block of `capacity` (at least valueCount_).
    void moveValuesTo(uint32_t capacity);
    // The type from the own type and the base's, kept up to date by setValue.
    void refreshResolvedType();
    int32_t typeThroughBases() const;

    // Blocks of up to this many values are searched straight through, in
    // file order; larger ones are sorted by hash (equal hashes in file
    // order) and searched by halving.
    static constexpr uint32_t kSmallBlock = 16;

    Database* owner_ = nullptr;
    OwnStorage* own_ = nullptr;  // an entry of no database: its value texts and blocks
    // The values' block: valueCapacity_ values, then as many hashes of their
    // keys (mixedHashNoCase).
    DatabaseValue* values_ = nullptr;
    uint32_t* keyHashes() const { return reinterpret_cast<uint32_t*>(values_ + valueCapacity_); }
    uint32_t valueCount_ = 0;
    uint32_t valueCapacity_ = 0;  // room in the block, for values set later
    int32_t resolvedType_ = 0;
    uint32_t nameKey_ = 0;   // mixedHashNoCase(name), the name table's key
    bool isBase_ = false;    // some entry names this one as its base
    bool isLinked_ = false;  // some entry lists this one among its overriders or adders
};
