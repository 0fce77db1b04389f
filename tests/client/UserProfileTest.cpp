// The user's profile: its file and what it refuses, wins and trophies,
// unlocks, tallies from the server's kill and death lines, and the new-user
// name check.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/UserProfile.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/data/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/files/SaveVersions.h"
#include "engine/files/UserFiles.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "support/PrintCapture.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

namespace {

// Tests the user's profile in memory, on disk and through the calls that reach it from the running
// game. Most tests make a profile with createUser() or fullProfile(), change it through wins,
// unlocks, tallies or purchases, and then compare bytesOf() with a copy loaded from the file. The
// current profile, the hero, the list of refused files and three user variables are global, so the
// destructor resets them between tests. Wins need a world name and a hero with a class and a
// score, and winner() sets these up.
class UserProfileTest : public ::testing::Test {
protected:
    // Static because it runs to build env_, before the fixture has any members to use.
    static SystemsSetup setup() {
        SystemsSetup s =
            databaseSetup(fixturePath("client/profile"), {"gameData", "clientHost", "gameClient", "world"});
        s.prefix = "thornvale-profile-";
        // The client host's commands: "updateFakePlayer" among them.
        s.steps = {"clientHost.register"};
        return s;
    }
    UserProfileTest() : env_(setup()) {}
    ~UserProfileTest() override {
        UserProfile::dropCurrent();
        gClientSystem->hero.reset();
        clearRefusedUserFiles();
        // An error or a name left by one test would otherwise be read by the next as its own.
        for (const char* name : {"UserName", "NewUserName", "LastError"}) gUserVarSystem->getVar(name)->setText("");
    }

    // For names known to be in the fixture's database: the entry found is used without a check.
    static int32_t index(const char* entry) { return gDatabase->findEntry(entry)->index; }
    static std::string userFile(const std::string& name) {
        return gFileSystem->getFullPath(UserProfile::filePath(name), WritableUser);
    }
    // Gives the profile as its file would hold it, so two profiles can be compared in all their
    // saved fields at once.
    static std::vector<char> bytesOf(const UserProfile& profile) {
        BitStream stream;
        profile.write(stream);
        return std::vector<char>(stream.data(), stream.data() + stream.size());
    }
    // The local hero with a class and a score, winning in the named adventure.
    static PlayerClient& winner(const char* adventure, const char* heroClass, int32_t score) {
        // The world's name is what decides which adventure a win counts for.
        gWorld->name = adventure;
        // Each call replaces the hero, so a reference returned by an earlier call is dead.
        gClientSystem->hero = std::make_unique<PlayerClient>();
        PlayerClient& hero = *gClientSystem->hero;
        hero.stats.set(CharacterStat::Class, gGameData->findCharacterClassIndex(heroClass));
        hero.stats.set(CharacterStat::Score, score);
        // Level and the fun stat follow from the score: 2500 gives level 2 and 25 in fun stat 3.
        hero.stats.set(CharacterStat::Level, score / 1000);
        hero.funStats[3] = score / 100;
        return hero;
    }
    // A profile with something in every field.
    static UserProfile fullProfile() {
        UserProfile p;
        p.userName = "Tester";
        p.difficulty = 2;
        // The adventure's own unlocks, which every load applies.
        p.addUnlock("UnlockPathfinder");
        p.addUnlock("AdventureSide");
        p.bonusStats.set(CharacterStat::SkillPointsLeft, 4);
        p.bonusStats.set(12, 1);
        UserProfile::AdventureRecord record;
        record.adventure = gDatabase->findEntry("AdventureMain");
        record.lowest.set(CharacterStat::Score, 900);
        record.highest.set(CharacterStat::Score, 6000);
        record.highestFun.set(2, 77);
        record.winningClasses = {"ClassWarrior"};
        p.adventures.push_back(record);
        // Counted twice to give a tally of 2, which tells a stored count from a mere mark that the
        // monster was met.
        p.addKill(index("MonsterRat"));
        p.addKill(index("MonsterRat"));
        p.addDeath(index("MonsterWolf"));
        return p;
    }

    SystemsEnvironment env_;
};

TEST_F(UserProfileTest, TheFileHoldsItsFieldsInOrderAndReadsBackWhole) {
    const UserProfile empty = [] {
        UserProfile p;
        p.userName = "Ann";
        p.difficulty = 3;
        return p;
    }();
    // version, "Ann\0", difficulty, no unlocks, 135 bonus stats with their
    // count, no adventures, no kills, no deaths.
    const std::vector<char> bytes = bytesOf(empty);
    // The sum is 572 bytes: 20 up to and including the stats' count, 540 of stats, and 12 for the
    // three empty lists.
    ASSERT_EQ(bytes.size(), size_t(4 + 4 + 4 + 4 + 4 + 135 * 4 + 4 + 4 + 4));
    // The length 12 is passed because the literal holds zero bytes and would otherwise end at the
    // first. The version is 0x69, which is 105, stored low byte first.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 12), std::string("\x69\0\0\0Ann\0\x03\0\0\0", 12));
    // The stats' count begins after version, name, difficulty and unlock count, four bytes each;
    // 0x87 is 135.
    EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 20), std::string("\x87\0\0\0", 4));

    const UserProfile full = fullProfile();
    ASSERT_TRUE(full.save());
    UserProfile loaded;
    ASSERT_TRUE(loaded.load("Tester"));
    // Comparing bytes covers the fields that have no check of their own below.
    EXPECT_EQ(bytesOf(loaded), bytesOf(full));
    EXPECT_EQ(loaded.getKillTally("MonsterRat"), 2);
    EXPECT_EQ(loaded.getDeathTally("MonsterWolf"), 1);
    // The first flag picks the highest value over the lowest, and the last one picks character
    // stats over fun stats, as the next line does with false.
    EXPECT_EQ(loaded.getAdventureStat(0, true, CharacterStat::Score, true), 6000);
    EXPECT_EQ(loaded.getAdventureStat(0, true, 2, false), 77);
    // Saved again, the file is the same bytes.
    const std::string first = readWholeFile(userFile("Tester"));
    // The profile written here came from the file, so equal bytes mean that loading added or lost
    // nothing.
    ASSERT_TRUE(loaded.save());
    EXPECT_EQ(readWholeFile(userFile("Tester")), first);
}

TEST_F(UserProfileTest, ARemovedAdventureAndAnUnknownMonsterAreDroppedOnLoad) {
    BitStream s;
    // The stream is put together by hand in version 103, older than the 105 that is written now,
    // so this also reads an older file.
    s.writeInt(32, 103);
    s.writeString("Tester");
    s.writeInt(32, 0);
    s.writeStringList({});
    StatArray(135).write(s);
    s.writeInt(32, 2);
    // The removed adventure comes first on purpose: its whole record has to be read past before
    // the next one begins at the right byte.
    for (const char* adventure : {"AdventureGone", "AdventureMain"}) {
        s.writeString(adventure);
        // An adventure's record holds two arrays of 135 character stats followed by two of 33 fun
        // stats.
        for (int32_t n : {135, 135, 33, 33}) StatArray(n).write(s);
        s.writeStringList({"ClassWarrior"});
    }
    s.writeInt(32, 2);
    // Tallies are stored by entry name and count, not by index, so a name that is gone from the
    // database can be recognised.
    s.writeString("MonsterGone");
    s.writeInt(32, 5);
    s.writeString("MonsterRat");
    s.writeInt(32, 7);
    s.writeInt(32, 0);
    s.rewind();
    UserProfile p;
    ASSERT_TRUE(p.read(s));
    // The kept adventure moves up to place 0, although it was second in the file.
    ASSERT_EQ(p.adventures.size(), 1u);
    EXPECT_EQ(p.findAdventure("AdventureMain"), 0);
    EXPECT_EQ(p.findAdventure("AdventureGone"), -1);
    ASSERT_EQ(p.killTallies.size(), 1u);
    EXPECT_EQ(p.getKillTally("MonsterRat"), 7);
    // A monster without a tally answers -1, which differs from a count of zero.
    EXPECT_EQ(p.getKillTally("MonsterGone"), -1);
    EXPECT_EQ(p.getDeathTally("MonsterRat"), -1);
}

// Kills and deaths the server tells of under indices of nothing are kept
// only up to a bound; creatures of the database always count.
TEST_F(UserProfileTest, TalliesOfUnknownIndicesAreBounded) {
    UserProfile p;
    for (int32_t i = 0; i < 10000; ++i) {
        // Indices from 100000 upwards and from -1 downwards name no entry, and each is new, so
        // without a bound each list would grow to 10000.
        p.addKill(100000 + i);
        p.addDeath(-1 - i);
    }
    EXPECT_EQ(p.killTallies.size(), UserProfile::kMaxUnknownTallies);
    EXPECT_EQ(p.deathTallies.size(), UserProfile::kMaxUnknownTallies);
    p.addKill(index("MonsterRat"));
    // The list of unknown indices is already full here, and the known monster is counted all the
    // same.
    EXPECT_EQ(p.getKillTally("MonsterRat"), 1);
}

TEST_F(UserProfileTest, BrokenOrNewerFilesAreRefusedAndNeverWrittenOver) {
    const std::vector<char> good = bytesOf(fullProfile());
    // Every cut of a good file is refused, and leaves the profile as it was.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        // The stream gets the first cut bytes, from none at all to one short of the whole.
        BitStream s;
        s.appendBytes(reinterpret_cast<const uint8_t*>(good.data()), cut);
        s.rewind();
        UserProfile p;
        // The mark shows whether a read that fails halfway has already written into the profile.
        // Reading has to finish before anything is taken over.
        p.userName = "Before";
        EXPECT_FALSE(p.read(s)) << cut;
        EXPECT_EQ(p.userName, "Before") << cut;
    }
    struct Row {
        const char* label;
        std::string bytes;
    };
    std::string newer(good.begin(), good.end());
    // The version's low byte comes first in the file, so changing this one byte raises it to one
    // above the newest known.
    newer[0] = char(kSaveFileVersion + 1);
    // A name of 300 letters with its end mark, in a version that can be read. The row below adds
    // 600 zero bytes, so that the name's length is the reason for refusal and not a lack of data.
    std::string hugeName = std::string("\x67\0\0\0", 4) + std::string(300, 'x') + std::string(1, '\0');
    UserProfile plain;
    plain.userName = "Tester";
    const std::vector<char> plainBytes = bytesOf(plain);
    std::string hugeCount(plainBytes.begin(), plainBytes.end());
    // Offset 15 follows four bytes of version, seven of "Tester" with its end mark and four of
    // difficulty. The new count is 0x7fffffff, about two billion strings, far more than the bytes
    // could hold.
    hugeCount.replace(15, 4, "\xff\xff\xff\x7f");  // the unlocks' count
    const std::vector<Row> rows = {
        {"a newer version", newer},
        {"a name longer than any", hugeName + std::string(600, '\0')},
        {"a count beyond the bytes", hugeCount},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The previous row left this same file name marked as refused, and each row has to earn
        // its refusal anew.
        clearRefusedUserFiles();
        ASSERT_TRUE(writeWholeFile(userFile("Tester"), row.bytes));
        PrintCapture errors({MessageError});
        EXPECT_FALSE(UserProfile::selectUser("Tester"));
        // A refused file leaves no current profile, so later changes have nothing to land in.
        EXPECT_EQ(UserProfile::current(), nullptr);
        // The player gets one message, and it names the file.
        EXPECT_EQ(errors.countWith("Save game is either corrupt or from a newer version than the game", "Tester.usr"),
                  1);
        // Nothing this run writes over it.
        UserProfile same;
        // A fresh profile under the same user name would go to the same file. Saving it has to
        // fail, and the file must keep the row's bytes.
        same.userName = "Tester";
        EXPECT_FALSE(same.save());
        EXPECT_EQ(readWholeFile(userFile("Tester")), row.bytes);
    }
}

TEST_F(UserProfileTest, WinsKeepTheBestAndWorstAndPayTrophyPointsOnce) {
    struct Row {
        const char* label;
        const char* adventure;
        // The scores are won in this order on one profile, which is what shows that a trophy pays
        // just the difference to the one held before.
        std::vector<int32_t> scores;  // one win each
        int32_t points;               // SkillPointsLeft afterwards
        const char* trophy;           // held at the end, "" none
    };
    // The minimums are 1000, 5000 and 15000, worth 1, 3 and 6 points in total. Silver and then
    // gold pays 3 and then 3 more; bronze and then silver pays 1 and then 2, and the worse third
    // win takes nothing away.
    const std::vector<Row> rows = {
        {"below bronze", "AdventureMain", {999}, 0, ""},
        {"bronze", "AdventureMain", {1000}, 1, "Bronze"},
        {"the silver minimum counts as silver", "AdventureMain", {5000}, 3, "Silver"},
        {"no trophy to gold at once", "AdventureMain", {15000}, 6, "Gold"},
        {"silver, then gold pays the difference", "AdventureMain", {5000, 15000}, 6, "Gold"},
        {"bronze, silver, then a worse win", "AdventureMain", {1000, 6000, 20}, 3, "Silver"},
        {"an adventure that does not count", "AdventureSide", {20000}, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ASSERT_TRUE(UserProfile::createUser("Winner"));
        // Kept from before any win, to show later that the adventure that does not count left the
        // file alone.
        const std::string created = readWholeFile(userFile("Winner"));
        UserProfile& p = *UserProfile::current();
        for (int32_t score : row.scores) {
            winner(row.adventure, "ClassWarrior", score);
            // The win goes through the game client's hook, as in a running game, and lands in the
            // current profile.
            gGameClient->hooks.profileAdventureWon();
        }
        EXPECT_EQ(p.bonusStats.get(CharacterStat::SkillPointsLeft), row.points);
        const int32_t i = p.findAdventure(row.adventure);
        // The third argument names the next trophy up. A trophy is held when its own minimum is
        // reached and the next one's is not; gold has none above it and passes an empty name. For
        // the uncounted adventure i is -1, and all three must be false.
        EXPECT_EQ(p.hasTrophy(i, "Bronze", "Silver"), std::string(row.trophy) == "Bronze");
        EXPECT_EQ(p.hasTrophy(i, "Silver", "Gold"), std::string(row.trophy) == "Silver");
        EXPECT_EQ(p.hasTrophy(i, "Gold", ""), std::string(row.trophy) == "Gold");
        if (std::string(row.adventure) == "AdventureSide") {
            // Nothing recorded, nothing saved.
            EXPECT_EQ(i, -1);
            // Comparing the whole file shows that the win didn't even cause a save.
            EXPECT_EQ(readWholeFile(userFile("Winner")), created);
        } else {
            int32_t low = row.scores[0], high = row.scores[0];
            // The worst and best scores come from all the wins, whatever their order: 1000, 6000
            // and 20 give 20 and 6000.
            for (int32_t s : row.scores) low = std::min(low, s), high = std::max(high, s);
            EXPECT_EQ(p.getAdventureStat(i, false, CharacterStat::Score, true), low);
            EXPECT_EQ(p.getAdventureStat(i, true, CharacterStat::Score, true), high);
            // winner() sets fun stat 3 to a hundredth of the score, so its highest value follows
            // the best score.
            EXPECT_EQ(p.getAdventureStat(i, true, 3, false), high / 100);
            // Repeated wins with the same class count that class once.
            EXPECT_EQ(p.getClassesWonCount(i), 1);
            // Each win saved the profile.
            UserProfile saved;
            ASSERT_TRUE(saved.load("Winner"));
            // Loading applies the adventures' unlocks while the profile in memory doesn't have
            // them yet, so a copy gets them first. Working on a copy leaves p as the wins made it.
            UserProfile withUnlocks = p;
            withUnlocks.applyUnlocksOnWin();
            EXPECT_EQ(bytesOf(saved), bytesOf(withUnlocks));
        }
        UserProfile::dropCurrent();
        // The next row creates the same user again and has to start without this row's points and
        // records.
        ASSERT_TRUE(gFileSystem->deleteFile(UserProfile::filePath("Winner")));
    }
}

TEST_F(UserProfileTest, TheFirstWinCopiesTheHeroAndOnlyOfficialClassesAreNamed) {
    ASSERT_TRUE(UserProfile::createUser("Ann"));
    UserProfile& p = *UserProfile::current();
    PlayerClient& hero = winner("AdventureMain", "ClassOdd", 2500);
    // Set after winner(), so that the record below has a stat to copy that the helper doesn't
    // touch.
    hero.stats.set(CharacterStat::Money, 321);
    p.recordWin();
    ASSERT_EQ(p.adventures.size(), 1u);
    // There is nothing to compare with on a first win, so both the lowest and the highest record
    // take over the hero's stats whole.
    EXPECT_EQ(p.adventures[0].lowest.values, hero.stats.values);
    EXPECT_EQ(p.adventures[0].highest.values, hero.stats.values);
    EXPECT_EQ(p.adventures[0].highestFun.get(3), 25);
    // The win itself is recorded, but its class is left out of the list, which keeps the count at
    // 0.
    EXPECT_EQ(p.getClassesWonCount(0), 0);
    // This replaces the hero, so the reference above must not be used from here on.
    winner("AdventureMain", "ClassWarrior", 100);
    p.recordWin();
    // A second win with the class already listed must not add it again.
    p.recordWin();
    EXPECT_EQ(p.adventures[0].winningClasses, std::vector<std::string>{"ClassWarrior"});
    // Class names match whatever their case.
    EXPECT_TRUE(p.hasWonAdventureWithClass(0, "classwarrior"));
    // There is one adventure, so place 1 is out of range and answers false.
    EXPECT_FALSE(p.hasWonAdventureWithClass(1, "ClassWarrior"));
    // The lowest score is now 100 from the second hero, while the next line still finds the first
    // hero's 2500 as the highest.
    EXPECT_EQ(p.sumAdventureStat(CharacterStat::Score, false, true), 100);
    EXPECT_EQ(p.bestAdventureStat(CharacterStat::Score, true, true), 2500);
    // With no adventures there is no best value, and the answer is -1 rather than 0.
    EXPECT_EQ(UserProfile().bestAdventureStat(CharacterStat::Score, true, true), -1);
    // The win's adventure unlocks come back whenever the profile loads.
    UserProfile loaded;
    ASSERT_TRUE(loaded.load("Ann"));
    EXPECT_TRUE(loaded.hasUnlock("unlockpathfinder"));
    EXPECT_EQ(loaded.newUnlocks, (std::vector<std::string>{"UnlockPathfinder", "AdventureSide"}));
}

TEST_F(UserProfileTest, UnlocksAndTheirNewUnlocksText) {
    UserProfile p;
    EXPECT_EQ(p.getNewUnlocksText(), "$$NoNewUnlocks$$\n");
    // Eight names go in and seven are kept, because AdventureSide comes twice.
    for (const char* name : {"AdventureSide", "Pathfinder", "AwardFirstWin", "ClassWarrior", "ArchetypeBeast",
                             "MonsterRat", "Nowhere", "AdventureSide"})
        p.addUnlock(name);
    EXPECT_EQ(p.unlocks.size(), 7u);
    // Adventures stand first, set off by an empty line, then awards, classes and archetypes.
    // Pathfinder, MonsterRat and Nowhere are kept as unlocks but get no line here.
    EXPECT_EQ(p.getNewUnlocksText(),
              "$$NextAdventureUnlock~<Side Path@@>~$$\n"
              "\n"
              "$$AwardUnlock~<AwardFirstWin@@>~$$\n"
              "$$ClassUnlock~<Sword@@Warrior@@>~$$\n"
              "$$BeastiaryEntryUnlock~<Beast@@>~$$\n");
    EXPECT_TRUE(p.hasUnlock("AWARDFIRSTWIN"));
    // The prefix is matched without regard to case, and a prefix that fits nothing gives an empty
    // name.
    EXPECT_EQ(p.findLastUnlockWithPrefix("adv"), "AdventureSide");
    EXPECT_EQ(p.findLastUnlockWithPrefix("Class"), "ClassWarrior");
    EXPECT_EQ(p.findLastUnlockWithPrefix("None"), "");
    p.removeUnlock("ClassWarrior");
    EXPECT_FALSE(p.hasUnlock("ClassWarrior"));
    p.clearNewUnlocks();
    // With the list of new unlocks emptied, the text is the same as that of a fresh profile.
    EXPECT_EQ(p.getNewUnlocksText(), "$$NoNewUnlocks$$\n");
}

TEST_F(UserProfileTest, TheServersKillAndDeathLinesReachTheCurrentProfile) {
    // The command lines carry the monster's database index as a number, not its name.
    const std::string rat = std::to_string(index("MonsterRat"));
    // Without a profile the lines count nowhere and break nothing.
    EXPECT_TRUE(gCommandSystem->executeLine("kill " + rat, true));
    ASSERT_TRUE(UserProfile::createUser("Hunter"));
    for (const std::string& line : std::vector<std::string>{"kill " + rat, "kill " + rat, "death " + rat, "kill 99999"})
        EXPECT_TRUE(gCommandSystem->executeLine(line, true)) << line;
    const UserProfile& p = *UserProfile::current();
    // Two and not three: the line sent before the user was created was not saved up for the new
    // profile.
    EXPECT_EQ(p.getKillTally("MonsterRat"), 2);
    EXPECT_EQ(p.getDeathTally("MonsterRat"), 1);
    // The wolf was never mentioned, so it has no tally at all, which reads as -1.
    EXPECT_EQ(p.getDeathTally("MonsterWolf"), -1);
    // An index naming no entry is kept as it came.
    ASSERT_EQ(p.killTallies.size(), 2u);
    // Tallies stand in the order in which their indices first arrived, so the unknown one is
    // second.
    EXPECT_EQ(p.killTallies[1].entry, 99999);
    EXPECT_EQ(p.killTallies[1].count, 1);
}

TEST_F(UserProfileTest, TheNewUserNameIsCheckedByItsBareName) {
    // Creates the file that makes the name Ann a used one in the rows below.
    ASSERT_TRUE(UserProfile::createUser("Ann"));
    struct Row {
        const char* typed;
        bool accepted;
        const char* error;
    };
    // The folder and a .usr ending are taken off before the check. "some/folder/" leaves nothing
    // and counts as empty, while "other/place/Ann.usr" leaves Ann, which is taken.
    const std::vector<Row> rows = {
        {"", false, "$$ErrorUserNameEmpty$$"},
        {"some/folder/", false, "$$ErrorUserNameEmpty$$"},
        {"Ann", false, "$$ErrorUserNameUsed$$"},
        {"other/place/Ann.usr", false, "$$ErrorUserNameUsed$$"},
        {"Bob", true, ""},
        {"Bob.usr", true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        gUserVarSystem->getVar("NewUserName")->setText(row.typed);
        // Emptied for each row, so that an accepted name has to leave the error empty rather than
        // inherit the last one.
        gUserVarSystem->getVar("LastError")->setText("");
        EXPECT_EQ(UserProfile::verifyUserName(), row.accepted);
        EXPECT_EQ(gUserVarSystem->textByName("LastError"), row.error);
    }
    // Choosing a user by name loads it and names it in UserName.
    UserProfile::dropCurrent();
    // Choosing a user who has no file fails; it doesn't create one.
    EXPECT_FALSE(UserProfile::selectUser("Nobody"));
    ASSERT_TRUE(UserProfile::selectUser("Ann"));
    EXPECT_EQ(UserProfile::current()->userName, "Ann");
    // The variable follows the user who was actually loaded, and not the failed choice just
    // before.
    EXPECT_EQ(gUserVarSystem->textByName("UserName"), "Ann");
}

TEST_F(UserProfileTest, TheCreationHeroBuysBonusLevelsWithTheProfilesPoints) {
    ASSERT_TRUE(UserProfile::createUser("Maker"));
    UserProfile& p = *UserProfile::current();
    // The starting balance, from which the rows' pointsLeft values count down.
    p.bonusStats.set(CharacterStat::SkillPointsLeft, 10);
    gClientSystem->hero = std::make_unique<PlayerClient>();
    PlayerClient& hero = *gClientSystem->hero;
    const int32_t warrior = gGameData->findCharacterClassIndex("ClassWarrior");
    hero.stats.set(CharacterStat::Class, warrior);
    // The skill trees are built from the class by hand, as the purchase looks up the skill by its
    // tree and place in them.
    hero.skills.rebuild(&hero, gGameData->characterClasses.at(warrior));
    struct Row {
        const char* label;
        bool preview;
        int32_t tree, skill;
        // The three values are running totals, since the rows share one profile and hero and each
        // starts where the one before ended.
        int32_t priced, statBound, pointsLeft;  // afterwards
    };
    // The first level costs 2, from 10 to 8, and the second costs 5, from 8 to 3. The third is
    // refused with 3 points left, and a refusal changes neither level nor points.
    const std::vector<Row> rows = {
        {"not on the creation screens", false, 0, 0, 0, 0, 10},
        {"the first level costs the base", true, 0, 0, 1, 0, 8},
        {"the next one the base and a step", true, 0, 0, 2, 0, 3},
        {"too dear", true, 0, 0, 2, 0, 3},
        {"a stat-bound skill costs nothing", true, 0, 1, 2, 1, 3},
        {"no such skill", true, 0, 7, 2, 1, 3},
        {"no such tree", true, 2, 0, 2, 1, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Purchases count while the hero is the preview one of the creation screens; the first row
        // turns this off and must change nothing.
        hero.previewHero = row.preview;
        p.updateFakePlayerSkill(row.tree, row.skill);
        // Stats 10 and 11 hold the bonus levels of the first tree's two skills, the priced one and
        // the stat-bound one.
        EXPECT_EQ(p.bonusStats.get(10), row.priced);
        EXPECT_EQ(p.bonusStats.get(11), row.statBound);
        EXPECT_EQ(p.bonusStats.get(CharacterStat::SkillPointsLeft), row.pointsLeft);
    }
    // Each purchase reached the preview hero and the file.
    EXPECT_EQ(hero.stats.get(10), 2);
    // The level that cost nothing has to reach the hero as well.
    EXPECT_EQ(hero.stats.get(11), 1);
    UserProfile saved;
    ASSERT_TRUE(saved.load("Maker"));
    // The file matches the profile after the last rows too, which were refused and so had nothing
    // new to save.
    EXPECT_EQ(bytesOf(saved), bytesOf(p));
}

}  // namespace
