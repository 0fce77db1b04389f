// Help topics over a small pack: the topic list and its chains, the row of
// buttons centred on its base, buttons made once and shown again quietly,
// the commands the topic menu runs, a topic name that would split a command
// line, and a menu reload that takes the buttons away and reads the topics
// anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/data/Database.h"
#include "engine/resources/ResourceSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "sound/SoundSystem.h"
#include "sound/SoundTestSupport.h"
#include "support/TestSupport.h"
#include "ui/HeadlessUi.h"
#include "ui/core/HelpTopicList.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UINameTables.h"
#include "ui/widgets/UIWidget.h"

namespace {
using Names = std::vector<std::string>;

// The hero's side of the topics, as calls.
struct TopicClient final : UIClientAccess {
    bool hero = true;
    // One entry a call, a verb and then its argument, so a single comparison checks which calls
    // came, with what, how many and in what order.
    Names calls;
    bool hasHero() override { return hero; }
    void showHelpTopic(const std::string& topic) override { calls.push_back("show " + topic); }
    void markHelpTopicSeen(int32_t topic) override { calls.push_back("seen " + std::to_string(topic)); }
    void markAllHelpTopicsSeen() override { calls.push_back("all"); }
    void resetHelpTopics() override { calls.push_back("reset"); }
};

// The buttons' clicks set the topic's variable.
SystemsSetup withVariableCommands(SystemsSetup setup) {
    // The flag has to be in the setup before the environment is built from it, so the fixture
    // passes its setup through here in its initializer list.
    setup.registerConsoleCommands = true;
    return setup;
}

struct HelpTopics : ::testing::Test {
    // The environment comes first, since the body works on the global systems it sets up. The
    // layout is set after initialize, so that the positions the tests expect rest on the numbers
    // in layOut and not on what the pack gives.
    HelpTopics() : env(withVariableCommands(headlessUiSetup(fixturePath("ui/stats")))) {
        gInputSystem->cursorX = -1000;
        gInputSystem->cursorY = -1000;
        gUISystem->initialize();
        setUIClientAccess(&client);
        layOut();
    }
    // Runs before the members are destroyed, so the interface lets go of the client while it still
    // exists. The client then goes before the environment, being declared after it.
    ~HelpTopics() override { setUIClientAccess(nullptr); }

    // A row of n shown buttons starts at base x - n * offset / 2 and steps by the offset: three
    // start at 320 - 60 = 260, two at 320 - 40 = 280. The size plays no part in these positions.
    static void layOut() {
        gUISystem->helpTopicBasePosition = Vec2{320.0f, 20.0f};
        gUISystem->helpTopicButtonOffset = 40.0f;
        gUISystem->helpTopicButtonSize = 32.0f;
    }
    static void setTopicVar(const char* varName, const std::string& value) {
        gUserVarSystem->getVar(varName)->setText(value);
    }
    static void run(const std::string& line) { gCommandSystem->executeLine(line, true); }
    // A topic's button is a whole menu, named after the topic with Button added. Tests that use
    // the result unchecked must have offered the topic first.
    static UIMenu* button(const std::string& topic) { return gUISystem->findMenu(topic + "Button"); }
    // The x of each shown button, in the order they were made.
    static std::vector<float> shownXs() {
        std::vector<float> xs;
        // Hidden buttons stay in helpTopicButtons, so a place in the result is not a topic number:
        // with Combat hidden, the second x is that of Skills.
        for (const UIMenu* b : gUISystem->helpTopicButtons)
            if (b->isShown()) xs.push_back(b->position.x);
        return xs;
    }
    static int32_t menusNamed(const std::string& name) {
        // Counts over the whole menu list, because a lookup by name gives one menu and would not
        // reveal a second of the same name.
        return int32_t(std::count_if(gUISystem->menus.begin(), gUISystem->menus.end(),
                                     [&](const UIMenu* m) { return m->name == name; }));
    }

    SystemsEnvironment env;
    TopicClient client;
};
}  // namespace

TEST_F(HelpTopics, TheEntryGivesTopicsChainsAndTips) {
    UISystem& ui = *gUISystem;
    EXPECT_EQ(HelpTopicList::installed, &ui);
    // Movement, Combat, Skills and the name with a semicolon that a later test uses, so valid
    // topic numbers run from 0 to 3.
    EXPECT_EQ(ui.count(), 4);
    EXPECT_EQ(ui.startTopic(), "Movement");
    EXPECT_EQ(ui.tipList, (Names{"Rest by a lifestone", "Keep a healing potion at hand"}));
    struct Row {
        const char* name;
        int32_t index;
        const char* next;
        int32_t nextIndex;
    };
    const Row rows[] = {
        {"Movement", 0, "Combat", 1}, {"cOMBAT", 1, "Skills", 2},  // case ignored
        {"SKILLS", 2, "", -1},                                     // no next key: the chain ends
        {"Nowhere", -1, "", -1},      {"", -1, "", -1},
    };
    for (const Row& row : rows) {
        // The next two calls take the index from the row and not from the lookup, so one wrong
        // lookup fails alone. For an unknown name they get -1 and must answer with an empty name
        // and -1.
        EXPECT_EQ(ui.isHelpTopicKnown(row.name), row.index) << row.name;
        EXPECT_EQ(ui.nextHelpTopic(row.index), row.next) << row.name;
        EXPECT_EQ(ui.nextInChain(row.index), row.nextIndex) << row.name;
    }
}

TEST_F(HelpTopics, ButtonsFormARowCentredOnTheBase) {
    UISystem& ui = *gUISystem;
    for (int32_t topic = 0; topic < 3; ++topic) ui.addHelpTopic(topic);
    EXPECT_EQ(shownXs(), (std::vector<float>{260.0f, 300.0f, 340.0f}));
    EXPECT_EQ(button("Combat")->position.y, 20.0f);

    // Hiding the middle one leaves the others where they stand.
    setTopicVar("helpTopic", "Combat");
    // The command takes no argument: it finds the button through the variable set just before.
    run("hideHelpTopicButton");
    EXPECT_FALSE(button("Combat")->isShown());
    EXPECT_EQ(shownXs(), (std::vector<float>{260.0f, 340.0f}));
    run("repositionHelpTopics");
    // The hidden button no longer counts: two shown start at 320 - 2 * 40 / 2 = 280.
    EXPECT_EQ(shownXs(), (std::vector<float>{280.0f, 320.0f}));
    EXPECT_EQ(button("Combat")->position.x, 300.0f) << "a hidden button keeps its place";

    // Offered again: the same button comes back into the row.
    UIMenu* combat = button("Combat");
    // Offering lays the row out again by itself, whereas hiding left a gap until the reposition
    // command ran.
    ui.addHelpTopic(1);
    EXPECT_EQ(button("Combat"), combat);
    EXPECT_EQ(shownXs(), (std::vector<float>{260.0f, 300.0f, 340.0f}));
    // Offered while shown, or out of range: nothing changes.
    const size_t menuCount = ui.menus.size();
    // Topic 1 is already shown, -1 and 4 lie just outside the four topics, and 99 far outside.
    for (int32_t topic : {1, -1, 4, 99}) ui.addHelpTopic(topic);
    EXPECT_EQ(ui.menus.size(), menuCount);
    EXPECT_EQ(ui.helpTopicButtons.size(), 3u);
    EXPECT_EQ(menusNamed("CombatButton"), 1);
}

TEST_F(HelpTopics, TheButtonBlinksExplainsAndOpensItsTopic) {
    gUISystem->addHelpTopic(0);
    UIMenu* menu = button("Movement");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->widgets.size(), 1u);
    const UIWidget& w = *menu->widgets[0];
    EXPECT_EQ(w.size.x, 32.0f);
    EXPECT_EQ(w.size.y, 32.0f);
    EXPECT_EQ(w.position.x, 0.0f);
    EXPECT_EQ(w.textureName, "Textures/Icons/questAvailable.tga");
    EXPECT_EQ(w.highlightText, "$$HelpTopic$$ - $$HelpTitleMovement$$\n^c008$$LeftClickToRead$$");
    EXPECT_TRUE(w.canClick);
    EXPECT_EQ(w.blinkCondition, UICondition::AlwaysTrue);
    EXPECT_EQ(w.menu, menu);

    // Its click stores the topic and pushes the topic's menu.
    UIWidget& clicked = *menu->widgets[0];
    clicked.runCommands(clicked.clickCommands);
    EXPECT_EQ(gUserVarSystem->textByName("HelpTopic"), "Movement");
    EXPECT_TRUE(gUISystem->findMenu("helpTopic")->isShown());
    // The announcement: five seconds of "$$NewHelpTopic$$".
    const TextEvent* event = gGraphicsSystem->findTextEvent(8);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->text, "$$NewHelpTopic$$");
}

TEST_F(HelpTopics, ATopicNameStaysOneValueOfItsClick) {
    // Put bare into a command line, this name would end at the semicolon and the rest would run as
    // a command that creates the variable Spoofed.
    const std::string tricky = "Look around; setUserVar Spoofed 1";
    const int32_t topic = gUISystem->isHelpTopicKnown(tricky);
    ASSERT_EQ(topic, 3);
    gUISystem->addHelpTopic(topic);
    UIMenu* menu = button(tricky);
    ASSERT_NE(menu, nullptr);
    UIWidget& w = *menu->widgets[0];
    // One command stores the name and one pushes the menu. A name that had been split would show
    // as an extra entry here or, once run, as the Spoofed variable.
    ASSERT_EQ(w.clickCommands.size(), 2u);
    w.runCommands(w.clickCommands);
    EXPECT_EQ(gUserVarSystem->textByName("helpTopic"), tricky);
    EXPECT_EQ(gUserVarSystem->findVar("Spoofed"), nullptr);
    // The menu's commands find the topic and its button by that name.
    run("readHelpTopic");
    run("hideHelpTopicButton");
    EXPECT_EQ(client.calls, Names{"seen 3"});
    EXPECT_FALSE(menu->isShown());
}

TEST_F(HelpTopics, TheCommandsReachTheHeroOnlyWithAHero) {
    struct Row {
        const char* line;
        const char* varName;  // the user variable set, in its own letter case
        const char* varValue;
        bool hero;
        // All the calls the line may cause; empty means none. An unknown topic still reaches the
        // client, as -1.
        Names calls;
    };
    const Row rows[] = {
        {"readHelpTopic", "HELPTOPIC", "cOMBAT", true, {"seen 1"}},
        {"readHelpTopic", "helpTopic", "NoSuchTopic", true, {"seen -1"}},
        {"readHelpTopic", "helpTopic", "Combat", false, {}},
        {"addHelpTopic Skills", "helpTopic", "", true, {"show Skills"}},
        {"addHelpTopic Skills", "helpTopic", "", false, {}},
        {"resetAllHelpTopics", "helpTopic", "", true, {"reset"}},
        {"resetAllHelpTopics", "helpTopic", "", false, {}},
    };
    for (const Row& row : rows) {
        client.calls.clear();
        client.hero = row.hero;
        // Empty for addHelpTopic, which takes its topic from the command line and not from this
        // variable.
        setTopicVar(row.varName, row.varValue);
        run(row.line);
        EXPECT_EQ(client.calls, row.calls) << row.line << " " << row.varValue;
    }
}

TEST_F(HelpTopics, ReadingAllHidesEveryButtonOnlyWithAHero) {
    for (int32_t topic = 0; topic < 3; ++topic) gUISystem->addHelpTopic(topic);
    client.hero = false;
    run("readAllHelpTopics");
    EXPECT_EQ(shownXs().size(), 3u);
    EXPECT_TRUE(client.calls.empty());
    client.hero = true;
    run("readAllHelpTopics");
    EXPECT_EQ(client.calls, Names{"all"});
    EXPECT_TRUE(shownXs().empty());
    EXPECT_EQ(gUISystem->helpTopicButtons.size(), 3u) << "hidden, not deleted";
}

TEST_F(HelpTopics, AReloadTakesTheButtonsAwayAndReadsTheTopicsAgain) {
    UISystem& ui = *gUISystem;
    for (int32_t topic = 0; topic < 3; ++topic) ui.addHelpTopic(topic);
    // The mouse over the middle button: the interface holds its widget.
    gInputSystem->cursorX = 316;
    // The middle button stands at 300, 20 and is 32 wide and high, so 316, 36 is its centre.
    gInputSystem->cursorY = 36;
    ui.update(0.0f);
    ASSERT_NE(ui.hoverWidget, nullptr);
    ASSERT_EQ(ui.hoverWidget->menu, button("Combat"));

    run("reloadMenus");
    ui.update(0.0f);
    // Set again, so the positions checked below do not depend on what the reload left in these
    // fields.
    layOut();
    EXPECT_TRUE(ui.helpTopicButtons.empty());
    for (const char* name : {"MovementButton", "CombatButton", "SkillsButton"}) EXPECT_EQ(menusNamed(name), 0) << name;
    EXPECT_EQ(ui.hoverWidget, nullptr);
    // Topics added to the old list would make eight.
    EXPECT_EQ(ui.count(), 4);
    EXPECT_EQ(ui.tipList.size(), 2u) << "read anew, not added to";
    ui.updateAndDraw(0.016f);

    // Offered again: made anew, once each.
    for (int32_t topic = 0; topic < 3; ++topic) ui.addHelpTopic(topic);
    EXPECT_EQ(shownXs(), (std::vector<float>{260.0f, 300.0f, 340.0f}));
    EXPECT_EQ(menusNamed("CombatButton"), 1);
    // The mouse has not moved, so the update must find the new middle button under it.
    ui.update(0.0f);
    EXPECT_EQ(ui.hoverWidget ? ui.hoverWidget->menu : nullptr, button("Combat"));
    ui.updateAndDraw(0.016f);
}

TEST(HelpTopicsWithoutEntry, NothingIsOfferedAndNothingBreaks) {
    SystemsEnvironment env(headlessUiSetup(fixturePath("ui/reload")));
    gUISystem->initialize();
    EXPECT_EQ(gUISystem->count(), 0);
    EXPECT_EQ(gUISystem->isHelpTopicKnown("Movement"), -1);
    EXPECT_EQ(gUISystem->startTopic(), "");
    const size_t menuCount = gUISystem->menus.size();
    // With no topics even 0 is out of range, so no menu may be made.
    gUISystem->addHelpTopic(0);
    EXPECT_EQ(gUISystem->menus.size(), menuCount);
}

TEST(HelpTopicsSound, ANewButtonIsAnnouncedAndAShownAgainOneIsNot) {
    soundtest::SoundRows rows(10, {"database", "ui"});
    ASSERT_TRUE(rows.writeAsset("Sounds/newTopic.wav", soundtest::waveFile(1, 16, 22050, 4410)));
    const std::string topics = readWholeFile(fixturePath("ui/stats/Assets/Database/helptopics.gdb"));
    ASSERT_FALSE(topics.empty());
    ASSERT_TRUE(rows.writeAsset("Database/topics.gdb",
                                "GameSystem {\n    SoundNameNewHelpTopic Sounds/newTopic.wav\n}\n" + topics));
    // The order matters: the entry must be in the database when initialize reads it, and the wait
    // lets the sound finish loading before it is checked.
    gDatabase->loadFile("topics.gdb", -1, -1);
    gUISystem->initialize();
    gResourceSystem->waitUntilLoaded();
    ASSERT_TRUE(gUISystem->newHelpTopicSound.isSet());

    // The steps share one interface and build on each other: the second needs the button the first
    // made, the third hides that same button.
    struct Step {
        const char* what;
        int32_t topic;
        bool hideFirst;  // the topic's button hidden before the offer
        size_t started;
    };
    const Step steps[] = {
        {"a new button", 0, false, 1},
        {"offered while shown", 0, false, 0},
        {"shown again after hiding", 0, true, 0},
        {"a second new button", 1, false, 1},
    };
    for (const Step& step : steps) {
        if (step.hideFirst) gUISystem->findMenu(gUISystem->nameOf(step.topic) + "Button")->setVisible(false);
        // The driver's list spans all steps, so the sounds of this step are the growth since here.
        const size_t before = rows.driver->played.size();
        gUISystem->addHelpTopic(step.topic);
        rows.frame();
        ASSERT_EQ(rows.driver->played.size() - before, step.started) << step.what;
        if (step.started == 0) continue;
        const SoundChannel* channel = rows.channelOf(rows.driver->played.back());
        ASSERT_NE(channel, nullptr) << step.what;
        EXPECT_EQ(channel->sound.get(), gUISystem->newHelpTopicSound.get()) << step.what;
        EXPECT_EQ(channel->owner, -1) << step.what;
        EXPECT_FALSE(rows.driver->at(rows.driver->played.back()).loop) << step.what;
    }
    // The silent third step did bring the button back, so its silence does not come from an offer
    // that was ignored.
    EXPECT_TRUE(gUISystem->findMenu("MovementButton")->isShown());
}
