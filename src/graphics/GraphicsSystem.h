#pragma once
// The owner of the OpenGL picture. The window, the context, display modes,
// cursors and gamma are virtual operations that the platform implements; the
// settings, the state cache, the context lock, start-up, the video restart
// and the frame-rate limit are common code here.
#include <GL/gl.h>
#include <GL/glext.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/core/GameClock.h"
#include "engine/resources/Resource.h"
#include "graphics/GlFrameRecorder.h"
#include "graphics/GlStateCache.h"
#include "graphics/GroundSource.h"
#include "graphics/ModelOwner.h"
#include "graphics/RenderQueue.h"
#include "graphics/ViewMath.h"
#include "graphics/textures/TextureResource.h"

class BitStream;
class CriticalSection;

// One file of a texture build: the target made from a source of a location,
// a .ctx when compressed, else an .rtx.
struct TextureBuildItem {
    std::string source;
    std::string extension;  // the source's
    std::string target;
    int32_t location = 0;
    bool compressed = true;
};

// Builds the target of the item when it is still older than its source (or
// missing), with the conversion tools' message.
void buildTexture(const TextureBuildItem& item);

// The files of a build still to make, made one at a time by whichever thread
// asks; a target asked for by name is made before the rest.
class TextureBuildQueue {
public:
    explicit TextureBuildQueue(std::vector<TextureBuildItem> items);
    // Makes the pending files whose target is name (as a resource is named).
    void prepare(const std::string& name);
    // Makes the next pending file; false once none is left.
    bool step();
    void finish();
    size_t remaining();

private:
    void buildLocked(size_t index);
    std::mutex mutex_;
    std::vector<TextureBuildItem> items_;
    std::vector<bool> done_;
    std::unordered_multimap<std::string, size_t> byTarget_;
    size_t next_ = 0;
};
class ModelResource;
class FontResource;
class TextureResource;

// Text placement names read by the widgets that place text.
namespace TextOrientation {
enum Value : int32_t { BottomLeft = 0, Center = 1, CenterLeft = 2, CenterRight = 3 };
}
class NameTable;
extern NameTable gTextOrientationTable;

// A point of the 640 x 480 interface space with its texture coordinates and
// colour (bytes r, g, b, a).
struct ScreenVertex {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    uint8_t color[4] = {255, 255, 255, 255};
};

struct TextSize {
    float width = 0.0f;
    float height = 0.0f;
};

// What a text's layout was made with: the fonts it was measured and drawn
// with, the image's shader and the line spacing.
struct TextLayoutKey {
    const FontResource* base = nullptr;
    const FontResource* drawing = nullptr;
    Shader* shader = nullptr;
    float lineSpacing = 0.0f;
    bool operator==(const TextLayoutKey& other) const {
        return base == other.base && drawing == other.drawing && shader == other.shader &&
               lineSpacing == other.lineSpacing;
    }
};

// A text's glyph quads as drawing queues them, from a pen at (0, 0), and its
// size: a line drawn every frame unchanged is walked once. Not cacheable
// when it names a font by code or its font is not ready.
struct TextLayout {
    struct Quad {
        float x1, y1, x2, y2, s1, t1, s2, t2;
        float color[3];
    };
    std::vector<Quad> quads;
    TextSize size;
    TextLayoutKey key;
    bool cacheable = false;
};

// One timed line of the text events. Kind 4 is the event history, 6 moves
// aside while a full-screen menu is shown, 8 is a centre notice on a box.
struct TextEvent {
    std::string text;
    std::u16string wide;
    float x = 0.0f;
    float y = 0.0f;
    GameClock displayEnd;
    GameClock removal;
    int32_t kind = 0;
    int32_t stacking = 0;
    int32_t centred = 0;
    bool visible = false;
    // Newlines with something visible after them, and the layout drawing
    // keeps for the line.
    int32_t lineBreaks = 0;
    mutable TextLayout layout;
};

// Where the interface puts the text events (its settings entry).
struct TextEventLayout {
    Vec2 eventsTextPosition;
    Vec2 centerTextPosition;
    Vec2 fullUseSlotsOffset;
    bool eventTextOnTopOfUI = false;
};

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

// One entry of an option list: the shown text (a localisation key between
// "$$" where it is one) and the value the chosen entry gives its variable.
struct OptionEntry {
    std::string text;
    std::string value;
};

// A rectangle of the interface space; the empty one holds nothing.
struct ScreenRect {
    float left = 10000.0f;
    float top = 10000.0f;
    float right = -10000.0f;
    float bottom = -10000.0f;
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

class GraphicsSystem : public TextureDevice {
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
    // context, the last unbinds it (when bound: a frame held back by the
    // recorder binds it only if it is drawn after all).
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
    // part of it spent outside the previous sleep. With no maxFps and the
    // monitor's sync asked for, frames are paced at the display's rate.
    uint32_t limitFrameRate(uint32_t lastFrameMilliseconds);
    // The frame's swap.
    void presentFrame();
    // The window's picture was lost or changed outside the frames (exposed,
    // resized, shown again): the next frame is drawn and shown whatever it holds.
    void redrawNextFrame() { frameRecorder_.forget(); }
    // Milliseconds of one display refresh.
    uint32_t refreshPeriodMs() const;
    // Flips r_fullscreen and restarts the video.
    void toggleFullscreen();
    // Closes the window and opens it again with the current settings.
    void restartVideo();
    // First step of every frame: counters, and the settings whose changed
    // mark is set.
    void applyFrameSettings();
    // The frame: settings, a cleared back buffer, the two-dimensional
    // overlays (interface, console, frame rate), presented; then one
    // screenshot per press of the screenshot key.
    void renderFrame(float seconds);
    // Registers the text orientation names (with the enumeration tables).
    static void registerEnumNames();

    // Standard resources: 0 white, 1 interface black, 2 the 12-pixel font,
    // 3 the 16-pixel font, 4 circle, 5 blob shadow, 6 X, 7 plus, 8 minus,
    // 9 missing tile, 10 empty tile, 11 white gradient (callers keep to 0..11).
    const ResourceHandle& standardHandle(int32_t index) const;
    // The outline of a relation colour: 1 red, 2 green, 3 blue, 6 orange,
    // 8 cyan, any other white.
    const ResourceHandle& outlineShader(int32_t kind) const;
    // The glow of an item rarity: 5 set, 6 unique, 7 artifact, 8 legendary,
    // any other the white outline.
    const ResourceHandle& glowShader(int32_t rarity) const;
    // The font of a size class 0..6 (12, 16, 20, 24, 32, 40, 48 pixels).
    const ResourceHandle& fontOfClass(int32_t sizeClass) const { return fonts_[sizeClass]; }

    // Zoom: setZoom keeps zoomMin and zoomMax within 0.1..3.0 and the zoom
    // between them; getZoom(true) is the variable as it stands.
    void setZoom(float zoom);
    float getZoom(bool raw) const;
    // Where the zoom stands between its limits, 0 when they are equal.
    float zoomFraction() const;
    // Draws the loading-screen image over the whole screen and presents it;
    // nothing without one.
    void drawLoadingScreen();
    bool loadingScreenShown() const { return loadingScreenShown_; }
    // A menu that ends the loading picture.
    void clearLoadingScreen() { loadingScreenShown_ = false; }

    // ---- Render queue ----
    void clearRenderQueue();
    // Ground quads: nothing for a missing or unloaded shader, or a culled tile.
    void queueTile(const Vec3& corner1, const Vec3& corner2, bool fullBright, bool useColor, const float color[3],
                   float alpha, const ResourceHandle& shader);
    void queueTile(const Vec3& corner1, const Vec3& corner2, bool fullBright, bool useColor, const float color[3],
                   float alpha, Shader* shader);
    void queueBlendedTile(const Vec3& corner1, const Vec3& corner2, const TileBlendWeights& blend, bool fullBright,
                          const ResourceHandle& shader);
    void queueBlendedTile(const Vec3& corner1, const Vec3& corner2, const TileBlendWeights& blend, bool fullBright,
                          Shader* shader);
    // The same from the corners' weight lists (a null list: no weights).
    void queueBlendedTile(const Vec3& corner1, const Vec3& corner2, const std::vector<uint8_t>* const corners[4],
                          bool fullBright, Shader* shader);
    void queueParticle(const WorldPosition3& position, float rotation, float width, float height, const float color[3],
                       float alpha, float shaderTime, bool flat, const ResourceHandle& shader);
    void queueParticle(const Vec3& position, float rotation, float width, float height, const float color[3],
                       float alpha, float shaderTime, bool flat, Shader* shader);
    void queueBeam(const WorldPosition3& start, const WorldPosition3& end, int32_t segments, const float widths[3],
                   float jitterMin, float jitterMax, const float color[3], float alpha, int32_t flags,
                   const ResourceHandle& shader);
    void queueSwipe(const std::vector<SwipeSample>& samples, const float color[3], const ResourceHandle& shader);
    // A flat square of side size centred on the position, 1 unit above it.
    void queueGroundQuad(const WorldPosition3& position, const ResourceHandle& shader, float size, const float color[3],
                         float alpha);
    // A loaded model with alpha above 0: one surface in mode 0 when opaque
    // or single pass, else a depth pass and a colour pass. The model's
    // instance number, or -1 when nothing was queued.
    int32_t queueModel(const ModelQueueItem& item);
    // The same for an owner (null: unowned): the blend into a new animation
    // starts from the owner's previous one, and the owner learns whether the
    // model was culled.
    int32_t queueModel(const ModelQueueItem& item, ModelOwner* owner);
    // One mesh piece in one mode: the skin's shader (the model's own skin when the
    // given one has none), the override, or the projected-shadow shaders.
    bool queueModelPart(const ModelQueueItem& item, ModelOwner* owner, int32_t part, int32_t instance, int32_t mode);
    // A ground model standing still at a camera-area position, facing a
    // direction 0..7; as its projected shadow when asked.
    void queueDetailModel(const ResourceHandle& model, const Vec3& position, int32_t direction, float alpha,
                          bool projectedShadow);
    // With r_CullModels: the animation's bounds at the time's frame outside
    // the view (no model or no animation: culled; still loading: not).
    bool isModelCulled(int32_t animation, const ModelResource* model, const Vec3& position, float time, float scale,
                       const Matrix3* rotation) const;
    // The bone pose of an instance queued this frame, computed by the first
    // mesh piece drawn and shared by the others; null when it cannot be posed.
    const ModelBonePose* instancePose(int32_t instance);
    // Poses computed since start.
    int64_t modelPosesComputed() const;
    // The model surfaces' work.
    void beginModelSurface(ModelRenderSurface& surface);
    void drawModelSurface(ModelRenderSurface& surface, bool needNormals, const Shader& shader);
    void endModelSurface();
    // Where a model surface is drawn: camera-area origin and the rotation
    // that takes its model space into the world (world = rotation x local);
    // false when the instance it hangs on cannot be posed.
    bool modelPlacement(const ModelRenderSurface& surface, Vec3& origin, Matrix3& world);
    // Empties the queue, queues the loaded model at the camera-area origin
    // with alpha 1 and no owner and draws it at once (the model preview).
    void drawModelImmediate(const ResourceHandle& model, int32_t animation, float time, const Matrix3& rotation,
                            float scale, bool fullBright);
    // A sprite animation of a model at once: the frame of the time (seconds)
    // and the direction, as an upright billboard on the ground.
    void drawModelSprite(const ResourceHandle& model, int32_t sprite, float time, const WorldPosition& position,
                         int32_t direction);
    void drawSpriteBillboard(const ResourceHandle& texture, const Vec3& position, const Matrix3& world);
    // The twelve edges of the cube of half-size size around the position.
    void drawModelEditorGuides(const WorldPosition3& position, float size, const float color[3]);
    const std::vector<RenderSurface*>& queuedSurfaceList() const { return queue_.surfaces; }
    // Sorts the queue and draws it in runs of equal key and shader.
    void drawRenderQueue();
    // Makes the shader current and empties the batch arrays.
    void beginShaderBatch(Shader* shader);
    // Draws what the arrays hold with the current shader, then the
    // surface's end.
    void flushShaderBatch(RenderSurface* surface, bool fullBright = false);
    // Interface-space appends to the batch: a quad (texture 0..1), a quad
    // with texture corners, a triangle.
    void queueScreenQuad(float x1, float y1, float x2, float y2, const float color[3], float alpha);
    void queueScreenQuadUV(float x1, float y1, const float color[3], float x2, float y2, float alpha, float s1,
                           float t1, float s2, float t2);
    void queueScreenTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
    ShaderBatchArrays& batch() { return batch_; }
    size_t queuedSurfaces() const { return queue_.surfaces.size(); }
    // Culling of a ground tile by its bounding circle; false with r_CullTiles off.
    bool isTileCulled(const Vec3& corner1, const Vec3& corner2) const;
    bool isSphereOutside(const Vec3& centre, float radius) const;
    // All eight corners of the box in front of one side plane.
    bool isBoxOutside(const Vec3& low, const Vec3& high) const;
    // A camera-area point of a world position.
    Vec3 toCameraArea(const WorldPosition3& position) const;

    // ---- Camera ----
    // Places the camera over the followed hero (area -1 at the origin
    // without one), the shake added to eye and look-at alike; clears the
    // buffers when asked.
    void setupWorldView(float zoom, bool clear, bool noPerspective);
    // Sets the view rotation, loads the modelview and the projection and
    // rebuilds the frustum.
    void setCamera(const WorldPosition3& eyePosition, const WorldPosition& lookAtPoint, float zoom, bool noPerspective);
    // The view the camera would have now: the display, a zoom and the preset
    // the settings choose.
    ViewParameters viewParameters(float zoom, bool noPerspective) const;
    // The eye offset the settings choose: the perspective presets blended by
    // the zoom, else the steep one with r_overheadView, else the default.
    Vec3 activeEyeOffset(bool noPerspective) const;
    // The loaded modelview times the matrix of a rotation and a camera-area
    // translation.
    void modelMatrix(const Matrix3& rotation, const Vec3& position, float out[16]) const;
    // The point lies behind the eye, seen from above.
    bool isBehindCamera(const WorldPosition& position) const;
    // The remembered viewport moved so that its centre lies under an
    // interface point (not remembered).
    void setViewportAtUIPoint(const Vec2& point);
    void getViewRotation(float out[9]) const;
    // A world point at a height through the loaded camera into the interface
    // space; false behind the eye.
    bool projectToScreen(const WorldPosition& position, float heightAbove, Vec2& out) const;

    // ---- Two-dimensional drawing in the 640 x 480 interface space ----
    // Orthographic (-1, 1, -1, 1, 0, 1), identity modelview, no arrays, no
    // depth test or writes.
    void begin2D();
    void resetStateFor2D();
    // Interface x and y in clip space: x' = (x - 320) / c, y' = (240 - y) / 240,
    // c = 320, or 240 x width / height when the interface centres itself on a
    // wide screen.
    float toClipX(float x) const;
    float toClipY(float y) const;
    float horizontalScale() const;
    void drawImage(const ResourceHandle& shader, float x1, float y1, float x2, float y2, const float color[3],
                   float alpha, bool fullBright, bool tiled, bool tiledToFit);
    // The texture the first stage of a shader shows now, and its size.
    TextureResource* getShaderTexture(const ResourceHandle& shader) const;
    void getShaderTextureSize(const ResourceHandle& shader, int32_t& width, int32_t& height) const;
    // Repeat counts of a tiled image over a span.
    static void tileCounts(float spanX, float spanY, int32_t textureWidth, int32_t textureHeight, bool toFit,
                           float& countX, float& countY);
    void drawLine2D(const Vec2& p1, const Vec2& p2, float width, const float color[3], int32_t stipple);
    void drawRect2D(const Vec2& p1, const Vec2& p2, float width, const float color[3]);
    void drawLine3D(const float color[3], const Vec3& p1, const Vec3& p2, float width);
    // The cool-down cover: fraction f of the rectangle still covered, opening
    // clockwise from 12 o'clock.
    void drawClockWipe(const ResourceHandle& shader, float x, float y, float width, float height, const float color[3],
                       float alpha, float fraction);
    // The wipe's triangles (centre, A, B) in interface space, appended.
    static void clockWipeTriangles(float x, float y, float width, float height, float fraction, std::vector<Vec2>& out);
    void drawTextureQuad(GLenum wrap, GLuint texture, float x1, float y1, float x2, float y2, const float color[3],
                         float alpha, float s1, float t1, float s2, float t2, GLenum blendSource,
                         GLenum blendDestination);
    void drawRawImage2D(GLuint texture, float x1, float y1, float x2, float y2, const float color[3], float alpha,
                        float s1, float t1, float s2, float t2);
    // Two immediate triangles in clip space.
    void emitQuad(float x1, float y1, float x2, float y2, const float color[3], float alpha, float s1, float t1,
                  float s2, float t2);

    // ---- Text ----
    void drawText(const std::string& text, const ResourceHandle& font, float x, float y, const float color[3],
                  bool shadow, float alpha);
    void drawTextWide(const ResourceHandle& font, const std::u16string& text, float x, float y, const float color[3],
                      bool shadow, float alpha);
    TextSize measureText(const std::string& text, const ResourceHandle& font);
    TextSize measureTextWide(const std::u16string& text, const ResourceHandle& font);
    // The key a text laid out now in this font would carry.
    TextLayoutKey textLayoutKey(const ResourceHandle& font) const;
    // Measures a text in white and keeps its glyph quads for queueTextLayout.
    void layoutTextWide(const std::u16string& text, const ResourceHandle& font, bool shadow, TextLayout& layout);
    // A cacheable layout's quads at (x, y) into the batch begun with its
    // key's shader.
    void queueTextLayout(const TextLayout& layout, float x, float y, float alpha);
    // The font text of a handle is drawn with: with r_higherResFonts, one of
    // the four smaller standard fonts becomes the class nearest the real
    // pixel size.
    const ResourceHandle& drawingFontFor(const ResourceHandle& font) const;
    // A centre notice: a kind-8 event at the interface's centre text place
    // for 1.5 seconds, centred, not stacking.
    void showCenterText(const std::string& text);

    // ---- Text events ----
    // Adds an event, or with stacking off reuses the first of a kind other
    // than 0; times run on the timer's running clock.
    void addTextEvent(const std::string& text, float x, float y, float seconds, int32_t kind, bool centred,
                      bool stacking);
    // The first event of a kind; none for kind 0.
    TextEvent* findTextEvent(int32_t kind);
    // Expiry and the trimming of the history; once a frame.
    void updateTextEvents();
    // Pass 1 goes before the interface's menus, pass 0 after them.
    void drawTextEvents(int32_t pass);
    // Where a pass draws its events, in list order, and the history's box
    // (empty when none); history lines held back have their times moved.
    struct TextEventPlacement {
        const TextEvent* event = nullptr;
        float x = 0.0f, y = 0.0f, alpha = 0.0f;
    };
    void placeTextEvents(int32_t pass, std::vector<TextEventPlacement>& placed, ScreenRect& historyBox);
    // The history scroll commands.
    void nextTextEvent();
    void prevTextEvent();
    void resetTextEvent();
    void hideTextEvents();
    // Registers the four scroll commands.
    void registerTextEventCommands();
    // The history block of the character file: the count, then each line.
    void saveTextEvents(BitStream& stream) const;
    // Replaces the history; files of version 16 and older have no block. A
    // count beyond what the stream can hold or the saved limit fails the
    // stream and leaves no events.
    bool loadTextEvents(BitStream& stream, int32_t fileVersion);
    const std::vector<TextEvent>& textEvents() const { return textEvents_; }
    int32_t historyStored() const { return historyStored_; }
    int32_t historyShown() const { return historyShown_; }
    int32_t historyScroll() const { return historyScroll_; }
    // What the text events read of the interface and the client; a hook not
    // installed answers false, 0 lines (no limit) and alpha 1.
    struct TextEventHooks {
        bool (*drawUI)() = nullptr;
        int32_t (*maxShown)() = nullptr;
        float (*eventTextAlpha)() = nullptr;
        bool (*connected)() = nullptr;
        bool (*paused)() = nullptr;
    };
    static TextEventHooks textEventHooks;
    TextEventLayout textEventLayout;

    // ---- Screenshots ----
    void takeScreenshot();
    // The generated effect textures, as 24-bit Targa images in the user's
    // writable folder.
    void generateTextures();

    // ---- Ground and models ----
    // The ground tiles and detail models under the camera, while the client
    // views a level and a ground source is installed.
    void queueGround(float seconds);
    // The interface rectangle a model's box covers (its first animation at
    // the time); left as it is for a model without animation.
    void getModelScreenRect(const ResourceHandle& model, const WorldPosition& position, float time, float scale,
                            ScreenRect& rect) const;
    // A ground model stands between the camera and the hero.
    bool isModelInTheWay(const ResourceHandle& model, const WorldPosition& position, int32_t direction, float scale,
                         const WorldPosition& heroPosition, const ScreenRect& heroRect) const;
    // One model drawn into an interface rectangle, seen from the default
    // preset.
    void drawModelPreview(const ResourceHandle& model, const Vec2& origin, int32_t direction, float time,
                          const Vec2& size);
    // The collision, sight-collision and sight grids, each while its
    // variable is on.
    void drawDebugGrids();
    // The texture of the white standard shader.
    void bindWhiteTexture();

    // ---- Options ----
    // The eight option lists, by provider name; false for another name.
    bool fillOptionList(const std::string& provider, std::vector<OptionEntry>& list);
    static const std::vector<std::string>& optionListNames();
    // Registers the eight lists with the command registry.
    void registerOptionLists();
    // Anisotropic filtering: the driver's support (after the window opened),
    // the value r_anisotropicValue asks for, and the value given to every
    // loaded texture; new textures take it at upload.
    void readAnisotropySupport();
    void updateAnisotropy();
    void applyAnisotropy();
    // What a texture gets: the current value with r_anisotropic, else 1.
    float textureAnisotropy() const;
    // r_shadows held to 0..4; 0 while the model editor runs.
    void updateShadowMode();
    int32_t getShadowMode() const;
    // Every level rebuilds its ground detail models.
    void rebuildGroundDetail();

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
    void deleteTexture(int32_t name) override;
    // Binds a new name, uploads the levels (decoded where the driver cannot
    // take the compressed ones) and sets the filter and wrap modes.
    int32_t uploadTexture(const uint8_t* pixels, int32_t width, int32_t height, GLenum format, int32_t levels) override;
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
    // The start-up's build of the out-of-date .ctx (compressed) or .rtx files
    // of Asset and the expansion: on the resource loader's thread while it
    // has nothing to load, each file made first when a load asks for it.
    void startTextureBuild(bool compressed);
    // Makes here what the start-up's build has left, and ends it.
    void finishTextureBuild();
    // The files the start-up's build has still to make.
    size_t texturesLeftToBuild() const { return textureBuild_ ? textureBuild_->remaining() : 0; }
    // Centres a Targa image on a transparent 32-bit canvas of the new size.
    void enlargeCanvas(const std::string& path, int32_t newWidth, int32_t newHeight);
    // enlargeCanvas on directory/name/name000.tga and the numbered files after it.
    void convertTextureDirectory(const std::string& directory, const std::string& textureName, int32_t count,
                                 int32_t newWidth, int32_t newHeight);
    // The glow pass over the world just drawn (r_bloom), on the remembered
    // viewport; its two textures are made on first use.
    void drawBloom();
    // Deletes both glow textures; the next pass makes them again.
    void forgetBloomTextures();
    // The blur weight of offset k: (1 - k^2 / R^2) x I / (2R + 1); 0 for R 0.
    static float bloomWeight(int32_t k, int32_t radius, float intensity);
    int32_t bloomScreenTexture() const { return bloomScreenTexture_; }
    int32_t bloomTexture() const { return bloomTexture_; }
    int32_t bloomTextureSide() const { return bloomTextureSide_; }
    // Forgets the bound texture (after an explicit unbind: 0).
    void clearBoundTexture(int64_t known) { boundTexture = known; }

    // What the frame asks of the systems above it. A hook not installed
    // draws (and answers) nothing.
    struct FrameHooks {
        // The interface: its menus, with the help panes (the bottom one
        // before the menus, the top one after).
        void (*drawInterface)(float seconds) = nullptr;
        // After the console: the dragged widget and the mouse cursor.
        void (*drawDragObjectAndCursor)() = nullptr;
        // The window asks for the cursor when the mouse moves.
        void (*updateCursor)() = nullptr;
        // The client: connected, a game running and its level known; the
        // followed hero's position.
        bool (*localView)(WorldPosition& hero) = nullptr;
        // The hero's model, position, animation time and scale, for the
        // in-the-way test; false without a hero.
        bool (*localHeroModel)(ResourceHandle& model, WorldPosition& position, float& time, float& scale) = nullptr;
        // The client queues its entities' models; updates their visuals.
        void (*renderEntities)() = nullptr;
        void (*updateEntityVisuals)() = nullptr;
        // The effects queue their live particles, beams and swipes.
        void (*queueEffects)() = nullptr;
        // A menu covers the whole screen.
        bool (*fullScreenMenuShown)() = nullptr;
        // The world map: updated each frame, drawn full screen while open;
        // the minimap over the world.
        void (*updateWorldMap)() = nullptr;
        bool (*worldMapOpen)() = nullptr;
        void (*drawWorldMap)() = nullptr;
        void (*drawMiniMap)() = nullptr;
        // The editors: the area editor's state, their drawing passes, and
        // the model editor's state (no shadows while it runs).
        bool (*areaEditorActive)() = nullptr;
        void (*editorPasses)() = nullptr;
        bool (*modelEditorActive)() = nullptr;
        // Every level rebuilds its ground detail (r_groundDetail changed).
        void (*rebuildGroundDetail)() = nullptr;
        // A splash or a movie holds the screen: its own swaps are the
        // picture, and the frame draws nothing.
        bool (*screenHeldElsewhere)() = nullptr;
    };
    static FrameHooks frameHooks;
    // Interface settings the graphics read; the interface fills them.
    float spaceBetweenTextLines = 0.0f;
    float loadingScreenScale = 1.0f;

    // Display: the mode's size and frequency, the listed modes, the
    // multisample formats, the window's client position.
    int32_t width = 800;
    int32_t height = 600;
    int32_t frequency = 0;
    // The refresh rate of the display the window is on; 0 when unknown.
    int32_t displayRate = 0;
    std::vector<DisplayMode> displayModes;
    std::vector<MultisampleFormat> multisampleFormats;
    int32_t windowX = 0;
    int32_t windowY = 0;
    bool multisampleSupported = false;
    bool multisampleActive = false;
    bool multisampleProbed = false;
    // Every window the platform made this run, the probe's hidden ones too.
    int32_t windowsMade = 0;
    ViewportRect viewport;
    bool fullscreenActive = false;
    bool minimisedByDeactivation = false;
    bool gammaSupported = false;
    bool gammaApplied = false;
    bool cursorHidden = false;
    int32_t currentCursor = 0;
    // Frames drawn since the busy cursor was chosen; it stays a few at least.
    int32_t busyFrames = 0;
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
    UserVarRef fps;
    UserVarRef bps;
    UserVarRef smoothFps;
    UserVarRef showCollisionGrid;
    UserVarRef showSightCollisionGrid;
    UserVarRef showSightGrid;
    UserVarRef r_shadows;
    UserVarRef showSkel;
    UserVarRef showTags;
    UserVarRef showNormals;
    UserVarRef showTris;
    UserVarRef drawModel;
    UserVarRef drawPlayer;
    UserVarRef zoom;
    UserVarRef zoomMin;
    UserVarRef zoomMax;
    UserVarRef blendedTiles;
    UserVarRef r_maxLights;
    UserVarRef r_CullModels;
    UserVarRef r_CullTiles;
    UserVarRef r_anisotropic;
    UserVarRef r_anisotropicValue;
    UserVarRef r_groundDetail;
    UserVarRef r_screenshotType;
    UserVarRef fullUseSlots;
    UserVarRef r_overheadView;
    UserVarRef r_perspectiveView;
    UserVarRef r_bloom;
    UserVarRef r_bloomDarkenPasses;
    UserVarRef r_bloomBlur;
    UserVarRef r_bloomBlurDistance;
    UserVarRef r_bloomIntensity;
    UserVarRef r_bloomTextureSize;
    UserVarRef r_detailModels;
    UserVarRef r_higherResFonts;
    UserVarRef r_modelDetail;
    UserVarRef r_effectsDetail;
    UserVarRef r_fov;
    UserVarRef r_viewCloseDist;
    UserVarRef r_viewCloseZ;
    UserVarRef r_viewFarDist;
    UserVarRef r_viewFarZ;
    UserVarRef ui_maxTextEventsSaved;
    UserVarRef ui_textEventsTime;

    // Camera: the look-at point, the eye, the view rotation and the side
    // planes of the view (normal, distance), none until a camera is placed;
    // the matrices loaded with it and the view they came from.
    WorldPosition lookAt;
    WorldPosition3 eye;
    Matrix3 viewRotation;
    std::vector<Vec4> frustumPlanes;
    float modelviewMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float projectionMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ViewParameters cameraView;
    // The eye offsets: default, steep, perspective close and far.
    Vec3 presetEyeOffsets[4] = {ViewMath::kDefaultEyeOffset, ViewMath::kOverheadEyeOffset, Vec3{}, Vec3{}};
    // The client's screen shake, added to the eye and the look-at point.
    Vec3 cameraShake;
    float frameZoom = 1.0f;
    int32_t shadowMode = 1;
    float tileCullRadius = 0.0f;
    bool anisotropySupported = false;
    float maxAnisotropy = 0.0f;
    float currentAnisotropy = 0.0f;
    // The virtual-key code of the screenshot action; -1 when unbound.
    int32_t screenshotKey = -1;
    // The last frame's elapsed seconds.
    float frameSeconds = 0.0f;
    // Frame-rate overlay: the measured rate, its last sample and the frames
    // since.
    float measuredFps = 0.0f;
    GameClock fpsSampleTime;
    int32_t fpsFrames = 0;
    bool fpsSampled = false;

protected:
    void placeCamera(const WorldPosition3& eyePosition, const WorldPosition& lookAtPoint, float lookAtHeight,
                     float zoomValue, bool noPerspective);
    // Step of setupDisplay: enters the lock and binds the new context
    // whatever the depth.
    void enterContextForNewWindow();
    // The lock without binding the context, and the binding on its own
    // (nothing when it is bound already or this thread is not in the lock).
    void enterContextUnbound();
    void bindEnteredContext();

    CriticalSection* contextLock_ = nullptr;
    int32_t contextDepth_ = 0;
    // Bound to the thread in the lock; only ever true while it is entered.
    bool contextBound_ = false;
    std::atomic<int64_t> contextOwner_{-1};
    int32_t handedOverDepth_ = 0;
    void* initializeArgument_ = nullptr;
    // The start-up's texture build while the loader still has files of it to make.
    std::shared_ptr<TextureBuildQueue> textureBuild_;
    uint32_t lastWait_ = 0;
    uint64_t framesPresented_ = 0;
    // Holds a frame without a world back until its end (renderFrame).
    GlFrameRecorder frameRecorder_;
    int32_t nextTextureName_ = 1024;
    // A zeroed RGBA texture of one level; -1 when none can be made.
    int32_t makeZeroTexture(int32_t width, int32_t height);
    // The glow pass's textures: the screen copy and the square bloom texture.
    int32_t bloomScreenTexture_ = -1;
    int32_t bloomScreenWidth_ = 0;
    int32_t bloomScreenHeight_ = 0;
    int32_t bloomTexture_ = -1;
    int32_t bloomTextureSide_ = 0;
    // Freed names; the last one is given out first.
    std::vector<int32_t> freeTextureNames_;

    // The world part of the frame: the map, or the camera with the ground,
    // the entities, the effects and the grids.
    void drawWorld(float seconds);
    void drawDataRate();
    ResourceHandle heroModel_;
    GroundTile groundTile_;

    void loadStandardResources();
    void releaseStandardResources();
    void drawFrameRate();
    // Per texture name: wrap and filter modes last given, since they belong
    // to the texture and not to the context.
    struct TextureParams {
        GLenum wrapS = 0, wrapT = 0, minFilter = 0, magFilter = 0;
        // Its mipmap levels as uploaded; 0 when not uploaded here.
        int32_t levels = 0;
    };
    std::vector<TextureParams> textureParams_;
    TextureParams* paramsOfBound();
    void setTextureWrap(GLenum s, GLenum t);
    void setTextureFilter(GLenum minFilter, GLenum magFilter);
    // Draws a text walk; with draw false it only measures.
    // With a layout it measures and records the glyph quads instead.
    TextSize walkText(const std::u16string& text, const ResourceHandle& font, float x, float y, const float color[3],
                      bool shadow, float alpha, bool draw, TextLayout* layout = nullptr);
    // The event's layout in its font, made again when the key changed.
    const TextLayout& layoutOfTextEvent(const TextEvent& event, const ResourceHandle& font, const TextLayoutKey& key);

    // Texts drawn or measured again unchanged (the interface's, every frame)
    // are walked once: an entry holds the text's size and, when drawn, its
    // quads where they were drawn. It stands while its font, line spacing
    // and translations do.
    struct TextCacheEntry {
        std::u16string text;
        int32_t font = -1;
        float x = 0.0f, y = 0.0f, alpha = 0.0f;
        float color[3] = {};
        bool shadow = false;
        bool drawn = false;
        TextLayoutKey key;
        uint32_t translation = 0;
        TextLayout layout;
    };
    struct TextCacheLookup {
        uint64_t hash = 0;
        TextLayoutKey key;
        uint32_t translation = 0;
    };
    // The entry for these arguments if it still stands (null otherwise);
    // fills in what a new entry is filed under.
    TextCacheEntry* findCachedText(const std::u16string& text, const ResourceHandle& font, float x, float y,
                                   const float color[3], bool shadow, float alpha, bool drawn, TextCacheLookup& lookup);
    // Files a walked layout, unless it cannot be kept (a font named by code,
    // a font not loaded).
    TextCacheEntry* cacheText(const std::u16string& text, const ResourceHandle& font, float x, float y,
                              const float color[3], bool shadow, float alpha, bool drawn, const TextCacheLookup& lookup,
                              TextLayout&& layout);
    std::unordered_multimap<uint64_t, TextCacheEntry> textCache_;
    void debugDrawBatch();

    // The text events in creation order, the history counts, the scroll
    // offset and when it returns to 0.
    std::vector<TextEvent> textEvents_;
    int32_t historyStored_ = 0;
    int32_t historyShown_ = 0;
    int32_t historyScroll_ = 0;
    GameClock scrollReturn_;
    int32_t stackedLines_[9] = {};
    std::vector<TextEventPlacement> placedTextEvents_;

    ResourceHandle fonts_[7];
    ResourceHandle uiBlack_, white_, circle_, x_, plus_, minus_, missingTile_, emptyTile_, gradientWhite_;
    ResourceHandle shadow_, projectedShadow_, projectedShadowTransparent_;
    ResourceHandle outlines_[6];  // cyan, green, white, orange, blue, red
    ResourceHandle glows_[4];     // set, unique, artifact, legendary
    ResourceHandle loadingScreen_;
    bool loadingScreenShown_ = false;
    RenderQueueState queue_;
    ShaderBatchArrays batch_;
};

extern GraphicsSystem* gGraphicsSystem;
