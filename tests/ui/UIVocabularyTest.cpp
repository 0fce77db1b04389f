// The interface's vocabulary over a small game-data pack and a stand-in
// client: the named conditions at their boundaries, the widget's entity and
// covenant, the raw texts of the sources, the commands, and menu reloads run
// from the widgets they delete.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "driver/HeadlessSystems.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/data/Database.h"
#include "engine/data/LocalizationSystem.h"
#include "gamedata/EnumNames.h"
#include "graphics/InputSystem.h"
#include "support/TestSupport.h"
#include "support/UIStandInClient.h"
#include "ui/HeadlessUi.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UINameTables.h"
#include "ui/widgets/UIWidget.h"

namespace {
struct Vocabulary : ::testing::Test {
    Vocabulary() : env(headlessUiSetup(fixturePath("ui/vocabulary"))) {
        // Puts the cursor far off to the side before the menus load, so that no widget finds it
        // over itself by accident.
        gInputSystem->cursorX = -1000;
        gInputSystem->cursorY = -1000;
        gUISystem->initialize();
        setUIClientAccess(&client);
        widget.hasUserVar = false;
    }
    // The client access and the help handler are global and would outlive the test. The body runs
    // before the members are destroyed, so the client is still alive when its pointer is
    // withdrawn.
    ~Vocabulary() override {
        setUIClientAccess(nullptr);
        UISystem::helpTopicHandler = nullptr;
    }

    bool is(const char* condition) { return widget.evaluateCondition(uiConditionFromName(condition)); }
    // Returns the text as the source gives it, with tokens and colour codes still in it. Callers
    // that leave out n ask with -1, which several expectations below depend on.
    std::string source(const char* name, int32_t n = -1, const std::string& s = {}) {
        return widget.textFromSource(uiTextSourceFromName(name), n, s);
    }
    // Writes the value first, so that the variable already exists and holds it when findVar looks
    // it up. The reference and the flag are set together, because the widget needs both to count
    // as bound.
    void bind(const std::string& var, const std::string& value) {
        gUserVarSystem->getVar(var)->setText(value);
        widget.userVarRef = gUserVarSystem->findVar(var);
        widget.hasUserVar = true;
    }
    void setVar(const std::string& var, const std::string& value) { gUserVarSystem->getVar(var)->setText(value); }

    SystemsEnvironment env;
    UIStandInClient client;
    UIWidget widget;
};

// One case: the condition's name, what to prepare on a fresh client and widget, and the answer
// expected.
struct ConditionRow {
    const char* condition;
    std::function<void(Vocabulary&)> setup;
    bool expected;
};

// Client and widget start afresh for each row, but user variables do not: a value set by one row
// is still there for the next. Rows that rely on a variable being unset must therefore come before
// the rows that set it.
void runRows(Vocabulary& v, const std::vector<ConditionRow>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
        // Assigned in place rather than replaced, so the address registered with setUIClientAccess
        // stays valid.
        v.client = UIStandInClient{};
        v.widget = UIWidget{};
        rows[i].setup(v);
        EXPECT_EQ(v.is(rows[i].condition), rows[i].expected) << rows[i].condition << " row " << i;
    }
}

// Every entity made here carries number 42 unless the callback changes it; the recruit case relies
// on that number.
UIEntityInfo entityWith(std::function<void(UIEntityInfo&)> f) {
    UIEntityInfo e;
    e.number = 42;
    f(e);
    return e;
}
}  // namespace

TEST_F(Vocabulary, PlayerConditionsAtTheirBoundaries) {
    auto heroWith = [](std::map<int32_t, int32_t> stats) {
        // The stats are captured by value because the setup runs later, inside runRows, when the
        // argument of heroWith is long gone.
        return [stats](Vocabulary& v) {
            v.client.hero = true;
            v.client.stats = stats;
        };
    };
    auto none = [](Vocabulary&) {};
    runRows(
        *this,
        {
            {"None", heroWith({}), false},
            {"CovenantPoints", heroWith({}), false},
            {"AttributePoints", heroWith({{CharacterStat::AttributePointsLeft, 1}}), true},
            {"AttributePoints", heroWith({{CharacterStat::AttributePointsLeft, 0}}), false},
            {"AttributePoints", none, false},
            {"SkillPoints", heroWith({{CharacterStat::SkillPointsLeft, 1}}), true},
            {"NearLevelUp", heroWith({{CharacterStat::XpNeeded, 10}, {CharacterStat::Xp, 9}}), false},
            {"NearLevelUp", heroWith({{CharacterStat::XpNeeded, 10}, {CharacterStat::Xp, 10}}), true},
            {"LowHealth",
             [](Vocabulary& v) {
                 // An entity of no health hides a covenant that would qualify.
                 v.client.entities[0] = entityWith([](UIEntityInfo& e) { e.maxHealth = 0, e.covenant = 0; });
                 UICovenantInfo c;
                 c.index = 0, c.lifestoneHealth = 1, c.lifestoneMaxHealth = 100;
                 v.client.covenants[0] = c;
             },
             false},
            {"LowHealth",
             [](Vocabulary& v) {
                 // Aimed at a covenant, the widget has no entity to hide it, so the lifestone's 24
                 // of 100 decides and counts as low.
                 v.widget.entityType = UIEntity::EnemyCovenant, v.widget.entityIndex = 0;
                 UICovenantInfo c;
                 c.index = 0, c.lifestoneHealth = 24, c.lifestoneMaxHealth = 100;
                 v.client.covenants[0] = c;
             },
             true},
            {"LowHealth",
             [](Vocabulary& v) {
                 // The other side of the boundary: an entity with 25 of 100 is not low.
                 v.client.entities[0] = entityWith([](UIEntityInfo& e) { e.maxHealth = 100, e.health = 25; });
             },
             false},
            {"PlayerWarrior",
             [](Vocabulary& v) {
                 v.client.hero = true, v.client.numbers[{UINumber::HeroClass, 0, 0}] = 0;
             },
             true},
            {"PlayerMage",
             [](Vocabulary& v) {
                 v.client.hero = true, v.client.numbers[{UINumber::HeroClass, 0, 0}] = 0;
             },
             false},
            {"PlayerMage",
             [](Vocabulary& v) {
                 // Class number 3 counts as a mage, while the row above shows that 0, the
                 // warrior's number, does not.
                 v.client.hero = true, v.client.numbers[{UINumber::HeroClass, 0, 0}] = 3;
             },
             true},
            {"CanResurrect", [](Vocabulary& v) { v.client.hero = true, v.client.flags = {UIFlag::SemiHardcore}; },
             false},
            {"CanResurrect",
             [](Vocabulary& v) {
                 v.client.hero = true, v.client.flags = {UIFlag::SemiHardcore};
                 // The flags are those of the row before, which had no vitality and failed; a
                 // single point of base vitality turns the answer.
                 v.client.stats[CharacterStat::BaseVitality] = 1;
             },
             true},
            {"CanResurrect", [](Vocabulary& v) { v.client.hero = true, v.client.flags = {UIFlag::Hardcore}; }, false},
            {"LivesLeft", heroWith({{CharacterStat::Lives, 0}}), false},
            {"LivesLeft", heroWith({{CharacterStat::Lives, 1}}), true},
            {"EntityDead",
             [](Vocabulary& v) { v.client.entities[0] = entityWith([](UIEntityInfo& e) { e.dead = true; }); }, true},
            {"EntityValid", none, false},
            {"NewCharacter", none, true},
            {"NewCharacter", [](Vocabulary& v) { v.setVar("CharacterLoaded", "1"); }, false},
        });
}

TEST_F(Vocabulary, CovenantAndMonsterConditions) {
    // Puts the entity in slot 2, where the widget finds the selected entity. The callback is
    // captured by value, since it is called only when the row runs.
    auto selected = [](std::function<void(UIEntityInfo&)> f) {
        return [f](Vocabulary& v) { v.client.entities[2] = entityWith(f); };
    };
    runRows(*this, {
                       {"ShowTreaties", [](Vocabulary&) {}, true},  // rel_simplify off: shown even with no covenants
                       {"ShowTreaties", [](Vocabulary& v) { v.setVar("rel_simplify", "1"); }, false},
                       {"ShowTreaties",
                        [](Vocabulary& v) {
                            // With simplified relations the condition needs a treaty to show. The
                            // client holds two, numbered 1 and 2, under covenant 0; the same two
                            // covenants without treaties give false in the next case.
                            v.setVar("rel_simplify", "1");
                            v.client.covenants[0] = UICovenantInfo{};
                            v.client.covenants[1] = UICovenantInfo{};
                            v.client.numbers[{UINumber::Treaty, 0, 0}] = 1;
                            v.client.numbers[{UINumber::Treaty, 0, 1}] = 2;
                        },
                        true},
                       {"ShowTreaties",
                        [](Vocabulary& v) {
                            v.setVar("rel_simplify", "1");
                            v.client.covenants[0] = UICovenantInfo{};
                            v.client.covenants[1] = UICovenantInfo{};
                        },
                        false},
                       {"AtWar",
                        [](Vocabulary& v) {
                            v.client.flags = {UIFlag::GameRunning};
                            v.client.covenants[0] = UICovenantInfo{};
                            // The player's covenant is number 1, so the treaty looked at is the
                            // one between 0 and 1, and its value 2 means war.
                            v.client.numbers[{UINumber::PlayerCovenantIndex, 0, 0}] = 1;
                            v.client.numbers[{UINumber::Treaty, 0, 1}] = 2;
                        },
                        true},
                       {"AtWar",
                        [](Vocabulary& v) {
                            // Here no game runs and there is no covenant, so a treaty filed under
                            // the index -1 must not be taken for a war.
                            v.client.numbers[{UINumber::Treaty, 0, -1}] = 2;
                        },
                        false},
                       {"ChampionMonster", selected([](UIEntityInfo& e) { e.rarity = 2; }), true},
                       {"ChampionMonster", selected([](UIEntityInfo& e) { e.rarity = 3; }), false},
                       {"EliteMonster", selected([](UIEntityInfo& e) { e.rarity = 4; }), true},
                       {"BossMonster", selected([](UIEntityInfo& e) { e.rarity = 7; }), true},
                       {"NormalVendor", selected([](UIEntityInfo& e) { e.vendor = true; }), true},
                       {"NormalVendor", selected([](UIEntityInfo& e) { e.vendor = true, e.gambler = true; }), false},
                       {"CanFight", selected([](UIEntityInfo&) {}), true},  // no archetype
                       {"CanFight", [](Vocabulary&) {}, false},
                       {"IsWarmaster", selected([](UIEntityInfo& e) { e.npcType = 1; }), true},
                       {"PotentialRecruit",
                        [](Vocabulary& v) {
                            v.client.entities[2] = entityWith([](UIEntityInfo&) {});
                            UICovenantInfo own;
                            // Matches the number 42 that entityWith gave the selected entity; that
                            // match is what makes it a potential recruit.
                            own.recruitCandidate = 42;
                            v.client.covenants[UIClientAccess::kPlayerCovenant] = own;
                        },
                        true},
                       {"BeingRaidedOrAttacked",
                        [](Vocabulary& v) {
                            UICovenantInfo own;
                            own.beingAttacked = true;
                            v.client.covenants[UIClientAccess::kPlayerCovenant] = own;
                        },
                        true},
                   });
}

TEST_F(Vocabulary, WidgetQuestGameAndProfileConditions) {
    // Text comparison ignores the token marks but not the case: "$$abc$$" matches abc and not ABC.
    // For difficulties, level 29 is out of range on Legendary and 99 is not, while 31 is out of
    // range on Elite. Champion opens at level 10, with 9 still refused.
    runRows(
        *this,
        {
            {"UserVarDeleteVerification", [](Vocabulary& v) { v.bind("confirm", "DELETE"); }, true},
            {"TextMatchesUserVar", [](Vocabulary& v) { v.bind("t", "abc"), v.widget.text = "$$abc$$"; }, true},
            {"TextMatchesUserVar", [](Vocabulary& v) { v.bind("t", "ABC"), v.widget.text = "$$abc$$"; }, false},
            {"UserVarNotSet", [](Vocabulary&) {}, true},
            {"ValidDatabaseEntry", [](Vocabulary& v) { v.bind("entry", "Vale"); }, true},
            {"ValidDatabaseEntry", [](Vocabulary& v) { v.bind("entry", "Nowhere"); }, false},
            {"QuestNotice", [](Vocabulary& v) { v.client.hero = true; }, true},
            {"QuestNotice", [](Vocabulary&) {}, false},
            {"ValidQuest5",
             [](Vocabulary& v) {
                 // The digit in the condition's name picks the quest slot, so only slot 5 needs to
                 // be occupied.
                 v.client.hero = true, v.client.numbers[{UINumber::QuestSlotOccupied, 5, 0}] = 1;
             },
             true},
            {"BelowDifficultyMinLevel",
             [](Vocabulary& v) { v.setVar("WorldDifficultyLevel", "Champion"), v.widget.text = "x"; },
             true},  // not a number: level 1
            {"OutOfDifficultyRange",
             [](Vocabulary& v) { v.setVar("WorldDifficultyLevel", "Legendary"), v.widget.text = "99"; }, false},
            {"OutOfDifficultyRange",
             [](Vocabulary& v) { v.setVar("WorldDifficultyLevel", "Legendary"), v.widget.text = "29"; }, true},
            {"OutOfDifficultyRange",
             [](Vocabulary& v) { v.setVar("WorldDifficultyLevel", "Elite"), v.widget.text = "31"; }, true},
            {"CanPlayChampion", [](Vocabulary& v) { v.setVar("ParsedCharacterLevel", "10"); }, true},
            {"CanPlayChampion", [](Vocabulary& v) { v.setVar("ParsedCharacterLevel", "9"); }, false},
            {"BestTrophyBronze",
             [](Vocabulary& v) {
                 // A best score of 1000 in the entry named by conditionText earns bronze.
                 v.client.flags = {UIFlag::HasProfile}, v.client.bestScores["Vale"] = 1000;
                 v.widget.conditionText = "Vale";
             },
             true},
            {"BestTrophyBronze",
             [](Vocabulary& v) {
                 // A score of 5000 is no longer bronze, because the trophies exclude each other;
                 // the next case finds the same score to be silver.
                 v.client.flags = {UIFlag::HasProfile}, v.client.bestScores["Vale"] = 5000;
                 v.widget.conditionText = "Vale";
             },
             false},
            {"BestTrophySilver",
             [](Vocabulary& v) {
                 v.client.flags = {UIFlag::HasProfile}, v.client.bestScores["Vale"] = 5000;
                 v.widget.conditionText = "Vale";
             },
             true},
            {"TutorialRecommended", [](Vocabulary& v) { v.client.flags = {UIFlag::HasProfile}; }, true},
            {"TutorialRecommended",
             [](Vocabulary& v) { v.client.flags = {UIFlag::HasProfile}, v.client.unlocks = {"Adventure2"}; }, false},
            {"HasStoryVoice",
             [](Vocabulary& v) {
                 // The client supplies nothing but the adventure's name, so whether there is a
                 // voice must be found from that name.
                 v.client.texts[{UIText::AdventureName, 0}] = "Vale";
             },
             true},
            {"IsMultiplayerClientOnly", [](Vocabulary& v) { v.client.flags = {UIFlag::NetworkGame}; }, true},
            {"IsMultiplayerClientOnly",
             [](Vocabulary& v) {
                 // Hosting the game as well takes away the "only": the machine is then more than a
                 // client.
                 v.client.flags = {UIFlag::NetworkGame, UIFlag::Hosting};
             },
             false},
            {"NothingEquipped", [](Vocabulary& v) { v.client.hero = true; }, true},
            {"ItemBroken",
             [](Vocabulary& v) {
                 // One piece of equipment in state 3 is enough for the answer.
                 v.client.hero = true, v.client.numbers[{UINumber::EquipmentState, 17, 0}] = 3;
             },
             true},
            {"DefensivePets", [](Vocabulary& v) { v.client.hero = true, v.client.flags = {UIFlag::AnyPetInParty}; },
             true},
            {"FoodSupplyLow",
             [](Vocabulary& v) {
                 // A factor of 101 percent means the supply is low, so a higher figure is not a
                 // better one. No hero is needed for this answer.
                 v.client.numbers[{UINumber::SupplyFactorPercent, 0, 0}] = 101;
             },
             true},
        });
}

// The widget's type and index decide where it looks. Entity types reach a covenant through the
// entity's own covenant number, while covenant types go to it directly and yield no entity. Only
// covenant types report a covenant index: the player's entity resolves to covenant 0 and still
// reports -1.
TEST_F(Vocabulary, EachEntityTypeResolvesItsEntityCovenantAndIndex) {
    UICovenantInfo own, enemy;
    own.index = 1;
    enemy.index = 0;
    // The player's covenant is stored twice, under its special key and under its index 1, because
    // it is reached both ways below.
    client.covenants[UIClientAccess::kPlayerCovenant] = own;
    client.covenants[0] = enemy;
    client.covenants[1] = own;
    // First place in the power ranking belongs to covenant 1, so sorting by power with index 0
    // must yield 1 and not 0.
    client.numbers[{UINumber::PowerRankCovenant, 0, 0}] = 1;
    client.entities[0] = entityWith([](UIEntityInfo& e) { e.covenant = 0; });
    client.entities[2] = entityWith([](UIEntityInfo& e) { e.covenant = 5; });  // outside the list
    // Party member 1 is found in slot 4. Member 2 would be in slot 5, which is empty, so that row
    // expects no entity.
    client.entities[4] = entityWith([](UIEntityInfo& e) { e.covenant = 1; });
    struct Row {
        int32_t type, index;
        bool entity;
        int32_t covenant, covenantIndex;
    };
    // Enemy covenant 9 does not exist, yet its index is still reported as 9: the index comes from
    // the widget and does not prove that there is a covenant.
    const Row rows[] = {
        {UIEntity::PlayerServer, -1, true, 0, -1},         {UIEntity::Selected, -1, true, -1, -1},
        {UIEntity::PartyMember, 1, true, 1, -1},           {UIEntity::PartyMember, 2, false, -1, -1},
        {UIEntity::PlayerCovenant, -1, false, 1, 1},       {UIEntity::PlayerCovenantServer, -1, false, 1, 1},
        {UIEntity::EnemyCovenant, 0, false, 0, 0},         {UIEntity::EnemyCovenant, 9, false, -1, 9},
        {UIEntity::SortedCovenantByPower, 0, false, 1, 1}, {UIEntity::Client, 0, false, -1, -1},
    };
    for (const Row& row : rows) {
        widget.entityType = row.type, widget.entityIndex = row.index;
        UIEntityInfo e;
        UICovenantInfo c;
        EXPECT_EQ(widget.getTargetEntity(e), row.entity) << row.type;
        const bool hasCovenant = widget.getTargetCovenant(c);
        // The contents of c count only when the call succeeded, so a failure is written as -1 to
        // fit the same column.
        EXPECT_EQ(hasCovenant ? c.index : -1, row.covenant) << row.type;
        EXPECT_EQ(widget.getTargetCovenantIndex(), row.covenantIndex) << row.type;
    }
}

TEST_F(Vocabulary, SourcesGiveTheirRawTexts) {
    client.hero = true;
    client.stats[CharacterStat::Level] = 10;
    // Differences from the hero's level 10, each with the colour expected. A difference of -5 is
    // an entity of level 5, giving "^c004" followed by "5".
    const std::pair<int32_t, const char*> levels[] = {{-5, "^c004"}, {-4, "^c002"}, {-1, "^c005"},
                                                      {3, "^c006"},  {5, "^c001"},  {6, "^c007"}};
    for (const auto& [d, colour] : levels) {
        // The d = d copies the structured binding into an ordinary capture, since not every
        // compiler and language level allows a binding to be captured directly.
        client.entities[0] = entityWith([d = d](UIEntityInfo& e) { e.level = 10 + d; });
        EXPECT_EQ(source("EntityLevel"), colour + std::to_string(10 + d)) << d;
    }
    // Both 9 of 10 and 8 of 9 leave one slot free, but only the first is coloured, so the share
    // used decides: 90 percent against just under 89. An empty total must give "0/0" without a
    // colour.
    const std::tuple<int32_t, int32_t, const char*> bags[] = {{9, 10, "^c0019/10"}, {8, 9, "8/9"}, {0, 0, "0/0"}};
    for (const auto& [used, total, text] : bags) {
        client.numbers[{UINumber::BagSlotsUsed, 0, 0}] = used;
        client.numbers[{UINumber::BagSlotsTotal, 0, 0}] = total;
        EXPECT_EQ(source("BagCapacity"), text);
    }
    // The number shown is n plus one, so the default of -1 gives 0.
    EXPECT_EQ(source("ShelfName"), "$$Shelf$$ 0");
    EXPECT_EQ(source("PlayerLevel"), "10");
    EXPECT_EQ(source("Version"), "1.029");
    EXPECT_EQ(source("Text", -1, "plain"), "plain");
    // "Num" and "None" do not name a stat with a value, so they give an empty text and not a zero.
    EXPECT_EQ(source("PlayerStat", -1, "Num"), "");
    EXPECT_EQ(source("PlayerStat", -1, "None"), "");
    EXPECT_EQ(source("PlayerStat", -1, "Level"), "10");
    // The Warrior's power and its gains above zero, in order.
    client.entities[0] = entityWith([](UIEntityInfo& e) { e.classIndex = 0; });
    EXPECT_EQ(source("PowerName"), "Rage");
    // Arguments stand between ~< and >~, each ended by @@. The four dollar signs in the middle are
    // the end of one token and the start of the next, as the parts are joined with nothing between
    // them.
    EXPECT_EQ(source("PowerSources"), "$$PowerSourceOnHit~<Rage@@1.5@@>~$$$$PowerSourceOnKill~<Rage@@4.0@@>~$$");

    // Rumours: only levels 0..2, against an existing partner.
    UICovenantInfo own, partner;
    own.index = 1, own.money = 0;
    partner.index = 0, partner.level = 3;
    client.covenants[UIClientAccess::kPlayerCovenant] = own;
    client.covenants[0] = partner;
    // Names covenant 0, the level 3 partner set up above, as the one the rumours are about.
    client.numbers[{UINumber::DiplomacyPartner, 0, 0}] = 0;
    EXPECT_EQ(source("RumorText", 3), "");
    EXPECT_EQ(source("RumorText", -1), "");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the text open. Level 0 uses the text numbered 1.
    EXPECT_EQ(source("RumorText", 0).rfind("$$RumorText1$$", 0), 0u);

    // Rank -1 still asks for the first place.
    client.numbers[{UINumber::PowerRank, -1, 0}] = -1;
    EXPECT_NE(source("DiplomaticWinRemaining").find("$$WinRemainingRank$$"), std::string::npos);

    client.texts[{UIText::KnownWorldModifiers, 0}] = "ModFog";
    EXPECT_EQ(source("WorldModifierNames"), "Fog");
    // The client lists modifiers one to a line. Names come back joined without a newline at the
    // end, whereas the descriptions do end in one.
    client.texts[{UIText::KnownWorldModifiers, 0}] = "ModFog\nModGloom";
    EXPECT_EQ(source("WorldModifierNames"), "Fog\nGloom");
    EXPECT_EQ(source("WorldModifierDescs"), "Thick fog\n\n");
    // An empty list gives a token that says so, not an empty text.
    client.texts[{UIText::KnownWorldModifiers, 0}] = "";
    EXPECT_EQ(source("WorldModifierNames"), "$$NoKnownWorldModifiers$$");

    // A hybrid class whose second tree names nothing.
    setVar("PlayerClass", "Hybrid");
    setVar("HybridTree1", "TreeFlame");
    setVar("HybridTree2", "NoSuchTree");
    setVar("PlayerName", "Ana");
    setVar("PlayerGender", "F");
    setVar("PlayerHardcore", "1");
    EXPECT_EQ(source("CreateCharacterInfo"),
              "$$CreateCharacterInfo~<Ana@@Flame \\ @@F@@>~$$^c005\n$$HardcoreMode$$^c145");
}

// The second argument of executeLine is false throughout, and that makes the difference: the next
// test passes true, and commands refused here take effect there.
TEST_F(Vocabulary, OnlyThreeCommandsRunFromTheConsole) {
    // The handler is a lambda without captures, so it can reach the list only if that is static. A
    // static list also survives a repeated run, hence the clear.
    static std::vector<std::string> ran;
    ran.clear();
    UISystem::helpTopicHandler = [](const std::string& command, const CommandArgs&) { ran.push_back(command); };
    setVar("CovenantName", "Keep");
    setVar("Level", "3");
    // The first two lines must reach the handler and the other five must leave no trace. Had they
    // run, Level would no longer be sure to stay 3, CovenantDir would be filled in, and Mover
    // would be hidden, because 3 lies outside 5 to 9.
    for (const char* line :
         {"readAllHelpTopics", "resetAllHelpTopics", "addHelpTopic Walking", "readHelpTopic", "setCovenantDir",
          "calculateUserVar Level ParsedCharacterLevel", "conditionalShowWidget Main::Mover Level 5 9"})
        gCommandSystem->executeLine(line, false);
    EXPECT_EQ(ran, (std::vector<std::string>{"readAllHelpTopics", "resetAllHelpTopics"}));
    EXPECT_EQ(gUserVarSystem->textByName("CovenantDir"), "");
    EXPECT_EQ(gUserVarSystem->intByName("Level"), 3);
    EXPECT_TRUE(gUISystem->findWidget("Main::Mover")->visible);
    UIMenu* before = gUISystem->findMenu("Main");
    gCommandSystem->executeLine("reloadMenus", false);
    // reloadMenus only asks for the reload; the update carries it out and puts a new menu object
    // in place of the old one.
    gUISystem->update(0.0f);
    EXPECT_NE(gUISystem->findMenu("Main"), before);
    UISystem::helpTopicHandler = nullptr;
}

TEST_F(Vocabulary, LevelCommandsRoundDownAndKeepAHigherMinimum) {
    setVar("ParsedCharacterLevel", "7");
    // An odd level is rounded down to an even one, so 7 gives 6.
    gCommandSystem->executeLine("calculateUserVar Even ParsedCharacterLevel", true);
    EXPECT_EQ(gUserVarSystem->intByName("Even"), 6);
    setVar("Min", "10");
    // Level 7 would suggest a lower minimum than the 10 already set, and the higher one is kept.
    gCommandSystem->executeLine("calculateUserVar Min ParsedCharacterLevelNewMin", true);
    EXPECT_EQ(gUserVarSystem->intByName("Min"), 10);
    gCommandSystem->executeLine("calculateUserVar Shifted ParsedCharacterLevelModified", true);
    EXPECT_EQ(gUserVarSystem->intByName("Shifted"), 10);  // 7 + 3
    // A variable that does not exist counts as zero, which leaves the widget at the first of the
    // two positions. Only y moves; x keeps the 40 from the menu.
    gCommandSystem->executeLine("moveWidgetY Main::Mover 100 200 Unknown", true);
    EXPECT_EQ(gUISystem->findWidget("Main::Mover")->position.y, 100.0f);
    EXPECT_EQ(gUISystem->findWidget("Main::Mover")->position.x, 40.0f);
    // With the level at 7 the widget comes to rest at 107, between the two ends given.
    gCommandSystem->executeLine("moveWidgetY Main::Mover 100 200 ParsedCharacterLevel", true);
    EXPECT_FLOAT_EQ(gUISystem->findWidget("Main::Mover")->position.y, 107.0f);
    // Min is still 10 from above, just below the range of 11 to 20, so the widget is hidden.
    gCommandSystem->executeLine("conditionalShowWidget Main::Mover Min 11 20", true);
    EXPECT_FALSE(gUISystem->findWidget("Main::Mover")->visible);
    // Makes sure the stack really is empty, since the point of the next command is that popping an
    // empty stack changes nothing.
    ASSERT_TRUE(gUISystem->menuStack.empty());
    gCommandSystem->executeLine("popMenu", true);
    EXPECT_TRUE(gUISystem->menuStack.empty());
    client.hero = false;
    setVar("CovenantName", "Keep");
    // With no hero to ask, the directory is built from the CovenantName variable.
    gCommandSystem->executeLine("setCovenantDir", true);
    EXPECT_EQ(gUserVarSystem->textByName("CovenantDir"), "chars/Keep");
}

// Either raid flag hides both kinds of number, but only while the hide variable is on; a raid
// alone or the variable alone hides nothing. Each kind also has its own switch, which leaves the
// other kind untouched.
TEST_F(Vocabulary, RaidsHideTheFloatingNumbersOnlyWhenAsked) {
    struct Row {
        const char *hide, *damage, *xp;
        std::set<UIFlag> flags;
        bool damageShown, xpShown;
    };
    const Row rows[] = {
        {"0", "1", "1", {UIFlag::CovenantBeingRaided, UIFlag::CovenantRaiding}, true, true},
        {"1", "1", "1", {}, true, true},
        {"1", "1", "1", {UIFlag::CovenantBeingRaided}, false, false},
        {"1", "1", "1", {UIFlag::CovenantRaiding}, false, false},
        {"0", "0", "1", {}, false, true},
        {"0", "1", "0", {}, true, false},
    };
    for (const Row& row : rows) {
        // All three variables are written for every row, because values from the row before would
        // otherwise carry over.
        setVar("ui_hideNumbersDuringRaids", row.hide);
        setVar("ui_showDamageNumbers", row.damage);
        setVar("ui_showXpNumbers", row.xp);
        client.flags = row.flags;
        EXPECT_EQ(gUISystem->showDamageNumbers(), row.damageShown) << row.hide << row.damage << row.flags.size();
        EXPECT_EQ(gUISystem->showXpNumbers(), row.xpShown) << row.hide << row.xp << row.flags.size();
    }
}

// A widget can run the command that deletes its own menu. Doing so at once would destroy the
// widget while its handler is still running, so the reload waits for update(). Each step compares
// the menu's address before and after.
TEST_F(Vocabulary, AReloadRunByTheWidgetItDeletesWaitsForTheNextUpdate) {
    gUISystem->setMenuVisible("Main", true);
    UIMenu* first = gUISystem->findMenu("Main");
    // Clicked.
    gUISystem->mouseButtonInput(0, true, 110, 110);
    EXPECT_EQ(gUISystem->findMenu("Main"), first);  // not yet
    // The click is complete only with the release, at the same spot as the press; the update after
    // it then replaces the menu.
    gUISystem->mouseButtonInput(0, false, 110, 110);
    gUISystem->update(0.1f);
    UIMenu* second = gUISystem->findMenu("Main");
    EXPECT_NE(second, first);
    // On its hot key.
    gUISystem->keyInput(UIWidget::keyCodeFromName("F5"), true, false);
    gUISystem->update(0.1f);
    UIMenu* third = gUISystem->findMenu("Main");
    EXPECT_NE(third, second);
    // By itself, every update while the variable is set.
    setVar("reloadAuto", "1");
    // The reload repeats itself here: each new menu holds the same widget, which asks again while
    // the variable stays set. Several updates in a row show that this neither breaks nor leaves
    // the menu hidden.
    for (int i = 0; i < 3; ++i) gUISystem->update(0.1f);
    EXPECT_NE(gUISystem->findMenu("Main"), third);
    EXPECT_TRUE(gUISystem->findMenu("Main")->visible);
}

namespace {
// The keys of every token of a text, those inside arguments too.
std::vector<std::string> tokenKeys(const std::string& text) {
    std::vector<std::string> keys;
    size_t at = 0;
    // Written as at + 1 < size so that an empty text ends the loop at once; size() - 1 would wrap
    // around to a huge number.
    while (at + 1 < text.size()) {
        if (text.compare(at, 2, "$$") == 0) {
            at += 2;
            size_t end = at;
            // The cast is needed because isalnum is undefined for negative values, which a plain
            // char can hold for bytes outside ASCII.
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
                ++end;
            // A closing mark is also seen as "$$", but a space, another mark or the end of the
            // text follows it, so no key is recorded: "$$Shelf$$ 0" gives just Shelf.
            if (end > at) keys.push_back(text.substr(at, end - at));
            // Goes on right behind the key and not behind the whole token, which is how tokens
            // nested in the arguments are found too.
            at = end;
        } else {
            ++at;
        }
    }
    return keys;
}
}  // namespace

// Runs nearly every source over the real content with a fully filled client. Each key in the raw
// text must have a translation, and the translated text must hold no token marks.
TEST(VocabularyOnContent, EverySourceTranslatesWithoutATokenLeft) {
    SystemsEnvironment env(SystemsSetup{.base = std::string(THORNVALE_SOURCE_DIR) + "/content",
                                        .graphics = new HeadlessGraphicsSystem(),
                                        .input = new HeadlessInputSystem(),
                                        .console = true,
                                        .registerCommands = true,
                                        .colors = true,
                                        .database = true,
                                        .loadDatabase = true,
                                        .rows = {"localization", "graphics", "ui", "input", "gameData"},
                                        .steps = {"localization"}});
    UIStandInClient client;
    fillFullClient(client);
    // With no known modifiers, the names source falls back on its own token, so that token is
    // checked against the content too.
    client.texts[{UIText::KnownWorldModifiers, 0}] = "";
    setUIClientAccess(&client);
    // Switches on each of these character options, so that texts which mention an option only when
    // it is set include it.
    for (const char* var : {"PlayerHardcore", "PlayerCursed", "PlayerEgo", "PlayerUnlucky", "PlayerPoverty",
                            "PlayerHonorableDeath", "PlayerFragile", "PlayerClumsy", "PlayerLost", "PlayerSemiHardcore",
                            "PlayerPrimaDonna", "PlayerOnlyHope", "PlayerHunger"})
        gUserVarSystem->getVar(var)->setText("1");
    UIWidget widget;
    // Index 0 is the first shelf, since the number shown is n plus one.
    EXPECT_EQ(translateMessage(widget.textFromSource(UITextSource::ShelfName, 0, {})), "Shelf 1");
    for (int32_t source = 1; source < UITextSource::Count; ++source) {
        // Help topics and master-server zones name their keys from what the
        // menus choose; the pack has none of either.
        if (source == UITextSource::HelpTopic || source == UITextSource::HelpTopicTitle ||
            source == UITextSource::MasterServerZoneName)
            continue;
        // The covenant's own name as a token: translated only when the pack
        // has a text of that name, shown as it is otherwise.
        if (source == UITextSource::CovenantName) continue;
        for (int32_t n : {0, 1}) {
            // One type leads to an entity and the other to a covenant, so sources that need either
            // one get their turn.
            for (int32_t type : {int32_t(UIEntity::PlayerServer), int32_t(UIEntity::PlayerCovenant)}) {
                widget.entityType = type;
                // "Level" is there for sources that take a name, such as PlayerStat; an unknown
                // name would give an empty text and check nothing.
                const std::string raw = widget.textFromSource(source, n, "Level");
                // Keys are checked in the raw text so that a failure can name the missing key
                // together with its source; once translated, that link is gone.
                for (const std::string& key : tokenKeys(raw))
                    EXPECT_TRUE(gLocalizationSystem->hasTranslation(key))
                        << gUITextSourceTable.nameAt(source) << ": " << key << " in " << raw;
                EXPECT_EQ(translateMessage(raw).find("$$"), std::string::npos) << raw;
            }
        }
    }
    // The client is a local variable, so its pointer has to be withdrawn before the function ends.
    setUIClientAccess(nullptr);
}
