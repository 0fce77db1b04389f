/*
 * Runs the game's window, OpenGL context, display modes, mouse cursors and gamma ramp through SDL.
 * Video is started on first need, and setupDisplay then picks a mode, creates the window and
 * context, and loads the extension functions. A chosen display mode is stored, so it can be
 * applied to a window made later or again after the window was minimised. Rendering threads hand
 * the context over with releaseContext and makeCurrent. Cursors and the window depend on SDL's
 * video part, so they are released before it is shut down.
 */
#include "platform/linux/LinuxGraphicsSystem.h"

#include <dlfcn.h>
#include <link.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "gamedata/GameData.h"
#include "graphics/shaders/ShaderStage.h"
#include "graphics/textures/TargaFile.h"
#include "graphics/textures/TextureResource.h"

namespace {
// Aborts even if the platform's handler returns, so callers can rely on nothing after this call
// being run.
[[noreturn]] void fatal(const char* text) {
    if (gPlatformSystem) gPlatformSystem->fatalError(text);
    std::abort();
}

// glGetString gives null when no context is current; an empty string lets callers search or print
// the result without a check.
const char* glText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// The GL driver (a module under a "dri" folder) and the vendor library that
// talks GLX for it (with what it links: the dispatch table, the GLX protocol)
// stay loaded until the process ends. Closing the display would unload them,
// a video restart load them again, and the leak checker of test builds would
// count their own bookkeeping, no longer mapped, as lost. The loader's other
// libraries keep their unloading, which frees what they hold.
void keepGlDriverLoaded() {
    // The names are collected first, so that dlopen is not called while the loader's list is being
    // walked. The main program has an empty name and is skipped.
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name && info->dlpi_name[0])
                static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            return 0;
        },
        &names);
    // RTLD_NOLOAD loads nothing new; together with RTLD_NODELETE it marks a library that is
    // already loaded as permanent.
    for (const std::string& name : names)
        if (name.find("/dri/") != std::string::npos || name.find("libGLX_mesa") != std::string::npos)
            dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

bool setSwapInterval(int32_t interval) { return SDL_GL_SetSwapInterval(interval) == 0; }
}  // namespace

LinuxGraphicsSystem::LinuxGraphicsSystem() = default;

// SDL's video part must still be running while cursors, context and window are freed, so it is
// stopped last, and only if this object started it.
LinuxGraphicsSystem::~LinuxGraphicsSystem() {
    freeCursors();
    shutdown();
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool LinuxGraphicsSystem::startVideo() {
    if (videoStarted_) return true;
    // The platform handles SIGINT and SIGTERM itself; full screen follows
    // the window's activation by this class's own rule.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        printError("Could not start the video: %s\n", SDL_GetError());
        return false;
    }
    // Set after success only, so a failed start can be tried again and the destructor does not
    // stop what never ran.
    videoStarted_ = true;
    return true;
}

// Takes the first mode of display 0 with exactly this size and depth; a rate of 0 or less accepts
// any rate. Before a window exists the mode is just stored, and createWindow applies it.
bool LinuxGraphicsSystem::changeDisplayMode(int32_t w, int32_t h, int32_t f, int32_t bits, std::string& error) {
    if (!startVideo()) {
        error = SDL_GetError();
        return false;
    }
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        if (mode.w != w || mode.h != h || int32_t(SDL_BITSPERPIXEL(mode.format)) != bits) continue;
        if (f > 0 && mode.refresh_rate != f) continue;
        // Stored before the window is switched, so later calls use this mode even if the switch
        // fails here.
        displayMode_ = mode;
        displayModeSet_ = true;
        if (!window_) return true;
        if (SDL_SetWindowDisplayMode(window_, &displayMode_) != 0 ||
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0) {
            error = SDL_GetError();
            return false;
        }
        return true;
    }
    error = "no such display mode";
    return false;
}

// Leaves w and h untouched when it returns false.
bool LinuxGraphicsSystem::desktopSize(int32_t& w, int32_t& h) {
    SDL_DisplayMode mode{};
    if (!startVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
    w = mode.w;
    h = mode.h;
    return true;
}

// Tries the requested mode, then the one findDisplayMode suggests, then 800x600, then the
// desktop's size. The retries pass false, so they cannot start the fallbacks again. The arguments
// are changed along the way, and on success they hold the mode that was accepted.
bool LinuxGraphicsSystem::setDisplayMode(int32_t& w, int32_t& h, int32_t& f, bool allowFallback) {
    // SDL counts 24 bits for formats whose fourth byte is unused, so a desktop with 32-bit pixels
    // may match on the second round only.
    for (int32_t bits : {32, 24}) {
        std::string error;
        if (changeDisplayMode(w, h, f, bits, error)) {
            // The settings are written after a successful change, so they follow a fallback mode
            // as well.
            r_width.setText(formatString("%d", w));
            r_height.setText(formatString("%d", h));
            r_freq.setText(formatString("%d", f));
            return true;
        }
        printMessage("Failed ChangeDisplaySettings w=%d h=%d f=%d b=%d err=%s\n", w, h, f, bits, error.c_str());
    }
    if (!allowFallback) return false;
    int32_t cw = w, ch = h, cf = f;
    if (findDisplayMode(cw, ch, cf)) {
        w = cw;
        h = ch;
        f = cf;
        if (setDisplayMode(w, h, f, false)) return true;
    }
    w = 800;
    h = 600;
    // Rate 0 lets changeDisplayMode accept whatever rate the size is offered with.
    f = 0;
    if (setDisplayMode(w, h, f, false)) return true;
    if (!desktopSize(w, h)) return false;
    f = 0;
    return setDisplayMode(w, h, f, false);
}

// These attributes are global to SDL and affect windows and contexts created afterwards, so this
// must run before SDL_CreateWindow. The reset removes what an earlier multisample probe asked for.
void LinuxGraphicsSystem::setPixelFormat(int32_t samples) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
}

// Returns a hidden window and never null, since a failure ends in fatal. The caller shows it and
// creates the context.
SDL_Window* LinuxGraphicsSystem::createWindow(const std::string& title, int32_t x, int32_t y, int32_t w, int32_t h,
                                              uint32_t extraFlags) {
    multisampleActive = false;
    int32_t samples = 0;
    const int32_t wanted = r_antiAliasingSamples.intValue();
    // Must come before setPixelFormat below, because probing changes the same global attributes
    // and leaves them without multisampling.
    if (wanted > 0) findMultisampleFormats();
    if (multisampleSupported && wanted > 0) {
        for (const MultisampleFormat& format : multisampleFormats) {
            // The sample count must match exactly: with 2, 4 and 8 available, a setting of 6
            // leaves multisampling off.
            if (format.samples != wanted) continue;
            samples = format.format;
            multisampleActive = true;
            break;
        }
    }
    setPixelFormat(samples);
    const bool fullscreen = r_fullscreen.intValue() != 0;
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | extraFlags;
    if (fullscreen) {
        flags |= SDL_WINDOW_BORDERLESS;
        if (r_topWindow.intValue()) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    }
    SDL_Window* window = SDL_CreateWindow(title.c_str(), x, y, w, h, flags);
    if (window) ++windowsMade;
    if (!window) {
        printError("%s\n", SDL_GetError());
        fatal("CreateWindow failed");
    }
    // Without a chosen mode the window stays borderless at the size it was given. The mode is set
    // before full screen is entered, so that the switch uses it.
    if (fullscreen && displayModeSet_) {
        SDL_SetWindowDisplayMode(window, &displayMode_);
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
    }
    return window;
}

// The order matters: the mode fixes the window's size, the context needs the window, and the
// extension lookup needs a current context.
void LinuxGraphicsSystem::setupDisplay() {
    if (!startVideo()) fatal("Failed Display Setup!");
    if (r_fullscreen.intValue()) {
        // Width, height and frequency are passed by reference, so a fallback mode also decides the
        // size of the window created below.
        if (!setDisplayMode(width, height, frequency, true)) fatal("Failed Display Setup!");
        fullscreenActive = true;
    } else {
        fullscreenActive = false;
    }
    const std::string title = gGameData ? gGameData->gameName : std::string();
    window_ = createWindow(title, 0, 0, width, height, 0);
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        printError("%s\n", SDL_GetError());
        fatal("Failed Display Setup!");
    }
    // Done once per process, after a context exists, because by then the driver's libraries are
    // loaded and can be found by name.
    static bool pinned = false;
    if (!pinned) keepGlDriverLoaded(), pinned = true;
    // Keys come as keys; the screen saver stays off while the game runs.
    SDL_StopTextInput();
    SDL_DisableScreenSaver();

    enterContextForNewWindow();
    // These report what the context really got, which may differ from the 24 and 8 bits requested.
    int depthBits = 0, stencilBits = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencilBits);
    printMessage("GL renderer: %s (%s), depth bits %d, stencil bits %d\n", glText(GL_RENDERER), glText(GL_VERSION),
                 depthBits, stencilBits);
    loadExtensions();

    // What the move and size messages report later, taken once now.
    int x = 0, y = 0, drawableWidth = 0, drawableHeight = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    windowX = x;
    windowY = y;
    // The viewport takes the drawable size in pixels as SDL reports it, not the size that was
    // requested.
    SDL_GL_GetDrawableSize(window_, &drawableWidth, &drawableHeight);
    setViewport(0.0f, 0.0f, float(drawableWidth), float(drawableHeight), true);
    SDL_DisplayMode shown{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    // A rate of 0 means that the display or its mode could not be determined.
    displayRate = display >= 0 && SDL_GetCurrentDisplayMode(display, &shown) == 0 ? shown.refresh_rate : 0;
}

// Needs a current context. A multisample probe may already have filled the extension text, which
// is then reused.
void LinuxGraphicsSystem::loadExtensions() {
    if (glExtensionText.empty()) glExtensionText = glText(GL_EXTENSIONS);
    auto offered = [&](const char* name) { return glExtensionText.find(name) != std::string::npos; };
    // Clears the pointers of an earlier context, so that a function which is no longer offered
    // does not stay set.
    extensions = GlExtensionFunctions{};
    // The lookups only test whether some form of swap control exists; the stored function goes
    // through SDL. Without any, the pointer stays unset and applyVsync does nothing.
    if (SDL_GL_GetProcAddress("glXSwapIntervalEXT") || SDL_GL_GetProcAddress("glXSwapIntervalMESA") ||
        SDL_GL_GetProcAddress("glXSwapIntervalSGI"))
        extensions.swapInterval = &setSwapInterval;
    if (offered("GL_EXT_compiled_vertex_array")) {
        auto lock = reinterpret_cast<PFNGLLOCKARRAYSEXTPROC>(SDL_GL_GetProcAddress("glLockArraysEXT"));
        auto unlock = reinterpret_cast<PFNGLUNLOCKARRAYSEXTPROC>(SDL_GL_GetProcAddress("glUnlockArraysEXT"));
        // Stored as a pair or not at all, since locked arrays need the matching unlock.
        if (lock && unlock) {
            extensions.lockArrays = lock;
            extensions.unlockArrays = unlock;
        }
    }
    if (offered("GL_ARB_texture_compression"))
        extensions.compressedTexImage2D =
            reinterpret_cast<PFNGLCOMPRESSEDTEXIMAGE2DARBPROC>(SDL_GL_GetProcAddress("glCompressedTexImage2DARB"));
}

// Detaches and deletes the context before destroying its window. The pointers are cleared, so a
// second call, such as the destructor's, does nothing.
void LinuxGraphicsSystem::shutdown() {
    if (context_) {
        if (window_) SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
    }
    // Destroying a full-screen window gives the desktop its mode back.
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
}

// Returns 0 on success, and also when there is no window or context to make current.
int32_t LinuxGraphicsSystem::makeCurrent() {
    if (!window_ || !context_) return 0;
    // The other thread may not have let go of it yet.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (SDL_GL_MakeCurrent(window_, context_) == 0) return 0;
        // Yields between tries to give the other thread time; after the hundredth try there is
        // nothing left to wait for.
        if (attempt < 99 && gPlatformSystem) gPlatformSystem->sleep(0);
    }
    printDeveloper("Could not make the GL context current: %s\n", SDL_GetError());
    const GLenum error = glGetError();
    // GL may have no error recorded even though SDL failed, so -1 keeps the result distinct from
    // success.
    return error ? int32_t(error) : -1;
}

// A context can be current on one thread at a time, so the thread holding it must call this before
// another's makeCurrent can succeed.
void LinuxGraphicsSystem::releaseContext() {
    if (window_) SDL_GL_MakeCurrent(window_, nullptr);
}

void LinuxGraphicsSystem::applyFullscreenMode() {
    if (!window_ || !displayModeSet_) return;
    SDL_SetWindowDisplayMode(window_, &displayMode_);
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN);
}

// minimisedByDeactivation makes repeated calls harmless: two deactivations minimise once, and an
// activation restores only a window that was minimised here. Outside full screen the window is
// left alone.
void LinuxGraphicsSystem::activate(bool active) {
    if (!initialised || !window_) return;
    if (!active && fullscreenActive && !minimisedByDeactivation) {
        // SDL gives the desktop its mode back when a full-screen window is
        // minimised.
        SDL_MinimizeWindow(window_);
        minimisedByDeactivation = true;
    } else if (active && fullscreenActive && minimisedByDeactivation) {
        SDL_RaiseWindow(window_);
        SDL_RestoreWindow(window_);
        // Minimising gave the desktop its own mode back, so the stored mode has to be set again
        // after the window is restored.
        applyFullscreenMode();
        minimisedByDeactivation = false;
    }
}

// Records the kind even when no system cursor can be shown for it.
void LinuxGraphicsSystem::setCursor(int32_t kind) {
    currentCursor = kind;
    // The window's cursor until the interface's setting says otherwise; with
    // it off, or no image for the kind, only the game's own drawn cursor shows.
    const UserVar* hardware = gUserVarSystem ? gUserVarSystem->findVar("ui_hardwareCursor") : nullptr;
    if (!hasCursor(kind) || (hardware && !hardware->boolValue())) {
        // Goes to SDL directly instead of through hideCursor, so the base class is not told that
        // the cursor was hidden.
        if (videoStarted_) SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_SetCursor(cursors[size_t(kind)].cursor);
    if (cursorHidden)
        hideCursor();
    else
        showCursor();
}

// False for a kind out of range, before loadCursors has run, and for an image that could not be
// made into a cursor.
bool LinuxGraphicsSystem::hasCursor(int32_t kind) {
    return kind >= 0 && size_t(kind) < cursors.size() && cursors[size_t(kind)].cursor != nullptr;
}

// Can return a shader even where hasCursor is false, because the shader is kept when no SDL cursor
// could be made from it.
ResourceHandle LinuxGraphicsSystem::cursorTexture(int32_t kind) {
    if (kind < 0 || size_t(kind) >= cursors.size()) return ResourceHandle();
    return cursors[size_t(kind)].shader;
}

// The base class is called in either case, but SDL is asked only once its video part is running.
void LinuxGraphicsSystem::showCursor() {
    GraphicsSystem::showCursor();
    if (videoStarted_) SDL_ShowCursor(SDL_ENABLE);
}

void LinuxGraphicsSystem::hideCursor() {
    GraphicsSystem::hideCursor();
    if (videoStarted_) SDL_ShowCursor(SDL_DISABLE);
}

void LinuxGraphicsSystem::swapBuffers() {
    if (window_) SDL_GL_SwapWindow(window_);
}

// SDL applies the interval to the context that is current on the calling thread, so call this
// while holding it.
void LinuxGraphicsSystem::applyVsync() {
    if (extensions.swapInterval) extensions.swapInterval(monitorSync.intValue());
}

void LinuxGraphicsSystem::enumDisplayModes() {
    // A filled list is kept. If video cannot start, the list stays empty and the next call tries
    // again.
    if (!displayModes.empty() || !startVideo()) return;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        // Depth is computed as in changeDisplayMode, so the values listed here match when one of
        // these modes is requested.
        displayModes.push_back(DisplayMode{int32_t(SDL_BITSPERPIXEL(mode.format)), mode.w, mode.h, mode.refresh_rate});
        printMessage("Display mode %d: %dx%d, %d bits, %d Hz\n", i + 1, mode.w, mode.h,
                     int(SDL_BITSPERPIXEL(mode.format)), mode.refresh_rate);
    }
}

void LinuxGraphicsSystem::findMultisampleFormats() {
    if (multisampleProbed) return;
    // Set before video is started, so a failed attempt counts as probed too and is not repeated at
    // each window creation.
    multisampleProbed = true;
    if (!startVideo()) return;
    // The game's own context, when there is one, is current again after.
    SDL_Window* const currentWindow = SDL_GL_GetCurrentWindow();
    const SDL_GLContext currentContext = SDL_GL_GetCurrentContext();
    // A hidden window and a context of its own per try; the sample count the
    // driver gave back must be the one asked for.
    auto probe = [&](int32_t samples, int32_t& got) {
        // The pixel format is fixed when a window is created, so each sample count needs a new
        // window.
        setPixelFormat(samples);
        SDL_Window* window =
            SDL_CreateWindow("Antialiasing", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
        if (!window) return false;
        ++windowsMade;
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (context) {
            // Creating the context made it current, so this reads the count the driver really
            // gave. The extension text also has to be read before the context is let go.
            SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &got);
            if (glExtensionText.empty()) glExtensionText = glText(GL_EXTENSIONS);
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(window);
        return context != nullptr;
    };
    int32_t got = 0;
    // The try without multisampling comes first: it fills the extension text, and if even this
    // fails no sample counts are tried.
    if (probe(0, got)) {
        multisampleSupported = glExtensionText.find("GL_ARB_multisample") != std::string::npos &&
                               SDL_GL_GetProcAddress("glSampleCoverageARB") != nullptr;
        multisampleFormats.clear();
        for (int32_t samples = 2; multisampleSupported && samples <= 8; ++samples) {
            got = 0;
            // If the driver answers a request for 3 with 4, then 3 is left out, and 4 is added
            // when its own turn succeeds.
            if (probe(samples, got) && got == samples)
                multisampleFormats.push_back(MultisampleFormat{samples, samples});
        }
    }
    // Leaves the global attributes without multisampling, so the last probe does not affect the
    // next window.
    setPixelFormat(0);
    if (currentWindow && currentContext) SDL_GL_MakeCurrent(currentWindow, currentContext);
}

bool LinuxGraphicsSystem::readGammaRamp(uint16_t* red, uint16_t* green, uint16_t* blue) {
    return window_ && SDL_GetWindowGammaRamp(window_, red, green, blue) == 0;
}

bool LinuxGraphicsSystem::writeGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue) {
    return window_ && SDL_SetWindowGammaRamp(window_, red, green, blue) == 0;
}

// Has to run before setGamma writes anything, or the game's own ramp would be saved as the
// desktop's. A ramp that cannot be read, or that falls anywhere, turns gamma control off; equal
// neighbours are accepted.
void LinuxGraphicsSystem::saveGammaRamp() {
    gammaSupported = readGammaRamp(savedGammaRamp[0], savedGammaRamp[1], savedGammaRamp[2]);
    for (int colour = 0; colour < 3 && gammaSupported; ++colour)
        for (int i = 0; i < 255; ++i)
            if (savedGammaRamp[colour][i + 1] < savedGammaRamp[colour][i]) gammaSupported = false;
}

void LinuxGraphicsSystem::setGamma(float gamma) {
    // A first request for 1.0 leaves the desktop's ramp untouched. Once a ramp has been written,
    // 1.0 writes a straight one to undo it.
    if (!gammaSupported || (!gammaApplied && gamma == 1.0f)) return;
    if (gamma < 0.5f) gamma = 0.5f;
    if (gamma > 3.0f) gamma = 3.0f;
    uint16_t ramp[256];
    for (int i = 0; i < 256; ++i) {
        int32_t v = i;
        if (gamma != 1.0f) {
            // For gamma 2 and i = 64: 64/255 is about 0.251, its square root about 0.501, and
            // times 255 this rounds to 128.
            v = int32_t(std::floor(255.0 * std::pow(double(i) / 255.0, 1.0 / double(gamma)) + 0.5));
            v = v < 0 ? 0 : (v > 255 ? 255 : v);
        }
        // Multiplying by 257 spreads 0..255 over the full 16 bits: 255 becomes 65535 and 128
        // becomes 32896.
        ramp[i] = uint16_t(v * 257);
    }
    writeGammaRamp(ramp, ramp, ramp);
    gammaApplied = true;
}

// Needs the window, so it must run before shutdown destroys it.
void LinuxGraphicsSystem::restoreGammaRamp() {
    if (gammaApplied && gammaSupported) writeGammaRamp(savedGammaRamp[0], savedGammaRamp[1], savedGammaRamp[2]);
}

namespace {
// The largest cursor image the window takes.
constexpr int32_t kSystemCursorSize = 32;

// A colour cursor from a kept Targa image: pixels with alpha 0 stay
// transparent, the others keep their colour; image row 0 is the bottom row.
SDL_Cursor* makeCursor(const ResourceHandle& shaderHandle, int32_t hotX, int32_t hotY) {
    // A missing image leaves the system's cursor: never a fatal wait.
    if (!gResourceSystem) return nullptr;
    // A missing resource gives null, which the cast passes on, so the check below covers both a
    // missing and a wrong type of resource.
    auto* shader = dynamic_cast<Shader*>(gResourceSystem->getResourceIfPresent(shaderHandle.index));
    if (!shader || stagesOf(*shader).empty()) return nullptr;
    auto* texture =
        dynamic_cast<TextureResource*>(gResourceSystem->getResourceIfPresent(stagesOf(*shader)[0].texture.index));
    if (!texture || !texture->buffer || texture->size <= 0) return nullptr;
    const auto* bytes = reinterpret_cast<const uint8_t*>(texture->buffer);
    TargaHeader header;
    // The header and size must pass this check before the pixel loop reads from the buffer.
    if (checkTarga(bytes, size_t(texture->size), header) != 0) return nullptr;
    const int32_t w = header.width, h = header.height;
    if (w > kSystemCursorSize || h > kSystemCursorSize) return nullptr;
    // Gives 4 bytes per pixel with alpha and 3 without; pixels without alpha are treated as
    // opaque.
    const int32_t bpp = header.bitsPerPixel / 8;
    // RGBA32 means the bytes lie in the order red, green, blue, alpha on any processor, which is
    // how they are written below.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return nullptr;
    const uint8_t* pixels = bytes + targaPixelOffset(header);
    for (int32_t row = 0; row < h; ++row) {
        auto* out = static_cast<uint8_t*>(surface->pixels) + size_t(h - 1 - row) * size_t(surface->pitch);
        for (int32_t column = 0; column < w; ++column) {
            const uint8_t* p = pixels + (size_t(row) * size_t(w) + size_t(column)) * size_t(bpp);
            const uint8_t alpha = bpp == 4 ? p[3] : 255;
            uint8_t* q = out + size_t(column) * 4;
            // Targa stores blue first, so red and blue change places. Alpha becomes 0 or 255, so
            // partly transparent pixels turn opaque.
            q[0] = alpha ? p[2] : 0;
            q[1] = alpha ? p[1] : 0;
            q[2] = alpha ? p[0] : 0;
            q[3] = alpha ? 255 : 0;
        }
    }
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    // SDL keeps its own copy for the cursor, so the surface can be freed even when the creation
    // succeeded.
    SDL_FreeSurface(surface);
    return cursor;
}
}  // namespace

// Frees the old cursors first, so it can be called again after a video restart. Kinds without an
// image in the table, such as 0 and 8, keep empty records and hasCursor is false for them.
void LinuxGraphicsSystem::loadCursors() {
    freeCursors();
    cursors.assign(size_t(kCursorCount), CursorRecord{});
    static const struct {
        int32_t kind;
        const char* image;
    } kImages[] = {{1, "Textures/cursors/normalCursor.tga"},  {2, "Textures/cursors/attackCursor.tga"},
                   {3, "Textures/cursors/lootCursor.tga"},    {4, "Textures/cursors/useCursor.tga"},
                   {5, "Textures/cursors/grabbedCursor.tga"}, {6, "Textures/cursors/talkCursor.tga"},
                   {7, "Textures/cursors/busyCursor.tga"},    {9, "Textures/cursors/repairCursor.tga"},
                   {10, "Textures/cursors/throwCursor.tga"},  {11, "Textures/cursors/throwCursor.tga"}};
    if (!gResourceSystem) return;
    for (const auto& entry : kImages)
        loadShader(entry.image, cursors[size_t(entry.kind)].shader, ShaderLoadKind::Cursor);
    // Without video the shaders are still loaded, so cursorTexture works while no system cursor
    // exists.
    if (!videoStarted_) return;
    for (int32_t kind = 0; kind < kCursorCount; ++kind) {
        CursorRecord& record = cursors[size_t(kind)];
        if (!record.shader.isSet()) continue;
        // Talk and busy point with their middle.
        const int32_t hot = kind == 6 || kind == 7 ? 16 : 0;
        // For a 32-pixel image 16 is the middle. SDL refuses a hot spot outside the image, so the
        // talk and busy images must be larger than 16 pixels each way.
        record.cursor = makeCursor(record.shader, hot, hot);
    }
}

// Keeps the records but empties them, so repeated calls are harmless. It must run while SDL's
// video part is still up.
void LinuxGraphicsSystem::freeCursors() {
    for (CursorRecord& record : cursors) {
        if (record.cursor) SDL_FreeCursor(record.cursor);
        record.cursor = nullptr;
        record.shader.release();
    }
}
