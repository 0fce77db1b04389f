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
#include <unordered_map>
#include <vector>

#include "engine/data/DatabaseEntry.h"
#include "engine/data/DatabaseHash.h"
#include "engine/data/DatabaseIndex.h"
#include "engine/data/NameTable.h"
#include "engine/data/SubDatabase.h"

class TextParser;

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
    // used in messages.
    void parseText(const char* text, size_t size, const std::string& fileName);
    // Parses the rest of one entry whose name has been read.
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
    const std::string& getEntryValue(std::string_view entryName, std::string_view key) const;
    // Type scans in table order; BaseOnly entries are skipped.
    DatabaseEntry* firstEntryOfType(int32_t type) const;
    DatabaseEntry* nextEntryOfType(const DatabaseEntry* entry) const;

    int32_t entryCount() const { return int32_t(entries_.size()); }
    DatabaseEntry* entryAt(int32_t position) const;
    SubDatabase* getSubDatabase(int32_t index) const;
    int32_t subDatabaseSlots() const { return int32_t(subDatabases_.size()); }

    SubDatabase* current = nullptr;
    mutable std::atomic<DatabaseIndex> lastFound{kNoDatabaseIndex};

private:
    // Gives the entry its index in `sub` and appends it to the table.
    void appendEntry(std::unique_ptr<DatabaseEntry> entry, SubDatabase* sub);
    DatabaseEntry* findTypeFrom(int32_t position, int32_t type) const;

    struct NamePositions {
        int32_t first = -1;
        std::vector<int32_t> more;  // further entries of the same name, ascending
    };

    std::vector<std::unique_ptr<DatabaseEntry>> entries_;
    std::vector<std::unique_ptr<SubDatabase>> subDatabases_;
    // Case-insensitive name to table positions: lookups are a hash probe
    // instead of a scan over the whole table.
    std::unordered_map<std::string, NamePositions, NoCaseHash, NoCaseEqual> names_;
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
