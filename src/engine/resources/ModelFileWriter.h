#pragma once
// Writers of the binary part files (layouts in ModelFormats.h), used by the
// model generator and the tests. The output is deterministic: the same data
// gives the same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/resources/ModelFormats.h"

struct SkeletonFileBone {
    int32_t parent = -1;
    std::string name;
};

struct MeshFileSurface {
    int32_t number = 0;
    std::vector<MeshTriangle> triangles;
    std::vector<MeshVertex> vertices;  // firstWeight indexes the mesh's weights
    std::vector<int32_t> collapseMap;  // version 3: one target per vertex
};

struct MeshFileData {
    int32_t version = 2;
    std::vector<MeshFileSurface> surfaces;
    std::vector<MeshWeight> weights;
};

struct AnimationFileData {
    int32_t version = 2;
    int32_t frameCount = 0;
    int32_t boneCount = 0;
    std::vector<BonePose> poses;      // frame by frame, boneCount per frame
    std::vector<float> rootMotion;    // three per frame
    std::vector<FrameBounds> bounds;  // version 2: one per frame
};

std::string writeSkeletonFile(const std::vector<SkeletonFileBone>& bones);
std::string writeMeshFile(const MeshFileData& mesh);
std::string writeAnimationFile(const AnimationFileData& animation);
