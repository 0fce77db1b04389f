/*
 * Turns the parent-relative poses of one animation frame into model-space rotations and positions.
 * Both entry points start from a root, whose pose needs no parent, and apply compose on the way
 * down; one follows a single bone's chain, the other fills arrays for the whole skeleton.
 */
#include "engine/resources/ModelPose.h"

#include "engine/core/Matrix.h"
#include "engine/resources/AnimationResource.h"
#include "engine/resources/SkeletonResource.h"

namespace {
void fromPose(const BonePose& pose, Quaternion& rotation, Vec3& translation) {
    rotation = Quaternion{pose.rotation[0], pose.rotation[1], pose.rotation[2], pose.rotation[3]};
    translation = Vec3{pose.translation[0], pose.translation[1], pose.translation[2]};
}

// child = (own x parent rotation, parent position + parent matrix^T x own translation)
void compose(const Quaternion& parentRotation, const Vec3& parentPosition, Quaternion& rotation, Vec3& position) {
    Matrix3 parentMatrix;
    quatToMatrix(parentRotation, parentMatrix);
    Vec3 turned;
    // On entry position holds the bone's own translation; the parent's values must already be in
    // model space.
    mat3TransposeTransformVec3(turned, position, parentMatrix);
    position = parentPosition + turned;
    quatMultiply(rotation, rotation, parentRotation);
}
}  // namespace

// Extra bones in the animation are allowed and go unread; a skeleton with more bones than the
// animation is refused.
bool poseFits(const SkeletonResource& skeleton, const AnimationResource& animation) {
    return animation.frameCount() > 0 && animation.boneCount() >= skeleton.boneCount();
}

void computeBoneTransform(const SkeletonResource& skeleton, const AnimationResource& animation, int32_t frame,
                          int32_t bone, Quaternion& rotation, Vec3& position) {
    // The chain up to the root; the skeleton's loader refused parent cycles,
    // so it ends within boneCount steps.
    std::vector<int32_t> chain;
    chain.reserve(16);
    // Bone first, root last. The bone must not be negative, or the chain stays empty and has no
    // root entry to start from.
    for (int32_t b = bone; b >= 0 && int32_t(chain.size()) <= skeleton.boneCount(); b = skeleton.parent(b))
        chain.push_back(b);
    const int32_t depth = int32_t(chain.size());
    auto at = [&](int32_t i) { return chain[size_t(i)]; };
    fromPose(animation.pose(frame, at(depth - 1)), rotation, position);
    for (int32_t i = depth - 2; i >= 0; --i) {
        // Copies, because fromPose overwrites both outputs with the child's own pose.
        Quaternion parentRotation = rotation;
        Vec3 parentPosition = position;
        fromPose(animation.pose(frame, at(i)), rotation, position);
        compose(parentRotation, parentPosition, rotation, position);
    }
}

void computeBoneTransforms(const SkeletonResource& skeleton, const AnimationResource& animation, int32_t frame,
                           std::vector<Quaternion>& rotations, std::vector<Vec3>& positions) {
    const int32_t count = skeleton.boneCount();
    rotations.assign(size_t(count), Quaternion());
    positions.assign(size_t(count), Vec3());
    std::vector<uint8_t> done(size_t(count), 0);
    std::vector<int32_t> stack;
    // With bone 0 a child of root 2, the first pass stacks 0 then 2 and pops 2 first; when the
    // loop reaches 2 it is done and adds nothing.
    for (int32_t bone = 0; bone < count; ++bone) {
        // Parents first, whatever order the file lists them in.
        for (int32_t b = bone; b >= 0 && !done[size_t(b)]; b = skeleton.parent(b)) stack.push_back(b);
        while (!stack.empty()) {
            const int32_t b = stack.back();
            stack.pop_back();
            fromPose(animation.pose(frame, b), rotations[size_t(b)], positions[size_t(b)]);
            const int32_t parent = skeleton.parent(b);
            if (parent >= 0)
                compose(rotations[size_t(parent)], positions[size_t(parent)], rotations[size_t(b)],
                        positions[size_t(b)]);
            done[size_t(b)] = 1;
        }
    }
}
