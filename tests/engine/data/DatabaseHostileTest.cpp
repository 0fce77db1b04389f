// Damaged and hostile database text: shared bases deep enough to explode a
// search that follows every path, byte-order marks, Latin-1 bytes, UTF-16
// files, and everything that used to be dropped without a word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataTestSupport.h"
#include "engine/data/Database.h"

namespace {
using Strings = std::vector<std::string>;

// Visits of one lookup.
template <typename Lookup>
uint64_t visitsOf(Lookup lookup) {
    const uint64_t before = DatabaseEntry::visitCount();
    lookup();
    return DatabaseEntry::visitCount() - before;
}

DatabaseEntry* entry(const char* name) {
    DatabaseEntry* found = gDatabase->findEntry(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

Strings strings(const char* name, const char* key) {
    Strings out;
    entry(name)->getStringList(key, out);
    return out;
}
}  // namespace

TEST(SharedBases, EveryLookupVisitsEachEntryAtMostOnce) {
    DataTestEnvironment env(fixturePath("database/shared"));
    gDatabase->load();
    const uint64_t entries = uint64_t(gDatabase->entryCount());
    ASSERT_EQ(entries, 82u);

    // Values: the overriding entry's whole search first, down to the root.
    DatabaseEntry* top = entry("Value20");
    std::string value;
    EXPECT_LE(visitsOf([&] { value = top->getString("Missing"); }), entries);
    EXPECT_EQ(value, "");
    EXPECT_LE(visitsOf([&] { value = top->getString("Tag"); }), entries);
    EXPECT_EQ(value, "root");
    EXPECT_EQ(top->getString("Deep"), "patch20");
    EXPECT_EQ(entry("Value1")->getString("Deep"), "patch1");
    EXPECT_EQ(entry("Value0")->getString("Tag"), "root");

    // Lists: each shared level adds its values once, at its first visit.
    Strings list;
    EXPECT_LE(visitsOf([&] { entry("List20")->getStringList("Item", list); }), entries);
    Strings expected;
    for (int i = 20; i >= 1; --i) expected.push_back("extra" + std::to_string(i));
    expected.push_back("root");
    for (int i = 1; i <= 20; ++i) expected.push_back("list" + std::to_string(i));
    EXPECT_EQ(list, expected);
    std::vector<int32_t> ints;
    EXPECT_LE(visitsOf([&] { entry("List20")->getIntList("Missing", ints); }), entries);
    std::vector<DatabaseEntry*> linked;
    EXPECT_LE(visitsOf([&] { entry("Value20")->getEntryList("Missing", linked); }), entries);
    EXPECT_TRUE(linked.empty());
    EXPECT_EQ(strings("List1", "Item"), (Strings{"extra1", "root", "list1"}));
}

TEST(SharedBases, ListsCountASharedEntryOnceAndNoEntryTwice) {
    DataTestEnvironment env;
    env.writeFile("Assets/Database/database.dbl", "a.gdb 0\n");
    env.writeFile("Assets/Database/a.gdb",
                  // Reached from X through its adding entry and its own base.
                  "B { Tag b }\n"
                  "X { Base B Tag x }\n"
                  "A addsTo X { Base B Tag a }\n"
                  // The overriding entry of D was met already, as the base of
                  // an adding entry: it counts as having added nothing.
                  "D { Tag d }\n"
                  "O overrides D { Tag o }\n"
                  "Y { Base D Tag y }\n"
                  "Z addsTo Y { Base O }\n"
                  // Without shared entries the answer is the rules' own.
                  "P { Tag p1 Tag p2 }\n"
                  "Q { Base P Tag q }\n"
                  "R addsTo Q { Tag r }\n"
                  "S overrides P { Other s }\n");
    gDatabase->load();
    EXPECT_EQ(strings("X", "Tag"), (Strings{"a", "b", "x"}));
    EXPECT_EQ(strings("Y", "Tag"), (Strings{"o", "y", "d"}));
    EXPECT_EQ(strings("Q", "Tag"), (Strings{"r", "q", "p1", "p2"}));
    EXPECT_EQ(entry("Y")->getString("Tag"), "y");
    EXPECT_EQ(entry("D")->getString("Tag"), "o");
    std::vector<int32_t> numbers;
    entry("Y")->getIntList("Tag", numbers);
    EXPECT_EQ(numbers.size(), 2u);  // o, y: the typed lists end at D, whose overrider has been
}

TEST(SharedBases, ABaseThatLeadsBackThroughAnOverridingOrAddingEntryIsRefused) {
    DataTestEnvironment env;
    env.writeFile("Assets/Database/database.dbl", "a.gdb 0\n");
    env.writeFile("Assets/Database/a.gdb",
                  "P { Tag p }\n"
                  "O overrides P { Tag o }\n"
                  "A addsTo P { Tag a }\n"
                  "Free { Tag f }\n");
    gDatabase->load();
    // P reaches O and A through its lists only: no base names them.
    entry("O")->setValue("Base", "P");
    entry("A")->setValue("Base", "P");
    EXPECT_EQ(entry("O")->base, nullptr);
    EXPECT_EQ(entry("A")->base, nullptr);
    EXPECT_NE(env.log().find("Entry O can't use P as its base"), std::string::npos) << env.log();
    EXPECT_NE(env.log().find("Entry A can't use P as its base"), std::string::npos) << env.log();
    // Nothing leads to Free.
    entry("Free")->setValue("Base", "P");
    EXPECT_EQ(entry("Free")->base, entry("P"));
    EXPECT_EQ(entry("Free")->getString("Tag"), "f");
}

TEST(DatabaseFiles, WhatIsLeftOutIsReported) {
    DataTestEnvironment env;
    env.writeFile("Assets/Database/database.dbl", "a.gdb 0\nmissing.gdb 1\n");
    env.writeFile("Assets/Database/a.gdb",
                  "Real { Key 1 }\n"
                  "Patch overrides Nobody { Key 2 }\n"
                  "More addsTo Ghost { Key 3 }\n");
    gDatabase->load();
    const std::string log = env.log();
    EXPECT_NE(log.find("Couldn't find the database file Database/missing.gdb"), std::string::npos) << log;
    EXPECT_NE(log.find("Database file a.gdb: entry Patch overrides Nobody, which is not loaded"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Database file a.gdb: entry More adds to Ghost, which is not loaded"), std::string::npos) << log;
    EXPECT_EQ(gDatabase->entryCount(), 3);  // the entries themselves stay, as plain entries
}

TEST(DatabaseFiles, TextFilesAreReadWhole) {
    DataTestEnvironment env;
    // Byte-order marks as editors write them, a Latin-1 y with diaeresis
    // in a comment and in a value, a UTF-16 file.
    env.writeFile("Assets/Database/database.dbl",
                  "\xEF\xBB\xBF"
                  "a.gdb 0\nwide.gdb 1\n");
    env.writeFile("Assets/Database/a.gdb",
                  "\xEF\xBB\xBF"
                  "First { Key 1 }\n"
                  "// caf\xE9 na\xEFve \xFF then more\n"
                  "Second { Name \"\xFF"
                  "dne\" }\n"
                  "Third { Key 3 }\n");
    std::u16string wide = u"Wide { Name \"\x00E9t\x00E9\" Quote \"\x0122\" }\nAfter { Key 4 }\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t c : wide) bytes += std::string{char(c & 0xFF), char(c >> 8)};
    env.writeFile("Assets/Database/wide.gdb", bytes);
    gDatabase->load();
    EXPECT_EQ(gDatabase->entryCount(), 5);  // no entry made of a mark
    EXPECT_NE(gDatabase->findEntry("First"), nullptr);
    EXPECT_EQ(entry("Second")->getString("Name"),
              "\xFF"
              "dne");
    EXPECT_EQ(entry("Third")->getInt("Key"), 3);
    EXPECT_EQ(entry("Wide")->getString("Name"), "\xE9t\xE9");
    EXPECT_EQ(entry("Wide")->getString("Quote"), "\xFF");  // never a quote mark
    EXPECT_EQ(entry("After")->getInt("Key"), 4);
    EXPECT_EQ(entry("Wide")->index, makeDatabaseIndex(1, 0));
}

TEST(DatabaseFiles, LongNamesAreCutWithAMessage) {
    DataTestEnvironment env;
    const std::string name(100000, 'n');
    env.writeFile("Assets/Database/database.dbl", "a.gdb 0\n");
    env.writeFile("Assets/Database/a.gdb", name + " { Key 1 }\nNext { Key 2 }\n");
    gDatabase->load();
    EXPECT_NE(gDatabase->findEntry(name.substr(0, 65536)), nullptr);
    EXPECT_EQ(entry("Next")->getInt("Key"), 2);
    EXPECT_NE(env.log().find("a.gdb: a token of 100000 characters was cut to 65536"), std::string::npos);
}

TEST(DatabaseFiles, WhatTheDatabaseHoldsIsBounded) {
    DataTestEnvironment env;
    env.writeFile("Assets/Database/database.dbl", "a.gdb 0\n");
    std::string text = "Many {";
    for (int i = 0; i < 100; ++i) text += " K" + std::to_string(i) + " v";
    text += " }\nLater { K 1 }\n";
    env.writeFile("Assets/Database/a.gdb", text);
    gDatabase->storedUnitLimit = 52;  // fifty values and the entry
    gDatabase->load();
    EXPECT_EQ(entry("Many")->ownValueCount(), 50u);
    EXPECT_EQ(gDatabase->findEntry("Later"), nullptr);
    EXPECT_NE(env.log().find("a.gdb: the database holds as much as it can (52 values and entries)"), std::string::npos);
}

// A base is looked up a few keys after it is read: what the entry ends up
// with, and the order of what is printed about it and the keys after it,
// are as if it were looked up at once.
TEST(DatabaseFiles, BasesActAndReportInTheOrderTheyAreWritten) {
    struct Case {
        const char* text;
        int64_t unitLimit;  // 0: the default
        Strings messagesInOrder;
    };
    const std::string selfBase = "Entry Loop can't use Loop as its base: it would inherit from itself";
    const Case cases[] = {
        {"Loop { Base Loop Key\n}\n",
         0,
         {selfBase, "Database file a.gdb: key Key of entry Loop has no value on its line"}},
        {"Loop { Base Loop Type Gizmo }\n", 0, {selfBase, "Unknown DatabaseEntryType name Gizmo"}},
        {"Loop { Base Loop K 1 K 2 }\n",
         3,
         {selfBase, "a.gdb: the database holds as much as it can (3 values and entries)"}},
        {"Loop { Base Loop }\nBad { Base Bad }\n", 0, {selfBase, "Entry Bad can't use Bad as its base"}},
    };
    for (const Case& c : cases) {
        DataTestEnvironment env;
        env.writeFile("Assets/Database/database.dbl", "a.gdb 0\n");
        env.writeFile("Assets/Database/a.gdb", c.text);
        if (c.unitLimit > 0) gDatabase->storedUnitLimit = c.unitLimit;
        gDatabase->load();
        const std::string log = env.log();
        size_t at = 0;
        for (const std::string& message : c.messagesInOrder) {
            const size_t found = log.find(message, at);
            ASSERT_NE(found, std::string::npos) << c.text << "\nmissing or out of order: " << message << "\n" << log;
            at = found + message.size();
        }
    }

    DataTestEnvironment env;
    env.writeFile("Assets/Database/database.dbl", "a.gdb 0\n");
    env.writeFile("Assets/Database/a.gdb",
                  "Real { Type Quest Key fromReal }\n"
                  "Other { Type Item Key fromOther Only other }\n"
                  "Child { Base Real Type Item Own 1 }\n"
                  "Plain { Base Real Own 2 }\n"
                  "Twice { Base Real Own 3 Base Other }\n"
                  "Last { Own 4 Base Other }\n");
    gDatabase->load();
    EXPECT_EQ(entry("Child")->base, entry("Real"));
    EXPECT_EQ(entry("Child")->getType(), EntryTypeItem);  // its own type wins whichever came first
    EXPECT_EQ(entry("Plain")->getType(), EntryTypeQuest);
    EXPECT_EQ(entry("Plain")->getString("Key"), "fromReal");
    EXPECT_EQ(entry("Twice")->base, entry("Other"));  // the later base wins
    EXPECT_EQ(entry("Twice")->getString("Only"), "other");
    EXPECT_EQ(entry("Last")->base, entry("Other"));
    EXPECT_EQ(entry("Last")->getInt("Own"), 4);
    EXPECT_TRUE(entry("Real")->getString("Own").empty());
}
