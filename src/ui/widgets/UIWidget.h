#pragma once
// The base of every element of a menu: a rectangle of the 640 x 480
// interface space that draws an image or a text, runs command lines on
// clicks and hot keys, shows a tool tip, follows named conditions and text
// sources and may be bound to a user variable. On its own it is a complete
// widget (the type "Widget" of the menu files).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"

class TextParser;
class UIWidgetMenu;
struct UIEntityInfo;
struct UICovenantInfo;

struct TextSourceEntry {
    int32_t source = 0;
    int32_t intArgument = -1;
    std::string stringArgument;
};

class UIWidget {
public:
    UIWidget();
    virtual ~UIWidget();
    // Copies are made only by UISystem::cloneWidget.
    UIWidget(const UIWidget&) = default;
    UIWidget& operator=(const UIWidget&) = default;

    // ---- Virtual operations, in slot order ----
    virtual void draw();
    virtual void update(float seconds);
    virtual void onHotKey() {}
    virtual void refreshContents() {}
    virtual void setVisible(bool value) { visible = value; }
    virtual bool mouseButton(int32_t button, bool down, int32_t x, int32_t y);
    virtual bool mouseWheel(int32_t step) { return (void)step, false; }
    virtual void click(int32_t button, bool down);
    virtual bool keyInput(int32_t key, bool down) { return (void)key, (void)down, false; }
    virtual void activate(int32_t button, bool down, int32_t x, int32_t y);
    virtual bool wantsOverlay() { return false; }
    virtual bool hasKeyboardFocus();
    virtual void refreshText();
    virtual void onShow(bool firstTime);
    virtual void onHide() {}
    virtual bool getToolTip(int32_t x, int32_t y, std::string& text, std::string& extra);
    virtual void forgetObject(const void* object) { (void)object; }
    virtual void refreshFromPlayer() {}
    virtual bool isVisible(bool checkMenu);
    virtual void finishLoading() {}
    virtual void clearSlot() {}
    virtual bool readProperty(const std::string& key, TextParser& parser);
    virtual bool isStatAtMaximum() { return false; }
    virtual bool meetsStatRequirement() { return false; }
    virtual std::string getObjectName();
    virtual bool acceptDrop(UIWidget* widget) { return (void)widget, false; }
    virtual void widgetCommand(const std::string& command);
    virtual std::string textFromSource(int32_t source, int32_t intArgument, const std::string& stringArgument);
    virtual bool isModelShown() { return false; }
    // A skill slot whose skill is passive (the skill slots answer).
    virtual bool isPassiveSkill() { return false; }
    // The inventory group of an item slot; -1 for any other widget.
    virtual int32_t slotGroup() { return -1; }
    virtual int32_t isSlot() { return 0; }
    // The class the clone of this widget takes (the plain widget here).
    virtual UIWidget* cloneSelf() const;

    // ---- Non-virtual operations ----
    // How a block's reading ended.
    enum class BlockEnd { Closed, EndOfText, NotText };
    // Reads "{" key value ... "}" one readProperty call per key; stops at the
    // end of the text, or before a key that is no text (see isMenuText).
    BlockEnd readBlock(TextParser& parser);
    // False for a token holding a control character: what is read is no
    // menu text (random bytes, a binary file).
    static bool isMenuText(const std::string& token);
    Vec2 getScreenPosition(bool ignoreCentring) const;
    Vec2 getScreenSize() const;
    bool containsPoint(int32_t x, int32_t y) const;
    bool handleKey(int32_t key, bool down, bool isRepeat);
    void setTexture(const std::string& name);
    void setHoverTexture(const std::string& name);
    void clearTexture();
    void setText(const std::string& value);
    void setFont(const std::string& name);
    Vec2 placeText(Vec2 origin, float textWidth, float textHeight) const;
    void drawTextAt(Vec2 origin, const std::string& value, const float colour[3], bool backdrop);
    void drawWideTextAt(Vec2 origin, const std::u16string& value, const float colour[3], bool backdrop);
    void drawOwnText(Vec2 origin);
    // The text colour of the moment (hover, selected or own), times m.
    void textColour(float brightness, float out[3]);
    void getSelectedColor(float out[3]) const;
    void applyColorSource();
    bool evaluateCondition(int32_t condition);
    // The entity and covenant the widget looks at, by its entityType.
    bool getTargetEntity(UIEntityInfo& out);
    bool getTargetCovenant(UICovenantInfo& out);
    int32_t getTargetCovenantIndex();
    // The widget's entity's level less the hero's.
    int32_t levelDifference();
    // Answers the interface keeps between frames.
    static int32_t languageProviderCount();
    static bool haveUserAdventureSave();
    static bool showingItems();
    bool isBlinkDimmed();
    void drawHotKey(Vec2 p);
    void bindUserVar(const std::string& varName, const std::string& value);
    void setUserVarText(const std::string& value);
    std::string getUserVarText() const;
    void runCommands(const std::vector<std::string>& list);
    bool verifyProcsPass();
    std::string hotKeyText(const std::string& action);
    static std::string keyDisplayName(int32_t key);
    static int32_t keyCodeFromName(const std::string& name);
    // The first half of each period of the running clock; on without a clock.
    static bool blinkPhase(float period);
    bool isHotKeyHeld();
    void playHoverSound();
    std::string getMenuName() const;
    void addTextSource(int32_t source, const std::string& value);
    void addHighlightTextSource(int32_t source, const std::string& value);
    int32_t firstTextSourceId() const;
    std::string firstTextSourceArgument() const;
    Vec2 getToolTipPosition() const;
    std::string composeSourceText(const std::vector<TextSourceEntry>& list);
    void readTextSource(TextParser& parser, std::vector<TextSourceEntry>& out);
    void startMouseRepeat();
    void stopMouseRepeat();
    // The widget holds the mouse: it becomes the interface's mouse-repeat
    // widget, and every button event reaches it wherever the mouse is until
    // it lets go.
    void holdMouse();
    void releaseMouse();
    // The mouseButton of widgets that hold the mouse: while held, every
    // button event goes to activate and is handled; otherwise the base one.
    bool captureMouseButton(int32_t button, bool down, int32_t x, int32_t y);

    // The pop-up help's class (made from the type "Help").
    bool isHelp() const { return compareTypeName("Help"); }
    bool compareTypeName(const char* type) const;
    // Made from a type whose own class is not built yet: its own keys are
    // skipped without a message.
    bool isStandIn() const;
    // The classes a clone keeps, in the order they are tested.
    static bool cloneKeepsType(const std::string& type);

    // ---- Fields ----
    // The type name the factory made the widget from.
    std::string typeName = "Widget";
    Vec2 position;
    Vec2 size;
    Vec2 offset;
    ResourceHandle textureHandle;
    std::string textureName;
    ResourceHandle hoverTextureHandle;
    std::string hoverTextureName;
    ResourceHandle glowTextureHandle;
    float color[3] = {1.0f, 1.0f, 1.0f};
    int32_t colorSource = 0;
    float hoverColor[3] = {1.0f, 1.0f, 1.0f};
    bool hasHoverColor = false;
    float selectedColor[3] = {0.0f, 0.0f, 0.0f};
    bool visible = true;
    bool drawn = true;  // the key "draw"
    bool canClick = false;
    bool mouseCanRepeat = false;
    int32_t hotKey = -1;
    int32_t altHotKey = -1;
    bool showHotKey = false;
    UIWidgetMenu* menu = nullptr;
    UIWidget* parentWidget = nullptr;
    std::string text;
    std::u16string wideText;
    Vec2 textOffset;
    std::vector<TextSourceEntry> textSources;
    std::vector<TextSourceEntry> highlightTextSources;
    UserVarRef userVarRef;
    bool hasUserVar = false;
    bool setVarOnButtonPress = false;
    std::string userVarValue;
    bool userVarValuePending = false;
    std::string name;
    std::string internalName;
    int32_t showCondition = 0;
    int32_t hideCondition = 0;
    int32_t glowCondition = 0;
    int32_t blinkCondition = 0;
    int32_t selectedCondition = 0;
    std::string conditionText;
    float blinkIntensity = 0.0f;
    int32_t entityType = 0;
    int32_t entityIndex = -1;
    bool selectable = false;
    bool selected = false;
    float drawOrder = 0.0f;
    int32_t clickButton = 0;
    bool ignoreRepeatedKeys = true;
    float highlightBackgroundAlpha = 0.75f;
    std::string highlightText;
    int32_t textAlignment = 0;
    bool textBold = false;
    ResourceHandle clickSoundHandle;
    ResourceHandle hoverSoundHandle;
    std::vector<std::string> clickCommands;
    std::vector<std::string> rightClickCommands;
    std::vector<std::string> failCommands;
    int32_t subMenuIndex = -1;
    bool showHighlightInfo = true;
    ResourceHandle fontHandle;
    bool useTextBackdrop = false;
    bool tiled = false;
    bool tiledToFit = false;
    std::vector<std::string> verifyProcs;
    bool blocksMouse = true;
    float alpha = 1.0f;
    bool blocksWorldToolTip = true;
    std::string highlightRedirect;
    bool subMenuTab = false;
    bool drawnAsDragObject = false;
    bool hasProtectedZone = false;
    Vec2 protectedZonePosition;
    Vec2 protectedZoneSize;
    bool mouseRepeating = false;
    bool isParentLinked = false;
    Vec2 parentLinkOffset;
    std::string unlockName;
    bool IgnoreWidescreenCenter = false;
    bool PartiallyIgnoreWidescreenCenter = false;
    std::string autoClickUserVar;
    float autoClickInterval = 0.0f;
    float autoClickCountdown = 0.0f;
};
