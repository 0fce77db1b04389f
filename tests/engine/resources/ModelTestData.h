#pragma once
// Small part files for the model tests, built with the engine's own writers.
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Memory.h"
#include "engine/resources/ModelFileWriter.h"

namespace modeltest {

// A copy in the tracked heap, as the loader hands files to the part kinds.
inline char* trackedCopy(const std::string& bytes) {
    char* block = static_cast<char*>(allocMemory(bytes.empty() ? 1 : bytes.size(), MemoryGeneral));
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

// root -> spine -> "left hand" ; root -> tail
inline std::vector<SkeletonFileBone> smallSkeleton() {
    return {{-1, "root"}, {0, "spine"}, {1, "left hand"}, {0, "tail"}};
}

// Two surfaces; the second has two weights on its first vertex.
inline MeshFileData smallMesh(int32_t version) {
    MeshFileData mesh;
    mesh.version = version;
    MeshFileSurface a;
    a.number = 7;
    for (int32_t i = 0; i < 4; ++i) {
        MeshVertex v;
        v.u = 0.25f * float(i);
        v.v = 1.0f - 0.25f * float(i);
        v.normal[2] = 1.0f;
        v.weightCount = 1;
        v.firstWeight = i;
        a.vertices.push_back(v);
        MeshWeight w;
        w.bone = i % 3;
        w.position[0] = float(i);
        w.bias = 1.0f;
        mesh.weights.push_back(w);
    }
    a.triangles = {{{0, 1, 2}}, {{0, 2, 3}}};
    a.collapseMap = {0, 0, 1, 2};
    MeshFileSurface b;
    b.number = 2;
    for (int32_t i = 0; i < 3; ++i) {
        MeshVertex v;
        v.u = 0.5f;
        v.weightCount = i == 0 ? 2 : 1;
        v.firstWeight = int32_t(mesh.weights.size());
        b.vertices.push_back(v);
        for (int32_t k = 0; k < v.weightCount; ++k) {
            MeshWeight w;
            w.bone = 3;
            w.position[1] = float(k + 1);
            w.bias = 1.0f / float(v.weightCount);
            mesh.weights.push_back(w);
        }
    }
    b.triangles = {{{0, 1, 2}}};
    b.collapseMap = {0, 0, 0};
    mesh.surfaces = {a, b};
    return mesh;
}

// Every bone of every frame differs, so a wrong index shows.
inline AnimationFileData smallAnimation(int32_t version, int32_t frames, int32_t bones) {
    AnimationFileData animation;
    animation.version = version;
    animation.frameCount = frames;
    animation.boneCount = bones;
    for (int32_t f = 0; f < frames; ++f) {
        for (int32_t b = 0; b < bones; ++b) {
            BonePose pose;
            pose.translation[0] = float(f);
            pose.translation[1] = float(b);
            pose.translation[2] = float(f * 100 + b);
            animation.poses.push_back(pose);
        }
        animation.rootMotion.insert(animation.rootMotion.end(), {1.5f + float(f), 0.0f, 0.0f});
        FrameBounds bounds;
        bounds.low[0] = -float(f);
        bounds.high[2] = float(f) + 10.0f;
        bounds.radius = float(f) + 5.0f;
        animation.bounds.push_back(bounds);
    }
    return animation;
}

}  // namespace modeltest
