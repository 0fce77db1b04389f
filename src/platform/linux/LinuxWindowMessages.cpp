/*
 * Turns SDL events into calls on the graphics, input and platform systems. handleWindowMessage
 * sorts them by type and passes window events to windowEvent, which sends changes of focus and
 * minimising on through activationChanged. The two window flags in gSystemInfo are what one event
 * leaves for the next. Closing is only requested here, not carried out. The global systems may be
 * absent, so each is tested before use.
 */
#include "platform/linux/LinuxWindowMessages.h"

#include "engine/core/SystemInfo.h"
#include "graphics/GraphicsSystem.h"
#include "platform/linux/LinuxInputSystem.h"
#include "platform/linux/LinuxPlatformSystem.h"

namespace {
// Null both when there is no input system and when it is of another kind, so callers need just one
// test.
LinuxInputSystem* linuxInput() { return dynamic_cast<LinuxInputSystem*>(gInputSystem); }

// The activation flags changed: graphics follows them, and a window that is
// active again starts from a clean input state.
void activationChanged(bool active, bool minimised) {
    if (gSystemInfo) {
        gSystemInfo->windowActive = active;
        gSystemInfo->windowMinimised = minimised;
    }
    if (gGraphicsSystem) gGraphicsSystem->activate(active);
    // Clearing on the way in drops keys whose release went to another window while this one was
    // inactive.
    if (gInputSystem && gInputSystem->initialised && active) gInputSystem->clearState();
}

void windowEvent(const SDL_WindowEvent& event) {
    // Read before the switch so that an event which changes one flag can hand the other on
    // unchanged. Without gSystemInfo the window counts as active and not minimised.
    const bool active = gSystemInfo ? gSystemInfo->windowActive : true;
    const bool minimised = gSystemInfo ? gSystemInfo->windowMinimised : false;
    switch (event.event) {
        case SDL_WINDOWEVENT_MOVED:
            if (gGraphicsSystem) {
                gGraphicsSystem->windowX = event.data1;
                gGraphicsSystem->windowY = event.data2;
            }
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (gGraphicsSystem) {
                // The viewport is changed between enterContext and releaseContextLock; an early
                // exit added here must still release.
                gGraphicsSystem->enterContext();
                gGraphicsSystem->setViewport(0.0f, 0.0f, float(event.data1), float(event.data2), true);
                gGraphicsSystem->redrawNextFrame();
                gGraphicsSystem->releaseContextLock();
            }
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
            if (gGraphicsSystem) gGraphicsSystem->redrawNextFrame();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // The input learns of the focus first, so the clearing in activationChanged comes
            // after its own handling.
            if (LinuxInputSystem* input = linuxInput()) input->onFocus(true);
            activationChanged(true, minimised);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (LinuxInputSystem* input = linuxInput()) input->onFocus(false);
            activationChanged(false, minimised);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            activationChanged(false, true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (gGraphicsSystem) gGraphicsSystem->redrawNextFrame();
            // Maximising a window that was not minimised changes no activation. After a minimise
            // the stored active flag is false and is passed on as such; the focus event is what
            // sets it to true.
            if (minimised) activationChanged(active, false);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            LinuxPlatformSystem::requestClose();
            break;
        default:
            break;
    }
}
}  // namespace

void handleWindowMessage(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            LinuxPlatformSystem::requestClose();
            break;
        case SDL_WINDOWEVENT:
            windowEvent(event.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // The input gets every press and release, repeats included, before the full-screen
            // test, which takes only a first press.
            if (LinuxInputSystem* input = linuxInput()) input->onKeyEvent(event.key);
            // Alt+Return switches between window and full screen; the key's
            // own press is left to the input, whose routing ignores Return
            // while Alt is held.
            if (event.type == SDL_KEYDOWN && !event.key.repeat && event.key.keysym.scancode == SDL_SCANCODE_RETURN &&
                (event.key.keysym.mod & KMOD_ALT) && gGraphicsSystem && gGraphicsSystem->initialised)
                gGraphicsSystem->toggleFullscreen();
            break;
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (LinuxInputSystem* input = linuxInput()) input->onMouseEvent(event);
            // No cursor message here: the interface chooses the cursor on motion.
            if (event.type == SDL_MOUSEMOTION && GraphicsSystem::frameHooks.updateCursor)
                GraphicsSystem::frameHooks.updateCursor();
            break;
        case SDL_MOUSEWHEEL:
            // Sideways steps have no command.
            if (event.wheel.y == 0 && event.wheel.x != 0) break;
            // The scroll command depends on the Linux input being there, not only the event.
            if (LinuxInputSystem* input = linuxInput()) {
                input->onMouseEvent(event);
                // SDL reverses the sign for flipped scrolling; negating undoes it, so a flipped y
                // of -1 gives 1, the same as an unflipped 1.
                const int32_t delta = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
                InputSystem::sendScrollCommand(delta);
            }
            break;
        default:
            // Text input is not used: keys come as keys.
            break;
    }
}
