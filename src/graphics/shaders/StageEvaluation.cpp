/*
 * Works out what one stage of a shader needs for drawing a batch: texture, texture coordinates,
 * blending, and colours with alpha. evaluateStage runs the steps in order, writing colours into
 * the caller's batch and returning the rest in a StagePass. Stages of a shader must be evaluated
 * in ascending order on the same batch, because some reuse the colour array of the previous stage
 * or the colours saved by an earlier one. deformVertices is a separate step that moves the batch's
 * positions in place, and per-vertex lighting reads those positions as they stand.
 */
#include "graphics/shaders/StageEvaluation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/MathUtils.h"

namespace {
constexpr float kTwoPi = 6.28318530718f;
const Vec3 kWhite{1.0f, 1.0f, 1.0f};

Vec3 times(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
Vec3 constantOf(const ShaderStage& stage) {
    return {stage.constantColor[0], stage.constantColor[1], stage.constantColor[2]};
}
bool isZero(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

Vec3 lightAt(const StageFrame& frame, const Vec3& point) {
    return frame.lighting ? frame.lighting->lightAt(point) : kWhite;
}

// Rotates first, then moves by the origin; the other order would swing the batch around the
// world's origin. Needs batch.positions to be set.
Vec3 worldPoint(const StageBatch& batch, int32_t vertex) {
    const float* p = batch.positions + size_t(vertex) * 3;
    Vec3 local{p[0], p[1], p[2]};
    if (batch.rotation) {
        Vec3 turned;
        mat3TransformVec3(turned, local, *batch.rotation);
        local = turned;
    }
    return local + batch.origin;
}

// Rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128. The range tests come before the cast
// because converting an out-of-range float to uint8_t is undefined.
uint8_t toByte(float value) {
    const float scaled = value * 255.0f + 0.5f;
    if (!(scaled > 0.0f)) return 0;  // NaN too
    if (scaled >= 255.0f) return 255;
    return uint8_t(scaled);
}

// Writes one vertex's colour into the array (alpha 0) and, for a stage that
// saves colours, into the saved list.
struct ColorWriter {
    // Either target may be null and is then skipped. Saved colours stay unclamped floats: light of
    // 1.5 tinted later by 0.5 gives 0.75, where a clamped byte would have given 0.5. The alpha of
    // 0 is a placeholder for generateAlpha, which therefore has to run afterwards.
    ColorWriter(const ShaderStage& stage, StageBatch& batch, bool array)
        : colors(array ? batch.colors : nullptr), saved(stage.savesColors ? batch.savedColors : nullptr) {}
    void put(int32_t vertex, const Vec3& c) const {
        if (colors) {
            uint8_t* out = colors + size_t(vertex) * 4;
            out[0] = toByte(c.x);
            out[1] = toByte(c.y);
            out[2] = toByte(c.z);
            out[3] = 0;
        }
        if (saved) {
            float* out = saved + size_t(vertex) * 3;
            out[0] = c.x;
            out[1] = c.y;
            out[2] = c.z;
        }
    }
    bool wanted() const { return colors || saved; }
    uint8_t* colors;
    float* saved;
};

// One colour for the whole batch: the constant colour, or every vertex of
// the array alike.
void putSingle(const ShaderStage& stage, StageBatch& batch, bool array, const Vec3& c) {
    if (!array) {
        batch.constantColor[0] = c.x;
        batch.constantColor[1] = c.y;
        batch.constantColor[2] = c.z;
        if (!stage.savesColors) return;
    }
    const ColorWriter writer(stage, batch, array);
    if (!writer.wanted()) return;
    if (writer.colors) {
        const uint8_t packed[4] = {toByte(c.x), toByte(c.y), toByte(c.z), 0};
        for (int32_t i = 0; i < batch.vertexCount; ++i) std::copy(packed, packed + 4, writer.colors + size_t(i) * 4);
    }
    if (writer.saved) {
        for (int32_t i = 0; i < batch.vertexCount; ++i) {
            float* out = writer.saved + size_t(i) * 3;
            out[0] = c.x;
            out[1] = c.y;
            out[2] = c.z;
        }
    }
}

// Light at each vertex's world point, times tint.
void vertexLight(const ShaderStage& stage, StageBatch& batch, const StageFrame& frame, bool array, const Vec3& tint) {
    const bool fullBright = batch.fullBright || frame.fullBright;
    if (fullBright || !frame.lighting) return putSingle(stage, batch, array, tint);
    // Without better lighting, a batch placed away from the world's origin takes one light sample
    // at its origin for the whole batch; one at exactly zero goes on to a sample per vertex.
    if (!frame.betterLighting && !isZero(batch.origin))
        return putSingle(stage, batch, array, times(lightAt(frame, batch.origin), tint));
    const ColorWriter writer(stage, batch, array);
    if (!writer.wanted()) return;
    for (int32_t i = 0; i < batch.vertexCount; ++i)
        writer.put(i, times(frame.lighting->lightAt(worldPoint(batch, i)), tint));
}

// The Sphere kinds: lit from the normals with an entity and better lighting,
// else by the light at the origin.
void sphereLight(const ShaderStage& stage, StageBatch& batch, const StageFrame& frame, bool array, const Vec3& tint) {
    const bool fullBright = batch.fullBright || frame.fullBright;
    if (fullBright) return putSingle(stage, batch, array, tint);
    // This test comes before the one for missing normals, so a batch without an entity light is
    // lit at its origin even when it has no normals.
    if (!batch.entityLight || !frame.betterLighting)
        return putSingle(stage, batch, array, times(lightAt(frame, batch.origin), tint));
    if (!frame.lighting || !batch.normals) return putSingle(stage, batch, array, tint);
    const ColorWriter writer(stage, batch, array);
    if (!writer.wanted()) return;
    for (int32_t i = 0; i < batch.vertexCount; ++i)
        writer.put(i, times(frame.lighting->lightFromNormal(batch, i), tint));
}

// Each vertex's saved colour, times tint.
void savedColors(const ShaderStage& stage, StageBatch& batch, bool array, const Vec3& tint) {
    const ColorWriter writer(stage, batch, array);
    if (!batch.savedColors || !writer.colors) return;
    for (int32_t i = 0; i < batch.vertexCount; ++i) {
        const float* c = batch.savedColors + size_t(i) * 3;
        uint8_t* out = writer.colors + size_t(i) * 4;
        out[0] = toByte(c[0] * tint.x);
        out[1] = toByte(c[1] * tint.y);
        out[2] = toByte(c[2] * tint.z);
        out[3] = 0;
    }
}

// Without code colours the batch keeps what it had. The array copy takes the alpha bytes too,
// which generateAlpha may then replace; the saved list gets colours scaled back to 0..1.
void codeColors(const ShaderStage& stage, StageBatch& batch, bool array) {
    if (!batch.codeColors) return;
    if (array && batch.colors)
        std::copy(batch.codeColors, batch.codeColors + size_t(batch.vertexCount) * 4, batch.colors);
    if (stage.savesColors && batch.savedColors) {
        for (int32_t i = 0; i < batch.vertexCount; ++i)
            for (int c = 0; c < 3; ++c)
                batch.savedColors[size_t(i) * 3 + size_t(c)] =
                    float(batch.codeColors[size_t(i) * 4 + size_t(c)]) / 255.0f;
    }
}

Vec3 grey(float g) { return {g, g, g}; }
}  // namespace

float waveValue(const WaveParams& wave, float seconds, float x) {
    return wave.base + wave.amplitude * std::sin(kTwoPi * (seconds / 60.0f * wave.frequency + wave.phase + x));
}

// Swings between 0.6 and 1.0, with a period of 2 pi * 150, about 942 milliseconds.
float selectionPulse(uint32_t milliseconds) { return (std::sin(float(milliseconds) / 150.0f) + 1.0f) * 0.2f + 0.6f; }

void packColor(const float rgb[3], uint8_t out[4]) {
    out[0] = toByte(rgb[0]);
    out[1] = toByte(rgb[1]);
    out[2] = toByte(rgb[2]);
    out[3] = 0;
}

// Applies the deforms in the shader's order, each to the positions the previous one left. The
// result replaces the input, so running it twice on the same positions deforms them twice. Normals
// are read but not turned to fit the new shape.
void deformVertices(const Shader& shader, StageBatch& batch, const StageFrame& frame) {
    if (!batch.positions) return;
    const int32_t count = batch.vertexCount;
    float* p = batch.positions;
    const float* n = batch.normals;
    for (const VertexDeform& deform : shader.deforms) {
        switch (deform.type) {
            case DeformVertsType::Offset:
                if (!n) break;
                for (size_t i = 0; i < size_t(count) * 3; ++i) p[i] += n[i] * deform.offsetAmount;
                break;
            case DeformVertsType::Wave:
                if (!n) break;
                for (int32_t i = 0; i < count; ++i) {
                    float* v = p + size_t(i) * 3;
                    // The wave value is taken before the vertex moves, so its three coordinates
                    // shift by the same amount along the normal. A spread of 0 moves the whole
                    // batch in step.
                    const float w = waveValue(deform.wave, frame.seconds, (v[0] + v[1] * v[1] + v[2]) * deform.spread);
                    for (int c = 0; c < 3; ++c) v[c] += n[size_t(i) * 3 + size_t(c)] * w;
                }
                break;
            case DeformVertsType::Wind: {
                // Without detail movement the wind ends the pass.
                if (!frame.detailModelMovement) return;
                // The phase comes from the batch's origin, so the whole batch shares one sway and
                // batches in different places sway out of step. An origin of (10, 0) shifts it by
                // 1.1 turns.
                const float w = waveValue(deform.wave, frame.seconds, (batch.origin.x + batch.origin.y) * 0.11f);
                Vec3 direction{frame.windX * frame.weatherMultiplier, frame.windY * frame.weatherMultiplier, 0.0f};
                // With no wind there is no direction to normalize, so the sway falls back to the x
                // axis.
                if (vec3Normalize(direction) == 0.0f) direction = Vec3{1.0f, 0.0f, 0.0f};
                // The wind is given in world space but the positions are local, so the transpose,
                // which is the inverse of a rotation, turns the direction back.
                if (batch.rotation) {
                    Vec3 local;
                    mat3TransposeTransformVec3(local, direction, *batch.rotation);
                    direction = local;
                }
                const Vec3 push = direction * (w * (1.0f + frame.weatherValue * frame.weatherMultiplier));
                for (int32_t i = 0; i < count; ++i) {
                    float* v = p + size_t(i) * 3;
                    // The push grows with local height: vertices at z 0 stay planted and those
                    // below it move the opposite way.
                    const float height = v[2];
                    v[0] += push.x * height;
                    v[1] += push.y * height;
                    v[2] += push.z * height;
                }
                break;
            }
            case DeformVertsType::MinZ:
                for (int32_t i = 0; i < count; ++i)
                    p[size_t(i) * 3 + 2] = std::max(p[size_t(i) * 3 + 2], deform.minHeight);
                break;
            default:
                break;
        }
    }
}

// Returns the batch's own array when there is nothing to modify, which may be null. Otherwise the
// result points into scratch and lasts until scratch is filled again, such as by the next stage.
// The batch's coordinates are never changed, so each stage starts from the originals.
const float* stageTexCoords(const ShaderStage& stage, const StageBatch& batch, const StageFrame& frame,
                            std::vector<float>& scratch) {
    if (stage.uvMods.empty() || !batch.texCoords) return batch.texCoords;
    const size_t values = size_t(batch.vertexCount) * 2;
    scratch.assign(batch.texCoords, batch.texCoords + values);
    float* uv = scratch.data();
    // The order matters: u 0.5 scaled by 2 and then offset by 0.25 gives 1.25, but offset first it
    // gives 1.5.
    for (const UVModifier& mod : stage.uvMods) {
        switch (mod.type) {
            case UVMod::Scroll: {
                // The fraction toward zero: a negative speed scrolls back
                // without jumping a whole repeat.
                float du = frame.seconds / 60.0f * mod.scrollU;
                float dv = frame.seconds / 60.0f * mod.scrollV;
                du -= std::trunc(du);
                dv -= std::trunc(dv);
                for (size_t i = 0; i < values; i += 2) {
                    uv[i] += du;
                    uv[i + 1] += dv;
                }
                break;
            }
            case UVMod::Scale:
                for (size_t i = 0; i < values; ++i) uv[i] *= mod.scale;
                break;
            case UVMod::Offset:
                for (size_t i = 0; i < values; i += 2) {
                    uv[i] += mod.offsetU;
                    uv[i + 1] += mod.offsetV;
                }
                break;
            case UVMod::Rotate: {
                const float a = mod.rotation * kDegreesToRadians;
                const float c = std::cos(a), s = std::sin(a);
                // These offsets keep the texture's centre (0.5, 0.5) fixed. At 90 degrees they are
                // 1 and 0, so corner (0, 0) goes to (1, 0).
                const float du = 0.5f - 0.5f * c + 0.5f * s;
                const float dv = 0.5f - 0.5f * s - 0.5f * c;
                for (size_t i = 0; i < values; i += 2) {
                    // Both old values are needed for the second line, after uv[i] has been
                    // overwritten.
                    const float u = uv[i], v = uv[i + 1];
                    uv[i] = c * u - s * v + du;
                    uv[i + 1] = s * u + c * v + dv;
                }
                break;
            }
            default:
                break;
        }
    }
    return uv;
}

// A fade needs alpha, so it forces an alpha mode. The Sphere kinds are worked out anew because
// their stored mode reflects the lighting option at build time. Other stages use the stored mode,
// which a composite may have set itself.
int32_t stageColorArrayMode(const ShaderStage& stage, const StageBatch& batch, bool betterLighting) {
    if (batch.fade != 1.0f) return computeColorArrayMode(stage.colorGen, stage.alphaGen, true, betterLighting);
    if (isSphereColorGen(stage.colorGen))
        return computeColorArrayMode(stage.colorGen, stage.alphaGen, false, betterLighting);
    return stage.colorArrayMode;
}

// A fading batch uses plain alpha blending in place of the stage's own, additive stages included.
StageBlend stageBlending(const ShaderStage& stage, const StageBatch& batch) {
    if (batch.fade != 1.0f) return StageBlend{true, GlValue::SrcAlpha, GlValue::OneMinusSrcAlpha};
    return StageBlend{stage.blending, stage.sourceBlend, stage.destBlend};
}

// The mode must be the one from stageColorArrayMode: it decides whether colours go to the array or
// to the constant colour. The selection pulse dims just the two Origin kinds, and full bright
// overrides it there.
void generateColors(const ShaderStage& stage, int32_t mode, StageBatch& batch, const StageFrame& frame) {
    const bool array = mode == ColorArrayMode::RgbArray || mode == ColorArrayMode::RgbaArray;
    const bool fullBright = batch.fullBright || frame.fullBright;
    const Vec3 constant = constantOf(stage);
    const float pulse = batch.selected ? selectionPulse(frame.milliseconds) : 1.0f;
    switch (stage.colorGen) {
        case ColorGen::Identity:
            return putSingle(stage, batch, array, kWhite);
        case ColorGen::Vertex:
            return vertexLight(stage, batch, frame, array, kWhite);
        case ColorGen::VertexAndConstant:
            return vertexLight(stage, batch, frame, array, constant);
        case ColorGen::Constant:
            return putSingle(stage, batch, array, constant);
        case ColorGen::Origin:
            return putSingle(stage, batch, array, fullBright ? kWhite : lightAt(frame, batch.origin) * pulse);
        case ColorGen::OriginAndConstant:
            return putSingle(stage, batch, array,
                             times(fullBright ? kWhite : lightAt(frame, batch.origin) * pulse, constant));
        case ColorGen::Wave:
            return putSingle(stage, batch, array, grey(waveValue(stage.colorWave, frame.seconds, 0.0f)));
        case ColorGen::WaveAndLineOfSight: {
            const float sight = frame.lighting ? frame.lighting->lineOfSightFactor(batch.origin) : 1.0f;
            return putSingle(stage, batch, array, grey(waveValue(stage.colorWave, frame.seconds, 0.0f) * sight));
        }
        case ColorGen::CodeGenerated:
            return codeColors(stage, batch, array);
        case ColorGen::SameAsPreviousStage:
            // Leaves the array as the previous stage wrote it; generateAlpha then replaces its
            // alpha.
            return;
        case ColorGen::EntityLight:
            return putSingle(stage, batch, array, fullBright || !batch.entityLight ? kWhite : *batch.entityLight);
        case ColorGen::Saved:
            return savedColors(stage, batch, array, kWhite);
        case ColorGen::SavedAndConstant:
            return savedColors(stage, batch, array, constant);
        case ColorGen::Sphere:
            return sphereLight(stage, batch, frame, array, kWhite);
        case ColorGen::SphereAndConstant:
            return sphereLight(stage, batch, frame, array, constant);
        case ColorGen::SphereAndEntityLight:
            return sphereLight(stage, batch, frame, array, batch.entityLight ? *batch.entityLight : kWhite);
        default:
            return;
    }
}

// Runs after generateColors, whose writers reset the array's alpha to 0. Alpha generators without
// a case of their own get the fade alone; constant alpha 0.5 with fade 0.5 gives 0.25, stored in
// an array as 64.
void generateAlpha(const ShaderStage& stage, int32_t stageIndex, int32_t mode, StageBatch& batch,
                   const StageFrame& frame) {
    if (mode != ColorArrayMode::RgbaArray && mode != ColorArrayMode::ConstantRgba) return;
    const float fade = batch.fade;
    float alpha = fade;
    switch (stage.alphaGen) {
        case AlphaGen::Constant:
            alpha = stage.constantAlpha * fade;
            break;
        case AlphaGen::Wave:
            alpha = waveValue(stage.alphaWave, frame.seconds, 0.0f) * fade;
            break;
        // The caller's alpha bytes are taken as they are, without the fade.
        case AlphaGen::CodeGenerated:
            if (mode == ColorArrayMode::RgbaArray && batch.colors && batch.codeColors)
                for (int32_t i = 0; i < batch.vertexCount; ++i)
                    batch.colors[size_t(i) * 4 + 3] = batch.codeColors[size_t(i) * 4 + 3];
            return;
        case AlphaGen::StageGenerated: {
            if (mode != ColorArrayMode::RgbaArray || !batch.colors) return;
            // Lists are indexed by the stage's place in the shader and hold one byte per vertex. A
            // stage without a list is drawn opaque, and the fade is not applied here.
            const uint8_t* list = stageIndex >= 0 && stageIndex < batch.stageAlphaCount && batch.stageAlphas
                                      ? batch.stageAlphas[stageIndex]
                                      : nullptr;
            for (int32_t i = 0; i < batch.vertexCount; ++i) batch.colors[size_t(i) * 4 + 3] = list ? list[i] : 255;
            return;
        }
        default:
            break;
    }
    if (mode == ColorArrayMode::ConstantRgba) {
        // Stored as an unclamped float, unlike the byte written to the array below.
        batch.constantColor[3] = alpha;
        return;
    }
    if (!batch.colors) return;
    const uint8_t byte = toByte(alpha);
    for (int32_t i = 0; i < batch.vertexCount; ++i) batch.colors[size_t(i) * 4 + 3] = byte;
}

// An index out of range returns a default StagePass and leaves the batch alone. The texture
// pointer refers into the shader's stage list, so the pass must not outlive that list.
StagePass evaluateStage(const Shader& shader, int32_t stageIndex, StageBatch& batch, const StageFrame& frame,
                        std::vector<float>& scratch) {
    StagePass pass;
    const std::vector<ShaderStage>& stages = stagesOf(shader);
    if (stageIndex < 0 || size_t(stageIndex) >= stages.size()) return pass;
    const ShaderStage& stage = stages[size_t(stageIndex)];
    pass.texCoords = stageTexCoords(stage, batch, frame, scratch);
    pass.mode = stageColorArrayMode(stage, batch, frame.betterLighting);
    pass.blend = stageBlending(stage, batch);
    generateColors(stage, pass.mode, batch, frame);
    generateAlpha(stage, stageIndex, pass.mode, batch, frame);
    // Passes the frame's own seconds instead of calling currentTexture, so animation frames follow
    // the same clock as the waves and scrolling.
    pass.texture = &stage.textureAt(shader.useShaderTime, batch.shaderTime, frame.seconds);
    return pass;
}
