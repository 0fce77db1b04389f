// The interface over small menu packs: load order, merging and hostile
// files, the layer order, show and hide, reloads, widget placement, clicks,
// hot keys, auto-repeat, the settings entry and the name tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "driver/HeadlessSystems.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/resources/ShaderSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "graphics/RenderQueue.h"
#include "support/GlRecorder.h"
#include "support/TestSupport.h"
#include "ui/HeadlessUi.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UINameTables.h"
#include "ui/widgets/UIWidget.h"
#include "ui/widgets/UIWidgetHost.h"

namespace {
// What the test command "note" was given, in order.
std::vector<std::string> gNotes;

// The interface started on a menu pack of tests/fixtures/ui, with a headless
// input for the mouse and graphics for the display size.
struct UiRig {
    // The env member is built in the initialiser list, so the global systems exist before the body
    // touches them. "note" is registered ahead of initialize() because a menu can run commands
    // while its file is being read. The cursor at -1000, -1000 keeps widgets from being hovered by
    // accident.
    explicit UiRig(const std::string& pack) : env(headlessUiSetup(fixturePath("ui/" + pack))) {
        registerNoteCommand(gNotes);
        gInputSystem->cursorX = -1000;
        gInputSystem->cursorY = -1000;
        gUISystem->initialize();
    }
    // gNotes is a global and outlives the rig, so it is emptied here. Otherwise the next test
    // would count this one's notes.
    ~UiRig() { gNotes.clear(); }

    UIMenu* menu(const std::string& name) const { return gUISystem->findMenu(name); }
    // Gives the names in the order of gUISystem->menus, which is the order the load tests compare
    // against.
    std::vector<std::string> menuNames() const {
        std::vector<std::string> names;
        for (const UIMenu* m : gUISystem->menus) names.push_back(m->name);
        return names;
    }

    // Holds the systems for as long as the rig lives; its log() is how the tests read the messages
    // written while loading.
    SystemsEnvironment env;
};

// Matches whole notes, so "showV" is not counted when asking for "show".
int count(const std::string& note) { return int(std::count(gNotes.begin(), gNotes.end(), note)); }
}  // namespace

TEST(UISystemTest, NameTablesHoldEveryNameAndFallBackToTheFirst) {
    UiRig rig("empty");
    // The exact sizes are pinned on purpose: a name added to or dropped from a table shifts the
    // numbers behind it, and this makes such a change show up.
    EXPECT_EQ(gUIConditionTable.count(), 146);
    EXPECT_EQ(gUIEntityTable.count(), 10);
    EXPECT_EQ(gUITextSourceTable.count(), 129);
    EXPECT_EQ(gUIColorSourceTable.count(), 3);
    EXPECT_EQ(gUIModeTable.count(), 2);
    for (const NameTable* table :
         {&gUIConditionTable, &gUIEntityTable, &gUITextSourceTable, &gUIColorSourceTable, &gUIModeTable})
        for (const std::string& name : table->names) EXPECT_FALSE(name.empty()) << table->kind;
    // Lookups ignore case: "covenant" finds Covenant here, and "increaseskill" finds IncreaseSkill
    // below.
    EXPECT_EQ(uiColorSourceFromName("covenant"), UIColorSource::Covenant);
    // Numbers count from 0, so 145 is the last of the 146 conditions.
    EXPECT_EQ(uiConditionFromName("isWarmaster"), 145);
    EXPECT_EQ(uiTextSourceFromName("AreaName"), UITextSource::AreaName);
    EXPECT_EQ(uiEntityFromName("Client"), 9);
    EXPECT_EQ(uiModeFromName("increaseskill"), UIMode::IncreaseSkill);
    // Both lookups fall back to 0, but they differ in the log: an unknown orientation is reported,
    // an unknown font is not. The two find() calls below check this difference.
    EXPECT_EQ(textOrientationFromName("Sideways"), 0);
    EXPECT_EQ(fontTypeFromName("VeryLargeDefault2"), 8);
    EXPECT_EQ(fontTypeFromName("NoSuchFont"), 0);
    const std::string log = rig.env.log();
    EXPECT_NE(log.find("Unknown TextOrientation name Sideways"), std::string::npos);
    EXPECT_EQ(log.find("NoSuchFont"), std::string::npos);
    EXPECT_TRUE(textSourceTakesText(uiTextSourceFromName("SpecifiedUserVar")));
    EXPECT_FALSE(textSourceTakesText(uiTextSourceFromName("PlayerLevel")));
}

TEST(UISystemTest, FactoriesKnowEveryTypeName) {
    UiRig rig("empty");
    const std::span<const char* const> types = UISystem::widgetTypes();
    EXPECT_EQ(types.size(), 26u);
    EXPECT_STREQ(types.front(), "Widget");
    EXPECT_STREQ(types.back(), "Button");
    // The classes that set canClick themselves.
    const std::vector<std::string> clickableTypes = {
        "SkillSlotDecrease", "Button",          "ListButton",       "CheckBox",     "ScrollBar",  "Slider",
        "TextInput",         "VirtualKeyInput", "DropDownBox",      "DropDownMenu", "FilePicker", "ItemSlot",
        "UseSlot",           "SkillSlot",       "SkillSlotIncrease"};
    // The loop compares one type at a time and would not notice a listed name that is missing from
    // widgetTypes(). The total closes that gap: it must reach the 15 names of the list.
    int clickable = 0;
    for (const char* type : types) {
        UIWidget* widget = gUISystem->createWidget(type);
        ASSERT_NE(widget, nullptr) << type;
        // The list holds std::string, so find() compares the characters of the name and not the
        // pointers.
        const bool expected = std::find(clickableTypes.begin(), clickableTypes.end(), type) != clickableTypes.end();
        EXPECT_EQ(widget->canClick, expected) << type;
        clickable += widget->canClick;
        // The created widget is put in no menu, so the test has to delete it itself.
        delete widget;
    }
    EXPECT_EQ(clickable, int(clickableTypes.size()));
    UIWidget* lower = gUISystem->createWidget("button");
    EXPECT_NE(lower, nullptr);
    delete lower;
    // An unknown type gives null and not a plain widget, so callers have to check the result.
    EXPECT_EQ(gUISystem->createWidget("Gadget"), nullptr);
    for (const char* type : {"Menu", "menu", "RelationsMenu", "BagMenu"}) {
        UIMenu* menu = gUISystem->createMenu(type);
        EXPECT_NE(menu, nullptr) << type;
        delete menu;
    }
    EXPECT_EQ(gUISystem->createMenu("Panel"), nullptr);
}

TEST(UISystemTest, FilesLoadInDescendingOrderAndFindOnlyEarlierMenus) {
    UiRig rig("order");
    // Sub stands before Low in the list and still has Low as its parent, so code walking the list
    // can't rely on parents coming first.
    EXPECT_EQ(rig.menuNames(), (std::vector<std::string>{"High", "Sub", "Typed", "Low"}));
    EXPECT_EQ(rig.menu("High")->parent, nullptr);
    EXPECT_EQ(rig.menu("Low")->parent, rig.menu("High"));
    EXPECT_EQ(rig.menu("Sub")->parent, rig.menu("Low"));
    EXPECT_TRUE(rig.menu("Sub")->visible);
    EXPECT_NE(rig.menu("High")->findWidget("Merged"), nullptr);
    const std::string log = rig.env.log();
    EXPECT_NE(log.find("Unknown menu type Gallery"), std::string::npos);

    EXPECT_EQ(gUISystem->findWidget("Nowhere::X"), nullptr);
    // Paths have the form Menu::Widget. With no separator the widget part is empty, which is why
    // the message checked below ends right after "widget ".
    EXPECT_EQ(gUISystem->findWidget("High"), nullptr);
    // The log is fetched again because the earlier copy was taken before these failed lookups.
    const std::string after = rig.env.log();
    EXPECT_NE(after.find("Could not find menu Nowhere"), std::string::npos);
    EXPECT_NE(after.find("Could not find widget \n"), std::string::npos);
    EXPECT_EQ(gUISystem->findWidget("High::Merged"), rig.menu("High")->findWidget("Merged"));
}

TEST(UISystemTest, VisibleWhileReadingRunsTheCommandsReadSoFar) {
    UiRig rig("reading");
    // No command is run by the test itself, so this note can come only from initialize(). Showing
    // a menu in the middle of its file runs the show commands known at that moment; a line further
    // down comes too late, hence no "after".
    EXPECT_EQ(count("before"), 1);
    EXPECT_EQ(count("after"), 0);
    EXPECT_FALSE(rig.menu("Early")->visible);  // until start-up's reset hid it
}

TEST(UISystemTest, HostileFilesEndWithAMessage) {
    UiRig rig("hostile");
    EXPECT_NE(rig.menu("Open"), nullptr);
    EXPECT_NE(rig.menu("Huge"), nullptr);
    EXPECT_NE(rig.menu("Many"), nullptr);
    // With neither a parent nor sub-menus set, a walk up or down from Loop ends at once instead of
    // going round in a circle.
    EXPECT_EQ(rig.menu("Loop")->parent, nullptr);
    EXPECT_TRUE(rig.menu("Loop")->subMenus.empty());
    EXPECT_NE(rig.env.log().find("Unknown menu parm bogus999"), std::string::npos);
    // A file that ends inside a block says where, once, and keeps what it read.
    EXPECT_EQ(rig.menu("Open")->widgets.size(), 1u);
    const std::string log = rig.env.log();
    for (const char* file : {"UI/a.mnu", "UI/d.mnu"}) {
        // The number after the file name is the line where the reader ran out of input. Starting
        // from std::string(file) is what makes + join text here.
        const std::string line = std::string(file) +
                                 ":2: the file ends inside a Widget block; the rest of the menu "
                                 "is not read\n";
        EXPECT_NE(log.find(line), std::string::npos) << log;
        // The message must start where the file name first occurs, and the check below says that
        // the first occurrence is also the last. Together they prove one message per file and no
        // other mention of it.
        EXPECT_EQ(log.find(line), log.find(file)) << log;
        EXPECT_EQ(log.find(file), log.rfind(file)) << log;
    }
}

// Each case builds its menus by hand, so the flags alone decide the result. The expected names run
// from the frontmost menu to the rearmost.
TEST(UISystemTest, LayerOrderFollowsTheFlags) {
    UiRig rig("empty");
    struct MenuFlags {
        const char* name;
        // The order matters, since the cases fill these by position: {"H", 0, 0, 0, 0, 0, 1} is a
        // hidden menu that still handles input.
        bool visible, fullScreen, top, bottom, subMenu, handleInput;
    };
    struct Case {
        const char* what;
        std::vector<MenuFlags> menus;
        std::vector<const char*> pushed;  // bottom first
        // Chooses between the order used for input and the one used for drawing. Only the input
        // order takes in hidden menus with alwaysHandleInput.
        bool forInput;
        std::vector<std::string> expected;
    };
    // Take the case with P1 and F pushed. The top layer gives T, then the stack is read from its
    // top: F is full screen, so P1, N and Bot are all dropped and T, F remain. A full-screen menu
    // that is merely visible cuts less: N1 before it and the bottom layer stay, and N2 after it
    // goes. A menu flagged both top and bottom is listed twice.
    const std::vector<Case> cases = {
        {"normal in load order", {{"A", 1, 0, 0, 0, 0, 0}, {"B", 1, 0, 0, 0, 0, 0}}, {}, false, {"A", "B"}},
        {"hidden left out", {{"A", 0, 0, 0, 0, 0, 0}, {"B", 1, 0, 0, 0, 0, 0}}, {}, false, {"B"}},
        {"top, normal, bottom",
         {{"Bot", 1, 0, 0, 1, 0, 0}, {"N", 1, 0, 0, 0, 0, 0}, {"T", 1, 0, 1, 0, 0, 0}},
         {},
         false,
         {"T", "N", "Bot"}},
        {"top and bottom twice",
         {{"Both", 1, 0, 1, 1, 0, 0}, {"N", 1, 0, 0, 0, 0, 0}},
         {},
         false,
         {"Both", "N", "Both"}},
        {"sub-menus never alone", {{"S", 1, 0, 0, 0, 1, 0}, {"N", 1, 0, 0, 0, 0, 0}}, {}, false, {"N"}},
        {"stack top first",
         {{"P1", 0, 0, 0, 0, 0, 0}, {"P2", 0, 0, 0, 0, 0, 0}, {"N", 1, 0, 0, 0, 0, 0}},
         {"P1", "P2"},
         false,
         {"P2", "P1", "N"}},
        {"pushed full screen blocks all but the top layer",
         {{"T", 1, 0, 1, 0, 0, 0},
          {"P1", 0, 0, 0, 0, 0, 0},
          {"F", 0, 1, 0, 0, 0, 0},
          {"N", 1, 0, 0, 0, 0, 0},
          {"Bot", 1, 0, 0, 1, 0, 0}},
         {"P1", "F"},
         false,
         {"T", "F"}},
        {"full screen below the stack top still blocks",
         {{"F", 0, 1, 0, 0, 0, 0}, {"P", 0, 0, 0, 0, 0, 0}, {"N", 1, 0, 0, 0, 0, 0}},
         {"F", "P"},
         false,
         {"P", "F"}},
        {"normal full screen cuts later normal menus, not the bottom",
         {{"N1", 1, 0, 0, 0, 0, 0}, {"F", 1, 1, 0, 0, 0, 0}, {"N2", 1, 0, 0, 0, 0, 0}, {"Bot", 1, 0, 0, 1, 0, 0}},
         {},
         false,
         {"N1", "F", "Bot"}},
        {"hidden input menu only for input", {{"H", 0, 0, 0, 0, 0, 1}, {"N", 1, 0, 0, 0, 0, 0}}, {}, true, {"H", "N"}},
        {"hidden input menu not drawn", {{"H", 0, 0, 0, 0, 0, 1}, {"N", 1, 0, 0, 0, 0, 0}}, {}, false, {"N"}},
        {"pushed and visible appears once",
         {{"PV", 1, 0, 0, 0, 0, 0}, {"N", 1, 0, 0, 0, 0, 0}},
         {"PV"},
         false,
         {"PV", "N"}},
    };
    for (const Case& c : cases) {
        // Drops the menus and the stack of the case before. Names such as "N" return from case to
        // case, and a leftover visible menu would appear in the next result.
        gUISystem->shutdown();
        for (const MenuFlags& flags : c.menus) {
            UIMenu* menu = new UIMenu();
            menu->name = flags.name;
            menu->visible = flags.visible;
            menu->fullScreen = flags.fullScreen;
            menu->alwaysOnTop = flags.top;
            menu->alwaysOnBottom = flags.bottom;
            menu->subMenu = flags.subMenu;
            menu->alwaysHandleInput = flags.handleInput;
            gUISystem->menus.push_back(menu);
        }
        // Pushing looks the menu up by name, so it has to wait until all menus of the case are in
        // the list. The last name pushed ends on top.
        for (const char* name : c.pushed) gUISystem->pushMenuByName(name);
        std::vector<UIMenu*> order;
        gUISystem->buildMenuOrder(c.forInput, order);
        std::vector<std::string> names;
        for (const UIMenu* menu : order) names.push_back(menu->name);
        EXPECT_EQ(names, c.expected) << c.what;
    }
}

TEST(UISystemTest, ShowAndHideRunOncePerFlagChange) {
    UiRig rig("showhide");
    // Removes notes made during start-up, so the counts below begin at zero.
    gNotes.clear();
    gCommandSystem->executeLine("pushMenu P", true);
    // A second push adds a second stack entry but does not change the pushed flag, so the show
    // commands do not run again.
    gCommandSystem->executeLine("pushMenu P", true);
    EXPECT_EQ(gUISystem->menuStack.size(), 2u);
    EXPECT_EQ(count("showP"), 1);
    gCommandSystem->executeLine("toggleMenu P", true);  // shown only because pushed: unchanged
    EXPECT_FALSE(rig.menu("P")->visible);
    EXPECT_EQ(count("hideP"), 0);
    // One entry goes and one stays, yet the menu already counts as no longer pushed and its hide
    // commands run. The next popMenu removes the remaining entry without a second hideP.
    gCommandSystem->executeLine("popMenu P", true);
    EXPECT_EQ(gUISystem->menuStack.size(), 1u);
    EXPECT_EQ(count("hideP"), 1);
    gCommandSystem->executeLine("popMenu", true);
    gCommandSystem->executeLine("popMenu", true);  // empty stack: nothing
    EXPECT_TRUE(gUISystem->menuStack.empty());
    EXPECT_EQ(count("hideP"), 1);

    gCommandSystem->executeLine("showMenu V", true);
    gCommandSystem->executeLine("showMenu V", true);
    gCommandSystem->executeLine("pushMenu V", true);
    // The second showMenu adds nothing, as the visible flag was already set. The push that follows
    // changes the other flag, so showV and endV run again although V was on screen all along.
    EXPECT_EQ(gNotes, (std::vector<std::string>{"showP", "hideP", "showV", "endV", "showV", "endV"}));
    gCommandSystem->executeLine("hideMenu V", true);  // pushed: popped
    EXPECT_TRUE(rig.menu("V")->visible);
    EXPECT_FALSE(rig.menu("V")->pushed);
    gCommandSystem->executeLine("pushPopMenu V", true);  // shown: popped (not on the stack: nothing)
    gCommandSystem->executeLine("toggleMenu V", true);
    EXPECT_FALSE(rig.menu("V")->visible);
    // One hideV came from the pop done by hideMenu, the other from toggleMenu clearing the visible
    // flag. The pushPopMenu between them added none.
    EXPECT_EQ(count("hideV"), 2);
    // Typed at the console, internal-only commands are refused.
    gCommandSystem->executeLine("showMenu V", false);
    EXPECT_FALSE(rig.menu("V")->visible);
}

// Sets up one visible, one pushed and one locked menu, points the interface's widget references at
// widgets about to be deleted, and then reloads.
TEST(UISystemTest, ReloadKeepsVisiblePushedAndLockedMenusAndDropsStaleReferences) {
    UiRig rig("reload");
    gUISystem->setMenuVisible("Shown", true);
    gUISystem->pushMenuByName("Stacked");
    UIMenu* locked = rig.menu("Locked");
    // A position set at run time tells a kept menu from one read again, which would be back at the
    // place its file gives.
    locked->position = Vec2{5.0f, 6.0f};
    // After the reload this pointer is stale. It may be compared as an address but not followed.
    UIWidget* old = rig.menu("Shown")->findWidget("W");
    gUISystem->hoverWidget = old;
    gUISystem->focusWidget = old;
    gUISystem->repeatWidget = old;
    gUISystem->dragObject = rig.menu("Stacked")->findWidget("W");
    // Passing false runs the line as if typed at the console, so this command is open to the
    // player, unlike showMenu.
    gCommandSystem->executeLine("reloadMenus", false);
    // The reload waits for the next update: the command may run from the
    // very widget it would delete.
    EXPECT_EQ(rig.menu("Shown")->findWidget("W"), old);
    // Zero seconds let the waiting reload happen without moving any timer.
    gUISystem->update(0.0f);
    EXPECT_EQ(gUISystem->focusWidget, nullptr);
    EXPECT_EQ(gUISystem->repeatWidget, nullptr);
    EXPECT_EQ(gUISystem->dragObject, nullptr);
    // Unlike the other references this one is not required to be null, just not the old widget,
    // because the same update may look for a hovered widget again.
    EXPECT_NE(gUISystem->hoverWidget, old);
    EXPECT_TRUE(rig.menu("Shown")->visible);
    EXPECT_TRUE(rig.menu("Stacked")->pushed);
    // An assertion that stops the test, since back() on an empty vector is undefined.
    ASSERT_EQ(gUISystem->menuStack.size(), 1u);
    EXPECT_EQ(gUISystem->menuStack.back(), rig.menu("Stacked"));
    EXPECT_EQ(rig.menu("Locked"), locked);
    EXPECT_EQ(locked->position.x, 5.0f);
    // A kept menu that was also read from its file a second time would raise this count.
    EXPECT_EQ(rig.menuNames().size(), 4u);
}

TEST(UISystemTest, WidgetsReachTheInterfaceOnlyWhileItLivesAndLetGoWhenDeleted) {
    EXPECT_EQ(gUIWidgetHost, nullptr);
    {
        UiRig rig("empty");
        EXPECT_EQ(gUIWidgetHost, gUISystem);
        auto* widget = new UIWidget();
        gUISystem->hoverWidget = gUISystem->focusWidget = gUISystem->dragObject = widget;
        gUISystem->startMouseRepeat(widget, 0);
        EXPECT_TRUE(widget->hasKeyboardFocus());
        // Deleting the widget has to clear all four references held by the interface. One left
        // behind would be used on the next update or key press.
        delete widget;
        EXPECT_EQ(gUISystem->hoverWidget, nullptr);
        EXPECT_EQ(gUISystem->focusWidget, nullptr);
        EXPECT_EQ(gUISystem->dragObject, nullptr);
        EXPECT_EQ(gUISystem->repeatWidget, nullptr);
    }
    EXPECT_EQ(gUIWidgetHost, nullptr);
    // With no host, the calls below must manage alone: focus is denied, the command goes nowhere
    // and the menu name is empty. The destructor at the end of the test runs without a host as
    // well.
    UIWidget alone;
    EXPECT_FALSE(alone.hasKeyboardFocus());
    alone.runCommands({"note lost"});
    EXPECT_EQ(alone.getMenuName(), "");
}

TEST(UISystemTest, WidgetsSortByDrawOrderAndPlaceForWideScreens) {
    UiRig rig("placement");
    std::vector<std::string> order;
    // Widgets with a draw order of 0 are left out, so the ones used for the placement checks don't
    // appear in the expected list.
    for (const UIWidget* widget : rig.menu("M")->widgets)
        if (widget->drawOrder != 0.0f) order.push_back(widget->internalName);
    EXPECT_EQ(order, (std::vector<std::string>{"A2", "A1", "B", "C"}));

    UIWidget* box = gUISystem->findWidget("M::Box");
    // Bounds included: (111, 122) to (161, 162).
    EXPECT_TRUE(box->containsPoint(111, 122));
    // As both edges belong to the box, 111 to 161 makes 51 whole positions across, one more than
    // its width of 50.
    EXPECT_TRUE(box->containsPoint(161, 162));
    EXPECT_FALSE(box->containsPoint(162, 162));
    EXPECT_FALSE(box->containsPoint(111, 121));

    gGraphicsSystem->width = 1280;
    gGraphicsSystem->height = 720;
    UIWidget* wide = gUISystem->findWidget("M::Wide");
    UIWidget* part = gUISystem->findWidget("M::Part");
    EXPECT_FLOAT_EQ(wide->getScreenPosition(false).x, 10.0f);  // centring off
    // The setting works at once, with no reload: the same widget gives a different position on the
    // next call.
    gUserVarSystem->setTextByName("ui_centerWidescreenUI", "1");
    ASSERT_TRUE(gUISystem->useWidescreenCentering());
    // The display's shape against 4:3, here 1.7778 / 1.3333 = 1.3333. Positions are spread from
    // the middle at 320, so x = 10 becomes -310 * 1.3333 + 320 = -93.33, and a width of 64 becomes
    // 85.33.
    const float k = (1280.0f / 720.0f) / 1.3333334f;
    EXPECT_NEAR(wide->getScreenPosition(false).x, (10.0f - 320.0f) * k + 320.0f, 1e-3);
    // Passing true asks for the position without the spreading, so it stays at 10 with the setting
    // on.
    EXPECT_NEAR(wide->getScreenPosition(true).x, 10.0f, 1e-3);
    EXPECT_NEAR(wide->getScreenSize().x, 64.0f * k, 1e-3);
    // Part keeps its width of 64 but still moves like Wide, so position and size are adjusted
    // separately.
    EXPECT_NEAR(part->getScreenSize().x, 64.0f, 1e-3);
    EXPECT_NEAR(part->getScreenPosition(false).x, (10.0f - 320.0f) * k + 320.0f, 1e-3);
    // Clicks take the unwidened width.
    const int32_t left = int32_t(std::ceil(wide->getScreenPosition(false).x));
    EXPECT_TRUE(wide->containsPoint(left + 63, 25));
    EXPECT_FALSE(wide->containsPoint(left + 66, 25));
    // The 2-D mapping centres with the same setting.
    ASSERT_NE(InputSystem::centresOnWideScreens, nullptr);
    EXPECT_TRUE(InputSystem::centresOnWideScreens());
}

TEST(UISystemTest, ClicksRunTheirLinesAndFailCommandsWhenAVerificationFails) {
    UiRig rig("clicks");
    gCommandSystem->registerValidator("Fine", [] { return true; });
    gNotes.clear();
    // The press runs the lines and returns true because it was used. The release after it returns
    // false and adds no note.
    EXPECT_TRUE(gUISystem->mouseButtonInput(0, true, 10, 10));
    EXPECT_FALSE(gUISystem->mouseButtonInput(0, false, 10, 10));
    EXPECT_TRUE(gUISystem->findWidget("Main::Go")->selected);
    EXPECT_TRUE(gUISystem->mouseButtonInput(1, true, 10, 10));
    EXPECT_TRUE(gUISystem->mouseButtonInput(0, true, 40, 10));
    EXPECT_TRUE(gUISystem->mouseButtonInput(0, true, 70, 10));
    // A press that hits no widget returns false, so the caller can tell that the interface did not
    // use it.
    EXPECT_FALSE(gUISystem->mouseButtonInput(0, true, 200, 200));
    // An unknown key name is key 2; the hot key works without canClick.
    EXPECT_EQ(gUISystem->findWidget("Main::Hot")->hotKey, 2);
    EXPECT_TRUE(gUISystem->keyInput(2, true, false));
    EXPECT_FALSE(gUISystem->keyInput(2, true, true));  // repeats ignored
    // The whole list is compared, so order and extras count as well: "one" and "two" from the left
    // press, "right" from button 1, "failed" at x = 40, "fine" at x = 70, and "hot" once from the
    // key.
    EXPECT_EQ(gNotes, (std::vector<std::string>{"one", "two", "right", "failed", "fine", "hot"}));
}

TEST(UISystemTest, HeldRepeatingButtonsClickAfterTheFirstThenTheOtherTime) {
    UiRig rig("repeat");
    gNotes.clear();
    ASSERT_TRUE(gUISystem->mouseButtonInput(0, true, 5, 5));
    EXPECT_EQ(gUISystem->repeatWidget, gUISystem->findWidget("Main::R"));
    // Each pair is the time passed and the clicks so far, the press itself being the first. The
    // running time is 0.3, 0.45, 0.5, 0.55, 0.6 and 1.6 seconds. The last step spans many repeat
    // times and still adds a single click, so a slow frame does not cause a burst.
    const std::pair<float, int> steps[] = {{0.3f, 1}, {0.15f, 2}, {0.05f, 3}, {0.05f, 3}, {0.05f, 4}, {1.0f, 5}};
    for (const auto& [dt, clicks] : steps) {
        gUISystem->update(dt);
        EXPECT_EQ(count("click"), clicks) << dt;
    }
    gUISystem->mouseButtonInput(0, false, 300, 300);  // released anywhere
    EXPECT_EQ(gUISystem->repeatWidget, nullptr);
    // Long enough for another repeat if the release had not ended it.
    gUISystem->update(1.0f);
    EXPECT_EQ(count("click"), 5);
}

TEST(UISystemTest, SettingsAndTheirDefaults) {
    {
        // The inner block ends this rig before the next is made, as both use the same global
        // systems.
        UiRig rig("settings");
        EXPECT_FLOAT_EQ(gUISystem->defaultHoverColor[0], 1.0f);
        EXPECT_FLOAT_EQ(gUISystem->defaultHoverColor[2], 0.0f);
        EXPECT_FLOAT_EQ(gUISystem->mouseFirstRepeatTime, 0.4f);
        EXPECT_FLOAT_EQ(gUISystem->mouseOtherRepeatTime, 0.08f);
        EXPECT_EQ(gUISystem->minBusyFrames, 3);
        const UIWidget* text = gUISystem->findWidget("M::T");
        // The widget's colour is compared with the interface's default and not with a fixed
        // number, which ties the two together.
        EXPECT_TRUE(text->hasHoverColor);
        EXPECT_FLOAT_EQ(text->hoverColor[1], gUISystem->defaultHoverColor[1]);
    }
    // Without the entry the hover colour is Black, not White.
    UiRig bare("nosettings");
    for (float c : gUISystem->defaultHoverColor) EXPECT_EQ(c, 0.0f);
    for (float c : gUISystem->findWidget("M::T")->hoverColor) EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(gUISystem->mouseFirstRepeatTime, 0.0f);
    EXPECT_EQ(gUISystem->minBusyFrames, 0);
    EXPECT_EQ(gUISystem->sideStackStart.x, 0.0f);
}

TEST(UISystemTest, ResetShowsMainAndHelpAndTheWheelAndModesReachTheMenus) {
    UiRig rig("reset");
    EXPECT_TRUE(rig.menu("Main")->visible);
    EXPECT_TRUE(rig.menu("Help")->visible);
    EXPECT_FALSE(rig.menu("Other")->visible);  // the reset hid it
    gCommandSystem->executeLine("setUIMode IncreaseSkill", true);
    EXPECT_EQ(gUISystem->uiMode, 1);
    // One left press puts the mode back to 0, so a mode lasts for a single click.
    gUISystem->mouseButtonInput(0, true, 500, 500);
    EXPECT_EQ(gUISystem->uiMode, 0);
    gCommandSystem->executeLine("setUIMode Sideways", true);
    EXPECT_EQ(gUISystem->uiMode, 0);
    EXPECT_FALSE(gUISystem->mouseWheel(1));
    std::vector<ListEntry> actions;
    gCommandSystem->fillList(actions, "getMouseWheelActions");
    // Stops the test on a wrong size, because actions[1] is read below.
    ASSERT_EQ(actions.size(), 4u);
    for (size_t i = 0; i < actions.size(); ++i) {
        // An entry's value is its own index written as text, "0" to "3".
        EXPECT_EQ(actions[i].value, std::to_string(i));
        EXPECT_TRUE(actions[i].enabled);
    }
    EXPECT_EQ(actions[1].text, "$$MouseWheelActionScrollEnemy$$");
}

TEST(UISystemTest, SideStackWrapsIntoColumnsAndDoubleClicksAreUnderHalfASecond) {
    UiRig rig("empty");
    gUISystem->sideStackStart = Vec2{600.0f, 300.0f};
    gUISystem->sideStackSpace = Vec2{10.0f, 5.0f};
    std::vector<UIMenu*> bags;
    // The same pointer goes into the menu list, the side stack and the local list; the local one
    // is there just to read the positions back.
    for (const auto& [w, h] : std::vector<std::pair<float, float>>{{100, 120}, {80, 0}, {120, 150}, {90, 100}}) {
        UIMenu* bag = new UIMenu();
        bag->size = Vec2{w, h};
        gUISystem->menus.push_back(bag);
        gUISystem->sideStack.push_back(bag);
        bags.push_back(bag);
    }
    // From y = 300 the first bag goes to 300 - 120 = 180. The second has no height and is passed
    // over. The third goes to 180 - 5 - 150 = 25. The fourth would need 25 - 5 - 100 = -80, so it
    // starts a new column: left by the space of 10 plus the widest bag, 120, and at y = 300 - 100
    // = 200.
    gUISystem->layoutSideStack();
    // Up from the start, then a new column to the left once 300 is used up.
    EXPECT_EQ(bags[0]->position.x, 600.0f);
    EXPECT_EQ(bags[0]->position.y, 180.0f);
    EXPECT_EQ(bags[1]->position.x, 0.0f);  // no height: left alone
    EXPECT_EQ(bags[2]->position.y, 25.0f);
    EXPECT_EQ(bags[3]->position.x, 600.0f - (10.0f + 120.0f));
    EXPECT_EQ(bags[3]->position.y, 200.0f);

    const GameClock start = GameClock::make(1, 59.8f);
    // The times lie on both sides of a full minute: 59.8 to 0.2 is 0.4 seconds. The next pair is
    // 0.7 apart. The last is 60.2, which would look like 0.2 if the minutes were ignored.
    EXPECT_TRUE(gUISystem->isDoubleClick(start, GameClock::make(2, 0.2f)));
    EXPECT_FALSE(gUISystem->isDoubleClick(start, GameClock::make(2, 0.5f)));
    EXPECT_FALSE(gUISystem->isDoubleClick(start, GameClock::make(3, 0.0f)));
}

TEST(UISystemTest, StandInTypesSkipTheirOwnKeysAndCloneByClass) {
    UiRig rig("kinds");
    UIWidget* button = gUISystem->findWidget("Kinds::B");
    ASSERT_NE(button, nullptr);
    // The unknown key's line went with it; the next line was read.
    EXPECT_EQ(button->text, "Go");
    EXPECT_NE(gUISystem->findWidget("Kinds::B2"), nullptr);  // a brace on the skipped line ends the block
    const std::string log = rig.env.log();
    // A key that belongs to the real type is passed over in silence, while a key no type knows is
    // reported with its name.
    EXPECT_EQ(log.find("buttonStyle"), std::string::npos);
    EXPECT_NE(log.find("Unknown widget parm oddKey"), std::string::npos);
    EXPECT_EQ(countOccurrences(log, "Widget type ModelWidget is drawn as a plain widget"), 1);
    // A secret bound by a menu is never marked for saving; others are.
    ASSERT_NE(gUserVarSystem->findVar("ServerPassword"), nullptr);
    // Saving is decided per variable: being bound by a menu marks ui_keep for saving but must
    // leave this one unmarked, or its value would be written out.
    EXPECT_FALSE(gUserVarSystem->findVar("ServerPassword")->save);
    EXPECT_TRUE(gUserVarSystem->findVar("ui_keep")->save);

    UIWidget* plain = gUISystem->cloneWidget(button);
    UIWidget* help = gUISystem->cloneWidget(gUISystem->findWidget("Kinds::H"));
    EXPECT_EQ(plain->typeName, "Widget");
    EXPECT_EQ(plain->text, "Go");
    EXPECT_EQ(plain->menu, button->menu);
    EXPECT_TRUE(help->isHelp());
    EXPECT_EQ(gUISystem->cloneWidget(nullptr), nullptr);
    // Clones point to a menu but the caller owns them, so they are deleted here.
    delete plain;
    delete help;
}

// The frame's interface step through the recording GL table: the text's
// place and colour, and a pushed full-screen menu hiding the one below.
TEST(UISystemTest, DrawingPlacesTextHoversAndStopsBelowAFullScreenMenu) {
    // UiRig is not used here, because drawing needs the database, the colours and the registered
    // shaders as well.
    SystemsEnvironment env(SystemsSetup{.base = fixturePath("ui/draw"),
                                        .graphics = new HeadlessGraphicsSystem(),
                                        .input = new HeadlessInputSystem(),
                                        .console = true,
                                        .registerCommands = true,
                                        .colors = true,
                                        .database = true,
                                        .loadDatabase = true,
                                        .rows = {"resources", "shaders", "graphics", "ui", "input", "gameData"},
                                        .steps = {"shaders.register", "graphics.register"}});
    gUserVarSystem->setTextByName("autoBuildTextures", "0");
    gUserVarSystem->setTextByName("r_higherResFonts", "0");
    gGraphicsSystem->initialize(nullptr);
    gUISystem->initialize();
    UIWidget* item = gUISystem->findWidget("Main::New");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->fontHandle.get(), nullptr);
    GlRecorder recorder;
    // A reference and not a copy, so the helpers below see what the latest frame left in the
    // batch.
    const ShaderBatchArrays& batch = gGraphicsSystem->batch();
    // Positions are stored as x, y pairs. Taking the smallest x and the largest y avoids relying
    // on the order of the four corners.
    auto firstGlyph = [&] {
        // Corners of the first glyph in the interface space.
        float xs[4], ys[4];
        for (int v = 0; v < 4; ++v) {
            xs[v] = batch.positions[size_t(v) * 2];
            ys[v] = batch.positions[size_t(v) * 2 + 1];
        }
        return std::pair{*std::min_element(xs, xs + 4), *std::max_element(ys, ys + 4)};
    };
    auto colourOfFirst = [&] { return std::vector<int>(batch.codeColors.begin(), batch.codeColors.begin() + 4); };
    // Turns a colour into bytes with colorBytes at full alpha, so it can be compared with the
    // batch exactly and not within a tolerance.
    auto bytes = [](const Color& c) {
        const float rgb[3] = {c.red, c.green, c.blue};
        uint8_t out[4];
        colorBytes(rgb, 1.0f, out);
        return std::vector<int>(out, out + 4);
    };

    gInputSystem->cursorX = 500;
    gInputSystem->cursorY = 400;
    gUISystem->updateAndDraw(0.016f);
    // Three glyphs of four corners make 12, so nothing else was drawn into this batch.
    ASSERT_EQ(batch.vertexCount(), 12);  // "New", three glyphs of 6 x 10
    // Centred in 100,100 80 x 20: 21 wide and 10 high gives (129, 105).
    const auto [left, top] = firstGlyph();
    // (80 - 21) / 2 is 29.5 and the half is dropped, giving 129; (20 - 10) / 2 gives 105.
    EXPECT_FLOAT_EQ(left, gGraphicsSystem->toClipX(129.0f));
    // Takes the larger of the glyph's two edges, 105 and 115, so the check holds whichever way
    // clip space runs.
    EXPECT_FLOAT_EQ(top, std::max(gGraphicsSystem->toClipY(105.0f), gGraphicsSystem->toClipY(115.0f)));
    EXPECT_EQ(colourOfFirst(), bytes(gColorSystem->getColor(0)));

    gInputSystem->cursorX = 180;  // the right edge is inside
    gInputSystem->cursorY = 110;
    gUISystem->updateAndDraw(0.016f);
    EXPECT_EQ(gUISystem->hoverWidget, item);
    // The colour changes in the same call that finds the hovered widget, so hover is worked out
    // before the text is drawn.
    EXPECT_EQ(colourOfFirst(), bytes(parseColor("Yellow")));

    gCommandSystem->executeLine("pushMenu Options", true);
    // Clears the counts of the earlier frames, leaving just the next one to be measured.
    recorder.reset();
    gUISystem->updateAndDraw(0.016f);
    EXPECT_EQ(recorder.drawElements, 1);  // only "Opt"
    // The cursor has not moved and is still over "New", but a menu below a full-screen one gets no
    // hover, so the old reference is cleared.
    EXPECT_EQ(gUISystem->hoverWidget, nullptr);
    EXPECT_TRUE(gUISystem->hasFullScreenMenu());
}
