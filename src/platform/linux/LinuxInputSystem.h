#pragma once
// The keyboard and mouse of the game window over SDL. Key events of the
// window's messages are buffered (100 at most) and read once per frame; SDL's
// own repeats are dropped, since the game repeats held keys itself. Mouse
// buttons come from the window's messages, the pointer from the screen.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "graphics/InputSystem.h"

// The keyboard scan code (the codes of "keyNames.loc" and every binding) of an
// SDL scancode; 0 for keys without one.
int32_t keyCodeOfScancode(SDL_Scancode scancode);
// Every row of that table, in scancode order.
const std::vector<std::pair<SDL_Scancode, int32_t>>& scancodeTable();

class LinuxInputSystem : public InputSystem {
public:
    static constexpr size_t kBufferSize = 100;

    bool getCursorPos(int32_t& x, int32_t& y) override;
    void setCursorPos(int32_t x, int32_t y) override;
    // Needs the game window: the keyboard is its focus.
    bool init(void* instance) override;
    void shutdown() override;
    void reacquireKeyboard() override;
    void readKeyboard() override;
    void clearBuffers() override;

    // From the window's messages.
    void onKeyEvent(const SDL_KeyboardEvent& event);
    void onMouseEvent(const SDL_Event& event);
    void onFocus(bool focused);

    bool keyboardAcquired = false;
    // The presses of the next batch are dropped: keys held while the game
    // was away must not press now.
    bool skipNextPresses = false;

private:
    struct KeyEvent {
        int32_t code;
        bool down;
    };
    bool acquire() const { return focused_; }

    KeyEvent buffer_[kBufferSize] = {};
    size_t buffered_ = 0;
    bool overflowed_ = false;
    bool focused_ = false;
    uint32_t mouseFlags_ = 0;
};
