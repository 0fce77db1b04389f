/*
 * Turns keys, mouse buttons and the system pointer into console commands, typed text and a cursor
 * in a 640 by 480 space. Each update empties the typed text, reads the keyboard, repeats the held
 * key when it is due and then maps the cursor. Key and button changes are stored before their
 * command line runs, so a command sees the new state. The pressed flags stay set until
 * clearPressed or clearState, while the down flags follow the release.
 */
#include "graphics/InputSystem.h"

#include <cmath>
#include <cstring>

#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarTable.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/TimerSystem.h"
#include "engine/data/LocalizationSystem.h"
#include "graphics/GraphicsSystem.h"

InputSystem* gInputSystem = nullptr;
// Optional: while it is null, updateCursor applies no wide-screen correction.
bool (*InputSystem::centresOnWideScreens)() = nullptr;

namespace {
// The input's user variables, made in this order.
const UserVarRow<InputSystem> kUserVars[] = {
    {&InputSystem::loc_keyboardType, "loc_keyboardType", "0"},
    {&InputSystem::i_debug, "i_debug", "0"},
};

GameClock now() { return gTimerSystem ? gTimerSystem->runClock : GameClock(); }

// The sum is normalised before it is stored, as update later compares it with the running clock.
GameClock later(float seconds) {
    GameClock when = now();
    when.seconds += seconds;
    when.normalize();
    return when;
}

// Plain ASCII classes: codes above 127 are none of them.
bool typesCharacter(char c) {
    // Plain char may be signed, which would make codes above 127 negative and slip them past the
    // range test.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u == 0 || u > 127) return false;
    const bool letterOrDigit = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
    const bool punctuation = u > 32 && u < 127 && !letterOrDigit;
    // Covers codes 9 to 13, so tab and line breaks count, but backspace, code 8, does not; keyDown
    // adds that one itself.
    const bool space = u == ' ' || (u >= '\t' && u <= '\r');
    return letterOrDigit || punctuation || space;
}

// Floors instead of cutting toward zero: -0.5 becomes -1, so a pointer just left of the window
// still counts as outside.
int32_t roundDown(float value) { return int32_t(std::floor(value)); }
}  // namespace

float keyRepeatDelaySeconds() {
    return gSystemInfo && gSystemInfo->keyRepeatDelay > 0.0f ? gSystemInfo->keyRepeatDelay : 0.25f;
}

float keyRepeatIntervalSeconds() {
    return gSystemInfo && gSystemInfo->keyRepeatInterval > 0.0f ? gSystemInfo->keyRepeatInterval : 1.0f / 30.0f;
}

InputSystem::InputSystem() = default;
InputSystem::~InputSystem() = default;

void InputSystem::registerVars() {
    getVars(*this, kUserVars);
    if (gCommandSystem) {
        gCommandSystem->registerListProvider("getKeyboardTypes", [](std::vector<ListEntry>& list) {
            if (!gLocalizationSystem) return;
            for (int32_t i = 0; i < gLocalizationSystem->keyboardTypeCount(); ++i) {
                ListEntry entry;
                entry.text = gLocalizationSystem->getKeyboardTypeName(i);
                // The entry's value is the type's index as text, its label the readable name.
                entry.value = formatString("%d", i);
                list.push_back(std::move(entry));
            }
        });
    }
}

void InputSystem::runLine(const std::string& line) {
    if (gCommandSystem) gCommandSystem->execute(line, 0, nullptr, false, true);
}

void InputSystem::update() {
    // Cleared before the keyboard is read, so the text holds only what was typed since this point.
    typedText.clear();
    readKeyboard();
    if (repeatKey != -1 && nextRepeat.notAfter(now())) {
        runLine(formatString("keyPress %d 1 1", repeatKey));
        // Timed from now, not from the moment the repeat was due: with an interval of a thirtieth
        // and frames of 0.1 seconds, one repeat is sent per update and none are made up later.
        nextRepeat = later(keyRepeatIntervalSeconds());
    }
    updateCursor();
}

bool InputSystem::initDone() {
    clearState();
    printMessage("Input initialized\n");
    initialised = true;
    return true;
}

// clearState does not touch the cursor, the raw keyboard state or the repeating key, so they are
// reset here. initDone runs only if init succeeds.
void InputSystem::restart() {
    shutdown();
    clearState();
    cursorX = 0;
    cursorY = 0;
    std::memset(keyboardState, 0, sizeof keyboardState);
    repeatKey = -1;
    if (init(nullptr)) initDone();
}

// Forgets held keys and buttons without running their release lines.
void InputSystem::clearState() {
    std::memset(keysPressed, 0, sizeof keysPressed);
    std::memset(keysDown, 0, sizeof keysDown);
    std::memset(buttonDown, 0, sizeof buttonDown);
    std::memset(buttonPressed, 0, sizeof buttonPressed);
    clearBuffers();
}

// Ends the one-time press flags only; what is held stays held.
void InputSystem::clearPressed() {
    std::memset(keysPressed, 0, sizeof keysPressed);
    std::memset(buttonPressed, 0, sizeof buttonPressed);
}

char InputSystem::keyToChar(int32_t keyCode) const {
    if (!gLocalizationSystem || !validKey(keyCode)) return 0;
    return gLocalizationSystem->getKeyCharacter(keyCode, shiftDown());
}

void InputSystem::keyDown(int32_t keyCode) {
    if (!validKey(keyCode)) return;
    keysDown[keyCode] = true;
    keysPressed[keyCode] = true;
    const char c = keyToChar(keyCode);
    if (typesCharacter(c))
        typedText += c;
    else if (keyCode == InputKeyEnter)
        typedText += '\n';
    else if (keyCode == InputKeyBackspace)
        typedText += '\b';
    // The last number is 0 for a real press and 1 for the repeats sent by update.
    runLine(formatString("keyPress %d 1 0", keyCode));
    // The newest key takes over the repeat. Hold A, then B, and B repeats; letting go of A changes
    // nothing, and letting go of B stops the repeat without going back to A.
    repeatKey = keyCode;
    nextRepeat = later(keyRepeatDelaySeconds());
}

void InputSystem::keyUp(int32_t keyCode) {
    if (!validKey(keyCode)) return;
    keysDown[keyCode] = false;
    runLine(formatString("keyPress %d 0 0", keyCode));
    if (keyCode == repeatKey) repeatKey = -1;
}

// Compares the flags with the stored state, so a button held over many polls runs one press line
// and one release line. The position sent is the one from the last updateCursor.
void InputSystem::pollMouseButtons(uint32_t buttonFlags) {
    for (int32_t button = 0; button < kButtonCount; ++button) {
        const bool held = (buttonFlags & kButtonFlags[button]) != 0;
        if (held && !buttonDown[button]) {
            buttonDown[button] = true;
            buttonPressed[button] = true;
            runLine(formatString("buttonPress %d 1 %d %d", button, cursorX, cursorY));
        } else if (!held && buttonDown[button]) {
            buttonDown[button] = false;
            runLine(formatString("buttonPress %d 0 %d %d", button, cursorX, cursorY));
        }
    }
}

void InputSystem::updateCursor() {
    GraphicsSystem* graphics = gGraphicsSystem;
    if (!graphics) return;
    int32_t x = 0, y = 0;
    if (!getCursorPos(x, y)) return;
    const int32_t clientWidth = graphics->getWindowWidth();
    const int32_t clientHeight = graphics->getWindowHeight();
    // A minimised window has no client area to map into.
    if (clientWidth <= 0 || clientHeight <= 0 || (gSystemInfo && gSystemInfo->windowMinimised)) return;
    const int32_t referenceX = graphics->fullscreenActive ? 0 : graphics->windowX;
    const int32_t referenceY = graphics->fullscreenActive ? 0 : graphics->windowY;
    // Scales the client area to 640 by 480: in a window 1280 wide at x 100, a pointer at 740 gives
    // 640 / 1280 * 640 = 320.
    cursorX = roundDown(float(x - referenceX) / float(clientWidth) * 640.0f + 0.5f);
    cursorY = roundDown(float(y - referenceY) / float(clientHeight) * 480.0f + 0.5f);
    if (centresOnWideScreens && centresOnWideScreens() && graphics->height > 0) {
        const float aspect = float(graphics->width) / float(graphics->height);
        // Stretches the distance from the centre column by the aspect over 4:3. At 16:9 the left
        // edge, 0, becomes -427 + 320 = -107, so the side strips lie outside 0 to 639.
        cursorX = roundDown(aspect * float(cursorX - 320) / 1.3333334f + 0.5f) + 320;
    }
    const bool outside = cursorX < 0 || cursorX > 639 || cursorY < 0 || cursorY > 479;
    // Outside positions are kept as they are in fullscreen or in an inactive window, so the
    // pointer is never pulled back from another program.
    if (!outside || graphics->fullscreenActive || (gSystemInfo && !gSystemInfo->windowActive)) return;
    // The interface registers the setting; until then it is off.
    const UserVar* constrain = gUserVarSystem ? gUserVarSystem->findVar("ui_constrainMouse") : nullptr;
    if (!constrain || !constrain->boolValue()) return;
    cursorX = cursorX < 0 ? 0 : (cursorX > 639 ? 639 : cursorX);
    cursorY = cursorY < 0 ? 0 : (cursorY > 479 ? 479 : cursorY);
    setCursorPos(referenceX + roundDown(float(clientWidth) * float(cursorX) / 640.0f),
                 referenceY + roundDown(float(clientHeight) * float(cursorY) / 480.0f));
}

// Only the sign counts: one line runs per call however large the delta, and zero scrolls down.
void InputSystem::sendScrollCommand(int32_t delta) { runLine(delta > 0 ? "mouseScrollUp" : "mouseScrollDown"); }
