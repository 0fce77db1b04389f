#pragma once
// A scrolling list of text items with one selected item (or several): the
// entries of a named list provider or the file names of a folder. It makes
// its own vertical scroll bar, which belongs to its menu.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/GameClock.h"
#include "engine/core/Vector.h"
#include "engine/files/FileSystem.h"
#include "ui/widgets/UIWidget.h"

class UIScrollBar;

class UIList : public UIWidget {
public:
    struct Item {
        std::string text;
        std::string value;
        std::string toolTip;
        std::string toolTipExtra;
        bool enabled = true;
    };

    UIList();
    ~UIList() override;
    UIList(const UIList&) = default;
    UIList& operator=(const UIList&) = delete;

    void draw() override;
    void update(float seconds) override;
    void refreshContents() override;
    void setVisible(bool value) override;
    void activate(int32_t button, bool down, int32_t x, int32_t y) override;
    void onShow(bool firstTime) override;
    bool getToolTip(int32_t x, int32_t y, std::string& text, std::string& extra) override;
    void finishLoading() override;
    bool readProperty(const std::string& key, TextParser& parser) override;
    UIWidget* cloneSelf() const override;

    // Reads the items again (the provider, else the folder).
    void refresh();
    void select(int32_t index);
    // The row under a point, -1 for none.
    int32_t itemAt(int32_t x, int32_t y) const;
    bool getSelectedValue(std::string& out) const;
    void getSelectedValues(std::vector<std::string>& out) const;
    // Rows that fit the height; 0 without a usable row height.
    int32_t rowCount() const;
    // The first visible row: the scroll bar's position, 0 without one.
    int32_t firstRow() const;
    // The line drawn for item i: red and literal when chosen, grey when
    // disabled.
    std::string rowText(int32_t i) const;

    std::vector<Item> items;
    std::string directory;
    std::string extension;
    FileLocation fileLocation = Asset;
    int32_t itemHeight = 10;
    int32_t selectedIndex = -1;
    std::vector<bool> multiSelection;
    int32_t lastClickIndex = -1;
    GameClock lastClickTime;
    UserVarRef directoryVar;
    UserVarRef itemSelectedUserVar;
    std::string infoProc;
    bool refreshEachFrame = false;
    bool canSelectMultiple = false;
    bool runCommandOnSelect = false;
    UIScrollBar* scrollBar = nullptr;  // belongs to the menu
    Vec2 scrollBarOffset;
    Vec2 scrollBarSize;
    bool userVarHoldsName = true;
    std::string doubleClickRedirect;
    bool selectFirstItem = false;
    bool resetOnChange = true;
    bool resetOnShow = false;

private:
    // Rebuilding is skipped when the source gives the same entries.
    bool sameAsShown(const std::vector<Item>& fresh) const;
    bool sameEntries(const std::vector<ListEntry>& entries) const;
    std::vector<ListEntry> scratch_;
};
