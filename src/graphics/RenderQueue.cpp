// The render queue, the shader batches and the flush: the one road by which
// surfaces and interface quads reach OpenGL.
#include "graphics/RenderQueue.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ColorSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/TimerSystem.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "graphics/GlApi.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/ModelOwner.h"
#include "graphics/lighting/LightingSystem.h"
#include "graphics/shaders/ShaderStage.h"
#include "graphics/shaders/StageEvaluation.h"
#include "graphics/shaders/WeatherView.h"

namespace {
// The largest value the key's 12-bit instance field can hold. Surfaces filled by fillBase all
// share it, so tiles or particles with one shader get equal keys and can go into one batch.
constexpr int32_t kWorldInstance = 4095;

// Rounds to the nearest byte: 0.5 gives floor(128.0) = 128. The clamp comes before the cast
// because converting an out-of-range float to uint8_t is undefined; 1.2 gives 306 and ends as 255.
uint8_t toByte(float value) {
    const float scaled = std::floor(value * 255.0f + 0.5f);
    return uint8_t(std::clamp(scaled, 0.0f, 255.0f));
}

// The shader behind a handle when it is loaded; never waits for the loader.
Shader* loadedShader(const ResourceHandle& handle) {
    // Null covers an unset handle, no resource system, a slot not loaded yet and a resource that
    // is not a Shader. The queue functions then drop the surface for this frame.
    if (!handle.isSet() || !gResourceSystem || !gResourceSystem->isSlotLoaded(handle.index)) return nullptr;
    return dynamic_cast<Shader*>(gResourceSystem->getResourceIfPresent(handle.index));
}

Vec3 normalized(Vec3 v) {
    vec3Normalize(v);
    return v;
}
}  // namespace

// Packs the draw order into 32 bits, the most important field on top. Opaque surfaces sort by
// group, then shader, then instance, which keeps shader changes few: group 1, shader 5, instance
// 4095 gives 0x20005FFF. Others sort by group, instance, mode, then shader, so the parts of one
// fading instance stay together. The masks cut off larger numbers, so different shaders can end up
// with equal keys.
uint32_t renderSortKey(int32_t instance, int32_t shaderNumber, int32_t mode, int32_t group, float alpha) {
    const uint32_t a = uint32_t(instance) & 0xFFFu;
    const uint32_t c = uint32_t(shaderNumber) & 0x7FFFu;
    if (alpha == 1.0f) return (uint32_t(group) & 7u) << 29 | c << 12 | a;
    // A fading surface whose shader is in group 0 moves to group 4, so it is drawn after the
    // opaque surfaces of groups 0 to 3.
    if (group == 0) group = 4;
    return (uint32_t(group) & 7u) << 29 | a << 17 | (uint32_t(mode) & 3u) << 15 | c;
}

void colorBytes(const float rgb[3], float alpha, uint8_t out[4]) {
    out[0] = toByte(rgb[0]);
    out[1] = toByte(rgb[1]);
    out[2] = toByte(rgb[2]);
    out[3] = toByte(alpha);
}

// ---- Surfaces ----

namespace {
// The ground quad of two corners: (x1, y2, z2), (x2, y2, z2), (x2, y1, z1),
// (x1, y1, z1), texture (0, 1), (1, 1), (1, 0), (0, 0).
uint32_t appendGroundQuad(ShaderBatchArrays& batch, const Vec3& c1, const Vec3& c2, bool needNormals,
                          const uint8_t rgba[4]) {
    // Taken before the vertices are added: it is the base for the quad's indices and for the
    // padding of the per-vertex lists.
    const uint32_t first = uint32_t(batch.vertexCount());
    batch.addVertex(c1.x, c2.y, c2.z, 0.0f, 1.0f, rgba);
    batch.addVertex(c2.x, c2.y, c2.z, 1.0f, 1.0f, rgba);
    batch.addVertex(c2.x, c1.y, c1.z, 1.0f, 0.0f, rgba);
    batch.addVertex(c1.x, c1.y, c1.z, 0.0f, 0.0f, rgba);
    if (needNormals) {
        // Zero normals fill in for earlier vertices of the batch that brought none, so that normal
        // i still belongs to vertex i.
        batch.normals.resize(size_t(first) * 3, 0.0f);
        for (int i = 0; i < 4; ++i) batch.normals.insert(batch.normals.end(), {0.0f, 0.0f, 1.0f});
    }
    batch.addQuadIndices(first);
    return first;
}

// Call it right after the addVertex it belongs to: the newest vertex is vertexCount() - 1. With 5
// vertices the list is brought to 12 floats and the new normal takes places 12 to 14.
void appendNormal(ShaderBatchArrays& batch, const Vec3& n) {
    batch.normals.resize(size_t(batch.vertexCount() - 1) * 3, 0.0f);
    batch.normals.insert(batch.normals.end(), {n.x, n.y, n.z});
}
}  // namespace

// The tile's transparency travels in the vertex colour. Without useColor both the colour and
// colorAlpha are ignored and the vertices are opaque white.
void TileRenderSurface::draw(GraphicsSystem& graphics, bool needNormals, const Shader&) {
    uint8_t rgba[4] = {255, 255, 255, 255};
    if (useColor) colorBytes(color, colorAlpha, rgba);
    appendGroundQuad(graphics.batch(), corner1, corner2, needNormals, rgba);
}

// Adds a white quad and, beside it, one opacity per vertex for each shader stage. The blend
// corners must be in the vertex order of appendGroundQuad, starting at (x1, y2), as the opacities
// are matched to vertices by position alone.
void BlendedTileRenderSurface::draw(GraphicsSystem& graphics, bool needNormals, const Shader& shader) {
    ShaderBatchArrays& batch = graphics.batch();
    const uint8_t white[4] = {255, 255, 255, 255};
    const uint32_t first = appendGroundQuad(batch, corner1, corner2, needNormals, white);
    const size_t stages = std::min(stagesOf(shader).size(), size_t(ShaderBatchArrays::kMaxStages));
    for (size_t stage = 0; stage < stages; ++stage) {
        std::vector<uint8_t>& alphas = batch.stageAlphas[stage];
        // Vertices already in the batch count as fully opaque for this stage. Without the padding
        // the four new values would land on an earlier tile's corners.
        alphas.resize(first, 255);
        // A corner with fewer weights than the shader has stages gets opacity 0 for the rest.
        for (const std::vector<uint8_t>& corner : blend.corners)
            alphas.push_back(stage < corner.size() ? corner[stage] : 0);
    }
}

void ParticleRenderSurface::draw(GraphicsSystem& graphics, bool needNormals, const Shader&) {
    ShaderBatchArrays& batch = graphics.batch();
    // A batch holds one shader time. drawRenderQueue therefore starts a new batch for each surface
    // whose shader uses it; otherwise the last particle's time would apply to them all.
    batch.shaderTime = shaderTime;
    Vec3 left, up, forward;
    // A flat particle takes its axes from its own angles, so it keeps its place in the world as
    // the camera turns. Any other is built on the camera's axes and always faces the view.
    if (flat) {
        Matrix3 m;
        mat3FromAngles(m, rotation, -90.0f, 0.0f);
        forward = {m.m[0], m.m[1], m.m[2]};
        left = {m.m[3], m.m[4], m.m[5]};
        up = {m.m[6], m.m[7], m.m[8]};
    } else {
        const float* r = graphics.viewRotation.m;
        forward = {r[0], r[1], r[2]};
        const Vec3 viewLeft{r[3], r[4], r[5]}, viewUp{r[6], r[7], r[8]};
        // The rotation is in degrees and turns the quad within the view plane. At 90, c is 0 and s
        // is 1, so left becomes the view's up and up becomes the view's right.
        const float angle = rotation * 3.14159265f / 180.0f;
        const float c = std::cos(angle), s = std::sin(angle);
        left = viewLeft * c + viewUp * s;
        up = viewUp * c - viewLeft * s;
    }
    const Vec3 w = left * (width * 0.5f), h = up * (height * 0.5f);
    uint8_t rgba[4];
    colorBytes(color, colorAlpha, rgba);
    const uint32_t first = uint32_t(batch.vertexCount());
    // Upper left, upper right, lower right, lower left, matching the uv rows below: v is 1 at the
    // top edge.
    const Vec3 corners[4] = {position + w + h, position - w + h, position - w - h, position + w - h};
    const float uv[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    for (int i = 0; i < 4; ++i) {
        batch.addVertex(corners[i].x, corners[i].y, corners[i].z, uv[i][0], uv[i][1], rgba);
        // The normal points back towards the viewer, against the forward axis.
        if (needNormals) appendNormal(batch, forward * -1.0f);
    }
    batch.addQuadIndices(first);
}

// Builds a ribbon of n segments from n + 1 joints, with two vertices at each joint, turned to face
// the eye. Three segments give 8 vertices and 18 indices.
void BeamRenderSurface::draw(GraphicsSystem& graphics, bool needNormals, const Shader&) {
    ShaderBatchArrays& batch = graphics.batch();
    // At least one segment, since t divides by n.
    const int32_t n = std::max(segments, 1);
    const Vec3 eyePoint = graphics.toCameraArea(graphics.eye);
    uint8_t rgba[4];
    colorBytes(color, colorAlpha, rgba);
    const uint32_t first = uint32_t(batch.vertexCount());
    Vec3 previous = start;
    // The joints come from the beam's seed: one shape until the seed changes,
    // and no shared stream moves while drawing.
    uint32_t state = uint32_t(flags);
    // Steps the local state and maps 15 of its bits to a fraction from 0 to just below 1. With low
    // -1 and high 1, the bits 16384 give 0. The order and number of calls decide the beam's shape,
    // so an added call would change every later joint.
    auto draw = [&state](float low, float high) {
        state = RandomSystem::stepValue(state);
        return low + (high - low) * (float((state >> 16) & 0x7FFFu) / 32768.0f);
    };
    for (int32_t j = 0; j <= n; ++j) {
        const float t = float(j) / float(n);
        Vec3 point = start + (end - start) * t;
        // The first and last joints are never moved, so the beam stays fixed to its two ends. A
        // jitterMax of 0 or less gives a straight beam.
        if (j > 0 && j < n && jitterMax > 0.0f) {
            // Braces evaluate their values from left to right, so x, y and z always take the same
            // steps of the seed. The distance takes a fourth step, only if the direction has a
            // length.
            Vec3 direction{draw(-1.0f, 1.0f), draw(-1.0f, 1.0f), draw(-1.0f, 1.0f)};
            if (vec3Normalize(direction) > 0.0f) point = point + direction * draw(jitterMin, jitterMax);
        }
        // The segment this joint starts (the last joint: the one it ends).
        const float tNext = float(std::min(j + 1, n)) / float(n);
        // This aims at the next joint's place before jitter, because its moved place isn't known
        // yet. The last joint has no next one and uses the direction from the joint before it.
        const Vec3 along = j < n ? (start + (end - start) * tNext) - point : point - previous;
        // Perpendicular to both the beam and the line to the eye, which turns the ribbon's broad
        // side to the viewer.
        const Vec3 side = normalized(vec3Cross(normalized(along), normalized(eyePoint - point)));
        // The width runs from the first value to the second over the first half, then on to the
        // third. Widths 2, 6, 4 give 4 at t = 0.25 and 5 at t = 0.75.
        const float width = t <= 0.5f ? widths[0] + (widths[1] - widths[0]) * (t * 2.0f)
                                      : widths[1] + (widths[2] - widths[1]) * ((t - 0.5f) * 2.0f);
        const Vec3 a = point + side * (width * 0.5f), b = point - side * (width * 0.5f);
        batch.addVertex(a.x, a.y, a.z, t, 1.0f, rgba);
        if (needNormals) appendNormal(batch, normalized(eyePoint - point));
        batch.addVertex(b.x, b.y, b.z, t, 0.0f, rgba);
        if (needNormals) appendNormal(batch, normalized(eyePoint - point));
        previous = point;
    }
    for (int32_t j = 0; j < n; ++j) {
        const uint32_t v = first + uint32_t(j) * 2;
        // Two triangles join this joint's pair (v, v + 1) to the next joint's pair (v + 2, v + 3).
        // Their order sets the winding, which face culling depends on.
        batch.indices.insert(batch.indices.end(), {v, v + 3, v + 1, v, v + 2, v + 3});
    }
}

void SwipeRenderSurface::draw(GraphicsSystem& graphics, bool needNormals, const Shader&) {
    // One sample spans no area, and it would make the divisor of u zero.
    if (samples.size() < 2) return;
    ShaderBatchArrays& batch = graphics.batch();
    const uint32_t first = uint32_t(batch.vertexCount());
    const float last = float(samples.size() - 1);
    for (size_t i = 0; i < samples.size(); ++i) {
        const SwipeSample& sample = samples[i];
        uint8_t rgba[4];
        colorBytes(color, sample.alpha, rgba);
        // The texture is spread by sample number and not by distance: five samples get 0, 0.25,
        // 0.5, 0.75 and 1. Opacity comes from the sample itself, so it can change along the trail.
        const float u = float(i) / last;
        batch.addVertex(sample.base.x, sample.base.y, sample.base.z, u, 0.0f, rgba);
        if (needNormals) appendNormal(batch, {0.0f, 0.0f, 1.0f});
        batch.addVertex(sample.tip.x, sample.tip.y, sample.tip.z, u, 1.0f, rgba);
        if (needNormals) appendNormal(batch, {0.0f, 0.0f, 1.0f});
    }
    for (size_t i = 0; i + 1 < samples.size(); ++i) {
        const uint32_t v = first + uint32_t(i) * 2;
        batch.indices.insert(batch.indices.end(), {v, v + 3, v + 1, v, v + 2, v + 3});
    }
}

// ---- Queueing ----

void GraphicsSystem::clearRenderQueue() {
    // The pool entries are not destroyed here, just counted as free. The surface list points into
    // the pools, so it has to be emptied together with the counts.
    queue_.tiles.used = 0;
    queue_.blendedTiles.used = 0;
    queue_.particles.used = 0;
    queue_.beams.used = 0;
    queue_.swipes.used = 0;
    queue_.models.used = 0;
    queue_.modelInstances = 0;
    queue_.posesUsed = 0;
    queue_.surfaces.clear();
}

namespace {
// The shader must not be null. The sort key is worked out here from the alpha and Normal mode, so
// code that changes either one afterwards must compute the key again.
void fillBase(RenderSurface& surface, Shader* shader, bool fullBright, float alpha) {
    surface.shader = shader;
    surface.fullBright = fullBright ? 1 : 0;
    surface.alpha = alpha;
    surface.mode = SurfaceMode::Normal;
    surface.sortGroup = shader->sortType;
    surface.sortKey = renderSortKey(kWorldInstance, shader->index, SurfaceMode::Normal, shader->sortType, alpha);
}
}  // namespace

void GraphicsSystem::queueTile(const Vec3& corner1, const Vec3& corner2, bool fullBright, bool useColor,
                               const float color[3], float alpha, const ResourceHandle& shader) {
    if (Shader* loaded = loadedShader(shader)) queueTile(corner1, corner2, fullBright, useColor, color, alpha, loaded);
}

void GraphicsSystem::queueTile(const Vec3& corner1, const Vec3& corner2, bool fullBright, bool useColor,
                               const float color[3], float alpha, Shader* shader) {
    // Tested before an entry is taken, so a culled tile uses no place in the pool or the surface
    // list.
    if (!shader || isTileCulled(corner1, corner2)) return;
    TileRenderSurface* tile = queue_.tiles.take();
    // The tile's colour carries its alpha; the surface itself stays opaque.
    fillBase(*tile, shader, fullBright, 1.0f);
    tile->corner1 = corner1;
    tile->corner2 = corner2;
    tile->useColor = useColor ? 1 : 0;
    std::copy(color, color + 3, tile->color);
    tile->colorAlpha = alpha;
    queue_.surfaces.push_back(tile);
}

void GraphicsSystem::queueBlendedTile(const Vec3& corner1, const Vec3& corner2, const TileBlendWeights& blend,
                                      bool fullBright, const ResourceHandle& shader) {
    if (Shader* loaded = loadedShader(shader)) queueBlendedTile(corner1, corner2, blend, fullBright, loaded);
}

void GraphicsSystem::queueBlendedTile(const Vec3& corner1, const Vec3& corner2, const TileBlendWeights& blend,
                                      bool fullBright, Shader* shader) {
    // Passes pointers to the weights, so they are copied just once, into the pooled tile.
    const std::vector<uint8_t>* corners[4] = {&blend.corners[0], &blend.corners[1], &blend.corners[2],
                                              &blend.corners[3]};
    queueBlendedTile(corner1, corner2, corners, fullBright, shader);
}

void GraphicsSystem::queueBlendedTile(const Vec3& corner1, const Vec3& corner2,
                                      const std::vector<uint8_t>* const corners[4], bool fullBright, Shader* shader) {
    if (!shader || isTileCulled(corner1, corner2)) return;
    BlendedTileRenderSurface* tile = queue_.blendedTiles.take();
    fillBase(*tile, shader, fullBright, 1.0f);
    tile->corner1 = corner1;
    tile->corner2 = corner2;
    for (size_t i = 0; i < 4; ++i) {
        // The tile may have been used in an earlier frame. A null corner is cleared so that old
        // weights don't show; drawing then reads it as 0 in each stage.
        if (corners[i])
            tile->blend.corners[i].assign(corners[i]->begin(), corners[i]->end());
        else
            tile->blend.corners[i].clear();
    }
    queue_.surfaces.push_back(tile);
}

void GraphicsSystem::queueParticle(const WorldPosition3& position, float rotation, float width, float height,
                                   const float color[3], float alpha, float shaderTime, bool flat,
                                   const ResourceHandle& shader) {
    if (Shader* loaded = loadedShader(shader))
        queueParticle(toCameraArea(position), rotation, width, height, color, alpha, shaderTime, flat, loaded);
}

void GraphicsSystem::queueParticle(const Vec3& position, float rotation, float width, float height,
                                   const float color[3], float alpha, float shaderTime, bool flat, Shader* shader) {
    if (!shader) return;
    ParticleRenderSurface* particle = queue_.particles.take();
    // The particle's opacity goes into its vertex colours. The surface alpha stays 1, so the key
    // has the opaque layout and the shader's sort group alone decides where a see-through particle
    // comes in the order.
    fillBase(*particle, shader, false, 1.0f);
    particle->position = position;
    particle->rotation = rotation;
    particle->width = width;
    particle->height = height;
    std::copy(color, color + 3, particle->color);
    particle->colorAlpha = alpha;
    particle->shaderTime = shaderTime;
    particle->flat = flat ? 1 : 0;
    queue_.surfaces.push_back(particle);
}

void GraphicsSystem::queueBeam(const WorldPosition3& start, const WorldPosition3& end, int32_t segments,
                               const float widths[3], float jitterMin, float jitterMax, const float color[3],
                               float alpha, int32_t flags, const ResourceHandle& shader) {
    Shader* loaded = loadedShader(shader);
    if (!loaded) return;
    BeamRenderSurface* beam = queue_.beams.take();
    fillBase(*beam, loaded, false, 1.0f);
    // Each end is converted on its own, so a beam may start and end on different levels.
    beam->start = toCameraArea(start);
    beam->end = toCameraArea(end);
    beam->segments = std::max(segments, 1);
    std::copy(widths, widths + 3, beam->widths);
    beam->jitterMin = jitterMin;
    beam->jitterMax = jitterMax;
    std::copy(color, color + 3, beam->color);
    beam->colorAlpha = alpha;
    // BeamRenderSurface::draw starts its random steps from this value. Passing the same one each
    // frame keeps the beam's shape; a new one makes it jump.
    beam->flags = flags;
    queue_.surfaces.push_back(beam);
}

void GraphicsSystem::queueSwipe(const std::vector<SwipeSample>& samples, const float color[3],
                                const ResourceHandle& shader) {
    Shader* loaded = loadedShader(shader);
    if (!loaded) return;
    SwipeRenderSurface* swipe = queue_.swipes.take();
    fillBase(*swipe, loaded, false, 1.0f);
    // The samples are copied, so the caller may change its list before the queue is drawn. Unlike
    // a beam's ends, they are not converted to the camera's area here.
    swipe->samples.assign(samples.begin(), samples.end());
    std::copy(color, color + 3, swipe->color);
    queue_.surfaces.push_back(swipe);
}

void GraphicsSystem::queueGroundQuad(const WorldPosition3& position, const ResourceHandle& shader, float size,
                                     const float color[3], float alpha) {
    const Vec3 centre = toCameraArea(position);
    const float half = size * 0.5f;
    // Raised by one unit above the position, so it doesn't share the ground's depth. A size of 64
    // at x = 100 covers 68 to 132. It goes through queueTile and can be culled like a tile.
    queueTile(Vec3{centre.x - half, centre.y - half, centre.z + 1.0f},
              Vec3{centre.x + half, centre.y + half, centre.z + 1.0f}, false, true, color, alpha, shader);
}

// ---- Drawing ----

void GraphicsSystem::drawRenderQueue() {
    std::vector<uint64_t>& order = queue_.order;
    order.clear();
    // The key fills the high 32 bits and the queue index the low 32. A plain integer sort then
    // orders by key, and surfaces with equal keys stay in the order they were queued.
    for (size_t i = 0; i < queue_.surfaces.size(); ++i)
        order.push_back(uint64_t(queue_.surfaces[i]->sortKey) << 32 | uint64_t(i));
    std::sort(order.begin(), order.end());
    const bool betterLighting = r_betterLighting.boolValue();
    const bool normalsShown = showNormals.boolValue();
    RenderSurface* previous = nullptr;
    for (const uint64_t entry : order) {
        RenderSurface* surface = queue_.surfaces[size_t(entry & 0xFFFFFFFFu)];
        Shader* shader = surface->shader;
        // A model drawn through its skin's shaders has none of its own yet.
        if (!shader) continue;
        // A surface's begin runs only for the first one of a batch. It comes after
        // beginShaderBatch, which would otherwise wipe any origin, rotation or owner it sets.
        if (!previous) {
            beginShaderBatch(shader);
            surface->begin(*this);
        } else if (previous->sortKey != surface->sortKey || previous->shader != shader || shader->useShaderTime) {
            // The flush gets the last surface of the finished batch, whose mode, alpha,
            // full-bright flag and end stand for all of it. The shader pointer is compared as well
            // as the key because the key holds only 15 bits of the shader number.
            flushShaderBatch(previous);
            beginShaderBatch(shader);
            surface->begin(*this);
        }
        // Normals are built if the shader moves vertices along them, if better lighting needs
        // them, or if the debug lines show them; otherwise that work is saved.
        const bool needNormals =
            shader->deformsVertices || (shader->needsNormals && betterLighting) ? true : normalsShown;
        if (surface->isCulled(*this))
            surface->markCulled();
        else
            surface->draw(*this, needNormals, *shader);
        // A culled surface counts as previous too, so its begin is still matched by an end. If the
        // whole batch was culled, the flush finds no indices and draws nothing.
        previous = surface;
    }
    // The loop flushes a batch only when the next one starts, so the last one is still waiting
    // here.
    if (previous) flushShaderBatch(previous);
}

// Empties the shared arrays for a new batch, dropping whatever was not flushed. It must run before
// vertices are added, for interface quads as well.
void GraphicsSystem::beginShaderBatch(Shader* shader) {
    ShaderBatchArrays& b = batch_;
    b.shader = shader;
    b.modelOrigin = Vec3{};
    b.hasRotation = false;
    b.indices.clear();
    b.positions.clear();
    b.normals.clear();
    b.texCoords.clear();
    b.colors.clear();
    b.savedColors.clear();
    b.codeColors.clear();
    const size_t stages = shader ? std::min(stagesOf(*shader).size(), size_t(ShaderBatchArrays::kMaxStages)) : 0;
    // Lists beyond this shader's stages may keep old values; the flush reads no further than the
    // same stage count.
    for (size_t i = 0; i < stages; ++i) b.stageAlphas[i].clear();
    // Reset so that the next batch isn't lit or highlighted as the last model was.
    b.owningEntity = nullptr;
    b.modelOwner = nullptr;
    b.shaderTime = 0.0f;
}

// While this is null, the flush leaves the weather values of StageFrame at their defaults.
void (*WeatherView::source)(float& windX, float& windY, float& value, float& multiplier) = nullptr;

// Draws the collected batch, one pass per shader stage: it prepares the frame's values, deforms
// the vertices, sets the state shared by the passes, then evaluates and draws the stages in turn.
// The surface may be null, as for interface quads; mode is then Normal and fade 1.
void GraphicsSystem::flushShaderBatch(RenderSurface* surface, bool fullBright) {
    ShaderBatchArrays& b = batch_;
    Shader* shader = b.shader;
    if (b.indices.empty() || !shader) {
        // Nothing to draw, but end still has to run to match the surface's begin.
        if (surface) surface->end(*this);
        return;
    }
    b.flushing = surface;
    const int32_t vertices = b.vertexCount();
    const int32_t mode = surface ? surface->mode : SurfaceMode::Normal;
    const std::vector<ShaderStage>& stages = stagesOf(*shader);
    const int32_t stageCount = int32_t(std::min(stages.size(), size_t(ShaderBatchArrays::kMaxStages)));

    StageFrame frame;
    if (gTimerSystem) {
        frame.seconds = gTimerSystem->runClock.seconds;
        frame.milliseconds = gTimerSystem->currentTimeMs();
    }
    frame.betterLighting = r_betterLighting.boolValue();
    frame.detailModelMovement = r_detailModelMovement.boolValue();
    frame.fullBright = fullBright || (surface && surface->fullBright);
    frame.lighting = gLightingSystem;
    if (WeatherView::source) WeatherView::source(frame.windX, frame.windY, frame.weatherValue, frame.weatherMultiplier);

    // The arrays get their full size before stageBatch takes raw pointers to them. Growing one
    // later in the flush could move its memory and leave the pointer dangling.
    b.colors.resize(size_t(vertices) * 4);
    b.savedColors.resize(size_t(vertices) * 3);
    // Vertices without a code colour get 255 in all four bytes, opaque white.
    if (b.codeColors.size() < size_t(vertices) * 4) b.codeColors.resize(size_t(vertices) * 4, 255);
    const uint8_t* alphaLists[ShaderBatchArrays::kMaxStages] = {};
    // A list that doesn't reach the last vertex stays null, so no stage reads past its end.
    for (int32_t i = 0; i < stageCount; ++i)
        if (b.stageAlphas[i].size() >= size_t(vertices)) alphaLists[i] = b.stageAlphas[i].data();
    StageBatch stageBatch;
    stageBatch.vertexCount = vertices;
    stageBatch.positions = b.positions.data();
    // Normals are passed on only if there is one for each vertex; a partial list counts as none.
    stageBatch.normals = b.normals.size() >= b.positions.size() ? b.normals.data() : nullptr;
    stageBatch.texCoords = b.texCoords.data();
    stageBatch.codeColors = b.codeColors.data();
    stageBatch.stageAlphas = alphaLists;
    stageBatch.stageAlphaCount = stageCount;
    stageBatch.origin = b.modelOrigin;
    stageBatch.rotation = b.hasRotation ? &b.modelRotation : nullptr;
    stageBatch.fade = surface ? surface->alpha : 1.0f;
    stageBatch.fullBright = frame.fullBright;
    stageBatch.shaderTime = b.shaderTime;
    stageBatch.colors = b.colors.data();
    stageBatch.savedColors = b.savedColors.data();
    // An owned model: its selection pulse, and the light around it worked
    // out once a frame and kept by the owner.
    Vec3 entityLight;
    if (ModelOwner* owner = b.modelOwner) {
        stageBatch.selected = owner->selected && !owner->secret;
        if (gLightingSystem) {
            const WorldPosition where{owner->position.level, owner->position.x, owner->position.y, true};
            // The + 1 keeps frame 0 apart from the initial 0: its stamp is 1. A model drawn in
            // several batches works the six colours out in the first and reuses them in the
            // others.
            if (owner->lightSphereFrame != frameCounter + 1) {
                LightSphere sphere;
                const Vec3 ahead = directionToVec3(owner->facing);
                const Vec2 facing{ahead.x, ahead.y};
                gLightingSystem->computeLightSphere(where, facing, sphere);
                std::copy(sphere.colors, sphere.colors + 6, owner->lightSphere);
                owner->lightSphereFrame = frameCounter + 1;
            }
            entityLight = gLightingSystem->lightAtPosition(where);
            // Points to the local declared outside this block, so it stays valid through all the
            // stages below.
            stageBatch.entityLight = &entityLight;
            stageBatch.lightSphere = owner->lightSphere;
        }
    }

    // Must come before the positions are handed to OpenGL and locked, since locked data may not
    // change. All the stages then draw the same shape.
    deformVertices(*shader, stageBatch, frame);

    GlStateCache& cache = *stateCache;
    // A stencil mask marks both sides of the model, whatever culling its shader asks for.
    if (mode == SurfaceMode::StencilMask) {
        cache.setCull(false);
    } else {
        cache.setCull(shader->culling);
        if (shader->culling) cache.setCullFace(GLenum(shader->culledFace));
    }
    cache.setDepthFunc(GLenum(shader->depthFunc));
    cache.setDepthTest(shader->depthTest);
    // ColorOnly leaves depth alone, DepthOnly leaves colour alone, and StencilMask writes neither.
    // The other modes follow the shader.
    cache.setDepthWrite(mode == SurfaceMode::ColorOnly || mode == SurfaceMode::StencilMask ? false
                                                                                           : shader->depthWrite);
    cache.setColorWrite(mode == SurfaceMode::DepthOnly || mode == SurfaceMode::StencilMask ? false
                                                                                           : shader->colorWrite);
    if (mode == SurfaceMode::StencilMask) {
        // The mask writes 4 into the stencil wherever a fragment passes the depth test, and leaves
        // the old value where it fails.
        cache.setStencilTest(true);
        cache.setStencilFunc(GL_ALWAYS, 4);
        cache.setStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    } else {
        cache.setStencilTest(shader->stencilTest);
        cache.setStencilFunc(GLenum(shader->stencilFunc), shader->stencilRef);
        if (shader->stencilTest)
            cache.setStencilOp(GLenum(shader->stencilFail), GLenum(shader->stencilDepthFail),
                               GLenum(shader->stencilPass));
    }

    gl.enableClientState(GL_VERTEX_ARRAY);
    gl.vertexPointer(3, GL_FLOAT, 0, b.positions.data());
    const bool locked = extensions.lockArrays && extensions.unlockArrays;
    // Locked while the position array is the only one enabled here. Texture coordinates and
    // colours change from stage to stage and must stay outside the lock.
    if (locked) extensions.lockArrays(0, vertices);
    gl.enableClientState(GL_TEXTURE_COORD_ARRAY);
    bool colorArray = false;
    const GLsizei indexCount = GLsizei(b.indices.size());
    int32_t passesDrawn = 0;
    for (int32_t i = 0; i < stageCount; ++i) {
        const ShaderStage& stage = stages[size_t(i)];
        // The passes share b.colors, so a stage has to be drawn before the next one is evaluated.
        const StagePass pass = evaluateStage(*shader, i, stageBatch, frame, b.scratch);
        // A layer blended over the ones below with zero opacity at every
        // vertex changes no pixel; a ground tile lists its own ground again as
        // such a layer, and drawing it would double the ground's fill.
        if (i > 0 && stage.alphaGen == AlphaGen::StageGenerated && pass.mode == ColorArrayMode::RgbaArray &&
            pass.blend.on && pass.blend.source == GlValue::SrcAlpha && pass.blend.dest == GlValue::OneMinusSrcAlpha &&
            alphaLists[i] && std::all_of(alphaLists[i], alphaLists[i] + vertices, [](uint8_t a) { return a == 0; }))
            continue;
        ++passesDrawn;
        gl.texCoordPointer(2, GL_FLOAT, 0, pass.texCoords);
        cache.setBlend(pass.blend.on);
        if (pass.blend.on) cache.setBlendFunc(GLenum(pass.blend.source), GLenum(pass.blend.dest));
        const bool wantsArray = pass.mode == ColorArrayMode::RgbArray || pass.mode == ColorArrayMode::RgbaArray;
        // Switches the colour array only when the need changes. The flag starts as false, so the
        // array must be off when the flush begins, and it is turned off again at the end.
        if (wantsArray != colorArray) {
            colorArray = wantsArray;
            if (wantsArray)
                gl.enableClientState(GL_COLOR_ARRAY);
            else
                gl.disableClientState(GL_COLOR_ARRAY);
        }
        const float* constant = stageBatch.constantColor;
        switch (pass.mode) {
            case ColorArrayMode::RgbArray:
                // Three components with a stride of 4 step over the alpha byte, and OpenGL takes
                // alpha as 1. The next case reads all four bytes.
                gl.colorPointer(3, GL_UNSIGNED_BYTE, 4, b.colors.data());
                break;
            case ColorArrayMode::RgbaArray:
                gl.colorPointer(4, GL_UNSIGNED_BYTE, 0, b.colors.data());
                break;
            case ColorArrayMode::ConstantRgb:
                gl.color3f(constant[0], constant[1], constant[2]);
                break;
            default:
                gl.color4f(constant[0], constant[1], constant[2], constant[3]);
                break;
        }
        if (mode == SurfaceMode::StencilMask) {
            // Texels with alpha of 0.1 or less leave no mark, so cut-out parts of a texture stay
            // out of the mask.
            cache.setAlphaTest(true);
            cache.setAlphaFunc(GL_GREATER, 0.1f);
        } else {
            cache.setAlphaTest(stage.alphaTest);
            if (stage.alphaTest) cache.setAlphaFunc(GLenum(stage.alphaTestFunc), stage.alphaTestRef);
        }
        if (pass.texture)
            bindTexture(*pass.texture);
        else
            bindTexture(GLuint(0));
        // Wrap and filter belong to the bound texture object, so they are set after the bind, and
        // again for each stage because shaders can share a texture.
        setTextureWrap(GLenum(stage.clampU), GLenum(stage.clampV));
        if (!shader->useFiltering) {
            setTextureFilter(GL_NEAREST, GL_NEAREST);
        } else if (!shader->useMipMaps) {
            setTextureFilter(GL_LINEAR, GL_LINEAR);
        } else {
            // 1 uses the nearest mipmap, 2 blends between two mipmaps, and any other value does
            // without mipmaps.
            const int32_t quality = filteringQuality.intValue();
            if (quality == 1)
                setTextureFilter(GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR);
            else if (quality == 2)
                setTextureFilter(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
            else
                setTextureFilter(GL_LINEAR, GL_LINEAR);
        }
        gl.drawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, b.indices.data());
    }
    if (locked) extensions.unlockArrays();
    if (colorArray) gl.disableClientState(GL_COLOR_ARRAY);
    gl.disableClientState(GL_VERTEX_ARRAY);
    gl.disableClientState(GL_TEXTURE_COORD_ARRAY);

    debugDrawBatch();
    // Triangles count once per batch and again per drawn pass: 12 indices in two passes add 4 to
    // trianglesDrawn and 8 to trianglePasses. Skipped stages don't count.
    trianglesDrawn += indexCount / 3;
    trianglePasses += passesDrawn * (indexCount / 3);
    if (surface) surface->end(*this);
    b.flushing = nullptr;
}

void GraphicsSystem::debugDrawBatch() {
    const ShaderBatchArrays& b = batch_;
    const int32_t tris = showTris.intValue();
    if (!showNormals.boolValue() && tris == 0) return;
    // With a white texture the lines show the plain colour set below. The flush has already turned
    // the colour array off, so that colour applies.
    bindWhiteTexture();
    if (showNormals.boolValue() && b.normals.size() >= b.positions.size()) {
        const Color line = gColorSystem ? gColorSystem->getColor(0) : Color{1.0f, 1.0f, 1.0f};
        gl.lineWidth(1.0f);
        gl.color3f(line.red, line.green, line.blue);
        gl.begin(GL_LINES);
        for (size_t i = 0; i + 2 < b.positions.size(); i += 3) {
            const Vec3 n{b.normals[i], b.normals[i + 1], b.normals[i + 2]};
            // Each line begins a quarter unit behind the vertex and is 5 normal lengths long, so
            // for a unit normal it ends 4.75 units in front.
            const Vec3 from = Vec3{b.positions[i], b.positions[i + 1], b.positions[i + 2]} - n * 0.25f;
            const Vec3 to = from + n * 5.0f;
            gl.vertex3f(from.x, from.y, from.z);
            gl.vertex3f(to.x, to.y, to.z);
        }
        gl.end();
    }
    if (tris != 0) {
        gl.color4f(1.0f, 1.0f, 1.0f, 1.0f);
        // Saved and put back through the cache, so its record matches OpenGL's state. A value of 2
        // turns the depth test off and shows hidden edges too.
        const bool depth = stateCache->depthTest;
        if (tris == 2) stateCache->setDepthTest(false);
        gl.polygonMode(GL_FRONT_AND_BACK, GL_LINE);
        gl.enableClientState(GL_VERTEX_ARRAY);
        gl.vertexPointer(3, GL_FLOAT, 0, b.positions.data());
        gl.drawElements(GL_TRIANGLES, GLsizei(b.indices.size()), GL_UNSIGNED_INT, b.indices.data());
        gl.disableClientState(GL_VERTEX_ARRAY);
        // The flush never sets the polygon mode, so without this the following batches would be
        // drawn as wireframes.
        gl.polygonMode(GL_FRONT_AND_BACK, GL_FILL);
        stateCache->setDepthTest(depth);
    }
}

// ---- Screen-space appends ----

void GraphicsSystem::queueScreenQuad(float x1, float y1, float x2, float y2, const float color[3], float alpha) {
    queueScreenQuadUV(x1, y1, color, x2, y2, alpha, 0.0f, 0.0f, 1.0f, 1.0f);
}

void GraphicsSystem::queueScreenQuadUV(float x1, float y1, const float color[3], float x2, float y2, float alpha,
                                       float s1, float t1, float s2, float t2) {
    uint8_t rgba[4];
    colorBytes(color, alpha, rgba);
    // The corners are turned into clip coordinates here, as they enter the batch.
    const float cx1 = toClipX(x1), cy1 = toClipY(y1), cx2 = toClipX(x2), cy2 = toClipY(y2);
    // Goes straight into the current batch and not into the sorted queue. The caller begins the
    // batch with a shader and flushes it, and quads are drawn in the order they were added.
    ShaderBatchArrays& b = batch_;
    const uint32_t first = uint32_t(b.vertexCount());
    b.addVertex(cx1, cy1, 0.0f, s1, t1, rgba);
    b.addVertex(cx2, cy1, 0.0f, s2, t1, rgba);
    b.addVertex(cx2, cy2, 0.0f, s2, t2, rgba);
    b.addVertex(cx1, cy2, 0.0f, s1, t2, rgba);
    b.addQuadIndices(first);
}

void GraphicsSystem::queueScreenTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    ShaderBatchArrays& arrays = batch_;
    // Each vertex brings its own colour and texture place, so the triangle can carry a gradient.
    const uint32_t first = uint32_t(arrays.vertexCount());
    for (const ScreenVertex* v : {&a, &b, &c})
        arrays.addVertex(toClipX(v->x), toClipY(v->y), 0.0f, v->u, v->v, v->color);
    arrays.indices.insert(arrays.indices.end(), {first, first + 1, first + 2});
}

// ---- Culling ----

bool GraphicsSystem::isSphereOutside(const Vec3& centre, float radius) const {
    // The plane normals point out of the view. For a plane with x = 1 and w = 100, radius 10, a
    // centre at x = 105 gives -5 and is kept, while 111 gives 1 and is outside. Near the view's
    // corners a sphere that is really outside may still be kept, which costs drawing time but
    // hides nothing.
    for (const Vec4& plane : frustumPlanes)
        if (plane.x * centre.x + plane.y * centre.y + plane.z * centre.z - plane.w - radius > 0.0f) return true;
    return false;
}

bool GraphicsSystem::isTileCulled(const Vec3& corner1, const Vec3& corner2) const {
    if (!r_CullTiles.boolValue()) return false;
    // Tests a sphere around the tile's middle with one radius for all tiles. The radius must reach
    // the corners, or a larger tile would vanish while its edge is still in view.
    const Vec3 centre = (corner1 + corner2) * 0.5f;
    return isSphereOutside(centre, tileCullRadius);
}

Vec3 GraphicsSystem::toCameraArea(const WorldPosition3& position) const {
    WorldPosition3 moved = position;
    // Converts only if both levels are known (0 or more) and differ. With a negative level on
    // either side the coordinates are used as they are. The work is done on a copy, and the result
    // no longer carries a level.
    if (lookAt.level >= 0 && moved.level >= 0 && moved.level != lookAt.level) moved.convertToArea(lookAt.level);
    return Vec3{moved.x, moved.y, moved.z};
}
