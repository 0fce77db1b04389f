// The two shared stash files (the hero's bags, the covenant's inventory) and
// the hero's play log.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/InventoryClient.h"
#include "client/PlayerClient.h"
#include "client/SharedStashFiles.h"
#include "engine/data/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/files/SaveVersions.h"
#include "engine/files/UserFiles.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "shared/ItemBase.h"
#include "support/PrintCapture.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

namespace {
namespace Group = InventoryGroupIndex;

// Checks what is written to and read from the two shared stash files and the play log, byte for
// byte in a temporary profile. A test fills inventories with put(), saves them through the hero or
// the sharedstash functions, and compares the file with the layout written to memory or with
// literal bytes. The tests share the hero in gClientSystem, and a save depends on its state: the
// stash must have been loaded, and the hero must have a table entity and be neither fake nor a
// preview. A file that was refused on loading also blocks later saves to it until
// clearRefusedUserFiles is called.
class SharedStashTest : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        SystemsSetup s =
            databaseSetup(fixturePath("client/profile"), {"gameData", "clientHost", "gameClient", "world"});
        s.prefix = "thornvale-stash-";
        return s;
    }
    // The hero gets table entity 7 here because saveSharedStash refuses a hero without one. Tests
    // that replace the hero must set it again.
    SharedStashTest() : env_(setup()) {
        gClientSystem->hero = std::make_unique<PlayerClient>();
        hero().setName("Ann");
        gGameClient->makeEntity(7);
        hero().setTableEntity(7);
    }
    // The body runs before env_ is destroyed, so the hero goes while the systems still exist.
    // Clearing the refused files and switching the shared stash back on keeps one test's state
    // from reaching the next.
    ~SharedStashTest() override {
        gClientSystem->hero.reset();
        clearRefusedUserFiles();
        gGameData->useSharedStash = true;
    }

    static PlayerClient& hero() { return *gClientSystem->hero; }
    static std::string fullPath(const std::string& path) { return gFileSystem->getFullPath(path, WritableUser); }
    static void put(InventoryBase& inventory, int32_t group, int32_t slot, const char* entry) {
        // The group grows only when needed: slot 2 in an empty group makes it three slots, and a
        // group that is already larger keeps its size.
        if (inventory.getGroup(group)->slotCount <= slot) inventory.setGroupSize(group, slot + 1);
        ItemBase* item = inventory.createItem();
        // The entry comes first because the steps after it complete the item made from that entry.
        // The item enters its slot only when it is finished.
        item->setEntry(gDatabase->findEntry(entry));
        item->applyModifiers();
        item->finishSetup();
        inventory.getGroup(group)->setItem(slot, item);
    }
    // An empty slot and an item without an entry both give the empty string, so a comparison with
    // "" checks that nothing is there.
    static std::string entryAt(const InventoryBase& inventory, int32_t group, int32_t slot) {
        const ItemBase* item = inventory.getItem(group, slot);
        return item && item->getEntry() ? item->getEntry()->name : std::string();
    }
    static std::string heroLayout(const InventoryBase& inventory) {
        BitStream s;
        sharedstash::writeHeroLayout(inventory, s);
        // The size is passed along because the layout contains zero bytes, at which a plain C
        // string would end.
        return std::string(reinterpret_cast<const char*>(s.data()), size_t(s.size()));
    }
    static std::string covenantLayout(const InventoryBase& inventory) {
        BitStream s;
        sharedstash::writeCovenantLayout(inventory, s);
        return std::string(reinterpret_cast<const char*>(s.data()), size_t(s.size()));
    }

    SystemsEnvironment env_;
};

TEST_F(SharedStashTest, WithoutAFileTheStashCountsAsLoadedAndTheFirstSaveWritesNineEmptyGroups) {
    hero().sharedStashLoaded = false;
    // Finding no file still sets sharedStashLoaded. Without that a new player could never save,
    // since a stash that was not loaded is refused.
    hero().loadSharedStash();
    EXPECT_TRUE(hero().sharedStashLoaded);
    ASSERT_TRUE(hero().saveSharedStash());
    // The length 4 is given because the literal holds zero bytes. The version is stored with its
    // low byte first: 69 hex is 105.
    std::string expected("\x69\0\0\0", 4);  // version 105
    // Each empty group takes four zero bytes, so the whole file is 4 + 9 * 4 = 40 bytes long.
    for (int32_t group = 0; group < 9; ++group) expected += std::string(4, '\0');
    EXPECT_EQ(readWholeFile(fullPath("chars/global.sav")), expected);
}

TEST_F(SharedStashTest, WithTheSharedStashOffTheHeroCountsAsLoadedAndWritesNothing) {
    gGameData->useSharedStash = false;
    hero().sharedStashLoaded = false;
    hero().loadSharedStash();
    EXPECT_TRUE(hero().sharedStashLoaded);
    // The stash counts as loaded, yet nothing is written: the switch in the game data is checked
    // apart from the loaded flag.
    EXPECT_FALSE(hero().saveSharedStash());
    EXPECT_FALSE(gFileSystem->fileExists(WritableUser, "chars/global.sav"));
}

TEST_F(SharedStashTest, OnlyTheRealHeroWithItsStashReadWritesTheHeroLayout) {
    struct Row {
        const char* label;
        bool loaded, fake, preview, table;
    };
    // Each row breaks one condition and keeps the others good, so a failure names the check that
    // no longer holds.
    const std::vector<Row> rows = {
        {"stash never read", false, false, false, true},
        {"a stand-in", true, true, false, true},
        {"the creation screens' hero", true, false, true, true},
        {"no table entity", true, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        hero().sharedStashLoaded = row.loaded;
        hero().fake = row.fake;
        hero().previewHero = row.preview;
        // -1 takes the table entity away; 7 is the one made in the fixture's constructor.
        hero().setTableEntity(row.table ? 7 : -1);
        EXPECT_FALSE(hero().saveSharedStash());
        EXPECT_FALSE(gFileSystem->fileExists(WritableUser, "chars/global.sav"));
    }
}

TEST_F(SharedStashTest, WithBothFlagsTheHerosBagsAndTheCovenantsInventoryKeepTheirOwnFiles) {
    InventoryBase& bags = *hero().inventory;
    // The two stash items lie in different bags and at different slots, so a mix-up of groups or
    // slots would show after loading.
    put(bags, Group::SharedStash, 2, "TestBlade");
    put(bags, Group::SharedStashBag8, 0, "TestPotion");
    put(bags, 0, 0, "TestPotion");  // not the shared stash's
    InventoryClient covenant;
    // The covenant uses group 0 and the SharedStash group, and both must come back. The hero's
    // layout leaves group 0 out, so the two files cannot share one writer's rules.
    put(covenant, 0, 1, "TestBlade");
    put(covenant, Group::SharedStash, 0, "TestPotion");
    // The save order of a client save: the covenant's first, the hero's last.
    ASSERT_TRUE(sharedstash::saveCovenantStash(covenant));
    ASSERT_TRUE(hero().saveSharedStash());
    const std::string heroFile = readWholeFile(fullPath("chars/global.sav"));
    const std::string covenantFile = readWholeFile(fullPath("chars/covenant.sav"));
    // Compared only after both saves, so a save that wrote to the other's file would show here.
    EXPECT_EQ(heroFile, heroLayout(bags));
    EXPECT_EQ(covenantFile, covenantLayout(covenant));

    // A new run: the covenant's inventory first, then the hero's bags.
    InventoryClient covenantAgain;
    EXPECT_EQ(sharedstash::loadCovenantStash(covenantAgain), sharedstash::LoadResult::Loaded);
    // A new hero starts with empty bags, so what is found in them below can only have come from
    // the file.
    gClientSystem->hero = std::make_unique<PlayerClient>();
    hero().setName("Ann");
    hero().setTableEntity(7);
    hero().loadSharedStash();
    EXPECT_EQ(entryAt(*hero().inventory, Group::SharedStash, 2), "TestBlade");
    EXPECT_EQ(entryAt(*hero().inventory, Group::SharedStashBag8, 0), "TestPotion");
    // The potion in group 0 was in the old hero's bags but is not part of the shared stash, so it
    // must not return.
    EXPECT_EQ(entryAt(*hero().inventory, 0, 0), "");
    EXPECT_EQ(entryAt(covenantAgain, 0, 1), "TestBlade");
    EXPECT_EQ(entryAt(covenantAgain, Group::SharedStash, 0), "TestPotion");
    // Saved again, both files are the same bytes.
    ASSERT_TRUE(sharedstash::saveCovenantStash(covenantAgain));
    ASSERT_TRUE(hero().saveSharedStash());
    // Equal bytes after a load and a second save show that nothing is lost or added on the way,
    // also in fields the checks above do not read.
    EXPECT_EQ(readWholeFile(fullPath("chars/global.sav")), heroFile);
    EXPECT_EQ(readWholeFile(fullPath("chars/covenant.sav")), covenantFile);
}

TEST_F(SharedStashTest, BrokenOrNewerStashFilesAreRefusedAndKeptForTheRestOfTheRun) {
    InventoryBase& bags = *hero().inventory;
    put(bags, Group::SharedStash, 1, "TestBlade");
    const std::string good = heroLayout(bags);
    std::string newer = good;
    // The first byte is the low byte of the version, so this record claims to be one version newer
    // than the game while the rest of it stays valid.
    newer[0] = char(kSaveFileVersion + 1);
    std::vector<std::string> broken = {newer};
    // Takes every shorter beginning of the good record, from no bytes at all up to one byte too
    // few, so that the reader meets the end of the data at each possible place.
    for (size_t cut = 0; cut < good.size(); ++cut) broken.push_back(good.substr(0, cut));
    for (const std::string& bytes : broken) {
        SCOPED_TRACE(bytes.size());
        clearRefusedUserFiles();
        InventoryClient scratch;
        // The potion marks the state before reading. The records hold a blade in slot 1 of the
        // same group, so a reader that changed the group before it had checked the whole record
        // would lose or move the potion.
        put(scratch, Group::SharedStash, 0, "TestPotion");
        BitStream s;
        s.appendBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        s.rewind();
        // Nothing of a broken record reaches the inventory.
        EXPECT_EQ(sharedstash::readHeroLayout(s, scratch), sharedstash::LoadResult::Refused);
        EXPECT_EQ(entryAt(scratch, Group::SharedStash, 0), "TestPotion");
    }
    for (const char* file : {"chars/global.sav", "chars/covenant.sav"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(writeWholeFile(fullPath(file), newer));
        // Starts to collect error messages before the load, which must report the refused file
        // once and by its name.
        PrintCapture errors({MessageError});
        InventoryClient target;
        const bool hero = std::string(file) == "chars/global.sav";
        EXPECT_EQ(hero ? sharedstash::loadHeroStash(target) : sharedstash::loadCovenantStash(target),
                  sharedstash::LoadResult::Refused);
        EXPECT_EQ(errors.countWith("Save game is either corrupt or from a newer version than the game", file), 1);
        // The bags hold a good stash, yet the save must fail: after a refused load it would
        // overwrite a file that a newer game can still read.
        EXPECT_FALSE(hero ? sharedstash::saveHeroStash(bags) : sharedstash::saveCovenantStash(bags));
        EXPECT_EQ(readWholeFile(fullPath(file)), newer);
    }
}

TEST_F(SharedStashTest, ThePlayLogTakesTheGameTimeAndAppendsEachLineOnce) {
    gWorld->name = "AdventureMain";
    struct Row {
        int32_t days, hours, minutes;
        float seconds;
        const char* text;
        const char* line;  // "" none
    };
    // Days count as hours, so 2 days and 5 hours give 2 * 24 + 5 = 53, and 9.8 seconds are cut to
    // 09, not rounded. Colour codes go, a written \n becomes a line break, and a closing line
    // break is not doubled. A text with nothing left after that gives no line.
    const std::vector<Row> rows = {
        {2, 5, 7, 9.8f, "^c002Hello", "53:07:09 - Hello\n"},
        {0, 0, 0, 0.0f, "Two\\nlines\n", "00:00:00 - Two\nlines\n"},
        {0, 1, 2, 3.0f, "", ""},
        {0, 1, 2, 3.0f, "^c145", ""},
    };
    std::string expected;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The clock is set before each line because the time is taken when the line is added. All
        // lines are written later by one flush and still show their own times.
        gGameClient->clock = GameClock{row.days, row.hours, row.minutes, row.seconds};
        hero().appendLogLine(row.text);
        expected += row.line;
    }
    // Of the four rows only the first two leave a line in the queue.
    ASSERT_EQ(hero().pendingLogLines.size(), 2u);
    hero().flushMessageLog();
    EXPECT_TRUE(hero().pendingLogLines.empty());
    const std::string path = hero().playLogPath();
    EXPECT_EQ(readWholeFile(fullPath(path)), expected);
    // A second save appends only what came since.
    hero().flushMessageLog();
    // The clock still stands at the last row's 1:02:03, which gives the time in the expected text.
    // The flush before this call had an empty queue and must have added nothing.
    gGameClient->addMessage("Later", 3, true, true);
    hero().flushMessageLog();
    EXPECT_EQ(readWholeFile(fullPath(path)), expected + "01:02:03 - Later\n");
    // A stand-in keeps its lines to itself.
    hero().fake = true;
    hero().appendLogLine("Hidden");
    hero().flushMessageLog();
    // For a fake hero the flush writes nothing and also keeps the line in the queue.
    EXPECT_EQ(hero().pendingLogLines.size(), 1u);
}

// What a server says between saves is bounded on the client: play-log lines
// go to the file once the queue is full (and only a hero that keeps no file
// loses its oldest), and kills and deaths count only creatures that exist.
TEST_F(SharedStashTest, TheServersWordsBetweenSavesAreBounded) {
    gWorld->name = "AdventureMain";
    const size_t cap = PlayerClient::kMaxPendingLogLines;
    // Three times the queue's limit forces it to be written out on the way, long before the flush
    // below.
    for (size_t i = 0; i < 3 * cap; ++i) hero().appendLogLine("line " + std::to_string(i));
    EXPECT_LE(hero().pendingLogLines.size(), cap);
    hero().flushMessageLog();
    const std::string log = readWholeFile(fullPath(hero().playLogPath()));
    EXPECT_NE(log.find(" - line 0\n"), std::string::npos) << "nothing lost while the file takes it";
    EXPECT_NE(log.find(" - line " + std::to_string(3 * cap - 1) + "\n"), std::string::npos);
    hero().fake = true;
    // A fake hero cannot write its lines out, so here the limit holds only because old lines are
    // dropped.
    for (size_t i = 0; i < 3 * cap; ++i) hero().appendLogLine("kept " + std::to_string(i));
    EXPECT_LE(hero().pendingLogLines.size(), cap);

    // One index below the range and two far above it. Neither tally may gain an entry, or these
    // numbers could make the tallies grow without bound.
    for (int32_t index : {-1, 2147483647, 999999}) {
        hero().recordKill(index);
        hero().recordDeath(index);
    }
    EXPECT_TRUE(hero().killTally.empty());
    EXPECT_TRUE(hero().deathTally.empty());
}

TEST_F(SharedStashTest, ThePlayLogIsNamedByPlayerTownAndWorldWithoutForbiddenCharacters) {
    // The number is above 2147483647, so it must be kept and printed as unsigned. As a signed
    // 32-bit value it would read -294967296.
    gClientSystem->joinWorldNumber = 4000000000u;
    hero().setName("Dr. Who: Ann");
    const std::string path = hero().playLogPath();
    // rfind with position 0 can match only at the start, so this checks that the path begins with
    // the folder.
    EXPECT_EQ(path.rfind("chars/Logs/", 0), 0u) << path;
    EXPECT_EQ(path.find(':'), std::string::npos) << path;
    EXPECT_NE(path.find("-4000000000.txt"), std::string::npos) << path;
}

}  // namespace
