#pragma once
// One screen or panel of the interface: a named, positioned container of
// widgets read from one menu file, with the flags that place it in the
// interface's menu order and the command lists of its show and hide.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"
#include "ui/widgets/UIWidgetHost.h"

class TextParser;
class UIWidget;

class UIMenu : public UIWidgetMenu {
public:
    UIMenu() = default;
    ~UIMenu() override;
    UIMenu(const UIMenu&) = delete;
    UIMenu& operator=(const UIMenu&) = delete;

    virtual void draw();
    virtual void update(float seconds);
    virtual Vec2 getSize() { return size; }
    virtual bool keyInput(int32_t key, bool down, bool repeat);
    virtual bool mouseButton(int32_t button, bool down, int32_t x, int32_t y);
    virtual void onShow(bool firstTime) { (void)firstTime; }
    virtual void onHide() {}
    virtual bool toolTipAt(int32_t x, int32_t y, std::string& text, std::string& extra, Vec2& tipPosition,
                           Vec2& tipSize, float& backgroundAlpha);
    virtual void readProperty(const std::string& key, TextParser& parser);
    void runCommands(const std::vector<std::string>& list) override;
    void menuCommand(const std::string& line) override;
    int32_t shownSubMenu() const override { return activeSubMenu; }
    std::string subMenuName(int32_t n) const override;
    Vec2 menuSize() override { return getSize(); }
    virtual UIWidget* widgetAt(int32_t x, int32_t y, bool onlyHighlightable);
    // A picture of the shown menu (a panel's background, a button) lies
    // under the point, whether or not it takes clicks.
    bool coversPoint(int32_t x, int32_t y) const;

    bool isShown() const final;
    const std::string& menuName() const final { return name; }
    Vec2 menuPosition() const final { return position; }
    bool isShownFullScreen() const { return fullScreen && isShown(); }
    void show();
    void hide();
    void setVisible(bool value, bool keepHover = false);
    void close();
    void addSubMenu(UIMenu* menu);
    void selectSubMenu(int32_t index);
    UIMenu* getSubMenu(int32_t index) const;
    void collectSubMenuTabs();
    void refreshAll();
    void onPlayerChanged();
    void forgetObject(const void* object);
    void unselectAll();
    UIWidget* findWidget(const std::string& widgetName) const;
    void addWidget(UIWidget* widget) final;
    void removeWidget(UIWidget* widget) final;
    bool mouseWheel(int32_t step);
    bool showsModel();
    void saveUserVars();
    void applyUserVars();
    void restoreUserVars();
    void resetToDefaultUserVars();
    // Reads items to the end of the text into `menu`. Reading stops early at
    // bytes that are no menu text or at the end of the text inside a widget
    // block; with `report`, one warning then names the file (the parser's
    // source, else the menu's file) and the line.
    static void readFile(TextParser& parser, UIMenu* menu, bool report = true);
    void copyWidgetsFrom(const UIMenu* source);
    void deleteWidgets();

    std::vector<UIWidget*> widgets;
    Vec2 position;
    Vec2 size;
    std::string name;
    std::string externalName;
    bool visible = false;
    bool pushed = false;
    UIMenu* parent = nullptr;
    bool firstShown = false;
    bool fullScreen = false;
    bool alwaysOnTop = false;
    bool alwaysOnBottom = false;
    bool subMenu = false;
    std::string filePath;
    bool allowedToReload = true;
    bool inGameOnly = false;
    bool alwaysHandleInput = false;
    bool pausesGame = false;
    bool hideWhenPaused = false;
    std::vector<UIMenu*> subMenus;
    int32_t activeSubMenu = -1;
    std::vector<UIWidget*> subMenuTabs;
    std::vector<std::string> showStartCommands;
    std::vector<std::string> showEndCommands;
    std::vector<std::string> hideCommands;
    std::vector<std::string> playerChangedCommands;
    std::vector<std::string> savedVarNames;
    std::vector<std::string> savedVarValues;
    std::string music;
    ResourceHandle loopSound;
    std::string mergeWith;
    bool stopsLoadingScreen = false;
};
