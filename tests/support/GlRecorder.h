#pragma once
// A recording stand-in for the GL call table: while it lives every call of
// the drawing code lands here. It keeps the calls (or only their counts),
// follows the fixed-function state the calls set, and counts the state calls
// that changed nothing.
#include <GL/gl.h>

#include <cstdint>
#include <string>
#include <vector>

struct GlCall {
    std::string name;
    std::vector<double> args;
};

// What a drawElements call drew from a float vertex array: the extent of the
// vertices its indices used, in the array's own coordinates.
struct GlDrawnBounds {
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    int vertices = 0;
};

class GlRecorder {
public:
    // keepCalls false: only counts (for benchmarks).
    explicit GlRecorder(bool keepCalls = true);
    ~GlRecorder();
    GlRecorder(const GlRecorder&) = delete;
    GlRecorder& operator=(const GlRecorder&) = delete;

    void reset();
    // Calls of that name so far.
    int count(const std::string& name) const;
    // The calls of that name, in order.
    std::vector<GlCall> callsNamed(const std::string& name) const;

    std::vector<GlCall> calls;
    // One entry per drawElements from a client-side float vertex array, when
    // calls are kept.
    std::vector<GlDrawnBounds> drawnBounds;
    // State calls that set what was already set (enable of an enabled
    // capability, the same blend factors, a bind of the bound texture, a
    // texture parameter the bound texture already has ...).
    int redundant = 0;
    int drawElements = 0;
    int stateCalls = 0;
    // What getFloatv answers (a driver's largest anisotropy, say).
    float floatAnswer = 0.0f;
    // Filled into readPixels: the byte at i is pattern(i).
    uint8_t (*pixelPattern)(size_t index) = nullptr;

    // Internal: the one live recorder.
    static GlRecorder* current;
    void record(const char* name, std::initializer_list<double> args);
    bool keepCalls_;
    std::vector<std::pair<std::string, int>> counts_;
};
