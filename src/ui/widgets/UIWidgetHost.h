#pragma once
// What a widget asks of the menu it sits in and of the interface that holds
// every menu. Both live a layer above the widgets; they answer through these
// two interfaces, so a widget never needs their headers.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/GameClock.h"
#include "engine/core/Vector.h"

class UIWidget;

class UIWidgetMenu {
public:
    virtual ~UIWidgetMenu() = default;
    virtual const std::string& menuName() const = 0;
    virtual Vec2 menuPosition() const = 0;
    virtual bool isShown() const = 0;
    // Inserts before the first widget whose drawOrder is not smaller.
    virtual void addWidget(UIWidget* widget) = 0;
    // Takes the widget out of the list without deleting it.
    virtual void removeWidget(UIWidget* widget) = 0;
    virtual void runCommands(const std::vector<std::string>& list) = 0;
    virtual void menuCommand(const std::string& line) = 0;
    // The shown sub-menu's number, -1 for none.
    virtual int32_t shownSubMenu() const = 0;
    // The external name of sub-menu n; empty outside the list.
    virtual std::string subMenuName(int32_t n) const = 0;
    // The menu's own size (a skill tree lays its slots out over it).
    virtual Vec2 menuSize() { return Vec2{0.0f, 0.0f}; }
};

class UIWidgetHost {
public:
    virtual ~UIWidgetHost() = default;
    // The widget is going: hover, focus, drag and mouse repeat let go of it.
    virtual void forgetWidget(const UIWidget* widget) = 0;
    virtual bool isHovered(const UIWidget* widget) const = 0;
    virtual bool hasFocus(const UIWidget* widget) const = 0;
    virtual void startMouseRepeat(UIWidget* widget, int32_t button) = 0;
    virtual void endMouseRepeat(const UIWidget* widget) = 0;
    virtual void copyDefaultHoverColor(float out[3]) const = 0;
    virtual bool useWidescreenCentering() const = 0;
    // By the full name, "Menu::Widget".
    virtual UIWidget* findWidget(const std::string& fullName) const = 0;
    // The commands of a widget outside any menu.
    virtual void runCommandList(const std::vector<std::string>& list) = 0;
    // Kept until the menus are read again.
    virtual int32_t supportedLanguageCount() = 0;
    // Kept until the user name or the save list changes.
    virtual bool haveUserAdventureSave() = 0;
    // The help pop-up shows items.
    virtual bool showingItems() = 0;
    virtual void copyDefaultSelectedColor(float out[3]) const = 0;
    // The scroll bar images of the interface settings: up, down, left and
    // right arrow, vertical track and thumb, horizontal track and thumb.
    virtual std::string scrollbarImage(int32_t which) const = 0;
    // Two readings of the running clock close enough for a double click.
    virtual bool isDoubleClick(const GameClock& previous, const GameClock& now) const = 0;
    // The interface mode: 0 normal, 1 a click spends a skill point.
    virtual int32_t interfaceMode() const { return 0; }

    // ---- Asked by the text fields, text boxes and choosers ----
    // The widget that takes the typed keys; null for none.
    virtual void giveKeyboardFocus(UIWidget* widget) = 0;
    virtual void pushMenuNamed(const std::string& menuName) = 0;
    // The running clock now, as double clicks are timed.
    virtual GameClock clickClock() const = 0;
    // "_" in the first half of every second, else empty.
    virtual std::string caret() const = 0;
    // The story file a text box of the story menu shows.
    virtual std::string storyFileName() const = 0;
    virtual float textLineSpacing() const = 0;

    // ---- Asked by the slots ----
    // The widget carried under the mouse; null for none.
    virtual UIWidget* draggedWidget() const { return nullptr; }
    virtual void setDraggedWidget(UIWidget* widget) { (void)widget; }
    // The menu of that name exists and is shown.
    virtual bool isMenuShown(const std::string& menuName) const { return (void)menuName, false; }
    // A new widget of a type of the menu files; null for an unknown type.
    virtual UIWidget* makeWidget(const std::string& typeName) { return (void)typeName, nullptr; }
    virtual void showStoryText(const std::string& fileName, const std::string& menuName) {
        (void)fileName, (void)menuName;
    }
    // The tool-tip under the mouse: text, second text, anchor rectangle and
    // background opacity; false for none.
    virtual bool toolTip(std::string& text, std::string& extra, Vec2& anchorPosition, Vec2& anchorSize,
                         float& opacity) {
        return (void)text, (void)extra, (void)anchorPosition, (void)anchorSize, (void)opacity, false;
    }
    virtual bool fullScreenMenuShown() { return false; }
    // The interface setting "ShowItemRarityOutlines".
    virtual bool rarityOutlinesShown() const { return false; }
};

// The interface while it lives; null before and after.
extern UIWidgetHost* gUIWidgetHost;
