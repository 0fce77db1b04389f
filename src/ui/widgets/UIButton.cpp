/*
 * Draws push buttons from three images and turns a press and release into a click, with a variant
 * that sends a list's selected value as a command. The press only takes hold of the mouse; the
 * release over the widget passes the click to the base class as a press. mouseRepeating links the
 * two steps and also selects the pressed images when drawing.
 */
#include "ui/widgets/UIButton.h"

#include "engine/core/ColorSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/resources/ResourceSystem.h"
#include "graphics/GraphicsSystem.h"
#include "ui/widgets/UIList.h"
#include "ui/widgets/UITextSupport.h"
#include "ui/widgets/UIWidgetHost.h"

namespace {
// Rows must keep the order of the Look enum and columns run left, middle, right: loadPieces copies
// index for index and draw picks its row by currentLook.
const char* const kPieceImages[3][3] = {
    {"Textures/UI/buttonLeft.tga", "Textures/UI/buttonMiddle.tga", "Textures/UI/buttonRight.tga"},
    {"Textures/UI/buttonLeftHighlighted.tga", "Textures/UI/buttonMiddleHighlighted.tga",
     "Textures/UI/buttonRightHighlighted.tga"},
    {"Textures/UI/buttonLeftDown.tga", "Textures/UI/buttonMiddleDown.tga", "Textures/UI/buttonRightDown.tga"},
};
}  // namespace

// ---- Button ----

UIButton::UIButton() {
    loadPieces();
    canClick = true;
    if (gUIWidgetHost) {
        gUIWidgetHost->copyDefaultHoverColor(hoverColor);
        gUIWidgetHost->copyDefaultSelectedColor(selectedColor);
    }
    hasHoverColor = true;
    uitext::requestSystemSound("SoundNameUISelect", clickSoundHandle);
    uitext::requestSystemSound("SoundNameUIHover", hoverSoundHandle);
    useTextBackdrop = true;
    textAlignment = 1;
    uitext::tableColour(3, buttonColor);
}

UIButton::~UIButton() = default;

void UIButton::loadPieces() {
    for (int32_t look = 0; look < 3; ++look)
        for (int32_t piece = 0; piece < 3; ++piece)
            uitext::requestImage(kPieceImages[look][piece], pieces[look][piece]);
}

UIWidget* UIButton::cloneSelf() const {
    // A plain button's copy is a plain widget (the classes a clone keeps).
    if (!cloneKeepsType(typeName)) return UIWidget::cloneSelf();
    UIButton* copy = new UIButton(*this);
    // The copy constructor takes the pressed state along; it is cleared so that a button cloned in
    // mid-press does not start out held.
    copy->mouseRepeating = false;
    return copy;
}

UIButton::Look UIButton::currentLook() const {
    // Hover is tested first, so a held button shows Normal while the mouse is off it and Down
    // again once the mouse returns.
    if (!gUIWidgetHost || !gUIWidgetHost->isHovered(this)) return Normal;
    return mouseRepeating ? Down : Highlighted;
}

void UIButton::draw() {
    if (!isVisible(false)) return;
    refreshText();
    const Vec2 p = getScreenPosition(false);
    const Vec2 s = getScreenSize();
    const float w = s.x, h = s.y;
    if (gGraphicsSystem) {
        const ResourceHandle* look = pieces[currentLook()];
        // Square end pieces of the button's height; the middle stretches
        // (and turns over when the button is narrower than two ends).
        gGraphicsSystem->drawImage(look[0], p.x, p.y, p.x + h, p.y + h, buttonColor, 1.0f, false, false, false);
        // With w = 100 and h = 20 the pieces span 0 to 20, 20 to 80 and 80 to 100; with w = 30 the
        // middle runs from 20 back to 10.
        gGraphicsSystem->drawImage(look[1], p.x + h, p.y, p.x + w - h, p.y + h, buttonColor, 1.0f, false, false, false);
        gGraphicsSystem->drawImage(look[2], p.x + w - h, p.y, p.x + w, p.y + h, buttonColor, 1.0f, false, false, false);
    }
    drawOwnText(p);
}

bool UIButton::mouseButton(int32_t button, bool down, int32_t x, int32_t y) {
    if (!isVisible(false)) {
        // A button hidden in mid-press drops its hold at the next mouse event and gives no click.
        releaseMouse();
        return false;
    }
    if (button != 0) return false;
    if (down) {
        if (!containsPoint(x, y)) return false;
        holdMouse();
        return true;
    }
    if (!mouseRepeating) return false;
    // Let go before the position test, so that a release outside the button also ends the press.
    releaseMouse();
    // The click happens on the release, and only over the button.
    if (!containsPoint(x, y)) return false;
    return UIWidget::mouseButton(0, true, x, y);
}

bool UIButton::readProperty(const std::string& key, TextParser& parser) {
    auto is = [&](const char* word) { return compareNoCaseC(key, word) == 0; };
    if (is("ButtonColor")) {
        const Color c = parseColor(parser.readString(false));
        buttonColor[0] = c.red, buttonColor[1] = c.green, buttonColor[2] = c.blue;
        return false;
    }
    if (is("ImportantButton")) {
        uitext::tableColour(19, buttonColor);
        return false;
    }
    if (is("DisabledButton")) {
        // ButtonColor and ImportantButton write the same colour, so the last key read wins, but
        // neither of them sets canClick back to true.
        uitext::tableColour(4, buttonColor);
        canClick = false;
        hoverSoundHandle.release();
        return false;
    }
    return UIWidget::readProperty(key, parser);
}

// ---- List button ----

UIListButton::UIListButton() = default;
UIListButton::~UIListButton() = default;

UIWidget* UIListButton::cloneSelf() const {
    UIListButton* copy = new UIListButton(*this);
    copy->mouseRepeating = false;
    return copy;
}

std::string UIListButton::commandLine(const std::string& command, const std::string& value) {
    return command + " " + quoteToken(value);
}

void UIListButton::activate(int32_t button, bool down, int32_t x, int32_t y) {
    (void)down, (void)x, (void)y;
    // The stored pointer may be stale by now, so it is only tested for null and never followed.
    if (button != 0 || !list) return;
    // Found again by name: a reload may have replaced the list's menu.
    UIList* current = gUIWidgetHost ? dynamic_cast<UIList*>(gUIWidgetHost->findWidget(listName)) : nullptr;
    std::string value;
    if (!current || !current->getSelectedValue(value)) return;
    widgetCommand(commandLine(listCommand, value));
}

bool UIListButton::readProperty(const std::string& key, TextParser& parser) {
    auto is = [&](const char* word) { return compareNoCaseC(key, word) == 0; };
    if (is("listCommand")) {
        listCommand = parser.readString(false);
        return false;
    }
    if (is("list")) {
        const std::string fullName = parser.readString(false);
        UIWidget* found = gUIWidgetHost ? gUIWidgetHost->findWidget(fullName) : nullptr;
        // The list must already be findable when this key is read. A missing widget or one of
        // another type gives null, and activate then sends nothing.
        list = dynamic_cast<UIList*>(found);
        listName = list ? fullName : std::string();
        return false;
    }
    return UIButton::readProperty(key, parser);
}
