/*
 * Keeps a skeletal animation as its raw file image and decodes poses, root motion and bounds from
 * it on request. The load step checks the header and every table before it sets a member, so the
 * accessors can compute positions without checking the file again. A missing animation has zero
 * counts and a zeroed header, and bounds queries on it fall back to fixed values.
 */
#include "engine/resources/AnimationResource.h"

#include <cstring>

#include "engine/core/Memory.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"

using namespace modelfile;

Resource* AnimationResource::create(const std::string& name, char* buffer, int32_t size, int32_t param) {
    (void)param;
    return createPart<AnimationResource>("Animation", name, buffer, size);
}

// The member defaults already describe an animation without frames. Bounds queries work on it even
// if the allocation fails, because boundsAt returns -1 before the buffer is read; pose and
// rootMotion have no valid frame to be asked for.
Resource* AnimationResource::createMissing(const std::string& name) {
    (void)name;
    auto* animation = new AnimationResource();
    // The header of an animation without frames: 28 zero bytes.
    animation->buffer = static_cast<char*>(allocMemory(size_t(kAnimationHeaderSizeV2), MemoryGeneral));
    if (animation->buffer) {
        std::memset(animation->buffer, 0, size_t(kAnimationHeaderSizeV2));
        animation->size = kAnimationHeaderSizeV2;
    }
    animation->keepsBuffer = true;
    return animation;
}

bool AnimationResource::load(char* image, int32_t imageSize, std::string& error) {
    if (!image || imageSize < kAnimationHeaderSize) {
        error = "shorter than its header";
        return false;
    }
    const int64_t fileSize = imageSize;
    const int32_t version = readInt(image + 4);
    if (version < 1 || version > 2) {
        error = formatString("unsupported version %d", version);
        return false;
    }
    // Version 2 adds the bounds offset at byte 24, so the longer header must be present before
    // that field is read.
    if (version >= 2 && imageSize < kAnimationHeaderSizeV2) {
        error = "shorter than its header";
        return false;
    }
    const int32_t frames = readInt(image + 8);
    const int32_t bones = readInt(image + 12);
    const int32_t framesOffset = readInt(image + 16);
    const int32_t rootMotionOffset = readInt(image + 20);
    // Negative counts are refused before multiplying, since two of them would give a plausible
    // product: -2 frames of -3 bones would look like 6 records.
    if (frames < 0 || bones < 0) {
        error = formatString("%d frames of %d bones", frames, bones);
        return false;
    }
    // Both counts are below 2^31, so their product fits in 64 bits; the
    // record size is checked against what remains of the file.
    if (!tableFits(framesOffset, int64_t(frames) * bones, kBonePoseSize, fileSize)) {
        error = formatString("%d frames of %d bones at offset %d do not fit the file", frames, bones, framesOffset);
        return false;
    }
    if (!tableFits(rootMotionOffset, frames, kRootMotionSize, fileSize)) {
        error = formatString("the root motion at offset %d does not fit the file", rootMotionOffset);
        return false;
    }
    int32_t boundsOffset = -1;
    if (version >= 2) {
        boundsOffset = readInt(image + 24);
        if (!tableFits(boundsOffset, frames, kBoundsSize, fileSize)) {
            error = formatString("the bounds at offset %d do not fit the file", boundsOffset);
            return false;
        }
    }
    // Nothing is assigned until all checks have passed, so each failure above leaves the object
    // unchanged and the image with the caller.
    version_ = version;
    frameCount_ = frames;
    boneCount_ = bones;
    framesOffset_ = framesOffset;
    rootMotionOffset_ = rootMotionOffset;
    boundsOffset_ = boundsOffset;
    buffer = image;
    size = imageSize;
    // The accessors read from this image from now on, so the loader must not free it.
    keepsBuffer = true;
    return true;
}

void AnimationResource::printInfo() { printMessage("  NumFrames - %d\n", frameCount_); }

BonePose AnimationResource::pose(int32_t frame, int32_t bone) const {
    // Records lie frame by frame with a frame's bones together: with 20 bones, bone 3 of frame 2
    // is record 43. The index is computed in 64 bits, as the loader's size check was. Within a
    // record the rotation takes bytes 0 to 15 and the translation follows at 16.
    const char* p = buffer + framesOffset_ + (int64_t(frame) * boneCount_ + bone) * kBonePoseSize;
    BonePose out;
    for (int32_t i = 0; i < 4; ++i) out.rotation[i] = readFloat(p + 4 * i);
    for (int32_t i = 0; i < 3; ++i) out.translation[i] = readFloat(p + 16 + 4 * i);
    return out;
}

void AnimationResource::rootMotion(int32_t frame, float out[3]) const {
    const char* p = buffer + rootMotionOffset_ + int64_t(frame) * kRootMotionSize;
    for (int32_t i = 0; i < 3; ++i) out[i] = readFloat(p + 4 * i);
}

int64_t AnimationResource::boundsAt(int32_t frame) const {
    // The test for no frames must come before the clamping, which would otherwise turn the frame
    // into -1 and yield a position before the table.
    if (boundsOffset_ < 0 || frameCount_ < 1) return -1;
    // With 10 frames, frame -3 becomes 0 and frame 12 becomes 9.
    if (frame < 0) frame = 0;
    if (frame >= frameCount_) frame = frameCount_ - 1;
    return boundsOffset_ + int64_t(frame) * kBoundsSize;
}

void AnimationResource::frameLow(int32_t frame, float out[3]) const {
    int64_t at = boundsAt(frame);
    if (at < 0) {
        out[0] = -20.0f, out[1] = -20.0f, out[2] = 0.0f;
        return;
    }
    // A bounds record holds the low corner at byte 0, the high corner at 12 and the radius at 24;
    // the three frame accessors must agree on this.
    for (int32_t i = 0; i < 3; ++i) out[i] = readFloat(buffer + at + 4 * i);
}

void AnimationResource::frameHigh(int32_t frame, float out[3]) const {
    int64_t at = boundsAt(frame);
    if (at < 0) {
        // Not (20, 20, 60): files without bounds have always been drawn with this box.
        out[0] = -20.0f, out[1] = -20.0f, out[2] = 60.0f;
        return;
    }
    for (int32_t i = 0; i < 3; ++i) out[i] = readFloat(buffer + at + 12 + 4 * i);
}

float AnimationResource::frameRadius(int32_t frame) const {
    int64_t at = boundsAt(frame);
    return at < 0 ? 30.0f : readFloat(buffer + at + 24);
}
