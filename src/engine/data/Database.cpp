#include "engine/data/Database.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/data/DatabasePrefetch.h"
#include "engine/data/DatabaseStamp.h"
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

[[noreturn]] void fatal(const std::string& text) {
    gPlatformSystem->fatalError(text);
    std::abort();  // fatalError never returns; this tells the compiler so
}
}  // namespace

int32_t enumIndexFromName(std::string_view name) { return gDatabaseEntryTypeTable.indexOf(name); }

namespace {
bool isEntryTypeName(std::string_view name) {
    for (const std::string& known : gDatabaseEntryTypeTable.names)
        if (equalsNoCase(known, name)) return true;
    return false;
}
}  // namespace

Database::Database() {
    noteDatabaseChange();
    gDatabaseEntryTypeTable.init("DatabaseEntryType", EntryTypeCount);
    for (int32_t i = 0; i < EntryTypeCount; ++i) gDatabaseEntryTypeTable.setName(i, kEntryTypeNames[i]);
}

Database::~Database() {
    noteDatabaseChange();
    for (size_t place = 0; place < constructed_; ++place) slotAt(place)->~DatabaseEntry();
    for (DatabaseEntry* chunk : entryChunks_) ::operator delete(chunk, std::align_val_t(alignof(DatabaseEntry)));
}

void Database::load() {
    // Files are read and cut into tokens on helpers while the entries of
    // earlier ones are built here.
    const int workers = loadAheadWorkers < 0 ? DatabasePrefetch::defaultWorkers() : loadAheadWorkers;
    DatabasePrefetch ahead(workers);
    struct Reading {
        Database* database;
        ~Reading() { database->prefetch_ = nullptr; }
    } reading{this};
    prefetch_ = workers > 0 ? &ahead : nullptr;
    filesReadAhead_ = 0;

    std::vector<std::string> loadedNames;
    loadByName("Database/database.dbl", loadedNames);
    if (gPlatformSystem && gPlatformSystem->expansionPresent) loadByName("Database/databaseExp1.dbl", loadedNames);

    std::vector<std::string> files;
    gFileSystem->listFiles("Database", "gdb", files, Asset, false, false, false, false);
    std::stable_sort(files.begin(), files.end(),
                     [](const std::string& a, const std::string& b) { return compareNoCase(a, b) < 0; });
    // Listed names are matched exactly: a name in other letter case is loaded again.
    std::unordered_set<std::string> loaded(loadedNames.begin(), loadedNames.end());
    if (prefetch_)
        for (const std::string& file : files)
            if (!loaded.count(file)) prefetch_->add(file);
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
    if (prefetch_) queueListed(buffer);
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

void Database::queueListed(const std::vector<char>& list) {
    // The names as the reading below will find them, read quietly (that
    // reading prints what there is to say) and without rewriting the list.
    HeldPrints quiet;
    TextParser parser(static_cast<const char*>(list.data()), list.size());
    parser.skipByteOrderMark();
    std::string fileName;
    int32_t number = 0;
    while (parser.nextTokenString(fileName, true)) {
        parser.readInt(false, number);
        parser.readInt(false, number);
        if (isSafeRelativePath(fileName)) prefetch_->add(fileName);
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
    // Read ahead, the file prints now what its reading printed.
    std::unique_ptr<PrefetchedFile> ahead = prefetch_ ? prefetch_->take(fileName) : nullptr;
    if (ahead) printHeld(ahead->messages);
    FileBytes buffer;
    if (ahead ? !ahead->loaded : !gFileSystem->loadFile(path, Asset, buffer)) {
        if (!(ahead ? ahead->exists : gFileSystem->fileExists(Asset, path)))
            printError("Couldn't find the database file %s\n", path.c_str());
        return;
    }
    if (ahead) {
        ++filesReadAhead_;
        parseKept(std::move(ahead->bytes), fileName, &ahead->tokens);
        return;
    }
    parseText(std::move(buffer), fileName);
}

void Database::parseText(const char* text, size_t size, const std::string& fileName) {
    FileBytes copy;
    copy.data.reset(new char[size > 0 ? size : 1]);
    copy.size = size;
    if (size > 0) std::memcpy(copy.data.get(), text, size);
    parseText(std::move(copy), fileName);
}

void Database::parseText(FileBytes&& text, const std::string& fileName) {
    parseKept(std::move(text), fileName, nullptr);
}

void Database::parseKept(FileBytes&& text, const std::string& fileName, const std::vector<RecordedToken>* recorded) {
    if (!current) {
        printError("No sub-database to parse %s into\n", fileName.c_str());
        return;
    }
    // Kept for the database's life: the entries' keys and values are views
    // into it (a UTF-16 file's into its tokens, narrowed in place).
    texts_.push_back(std::move(text));
    FileBytes& kept = texts_.back();
    // About one entry per 128 bytes of text in real files: the name table
    // is sized once instead of doubling as the file is read.
    reserveNames(size_t(entryCount_) + kept.size / 128);
    parseOwnedText(kept.data.get(), kept.size, fileName, recorded);
}

void Database::parseOwnedText(char* text, size_t size, const std::string& fileName,
                              const std::vector<RecordedToken>* recorded) {
    parsingFile_ = fileName;
    std::string_view name;
    if (recorded) {
        RecordedTokens tokens(text, *recorded);
        while (tokens.nextTokenView(name, true)) parseEntryTokens(tokens, name, true);
        parsingFile_.clear();
        return;
    }
    TextParser parser(text, size);
    // UTF-16 files are read like UTF-16 configuration files.
    parser.skipByteOrderMark();
    parser.source = fileName;
    while (parser.nextTokenView(name, true)) parseEntryTokens(parser, name, true);
    parsingFile_.clear();
}

void Database::parseEntry(TextParser& parser, const std::string& name) { parseEntryTokens(parser, name, false); }

namespace {
// mixedHashNoCase of the token just read: worked out now, or recorded ahead
// with it.
uint32_t hashOfToken(TextParser&, std::string_view token) { return mixedHashNoCase(token); }
uint32_t hashOfToken(RecordedTokens& tokens, std::string_view) { return tokens.lastHash(); }
}  // namespace

// The calls made of the parser here are recorded ahead by
// DatabasePrefetch::recordFile: the two must make the same ones.
template <typename Tokens>
void Database::parseEntryTokens(Tokens& parser, std::string_view nameToken, bool viewsStay) {
    if (!current) return;
    // The name is copied before the next token can replace the one it came in.
    DatabaseEntry* entry = newEntry(nameToken, false, hashOfToken(parser, nameToken));
    const std::string& name = entry->name;
    enum { NoLink, Overrides, AddsTo } link = NoLink;
    std::string target;
    std::string_view token;
    if (!parser.nextTokenView(token, true)) token = std::string_view();
    if (equalsNoCase(token, "overrides") || equalsNoCase(token, "addsTo")) {
        link = equalsNoCase(token, "overrides") ? Overrides : AddsTo;
        if (parser.nextTokenView(token, false)) target.assign(token);
        parser.nextTokenView(token, true);  // the opening brace, whatever it is
    }

    // An entry weighs about as much as two values.
    const bool kept = takeFromBudget(2);
    pending_.clear();
    // The base is looked up after the next key is read, or at the entry's
    // end: its name's slot in the table, then the entry the slot names, are
    // fetched into the cache meanwhile, as they seldom are there. Anything
    // that could print before then looks it up first, so that messages keep
    // their order.
    std::string_view baseName;
    uint32_t baseHash = 0;
    bool baseWaits = false;
    int32_t keysAfterBase = 0;
    const auto applyBase = [&] {
        if (!baseWaits) return;
        baseWaits = false;
        entry->setBase(baseName, &baseHash);
    };
    const auto fetchBaseEntry = [&] {
        const NameSlot& slot = names_[baseHash & (names_.size() - 1)];
        if (slot.position < 0) return;
        __builtin_prefetch(slot.text);
        const char* found = reinterpret_cast<const char*>(slotAt(size_t(slot.position)));
        __builtin_prefetch(found);
        __builtin_prefetch(found + sizeof(DatabaseEntry) - 1);
    };
    std::string_view key, value;
    std::string keyCopy;
    while (parser.nextTokenView(key, true) && key != "}") {
        const uint32_t keyHash = hashOfToken(parser, key);
        if (!viewsStay) key = keyCopy.assign(key);  // the value's token may take its place
        if (!parser.nextTokenView(value, false)) {
            applyBase();
            // The entry ends here, and what follows is read as new entries.
            printWarning("Database file %s: key %s of entry %s has no value on its line\n", parsingFile_.c_str(),
                         std::string(key).c_str(), name.c_str());
            break;
        }
        // Two keys on, the slot is in: the name and entry it points at follow.
        if (baseWaits && ++keysAfterBase == 2) fetchBaseEntry();
        if (!kept) continue;
        if (storedUnits_ + 1 > storedUnitLimit) applyBase();  // before the budget's message
        if (!takeFromBudget(1)) continue;
        if (!viewsStay) {
            key = keep(key);
            value = keep(value);
        }
        if (key == "Base" && !names_.empty()) {
            applyBase();
            baseName = value;
            baseHash = hashOfToken(parser, value);
            baseWaits = true;
            keysAfterBase = 0;
            __builtin_prefetch(&names_[baseHash & (names_.size() - 1)]);
            continue;
        }
        // Only an unknown type prints.
        if (baseWaits && key == "Type" && !isEntryTypeName(value)) applyBase();
        applyKey(entry, key, keyHash, value);
    }
    applyBase();
    if (!kept) {
        dropNewEntry(entry);
        return;
    }
    commitPending(entry);

    if (current->count >= kMaxEntriesPerSubDatabase)
        fatal(
            formatString("SubDatabase %s has more than %d entries!", current->name.c_str(), kMaxEntriesPerSubDatabase));
    appendEntry(entry, current);
    if (link == NoLink) return;

    DatabaseEntry* found = findEntry(target);
    // An entry may override one of the same name: it then means the earlier one.
    if (found == entry) {
        const NameSlot* slot = findName(target, mixedHashNoCase(target));
        int32_t first = -1;
        const std::vector<int32_t>* more = nullptr;
        found = nullptr;
        if (slot) positionsOf(*slot, first, more);
        // The added entry is the last of them.
        if (more && more->size() == 1) found = entryAt(first);
        if (more && more->size() > 1) found = entryAt((*more)[more->size() - 2]);
    }
    if (!found) {
        printError("Database file %s: entry %s %s %s, which is not loaded\n", parsingFile_.c_str(), name.c_str(),
                   link == Overrides ? "overrides" : "adds to", target.c_str());
        return;
    }
    if (entry->reaches(found)) {
        printError("Entry %s can't %s %s: that would make it its own base\n", name.c_str(),
                   link == Overrides ? "override" : "add to", target.c_str());
        return;
    }
    noteDatabaseChange();
    (link == Overrides ? found->overriders : found->adders).push_back(entry);
    entry->isLinked_ = true;
}

void Database::applyKey(DatabaseEntry* entry, std::string_view key, uint32_t keyHash, std::string_view value) {
    // "Base", "Type" and "BaseOnly" have lengths 4 and 8: most keys are
    // told apart by their length alone.
    if ((key.size() == 4 || key.size() == 8) && (key == "Base" || key == "Type" || key == "BaseOnly")) {
        entry->setLinkKey(key, value);
        return;
    }
    pending_.push_back({keyHash, {key, value}});
}

void Database::commitPending(DatabaseEntry* entry) {
    const uint32_t n = uint32_t(pending_.size());
    // No stamp here: the entry is nobody's to read until appendEntry puts it
    // in the table, which stamps.
    if (n == 0) return;
    uint32_t* hashes;
    DatabaseValue* values;
    newValueBlock(n, hashes, values);
    for (uint32_t i = 0; i < n; ++i) {
        hashes[i] = pending_[i].hash;
        values[i] = pending_[i].value;
    }
    if (n > DatabaseEntry::kSmallBlock) DatabaseEntry::sortByHash(hashes, values, n);
    entry->values_ = values;
    entry->valueCount_ = n;
    entry->valueCapacity_ = n;
}

void* Database::allocate(size_t bytes, size_t alignment) {
    size_t pad = (alignment - reinterpret_cast<uintptr_t>(arenaNext_) % alignment) % alignment;
    if (!arenaNext_ || pad + bytes > arenaLeft_) {
        // Chunks grow with the database, from 64 KiB up to 1 MiB.
        size_t chunk = size_t(64) << 10;
        if (arena_.size() >= 4) chunk = size_t(1) << 20;
        if (chunk < bytes + alignment) chunk = bytes + alignment;
        arena_.push_back(std::unique_ptr<char[]>(new char[chunk]));
        arenaNext_ = arena_.back().get();
        arenaLeft_ = chunk;
        pad = (alignment - reinterpret_cast<uintptr_t>(arenaNext_) % alignment) % alignment;
    }
    char* block = arenaNext_ + pad;
    arenaNext_ = block + bytes;
    arenaLeft_ -= pad + bytes;
    return block;
}

std::string_view Database::keep(std::string_view text) {
    if (text.empty()) return std::string_view();
    char* copy = static_cast<char*>(allocate(text.size(), 1));
    std::memcpy(copy, text.data(), text.size());
    return std::string_view(copy, text.size());
}

void Database::newValueBlock(uint32_t capacity, uint32_t*& hashes, DatabaseValue*& values) {
    // The values first, for their alignment, then the hashes.
    const size_t valueBytes = size_t(capacity) * sizeof(DatabaseValue);
    char* block =
        static_cast<char*>(allocate(valueBytes + size_t(capacity) * sizeof(uint32_t), alignof(DatabaseValue)));
    values = reinterpret_cast<DatabaseValue*>(block);
    hashes = reinterpret_cast<uint32_t*>(block + valueBytes);
}

DatabaseEntry* Database::newEntry(std::string_view name, bool isGenerated, uint32_t nameKey) {
    const size_t place = constructed_;
    if ((place >> kEntryChunkBits) == entryChunks_.size())
        entryChunks_.push_back(static_cast<DatabaseEntry*>(
            ::operator new(sizeof(DatabaseEntry) * kEntryChunkSize, std::align_val_t(alignof(DatabaseEntry)))));
    // Default-initialised: every member has its initialiser, and clearing
    // the whole entry first would only write its memory twice.
    DatabaseEntry* entry = new (slotAt(place)) DatabaseEntry;
    ++constructed_;
    entry->owner_ = this;
    entry->name.assign(name);
    entry->nameHash = hashStringNoCase(name);
    entry->nameKey_ = nameKey;
    entry->generated = isGenerated;
    // The name's slot is needed once the entry is read: fetched meanwhile.
    if (!names_.empty()) __builtin_prefetch(&names_[entry->nameKey_ & (names_.size() - 1)], 1);
    return entry;
}

void Database::resolveTypes() {
    for (size_t place = 0; place < constructed_; ++place) {
        DatabaseEntry* entry = slotAt(place);
        entry->resolvedType_ = entry->typeThroughBases();
        if (place < scanTypes_.size()) scanTypes_[place] = scanTypeOf(entry);
    }
}

int32_t Database::scanTypeOf(const DatabaseEntry* entry) {
    return entry->baseOnly ? kNotScanned : entry->resolvedType_;
}

void Database::noteScanType(const DatabaseEntry* entry) {
    const int32_t position = indexToPosition(entry->index);
    if (position >= 0 && size_t(position) < scanTypes_.size() && slotAt(size_t(position)) == entry)
        scanTypes_[size_t(position)] = scanTypeOf(entry);
}

void Database::dropNewEntry(DatabaseEntry* entry) {
    if (constructed_ == 0 || slotAt(constructed_ - 1) != entry) return;
    entry->~DatabaseEntry();
    --constructed_;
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

void Database::appendEntry(DatabaseEntry* entry, SubDatabase* sub) {
    // Entries enter the table in the order they were made.
    const int32_t position = entryCount_;
    noteDatabaseChange();
    entry->index = makeDatabaseIndex(sub->index, sub->count);
    sub->positions.push_back(position);
    ++sub->count;
    if (sub->firstPosition == -1) sub->firstPosition = position;
    scanTypes_.push_back(scanTypeOf(entry));
    ++entryCount_;
    addName(position);
}

const Database::NameSlot* Database::findName(std::string_view name, uint32_t hash) const {
    if (names_.empty()) return nullptr;
    const uint32_t mask = uint32_t(names_.size() - 1);
    for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
        const NameSlot& slot = names_[i];
        if (slot.position < 0) return nullptr;
        if (slot.hash == hash && slot.length == name.size() &&
            equalsNoCase(std::string_view(slot.text, slot.length), name))
            return &slot;
    }
}

void Database::reserveNames(size_t names) {
    size_t size = names_.empty() ? 1024 : names_.size();
    while (size < names * 2) size *= 2;
    if (size == names_.size()) return;
    std::vector<NameSlot> old = std::move(names_);
    names_.assign(size, NameSlot{});
    const uint32_t mask = uint32_t(names_.size() - 1);
    for (const NameSlot& slot : old) {
        if (slot.position < 0) continue;
        uint32_t i = slot.hash & mask;
        while (names_[i].position >= 0) i = (i + 1) & mask;
        names_[i] = slot;
    }
}

void Database::addName(int32_t position) {
    // At most half full, so that probes stay short.
    if ((nameCount_ + 1) * 2 > names_.size()) reserveNames(nameCount_ + 1);
    const DatabaseEntry* entry = slotAt(size_t(position));
    const std::string& name = entry->name;
    const uint32_t hash = entry->nameKey_;
    const uint32_t mask = uint32_t(names_.size() - 1);
    uint32_t i = hash & mask;
    for (;; i = (i + 1) & mask) {
        NameSlot& slot = names_[i];
        if (slot.position < 0) break;
        if (slot.hash == hash && slot.length == name.size() &&
            equalsNoCase(std::string_view(slot.text, slot.length), name)) {
            if (slot.more < 0) {
                slot.more = int32_t(sameNames_.size());
                sameNames_.emplace_back();
            }
            sameNames_[size_t(slot.more)].push_back(position);
            return;
        }
    }
    // Entries never move and their names never change: the slot may point at
    // the name's characters.
    names_[i] = NameSlot{hash, position, -1, uint32_t(name.size()), name.data()};
    ++nameCount_;
}

void Database::positionsOf(const NameSlot& slot, int32_t& first, const std::vector<int32_t>*& more) const {
    first = slot.position;
    more = slot.more >= 0 ? &sameNames_[size_t(slot.more)] : nullptr;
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
    DatabaseEntry* entry = newEntry(name, true, mixedHashNoCase(name));
    appendEntry(entry, linked);
    return entry;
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
    return findEntryHashed(searched, mixedHashNoCase(searched));
}

DatabaseEntry* Database::findEntryHashed(std::string_view searched, uint32_t hash) const {
    if (searched.empty()) return nullptr;
    const NameSlot* slot = findName(searched, hash);
    if (!slot) return nullptr;

    // The search runs from the start of the previous hit's sub-database to the
    // end of the table, then from the top: the first match in that order wins.
    int32_t position = slot->position;
    if (slot->more >= 0) {
        const std::vector<int32_t>& more = sameNames_[size_t(slot->more)];
        int32_t start = 0;
        DatabaseIndex last = lastFound.load(std::memory_order_relaxed);
        if (last != kNoDatabaseIndex) {
            const SubDatabase* sub = getSubDatabase(subDatabaseOf(last));
            if (sub && sub->firstPosition > 0) start = sub->firstPosition;
        }
        if (position < start) {
            auto next = std::lower_bound(more.begin(), more.end(), start);
            if (next != more.end()) position = *next;
        }
    }
    DatabaseEntry* entry = slotAt(size_t(position));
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
    return slotAt(size_t(position));
}

DatabaseText Database::getEntryValue(std::string_view entryName, std::string_view key) const {
    DatabaseEntry* entry = findEntry(entryName);
    return entry ? entry->getString(key) : DatabaseText();
}

DatabaseEntry* Database::findTypeFrom(int32_t position, int32_t type) const {
    if (type != kNotScanned) {
        const int32_t* types = scanTypes_.data();
        for (int32_t p = std::max(position, 0); p < entryCount(); ++p)
            if (types[p] == type) return slotAt(size_t(p));
        return nullptr;
    }
    for (int32_t p = std::max(position, 0); p < entryCount(); ++p) {
        DatabaseEntry* entry = slotAt(size_t(p));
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
