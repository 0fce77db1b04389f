/*
 * Shows a variable as a box with or without a check mark and flips it on a left press. The widget
 * keeps no checked state of its own: draw reads the variable each time, so a change made elsewhere
 * shows at the next draw.
 */
#include "ui/widgets/UICheckBox.h"

#include <algorithm>

#include "engine/resources/ResourceSystem.h"
#include "graphics/GraphicsSystem.h"
#include "ui/widgets/UITextSupport.h"
#include "ui/widgets/UIWidgetHost.h"

UICheckBox::UICheckBox() {
    uitext::requestImage("Textures/UI/checkbox_uncheck.tga", boxImage);
    uitext::requestImage("Textures/UI/checkbox.tga", checkImage);
    canClick = true;
    if (gUIWidgetHost) gUIWidgetHost->copyDefaultHoverColor(hoverColor);
    hasHoverColor = true;
    uitext::requestSystemSound("SoundNameUISelect", clickSoundHandle);
}

UICheckBox::~UICheckBox() = default;

UIWidget* UICheckBox::cloneSelf() const {
    UICheckBox* copy = new UICheckBox(*this);
    copy->mouseRepeating = false;
    return copy;
}

// The validity test comes first, so an unbound variable is not read and counts as unchecked.
bool UICheckBox::isChecked() const { return userVarRef.isValid(false) && userVarRef.intValue() != 0; }

void UICheckBox::draw() {
    if (!isVisible(false)) return;
    const Vec2 p = getScreenPosition(false);
    // A widget 12 high gets a box of 12, one 30 high a box of 16; the caption starts 20 from the
    // left either way.
    const float side = std::min(getScreenSize().y, 16.0f);
    const float white[3] = {1.0f, 1.0f, 1.0f};
    if (gGraphicsSystem) {
        gGraphicsSystem->drawImage(boxImage, p.x, p.y, p.x + side, p.y + side, white, 1.0f, false, false, false);
        if (isChecked())
            gGraphicsSystem->drawImage(checkImage, p.x, p.y, p.x + side, p.y + side, white, 1.0f, false, false, false);
    }
    drawOwnText(Vec2{p.x + 20.0f, p.y});
}

void UICheckBox::activate(int32_t button, bool down, int32_t x, int32_t y) {
    (void)x, (void)y;
    if (!isVisible(false) || button != 0 || !down || !userVarRef.isValid(false)) return;
    userVarRef.setText(userVarRef.boolValue() ? "0" : "1");
}
