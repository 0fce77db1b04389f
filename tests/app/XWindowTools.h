#pragma once
// The few X calls the window tests make themselves, kept apart so that Xlib's
// macros stay out of the tests.
#include <cstdint>
#include <string>
#include <vector>

// The X window of an SDL window; 0 when it has none.
unsigned long xWindowOf(void* sdlWindow);
// Asks the window to close as a window manager does (WM_DELETE_WINDOW) on
// the display of $DISPLAY; false when the display cannot be opened.
bool sendDeleteWindow(unsigned long window);
// What the window shows, as the X server has it: RGB rows from the top;
// false when it cannot be read.
bool grabWindow(unsigned long window, int& width, int& height, std::vector<uint8_t>& rgb);

// An X server of the test's own, so that no other test moves its focus or
// pointer: started on a free display number, which becomes $DISPLAY until it
// is stopped again.
class PrivateDisplay {
public:
    // screen: Xvfb's "WIDTHxHEIGHTxDEPTH".
    explicit PrivateDisplay(const char* screen = "1024x768x24");
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool ok() const { return !name.empty(); }
    std::string name;  // ":N"

private:
    int pid_ = -1;
    std::string previous_;
    bool hadPrevious_ = false;
};

// The shown top-level windows on $DISPLAY other than except; empty when the
// display cannot be opened.
std::vector<unsigned long> otherWindows(unsigned long except);

// True when a program of that name is on the PATH.
bool programOnPath(const char* program);
