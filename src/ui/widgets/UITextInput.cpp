/*
 * Edits a text typed at the keyboard and keeps it in step with the user variable bound to the
 * widget, if there is one. keyInput changes inputText and writes it to the variable; update reads
 * the variable back and builds the text on screen from it. Tab and Enter can hand over to other
 * widgets, found by name when the key is pressed.
 */
#include "ui/widgets/UITextInput.h"

#include <cctype>

#include "engine/console/UserVarSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "graphics/InputSystem.h"
#include "ui/widgets/UITextSupport.h"
#include "ui/widgets/UIWidgetHost.h"

namespace {
constexpr int32_t kEscape = 1;
constexpr int32_t kBackspace = 14;
constexpr int32_t kTab = 15;
constexpr int32_t kEnter = 28;
constexpr int32_t kPadEnter = 156;
}  // namespace

UITextInput::UITextInput() {
    canClick = true;
    ignoreRepeatedKeys = false;
}

UITextInput::~UITextInput() = default;

UIWidget* UITextInput::cloneSelf() const {
    auto* copy = new UITextInput(*this);
    copy->mouseRepeating = false;
    return copy;
}

void UITextInput::update(float seconds) {
    (void)seconds;
    // A bound variable overrules inputText, so an edit that is not written to it is lost at the
    // next update.
    if (hasUserVar && gUserVarSystem && gUserVarSystem->ready) inputText = getUserVarText();
    // The stars and the caret go only into the shown text: "abc" appears as "***" plus the caret,
    // while inputText stays "abc".
    std::string shown = password ? std::string(inputText.size(), '*') : inputText;
    if (gUIWidgetHost && gUIWidgetHost->hasFocus(this)) shown += gUIWidgetHost->caret();
    setText(shown);
}

void UITextInput::activate(int32_t button, bool down, int32_t x, int32_t y) {
    (void)down, (void)x, (void)y;
    if (button == 0 && gUIWidgetHost) gUIWidgetHost->giveKeyboardFocus(this);
}

bool UITextInput::keyInput(int32_t key, bool down) {
    if (!down) return true;
    const char c = gInputSystem ? gInputSystem->keyToChar(key) : 0;
    if (key == kEscape) return false;
    if (key == kBackspace) {
        if (!inputText.empty()) inputText.pop_back();
    } else if (key == kTab && !tabRedirect.empty()) {
        UIWidget* next = gUIWidgetHost ? gUIWidgetHost->findWidget(tabRedirect) : nullptr;
        if (next && gUIWidgetHost) gUIWidgetHost->giveKeyboardFocus(next);
    } else if (key == kEnter || key == kPadEnter) {
        // The variable is written before the click, so that a command of the
        // clicked widget that changes it is not undone afterwards.
        setUserVarText(inputText);
        UIWidget* target = enterRedirect.empty() || !gUIWidgetHost ? nullptr : gUIWidgetHost->findWidget(enterRedirect);
        if (target) target->click(0, true);
        return true;
    } else if (c != 0) {
        // A maxCharacters of 0 or less sets no limit; with 8, the ninth character is refused. The
        // cast is needed because isdigit is undefined for negative char values. A refused key
        // still counts as handled.
        const bool refused = (key == kTab && !allowTabs) ||
                             (onlyAllowNumbers && !std::isdigit(static_cast<unsigned char>(c))) ||
                             (maxCharacters > 0 && int64_t(inputText.size()) >= maxCharacters);
        if (refused) return true;
        inputText += c;
    }
    setUserVarText(inputText);
    return true;
}

// Can run repeatedly: once save is off, later calls print nothing. The message gives the
// variable's name, not its value.
void UITextInput::keepVariableSecret() {
    if (!password || !hasUserVar) return;
    UserVar* var = userVarRef.get();
    if (!var) return;
    var->secretByUse = true;
    if (var->save) {
        var->save = false;
        printDeveloper("User variable %s holds a secret and is not saved\n", var->name.c_str());
    }
}

bool UITextInput::readProperty(const std::string& key, TextParser& parser) {
    auto is = [&](const char* word) { return compareNoCaseC(key, word) == 0; };
    if (is("onlyAllowNumbers")) {
        onlyAllowNumbers = parser.boolOrFalse();
    } else if (is("allowTabs")) {
        allowTabs = parser.boolOrFalse();
    } else if (is("enterRedirect")) {
        enterRedirect = parser.readString(false);
    } else if (is("tabRedirect")) {
        tabRedirect = parser.readString(false);
    } else if (is("maxCharacters")) {
        maxCharacters = parser.intOrZero(false);
    } else if (is("password")) {
        password = parser.boolOrFalse();
        keepVariableSecret();
    } else {
        const bool closed = UIWidget::readProperty(key, parser);
        // The variable may be bound after the key "password".
        keepVariableSecret();
        return closed;
    }
    return false;
}
