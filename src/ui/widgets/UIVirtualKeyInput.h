#pragma once
// The prompt of the key-configuration screen ("VirtualKeyInput"): while
// shown it takes the next key or mouse button, binds it to the virtual key
// its variable names, and hides itself by clearing its show variable.
#include <cstdint>
#include <string>

#include "ui/widgets/UIWidget.h"

class UIVirtualKeyInput : public UIWidget {
public:
    UIVirtualKeyInput();
    ~UIVirtualKeyInput() override;
    UIVirtualKeyInput(const UIVirtualKeyInput&) = default;
    UIVirtualKeyInput& operator=(const UIVirtualKeyInput&) = default;

    bool mouseButton(int32_t button, bool down, int32_t x, int32_t y) override;
    bool keyInput(int32_t key, bool down) override;
    bool hasKeyboardFocus() override { return true; }
    bool readProperty(const std::string& key, TextParser& parser) override;
    UIWidget* cloneSelf() const override;

    void showDuplicateMenu();

    UserVarRef showUserVar;
    UserVarRef virtualKeyUserVar;
    std::string duplicateMenuName;

private:
    void bindAndHide(int32_t keyCode, int32_t device);
    void hidePrompt();
};
