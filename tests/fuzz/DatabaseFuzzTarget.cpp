// The text database's readers: a list file and two database files from one
// input, loaded through the file system as at start-up, then every kind of
// lookup on what was loaded. Fatal errors are answers; a lookup that visits
// more entries than the database holds is a finding.
//
// Input: the list file, "\0\0\0\0", a.gdb, "\0\0\0\0", b.gdb. Without a
// separator the input is a.gdb and the list names a.gdb and b.gdb.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/data/Database.h"
#include "engine/files/FileSystem.h"

// Writes the parts of one input as a list file and database files, loads them through a new
// Database and queries the result. Lookups on single entries are measured against the entry count,
// so a base chain that loops shows up as too many visits. Type scans have a similar step limit. A
// fatal error while loading or querying ends that input quietly, and the database is deleted
// either way.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
const std::string kSeparator("\0\0\0\0", 4);
const char* const kKeys[] = {"Name", "Key", "List", "Value", "A", "B"};

// The visit count is a running total, so the caller samples it just before a single lookup. In a
// database of 3 entries, 3 visits pass and 4 are a finding.
void checkVisits(uint64_t before, const Database& database) {
    const uint64_t visits = DatabaseEntry::visitCount() - before;
    if (visits > uint64_t(database.entryCount()))
        fuzzFail("a lookup visited " + std::to_string(visits) + " entries of " + std::to_string(database.entryCount()));
}

void lookUpEverything(Database& database) {
    // Caps the work for one input: of 1000 entries, the first 400 are queried one by one. The type
    // scans below are not cut at 400.
    const int32_t count = std::min(database.entryCount(), 400);
    std::vector<std::string> strings;
    std::vector<int32_t> ints;
    std::vector<float> floats;
    std::vector<bool> bools;
    std::vector<DatabaseEntry*> entries;
    for (int32_t position = 0; position < count; ++position) {
        DatabaseEntry* entry = database.entryAt(position);
        for (const char* key : kKeys) {
            uint64_t before = DatabaseEntry::visitCount();
            (void)entry->getString(key);
            checkVisits(before, database);
            before = DatabaseEntry::visitCount();
            entry->getStringList(key, strings);
            checkVisits(before, database);
            before = DatabaseEntry::visitCount();
            // The last argument alternates with the position, false at 0 and true at 1, so both
            // forms run without doubling the lookups.
            entry->getIntList(key, ints, true, position % 2 == 1);
            checkVisits(before, database);
            entry->getFloatList(key, floats);
            entry->getBoolList(key, bools);
            (void)entry->getFloat(key, 1.0f);
        }
        entry->getEntryList("List", entries);
        (void)entry->getType();
        (void)entry->inheritsFrom(entry->base);
        if (!entry->name.empty() && database.findEntry(entry->name) == nullptr)
            fuzzFail("entry " + entry->name + " is not found by name");
        // Looking an entry up by its own index must find something, but only null is a finding
        // here; the result is not compared with the entry.
        if (database.getEntry(entry->index) == nullptr) fuzzFail("entry " + entry->name + " is not found by index");
    }
    for (int32_t type = 0; type < EntryTypeCount; ++type) {
        // A scan that takes more steps than there are entries must have met one twice, so the
        // count stops an endless chain.
        int32_t steps = 0;
        for (DatabaseEntry* e = database.firstEntryOfType(type); e; e = database.nextEntryOfType(e))
            if (++steps > database.entryCount()) fuzzFail("the type scan does not end");
    }
    // Values below zero, on both sides of the 16-bit limit and at the top of int32_t. The results
    // are dropped, as any answer will do.
    for (int32_t index : {-1, 0, 65535, 65536, 13 * 65536 + 2, 0x7fffffff}) (void)database.getEntry(index);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzSetUp();
    std::vector<std::string> parts = fuzzSplit(data, size, kSeparator, 3);
    std::string list = "a.gdb 0\nb.gdb 1\n";
    // Taking the list off the front leaves a.gdb at parts[0] with or without separators.
    if (parts.size() > 1) {
        list = parts[0];
        parts.erase(parts.begin());
    }
    // Clears what the last input wrote. Otherwise an input without b.gdb, whose list may still
    // name it, could load the earlier one's file.
    fuzzRemove("Assets/Database");
    fuzzWriteFile("Assets/Database/database.dbl", list.data(), list.size());
    fuzzWriteFile("Assets/Database/a.gdb", parts[0].data(), parts[0].size());
    if (parts.size() > 1) fuzzWriteFile("Assets/Database/b.gdb", parts[1].data(), parts[1].size());

    gDatabase = new Database();
    try {
        gDatabase->load();
        lookUpEverything(*gDatabase);
    } catch (const FuzzFatalError&) {
        // A fatal error is the answer to some data.
    }
    // Also reached after a caught fatal error, so a database that loaded only in part is freed
    // before the next input.
    delete gDatabase;
    gDatabase = nullptr;
    return 0;
}

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    auto text = [](const char* relative) {
        std::vector<uint8_t> bytes = sourceFile(relative);
        return std::string(bytes.begin(), bytes.end());
    };
    // Covers a base chain (B on A on Root), an override and an addition from the second file, and
    // List values that lead from Root to A and on to B, with an addition naming Root again.
    seeds.push_back(joinParts({"a.gdb 0\nb.gdb 1 2\n",
                               "Root { Name \"the root\" Type Item Key 1 List A }\n"
                               "A { Base Root Key 2 List B }\nB { Base Root BaseOnly 1 }\n",
                               "Over overrides Root { Key 3 }\nMore addsTo A { List Root }\n"
                               "Diamond { Base A Value \"x y\" }\n"},
                              kSeparator));
    seeds.push_back(joinParts({"\xEF\xBB\xBF"
                               "a.gdb 0\n",
                               "\xEF\xBB\xBF"
                               "One { Key \"\\\\\" }\n// \xFF comment\nTwo { Key 2 }\n"},
                              kSeparator));
    // Little-endian UTF-16 for "Wide { Key 5 }": 2 bytes of mark and 14 characters make 30. The
    // literal is split before the 5, which would otherwise join the \0 as an octal escape.
    const std::string wide(
        "\xFF\xFE"
        "W\0i\0d\0e\0 \0{\0 \0K\0e\0y\0 \0"
        "5\0 \0}\0",
        30);
    seeds.push_back(joinParts({"a.gdb 0\n", wide}, kSeparator));
    for (const char* file : {"content/Assets/Database/system.gdb", "content/Assets/Database/items.gdb",
                             "content/Assets/Database/monsters.gdb"}) {
        const std::string body = text(file);
        if (body.empty()) continue;
        // At most the first 3000 bytes are kept, so a longer file may end in the middle of an
        // entry.
        seeds.push_back(joinParts({"a.gdb 0\n", body.substr(0, 3000)}, kSeparator));
    }
    return seeds;
}
