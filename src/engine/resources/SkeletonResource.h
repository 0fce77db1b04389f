#pragma once
// A model's skeleton (.mds): the bones, each with its parent and name. The
// file image is kept; the loader checks every count, parent and name offset
// against it and refuses a damaged file or a parent cycle.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/resources/Resource.h"

class SkeletonResource : public Resource {
public:
    // The kind's create callback: null (with an error) for a damaged file.
    static Resource* create(const std::string& name, char* buffer, int32_t size, int32_t param);
    // Checks and takes the image; false with the reason in error. Does not
    // take the buffer on failure.
    bool load(char* image, int32_t imageSize, std::string& error);

    void printInfo() override;

    int32_t boneCount() const { return int32_t(parents_.size()); }
    // -1 for a root or an index outside the bones.
    int32_t parent(int32_t bone) const;
    // "" for an index outside the bones.
    const std::string& boneName(int32_t bone) const;
    // The first bone of that name, letter case ignored; -1 when none.
    int32_t findBone(const std::string& name) const;

private:
    std::vector<int32_t> parents_;
    std::vector<std::string> names_;
};
