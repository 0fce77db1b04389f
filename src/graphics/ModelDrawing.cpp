// Models on screen: queueing a model's mesh pieces, culling them, the bone pose of
// each instance, skinning on the processor into the batch arrays with the
// level of detail of the collapse maps, projected shadows, the static mesh
// cache, the debug skeleton, sprite billboards and the immediate draw of the
// preview.
//
// Skinning stays on the processor: the shader stages deform, light and colour
// the batch's positions and normals there, and the GL table is fixed-function.
#include <algorithm>
#include <cmath>

#include "engine/core/ColorSystem.h"
#include "engine/core/Print.h"
#include "engine/resources/AnimationResource.h"
#include "engine/resources/MeshResource.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "engine/resources/SkeletonResource.h"
#include "engine/resources/Skin.h"
#include "graphics/GlApi.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/RenderQueue.h"

namespace {
// The height above a ground model of the light that casts its shadow.
constexpr float kShadowLightHeight = 400.0f;

// Looks a slot up without starting a load: a slot that is negative, not yet loaded or holding
// another kind of resource gives null. The functions below call it afresh instead of keeping the
// pointer, and each must cope with null.
ModelResource* loadedModelAt(int32_t slot) {
    if (slot < 0 || !gResourceSystem || !gResourceSystem->isSlotLoaded(slot)) return nullptr;
    return dynamic_cast<ModelResource*>(gResourceSystem->getResourceIfPresent(slot));
}

// The same gate as for models. A null here makes queueModelPart leave the mesh piece out.
Shader* loadedShaderAt(int32_t slot) {
    if (slot < 0 || !gResourceSystem || !gResourceSystem->isSlotLoaded(slot)) return nullptr;
    return dynamic_cast<Shader*>(gResourceSystem->getResourceIfPresent(slot));
}

// The skin's entry for a mesh surface number, or null.
const SkinSurface* skinEntry(const Skin* skin, int32_t number) {
    if (!skin) return nullptr;
    // The first entry with the number wins, so a duplicate further down the skin has no effect.
    for (const SkinSurface& entry : skin->surfaces)
        if (entry.surface == number) return &entry;
    return nullptr;
}

// The frame index of a time in frames, held to the animation.
int32_t frameOf(float time, int32_t count) {
    // Written as a negated comparison so that NaN lands on frame 0 together with negative times.
    if (!(time >= 0.0f)) return 0;
    const float whole = std::floor(time);
    // Compared as floats before the cast, so a huge time cannot overflow the integer. With 10
    // frames, 3.9 gives 3 and 12.7 gives 9. The count must be at least 1, since 0 would yield -1;
    // callers check or raise it first.
    if (whole >= float(count - 1)) return count - 1;
    return int32_t(whole);
}

// Works on a copy, so the rotation kept in a queue item stays as it was. Item rotations and the
// world matrices used for drawing are transposes of each other, and this converts between them.
Matrix3 transposed(const Matrix3& m) {
    Matrix3 t = m;
    mat3Transpose(t);
    return t;
}

// A bone-space offset through a pose: matrix^T x offset + position.
Vec3 throughBone(const ModelBonePose& bone, const float offset[3]) {
    // The indices step by three because the transpose is applied: each output axis reads one
    // column of the stored matrix. The normals in skinVertices use the same pattern and must stay
    // in step with it.
    const float* m = bone.matrix.m;
    return Vec3{m[0] * offset[0] + m[3] * offset[1] + m[6] * offset[2] + bone.position.x,
                m[1] * offset[0] + m[4] * offset[1] + m[7] * offset[2] + bone.position.y,
                m[2] * offset[0] + m[5] * offset[1] + m[8] * offset[2] + bone.position.z};
}

// The kept vertices of a mesh piece through the pose, into the batch's
// arrays: each weight's share added in turn, the normal turned the same way
// and made unit length.
template <bool kNormals, bool kBonesFit>
void skinVertices(const MeshVertex* vertices, const MeshWeight* weights, int32_t count, const ModelBonePose* pose,
                  int32_t bones, float scale, float* outPosition, float* outTexCoord, float* outNormal) {
    // Both template flags are compile-time constants, so each of the four variants runs without
    // testing them per vertex. Only the first count vertices are read, which works because level
    // of detail keeps a prefix of the vertex list.
    for (int32_t v = 0; v < count; ++v) {
        const MeshVertex& vertex = vertices[v];
        // A vertex's weights lie one after another from firstWeight, so a single pointer walks
        // them.
        const MeshWeight* weight = weights + vertex.firstWeight;
        float px = 0.0f, py = 0.0f, pz = 0.0f, nx = 0.0f, ny = 0.0f, nz = 0.0f;
        for (int32_t w = 0; w < vertex.weightCount; ++w, ++weight) {
            // A weight on a bone the skeleton lacks is skipped before the pose is indexed. Its
            // share is simply missing from the sum; the remaining weights are not scaled up to
            // make good for it.
            if (!kBonesFit && weight->bone >= bones) continue;
            const ModelBonePose& bone = pose[weight->bone];
            const float bias = weight->bias;
            const Vec3 at = throughBone(bone, weight->position);
            px = px + at.x * bias;
            py = py + at.y * bias;
            pz = pz + at.z * bias;
            if (kNormals) {
                const float* m = bone.matrix.m;
                const float* n = vertex.normal;
                nx = nx + (m[0] * n[0] + m[3] * n[1] + m[6] * n[2]) * bias;
                ny = ny + (m[1] * n[0] + m[4] * n[1] + m[7] * n[2]) * bias;
                nz = nz + (m[2] * n[0] + m[5] * n[1] + m[8] * n[2]) * bias;
            }
        }
        // Scaling the finished sum is the same as scaling every share. The normal is left out
        // because it is brought to unit length anyway.
        if (scale != 1.0f) px *= scale, py *= scale, pz *= scale;
        outPosition[0] = px, outPosition[1] = py, outPosition[2] = pz;
        outPosition += 3;
        outTexCoord[0] = vertex.u, outTexCoord[1] = vertex.v;
        outTexCoord += 2;
        if (kNormals) {
            // vec3Normalize's arithmetic, kept in line.
            const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
            // Shares that cancel out, or a vertex with no usable weight, leave a zero normal;
            // dividing by its length would spread NaN into the lighting.
            if (length != 0.0f) nx /= length, ny /= length, nz /= length;
            outNormal[0] = nx, outNormal[1] = ny, outNormal[2] = nz;
            outNormal += 3;
        }
    }
}

// Every bone of one frame in model space, parents first whatever the file's
// order: the composition of computeBoneTransform, into a pool without
// allocating once the scratch has grown.
void composeFrame(const SkeletonResource& skeleton, const AnimationResource& animation, int32_t frame,
                  ModelBonePose* out, std::vector<uint8_t>& done, std::vector<int32_t>& stack) {
    const int32_t count = skeleton.boneCount();
    // The flags belong to one frame of one skeleton, so they are reset on every call; assign and
    // clear keep the memory for the next one.
    done.assign(size_t(count), 0);
    stack.clear();
    for (int32_t bone = 0; bone < count; ++bone) {
        // Climbs from the bone to its nearest finished ancestor and stacks the path. If bone 2
        // hangs on 1 and 1 on 0, it pushes 2, 1, 0 and the loop below pops 0, 1, 2, so a parent is
        // ready before its child. The limit on the stack size ends the climb if the parents form a
        // loop.
        for (int32_t b = bone; b >= 0 && !done[size_t(b)] && int32_t(stack.size()) <= count; b = skeleton.parent(b))
            stack.push_back(b);
        while (!stack.empty()) {
            const int32_t b = stack.back();
            stack.pop_back();
            const BonePose pose = animation.pose(frame, b);
            ModelBonePose& target = out[b];
            // Only rotation and position are written here. The matrix of each bone stays stale
            // until instancePose has blended the two frames and converts the result.
            target.rotation = Quaternion{pose.rotation[0], pose.rotation[1], pose.rotation[2], pose.rotation[3]};
            target.position = Vec3{pose.translation[0], pose.translation[1], pose.translation[2]};
            const int32_t parent = skeleton.parent(b);
            if (parent >= 0) {
                const ModelBonePose& up = out[parent];
                Matrix3 parentMatrix;
                quatToMatrix(up.rotation, parentMatrix);
                Vec3 turned;
                // The file's translation is relative to the parent, so it is turned by the
                // parent's finished rotation before the parent's position is added.
                mat3TransposeTransformVec3(turned, target.position, parentMatrix);
                target.position = up.position + turned;
                quatMultiply(target.rotation, target.rotation, up.rotation);
            }
            done[size_t(b)] = 1;
        }
    }
}

// The planar projection from a point light onto the ground plane z = 0.1
// (through (1, 0, 0.1), (0, 1, 0.1) and (0, 0, 0.1)), column-major.
void shadowProjection(const Vec3& light, float out[16]) {
    // The plane as coefficients of x, y, z and 1, that is z - 0.1 = 0.
    const float plane[4] = {0.0f, 0.0f, 1.0f, -0.1f};
    const float l[4] = {light.x, light.y, light.z, 1.0f};
    // The light's height above the plane. With the light at (0, 0, 400.1) this is 400, and the
    // point (10, 0, 100.1) becomes (4000, 0, 30) with w = 300. After the division by w it lies at
    // x = 13.33, z = 0.1, on the ground and further out than the point itself.
    const float dot = plane[0] * l[0] + plane[1] * l[1] + plane[2] * l[2] + plane[3] * l[3];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) out[column * 4 + row] = (row == column ? dot : 0.0f) - l[row] * plane[column];
}

// A model-space point through a placement (world = rotation x local x scale
// + origin).
Vec3 placed(const Matrix3& world, const Vec3& origin, const Vec3& local, float scale) {
    // The scale acts on the turned offset only and never on the origin, so a scaled model grows
    // about its own origin.
    Vec3 turned;
    mat3TransformVec3(turned, local, world);
    return origin + turned * scale;
}
}  // namespace

// ---- Queueing ----

int32_t GraphicsSystem::queueModel(const ModelQueueItem& item) { return queueModel(item, nullptr); }

// Returns the instance number that other items can name as attachInstance, or -1 when nothing was
// queued. All pieces of the model share this instance, which is what lets instancePose compute the
// bones once for all of them.
int32_t GraphicsSystem::queueModel(const ModelQueueItem& given, ModelOwner* owner) {
    // The negated test also turns away a NaN alpha.
    if (!(given.alpha > 0.0f)) return -1;
    const ModelResource* model = loadedModelAt(given.model);
    if (!model || (model->detailModel && !r_detailModels.boolValue())) return -1;
    const MeshResource* mesh = model->mesh();
    if (!model->skeleton() || !mesh) return -1;

    // A copy, because the owner's animation state and the raise below are written into it while
    // the caller's item must stay unchanged.
    ModelQueueItem item = given;
    if (owner) {
        // For an owned model these two values replace whatever the caller put in the item;
        // instancePose blends from them while the animation is in its first frame.
        item.previousAnimation = owner->previousAnimation;
        item.previousAnimationTime = owner->previousFrame;
        // The owner counts as visible from here until markCulled says otherwise. Its position is
        // recorded before the zOffset is added, so it is the position the caller gave.
        owner->culled = false;
        owner->visibility = 1.0f;
        owner->position = item.position;
    }
    // The model stands raised by its zOffset, turned with it.
    if (model->zOffset != 0.0f) {
        Vec3 raise;
        mat3TransposeTransformVec3(raise, Vec3{0.0f, 0.0f, model->zOffset}, item.rotation);
        item.position.x += raise.x;
        item.position.y += raise.y;
        item.position.z += raise.z;
    }
    // Instances are a pool: modelInstances counts those in use while the vector only grows. The
    // entry may be left from earlier use, so it is reset below; otherwise its old first surface
    // and poseTried would carry over.
    const int32_t instance = queue_.modelInstances++;
    if (queue_.instances.size() < size_t(queue_.modelInstances)) queue_.instances.resize(size_t(instance) + 1);
    queue_.instances[size_t(instance)] = ModelInstance{};
    // Anything not fully opaque is queued twice per piece unless singlePass is set. A model of
    // three unmasked pieces gives three surfaces at alpha 1 and six at alpha 0.5.
    const bool onePass = item.alpha == 1.0f || item.singlePass;
    for (int32_t part = 0; part < mesh->surfaceCount(); ++part) {
        // Only pieces covered by the mask can be hidden. With length 3 and mask 5 (binary 101)
        // piece 1 is skipped, 0 and 2 are drawn, and so is everything from 3 on. The test against
        // 32 keeps the shift within the width of the mask.
        const bool masked = part < item.partMaskLength && part < 32 && !(item.partMask >> part & 1u);
        if (masked) continue;
        if (onePass) {
            queueModelPart(item, owner, part, instance, SurfaceMode::Normal);
        } else {
            queueModelPart(item, owner, part, instance, SurfaceMode::DepthOnly);
            queueModelPart(item, owner, part, instance, SurfaceMode::ColorOnly);
        }
    }
    return instance;
}

// Queues one piece in one mode and returns false if it was left out. The instance must already
// exist in the pool, since its entry is indexed without a check.
bool GraphicsSystem::queueModelPart(const ModelQueueItem& item, ModelOwner* owner, int32_t part, int32_t instance,
                                    int32_t mode) {
    const ModelResource* model = loadedModelAt(item.model);
    const MeshResource* mesh = model ? model->mesh() : nullptr;
    if (!mesh || part < 0 || part >= mesh->surfaceCount()) return false;
    const int32_t number = mesh->surface(part).number;
    // The given skin's shader for the mesh piece, else the model's own skin's.
    const SkinSurface* entry = skinEntry(item.skin, number);
    // An entry without a shader counts as no entry, so a custom skin may replace some pieces and
    // leave the rest to the model's own skin.
    if (!entry || !entry->shader.isSet()) entry = skinEntry(model->skin(), number);
    if (!entry || !entry->shader.isSet()) return false;
    Shader* shader = loadedShaderAt(entry->shader.index);
    // The override replaces the shader only. A piece for which neither skin has a shader has
    // already been turned away above.
    if (item.overrideShader >= 0) shader = loadedShaderAt(item.overrideShader);
    if (item.projectedShadow) {
        if (!model->allowShadows) return false;
        // Ends the recursion: the nested call below arrives with StencilMask, skips this block and
        // so keeps the piece's own shader.
        if (mode != SurfaceMode::StencilMask) {
            if (!shader) return false;
            // In shadow mode 4 a piece that is not opaque queues two surfaces, first the stencil
            // mask with its own shader, then the shadow with the transparent shadow shader. Other
            // shadows need one surface.
            if (getShadowMode() == 4 && shader->sortType != SortType::Opaque && model->allowAdvancedShadows) {
                queueModelPart(item, owner, part, instance, SurfaceMode::StencilMask);
                shader = loadedShaderAt(projectedShadowTransparent_.index);
            } else {
                shader = loadedShaderAt(projectedShadow_.index);
            }
        }
    }
    if (!shader) return false;
    // A highlighting shader is used only on pieces whose skin entry asks for it; for the others
    // the whole surface is dropped.
    if (shader->highlightsSurface && !entry->highlight) return false;

    ModelRenderSurface* surface = queue_.models.take();
    surface->item = item;
    surface->modelOwner = owner;
    surface->part = part;
    surface->instance = instance;
    surface->shadowPass = item.projectedShadow ? 1 : 0;
    surface->shader = shader;
    surface->fullBright = item.fullBright ? 1 : 0;
    surface->alpha = item.alpha;
    surface->mode = mode;
    // The stencil mask is sorted as shadow setup whatever its shader's sort type, because it
    // carries the piece's ordinary shader and would otherwise be sorted with ordinary drawing.
    surface->sortGroup = mode == SurfaceMode::StencilMask ? SortType::ShadowSetup : shader->sortType;
    surface->sortKey = renderSortKey(instance, shader->index, mode, surface->sortGroup, item.alpha);
    ModelInstance& entryOfInstance = queue_.instances[size_t(instance)];
    // The first piece that gets this far speaks for the instance: instancePose and modelPlacement
    // read its item. If every piece was turned away, first stays null and the instance has no
    // pose.
    if (!entryOfInstance.first) entryOfInstance.first = surface;
    queue_.surfaces.push_back(surface);
    return true;
}

void GraphicsSystem::queueDetailModel(const ResourceHandle& model, const Vec3& position, int32_t direction, float alpha,
                                      bool projectedShadow) {
    const ModelResource* resource = loadedModelAt(model.index);
    if (!resource) return;
    ModelQueueItem item;
    item.model = model.index;
    // Detail models play their first animation. Without one the index is -1, which isModelCulled
    // treats as culled while culling is on.
    item.animation = resource->animationCount() > 0 ? 0 : -1;
    item.position = WorldPosition3{lookAt.level, position.x, position.y, position.z, false};
    item.rotation = rotationFromDirection(direction);
    item.alpha = alpha;
    item.projectedShadow = projectedShadow;
    item.lightPosition = item.position;
    // The light hangs straight above the model, so the shadow falls around its foot instead of to
    // one side.
    item.lightPosition.z += kShadowLightHeight;
    queueModel(item, nullptr);
}

// ---- Culling ----

bool GraphicsSystem::isModelCulled(int32_t animationIndex, const ModelResource* model, const Vec3& position, float time,
                                   float scale, const Matrix3* rotation) const {
    // With culling switched off everything passes, even a surface without a model or animation;
    // drawModelSurface has its own checks for those.
    if (!r_CullModels.boolValue()) return false;
    if (!model || animationIndex < 0) return true;
    const ModelAnimation* entry = model->animation(animationIndex);
    const AnimationResource* animation = entry ? entry->resource() : nullptr;
    // Still loading: drawn rather than lost.
    if (!animation) return false;
    // An animation with no frames is treated as having one, because frameOf needs a count of at
    // least 1.
    const int32_t frame = frameOf(time, std::max(animation->frameCount(), 1));
    float low[3], high[3];
    animation->frameLow(frame, low);
    animation->frameHigh(frame, high);
    const float radius = animation->frameRadius(frame) * scale;
    const Vec3 centre =
        position + Vec3{(low[0] + high[0]) / 2.0f, (low[1] + high[1]) / 2.0f, (low[2] + high[2]) / 2.0f} * scale;
    // The cheap sphere test goes first, and the box is worked out only for what survives it.
    // Without a rotation the sphere alone decides.
    if (isSphereOutside(centre, radius)) return true;
    if (!rotation) return false;
    Vec3 a, b;
    mat3TransposeTransformVec3(a, Vec3{low[0], low[1], low[2]} * scale, *rotation);
    mat3TransposeTransformVec3(b, Vec3{high[0], high[1], high[2]} * scale, *rotation);
    a = a + position;
    b = b + position;
    // Turning can swap the low and high corners, as a half turn about z does for x and y, so each
    // axis is sorted again before the box test.
    return isBoxOutside(Vec3{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
                        Vec3{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)});
}

// A surface with no alpha left is culled before any resource is looked up.
bool ModelRenderSurface::isCulled(const GraphicsSystem& graphics) const {
    if (!(alpha > 0.0f)) return true;
    return graphics.isModelCulled(item.animation, loadedModelAt(item.model), graphics.toCameraArea(item.position),
                                  item.animationTime, item.scale, &item.rotation);
}

// Takes back the visible state that queueModel set on the owner. Models without an owner have
// nowhere to record it.
void ModelRenderSurface::markCulled() {
    if (!modelOwner) return;
    modelOwner->culled = true;
    modelOwner->visibility = 0.0f;
}

// ---- Pose ----

const ModelBonePose* GraphicsSystem::instancePose(int32_t instance) {
    if (instance < 0 || instance >= queue_.modelInstances) return nullptr;
    ModelInstance& entry = queue_.instances[size_t(instance)];
    // A failed attempt is remembered as well: firstPose then stays negative and later pieces get
    // null at once, without repeating the lookups.
    if (entry.poseTried) return entry.firstPose >= 0 ? &queue_.poses[size_t(entry.firstPose)] : nullptr;
    entry.poseTried = true;
    const ModelRenderSurface* surface = entry.first;
    if (!surface) return nullptr;
    const ModelQueueItem& item = surface->item;
    const ModelResource* model = loadedModelAt(item.model);
    const SkeletonResource* skeleton = model ? model->skeleton() : nullptr;
    const ModelAnimation* animation = model ? model->animation(item.animation) : nullptr;
    const AnimationResource* file = animation ? animation->resource() : nullptr;
    // Equal bone counts are required here, so every bone index of the skeleton is valid in the
    // animation file too.
    if (!skeleton || !file || file->frameCount() <= 0 || file->boneCount() != skeleton->boneCount()) return nullptr;
    const int32_t bones = skeleton->boneCount();
    // Poses of all instances sit one after another in a shared vector. Growing it may move the
    // storage, so a returned pointer holds only until another instance is posed; the entry
    // therefore stores an index.
    const size_t first = queue_.posesUsed;
    if (queue_.poses.size() < first + size_t(bones)) queue_.poses.resize(first + size_t(bones));
    if (queue_.previousPose.size() < size_t(bones)) queue_.previousPose.resize(size_t(bones));
    queue_.posesUsed += size_t(bones);
    ++queue_.posesComputed;

    // Negative times and NaN both become 0, which keeps the fraction taken below meaningful.
    const float time = item.animationTime >= 0.0f ? item.animationTime : 0.0f;
    ModelBonePose* current = &queue_.poses[first];
    composeFrame(*skeleton, *file, frameOf(time, file->frameCount()), current, queue_.boneDone, queue_.boneStack);
    // The pose blended from: the frame before, or at the first frame of an
    // owned model the owner's previous animation where it stood.
    const ModelAnimation* previous = surface->hasOwner() ? model->animation(item.previousAnimation) : nullptr;
    const AnimationResource* previousFile = previous ? previous->resource() : nullptr;
    bool blend = true;
    // At time 3.25 the pose is blended between frames 2 and 3 with t = 0.25. Past the end both
    // sides are held to the last frame: with 10 frames, 12.7 and 11.7 both give frame 9, so the
    // model stands still.
    if (time >= 1.0f) {
        composeFrame(*skeleton, *file, frameOf(time - 1.0f, file->frameCount()), queue_.previousPose.data(),
                     queue_.boneDone, queue_.boneStack);
    } else if (previousFile && previousFile->frameCount() > 0 && previousFile->boneCount() >= bones) {
        // The previous animation may have more bones than the skeleton, since only the skeleton's
        // bones are read from it, but not fewer.
        composeFrame(*skeleton, *previousFile, frameOf(item.previousAnimationTime, previousFile->frameCount()),
                     queue_.previousPose.data(), queue_.boneDone, queue_.boneStack);
    } else {
        // With nothing to blend from, the first frame is shown as it is.
        blend = false;
    }
    const float t = time - std::floor(time);
    for (int32_t b = 0; b < bones; ++b) {
        ModelBonePose& pose = current[b];
        if (blend) {
            const ModelBonePose& from = queue_.previousPose[size_t(b)];
            Vec3 position;
            vec3Lerp(pose.position, from.position, position, t);
            Quaternion rotation;
            quatSlerp(pose.rotation, from.rotation, rotation, t);
            pose.position = position;
            pose.rotation = rotation;
        }
        // Skinning and attachments read the matrix, so it is built after the blend, from the final
        // rotation.
        quatToMatrix(pose.rotation, pose.matrix);
    }
    entry.firstPose = int32_t(first);
    entry.boneCount = bones;
    return current;
}

// ---- Drawing ----

void ModelRenderSurface::begin(GraphicsSystem& graphics) { graphics.beginModelSurface(*this); }

void ModelRenderSurface::draw(GraphicsSystem& graphics, bool needNormals, const Shader& shader) {
    graphics.drawModelSurface(*this, needNormals, shader);
}

void ModelRenderSurface::end(GraphicsSystem& graphics) { graphics.endModelSurface(); }

// Origin and world are filled with the item's own placement before anything can fail, so they are
// usable even when this returns false for an attachment that cannot be resolved.
bool GraphicsSystem::modelPlacement(const ModelRenderSurface& surface, Vec3& origin, Matrix3& world) {
    const ModelQueueItem& item = surface.item;
    origin = toCameraArea(item.position);
    world = transposed(item.rotation);
    if (item.attachInstance < 0 || item.attachPoint < 0) return true;
    // Hung on a point of another instance: that instance's drawn pose.
    if (item.attachInstance >= queue_.modelInstances) return false;
    const ModelRenderSurface* body = queue_.instances[size_t(item.attachInstance)].first;
    const ModelBonePose* pose = instancePose(item.attachInstance);
    const ModelResource* model = body ? loadedModelAt(body->item.model) : nullptr;
    if (!pose || !model) return false;
    const PointAttachment at = model->pointAttachment(item.attachPoint);
    // Checked against the bone count of the computed pose, since reading past it would hit the
    // next instance's bones in the shared pool.
    if (at.bone < 0 || at.bone >= queue_.instances[size_t(item.attachInstance)].boneCount) return false;
    const ModelBonePose& bone = pose[at.bone];
    const float offset[3] = {at.offset.x, at.offset.y, at.offset.z};
    const Vec3 local = throughBone(bone, offset);
    Quaternion rotation;
    quatMultiply(rotation, at.rotation, bone.rotation);
    Matrix3 turn;
    quatToMatrix(rotation, turn);
    const Matrix3 bodyWorld = transposed(body->item.rotation);
    // The offset is scaled by the body, not by the attached model, so the point stays on the
    // body's surface when the body is enlarged. The attached model's own scale is applied in
    // skinning.
    origin = placed(bodyWorld, toCameraArea(body->item.position), local, body->item.scale);
    // The point's rotation, then the body's: world = body x turn^T.
    Matrix3 pointWorld;
    Matrix3::multiply(pointWorld, transposed(turn), bodyWorld);
    world = pointWorld;
    return true;
}

// Leaves the placement in the batch and the matrix loaded in GL; endModelSurface must follow to
// restore the view. The result of modelPlacement is not needed, because the item's own placement
// stands in on failure.
void GraphicsSystem::beginModelSurface(ModelRenderSurface& surface) {
    ShaderBatchArrays& b = batch_;
    Vec3 origin;
    Matrix3 world;
    modelPlacement(surface, origin, world);
    b.modelOrigin = origin;
    b.modelRotation = world;
    b.hasRotation = true;
    float matrix[16];
    modelMatrix(world, origin, matrix);
    if (surface.item.projectedShadow) {
        // The shadow flattens the placed model before the camera's view.
        const float* r = world.m;
        // The world matrix is stored by rows and GL wants columns, hence the order 0, 3, 6. The
        // origin fills the last column.
        const float model[16] = {r[0], r[3], r[6], 0.0f, r[1],     r[4],     r[7],     0.0f,
                                 r[2], r[5], r[8], 0.0f, origin.x, origin.y, origin.z, 1.0f};
        float shadow[16], flattened[16];
        shadowProjection(toCameraArea(surface.item.lightPosition), shadow);
        // Read from right to left: the model is placed, flattened on the ground, and only then
        // seen by the camera. The light and the plane are in the same space as the placed model,
        // so flattening after the view would use the wrong plane.
        ViewMath::multiply(shadow, model, flattened);
        ViewMath::multiply(modelviewMatrix, flattened, matrix);
    }
    gl.matrixMode(GL_MODELVIEW);
    gl.loadMatrixf(matrix);
}

// Puts back the plain view matrix, so whatever is drawn next does not inherit this model's
// placement.
void GraphicsSystem::endModelSurface() {
    gl.matrixMode(GL_MODELVIEW);
    gl.loadMatrixf(modelviewMatrix);
}

// Appends the piece to the batch arrays; the mesh itself is not sent to GL here. Positions stay in
// model space, scaled, because the matrix from beginModelSurface does the placing.
void GraphicsSystem::drawModelSurface(ModelRenderSurface& surface, bool needNormals, const Shader& shader) {
    if (!drawModel.boolValue()) return;
    const ModelQueueItem& item = surface.item;
    ModelResource* model = loadedModelAt(item.model);
    if (!model) return;
    const MeshResource* mesh = model->mesh();
    const SkeletonResource* skeleton = model->skeleton();
    const ModelAnimation* animation = model->animation(item.animation);
    const AnimationResource* file = animation ? animation->resource() : nullptr;
    ShaderBatchArrays& b = batch_;
    // Owned models may blend from a previous animation, and cached positions are stored at scale
    // 1, so neither kind may use the cache.
    const bool unowned = !surface.hasOwner() && item.scale == 1.0f;
    // The cache holds a model that cannot move: one mesh piece, one frame.
    DrawnMeshCache& cache = model->drawnMesh;
    if (unowned && cache.valid && cache.animation == item.animation) {
        // Cached indices count from 0 and are moved behind the vertices already in the batch: with
        // 100 present, 0, 1, 2 become 100, 101, 102. The base must be read before the positions
        // are appended.
        const uint32_t base = uint32_t(b.vertexCount());
        for (const uint32_t index : cache.indices) b.indices.push_back(base + index);
        b.positions.insert(b.positions.end(), cache.positions.begin(), cache.positions.end());
        b.texCoords.insert(b.texCoords.end(), cache.texCoords.begin(), cache.texCoords.end());
        if (needNormals) {
            // Earlier surfaces may have been added without normals. Padding with zeros up to the
            // base keeps each normal at the index of its vertex.
            b.normals.resize(size_t(base) * 3, 0.0f);
            b.normals.insert(b.normals.end(), cache.normals.begin(), cache.normals.end());
        }
        // Resizing fills only the new entries with 255 and leaves colours already in the batch
        // alone. It comes after the positions, from which the new count follows.
        b.codeColors.resize(size_t(b.vertexCount()) * 4, 255);
        return;
    }
    if (!mesh || !skeleton || !file) return;
    if (skeleton->boneCount() != file->boneCount()) {
        // Once per pair: the log is flushed every frame.
        std::pair<std::string, std::string> pair{model->name(), animation->name};
        auto& reported = queue_.reportedMismatches;
        if (std::find(reported.begin(), reported.end(), pair) == reported.end()) {
            reported.push_back(pair);
            printMessage("Number of bones mismatch: model - %s, anim - %s\n", model->name().c_str(),
                         animation->name.c_str());
        }
        return;
    }
    b.owningEntity = surface.owner();
    b.modelOwner = surface.modelOwner;
    // The first piece drawn computes the pose and the other pieces of the instance reuse it.
    const ModelBonePose* pose = instancePose(surface.instance);
    if (!pose || surface.part >= mesh->surfaceCount()) return;
    const MeshResource::Surface& part = mesh->surface(surface.part);
    const int32_t vertexCount = part.vertexCount;
    if (vertexCount <= 0) return;

    // Level of detail: the vertices past the kept count fold into their
    // collapse targets.
    int32_t kept = vertexCount;
    if (mesh->hasCollapseMaps()) {
        const bool shadowShader = projectedShadow_.isSet() && loadedShaderAt(projectedShadow_.index) == &shader;
        float detail = shadowShader && getShadowMode() == 3 ? 0.5f : r_modelDetail.floatValue();
        // The model's own limit caps the setting, also for the halved detail of shadows in mode 3.
        detail = std::min(detail, model->maxModelDetail);
        // The small subtraction absorbs float noise before rounding up: 50.00001 gives 50 instead
        // of 51, while a true 50.5 still gives 51. The clamp then keeps at least one vertex and at
        // most all of them.
        kept = int32_t(std::ceil(float(vertexCount) * detail - 1e-4f));
        kept = std::clamp(kept, 1, vertexCount);
    }
    std::vector<int32_t>& keptVertex = queue_.keptVertex;
    keptVertex.resize(size_t(vertexCount));
    // Follows the collapse chain until it reaches a kept vertex. With 4 kept, vertex 7 folding to
    // 5 and 5 to 2 is entered as 2. Kept vertices map to themselves, so indices need no
    // renumbering.
    for (int32_t v = 0; v < vertexCount; ++v) {
        int32_t target = v;
        // A damaged map may loop; such a vertex is dropped with its triangles.
        for (int32_t steps = 0; target >= kept && steps <= vertexCount; ++steps)
            target = mesh->collapseTarget(surface.part, target);
        keptVertex[size_t(v)] = target < kept ? target : -1;
    }

    const uint32_t base = uint32_t(b.vertexCount());
    const size_t firstIndex = b.indices.size();
    // Written through pointers into arrays grown once: the pools keep their
    // size from frame to frame.
    b.indices.resize(firstIndex + size_t(part.triangleCount) * 3);
    // Taken after the resize, which may have moved the array.
    uint32_t* index = b.indices.data() + firstIndex;
    const MeshTriangle* triangles = mesh->triangles(surface.part);
    const int32_t* keptOf = keptVertex.data();
    for (int32_t i = 0; i < part.triangleCount; ++i) {
        const MeshTriangle& triangle = triangles[i];
        const int32_t c0 = keptOf[triangle.corner[0]], c1 = keptOf[triangle.corner[1]], c2 = keptOf[triangle.corner[2]];
        // A triangle with two corners folded together has no area. If vertex 7 folds into 2, the
        // triangle 1, 2, 7 becomes 1, 2, 2 and is left out.
        if (c0 < 0 || c1 < 0 || c2 < 0 || c0 == c1 || c1 == c2 || c0 == c2) continue;
        index[0] = base + uint32_t(c0), index[1] = base + uint32_t(c1), index[2] = base + uint32_t(c2);
        index += 3;
    }
    // Room was made for every triangle; this cuts off the places of those that were skipped, which
    // would otherwise be drawn from unset indices.
    b.indices.resize(size_t(index - b.indices.data()));
    const bool cacheable = unowned && mesh->surfaceCount() <= 1 && file->frameCount() <= 1;
    // Normals are also made for anything that could be cached, even if this shader does not need
    // them, so that a later cached draw with a lighting shader finds them.
    const bool withNormals = needNormals || (unowned && mesh->surfaceCount() <= 1);
    const int32_t bones = skeleton->boneCount();
    const float scale = item.scale;
    b.positions.resize((size_t(base) + size_t(kept)) * 3);
    b.texCoords.resize((size_t(base) + size_t(kept)) * 2);
    if (withNormals) b.normals.resize((size_t(base) + size_t(kept)) * 3, 0.0f);
    // The write pointers are taken only after all three arrays have their final size, since
    // growing an array can move it.
    float* outPosition = b.positions.data() + size_t(base) * 3;
    float* outTexCoord = b.texCoords.data() + size_t(base) * 2;
    float* outNormal = withNormals ? b.normals.data() + size_t(base) * 3 : nullptr;
    const MeshVertex* vertices = mesh->vertices(surface.part);
    const MeshWeight* weights = mesh->weights();
    // The loader refuses negative bones; a mesh whose bones all fit the
    // skeleton needs no check per weight.
    const bool bonesFit = mesh->highestBone() < bones;
    if (withNormals && bonesFit)
        skinVertices<true, true>(vertices, weights, kept, pose, bones, scale, outPosition, outTexCoord, outNormal);
    else if (withNormals)
        skinVertices<true, false>(vertices, weights, kept, pose, bones, scale, outPosition, outTexCoord, outNormal);
    else if (bonesFit)
        skinVertices<false, true>(vertices, weights, kept, pose, bones, scale, outPosition, outTexCoord, outNormal);
    else
        skinVertices<false, false>(vertices, weights, kept, pose, bones, scale, outPosition, outTexCoord, outNormal);
    b.codeColors.resize(size_t(b.vertexCount()) * 4, 255);
    // Only full detail is stored, so a reduced mesh never ends up in the cache.
    if (cacheable && kept == vertexCount) {
        cache.valid = true;
        cache.animation = item.animation;
        cache.indices.clear();
        // The base is taken off again, so the cached indices fit any later batch.
        for (size_t i = firstIndex; i < b.indices.size(); ++i) cache.indices.push_back(b.indices[i] - base);
        cache.positions.assign(b.positions.begin() + std::ptrdiff_t(base) * 3, b.positions.end());
        cache.texCoords.assign(b.texCoords.begin() + std::ptrdiff_t(base) * 2, b.texCoords.end());
        cache.normals.assign(b.normals.begin() + std::ptrdiff_t(base) * 3, b.normals.end());
    }

    if (showSkel.boolValue()) {
        const float white[3] = {1.0f, 1.0f, 1.0f};
        for (int32_t bone = 0; bone < bones; ++bone) {
            const int32_t parent = skeleton->parent(bone);
            // A root bone has no parent to draw a line to.
            if (parent < 0) continue;
            // The pose is unscaled, so the ends are scaled here to lie inside the skinned mesh.
            drawLine3D(white, pose[bone].position * scale, pose[parent].position * scale, 1.0f);
        }
    }
}

// ---- At once: the preview, sprites and the editor's guides ----

void GraphicsSystem::drawModelImmediate(const ResourceHandle& model, int32_t animation, float time,
                                        const Matrix3& rotation, float scale, bool fullBright) {
    if (!loadedModelAt(model.index)) return;
    // The preview borrows the ordinary render queue: anything queued before this call is
    // discarded, and the clear at the end keeps the preview out of the next frame.
    clearRenderQueue();
    ModelQueueItem item;
    item.model = model.index;
    item.animation = animation;
    item.animationTime = time;
    item.position = WorldPosition3{-1, 0.0f, 0.0f, 0.0f, false};
    item.rotation = rotation;
    item.scale = scale;
    item.fullBright = fullBright;
    queueModel(item, nullptr);
    drawRenderQueue();
    clearRenderQueue();
}

void GraphicsSystem::drawModelSprite(const ResourceHandle& model, int32_t sprite, float time,
                                     const WorldPosition& position, int32_t direction) {
    const ModelResource* resource = loadedModelAt(model.index);
    const ModelAnimation* animation = resource ? resource->animation(sprite) : nullptr;
    if (!animation || animation->kind != ModelAnimation::Sprite || animation->textures.empty()) return;
    const int32_t frames = std::max(animation->frames, 1);
    // The animation loops: at 2.6 seconds, 5 frames per second and 8 frames, 13 wraps to frame 5.
    // The clamp below catches the negative remainder that a negative rate would give.
    const int32_t frame = int32_t(std::fmod(std::max(time, 0.0f) * animation->fps, float(frames)));
    const ResourceHandle& texture = animation->spriteTexture(std::clamp(frame, 0, frames - 1), direction);
    const Vec3 at = toCameraArea(WorldPosition3{lookAt.level, position.x, position.y, 0.0f, false});
    drawSpriteBillboard(texture, at, transposed(rotationFromDirection(direction)));
}

// Draws at once in immediate mode. The view matrix is restored and the texture unbound at the end,
// but the wrap, depth and blend settings stay as set here.
void GraphicsSystem::drawSpriteBillboard(const ResourceHandle& texture, const Vec3& position, const Matrix3& world) {
    float matrix[16];
    modelMatrix(world, position, matrix);
    gl.matrixMode(GL_MODELVIEW);
    gl.loadMatrixf(matrix);
    bindTexture(texture);
    setTextureWrap(GL_CLAMP, GL_CLAMP);
    stateCache->setDepthTest(true);
    stateCache->setDepthWrite(true);
    stateCache->setBlend(true);
    stateCache->setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const Color tint = gColorSystem ? gColorSystem->getColor(0) : Color{1.0f, 1.0f, 1.0f};
    gl.color4f(tint.red, tint.green, tint.blue, 1.0f);
    // Each row is x, y, z, u, v. The quad stands upright along the diagonal of the ground: 22.6 in
    // both x and y makes it about 32 wide, and it is 64 high.
    const float corners[4][5] = {{-11.3f, -11.3f, 0.0f, 0.0f, 0.0f},
                                 {-11.3f, -11.3f, 64.0f, 0.0f, 1.0f},
                                 {11.3f, 11.3f, 64.0f, 1.0f, 1.0f},
                                 {11.3f, 11.3f, 0.0f, 1.0f, 0.0f}};
    gl.begin(GL_TRIANGLES);
    // Two triangles that share the diagonal from corner 0 to corner 2.
    for (const int corner : {0, 1, 2, 0, 2, 3}) {
        gl.texCoord2f(corners[corner][3], corners[corner][4]);
        gl.vertex3f(corners[corner][0], corners[corner][1], corners[corner][2]);
    }
    gl.end();
    bindTexture(GLuint(0));
    gl.loadMatrixf(modelviewMatrix);
}

void GraphicsSystem::drawModelEditorGuides(const WorldPosition3& position, float size, const float color[3]) {
    const Vec3 c = toCameraArea(position);
    // Draws a cube around the position; size is half the length of an edge.
    for (int32_t edge = 0; edge < 12; ++edge) {
        // Four edges along each axis: the other two axes at -s or +s.
        const int32_t axis = edge / 4, a = edge & 1 ? 1 : -1, b = edge & 2 ? 1 : -1;
        float f[3], t[3];
        // Edge 5 has axis 1, a = 1 and b = -1, so it runs along y from -size to size at z = size
        // and x = -size.
        f[axis] = -size, t[axis] = size;
        f[(axis + 1) % 3] = t[(axis + 1) % 3] = float(a) * size;
        f[(axis + 2) % 3] = t[(axis + 2) % 3] = float(b) * size;
        const Vec3 from{f[0], f[1], f[2]}, to{t[0], t[1], t[2]};
        drawLine3D(color, c + from, c + to, 1.0f);
    }
}

// Grows once per instance whose pose is actually computed, not per piece, so it shows whether
// poses are being shared.
int64_t GraphicsSystem::modelPosesComputed() const { return queue_.posesComputed; }
