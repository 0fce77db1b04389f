#pragma once
// The text database: every named entry of the database files, loaded once at
// start-up from the list files and the "Database" folder of the assets.
//
// List files ("Database/database.dbl", "Database/databaseExp1.dbl"): one
// database file per line, optionally followed by its sub-database index
// (default 0) and the linked index that receives generated entries.
// Database files (".gdb"):
//     Name [overrides Target | addsTo Target] {
//         Key Value  Key2 "value with blanks"
//     }
// "Base", "Type" and "BaseOnly" are matched case-sensitively; other keys and
// entry names ignore ASCII case and keys may repeat.
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/DatabaseEntry.h"
#include "engine/data/DatabaseHash.h"
#include "engine/data/DatabaseIndex.h"
#include "engine/data/NameTable.h"
#include "engine/data/SubDatabase.h"
#include "engine/files/FileSystem.h"

class DatabasePrefetch;
class TextParser;
struct RecordedToken;

// Values of the DatabaseEntryType name table.
enum DatabaseEntryType : int32_t {
    EntryTypeNone = 0,
    EntryTypeItem,
    EntryTypeMagicModifier,
    EntryTypeActor,
    EntryTypeMonsterArchetype,
    EntryTypeMonsterType,
    EntryTypeMonsterEnhancement,
    EntryTypeStat,
    EntryTypeStatusEffect,
    EntryTypeSkill,
    EntryTypeSkillTree,
    EntryTypeClass,
    EntryTypeInfo,
    EntryTypeProjectile,
    EntryTypeBehaviorStack,
    EntryTypeBehaviorData,
    EntryTypeObject,
    EntryTypeCovenant,
    EntryTypeCovenantTrait,
    EntryTypeMoney,
    EntryTypeChest,
    EntryTypeFaction,
    EntryTypeQuestItem,
    EntryTypeQuest,
    EntryTypeArea,
    EntryTypeTrap,
    EntryTypeAttachment,
    EntryTypeNpcChat,
    EntryTypeAdventure,
    EntryTypeUnlock,
    EntryTypeMusic,
    EntryTypeWorldModifier,
    EntryTypeSpecialRoom,
    EntryTypeDoor,
    EntryTypePersonality,
    EntryTypeActivity,
    EntryTypeCrime,
    EntryTypeCount
};

class Database {
public:
    // Fills the DatabaseEntryType name table.
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Reads the list files, then every other ".gdb" file of the folder.
    void load();
    // Reads one list file and loads the files it names, appending each name.
    void loadByName(const std::string& listPath, std::vector<std::string>& loadedNames);
    // Registers the sub-database (index -1: the next free one) and parses
    // "Database/" + fileName.
    void loadFile(const std::string& fileName, int32_t index, int32_t linkedIndex);
    // Parses database text into the current sub-database; fileName is only
    // used in messages. The text is copied: the database keeps what its
    // entries point into.
    void parseText(const char* text, size_t size, const std::string& fileName);
    // The same over a whole file's bytes, which the database takes over.
    void parseText(FileBytes&& text, const std::string& fileName);
    // Parses the rest of one entry whose name has been read. Its keys and
    // values are copied into the database's storage.
    void parseEntry(TextParser& parser, const std::string& name);
    SubDatabase* registerSubDatabase(const std::string& fileName, int32_t index, int32_t linkedIndex,
                                     int32_t firstPosition);
    // A new empty entry in the sub-database linked to the template's; null
    // when there is no link (or the linked sub-database is full).
    DatabaseEntry* addGeneratedEntry(const std::string& name, const DatabaseEntry* templateEntry);

    // The entry named prefix + name, or null. Where several entries share the
    // name, the search starts at the sub-database of the previous hit.
    DatabaseEntry* findEntry(std::string_view name, std::string_view prefix = {}) const;
    DatabaseEntry* getEntry(DatabaseIndex index) const;
    // -1 for a negative index, an empty or missing sub-database, or an ordinal
    // the sub-database does not have.
    int32_t indexToPosition(DatabaseIndex index) const;
    DatabaseText getEntryValue(std::string_view entryName, std::string_view key) const;
    // Type scans in table order; BaseOnly entries are skipped.
    DatabaseEntry* firstEntryOfType(int32_t type) const;
    DatabaseEntry* nextEntryOfType(const DatabaseEntry* entry) const;

    int32_t entryCount() const { return entryCount_; }
    DatabaseEntry* entryAt(int32_t position) const;
    SubDatabase* getSubDatabase(int32_t index) const;
    int32_t subDatabaseSlots() const { return int32_t(subDatabases_.size()); }

    SubDatabase* current = nullptr;
    mutable std::atomic<DatabaseIndex> lastFound{kNoDatabaseIndex};
    // Helper threads load() reads and cuts files into tokens on, ahead of
    // building their entries; -1: as many as suit the machine, 0: none.
    int loadAheadWorkers = -1;
    // Files of the last load() whose tokens came from the helpers.
    int32_t filesReadAhead() const { return filesReadAhead_; }

private:
    friend class DatabaseEntry;

    // Entries live in fixed chunks, so they never move; an entry's position
    // in the table is its place in the chunks.
    static constexpr int32_t kEntryChunkBits = 10;
    static constexpr int32_t kEntryChunkSize = 1 << kEntryChunkBits;
    DatabaseEntry* slotAt(size_t place) const {
        return entryChunks_[place >> kEntryChunkBits] + (place & (kEntryChunkSize - 1));
    }
    // A new entry after every other, not yet in the table.
    // nameKey: mixedHashNoCase(name).
    DatabaseEntry* newEntry(std::string_view name, bool isGenerated, uint32_t nameKey);
    // Drops the newest entry, which never went into the table.
    void dropNewEntry(DatabaseEntry* entry);
    // Gives the entry its index in `sub` and appends it to the table.
    void appendEntry(DatabaseEntry* entry, SubDatabase* sub);
    // recorded: the file's token calls, made ahead (else the text is read here).
    void parseKept(FileBytes&& text, const std::string& fileName, const std::vector<RecordedToken>* recorded);
    void parseOwnedText(char* text, size_t size, const std::string& fileName,
                        const std::vector<RecordedToken>* recorded);
    // viewsStay: the parser's tokens point into text the database keeps.
    // Tokens: a TextParser, or the calls recorded ahead.
    template <typename Tokens>
    void parseEntryTokens(Tokens& parser, std::string_view name, bool viewsStay);
    // Queues for reading ahead the files a list file names.
    void queueListed(const std::vector<char>& list);
    DatabasePrefetch* prefetch_ = nullptr;
    int32_t filesReadAhead_ = 0;
    DatabaseEntry* findTypeFrom(int32_t position, int32_t type) const;

    // Storage that lives as long as the database: value blocks and the texts
    // of values set after loading.
    void* allocate(size_t bytes, size_t alignment);
    std::string_view keep(std::string_view text);
    // A block for `capacity` values: the values, then their keys' hashes
    // (DatabaseEntry finds the hashes from where the values end).
    void newValueBlock(uint32_t capacity, uint32_t*& hashes, DatabaseValue*& values);
    // The pending values, sorted by hash (stable), become the entry's block.
    void commitPending(DatabaseEntry* entry);
    // The key's effect while loading: the three link keys act at once, any
    // other is kept for the entry's block.
    void applyKey(DatabaseEntry* entry, std::string_view key, uint32_t keyHash, std::string_view value);

    // Name to table positions: one flat open-addressing table of the names'
    // hashes and first positions; names given to several entries keep their
    // further positions in sameNames_.
    struct NameSlot {
        uint32_t hash = 0;
        int32_t position = -1;  // -1: an empty slot
        int32_t more = -1;      // index into sameNames_
        uint32_t length = 0;
        const char* text = nullptr;  // the entry's name, compared without a visit to the entry
    };
    const NameSlot* findName(std::string_view name, uint32_t hash) const;
    // findEntry of a name whose mixedHashNoCase is known.
    DatabaseEntry* findEntryHashed(std::string_view name, uint32_t hash) const;
    void addName(int32_t position);
    // Room for `names` names at most half full.
    void reserveNames(size_t names);
    // The positions of every entry of that name, ascending.
    void positionsOf(const NameSlot& slot, int32_t& first, const std::vector<int32_t>*& more) const;

    std::vector<DatabaseEntry*> entryChunks_;
    size_t constructed_ = 0;  // entries made, in the table or being parsed
    int32_t entryCount_ = 0;
    std::vector<std::unique_ptr<SubDatabase>> subDatabases_;
    std::vector<NameSlot> names_;
    uint32_t nameCount_ = 0;
    std::vector<std::vector<int32_t>> sameNames_;
    // The loaded files' texts: the entries' keys and values point into them.
    std::vector<FileBytes> texts_;
    std::vector<std::unique_ptr<char[]>> arena_;
    char* arenaNext_ = nullptr;
    size_t arenaLeft_ = 0;
    struct PendingValue {
        uint32_t hash;
        DatabaseValue value;
    };
    std::vector<PendingValue> pending_;
    // Every entry's resolved type walked anew: the base or type of an entry
    // that is some entry's base has changed.
    void resolveTypes();
    // What a walk by type compares, one word per table position: the
    // entry's resolved type, or kNotScanned for a base-only entry. The walks
    // then read a few bytes per entry rather than the entries themselves.
    static constexpr int32_t kNotScanned = INT32_MIN;
    std::vector<int32_t> scanTypes_;
    static int32_t scanTypeOf(const DatabaseEntry* entry);
    // The entry's type or base-only flag changed after it joined the table.
    void noteScanType(const DatabaseEntry* entry);
    std::string parsingFile_;
    // Values (one unit each) and entries (two) stored from the files: far
    // more than any real data holds, and a bound of well under a gigabyte on
    // what a damaged or hostile database can make the program hold.
    static constexpr int64_t kMaxStoredUnits = int64_t(8) << 20;

public:
    int64_t storedUnitLimit = kMaxStoredUnits;

private:
    // False, with a message the first time, when the units no longer fit.
    bool takeFromBudget(int64_t units);
    int64_t storedUnits_ = 0;
    bool budgetReported_ = false;
};

extern Database* gDatabase;

// The table of entry type names ("DatabaseEntryType"), filled by the Database.
extern NameTable gDatabaseEntryTypeTable;
// Entry type of a name; "Unknown DatabaseEntryType name ..." and 0 when none.
int32_t enumIndexFromName(std::string_view name);
