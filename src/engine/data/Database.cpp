#include "engine/data/Database.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unordered_set>

#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/files/FilePaths.h"
#include "engine/files/FileSystem.h"

Database* gDatabase = nullptr;
NameTable gDatabaseEntryTypeTable;

namespace {
const char* const kEntryTypeNames[EntryTypeCount] = {"None",
                                                     "Item",
                                                     "MagicModifier",
                                                     "Actor",
                                                     "MonsterArchetype",
                                                     "MonsterType",
                                                     "MonsterEnhancement",
                                                     "Stat",
                                                     "StatusEffect",
                                                     "Skill",
                                                     "SkillTree",
                                                     "Class",
                                                     "Info",
                                                     "Projectile",
                                                     "BehaviorStack",
                                                     "BehaviorData",
                                                     "Object",
                                                     "Covenant",
                                                     "CovenantTrait",
                                                     "Money",
                                                     "Chest",
                                                     "Faction",
                                                     "QuestItem",
                                                     "Quest",
                                                     "Area",
                                                     "Trap",
                                                     "Attachment",
                                                     "NpcChat",
                                                     "Adventure",
                                                     "Unlock",
                                                     "Music",
                                                     "WorldModifier",
                                                     "SpecialRoom",
                                                     "Door",
                                                     "Personality",
                                                     "Activity",
                                                     "Crime"};

const std::string kEmpty;

[[noreturn]] void fatal(const std::string& text) {
    gPlatformSystem->fatalError(text);
    std::abort();  // fatalError never returns; this tells the compiler so
}
}  // namespace

int32_t enumIndexFromName(std::string_view name) { return gDatabaseEntryTypeTable.indexOf(name); }

Database::Database() {
    gDatabaseEntryTypeTable.init("DatabaseEntryType", EntryTypeCount);
    for (int32_t i = 0; i < EntryTypeCount; ++i) gDatabaseEntryTypeTable.setName(i, kEntryTypeNames[i]);
}

Database::~Database() = default;

void Database::load() {
    std::vector<std::string> loadedNames;
    loadByName("Database/database.dbl", loadedNames);
    if (gPlatformSystem && gPlatformSystem->expansionPresent) loadByName("Database/databaseExp1.dbl", loadedNames);

    std::vector<std::string> files;
    gFileSystem->listFiles("Database", "gdb", files, Asset, false, false, false, false);
    std::stable_sort(files.begin(), files.end(),
                     [](const std::string& a, const std::string& b) { return compareNoCase(a, b) < 0; });
    // Listed names are matched exactly: a name in other letter case is loaded again.
    std::unordered_set<std::string> loaded(loadedNames.begin(), loadedNames.end());
    for (const std::string& file : files) {
        if (!loaded.insert(file).second) continue;
        loadedNames.push_back(file);
        loadFile(file, -1, -1);
    }
    printDeveloper("Database: %d entries in %d files\n", entryCount(), int(loadedNames.size()));
}

void Database::loadByName(const std::string& listPath, std::vector<std::string>& loadedNames) {
    std::vector<char> buffer;
    if (!gFileSystem->loadFile(listPath, Asset, buffer)) {
        // An empty list file lists nothing; only a missing one is fatal.
        if (gFileSystem->fileExists(Asset, listPath)) return;
        fatal(formatString("Couldn't find %s!\n", listPath.c_str()));
    }
    TextParser parser(buffer.data(), buffer.size());
    parser.skipByteOrderMark();
    parser.source = listPath;
    std::string fileName;
    while (parser.nextTokenString(fileName, true)) {
        int32_t index = 0;
        parser.readInt(false, index);
        int32_t linkedIndex = -1;
        parser.readInt(false, linkedIndex);
        // A name from a list file must stay inside the Database folder.
        if (!isSafeRelativePath(fileName)) {
            printError("%s names the database file %s outside the Database folder; refused\n", listPath.c_str(),
                       fileName.c_str());
            continue;
        }
        loadFile(fileName, index, linkedIndex);
        loadedNames.push_back(fileName);
    }
}

void Database::loadFile(const std::string& fileName, int32_t index, int32_t linkedIndex) {
    if (linkedIndex != -1) registerSubDatabase(fileName, linkedIndex, -1, -1);
    if (index == -1) {
        index = int32_t(subDatabases_.size());
        if (index > kMaxSubDatabaseIndex)
            fatal(formatString("Too many database files: %s would be the %d-th sub-database, and there can be %d!",
                               fileName.c_str(), index + 1, kMaxSubDatabaseIndex + 1));
    }
    current = registerSubDatabase(fileName, index, linkedIndex, entryCount());

    // An empty file has nothing to add; one that is too large or damaged
    // has said so.
    const std::string path = "Database/" + fileName;
    std::vector<char> buffer;
    if (!gFileSystem->loadFile(path, Asset, buffer)) {
        if (!gFileSystem->fileExists(Asset, path)) printError("Couldn't find the database file %s\n", path.c_str());
        return;
    }
    parseText(buffer.data(), buffer.size(), fileName);
}

void Database::parseText(const char* text, size_t size, const std::string& fileName) {
    if (!current) {
        printError("No sub-database to parse %s into\n", fileName.c_str());
        return;
    }
    parsingFile_ = fileName;
    TextParser parser(text, size);
    // UTF-16 files are read like UTF-16 configuration files.
    parser.skipByteOrderMark();
    parser.source = fileName;
    std::string name;
    while (parser.nextTokenString(name, true)) parseEntry(parser, name);
    parsingFile_.clear();
}

void Database::parseEntry(TextParser& parser, const std::string& name) {
    if (!current) return;
    enum { NoLink, Overrides, AddsTo } link = NoLink;
    std::string token, target;
    if (!parser.nextTokenString(token, true)) token.clear();
    if (equalsNoCase(token, "overrides") || equalsNoCase(token, "addsTo")) {
        link = equalsNoCase(token, "overrides") ? Overrides : AddsTo;
        target = parser.readString(false);
        parser.expectToken("{");  // the opening brace, whatever it is
    }

    auto entry = std::make_unique<DatabaseEntry>(name);
    // An entry weighs about as much as two values.
    const bool kept = takeFromBudget(2);
    std::string key, value;
    while (parser.nextTokenString(key, true) && key != "}") {
        if (!parser.nextTokenString(value, false)) {
            // The entry ends here, and what follows is read as new entries.
            printWarning("Database file %s: key %s of entry %s has no value on its line\n", parsingFile_.c_str(),
                         key.c_str(), name.c_str());
            break;
        }
        if (!kept || !takeFromBudget(1)) continue;
        entry->setValue(key, value);
    }
    if (!kept) return;

    if (current->count >= kMaxEntriesPerSubDatabase)
        fatal(
            formatString("SubDatabase %s has more than %d entries!", current->name.c_str(), kMaxEntriesPerSubDatabase));
    DatabaseEntry* added = entry.get();
    appendEntry(std::move(entry), current);
    if (link == NoLink) return;

    DatabaseEntry* found = findEntry(target);
    // An entry may override one of the same name: it then means the earlier one.
    if (found == added) {
        const NamePositions& same = names_.find(target)->second;  // the added entry is the last of them
        found = nullptr;
        if (same.more.size() == 1) found = entries_[size_t(same.first)].get();
        if (same.more.size() > 1) found = entries_[size_t(same.more[same.more.size() - 2])].get();
    }
    if (!found) {
        printError("Database file %s: entry %s %s %s, which is not loaded\n", parsingFile_.c_str(), name.c_str(),
                   link == Overrides ? "overrides" : "adds to", target.c_str());
        return;
    }
    if (added->reaches(found)) {
        printError("Entry %s can't %s %s: that would make it its own base\n", name.c_str(),
                   link == Overrides ? "override" : "add to", target.c_str());
        return;
    }
    (link == Overrides ? found->overriders : found->adders).push_back(added);
}

bool Database::takeFromBudget(int64_t units) {
    if (storedUnits_ + units <= storedUnitLimit) {
        storedUnits_ += units;
        return true;
    }
    if (!budgetReported_)
        printError(
            "Database file %s: the database holds as much as it can (%lld values and entries); the rest is "
            "left out\n",
            parsingFile_.c_str(), (long long)storedUnitLimit);
    budgetReported_ = true;
    return false;
}

SubDatabase* Database::registerSubDatabase(const std::string& fileName, int32_t index, int32_t linkedIndex,
                                           int32_t firstPosition) {
    if (index < 0 || index > kMaxSubDatabaseIndex)
        fatal(formatString("SubDatabase %s index %d out of range!", fileName.c_str(), index));
    if (subDatabases_.size() < size_t(index) + 1) subDatabases_.resize(size_t(index) + 1);
    if (subDatabases_[size_t(index)])
        fatal(formatString("SubDatabase %s has a duplicate index %d!", fileName.c_str(), index));
    auto sub = std::make_unique<SubDatabase>();
    sub->name = fileName;
    sub->index = index;
    sub->linkedIndex = linkedIndex;
    sub->firstPosition = firstPosition;
    sub->count = 0;
    subDatabases_[size_t(index)] = std::move(sub);
    return subDatabases_[size_t(index)].get();
}

void Database::appendEntry(std::unique_ptr<DatabaseEntry> entry, SubDatabase* sub) {
    int32_t position = entryCount();
    entry->index = makeDatabaseIndex(sub->index, sub->count);
    sub->positions.push_back(position);
    ++sub->count;
    if (sub->firstPosition == -1) sub->firstPosition = position;
    auto [slot, inserted] = names_.try_emplace(entry->name);
    if (inserted)
        slot->second.first = position;
    else
        slot->second.more.push_back(position);
    entries_.push_back(std::move(entry));
}

DatabaseEntry* Database::addGeneratedEntry(const std::string& name, const DatabaseEntry* templateEntry) {
    if (!templateEntry || templateEntry->index < 0) return nullptr;
    SubDatabase* source = getSubDatabase(subDatabaseOf(templateEntry->index));
    if (!source || source->linkedIndex == -1) return nullptr;
    SubDatabase* linked = getSubDatabase(source->linkedIndex);
    if (!linked) return nullptr;
    if (linked->count >= kMaxEntriesPerSubDatabase) {
        printError("SubDatabase %s is full; %s was not generated\n", linked->name.c_str(), name.c_str());
        return nullptr;
    }
    auto entry = std::make_unique<DatabaseEntry>(name, true);
    DatabaseEntry* added = entry.get();
    appendEntry(std::move(entry), linked);
    return added;
}

DatabaseEntry* Database::findEntry(std::string_view name, std::string_view prefix) const {
    if (name.empty()) return nullptr;
    std::string joined;
    std::string_view searched = name;
    if (!prefix.empty()) {
        joined.reserve(prefix.size() + name.size());
        joined.append(prefix).append(name);
        searched = joined;
    }
    auto it = names_.find(searched);
    if (it == names_.end()) return nullptr;

    // The search runs from the start of the previous hit's sub-database to the
    // end of the table, then from the top: the first match in that order wins.
    const NamePositions& found = it->second;
    int32_t position = found.first;
    if (!found.more.empty()) {
        int32_t start = 0;
        DatabaseIndex last = lastFound.load(std::memory_order_relaxed);
        if (last != kNoDatabaseIndex) {
            const SubDatabase* sub = getSubDatabase(subDatabaseOf(last));
            if (sub && sub->firstPosition > 0) start = sub->firstPosition;
        }
        if (position < start) {
            auto next = std::lower_bound(found.more.begin(), found.more.end(), start);
            if (next != found.more.end()) position = *next;
        }
    }
    DatabaseEntry* entry = entries_[size_t(position)].get();
    lastFound.store(entry->index, std::memory_order_relaxed);
    return entry;
}

SubDatabase* Database::getSubDatabase(int32_t index) const {
    if (index < 0 || size_t(index) >= subDatabases_.size()) return nullptr;
    return subDatabases_[size_t(index)].get();
}

int32_t Database::indexToPosition(DatabaseIndex index) const {
    if (index < 0) return -1;
    const SubDatabase* sub = getSubDatabase(subDatabaseOf(index));
    if (!sub) return -1;
    int32_t ordinal = ordinalOf(index);
    // An ordinal beyond the sub-database's entries names nothing, never an
    // entry of the next file.
    if (ordinal >= sub->count) return -1;
    return sub->positions[size_t(ordinal)];
}

DatabaseEntry* Database::getEntry(DatabaseIndex index) const {
    int32_t position = indexToPosition(index);
    return position < 0 ? nullptr : entryAt(position);
}

DatabaseEntry* Database::entryAt(int32_t position) const {
    if (position < 0 || position >= entryCount()) return nullptr;
    return entries_[size_t(position)].get();
}

const std::string& Database::getEntryValue(std::string_view entryName, std::string_view key) const {
    DatabaseEntry* entry = findEntry(entryName);
    return entry ? entry->getString(key) : kEmpty;
}

DatabaseEntry* Database::findTypeFrom(int32_t position, int32_t type) const {
    for (int32_t p = std::max(position, 0); p < entryCount(); ++p) {
        DatabaseEntry* entry = entries_[size_t(p)].get();
        if (!entry->baseOnly && entry->getType() == type) return entry;
    }
    return nullptr;
}

DatabaseEntry* Database::firstEntryOfType(int32_t type) const { return findTypeFrom(0, type); }

DatabaseEntry* Database::nextEntryOfType(const DatabaseEntry* entry) const {
    if (!entry) return nullptr;
    int32_t position = indexToPosition(entry->index);
    if (position < 0) return nullptr;
    return findTypeFrom(position + 1, entry->getType());
}
