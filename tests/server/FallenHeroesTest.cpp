// The fallen heroes of the Hardcore challenge on the hero fixture: who is
// recorded and with what, the file written safely and read back equal after
// the systems restart, the files that cannot be read (reported, an empty list,
// the file left as it was), and the quests' questions of the list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/DatabaseEntry.h"
#include "engine/files/FileSystem.h"
#include "engine/files/SaveVersions.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "server/FallenHeroes.h"
#include "server/HeroWorld.h"
#include "support/PrintCapture.h"

namespace {
namespace Group = InventoryGroupIndex;

// Binary mode keeps every byte as it is on disk, with no line-ending changes. A missing file reads
// as an empty string, just as an empty file does.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes the parent folders first, because an output stream creates a file but not its folders. The
// stream closes on return, so a load called straight afterwards finds the bytes written.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Each record in words: its fields and its items by group and slot.
std::string describe(FallenHeroList& list) {
    std::string out;
    for (int32_t i = 0; i < list.size(); ++i) {
        FallenHero& hero = *list.at(i);
        out += hero.name + " " + std::to_string(hero.money) + " " + std::to_string(hero.level) + " " +
               std::to_string(hero.depth) + " " + (hero.killer ? hero.killer->entry->name : "-") + ":";
        // Groups and slots are walked in ascending order, so equal lists give equal text. A group
        // that is null is skipped. Items are compared by entry name and place only.
        for (int32_t group = 0; group < InventoryBase::kGroupCount; ++group) {
            const InventorySlotGroup* slots = hero.items().getGroup(group);
            for (int32_t slot = 0; slots && slot < slots->slotCount; ++slot)
                if (const ItemBase* item = slots->itemAt(slot))
                    out += " " + std::to_string(group) + "/" + std::to_string(slot) + "=" + item->entryName();
        }
        out += "\n";
    }
    return out;
}

class FallenHeroesTest : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    // Serves as both the first set-up and the restart in the middle of a test. An ASSERT that
    // fails here leaves only this method, not a test body that called it.
    void start() {
        // Cleared first, so that an early return below cannot leave it pointing at the hero of the
        // former world.
        hero_ = nullptr;
        // The old world must be gone before the next is made. With the assignment alone, the new
        // world would be built while the old one still lived, and the old destructor would run
        // last.
        world_.reset();
        world_ = std::make_unique<HeroWorld>();
        ASSERT_NE(gFallenHeroes, nullptr);
        hero_ = world_->addHero(HeroTiles::at(4, 4, HeroTiles::kField));
        hero_->setName("Wren");
        hero_->setFlag(PlayerFlag::Hardcore, true);
        hero_->stats().set(CharacterStat::Money, 77);
        Inventory& carried = *hero_->inventory();
        // Of these four items the record is expected to keep two, the bag in Main and the unique
        // sword. The crude sword and the shield are there to be left out.
        carried.putItem(Group::Main, 0, newFixtureItem("FixtureBag"));
        carried.putItem(Group::Bag1, 0, newFixtureItem("SwordUniqueStarter"));
        carried.putItem(Group::Bag1, 1, newFixtureItem("Sword1-Crude"));
        carried.putItem(Group::Equipment, EquipedLocation::HandSecondary, newFixtureItem("ShieldFixture"));
    }
    std::string filePath() const { return gFileSystem->getFullPath(FallenHeroList::fileName(), WritableUser); }
    // Each call adds another rat, on the tile beside the hero's.
    Actor* rat() { return HeroWorld::addMonster("FixtureRat", HeroTiles::at(5, 4, HeroTiles::kField)); }

    std::unique_ptr<HeroWorld> world_;
    Player* hero_ = nullptr;
};

TEST_F(FallenHeroesTest, AHardcoreHeroKilledByARatIsRecordedWithItsRareItemsAndTheRatsType) {
    Actor* killer = rat();
    // Goes through the hero's own death, where the other tests call announcePlayerDeath directly.
    hero_->die(killer);
    ASSERT_EQ(gFallenHeroes->size(), 1);
    FallenHero& fallen = *gFallenHeroes->at(0);
    EXPECT_EQ(fallen.name, "Wren");
    EXPECT_EQ(fallen.money, 77);
    EXPECT_EQ(fallen.level, hero_->stats().get(CharacterStat::Level));
    EXPECT_EQ(fallen.depth, gWorld->getLevelMonsterLevel(HeroTiles::kField));
    // The record names the monster's type, not the monster that struck the blow.
    EXPECT_EQ(fallen.killer, killer->monsterType());
    // The bag stays in Main; of the rest only the rare sword is kept.
    EXPECT_EQ(describe(*gFallenHeroes), "Wren 77 " + std::to_string(fallen.level) + " " + std::to_string(fallen.depth) +
                                            " FixtureRat: 0/0=FixtureBag " + "2/0=SwordUniqueStarter\n");
    // The record holds copies: the hero keeps its own.
    EXPECT_NE(fallen.items().getItem(Group::Bag1, 0), hero_->getItem(Group::Bag1, 0));
}

TEST_F(FallenHeroesTest, OnlyHardcoreHeroesAreRecordedAndOnlyAMonsterIsAKiller) {
    struct Case {
        const char* name;
        bool hardcore;
        int killer;  // 0 none, 1 the hero itself, 2 a rat
        bool recorded;
        const char* killerType;
    };
    const Case cases[] = {
        {"a hero without the challenge", false, 2, false, ""},
        {"a trap's victim", true, 0, true, ""},
        {"its own victim", true, 1, true, ""},
        {"a rat's victim", true, 2, true, "FixtureRat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty list, so the size below is 0 or 1 for that row alone.
        gFallenHeroes->clear();
        hero_->setFlag(PlayerFlag::Hardcore, c.hardcore);
        // The rat is made only for the rows that ask for one, since just the chosen branch is
        // evaluated.
        Entity* killer = c.killer == 0 ? nullptr : c.killer == 1 ? static_cast<Entity*>(hero_) : rat();
        gGame->announcePlayerDeath(hero_, killer);
        ASSERT_EQ(gFallenHeroes->size(), c.recorded ? 1 : 0);
        if (!c.recorded) continue;
        const MonsterTypeDefinition* type = gFallenHeroes->at(0)->killer;
        // A null type reads as an empty string, which is how the trap's victim and the hero's own
        // victim expect no killer.
        EXPECT_EQ(type ? type->entry->name : std::string(), c.killerType);
    }
}

TEST_F(FallenHeroesTest, TheFileIsSavedSafelyAndReadsBackEqualAfterTheSystemsRestart) {
    gGame->announcePlayerDeath(hero_, rat());
    hero_->setName("Ash");
    // The second record differs in name and has no killer, so the round trip covers both a null
    // and a set killer type.
    gGame->announcePlayerDeath(hero_, nullptr);
    ASSERT_EQ(gFallenHeroes->size(), 2);
    const std::string before = describe(*gFallenHeroes);
    ASSERT_TRUE(gFallenHeroes->save());
    const std::string path = filePath();
    const std::string bytes = readBytes(path);
    // Version 105 and two records, little-endian whatever the host.
    ASSERT_GE(bytes.size(), 8u);
    // The length 8 is needed because the text holds zero bytes; without it the string would end
    // after the first byte, 0x69, which is 105.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x69\0\0\0\x02\0\0\0", 8));
    EXPECT_FALSE(std::ifstream(path + ".tmp").good());
    // A second save replaces the first whole.
    ASSERT_TRUE(gFallenHeroes->save());
    EXPECT_EQ(readBytes(path), bytes);
    EXPECT_FALSE(std::ifstream(path + ".tmp").good());

    start();
    EXPECT_EQ(gFallenHeroes->size(), 0) << "a new run starts empty";
    // The bytes kept in memory are written again, so the load does not depend on the earlier file
    // outlasting the restart.
    writeBytes(filePath(), bytes);
    gFallenHeroes->load();
    EXPECT_FALSE(gFallenHeroes->keepsBadFile());
    EXPECT_EQ(describe(*gFallenHeroes), before);
    ASSERT_TRUE(gFallenHeroes->save());
    // Comparing the bytes of a fresh save also catches a difference that describe() does not show.
    EXPECT_EQ(readBytes(filePath()), bytes);
}

TEST_F(FallenHeroesTest, ASaveKeepsTheOldFileAsBakAndAFailedWriteLeavesTheFileAsItWas) {
    gGame->announcePlayerDeath(hero_, rat());
    ASSERT_TRUE(gFallenHeroes->save());
    const std::string path = filePath();
    const std::string first = readBytes(path);
    hero_->setName("Ash");
    gGame->announcePlayerDeath(hero_, nullptr);
    ASSERT_TRUE(gFallenHeroes->save());
    const std::string second = readBytes(path);
    // The two saves must differ, or the .bak check below could not tell the old file from the new
    // one.
    ASSERT_NE(second, first);
    EXPECT_EQ(readBytes(path + ".bak"), first);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // A folder where the temporary file goes: the write fails before anything moves.
    std::filesystem::create_directories(path + ".tmp");
    // A third record makes the list differ from the file, so a save that went through after all
    // would show in the bytes.
    gGame->announcePlayerDeath(hero_, rat());
    PrintCapture warnings({MessageWarning});
    EXPECT_FALSE(gFallenHeroes->save());
    EXPECT_EQ(warnings.countWith("could not be written", FallenHeroList::fileName()), 1);
    EXPECT_EQ(readBytes(path), second);
    // Had the failed save already moved the files along, .bak would hold the second save here.
    EXPECT_EQ(readBytes(path + ".bak"), first);
    std::filesystem::remove_all(path + ".tmp");
}

TEST_F(FallenHeroesTest, AnUnreadableFileIsReportedLeftAsItIsAndTheRunGoesOn) {
    gGame->announcePlayerDeath(hero_, rat());
    // Written to memory rather than to disk, to give a good file from which the damaged ones are
    // cut.
    BitStream good;
    gFallenHeroes->write(good);
    const std::string whole(reinterpret_cast<const char*>(good.data()), size_t(good.size()));
    // The version after the newest this program writes.
    std::string newer = whole;
    // Changes only the lowest byte of the little-endian version, for example 105 to 106. This
    // works only while the next version fits in one byte.
    newer[0] = char(kSaveFileVersion + 1);
    const std::string newerReason = "newer version (" + std::to_string(kSaveFileVersion + 1) + ")";
    std::string random;
    // A fixed formula, so each run gets the same bytes: 13, 252, 235 and so on.
    for (int32_t i = 0; i < 300; ++i) random += char((i * 7919 + 13) & 0xff);
    // Keeps the version and replaces the count with 0x3fffffff, or 1073741823: a positive number
    // far beyond what the remaining bytes could hold.
    std::string huge = whole.substr(0, 4) + std::string("\xff\xff\xff\x3f", 4) + whole.substr(8);
    struct Case {
        const char* name;
        std::string bytes;
        // Borrowed text: newerReason has to outlive the cases and stay unchanged, since one row
        // points into it.
        const char* reason;
    };
    const Case cases[] = {
        {"truncated", whole.substr(0, whole.size() / 2), "damaged"},
        {"random", random, "damaged"},
        {"a newer version", newer, newerReason.c_str()},
        {"a count past its bytes", huge, "header is damaged"},
        {"empty", std::string(), "too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(filePath(), c.bytes);
        // A new capture for each row, so that a warning from an earlier row is not counted again.
        PrintCapture warnings({MessageWarning});
        gFallenHeroes->load();
        EXPECT_EQ(warnings.countWith(FallenHeroList::fileName(), c.reason), 1);
        // From the second row on, the list still holds the death of the row before, so this also
        // shows that a failed load empties it.
        EXPECT_EQ(gFallenHeroes->size(), 0);
        EXPECT_TRUE(gFallenHeroes->keepsBadFile());
        // The run goes on: a death is remembered, the file is not touched.
        gGame->announcePlayerDeath(hero_, rat());
        EXPECT_EQ(gFallenHeroes->size(), 1);
        // While the bad file is kept, save() refuses and returns false, which is what preserves
        // the bytes compared next.
        EXPECT_FALSE(gFallenHeroes->save());
        EXPECT_EQ(readBytes(filePath()), c.bytes);
    }
}

TEST_F(FallenHeroesTest, QuestsPickByDepthNameAndTakeTheItemsOfTheFallen) {
    gGame->announcePlayerDeath(hero_, rat());
    const int32_t depth = gFallenHeroes->at(0)->depth;
    // A hero with nothing but its bag in Main is never picked.
    for (int32_t slot : {0, 1}) hero_->inventory()->getGroup(Group::Bag1)->deleteItem(slot);
    hero_->setName("Bare");
    gGame->announcePlayerDeath(hero_, nullptr);
    ASSERT_EQ(gFallenHeroes->size(), 2);
    // Both heroes died at the same depth, so it is the lack of items that rules out the second.
    EXPECT_EQ(gFallenHeroes->pick(depth, depth), 0);
    EXPECT_EQ(gFallenHeroes->pick(depth + 1, depth + 5), -1);
    EXPECT_EQ(gFallenHeroes->heroName(1), "Bare");
    // Index 2 is one past the end of two records; like a negative index, it gives an empty name.
    EXPECT_EQ(gFallenHeroes->heroName(2), "");
    EXPECT_EQ(gFallenHeroes->heroName(-1), "");

    std::vector<ItemBase*> shown;
    // With false the items are only shown: the pointer is still the record's own and must not be
    // deleted here. Asking for 5 yields 1, as the bag in Main is not offered.
    gFallenHeroes->takeItems(5, false, shown, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], gFallenHeroes->at(0)->items().getItem(Group::Bag1, 0));
    std::vector<ItemBase*> taken;
    gFallenHeroes->takeItems(1, true, taken, 0);
    ASSERT_EQ(taken.size(), 1u);
    // With true the item has left the record and belongs to the caller, so it is held here to be
    // freed at the end of the test.
    std::unique_ptr<ItemBase> owned(taken[0]);
    EXPECT_EQ(owned->entryName(), "SwordUniqueStarter");
    EXPECT_EQ(gFallenHeroes->at(0)->items().getItem(Group::Bag1, 0), nullptr);
    EXPECT_EQ(gFallenHeroes->pick(depth, depth), -1) << "nothing left to take";
    EXPECT_EQ(gFallenHeroes->size(), 2) << "an emptied record stays";
}

}  // namespace
