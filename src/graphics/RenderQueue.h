#pragma once
// Queued draw items of one frame and the batch arrays every draw goes
// through. Surfaces are pooled per kind and reused from frame to frame; the
// queue is sorted once by a 32-bit key and drawn in runs of equal key and
// shader.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Matrix.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector.h"
#include "engine/core/WorldPosition.h"

class GraphicsSystem;
class Shader;
class Skin;
struct ModelOwner;

// Surface modes: what a pass writes.
namespace SurfaceMode {
enum Value : int32_t { Normal = 0, DepthOnly = 1, ColorOnly = 2, StencilMask = 3 };
}

// Sort key from the instance number (12 bits), the shader number (15 bits),
// the mode (2 bits), the group (3 bits) and the surface's alpha. Opaque
// surfaces order by group, shader, instance; translucent ones by group,
// instance, mode, shader (a group of 0 becomes 4).
uint32_t renderSortKey(int32_t instance, int32_t shaderNumber, int32_t mode, int32_t group, float alpha);

class RenderSurface {
public:
    virtual ~RenderSurface() = default;
    // Once when the surface opens a batch.
    virtual void begin(GraphicsSystem& graphics) { (void)graphics; }
    virtual bool isCulled(const GraphicsSystem& graphics) const { return (void)graphics, false; }
    // Appends the surface's geometry to the batch arrays.
    virtual void draw(GraphicsSystem& graphics, bool needNormals, const Shader& shader) = 0;
    // When the batch the surface closed is flushed.
    virtual void end(GraphicsSystem& graphics) { (void)graphics; }
    // The object that queued it, marked when it is culled; none here.
    virtual void* owner() const { return nullptr; }
    // The queue found it culled this frame.
    virtual void markCulled() {}

    // The caller's handle keeps the shader alive for the frame.
    Shader* shader = nullptr;
    uint32_t sortKey = 0;
    int32_t sortGroup = 0;
    uint8_t fullBright = 0;
    float alpha = 1.0f;
    int32_t mode = SurfaceMode::Normal;
};

class TileRenderSurface : public RenderSurface {
public:
    void draw(GraphicsSystem& graphics, bool needNormals, const Shader& shader) override;
    Vec3 corner1;
    Vec3 corner2;
    uint8_t useColor = 0;
    float color[3] = {1.0f, 1.0f, 1.0f};
    float colorAlpha = 1.0f;
};

// The ground blend of a tile: per corner (upper left, upper right, lower
// right, lower left; upper = higher y) one weight per layer of its shader.
struct TileBlendWeights {
    std::array<std::vector<uint8_t>, 4> corners;
};

class BlendedTileRenderSurface : public RenderSurface {
public:
    void draw(GraphicsSystem& graphics, bool needNormals, const Shader& shader) override;
    Vec3 corner1;
    Vec3 corner2;
    TileBlendWeights blend;
};

class ParticleRenderSurface : public RenderSurface {
public:
    void draw(GraphicsSystem& graphics, bool needNormals, const Shader& shader) override;
    Vec3 position;          // in the camera's area
    float rotation = 0.0f;  // degrees
    float width = 0.0f;
    float height = 0.0f;
    float color[3] = {1.0f, 1.0f, 1.0f};
    float colorAlpha = 1.0f;
    float shaderTime = 0.0f;
    uint8_t flat = 0;
};

class BeamRenderSurface : public RenderSurface {
public:
    void draw(GraphicsSystem& graphics, bool needNormals, const Shader& shader) override;
    Vec3 start;
    Vec3 end;
    int32_t segments = 1;
    float widths[3] = {1.0f, 1.0f, 1.0f};  // at the start, the middle and the end
    float jitterMin = 0.0f;
    float jitterMax = 0.0f;
    float color[3] = {1.0f, 1.0f, 1.0f};
    float colorAlpha = 1.0f;
    int32_t flags = 0;
};

struct SwipeSample {
    Vec3 base;
    Vec3 tip;
    float alpha = 1.0f;
};

class SwipeRenderSurface : public RenderSurface {
public:
    void draw(GraphicsSystem& graphics, bool needNormals, const Shader& shader) override;
    std::vector<SwipeSample> samples;
    float color[3] = {1.0f, 1.0f, 1.0f};
};

// What one queued model carries for its drawing: the model and its skin,
// the animation frame blended from the previous one, where it stands and how
// it is drawn.
struct ModelQueueItem {
    const void* owner = nullptr;  // the entity that queued it, or none
    int32_t model = -1;           // the model's resource slot; the caller's handle keeps it
    const Skin* skin = nullptr;   // none: the model's own skin
    int32_t animation = -1;
    float animationTime = 0.0f;  // in frames
    // Blended from at the first frame when there is an owner; an owner
    // record given to queueModel replaces both.
    int32_t previousAnimation = -1;
    float previousAnimationTime = 0.0f;
    WorldPosition3 position;
    // Its rows are the model's axes (forward, left, up) in the world.
    Matrix3 rotation = identityRotation();
    float scale = 1.0f;
    bool fullBright = false;
    bool singlePass = false;
    float alpha = 1.0f;
    // Bit i set: mesh piece i drawn. Pieces at or beyond the mask's length are
    // always drawn.
    uint32_t partMask = ~0u;
    int32_t partMaskLength = 32;
    int32_t overrideShader = -1;  // a shader slot drawn instead of the skin's (outlines, overlays)
    bool projectedShadow = false;
    WorldPosition3 lightPosition;  // casts the projected shadow
    // Hung on a point (bone or tag) of another instance queued this frame:
    // the drawing places it at that point of the instance's pose (position
    // and rotation above are then the instance's). -1: stands on its own.
    int32_t attachInstance = -1;
    int32_t attachPoint = -1;

    static Matrix3 identityRotation() {
        Matrix3 m;
        m.m[0] = m.m[4] = m.m[8] = 1.0f;
        return m;
    }
};

// One bone of an instance's pose in model space.
struct ModelBonePose {
    Vec3 position;
    Quaternion rotation;
    Matrix3 matrix;  // of the rotation; a bone-space offset o lands at matrix^T o + position
};

// One mesh piece of a queued model in one pass. The skinned draw appends the
// piece's vertices in model space; begin loads the model's matrix.
class ModelRenderSurface : public RenderSurface {
public:
    void begin(GraphicsSystem& graphics) override;
    bool isCulled(const GraphicsSystem& graphics) const override;
    void draw(GraphicsSystem& graphics, bool needNormals, const Shader& shader) override;
    void end(GraphicsSystem& graphics) override;
    void* owner() const override { return modelOwner ? static_cast<void*>(modelOwner) : const_cast<void*>(item.owner); }
    void markCulled() override;
    bool hasOwner() const { return modelOwner || item.owner; }

    ModelQueueItem item;
    ModelOwner* modelOwner = nullptr;
    uint8_t shadowPass = 0;
    int32_t part = 0;
    int32_t instance = -1;
};

// One model queued this frame: its first surface and, once computed, where
// its pose starts in the pose pool.
struct ModelInstance {
    ModelRenderSurface* first = nullptr;
    int32_t firstPose = -1;
    int32_t boneCount = 0;
    bool poseTried = false;
};

// Surfaces of one kind, reused: the used count returns to 0 each frame and
// entries are only ever added.
template <typename T>
struct SurfacePool {
    T* take() {
        if (used == entries.size()) entries.push_back(std::make_unique<T>());
        return entries[used++].get();
    }
    std::vector<std::unique_ptr<T>> entries;
    size_t used = 0;
};

// The arrays of the batch being built; emptied when a batch begins, never
// shrunk.
struct ShaderBatchArrays {
    static constexpr int32_t kMaxStages = 9;
    std::vector<uint32_t> indices;
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> texCoords;
    std::vector<uint8_t> colors;
    std::vector<float> savedColors;
    std::vector<uint8_t> codeColors;
    std::vector<uint8_t> stageAlphas[kMaxStages];
    // The modified coordinates of a stage with UV modifiers.
    std::vector<float> scratch;

    Shader* shader = nullptr;
    RenderSurface* flushing = nullptr;
    Vec3 modelOrigin;
    Matrix3 modelRotation;
    bool hasRotation = false;
    const void* owningEntity = nullptr;
    // The owner record of the model being drawn: its selection and its light.
    ModelOwner* modelOwner = nullptr;
    float shaderTime = 0.0f;

    int32_t vertexCount() const { return int32_t(positions.size() / 3); }
    // Appends one vertex; colour bytes r, g, b, a.
    void addVertex(float x, float y, float z, float u, float v, const uint8_t rgba[4]) {
        positions.insert(positions.end(), {x, y, z});
        texCoords.insert(texCoords.end(), {u, v});
        codeColors.insert(codeColors.end(), {rgba[0], rgba[1], rgba[2], rgba[3]});
    }
    // Two triangles over the last four vertices: (0, 2, 1) and (0, 3, 2).
    void addQuadIndices(uint32_t first) {
        indices.insert(indices.end(), {first, first + 2, first + 1, first, first + 3, first + 2});
    }
};

struct RenderQueueState {
    // Key and position in surfaces, packed for one sort of plain numbers.
    std::vector<uint64_t> order;
    std::vector<RenderSurface*> surfaces;
    SurfacePool<TileRenderSurface> tiles;
    SurfacePool<BlendedTileRenderSurface> blendedTiles;
    SurfacePool<ParticleRenderSurface> particles;
    SurfacePool<BeamRenderSurface> beams;
    SurfacePool<SwipeRenderSurface> swipes;
    SurfacePool<ModelRenderSurface> models;
    // Model instances queued this frame: the first modelInstances entries
    // of instances are this frame's; the list and the pose pool only grow.
    int32_t modelInstances = 0;
    std::vector<ModelInstance> instances;
    std::vector<ModelBonePose> poses;
    size_t posesUsed = 0;
    // Scratch of the pose work: the frame blended from, the bones composed.
    std::vector<ModelBonePose> previousPose;
    std::vector<uint8_t> boneDone;
    std::vector<int32_t> boneStack;
    // The level of detail's kept-vertex map of the mesh piece being drawn.
    std::vector<int32_t> keptVertex;
    // Poses computed since start (a translucent model's two passes share one).
    int64_t posesComputed = 0;
    // (model, animation) pairs whose bone counts were reported to differ.
    std::vector<std::pair<std::string, std::string>> reportedMismatches;
};

// A colour and alpha as the four bytes of a vertex.
void colorBytes(const float rgb[3], float alpha, uint8_t out[4]);
