#pragma once
// The one owner of the interface: every menu read from the menu files, the
// stack of pushed menus, the order menus are drawn and offered input in,
// the widget under the mouse, keyboard focus, the dragged widget, mouse
// auto-repeat, the cursor and the tool-tip source.
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/core/GameClock.h"
#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"
#include "ui/core/HelpTopicList.h"
#include "ui/widgets/UIWidgetHost.h"

class UIMenu;
class UIWidget;

class UISystem final : public UIWidgetHost, public HelpTopicList {
public:
    // Fills the name tables; the widgets' host while it lives.
    UISystem();
    ~UISystem() override;
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;

    void initialize();
    void shutdown();
    void loadSettings();
    void loadMenuFiles(bool reload);
    void registerVars();
    void registerCommands();
    void registerLaterCommands();
    // A watcher of the six help-topic commands, run in place of their own
    // handling while set (tests).
    using HelpTopicHandler = void (*)(const std::string& command, const std::vector<std::string>& args);
    static HelpTopicHandler helpTopicHandler;
    // Menus read again at the start of the next update: a command run by a
    // widget or a menu must not delete what is still running it.
    void requestMenuReload() { menuReloadRequested = true; }
    // The story text a text box shows, and the menu that holds it.
    void showStoryText(const std::string& fileName, const std::string& menuName) override;
    void toggleStoryText(const std::string& fileName);
    // The save list changed: the adventure-save answer is asked anew.
    void savesChanged() { adventureSaveKnown_ = false; }
    int32_t supportedLanguageCount() override;
    bool haveUserAdventureSave() override;
    bool showingItems() override;

    // ---- Help topics ----
    void loadHelpTopics();
    int32_t isHelpTopicKnown(const std::string& topicName) const;
    std::string nextHelpTopic(int32_t topic) const;
    void addHelpTopic(int32_t topic);
    void repositionHelpTopics();
    void runHelpTopicCommand(const std::string& command, const std::vector<std::string>& args);
    // What the hero asks of the topic list.
    int32_t indexOf(const std::string& topicName) const override { return isHelpTopicKnown(topicName); }
    int32_t nextInChain(int32_t topic) const override { return isHelpTopicKnown(nextHelpTopic(topic)); }
    int32_t count() const override { return int32_t(helpTopicNames.size()); }
    std::string nameOf(int32_t topic) const override;
    std::string startTopic() const override { return startHelpTopic; }
    void addButton(int32_t topic) override { addHelpTopic(topic); }

    // ---- Per frame ----
    void update(float seconds);
    void updateAndDraw(float seconds);
    void drawDragObjectAndCursor();
    // The help menus' own drawing steps: the labels under the menus, the
    // pop-up over them.
    void drawHelpTop(float seconds);
    void drawHelpBottom(float seconds);
    bool hasFullScreenMenu() const;

    // ---- Input ----
    bool keyInput(int32_t key, bool down, bool repeat);
    bool mouseButtonInput(int32_t button, bool down, int32_t x, int32_t y);
    bool mouseWheel(int32_t step);

    // ---- Queries ----
    UIWidget* widgetUnderMouse(bool onlyHighlightable);
    bool getToolTip(std::string& text, std::string& extra, Vec2& tipPosition, Vec2& tipSize, float& backgroundAlpha);
    int32_t chooseCursor();
    // The cursor kind of an entity's cursor type.
    static int32_t cursorForEntityType(int32_t type);
    void updateCursor();
    bool isFullScreenMenuShown();
    bool isModelWidgetShown();
    std::string currentMenuMusic();
    // Two readings of the running clock less than doubleClickTime apart.
    bool isDoubleClick(const GameClock& previous, const GameClock& now) const override;
    int32_t interfaceMode() const override { return uiMode; }
    static std::string caretText();
    std::string randomTip();
    std::string nextTip();

    // ---- Menus by name ----
    UIMenu* findMenu(const std::string& menuName) const;
    UIWidget* findWidget(const std::string& fullName) const override;
    UIWidget* findWidgetIn(const std::string& menuName, const std::string& widgetName) const;
    UIMenu* findMenuByFile(const std::string& path) const;

    // ---- Showing and hiding ----
    void setMenuVisible(const std::string& menuName, bool value);
    void toggleMenu(const std::string& menuName);
    void pushMenu(UIMenu* menu);
    void popTopMenu();
    void popMenu(UIMenu* menu);
    void pushMenuByName(const std::string& menuName);
    void popMenuByName(const std::string& menuName);
    void pushPopMenu(const std::string& menuName);
    void hideAllMenus();
    void resetToMainMenu();
    void showDefaultMenus();
    // After a show or hide: the widget under the mouse again, once running.
    void menuVisibilityChanged();

    void notifyPlayerChanged();
    void forgetObject(const void* object);
    void runCommandList(const std::vector<std::string>& list) override;
    void runCommand(const std::string& line);
    void startMouseRepeat(UIWidget* widget, int32_t button) override;
    void endMouseRepeat(const UIWidget* widget) override;
    void layoutSideStack();
    bool useWidescreenCentering() const override;
    void forgetWidget(const UIWidget* widget) override;
    bool isHovered(const UIWidget* widget) const override { return hoverWidget == widget; }
    bool hasFocus(const UIWidget* widget) const override { return focusWidget == widget; }
    void copyDefaultHoverColor(float out[3]) const override;
    void copyDefaultSelectedColor(float out[3]) const override;
    std::string scrollbarImage(int32_t which) const override;
    void giveKeyboardFocus(UIWidget* widget) override;
    void pushMenuNamed(const std::string& menuName) override { pushMenuByName(menuName); }
    GameClock clickClock() const override;
    std::string caret() const override { return caretText(); }
    std::string storyFileName() const override { return storyText; }
    float textLineSpacing() const override { return spaceBetweenTextLines; }
    UIWidget* draggedWidget() const override { return dragObject; }
    void setDraggedWidget(UIWidget* widget) override { dragObject = widget; }
    bool isMenuShown(const std::string& menuName) const override;
    UIWidget* makeWidget(const std::string& typeName) override { return createWidget(typeName); }
    bool rarityOutlinesShown() const override { return showItemRarityOutlines; }
    bool toolTip(std::string& text, std::string& extra, Vec2& anchorPosition, Vec2& anchorSize,
                 float& opacity) override;
    bool fullScreenMenuShown() override { return isFullScreenMenuShown(); }
    // While a password field holds the focus, the input system keeps the
    // typed key codes out of the log; called wherever the focus changes.
    void followFocusPrivacy();

    // The order of the menus for a pass: index 0 sees input first and is
    // drawn last.
    void buildMenuOrder(bool forInput, std::vector<UIMenu*>& order);
    UIMenu* createMenu(const std::string& typeName);
    UIWidget* createWidget(const std::string& typeName);
    // The type names createWidget knows, in the factory's order.
    static std::span<const char* const> widgetTypes();
    UIWidget* cloneWidget(const UIWidget* widget);
    // References into a menu about to be deleted are dropped.
    void forgetMenu(UIMenu* menu);
    static bool menuInGame(const UIMenu* menu);
    static bool menuNotPausedAway(const UIMenu* menu);

    // ---- Accessors of the user variables ----
    bool showSimpleTips() const;
    bool showDamageNumbers() const;
    bool showXpNumbers() const;
    bool autoAttackEnabled() const;
    int32_t getMouseWheelAction() const;
    float getEventTextAlpha() const;

    std::vector<UIMenu*> menus;
    UIWidget* dragObject = nullptr;
    UIMenu* helpBottomMenu = nullptr;
    UIWidget* helpBottomWidget = nullptr;
    UIMenu* helpTopMenu = nullptr;
    UIWidget* helpTopWidget = nullptr;
    UIWidget* focusWidget = nullptr;
    std::vector<UIMenu*> sideStack;
    std::deque<UIMenu*> menuStack;
    std::deque<UIMenu*> scratchStack;
    std::vector<UIMenu*> menuOrder;
    std::vector<UIMenu*> fullScreenOrder;
    GameClock doubleClickTime = GameClock::make(0, 0.5f);
    int32_t uiMode = 0;
    std::string storyText;
    UIWidget* hoverWidget = nullptr;
    std::vector<std::string> helpTopicNames;
    std::vector<std::string> nextHelpTopics;
    std::string startHelpTopic;
    std::vector<UIMenu*> helpTopicButtons;
    ResourceHandle newHelpTopicSound;
    std::vector<std::string> tipList;
    int32_t tipIndex = -1;
    UIWidget* repeatWidget = nullptr;
    int32_t repeatButton = 0;
    float repeatTimer = 0.0f;
    int32_t repeatCount = 0;
    bool initialized = false;
    bool initializedOnce = false;
    bool menuReloadRequested = false;

    // Settings of the database entry "UISystem".
    Vec2 centerTextPosition;
    Vec2 relationChangeTextPosition;
    Vec2 eventsTextPosition;
    Vec2 fullUseSlotsOffset;
    Vec2 helpTopicBasePosition;
    float helpTopicButtonOffset = 0.0f;
    float helpTopicButtonSize = 0.0f;
    Vec2 miniMapMaskPosition;
    Vec2 miniMapMaskSize;
    float minRelationForColoring = 0.0f;
    float maxRelationForColoring = 0.0f;
    Vec2 worldMapKeyPosition;
    float worldMapKeyLineSpace = 0.0f;
    float worldMapKeyMarkerSize = 0.0f;
    float worldMapKeyTextOffset = 0.0f;
    std::string worldMapKeyFontName;
    std::string scrollbarUp, scrollbarDown, scrollbarLeft, scrollbarRight, scrollbarBar, scrollbarBackground,
        scrollbarBarHoriz, scrollbarBackgroundHoriz;
    float defaultHoverColor[3] = {0.0f, 0.0f, 0.0f};
    float defaultSelectedColor[3] = {0.0f, 0.0f, 0.0f};
    int32_t minBusyFrames = 0;
    std::vector<std::string> gameMenu;
    float mouseFirstRepeatTime = 0.0f;
    float mouseOtherRepeatTime = 0.0f;
    Vec2 relationsCenter;
    float relationsRadius = 0.0f;
    Vec2 sideStackStart;
    Vec2 sideStackSpace;
    float spaceBetweenTextLines = 0.0f;
    Vec2 relationPicturePos;
    Vec2 relationNamePos;
    bool showItemRarityOutlines = false;
    std::vector<std::string> startGameCommand;
    bool eventTextOnTopOfUI = false;
    float loadingScreenScale = 0.0f;

    // The 23 user variables.
    UserVarRef ui_inGameHealthBars, ui_playerHealthBar, ui_showPlayerNames, ui_hardwareCursor, drawUI,
        ui_showSimpleTips, ui_constrainMouse, ui_showDamageNumbers, ui_showXpNumbers, ui_hideNumbersDuringRaids,
        ui_showUseHints, ui_maxTextEventsShown, ui_autoAttack, ui_disablePartyMemberDialog, ui_canClickOnPets,
        ui_useShowItemsToggle, ui_useStayStillToggle, ui_mouseWheelAction, ui_pickupItemsOnlyByText,
        ui_centerWidescreenUI, ui_hideCrappyItems, ui_toolTipDelay, ui_eventTextAlpha;

private:
    void dispatchMouseButton(int32_t button, bool down, int32_t x, int32_t y);
    // A press that nobody took lies over a shown menu's picture.
    bool pressOverMenu(int32_t x, int32_t y);
    // The release of a left press that picked something up and was carried
    // off it: true when it ended the carry (dropped where a click would
    // have, or given back).
    bool releaseCarry(int32_t x, int32_t y);
    void followCarry(int32_t x, int32_t y);
    // The left press that picked up dragObject, while its button is held:
    // the object, and whether the pointer has left it since.
    struct Carry {
        UIWidget* object = nullptr;
        bool left = false;
    } carry_;
    // An Escape press that gave back a held object: its release is taken too.
    bool escapeReleaseTaken_ = false;
    void setCursorKind(int32_t kind);
    void dropHelpTopicButtons();
    void drawHelpPane(UIMenu* menu, float seconds);
    bool dispatchConsumed_ = false;
    int32_t languageCount_ = -1;
    bool adventureSaveKnown_ = false;
    bool adventureSave_ = false;
    std::string adventureSaveUser_;
    // Stand-in widget types already told about: one log line per type.
    std::vector<std::string> standInTypesReported;
};

extern UISystem* gUISystem;
