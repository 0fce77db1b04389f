#pragma once
// The game's one window and its OpenGL context over SDL: full-screen modes
// with their fallbacks, the multisample probe, the context handed between
// threads, extension entry points, gamma and the swap interval.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/GraphicsSystem.h"

class LinuxGraphicsSystem : public GraphicsSystem {
public:
    static constexpr int32_t kCursorCount = 12;
    struct CursorRecord {
        SDL_Cursor* cursor = nullptr;
        ResourceHandle shader;
    };

    LinuxGraphicsSystem();
    ~LinuxGraphicsSystem() override;

    bool setDisplayMode(int32_t& width, int32_t& height, int32_t& frequency, bool allowFallback) override;
    void setupDisplay() override;
    void shutdown() override;
    void* windowHandle() override { return window_; }
    int32_t makeCurrent() override;
    void releaseContext() override;
    void activate(bool active) override;
    void setCursor(int32_t kind) override;
    bool hasCursor(int32_t kind) override;
    ResourceHandle cursorTexture(int32_t kind) override;
    void showCursor() override;
    void hideCursor() override;
    void swapBuffers() override;
    void applyVsync() override;
    void enumDisplayModes() override;
    void findMultisampleFormats() override;
    void saveGammaRamp() override;
    void setGamma(float gamma) override;
    void restoreGammaRamp() override;
    void loadCursors() override;
    void freeCursors() override;

    // The window with the pixel format of the settings (and the multisample
    // format asked for, when probed); fatal when SDL cannot make it.
    SDL_Window* createWindow(const std::string& title, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t extraFlags);
    SDL_GLContext context() const { return context_; }

    // The device's ramp read at start-up: red, green, blue.
    uint16_t savedGammaRamp[3][256] = {};
    std::vector<CursorRecord> cursors;

protected:
    // What the operating system is asked; tests put fakes here.
    // One exact full-screen mode (frequency 0: any); false with the reason.
    virtual bool changeDisplayMode(int32_t w, int32_t h, int32_t f, int32_t bits, std::string& error);
    virtual bool desktopSize(int32_t& w, int32_t& h);
    virtual bool readGammaRamp(uint16_t* red, uint16_t* green, uint16_t* blue);
    virtual bool writeGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue);

private:
    bool startVideo();
    void setPixelFormat(int32_t samples);
    void loadExtensions();
    void applyFullscreenMode();

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    SDL_DisplayMode displayMode_{};
    bool displayModeSet_ = false;
    bool videoStarted_ = false;
};
