#pragma once
// The push buttons of the menu files: a three-piece image stretched to the
// widget with a centred caption, acting when the left button is released
// over it; and the list button, which sends its command with the value
// chosen in a list box.
#include <cstdint>
#include <string>

#include "engine/resources/Resource.h"
#include "ui/widgets/UIWidget.h"

class UIList;

class UIButton : public UIWidget {
public:
    UIButton();
    ~UIButton() override;
    UIButton(const UIButton&) = default;
    UIButton& operator=(const UIButton&) = delete;

    void draw() override;
    bool mouseButton(int32_t button, bool down, int32_t x, int32_t y) override;
    bool readProperty(const std::string& key, TextParser& parser) override;
    UIWidget* cloneSelf() const override;

    // Left, middle and right piece of each look, in the order normal,
    // highlighted, down.
    enum Look { Normal = 0, Highlighted = 1, Down = 2 };
    ResourceHandle pieces[3][3];
    float buttonColor[3] = {0.0f, 0.0f, 1.0f};

    // The look of the moment: down while pressed under the mouse.
    Look currentLook() const;

protected:
    void loadPieces();
};

class UIListButton : public UIButton {
public:
    UIListButton();
    ~UIListButton() override;
    UIListButton(const UIListButton&) = default;

    void activate(int32_t button, bool down, int32_t x, int32_t y) override;
    bool readProperty(const std::string& key, TextParser& parser) override;
    UIWidget* cloneSelf() const override;

    // The command line sent for a chosen value: the value is one token, so a
    // value holding blanks or quotes cannot add arguments.
    static std::string commandLine(const std::string& command, const std::string& value);

    std::string listCommand;
    // The list found when the key was read; used through its name.
    UIList* list = nullptr;
    std::string listName;
};
