#pragma once
// A skeletal animation (.mda, versions 1 and 2): per frame a pose of every
// bone relative to its parent, the root motion and, from version 2, bounds.
// The file image is kept and read in place; the loader checks the tables
// against it and refuses a damaged file.
#include <cstdint>
#include <string>

#include "engine/resources/ModelFormats.h"
#include "engine/resources/Resource.h"

class AnimationResource : public Resource {
public:
    static Resource* create(const std::string& name, char* buffer, int32_t size, int32_t param);
    // A missing file: no frames, no root motion, no bounds.
    static Resource* createMissing(const std::string& name);
    // Checks and takes the image; false with the reason in error. Does not
    // take the buffer on failure.
    bool load(char* image, int32_t imageSize, std::string& error);

    void printInfo() override;

    int32_t version() const { return version_; }
    int32_t frameCount() const { return frameCount_; }
    int32_t boneCount() const { return boneCount_; }
    // Callers keep frame and bone within the counts.
    BonePose pose(int32_t frame, int32_t bone) const;
    // The model's displacement during a frame; x is the forward distance.
    void rootMotion(int32_t frame, float out[3]) const;

    // A frame's bounds; a frame outside the animation takes the nearest one.
    // Without bounds (version 1, or no frames): low (-20, -20, 0), high
    // (-20, -20, 60), radius 30.
    void frameLow(int32_t frame, float out[3]) const;
    void frameHigh(int32_t frame, float out[3]) const;
    float frameRadius(int32_t frame) const;

private:
    // The bounds record of a frame, or -1 when the file has none.
    int64_t boundsAt(int32_t frame) const;

    int32_t version_ = 0;
    int32_t frameCount_ = 0;
    int32_t boneCount_ = 0;
    int32_t framesOffset_ = 0;
    int32_t rootMotionOffset_ = 0;
    int32_t boundsOffset_ = -1;
};
