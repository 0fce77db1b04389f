/*
 * Turns a skeleton file image into two parallel arrays, parents and names, that share one bone
 * index. Loading works on local copies and checks them completely before the members are set, so
 * the lookups below need only a range check on the index they are given. Code that climbs from
 * parent to parent relies on the cycle check made here.
 */
#include "engine/resources/SkeletonResource.h"

#include <cstring>

#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/resources/ModelFormats.h"

using namespace modelfile;

Resource* SkeletonResource::create(const std::string& name, char* buffer, int32_t size, int32_t param) {
    (void)param;
    return createPart<SkeletonResource>("Skeleton", name, buffer, size);
}

bool SkeletonResource::load(char* image, int32_t imageSize, std::string& error) {
    if (!image || imageSize < kSkeletonHeaderSize) {
        error = "shorter than its header";
        return false;
    }
    const int64_t fileSize = imageSize;
    const int32_t count = readInt(image + 8);
    // The count comes from the file, so it has to pass this check before it sizes the arrays and
    // bounds the record reads.
    if (!tableFits(kSkeletonHeaderSize, count, kSkeletonBoneSize, fileSize)) {
        error = formatString("bone count %d does not fit the file", count);
        return false;
    }
    std::vector<int32_t> parents(size_t(count), -1);
    std::vector<std::string> names;
    names.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const char* record = image + kSkeletonHeaderSize + int64_t(i) * kSkeletonBoneSize;
        const int32_t parent = readInt(record);
        const int32_t nameOffset = readInt(record + 4);
        // A parent may stand after its child in the file; only the range and a bone naming itself
        // are refused here. Longer loops are found below.
        if (parent < -1 || parent >= count || parent == i) {
            error = formatString("bone %d has the parent %d", i, parent);
            return false;
        }
        if (nameOffset < 0 || nameOffset >= imageSize) {
            error = formatString("bone %d has its name outside the file", i);
            return false;
        }
        // The search ends at the file's end, so a name without its closing zero is refused instead
        // of being read past the image.
        const void* end = std::memchr(image + nameOffset, 0, size_t(fileSize - nameOffset));
        if (!end) {
            error = formatString("bone %d has an unterminated name", i);
            return false;
        }
        parents[size_t(i)] = parent;
        names[size_t(i)].assign(image + nameOffset, size_t(static_cast<const char*>(end) - (image + nameOffset)));
    }
    // Transforms follow the parent links to a root; a loop would never end.
    // 0 unvisited, 1 on the current walk, 2 known to reach a root.
    std::vector<uint8_t> state(size_t(count), 0);
    // With parents -1, 0, 1 the walk from bone 0 ends at the root and marks it 2, and later walks
    // stop at a bone marked 2. With parents 1, 0 the walk from bone 0 marks both bones 1 and meets
    // bone 0 again, which is the cycle.
    for (int32_t i = 0; i < count; ++i) {
        int32_t bone = i;
        while (bone >= 0 && state[size_t(bone)] == 0) {
            state[size_t(bone)] = 1;
            bone = parents[size_t(bone)];
        }
        if (bone >= 0 && state[size_t(bone)] == 1) {
            error = formatString("the parents of bone %d form a cycle", bone);
            return false;
        }
        // The finished walk is marked 2; left at 1, its bones would look like a cycle to the next
        // walk that meets them.
        for (bone = i; bone >= 0 && state[size_t(bone)] == 1; bone = parents[size_t(bone)]) state[size_t(bone)] = 2;
    }
    parents_ = std::move(parents);
    names_ = std::move(names);
    buffer = image;
    size = imageSize;
    keepsBuffer = true;
    return true;
}

void SkeletonResource::printInfo() { printMessage("NumBones - %d\n", boneCount()); }

int32_t SkeletonResource::parent(int32_t bone) const {
    return bone >= 0 && bone < boneCount() ? parents_[size_t(bone)] : -1;
}

const std::string& SkeletonResource::boneName(int32_t bone) const {
    static const std::string kNone;
    return bone >= 0 && bone < boneCount() ? names_[size_t(bone)] : kNone;
}

int32_t SkeletonResource::findBone(const std::string& name) const {
    for (size_t i = 0; i < names_.size(); ++i)
        if (compareNoCase(names_[i], name) == 0) return int32_t(i);
    return -1;
}
