#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DataTestSupport.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseKeyScan.h"
#include "engine/data/DatabaseStamp.h"

namespace {
// The queries fixture, loaded the way the program loads it.
class LoadedDatabase : public ::testing::Test {
protected:
    LoadedDatabase() : env_(fixturePath("database/queries")) { gDatabase->load(); }

    DatabaseEntry* entry(const char* name) {
        DatabaseEntry* found = gDatabase->findEntry(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    std::vector<std::string> strings(const char* name, const char* key) {
        std::vector<std::string> out{"stale"};
        entry(name)->getStringList(key, out);
        return out;
    }

    DataTestEnvironment env_;
};

using Strings = std::vector<std::string>;
}  // namespace

TEST_F(LoadedDatabase, ValuesComeThroughOverridesOwnValuesAndBases) {
    EXPECT_EQ(entry("Child")->getString("RootOnly"), "fromRoot");  // only the base's base has it
    EXPECT_EQ(entry("Child")->getString("ParentOnly"), "from parent");
    EXPECT_EQ(entry("Child")->getString("Shared"), "child");  // its own value comes first
    // The overriding entry wins for its target and the target's children.
    EXPECT_EQ(entry("Parent")->getString("Shared"), "patch");
    EXPECT_EQ(entry("Child")->getString("Patched"), "yes");
    EXPECT_EQ(entry("Root")->getString("Patched"), "");

    DatabaseEntry* parent = entry("PARENT");  // any letter case
    EXPECT_EQ(parent->name, "Parent");
    EXPECT_EQ(parent->getString("twice"), "first");
    EXPECT_EQ(strings("Parent", "Twice"), (Strings{"first", "second"}));
    EXPECT_EQ(parent->getInt("Number"), 12);
    EXPECT_FLOAT_EQ(parent->getFloat("Real", 0.0f), 2.5f);
    EXPECT_FLOAT_EQ(parent->getFloat("Missing", 7.0f), 7.0f);
    EXPECT_FLOAT_EQ(parent->getFloat("Empty", 7.0f), 7.0f);  // present but empty
    EXPECT_EQ(parent->getInt("Empty"), 0);
    EXPECT_EQ(parent->getString("base"), "NotALink");  // lower case is an ordinary key
    EXPECT_EQ(gDatabase->getEntryValue("child", "RootOnly"), "fromRoot");
    EXPECT_EQ(gDatabase->getEntryValue("Nobody", "RootOnly"), "");
    EXPECT_TRUE(entry("Child")->inheritsFrom(entry("Root")));
    EXPECT_FALSE(entry("Child")->inheritsFrom(entry("Child")));
    EXPECT_FALSE(entry("Root")->inheritsFrom(nullptr));
}

TEST_F(LoadedDatabase, ListsFollowAddingEntriesThenOwnThenBase) {
    EXPECT_EQ(strings("Parent", "List"), (Strings{"x1", "y1", "y2", "p1", "p2", "r1"}));
    EXPECT_EQ(strings("Child", "List"), (Strings{"x1", "y1", "y2", "p1", "p2", "r1"}));
    // An overriding entry that supplies the key replaces everything.
    EXPECT_EQ(strings("Parent", "Tags"), (Strings{"o1"}));
    std::vector<std::string> kept{"kept"};
    entry("Root")->getStringList("List", kept, false, false);
    EXPECT_EQ(kept, (Strings{"kept", "r1"}));
    EXPECT_EQ(strings("Child", "Numbers"), (Strings{"1", "2", "3"}));
    std::vector<std::string> first;
    entry("Child")->getStringList("Numbers", first, true, true);
    EXPECT_EQ(first, (Strings{"1"}));

    // The typed lists stop at an overridden entry once they hold anything.
    std::vector<int32_t> numbers;
    entry("Child")->getIntList("Numbers", numbers);
    EXPECT_EQ(numbers, (std::vector<int32_t>{1}));
    entry("Root")->getIntList("Numbers", numbers);
    EXPECT_EQ(numbers, (std::vector<int32_t>{3}));
    std::vector<float> reals;
    entry("Parent")->getFloatList("Real", reals);
    EXPECT_EQ(reals, (std::vector<float>{2.5f}));
    std::vector<bool> bools;
    entry("Parent")->getBoolList("Twice", bools);
    EXPECT_EQ(bools, (std::vector<bool>{false, false}));

    std::vector<DatabaseEntry*> entries;
    gDatabase->findEntry("Root")->setValue("Friend", "Child");
    gDatabase->findEntry("Root")->setValue("Friend", "Nobody");
    entry("Root")->getEntryList("Friend", entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], entry("Child"));
    EXPECT_EQ(entries[1], nullptr);
}

TEST_F(LoadedDatabase, TypesAndTypeScans) {
    EXPECT_EQ(entry("Child")->getType(), EntryTypeItem);  // through the base
    EXPECT_EQ(entry("Later")->getType(), EntryTypeNone);
    EXPECT_EQ(entry("Oddity")->getType(), EntryTypeNone);
    EXPECT_NE(env_.log().find("Unknown DatabaseEntryType name Gizmo\n"), std::string::npos);

    std::vector<std::string> items;
    for (DatabaseEntry* e = gDatabase->firstEntryOfType(EntryTypeItem); e; e = gDatabase->nextEntryOfType(e))
        items.push_back(e->name);
    // Template is BaseOnly: skipped by the scans, still found by name.
    EXPECT_EQ(items, (Strings{"Root", "Parent", "Child", "Sword", "Shield", "Loop"}));
    EXPECT_TRUE(entry("Template")->baseOnly);
    EXPECT_EQ(gDatabase->firstEntryOfType(EntryTypeQuest), nullptr);
}

// A type or base changed after loading reaches every entry below it, at
// each later change too.
TEST_F(LoadedDatabase, TypesChangedAfterLoadingReachTheEntriesBelow) {
    entry("Root")->setValue("Type", "Quest");
    EXPECT_EQ(entry("Parent")->getType(), EntryTypeQuest);
    EXPECT_EQ(entry("Child")->getType(), EntryTypeQuest);
    entry("Parent")->setValue("Type", "Class");
    EXPECT_EQ(entry("Child")->getType(), EntryTypeClass);
    EXPECT_EQ(entry("Root")->getType(), EntryTypeQuest);
    entry("Child")->setValue("Base", "Later");
    EXPECT_EQ(entry("Child")->getType(), EntryTypeNone);
    entry("Later")->setValue("Type", "Item");
    EXPECT_EQ(entry("Child")->getType(), EntryTypeItem);
    EXPECT_EQ(entry("Template")->getType(), EntryTypeClass);  // still below Parent
    EXPECT_EQ(gDatabase->firstEntryOfType(EntryTypeQuest), entry("Root"));

    // The walks by type follow an entry that is nobody's base, and a
    // base-only flag set after loading.
    entry("Shield")->setValue("Type", "Quest");
    entry("Child")->setValue("BaseOnly", "1");
    const auto walk = [](int32_t type) {
        Strings names;
        for (DatabaseEntry* e = gDatabase->firstEntryOfType(type); e; e = gDatabase->nextEntryOfType(e))
            names.push_back(e->name);
        return names;
    };
    EXPECT_EQ(walk(EntryTypeQuest), (Strings{"Root", "Shield"}));
    const Strings items = walk(EntryTypeItem);
    EXPECT_EQ(std::count(items.begin(), items.end(), "Later"), 1);
    EXPECT_EQ(std::count(items.begin(), items.end(), "Child"), 0);
    entry("Child")->setValue("BaseOnly", "0");
    EXPECT_EQ(walk(EntryTypeItem), (Strings{"Child", "Later", "Loop"}));
}

TEST_F(LoadedDatabase, SubDatabasesIndicesAndGeneratedEntries) {
    EXPECT_EQ(entry("Root")->index, 0);
    EXPECT_EQ(entry("Sword")->index, makeDatabaseIndex(3, 0));
    EXPECT_EQ(entry("Shield")->index, makeDatabaseIndex(3, 1));
    SubDatabase* linked = gDatabase->getSubDatabase(7);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->name, "items.gdb");
    EXPECT_EQ(linked->count, 0);
    EXPECT_EQ(gDatabase->getSubDatabase(3)->linkedIndex, 7);
    EXPECT_EQ(gDatabase->getSubDatabase(5), nullptr);  // "../outside.gdb" was refused
    EXPECT_NE(env_.log().find("outside.gdb outside the Database folder; refused"), std::string::npos);

    DatabaseEntry* fine = gDatabase->addGeneratedEntry("Sword-Fine", entry("Sword"));
    DatabaseEntry* worn = gDatabase->addGeneratedEntry("Sword-Worn", entry("Sword"));
    ASSERT_TRUE(fine && worn);
    fine->setValue("Base", "Sword");
    EXPECT_EQ(fine->index, makeDatabaseIndex(7, 0));
    EXPECT_EQ(worn->index, makeDatabaseIndex(7, 1));
    EXPECT_TRUE(fine->generated);
    EXPECT_EQ(fine->getInt("Damage"), 5);
    // Typed through the base it was given, nobody's base itself: the walk by
    // type meets it.
    DatabaseEntry* last = nullptr;
    for (DatabaseEntry* e = gDatabase->firstEntryOfType(EntryTypeItem); e; e = gDatabase->nextEntryOfType(e)) last = e;
    EXPECT_EQ(last, fine);
    EXPECT_EQ(gDatabase->getEntry(makeDatabaseIndex(7, 1)), worn);
    EXPECT_EQ(gDatabase->findEntry("sword-fine"), fine);
    EXPECT_EQ(gDatabase->addGeneratedEntry("Root-Fine", entry("Root")), nullptr);  // sub-database 0 has no link
    // Room taken ahead, then more than it: every value stays, in order.
    worn->reserveValues(2);
    for (const char* tag : {"t1", "t2", "t3"}) worn->setValue("Tag", tag);
    std::vector<std::string> tags;
    worn->getStringList("Tag", tags);
    EXPECT_EQ(tags, (std::vector<std::string>{"t1", "t2", "t3"}));

    EXPECT_EQ(gDatabase->getEntry(-1), nullptr);
    EXPECT_EQ(gDatabase->getEntry(makeDatabaseIndex(1, 0)), nullptr);   // empty slot
    EXPECT_EQ(gDatabase->getEntry(makeDatabaseIndex(99, 0)), nullptr);  // beyond the slots
    // An ordinal beyond its sub-database's entries names nothing, never an
    // entry of the next sub-database.
    EXPECT_EQ(gDatabase->getEntry(makeDatabaseIndex(3, 2)), nullptr);
    EXPECT_EQ(gDatabase->indexToPosition(makeDatabaseIndex(3, 2)), -1);
    EXPECT_EQ(gDatabase->getEntry(entry("Shield")->index), entry("Shield"));
}

// Whatever can alter what a lookup gives moves the change count on: an
// entry read into the table (with its base and type) and every value set
// afterwards, and reading an entry that names an earlier one as its base.
TEST_F(LoadedDatabase, EveryChangeMovesTheChangeCount) {
    gDatabase->current = gDatabase->getSubDatabase(subDatabaseOf(entry("Sword")->index));
    const std::string text = "Spear { Base Sword Type Item Reach 3 }\n";
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"an entry read", [&] { gDatabase->parseText(text.data(), text.size(), "more.gdb"); }},
        {"a base set", [&] { entry("Shield")->setValue("Base", "Parent"); }},
        {"a type set", [&] { entry("Shield")->setValue("Type", "Info"); }},
        {"a flag set", [&] { entry("Shield")->setValue("BaseOnly", "1"); }},
        {"a value set", [&] { entry("Shield")->setValue("Weight", "4"); }},
    };
    for (const auto& c : cases) {
        const uint64_t before = databaseChangeStamp();
        c.change();
        EXPECT_GT(databaseChangeStamp(), before) << c.what;
    }
    EXPECT_EQ(entry("Spear")->base, entry("Sword"));
    EXPECT_EQ(entry("Spear")->getInt("Reach"), 3);
    EXPECT_EQ(entry("Shield")->getType(), EntryTypeInfo);
}

TEST_F(LoadedDatabase, FolderScanLoadsUnlistedFilesInNameOrder) {
    // Listed: 0, 3 (linked 7) and 4; the scan continues from 8 in
    // case-insensitive order. "extra.gdb" differs from the listed
    // "Extra.gdb" in letter case, so the scan loads it again.
    ASSERT_EQ(gDatabase->subDatabaseSlots(), 11);
    EXPECT_EQ(gDatabase->getSubDatabase(4)->name, "Extra.gdb");
    EXPECT_EQ(gDatabase->getSubDatabase(8)->name, "Alpha.gdb");
    EXPECT_EQ(gDatabase->getSubDatabase(9)->name, "extra.gdb");
    EXPECT_EQ(gDatabase->getSubDatabase(10)->name, "zeta.gdb");
    EXPECT_EQ(subDatabaseOf(entry("AlphaOnly")->index), 8);
    EXPECT_EQ(subDatabaseOf(entry("ZetaOnly")->index), 10);
    EXPECT_LT(gDatabase->indexToPosition(entry("AlphaOnly")->index),
              gDatabase->indexToPosition(entry("ZetaOnly")->index));
    EXPECT_EQ(gDatabase->getSubDatabase(9)->count, 1);
}

TEST_F(LoadedDatabase, DuplicateNamesAreFoundFromThePreviousHitsSubDatabase) {
    entry("ZetaOnly");
    EXPECT_EQ(entry("Twin")->getString("Which"), "zeta");
    entry("Root");
    EXPECT_EQ(entry("Twin")->getString("Which"), "base");
    EXPECT_EQ(entry("Twin")->getString("Which"), "base");
    EXPECT_EQ(gDatabase->findEntry(""), nullptr);
    EXPECT_EQ(gDatabase->findEntry("Only", "Zeta"), entry("ZetaOnly"));
}

TEST_F(LoadedDatabase, OverrideLinksThatWouldLoopAreRefused) {
    // Overriding before the target is loaded leaves a plain entry.
    EXPECT_EQ(entry("Later")->getString("Which"), "later");
    EXPECT_EQ(entry("Early")->getString("Which"), "early");
    // "Banner overrides Banner" patches the earlier Banner.
    entry("Root");
    DatabaseEntry* original = entry("Banner");
    EXPECT_EQ(subDatabaseOf(original->index), 0);
    EXPECT_EQ(original->getString("Color"), "blue");
    // Loop is based on Child, which inherits from Parent: not linked.
    EXPECT_EQ(entry("Child")->getString("Shared"), "child");
    EXPECT_EQ(entry("Parent")->getString("Shared"), "patch");
    EXPECT_NE(env_.log().find("Entry Loop can't override Parent"), std::string::npos);
}

TEST_F(LoadedDatabase, AKeyWithoutAValueEndsTheEntry) {
    EXPECT_EQ(entry("Broken")->getString("Key1"), "v1");
    EXPECT_EQ(entry("Broken")->getString("Dangling"), "");
    EXPECT_NE(gDatabase->findEntry("}"), nullptr);  // the closing brace became an entry
    EXPECT_NE(env_.log().find("key Dangling of entry Broken has no value"), std::string::npos);
}

TEST(Database, FatalErrorsEndTheProgramWithTheirMessages) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* list;
        const char* file;  // a.gdb
        const char* message;
    };
    const Case cases[] = {
        {"a.gdb\nb.gdb\n", "", "SubDatabase b.gdb has a duplicate index 0!"},
        {"a.gdb 3 3\n", "", "SubDatabase a.gdb has a duplicate index 3!"},
        {"a.gdb 10000\n", "", "SubDatabase a.gdb index 10000 out of range!"},
        {"a.gdb -1 -5\n", "", "SubDatabase a.gdb index -5 out of range!"},
        {"a.gdb\n", "A {\n Base Nowhere\n}\n", "Couldn't find base Nowhere referenced in A"},
        {nullptr, "", "Couldn't find Database/database.dbl!"},
        // The folder scan's b.gdb would take index 10000: the message says why.
        {"a.gdb 9999\n", "",
         "Too many database files: b.gdb would be the 10001-th sub-database, and there can be 10000!"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                DataTestEnvironment env;
                if (c.list) env.writeFile("Assets/Database/database.dbl", c.list);
                env.writeFile("Assets/Database/a.gdb", c.file);
                env.writeFile("Assets/Database/b.gdb", "");
                gDatabase->load();
            },
            ::testing::ExitedWithCode(1), c.message);
    }
}

TEST(Database, ManyLinkedEntriesKeepTheirOrder) {
    DataTestEnvironment env;
    env.writeFile("Assets/Database/database.dbl", "a.gdb\n");
    std::string text = "First { L own }\n";
    for (int i = 1; i <= 5; ++i) text += "Add" + std::to_string(i) + " addsTo First { L a" + std::to_string(i) + " }\n";
    for (int i = 1; i <= 3; ++i)
        text += "Over" + std::to_string(i) + " overrides First { K o" + std::to_string(i) + " }\n";
    env.writeFile("Assets/Database/a.gdb", text);
    gDatabase->load();
    DatabaseEntry* first = gDatabase->findEntry("First");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->adders.size(), 5u);
    ASSERT_EQ(first->overriders.size(), 3u);
    std::vector<std::string> names;
    for (const DatabaseEntry* adder : first->adders) names.push_back(adder->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Add1", "Add2", "Add3", "Add4", "Add5"}));
    std::vector<std::string> list;
    first->getStringList("L", list);
    EXPECT_EQ(list, (std::vector<std::string>{"a1", "a2", "a3", "a4", "a5", "own"}));
    EXPECT_EQ(first->overriders[2]->name, "Over3");
    EXPECT_EQ(first->getString("K"), "o1");
}

// The scan answers as findValue does, over chains of shared bases with
// overriding entries along them, and past its table's first growth.
TEST(Database, AKeyScanAnswersAsFindValue) {
    DataTestEnvironment env;
    env.writeFile("Assets/Database/database.dbl", "a.gdb\n");
    std::string text;
    uint32_t seed = 7;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    constexpr int kEntries = 1500;
    for (int i = 0; i < kEntries; ++i) {
        text += "E" + std::to_string(i) + " {\n";
        if (i > 0) text += " Base E" + std::to_string(next() % i) + "\n";
        for (const char* key : {"A", "B", "C"})
            if (next() % 4 == 0) text += std::string(" ") + key + " " + key + std::to_string(i) + "\n";
        text += "}\n";
        if (i > 0 && next() % 50 == 0)
            text += "O" + std::to_string(i) + " overrides E" + std::to_string(next() % i) + " { B o" +
                    std::to_string(i) + " }\n";
    }
    env.writeFile("Assets/Database/a.gdb", text);
    gDatabase->load();
    DatabaseKeyScan<3> scan({"A", "B", "C"});
    int checked = 0;
    for (int i = kEntries - 1; i >= 0; --i) {
        const DatabaseEntry* entry = gDatabase->findEntry("E" + std::to_string(i));
        ASSERT_NE(entry, nullptr);
        const DatabaseValue* found[3];
        scan.find(entry, found);
        for (int k = 0; k < 3; ++k) {
            const std::string key(1, char('A' + k));
            EXPECT_EQ(found[k], entry->findValue(key)) << "E" << i << " " << key;
        }
        ++checked;
    }
    EXPECT_EQ(checked, kEntries);
}

TEST(Database, ParsesEntrySyntax) {
    DataTestEnvironment env;
    env.writeFile("Assets/Database/database.dbl", "a.gdb 2 // comment\n");
    env.writeFile("Assets/Database/a.gdb",
                  "/* header\n   comment */ First { A 1 B \"two words\" C \x93"
                  "curly"
                  "\x94 }\n"
                  "Second overrides First\n{ A 2 }\n"
                  "Third addsTo First { Type MonsterType BaseOnly 1 }\n"
                  "Fourth anything-as-brace Type class }\n");
    gDatabase->load();
    DatabaseEntry* first = gDatabase->findEntry("First");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->index, makeDatabaseIndex(2, 0));
    EXPECT_EQ(first->getString("B"), "two words");
    EXPECT_EQ(first->getString("C"), "curly");
    EXPECT_EQ(first->getString("A"), "2");
    ASSERT_EQ(first->adders.size(), 1u);
    EXPECT_EQ(first->adders[0]->name, "Third");
    EXPECT_EQ(first->adders[0]->getType(), EntryTypeMonsterType);
    EXPECT_TRUE(first->adders[0]->baseOnly);
    EXPECT_EQ(first->adders[0]->ownValueCount(), 0u);  // Type and BaseOnly are not stored
    EXPECT_EQ(gDatabase->findEntry("fourth")->getType(), EntryTypeClass);
    EXPECT_EQ(gDatabase->entryCount(), 4);
}

namespace {
// Everything a load gives that a reader can see: each entry in table order
// with its index, type, base, links and the values of the keys the files
// use, then what the load printed.
std::string loadAndDescribe(int workers, int32_t& readAhead) {
    DataTestEnvironment env;
    env.writeFile("Assets/Database/database.dbl",
                  "a.gdb\nwide.gdb 1\nmissing.gdb 2\n../outside.gdb\nb.gdb 3 4\nlong.gdb 5\n");
    env.writeFile("Assets/Database/a.gdb",
                  "/* header\n   comment */ First { A 1 B \"two words\" C \x93"
                  "curly\x94 }\n"
                  "Second overrides First\n{ A 2 } // after\n"
                  "Third addsTo First { Type MonsterType BaseOnly 1 Text \"say \\\"hi\\\"\" }\n"
                  "Fourth anything-as-brace Type class }\n"
                  "Broken { Key1 v1\n Dangling\n A 3 }\n"
                  "Lost overrides Nowhere { A 4 }\n");
    std::string wide = "\xFF\xFE";
    for (char c : std::string("Wide { Base First\r\n B \"wide words\" }\r\n")) wide += std::string{c, '\0'};
    env.writeFile("Assets/Database/wide.gdb", wide);
    std::string b;
    for (int i = 0; i < 300; ++i)
        b += "Item" + std::to_string(i) + " { Base " + (i ? "Item" + std::to_string(i / 2) : std::string("Third")) +
             " A " + std::to_string(i) + " C \"c " + std::to_string(i) + "\" }\n";
    b += "First { A again }\n";
    env.writeFile("Assets/Database/b.gdb", b);
    env.writeFile("Assets/Database/long.gdb", "Long { A " + std::string(70000, 'x') + " B after }\n");
    env.writeFile("Assets/Database/c.gdb", "Unlisted { Base Item7 }\n");
    env.writeFile("Assets/Database/empty.gdb", "");
    const size_t logStart = env.log().size();
    gDatabase->loadAheadWorkers = workers;
    gDatabase->load();
    readAhead = gDatabase->filesReadAhead();

    std::string out;
    for (int32_t p = 0; p < gDatabase->entryCount(); ++p) {
        const DatabaseEntry* e = gDatabase->entryAt(p);
        out += e->name + " " + std::to_string(e->index) + " t" + std::to_string(e->getType()) + " b" +
               (e->base ? e->base->name : "-") + (e->baseOnly ? " baseOnly" : "");
        for (const DatabaseEntry* o : e->overriders) out += " o:" + o->name;
        for (const DatabaseEntry* a : e->adders) out += " a:" + a->name;
        for (const char* key : {"A", "B", "C", "Text", "Key1", "Dangling"}) {
            std::vector<std::string> values;
            e->getStringList(key, values);
            for (const std::string& v : values) out += std::string(" ") + key + "=" + v.substr(0, 16);
        }
        out += "\n";
    }
    std::string log = env.log().substr(logStart);
    for (size_t at; (at = log.find(env.base)) != std::string::npos;) log.replace(at, env.base.size(), "BASE");
    return out + "log:\n" + log;
}
}  // namespace

// Files read and cut into tokens on helper threads load as they do read in
// turn: the same entries, links and values, and the same log in the same
// order (a file the tokenizer warned about is read again by the load).
TEST(Database, ReadingAheadLoadsAsReadingInTurn) {
    int32_t readAhead = 0;
    const std::string inTurn = loadAndDescribe(0, readAhead);
    EXPECT_EQ(readAhead, 0);
    ASSERT_NE(inTurn.find("Wide "), std::string::npos) << inTurn;
    ASSERT_NE(inTurn.find("Couldn't find the database file Database/missing.gdb"), std::string::npos);
    ASSERT_NE(inTurn.find("was cut"), std::string::npos);
    ASSERT_NE(inTurn.find("Unlisted"), std::string::npos);
    // A helper that has not begun a file leaves it to the load: a few tries
    // make sure some file came from the helpers.
    int32_t mostAhead = 0;
    for (int attempt = 0; attempt < 20 && mostAhead == 0; ++attempt) {
        for (int workers : {1, 2, 3}) {
            EXPECT_EQ(loadAndDescribe(workers, readAhead), inTurn) << workers << " helpers";
            mostAhead = std::max(mostAhead, readAhead);
        }
    }
    EXPECT_GT(mostAhead, 0);
}
