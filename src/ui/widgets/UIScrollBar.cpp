/*
 * Keeps a scroll position counted in items and moves it by arrows, track presses, thumb drags and
 * the mouse wheel. An owner attaches the bar, reports its item count through setRange() and reads
 * scrollPosition back; the bar does not notify it. A press fixes the part that was hit and takes
 * the mouse, and update() then repeats the step or drags until the release. update() also turns
 * the position into thumbStart, which draw() and partAt() read. finishLoading() must precede
 * setRange(), which needs the arrow sizes and trackStart.
 */
#include "ui/widgets/UIScrollBar.h"

#include <algorithm>

#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/files/FilePaths.h"
#include "engine/resources/ResourceSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "ui/widgets/UITextSupport.h"
#include "ui/widgets/UIWidgetHost.h"

namespace {
// In seconds: a held arrow or track steps on the press, again after 0.25, then every 0.05 at the
// fastest, as one frame makes no more than one step.
constexpr float kFirstRepeat = 0.25f;
constexpr float kOtherRepeat = 0.05f;

Vec2 mousePosition() {
    if (!gInputSystem) return Vec2{};
    return Vec2{float(gInputSystem->cursorX), float(gInputSystem->cursorY)};
}
}  // namespace

UIScrollBar::UIScrollBar() {
    loadImages();
    canClick = true;
}

UIScrollBar::~UIScrollBar() = default;

void UIScrollBar::loadImages() {
    if (!gResourceSystem || !gUIWidgetHost) return;
    for (int32_t i = 0; i < 8; ++i) {
        const std::string image = gUIWidgetHost->scrollbarImage(i);
        if (!image.empty()) uitext::requestImage(image, images[i]);
    }
}

UIWidget* UIScrollBar::cloneSelf() const {
    // The bar of a list, drop-down or text box is made again by the copy of
    // its owner.
    if (parentWidget) return nullptr;
    UIScrollBar* copy = new UIScrollBar(*this);
    copy->mouseRepeating = false;
    return copy;
}

// ---- Layout and range ----

void UIScrollBar::placeBeside(Vec2 rectSize, Vec2 rectPosition) {
    if (vertical) {
        position = Vec2{rectPosition.x + rectSize.x - 16.0f, rectPosition.y};
        size = Vec2{16.0f, rectSize.y};
    } else {
        position = Vec2{rectPosition.x, rectPosition.y + rectSize.y - 16.0f};
        size = Vec2{rectSize.x, 16.0f};
    }
}

// The owner must be in a menu already. With parentWidget set, the bar is visible only along with
// its owner, takes the wheel over the owner's area too, and is not cloned.
void UIScrollBar::attachTo(UIWidget& owner) {
    drawOrder = owner.drawOrder + 1.0f;
    hideIfNotNeeded = true;
    parentWidget = &owner;
    owner.menu->addWidget(this);
    menu = owner.menu;
    finishLoading();
}

void UIScrollBar::finishLoading() {
    // One screen position for the whole layout, so the thumb stays on the
    // track with widescreen centring too.
    const Vec2 p = getScreenPosition(false);
    const Vec2 s = getScreenSize();
    const float thickness = vertical ? s.x : s.y;
    arrowWidth = arrowHeight = thickness;
    // trackStart and trackEnd bound the leading edge of the thumb, not the track itself: that is
    // why the thumb's length is taken off the far end.
    trackStart = (vertical ? p.y : p.x) + thickness;
    trackEnd = vertical ? p.y + s.y - thickness - thumbLength : p.x + s.x - thickness - thumbLength;
    thumbStart = trackStart;
    thumbLength = trackEnd - trackStart;
}

void UIScrollBar::setRange(int32_t count, int32_t visible) {
    // Equal numbers must change nothing: UIList calls this on each refresh, and with resetOnChange
    // the position would go back to 0 every time.
    if (count == itemCount && visible == visibleCount) return;
    const Vec2 p = getScreenPosition(false);
    const Vec2 s = getScreenSize();
    const float travel = vertical ? s.y - 2.0f * arrowHeight : s.x - 2.0f * arrowWidth;
    // With a length of 132, arrows of 16, 40 items and 10 visible, travel is 100 and the thumb 25;
    // its leading edge then moves over 75, so one item is 75 / 40 = 1.875.
    thumbLength = (visible < count && count != 0) ? travel * float(visible) / float(count) : travel;
    trackEnd = vertical ? s.y + p.y - arrowHeight - thumbLength : s.x + p.x - arrowWidth - thumbLength;
    visibleCount = visible;
    itemCount = count;
    allVisible = visible >= count;
    if (resetOnChange) {
        scrollPosition = 0;
    } else {
        if (scrollPosition < 0) scrollPosition = 0;
        if (scrollPosition >= count) scrollPosition = count - 1;
    }
    // With no items a drag has nothing to move through: it leaves the
    // position alone (see drag).
    pixelsPerItem = count > 0 ? (trackEnd - trackStart) / float(count) : 0.0f;
}

void UIScrollBar::clampPosition() {
    if (scrollPosition >= itemCount) scrollPosition = itemCount - 1;
}

// 64 bits let callers add a step or a page to the position without overflow. The largest position
// is itemCount - 1, so the last item can be scrolled to the first row; with no items the result is
// -1.
void UIScrollBar::clampTo(int64_t value) {
    if (value < 0) value = 0;
    if (value >= itemCount) value = int64_t(itemCount) - 1;
    scrollPosition = int32_t(value);
}

// ---- Pieces and steps ----

int32_t UIScrollBar::partAt(float x, float y) const {
    const Vec2 p = getScreenPosition(false);
    const Vec2 s = getScreenSize();
    if (x < p.x || y < p.y || x > p.x + s.x || y > p.y + s.y) return None;
    const float c = vertical ? y : x;
    const float start = vertical ? p.y : p.x;
    const float length = vertical ? s.y : s.x;
    const float arrow = vertical ? arrowHeight : arrowWidth;
    if (start <= c && c < start + arrow) return FirstArrow;
    if (start + length - arrow <= c && c < start + length) return SecondArrow;
    if (c < thumbStart) return TrackBefore;
    if (c > thumbStart + thumbLength) return TrackAfter;
    return Thumb;
}

void UIScrollBar::step(int32_t part) {
    switch (part) {
        case FirstArrow:
            clampTo(int64_t(scrollPosition) - 1);
            break;
        case SecondArrow:
            clampTo(int64_t(scrollPosition) + 1);
            break;
        case TrackBefore:
            clampTo(int64_t(scrollPosition) - visibleCount);
            break;
        case TrackAfter:
            clampTo(int64_t(scrollPosition) + visibleCount);
            break;
        default:
            break;
    }
}

void UIScrollBar::drag(float d) {
    if (d == 0.0f || !(pixelsPerItem > 0.0f)) return;
    // At 1.875 per item a move of 5 gives n = 2. The remembered mouse position advances by 3.75,
    // and the remaining 1.25 counts towards the next frame, so slow drags are not lost.
    const int32_t n = uitext::wholePart(double(d) / double(pixelsPerItem));
    if (n == 0) return;
    clampTo(int64_t(scrollPosition) + n);
    (vertical ? lastMouseY : lastMouseX) += float(n) * pixelsPerItem;
}

// ---- Input ----

bool UIScrollBar::mouseButton(int32_t button, bool down, int32_t x, int32_t y) {
    return captureMouseButton(button, down, x, y);
}

void UIScrollBar::click(int32_t button, bool down) {
    const Vec2 m = mousePosition();
    activate(button, down, int32_t(m.x), int32_t(m.y));
}

void UIScrollBar::activate(int32_t button, bool down, int32_t x, int32_t y) {
    // A release always lets go, even of a bar hidden meanwhile: otherwise the
    // mouse would stay held by a bar no one sees.
    if (!down && button == 0 && mouseRepeating) {
        releaseMouse();
        return;
    }
    if (!isVisible(false)) return;
    if (hiddenForFit() || button != 0) return;
    if (!down || mouseRepeating) return;
    dragPart = partAt(float(x), float(y));
    // The step comes before the repeat timer starts, so a short press still moves once. On the
    // thumb it does nothing, as update() does the dragging.
    step(dragPart);
    holdMouse();
    lastMouseX = float(x);
    lastMouseY = float(y);
    repeatRunning = true;
    repeatRemaining = kFirstRepeat;
}

bool UIScrollBar::mouseWheel(int32_t stepCount) {
    if (!isVisible(false)) return false;
    const Vec2 m = mousePosition();
    const bool over = containsPoint(int32_t(m.x), int32_t(m.y)) ||
                      (parentWidget && parentWidget->containsPoint(int32_t(m.x), int32_t(m.y)));
    if (!over) return false;
    // Only the sign of stepCount matters: a positive value goes one item back, anything else one
    // forward.
    clampTo(int64_t(scrollPosition) + (stepCount > 0 ? -1 : 1));
    return true;
}

// ---- Per frame ----

void UIScrollBar::update(float seconds) {
    if (mouseRepeating) {
        const Vec2 m = mousePosition();
        if (dragPart == Thumb) {
            drag(vertical ? m.y - lastMouseY : m.x - lastMouseX);
        } else if (dragPart != None) {
            repeatRemaining -= seconds;
            if (repeatRunning && repeatRemaining <= 0.0f) {
                // dragPart stays that of the press even when the thumb passes the cursor, so
                // holding the track goes on paging up to the end.
                step(dragPart);
                repeatRemaining = kOtherRepeat;
            }
        }
    }
    thumbStart = trackStart;
    if (itemCount > 0) thumbStart += float(scrollPosition) / float(itemCount) * (trackEnd - trackStart);
}

void UIScrollBar::onShow(bool firstTime) {
    UIWidget::onShow(firstTime);
    if (resetOnShow) scrollPosition = 0;
}

bool UIScrollBar::isVisible(bool checkMenu) {
    if (!UIWidget::isVisible(checkMenu) || hiddenForFit()) return false;
    return !parentWidget || parentWidget->isVisible(checkMenu);
}

void UIScrollBar::draw() {
    if (hiddenForFit() || !isVisible(true) || !gGraphicsSystem) return;
    const Vec2 p = getScreenPosition(false);
    const Vec2 s = getScreenSize();
    const float white[3] = {1.0f, 1.0f, 1.0f};
    // Images 0 to 3 are the arrows, 4 and 5 the vertical track and thumb, 6 and 7 the horizontal
    // ones. The track is drawn before the thumb, which it would otherwise cover.
    auto image = [&](int32_t which, float x1, float y1, float x2, float y2) {
        gGraphicsSystem->drawImage(images[which], x1, y1, x2, y2, white, 1.0f, false, false, false);
    };
    if (vertical) {
        image(0, p.x, p.y, p.x + arrowWidth, p.y + arrowHeight);
        image(4, p.x, p.y + arrowHeight, p.x + s.x, p.y + arrowHeight + s.y - 2.0f * s.x);
        image(5, p.x, thumbStart, p.x + s.x, thumbStart + thumbLength);
        image(1, p.x, p.y + s.y - arrowHeight, p.x + arrowWidth, p.y + s.y);
    } else {
        image(2, p.x, p.y, p.x + arrowWidth, p.y + arrowHeight);
        image(6, p.x + arrowWidth, p.y, p.x + arrowWidth + s.x - 2.0f * s.y, p.y + s.y);
        image(7, thumbStart, p.y, thumbStart + thumbLength, p.y + s.y);
        image(3, p.x + s.x - arrowWidth, p.y, p.x + s.x, p.y + arrowHeight);
    }
}

// ---- Reading ----

bool UIScrollBar::readProperty(const std::string& key, TextParser& parser) {
    auto is = [&](const char* word) { return compareNoCaseC(key, word) == 0; };
    if (is("basicSetup")) {
        const Vec2 at = uitext::readPair(parser);
        const Vec2 extent = uitext::readPair(parser);
        // Uses vertical as it stands at this moment, so in a menu file that key has to come before
        // basicSetup to affect the placement.
        placeBeside(extent, at);
        return false;
    }
    if (is("hideIfNotNeeded")) {
        hideIfNotNeeded = parser.boolOrFalse();
        return false;
    }
    if (is("vertical")) {
        vertical = parser.boolOrFalse();
        return false;
    }
    return UIWidget::readProperty(key, parser);
}
