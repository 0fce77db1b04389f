// The standard controls over a small menu pack: buttons acting on release,
// the check box, the scroll bar's steps, repeats and drags, the slider and
// the list box with its provider, folder listing and selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/HeadlessSystems.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/TimerSystem.h"
#include "graphics/InputSystem.h"
#include "support/TestSupport.h"
#include "ui/HeadlessUi.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIButton.h"
#include "ui/widgets/UICheckBox.h"
#include "ui/widgets/UIList.h"
#include "ui/widgets/UIScrollBar.h"
#include "ui/widgets/UISlider.h"

namespace {
// The function behind "note" holds a reference to this vector, so it lives at namespace scope and
// outlasts the rigs that register the command.
std::vector<std::string> gNotes;

// The interface on tests/fixtures/ui/controls with two providers: ten
// items (the fourth disabled, with a tool-tip) and command values.
struct ControlsRig {
    ControlsRig()
        : timer(new StepTimer()),
          env(SystemsSetup{.base = fixturePath("ui/controls"),
                           .timer = timer,
                           .graphics = new HeadlessGraphicsSystem(),
                           .input = new HeadlessInputSystem(),
                           .console = true,
                           .registerCommands = true,
                           .colors = true,
                           .database = true,
                           .loadDatabase = true,
                           .rows = {"timer", "graphics", "ui", "input", "gameData"}}) {
        // The command and the list providers are registered before initialize, because the tests
        // find the lists filled as soon as the rig exists.
        registerNoteCommand(gNotes);
        gCommandSystem->registerListProvider("getTenItems", [](std::vector<ListEntry>& list) {
            for (int i = 0; i < 10; ++i) {
                // The text comes first, the value fourth and the enabled mark last, so item 3
                // shows Item3, holds v3 and is disabled.
                ListEntry entry{"Item" + std::to_string(i), "", "", "v" + std::to_string(i), i != 3};
                if (i == 3) entry.toolTip = "tip3", entry.toolTipExtra = "extra3";
                list.push_back(entry);
            }
        });
        gCommandSystem->registerListProvider("getCommands", [](std::vector<ListEntry>& list) {
            list.push_back({"Run", "", "", "note ran", true});
            // Two commands in one value, split by a line break: the value that the Runner list
            // must refuse.
            list.push_back({"Two", "", "", "note a\nnote b", true});
        });
        timer->updateRunClock(timer->now);
        // The cursor starts far off the menu, so that no widget counts as hovered before a test
        // moves it.
        gInputSystem->cursorX = -1000;
        gInputSystem->cursorY = -1000;
        gUISystem->initialize();
    }
    ~ControlsRig() { gNotes.clear(); }

    template <class T>
    T* widget(const std::string& name) const {
        // Null stands both for a name that is not found and for a widget of another class, so a
        // lookup checks the class along with the name.
        return dynamic_cast<T*>(gUISystem->findWidget("Main::" + name));
    }
    // This moves the polled cursor alone. A click carries its own coordinates, so a test that
    // presses and then drags has to give both.
    void mouseAt(int x, int y) const {
        gInputSystem->cursorX = x;
        gInputSystem->cursorY = y;
    }
    std::string var(const std::string& name) const { return gUserVarSystem->textByName(name); }
    // The time and the run clock move together, so the span between two clicks is what the test
    // asks for.
    void later(uint32_t ms) const {
        timer->now += ms;
        timer->updateRunClock(timer->now);
    }

    // The timer has to stay declared before env: members are built in this order, and env's setup
    // is handed this pointer.
    StepTimer* timer;
    SystemsEnvironment env;
};
}  // namespace

TEST(UIControlsTest, TheMenuFileMakesEachControlsClassAndClonesFollowTheKeptTypes) {
    ControlsRig rig;
    ASSERT_NE(rig.widget<UIButton>("Go"), nullptr);
    ASSERT_NE(rig.widget<UICheckBox>("Check"), nullptr);
    ASSERT_NE(rig.widget<UISlider>("Reverse"), nullptr);
    ASSERT_NE(rig.widget<UIList>("Items"), nullptr);
    ASSERT_NE(rig.widget<UIListButton>("Send"), nullptr);
    // The log is checked as well, because a key the loader does not know is reported there while
    // the widget is still made.
    EXPECT_EQ(countOccurrences(rig.env.log(), "is drawn as a plain widget"), 0);
    EXPECT_EQ(countOccurrences(rig.env.log(), "Unknown widget parm"), 0) << rig.env.log();
    // The list's bar is a widget of the menu, beside the list and over it.
    UIScrollBar* bar = rig.widget<UIList>("Items")->scrollBar;
    ASSERT_NE(bar, nullptr);
    const std::vector<UIWidget*>& widgets = gUISystem->findMenu("Main")->widgets;
    EXPECT_NE(std::find(widgets.begin(), widgets.end(), bar), widgets.end());
    // The bar spans x 284 to 300. The later tests rely on this: x 290 is on the bar, x 250 is not.
    EXPECT_EQ(bar->position.x, 284.0f);
    EXPECT_EQ(bar->size.x, 16.0f);
    EXPECT_EQ(bar->parentWidget, rig.widget<UIList>("Items"));

    // A button's copy is a plain widget; the other classes keep theirs, and
    // an owned bar is made again by its owner's copy instead of copied.
    std::unique_ptr<UIWidget> plain(gUISystem->cloneWidget(rig.widget<UIButton>("Go")));
    EXPECT_EQ(dynamic_cast<UIButton*>(plain.get()), nullptr);
    EXPECT_EQ(plain->text, "Go");
    // The test owns what cloneWidget returns, hence the unique_ptr.
    std::unique_ptr<UIWidget> list(gUISystem->cloneWidget(rig.widget<UIList>("Items")));
    ASSERT_NE(dynamic_cast<UIList*>(list.get()), nullptr);
    // The copy must not point at the first list's bar, so it has none right after cloning.
    EXPECT_EQ(dynamic_cast<UIList*>(list.get())->scrollBar, nullptr);
    EXPECT_EQ(gUISystem->cloneWidget(bar), nullptr);
    std::unique_ptr<UIWidget> slider(gUISystem->cloneWidget(rig.widget<UISlider>("Reverse")));
    EXPECT_EQ(dynamic_cast<UISlider*>(slider.get())->minValue, 10.0f);
}

TEST(UIControlsTest, AButtonActsOnlyWhenPressedAndReleasedOverIt) {
    ControlsRig rig;
    struct Case {
        int button;
        int pressX, pressY, releaseX, releaseY;
        std::vector<std::string> notes;
    };
    // Go covers 10,10 and 20,15 but not 150,150. It runs its command when both the press and the
    // release lie on it and the button is 0.
    const Case cases[] = {
        {0, 10, 10, 20, 15, {"go"}},
        {0, 10, 10, 150, 150, {}},  // moved out before the release
        {0, 150, 150, 10, 10, {}},  // pressed outside
        {1, 10, 10, 10, 10, {}},    // no right clicks on buttons
    };
    UIButton* go = rig.widget<UIButton>("Go");
    for (const Case& c : cases) {
        gNotes.clear();
        rig.mouseAt(c.pressX, c.pressY);
        gUISystem->update(0.01f);
        gUISystem->mouseButtonInput(c.button, true, c.pressX, c.pressY);
        EXPECT_TRUE(gNotes.empty()) << "nothing on the press";
        // The first two cases press button 0 on Go itself; x below 60 tells them from the press at
        // 150.
        if (c.button == 0 && c.pressX < 60) {
            EXPECT_TRUE(go->mouseRepeating);
            EXPECT_EQ(go->currentLook(), UIButton::Down);
        }
        rig.mouseAt(c.releaseX, c.releaseY);
        gUISystem->mouseButtonInput(c.button, false, c.releaseX, c.releaseY);
        EXPECT_EQ(gNotes, c.notes) << c.pressX << "," << c.pressY << " to " << c.releaseX << "," << c.releaseY;
        // Whatever the outcome, the release has to free the mouse, or the hold would carry over
        // into the next case.
        EXPECT_FALSE(go->mouseRepeating);
        EXPECT_EQ(gUISystem->repeatWidget, nullptr);
    }
    rig.mouseAt(10, 10);
    gUISystem->update(0.01f);
    EXPECT_EQ(go->currentLook(), UIButton::Highlighted);

    // A button hidden while pressed lets go of the mouse.
    gUISystem->mouseButtonInput(0, true, 10, 10);
    go->visible = false;
    // The release goes straight to the button to test its own handling: it refuses the click, yet
    // still has to drop the hold.
    EXPECT_FALSE(go->mouseButton(0, false, 10, 10));
    EXPECT_FALSE(go->mouseRepeating);
    EXPECT_EQ(gUISystem->repeatWidget, nullptr);
}

TEST(UIControlsTest, DisabledButtonsAreGreyAndSilentAndCanClickMakesOneClickableAgain) {
    ControlsRig rig;
    // Colour 4 is also the one that disabled list rows get through colorCode(4).
    const Color grey = gColorSystem->getColor(4);
    for (const char* name : {"Grey", "Off"}) {
        UIButton* button = rig.widget<UIButton>(name);
        EXPECT_FLOAT_EQ(button->buttonColor[0], grey.red) << name;
        EXPECT_FLOAT_EQ(button->buttonColor[2], grey.blue) << name;
        EXPECT_FALSE(button->hoverSoundHandle.isSet()) << name;
    }
    const Color blue = gColorSystem->getColor(3), violet = gColorSystem->getColor(19);
    EXPECT_FLOAT_EQ(rig.widget<UIButton>("Go")->buttonColor[2], blue.blue);
    EXPECT_FLOAT_EQ(rig.widget<UIButton>("Loud")->buttonColor[0], violet.red);
    gNotes.clear();
    // The two clicks land at different heights, and a single note arrives: one disabled button
    // still runs its command while staying grey, the other does nothing.
    for (int y : {40, 70}) {
        gUISystem->mouseButtonInput(0, true, 10, y);
        gUISystem->mouseButtonInput(0, false, 10, y);
    }
    EXPECT_EQ(gNotes, std::vector<std::string>{"grey"});
}

TEST(UIControlsTest, TheCheckBoxShowsAnyNonZeroAsCheckedAndFlipsTheVariable) {
    ControlsRig rig;
    UICheckBox* box = rig.widget<UICheckBox>("Check");
    // The variable starts at 2, so a box that compared with 1 would look unchecked. The flip goes
    // by checked or not: 2 becomes 0, then 1, then 0 again.
    EXPECT_EQ(rig.var("testCheck"), "2");
    EXPECT_TRUE(box->isChecked());
    const char* const after[] = {"0", "1", "0"};
    for (const char* expected : after) {
        gUISystem->mouseButtonInput(0, true, 5, 95);
        gUISystem->mouseButtonInput(0, false, 5, 95);
        EXPECT_EQ(rig.var("testCheck"), expected);
        EXPECT_EQ(box->isChecked(), std::string(expected) == "1");
    }
    // Without a variable the box ignores clicks.
    UICheckBox loose;
    // The size makes the click at 5,5 land on the box, so that the missing variable is what stops
    // it and not a miss.
    loose.size = Vec2{16.0f, 16.0f};
    loose.activate(0, true, 5, 5);
    EXPECT_FALSE(loose.isChecked());
}

TEST(UIControlsTest, AHeldArrowStepsAtThePressThenAfterAQuarterSecondThenEveryTwentieth) {
    ControlsRig rig;
    UIList* list = rig.widget<UIList>("Items");
    UIScrollBar* bar = list->scrollBar;
    ASSERT_EQ(list->items.size(), 10u);
    EXPECT_EQ(bar->visibleCount, 4);
    EXPECT_FALSE(bar->allVisible);
    // The bar is 80 high; less two arrows of 16 that leaves a track of 48, and four visible items
    // of ten take 19.2 of it.
    EXPECT_FLOAT_EQ(bar->thumbLength, 48.0f * 4.0f / 10.0f);
    rig.mouseAt(290, 70);
    ASSERT_TRUE(gUISystem->mouseButtonInput(0, true, 290, 70));  // the second arrow
    EXPECT_EQ(bar->dragPart, UIScrollBar::SecondArrow);
    // Each 0.06 s is one step of 0.05 s (the rest is not carried over).
    const std::pair<float, int> steps[] = {{0.0f, 1},  {0.24f, 1}, {0.02f, 2}, {0.03f, 2}, {0.03f, 3},
                                           {0.06f, 4}, {0.06f, 5}, {0.06f, 6}, {0.06f, 7}, {0.06f, 8},
                                           {0.06f, 9}, {0.06f, 9}, {1.0f, 9}};
    // The press itself made step 1. After 0.24 s the quarter second is not yet over, and 0.02 s
    // more brings step 2. Then 0.03 + 0.03 = 0.06 s brings step 3. At 9, the last of ten items,
    // even a whole second changes nothing.
    for (const auto& [dt, position] : steps) {
        gUISystem->update(dt);
        EXPECT_EQ(bar->scrollPosition, position) << "after " << dt;
    }
    // The position can go up to the last item, not just to the last full page, so the first row
    // may show item 9 with nothing below it.
    EXPECT_EQ(list->firstRow(), 9);
    // The release, wherever it is, ends the hold.
    gUISystem->mouseButtonInput(0, false, 600, 400);
    EXPECT_FALSE(bar->mouseRepeating);
    EXPECT_EQ(gUISystem->repeatWidget, nullptr);
}

TEST(UIControlsTest, ScrollBarPiecesStepAndDragByWholeItems) {
    ControlsRig rig;
    UIScrollBar* bar = rig.widget<UIList>("Items")->scrollBar;
    struct Case {
        int start;
        int y;
        int piece;
        int after;
    };
    // Thumb 19.2 long from 16 at position 0, at 39.04 from position 8; the
    // second arrow starts at 64.
    const Case cases[] = {
        {0, 8, UIScrollBar::FirstArrow, 0},   {3, 8, UIScrollBar::FirstArrow, 2}, {0, 50, UIScrollBar::TrackAfter, 4},
        {8, 62, UIScrollBar::TrackAfter, 9},  {0, 20, UIScrollBar::Thumb, 0},     {0, 72, UIScrollBar::SecondArrow, 1},
        {9, 72, UIScrollBar::SecondArrow, 9},
    };
    // An arrow moves one item and a track piece moves the four visible ones, both kept within 0 to
    // 9: from 8 the track would give 12, which is cut to 9. A press on the thumb moves nothing by
    // itself.
    for (const Case& c : cases) {
        bar->scrollPosition = c.start;
        // The position was written directly, so an update of no time brings the thumb to it before
        // partAt is asked. At position 8 the thumb ends at 39.04 + 19.2 = 58.24, which puts y 62
        // on the track after it.
        bar->update(0.0f);
        EXPECT_EQ(bar->partAt(290.0f, float(c.y)), c.piece) << c.y;
        bar->activate(0, true, 290, c.y);
        EXPECT_EQ(bar->scrollPosition, c.after) << c.start << " at " << c.y;
        // The release ends the hold, so the next case does not start with a pressed bar.
        bar->activate(0, false, 290, c.y);
    }
    EXPECT_EQ(bar->partAt(250.0f, 20.0f), UIScrollBar::None);
    bar->scrollPosition = 5;
    bar->update(0.0f);
    // At position 5 the thumb starts at 16 + 5 * 2.88 = 30.4, so y 20 lies before it and the press
    // goes back four items, to 1.
    EXPECT_EQ(bar->partAt(290.0f, 20.0f), UIScrollBar::TrackBefore);
    bar->activate(0, true, 290, 20);
    EXPECT_EQ(bar->scrollPosition, 1);
    bar->activate(0, false, 290, 20);

    // Dragging the thumb: 2.88 units per item (28.8 of travel for ten
    // items), the rest carried over.
    bar->scrollPosition = 0;
    bar->update(0.0f);
    rig.mouseAt(290, 20);
    gUISystem->mouseButtonInput(0, true, 290, 20);
    ASSERT_EQ(bar->dragPart, UIScrollBar::Thumb);
    // The drag counts movement, not the mouse's place. From 20 to 23 is 3 units: one item, 0.12
    // left. Six more make 6.12: two items, 0.36 left. At 200 the position stops at 9, but the rest
    // is still kept: 171.36 less 59 items is 1.44. Going back 10 then counts as 8.56, two whole
    // items, hence 7 and not 6.
    const std::pair<int, int> drags[] = {{22, 0}, {23, 1}, {29, 3}, {200, 9}, {190, 7}, {-100, 0}};
    for (const auto& [y, position] : drags) {
        rig.mouseAt(290, y);
        gUISystem->update(0.01f);
        EXPECT_EQ(bar->scrollPosition, position) << y;
    }
    gUISystem->mouseButtonInput(0, false, 290, 20);

    // The wheel over the list or its bar scrolls one item a step.
    bar->scrollPosition = 4;
    // The mouse is over the rows here, not over the bar, so the wheel has to reach the bar through
    // the list. A step of -1 moves on by one item, 1 moves back.
    rig.mouseAt(220, 30);
    EXPECT_TRUE(gUISystem->mouseWheel(-1));
    EXPECT_EQ(bar->scrollPosition, 5);
    EXPECT_TRUE(gUISystem->mouseWheel(1));
    EXPECT_EQ(bar->scrollPosition, 4);
}

TEST(UIControlsTest, ARangeChangeRecomputesTheThumbAndAnEmptyRangeDragsNowhere) {
    ControlsRig rig;
    UIScrollBar* bar = rig.widget<UIList>("Items")->scrollBar;
    bar->scrollPosition = 6;
    bar->setRange(10, 4);  // unchanged: the position stays
    EXPECT_EQ(bar->scrollPosition, 6);
    bar->setRange(0, 4);
    EXPECT_EQ(bar->scrollPosition, 0);
    EXPECT_TRUE(bar->allVisible);
    // With no items there is no distance per item, and 0 marks that; the drag of 100 below must
    // leave the position alone rather than divide by it.
    EXPECT_EQ(bar->pixelsPerItem, 0.0f);
    EXPECT_FLOAT_EQ(bar->thumbLength, 48.0f);
    // Everything fits: the bar is neither drawn nor clickable ...
    EXPECT_FALSE(bar->isVisible(false));
    // y 72 is on the second arrow, which would scroll and start a hold if the bar were shown.
    bar->activate(0, true, 290, 72);
    EXPECT_FALSE(bar->mouseRepeating);
    bar->drag(100.0f);
    EXPECT_EQ(bar->scrollPosition, 0);
    // ... until its owner moves it off the top.
    bar->setRange(3, 4);
    bar->scrollPosition = 1;
    EXPECT_TRUE(bar->isVisible(false));
    // With the reset off, a changed range keeps the position as far as it can: 1 lies past the
    // single item of the new range, so it becomes 0.
    bar->resetOnChange = false;
    bar->setRange(1, 4);
    EXPECT_EQ(bar->scrollPosition, 0);  // clamped to the last item

    // A bar made with no range yet has a thumb of the whole track.
    UIScrollBar fresh;
    fresh.size = Vec2{16.0f, 100.0f};
    // finishLoading works the track out from the size: 100 less two arrows of 16 leaves 68,
    // starting below the first arrow.
    fresh.finishLoading();
    EXPECT_FLOAT_EQ(fresh.thumbLength, 68.0f);
    EXPECT_FLOAT_EQ(fresh.trackStart, 16.0f);
}

TEST(UIControlsTest, ASliderMapsItsEndsEvenReversedAndDragsOnlyFromTheNotch) {
    ControlsRig rig;
    UISlider* slider = rig.widget<UISlider>("Reverse");
    EXPECT_EQ(rig.var("testSlide"), "5");
    EXPECT_FLOAT_EQ(slider->fraction(), 0.5f);
    // The range runs from 10 at the left to 0 at the right, so 5 is half way: the notch is 8 wide,
    // centred on 50, and starts at 46.
    EXPECT_FLOAT_EQ(slider->notchPosition().x, 46.0f);
    EXPECT_FLOAT_EQ(slider->notchPosition().y, 120.0f);
    struct Case {
        int x;
        const char* value;
    };
    // Over a track of 100 units the value is 10 - x / 10, so x 25 gives 7.5. What the slider
    // writes has six decimals; the 5 at the start is the text the variable already held.
    const Case clicks[] = {{0, "10.000000"}, {100, "0.000000"}, {25, "7.500000"}};
    for (const Case& c : clicks) {
        gUISystem->mouseButtonInput(0, true, c.x, 130);
        EXPECT_EQ(rig.var("testSlide"), c.value) << c.x;
        EXPECT_FALSE(slider->mouseRepeating) << "no drag away from the notch";
        gUISystem->mouseButtonInput(0, false, c.x, 130);
    }
    // A mouse beyond either end counts as on it: -40 is taken as 0 and 500 as 100.
    slider->setFromMouse(-40.0f);
    EXPECT_EQ(rig.var("testSlide"), "10.000000");
    slider->setFromMouse(500.0f);
    EXPECT_EQ(rig.var("testSlide"), "0.000000");
    // This brings the notch back to 25 for the drag below, as the last call left it at the right
    // end.
    slider->setFromMouse(25.0f);
    // On the notch (7.5 sits at 25, the notch from 21 to 29) a drag starts
    // and follows the mouse until the release, wherever that is.
    rig.mouseAt(24, 300);
    ASSERT_TRUE(gUISystem->mouseButtonInput(0, true, 24, 130));
    EXPECT_TRUE(slider->mouseRepeating);
    // The press at 24 is one unit off the notch's centre, yet does not write 7.6: taking hold of
    // the notch leaves the value alone.
    EXPECT_EQ(rig.var("testSlide"), "7.500000");
    // y 300 is well off the slider, but the drag follows x alone: 80 gives 10 - 8 = 2.
    rig.mouseAt(80, 300);
    gUISystem->update(0.01f);
    EXPECT_EQ(rig.var("testSlide"), "2.000000");
    ASSERT_TRUE(gUISystem->mouseButtonInput(0, false, 500, 400));
    EXPECT_FALSE(slider->mouseRepeating);
    // With the hold ended, a moved mouse and another update must leave the variable as it was.
    rig.mouseAt(0, 300);
    gUISystem->update(0.01f);
    EXPECT_EQ(rig.var("testSlide"), "2.000000");
}

TEST(UIControlsTest, ListRowsSelectionAndDoubleClickRedirect) {
    ControlsRig rig;
    UIList* list = rig.widget<UIList>("Items");
    EXPECT_EQ(list->selectedIndex, -1);
    EXPECT_EQ(rig.var("testItem"), "");  // showing writes nothing
    EXPECT_EQ(rig.var("testPicked"), "0");
    struct Case {
        int y;
        int index;
    };
    // Rows are 20 high and four are shown: y 0 to 19 is the first and 79 is still the fourth,
    // while 81 and a negative y hit none.
    const Case rows[] = {{0, 0}, {19, 0}, {20, 1}, {79, 3}, {81, -1}, {-1, -1}};
    for (const Case& c : rows) EXPECT_EQ(list->itemAt(210, c.y), c.index) << c.y;

    gNotes.clear();
    // A list chooses on the press, so the clicks here send no release.
    gUISystem->mouseButtonInput(0, true, 210, 25);
    EXPECT_EQ(list->selectedIndex, 1);
    EXPECT_EQ(rig.var("testItem"), "v1");  // the value: userVarHoldsName 0
    EXPECT_EQ(rig.var("testPicked"), "1");
    EXPECT_TRUE(gNotes.empty()) << "one click is no double click";
    // 300 ms after the first click still makes a double click, 600 ms does not. The double click
    // leaves the same note as the Go button.
    rig.later(300);
    gUISystem->mouseButtonInput(0, true, 210, 25);
    EXPECT_EQ(gNotes, std::vector<std::string>{"go"});
    rig.later(600);
    gUISystem->mouseButtonInput(0, true, 210, 25);
    EXPECT_EQ(gNotes.size(), 1u) << "too late for a double click";
    // Soon enough after the last click, but on item 0: it selects without acting, and leaves v0 as
    // the value that the Send button uses below.
    rig.later(100);
    gUISystem->mouseButtonInput(0, true, 210, 5);
    EXPECT_EQ(gNotes.size(), 1u) << "another item";

    // The list button sends its command with the chosen value as one token.
    gUISystem->mouseButtonInput(0, true, 10, 155);
    gUISystem->mouseButtonInput(0, false, 10, 155);
    EXPECT_EQ(gNotes.back(), "v0");
    EXPECT_EQ(rig.widget<UIListButton>("Lost")->list, nullptr);
    // A value with a space or a semicolon is put in quotes, so that "quit" stays part of the
    // argument and does not become a second command. A plain word is left as it is.
    EXPECT_EQ(UIListButton::commandLine("setLanguage", "a b;quit"), "setLanguage \"a b;quit\"");
    EXPECT_EQ(UIListButton::commandLine("setLanguage", "English"), "setLanguage English");

    // A refresh keeps the selection; a show clears it.
    list->refreshContents();
    EXPECT_EQ(list->selectedIndex, 0);
    list->onShow(false);
    EXPECT_EQ(list->selectedIndex, -1);
    std::string value;
    // With nothing selected the call reports false, so a caller has to check the result before
    // using the value.
    EXPECT_FALSE(list->getSelectedValue(value));
}

TEST(UIControlsTest, ADisabledItemIsGreyIgnoresClicksAndStillShowsItsToolTip) {
    ControlsRig rig;
    UIList* list = rig.widget<UIList>("Items");
    EXPECT_EQ(list->rowText(3), colorCode(4) + "Item3");
    EXPECT_EQ(list->rowText(2), "Item2");
    // y 65 is in the fourth row, which shows item 3, the disabled one.
    gUISystem->mouseButtonInput(0, true, 210, 65);
    EXPECT_EQ(list->selectedIndex, -1);
    std::string tip, extra;
    EXPECT_TRUE(list->getToolTip(210, 65, tip, extra));
    EXPECT_EQ(tip, "tip3");
    EXPECT_EQ(extra, "extra3");
    EXPECT_TRUE(list->getToolTip(210, 5, tip, extra));  // empty tips are tips too
    EXPECT_EQ(tip, "");
    EXPECT_FALSE(list->getToolTip(290, 5, tip, extra)) << "the bar's own place";
    gUISystem->mouseButtonInput(0, true, 210, 45);
    EXPECT_EQ(list->rowText(2), colorCode(1) + "^l000Item2");

    // Several chosen at once: clicks toggle.
    UIList* many = rig.widget<UIList>("Many");
    // The clicks choose item 0, choose item 1 and then drop item 0 again, which leaves v1.
    for (int y : {305, 325, 305}) gUISystem->mouseButtonInput(0, true, 210, y);
    std::vector<std::string> values;
    many->getSelectedValues(values);
    EXPECT_EQ(values, std::vector<std::string>{"v1"});
}

TEST(UIControlsTest, FileListsAreSortedWithoutTheirLastExtensionAndRowsDefaultToTen) {
    ControlsRig rig;
    std::vector<std::string> names;
    for (const UIList::Item& item : rig.widget<UIList>("Files")->items) names.push_back(item.text);
    // The order ignores letter case: by plain character codes Beta would come before alpha. One
    // extension is cut, so two.dots keeps its inner dot.
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "two.dots"}));
    UIList* flat = rig.widget<UIList>("Flat");
    EXPECT_EQ(flat->itemHeight, 10);
    EXPECT_EQ(flat->rowCount(), 10);
    // With rows of 10 units, y 215 in the second row means that the list starts at 200.
    EXPECT_EQ(flat->itemAt(410, 215), 1);
}

TEST(UIControlsTest, CommandValuesRunWithoutSelectingAndALineBreakRunsNothing) {
    ControlsRig rig;
    UIList* runner = rig.widget<UIList>("Runner");
    gNotes.clear();
    gUISystem->mouseButtonInput(0, true, 210, 205);
    EXPECT_EQ(gNotes, std::vector<std::string>{"ran"});
    // The second entry would add a and b to the notes. They stay at "ran", because the value is
    // refused as a whole, its first line included.
    gUISystem->mouseButtonInput(0, true, 210, 225);
    EXPECT_EQ(gNotes, std::vector<std::string>{"ran"});
    EXPECT_EQ(runner->selectedIndex, -1);
    EXPECT_EQ(rig.var("testRun"), "");
    EXPECT_NE(rig.env.log().find("a value holding a line break is not run"), std::string::npos);
}

TEST(UIControlsTest, ARefreshWithTheSameEntriesKeepsTheItemsAsTheyAre) {
    ControlsRig rig;
    UIList* list = rig.widget<UIList>("Items");
    // The address of the items tells a list left alone from one rebuilt with equal entries, which
    // comparing the texts could not.
    const UIList::Item* before = list->items.data();
    list->scrollBar->scrollPosition = 5;
    list->refresh();
    EXPECT_EQ(list->items.data(), before);
    EXPECT_EQ(list->scrollBar->scrollPosition, 5);
}

TEST(UIControlsTest, EachControlsClassTellsOfAKeyItDoesNotKnowAndReadsOn) {
    const char* types[] = {"Button",      "ListButton",   "CheckBox", "ScrollBar", "Slider",          "List",
                           "DropDownBox", "DropDownMenu", "Text",     "TextInput", "VirtualKeyInput", "FilePicker"};
    std::string menuText = "name Odd\n";
    // The unknown key stands between two known ones, so a reader that gave up at it would leave
    // the position unset. Type 5, List, becomes W5 with position 6 7.
    for (size_t i = 0; i < std::size(types); ++i)
        menuText += std::string(types[i]) + "\n{\n    internalName W" + std::to_string(i) +
                    "\n    zzOddKey\n    position " + std::to_string(i + 1) + " 7\n}\n";
    // The folder is declared before env, so it is destroyed after the systems that read from it.
    TempFolder base("thornvale-oddkeys-");
    // The files have to be in place before the environment is built, as headlessUiSetup asks for
    // the database to be loaded.
    ASSERT_TRUE(writeFileTree(
        base.path,
        {{"Assets/Database/database.dbl", readWholeFile(fixturePath("ui/controls/Assets/Database/database.dbl"))},
         {"Assets/Database/system.gdb", readWholeFile(fixturePath("ui/controls/Assets/Database/system.gdb"))},
         {"Assets/UI/odd.mnu", menuText}}));
    SystemsEnvironment env(headlessUiSetup(base.path));
    gUISystem->initialize();
    for (size_t i = 0; i < std::size(types); ++i) {
        const UIWidget* widget = gUISystem->findWidget("Odd::W" + std::to_string(i));
        ASSERT_NE(widget, nullptr) << types[i];
        EXPECT_FALSE(widget->isStandIn()) << types[i];
        // The key after the unknown one is still read.
        EXPECT_EQ(widget->position.x, float(i + 1)) << types[i];
        EXPECT_EQ(widget->position.y, 7.0f) << types[i];
    }
    // The count is exact, so a class that stays silent fails the test just as one that reports
    // twice.
    EXPECT_EQ(countOccurrences(env.log(), "Unknown widget parm zzOddKey\n"), int(std::size(types))) << env.log();
}
