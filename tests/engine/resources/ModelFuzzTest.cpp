// Damaged part files against the three binary readers. Under the sanitizers a
// read outside the file image fails the run; every file must either be
// refused or be readable through every accessor.
#include <gtest/gtest.h>

#include <random>

#include "engine/resources/AnimationResource.h"
#include "engine/resources/MeshResource.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ModelTestData.h"
#include "engine/resources/SkeletonResource.h"
#include "engine/resources/Skin.h"
#include "engine/resources/TagsResource.h"

using namespace modeltest;

namespace {
// Reads everything an accepted file offers; the sums keep the reads alive.
double touch(const SkeletonResource& skeleton) {
    // Strings and floats are folded into one number, because a result that depends on the reads
    // keeps the optimiser from dropping them.
    double sum = 0;
    for (int32_t i = 0; i < skeleton.boneCount(); ++i) {
        int32_t bone = i;
        // Parent links reach a root within boneCount steps.
        for (int32_t steps = 0; bone >= 0; ++steps) {
            // A chain that runs through the whole skeleton passes here with steps from 0 to
            // boneCount - 1, so reaching boneCount + 1 means the links form a ring.
            EXPECT_LE(steps, skeleton.boneCount());
            // EXPECT_LE records a failure but does not stop the walk, so without this break a ring
            // of parents would loop forever.
            if (steps > skeleton.boneCount()) break;
            bone = skeleton.parent(bone);
        }
        sum += double(skeleton.boneName(i).size());
    }
    return sum;
}

// Corners are numbered within their own surface, so they are compared with that surface's vertex
// count and not with a total of the mesh.
double touch(const MeshResource& mesh) {
    double sum = 0;
    for (int32_t s = 0; s < mesh.surfaceCount(); ++s) {
        const MeshResource::Surface& surface = mesh.surface(s);
        for (int32_t t = 0; t < surface.triangleCount; ++t) {
            MeshTriangle triangle = mesh.triangle(s, t);
            for (int32_t corner : triangle.corner) {
                EXPECT_GE(corner, 0);
                EXPECT_LT(corner, surface.vertexCount);
            }
        }
        for (int32_t v = 0; v < surface.vertexCount; ++v) {
            MeshVertex vertex = mesh.vertex(s, v);
            // A vertex names a run of weights: firstWeight indexes the block shared by the whole
            // mesh, and weightCount entries follow from there.
            for (int32_t w = 0; w < vertex.weightCount; ++w) sum += mesh.weight(vertex.firstWeight + w).bias;
            sum += double(mesh.collapseTarget(s, v));
        }
    }
    return sum;
}

// The three vector getters overwrite v in turn, so it is a target for their writes and takes no
// part in the sum. An accepted file with no frames reads nothing here.
double touch(const AnimationResource& animation) {
    double sum = 0;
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

// Returns 1 for an accepted image and 0 for a refused one, so that damage can tally the outcomes.
// A refusal has to come with an error text, and an accepted image is read through at once by the
// matching touch overload.
template <typename Kind>
int32_t tryLoad(const std::string& bytes) {
    Kind resource;
    std::string error;
    char* image = trackedCopy(bytes);
    if (!resource.load(image, int32_t(bytes.size()), error)) {
        // A refused load leaves the image with the caller, which has to free it. After an accepted
        // one the resource holds it, so there is no free on that path.
        freeMemory(image);
        EXPECT_FALSE(error.empty());
        return 0;
    }
    // The store to a volatile must take place, so the compiler cannot discard the call to touch as
    // unused.
    volatile double sink = touch(resource);
    (void)sink;
    return 1;
}

// Truncations at every length, every 32-bit field set to hostile values, and
// seeded random byte damage.
template <typename Kind>
void damage(const std::string& good, uint32_t seed, int32_t& accepted, int32_t& refused) {
    // Both tallies are references owned by the test and run on through the three kinds of damage;
    // the caller has to start them at zero.
    auto count = [&](int32_t ok) { ok ? ++accepted : ++refused; };
    // Lengths run from 0, the empty file, to one byte short of the whole, so the undamaged file is
    // not among them.
    for (size_t length = 0; length < good.size(); ++length) count(tryLoad<Kind>(good.substr(0, length)));
    const int32_t size = int32_t(good.size());
    // The values around size straddle the end of the file for fields that hold offsets, the small
    // ones suit counts and indexes, and the extremes provoke sign errors and overflow.
    const int32_t hostile[] = {-1, 0, 1, 3, size - 1, size, size + 1, 0x7fffffff, int32_t(0x80000000), 0x10000};
    // The bound keeps the four patched bytes inside the string. A tail of one to three bytes is
    // left to the random rounds.
    for (size_t at = 0; at + 4 <= good.size(); at += 4) {
        for (int32_t value : hostile) {
            // Starting from a fresh copy leaves one damaged field at a time, so a failure points
            // at a single offset and value.
            std::string bytes = good;
            modelfile::patchInt(bytes, at, value);
            count(tryLoad<Kind>(bytes));
        }
    }
    // mt19937 gives the same sequence for the same seed on every platform, so a failing round can
    // be repeated.
    std::mt19937 random(seed);
    for (int32_t round = 0; round < 400; ++round) {
        std::string bytes = good;
        const int32_t hits = 1 + int32_t(random() % 6);
        // Positions may repeat and a byte may be replaced by its own value, so a round can damage
        // fewer bytes than hits says, or none.
        for (int32_t h = 0; h < hits; ++h) bytes[random() % bytes.size()] = char(random() & 0xff);
        count(tryLoad<Kind>(bytes));
    }
}
}  // namespace

// Both outcomes must occur: a reader that refused everything would never reach touch, and one that
// accepted everything would check nothing.
TEST(ModelFuzz, DamagedSkeletonsNeverReadOutsideTheFile) {
    int32_t accepted = 0, refused = 0;
    damage<SkeletonResource>(writeSkeletonFile(smallSkeleton()), 11, accepted, refused);
    EXPECT_GT(refused, 0);
    EXPECT_GT(accepted, 0);
}

TEST(ModelFuzz, DamagedMeshesNeverReadOutsideTheFile) {
    // The tallies start afresh for each version, so a version whose files were all refused cannot
    // hide behind another. The seeds become 21, 22 and 23.
    for (int32_t version = 1; version <= 3; ++version) {
        int32_t accepted = 0, refused = 0;
        damage<MeshResource>(writeMeshFile(smallMesh(version)), 20u + uint32_t(version), accepted, refused);
        EXPECT_GT(refused, 0) << version;
        EXPECT_GT(accepted, 0) << version;
    }
}

TEST(ModelFuzz, DamagedAnimationsNeverReadOutsideTheFile) {
    // Three frames of two bones keep the file small, since the patch loop loads it ten times for
    // every four bytes.
    for (int32_t version = 1; version <= 2; ++version) {
        int32_t accepted = 0, refused = 0;
        damage<AnimationResource>(writeAnimationFile(smallAnimation(version, 3, 2)), 30u + uint32_t(version), accepted,
                                  refused);
        EXPECT_GT(refused, 0) << version;
        EXPECT_GT(accepted, 0) << version;
    }
}

// The text kinds read whatever they are given: damaged sample texts and
// random bytes end in some model, never outside the text.
TEST(ModelFuzz, DamagedModelTagAndSkinTextsAreReadWithinTheText) {
    const std::string samples[] = {
        "dir Models\\Orc\ntype 3d\nskeleton orc.mds\ntags orc.tag\nanimations {\n idle idle fps 10 {\n"
        "  client {\n   first breathe\n   7 sound a.wav\n  }\n  server { 3 attackMarker }\n }\n}\n"
        "collision {\n1 1 0\n0 1 1\n}\noffset 32 16\nlightColor 1 0.5 0.25\n",
        "type 2d\nanimations {\n fly {\n  baseTexture bat.tga\n  frames 12\n  directions 8\n  additive\n }\n}\n",
        "grip \"left hand\" 1 2 3 1 0 0 0\n\"say \\\"hi\\\"\" spine 0 0 0 1 0 0 0\n",
        "dir Textures\nsurface 2 armour.tga noHighlight\nsurface 3 \"a b.tga\"\n",
    };
    std::mt19937 random(7);
    // These characters open and close blocks, quotes, escapes and comments or extend numbers, so
    // they disturb the structure more often than arbitrary bytes would.
    const char alphabet[] = "{}\"\\/* \n\r\t0123456789-.abcdefxyz";
    for (const std::string& sample : samples) {
        for (int32_t round = 0; round < 300; ++round) {
            std::string text = sample;
            // Adding one to the size lets the cut fall anywhere from the empty text to the
            // complete one.
            if (round % 3 == 0) text = text.substr(0, random() % (text.size() + 1));
            const int32_t hits = 1 + int32_t(random() % 8);
            // The test for an empty text also guards the remainder below, which would divide by
            // zero.
            for (int32_t h = 0; h < hits && !text.empty(); ++h) {
                const size_t at = random() % text.size();
                // Odd rounds write any byte, zero included, and even rounds draw from the
                // alphabet; sizeof counts the terminating zero, hence the - 1.
                text[at] = round % 2 ? char(random() & 0xff) : alphabet[random() % (sizeof(alphabet) - 1)];
            }
            ModelResource model;
            model.load(text.data(), int32_t(text.size()), "fuzz.mdl");
            for (const ModelAnimation& animation : model.animations) {
                // A digit written over a blank or line break can lengthen a frame count, so the
                // texture list must stay bounded. The lookup that follows asks for frames -2 to 17
                // and directions -2 to 9, beyond the sample's 12 and 8 at both ends.
                EXPECT_LE(animation.textures.size(), 16384u);
                (void)animation.spriteTexture(int32_t(random() % 20) - 2, int32_t(random() % 12) - 2);
            }
            // With y = 2 - x the cells run from (-1, 3) to (3, -1), on and off the sample's grid
            // of 3 by 2, in even and odd directions.
            for (int32_t direction = 0; direction < 8; ++direction)
                for (int32_t x = -1; x < 4; ++x) (void)model.isCollisionCell(direction, x, 2 - x);
            TagsResource tags;
            tags.parse(text.data(), int32_t(text.size()));
            const std::string written = tags.write(nullptr);
            TagsResource again;
            again.parse(written.data(), int32_t(written.size()));
            // Whatever names the damage produced, writing must quote them so that one tag stays
            // one line; a name that broke the line would change the count.
            EXPECT_EQ(again.tags.size(), tags.tags.size()) << written;
            Skin skin;
            skin.parse(text.data(), int32_t(text.size()));
        }
    }
}

// Counts near 2^31 in every count field: refused with a reason, and nothing
// overflows on the way (the sanitizers would stop the run).
TEST(ModelFuzz, HostileCountsAreRefusedWithoutOverflow) {
    // With bone records of 8 bytes, 0x40000000 bones take 2^33 bytes, whose low 32 bits are 0; a
    // size worked out in 32 bits would seem to fit.
    const int32_t counts[] = {0x7fffffff, 0x7ffffffe, 0x40000000, 0x10000001, int32_t(0x80000000), -1};
    const std::string skeleton = writeSkeletonFile(smallSkeleton());
    const std::string animation = writeAnimationFile(smallAnimation(2, 3, 2));
    const std::string mesh = writeMeshFile(smallMesh(3));
    for (int32_t count : counts) {
        std::string bytes = skeleton;
        modelfile::patchInt(bytes, 8, count);
        EXPECT_EQ(tryLoad<SkeletonResource>(bytes), 0) << count;
        for (size_t field : {8u, 12u}) {  // frames, bones
            bytes = animation;
            modelfile::patchInt(bytes, field, count);
            EXPECT_EQ(tryLoad<AnimationResource>(bytes), 0) << count;
        }
        bytes = animation;  // both huge: their product does not fit 64 bits once multiplied by a record
        modelfile::patchInt(bytes, 8, count);
        modelfile::patchInt(bytes, 12, count);
        EXPECT_EQ(tryLoad<AnimationResource>(bytes), 0) << count;
        // The surface table starts at byte 40, directly behind the version 3 header, and a record
        // holds its vertex count at 4 and its triangle count at 8.
        for (size_t field : {8u, 40u + 4u, 40u + 8u}) {  // surfaces; the first surface's vertices, triangles
            bytes = mesh;
            modelfile::patchInt(bytes, field, count);
            EXPECT_EQ(tryLoad<MeshResource>(bytes), 0) << count << " at " << field;
        }
    }
}
