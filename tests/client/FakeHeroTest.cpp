// The creation screens' preview hero: the user's creation values copied onto
// it, and the tree chosen in the tree menu, by row and by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/data/DatabaseHash.h"
#include "gamedata/GameData.h"
#include "gamedata/StatArray.h"
#include "support/TestSupport.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"

namespace {
// The user's creation values while a test sets them.
const StatArray* gCreationValues = nullptr;
// Plays the user behind the game client's hook. The hook gets the address of this function, so a
// test changes the values by pointing gCreationValues elsewhere.
const StatArray* creationValues() { return gCreationValues; }

// The tests run the commands as console lines and read the outcome from the hero's stats, the user
// variables and the tree menu. The hero, the menus and the hook are global, so the cases of a
// table clear what the one before them left.
class FakeHero : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        SystemsSetup s =
            databaseSetup(fixturePath("client/creation"), {"resources", "gameData", "clientHost", "gameClient", "ui"});
        s.prefix = "thornvale-fakehero-";
        s.steps = {"resources", "clientHost.register"};
        return s;
    }
    FakeHero() : env_(setup()) {}
    // The hook is static and outlives the fixture, and gCreationValues points at a local of the
    // test that has just ended. Both are cleared so that no later command reaches them.
    ~FakeHero() override {
        GameClient::hooks = GameClient::Hooks{};
        gCreationValues = nullptr;
        gClientSystem->hero.reset();
    }

    // The tree menu with three rows, the given one selected (-1 none).
    static UIMenu* treeMenu(int32_t selected) {
        // The commands are given no pointer to this menu, so it has to be registered with the UI
        // system under its name. The tests call gUISystem->shutdown() before they make another,
        // which keeps it to one tree menu at a time.
        auto* menu = new UIMenu();
        menu->name = "PickSkillTree";
        gUISystem->menus.push_back(menu);
        for (int32_t row = 0; row < 3; ++row) {
            auto* sub = new UIMenu();
            sub->name = "Row" + std::to_string(row);
            gUISystem->menus.push_back(sub);
            menu->addSubMenu(sub);
        }
        // Comes after the rows are added, as it picks one of them by position.
        menu->selectSubMenu(selected);
        return menu;
    }
    static int32_t classIndex(const char* name) { return gGameData->findCharacterClassIndex(name); }
    static std::string text(const char* var) { return gUserVarSystem->textByName(var); }
    // A failed assertion leaves this helper alone: the failure is recorded, but the calling test
    // goes on.
    static void run(const char* line) { ASSERT_TRUE(gCommandSystem->executeLine(line, true)) << line; }

    SystemsEnvironment env_;
};
}  // namespace

TEST_F(FakeHero, CreationValuesReachOnlyThePreviewHero) {
    // With 135 values the last index is 134, so the three values set cover both ends and the
    // middle.
    StatArray values(135);
    values.set(0, 7);
    values.set(30, 2);
    values.set(134, 9);
    gCreationValues = &values;
    struct Case {
        const char* what;
        bool preview, user;
        int32_t expected30;
    };
    const Case cases[] = {
        {"preview hero, a user", true, true, 2},
        {"preview hero, no user", true, false, 0},
        {"a playing hero", false, true, 0},
    };
    for (const Case& c : cases) {
        // A new hero for each row, so stats copied in the first row cannot show up in the next.
        gClientSystem->hero.reset();
        run("buildFakePlayer");
        ASSERT_TRUE(gClientSystem->hero) << c.what;
        gClientSystem->hero->previewHero = c.preview;
        // Cleared first, or the row without a user would still have the hook of the row before.
        GameClient::hooks.creationValues = nullptr;
        if (c.user) GameClient::hooks.creationValues = &creationValues;
        run("updateFakePlayer");
        EXPECT_EQ(gClientSystem->hero->stats.get(30), c.expected30) << c.what;
        if (c.expected30 != 0) {
            EXPECT_EQ(gClientSystem->hero->stats.get(0), 7) << c.what;
            EXPECT_EQ(gClientSystem->hero->stats.get(134), 9) << c.what;
        }
    }
    // A shorter list fills only its own values; the rest stay.
    StatArray few(2);
    // The list has just the indexes 0 and 1. Stat 30 lies beyond its end, so the 4 put on the hero
    // below must survive the command.
    few.set(1, 5);
    gCreationValues = &few;
    GameClient::hooks.creationValues = &creationValues;
    gClientSystem->hero->previewHero = true;
    gClientSystem->hero->stats.set(30, 4);
    run("updateFakePlayer");
    EXPECT_EQ(gClientSystem->hero->stats.get(1), 5);
    EXPECT_EQ(gClientSystem->hero->stats.get(30), 4);
}

TEST_F(FakeHero, ChosenTreeGoesToTheNamedVariable) {
    // An indirection: this variable holds the name of the variable that receives the tree, so the
    // command writes to HybridTree2.
    gUserVarSystem->setTextByName("HybridTreeChoice", "HybridTree2");
    struct Case {
        const char* what;
        bool hero, menu;
        const char* heroClass;
        int32_t selected;
        const char* expected;
    };
    const Case cases[] = {
        {"warrior, second row", true, true, "ClassWarrior", 1, "TreeShield"},
        {"mage, first row", true, true, "ClassMage", 0, "TreeFlame"},
        {"a row past the class's trees", true, true, "ClassMage", 2, "unchanged"},
        {"no row selected", true, true, "ClassWarrior", -1, "unchanged"},
        {"no menu", true, false, "ClassWarrior", 0, "unchanged"},
        {"no hero", false, true, "ClassWarrior", 0, "unchanged"},
    };
    for (const Case& c : cases) {
        gUISystem->shutdown();
        gClientSystem->hero.reset();
        // A marker the command would overwrite. Rows that expect it back show that nothing was
        // written.
        gUserVarSystem->setTextByName("HybridTree2", "unchanged");
        if (c.hero) {
            run("buildFakePlayer");
            // Needs the hero that buildFakePlayer has just made. The class decides which tree a
            // row stands for: row 1 is TreeShield for the warrior.
            gClientSystem->setFakePlayerClass(c.heroClass);
        }
        if (c.menu) treeMenu(c.selected);
        run("setPlayerChosenHybridTree");
        EXPECT_EQ(text("HybridTree2"), c.expected) << c.what;
    }
}

TEST_F(FakeHero, DefaultTreeFindsItsFirstClassAndRow) {
    gUserVarSystem->setTextByName("HybridTreeChoice", "HybridTree1");
    struct Case {
        const char* wanted;
        const char* expectedClass;
        int32_t expectedRow;
    };
    // The search runs class by class: the shield's first class is the
    // warrior's second row, not the paladin's first.
    const Case cases[] = {
        {"TreeShield", "ClassWarrior", 1}, {"TREEFROST", "ClassMage", 1}, {"treeflame", "ClassMage", 0},
        {"TreeNone", "ClassWarrior", 0},   {"", "ClassWarrior", 0},
    };
    // Names match whatever their case, as TREEFROST and treeflame show. An unknown or empty name
    // falls back to the warrior and row 0.
    for (const Case& c : cases) {
        gUISystem->shutdown();
        gClientSystem->hero.reset();
        run("buildFakePlayer");
        // The hero starts with a class that no row expects, so the class seen later was set by the
        // command.
        ASSERT_EQ(gClientSystem->hero->stats.get(PlayerClient::kClassStat), classIndex("ClassFake"));
        // Starts on row 2, which no case expects, for the same reason.
        UIMenu* menu = treeMenu(2);
        gUserVarSystem->setTextByName("HybridTree1", c.wanted);
        run("setDefaultPlayerChosenHybridTree");
        EXPECT_EQ(text("FakePlayerClass"), c.expectedClass) << c.wanted;
        // The class has to arrive in two places, the user variable and the hero's class stat.
        EXPECT_EQ(gClientSystem->hero->stats.get(PlayerClient::kClassStat), classIndex(c.expectedClass)) << c.wanted;
        EXPECT_EQ(menu->activeSubMenu, c.expectedRow) << c.wanted;
        // The row chosen names the tree back.
        if (std::string(c.wanted) != "TreeNone" && c.wanted[0] != '\0') {
            // Emptied so that the name read back can come from the second command alone. The
            // comparison ignores case because the wanted name may be spelt differently from the
            // tree's own.
            gUserVarSystem->setTextByName("HybridTree1", "");
            run("setPlayerChosenHybridTree");
            EXPECT_TRUE(equalsNoCase(text("HybridTree1"), c.wanted)) << text("HybridTree1");
        }
    }
    // Without the menu nothing changes.
    gUISystem->shutdown();
    gUserVarSystem->setTextByName("FakePlayerClass", "before");
    gUserVarSystem->setTextByName("HybridTree1", "TreeFrost");
    // TreeFrost is a tree the command would find, so the missing menu is what stops it.
    run("setDefaultPlayerChosenHybridTree");
    EXPECT_EQ(text("FakePlayerClass"), "before");
}
