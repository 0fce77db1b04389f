/*
 * Turns SDL's key, mouse and focus events into calls on the base input class, and reads and moves
 * the pointer in screen coordinates. Key events are translated through a fixed scancode table and
 * wait in a buffer until readKeyboard() replays them in order as keyUp() and keyDown(), while
 * mouse events go on to pollMouseButtons() at once. Two flags steer the keyboard: focused_ follows
 * the window, and keyboardAcquired decides whether events are buffered. Losing focus clears both
 * at once, but gaining it sets only focused_, and the next readKeyboard() acquires. The video
 * subsystem and the window must exist before init().
 */
#include "platform/linux/LinuxInputSystem.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/core/Print.h"
#include "engine/data/LocalizationSystem.h"
#include "graphics/GraphicsSystem.h"

namespace {
// SDL scancodes (USB usages) to the keyboard scan codes the data speak.
const std::vector<std::pair<SDL_Scancode, int32_t>>& buildTable() {
    // Built on the first call and kept for the life of the program, so the reference handed out
    // stays valid.
    static const std::vector<std::pair<SDL_Scancode, int32_t>> table = [] {
        std::vector<std::pair<SDL_Scancode, int32_t>> rows = {
            {SDL_SCANCODE_A, 30},
            {SDL_SCANCODE_B, 48},
            {SDL_SCANCODE_C, 46},
            {SDL_SCANCODE_D, 32},
            {SDL_SCANCODE_E, 18},
            {SDL_SCANCODE_F, 33},
            {SDL_SCANCODE_G, 34},
            {SDL_SCANCODE_H, 35},
            {SDL_SCANCODE_I, 23},
            {SDL_SCANCODE_J, 36},
            {SDL_SCANCODE_K, 37},
            {SDL_SCANCODE_L, 38},
            {SDL_SCANCODE_M, 50},
            {SDL_SCANCODE_N, 49},
            {SDL_SCANCODE_O, 24},
            {SDL_SCANCODE_P, 25},
            {SDL_SCANCODE_Q, 16},
            {SDL_SCANCODE_R, 19},
            {SDL_SCANCODE_S, 31},
            {SDL_SCANCODE_T, 20},
            {SDL_SCANCODE_U, 22},
            {SDL_SCANCODE_V, 47},
            {SDL_SCANCODE_W, 17},
            {SDL_SCANCODE_X, 45},
            {SDL_SCANCODE_Y, 21},
            {SDL_SCANCODE_Z, 44},
            {SDL_SCANCODE_1, 2},
            {SDL_SCANCODE_2, 3},
            {SDL_SCANCODE_3, 4},
            {SDL_SCANCODE_4, 5},
            {SDL_SCANCODE_5, 6},
            {SDL_SCANCODE_6, 7},
            {SDL_SCANCODE_7, 8},
            {SDL_SCANCODE_8, 9},
            {SDL_SCANCODE_9, 10},
            {SDL_SCANCODE_0, 11},
            {SDL_SCANCODE_RETURN, 28},
            {SDL_SCANCODE_ESCAPE, 1},
            {SDL_SCANCODE_BACKSPACE, 14},
            {SDL_SCANCODE_TAB, 15},
            {SDL_SCANCODE_SPACE, 57},
            {SDL_SCANCODE_MINUS, 12},
            {SDL_SCANCODE_EQUALS, 13},
            {SDL_SCANCODE_LEFTBRACKET, 26},
            {SDL_SCANCODE_RIGHTBRACKET, 27},
            {SDL_SCANCODE_BACKSLASH, 43},
            {SDL_SCANCODE_SEMICOLON, 39},
            {SDL_SCANCODE_APOSTROPHE, 40},
            {SDL_SCANCODE_GRAVE, 41},
            {SDL_SCANCODE_COMMA, 51},
            {SDL_SCANCODE_PERIOD, 52},
            {SDL_SCANCODE_SLASH, 53},
            {SDL_SCANCODE_CAPSLOCK, 58},
            {SDL_SCANCODE_F1, 59},
            {SDL_SCANCODE_F2, 60},
            {SDL_SCANCODE_F3, 61},
            {SDL_SCANCODE_F4, 62},
            {SDL_SCANCODE_F5, 63},
            {SDL_SCANCODE_F6, 64},
            {SDL_SCANCODE_F7, 65},
            {SDL_SCANCODE_F8, 66},
            {SDL_SCANCODE_F9, 67},
            {SDL_SCANCODE_F10, 68},
            {SDL_SCANCODE_F11, 87},
            {SDL_SCANCODE_F12, 88},
            {SDL_SCANCODE_PRINTSCREEN, 183},
            {SDL_SCANCODE_SCROLLLOCK, 70},
            {SDL_SCANCODE_PAUSE, 197},
            {SDL_SCANCODE_INSERT, 210},
            {SDL_SCANCODE_HOME, 199},
            {SDL_SCANCODE_PAGEUP, 201},
            {SDL_SCANCODE_DELETE, 211},
            {SDL_SCANCODE_END, 207},
            {SDL_SCANCODE_PAGEDOWN, 209},
            {SDL_SCANCODE_RIGHT, 205},
            {SDL_SCANCODE_LEFT, 203},
            {SDL_SCANCODE_DOWN, 208},
            {SDL_SCANCODE_UP, 200},
            {SDL_SCANCODE_NUMLOCKCLEAR, 69},
            {SDL_SCANCODE_KP_DIVIDE, 181},
            {SDL_SCANCODE_KP_MULTIPLY, 55},
            {SDL_SCANCODE_KP_MINUS, 74},
            {SDL_SCANCODE_KP_PLUS, 78},
            {SDL_SCANCODE_KP_ENTER, 156},
            {SDL_SCANCODE_KP_1, 79},
            {SDL_SCANCODE_KP_2, 80},
            {SDL_SCANCODE_KP_3, 81},
            {SDL_SCANCODE_KP_4, 75},
            {SDL_SCANCODE_KP_5, 76},
            {SDL_SCANCODE_KP_6, 77},
            {SDL_SCANCODE_KP_7, 71},
            {SDL_SCANCODE_KP_8, 72},
            {SDL_SCANCODE_KP_9, 73},
            {SDL_SCANCODE_KP_0, 82},
            {SDL_SCANCODE_KP_PERIOD, 83},
            {SDL_SCANCODE_NONUSBACKSLASH, 86},
            {SDL_SCANCODE_APPLICATION, 221},
            {SDL_SCANCODE_POWER, 222},
            {SDL_SCANCODE_KP_EQUALS, 141},
            {SDL_SCANCODE_F13, 100},
            {SDL_SCANCODE_F14, 101},
            {SDL_SCANCODE_F15, 102},
            {SDL_SCANCODE_MUTE, 160},
            {SDL_SCANCODE_VOLUMEUP, 176},
            {SDL_SCANCODE_VOLUMEDOWN, 174},
            {SDL_SCANCODE_KP_COMMA, 179},
            {SDL_SCANCODE_INTERNATIONAL1, 115},
            {SDL_SCANCODE_INTERNATIONAL2, 112},
            {SDL_SCANCODE_INTERNATIONAL3, 125},
            {SDL_SCANCODE_INTERNATIONAL4, 121},
            {SDL_SCANCODE_INTERNATIONAL5, 123},
            {SDL_SCANCODE_LCTRL, 29},
            {SDL_SCANCODE_LSHIFT, 42},
            {SDL_SCANCODE_LALT, 56},
            {SDL_SCANCODE_LGUI, 219},
            {SDL_SCANCODE_RCTRL, 157},
            {SDL_SCANCODE_RSHIFT, 54},
            {SDL_SCANCODE_RALT, 184},
            {SDL_SCANCODE_RGUI, 220},
            {SDL_SCANCODE_AUDIONEXT, 153},
            {SDL_SCANCODE_AUDIOPREV, 144},
            {SDL_SCANCODE_AUDIOSTOP, 164},
            {SDL_SCANCODE_AUDIOPLAY, 162},
            {SDL_SCANCODE_MEDIASELECT, 237},
            {SDL_SCANCODE_MAIL, 236},
            {SDL_SCANCODE_CALCULATOR, 161},
            {SDL_SCANCODE_COMPUTER, 235},
            {SDL_SCANCODE_AC_SEARCH, 229},
            {SDL_SCANCODE_AC_HOME, 178},
            {SDL_SCANCODE_AC_BACK, 234},
            {SDL_SCANCODE_AC_FORWARD, 233},
            {SDL_SCANCODE_AC_STOP, 232},
            {SDL_SCANCODE_AC_REFRESH, 231},
            {SDL_SCANCODE_AC_BOOKMARKS, 230},
            {SDL_SCANCODE_SLEEP, 223},
        };
        // Pairs compare by scancode first, so the order promised by the header holds wherever a
        // new row is put in.
        std::sort(rows.begin(), rows.end());
        return rows;
    }();
    return table;
}

// Direct lookup by scancode, made once from the table.
const std::array<int32_t, SDL_NUM_SCANCODES>& lookup() {
    static const std::array<int32_t, SDL_NUM_SCANCODES> codes = [] {
        // The braces zero the whole array, and this is what makes a key with no row come out as 0.
        // SDL_SCANCODE_A is 4, so its row puts 30 in out[4].
        std::array<int32_t, SDL_NUM_SCANCODES> out{};
        for (const auto& [scancode, code] : buildTable()) out[size_t(scancode)] = code;
        return out;
    }();
    return codes;
}
}  // namespace

const std::vector<std::pair<SDL_Scancode, int32_t>>& scancodeTable() { return buildTable(); }

int32_t keyCodeOfScancode(SDL_Scancode scancode) {
    // The bounds are checked because the scancode is used directly as an array index; a value
    // outside gives 0, the same answer as a key with no row.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    return lookup()[size_t(scancode)];
}

// Fails only while the video subsystem is down, and then leaves x and y untouched. Otherwise it
// tries three sources in turn: the window's own mouse state, the X server, and SDL's global state.
bool LinuxInputSystem::getCursorPos(int32_t& x, int32_t& y) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        printMessage("Could not get cursor position\n");
        return false;
    }
    SDL_Window* window = gGraphicsSystem ? static_cast<SDL_Window*>(gGraphicsSystem->windowHandle()) : nullptr;
    // Over the window the position is the one its motion events brought,
    // warps included, already read with the frame's messages: no round trip
    // to the display server every frame.
    if (window && SDL_GetMouseFocus() == window) {
        int windowX = 0, windowY = 0, pointerX = 0, pointerY = 0;
        SDL_GetWindowPosition(window, &windowX, &windowY);
        SDL_GetMouseState(&pointerX, &pointerY);
        // The mouse state is relative to the window, so the window's position is added: a window
        // at (100, 50) with the pointer at (20, 30) inside it gives (120, 80).
        x = windowX + pointerX;
        y = windowY + pointerY;
        return true;
    }
    // Elsewhere X's server is asked: SDL's global answer is a cache that only
    // some pointer devices refresh.
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo() reads the version to learn which layout of the structure the caller
    // was built with, so it must be filled in before the call.
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
        unsigned int buttons = 0;
        // XQueryPointer() returns false when the pointer is on another X screen than the window;
        // that case, like a window not on X11, goes on to SDL's global state below.
        if (XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, &windowX,
                          &windowY, &buttons)) {
            x = rootX;
            y = rootY;
            return true;
        }
    }
    int sx = 0, sy = 0;
    SDL_GetGlobalMouseState(&sx, &sy);
    x = sx;
    y = sy;
    return true;
}

// Takes screen coordinates as getCursorPos() gives them and does the reverse sum: with the window
// at (100, 50), the target (120, 80) becomes (20, 30) inside it. Without a window nothing moves.
void LinuxInputSystem::setCursorPos(int32_t x, int32_t y) {
    SDL_Window* window = gGraphicsSystem ? static_cast<SDL_Window*>(gGraphicsSystem->windowHandle()) : nullptr;
    if (!window) return;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window, &wx, &wy);
    SDL_WarpMouseInWindow(window, x - wx, y - wy);
}

bool LinuxInputSystem::init(void* instance) {
    // A null instance keeps the one stored earlier.
    if (instance) instance_ = instance;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        printMessage("Could not initialize Direct Input\n");
        return false;
    }
    SDL_Window* window = gGraphicsSystem ? static_cast<SDL_Window*>(gGraphicsSystem->windowHandle()) : nullptr;
    if (!window) {
        printMessage("Could not create keyboard object\n");
        return false;
    }
    // onFocus() reports only changes, so the starting state is read from the window itself. A
    // window without focus is no failure: init() still returns true, and readKeyboard() acquires
    // the keyboard once focus comes.
    focused_ = (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    keyboardAcquired = acquire();
    return true;
}

void LinuxInputSystem::shutdown() {
    keyboardAcquired = false;
    clearBuffers();
    // If the system is started again, the first batch read then sends releases but no presses.
    skipNextPresses = true;
}

// Rebuilds keyboardState from what SDL says is held now, without sending keyUp() or keyDown(). A
// held key is marked 0x80 under its translated code, so the array needs room for the table's
// highest code, 237.
void LinuxInputSystem::reacquireKeyboard() {
    std::memset(keyboardState, 0, sizeof keyboardState);
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        int count = 0;
        const Uint8* state = SDL_GetKeyboardState(&count);
        for (const auto& [scancode, code] : scancodeTable())
            if (int(scancode) < count && state[scancode]) keyboardState[code] = 0x80;
    }
    if (!keyboardAcquired) keyboardAcquired = acquire();
}

// Called once per frame. After focus returns it takes two calls to get back to normal: the first
// acquires and empties the buffer, the second passes on releases but drops presses, and from the
// third on both go through.
void LinuxInputSystem::readKeyboard() {
    if (!keyboardAcquired) {
        // Lost with the focus: what was buffered meanwhile goes, and the
        // first batch after it presses nothing.
        keyboardAcquired = acquire();
        skipNextPresses = true;
        repeatKey = -1;
        clearBuffers();
        return;
    }
    if (overflowed_) printDeveloper("Keyboard buffer overflowed\n");
    for (size_t i = 0; i < buffered_; ++i) {
        int32_t code = buffer_[i].code;
        // Printed before the remapping, so the developer sees the code from the table and not the
        // localized one.
        if (buffer_[i].down && !keyCodesPrivate && i_debug.boolValue()) printDeveloper("Keypress code - %d\n", code);
        if (gLocalizationSystem) code = gLocalizationSystem->remapKey(code);
        // Releases go through even while presses are being skipped, so a key that was down before
        // the focus was lost does not stay down.
        if (!buffer_[i].down)
            keyUp(code);
        else if (!skipNextPresses)
            keyDown(code);
    }
    clearBuffers();
    // Cleared only after the whole batch, so every press in it is dropped and not just the first.
    skipNextPresses = false;
}

void LinuxInputSystem::clearBuffers() {
    buffered_ = 0;
    overflowed_ = false;
}

void LinuxInputSystem::onKeyEvent(const SDL_KeyboardEvent& event) {
    if (event.repeat || !keyboardAcquired) return;
    const int32_t code = keyCodeOfScancode(event.keysym.scancode);
    // Code 0 means the table has no row for the key, so it never reaches the buffer.
    if (code == 0) return;
    // With 100 events waiting, later ones are dropped, releases included, and the earlier ones
    // keep their order. The flag lets readKeyboard() report it once for the batch.
    if (buffered_ >= kBufferSize) {
        overflowed_ = true;
        return;
    }
    buffer_[buffered_++] = KeyEvent{code, event.type == SDL_KEYDOWN};
}

void LinuxInputSystem::onMouseEvent(const SDL_Event& event) {
    // SDL numbers the middle button 2 and the right one 3, while kButtonFlags has right before
    // middle, so the number cannot serve as an index. An unknown button gives 0, which changes no
    // flag.
    auto flagOf = [](uint8_t button) -> uint32_t {
        switch (button) {
            case SDL_BUTTON_LEFT:
                return kButtonFlags[0];
            case SDL_BUTTON_RIGHT:
                return kButtonFlags[1];
            case SDL_BUTTON_MIDDLE:
                return kButtonFlags[2];
            case SDL_BUTTON_X1:
                return kButtonFlags[3];
            case SDL_BUTTON_X2:
                return kButtonFlags[4];
            default:
                return 0;
        }
    };
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            mouseFlags_ |= flagOf(event.button.button);
            break;
        case SDL_MOUSEBUTTONUP:
            mouseFlags_ &= ~flagOf(event.button.button);
            break;
        case SDL_MOUSEMOTION: {
            // The buttons held at the motion's time.
            uint32_t flags = 0;
            // The flags are rebuilt from the motion's state and not merged with the old ones, so a
            // release that was never seen is put right by the next motion. SDL_BUTTON(n) is the
            // bit n - 1: the right button, 3, tests the value 4.
            for (uint8_t button = SDL_BUTTON_LEFT; button <= SDL_BUTTON_X2; ++button)
                if (event.motion.state & SDL_BUTTON(button)) flags |= flagOf(button);
            mouseFlags_ = flags;
            break;
        }
        default:
            break;
    }
    // The full set of held buttons is passed each time, not just the change.
    pollMouseButtons(mouseFlags_);
}

void LinuxInputSystem::onFocus(bool focused) {
    focused_ = focused;
    // Gaining focus deliberately does not acquire here: readKeyboard() must find the keyboard lost
    // to empty the buffer and skip the next presses. This also covers a loss and return between
    // two reads.
    if (!focused) keyboardAcquired = false;
}
