// The model work of every frame: bone poses for drawing and tag points for
// effects and attachments, on a 40-bone chain-heavy skeleton; and reading a
// model file as the loader does.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Memory.h"
#include "engine/resources/AnimationResource.h"
#include "engine/resources/ModelFileWriter.h"
#include "engine/resources/ModelPose.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/SkeletonResource.h"

namespace {
constexpr int32_t kBones = 40;
constexpr int32_t kFrames = 30;

char* tracked(const std::string& bytes) {
    char* block = static_cast<char*>(allocMemory(bytes.size(), MemoryGeneral));
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

// Four limbs of ten bones each hanging from the previous one.
struct Rig {
    SkeletonResource skeleton;
    AnimationResource animation;
    Rig() {
        std::vector<SkeletonFileBone> bones;
        for (int32_t i = 0; i < kBones; ++i) bones.push_back({i % 10 == 0 ? -1 : i - 1, "bone" + std::to_string(i)});
        AnimationFileData data;
        data.frameCount = kFrames;
        data.boneCount = kBones;
        for (int32_t f = 0; f < kFrames; ++f) {
            for (int32_t b = 0; b < kBones; ++b) {
                BonePose pose;
                pose.rotation[2] = 0.1f * float(f % 5);
                pose.rotation[3] = 0.99f;
                pose.translation[0] = float(b);
                data.poses.push_back(pose);
            }
            data.rootMotion.insert(data.rootMotion.end(), {1.0f, 0.0f, 0.0f});
            data.bounds.push_back(FrameBounds());
        }
        const std::string s = writeSkeletonFile(bones), a = writeAnimationFile(data);
        std::string error;
        skeleton.load(tracked(s), int32_t(s.size()), error);
        animation.load(tracked(a), int32_t(a.size()), error);
    }
};

void BM_DeepestBoneTransform(benchmark::State& state) {
    Rig rig;
    Quaternion rotation;
    Vec3 position;
    int32_t frame = 0;
    for (auto _ : state) {
        computeBoneTransform(rig.skeleton, rig.animation, frame, 39, rotation, position);
        frame = (frame + 1) % kFrames;
        benchmark::DoNotOptimize(position);
    }
}
BENCHMARK(BM_DeepestBoneTransform);

void BM_AllBoneTransforms(benchmark::State& state) {
    Rig rig;
    std::vector<Quaternion> rotations;
    std::vector<Vec3> positions;
    int32_t frame = 0;
    for (auto _ : state) {
        computeBoneTransforms(rig.skeleton, rig.animation, frame, rotations, positions);
        frame = (frame + 1) % kFrames;
        benchmark::DoNotOptimize(positions.data());
    }
    state.SetItemsProcessed(state.iterations() * kBones);
}
BENCHMARK(BM_AllBoneTransforms);

void BM_ReadModelText(benchmark::State& state) {
    std::string text = "dir Models/Rigs/Biped\ntype 3d\nlightColor 1 0.5 0.25\nanimations {\n";
    for (int32_t i = 0; i < 12; ++i)
        text += " anim" + std::to_string(i) +
                " file matchAttackSpeed fps 24 {\n  client {\n   3 sound a.wav\n"
                "   last footstep left\n  }\n  server {\n   7 attackMarker\n  }\n }\n";
    text += "}\ncollision {\n1 1 0 0\n0 1 1 0\n0 0 1 1\n}\n";
    for (auto _ : state) {
        ModelResource model;  // no resource manager: parts are not requested
        model.load(text.data(), int32_t(text.size()), "bench.mdl");
        benchmark::DoNotOptimize(model.animations.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_ReadModelText);
}  // namespace
