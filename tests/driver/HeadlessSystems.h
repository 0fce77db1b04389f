#pragma once
// Graphics and input without a window, for runs of the driver that open
// none: the display is a 800 x 600 window at (0, 0) that is never shown, and
// the keys and the pointer are what a test injects.
#include <cstdint>
#include <deque>
#include <utility>

#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"

class HeadlessGraphicsSystem : public GraphicsSystem {
public:
    bool setDisplayMode(int32_t& width, int32_t& height, int32_t& frequency, bool allowFallback) override;
    void setupDisplay() override;
    void shutdown() override { open = false; }
    void* windowHandle() override { return nullptr; }
    int32_t makeCurrent() override { return ++binds, 0; }
    void releaseContext() override { ++unbinds; }
    void activate(bool active) override { (void)active; }
    void setCursor(int32_t kind) override { currentCursor = kind; }
    bool hasCursor(int32_t kind) override { return (void)kind, false; }
    ResourceHandle cursorTexture(int32_t kind) override { return (void)kind, ResourceHandle(); }
    void swapBuffers() override { ++framesPresented; }
    void applyVsync() override {}
    void enumDisplayModes() override {}
    void findMultisampleFormats() override { multisampleProbed = true; }
    void saveGammaRamp() override { gammaSupported = false; }
    void setGamma(float gamma) override { (void)gamma; }
    void restoreGammaRamp() override {}
    void loadCursors() override {}
    void freeCursors() override {}
    // Tests that draw models load the standard shaders without a window.
    using GraphicsSystem::loadStandardResources;

    bool open = false;
    int framesPresented = 0;
    // Times the context was bound to a thread and let go.
    int binds = 0;
    int unbinds = 0;
};

class HeadlessInputSystem : public InputSystem {
public:
    bool getCursorPos(int32_t& x, int32_t& y) override;
    void setCursorPos(int32_t x, int32_t y) override;
    bool init(void* instance) override;
    void shutdown() override { injected.clear(); }
    void reacquireKeyboard() override {}
    // The injected keys, in order, through the keyboard layout.
    void readKeyboard() override;

    // A key event for the next update.
    void injectKey(int32_t keyCode, bool down) { injected.emplace_back(keyCode, down); }

    std::deque<std::pair<int32_t, bool>> injected;
    int32_t pointerX = 0;
    int32_t pointerY = 0;
};
