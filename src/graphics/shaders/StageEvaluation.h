#pragma once
// What a shader's stages draw for one batch of vertices: the deformed
// positions (once per batch), then for each stage its texture coordinates,
// its colours and alpha, its colour-array mode and its texture. The render
// queue owns the arrays and the OpenGL calls; it calls these in that order
// and draws one pass per stage.
#include <cstdint>
#include <vector>

#include "engine/core/Matrix.h"
#include "engine/core/Vector.h"
#include "graphics/shaders/ShaderStage.h"

struct StageBatch;

// The lighting the colour generators ask for. Without one the light is
// white everywhere and nothing is out of sight.
class StageLighting {
public:
    virtual ~StageLighting() = default;
    // The light colour at a world point.
    virtual Vec3 lightAt(const Vec3& point) const = 0;
    // How visible the surface at this origin is from the local player's place.
    virtual float lineOfSightFactor(const Vec3& origin) const = 0;
    // The light of one vertex of an entity's surface from its normal.
    virtual Vec3 lightFromNormal(const StageBatch& batch, int32_t vertex) const = 0;
};

// The arrays of one batch. Positions are changed in place by the
// deformations; the colour outputs are written by each stage in turn.
struct StageBatch {
    int32_t vertexCount = 0;
    float* positions = nullptr;           // x, y, z a vertex, in the surface's frame
    const float* normals = nullptr;       // x, y, z a vertex
    const float* texCoords = nullptr;     // u, v a vertex
    const uint8_t* codeColors = nullptr;  // r, g, b, a a vertex, given by the code
    // One list per stage index of a byte a vertex (alpha StageGenerated); a
    // missing list reads as opaque.
    const uint8_t* const* stageAlphas = nullptr;
    int32_t stageAlphaCount = 0;
    Vec3 origin;  // the surface's world position
    // The surface's frame into the world's (world = rotation x local), or none.
    const Matrix3* rotation = nullptr;
    const Vec3* entityLight = nullptr;  // the light colour of the entity drawn, or none
    // The six colours of the light around the entity drawn (the facing's
    // right, left, front, back, top, bottom), kept by its owner; none: the
    // lighting works them out.
    const Vec3* lightSphere = nullptr;
    bool selected = false;  // the selection pulse applies to the entity drawn
    float fade = 1.0f;      // alpha multiplier, 1 for none
    bool fullBright = false;
    float shaderTime = 0.0f;  // seconds, for shaders that keep their own time

    uint8_t* colors = nullptr;  // output: r, g, b, a a vertex
    float constantColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float* savedColors = nullptr;  // r, g, b a vertex, kept by a stage that saves colours
};

// What is the same for every batch of a frame.
struct StageFrame {
    float seconds = 0.0f;             // the running clock's seconds of the minute (T)
    uint32_t milliseconds = 0;        // the millisecond timer (the selection pulse)
    bool betterLighting = false;      // r_betterLighting
    bool detailModelMovement = true;  // r_detailModelMovement
    bool fullBright = false;          // the flush draws everything full bright
    const StageLighting* lighting = nullptr;
    // The client weather's wind direction and value, and the weather
    // multiplier of the local player's area: no wind blows along x.
    float windX = 0.0f;
    float windY = 0.0f;
    float weatherValue = 0.0f;
    float weatherMultiplier = 0.0f;
};

// base + amplitude x sin(2 pi (t / 60 x frequency + phase + x)).
float waveValue(const WaveParams& wave, float seconds, float x);
// (sin(ms / 150) + 1) x 0.2 + 0.6.
float selectionPulse(uint32_t milliseconds);

// The shader's deformations over the batch's positions, in list order.
void deformVertices(const Shader& shader, StageBatch& batch, const StageFrame& frame);
// The stage's texture coordinates: the batch's own without modifiers, else
// a modified copy in scratch.
const float* stageTexCoords(const ShaderStage& stage, const StageBatch& batch, const StageFrame& frame,
                            std::vector<float>& scratch);
// The mode the stage draws with on this batch: a fade forces alpha, and the
// Sphere kinds follow the lighting option of the moment.
int32_t stageColorArrayMode(const ShaderStage& stage, const StageBatch& batch, bool betterLighting);

struct StageBlend {
    bool on = false;
    int32_t source = GlValue::One;
    int32_t dest = GlValue::Zero;
};
// The stage's blending on this batch: a fade blends every stage by alpha.
StageBlend stageBlending(const ShaderStage& stage, const StageBatch& batch);

// The colour generator: the constant colour, or the colour array for modes
// 0 and 1 (alpha bytes 0). A stage that saves colours keeps them.
void generateColors(const ShaderStage& stage, int32_t mode, StageBatch& batch, const StageFrame& frame);
// The alpha generator, for modes 1 and 3 only.
void generateAlpha(const ShaderStage& stage, int32_t stageIndex, int32_t mode, StageBatch& batch,
                   const StageFrame& frame);

// Everything one stage draws, in the flush's order.
struct StagePass {
    const float* texCoords = nullptr;
    int32_t mode = ColorArrayMode::ConstantRgb;
    StageBlend blend;
    const ResourceHandle* texture = nullptr;
};
StagePass evaluateStage(const Shader& shader, int32_t stageIndex, StageBatch& batch, const StageFrame& frame,
                        std::vector<float>& scratch);

// A colour as the colour array holds it: each channel x 255, rounded,
// limited to 0..255; alpha 0.
void packColor(const float rgb[3], uint8_t out[4]);
