// The front end's character, class, adventure and user commands as the menus
// run them, through console lines on the front-end fixture base: the name
// and class checks, the lists, the random choices, the new hero's preview,
// the deletions, the users and the new world's line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "client/CharacterFile.h"
#include "client/ClientCommands.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/UserProfile.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "support/TestSupport.h"

namespace {

// The menus' commands are run as console lines, and their results are read where the menus would
// look: in user variables, in lists, in files of the user's folder and in the lines waiting on the
// client's channel. Much of this hangs on whether a user profile is loaded, so several tests check
// a command both before and after newUser.
class FrontEndCommandsTest : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        SystemsSetup s = databaseSetup(fixturePath("client/frontend"), {"names", "gameData", "clientHost"});
        s.prefix = "thornvale-frontend-";
        return s;
    }
    // The environment comes first, since the game client is set up on top of its systems.
    FrontEndCommandsTest() : env_(setup()) { GameClient::setup(); }
    ~FrontEndCommandsTest() override {
        delete gGameClient;
        gGameClient = nullptr;
    }
    // The result of the line is dropped, so a command that fails is noticed by its missing effect.
    static void run(const std::string& line) { gCommandSystem->executeLine(line, true); }
    static void set(const std::string& name, const std::string& value) {
        gUserVarSystem->getVar(name, "", true)->setText(value);
    }
    static std::string get(const std::string& name) { return gUserVarSystem->textByName(name); }
    // Calls the check registered under this name, which has to exist. The return value says
    // whether the input is accepted, and the reason for a refusal is left in LastError.
    static bool validate(const char* name) { return (*gCommandSystem->findValidator(name))(); }
    // Fills a list as a menu would and returns one side of its rows: the texts shown, or the
    // values behind them when asked.
    static std::vector<std::string> texts(const char* getter, bool values = false) {
        std::vector<ListEntry> list;
        gCommandSystem->fillList(list, getter);
        std::vector<std::string> out;
        for (const ListEntry& e : list) out.push_back(values ? e.value : e.text);
        return out;
    }
    // The content "x" is no real save, so these files serve just for checks of presence and name.
    static void touch(const std::string& path) { ASSERT_TRUE(gFileSystem->writeTextFile(WritableUser, path, "x")); }
    static bool exists(const std::string& path) { return gFileSystem->fileExists(WritableUser, path); }
    // Takes the waiting lines and empties the channel, so a call reports what was queued since the
    // one before.
    static std::vector<std::string> sent() {
        std::vector<std::string> lines;
        for (const TextCommand& c : gClientSystem->channel.outgoing()) lines.push_back(c.line);
        gClientSystem->channel.clear();
        return lines;
    }

    SystemsEnvironment env_;
};

TEST_F(FrontEndCommandsTest, TheNameCheckReadsOnlyTheLastNameAndRefusesEmptyUsedAndClimbingNames) {
    touch("chars/Ann.chr");
    touch("chars/Mr Reed.chr");
    struct Case {
        const char* typed;
        bool accepted;
        const char* error;
    };
    // What counts is the last part of a path without its ending, so "saves/Ann.chr" is Ann and
    // already used. Dots are dropped: "Mr. Reed" meets the saved "Mr Reed", and "..." leaves
    // nothing and is empty. A path that climbs is refused as a whole.
    const Case cases[] = {
        {"", false, "$$ErrorCharacterNameEmpty$$"},
        {"Bob", true, ""},
        {"saves/Ann.chr", false, "$$ErrorCharacterNameUsed$$"},
        {"saves\\Bob.chr", true, ""},
        {"...", false, "$$ErrorCharacterNameEmpty$$"},
        {"Mr. Reed", false, "$$ErrorCharacterNameUsed$$"},
        {"../x", false, "$$ErrorCharacterNameInvalid$$"},
    };
    // LastError is emptied for each row, so an accepted name cannot show the error of the row
    // before.
    for (const Case& c : cases) {
        set("LastError", "");
        set("playerName", c.typed);
        EXPECT_EQ(validate("verifyCharName"), c.accepted) << c.typed;
        EXPECT_EQ(get("LastError"), c.error) << c.typed;
    }
    gGameData->usingCovenants = true;
    set("CovenantName", "");
    set("playerName", "Bob");
    // Bob was accepted above, so it is the empty covenant name that fails here.
    EXPECT_FALSE(validate("verifyCharName"));
    EXPECT_EQ(get("LastError"), "$$ErrorCovenantNameEmpty$$");
}

TEST_F(FrontEndCommandsTest, TheClassCheckWantsAKnownClassAndATreeForEveryChosenSlot) {
    struct Case {
        const char* cls;
        const char* tree2;
        const char* error;
    };
    // SkillSlash in the second slot stops the Pathfinder but not the Fighter, so the second tree
    // is checked just for a class that lets the player choose it.
    const Case cases[] = {
        {"Nobody", "TreeWard", "$$ErrorInvalidClass$$"},
        {"PathfinderMale", "SkillSlash", "$$ErrorInvalidHybrid$$"},
        {"PathfinderMale", "", "$$ErrorInvalidHybrid$$"},
        {"PathfinderMale", "TreeWard", ""},
        {"FighterMale", "SkillSlash", ""},
    };
    set("HybridTree1", "TreeBlade");
    for (const Case& c : cases) {
        set("LastError", "");
        set("PlayerClass", c.cls);
        set("HybridTree2", c.tree2);
        // A row with an empty error is one that must be accepted, so the table needs no column of
        // its own for that.
        EXPECT_EQ(validate("verifyClass"), c.error[0] == '\0') << c.cls << " " << c.tree2;
        EXPECT_EQ(get("LastError"), c.error) << c.cls << " " << c.tree2;
    }
}

TEST_F(FrontEndCommandsTest, ListsFollowLoadOrderAndTheUserListsOnlyShowUnlockedEntries) {
    using Rows = std::vector<std::string>;
    EXPECT_EQ(texts("getClassNames"),
              (Rows{"Fighter", "Caster", "Mimic", "Doubler", "Pathfinder", "Tinker", "Hermit"}));
    // Without any unlock the user's list has one class, out of the seven in the full list.
    EXPECT_EQ(texts("getUserClassNames", true), (Rows{"Tinker"}));
    EXPECT_EQ(texts("getWorldNames", true), (Rows{"Vale", "Meadow", "Hollow"}));
    EXPECT_EQ(texts("getUserWorldNames", true), (Rows{"Meadow"}));
    EXPECT_EQ(texts("getNumCovenantOptions"), (Rows{"$$NumCovenantsRandom$$", "2 $$NumCovenantsCovenants$$",
                                                    "3 $$NumCovenantsCovenants$$", "4 $$NumCovenantsCovenants$$"}));
    // The random choice has the value 0, and the counts go straight from there to 2.
    EXPECT_EQ(texts("getNumCovenantOptions", true), (Rows{"0", "2", "3", "4"}));
    // The sizes are listed in the order shown, not by value: the small one comes first and has the
    // value 1.
    EXPECT_EQ(texts("getAvailableWorldSizes", true), (Rows{"1", "0", "2"}));
    EXPECT_EQ(texts("getAvailableWorldSizes")[0], "$$WorldModifierSizeSmall$$");
    EXPECT_EQ(texts("getAvailablePaceWorldModifiers", true), (Rows{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(texts("getAvailableNpcPaceWorldModifiers")[2], "$$WorldModifierFastNpcPace$$");

    // Unlocks need a user; with one they open the user lists.
    run("unlock Hermit");
    // With no user there is nobody to keep the unlock, so the list is the same as before.
    EXPECT_EQ(texts("getUserClassNames", true), (Rows{"Tinker"}));
    set("NewUserName", "Tester");
    ASSERT_TRUE(validate("verifyUserName"));
    run("newUser");
    run("unlock Hermit");
    run("unlock Hollow");
    // The two unlocks went through the same command and ended up in different lists, one among the
    // classes and one among the worlds.
    EXPECT_EQ(texts("getUserClassNames", true), (Rows{"Tinker", "Hermit"}));
    EXPECT_EQ(texts("getUserWorldNames", true), (Rows{"Meadow", "Hollow"}));
    run("cheat_lock Hermit");
    EXPECT_EQ(texts("getUserClassNames", true), (Rows{"Tinker"}));
}

TEST_F(FrontEndCommandsTest, UsersAreMadeListedLoadedAndDeleted) {
    set("NewUserName", "");
    EXPECT_FALSE(validate("verifyUserName"));
    EXPECT_EQ(get("LastError"), "$$ErrorUserNameEmpty$$");
    set("NewUserName", "Tester");
    // The check reads NewUserName, and newUser then makes the user from the same variable.
    ASSERT_TRUE(validate("verifyUserName"));
    run("newUser");
    EXPECT_TRUE(exists("chars/Tester.usr"));
    EXPECT_EQ(gGameClient->getUserName(), "Tester");
    EXPECT_EQ(gGameClient->getUserPlayerName(), "Tester");
    // The same name is refused now that its file exists.
    EXPECT_FALSE(validate("verifyUserName"));
    EXPECT_EQ(get("LastError"), "$$ErrorUserNameUsed$$");
    EXPECT_EQ(texts("getAvailableUsers"), std::vector<std::string>{"Tester"});

    // Drops the profile from memory, so that loadUser has to bring it back from the file.
    gGameClient->userProfile.reset();
    set("UserName", "Tester");
    run("loadUser");
    EXPECT_EQ(gGameClient->getUserName(), "Tester");

    run("deleteUser");
    EXPECT_FALSE(exists("chars/Tester.usr"));
    // The deletion reaches the file, the loaded profile and the UserName variable.
    EXPECT_EQ(gGameClient->userProfile, nullptr);
    EXPECT_EQ(get("UserName"), "");
    set("PlayerName", "Wanderer");
    // With no user left, the name falls back to the PlayerName variable.
    EXPECT_EQ(gGameClient->getUserPlayerName(), "Wanderer");
}

TEST_F(FrontEndCommandsTest, DeletingFindsTheSavedSpellingAndNeverLeavesTheFolder) {
    // The four files that belong to one hero, saved under the spelling without the dot.
    for (const char* ext : {"chr", "his", "map", "wld"}) touch(std::string("chars/Mr Reed.") + ext);
    // Lies one folder above chars, just where "../x" would lead.
    touch("x.chr");
    set("resumeGameChar", "MR. REED");
    set("playerName", "Mr. Reed");
    // The typed "Mr. Reed" must find the files of "Mr Reed". The hero to resume is forgotten too,
    // although "MR. REED" differs in case.
    run("deleteCharacter");
    for (const char* ext : {"chr", "his", "map", "wld"}) EXPECT_FALSE(exists(std::string("chars/Mr Reed.") + ext));
    EXPECT_EQ(get("resumeGameChar"), "");
    set("playerName", "../x");
    run("deleteCharacter");
    EXPECT_TRUE(exists("x.chr"));

    // The user's own adventure save goes with the user's name only.
    touch("chars/Tester.chr");
    // No user is loaded yet, so there is no name to match and the save stays.
    run("deleteUserSaveAdventure");
    EXPECT_TRUE(exists("chars/Tester.chr"));
    set("NewUserName", "Tester");
    run("newUser");
    run("deleteUserSaveAdventure");
    // The save named after the user goes, while the user's own file next to it stays.
    EXPECT_FALSE(exists("chars/Tester.chr"));
    EXPECT_TRUE(exists("chars/Tester.usr"));
}

TEST_F(FrontEndCommandsTest, TheNewHeroPreviewFollowsTheTreesItemNeeds) {
    struct Case {
        const char* line;
        const char* playerClass;
        const char* weapon;
        const char* bow;
        const char* shield;
        const char* skin;
        const char* helmet;
    };
    set("HybridTree1", "TreeBlade");
    set("HybridTree2", "TreeWard");
    set("PlayerGender", "Male");
    // The rows build on each other, so their order matters. A change of class keeps the gender and
    // a change of gender keeps the class: after "Female", choosing Pathfinder gives
    // PathfinderFemale.
    const Case cases[] = {
        {"updateNewCharacterClass Fighter", "FighterMale", "", "Models/weapons/bows_flatbow.mdl", "",
         "Models/Players/maleHuman/newCharacterPlate.skn", "Models/Armor/helmetPlateFull.mdl"},
        {"updateNewCharacterGender Female", "FighterFemale", "", "Models/weapons/bows_flatbow.mdl", "",
         "Models/Players/femaleHuman/newCharacterPlate.skn", "Models/Armor/helmetPlateFull.mdl"},
        {"updateNewCharacterClass Pathfinder", "PathfinderFemale", "Models/weapons/axe1_cleaver.mdl", "",
         "Models/Armor/kiteshield.mdl", "Models/Players/femaleHuman/newCharacterPlate.skn",
         "Models/Armor/helmetPlateFull.mdl"},
        {"updateNewCharacterClass Caster", "CasterFemale", "", "", "",
         "Models/Players/femaleHuman/newCharacterCloth.skn", ""},
        {"updateNewCharacterGender Male", "CasterMale", "", "", "", "Models/Players/maleHuman/newCharacterCloth.skn",
         ""},
    };
    for (const Case& c : cases) {
        run(c.line);
        EXPECT_EQ(get("PlayerClass"), c.playerClass) << c.line;
        // The trees are the same in all rows, yet the Fighter gets a bow and the Pathfinder an axe
        // and a shield, so the items depend on the class as well.
        EXPECT_EQ(get("NewCharacterWeaponModel"), c.weapon) << c.line;
        EXPECT_EQ(get("NewCharacterBowModel"), c.bow) << c.line;
        EXPECT_EQ(get("NewCharacterShieldModel"), c.shield) << c.line;
        EXPECT_EQ(get("NewCharacterSkin"), c.skin) << c.line;
        EXPECT_EQ(get("NewCharacterHelmetModel"), c.helmet) << c.line;
    }
    // The last row switched back to male, and the body model follows the gender.
    EXPECT_EQ(get("NewCharacterModel"), "Models/playerMaleHuman.mdl");
    // An unknown class changes nothing.
    run("updateNewCharacterClass Nobody");
    // The class is still the one left by the last row of the table.
    EXPECT_EQ(get("PlayerClass"), "CasterMale");
}

TEST_F(FrontEndCommandsTest, RandomChoicesDrawFromTheCandidatesOnly) {
    // A hybrid takes one tree of each of two distinct candidates: the
    // fixture's Mimic repeats Fighter's list and Doubler names a tree twice.
    const std::vector<std::string> fighter{"TreeBlade", "TreeWard", "TreeBow"};
    const std::vector<std::string> caster{"TreeFlame", "TreeFrost", "TreeStorm"};
    const auto in = [](const std::vector<std::string>& trees, const std::string& t) {
        return std::find(trees.begin(), trees.end(), t) != trees.end();
    };
    // The draw is random, so it is repeated to give a wrong pair a chance to show.
    for (int i = 0; i < 20; ++i) {
        run("pickRandomHybrid");
        const std::string a = get("HybridTree1"), b = get("HybridTree2");
        // Either list may supply the first tree, but the two must come from different lists. Two
        // of the Fighter's trees would fail.
        EXPECT_TRUE((in(fighter, a) && in(caster, b)) || (in(caster, a) && in(fighter, b))) << a << " " << b;
    }

    // A chance of 0 sets every option to 0 and draws nothing.
    gGameData->randomPlayerOptionChance = 0.0f;
    set("PlayerCursed", "1");
    // The generator's state changes with a draw, so an equal state afterwards proves that no
    // number was taken.
    const uint32_t before = gGameClient->clientRandom().state(0);
    run("randomPlayerOptions");
    EXPECT_EQ(gGameClient->clientRandom().state(0), before);
    for (const char* option : {"PlayerCursed", "PlayerEgo", "PlayerUnlucky", "PlayerHonorableDeath", "PlayerPoverty",
                               "PlayerFragile", "PlayerClumsy"})
        EXPECT_EQ(get(option), "0") << option;
    // A chance of 1 must switch the option on, whatever number is drawn.
    gGameData->randomPlayerOptionChance = 1.0f;
    run("randomPlayerOptions");
    EXPECT_EQ(get("PlayerClumsy"), "1");

    // The random class is an unlocked player class.
    for (int i = 0; i < 20; ++i) {
        const DatabaseEntry* e = gGameClient->pickRandomClass();
        ASSERT_NE(e, nullptr);
        EXPECT_NE(e->getInt("PlayerClass"), 0);
        EXPECT_NE(e->name, "Pathfinder");
        EXPECT_NE(e->name, "Hermit");
    }

    set("PlayerName", "Kept");
    set("PlayerClass", "Nobody");
    // The unknown class offers no names to draw from, so the old name is kept.
    run("randomPlayerName");
    EXPECT_EQ(get("PlayerName"), "Kept");
    set("PlayerClass", "FighterFemale");
    // With a known class, the name must change and must not be empty.
    run("randomPlayerName");
    EXPECT_NE(get("PlayerName"), "Kept");
    EXPECT_FALSE(get("PlayerName").empty());
}

TEST_F(FrontEndCommandsTest, TheNewWorldLineAndTheBestAdventure) {
    set("CovenantStartingLevel", "1");
    set("CovenantDifficultyLevel", "Average");
    set("WorldDifficultyLevel", "Normal");
    set("NumCovenants", "3");
    set("MonsterStartingLevel", "1");
    // Throws away what is waiting already, so the check below sees just the new line.
    sent();
    run("startNewWorld");
    // The variables become the words of the line, with the covenants' difficulty before the
    // world's and the number of covenants after both.
    EXPECT_EQ(sent(), std::vector<std::string>{"NewWorld 1 Average Normal 3 1"});

    // The arguments are the variable to fill, the start of the names to look for and the value to
    // use if none is found. With no unlocks it is the last one, Vale.
    run("selectBestAdventure NextWorld Adventure Vale");
    EXPECT_EQ(get("NextWorld"), "Vale");
    set("NewUserName", "Tester");
    run("newUser");
    run("unlock AdventureMeadow");
    run("unlock AdventureHollow");
    run("unlock Other");
    run("selectBestAdventure NextWorld Adventure Vale");
    // Other is unlocked too but does not begin with Adventure. Of the two that do, the one
    // unlocked last is chosen.
    EXPECT_EQ(get("NextWorld"), "AdventureHollow");
}

// A saved hero of class Fighter (index 0) at a level, alive or not, with
// the hardcore flag.
void saveHero(const std::string& name, int32_t level, int32_t health, bool hardcore, bool beatElite) {
    PlayerClient hero;
    hero.setName(name);
    // Stat 84 holds the level and stat 92 the index of the class, both of which are read back in
    // the list's rows.
    hero.stats.set(84, level);
    hero.stats.set(92, 0);
    hero.setMaxHealth(50);
    hero.setHealth(health);
    // Flag 65 is the hardcore challenge, and flag 7 is what parseCharacter reports as
    // ParsedCharacterBeatElite.
    hero.playerFlags[65] = hardcore;
    hero.playerFlags[7] = beatElite;
    BitStream out;
    writeCharacterFile(hero, out, kCharacterFileVersion);
    // The stream is written to the path that belongs to the name, so the list finds the hero like
    // any other save.
    ASSERT_TRUE(gFileSystem->saveFileSafely(characterFilePathFor(name), out.data(), size_t(out.size())));
}

TEST_F(FrontEndCommandsTest, SavedHeroesAreListedWithLevelClassAndDeathAndTheChosenOneIsParsed) {
    saveHero("Zed", 7, 0, true, false);
    saveHero("ann", 3, 20, true, true);
    saveHero("Bo", 1, 0, false, false);
    ASSERT_TRUE(gFileSystem->writeTextFile(WritableUser, "chars/Broken.chr", "\x7f"));
    // Sorted by name without regard to case, as "ann" comes before "Bo". The unreadable file is
    // left out and does not stop the list.
    EXPECT_EQ(texts("getAvailableCharacters", true), (std::vector<std::string>{"ann", "Bo", "Zed"}));
    const std::vector<std::string> rows = texts("getAvailableCharacters");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "ann\n  level 3 Fighter\n  $$CharacterOptions$$ - $$HardcoreModeAbbrev$$");
    // Bo has no health either, but the mark for the dead is given to hardcore heroes, so his third
    // line stays empty.
    EXPECT_EQ(rows[1], "Bo\n  level 1 Fighter\n  ");
    EXPECT_EQ(rows[2], "Zed\n  level 7 Fighter\n  $$CharacterOptions$$ - $$HardcoreModeAbbrev$$ (^c001$$Dead$$^c145)");

    // A world file next to the hero's save is what makes WorldAvailableToLoad 1.
    touch("chars/ann.wld");
    set("playerName", "ann");
    run("parseCharacter");
    EXPECT_EQ(get("ParsedCharacterLevel"), "3");
    EXPECT_EQ(get("ParsedCharacterBeatElite"), "1");
    EXPECT_EQ(get("ParsedCharacterBeatNormal"), "0");
    EXPECT_EQ(get("WorldAvailableToLoad"), "1");
    set("playerName", "Zed");
    run("parseCharacter");
    EXPECT_EQ(get("ParsedCharacterLevel"), "7");
    // Zed has no world file, so the 1 left by ann has to be set back to 0.
    EXPECT_EQ(get("WorldAvailableToLoad"), "0");
}

TEST_F(FrontEndCommandsTest, ASavedMonsterWithoutAnEntryHasTheNoneText) {
    // The packed number here is a valid one (level 5, rank 2, met at level 3), so it is the
    // missing entry that gives the none text.
    EXPECT_EQ(GameClient::getSavedMonsterText(-1, 0x030205, true), "$$SavedMonsterTextNone$$");
    EXPECT_EQ(GameClient::getSavedMonsterText(0, 5, false), "$$SavedMonsterTextNone$$");
}

TEST_F(FrontEndCommandsTest, SavedMonsterTextsByKindRankAndLevels) {
    // A name that is not found gives -2 and not -1, since -1 is itself an input with a meaning in
    // this test.
    const auto index = [](const char* name) {
        const DatabaseEntry* e = gDatabase->findEntry(name);
        return e ? int32_t(e->index) : -2;
    };
    const auto code = [](int32_t rank) { return gGameData->monsterColorCode[rank]; };
    // Level 5 in bits 0-7, the rank in 8-15, met at level 3 in 16-23.
    const auto packed = [](int32_t rank) { return 5 | (rank << 8) | (3 << 16); };
    struct Case {
        const char* monster;
        int32_t rank;
        bool atLevel;
        std::string text;
    };
    const std::string level = " ($$SavedMonsterTextLevel$$ 5)";
    const std::string met = " $$SavedMonsterTextAtLevel$$ 3";
    // Ranks 1 and 2 put Champion after the name, ranks 3 and 4 put Elite before it, and rank 0 has
    // no colour at all. The text for the meeting level is added just when asked for.
    const Case cases[] = {
        {"MonsterWolf", 0, false, "Wolf" + level},
        {"MonsterWolf", 0, true, "Wolf" + level + met},
        {"MonsterWolf", 1, false, code(1) + "Wolf $$Champion$$^c145" + level},
        {"MonsterWolf", 2, true, code(2) + "Wolf $$Champion$$^c145" + level + met},
        {"MonsterWolf", 3, false, code(3) + "$$Elite$$ Wolf^c145" + level},
        {"MonsterWolf", 4, true, code(4) + "$$Elite$$ Wolf^c145" + level + met},
        // Renegades and thieves are named by kind; a rank still closes its colour.
        {"MonsterOutlaw", 0, true, "$$SavedMonsterTextRenegade$$" + level + met},
        {"MonsterOutlaw", 3, false, "$$SavedMonsterTextRenegade$$^c145" + level},
        {"MonsterCutpurse", 0, false, "$$SavedMonsterTextThief$$" + level},
        {"MonsterCutpurse", 1, true, "$$SavedMonsterTextThief$$^c145" + level + met},
        // A class is no monster.
        {"Fighter", 1, true, "$$SavedMonsterTextNone$$"},
    };
    for (const Case& c : cases) {
        // Stops on a name the fixture lacks. Otherwise its -2 could give the none text and be
        // taken for a right answer.
        ASSERT_GE(index(c.monster), 0) << c.monster;
        EXPECT_EQ(GameClient::getSavedMonsterText(index(c.monster), packed(c.rank), c.atLevel), c.text)
            << c.monster << " rank " << c.rank << " at level " << c.atLevel;
    }
    EXPECT_EQ(GameClient::getSavedMonsterText(-1, packed(0), false), "$$SavedMonsterTextNone$$");
}

TEST_F(FrontEndCommandsTest, ARandomHybridNeedsTwoCandidates) {
    // Two candidates: one tree of each, and the menu's list offers exactly
    // the candidates' trees, once each.
    uint32_t before = gGameClient->clientRandom().state(0);
    run("pickRandomHybrid");
    // The state has to move here, which gives the unchanged state further down its meaning.
    EXPECT_NE(gGameClient->clientRandom().state(0), before);
    const std::vector<std::string> blades{"TreeBlade", "TreeWard", "TreeBow"};
    const bool firstIsBlade = std::count(blades.begin(), blades.end(), get("HybridTree1")) == 1;
    const bool secondIsBlade = std::count(blades.begin(), blades.end(), get("HybridTree2")) == 1;
    // One of the two must be true and the other false, so each list supplies one tree, in either
    // order.
    EXPECT_NE(firstIsBlade, secondIsBlade) << get("HybridTree1") << " " << get("HybridTree2");
    // The fixture's repeated list and doubled tree leave no trace: six trees, each listed once.
    EXPECT_EQ(texts("getHybridTreeNames", true),
              (std::vector<std::string>{"TreeBlade", "TreeWard", "TreeBow", "TreeFlame", "TreeFrost", "TreeStorm"}));
    EXPECT_EQ(texts("getHybridTreeNames"),
              (std::vector<std::string>{"Blade", "Ward", "Bow", "Flame", "Frost", "Storm"}));

    // With Caster no longer official only Fighter's list is left: nothing
    // is drawn and both trees stay.
    gDatabase->findEntry("Caster")->setValue("OfficialClass", "0");
    set("HybridTree1", "TreeFrost");
    set("HybridTree2", "TreeFlame");
    // Read again after the change to the entry, so just the next command can account for a
    // difference.
    before = gGameClient->clientRandom().state(0);
    run("pickRandomHybrid");
    EXPECT_EQ(get("HybridTree1"), "TreeFrost");
    EXPECT_EQ(get("HybridTree2"), "TreeFlame");
    EXPECT_EQ(gGameClient->clientRandom().state(0), before);
    EXPECT_EQ(texts("getHybridTreeNames"), (std::vector<std::string>{"Blade", "Ward", "Bow"}));
}

TEST_F(FrontEndCommandsTest, SavedHeroRowsNameTheirCovenantAndChallenges) {
    gGameData->usingCovenants = true;
    struct Hero {
        const char* name;
        const char* covenant;  // nullptr: saved without a covenant block
        std::vector<int32_t> flags;
        std::string row;
    };
    // Listed by name because the rows come back sorted and are compared by position. The last hero
    // has 14 flags, 65 to 79 without 68, and his row has 14 words to match.
    const Hero heroes[] = {
        {"Ann", "Thorns", {}, "Ann(Thorns)\n  level 4 Fighter\n  "},
        {"Bo", nullptr, {67}, "Bo\n  level 4 Fighter\n  $$CharacterOptions$$ - $$CursedModeAbbrev$$"},
        // Every challenge, in the list's order whatever the flags' order.
        {"Cy",
         "Reeds",
         {79, 78, 77, 76, 75, 74, 73, 72, 71, 70, 69, 67, 66, 65},
         "Cy(Reeds)\n  level 4 Fighter\n  $$CharacterOptions$$ - $$HardcoreModeAbbrev$$ $$SemiHardcoreModeAbbrev$$ "
         "$$LonerChallengeModeAbbrev$$ $$CursedModeAbbrev$$ $$EgoModeAbbrev$$ $$UnluckyModeAbbrev$$ "
         "$$PovertyModeAbbrev$$ $$HonorableDeathModeAbbrev$$ $$FragileModeAbbrev$$ $$ClumsyModeAbbrev$$ "
         "$$LostModeAbbrev$$ $$PrimaDonnaModeAbbrev$$ $$OnlyHopeModeAbbrev$$ $$HungerModeAbbrev$$"},
    };
    for (const Hero& h : heroes) {
        PlayerClient hero;
        hero.setName(h.name);
        hero.stats.set(84, 4);
        hero.stats.set(92, 0);
        hero.setMaxHealth(50);
        hero.setHealth(50);
        for (int32_t bit : h.flags) hero.playerFlags[size_t(bit)] = true;
        PlayerCovenantClient covenant;
        covenant.name = h.covenant ? h.covenant : "";
        // Built for every hero, but handed to the writer just when the hero has a covenant. Bo's
        // file therefore has no block at all.
        const CharacterCovenantBlock block = PlayerCovenantClient::characterBlockOf(&covenant);
        BitStream out;
        writeCharacterFile(hero, out, kCharacterFileVersion, h.covenant ? &block : nullptr);
        ASSERT_TRUE(gFileSystem->saveFileSafely(characterFilePathFor(h.name), out.data(), size_t(out.size())));
    }
    const std::vector<std::string> rows = texts("getAvailableCharacters");
    // The counts must agree before the loop uses the same index on both sides.
    ASSERT_EQ(rows.size(), std::size(heroes));
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], heroes[i].row) << heroes[i].name;

    // Without covenants the stored block names nothing.
    gGameData->usingCovenants = false;
    // The same file gave "Ann(Thorns)" above. The block is still stored, so the setting alone
    // decides whether it is shown.
    EXPECT_EQ(texts("getAvailableCharacters")[0], "Ann\n  level 4 Fighter\n  ");
}

TEST_F(FrontEndCommandsTest, ChallengeModesInTheirLongAndShortForms) {
    PlayerClient hero;
    // With no challenge set even the heading is missing, in both forms.
    EXPECT_EQ(hero.getChallengeModesString(true), "");
    EXPECT_EQ(hero.getChallengeModesString(false), "");
    hero.playerFlags[72] = true;
    hero.playerFlags[66] = true;
    // The long form has a colon after the heading and ends each line with a break. The short form
    // is one line with a dash, and no space is left at its end.
    EXPECT_EQ(hero.getChallengeModesString(true),
              "$$CharacterOptions$$:\n$$LonerChallengeMode$$\n$$HonorableDeathMode$$\n");
    EXPECT_EQ(hero.getChallengeModesString(false),
              "$$CharacterOptions$$ - $$LonerChallengeModeAbbrev$$ $$HonorableDeathModeAbbrev$$");
    std::string out = "x";
    hero.getChallengeModesText(out, false);
    // The text is added to what the string holds already, so the "x" in front must survive.
    EXPECT_EQ(out, "x$$CharacterOptions$$ - $$LonerChallengeModeAbbrev$$ $$HonorableDeathModeAbbrev$$");
}

TEST_F(FrontEndCommandsTest, EveryTokenTheFrontEndShowsIsInTheContentsEnglish) {
    // A separate instance that holds just the shipped English files, so texts of the fixture base
    // cannot hide a missing key.
    LocalizationSystem english;
    for (const auto& file :
         std::filesystem::directory_iterator(std::string(THORNVALE_SOURCE_DIR) + "/content/Assets/Loc/English")) {
        // The folder may hold other files, and just the .trn files are parsed. They all go into
        // the same instance, so it does not matter which of them has a key.
        if (file.path().extension() != ".trn") continue;
        const std::string bytes = readWholeFile(file.path().string());
        english.parseTranslations(std::vector<char>(bytes.begin(), bytes.end()));
    }
    // What the commands and texts really emit...
    std::string shown;
    // Runs a check for the error it leaves behind and collects that text. Whether the input was
    // accepted is not looked at here.
    const auto failing = [&](const char* validator) {
        validate(validator);
        shown += get("LastError") + "\n";
    };
    // Needed to reach the error about an empty covenant name.
    gGameData->usingCovenants = true;
    set("CovenantName", "");
    failing("verifyCharName");
    set("CovenantName", "Reeds");
    set("playerName", "");
    failing("verifyCharName");
    set("playerName", "x/../y");
    failing("verifyCharName");
    // Puts a real save in place, so that the check for a used name has something to find.
    saveHero("Used", 1, 1, false, false);
    set("playerName", "Used");
    failing("verifyCharName");
    set("PlayerClass", "Nobody");
    failing("verifyClass");
    set("PlayerClass", "PathfinderMale");
    set("HybridTree1", "SkillSpark");
    failing("verifyClass");
    set("NewUserName", "");
    failing("verifyUserName");
    set("NewUserName", "Tester");
    run("newUser");
    failing("verifyUserName");
    // Adds nothing if no user is current.
    shown += UserProfile::current() ? UserProfile::current()->getNewUnlocksText() : "";
    for (const char* getter : {"getNumCovenantOptions", "getAvailablePaceWorldModifiers",
                               "getAvailableNpcPaceWorldModifiers", "getAvailableWorldSizes"})
        for (const std::string& row : texts(getter)) shown += row + "\n";
    PlayerClient hero;
    // The whole range of challenge flags, so that both forms below show all their words.
    for (int32_t bit = 65; bit <= 79; ++bit) hero.playerFlags[size_t(bit)] = true;
    shown += hero.getChallengeModesString(true) + hero.getChallengeModesString(false) + "\n";
    // Ranks 0, 1 and 3 cover the three wordings: plain, Champion and Elite. Shifted by 8, the rank
    // stands alone and the levels are 0.
    for (const char* monster : {"MonsterWolf", "MonsterOutlaw", "MonsterCutpurse"})
        for (int32_t rank : {0, 1, 3})
            shown +=
                GameClient::getSavedMonsterText(int32_t(gDatabase->findEntry(monster)->index), rank << 8, true) + "\n";
    shown += GameClient::getSavedMonsterText(-1, 0, false) + "\n";
    // ...and the keys of texts this base cannot make: the other unlock
    // lines, the sample's award, the dead hero and the lifestone warnings.
    for (const char* key : {"BeastiaryEntryUnlock", "NextAdventureUnlock", "AwardUnlock", "ClassUnlock",
                            "AwardFirstWin", "AwardFirstWinDesc", "Dead", "LifestoneIsDamaged", "LifestoneIsThreatened",
                            "LifestoneInDanger", "LifestoneAlmostDestroyed"})
        shown += std::string("$$") + key + "$$\n";
    // Takes the key after an opening $$. The closing $$ is not mistaken for an opening one while
    // no letter, digit or underscore follows it: "$$Dead$$^c145" gives Dead alone. The line breaks
    // added between the texts keep this true where they meet.
    const std::regex token("\\$\\$([A-Za-z0-9_]+)");
    int32_t keys = 0;
    for (std::sregex_iterator it(shown.begin(), shown.end(), token), end; it != end; ++it, ++keys)
        EXPECT_TRUE(english.hasTranslation((*it)[1].str())) << (*it)[1].str();
    // Guards against a pass for want of input: if the texts above came out empty, the loop would
    // have nothing to check. The count includes repeated keys.
    EXPECT_GT(keys, 60);
}

}  // namespace
