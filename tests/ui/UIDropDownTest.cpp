// The drop-down box and menu over a small menu pack: what the box shows and
// writes, what a click while open does (choose, scroll, close), the menu's
// rows chosen by height alone, and a held drop-down in a hidden menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/HeadlessSystems.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "graphics/InputSystem.h"
#include "support/TestSupport.h"
#include "ui/HeadlessUi.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIDropDown.h"
#include "ui/widgets/UIScrollBar.h"

namespace {
std::vector<std::string> gNotes;

// env is declared first, so the systems are up before the constructor's body registers commands
// and looks up widgets. The rig does not own the two widgets; they stay null if the menu pack
// lacks them or gives them another class, so tests assert them before use.
struct ChoicesRig {
    ChoicesRig() : env(headlessUiSetup(fixturePath("ui/controls/fields"))) {
        registerNoteCommand(gNotes);
        // Twelve choices; the second has no value of its own.
        gCommandSystem->registerListProvider("testChoices", [](std::vector<ListEntry>& list) {
            const char* const texts[] = {"Alpha", "Beta",  "Gamma", "Delta", "Eps",    "Zeta",
                                         "Eta",   "Theta", "Iota",  "Kappa", "Lambda", "Mu"};
            for (int i = 0; i < 12; ++i) {
                ListEntry entry;
                entry.text = texts[i];
                // For the entry left without a value, the box takes the text, Beta, as its value.
                // The others hold a letter by their place: Gamma, at 2, holds C.
                if (i != 1) entry.value = std::string(1, char('A' + i));
                list.push_back(entry);
            }
        });
        gInputSystem->cursorX = -1000;
        gInputSystem->cursorY = -1000;
        gUISystem->initialize();
        // The menu is shown here because a hidden one does not take clicks, which a test below
        // checks.
        gUISystem->setMenuVisible("Choices", true);
        box = dynamic_cast<UIDropDownBox*>(gUISystem->findWidget("Choices::Box"));
        dropMenu = dynamic_cast<UIDropDownMenu*>(gUISystem->findWidget("Choices::Commands"));
    }
    ~ChoicesRig() { gNotes.clear(); }

    // A press and release at a point, the mouse there too.
    static bool click(int32_t x, int32_t y, int32_t button = 0) {
        gInputSystem->cursorX = x;
        gInputSystem->cursorY = y;
        // The result tells of the press alone. The release always follows, so opening the box also
        // tests that the release of the same click leaves it open.
        const bool taken = gUISystem->mouseButtonInput(button, true, x, y);
        gUISystem->mouseButtonInput(button, false, x, y);
        return taken;
    }
    static std::string var() { return gUserVarSystem->findVar("dd_choice")->value; }

    SystemsEnvironment env;
    UIDropDownBox* box = nullptr;
    UIDropDownMenu* dropMenu = nullptr;
};
}  // namespace

TEST(UIDropDown, TheBoxShowsTheChoiceItsVariableHoldsInAnyLetterCase) {
    ChoicesRig rig;
    ASSERT_NE(rig.box, nullptr);
    ASSERT_EQ(rig.box->choices.size(), 12u);
    EXPECT_EQ(rig.box->choices[1].value, "Beta");
    struct Row {
        const char* held;
        const char* shown;
    };
    // "c" finds Gamma through its value C. Q matches no value, and neither does the empty text,
    // since no choice is left with an empty value.
    for (const Row& row : std::vector<Row>{{"C", "Gamma"}, {"c", "Gamma"}, {"beta", "Beta"}, {"Q", ""}, {"", ""}}) {
        gUserVarSystem->findVar("dd_choice")->setText(row.held);
        EXPECT_EQ(rig.box->currentText(), row.shown) << row.held;
    }
}

TEST(UIDropDown, AClickWhileOpenChoosesScrollsOrCloses) {
    ChoicesRig rig;
    ASSERT_NE(rig.box, nullptr);
    ASSERT_NE(rig.box->scrollBar, nullptr);
    // Closed, the box covers y 10 to 20. Four rows of 10 below it make the open height of 50, with
    // the first row from y 20.
    EXPECT_EQ(rig.box->rowCount(), 4);

    // Open, then the second row (y 30..40): a choice without a value.
    EXPECT_TRUE(ChoicesRig::click(20, 12));
    EXPECT_TRUE(rig.box->selected);
    EXPECT_TRUE(rig.box->mouseRepeating);
    EXPECT_EQ(rig.box->size.y, 50.0f);
    // While open, the box holds the mouse as the repeat widget; this is how a click far outside it
    // can still close it.
    EXPECT_EQ(gUISystem->repeatWidget, rig.box);
    EXPECT_TRUE(ChoicesRig::click(20, 35));
    EXPECT_EQ(ChoicesRig::var(), "Beta");
    EXPECT_EQ(gNotes, std::vector<std::string>{"chosen"});
    EXPECT_FALSE(rig.box->selected);
    EXPECT_FALSE(rig.box->mouseRepeating);
    EXPECT_EQ(gUISystem->repeatWidget, nullptr);
    EXPECT_EQ(rig.box->size.y, 10.0f);

    // Open again; a click far away closes without choosing.
    ChoicesRig::click(20, 12);
    EXPECT_TRUE(ChoicesRig::click(500, 400));
    EXPECT_FALSE(rig.box->selected);
    EXPECT_EQ(ChoicesRig::var(), "Beta");
    EXPECT_EQ(gNotes.size(), 1u);

    // Open; the scroll bar's lower arrow scrolls and the box stays open.
    ChoicesRig::click(20, 12);
    // The bar's place is asked for rather than written down, so the point 3 units above its lower
    // end stays on the arrow wherever the box puts the bar.
    const Vec2 bar = rig.box->scrollBar->getScreenPosition(false);
    const Vec2 barSize = rig.box->scrollBar->getScreenSize();
    ChoicesRig::click(int32_t(bar.x + 8), int32_t(bar.y + barSize.y - 3));
    EXPECT_TRUE(rig.box->selected);
    EXPECT_EQ(rig.box->firstShown(), 1);
    // The first row now shows the second choice.
    EXPECT_TRUE(ChoicesRig::click(20, 22));
    EXPECT_EQ(ChoicesRig::var(), "Beta");
    // The variable held Beta already: choosing the same value again still runs the command.
    EXPECT_EQ(gNotes.size(), 2u);
}

TEST(UIDropDown, AHeldBoxInAHiddenMenuClosesAtTheNextButton) {
    ChoicesRig rig;
    ASSERT_NE(rig.box, nullptr);
    ChoicesRig::click(20, 12);
    ASSERT_TRUE(rig.box->mouseRepeating);
    gUISystem->setMenuVisible("Choices", false);
    // In a shown menu y 25 would choose Alpha. Here the click is not taken and writes nothing, but
    // it still has to close the box and free the mouse.
    EXPECT_FALSE(ChoicesRig::click(20, 25));
    EXPECT_FALSE(rig.box->selected);
    EXPECT_FALSE(rig.box->mouseRepeating);
    EXPECT_EQ(gUISystem->repeatWidget, nullptr);
    EXPECT_EQ(ChoicesRig::var(), "");
}

TEST(UIDropDown, TheMenusRowsAreChosenByHeightAlone) {
    struct Row {
        int32_t x, y;
        std::vector<std::string> notes;
    };
    // Caption 10..20; rows from y 20: (20, 30] first, (30, 40] second ...
    const std::vector<Row> rows = {
        {310, 25, {"first"}}, {600, 35, {"second"}}, {5, 45, {"third"}}, {310, 55, {}}, {310, 15, {}},
    };
    // A new rig for each row starts with a closed menu and empty notes. x 600 and x 5 are far from
    // the caption clicked at 305 and still choose. y 55 is below the last row, which ends at 50,
    // and y 15 is on the caption, so both close the menu without running a command.
    for (const Row& row : rows) {
        ChoicesRig rig;
        ASSERT_NE(rig.dropMenu, nullptr);
        EXPECT_TRUE(ChoicesRig::click(305, 12));
        EXPECT_TRUE(rig.dropMenu->selected);
        // The caption's 10 and three rows of 10.
        EXPECT_EQ(rig.dropMenu->size.y, 40.0f);
        EXPECT_TRUE(ChoicesRig::click(row.x, row.y));
        EXPECT_EQ(gNotes, row.notes) << row.x << "," << row.y;
        EXPECT_FALSE(rig.dropMenu->selected);
        EXPECT_EQ(rig.dropMenu->size.y, 10.0f);
        EXPECT_EQ(gUISystem->repeatWidget, nullptr);
    }
}

TEST(UIDropDown, AnEmptyMenuOpensToNothingAndClosesAtTheNextClick) {
    ChoicesRig rig;
    auto* empty = dynamic_cast<UIDropDownMenu*>(gUISystem->findWidget("Choices::Empty"));
    ASSERT_NE(empty, nullptr);
    ChoicesRig::click(305, 202);
    EXPECT_TRUE(empty->selected);
    // Without rows the full size is the caption's alone, so y 215 is already below the menu and
    // the click there just closes it.
    EXPECT_EQ(empty->fullSize().y, 10.0f);
    ChoicesRig::click(305, 215);
    EXPECT_FALSE(empty->selected);
    EXPECT_TRUE(gNotes.empty());
}

TEST(UIDropDown, TheOptionsWheelBoxWritesItsSecondRowsValue) {
    // This test runs on the program's own content folder, with its configuration files read,
    // instead of the small menu pack, so it follows the real Options menu.
    SystemsEnvironment env(SystemsSetup{.base = std::string(THORNVALE_SOURCE_DIR) + "/content",
                                        .graphics = new HeadlessGraphicsSystem(),
                                        .input = new HeadlessInputSystem(),
                                        .console = true,
                                        .readConfigFiles = true,
                                        .registerCommands = true,
                                        .colors = true,
                                        .database = true,
                                        .loadDatabase = true,
                                        .rows = {"localization", "graphics", "ui", "input", "gameData"},
                                        .steps = {"localization", "graphics.register"}});
    gInputSystem->cursorX = -1000;
    gInputSystem->cursorY = -1000;
    gUISystem->initialize();
    gUISystem->pushMenuByName("Options");
    auto* wheel = dynamic_cast<UIDropDownBox*>(gUISystem->findWidget("Options::Wheel"));
    ASSERT_NE(wheel, nullptr);
    ASSERT_EQ(wheel->choices.size(), 4u);
    EXPECT_EQ(wheel->currentText(), "$$MouseWheelActionZoom$$");
    // Asking for the position keeps the test independent of the menu's layout. Five units in lies
    // on the closed box. Below it, the first row covers 1 to 2 base heights and the second 2 to 3,
    // so the later click at 2.5 hits the middle of the second row.
    const Vec2 p = wheel->getScreenPosition(false);
    // click is static and works on the global systems, so it serves here without a ChoicesRig.
    ChoicesRig::click(int32_t(p.x) + 5, int32_t(p.y) + 5);
    ASSERT_TRUE(wheel->selected);
    // The second row lies one base height below the first.
    ChoicesRig::click(int32_t(p.x) + 5, int32_t(p.y + wheel->baseSize.y * 2.5f));
    EXPECT_EQ(gUserVarSystem->findVar("ui_mouseWheelAction")->value, "1");
    EXPECT_FALSE(wheel->selected);
    for (const char* name : {"Options::Shadows", "Options::Display"}) {
        auto* box = dynamic_cast<UIDropDownBox*>(gUISystem->findWidget(name));
        ASSERT_NE(box, nullptr) << name;
        EXPECT_FALSE(box->choices.empty()) << name;
    }
}
