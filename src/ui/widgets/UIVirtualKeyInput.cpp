/*
 * Catches one key or button press for rebinding. keyInput and mouseButton pass the press to
 * bindAndHide, which binds it to the action named by the value of virtualKeyUserVar and then sets
 * the variable behind showUserVar to 0. Both variables come from readProperty; without the first a
 * press is still taken but binds nothing.
 */
#include "ui/widgets/UIVirtualKeyInput.h"

#include "engine/console/UserVarSystem.h"
#include "engine/console/VirtualKeySystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "ui/widgets/UIWidgetHost.h"

namespace {
constexpr int32_t kEscape = 1;
// The console's key: never bound, so the console always opens.
constexpr int32_t kConsoleKey = 41;

UserVarRef lookUpOrCreate(const std::string& varName) {
    if (!gUserVarSystem || varName.empty()) return UserVarRef();
    return UserVarRef(gUserVarSystem->getVar(varName, std::string()));
}
}  // namespace

UIVirtualKeyInput::UIVirtualKeyInput() { canClick = true; }

UIVirtualKeyInput::~UIVirtualKeyInput() = default;

UIWidget* UIVirtualKeyInput::cloneSelf() const {
    auto* copy = new UIVirtualKeyInput(*this);
    copy->mouseRepeating = false;
    return copy;
}

void UIVirtualKeyInput::showDuplicateMenu() {
    if (!duplicateMenuName.empty() && gUIWidgetHost) gUIWidgetHost->pushMenuNamed(duplicateMenuName);
}

void UIVirtualKeyInput::hidePrompt() {
    if (!gUserVarSystem || !gUserVarSystem->ready) return;
    if (UserVar* var = showUserVar.get()) var->setText("0");
}

void UIVirtualKeyInput::bindAndHide(int32_t keyCode, int32_t device) {
    UserVar* action = virtualKeyUserVar.get();
    if (action && gVirtualKeySystem) {
        const std::string& actionName = action->value;
        // An action name the key system does not know is skipped without the duplicate menu, since
        // a failed bind would otherwise look like a clash.
        const bool known = gVirtualKeySystem->findVirtualKey(actionName, false) >= 0;
        // False for a known action means another action holds the same key.
        if (known && !gVirtualKeySystem->bindVirtualKey(actionName, keyCode, device)) showDuplicateMenu();
    }
    // Runs on every path, so a clash or an unknown action also ends the prompt.
    hidePrompt();
}

bool UIVirtualKeyInput::keyInput(int32_t key, bool down) {
    // Releases are refused, so only the press binds. Visibility is not tested here because
    // UIWidget::handleKey does that before it calls.
    if (!down || key == kConsoleKey) return false;
    if (key == kEscape)
        hidePrompt();
    else
        bindAndHide(key, DeviceKeyboard);
    return true;
}

bool UIVirtualKeyInput::mouseButton(int32_t button, bool down, int32_t x, int32_t y) {
    (void)x, (void)y;
    // No containsPoint test: while the prompt is visible a press anywhere on the screen counts.
    if (!isVisible(false) || !down) return false;
    bindAndHide(button, DeviceMouse);
    return true;
}

bool UIVirtualKeyInput::readProperty(const std::string& key, TextParser& parser) {
    auto is = [&](const char* word) { return compareNoCaseC(key, word) == 0; };
    if (is("ShowUserVar"))
        showUserVar = lookUpOrCreate(parser.readString(false));
    else if (is("VirtualKeyUserVar"))
        virtualKeyUserVar = lookUpOrCreate(parser.readString(false));
    else if (is("DuplicateMenuName"))
        duplicateMenuName = parser.readString(false);
    else
        return UIWidget::readProperty(key, parser);
    return false;
}
