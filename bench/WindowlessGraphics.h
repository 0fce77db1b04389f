#pragma once
// Graphics without a window for the benchmarks: the platform's part does
// nothing (the test driver's headless graphics is not built with the
// benchmarks alone).
#include <cstdint>

#include "engine/resources/Resource.h"
#include "graphics/GraphicsSystem.h"

class WindowlessGraphics : public GraphicsSystem {
public:
    bool setDisplayMode(int32_t&, int32_t&, int32_t&, bool) override { return true; }
    void setupDisplay() override {}
    void shutdown() override {}
    void* windowHandle() override { return nullptr; }
    int32_t makeCurrent() override { return 0; }
    void releaseContext() override {}
    void activate(bool) override {}
    void setCursor(int32_t kind) override { currentCursor = kind; }
    bool hasCursor(int32_t) override { return false; }
    ResourceHandle cursorTexture(int32_t) override { return ResourceHandle(); }
    void swapBuffers() override {}
    void applyVsync() override {}
    void enumDisplayModes() override {}
    void findMultisampleFormats() override {}
    void saveGammaRamp() override {}
    void setGamma(float) override {}
    void restoreGammaRamp() override {}
    void loadCursors() override {}
    void freeCursors() override {}
};
