/*
 * Lets the game run with no window: any display mode is accepted without being applied, and keys
 * queued by injectKey reach the usual key handlers once readKeyboard drains the queue.
 */
#include "driver/HeadlessSystems.h"

#include "engine/data/LocalizationSystem.h"

bool HeadlessGraphicsSystem::setDisplayMode(int32_t& w, int32_t& h, int32_t& f, bool allowFallback) {
    (void)w, (void)h, (void)f, (void)allowFallback;
    return true;
}

void HeadlessGraphicsSystem::setupDisplay() {
    fullscreenActive = r_fullscreen.intValue() != 0;
    open = true;
    enterContextForNewWindow();
    setViewport(0.0f, 0.0f, float(width), float(height), true);
}

bool HeadlessInputSystem::getCursorPos(int32_t& x, int32_t& y) {
    x = pointerX;
    y = pointerY;
    return true;
}

void HeadlessInputSystem::setCursorPos(int32_t x, int32_t y) {
    pointerX = x;
    pointerY = y;
}

bool HeadlessInputSystem::init(void* instance) {
    if (instance) instance_ = instance;
    return true;
}

void HeadlessInputSystem::readKeyboard() {
    while (!injected.empty()) {
        auto [code, down] = injected.front();
        // Removed before it is dispatched, so a key that a handler injects joins the end of the
        // queue and is still delivered in this call.
        injected.pop_front();
        if (gLocalizationSystem) code = gLocalizationSystem->remapKey(code);
        if (down)
            keyDown(code);
        else
            keyUp(code);
    }
}
