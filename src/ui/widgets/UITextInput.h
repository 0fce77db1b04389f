#pragma once
// A one-line edit field bound to a user variable ("TextInput"): a click
// gives it the keyboard focus, typed characters are appended, Backspace
// takes the last one away, and Tab and Enter can hand over to other widgets.
// A password field shows one "*" per character and its variable is never
// saved.
#include <cstdint>
#include <string>

#include "ui/widgets/UIWidget.h"

class UITextInput : public UIWidget {
public:
    UITextInput();
    ~UITextInput() override;
    UITextInput(const UITextInput&) = default;
    UITextInput& operator=(const UITextInput&) = default;

    void update(float seconds) override;
    bool keyInput(int32_t key, bool down) override;
    void activate(int32_t button, bool down, int32_t x, int32_t y) override;
    bool readProperty(const std::string& key, TextParser& parser) override;
    UIWidget* cloneSelf() const override;

    std::string inputText;
    bool onlyAllowNumbers = false;
    bool allowTabs = false;
    std::string enterRedirect;
    std::string tabRedirect;
    int32_t maxCharacters = -1;
    bool password = false;

private:
    // A password's variable is a secret: never written to the user's file.
    void keepVariableSecret();
};
