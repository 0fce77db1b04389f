/*
 * Draws a bar with a notch and lets the mouse set a numeric user variable between two limits. The
 * variable is the only store of the value, so the notch is placed from it at every draw. A press
 * on the notch holds the mouse and update then follows the cursor; a press beside it sets the
 * value once.
 */
#include "ui/widgets/UISlider.h"

#include <algorithm>

#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/files/FilePaths.h"
#include "engine/resources/ResourceSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "ui/widgets/UITextSupport.h"

using uitext::variablesLoaded;

UISlider::UISlider() {
    uitext::requestImage("Textures/UI/slider_bar.tga", barImage);
    uitext::requestImage("Textures/UI/slider_notch.tga", notchImage);
    canClick = true;
}

UISlider::~UISlider() = default;

UIWidget* UISlider::cloneSelf() const {
    UISlider* copy = new UISlider(*this);
    copy->mouseRepeating = false;
    return copy;
}

// Equal limits would divide by zero, so they give the middle, as does a missing variable. With
// limits 0 and 10, a value of 2.5 gives 0.25.
float UISlider::fraction() const {
    if (!hasUserVar || !variablesLoaded() || minValue == maxValue) return 0.5f;
    const float value = userVarRef.isValid(false) ? userVarRef.floatValue() : 0.0f;
    return (value - minValue) / (maxValue - minValue);
}

Vec2 UISlider::notchPosition() const {
    const Vec2 p = getScreenPosition(false);
    const Vec2 s = getScreenSize();
    // The notch is centred on the fraction: a bar at x 50, 100 wide, at 0.25 with a notch 10 wide
    // gives 50 + 25 - 5 = 70.
    return Vec2{p.x + s.x * fraction() - notchWidth / 2.0f, p.y + s.y / 2.0f - notchHeight / 2.0f};
}

void UISlider::setFromMouse(float x) {
    const Vec2 p = getScreenPosition(false);
    const Vec2 s = getScreenSize();
    const float f = s.x > 0.0f ? std::clamp((x - p.x) / s.x, 0.0f, 1.0f) : 0.0f;
    if (!hasUserVar || !variablesLoaded() || !userVarRef.isValid(false)) return;
    // With limits 10 and 30, a quarter of the way stores 20 * 0.25 + 10 = 15.
    userVarRef.setText(formatString("%f", (maxValue - minValue) * f + minValue));
}

void UISlider::draw() {
    if (!isVisible(false) || !gGraphicsSystem) return;
    const Vec2 p = getScreenPosition(false);
    const Vec2 s = getScreenSize();
    const Vec2 notch = notchPosition();
    const float white[3] = {1.0f, 1.0f, 1.0f};
    gGraphicsSystem->drawImage(barImage, p.x, p.y + s.y / 2.0f - 5.0f, p.x + s.x, p.y + s.y - 5.0f, white, 1.0f, false,
                               false, false);
    gGraphicsSystem->drawImage(notchImage, notch.x, notch.y, notch.x + notchWidth, notch.y + notchHeight, white, 1.0f,
                               false, false, false);
}

bool UISlider::mouseButton(int32_t button, bool down, int32_t x, int32_t y) {
    return captureMouseButton(button, down, x, y);
}

void UISlider::activate(int32_t button, bool down, int32_t x, int32_t y) {
    (void)y;
    if (button != 0) return;
    // A release always ends a drag, even of a slider hidden meanwhile.
    if (!down) {
        releaseMouse();
        return;
    }
    if (!isVisible(false)) return;
    const float notchX = notchPosition().x;
    // Only x decides whether the notch was hit, with its right edge excluded.
    if (notchX <= float(x) && float(x) < notchX + notchWidth)
        holdMouse();
    else
        setFromMouse(float(x));
}

void UISlider::update(float seconds) {
    UIWidget::update(seconds);
    // The clamp in setFromMouse stops the value at a limit when the cursor leaves the bar.
    if (mouseRepeating && gInputSystem) setFromMouse(float(gInputSystem->cursorX));
}

bool UISlider::readProperty(const std::string& key, TextParser& parser) {
    auto is = [&](const char* word) { return compareNoCaseC(key, word) == 0; };
    if (is("minValue")) {
        minValue = parser.floatOrZero(false);
        return false;
    }
    if (is("maxValue")) {
        maxValue = parser.floatOrZero(false);
        return false;
    }
    return UIWidget::readProperty(key, parser);
}
