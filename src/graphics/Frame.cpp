// The frame, the standard resources, the zoom, the loading screen,
// screenshots and the generated effect textures.
#include <algorithm>
#include <cmath>

#include "engine/console/DebugSystem.h"
#include "engine/console/HostContracts.h"
#include "engine/console/ProfileSystem.h"
#include "engine/console/VirtualKeySystem.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TimerSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/net/NetworkSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "gamedata/GameData.h"
#include "graphics/GlApi.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/ImageFiles.h"
#include "graphics/InputSystem.h"
#include "graphics/OverlayPlaces.h"
#include "graphics/lighting/LightingSystem.h"
#include "graphics/textures/TargaFile.h"

namespace {
// Font list entries of the size classes 12, 16, 20, 24, 32, 40, 48.
constexpr int32_t kFontEntries[7] = {2, 1, 3, 4, 8, 9, 10};
}  // namespace

// ---- Standard resources ----

void GraphicsSystem::loadStandardResources() {
    // The names come from the game data and the fonts go through the resource system, so with
    // either one absent nothing is requested and the handles keep what they held.
    if (!gGameData || !gResourceSystem) return;
    // The index in fonts_ is the size class and kFontEntries turns it into an entry of the game
    // data's list: i = 0 is size 12 and asks for entry 2, i = 6 is size 48 and asks for entry 10.
    for (int32_t i = 0; i < 7; ++i) gResourceSystem->request(gGameData->getFontName(kFontEntries[i]), fonts_[i]);
    // The key is not a shader name itself: the string the game data holds under it is what gets
    // loaded.
    auto shaderOf = [](const char* key, ResourceHandle& handle, int32_t kind) {
        loadShader(gGameData->getGameSystemString(key), handle, kind);
    };
    shaderOf("TextureNameUIBlack", uiBlack_, ShaderLoadKind::Interface);
    shaderOf("TextureNameWhite", white_, ShaderLoadKind::Interface);
    shaderOf("TextureNameCircle", circle_, ShaderLoadKind::Interface);
    shaderOf("TextureNameX", x_, ShaderLoadKind::Interface);
    shaderOf("TextureNamePlus", plus_, ShaderLoadKind::Interface);
    shaderOf("TextureNameMinus", minus_, ShaderLoadKind::Interface);
    shaderOf("TextureNameMissingTile", missingTile_, ShaderLoadKind::Interface);
    shaderOf("TextureNameEmptyTile", emptyTile_, ShaderLoadKind::Tile);
    shaderOf("TextureNameGradiantWhite", gradientWhite_, ShaderLoadKind::Interface);
    shaderOf("TextureNameShadow", shadow_, ShaderLoadKind::AlphaBlended);
    shaderOf("TextureNameProjectedShadow", projectedShadow_, ShaderLoadKind::AlphaBlended);
    // This name goes to loadShader as it stands, without a lookup in the game data.
    loadShader("ProjectedShadowTransparent", projectedShadowTransparent_, ShaderLoadKind::AlphaBlended);
    // outlineShader() picks from outlines_ by fixed position, so a new order here needs the same
    // change there: 0 is cyan, 1 green, 2 white, 3 orange, 4 blue, 5 red.
    const char* outlineKeys[6] = {"TextureNameOutlineCyan",   "TextureNameOutlineGreen", "TextureNameOutlineWhite",
                                  "TextureNameOutlineOrange", "TextureNameOutlineBlue",  "TextureNameOutlineRed"};
    for (int32_t i = 0; i < 6; ++i) shaderOf(outlineKeys[i], outlines_[i], ShaderLoadKind::AlphaBlended);
    // The order follows the rarities 5 to 8, because glowShader() uses rarity - 5 as the index.
    const char* glowKeys[4] = {"TextureNameEffectGlowSet", "TextureNameEffectGlowUnique",
                               "TextureNameEffectGlowArtifact", "TextureNameEffectGlowLegendary"};
    for (int32_t i = 0; i < 4; ++i) shaderOf(glowKeys[i], glows_[i], ShaderLoadKind::AlphaBlended);
    // The loading picture is optional. With an empty name nothing is requested, and
    // drawLoadingScreen() returns at once while its handle is unset.
    const std::string loading = gGameData->getGameSystemString("TextureNameLoadingScreen");
    if (!loading.empty()) loadShader(loading, loadingScreen_, ShaderLoadKind::AlphaBlended);
}

// Lets the handles go in the reverse order of loadStandardResources(), after two models that are
// not loaded there. A handle added to the loading needs its release here too.
void GraphicsSystem::releaseStandardResources() {
    heroModel_.release();
    groundTile_.detailModel.release();
    loadingScreen_.release();
    for (int32_t i = 3; i >= 0; --i) glows_[i].release();
    for (int32_t i = 5; i >= 0; --i) outlines_[i].release();
    for (ResourceHandle* handle : {&projectedShadowTransparent_, &projectedShadow_, &shadow_, &gradientWhite_,
                                   &emptyTile_, &missingTile_, &minus_, &plus_, &x_, &circle_, &white_, &uiBlack_})
        handle->release();
    for (int32_t i = 6; i >= 0; --i) fonts_[i].release();
}

// Returns a reference, so the empty handle for an unknown index has to be static; a local one
// would be gone on return. Indices 2 and 3 are the fonts of size 12 and 16.
const ResourceHandle& GraphicsSystem::standardHandle(int32_t index) const {
    static const ResourceHandle kNone;
    switch (index) {
        case 0:
            return white_;
        case 1:
            return uiBlack_;
        case 2:
            return fonts_[0];
        case 3:
            return fonts_[1];
        case 4:
            return circle_;
        case 5:
            return shadow_;
        case 6:
            return x_;
        case 7:
            return plus_;
        case 8:
            return minus_;
        case 9:
            return missingTile_;
        case 10:
            return emptyTile_;
        case 11:
            return gradientWhite_;
        default:
            return kNone;
    }
}

// Maps a kind to a position in outlines_: 1 is red, 2 green, 3 blue, 6 orange and 8 cyan. Other
// kinds, 0 and negative ones included, fall back to white.
const ResourceHandle& GraphicsSystem::outlineShader(int32_t kind) const {
    switch (kind) {
        case 1:
            return outlines_[5];
        case 2:
            return outlines_[1];
        case 3:
            return outlines_[4];
        case 6:
            return outlines_[3];
        case 8:
            return outlines_[0];
        default:
            return outlines_[2];
    }
}

// Rarity 5 gives glows_[0], the set glow, and 8 gives glows_[3], the legendary one. Outside that
// range the white outline stands in, so the index cannot leave the array.
const ResourceHandle& GraphicsSystem::glowShader(int32_t rarity) const {
    if (rarity >= 5 && rarity <= 8) return glows_[rarity - 5];
    return outlines_[2];
}

// ---- Zoom ----

void GraphicsSystem::setZoom(float value) {
    // The limits are settings too and may hold anything, so they are brought into 0.1 to 3 before
    // they are used.
    float low = std::clamp(zoomMin.floatValue(), 0.1f, 3.0f);
    float high = std::clamp(zoomMax.floatValue(), 0.1f, 3.0f);
    // A limit is written back only if clamping changed it: a zoomMax of 5 becomes "3", while one
    // already in range keeps its text.
    if (low != zoomMin.floatValue()) zoomMin.setText(formatString("%g", double(low)));
    if (high != zoomMax.floatValue()) zoomMax.setText(formatString("%g", double(high)));
    // Limits entered the wrong way round are swapped for this call alone, as std::clamp needs low
    // <= high. With zoomMin 2 and zoomMax 1, a value of 1.7 is kept and 2.5 becomes 2.
    if (high < low) std::swap(low, high);
    zoom.setText(formatString("%g", double(std::clamp(value, low, high))));
}

// With raw set, returns the setting as it stands. Otherwise the limits are applied again on
// reading, so a zoom outside them does not reach the view, and none of the settings is rewritten.
float GraphicsSystem::getZoom(bool raw) const {
    const float value = zoom.floatValue();
    if (raw) return value;
    const float low = std::clamp(zoomMin.floatValue(), 0.1f, 3.0f);
    const float high = std::clamp(zoomMax.floatValue(), 0.1f, 3.0f);
    return std::clamp(value, std::min(low, high), std::max(low, high));
}

// Tells how far the zoom lies from zoomMin towards zoomMax: with limits 0.5 and 1.5 a zoom of 1
// gives 0.5. Reversed limits still give 0 to 1, as both differences change sign: 2 and 1 with a
// zoom of 1.7 give 0.3.
float GraphicsSystem::zoomFraction() const {
    const float low = std::clamp(zoomMin.floatValue(), 0.1f, 3.0f);
    const float high = std::clamp(zoomMax.floatValue(), 0.1f, 3.0f);
    // Equal limits leave no range to divide by.
    if (high == low) return 0.0f;
    return (getZoom(false) - low) / (high - low);
}

// ---- Loading screen ----

void GraphicsSystem::drawLoadingScreen() {
    // This check comes before the context is entered, so the early return has no lock to release.
    if (!loadingScreen_.isSet()) return;
    enterContext();
    gl.drawBuffer(GL_BACK);
    gl.clearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    resetStateFor2D();
    // The interface's scale, 1 until it says (or when it says 0).
    const float scale = loadingScreenScale > 0.0f ? loadingScreenScale : 1.0f;
    // The picture is centred on (320, 240). Scale 1 covers 0 to 640 by 0 to 480; scale 1.5 reaches
    // from -160 to 800 and from -120 to 600.
    const float halfWidth = 320.0f * scale, halfHeight = 240.0f * scale;
    const float white[3] = {1.0f, 1.0f, 1.0f};
    drawImage(loadingScreen_, 320.0f - halfWidth, 240.0f - halfHeight, 320.0f + halfWidth, 240.0f + halfHeight, white,
              1.0f, true, false, false);
    // From here renderFrame() leaves the picture alone while the cursor is 7 and no game runs.
    loadingScreenShown_ = true;
    bindTexture(GLuint(0));
    swapBuffers();
    // The screen no longer shows the recorder's last frame, so a next frame equal to that one must
    // still be drawn.
    frameRecorder_.forget();
    releaseContextLock();
}

// ---- The frame ----

void GraphicsSystem::renderFrame(float seconds) {
    // Kept for drawFrameRate(), which works out the unsmoothed figure from it.
    frameSeconds = seconds;
    if (frameHooks.screenHeldElsewhere && frameHooks.screenHeldElsewhere()) return;
    // With another cursor the picture's flag is dropped and the frame is drawn over it. With
    // cursor 7 the flag stays set, even while a game runs.
    if (currentCursor == 7) {
        const bool gameRunning = gameClient().gameRunning();
        // The loading picture stays up until a game runs.
        if (loadingScreenShown_ && !gameRunning) return;
    } else if (loadingScreenShown_) {
        loadingScreenShown_ = false;
    }
    // Begun after the early returns, so that it is matched by the endSection() below.
    if (gProfileSystem) gProfileSystem->beginSection(ProfileRender);
    // The pressed flag is set when the key goes down and cleared after every
    // frame: one screenshot per press, however long the key is held.
    bool screenshot = false;
    // A key code means something to the input system only if the binding is on the keyboard; the
    // code must also lie in 0 to 255 before it is looked up.
    if (gInputSystem && gVirtualKeySystem && screenshotKey >= 0 &&
        gVirtualKeySystem->getBoundDevice(screenshotKey) == DeviceKeyboard) {
        const int32_t key = gVirtualKeySystem->getBoundKeyCode(screenshotKey);
        screenshot = key >= 0 && key < 256 && gInputSystem->keyWentDown(key);
    }
    enterContextUnbound();
    // Without a world the frame is held back to its end: one that would
    // draw what is on screen already is neither drawn nor shown, and needs
    // no context bound (the replay binds it).
    const bool held = !gameClient().gameRunning();
    // begin() exchanges the global gl table, so the gl calls from here to end() are written down
    // instead of made.
    if (held) frameRecorder_.begin();
    // begin() may decline to record. The frame then draws directly and needs the context bound
    // now, as a frame with a running game does.
    if (!frameRecorder_.recording()) bindEnteredContext();
    applyFrameSettings();
    gl.drawBuffer(GL_BACK);
    gl.enable(GL_TEXTURE_2D);
    // The queue has to be empty before drawWorld() fills it, or objects of the last frame would be
    // drawn again.
    clearRenderQueue();
    gl.clearColor(0.0f, 0.0f, 0.0f, 1.0f);
    if (frameHooks.updateWorldMap) frameHooks.updateWorldMap();
    drawWorld(seconds);
    if (frameHooks.editorPasses) frameHooks.editorPasses();

    // The world passes leave their own view and state behind; what follows is drawn flat, and
    // later calls land on top of earlier ones. The cursor therefore comes last.
    resetStateFor2D();
    if (frameHooks.updateEntityVisuals) frameHooks.updateEntityVisuals();
    drawTextEvents(1);
    if (frameHooks.drawInterface) frameHooks.drawInterface(seconds);
    drawTextEvents(0);
    if (gDebugSystem && gDebugSystem->isOpen()) gDebugSystem->draw();
    drawFrameRate();
    drawDataRate();
    if (frameHooks.drawDragObjectAndCursor) frameHooks.drawDragObjectAndCursor();
    bindTexture(GLuint(0));
    if (!held) {
        presentFrame();
    } else {
        // A screenshot reads the frame just drawn.
        if (screenshot) frameRecorder_.forget();
        // end() puts the former table back whatever it returns. On false the picture on screen is
        // already this one, so replay and present are both skipped.
        if (frameRecorder_.end()) {
            frameRecorder_.replay();
            presentFrame();
            // Called after the replay, because it exchanges the buffers the replay reads from.
            frameRecorder_.shown();
        }
    }
    releaseContextLock();
    if (gProfileSystem) gProfileSystem->endSection(ProfileRender);
    printTextureUsage();
    // takeScreenshot() enters the context by itself, so it runs after the lock is released.
    if (screenshot) takeScreenshot();
}

void GraphicsSystem::drawWorld(float seconds) {
    const GLbitfield cleared = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    // The depth buffer clears only while it may be written.
    stateCache->setDepthWrite(true);
    // An open map ends the world's part of the frame here; the interface, text and cursor are
    // still drawn by renderFrame().
    if (frameHooks.worldMapOpen && frameHooks.worldMapOpen()) {
        // The map covers the screen: nothing of the world is queued.
        gl.clear(cleared);
        if (frameHooks.drawWorldMap) frameHooks.drawWorldMap();
        return;
    }
    const bool menuCovers = frameHooks.fullScreenMenuShown && frameHooks.fullScreenMenuShown();
    const bool editing = frameHooks.areaEditorActive && frameHooks.areaEditorActive();
    // Behind a full-screen menu or the area editor the view is set up and the buffers cleared, but
    // nothing of the world is queued.
    if (menuCovers || editing) {
        setupWorldView(getZoom(false), true, false);
        gl.clear(cleared);
        return;
    }
    WorldPosition hero;
    // localView fills in hero and tells whether there is a view to draw. Without one the light's
    // focus goes to a default position and the world is not queued.
    const bool viewing = frameHooks.localView && frameHooks.localView(hero);
    const bool running = viewing || gameClient().gameRunning();
    if (gLightingSystem) gLightingSystem->setFocus(viewing ? hero : WorldPosition{});
    setupWorldView(getZoom(false), running || currentCursor != 7, false);
    if (!viewing) return;
    // Ground, entities and effects only fill the queue, which drawRenderQueue() then draws. Bloom,
    // grids and mini map follow it, so they work over the finished world.
    queueGround(seconds);
    if (frameHooks.renderEntities) frameHooks.renderEntities();
    if (frameHooks.queueEffects) frameHooks.queueEffects();
    drawRenderQueue();
    if (r_bloom.boolValue()) drawBloom();
    drawDebugGrids();
    if (frameHooks.drawMiniMap) frameHooks.drawMiniMap();
}

void GraphicsSystem::drawDataRate() {
    if (!bps.boolValue() || !gNetworkSystem) return;
    const float white[3] = {1.0f, 1.0f, 1.0f};
    drawText(formatString("%.1f/%.1f Bps", double(gNetworkSystem->serverRate), double(gNetworkSystem->clientRate)),
             fonts_[kOverlayFontClass], kDataRateTextAt.x, kDataRateTextAt.y, white, false, 1.0f);
}

void GraphicsSystem::drawFrameRate() {
    if (!fps.boolValue() || !gTimerSystem) return;
    // Counted before the early return for a zero frame time below, so the average still includes
    // such frames.
    ++fpsFrames;
    const GameClock now = gTimerSystem->runClock;
    const float interval = smoothFps.floatValue();
    // The first call only starts the interval. Later the count is divided by the time passed: 30
    // frames in 0.5 seconds give 60.
    if (!fpsSampled) {
        fpsSampleTime = now;
        fpsSampled = true;
        fpsFrames = 0;
    } else {
        const float elapsed = fpsSampleTime.difference(now).totalSeconds();
        // The second test keeps an interval of 0 from dividing by zero when the clock has not
        // moved.
        if (elapsed >= interval && elapsed > 0.0f) {
            measuredFps = float(fpsFrames) / elapsed;
            fpsSampleTime = now;
            fpsFrames = 0;
        }
    }
    const float milliseconds = frameSeconds * 1000.0f;
    if (milliseconds <= 0.0f) return;
    // With smoothing off the figure comes from this frame alone: 0.02 seconds are 20 milliseconds,
    // which shows as 50.0 fps.
    const float shown = interval > 0.0f ? measuredFps : 1000.0f / milliseconds;
    const float white[3] = {1.0f, 1.0f, 1.0f};
    drawText(formatString("%.1f fps", double(shown)), fonts_[kOverlayFontClass], kFrameRateTextAt.x, kFrameRateTextAt.y,
             white, false, 1.0f);
}

// ---- Screenshots ----

void GraphicsSystem::takeScreenshot() {
    auto rounded = [](float value) { return int32_t(std::floor(value + 0.5f)); };
    const int32_t x = rounded(viewport.x), y = rounded(viewport.y);
    // The picture is two pixels smaller each way than the viewport: 800 by 600 gives 798 by 598. A
    // viewport too small for that is refused below, before the sizes become unsigned.
    const int32_t w = rounded(viewport.width) - 2, h = rounded(viewport.height) - 2;
    if (w <= 0 || h <= 0 || !gFileSystem) return;
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 3);
    enterContext();
    // Rows must be packed tightly to fit the buffer. At the default alignment of 4, a row of 798
    // pixels would take 2396 bytes instead of 2394 and the read would run past the end.
    gl.pixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.readBuffer(GL_BACK);
    gl.readPixels(x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    releaseContextLock();

    // 1 is PNG and 2 is TGA; the rest are JPEG, where 0 means quality 75, 3 means 25 and other
    // values 100.
    const int32_t type = r_screenshotType.intValue();
    const char* extension = type == 1 ? "png" : (type == 2 ? "tga" : "jpg");
    const std::string name = gFileSystem->findFreeNumberedName("Screenshots/ss", extension);
    bool written = false;
    // With no free name nothing is written, and written stays false for the message.
    if (!name.empty()) {
        switch (type) {
            case 1:
                written = writePng(pixels.data(), w, h, name);
                break;
            case 2:
                written = writeTga(h, 3, pixels.data(), w, name, WritableUser);
                break;
            case 0:
                written = writeJpeg(w, pixels.data(), h, name, 75);
                break;
            case 3:
                written = writeJpeg(w, pixels.data(), h, name, 25);
                break;
            default:
                written = writeJpeg(w, pixels.data(), h, name, 100);
                break;
        }
    }
    const std::string path = gFileSystem->getFolder(WritableUser) + "/" + name;
    // A file that was not written is reported as such, not as saved.
    const std::string text = written ? formatString("Screenshot saved at %s", path.c_str())
                                     : formatString("Could not save screenshot %s", path.c_str());
    showCenterText(text);
    printMessage("%s\n", text.c_str());
}

// ---- Generated textures ----

void GraphicsSystem::generateTextures() {
    // Rounds to the nearest step, 0.5 becoming 128, and clamps before the cast, since converting a
    // float outside the byte's range is undefined.
    auto grey = [](float v) { return uint8_t(std::clamp(std::floor(v * 255.0f + 0.5f), 0.0f, 255.0f)); };
    auto write = [](const char* name, int32_t side, const std::vector<uint8_t>& pixels) {
        writeTga(side, 3, pixels.data(), side, name, WritableUser);
    };
    // Calls value(i, j) for column i of row j and stores the grey three times, so the textures
    // have equal red, green and blue.
    auto image = [&](int32_t side, auto value) {
        std::vector<uint8_t> pixels;
        pixels.reserve(size_t(side) * size_t(side) * 3);
        for (int32_t j = 0; j < side; ++j)
            for (int32_t i = 0; i < side; ++i) {
                const uint8_t g = grey(value(i, j));
                pixels.insert(pixels.end(), {g, g, g});
            }
        return pixels;
    };
    // Brightens along the diagonal: the first corner gives -0.3, which max lifts to 0, and the
    // opposite corner gives 0.7.
    write("whiteSwipe.tga", 64, image(64, [](int32_t i, int32_t j) {
              return std::max(0.0f, 0.5f * float(i) / 63.0f + 0.5f * float(j) / 63.0f - 0.3f);
          }));
    write("swipeSquare.tga", 64, image(64, [](int32_t, int32_t j) { return float(j) / 63.0f; }));
    // The product falls slowly along the two axes and fast between them, which makes the star: 1
    // at (8, 8), 0.2 at (0, 8) and 0.008 at (0, 0).
    write("whiteStar.tga", 16, image(16, [](int32_t i, int32_t j) {
              const float a = 1.0f - 0.1f * float(std::abs(j - 8));
              const float b = 1.0f - 0.1f * float(std::abs(i - 8));
              return std::clamp(std::max(a, b) * a * b, 0.0f, 1.0f);
          }));
    // Shifts the random number by half, so -1 to 1 would fill black to white. Without a random
    // system the texture is an even mid grey.
    write("noise.tga", 64, image(64, [](int32_t, int32_t) {
              const float r = gRandomSystem ? gRandomSystem->randomFloat(0) : 0.0f;
              return 0.5f + 0.5f * r;
          }));
}
