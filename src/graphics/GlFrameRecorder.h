#pragma once
// Holds a frame's GL calls back instead of making them, so that a frame that
// would draw exactly what the one on screen drew is neither drawn nor shown:
// an idle menu then costs its own bookkeeping, not a software rasteriser
// filling the window many times a second.
//
// While recording, `gl` is the recorder's table; each call is kept with its
// arguments, and the client arrays a draw reads are copied at the draw, as
// OpenGL itself reads them then. At the end the frame's calls are compared
// with those of the last frame shown; replay() makes them, in their order,
// on the table that was in `gl` before. A call that cannot wait (a read
// back, an error query, a texture upload or deletion) makes everything held
// so far and lets the rest of the frame through.
#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/GlApi.h"

class GlFrameRecorder {
public:
    GlFrameRecorder() = default;
    ~GlFrameRecorder();
    GlFrameRecorder(const GlFrameRecorder&) = delete;
    GlFrameRecorder& operator=(const GlFrameRecorder&) = delete;

    // True when the recording table has an entry for every call of `gl`.
    static bool recordsEveryCall();
    // Puts the recording table in `gl`.
    void begin();
    // Puts the earlier table back. True when the frame has to be made and
    // shown: its calls differ from the last shown frame's, the picture on
    // screen was touched since (forget), or a call went through at once.
    bool end();
    // Makes the held calls on the earlier table.
    void replay();
    // The frame just made is the one on screen now.
    void shown();
    // The screen no longer shows the last frame kept (the window was exposed
    // or resized, a texture changed, something else was drawn).
    void forget() { lastValid_ = false; }
    bool recording() const { return recording_; }

    // Internal, for the recording table.
    enum ClientArray { VertexArray, TexCoordArray, ColorArray, NormalArray, ArrayCount };
    void put(const void* bytes, size_t size);
    template <typename... Args>
    void putCall(uint8_t op, Args... args) {
        put(&op, 1);
        (put(&args, sizeof(Args)), ...);
    }
    void setArrayEnabled(GLenum array, bool enabled);
    void setArrayPointer(ClientArray array, GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
    void drawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices);
    void loadMatrix(const GLfloat* m);
    // Makes what is held and lets the rest of the frame through.
    void goLive();
    // The table calls go to.
    const GlApi& target() const { return target_; }
    // Called before held calls are made: a frame recorded without the
    // context bound binds it only when it has to be drawn after all.
    void setBeforeReplay(void (*bind)(void*), void* owner) {
        beforeReplay_ = bind;
        beforeReplayOwner_ = owner;
    }

private:
    struct ArrayState {
        bool enabledKnown = false;
        bool enabled = false;
        bool pointerKnown = false;
        GLint size = 0;
        GLenum type = 0;
        GLsizei stride = 0;
        const GLvoid* pointer = nullptr;
        // The pointer call whose data is not copied yet (its place in calls_).
        size_t pendingCall = 0;
        bool pending = false;
        // The copy the pointer of the replay points to.
        size_t dataOffset = 0;
        size_t dataBytes = 0;
    };

    size_t copyData(const void* bytes, size_t size);
    void emitPointer(ClientArray array, size_t dataOffset);

    GlApi target_{};
    void (*beforeReplay_)(void*) = nullptr;
    void* beforeReplayOwner_ = nullptr;
    bool recording_ = false;
    bool live_ = false;
    bool lastValid_ = false;
    ArrayState arrays_[ArrayCount];
    // The frame's calls, the array and index data they read, and the raw
    // pointers of pointer calls no draw read.
    std::vector<uint8_t> calls_, data_;
    std::vector<const GLvoid*> rawPointers_;
    std::vector<uint8_t> lastCalls_, lastData_;
};
