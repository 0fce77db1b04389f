/*
 * Draws the pop-up tool-tip and the labels of things in the world, and lets a click on a label
 * pick the thing up. placeBox works out where a text goes and leaves the answer in position and
 * size, from which drawPlacedBoxes draws, so they must run in that order. draw and
 * labelEntityUnderMouse share layoutLabels, so clicks are tested against places found in the same
 * way as the drawn ones. update flips the label toggle and counts down the tool-tip delay, which
 * draw restarts when the text changes. The limits assume a screen of 640 by 480.
 */
#include "ui/widgets/UIHelp.h"

#include <algorithm>
#include <cmath>

#include "engine/console/UserVarSystem.h"
#include "engine/console/VirtualKeySystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UITextSupport.h"
#include "ui/widgets/UIWidgetHost.h"

namespace {
// Clockwise from the upper left corner. The same index is used for borderImages and for the image
// of a BoxPiece, so the order must match the border constants.
const char* const kBorderFiles[UIHelp::BorderCount] = {
    "Textures/helpBorderUpperLeft.tga", "Textures/helpBorderTop.tga",        "Textures/helpBorderUpperRight.tga",
    "Textures/helpBorderRight.tga",     "Textures/helpBorderLowerRight.tga", "Textures/helpBorderBottom.tga",
    "Textures/helpBorderLowerLeft.tga", "Textures/helpBorderLeft.tga"};

constexpr float kScreenWidth = 640.0f, kScreenHeight = 480.0f;
// The pop-up keeps this far from the right and left edges.
constexpr float kRightLimit = 635.0f, kLeftLimit = 5.0f;
constexpr float kEdge = 7.0f, kCornerWidth = 8.0f;
// Must not be zero, because placeBox takes a zero anchor size to mean that there is no anchor.
const Vec2 kLabelAnchorSize{32.0f, 32.0f};
constexpr float kLabelOpacity = 0.75f;

const UserVar* userVar(const char* name) { return gUserVarSystem ? gUserVarSystem->findVar(name) : nullptr; }

// A key of the menu files' names (a virtual key through its binding) held
// now, or pressed in this frame.
bool keyState(const char* keyName, bool pressedThisFrame) {
    if (!gInputSystem) return false;
    int32_t key = UIWidget::keyCodeFromName(keyName);
    int32_t device = DeviceKeyboard;
    // Codes from 256 up are virtual keys and are replaced by the device and key bound to them;
    // lower ones are taken as keyboard keys.
    if (key >= 256) {
        if (!gVirtualKeySystem) return false;
        device = gVirtualKeySystem->getBoundDevice(key);
        key = gVirtualKeySystem->getBoundKeyCode(key);
    }
    // A negative code reads as not pressed and must not reach the button array below.
    if (key < 0) return false;
    // Mouse buttons report just their held state, so one bound to the labels can hold them up but
    // does not flip the toggle.
    if (device == DeviceMouse)
        return !pressedThisFrame && key < InputSystem::kButtonCount && gInputSystem->buttonDown[key];
    return pressedThisFrame ? gInputSystem->keyWentDown(key) : gInputSystem->isKeyDown(key);
}

bool showItemsKey(bool pressedThisFrame) {
    return keyState("VirtualShowItems1", pressedThisFrame) || keyState("VirtualShowItems2", pressedThisFrame);
}

bool useShowItemsToggle() {
    // Without the variable the labels follow the held key.
    const UserVar* toggle = userVar("ui_useShowItemsToggle");
    return toggle && toggle->boolValue();
}

void colourByName(int32_t tableIndex, float out[3]) { uitext::tableColour(tableIndex, out); }
}  // namespace

UIHelp::UIHelp() {
    blocksWorldToolTip = false;
    for (int32_t i = 0; i < BorderCount; ++i) uitext::requestImage(kBorderFiles[i], borderImages[i], 6);
}

UIHelp::~UIHelp() {
    for (ResourceHandle& image : borderImages) image.release();
}

UIWidget* UIHelp::cloneSelf() const {
    UIHelp* copy = new UIHelp(*this);
    copy->mouseRepeating = false;
    return copy;
}

bool UIHelp::readProperty(const std::string& key, TextParser& parser) {
    auto is = [&](const char* word) { return compareNoCaseC(key, word) == 0; };
    if (is("basePosition")) {
        basePosition = uitext::readPair(parser);
    } else if (is("baseSize")) {
        baseSize = uitext::readPair(parser);
    } else if (is("showPopupHelp")) {
        showPopupHelp = parser.boolOrFalse();
    } else if (is("showItemsHelp")) {
        showItemsHelp = parser.boolOrFalse();
    } else {
        return UIWidget::readProperty(key, parser);
    }
    // True only ends the block.
    return false;
}

// ---- Per frame ----

void UIHelp::update(float seconds) {
    // Asks for a press in this frame and not for the held state, or the toggle would flip again in
    // each frame while the key stays down.
    if (useShowItemsToggle() && showItemsKey(true)) showItemsToggled = !showItemsToggled;
    // Ends at or just below zero, which draw takes as ready to show.
    if (toolTipDelay > 0.0f) toolTipDelay -= seconds;
}

bool UIHelp::itemLabelsShown() {
    if (!showItemsHelp) return false;
    // In toggle mode a full-screen menu hides the labels but leaves the toggle alone, so they come
    // back when it closes. In the other mode they follow the key and no menu is asked about.
    if (useShowItemsToggle()) return !(gUIWidgetHost && gUIWidgetHost->fullScreenMenuShown()) && showItemsToggled;
    return showItemsKey(false);
}

void UIHelp::draw() {
    if (!isVisible(false)) return;
    // The labels go first, so that the pop-up is drawn over them.
    if (itemLabelsShown()) {
        layoutLabels([&](const UIWorldLabel& label) {
            drawPlacedBoxes(label.text, std::string(), kLabelOpacity, true);
            return true;
        });
    }
    if (!showPopupHelp) return;
    std::string tip, extra;
    Vec2 anchorPosition, anchorSize;
    float opacity = 1.0f;
    if (!gUIWidgetHost || !gUIWidgetHost->toolTip(tip, extra, anchorPosition, anchorSize, opacity)) {
        // The empty text also ends up in lastToolTipText, so the same tip waits its full delay
        // again when it comes back.
        tip.clear();
        extra.clear();
    }
    if (tip != lastToolTipText) {
        lastToolTipText = tip;
        const UserVar* delay = userVar("ui_toolTipDelay");
        // With a delay of 0.5 and updates of 0.25 seconds the box appears after two updates;
        // without the variable it appears at once.
        toolTipDelay = delay ? delay->floatValue : 0.0f;
    }
    if (toolTipDelay <= 0.0f) drawTextBoxes(tip, extra, anchorPosition, anchorSize, opacity, false, false, true);
}

// ---- Labels ----

void UIHelp::clearLabels() {
    // The two lists hold opposite corners of the same rectangles, so they are cleared and extended
    // together.
    labelTopLeft.clear();
    labelBottomRight.clear();
}

// Calls each right after a label has been placed, while position and size hold that label's place;
// a false answer ends the pass. A place depends on the labels before it, so the recorded
// rectangles are rebuilt from nothing on each call.
template <typename Each>
void UIHelp::layoutLabels(Each each) {
    clearLabels();
    uiClient().worldLabels(labels_);
    for (const UIWorldLabel& label : labels_) {
        const Vec2 p = label.point;
        // A label whose point is off the screen is skipped and takes up no room. Written as a
        // negated range, the test also drops a NaN.
        if (!(p.x >= 0.0f && p.x < kScreenWidth && p.y >= 0.0f && p.y < kScreenHeight) || label.text.empty()) continue;
        // Earlier labels keep their place and later ones give way. The edge limits of the pop-up
        // are not applied to labels.
        placeBox(p, kLabelAnchorSize, measure(label.text), true, false);
        if (!each(label)) return;
    }
}

int32_t UIHelp::labelEntityUnderMouse() {
    if (!itemLabelsShown()) return -1;
    // The layout pass overwrites both fields, so they are put back afterwards and a mere hit test
    // leaves the widget where it was.
    const Vec2 keptPosition = position, keptSize = size;
    int32_t found = -1;
    layoutLabels([&](const UIWorldLabel& label) {
        // The first label with the cursor in it ends the pass.
        if (!mouseWithin(getScreenPosition(false), getScreenSize())) return true;
        found = label.entity;
        return false;
    });
    position = keptPosition;
    size = keptSize;
    return found;
}

bool UIHelp::mouseWithin(Vec2 textPosition, Vec2 textSize) const {
    if (!gInputSystem) return false;
    const float x = float(gInputSystem->cursorX), y = float(gInputSystem->cursorY);
    // The margin is part of the box: a text 50 wide at x 100 with a margin of 4 is hit from 96 to
    // 154, both included.
    return x >= textPosition.x - margin.x && y >= textPosition.y - margin.y &&
           x <= textPosition.x + textSize.x + margin.x && y <= textPosition.y + textSize.y + margin.y;
}

// Looks for a free place straight above or below, keeping x. With a recorded rectangle from y 100
// to 120 and a new box 20 high at 110, up gives 79 and down 121; down is 11 away against 31 and is
// taken.
Vec2 UIHelp::avoidOverlap(Vec2 topLeft, Vec2 outerSize) const {
    const float h = outerSize.y;
    const size_t count = labelTopLeft.size();
    // The first recorded rectangle the new one touches at this top, edges
    // included; -1 for none.
    auto firstTouched = [&](float top) {
        for (size_t i = 0; i < count; ++i)
            if (labelTopLeft[i].x <= topLeft.x + outerSize.x && labelBottomRight[i].x >= topLeft.x &&
                labelTopLeft[i].y <= top + h && labelBottomRight[i].y >= top)
                return int32_t(i);
        return -1;
    };
    const int32_t first = firstTouched(topLeft.y);
    if (first < 0) return topLeft;
    // Each step clears the rectangle it met and keeps moving the same way,
    // so no rectangle is met twice: one step per recorded one at most.
    float up = labelTopLeft[size_t(first)].y - h - 1.0f;
    // The search upwards also ends once the box lies wholly above the screen.
    for (size_t step = 0; step < count && up + h >= 0.0f; ++step) {
        const int32_t met = firstTouched(up);
        if (met < 0) break;
        up = labelTopLeft[size_t(met)].y - h - 1.0f;
    }
    float down = labelBottomRight[size_t(first)].y + 1.0f;
    for (size_t step = 0; step < count && down < kScreenHeight; ++step) {
        const int32_t met = firstTouched(down);
        if (met < 0) break;
        down = labelBottomRight[size_t(met)].y + 1.0f;
    }
    // Down must be nearer by 0.1, so a tie goes up. Down is also given up when the box would reach
    // the lower edge of the screen.
    const bool downNearer = std::fabs(down - topLeft.y) + 0.1f <= std::fabs(up - topLeft.y);
    return Vec2{topLeft.x, downNearer && down + h < kScreenHeight ? down : up};
}

// ---- Boxes ----

Vec2 UIHelp::measure(const std::string& value) const {
    if (!gGraphicsSystem) return Vec2{0.0f, 0.0f};
    const TextSize t = gGraphicsSystem->measureText(value, fontHandle);
    return Vec2{t.width, t.height};
}

void UIHelp::placeBox(Vec2 anchorPosition, Vec2 anchorSize, Vec2 textSize, bool avoidOverlapping, bool keepOnScreen) {
    // Places are worked out for the outer box, margins included; with an anchor, the fields get
    // the place of the text inside it at the end.
    const Vec2 outer{textSize.x + 2.0f * margin.x, textSize.y + 2.0f * margin.y};
    // Without an anchor the box goes to basePosition and moves left if it would pass the right
    // limit: an outer width of 150 at x 600 moves to 485.
    if (anchorSize.x == 0.0f && anchorSize.y == 0.0f) {
        size = textSize;
        position = basePosition;
        if (keepOnScreen && basePosition.x + outer.x > kRightLimit) position.x = kRightLimit - outer.x;
        return;
    }
    const Vec2 a = anchorPosition, s = anchorSize;
    bool beside = false;
    // Tried above the anchor, then below it, then at mid-height beside it. With an anchor at y 20
    // and 32 high, a gap of 5 and a box 30 high, above gives -15, so the box goes to 57. Without
    // keepOnScreen it stays above.
    float y = a.y - anchorGap - outer.y;
    if (y < 0.0f && keepOnScreen) {
        y = a.y + s.y + anchorGap;
        if (!(y + outer.y < kScreenHeight)) {
            y = kScreenHeight / 2.0f - outer.y / 2.0f;
            beside = true;
        }
    }
    auto centred = [&] {
        float x = a.x + s.x / 2.0f - outer.x / 2.0f;
        if (keepOnScreen) {
            // The left limit is applied last, so a box too wide for the screen keeps its beginning
            // in view: a width of 700 gives -65 and then 5.
            if (x + outer.x > kRightLimit) x = kRightLimit - outer.x;
            if (x < kLeftLimit) x = kLeftLimit;
        }
        return x;
    };
    float x = 0.0f;
    if (!beside) {
        x = centred();
    } else {
        // Left of the anchor is tried first and then right of it; if neither fits, the box is
        // centred on the anchor after all.
        x = a.x - sideGap - outer.x;
        if (x < 0.0f) {
            x = a.x + s.x + sideGap;
            if (!(x + outer.x < kScreenWidth)) x = centred();
        }
    }
    if (avoidOverlapping) {
        const Vec2 moved = avoidOverlap(Vec2{x, y}, outer);
        x = moved.x;
        y = moved.y;
        // The outer rectangle is recorded, so that later labels keep clear of the border and not
        // just of the text.
        labelTopLeft.push_back(Vec2{x, y});
        labelBottomRight.push_back(Vec2{x + outer.x, y + outer.y});
    }
    position = Vec2{x + margin.x, y + margin.y};
    size = textSize;
}

void UIHelp::drawTextBoxes(const std::string& value, const std::string& secondText, Vec2 anchorPosition,
                           Vec2 anchorSize, float opacity, bool avoidOverlapping, bool highlightUnderMouse,
                           bool keepOnScreen) {
    // A second text without a first one is not drawn either.
    if (value.empty()) return;
    placeBox(anchorPosition, anchorSize, measure(value), avoidOverlapping, keepOnScreen);
    drawPlacedBoxes(value, secondText, opacity, highlightUnderMouse);
}

void UIHelp::drawPlacedBoxes(const std::string& value, const std::string& secondText, float opacity,
                             bool highlightUnderMouse) {
    // Boxes are drawn and tested on the screen; the widget's own fields
    // stay in its menu's space (the menu's place and the centring apart).
    const Vec2 p1 = getScreenPosition(false), s1 = getScreenSize();
    const Vec2 ownPosition = position, ownSize = size;
    // Takes a screen place back to the menu's space: with position.x at 10 and the screen x at 110
    // the shift is 100, so a box wanted at 300 is stored at 200 plus the margin.
    const Vec2 shift{p1.x - position.x, p1.y - position.y};
    float white[3];
    colourByName(0, white);
    if (!secondText.empty()) {
        const std::string second = uitext::withNewlines(secondText);
        const Vec2 t2 = measure(second);
        const Vec2 outer{t2.x + 2.0f * margin.x, t2.y + 2.0f * margin.y};
        // Starts at the outer right edge of the first box. Without room there it goes to the left
        // of that box, but no further than the left limit.
        float x = p1.x + s1.x + margin.x;
        if (x + outer.x > kRightLimit) x = p1.x - margin.x - outer.x;
        x = std::max(x, kLeftLimit);
        float y = p1.y + 32.0f;
        if (y + outer.y > kScreenHeight) y = kScreenHeight / 2.0f - outer.y / 2.0f;
        position = Vec2{x + margin.x - shift.x, y + margin.y - shift.y};
        size = t2;
        // The base class draws from the widget's own fields, so the second text borrows them for
        // one call before the first text gets them back.
        text = second;
        const float grey[3] = {0.15f, 0.15f, 0.15f};
        drawBox(getScreenPosition(false), getScreenSize(), opacity, grey, white);
        UIWidget::draw();
    }
    text = value;
    float background[3] = {0.0f, 0.0f, 0.0f};
    // Tested against the first box's saved place, as position and size may still be those of the
    // second.
    if (highlightUnderMouse && mouseWithin(p1, s1)) background[0] = background[1] = background[2] = 0.2f;
    position = ownPosition;
    size = ownSize;
    drawBox(p1, s1, opacity, background, white);
    UIWidget::draw();
}

// The image -1 marks the background. The pieces are listed in drawing order, with the corners last
// so that they cover the ends of the edges. For a text at x 100, 50 wide with a margin of 4, left
// is 96 and right is 154, and the right edge covers 147 to 154.
void UIHelp::boxPieces(Vec2 p, Vec2 s, Vec2 m, std::vector<BoxPiece>& out) {
    out.clear();
    const float left = p.x - m.x, top = p.y - m.y, right = p.x + s.x + m.x, bottom = p.y + s.y + m.y;
    out.push_back(BoxPiece{-1, {left, top}, {right, bottom}});
    out.push_back(BoxPiece{Top, {left, top}, {right, top + kEdge}});
    out.push_back(BoxPiece{Bottom, {left, bottom - kEdge}, {right, bottom}});
    out.push_back(BoxPiece{Left, {left, top}, {left + kEdge, bottom}});
    out.push_back(BoxPiece{Right, {right - kEdge, top}, {right, bottom}});
    // A box smaller than a corner image keeps only its edges.
    if (!(s.x > 8.0f && s.y > 8.0f)) return;
    out.push_back(BoxPiece{UpperLeft, {left, top}, {left + kCornerWidth, top + kEdge}});
    out.push_back(BoxPiece{UpperRight, {right - kCornerWidth, top}, {right, top + kEdge}});
    out.push_back(BoxPiece{LowerLeft, {left, bottom - kEdge}, {left + kCornerWidth, bottom}});
    out.push_back(BoxPiece{LowerRight, {right - kCornerWidth, bottom - kEdge}, {right, bottom}});
}

void UIHelp::drawBox(Vec2 textPosition, Vec2 textSize, float opacity, const float background[3],
                     const float border[3]) {
    if (!gGraphicsSystem) return;
    std::vector<BoxPiece> pieces;
    boxPieces(textPosition, textSize, margin, pieces);
    for (const BoxPiece& piece : pieces) {
        const bool back = piece.image < 0;
        // The opacity applies to the background alone; the border is drawn at full strength.
        const ResourceHandle& image = back ? gGraphicsSystem->standardHandle(1) : borderImages[piece.image];
        gGraphicsSystem->drawImage(image, piece.from.x, piece.from.y, piece.to.x, piece.to.y,
                                   back ? background : border, back ? opacity : 1.0f, false, false, false);
    }
}

// ---- Input ----

bool UIHelp::mouseButton(int32_t button, bool down, int32_t x, int32_t y) {
    (void)x, (void)y;
    if (button != 0 || !down || !isVisible(false) || !uiClient().hasHero()) return false;
    // The labels are laid out again for the current cursor. A miss returns false, and so does a
    // press while labels are not shown.
    const int32_t entity = labelEntityUnderMouse();
    if (entity < 0) return false;
    uiClient().pickUpByLabel(entity);
    return true;
}
