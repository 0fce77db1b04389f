/*
 * Holds a frame's OpenGL calls back as bytes, so that a frame equal to the last one shown need not
 * be drawn. begin() puts a recording table into the global gl; its entries append calls to calls_
 * and copy the arrays they read into data_. end() restores the table and compares both buffers
 * with the last shown frame. If they differ, the caller runs replay(), presents the frame and then
 * calls shown(), which keeps the buffers for the next comparison. A call that cannot be held goes
 * through goLive(), which makes what is held so far and lets the rest of the frame pass straight
 * through.
 */
#include "graphics/GlFrameRecorder.h"

#include <cstring>
#include <tuple>
#include <utility>

namespace {

// The table's entries are plain function pointers and carry no object, so they find the recorder
// here. begin() sets it and end() clears it.
GlFrameRecorder* gRecorder = nullptr;

// The calls kept as they are: every argument a value, nothing returned.
#define THORNVALE_PLAIN_GL_CALLS(X) \
    X(enable)                       \
    X(disable)                      \
    X(clear)                        \
    X(clearColor)                   \
    X(clearDepth)                   \
    X(clearStencil)                 \
    X(cullFace)                     \
    X(depthFunc)                    \
    X(depthMask)                    \
    X(colorMask)                    \
    X(blendFunc)                    \
    X(alphaFunc)                    \
    X(stencilFunc)                  \
    X(stencilOp)                    \
    X(stencilMask)                  \
    X(texParameteri)                \
    X(texParameterf)                \
    X(texEnvi)                      \
    X(bindTexture)                  \
    X(pixelStorei)                  \
    X(shadeModel)                   \
    X(viewport)                     \
    X(flush)                        \
    X(drawBuffer)                   \
    X(readBuffer)                   \
    X(matrixMode)                   \
    X(loadIdentity)                 \
    X(ortho)                        \
    X(enableClientState)            \
    X(disableClientState)           \
    X(color3f)                      \
    X(color4f)                      \
    X(polygonMode)                  \
    X(lineWidth)                    \
    X(lineStipple)                  \
    X(begin)                        \
    X(end)                          \
    X(vertex2f)                     \
    X(vertex3f)                     \
    X(texCoord2f)

// The byte that opens a record in calls_. The list above produces both these values and the cases
// in replay(), so the two cannot drift apart; the calls with memory behind them have their own
// values at the end.
enum Op : uint8_t {
#define THORNVALE_OP(name) Op_##name,
    THORNVALE_PLAIN_GL_CALLS(THORNVALE_OP)
#undef THORNVALE_OP
        OpLoadMatrix,
    OpPointer,
    OpDrawElements,
};

// Stands in a pointer record for an offset into data_ when no draw has read the array yet.
constexpr uint64_t kNoData = ~uint64_t(0);

// Reads one value and moves p past it. Records are packed without padding, so a value may lie at
// an odd address and has to be copied out.
template <typename T>
T take(const uint8_t*& p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    p += sizeof value;
    return value;
}

// Takes the argument types from the table entry itself, so writing and reading agree on the
// layout. Only void functions have a definition: a call that returns something will not compile in
// the plain list.
template <typename F>
struct Plain;
template <typename... Args>
struct Plain<void (*)(Args...)> {
    // The op is a template argument, so each call gets a function of its own with exactly the
    // signature its entry needs.
    template <uint8_t Call>
    static void record(Args... args) {
        gRecorder->putCall(Call, args...);
    }
    // Reads the arguments back in the order they were written and returns where the next record
    // starts.
    template <auto Member>
    static const uint8_t* replay(const GlApi& target, const uint8_t* p) {
        // A braced list is evaluated from left to right.
        std::tuple<Args...> values{take<Args>(p)...};
        std::apply(target.*Member, values);
        return p;
    }
};

// Returns 0 for a type it does not know, which callers take to mean that the data cannot be held.
size_t sizeOfType(GLenum type) {
    switch (type) {
        case GL_BYTE:
        case GL_UNSIGNED_BYTE:
            return 1;
        case GL_SHORT:
        case GL_UNSIGNED_SHORT:
            return 2;
        case GL_INT:
        case GL_UNSIGNED_INT:
        case GL_FLOAT:
            return 4;
        case GL_DOUBLE:
            return 8;
        default:
            return 0;
    }
}

// Fills the plain entries from the list first, then replaces those that need more. An entry set in
// neither way stays null, which tableIsWhole() detects.
GlApi makeRecordingTable() {
    GlApi table{};
#define THORNVALE_RECORD(name) table.name = &Plain<decltype(GlApi::name)>::record<Op_##name>;
    THORNVALE_PLAIN_GL_CALLS(THORNVALE_RECORD)
#undef THORNVALE_RECORD
    table.enableClientState = [](GLenum array) {
        // Besides recording the call, notes the array's state, because drawElements() must know
        // which arrays to copy.
        gRecorder->setArrayEnabled(array, true);
        gRecorder->putCall(Op_enableClientState, array);
    };
    table.disableClientState = [](GLenum array) {
        gRecorder->setArrayEnabled(array, false);
        gRecorder->putCall(Op_disableClientState, array);
    };
    // The caller's matrix may change before the replay, so its values are recorded and not its
    // address.
    table.loadMatrixf = [](const GLfloat* m) { gRecorder->loadMatrix(m); };
    table.vertexPointer = [](GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
        gRecorder->setArrayPointer(GlFrameRecorder::VertexArray, size, type, stride, pointer);
    };
    table.texCoordPointer = [](GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
        gRecorder->setArrayPointer(GlFrameRecorder::TexCoordArray, size, type, stride, pointer);
    };
    table.colorPointer = [](GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
        gRecorder->setArrayPointer(GlFrameRecorder::ColorArray, size, type, stride, pointer);
    };
    table.normalPointer = [](GLenum type, GLsizei stride, const GLvoid* pointer) {
        gRecorder->setArrayPointer(GlFrameRecorder::NormalArray, 3, type, stride, pointer);
    };
    table.drawElements = [](GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
        gRecorder->drawElements(mode, count, type, indices);
    };
    // These cannot wait: what is held is made first.
    table.deleteTextures = [](GLsizei n, const GLuint* textures) {
        // goLive() has put the real table back into gl, so the next line reaches OpenGL and not
        // this function again.
        gRecorder->goLive();
        gl.deleteTextures(n, textures);
    };
    table.readPixels = [](GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, GLvoid* pixels) {
        gRecorder->goLive();
        gl.readPixels(x, y, w, h, format, type, pixels);
    };
    table.texImage2D = [](GLenum target, GLint level, GLint internalFormat, GLsizei w, GLsizei h, GLint border,
                          GLenum format, GLenum type, const GLvoid* pixels) {
        // The upload goes to the texture bound at this point, so the held bindTexture calls have
        // to be made before it.
        gRecorder->goLive();
        gl.texImage2D(target, level, internalFormat, w, h, border, format, type, pixels);
    };
    table.texSubImage2D = [](GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format,
                             GLenum type, const GLvoid* pixels) {
        gRecorder->goLive();
        gl.texSubImage2D(target, level, x, y, w, h, format, type, pixels);
    };
    // A copy reads the back buffer as drawn so far.
    table.copyTexSubImage2D = [](GLenum target, GLint level, GLint xOffset, GLint yOffset, GLint x, GLint y, GLsizei w,
                                 GLsizei h) {
        gRecorder->goLive();
        gl.copyTexSubImage2D(target, level, xOffset, yOffset, x, y, w, h);
    };
    table.getError = []() -> GLenum {
        // The answer has to come from OpenGL itself, and should cover the calls held so far.
        gRecorder->goLive();
        return gl.getError();
    };
    table.getFloatv = [](GLenum name, GLfloat* values) {
        gRecorder->goLive();
        gl.getFloatv(name, values);
    };
    return table;
}

const GlApi kRecordingTable = makeRecordingTable();

// Every entry of the table is a function pointer of the same size.
bool tableIsWhole(const GlApi& table) {
    static_assert(sizeof(GlApi) % sizeof(void (*)()) == 0);
    void (*entries[sizeof(GlApi) / sizeof(void (*)())])();
    // Copies the struct into an array so that its entries can be checked in a loop, new ones
    // included.
    std::memcpy(static_cast<void*>(entries), &table, sizeof table);
    for (auto* entry : entries)
        if (!entry) return false;
    return true;
}

}  // namespace

// Without this, gl would keep entries that write to a recorder that is gone.
GlFrameRecorder::~GlFrameRecorder() {
    if (recording_) end();
}

bool GlFrameRecorder::recordsEveryCall() { return tableIsWhole(kRecordingTable); }

void GlFrameRecorder::begin() {
    // A second begin() would save the recording table as target_, and the replay would then record
    // instead of draw.
    if (recording_) return;
    // A call the recorder does not know would be a null pointer: draw as usual.
    static const bool whole = recordsEveryCall();
    if (!whole) return;
    // Saved before the exchange below: the replay, goLive() and end() all need the table that was
    // in use.
    target_ = gl;
    gRecorder = this;
    gl = kRecordingTable;
    recording_ = true;
    live_ = false;
    calls_.clear();
    data_.clear();
    rawPointers_.clear();
    // Pointers set in earlier frames are forgotten, so a draw that leans on one makes the frame go
    // live.
    for (ArrayState& array : arrays_) array = ArrayState{};
}

// Returns true if the frame has to be shown: it was not recorded, it went live, or it differs from
// the last one shown. The raw pointers are not compared, as they matter only for arrays no held
// draw has read.
bool GlFrameRecorder::end() {
    if (!recording_) return true;
    gl = target_;
    recording_ = false;
    if (gRecorder == this) gRecorder = nullptr;
    if (live_) return true;
    return !(lastValid_ && calls_ == lastCalls_ && data_ == lastData_);
}

void GlFrameRecorder::shown() {
    // A live frame has emptied its buffers, so there is nothing to compare the next one with, and
    // that one will be drawn.
    if (live_) {
        lastValid_ = false;
        return;
    }
    // The buffers trade places: OpenGL's array pointers still point into the
    // data just replayed, which stays as it is until the frame after next.
    std::swap(calls_, lastCalls_);
    std::swap(data_, lastData_);
    lastValid_ = true;
}

void GlFrameRecorder::put(const void* bytes, size_t size) {
    const auto* first = static_cast<const uint8_t*>(bytes);
    calls_.insert(calls_.end(), first, first + size);
}

// Rounds the start up to a multiple of 16: with 20 bytes held, the copy begins at 32. Returns an
// offset and not an address, because data_ may move as it grows.
size_t GlFrameRecorder::copyData(const void* bytes, size_t size) {
    // Every copy starts 16-byte aligned, as the arrays it stands for were.
    const size_t offset = (data_.size() + 15) & ~size_t(15);
    data_.resize(offset + size);
    if (size) std::memcpy(data_.data() + offset, bytes, size);
    return offset;
}

void GlFrameRecorder::setArrayEnabled(GLenum array, bool enabled) {
    ClientArray which;
    switch (array) {
        case GL_VERTEX_ARRAY:
            which = VertexArray;
            break;
        case GL_TEXTURE_COORD_ARRAY:
            which = TexCoordArray;
            break;
        case GL_COLOR_ARRAY:
            which = ColorArray;
            break;
        case GL_NORMAL_ARRAY:
            which = NormalArray;
            break;
        // Other arrays are not tracked here, though the call itself is still recorded by the table
        // entry.
        default:
            return;
    }
    // Tells an array switched off in this frame from one the frame has not mentioned;
    // drawElements() treats the two differently.
    arrays_[which].enabledKnown = true;
    arrays_[which].enabled = enabled;
}

// Writes a pointer record: op, array, size, type, stride, offset, then an index into rawPointers_.
// The index goes in place of the address, so a frame whose arrays have merely moved in memory can
// still compare equal.
void GlFrameRecorder::emitPointer(ClientArray array, size_t dataOffset) {
    const ArrayState& state = arrays_[array];
    const uint64_t offset = dataOffset;
    const uint32_t raw = uint32_t(rawPointers_.size());
    rawPointers_.push_back(state.pointer);
    putCall(OpPointer, uint8_t(array), state.size, state.type, state.stride);
    // Marks where the offset field starts, so the first draw can fill it in. It must be taken
    // after the call is put and before the offset is.
    arrays_[array].pendingCall = calls_.size();
    put(&offset, sizeof offset);
    put(&raw, sizeof raw);
}

void GlFrameRecorder::setArrayPointer(ClientArray array, GLint size, GLenum type, GLsizei stride,
                                      const GLvoid* pointer) {
    ArrayState& state = arrays_[array];
    state.pointerKnown = true;
    state.size = size;
    state.type = type;
    state.stride = stride;
    state.pointer = pointer;
    // Where it points is known at the first draw that reads it.
    emitPointer(array, size_t(kNoData));
    state.pending = true;
}

void GlFrameRecorder::drawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
    const size_t indexSize = sizeOfType(type);
    // An unknown index type, one of eight bytes, or missing indices cannot be copied, so the call
    // is passed on as it came.
    if (indexSize == 0 || indexSize == 8 || (count > 0 && !indices)) {
        goLive();
        gl.drawElements(mode, count, type, indices);
        return;
    }
    const size_t indexBytes = count > 0 ? size_t(count) * indexSize : 0;
    // OpenGL is not told how long the arrays are. The highest index shows how much of them this
    // draw can read.
    uint32_t maxIndex = 0;
    for (size_t i = 0; i < size_t(count > 0 ? count : 0); ++i) {
        const auto* at = static_cast<const uint8_t*>(indices) + i * indexSize;
        uint32_t index = 0;
        if (indexSize == 1) {
            index = *at;
        } else if (indexSize == 2) {
            uint16_t value;
            // Copied out byte by byte, as the index data need not be aligned.
            std::memcpy(&value, at, 2);
            index = value;
        } else {
            std::memcpy(&index, at, 4);
        }
        if (index > maxIndex) maxIndex = index;
    }
    // The arrays the draw reads: those enabled in this frame; one whose state
    // this frame never set is taken as enabled when it was pointed at in it.
    for (int a = 0; a < ArrayCount; ++a) {
        ArrayState& state = arrays_[a];
        const bool read = state.enabledKnown ? state.enabled : state.pointerKnown;
        if (!read || count <= 0) continue;
        const size_t element = size_t(state.size > 0 ? state.size : 0) * sizeOfType(state.type);
        if (!state.pointerKnown || element == 0 || !state.pointer || state.stride < 0) {
            // It points where this frame cannot see: nothing can be held.
            goLive();
            gl.drawElements(mode, count, type, indices);
            return;
        }
        // Stride 0 means tightly packed. For three floats and a highest index of 3, that is 3 * 12
        // + 12 = 48 bytes; with a stride of 20 it is 3 * 20 + 12 = 72.
        const size_t step = state.stride ? size_t(state.stride) : element;
        const size_t bytes = size_t(maxIndex) * step + element;
        if (state.pending) {
            // The first draw since the pointer was set copies the data now, while the caller's
            // memory still holds it, and writes the offset into the record made earlier.
            state.dataOffset = copyData(state.pointer, bytes);
            state.dataBytes = bytes;
            const uint64_t offset = state.dataOffset;
            std::memcpy(calls_.data() + state.pendingCall, &offset, sizeof offset);
            state.pending = false;
        } else if (bytes > state.dataBytes || std::memcmp(data_.data() + state.dataOffset, state.pointer, bytes) != 0) {
            // The same pointer over changed data: the replay points anew.
            state.dataOffset = copyData(state.pointer, bytes);
            state.dataBytes = bytes;
            // The earlier copy and its record stay as they are for the draws before this one; a
            // new record ahead of this draw points at the new copy.
            emitPointer(ClientArray(a), state.dataOffset);
        }
    }
    // A count of 0 or less copies nothing, so null indices do no harm here and the draw is still
    // recorded.
    const uint64_t indexOffset = copyData(indices, indexBytes);
    putCall(OpDrawElements, mode, count, type, indexOffset);
}

// The record is the op followed by the sixteen floats, with no length, so replay() has to read
// exactly as many.
void GlFrameRecorder::loadMatrix(const GLfloat* m) {
    putCall(OpLoadMatrix);
    put(m, sizeof(GLfloat) * 16);
}

void GlFrameRecorder::goLive() {
    // Once live, the frame stays live and further calls return here. recording_ remains set, so
    // end() still does its part.
    if (!recording_ || live_) return;
    // Comes first, while the buffers are whole, so the held calls reach OpenGL before the one that
    // forced this.
    replay();
    live_ = true;
    gl = target_;
    // Later calls of the frame may lean on pointers it set: they point where
    // the code meant again.
    for (int a = 0; a < ArrayCount; ++a) {
        // The replay left OpenGL's pointers aimed into data_. They are moved to the caller's
        // arrays before data_ is cleared below.
        const ArrayState& state = arrays_[a];
        if (!state.pointerKnown) continue;
        switch (a) {
            case VertexArray:
                target_.vertexPointer(state.size, state.type, state.stride, state.pointer);
                break;
            case TexCoordArray:
                target_.texCoordPointer(state.size, state.type, state.stride, state.pointer);
                break;
            case ColorArray:
                target_.colorPointer(state.size, state.type, state.stride, state.pointer);
                break;
            default:
                target_.normalPointer(state.type, state.stride, state.pointer);
                break;
        }
    }
    calls_.clear();
    data_.clear();
    rawPointers_.clear();
}

void GlFrameRecorder::replay() {
    // Runs before any held call is made, so whatever the owner must prepare for drawing belongs in
    // this hook. It is called even if nothing is held.
    if (beforeReplay_) beforeReplay_(beforeReplayOwner_);
    const uint8_t* p = calls_.data();
    const uint8_t* const end = p + calls_.size();
    while (p < end) {
        const uint8_t op = *p++;
        switch (op) {
#define THORNVALE_REPLAY(name)                                              \
    case Op_##name:                                                         \
        p = Plain<decltype(GlApi::name)>::replay<&GlApi::name>(target_, p); \
        break;
            THORNVALE_PLAIN_GL_CALLS(THORNVALE_REPLAY)
#undef THORNVALE_REPLAY
            case OpLoadMatrix: {
                GLfloat m[16];
                std::memcpy(m, p, sizeof m);
                p += sizeof m;
                target_.loadMatrixf(m);
                break;
            }
            case OpPointer: {
                // The fields must be read in the order emitPointer() wrote them.
                const auto array = take<uint8_t>(p);
                const auto size = take<GLint>(p);
                const auto type = take<GLenum>(p);
                const auto stride = take<GLsizei>(p);
                const auto offset = take<uint64_t>(p);
                const auto raw = take<uint32_t>(p);
                // An offset that was never filled in means no held draw read the array, so the
                // caller's own address is passed on.
                const GLvoid* pointer = offset == kNoData ? rawPointers_[raw] : data_.data() + offset;
                switch (array) {
                    case VertexArray:
                        target_.vertexPointer(size, type, stride, pointer);
                        break;
                    case TexCoordArray:
                        target_.texCoordPointer(size, type, stride, pointer);
                        break;
                    case ColorArray:
                        target_.colorPointer(size, type, stride, pointer);
                        break;
                    default:
                        target_.normalPointer(type, stride, pointer);
                        break;
                }
                break;
            }
            case OpDrawElements: {
                const auto mode = take<GLenum>(p);
                const auto count = take<GLsizei>(p);
                const auto type = take<GLenum>(p);
                const auto offset = take<uint64_t>(p);
                // The indices come from the copy as well, so nothing the caller has changed since
                // the draw can affect it.
                target_.drawElements(mode, count, type, data_.data() + offset);
                break;
            }
            default:
                // The length of an unknown record is not known either, so nothing after it could
                // be read correctly.
                return;
        }
    }
}
