// The help pop-up and the item labels: the pop-up's delay, where a box goes
// beside its anchor, the frame's pieces, the labels pushed apart, the label
// under the mouse for the cursor and the click, and the two help panes
// drawn only by their own steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/console/VirtualKeySystem.h"
#include "graphics/InputSystem.h"
#include "support/TestSupport.h"
#include "ui/HeadlessUi.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UIHelp.h"

namespace {
struct HelpRig {
    HelpRig() : env(headlessUiSetup(fixturePath("ui/help"))) {
        // Off the screen, so no widget or label is under the mouse until a test moves the cursor.
        gInputSystem->cursorX = -1000;
        gInputSystem->cursorY = -1000;
        gUISystem->initialize();
    }
    // Null when the pane is not bound or is of another class, which the first test rules out for
    // both panes.
    UIHelp* top() const { return dynamic_cast<UIHelp*>(gUISystem->helpTopWidget); }
    UIHelp* bottom() const { return dynamic_cast<UIHelp*>(gUISystem->helpBottomWidget); }
    SystemsEnvironment env;
};

// A world of labelled objects; the pick-ups it was asked for are kept.
struct LabelClient final : UIClientAccess {
    std::vector<UIWorldLabel> labels;
    std::vector<int32_t> picked;
    // The answer for a negative entity, which is how the interface asks about whatever the mouse
    // hovers over in the world.
    int32_t hoveredType = 0;
    std::vector<std::pair<int32_t, int32_t>> types;  // entity, cursor type
    bool hasHero() override { return true; }
    // Replaces whatever the list held, so labels don't pile up over repeated calls.
    void worldLabels(std::vector<UIWorldLabel>& out) override { out = labels; }
    int32_t entityCursorType(int32_t entity) override {
        if (entity < 0) return hoveredType;
        for (const auto& [e, type] : types)
            if (e == entity) return type;
        return 0;
    }
    // Returns true to say that the pick-up was taken, and records the entity for the test to
    // check.
    bool pickUpByLabel(int32_t entity) override {
        picked.push_back(entity);
        return true;
    }
};

// Installs the client for as long as the scope lives and puts null back afterwards. Declare it
// after the client, so that it ends first and no pointer to a dead client stays behind.
struct ClientScope {
    explicit ClientScope(UIClientAccess* client) { setUIClientAccess(client); }
    ~ClientScope() { setUIClientAccess(nullptr); }
};

// The value is given twice: getVar receives it with the name, and setText then sets it even if the
// variable already had another value.
void setVar(const char* name, const char* value) { gUserVarSystem->getVar(name, value, true)->setText(value); }

// The overlap rule as stated, recursively: the loop must give the same.
struct LabelRect {
    float left, top, right, bottom;
};
// Returns the top at which box r ends up. Mode 0 tries both ways and picks one; modes 1 and 2 keep
// going up or down, so a search never turns back. firstTop is the place first wanted, and the
// distances are measured from it through all the calls.
float referenceTop(const std::vector<LabelRect>& recorded, LabelRect r, int mode, float firstTop) {
    const float h = r.bottom - r.top;
    // The first box in recording order that overlaps, not the nearest one. Edges that merely touch
    // count as overlapping, hence the comparisons with equality.
    const LabelRect* q = nullptr;
    for (const LabelRect& each : recorded)
        if (each.left <= r.right && each.right >= r.left && each.top <= r.bottom && each.bottom >= r.top) {
            q = &each;
            break;
        }
    if (!q) return r.top;
    float up = 0.0f, down = 0.0f;
    if (mode != 2) {
        // Leaves a gap of 1 above the box in the way: a box 20 high in front of one at 160 goes to
        // 139 and ends at 159.
        up = q->top - h - 1.0f;
        // A place wholly above the screen is taken without looking for further overlaps, which
        // also ends the recursion upwards.
        if (!(up + h < 0.0f)) up = referenceTop(recorded, LabelRect{r.left, up, r.right, up + h}, 1, firstTop);
    }
    if (mode != 1) {
        down = q->bottom + 1.0f;
        // The search downwards ends likewise, once the top reaches the lower edge at 480.
        if (down < 480.0f) down = referenceTop(recorded, LabelRect{r.left, down, r.right, down + h}, 2, firstTop);
    }
    if (mode == 1) return up;
    if (mode == 2) return down;
    // Down wins only if it is nearer by at least 0.1 and ends above 480; everything else, ties
    // included, goes up. For a third box at 160, up leads past 139 to 118, which is 42 away, while
    // 181 is only 21 away, so it goes down.
    return std::fabs(down - firstTop) + 0.1f <= std::fabs(up - firstTop) && down + h < 480.0f ? down : up;
}
}  // namespace

TEST(UIHelpTest, HelpTypeMakesTheHelpClassAndBothPanesAreBound) {
    HelpRig rig;
    ASSERT_NE(rig.top(), nullptr);
    ASSERT_NE(rig.bottom(), nullptr);
    EXPECT_TRUE(rig.top()->showPopupHelp);
    EXPECT_FALSE(rig.top()->showItemsHelp);
    EXPECT_FALSE(rig.bottom()->showPopupHelp);
    EXPECT_TRUE(rig.bottom()->showItemsHelp);
    // The pop-up pane must not hide the world's own tool tip.
    EXPECT_FALSE(rig.top()->blocksWorldToolTip);
    EXPECT_FLOAT_EQ(rig.top()->basePosition.x, 10.0f);
    EXPECT_FLOAT_EQ(rig.top()->basePosition.y, 360.0f);
    // A clone stays a help widget.
    std::unique_ptr<UIWidget> copy(gUISystem->cloneWidget(rig.top()));
    EXPECT_NE(dynamic_cast<UIHelp*>(copy.get()), nullptr);
}

TEST(UIHelpTest, PlacementBesideTheAnchor) {
    HelpRig rig;
    UIHelp& help = *rig.top();
    struct Case {
        const char* name;
        Vec2 anchor, anchorSize, text;
        bool keepOnScreen;
        Vec2 expected;  // the text origin
    };
    // margin 5, anchorGap 20, sideGap 24; outer box = text + 10.
    const Case cases[] = {
        {"room above: above, centred", {300, 200}, {40, 40}, {100, 20}, true, {270, 155}},
        {"anchor at the top: below", {300, 10}, {40, 40}, {100, 20}, true, {270, 75}},
        {"top without keeping on screen stays above", {300, 10}, {40, 40}, {100, 20}, false, {270, -35}},
        {"full height: beside on the left", {300, 0}, {40, 480}, {100, 20}, true, {171, 230}},
        {"full height at the left edge: on the right", {10, 0}, {40, 480}, {100, 20}, true, {79, 230}},
        {"full screen: centred", {0, 0}, {640, 480}, {100, 20}, true, {270, 230}},
        {"near the right edge: kept in", {600, 200}, {40, 40}, {100, 20}, true, {530, 155}},
        {"near the left edge: kept in", {0, 200}, {10, 40}, {100, 20}, true, {10, 155}},
        {"no anchor: base position", {0, 0}, {0, 0}, {100, 20}, true, {10, 360}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fourth argument is false, so the box is not recorded as a label and no case can push
        // the next one aside.
        help.placeBox(c.anchor, c.anchorSize, c.text, false, c.keepOnScreen);
        EXPECT_FLOAT_EQ(help.position.x, c.expected.x);
        EXPECT_FLOAT_EQ(help.position.y, c.expected.y);
        EXPECT_FLOAT_EQ(help.size.x, c.text.x);
        EXPECT_FLOAT_EQ(help.size.y, c.text.y);
    }
    // Without an anchor a box too wide for its base place is kept in.
    help.basePosition = Vec2{600, 10};
    help.placeBox({0, 0}, {0, 0}, {100, 20}, false, true);
    // The outer right edge is then 525 + 100 + 5 = 630, which is 5 further in than for the
    // anchored box kept at 530.
    EXPECT_FLOAT_EQ(help.position.x, 525.0f);
    // None of the placements above was a label, so nothing may have been recorded.
    EXPECT_TRUE(help.labelTopLeft.empty());
}

TEST(UIHelpTest, SmallTextsGetEdgesButNoCorners) {
    struct Case {
        Vec2 text;
        size_t pieces;
    };
    // Corners need more than 8 in both directions: 9 x 8 and 8 x 9 get the background and four
    // edges, 9 x 9 gets the four corners as well.
    const Case cases[] = {{{9, 8}, 5}, {{8, 9}, 5}, {{8, 8}, 5}, {{9, 9}, 9}, {{0, 0}, 5}, {{120, 30}, 9}};
    // Reused for all the cases: boxPieces replaces the contents, or the counts below would grow.
    std::vector<UIHelp::BoxPiece> pieces;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text.x << " x " << c.text.y);
        UIHelp::boxPieces({100, 50}, c.text, {5, 5}, pieces);
        ASSERT_EQ(pieces.size(), c.pieces);
        // Background over the whole box, then the edges 7 thick.
        EXPECT_EQ(pieces[0].image, -1);
        EXPECT_FLOAT_EQ(pieces[0].from.x, 95.0f);
        EXPECT_FLOAT_EQ(pieces[0].to.x, 105.0f + c.text.x);
        EXPECT_EQ(pieces[1].image, UIHelp::Top);
        EXPECT_FLOAT_EQ(pieces[1].to.y - pieces[1].from.y, 7.0f);
        EXPECT_EQ(pieces[2].image, UIHelp::Bottom);
        EXPECT_FLOAT_EQ(pieces[2].to.y, 55.0f + c.text.y);
        EXPECT_EQ(pieces[3].image, UIHelp::Left);
        EXPECT_FLOAT_EQ(pieces[3].to.x - pieces[3].from.x, 7.0f);
        EXPECT_EQ(pieces[4].image, UIHelp::Right);
        EXPECT_FLOAT_EQ(pieces[4].to.x, 105.0f + c.text.x);
    }
    UIHelp::boxPieces({100, 50}, {20, 20}, {5, 5}, pieces);
    const int32_t corners[] = {UIHelp::UpperLeft, UIHelp::UpperRight, UIHelp::LowerLeft, UIHelp::LowerRight};
    // The corners follow the first five pieces in this fixed order, each 8 wide and 7 high.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pieces[5 + i].image, corners[i]);
        EXPECT_FLOAT_EQ(pieces[5 + i].to.x - pieces[5 + i].from.x, 8.0f);
        EXPECT_FLOAT_EQ(pieces[5 + i].to.y - pieces[5 + i].from.y, 7.0f);
    }
    EXPECT_FLOAT_EQ(pieces[8].to.x, 125.0f);  // lower right at the outer corner
    EXPECT_FLOAT_EQ(pieces[8].to.y, 75.0f);
}

TEST(UIHelpTest, LabelsAtOnePointStackTheNearerWayTiesGoingUp) {
    HelpRig rig;
    UIHelp& help = *rig.bottom();
    // Text 40 x 10: the outer box is 50 x 20, placed 20 above the anchor.
    const Vec2 text{40, 10};
    struct Case {
        const char* name;
        std::vector<Vec2> anchors;
        std::vector<float> tops;  // the outer tops placed, in order
    };
    // Each outer top starts at the anchor's y - 40, so 200 gives 160. With the second anchor at
    // 203 the wanted top is 163: down to 181 is 18 away and up to 139 is 24, so it goes down. At
    // the bottom, 476 would be nearer but would end at 496, past 480, so the label goes up to 434.
    const Case cases[] = {
        {"same point: the second goes up (a tie)", {{300, 200}, {300, 200}}, {160, 139}},
        {"second a little lower: down is nearer", {{300, 200}, {300, 203}}, {160, 181}},
        {"second a little higher: up is nearer", {{300, 200}, {300, 197}}, {160, 139}},
        {"third at the same point: below, nearer than two up", {{300, 200}, {300, 200}, {300, 200}}, {160, 139, 181}},
        {"apart: nothing moves", {{100, 200}, {300, 200}}, {160, 160}},
        {"touching edges count", {{300, 200}, {350, 200}}, {160, 139}},
        {"at the top: up is off the screen, down is nearer", {{300, 25}, {300, 27}}, {-15, 6}},
        {"at the top, a tie: up even off the screen", {{300, 25}, {300, 25}}, {-15, -36}},
        {"at the bottom: down would leave the screen", {{300, 495}, {300, 497}}, {455, 434}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Recorded labels stay until they are cleared, and those of the last case would push the
        // first ones of this case.
        help.clearLabels();
        for (size_t i = 0; i < c.anchors.size(); ++i) {
            help.placeBox(c.anchors[i], {32, 32}, text, true, false);
            // The position is the text's origin, so taking off the margin of 5 gives the outer
            // top.
            EXPECT_FLOAT_EQ(help.position.y - 5.0f, c.tops[i]) << "label " << i;
        }
        ASSERT_EQ(help.labelTopLeft.size(), c.anchors.size());
    }
}

TEST(UIHelpTest, CrowdedLabelsGiveTheStatedRuleWithoutDeepCalls) {
    HelpRig rig;
    UIHelp& help = *rig.bottom();
    // Points on a coarse grid, so labels collide often; one text size each.
    struct Case {
        int count;
        uint32_t seed;
        float spread;
    };
    // The smaller the spread, the worse the crowding: a spread of 30 on a grid of 10 leaves 9
    // points for 300 labels.
    const Case cases[] = {{40, 1, 200}, {120, 7, 80}, {300, 11, 30}, {200, 23, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " labels, seed " << c.seed);
        help.clearLabels();
        std::vector<LabelRect> recorded;
        uint32_t state = c.seed;
        // A small generator with fixed seeds, so a failure comes back the same on every run. The
        // unsigned arithmetic wraps by definition, and the result runs from 0 to 0.999.
        auto next = [&] {
            state = state * 1664525u + 1013904223u;
            return float((state >> 8) % 1000u) / 1000.0f;
        };
        for (int i = 0; i < c.count; ++i) {
            // Values inside braces are evaluated from left to right, so x always takes the first
            // number and y the second. Plain function arguments would not promise that order.
            const Vec2 anchor{300.0f + std::floor(next() * c.spread / 10.0f) * 10.0f,
                              100.0f + std::floor(next() * c.spread / 10.0f) * 10.0f};
            const Vec2 text{30.0f + std::floor(next() * 4.0f) * 10.0f, 10.0f + std::floor(next() * 2.0f) * 6.0f};
            // The place wanted before any pushing: centred over an anchor 32 wide and 20 above it,
            // with the outer box 10 larger than the text each way.
            const float x = anchor.x + 16.0f - (text.x + 10.0f) / 2.0f, y = anchor.y - 20.0f - (text.y + 10.0f);
            const LabelRect r{x, y, x + text.x + 10.0f, y + text.y + 10.0f};
            const float expected = referenceTop(recorded, r, 0, r.top);
            help.placeBox(anchor, {32, 32}, text, true, false);
            // Fatal, because one wrong label would push all the later ones away from the reference
            // too.
            ASSERT_FLOAT_EQ(help.position.y - 5.0f, expected) << "label " << i;
            // Records where the label ended up and not where it wanted to be, since the next label
            // has to avoid the final boxes.
            recorded.push_back(LabelRect{x, expected, r.right, expected + text.y + 10.0f});
        }
    }
    // 1,500 labels at one point: each goes past all the others.
    help.clearLabels();
    for (int i = 0; i < 1500; ++i) help.placeBox({300, 200}, {32, 32}, {40, 10}, true, false);
    EXPECT_EQ(help.labelTopLeft.size(), 1500u);
    // Once the room below is used up, each label goes up until it is wholly off the screen: 160 -
    // 9 x 21 = -29, so its lower edge is at -9.
    EXPECT_LT(help.labelTopLeft.back().y + 20.0f, 0.0f);
}

TEST(UIHelpTest, ChangingTipIsNeverDrawnWhileDelayed) {
    HelpRig rig;
    UIHelp& help = *rig.top();
    gUISystem->setMenuVisible("Tips", true);
    UIWidget* tipped = gUISystem->findWidget("Tips::Tipped");
    ASSERT_NE(tipped, nullptr);
    gInputSystem->cursorX = 120;
    gInputSystem->cursorY = 120;
    setVar("ui_toolTipDelay", "0.5");
    // The help widget's text is the last text it drew.
    for (int frame = 0; frame < 40; ++frame) {
        tipped->highlightText = "tip " + std::to_string(frame);
        // The widget keeps the text it last drew, so it is emptied before each frame to show
        // whether that frame drew anything.
        help.text.clear();
        gUISystem->drawHelpTop(0.1f);
        EXPECT_EQ(help.text, "") << "frame " << frame;
    }
    // A steady text shows once its delay ran out, and then stays.
    std::vector<std::string> drawn;
    for (int frame = 0; frame < 8; ++frame) {
        help.text.clear();
        gUISystem->drawHelpTop(0.1f);
        drawn.push_back(help.text);
    }
    // The text stays "tip 39" from the loop above: five blank frames of 0.1 use up the delay of
    // 0.5, and the sixth draws it.
    const std::vector<std::string> expected = {"", "", "", "", "", "tip 39", "tip 39", "tip 39"};
    EXPECT_EQ(drawn, expected);
    // Placed by its anchor, the widget (100, 100, 50 x 50): room above.
    EXPECT_FLOAT_EQ(help.position.y + help.size.y + 5.0f + 20.0f, 100.0f);
    // Without a delay variable's value the tip shows at once.
    setVar("ui_toolTipDelay", "0");
    tipped->highlightText = "now";
    help.text.clear();
    gUISystem->drawHelpTop(0.1f);
    EXPECT_EQ(help.text, "now");
}

TEST(UIHelpTest, HelpPanesAreDrawnOnlyByTheirOwnSteps) {
    HelpRig rig;
    UIMenu* top = gUISystem->findMenu("HelpTop");
    UIMenu* bottom = gUISystem->findMenu("HelpBottom");
    ASSERT_TRUE(top && bottom);
    // Showing the default menus and drawing both panes must leave neither menu marked visible.
    gUISystem->showDefaultMenus();
    gUISystem->drawHelpTop(0.0f);
    gUISystem->drawHelpBottom(0.0f);
    EXPECT_FALSE(top->visible);
    EXPECT_FALSE(bottom->visible);
    std::vector<UIMenu*> order;
    // If a pane were in the normal order, it would be drawn there as well as in its own step.
    gUISystem->buildMenuOrder(false, order);
    EXPECT_EQ(std::count(order.begin(), order.end(), top), 0);
    EXPECT_EQ(std::count(order.begin(), order.end(), bottom), 0);
}

TEST(UIHelpTest, ShowItemsKeysAndToggle) {
    HelpRig rig;
    UIHelp& bottom = *rig.bottom();
    UIHelp& top = *rig.top();
    // The keyboard key behind the first show-items name.
    int32_t key = UIWidget::keyCodeFromName("VirtualShowItems1");
    // Codes from 256 up stand for virtual keys. They are turned into the bound key here, because
    // the key arrays are indexed with keyboard codes.
    if (key >= 256 && gVirtualKeySystem) key = gVirtualKeySystem->getBoundKeyCode(key);
    // Both bounds are checked before the code is used as an index below.
    ASSERT_GE(key, 0);
    ASSERT_LT(key, 256);
    struct Case {
        const char* name;
        bool toggle, held, pressed;
        bool shownBottom;
    };
    // Without the toggle only the held key counts, so the second case shows nothing even though
    // showItemsToggled is true. With the toggle the flag decides, and a press flips it.
    const Case cases[] = {
        {"held key shows", false, true, false, true},
        {"no key, no labels", false, false, false, false},
        {"toggle on: shown from the start", true, false, false, true},
        {"toggle: a press flips it off", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A flip outlasts the update that made it, so the flag is set again for every case.
        bottom.showItemsToggled = true;
        setVar("ui_useShowItemsToggle", c.toggle ? "1" : "0");
        gInputSystem->keysDown[key] = c.held;
        gInputSystem->keysPressed[key] = c.pressed;
        // The update reads the key state set above, and itemLabelsShown then reports the outcome.
        bottom.update(0.0f);
        EXPECT_EQ(bottom.itemLabelsShown(), c.shownBottom);
        // showItemsHelp off: the keys do nothing.
        top.update(0.0f);
        EXPECT_FALSE(top.itemLabelsShown());
    }
}

TEST(UIHelpTest, LabelUnderTheMouseChoosesTheCursorAndTakesTheClick) {
    HelpRig rig;
    LabelClient client;
    ClientScope scope(&client);
    // Two labels share one point so that one has to move. The third lies right of the 640 wide
    // screen and the last has an empty text.
    client.labels = {UIWorldLabel{7, "Sword", {300, 200}}, UIWorldLabel{9, "Shield", {300, 200}},
                     UIWorldLabel{11, "Far away", {700, 200}}, UIWorldLabel{12, "", {100, 100}}};
    // With the table of the last test, type 23 gives cursor 3, type 2 gives cursor 2, and the
    // hovered type 12 gives cursor 4, so each answer shows where it came from.
    client.types = {{7, 23}, {9, 2}};
    client.hoveredType = 12;
    UIHelp& help = *rig.bottom();
    setVar("ui_useShowItemsToggle", "1");
    ASSERT_TRUE(help.itemLabelsShown());
    EXPECT_TRUE(gUISystem->showingItems());
    EXPECT_EQ(help.labelEntityUnderMouse(), -1);
    // The one off the screen and the one without a text get no box.
    ASSERT_EQ(help.labelTopLeft.size(), 2u);
    // Copies and not references, since later queries may place the labels anew.
    const Vec2 first = help.labelTopLeft[0], second = help.labelTopLeft[1];
    // The tie goes up, so the Shield's box lies above the Sword's.
    EXPECT_LT(second.y, first.y);
    auto pointAt = [](Vec2 p) {
        gInputSystem->cursorX = int32_t(p.x) + 1;
        gInputSystem->cursorY = int32_t(p.y) + 1;
    };
    pointAt(first);
    EXPECT_EQ(help.labelEntityUnderMouse(), 7);
    EXPECT_EQ(gUISystem->chooseCursor(), 3);
    pointAt(second);
    EXPECT_EQ(help.labelEntityUnderMouse(), 9);
    EXPECT_EQ(gUISystem->chooseCursor(), 2);
    // Off every label the hovered entity decides.
    gInputSystem->cursorX = 20;
    gInputSystem->cursorY = 20;
    EXPECT_EQ(help.labelEntityUnderMouse(), -1);
    EXPECT_EQ(gUISystem->chooseCursor(), 4);
    // A left press on a label picks its entity up and is consumed.
    pointAt(second);
    // Only the left button's press is taken; another button or the release passes through and
    // picks nothing up.
    EXPECT_FALSE(help.mouseButton(1, true, gInputSystem->cursorX, gInputSystem->cursorY));
    EXPECT_FALSE(help.mouseButton(0, false, gInputSystem->cursorX, gInputSystem->cursorY));
    // Sent through gUISystem, so this also covers the way from the interface to the help pane.
    EXPECT_TRUE(gUISystem->mouseButtonInput(0, true, gInputSystem->cursorX, gInputSystem->cursorY));
    EXPECT_EQ(client.picked, std::vector<int32_t>{9});
    // Labels hidden: nothing under the mouse, the click passes.
    help.showItemsToggled = false;
    EXPECT_EQ(help.labelEntityUnderMouse(), -1);
    EXPECT_FALSE(help.mouseButton(0, true, gInputSystem->cursorX, gInputSystem->cursorY));
    // Still the single pick-up from before, so the passed click never reached the client.
    EXPECT_EQ(client.picked.size(), 1u);
}

TEST(UIHelpTest, CursorKindsOfEntityCursorTypes) {
    // The pairs sit mostly where the kind changes: 9 gives 6 but 10 gives 3, and 21, 22 and 23
    // give three different kinds. Values outside the table's range, such as -1 and 30, fall back
    // to kind 1.
    const std::pair<int32_t, int32_t> cases[] = {{0, 1},  {1, 1},  {2, 2},  {3, 1},  {4, 1},  {5, 6},  {9, 6},
                                                 {10, 3}, {11, 3}, {12, 4}, {15, 4}, {16, 1}, {17, 1}, {18, 4},
                                                 {21, 4}, {22, 6}, {23, 3}, {24, 6}, {29, 6}, {30, 1}, {-1, 1}};
    for (const auto& [type, kind] : cases) EXPECT_EQ(UISystem::cursorForEntityType(type), kind) << "type " << type;
}
