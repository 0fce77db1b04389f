/*
 * Checks the binary skeleton, mesh and animation readers against small files that the test data's
 * writers build in memory. Good files must give back the values that went in, including the
 * answers for indexes outside their range. Damaged ones are made by cutting a good file or
 * overwriting a 32-bit field at a fixed byte offset, and must be refused, as a rule with an error
 * text that names the fault. Loads go through one helper that settles who frees the image. The
 * offsets spell out the file layout, so a change to a writer or a header has to be followed here.
 */
#include <gtest/gtest.h>

#include "engine/resources/AnimationResource.h"
#include "engine/resources/MeshResource.h"
#include "engine/resources/ModelTestData.h"
#include "engine/resources/SkeletonResource.h"

using namespace modeltest;

namespace {
// Gives the resource its own copy of the bytes. On success the resource keeps that copy, on
// failure it is freed here, so a reader must not hold on to the pointer when it returns false.
template <typename Kind>
bool loadInto(Kind& resource, const std::string& bytes, std::string& error) {
    char* image = trackedCopy(bytes);
    if (resource.load(image, int32_t(bytes.size()), error)) return true;
    freeMemory(image);
    return false;
}

void setInt(std::string& bytes, size_t at, int32_t value) { modelfile::patchInt(bytes, at, value); }
}  // namespace

TEST(SkeletonFile, BonesParentsAndNames) {
    SkeletonResource skeleton;
    std::string error;
    ASSERT_TRUE(loadInto(skeleton, writeSkeletonFile(smallSkeleton()), error)) << error;
    ASSERT_EQ(skeleton.boneCount(), 4);
    // The fixture has a root at 0, the spine below it, the left hand below the spine, and a tail
    // that hangs from the root again.
    EXPECT_EQ(skeleton.parent(0), -1);
    EXPECT_EQ(skeleton.parent(2), 1);
    EXPECT_EQ(skeleton.parent(3), 0);
    // An index outside the bones answers like a root, so a walk up the parents ends there instead
    // of reading past the table.
    EXPECT_EQ(skeleton.parent(9), -1);
    EXPECT_EQ(skeleton.boneName(2), "left hand");
    EXPECT_EQ(skeleton.boneName(-1), "");
    // Bone names are compared without regard to case.
    EXPECT_EQ(skeleton.findBone("LEFT Hand"), 2);
    EXPECT_EQ(skeleton.findBone("right hand"), -1);
}

TEST(SkeletonFile, DamagedFilesAreRefusedWithTheReason) {
    const std::string good = writeSkeletonFile(smallSkeleton());
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    std::vector<Case> cases;
    // The header takes 12 bytes, so 11 is the longest file that is still too short for it.
    cases.push_back({"truncated header", good.substr(0, 11), "header"});
    std::string bytes = good;
    setInt(bytes, 8, 1000);
    cases.push_back({"bone count past the end", bytes, "bone count"});
    bytes = good;
    setInt(bytes, 8, -1);
    cases.push_back({"negative bone count", bytes, "bone count"});
    bytes = good;
    // Bone records of 8 bytes start at byte 12, with the parent first and the name's offset 4
    // bytes later. This is byte 28, the parent of bone 2, and 7 lies beyond the four bones.
    setInt(bytes, 12 + 8 * 2, 7);
    cases.push_back({"parent outside the bones", bytes, "parent 7"});
    bytes = good;
    setInt(bytes, 12 + 8 * 1, 1);
    cases.push_back({"own parent", bytes, "parent 1"});
    // spine -> left hand -> spine
    bytes = good;
    // Both links stay within the bone range, so a range check passes them and following the
    // parents is what finds the ring.
    setInt(bytes, 12 + 8 * 1, 2);
    cases.push_back({"parent cycle", bytes, "cycle"});
    bytes = good;
    // Byte 40 is the name offset of bone 3. The file's size is the first offset outside the file,
    // which makes this the smallest bad value.
    setInt(bytes, 12 + 8 * 3 + 4, int32_t(good.size()));
    cases.push_back({"name past the end", bytes, "outside"});
    bytes = good;
    bytes.back() = 'x';  // the last name loses its terminator
    cases.push_back({"unterminated name", bytes, "unterminated"});
    for (const Case& c : cases) {
        SkeletonResource skeleton;
        std::string error;
        EXPECT_FALSE(loadInto(skeleton, c.bytes, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        // loadInto has already freed the image here, so a pointer left in the resource would
        // dangle.
        EXPECT_EQ(skeleton.buffer, nullptr) << c.what;
    }
}

// The offsets are compared along with the counts, so the reader has to bring both versions to one
// record form with the same meaning.
TEST(MeshFile, VersionOneAndTwoGiveTheSameSurfaceRecords) {
    MeshResource one, two;
    std::string error;
    ASSERT_TRUE(loadInto(one, writeMeshFile(smallMesh(1)), error)) << error;
    ASSERT_TRUE(loadInto(two, writeMeshFile(smallMesh(2)), error)) << error;
    ASSERT_EQ(one.surfaceCount(), 2);
    ASSERT_EQ(two.surfaceCount(), 2);
    for (int32_t s = 0; s < 2; ++s) {
        const MeshResource::Surface& a = one.surface(s);
        const MeshResource::Surface& b = two.surface(s);
        EXPECT_EQ(a.number, b.number);
        EXPECT_EQ(a.triangleCount, b.triangleCount);
        EXPECT_EQ(a.vertexCount, b.vertexCount);
        EXPECT_EQ(a.trianglesOffset, b.trianglesOffset);
        EXPECT_EQ(a.verticesOffset, b.verticesOffset);
        for (int32_t v = 0; v < a.vertexCount; ++v) {
            EXPECT_EQ(one.vertex(s, v).u, two.vertex(s, v).u);
            EXPECT_EQ(one.vertex(s, v).firstWeight, two.vertex(s, v).firstWeight);
        }
    }
    EXPECT_EQ(one.surface(0).number, 7);
    EXPECT_EQ(one.surface(0).triangleCount, 2);
    EXPECT_EQ(one.surface(0).vertexCount, 4);
    EXPECT_EQ(one.triangle(0, 1).corner[2], 3);
    EXPECT_EQ(one.surface(1).number, 2);
    // The totals cover both surfaces: 3 triangles are 2 and 1, and 7 vertices are 4 and 3.
    EXPECT_EQ(one.headerTriangleCount(), 3);
    EXPECT_EQ(one.headerVertexCount(), 7);
    EXPECT_EQ(one.highestBone(), 3);
    // Without a map a vertex collapses into itself, so callers need no special case for the older
    // versions.
    EXPECT_EQ(one.collapseTarget(0, 3), 3);  // no maps below version 3
}

// The number of weights follows from the length of their block, at 20 bytes a weight. In version 2
// the block runs to the end of the file, in version 3 to the collapse maps, so the 8 weights of
// the fixture span 160 bytes.
TEST(MeshFile, WeightCountsEndAtTheCollapseMapsOrTheFile) {
    MeshResource two, three;
    std::string error;
    const std::string v2 = writeMeshFile(smallMesh(2));
    const std::string v3 = writeMeshFile(smallMesh(3));
    ASSERT_TRUE(loadInto(two, v2, error)) << error;
    ASSERT_TRUE(loadInto(three, v3, error)) << error;
    // Bytes 32 and 36 of the header hold the offsets of the weights and of the collapse maps; the
    // second is read from the version 3 file.
    const int32_t weightsOffset2 = modelfile::readInt(v2.data() + 32);
    const int32_t weightsOffset3 = modelfile::readInt(v3.data() + 32);
    const int32_t collapseOffset = modelfile::readInt(v3.data() + 36);
    EXPECT_EQ(two.weightCount(), (int32_t(v2.size()) - weightsOffset2) / 20);
    EXPECT_EQ(three.weightCount(), (collapseOffset - weightsOffset3) / 20);
    EXPECT_EQ(three.weightCount(), 8);
    EXPECT_EQ(three.weight(5).bone, 3);
    EXPECT_EQ(three.weight(5).position[1], 2.0f);
    EXPECT_TRUE(three.hasCollapseMaps());
    EXPECT_EQ(three.collapseTarget(0, 3), 2);
    EXPECT_EQ(three.collapseTarget(1, 2), 0);
}

TEST(MeshFile, DamagedFilesAreRefusedWithTheReason) {
    const std::string good = writeMeshFile(smallMesh(3));
    // The tables are found through the header's own offsets at 20, 24 and 28, so the cases keep
    // hitting the right fields if the writer moves a table.
    const int32_t surfaces = modelfile::readInt(good.data() + 20);
    const int32_t triangles = modelfile::readInt(good.data() + 24);
    const int32_t vertices = modelfile::readInt(good.data() + 28);
    struct Case {
        const char* what;
        size_t at;
        int32_t value;
        const char* reason;
    };
    // The index cases use the first value that is out of range: surface 0 has vertices 0 to 3, so
    // corner 4 is bad, and with weights 0 to 7 a first weight of 8 is bad. The triangle offset
    // near the end leaves 4 bytes, where one triangle needs 12.
    const Case cases[] = {
        {"unknown version", 4, 4, "version 4"},
        {"version 0", 4, 0, "version 0"},
        {"surfaces past the end", 8, 1 << 20, "surfaces"},
        {"surface table outside", 20, -4, "surfaces"},
        {"weights past the collapse maps", 32, int32_t(good.size()), "weight block"},
        {"collapse maps past the end", 36, int32_t(good.size()) + 4, "weight block"},
        {"surface vertex count too large", size_t(surfaces) + 4, 1000, "vertices of surface 0"},
        {"surface triangles outside", size_t(surfaces) + 16, int32_t(good.size()) - 4, "triangles of surface 0"},
        {"collapse map outside", size_t(surfaces) + 20, -1, "collapse map of surface 0"},
        {"triangle corner past the surface", size_t(triangles) + 8, 4, "names the vertex 4"},
        {"negative triangle corner", size_t(triangles), -1, "names the vertex -1"},
        {"weights past the block", size_t(vertices) + 24, 8, "weights outside"},
        {"negative weight count", size_t(vertices) + 20, -1, "weights outside"},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        setInt(bytes, c.at, c.value);
        MeshResource mesh;
        std::string error;
        EXPECT_FALSE(loadInto(mesh, bytes, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    // A weight naming a negative bone, and a collapse target outside its surface.
    std::string bytes = good;
    // A weight record begins with its bone, so the start of the weight block is the bone of the
    // first weight.
    setInt(bytes, size_t(modelfile::readInt(good.data() + 32)), -2);
    MeshResource mesh;
    std::string error;
    EXPECT_FALSE(loadInto(mesh, bytes, error));
    EXPECT_NE(error.find("bone -2"), std::string::npos) << error;
    bytes = good;
    // The first entry of the collapse maps belongs to a surface of four vertices, which makes 4
    // the first target outside it.
    setInt(bytes, size_t(modelfile::readInt(good.data() + 36)), 4);
    // The same mesh object takes another image after a refusal, so a failed load must leave it fit
    // for a further one.
    EXPECT_FALSE(loadInto(mesh, bytes, error));
    EXPECT_NE(error.find("collapses into the vertex 4"), std::string::npos) << error;
}

TEST(MeshFile, SurfacesSharingOneTableMoreThanTheFileHoldsAreRefused) {
    // One surface of 40 vertices and two of one, then the two made to name
    // the big table too: each would decode it again.
    MeshFileData data;
    data.version = 2;
    for (int32_t s = 0; s < 3; ++s) {
        MeshFileSurface surface;
        surface.number = s;
        // Each vertex brings one weight of its own, so its first weight equals its running number
        // across the surfaces.
        for (int32_t v = 0; v < (s == 0 ? 40 : 1); ++v) {
            MeshVertex vertex;
            vertex.weightCount = 1;
            vertex.firstWeight = int32_t(data.weights.size());
            surface.vertices.push_back(vertex);
            data.weights.push_back(MeshWeight{});
        }
        // A triangle with three equal corners is valid for the reader and fits the surfaces that
        // have a single vertex.
        surface.triangles = {{{0, 0, 0}}};
        data.surfaces.push_back(surface);
    }
    const std::string good = writeMeshFile(data);
    MeshResource mesh;
    std::string error;
    ASSERT_TRUE(loadInto(mesh, good, error)) << error;
    // Surface 0 uses weights 0 to 39 and surface 1 weight 40, which leaves 41 for surface 2.
    EXPECT_EQ(mesh.vertex(2, 0).firstWeight, 41);
    std::string bytes = good;
    const size_t surfaces = size_t(modelfile::readInt(good.data() + 20));
    // In version 2 a surface record has 20 bytes, with the vertex count at 4 and the vertex offset
    // at 12. Every range is inside the file afterwards, yet the surfaces claim 120 vertices where
    // the file holds 42, so the overlap has to be detected by itself.
    for (size_t s = 1; s < 3; ++s) {
        setInt(bytes, surfaces + s * 20 + 4, 40);
        setInt(bytes, surfaces + s * 20 + 12, modelfile::readInt(good.data() + surfaces + 12));
    }
    MeshResource shared;
    EXPECT_FALSE(loadInto(shared, bytes, error));
    EXPECT_NE(error.find("tables of surface 1 overlap"), std::string::npos) << error;
}

TEST(AnimationFile, PosesRootMotionAndBounds) {
    AnimationResource animation;
    std::string error;
    ASSERT_TRUE(loadInto(animation, writeAnimationFile(smallAnimation(2, 6, 4)), error)) << error;
    EXPECT_EQ(animation.frameCount(), 6);
    EXPECT_EQ(animation.boneCount(), 4);
    // The fixture's values encode their place: bone b of frame f has the third coordinate 100 f +
    // b, here 500 + 3, and the root motion is 1.5 + f.
    EXPECT_EQ(animation.pose(5, 3).translation[2], 503.0f);
    // Rotations are stored with w last, so 1 in the fourth place is the rotation that turns
    // nothing.
    EXPECT_EQ(animation.pose(2, 1).rotation[3], 1.0f);
    float v[3];
    animation.rootMotion(4, v);
    EXPECT_EQ(v[0], 5.5f);
    animation.frameLow(3, v);
    EXPECT_EQ(v[0], -3.0f);
    animation.frameHigh(3, v);
    EXPECT_EQ(v[2], 13.0f);
    // Radii are 5 + f. With six frames, index 99 is held at frame 5 and gives 10, and -1 is held
    // at frame 0 and gives 5.
    EXPECT_EQ(animation.frameRadius(2), 7.0f);
    // Outside the frames: the nearest frame.
    EXPECT_EQ(animation.frameRadius(99), 10.0f);
    EXPECT_EQ(animation.frameRadius(-1), 5.0f);
}

TEST(AnimationFile, WithoutBoundsEveryFrameHasTheFixedBox) {
    AnimationResource animation;
    std::string error;
    ASSERT_TRUE(loadInto(animation, writeAnimationFile(smallAnimation(1, 3, 2)), error)) << error;
    for (int32_t frame = 0; frame < 3; ++frame) {
        float low[3], high[3];
        animation.frameLow(frame, low);
        animation.frameHigh(frame, high);
        EXPECT_EQ(low[0], -20.0f);
        EXPECT_EQ(low[1], -20.0f);
        EXPECT_EQ(low[2], 0.0f);
        EXPECT_EQ(high[0], -20.0f);
        EXPECT_EQ(high[1], -20.0f);
        EXPECT_EQ(high[2], 60.0f);
        EXPECT_EQ(animation.frameRadius(frame), 30.0f);
    }
    // The animation used for an absent file has no frames but still answers queries; its size is
    // that of the bare 28-byte header. The caller owns it and deletes it.
    Resource* missing = AnimationResource::createMissing("gone.mda");
    auto* empty = static_cast<AnimationResource*>(missing);
    EXPECT_EQ(empty->frameCount(), 0);
    EXPECT_EQ(empty->size, 28);
    EXPECT_EQ(empty->frameRadius(0), 30.0f);
    delete missing;
}

TEST(AnimationFile, DamagedFilesAreRefusedWithTheReason) {
    const std::string good = writeAnimationFile(smallAnimation(2, 3, 2));
    struct Case {
        const char* what;
        size_t at;
        int32_t value;
        const char* reason;
    };
    // The header holds the frame count at 8, the bone count at 12 and the offsets of the frames,
    // root motion and bounds at 16, 20 and 24. The root motion case leaves 8 bytes, too few for
    // three frames even at one float each.
    const Case cases[] = {
        {"version 3", 4, 3, "version 3"},
        {"frames past the end", 8, 10, "do not fit"},
        {"huge frame and bone counts", 8, 0x7fffffff, "do not fit"},
        {"negative bones", 12, -2, "-2 bones"},
        {"frame table outside", 16, -28, "do not fit"},
        {"root motion past the end", 20, int32_t(good.size()) - 8, "root motion"},
        {"bounds past the end", 24, int32_t(good.size()) - 27, "bounds"},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        setInt(bytes, c.at, c.value);
        AnimationResource animation;
        std::string error;
        EXPECT_FALSE(loadInto(animation, bytes, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    std::string bytes = good;
    // The largest bone count makes the product with the frames overflow 32 bits, so the size check
    // has to be done in a wider type.
    setInt(bytes, 12, 0x7fffffff);
    AnimationResource animation;
    std::string error;
    EXPECT_FALSE(loadInto(animation, bytes, error));
    // One byte short of the 28-byte header.
    EXPECT_FALSE(loadInto(animation, good.substr(0, 27), error));
    EXPECT_NE(error.find("header"), std::string::npos);
}
