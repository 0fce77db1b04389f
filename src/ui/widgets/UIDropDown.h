#pragma once
// The two widgets that open a list of choices under a one-line field. The
// drop-down box ("DropDownBox") edits a user variable from a list provider's
// entries; the drop-down menu ("DropDownMenu") runs the command line of the
// caption chosen. While open each holds the mouse, so the next click
// anywhere is theirs; the open state is the base field `selected`.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/console/CommandSystem.h"
#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"
#include "ui/widgets/UIWidget.h"

class UIScrollBar;

class UIDropDownBox : public UIWidget {
public:
    UIDropDownBox();
    ~UIDropDownBox() override;
    UIDropDownBox(const UIDropDownBox&) = default;
    UIDropDownBox& operator=(const UIDropDownBox&) = default;

    void draw() override;
    void update(float seconds) override;
    void refreshContents() override;
    bool mouseButton(int32_t button, bool down, int32_t x, int32_t y) override;
    void activate(int32_t button, bool down, int32_t x, int32_t y) override;
    void onShow(bool firstTime) override;
    void finishLoading() override;
    bool readProperty(const std::string& key, TextParser& parser) override;
    UIWidget* cloneSelf() const override;

    void fillChoices();
    // The text of the choice the bound variable holds; empty for none.
    std::string currentText() const;
    void choose(int32_t index);
    void close();
    // Rows shown while open, below the field.
    int32_t rowCount() const;
    // The first and last choice shown while open.
    int32_t firstShown() const;
    int32_t lastShown() const;
    // The choice under a point of the interface, -1 for none.
    int32_t choiceAt(int32_t x, int32_t y) const;

    // Arrow, closed background, open background, separator.
    ResourceHandle images[4];
    Vec2 baseSize;
    Vec2 maxSize;
    Vec2 arrowSize;
    std::string infoProc;
    std::vector<ListEntry> choices;
    UIScrollBar* scrollBar = nullptr;  // belongs to the menu
    bool refreshEachFrame = false;
    bool expanded = false;
    std::vector<std::string> selectCommands;
    ResourceHandle selectSound;
};

class UIDropDownMenu : public UIWidget {
public:
    UIDropDownMenu();
    ~UIDropDownMenu() override;
    UIDropDownMenu(const UIDropDownMenu&) = default;
    UIDropDownMenu& operator=(const UIDropDownMenu&) = default;

    void draw() override;
    bool mouseButton(int32_t button, bool down, int32_t x, int32_t y) override;
    void activate(int32_t button, bool down, int32_t x, int32_t y) override;
    bool readProperty(const std::string& key, TextParser& parser) override;
    UIWidget* cloneSelf() const override;

    void addChoice(const std::string& caption, const std::string& command);
    void runChoice(int32_t index);
    Vec2 fullSize() const;
    // The row under a height of the interface, -1 for none; x is not asked.
    int32_t choiceAt(int32_t y) const;
    void close();

    Vec2 baseSize;
    Vec2 choiceSize;
    // Caption and command line, in the order declared.
    std::vector<std::pair<std::string, std::string>> choices;
    ResourceHandle background;
    ResourceHandle selectSound;
};
