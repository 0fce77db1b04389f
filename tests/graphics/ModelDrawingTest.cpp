// Models on the fixture scene through the recording GL table: what queueing
// a model puts in the queue, the level of detail of the collapse maps, the
// pose blend, the drawn mesh against the tag points, the bone-count report,
// the owner's culled mark and the static mesh cache.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "driver/HeadlessSystems.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Print.h"
#include "engine/resources/AnimationResource.h"
#include "engine/resources/MeshResource.h"
#include "engine/resources/ModelPose.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "engine/resources/SkeletonResource.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/ModelOwner.h"
#include "graphics/lighting/LightingSystem.h"
#include "support/FixtureScene.h"
#include "support/GlRecorder.h"
#include "support/PrintCapture.h"

namespace {
// Drives models through the render queue and compares the result with values worked out
// separately. The rig holds the scene, the GL recorder and handles to four test models; load must
// run before a test uses a model. A test then clears the queue, fills in an item with itemOf,
// hands it to queueModel and looks at the surfaces from queued. It draws either one surface with
// drawnVertices, which leaves the geometry in the shared batch, or the whole queue with
// drawRenderQueue, which also culls and lights the owners.
struct ModelRig {
    ModelRig() : scene(new HeadlessGraphicsSystem()) {}
    ~ModelRig() {
        // The body of a destructor runs before the members are destroyed, so the handles are
        // released while the scene still stands.
        for (ResourceHandle* handle : {&stick, &parts, &strip, &odd}) handle->release();
    }
    // Asks for the test models and waits until they and their skins' shaders
    // have loaded.
    void load() {
        gResourceSystem->request("Models/Test/stick.mdl", stick);
        gResourceSystem->request("Models/Test/stickParts.mdl", parts);
        gResourceSystem->request("Models/Test/strip.mdl", strip);
        gResourceSystem->request("Models/Test/oddBones.mdl", odd);
        // Requests only start the loading; without this wait the lookups below could find no model
        // yet.
        gResourceSystem->waitUntilLoaded();
        // ASSERT_NE needs a function that returns void, so this check could not sit in the
        // constructor.
        for (ResourceHandle* handle : {&stick, &parts, &strip, &odd}) ASSERT_NE(model(*handle), nullptr);
    }
    static ModelResource* model(const ResourceHandle& handle) {
        // Gives null both when the resource is not there and when it is of another type, as
        // dynamic_cast passes null through.
        return dynamic_cast<ModelResource*>(gResourceSystem->getResourceIfPresent(handle.index));
    }
    void set(const char* name, const char* value) { gUserVarSystem->setTextByName(name, value); }
    // An item standing at the look-at point.
    ModelQueueItem itemOf(const ResourceHandle& handle, float alpha = 1.0f) const {
        ModelQueueItem item;
        item.model = handle.index;
        item.animation = 0;
        item.alpha = alpha;
        const WorldPosition at = FixtureScene::lookAt;
        item.position = WorldPosition3{at.level, at.x, at.y, 0.0f, true};
        return item;
    }
    std::vector<ModelRenderSurface*> queued() const {
        std::vector<ModelRenderSurface*> out;
        // Other kinds of surface in the queue are skipped, and the queue's order is kept, which
        // the part and mode checks rely on.
        for (RenderSurface* surface : gGraphicsSystem->queuedSurfaceList())
            if (auto* model = dynamic_cast<ModelRenderSurface*>(surface)) out.push_back(model);
        return out;
    }
    // The mesh piece's vertices as the skinned draw appends them.
    int32_t drawnVertices(ModelRenderSurface& surface) {
        // Starting a batch first makes the count cover this piece alone. The batch stays filled
        // afterwards, so callers can go on to read its positions and indices.
        gGraphicsSystem->beginShaderBatch(surface.shader);
        surface.draw(*gGraphicsSystem, false, *surface.shader);
        return gGraphicsSystem->batch().vertexCount();
    }

    // Declared first, so it is built before the recorder and the handles and destroyed after them.
    FixtureScene scene;
    GlRecorder recorder;
    ResourceHandle stick, parts, strip, odd;
};

Vec3 lerpVec(const Vec3& a, const Vec3& b, float t) {
    Vec3 out;
    vec3Lerp(a, b, out, t);
    return out;
}
}  // namespace

TEST(ModelDrawing, QueueingMakesOneOrTwoSurfacesPerDrawnPart) {
    ModelRig rig;
    rig.load();
    // Bits 15 and 16 of the sort key, where the surface's mode is kept. Clearing them makes the
    // keys of two passes comparable.
    constexpr uint32_t kModeBits = 3u << 15;
    struct Case {
        const char* what;
        // A pointer to member, so the table can name a model without a rig at hand; rig.*c.model
        // picks the handle.
        ResourceHandle ModelRig::*model;
        float alpha;
        bool singlePass;
        uint32_t mask;
        int32_t maskLength;
        std::vector<int32_t> parts;  // per surface, in queue order
        std::vector<int32_t> modes;
    };
    // A faded part gives two surfaces, mode 1 then mode 2, unless singlePass asks for one of mode
    // 0. In the last row mask 2 is binary 10 with length 2: part 0 is off, part 1 is on, and parts
    // 2, 4 and 5 lie past the length, so the mask does not hide them. Part 3 is absent because the
    // skin lacks it.
    const std::vector<Case> cases = {
        {"opaque", &ModelRig::stick, 1.0f, false, ~0u, 32, {0, 1}, {0, 0}},
        {"faded: depth then colour", &ModelRig::stick, 0.7f, false, ~0u, 32, {0, 0, 1, 1}, {1, 2, 1, 2}},
        {"faded, single pass", &ModelRig::stick, 0.7f, true, ~0u, 32, {0, 1}, {0, 0}},
        {"a skin without part 3", &ModelRig::parts, 1.0f, false, ~0u, 32, {0, 1, 2, 4, 5}, {0, 0, 0, 0, 0}},
        {"mask of length 2, bit 1", &ModelRig::parts, 1.0f, false, 2u, 2, {1, 2, 4, 5}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gGraphicsSystem->clearRenderQueue();
        ModelQueueItem item = rig.itemOf(rig.*c.model, c.alpha);
        item.singlePass = c.singlePass;
        item.partMask = c.mask;
        item.partMaskLength = c.maskLength;
        const int32_t instance = gGraphicsSystem->queueModel(item, nullptr);
        // Instance numbers start again at 0 once the queue is cleared.
        EXPECT_EQ(instance, 0);
        const std::vector<ModelRenderSurface*> surfaces = rig.queued();
        // Must stop the test on a mismatch, since the loop indexes the expected parts and modes by
        // surface.
        ASSERT_EQ(surfaces.size(), c.parts.size());
        for (size_t i = 0; i < surfaces.size(); ++i) {
            EXPECT_EQ(surfaces[i]->part, c.parts[i]);
            EXPECT_EQ(surfaces[i]->mode, c.modes[i]);
            EXPECT_EQ(surfaces[i]->instance, instance);
        }
        // The two passes of a faded mesh piece differ only in the mode bits.
        if (c.modes[0] == 1)
            for (size_t i = 0; i + 1 < surfaces.size(); i += 2) {
                // Surfaces come in pairs here, 0 with 1 and 2 with 3, each pair being one part's
                // two passes.
                EXPECT_NE(surfaces[i]->sortKey, surfaces[i + 1]->sortKey);
                EXPECT_EQ(surfaces[i]->sortKey & ~kModeBits, surfaces[i + 1]->sortKey & ~kModeBits);
            }
    }
    gGraphicsSystem->clearRenderQueue();
    // A fully transparent model and an item without a model both return -1 and leave nothing in
    // the queue.
    EXPECT_EQ(gGraphicsSystem->queueModel(rig.itemOf(rig.stick, 0.0f), nullptr), -1);
    ModelQueueItem missing = rig.itemOf(rig.stick);
    missing.model = -1;
    EXPECT_EQ(gGraphicsSystem->queueModel(missing, nullptr), -1);
    EXPECT_TRUE(rig.queued().empty());
}

TEST(ModelDrawing, CollapseMapsKeepTheDetailsShareOfVertices) {
    ModelRig rig;
    rig.load();
    struct Case {
        const char* detail;
        int32_t kept;
    };
    // The strip's model allows half its detail at most.
    for (const Case& c : {Case{"0.3", 30}, Case{"1.0", 50}, Case{"0.001", 1}}) {
        SCOPED_TRACE(c.detail);
        rig.set("r_modelDetail", c.detail);
        gGraphicsSystem->clearRenderQueue();
        ModelOwner owner;
        ASSERT_EQ(gGraphicsSystem->queueModel(rig.itemOf(rig.strip), &owner), 0);
        std::vector<ModelRenderSurface*> surfaces = rig.queued();
        ASSERT_EQ(surfaces.size(), 1u);
        EXPECT_EQ(rig.drawnVertices(*surfaces[0]), c.kept);
        // No triangle is left with two equal corners, and every index is a
        // kept vertex; one vertex leaves no triangle.
        const std::vector<uint32_t>& indices = gGraphicsSystem->batch().indices;
        // With fewer than three vertices every triangle collapses, so the index list must be empty
        // exactly then.
        EXPECT_EQ(indices.empty(), c.kept < 3);
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            EXPECT_LT(indices[i], uint32_t(c.kept));
            EXPECT_TRUE(indices[i] != indices[i + 1] && indices[i + 1] != indices[i + 2] &&
                        indices[i] != indices[i + 2]);
        }
    }
    rig.set("r_modelDetail", "1");
}

TEST(ModelDrawing, ThePoseBlendsFromTheFrameBeforeOrTheOwnersPreviousAnimation) {
    ModelRig rig;
    rig.load();
    const ModelResource* model = ModelRig::model(rig.stick);
    const SkeletonResource& skeleton = *model->skeleton();
    const AnimationResource& idle = *model->animation(0)->resource();
    const AnimationResource& attack = *model->animation(1)->resource();
    const int32_t arm = 1;
    // Gives the bone as stored for one whole frame of one animation, with no blending, so the
    // expected blend can be built outside the queue's own path.
    auto at = [&](const AnimationResource& file, int32_t frame) {
        Quaternion rotation;
        Vec3 position;
        computeBoneTransform(skeleton, file, frame, arm, rotation, position);
        return std::make_pair(position, rotation);
    };
    // current is the frame that the time falls in, from is the one blended with it, and t is the
    // fraction of the time.
    struct Case {
        const char* what;
        float time;
        bool owned;
        std::pair<Vec3, Quaternion> current, from;
        float t;
    };
    // Time 3.5 lies in frame 3, with frame 2 before it and fraction 0.5. Time 0.25 lies in frame
    // 0, which has no frame before it, so the owner's previous animation at frame 4 steps in.
    // Without an owner both ends are frame 0, and the fraction makes no difference.
    const std::vector<Case> cases = {
        {"3.5: halfway from frame 2 to 3", 3.5f, false, at(idle, 3), at(idle, 2), 0.5f},
        {"0.25 owned: a quarter from the attack's frame 4 to frame 0", 0.25f, true, at(idle, 0), at(attack, 4), 0.25f},
        {"0.25 unowned: frame 0", 0.25f, false, at(idle, 0), at(idle, 0), 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gGraphicsSystem->clearRenderQueue();
        ModelOwner owner;
        owner.previousAnimation = 1;
        owner.previousFrame = 4.0f;
        ModelQueueItem item = rig.itemOf(rig.stick);
        item.animationTime = c.time;
        // The owner is filled in for every case but passed only where the case asks for it, so the
        // last two rows differ in nothing else.
        const int32_t instance = gGraphicsSystem->queueModel(item, c.owned ? &owner : nullptr);
        // The pose is an array indexed by bone, and it can be read here without drawing the queue.
        const ModelBonePose* pose = gGraphicsSystem->instancePose(instance);
        ASSERT_NE(pose, nullptr);
        const Vec3 expected = lerpVec(c.current.first, c.from.first, c.t);
        EXPECT_NEAR(pose[arm].position.x, expected.x, 1e-4f);
        EXPECT_NEAR(pose[arm].position.y, expected.y, 1e-4f);
        EXPECT_NEAR(pose[arm].position.z, expected.z, 1e-4f);
        Quaternion rotation;
        quatSlerp(c.current.second, c.from.second, rotation, c.t);
        // The dot product of two unit quaternions is 1 or -1 when they stand for the same
        // rotation, as q and -q turn alike. The absolute value accepts both signs.
        EXPECT_NEAR(std::fabs(pose[arm].rotation.x * rotation.x + pose[arm].rotation.y * rotation.y +
                              pose[arm].rotation.z * rotation.z + pose[arm].rotation.w * rotation.w),
                    1.0f, 1e-4f);
    }
}

// Every vertex of the stick hangs wholly on one bone: where the drawing puts
// it is where the tag points put a point with the vertex's offset.
TEST(ModelDrawing, TheDrawnMeshSitsWhereTheTagPointsSay) {
    ModelRig rig;
    rig.load();
    const ModelResource* model = ModelRig::model(rig.stick);
    const MeshResource& mesh = *model->mesh();
    const WorldPosition at = FixtureScene::lookAt;
    // Moved off the look-at point on all three axes, turned and scaled, so that a placement step
    // left out on either side shows up as a difference.
    const WorldPosition3 base{at.level, at.x + 3.0f, at.y - 2.0f, 5.0f, true};
    const Matrix3 rotation = rotationFromDirection(3);
    const float scale = 1.5f;
    int32_t checked = 0;
    for (int32_t animation = 0; animation < model->animationCount(); ++animation) {
        const int32_t frames = model->animation(animation)->frameCount();
        for (int32_t step = 0; step < 10; ++step) {
            // Spreads ten times over the animation. With 8 frames they run from 0.3 to 7.5. The
            // first is always 0.3, inside frame 0, so the blend from the owner's previous
            // animation is covered for every animation.
            const float time = float(frames) * float(step) / 10.0f + 0.3f;
            SCOPED_TRACE(model->animation(animation)->name + " at " + std::to_string(time));
            gGraphicsSystem->clearRenderQueue();
            ModelOwner owner;
            // Takes the next animation and wraps from the last to the first, so the index stays
            // valid.
            owner.previousAnimation = (animation + 1) % model->animationCount();
            owner.previousFrame = 2.0f;
            ModelQueueItem item = rig.itemOf(rig.stick);
            item.animation = animation;
            item.animationTime = time;
            item.position = base;
            item.rotation = rotation;
            item.scale = scale;
            ASSERT_GE(gGraphicsSystem->queueModel(item, &owner), 0);
            ModelRenderSurface& surface = *rig.queued()[0];
            // The vertices are compared with mesh surface 0, so the first queued surface has to be
            // that part.
            ASSERT_EQ(surface.part, 0);
            const int32_t drawn = rig.drawnVertices(surface);
            // All vertices must be drawn. If detail reduction dropped some, the counts would
            // differ and the comparison by index would not cover the whole surface.
            ASSERT_EQ(drawn, mesh.surface(0).vertexCount);
            Vec3 origin;
            Matrix3 world;
            // The batch holds positions relative to the model; origin and world are what carry
            // them into the scene.
            ASSERT_TRUE(gGraphicsSystem->modelPlacement(surface, origin, world));
            const std::vector<float>& positions = gGraphicsSystem->batch().positions;
            for (int32_t v = 0; v < drawn; ++v) {
                const MeshVertex vertex = mesh.vertex(0, v);
                // The first weight is the only one needed, because each vertex hangs on a single
                // bone.
                const MeshWeight weight = mesh.weight(vertex.firstWeight);
                WorldPosition3 point;
                Matrix3 orientation;
                // Gets the same time, scale and previous animation as the queued item. With other
                // values the two sides would be in different poses.
                ASSERT_TRUE(model->pointWorldTransform(animation, base, rotation, weight.bone, time, scale,
                                                       owner.previousAnimation, owner.previousFrame, point,
                                                       orientation));
                // The point's offset turned by the point's orientation.
                Vec3 offset;
                // The offset is scaled before it is turned, to match the scaled mesh. The
                // orientation is applied through its transpose, while world below is applied
                // directly; swapping the two calls would turn the points the wrong way.
                mat3TransposeTransformVec3(
                    offset, Vec3{weight.position[0], weight.position[1], weight.position[2]} * scale, orientation);
                const Vec3 local{positions[size_t(v) * 3], positions[size_t(v) * 3 + 1], positions[size_t(v) * 3 + 2]};
                Vec3 turned;
                mat3TransformVec3(turned, local, world);
                const Vec3 drawnAt = origin + turned;
                EXPECT_NEAR(drawnAt.x, point.x + offset.x, 0.01f);
                EXPECT_NEAR(drawnAt.y, point.y + offset.y, 0.01f);
                EXPECT_NEAR(drawnAt.z, point.z + offset.z, 0.01f);
                ++checked;
            }
        }
    }
    // Makes sure the loops really compared vertices, since an empty mesh or animation list would
    // otherwise pass unnoticed.
    EXPECT_GT(checked, 500);
}

TEST(ModelDrawing, ABoneCountMismatchIsReportedOncePerModelAndAnimation) {
    ModelRig rig;
    rig.load();
    // Starts after loading, so only messages from queueing and drawing are counted.
    PrintCapture messages({MessageNormal});
    for (int32_t frame = 0; frame < 3; ++frame) {
        gGraphicsSystem->clearRenderQueue();
        ModelQueueItem item = rig.itemOf(rig.odd);
        // Animation 1 is the one whose bone count does not fit the model.
        item.animation = 1;
        ASSERT_GE(gGraphicsSystem->queueModel(item, nullptr), 0);
        // The model is still accepted into the queue; the mismatch shows in that its pieces append
        // no vertices.
        for (ModelRenderSurface* surface : rig.queued()) EXPECT_EQ(rig.drawnVertices(*surface), 0);
    }
    // Three frames were queued and drawn, yet one message is expected, so a lasting mismatch does
    // not fill the log.
    EXPECT_EQ(messages.countWith("Number of bones mismatch: model - ", "oddBones.mdl, anim - odd"), 1);
    // The fitting animation of the same model draws.
    gGraphicsSystem->clearRenderQueue();
    ASSERT_GE(gGraphicsSystem->queueModel(rig.itemOf(rig.odd), nullptr), 0);
    // itemOf picks animation 0, which fits, so one bad animation does not stop the model from
    // drawing with another.
    EXPECT_GT(rig.drawnVertices(*rig.queued()[0]), 0);
}

TEST(ModelDrawing, AFadedModelIsPosedOnceAndACulledOwnerIsMarked) {
    ModelRig rig;
    rig.load();
    // A whole frame runs first and its queue is then cleared, so that the counts below cover just
    // the two models queued here.
    gGraphicsSystem->renderFrame(0.016f);
    gGraphicsSystem->clearRenderQueue();
    ModelOwner seen, unseen;
    // The counter keeps running, so the test looks at the difference and not at its value.
    const int64_t before = gGraphicsSystem->modelPosesComputed();
    ModelQueueItem item = rig.itemOf(rig.stick, 0.7f);
    ASSERT_GE(gGraphicsSystem->queueModel(item, &seen), 0);
    ModelQueueItem far = rig.itemOf(rig.stick);
    far.position.x += 5000.0f;
    ASSERT_GE(gGraphicsSystem->queueModel(far, &unseen), 0);
    // The faded model gives 2 pieces in 2 passes, 4 surfaces, and the opaque far one gives 2. The
    // far model is in the queue too, so culling is left to the drawing.
    EXPECT_EQ(rig.queued().size(), 6u);
    gGraphicsSystem->drawRenderQueue();
    // Two mesh pieces in two passes share one pose; the culled one is never posed.
    EXPECT_EQ(gGraphicsSystem->modelPosesComputed() - before, 1);
    EXPECT_FALSE(seen.culled);
    EXPECT_EQ(seen.visibility, 1.0f);
    // Both owners are marked during drawRenderQueue; the far one, 5000 units away along x, is out
    // of view.
    EXPECT_TRUE(unseen.culled);
    EXPECT_EQ(unseen.visibility, 0.0f);
}

TEST(ModelDrawing, TheStaticMeshCacheHoldsOnlyAModelThatCannotMove) {
    ModelRig rig;
    rig.load();
    ModelResource* strip = ModelRig::model(rig.strip);
    ModelResource* stick = ModelRig::model(rig.stick);
    // Unowned, unscaled, one mesh piece, but an animation of eight frames: skinned
    // every frame, never cached.
    for (float time : {0.0f, 3.0f}) {
        gGraphicsSystem->clearRenderQueue();
        ModelQueueItem item = rig.itemOf(rig.strip);
        item.animationTime = time;
        ASSERT_GE(gGraphicsSystem->queueModel(item, nullptr), 0);
        rig.drawnVertices(*rig.queued()[0]);
    }
    // drawnMesh belongs to the shared model resource, so a wrongly kept mesh would freeze every
    // later draw of that model in one pose.
    EXPECT_FALSE(strip->drawnMesh.valid);
    // An animated unowned model moves between frames.
    std::vector<float> first;
    for (float time : {0.0f, 3.0f}) {
        gGraphicsSystem->clearRenderQueue();
        ModelQueueItem item = rig.itemOf(rig.stick);
        item.animation = 1;
        item.animationTime = time;
        ASSERT_GE(gGraphicsSystem->queueModel(item, nullptr), 0);
        rig.drawnVertices(*rig.queued()[0]);
        // The first pass stores the positions at time 0, and the second, at time 3, must differ
        // from them. A cached mesh would give the same positions twice.
        if (first.empty())
            first = gGraphicsSystem->batch().positions;
        else
            EXPECT_NE(first, gGraphicsSystem->batch().positions);
    }
    EXPECT_FALSE(stick->drawnMesh.valid);
}

TEST(ModelDrawing, AnOwnersLightSphereIsWorkedOutOnceAFrameWhereItStands) {
    ModelRig rig;
    rig.load();
    gGraphicsSystem->renderFrame(0.016f);
    const WorldPosition at = FixtureScene::lookAt;
    // Added after renderFrame, so that frame's work cannot remove it. At distance 40 with radius
    // 200 it reaches the model well.
    gLightingSystem->addLight(LightKind::Normal, WorldPosition{at.level, at.x + 40.0f, at.y, true},
                              Vec3{0.9f, 0.5f, 0.2f}, 200.0f);
    gGraphicsSystem->clearRenderQueue();
    ModelOwner owner;
    owner.facing = 2;
    // The alpha of 0.7 gives several surfaces with the same owner, which all share one light
    // sphere.
    ASSERT_GE(gGraphicsSystem->queueModel(rig.itemOf(rig.stick, 0.7f), &owner), 0);
    // queueModel itself writes the position into the owner, and the sphere is later worked out
    // there.
    EXPECT_EQ(owner.position.x, at.x);
    gGraphicsSystem->drawRenderQueue();
    // The stamp kept with the sphere is the frame counter plus one, and it tells a later draw that
    // the sphere is already current.
    EXPECT_EQ(owner.lightSphereFrame, gGraphicsSystem->frameCounter + 1);
    LightSphere expected;
    const Vec3 ahead = directionToVec3(2);
    // The expected sphere uses the direction that belongs to the owner's facing of 2; another
    // direction would move the direct share to a different side.
    gLightingSystem->computeLightSphere(at, Vec2{ahead.x, ahead.y}, expected);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(owner.lightSphere[i].x, expected.colors[i].x);
        EXPECT_FLOAT_EQ(owner.lightSphere[i].z, expected.colors[i].z);
    }
    // Two black spheres would also pass the comparison above, so this makes sure that light
    // arrived at the sides.
    EXPECT_GT(owner.lightSphere[0].x + owner.lightSphere[1].x + owner.lightSphere[2].x + owner.lightSphere[3].x, 0.0f);
    // A later draw in the same frame keeps the kept sphere.
    owner.lightSphere[0] = Vec3{};
    gGraphicsSystem->drawRenderQueue();
    EXPECT_EQ(owner.lightSphere[0].x, 0.0f);
}
