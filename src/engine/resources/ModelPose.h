#pragma once
// Bone poses in model space. A frame of an animation gives each bone a
// rotation and a translation relative to its parent; a child's rotation is
// applied before its parents' (own x parent), and its translation is turned by
// the parent's transposed rotation matrix.
#include <cstdint>
#include <vector>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector.h"

class AnimationResource;
class SkeletonResource;

// The animation has frames and a pose for every bone of the skeleton.
bool poseFits(const SkeletonResource& skeleton, const AnimationResource& animation);

// One bone at one frame. Callers check poseFits and keep frame and bone in
// range.
void computeBoneTransform(const SkeletonResource& skeleton, const AnimationResource& animation, int32_t frame,
                          int32_t bone, Quaternion& rotation, Vec3& position);

// Every bone at one frame, each parent composed once.
void computeBoneTransforms(const SkeletonResource& skeleton, const AnimationResource& animation, int32_t frame,
                           std::vector<Quaternion>& rotations, std::vector<Vec3>& positions);
