/*
 * Runs the graphics system's life around one OpenGL context: it registers commands and user
 * variables, opens the display, restarts it, applies changed settings each frame and uploads
 * textures. registerCommands comes before initialize, which reads the variables it makes. Work
 * that calls OpenGL takes the context lock, which counts nested entries and binds the context on
 * demand, so a held frame may never bind it. Texture binds go through bindTexture, which keeps
 * stateCache and the modes stored per texture in step. Settings changed at run time are picked up
 * by applyFrameSettings from the variables' changed marks.
 */
#include "graphics/GraphicsSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarTable.h"
#include "engine/console/VirtualKeySystem.h"
#include "engine/core/CriticalSection.h"
#include "engine/core/Memory.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/data/NameTable.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/ShaderSystem.h"
#include "gamedata/GameData.h"
#include "graphics/GlApi.h"
#include "graphics/InputSystem.h"
#include "graphics/VideoRestart.h"
#include "graphics/lighting/LightingSystem.h"
#include "graphics/textures/FontResource.h"
#include "graphics/textures/TextureFiles.h"
#include "graphics/textures/TextureResource.h"

// Called at the very end of restartVideo, with the context lock free again; null when nothing has
// to follow.
void (*gAfterVideoRestart)() = nullptr;
GraphicsSystem* gGraphicsSystem = nullptr;

namespace {
// The graphics system's user variables, made in this order.
const UserVarRow<GraphicsSystem> kUserVars[] = {
    {&GraphicsSystem::r_fullscreen, "r_fullscreen", "0"},
    {&GraphicsSystem::r_width, "r_width", "800"},
    {&GraphicsSystem::r_height, "r_height", "600"},
    {&GraphicsSystem::r_freq, "r_freq", "0"},
    {&GraphicsSystem::r_mode, "r_mode", "-1"},
    {&GraphicsSystem::maxFps, "maxFps", "0"},
    {&GraphicsSystem::monitorSync, "monitorSync", "1"},
    {&GraphicsSystem::autoBuildTextures, "autoBuildTextures", "1"},
    {&GraphicsSystem::compressedTextures, "compressedTextures", "1"},
    {&GraphicsSystem::filteringQuality, "filteringQuality", "1"},
    {&GraphicsSystem::r_textureUsage, "r_textureUsage", "0"},
    {&GraphicsSystem::r_trisRendered, "r_trisRendered", "0"},
    {&GraphicsSystem::r_betterLighting, "r_betterLighting", "0"},
    {&GraphicsSystem::r_detailModelMovement, "r_detailModelMovement", "1"},
    {&GraphicsSystem::r_antiAliasingSamples, "r_antiAliasingSamples", "0"},
    {&GraphicsSystem::r_topWindow, "r_topWindow", "1"},
    {&GraphicsSystem::r_gamma, "r_gamma", "1.0"},
    {&GraphicsSystem::fps, "fps", "0"},
    {&GraphicsSystem::bps, "bps", "0"},
    {&GraphicsSystem::smoothFps, "smoothFps", "0.0"},
    {&GraphicsSystem::showCollisionGrid, "showCollisionGrid", "0"},
    {&GraphicsSystem::showSightCollisionGrid, "showSightCollisionGrid", "0"},
    {&GraphicsSystem::showSightGrid, "showSightGrid", "0"},
    {&GraphicsSystem::r_shadows, "r_shadows", "1"},
    {&GraphicsSystem::showSkel, "showSkel", "0"},
    {&GraphicsSystem::showTags, "showTags", "0"},
    {&GraphicsSystem::showNormals, "showNormals", "0"},
    {&GraphicsSystem::showTris, "showTris", "0"},
    {&GraphicsSystem::drawModel, "drawModel", "1"},
    {&GraphicsSystem::drawPlayer, "drawPlayer", "1"},
    {&GraphicsSystem::zoom, "zoom", "1.0"},
    {&GraphicsSystem::zoomMin, "zoomMin", "0.6"},
    {&GraphicsSystem::zoomMax, "zoomMax", "1.4"},
    {&GraphicsSystem::blendedTiles, "blendedTiles", "1"},
    {&GraphicsSystem::r_maxLights, "r_maxLights", "16"},
    {&GraphicsSystem::r_CullModels, "r_CullModels", "1"},
    {&GraphicsSystem::r_CullTiles, "r_CullTiles", "1"},
    {&GraphicsSystem::r_anisotropic, "r_anisotropic", "0"},
    {&GraphicsSystem::r_anisotropicValue, "r_anisotropicValue", "0"},
    {&GraphicsSystem::r_groundDetail, "r_groundDetail", "2"},
    {&GraphicsSystem::r_screenshotType, "r_screenshotType", "0"},
    {&GraphicsSystem::fullUseSlots, "fullUseSlots", "0"},
    {&GraphicsSystem::r_overheadView, "r_overheadView", "0"},
    {&GraphicsSystem::r_perspectiveView, "r_perspectiveView", "0"},
    {&GraphicsSystem::r_bloom, "r_bloom", "0"},
    {&GraphicsSystem::r_bloomDarkenPasses, "r_bloomDarkenPasses", "1"},
    {&GraphicsSystem::r_bloomBlur, "r_bloomBlur", "2"},
    {&GraphicsSystem::r_bloomBlurDistance, "r_bloomBlurDistance", "1.0"},
    {&GraphicsSystem::r_bloomIntensity, "r_bloomIntensity", "1.4"},
    {&GraphicsSystem::r_bloomTextureSize, "r_bloomTextureSize", "256"},
    {&GraphicsSystem::r_detailModels, "r_detailModels", "1"},
    {&GraphicsSystem::r_higherResFonts, "r_higherResFonts", "1"},
    {&GraphicsSystem::r_modelDetail, "r_modelDetail", "1.0"},
    {&GraphicsSystem::r_effectsDetail, "r_effectsDetail", "1.0"},
    {&GraphicsSystem::r_fov, "r_fov", "60.0"},
    {&GraphicsSystem::r_viewCloseDist, "r_viewCloseDist", "400.0"},
    {&GraphicsSystem::r_viewCloseZ, "r_viewCloseZ", "0.7"},
    {&GraphicsSystem::r_viewFarDist, "r_viewFarDist", "700.0"},
    {&GraphicsSystem::r_viewFarZ, "r_viewFarZ", "1.4"},
    {&GraphicsSystem::ui_maxTextEventsSaved, "ui_maxTextEventsSaved", "100"},
    {&GraphicsSystem::ui_textEventsTime, "ui_textEventsTime", "30.0"},
};

bool isCompressed(GLenum format) {
    return format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT || format == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT ||
           format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
}

// Anything that is not DXT1 or DXT3 comes out as DXT5, so isCompressed has to be asked first.
DxtFormat dxtOf(GLenum format) {
    if (format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT) return DxtFormat::Dxt1;
    if (format == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT) return DxtFormat::Dxt3;
    return DxtFormat::Dxt5;
}

// Gives 0 without a platform system, which still differs from the -1 that releaseContextLock
// stores for no owner.
int64_t currentThread() { return gPlatformSystem ? int64_t(gPlatformSystem->currentThreadId()) : 0; }

// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2. A plain cast would cut
// towards zero instead.
int32_t nearestInt(float value) { return int32_t(std::floor(value + 0.5f)); }
}  // namespace

GraphicsSystem::FrameHooks GraphicsSystem::frameHooks;
NameTable gTextOrientationTable;

GraphicsSystem::GraphicsSystem() : stateCache(new GlStateCache()) {
    // Ones on the diagonal of the 3 by 3 matrix: the view starts unrotated.
    viewRotation.m[0] = viewRotation.m[4] = viewRotation.m[8] = 1.0f;
    // The recorder calls this before it makes held calls, so a frame recorded under
    // enterContextUnbound gets its context only when it has to be drawn.
    frameRecorder_.setBeforeReplay([](void* self) { static_cast<GraphicsSystem*>(self)->bindEnteredContext(); }, this);
    registerEnumNames();
}

GraphicsSystem::~GraphicsSystem() {
    // The loader keeps the build's queue alive for a step it is in.
    if (textureBuild_ && gResourceSystem) gResourceSystem->setFileMaker({});
    delete stateCache;
    releaseStandardResources();
    delete contextLock_;
}

void GraphicsSystem::registerEnumNames() {
    static const char* const kNames[] = {"BottomLeft", "Center", "CenterLeft", "CenterRight"};
    gTextOrientationTable.init("TextOrientation", 4);
    for (int32_t i = 0; i < 4; ++i) gTextOrientationTable.setName(i, kNames[i]);
}

void GraphicsSystem::registerCommands() {
    // Made once; a second registration keeps the lock, which may be in use. The context functions
    // work without a lock until then.
    if (!contextLock_) contextLock_ = CriticalSection::create();
    if (gResourceSystem) {
        gResourceSystem->registerType(&TextureResource::loadTga, &TextureResource::createPlaceholder, "tga",
                                      MemoryGraphics, true, "", true, nullptr);
        gResourceSystem->registerType(&TextureResource::loadRtx, &TextureResource::createPlaceholder, "rtx",
                                      MemoryGraphics, true, "tga", true, nullptr);
        gResourceSystem->registerType(&TextureResource::loadCtx, &TextureResource::createPlaceholder, "ctx",
                                      MemoryGraphics, true, "tga", true, nullptr);
        // Fonts have no placeholder to stand in for them, unlike the three texture types above.
        gResourceSystem->registerType(&FontResource::load, nullptr, "fnt", MemoryGraphics, true, "", true, nullptr);
    }
    if (gCommandSystem) {
        gCommandSystem->registerCommand(
            [](const CommandArgs& args) {
                if (gGraphicsSystem && args.size() >= 3)
                    gGraphicsSystem->enlargeCanvas(args[0], stringToInt(args[1]), stringToInt(args[2]));
            },
            "sii", "convertTexture", "fileName newWidth newHeight", "Converts a texture");
        gCommandSystem->registerCommand(
            [](const CommandArgs& args) {
                if (gGraphicsSystem && args.size() >= 5)
                    gGraphicsSystem->convertTextureDirectory(args[0], args[1], stringToInt(args[2]),
                                                             stringToInt(args[3]), stringToInt(args[4]));
            },
            "ssiii", "convertTextureDirectory", "directory textureName numTextures newWidth newHeight",
            "Converts a full texture directory");
        gCommandSystem->registerCommand(
            [](const CommandArgs&) {
                if (gGraphicsSystem) gGraphicsSystem->restartVideo();
            },
            "", "vidRestart", "", "Restarts the graphics system");
        gCommandSystem->registerCommand(
            [](const CommandArgs&) {
                if (!gGraphicsSystem) return;
                gGraphicsSystem->buildRtxFiles(Asset);
                gGraphicsSystem->buildRtxFiles(ExpansionAssets);
            },
            "", "buildRtxs", "", "Builds all of the rtx files");
        gCommandSystem->registerCommand(
            [](const CommandArgs&) {
                if (!gGraphicsSystem) return;
                gGraphicsSystem->buildCtxFiles(Asset);
                gGraphicsSystem->buildCtxFiles(ExpansionAssets);
            },
            "", "buildCtxs", "", "Builds all of the ctx files");
        gCommandSystem->registerCommand(
            [](const CommandArgs&) {
                if (gGraphicsSystem) gGraphicsSystem->buildTgaFiles();
            },
            "", "buildTgas", "", "Builds all of the tga files");
        gCommandSystem->registerCommand(
            [](const CommandArgs&) {
                if (gGraphicsSystem) gGraphicsSystem->reloadTextures();
            },
            "", "reloadTextures", "", "Reloads the texture files");
        gCommandSystem->registerCommand(
            [](const CommandArgs&) {
                if (gGraphicsSystem) gGraphicsSystem->generateTextures();
            },
            "", "generateTextures", "", "Generates a bunch of general textures");
        gCommandSystem->registerCommand(
            [](const CommandArgs&) {
                if (!gGraphicsSystem) return;
                gGraphicsSystem->findMultisampleFormats();
                // Stays 0 when the probe finds no format, which selects no anti-aliasing.
                int32_t best = 0;
                for (const MultisampleFormat& format : gGraphicsSystem->multisampleFormats)
                    best = std::max(best, format.samples);
                gGraphicsSystem->r_antiAliasingSamples.setText(formatString("%d", best));
                // Marked by hand, so the choice counts as a change here regardless of the value
                // held before.
                if (UserVar* var = gGraphicsSystem->r_antiAliasingSamples.get()) var->changed = true;
            },
            "", "setHighestAntiAliasingMode", "", "Sets the highest anti-aliasing mode available");
        gCommandSystem->registerCommand(
            [](const CommandArgs&) {
                if (!gGraphicsSystem || gGraphicsSystem->displayModes.empty()) return;
                const DisplayMode* best = nullptr;
                // Width decides and height only breaks ties: 1920x1080 wins over 1600x1200. Only
                // the variables are written; the display follows at the next initialize.
                for (const DisplayMode& mode : gGraphicsSystem->displayModes)
                    if (!best || mode.width > best->width || (mode.width == best->width && mode.height > best->height))
                        best = &mode;
                gGraphicsSystem->r_width.setText(formatString("%d", best->width));
                gGraphicsSystem->r_height.setText(formatString("%d", best->height));
            },
            "", "setHighestResolution", "", "Sets the highest resolution available");
        registerTextEventCommands();
    }
    // Without user variables there is nothing for the option lists to read, so the lists and the
    // screenshot key are left out as well.
    if (!gUserVarSystem) return;
    getVars(*this, kUserVars);
    registerOptionLists();
    if (gVirtualKeySystem) screenshotKey = gVirtualKeySystem->findVirtualKey("VirtualTakeScreenshot", true);
}

// Serves both the first start and restartVideo, which passes the kept argument again. The order
// matters: display modes before r_mode is looked up, the context before any OpenGL call, and the
// state reset before the first textures are loaded.
void GraphicsSystem::initialize(void* argument) {
    initializeArgument_ = argument;
    enumDisplayModes();
    // Each probe is a hidden window and context of its own, about a second
    // in all: only a start that asks for a mode pays for it.
    const char* forced = std::getenv("THORNVALE_PROBE_MULTISAMPLE");
    // Only the first character of the environment variable is looked at.
    if (r_antiAliasingSamples.intValue() > 0 || (forced && *forced == '1')) findMultisampleFormats();

    const int32_t modeNumber = r_mode.intValue();
    // r_mode counts from 1, so 3 takes displayModes[2]. The choice is turned into a width and
    // height and r_mode goes back to -1; later starts then use the size and do not depend on the
    // order of the mode list.
    if (modeNumber >= 1 && size_t(modeNumber) <= displayModes.size()) {
        const DisplayMode& mode = displayModes[size_t(modeNumber) - 1];
        width = mode.width;
        height = mode.height;
        r_mode.setText("-1");
        r_width.setText(formatString("%d", width));
        r_height.setText(formatString("%d", height));
    } else {
        width = r_width.intValue();
        height = r_height.intValue();
    }
    frequency = r_freq.intValue();

    setupDisplay();
    // Needs the new context, and has to come before the first upload, which reads the anisotropy
    // found here.
    readAnisotropySupport();

    if (multisampleActive)
        gl.enable(GL_MULTISAMPLE_ARB);
    else if (multisampleSupported)
        gl.disable(GL_MULTISAMPLE_ARB);

    frameRecorder_.forget();
    // Both buffers black before the first frame.
    for (int i = 0; i < 2; ++i) {
        // Runs twice because the swap changes which buffer is drawn to. The swaps go straight to
        // swapBuffers, so framesPresented_ does not count them.
        gl.clearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.clear(GL_COLOR_BUFFER_BIT);
        swapBuffers();
    }
    gl.flush();
    applyVsync();

    // A new context starts from OpenGL's own state, so the cache starts over.
    *stateCache = GlStateCache();
    // -1 matches no name, so even the first bindTexture(0) reaches OpenGL.
    boundTexture = -1;
    // The old context's textures are gone, and their names may be given to others in the new one.
    textureParams_.clear();
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.clearDepth(1.0);
    gl.cullFace(GL_FRONT);
    gl.color4f(1.0f, 1.0f, 1.0f, 1.0f);
    gl.enable(GL_TEXTURE_2D);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl.shadeModel(GL_SMOOTH);
    // The fresh cache starts with depth function 0 and depth test and writing off, so these three
    // requests really make their calls. Requests that equal the cache's defaults, such as colour
    // writing on, make none, and OpenGL starts with the same values.
    stateCache->setDepthFunc(GL_LEQUAL);
    stateCache->setDepthWrite(true);
    stateCache->setDepthTest(true);
    stateCache->setColorWrite(true);
    stateCache->setAlphaTest(false);
    stateCache->setCull(false);
    stateCache->setBlend(false);
    stateCache->setStencilTest(false);
    stateCache->setStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    // Functions and factors of the switched-off tests are only recorded: 0
    // is no OpenGL value, and OpenGL keeps its defaults meanwhile.
    stateCache->alphaFunc = 0;
    stateCache->alphaReference = 0.0f;
    // Back to 0 although GL_FRONT was set above, so the first setCullFace reaches OpenGL whichever
    // face it asks for.
    stateCache->cullFace = 0;
    stateCache->blendSource = 0;
    stateCache->blendDestination = 0;
    stateCache->stencilFunc = 0;
    stateCache->stencilReference = 0;
    gl.stencilMask(~GLuint(0));
    gl.clearStencil(0);
    gl.disable(GL_LIGHTING);

    // Saved before setGamma changes it, so that restoreGammaRamp can put the display's own ramp
    // back.
    saveGammaRamp();
    setGamma(r_gamma.floatValue());
    // The entry setupDisplay made.
    releaseContextLock();

    // The build goes on while the splashes play; a load asking for one of
    // its files has it made first.
    if (autoBuildTextures.boolValue()) startTextureBuild(uploadsCompressedTextures());

    loadStandardResources();
    if (gLightingSystem) gLightingSystem->setMaxLights(r_maxLights.intValue());
    updateShadowMode();
    const float tileSize = gGameData ? gGameData->tileSize : 0.0f;
    // Half the diagonal of a square tile, plus a tenth as margin. A tile of 32 gives sqrt(2 * 16 *
    // 16) = 22.6, times 1.1 = 24.9. Without game data the radius is 0.
    tileCullRadius = 1.1f * std::sqrt(2.0f * (tileSize / 2.0f) * (tileSize / 2.0f));
    frameZoom = getZoom(false);

    loadCursors();
    // Set last, when the context, the standard resources and the cursors are there; restartVideo
    // clears it for the time in between.
    initialised = true;
}

void GraphicsSystem::enterContext() {
    enterContextUnbound();
    bindEnteredContext();
}

// Takes the lock and records the owner without binding the context. Owner and depth are written
// only after the lock is held, so two threads do not change them at once. Each entry needs its own
// releaseContextLock.
void GraphicsSystem::enterContextUnbound() {
    if (contextLock_) contextLock_->enter();
    contextOwner_.store(currentThread());
    ++contextDepth_;
}

// Does nothing when the context is bound already, when nobody has entered, or when another thread
// is the owner; it can therefore be called freely from nested entries and from the recorder.
void GraphicsSystem::bindEnteredContext() {
    if (contextBound_ || contextDepth_ <= 0 || !contextHeldByThisThread()) return;
    makeCurrent();
    contextBound_ = true;
}

// Binds without asking contextBound_. In a restart the outer entry left that flag set for the old
// window's context, and bindEnteredContext would skip the new one.
void GraphicsSystem::enterContextForNewWindow() {
    if (contextLock_) contextLock_->enter();
    makeCurrent();
    contextBound_ = true;
    contextOwner_.store(currentThread());
    ++contextDepth_;
}

// Undoes one entry, and only the outermost one unbinds: from depth 2 the context stays bound at
// depth 1. The owner is cleared and the context released before the lock is left, because a
// context can be current in one thread at a time and the next thread may bind it at once.
void GraphicsSystem::releaseContextLock() {
    // Leaving what was never entered would unbalance the lock.
    if (contextDepth_ <= 0) return;
    if (--contextDepth_ == 0) {
        contextOwner_.store(-1);
        // A held frame that matched the screen never bound it.
        if (contextBound_) {
            contextBound_ = false;
            releaseContext();
        }
    }
    if (contextLock_) contextLock_->leave();
}

// Reads the owner without taking the lock, so a thread that does not hold it gets false without
// waiting.
bool GraphicsSystem::contextHeldByThisThread() const { return contextOwner_.load() == currentThread(); }

// Gives up all of this thread's entries so another can use the context; takeContextBack restores
// the same number. A thread that does not hold the context changes nothing.
void GraphicsSystem::handContextOver() {
    if (!contextHeldByThisThread()) return;
    // Another thread calls OpenGL now: nothing of the frame waits any more.
    frameRecorder_.goLive();
    // Copied first, since each release lowers contextDepth_ and a loop bound to it would stop
    // halfway. Depth 2 means two releases here and two entries later.
    handedOverDepth_ = contextDepth_;
    for (int32_t i = 0; i < handedOverDepth_; ++i) releaseContextLock();
}

void GraphicsSystem::takeContextBack() {
    const int32_t depth = handedOverDepth_;
    // Cleared before entering, so a second call without a new hand-over takes nothing.
    handedOverDepth_ = 0;
    for (int32_t i = 0; i < depth; ++i) enterContext();
}

uint32_t GraphicsSystem::refreshPeriodMs() const {
    // A display that says nothing of its rate is taken as 60 Hz.
    const int32_t rate = displayRate > 0 ? displayRate : 60;
    // Whole milliseconds, rounded down: 60 Hz gives 16 and 144 Hz gives 6.
    return uint32_t(1000 / rate);
}

void GraphicsSystem::presentFrame() {
    swapBuffers();
    // limitFrameRate looks at this count to tell whether frames are being shown yet.
    ++framesPresented_;
}

// Returns how many milliseconds to wait after this frame. The time passed in includes the wait
// returned last time, so that is taken off to get the busy part. At 60 fps the target is 16: a
// frame of 20 ms after a wait of 6 was busy for 14, and the answer is 2.
uint32_t GraphicsSystem::limitFrameRate(uint32_t lastFrameMilliseconds) {
    const int32_t fps = maxFps.intValue();
    uint32_t target = fps > 0 ? uint32_t(1000.0f / float(fps)) : 0;
    // No limit of its own with the monitor's sync asked for: frames are paced
    // at the display's rate once they are shown. A swap that waits for the
    // display makes the busy time below a whole refresh, so such frames
    // never sleep here; one that does not wait (Xvfb, some remote desktops)
    // no longer spins.
    if (fps <= 0 && monitorSync.intValue() != 0 && framesPresented_ > 0) target = refreshPeriodMs();
    if (target == 0) {
        // Forgotten while there is no limit, so that an old wait is not taken off a frame once a
        // limit returns.
        lastWait_ = 0;
        return 0;
    }
    // The values are unsigned; a frame shorter than the wait asked for would wrap round to a huge
    // busy time without this test.
    const uint32_t busy = lastFrameMilliseconds > lastWait_ ? lastFrameMilliseconds - lastWait_ : 0;
    lastWait_ = busy < target ? target - busy : 0;
    return lastWait_;
}

void GraphicsSystem::toggleFullscreen() {
    r_fullscreen.setText(r_fullscreen.intValue() ? "0" : "1");
    restartVideo();
}

// Tears the display down and builds it again with the variables as they are now. The entry taken
// here holds the lock throughout, while the one made inside initialize is nested in it and
// released there. Input, shaders and gAfterVideoRestart follow once the lock is free.
void GraphicsSystem::restartVideo() {
    setCursor(7);
    enterContext();
    // The textures die with the context; the loader uploads them again into
    // the new one once the lock is free.
    if (gResourceSystem) {
        for (const char* extension : {"tga", "rtx", "ctx"}) gResourceSystem->reloadExtension(extension, true, -1);
    }
    initialised = false;
    // The glow's textures are made again in the new context.
    forgetBloomTextures();
    // Put back while the old display still exists; initialize saves the ramp again and sets the
    // gamma anew.
    restoreGammaRamp();
    shutdown();
    initialize(initializeArgument_);
    releaseContextLock();
    if (gInputSystem) gInputSystem->restart();
    if (gShaderSystem) gShaderSystem->reloadShaders();
    if (gAfterVideoRestart) gAfterVideoRestart();
}

// Meant for the start of each frame: it advances the frame number, clears the triangle counts that
// printTextureUsage shows, and applies each changed variable once.
void GraphicsSystem::applyFrameSettings() {
    ++frameCounter;
    trianglesDrawn = 0;
    trianglePasses = 0;
    // Reads and clears the mark in one step, so a change is acted on in one frame only. A variable
    // that does not exist counts as unchanged.
    auto takeChange = [](UserVarRef& ref) {
        UserVar* var = ref.get();
        if (!var || !var->changed) return false;
        var->changed = false;
        return true;
    };
    if (takeChange(monitorSync)) applyVsync();
    // The mark is taken before the lighting system is tested, so it does not stay set when there
    // is none.
    if (takeChange(r_maxLights) && gLightingSystem) gLightingSystem->setMaxLights(r_maxLights.intValue());
    if (takeChange(r_shadows)) updateShadowMode();
    if (takeChange(zoom)) frameZoom = getZoom(false);
    // Both marks are taken, so a change of each re-applies once.
    const bool anisotropic = takeChange(r_anisotropic);
    if (takeChange(r_anisotropicValue) || anisotropic) applyAnisotropy();
    if (takeChange(r_groundDetail)) rebuildGroundDetail();
    if (takeChange(r_gamma)) setGamma(r_gamma.floatValue());
    updateTextEvents();
}

// Position and size are rounded separately for OpenGL, while the remembered rectangle keeps the
// fractions. Passing false for remember suits a temporary viewport: in a window, getWindowWidth
// and getWindowHeight answer from the remembered one.
void GraphicsSystem::setViewport(float x, float y, float w, float h, bool remember) {
    gl.viewport(nearestInt(x), nearestInt(y), nearestInt(w), nearestInt(h));
    if (remember) viewport = ViewportRect{x, y, w, h};
}

// Full screen uses the mode's own width; in a window the last remembered viewport tells it.
int32_t GraphicsSystem::getWindowWidth() const { return fullscreenActive ? width : nearestInt(viewport.width); }

int32_t GraphicsSystem::getWindowHeight() const { return fullscreenActive ? height : nearestInt(viewport.height); }

// Replaces the wanted size with that of the nearest mode of at least 24 bits. Asked for 1000x700,
// 1024x768 lies 72 away and 800x600 lies 224 away, so the first is taken. On a tie the earlier
// mode stays. False means no mode qualified, and the arguments are unchanged.
bool GraphicsSystem::findDisplayMode(int32_t& w, int32_t& h, int32_t& f) const {
    const DisplayMode* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const DisplayMode& mode : displayModes) {
        if (mode.bitsPerPixel < 24) continue;
        const double dx = double(mode.width) - double(w);
        const double dy = double(mode.height) - double(h);
        const double distance = std::sqrt(dx * dx + dy * dy);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &mode;
        }
    }
    if (!best) return false;
    // A rate of 0 or less means no preference and is left as given. Otherwise the closest rate
    // among modes of the chosen size is taken: 70 with 60 and 75 on offer gives 75.
    if (f > 0) {
        const DisplayMode* nearest = nullptr;
        int64_t nearestGap = 0;
        for (const DisplayMode& mode : displayModes) {
            if (mode.width != best->width || mode.height != best->height) continue;
            // Widened before subtracting, so that extreme rates cannot overflow.
            const int64_t gap = std::llabs(int64_t(mode.frequency) - int64_t(f));
            if (!nearest || gap < nearestGap) {
                nearest = &mode;
                nearestGap = gap;
            }
        }
        // Cannot be null: the mode found above has the chosen size itself, so the loop meets at
        // least one match.
        best = nearest;
        f = best->frequency;
    }
    w = best->width;
    h = best->height;
    return true;
}

void GraphicsSystem::bindTexture(GLuint name) {
    if (boundTexture == int64_t(name)) return;
    // Wrap and filter modes belong to the texture: keep the old one's, take
    // the new one's.
    if (TextureParams* old = paramsOfBound())
        *old = TextureParams{stateCache->wrapS, stateCache->wrapT, stateCache->minFilter, stateCache->magFilter,
                             old->levels};
    // The old modes had to be saved before this point, because paramsOfBound goes by boundTexture,
    // which changes next.
    gl.bindTexture(GL_TEXTURE_2D, name);
    boundTexture = int64_t(name);
    const TextureParams* now = paramsOfBound();
    const TextureParams known = now ? *now : TextureParams{};
    // Written to the fields without calls, as OpenGL switches these modes itself along with the
    // texture. Going through the setters would send them needlessly.
    stateCache->wrapS = known.wrapS;
    stateCache->wrapT = known.wrapT;
    stateCache->minFilter = known.minFilter;
    stateCache->magFilter = known.magFilter;
}

// Gives the stored modes of the bound texture, growing the table when needed. The pointer holds
// only until the next call, which may move the table.
GraphicsSystem::TextureParams* GraphicsSystem::paramsOfBound() {
    // Names are small numbers handed out from 1024 up; others are not kept.
    if (boundTexture <= 0 || boundTexture >= (int64_t(1) << 20)) return nullptr;
    const size_t index = size_t(boundTexture);
    if (textureParams_.size() <= index) textureParams_.resize(index + 1);
    return &textureParams_[index];
}

// Affects the bound texture only, so it belongs after bindTexture; the cache drops modes the
// texture already has.
void GraphicsSystem::setTextureWrap(GLenum s, GLenum t) {
    stateCache->setWrapS(s);
    stateCache->setWrapT(t);
}

void GraphicsSystem::setTextureFilter(GLenum minFilter, GLenum magFilter) {
    // A texture of one level under a mipmapped filter is incomplete, and GL
    // then draws as if it had no texture at all: it keeps the filter of that
    // one level.
    const TextureParams* bound = paramsOfBound();
    // The level count comes from uploadTexture. Only the minification filter is adjusted, since
    // OpenGL has no mipmapped magnification filters.
    if (bound && bound->levels == 1) {
        if (minFilter == GL_LINEAR_MIPMAP_NEAREST || minFilter == GL_LINEAR_MIPMAP_LINEAR) minFilter = GL_LINEAR;
        if (minFilter == GL_NEAREST_MIPMAP_NEAREST || minFilter == GL_NEAREST_MIPMAP_LINEAR) minFilter = GL_NEAREST;
    }
    stateCache->setFilter(minFilter, magFilter);
}

void GraphicsSystem::bindTexture(const ResourceHandle& handle) {
    auto* texture = dynamic_cast<TextureResource*>(handle.get());
    // Stamped only while usage is being watched; printTextureUsage compares it with the current
    // frame.
    if (texture && r_textureUsage.intValue() != 0) texture->lastUsedFrame = int32_t(frameCounter);
    // A missing resource, one that is no texture, or one not uploaded binds texture 0.
    bindTexture(GLuint(texture && texture->glName >= 0 ? texture->glName : 0));
}

// Uses the name freed last before counting on, which keeps the names small and the table in
// paramsOfBound short.
int32_t GraphicsSystem::allocTextureName() {
    if (!freeTextureNames_.empty()) {
        const int32_t name = freeTextureNames_.back();
        freeTextureNames_.pop_back();
        return name;
    }
    return nextTextureName_++;
}

void GraphicsSystem::deleteTexture(int32_t name) {
    enterContext();
    const GLuint glName = GLuint(name);
    gl.deleteTextures(1, &glName);
    // The name may come back with other pixels.
    frameRecorder_.forget();
    // OpenGL falls back to texture 0 when the bound one goes; the name may
    // come back for another texture, which must then be bound anew.
    if (boundTexture == int64_t(name)) boundTexture = 0;
    // Cleared so the next texture of this name does not inherit the old modes and level count.
    if (name > 0 && size_t(name) < textureParams_.size()) textureParams_[size_t(name)] = TextureParams{};
    // Returned while the lock is still held, so uploadTexture in another thread cannot take the
    // name before the deletion is done.
    freeTextureNames_.push_back(name);
    releaseContextLock();
}

// Expects the levels one after another in pixels, largest first and without gaps, and returns the
// new texture's name. It leaves texture 0 bound, so a caller in the middle of drawing has to bind
// its own again.
int32_t GraphicsSystem::uploadTexture(const uint8_t* pixels, int32_t width, int32_t height, GLenum format,
                                      int32_t levels) {
    enterContext();
    const int32_t name = allocTextureName();
    frameRecorder_.forget();
    // Through the graphics system, so the wrap and filter modes kept per
    // texture follow the switch.
    bindTexture(GLuint(name));
    gl.getError();
    // Rows of 3-byte pixels (and the small levels) are not padded to 4 bytes.
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool compressed = isCompressed(format);
    const auto compressedUpload = extensions.compressedTexImage2D;
    std::vector<uint8_t> decoded;
    const uint8_t* level = pixels;
    for (int32_t i = 0; i < levels; ++i) {
        const int32_t w = mipSide(width, i), h = mipSide(height, i);
        if (compressed) {
            const uint64_t size = dxtLevelBytes(w, h, dxtOf(format));
            if (compressedUpload) {
                compressedUpload(GL_TEXTURE_2D, i, format, w, h, 0, GLsizei(size), level);
            } else {
                // A driver without compression gets the decoded pixels.
                decoded.resize(size_t(w) * size_t(h) * 4);
                decodeDxtLevel(level, w, h, dxtOf(format), 4, decoded.data());
                gl.texImage2D(GL_TEXTURE_2D, i, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, decoded.data());
            }
            // Moves by the compressed size in both cases: the decoded pixels are a separate
            // buffer, and the source stays compressed.
            level += size;
        } else {
            gl.texImage2D(GL_TEXTURE_2D, i, GL_RGBA8, w, h, 0, format, GL_UNSIGNED_BYTE, level);
            // Tightly packed rows: a 2x2 level takes 12 bytes with three channels and 16 with
            // four.
            level += size_t(w) * size_t(h) * (format == GL_RGBA || format == GL_BGRA ? 4u : 3u);
        }
    }
    // Back to the alignment initialize set, which other uploads may count on.
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    GLint minFilter = GL_LINEAR;
    // A single level gets plain linear filtering, as a mipmapped filter would leave the texture
    // incomplete. With more levels, quality 0 ignores them, 1 uses the nearest level, and other
    // values blend between two.
    if (levels >= 2) {
        const int32_t quality = filteringQuality.intValue();
        minFilter = quality == 0 ? GL_LINEAR : quality == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
    }
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (anisotropySupported) gl.texParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, textureAnisotropy());
    // The parameters were set directly, because a reused name needs all of them whatever the cache
    // holds. The fields are then brought in line, so that the bindTexture(0) below stores the
    // right modes for this texture.
    stateCache->wrapS = GL_REPEAT;
    stateCache->wrapT = GL_REPEAT;
    stateCache->minFilter = GLenum(minFilter);
    stateCache->magFilter = GL_LINEAR;
    // Has to happen while the texture is still bound; bindTexture carries the count along when it
    // saves the modes.
    if (TextureParams* params = paramsOfBound()) params->levels = levels;
    bindTexture(0);
    releaseContextLock();
    return name;
}

// Needs both the driver's upload function and the player's setting. uploadTexture tests the
// function alone, so compressed data still loads as such when the setting is off.
bool GraphicsSystem::uploadsCompressedTextures() const {
    return extensions.compressedTexImage2D != nullptr && compressedTextures.boolValue();
}

std::string GraphicsSystem::textureExtension() const { return uploadsCompressedTextures() ? "ctx" : "rtx"; }

// Builds the files first, so the reload that follows reads the new ones.
void GraphicsSystem::reloadTextures() {
    buildCtxFiles(Asset);
    buildCtxFiles(ExpansionAssets);
    if (gResourceSystem) gResourceSystem->reloadExtension("ctx", true, -1);
}

// Estimates sizes from the texture headers; the driver is not asked. It must run before
// applyFrameSettings starts the next frame, which changes the frame number and clears the triangle
// counts.
void GraphicsSystem::printTextureUsage() {
    if (r_textureUsage.intValue() != 0 && gResourceSystem) {
        const int32_t frame = int32_t(frameCounter);
        const bool compressed = uploadsCompressedTextures();
        int64_t total = 0, thisFrame = 0;
        for (const std::string extension : {"tga", "rtx", "ctx"}) {
            gResourceSystem->forEachLoaded(extension, [&](Resource* resource) {
                const auto* texture = dynamic_cast<const TextureResource*>(resource);
                if (!texture) return;
                int64_t bytes = int64_t(texture->header.width) * int64_t(texture->header.height) *
                                (texture->header.bitsPerPixel == 32 ? 4 : 3);
                // The mip chain adds a third.
                if (extension != "tga") bytes = int64_t(double(bytes) * 1.33);
                // Compressed textures are counted at a quarter. A 256x256 texture of 32 bits is
                // 262144 bytes, 348651 with its smaller levels, and 87162 here.
                if (extension == "ctx" && compressed) bytes /= 4;
                total += bytes;
                if (texture->lastUsedFrame == frame) thisFrame += bytes;
            });
        }
        printMessage("Texture usage: %.1fMB in memory, %.1fMB this frame\n", double(total) / 1048576.0,
                     double(thisFrame) / 1048576.0);
    }
    if (r_trisRendered.intValue() != 0) printMessage("Tris: %d - tri passes: %d\n", trianglesDrawn, trianglePasses);
}
