#pragma once
// The keyboard and the mouse. The platform reads the devices; this half keeps
// the key and button states, the frame's typed text, the cursor in the
// interface's 640 x 480 space and the game's own key repeat, and turns every
// key and button change into a console command line ("keyPress",
// "buttonPress", "mouseScrollUp", "mouseScrollDown") run as an internal
// command, so that bindings, the interface and the game see input alike.
// Key codes are keyboard scan codes, the data format of "keyNames.loc".
#include <cstdint>
#include <string>

#include "engine/console/UserVarSystem.h"
#include "engine/core/GameClock.h"

// Key codes the input system itself knows.
enum InputKey : int32_t {
    InputKeyBackspace = 14,
    InputKeyEnter = 28,
    InputKeyLeftShift = 42,
    InputKeyRightShift = 54,
};

class InputSystem {
public:
    static constexpr int32_t kKeyCount = 256;
    static constexpr int32_t kButtonCount = 5;
    // Button flags of a mouse message, for buttons 0 to 4.
    static constexpr uint32_t kButtonFlags[kButtonCount] = {1, 2, 16, 32, 64};

    // Installed by the interface while it centres itself on wide screens; the
    // cursor mapping then follows the centred layout.
    static bool (*centresOnWideScreens)();

    InputSystem();
    virtual ~InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // The platform's part, in the order of the interface.
    // The pointer's position on the screen; false (and a message) when it
    // cannot be read.
    virtual bool getCursorPos(int32_t& x, int32_t& y) = 0;
    virtual void setCursorPos(int32_t x, int32_t y) = 0;
    // The buttons of a mouse message (kButtonFlags bits held).
    void pollMouseButtons(uint32_t buttonFlags);
    // Opens the devices; null keeps the handle given before.
    virtual bool init(void* instance) = 0;
    virtual void shutdown() = 0;
    virtual void reacquireKeyboard() = 0;
    // A buffered mouse is part of the interface but never opened.
    virtual void readMouseState() {}
    virtual void readMouse() {}
    virtual void readKeyboard() = 0;
    virtual void clearBuffers() {}

    // loc_keyboardType, i_debug and the list provider getKeyboardTypes.
    void registerVars();
    // Once per frame: typed text, the keyboard, the key repeat, the cursor.
    void update();
    // After a successful init: clears the state, prints "Input initialized".
    bool initDone();
    // The video restart's part: the devices closed and opened again.
    void restart();
    // Nothing held or pressed.
    void clearState();
    // After each frame: nothing pressed since.
    void clearPressed();
    // The key's character through the localisation, shifted while a shift
    // key is held; 0 for none.
    char keyToChar(int32_t keyCode) const;
    void keyDown(int32_t keyCode);
    void keyUp(int32_t keyCode);
    // The pointer into the 640 x 480 interface space.
    void updateCursor();
    // "mouseScrollUp" above 0, else "mouseScrollDown".
    static void sendScrollCommand(int32_t delta);

    bool keyWentDown(int32_t keyCode) const { return validKey(keyCode) && keysPressed[keyCode]; }
    bool isKeyDown(int32_t keyCode) const { return validKey(keyCode) && keysDown[keyCode]; }
    bool shiftDown() const { return keysDown[InputKeyLeftShift] || keysDown[InputKeyRightShift]; }
    static bool validKey(int32_t keyCode) { return keyCode >= 0 && keyCode < kKeyCount; }

    uint8_t keyboardState[kKeyCount] = {};
    bool buttonDown[kButtonCount] = {};
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    bool keysPressed[kKeyCount] = {};
    bool keysDown[kKeyCount] = {};
    bool buttonPressed[kButtonCount] = {};
    std::string typedText;
    int32_t repeatKey = -1;
    GameClock nextRepeat;
    bool initialised = false;
    UserVarRef loc_keyboardType;
    UserVarRef i_debug;
    // Set while a password field takes the keys: no key code is logged.
    bool keyCodesPrivate = false;

protected:
    static void runLine(const std::string& line);
    void* instance_ = nullptr;
};

extern InputSystem* gInputSystem;

// Seconds before a held key repeats and between repeats: the machine's
// keyboard settings, else 0.25 and 1/30.
float keyRepeatDelaySeconds();
float keyRepeatIntervalSeconds();
