#pragma once
// The owner of the OpenGL picture. The window, the context, display modes,
// cursors and gamma are virtual operations that the platform implements; the
// settings, the state cache, the context lock, start-up, the video restart
// and the frame-rate limit are common code here.
#include <GL/gl.h>
#include <GL/glext.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/resources/Resource.h"
#include "graphics/GlStateCache.h"

class CriticalSection;

struct DisplayMode {
    int32_t bitsPerPixel = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t frequency = 0;
};

// A pixel format with multisampling: the platform's format number and its
// sample count.
struct MultisampleFormat {
    int32_t format = 0;
    int32_t samples = 0;
};

struct ViewportRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// Entry points the platform looks up once the context exists; empty when the
// driver does not offer them, and callers test them.
struct GlExtensionFunctions {
    // Sets the swap interval; false when refused.
    bool (*swapInterval)(int32_t interval) = nullptr;
    PFNGLLOCKARRAYSEXTPROC lockArrays = nullptr;
    PFNGLUNLOCKARRAYSEXTPROC unlockArrays = nullptr;
    PFNGLCOMPRESSEDTEXIMAGE2DARBPROC compressedTexImage2D = nullptr;
};

class GraphicsSystem {
public:
    GraphicsSystem();
    virtual ~GraphicsSystem();
    GraphicsSystem(const GraphicsSystem&) = delete;
    GraphicsSystem& operator=(const GraphicsSystem&) = delete;

    // The platform's part, in the order of the interface.
    // A full-screen mode change; the three values are in and out.
    virtual bool setDisplayMode(int32_t& width, int32_t& height, int32_t& frequency, bool allowFallback) = 0;
    // Opens the window (full screen when r_fullscreen) and its context, and
    // leaves the context lock entered once.
    virtual void setupDisplay() = 0;
    // Destroys the context and the window and restores the desktop mode.
    virtual void shutdown() = 0;
    virtual void* windowHandle() = 0;
    // Binds the context to the calling thread; 0, or the error of the last try.
    virtual int32_t makeCurrent() = 0;
    virtual void releaseContext() = 0;
    // Follows the window's activation (the system information's flags).
    virtual void activate(bool active) = 0;
    virtual void setCursor(int32_t kind) = 0;
    virtual bool hasCursor(int32_t kind) = 0;
    // A new reference to the image of a cursor kind; unset when none.
    virtual ResourceHandle cursorTexture(int32_t kind) = 0;
    virtual void showCursor() { cursorHidden = false; }
    virtual void hideCursor() { cursorHidden = true; }
    virtual void swapBuffers() = 0;
    virtual void applyVsync() = 0;
    virtual void enumDisplayModes() = 0;
    virtual void findMultisampleFormats() = 0;
    virtual void saveGammaRamp() = 0;
    virtual void setGamma(float gamma) = 0;
    virtual void restoreGammaRamp() = 0;
    virtual void loadCursors() = 0;
    virtual void freeCursors() = 0;

    // Creates the context lock, registers the texture kinds "tga", "rtx" and
    // "ctx" and the font kind "fnt", the commands and the variables; after
    // the configuration files were read.
    void registerCommands();
    // Start-up of the display; the argument is kept for the video restart.
    void initialize(void* argument);
    // The context lock: entries nest on one thread; the first binds the
    // context, the last unbinds it.
    void enterContext();
    void releaseContextLock();
    bool contextHeldByThisThread() const;
    // While the main thread waits for the loader, it gives the context up
    // wholly and takes it back with the same depth afterwards.
    void handContextOver();
    void takeContextBack();
    int32_t contextDepth() const { return contextDepth_; }

    // Milliseconds the main loop sleeps after a frame that took
    // lastFrameMilliseconds from start to start: 1000 / maxFps less the
    // part of it spent outside the previous sleep.
    uint32_t limitFrameRate(uint32_t lastFrameMilliseconds);
    // Flips r_fullscreen and restarts the video.
    void toggleFullscreen();
    // Closes the window and opens it again with the current settings.
    void restartVideo();
    // First step of every frame: counters, and the settings whose changed
    // mark is set.
    void applyFrameSettings();
    // The frame: settings, a cleared back buffer, presented.
    void renderFrame(float seconds);

    void setViewport(float x, float y, float width, float height, bool remember);
    // The client size in pixels.
    int32_t getWindowWidth() const;
    int32_t getWindowHeight() const;
    // The listed mode nearest to the request (in and out); false when none.
    bool findDisplayMode(int32_t& width, int32_t& height, int32_t& frequency) const;
    // Binds a GL texture name through the bound-texture cache.
    void bindTexture(GLuint name);
    // Binds the texture behind a handle (0 when there is none), stamping it
    // with the frame counter while r_textureUsage is on.
    void bindTexture(const ResourceHandle& handle);

    // Texture names: given out by the graphics system itself, from 1024 on,
    // the most recently freed first. Inside the context lock only.
    int32_t allocTextureName();
    // Deletes a texture object under the context lock and frees its name.
    void deleteTexture(int32_t name);
    // The texture memory and triangle lines of the frame's end, when asked for.
    void printTextureUsage();
    // Builds the out-of-date .ctx files and reloads every loaded .ctx texture.
    void reloadTextures();
    // Textures are uploaded compressed: compressedTextures is on and the
    // driver offers the upload.
    bool uploadsCompressedTextures() const;
    // The extension a texture is asked for by: "ctx" when uploads are
    // compressed, else "rtx".
    std::string textureExtension() const;

    // The conversion tools. Builds of the installed assets (Asset and the
    // expansion) write into the user's writable asset folder, which the game
    // reads first; one message per file made.
    void buildCtxFiles(int32_t location);
    void buildRtxFiles(int32_t location);
    void buildTgaFiles();
    // Centres a Targa image on a transparent 32-bit canvas of the new size.
    void enlargeCanvas(const std::string& path, int32_t newWidth, int32_t newHeight);
    // enlargeCanvas on directory/name/name000.tga and the numbered files after it.
    void convertTextureDirectory(const std::string& directory, const std::string& textureName, int32_t count,
                                 int32_t newWidth, int32_t newHeight);
    // Forgets the bound texture (after an explicit unbind: 0).
    void clearBoundTexture(int64_t known) { boundTexture = known; }

    // Display: the mode's size and frequency, the listed modes, the
    // multisample formats, the window's client position.
    int32_t width = 800;
    int32_t height = 600;
    int32_t frequency = 0;
    std::vector<DisplayMode> displayModes;
    std::vector<MultisampleFormat> multisampleFormats;
    int32_t windowX = 0;
    int32_t windowY = 0;
    bool multisampleSupported = false;
    bool multisampleActive = false;
    bool multisampleProbed = false;
    ViewportRect viewport;
    bool fullscreenActive = false;
    bool minimisedByDeactivation = false;
    bool gammaSupported = false;
    bool gammaApplied = false;
    bool cursorHidden = false;
    int32_t currentCursor = 0;
    bool initialised = false;

    GlStateCache* stateCache = nullptr;
    // The GL name bound to GL_TEXTURE_2D; -1 when unknown.
    int64_t boundTexture = -1;
    GlExtensionFunctions extensions;
    std::string glExtensionText;
    std::string platformExtensionText;
    uint64_t frameCounter = 0;
    // Triangles drawn this frame, and triangles times shader stages.
    int32_t trianglesDrawn = 0;
    int32_t trianglePasses = 0;

    UserVarRef r_fullscreen;
    UserVarRef r_width;
    UserVarRef r_height;
    UserVarRef r_freq;
    UserVarRef r_mode;
    UserVarRef monitorSync;
    UserVarRef maxFps;
    UserVarRef r_topWindow;
    UserVarRef r_antiAliasingSamples;
    UserVarRef r_gamma;
    UserVarRef autoBuildTextures;
    UserVarRef compressedTextures;
    UserVarRef filteringQuality;
    UserVarRef r_textureUsage;
    UserVarRef r_trisRendered;
    // Per-vertex lighting of the shader stages that ask for it, and the wind
    // that moves detail models.
    UserVarRef r_betterLighting;
    UserVarRef r_detailModelMovement;

protected:
    // Step of setupDisplay: enters the lock and binds the new context
    // whatever the depth.
    void enterContextForNewWindow();

    CriticalSection* contextLock_ = nullptr;
    int32_t contextDepth_ = 0;
    std::atomic<int64_t> contextOwner_{-1};
    int32_t handedOverDepth_ = 0;
    void* initializeArgument_ = nullptr;
    uint32_t lastWait_ = 0;
    int32_t nextTextureName_ = 1024;
    // Freed names; the last one is given out first.
    std::vector<int32_t> freeTextureNames_;
};

extern GraphicsSystem* gGraphicsSystem;
