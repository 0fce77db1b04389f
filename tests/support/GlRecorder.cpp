/*
 * Replaces the global GL function table with one that notes calls instead of drawing, so tests can
 * inspect what the renderer asked for. Each entry takes the lock, finds the live recorder through
 * GlRecorder::current and passes the call's name and numbers to record; entries for tracked state
 * also compare the new value with the last one to count redundant calls. The constructor installs
 * the table with fresh tracked state, and the destructor puts the real one back. Depending on
 * keepCalls_, a recorder stores whole calls with their arguments or just a tally per name.
 */
#include "support/GlRecorder.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

#include "graphics/GlApi.h"

GlRecorder* GlRecorder::current = nullptr;

namespace {
// The state the calls have set so far.
struct TrackedState {
    // A capability missing from the map is in an unknown state, so its first enable or disable is
    // not counted as redundant.
    std::map<GLenum, bool> enabled;
    std::map<GLenum, bool> clientArrays;
    // Keyed by the call's name, with its arguments as one vector; a call with several arguments is
    // redundant only if they all match.
    std::map<std::string, std::vector<double>> lastValues;
    GLuint bound = ~GLuint(0);  // unknown until the first bind
    // Keyed by bound texture and parameter name, since GL keeps parameters per texture object.
    // Setting a filter on texture 5 and then the same filter on texture 7 is two real changes;
    // going back to 5 and setting it again is redundant.
    std::map<std::pair<GLuint, GLenum>, GLint> textureParams;
    // The last vertex array given.
    const GLvoid* vertices = nullptr;
    // Size, type and stride are copied from vertexPointer, because drawElements receives none of
    // them and recordBounds needs them to find the coordinates.
    GLint vertexSize = 0;
    GLenum vertexType = 0;
    GLsizei vertexStride = 0;
};
// Shared by the whole table and not held in the recorder, so it has to be replaced whenever a
// recorder starts or ends.
TrackedState gState;
// Texture uploads come from the resource loader's thread while the main
// thread draws: one lock keeps the recorder's tables whole.
std::recursive_mutex gRecorderLock;
using RecorderGuard = std::lock_guard<std::recursive_mutex>;

// Valid only while a recorder lives: current is dereferenced without a check, and the hooks reach
// the recorder through here.
GlRecorder& rec() { return *GlRecorder::current; }

// Counts one state call and compares its values with the last ones given under the same name. Two
// depthFunc calls with GL_LEQUAL make stateCalls 2 and redundant 1; a following GL_LESS makes them
// 3 and 1.
void stateValue(const char* name, std::initializer_list<double> values) {
    GlRecorder& r = rec();
    ++r.stateCalls;
    // Compared and kept in place: a benchmark's frames count their own
    // allocations, not the recorder's.
    auto found = gState.lastValues.find(name);
    if (found == gState.lastValues.end()) {
        // The first call under a name has nothing to compare with, so it is stored and not counted
        // as redundant.
        gState.lastValues.emplace(name, std::vector<double>(values));
        return;
    }
    if (std::equal(found->second.begin(), found->second.end(), values.begin(), values.end())) ++r.redundant;
    // Assigning a list of the same length reuses the vector's storage, so nothing is allocated
    // after the first call under a name.
    found->second.assign(values.begin(), values.end());
}

// Enabling GL_BLEND twice and then disabling it gives three state calls, of which one is
// redundant.
void setEnabled(GLenum cap, bool on) {
    GlRecorder& r = rec();
    ++r.stateCalls;
    auto found = gState.enabled.find(cap);
    if (found != gState.enabled.end() && found->second == on) ++r.redundant;
    gState.enabled[cap] = on;
}

// The extent of the vertices a client-side indexed draw used.
void recordBounds(GlRecorder& r, GLsizei count, GLenum type, const GLvoid* indices) {
    // Only float positions with at least an x and a y can be read here; other draws leave no
    // bounds entry, so drawnBounds may be shorter than the number of draws.
    if (!gState.vertices || !indices || gState.vertexType != GL_FLOAT || gState.vertexSize < 2 || count <= 0) return;
    // A stride of 0 means tightly packed in GL, so the step becomes the vertex size itself: three
    // floats give 12 bytes, and index 2 then starts at byte 24.
    const size_t stride =
        gState.vertexStride > 0 ? size_t(gState.vertexStride) : sizeof(float) * size_t(gState.vertexSize);
    // Vertices are counted per index, not per distinct vertex: a quad drawn as two triangles with
    // indices 0 1 2 0 2 3 gives a count of 6, while its extent comes from four corners.
    GlDrawnBounds bounds;
    for (GLsizei i = 0; i < count; ++i) {
        size_t index = 0;
        if (type == GL_UNSIGNED_INT)
            index = static_cast<const GLuint*>(indices)[i];
        else if (type == GL_UNSIGNED_SHORT)
            index = static_cast<const GLushort*>(indices)[i];
        else if (type == GL_UNSIGNED_BYTE)
            index = static_cast<const GLubyte*>(indices)[i];
        else
            return;
        // The stride is in bytes, so the offset is applied to a byte pointer before the result is
        // read as floats. The caller's array must still be alive at the draw, as GL itself
        // requires for client-side arrays.
        const auto* v = reinterpret_cast<const float*>(static_cast<const uint8_t*>(gState.vertices) + index * stride);
        // The first vertex seeds both ends of the range; starting from the default values could
        // pull the box towards a point that was not drawn.
        if (bounds.vertices == 0) {
            bounds.minX = bounds.maxX = v[0];
            bounds.minY = bounds.maxY = v[1];
        }
        bounds.minX = std::min(bounds.minX, v[0]);
        bounds.maxX = std::max(bounds.maxX, v[0]);
        bounds.minY = std::min(bounds.minY, v[1]);
        bounds.maxY = std::max(bounds.maxY, v[1]);
        ++bounds.vertices;
    }
    // Reached only when every index was read; an unknown index type returns earlier and adds no
    // partial box.
    r.drawnBounds.push_back(bounds);
}

// The entries are matched to GlApi's members by position, so they must stay in that struct's
// order; two neighbours with the same signature would swap without a compile error. The lambdas
// capture nothing, which lets them become plain function pointers.
const GlApi kRecordingGl = {
    [](GLenum cap) {
        const RecorderGuard guard(gRecorderLock);
        // The lock must be recursive: this hook holds it while record takes it again. Integers are
        // cast because braces reject narrowing to double, which holds every 32-bit value exactly.
        rec().record("enable", {double(cap)}), setEnabled(cap, true);
    },
    [](GLenum cap) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("disable", {double(cap)}), setEnabled(cap, false);
    },
    [](GLbitfield mask) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("clear", {double(mask)});
    },
    [](GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
        const RecorderGuard guard(gRecorderLock);
        // Floats go in without a cast, since widening to double is not narrowing. They keep their
        // float value: 0.5f is recorded as exactly 0.5, but 0.1f does not equal the double 0.1.
        rec().record("clearColor", {r, g, b, a});
    },
    [](GLclampd depth) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("clearDepth", {depth});
    },
    [](GLint s) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("clearStencil", {double(s)});
    },
    [](GLenum mode) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("cullFace", {double(mode)}), stateValue("cullFace", {double(mode)});
    },
    [](GLenum func) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("depthFunc", {double(func)}), stateValue("depthFunc", {double(func)});
    },
    [](GLboolean flag) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("depthMask", {double(flag)}), stateValue("depthMask", {double(flag)});
    },
    [](GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("colorMask", {double(r), double(g), double(b), double(a)});
        // The four channels are compared together, so changing just alpha counts as a real change.
        stateValue("colorMask", {double(r), double(g), double(b), double(a)});
    },
    [](GLenum s, GLenum d) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("blendFunc", {double(s), double(d)}), stateValue("blendFunc", {double(s), double(d)});
    },
    [](GLenum f, GLclampf ref) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("alphaFunc", {double(f), ref}), stateValue("alphaFunc", {double(f), ref});
    },
    [](GLenum f, GLint ref, GLuint mask) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("stencilFunc", {double(f), double(ref), double(mask)});
        stateValue("stencilFunc", {double(f), double(ref), double(mask)});
    },
    [](GLenum a, GLenum b, GLenum c) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("stencilOp", {double(a), double(b), double(c)});
        stateValue("stencilOp", {double(a), double(b), double(c)});
    },
    [](GLuint mask) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("stencilMask", {double(mask)});
    },
    [](GLenum target, GLenum name, GLint value) {
        const RecorderGuard guard(gRecorderLock);
        GlRecorder& r = rec();
        r.record("texParameteri", {double(target), double(name), double(value)});
        ++r.stateCalls;
        // The bound texture is part of the key, so this relies on bindTexture having updated
        // gState.bound first.
        auto key = std::make_pair(gState.bound, name);
        auto found = gState.textureParams.find(key);
        if (found != gState.textureParams.end() && found->second == value) ++r.redundant;
        gState.textureParams[key] = value;
    },
    [](GLenum target, GLenum name, GLint value) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("texEnvi", {double(target), double(name), double(value)});
    },
    [](GLenum target, GLuint texture) {
        const RecorderGuard guard(gRecorderLock);
        GlRecorder& r = rec();
        r.record("bindTexture", {double(target), double(texture)});
        ++r.stateCalls;
        // One binding is tracked, whatever the target. The starting value ~0 keeps a first bind of
        // texture 0 from looking redundant.
        if (gState.bound == texture) ++r.redundant;
        gState.bound = texture;
    },
    [](GLsizei n, const GLuint*) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("deleteTextures", {double(n)});
    },
    [](GLenum name, GLint value) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("pixelStorei", {double(name), double(value)});
    },
    [](GLenum mode) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("shadeModel", {double(mode)});
    },
    [](GLint x, GLint y, GLsizei w, GLsizei h) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("viewport", {double(x), double(y), double(w), double(h)});
    },
    [] {
        const RecorderGuard guard(gRecorderLock);
        rec().record("flush", {});
    },
    [](GLenum mode) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("drawBuffer", {double(mode)});
    },
    [](GLenum mode) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("readBuffer", {double(mode)});
    },
    [](GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum, GLvoid* pixels) {
        const RecorderGuard guard(gRecorderLock);
        GlRecorder& r = rec();
        r.record("readPixels", {double(x), double(y), double(w), double(h), double(format)});
        if (r.pixelPattern) {
            auto* bytes = static_cast<uint8_t*>(pixels);
            // Three bytes are written per pixel whatever format was asked for, so the caller's
            // buffer must hold w * h * 3: a 4 by 2 read calls the pattern with 0 to 23. Without a
            // pattern the buffer is left untouched.
            const size_t total = size_t(w) * size_t(h) * 3;
            for (size_t i = 0; i < total; ++i) bytes[i] = r.pixelPattern(i);
        }
    },
    [](GLenum mode) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("matrixMode", {double(mode)});
    },
    [] {
        const RecorderGuard guard(gRecorderLock);
        rec().record("loadIdentity", {});
    },
    [](const GLfloat* m) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("loadMatrixf", {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12],
                                     m[13], m[14], m[15]});
    },
    [](GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("ortho", {l, r, b, t, n, f});
    },
    [](GLenum array) {
        const RecorderGuard guard(gRecorderLock);
        GlRecorder& r = rec();
        r.record("enableClientState", {double(array)});
        // Looking up a new array inserts false, so its first enable is not redundant. Repeats
        // raise redundant, but client arrays do not add to stateCalls.
        if (gState.clientArrays[array]) ++r.redundant;
        gState.clientArrays[array] = true;
    },
    [](GLenum array) {
        const RecorderGuard guard(gRecorderLock);
        GlRecorder& r = rec();
        r.record("disableClientState", {double(array)});
        gState.clientArrays[array] = false;
    },
    [](GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("vertexPointer", {double(size), double(stride)});
        // The pointer is kept for recordBounds and left out of the recorded arguments, which hold
        // just size and stride.
        gState.vertices = pointer;
        gState.vertexSize = size;
        gState.vertexType = type;
        gState.vertexStride = stride;
    },
    [](GLint size, GLenum, GLsizei stride, const GLvoid*) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("texCoordPointer", {double(size), double(stride)});
    },
    [](GLint size, GLenum, GLsizei stride, const GLvoid*) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("colorPointer", {double(size), double(stride)});
    },
    [](GLenum, GLsizei stride, const GLvoid*) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("normalPointer", {double(stride)});
    },
    [](GLfloat r, GLfloat g, GLfloat b) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("color3f", {r, g, b});
    },
    [](GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("color4f", {r, g, b, a});
    },
    [](GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
        const RecorderGuard guard(gRecorderLock);
        GlRecorder& r = rec();
        ++r.drawElements;
        r.record("drawElements", {double(mode), double(count)});
        // Bounds need a walk over every index, so they are gathered only when calls are kept; the
        // drawElements total rises in both modes.
        if (r.keepCalls_) recordBounds(r, count, type, indices);
    },
    [](GLenum face, GLenum mode) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("polygonMode", {double(face), double(mode)});
    },
    [](GLfloat width) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("lineWidth", {width});
    },
    [](GLint factor, GLushort pattern) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("lineStipple", {double(factor), double(pattern)});
    },
    [](GLenum mode) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("begin", {double(mode)});
    },
    [] {
        const RecorderGuard guard(gRecorderLock);
        rec().record("end", {});
    },
    [](GLfloat x, GLfloat y) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("vertex2f", {x, y});
    },
    [](GLfloat x, GLfloat y, GLfloat z) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("vertex3f", {x, y, z});
    },
    [](GLfloat s, GLfloat t) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("texCoord2f", {s, t});
    },
    [](GLenum target, GLint level, GLint internalFormat, GLsizei w, GLsizei h, GLint, GLenum format, GLenum type,
       const GLvoid*) {
        const RecorderGuard guard(gRecorderLock);
        // The border and the pixels are left out, so the format is argument 5 and the type
        // argument 6, counting from 0.
        rec().record("texImage2D", {double(target), double(level), double(internalFormat), double(w), double(h),
                                    double(format), double(type)});
    },
    []() -> GLenum {
        const RecorderGuard guard(gRecorderLock);
        // Answers without recording, so error checks do not show up in the call list or the
        // counts.
        return GL_NO_ERROR;
    },
    [](GLenum target, GLenum name, GLfloat value) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("texParameterf", {double(target), double(name), value});
    },
    [](GLenum name, GLfloat* values) {
        const RecorderGuard guard(gRecorderLock);
        GlRecorder& r = rec();
        r.record("getFloatv", {double(name)});
        // Only the first float is written, whichever name is asked for; a query that expects
        // several values finds the rest of its array unchanged.
        values[0] = r.floatAnswer;
    },
    [](GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, const GLvoid*) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("texSubImage2D", {double(target), double(level), double(x), double(y), double(w), double(h),
                                       double(format), double(type)});
    },
    [](GLenum target, GLint level, GLint xOffset, GLint yOffset, GLint x, GLint y, GLsizei w, GLsizei h) {
        const RecorderGuard guard(gRecorderLock);
        rec().record("copyTexSubImage2D", {double(target), double(level), double(xOffset), double(yOffset), double(x),
                                           double(y), double(w), double(h)});
    },
};
}  // namespace

GlRecorder::GlRecorder(bool keepCalls) : keepCalls_(keepCalls) {
    const RecorderGuard guard(gRecorderLock);
    // Set before the table is installed, because the hooks dereference current as soon as they can
    // be called.
    current = this;
    gState = TrackedState{};
    gl = kRecordingGl;
}

GlRecorder::~GlRecorder() {
    const RecorderGuard guard(gRecorderLock);
    // The reverse order of the constructor: the real functions return before current becomes null.
    gl = realGlApi();
    current = nullptr;
    gState = TrackedState{};
}

// Clears what was gathered but keeps gState, as the GL state itself outlives a frame. After
// depthMask(1), reset and depthMask(1) again, stateCalls is 1 and redundant is 1.
void GlRecorder::reset() {
    const RecorderGuard guard(gRecorderLock);
    calls.clear();
    drawnBounds.clear();
    counts_.clear();
    redundant = 0;
    drawElements = 0;
    stateCalls = 0;
}

void GlRecorder::record(const char* name, std::initializer_list<double> args) {
    const RecorderGuard guard(gRecorderLock);
    if (keepCalls_) {
        calls.push_back(GlCall{name, std::vector<double>(args)});
        return;
    }
    // Counting mode drops the arguments and raises a tally. The search is linear over the names
    // seen since the last reset.
    for (auto& entry : counts_)
        if (entry.first == name) {
            ++entry.second;
            return;
        }
    counts_.emplace_back(name, 1);
}

int GlRecorder::count(const std::string& name) const {
    const RecorderGuard guard(gRecorderLock);
    // Both modes give the same answer for a name, and 0 for one that was not recorded.
    if (!keepCalls_) {
        for (const auto& entry : counts_)
            if (entry.first == name) return entry.second;
        return 0;
    }
    int n = 0;
    for (const GlCall& call : calls)
        if (call.name == name) ++n;
    return n;
}

std::vector<GlCall> GlRecorder::callsNamed(const std::string& name) const {
    const RecorderGuard guard(gRecorderLock);
    // Returns copies in call order, which stay valid after reset. Counting mode adds nothing to
    // calls, so tests that look at arguments need keepCalls.
    std::vector<GlCall> out;
    for (const GlCall& call : calls)
        if (call.name == name) out.push_back(call);
    return out;
}
