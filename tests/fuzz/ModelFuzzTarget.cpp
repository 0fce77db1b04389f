// The model files' readers: the first byte picks the kind (skeleton, mesh and
// animation binaries, the .mdl, .tag and .skn texts), the rest is the file.
// An accepted binary is read through every accessor; written tags read back
// as the same tags.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "engine/core/Memory.h"
#include "engine/resources/AnimationResource.h"
#include "engine/resources/MeshResource.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/SkeletonResource.h"
#include "engine/resources/Skin.h"
#include "engine/resources/TagsResource.h"

// Loads one input as one of six kinds of model file and then uses the result as a caller would.
// The three binary kinds share loadBinary, which picks the touch overload for the loaded type;
// touch walks the resource and fails on bone loops or triangle corners out of range. Tags go
// through a parse, write and parse again, the model text is queried at indexes around its edges,
// and a skin is only parsed. The kind bytes in fuzzSeeds must match the switch.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
// Sums name lengths and lookup results so that the reads have a use. The index from findBone is
// added but not compared with i, so bones that share a name do not fail here.
double touch(const SkeletonResource& skeleton) {
    double sum = 0;
    for (int32_t i = 0; i < skeleton.boneCount(); ++i) {
        int32_t steps = 0;
        // A negative parent ends the walk. With 3 bones a sound chain takes at most 3 steps, so a
        // loop is reported at step 5, the first above 3 + 1, instead of running forever.
        for (int32_t bone = i; bone >= 0; bone = skeleton.parent(bone))
            if (++steps > skeleton.boneCount() + 1) fuzzFail("the parents of a bone form a loop");
        sum += double(skeleton.boneName(i).size()) + skeleton.findBone(skeleton.boneName(i));
    }
    return sum;
}

// Corners must lie from 0 to vertexCount - 1 within their own surface. Weights and collapse
// targets are read but their values are not checked.
double touch(const MeshResource& mesh) {
    double sum = 0;
    for (int32_t s = 0; s < mesh.surfaceCount(); ++s) {
        const MeshResource::Surface& surface = mesh.surface(s);
        for (int32_t t = 0; t < surface.triangleCount; ++t)
            for (int32_t corner : mesh.triangle(s, t).corner)
                if (corner < 0 || corner >= surface.vertexCount) fuzzFail("a triangle names a vertex it lacks");
        for (int32_t v = 0; v < surface.vertexCount; ++v) {
            MeshVertex vertex = mesh.vertex(s, v);
            // A vertex's weights sit in a row from firstWeight: with firstWeight 4 and weightCount
            // 2, entries 4 and 5 are read.
            for (int32_t w = 0; w < vertex.weightCount; ++w) sum += mesh.weight(vertex.firstWeight + w).bias;
            sum += double(mesh.collapseTarget(s, v));
        }
    }
    return sum;
}

double touch(const AnimationResource& animation) {
    double sum = 0;
    // Shared by the three calls below, which overwrite it in turn; its contents are not added to
    // the sum.
    float v[3];
    for (int32_t f = 0; f < animation.frameCount(); ++f) {
        for (int32_t b = 0; b < animation.boneCount(); ++b) sum += animation.pose(f, b).translation[0];
        animation.rootMotion(f, v);
        animation.frameLow(f, v);
        animation.frameHigh(f, v);
        sum += animation.frameRadius(f);
    }
    return sum;
}

template <typename Kind>
void loadBinary(const uint8_t* data, size_t size) {
    // An empty file still gets a block of one byte, and the copy is skipped for it.
    char* image = static_cast<char*>(allocMemory(size ? size : 1, MemoryGeneral));
    if (size) std::memcpy(image, data, size);
    Kind resource;
    std::string error;
    // Ownership of the image depends on the result: after a refusal it is still ours and is freed
    // here, after a success it is left to the resource. Freeing it on both paths would pull the
    // data from under touch.
    if (!resource.load(image, int32_t(size), error)) {
        freeMemory(image);
        if (error.empty()) fuzzFail("a refused file gives no reason");
        return;
    }
    // The volatile store makes the sum count as used, so the compiler cannot discard the work that
    // computes it.
    volatile double sink = touch(resource);
    (void)sink;
}

// Compares the number of tags, their order, names and bone names. The numbers of a tag are not
// compared, so a change in those goes unnoticed here.
void checkTags(const char* text, int32_t size) {
    TagsResource tags;
    tags.parse(text, size);
    const std::string written = tags.write(nullptr);
    TagsResource again;
    again.parse(written.data(), int32_t(written.size()));
    // Must come before the loop, which indexes both lists by the size of the first.
    if (again.tags.size() != tags.tags.size()) fuzzFail("written tags read back as another number:\n" + written);
    for (size_t i = 0; i < tags.tags.size(); ++i)
        if (again.tags[i].name != tags.tags[i].name || again.tags[i].boneName != tags.tags[i].boneName)
            fuzzFail("a written tag reads back as another:\n" + written);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The upper limit of 16777216 bytes, kind byte included, keeps the int32_t casts of the file
    // size below from overflowing.
    if (size == 0 || size > (size_t(1) << 24)) return 0;
    const uint8_t* file = data + 1;
    const size_t fileSize = size - 1;
    const char* text = reinterpret_cast<const char*>(file);
    switch (data[0] % 6) {
        case 0:
            loadBinary<SkeletonResource>(file, fileSize);
            break;
        case 1:
            loadBinary<MeshResource>(file, fileSize);
            break;
        case 2:
            loadBinary<AnimationResource>(file, fileSize);
            break;
        // Frames start at -1, and the cells run from (-1, 3) to (3, -1) for directions 0 to 7, so
        // negative indexes are asked for even when the file declared nothing.
        case 3: {
            ModelResource model;
            model.load(text, int32_t(fileSize), "fuzz.mdl");
            for (const ModelAnimation& animation : model.animations)
                for (int32_t frame = -1; frame < 3; ++frame) (void)animation.spriteTexture(frame, frame + 1);
            for (int32_t direction = 0; direction < 8; ++direction)
                for (int32_t x = -1; x < 4; ++x) (void)model.isCollisionCell(direction, x, 2 - x);
            break;
        }
        case 4:
            checkTags(text, int32_t(fileSize));
            break;
        default: {
            Skin skin;
            skin.parse(text, int32_t(fileSize));
            break;
        }
    }
    return 0;
}

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    // A source file that comes back empty adds no seed, rather than one holding just the kind
    // byte.
    auto add = [&](uint8_t kind, const std::vector<uint8_t>& body) {
        if (body.empty()) return;
        std::vector<uint8_t> seed{kind};
        seed.insert(seed.end(), body.begin(), body.end());
        seeds.push_back(seed);
    };
    const std::pair<const char*, uint8_t> files[] = {
        {"content/Assets/Models/Rigs/Biped/biped.mds", 0}, {"content/Assets/Models/Rigs/Biped/husk.mdm", 1},
        {"content/Assets/Models/Rigs/Biped/walk.mda", 2},  {"content/Assets/Models/Heroes/warrior.mdl", 3},
        {"content/Assets/Models/Sprites/wisp.mdl", 3},     {"content/Assets/Models/Rigs/Biped/biped.tag", 4},
        {"content/Assets/Models/Rigs/Biped/husk.skn", 5}};
    for (const auto& [file, kind] : files) add(kind, sourceFile(file));
    // The first bone name needs its quotes because of the space. The second tag's names end in
    // backslashes right before the closing quote, so the round trip fails if write does not escape
    // them the way parse reads them.
    const std::string tags = "grip \"left hand\" 1 2 3 1 0 0 0\n\"ends \\\\\\\\\" \"bone \\\\\\\\\" 0 0 0 1 0 0 0\n";
    add(4, std::vector<uint8_t>(tags.begin(), tags.end()));
    return seeds;
}
