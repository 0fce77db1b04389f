// The model work of every frame: bone poses for drawing and tag points for
// effects and attachments, on a 40-bone chain-heavy skeleton; and reading a
// model file as the loader does.
//
// Models on the graphics tests' scene through the recording GL table: 100
// instances of a 2,000-vertex mesh with two weights a vertex on the 40 bones
// queued and skinned (target: 4 ms), the faded one posed once for its two
// passes, and no allocation after the first frame (the benchmark fails itself
// otherwise).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "WindowlessGraphics.h"
#include "engine/core/Memory.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/AnimationResource.h"
#include "engine/resources/ModelFileWriter.h"
#include "engine/resources/ModelPose.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "engine/resources/SkeletonResource.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/ModelOwner.h"
#include "support/FixtureScene.h"
#include "support/GlRecorder.h"

namespace {
// Skeletons, clips and the mesh are generated in code, turned into file bytes by the writer
// functions and read back by the loaders, so the runs work on loaded resources and not on structs
// filled by hand. The bone runs load from memory through Rig; the scene run writes its files
// through gFileSystem and requests the model by path. That run then queues the instances and draws
// the queued surfaces itself, comparing the pose and allocation counters around each frame. Both
// constants shape the rig and the dense model alike, so changing one moves the figures of the bone
// runs and the scene run together.
constexpr int32_t kBones = 40;
constexpr int32_t kFrames = 30;

// The loaders are handed a block from allocMemory rather than the string's own buffer, which dies
// with the Rig constructor. Rig keeps no pointer to the block and does not free it.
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
        // Every tenth bone is a root with parent -1 and the others hang from the bone before: 9
        // has parent 8, 10 is a root, 11 has parent 10. A parent thus comes before its children.
        for (int32_t i = 0; i < kBones; ++i) bones.push_back({i % 10 == 0 ? -1 : i - 1, "bone" + std::to_string(i)});
        AnimationFileData data;
        data.frameCount = kFrames;
        data.boneCount = kBones;
        // Poses are stored frame by frame with the bones in order inside each frame, so bone b of
        // frame f is entry f * 40 + b. Root motion takes three floats a frame and bounds one entry
        // a frame; all three arrays must agree with frameCount and boneCount.
        for (int32_t f = 0; f < kFrames; ++f) {
            for (int32_t b = 0; b < kBones; ++b) {
                BonePose pose;
                // The turn repeats every five frames, so neighbouring frames differ: frame 7 gets
                // 0.2.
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
        // Bone 39 is the tip of the last limb, so its transform depends on the ten bones from 30
        // to 39. The frame moves on each pass and wraps at 30, which keeps it inside the clip.
        computeBoneTransform(rig.skeleton, rig.animation, frame, 39, rotation, position);
        frame = (frame + 1) % kFrames;
        benchmark::DoNotOptimize(position);
    }
}
BENCHMARK(BM_DeepestBoneTransform);

void BM_AllBoneTransforms(benchmark::State& state) {
    Rig rig;
    // Both vectors live outside the loop, so their storage can be reused from one pass to the
    // next.
    std::vector<Quaternion> rotations;
    std::vector<Vec3> positions;
    int32_t frame = 0;
    for (auto _ : state) {
        computeBoneTransforms(rig.skeleton, rig.animation, frame, rotations, positions);
        frame = (frame + 1) % kFrames;
        benchmark::DoNotOptimize(positions.data());
    }
    // Counted per bone, so the rate can be read as bones per second, 40 for each pass.
    state.SetItemsProcessed(state.iterations() * kBones);
}
BENCHMARK(BM_AllBoneTransforms);

void BM_ReadModelText(benchmark::State& state) {
    // The text has twelve animations with client and server commands and a collision block, so
    // that the parser goes through nested braces and several kinds of line.
    std::string text = "dir Models/Rigs/Biped\ntype 3d\nlightColor 1 0.5 0.25\nanimations {\n";
    for (int32_t i = 0; i < 12; ++i)
        text += " anim" + std::to_string(i) +
                " file matchAttackSpeed fps 24 {\n  client {\n   3 sound a.wav\n"
                "   last footstep left\n  }\n  server {\n   7 attackMarker\n  }\n }\n";
    text += "}\ncollision {\n1 1 0 0\n0 1 1 0\n0 0 1 1\n}\n";
    for (auto _ : state) {
        // A new model each pass, so nothing parsed earlier is reused; making and destroying it is
        // timed too.
        ModelResource model;  // no resource manager: parts are not requested
        model.load(text.data(), int32_t(text.size()), "bench.mdl");
        benchmark::DoNotOptimize(model.animations.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_ReadModelText);
}  // namespace

namespace {
class SceneGraphics : public WindowlessGraphics {
public:
    void setupDisplay() override {
        enterContextForNewWindow();
        setViewport(0.0f, 0.0f, float(width), float(height), true);
    }
};

// Returns false if the opening, the writing or the closing fails. closeFile stands on the left of
// && so that the file is closed even after a failed write.
bool writeAsset(const std::string& path, const std::string& bytes) {
    FileHandle* file = gFileSystem->openFile(path, FileWrite, false, AssetUserWritable);
    if (!file) return false;
    const bool written = gFileSystem->writeBytes(std::vector<char>(bytes.begin(), bytes.end()), file);
    return gFileSystem->closeFile(file) && written;
}

// The dense model: the rig's 40 bones and 30 frames, one surface of 2,000
// vertices each on two neighbouring bones.
bool writeDenseModel() {
    std::vector<SkeletonFileBone> bones;
    for (int32_t i = 0; i < kBones; ++i) bones.push_back({i % 10 == 0 ? -1 : i - 1, "bone" + std::to_string(i)});
    AnimationFileData clip;
    clip.frameCount = kFrames;
    clip.boneCount = kBones;
    for (int32_t f = 0; f < kFrames; ++f) {
        for (int32_t b = 0; b < kBones; ++b) {
            BonePose pose;
            pose.rotation[2] = 0.1f * float(f % 5);
            pose.rotation[3] = 0.99f;
            // Each limb's root sits 10 up and every further bone adds 2, so without rotation a tip
            // is at 10 + 9 * 2 = 28, inside the bounds' height of 60.
            pose.translation[2] = b % 10 == 0 ? 10.0f : 2.0f;
            clip.poses.push_back(pose);
        }
        clip.rootMotion.insert(clip.rootMotion.end(), {0.0f, 0.0f, 0.0f});
        FrameBounds bounds;
        bounds.low[0] = bounds.low[1] = -30.0f;
        bounds.high[0] = bounds.high[1] = 30.0f;
        bounds.high[2] = 60.0f;
        bounds.radius = 50.0f;
        clip.bounds.push_back(bounds);
    }
    MeshFileData mesh;
    MeshFileSurface surface;
    for (int32_t v = 0; v < 2000; ++v) {
        MeshVertex vertex;
        // The vertices form a grid of 50 columns and 40 rows, and the texture coordinates follow
        // it: vertex 123 is column 23 of row 2, with u 0.46 and v 0.05.
        vertex.u = float(v % 50) / 50.0f, vertex.v = float(v / 50) / 40.0f;
        vertex.normal[0] = 1.0f;
        vertex.weightCount = 2;
        // Must be read before this vertex's weights are added, as it is the index of the first of
        // them: vertex v starts at 2 * v.
        vertex.firstWeight = int32_t(mesh.weights.size());
        surface.vertices.push_back(vertex);
        for (int32_t w = 0; w < 2; ++w) {
            MeshWeight weight;
            // A row of 50 vertices shares its two bones: row 2 uses bones 2 and 3. The modulo
            // matters for the last row, 39, whose second bone wraps to 0 instead of going past the
            // skeleton.
            weight.bone = (v / 50 + w) % kBones;
            weight.position[0] = float(v % 50) * 0.2f, weight.position[1] = float(w), weight.position[2] = 1.0f;
            // The two weights of a vertex add up to 1.
            weight.bias = 0.5f;
            mesh.weights.push_back(weight);
        }
    }
    // Each triangle starts one vertex after the last, giving 1,998 of them; the bound on v + 2
    // keeps the highest index at 1,999.
    for (int32_t v = 0; v + 2 < 2000; ++v) surface.triangles.push_back({{v, v + 1, v + 2}});
    // The surface is copied here, so its vertices and triangles have to be complete by now.
    mesh.surfaces = {surface};
    // The chain stops at the first file that cannot be written. The .mdl names the others relative
    // to its dir line, so the paths and names here must stay in step with that text.
    return writeAsset("Models/Bench/dense.mds", writeSkeletonFile(bones)) &&
           writeAsset("Models/Bench/dense.mda", writeAnimationFile(clip)) &&
           writeAsset("Models/Bench/dense.mdm", writeMeshFile(mesh)) &&
           writeAsset("Models/Bench/dense.skn", "dir Textures\nsurface 0 white.tga\n") &&
           writeAsset("Models/Bench/dense.mdl",
                      "dir Models/Bench\ntype 3d\nskeleton dense.mds\nmesh dense.mdm\nskin dense.skn\n"
                      "animations {\n    move dense {\n    }\n}\n");
}
}  // namespace

static void BM_Queue100SkinnedModels(benchmark::State& state) {
    // Declared before the scene so that it is destroyed after it, and the scene can still use it
    // while shutting down.
    GlRecorder recorder(false);
    FixtureScene scene(new SceneGraphics());
    if (!writeDenseModel()) return state.SkipWithError("cannot write the model");
    ResourceHandle dense;
    gResourceSystem->request("Models/Bench/dense.mdl", dense);
    gResourceSystem->waitUntilLoaded();
    gGraphicsSystem->renderFrame(0.016f);
    // The second wait takes in whatever the rendered frame itself requested, so that no loading
    // falls into the measured frames.
    gResourceSystem->waitUntilLoaded();
    // One owner per instance, kept across frames. The queue is given pointers to these elements,
    // so the vector must not be resized after this.
    std::vector<ModelOwner> owners(100);
    GraphicsSystem& graphics = *gGraphicsSystem;
    int32_t frame = 0;
    int64_t allocations = 0, vertices = 0, wrongPoses = 0;
    auto oneFrame = [&] {
        graphics.clearRenderQueue();
        const int64_t posesBefore = graphics.modelPosesComputed();
        for (int32_t i = 0; i < 100; ++i) {
            ModelQueueItem item;
            item.model = dense.index;
            item.animation = 0;
            // The time moves in quarter steps and wraps after 120 of them, staying between 0 and
            // 29.75 in a clip of 30 frames. Neighbouring instances are a quarter apart, so they
            // are not all in the same pose.
            item.animationTime = float((frame + i) % (kFrames * 4)) * 0.25f;
            const WorldPosition at = FixtureScene::lookAt;
            // A grid of ten by ten, 20 units apart, around the point the scene looks at: instance
            // 37 is offset by 40 in x and -40 in y.
            item.position = WorldPosition3{at.level, at.x + float(i % 10) * 20.0f - 100.0f,
                                           at.y + float(i / 10) * 20.0f - 100.0f, 0.0f, true};
            // The first is faded: a depth and a colour pass on one pose.
            item.alpha = i == 0 ? 0.7f : 1.0f;
            graphics.queueModel(item, &owners[size_t(i)]);
        }
        for (RenderSurface* surface : graphics.queuedSurfaceList()) {
            graphics.beginShaderBatch(surface->shader);
            surface->draw(graphics, true, *surface->shader);
            // Read after the draw has filled the batch and before the next surface begins its own.
            vertices += graphics.batch().vertexCount();
        }
        // A second pose for the faded instance would make 101. A count below 100 is wrong as well,
        // since each instance has an animation time of its own to be posed at.
        if (graphics.modelPosesComputed() - posesBefore != 100) ++wrongPoses;
        ++frame;
    };
    // The first frame may allocate and is left out of both counts, so its vertices are dropped
    // again. A wrong pose count found in it is kept and still fails the run.
    oneFrame();
    vertices = 0;
    for (auto _ : state) {
        const int64_t before = MemorySystem::stats(MemoryTotal).allocations;
        oneFrame();
        allocations += MemorySystem::stats(MemoryTotal).allocations - before;
    }
    // The queue was filled from the model and the owners, so it is emptied while both still exist;
    // the model is released after that.
    graphics.clearRenderQueue();
    dense.release();
    state.counters["allocations"] = double(allocations);
    // Averaged over the iterations, so the counter reads as vertices per frame, while allocations
    // is the sum over all timed frames.
    state.counters["vertices"] = benchmark::Counter(double(vertices), benchmark::Counter::kAvgIterations);
    if (allocations != 0) state.SkipWithError("a frame after the first allocated");
    if (wrongPoses != 0) state.SkipWithError("an instance was posed more than once");
}
BENCHMARK(BM_Queue100SkinnedModels)->Unit(benchmark::kMillisecond);
