#pragma once
// A model's attachment tags (.tag text): named points that hang from a bone
// with an offset and a rotation. The text is parsed and not kept.
//
// One tag per line: name, bone name, position x y z, rotation w x y z. Names
// holding blanks are quoted; a missing bone name is empty, missing numbers 0.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"

class SkeletonResource;

struct ModelTag {
    std::string name;
    std::string boneName;
    int32_t bone = -1;  // -1 until resolved against a skeleton
    Vec3 position;
    Quaternion rotation;
};

class TagsResource : public Resource {
public:
    static Resource* create(const std::string& name, char* buffer, int32_t size, int32_t param);
    void parse(const char* text, int32_t size);

    void printInfo() override;

    // Sets every tag's bone index from its bone name (-1 for a name the
    // skeleton lacks, or without a skeleton).
    void resolveBones(const SkeletonResource* skeleton);
    // Resolves first when needed; the first tag of that name, letter case
    // ignored, or -1.
    int32_t findTag(const SkeletonResource* skeleton, const std::string& name);

    // The text of a tag file: names that need it are quoted. A tag whose bone
    // index names a bone of the skeleton is written with that bone's name,
    // any other with the bone name it holds.
    std::string write(const SkeletonResource* skeleton) const;

    std::vector<ModelTag> tags;
    bool resolved = false;
};

// A name as one token of our text formats (quoteToken): a written line
// always reads back as the same tag.
std::string quoteTokenIfNeeded(const std::string& text);
