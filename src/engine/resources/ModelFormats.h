#pragma once
// The binary part files of a model, their records, and the little-endian
// field access shared by the readers (SkeletonResource, MeshResource,
// AnimationResource) and the writers (ModelFileWriter, tools/mkmodel).
//
// Every field is 32 bits, little-endian: a signed integer or an IEEE-754
// single float. Offsets count bytes from the start of the file.
//
// Skeleton (.mds)
//   0  int32  (not read; we write "MDS1")
//   4  int32  (not read; we write 1)
//   8  boneCount
//   12 boneCount x { parent (-1 for a root), nameOffset (zero-terminated name) }
//
// Mesh (.mdm)
//   0  int32 (not read; we write "MDM1")    4  version 1..3
//   8  surfaceCount   12 triangleCount   16 vertexCount   (the last two only reported)
//   20 surfacesOffset 24 trianglesOffset 28 verticesOffset 32 weightsOffset
//   36 collapseMapOffset (version 3 only)
//   surface record, version 1:    number, triangles, vertices, trianglesOffset, verticesOffset
//   surface record, versions 2-3: number, vertices, triangles, verticesOffset, trianglesOffset
//                                 [, collapseOffset (version 3)]
//   triangle 12 bytes: three vertex indices into the surface's vertices
//   vertex 28 bytes: u, v, normal x y z, weightCount, firstWeight
//   weight 20 bytes: bone, position x y z (bone space), bias
//   The weights run to collapseMapOffset (version 3) or to the end of the
//   file; a collapse map is one int32 target per vertex of its surface.
//
// Animation (.mda)
//   0  int32 (not read; we write "MDA1")   4  version 1..2
//   8  frameCount   12 boneCount   16 framesOffset   20 rootMotionOffset
//   24 boundsOffset (version 2)
//   frames: frameCount x boneCount x { rotation x y z w, translation x y z }
//   root motion: frameCount x { x y z }
//   bounds: frameCount x { low x y z, high x y z, radius }
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/Print.h"
#include "engine/core/SizeChecks.h"
#include "engine/resources/Resource.h"

namespace modelfile {

constexpr int32_t kSkeletonHeaderSize = 12;
constexpr int32_t kSkeletonBoneSize = 8;
constexpr int32_t kMeshHeaderSize = 36;  // versions 1 and 2
constexpr int32_t kMeshHeaderSizeV3 = 40;
constexpr int32_t kSurfaceSize = 20;  // versions 1 and 2
constexpr int32_t kSurfaceSizeV3 = 24;
constexpr int32_t kTriangleSize = 12;
constexpr int32_t kVertexSize = 28;
constexpr int32_t kWeightSize = 20;
constexpr int32_t kAnimationHeaderSize = 24;  // version 1
constexpr int32_t kAnimationHeaderSizeV2 = 28;
constexpr int32_t kBonePoseSize = 28;
constexpr int32_t kRootMotionSize = 12;
constexpr int32_t kBoundsSize = 28;

// Four ASCII letters as the int32 that reads them in file order.
constexpr int32_t fourCC(char a, char b, char c, char d) {
    return int32_t(uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
                   uint32_t(uint8_t(d)) << 24);
}

inline uint32_t fromLittleEndian(uint32_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return __builtin_bswap32(v);
#else
    return v;
#endif
}

// Unaligned reads: offsets come from the file and need not be multiples of 4.
inline int32_t readInt(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return int32_t(fromLittleEndian(v));
}
inline float readFloat(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    v = fromLittleEndian(v);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
inline void writeInt(std::string& out, int32_t value) {
    uint32_t v = fromLittleEndian(uint32_t(value));
    out.append(reinterpret_cast<const char*>(&v), 4);
}
inline void writeFloat(std::string& out, float value) {
    uint32_t v;
    std::memcpy(&v, &value, 4);
    writeInt(out, int32_t(v));
}
inline void patchInt(std::string& out, size_t at, int32_t value) {
    uint32_t v = fromLittleEndian(uint32_t(value));
    std::memcpy(&out[at], &v, 4);
}

// The create callback of a binary part kind: null, with the reason, for a
// damaged file. Part::load checks the image and takes it only on success.
template <class Part>
Resource* createPart(const char* kind, const std::string& name, char* buffer, int32_t size) {
    auto* part = new Part();
    std::string error;
    if (!part->load(buffer, size, error)) {
        printError("%s %s is damaged: %s\n", kind, name.c_str(), error.c_str());
        delete part;
        return nullptr;
    }
    return part;
}

}  // namespace modelfile

// One record of each table, as the file holds it.
struct MeshTriangle {
    int32_t corner[3] = {0, 0, 0};
};

struct MeshVertex {
    float u = 0.0f;
    float v = 0.0f;
    float normal[3] = {0.0f, 0.0f, 0.0f};  // in the space of the first weight's bone
    int32_t weightCount = 0;
    int32_t firstWeight = 0;
};

struct MeshWeight {
    int32_t bone = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};  // in the bone's space
    float bias = 0.0f;
};

// A bone's pose in one frame, relative to its parent bone.
struct BonePose {
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // quaternion x, y, z, w
    float translation[3] = {0.0f, 0.0f, 0.0f};
};

struct FrameBounds {
    float low[3] = {0.0f, 0.0f, 0.0f};
    float high[3] = {0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
};
