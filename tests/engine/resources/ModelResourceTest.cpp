/*
 * Runs models from a temporary asset folder through the resource manager, and parses tag and skin
 * texts directly. A test writes part files and a model text, requests the model by path and then
 * checks what it offers: animations and their events, points, poses, collision cells, sprite
 * textures and saved tags. The fixture shared by the model tests sets the global rules before each
 * one and resets them and the shader hook afterwards. The expected numbers rest on the formulas of
 * the test data's small files, where a value tells its frame and bone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/RandomSystem.h"
#include "engine/files/TestFileTree.h"
#include "engine/resources/AnimationResource.h"
#include "engine/resources/MeshResource.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ModelTestData.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/SkeletonResource.h"
#include "engine/resources/Skin.h"
#include "engine/resources/TagsResource.h"

using namespace modeltest;

namespace {
// The stub shader loaders capture nothing, so they note their calls here as the name and the
// number they were given. Tests outside the fixture have to clear the list themselves.
std::vector<std::string> gShaderRequests;

// Models read from a real asset folder through the resource manager and its
// loader thread.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The rules' tiles, as the game data would set them.
        gModelRules = ModelRules{64.0f, 32.0f};
        gShaderRequests.clear();
    }
    // The rules and the hook are globals, so values left behind would leak into later tests of the
    // same process.
    void TearDown() override {
        gModelShaderLoader = nullptr;
        gModelRules = ModelRules();
    }
    void write(const std::string& path, const std::string& bytes) { writeWholeFile(tree.asset(path), bytes); }
    // The orc fixture: skeleton, mesh, tags, skin and three animations.
    void writeOrc(const std::string& extraKeys = "") {
        // Keys, names and paths vary in case and in the slash they use, such as SKIN, idle.MDA and
        // Models\Orc, and the tests expect them to be matched all the same. The extra keys go in
        // ahead of the animations block.
        write("Models/Orc/orc.mds", writeSkeletonFile(smallSkeleton()));
        write("Models/Orc/orc.mdm", writeMeshFile(smallMesh(2)));
        // Both animations have four bones like the skeleton; with fewer the model would refuse to
        // pose them.
        write("Models/Orc/idle.mda", writeAnimationFile(smallAnimation(2, 8, 4)));
        write("Models/Orc/swing.mda", writeAnimationFile(smallAnimation(1, 5, 4)));
        write("Models/Orc/orc.tag", "\n\ngrip \"left hand\" 1 0 0 1 0 0 0\nhat spine 0 0 2 1 0 0 0\n");
        write("Models/Orc/orc.skn", "dir Textures\\Orc\nsurface 7 skin.tga\nsurface 2 armour.tga noHighlight\n");
        write("Models/orc.mdl",
              "dir Models\\Orc\n"
              "skeleton orc.mds\nmesh orc.mdm\ntags orc.tag\nSKIN orc.skn\n" +
                  extraKeys +
                  "animations {\n"
                  "  idle idle fps 10 {\n"
                  "    client {\n      first breathe\n      last footstep left\n      7\n"
                  "      every tick\n      entry start now\n      exit stop\n    }\n"
                  "  }\n"
                  "  attack swing.mda matchAttackSpeed MATCHSKILLSPEED {\n"
                  "    server {\n      3 attackMarker\n      last done\n      first begin\n    }\n"
                  "  }\n"
                  "  idle idle.MDA matchMoveSpeed\n"
                  "  {\n  }\n"
                  "}\n");
    }
    // Requests the path and returns the model held by the handle, or null when the resource is of
    // another kind. Tests with several models use one handle for each.
    ModelResource* load(const std::string& path, ResourceHandle& handle) {
        gResourceSystem->request(path, handle);
        return dynamic_cast<ModelResource*>(handle.get());
    }

    FileTree tree{{"random", "resources"}, {"resources"}};  // streams seeded with 12345; the loader and the kinds
};

void expectNear(const Vec3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}
}  // namespace

TEST_F(ModelTest, PrintInfoListsThePartsAndEveryAnimation) {
    writeOrc();
    ResourceHandle handle;
    ModelResource* model = load("Models/orc.mdl", handle);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->skeleton(), nullptr);
    ASSERT_NE(model->mesh(), nullptr);
    ASSERT_NE(model->tags(), nullptr);
    ASSERT_NE(model->skin(), nullptr);
    // The folder key is written with a backslash, and the joined name comes out with forward
    // slashes.
    EXPECT_EQ(model->meshHandle.name(), "Models/Orc/orc.mdm");
    EXPECT_EQ(model->tagsFileName, "Models/Orc/orc.tag");
    // The parts come first and then the animations in the order of the text, so the name idle
    // appears twice.
    gResourceSystem->printResourceInfo("Models/orc.mdl");
    EXPECT_NE(tree.log().find("NumBones - 4\nNumSurfaces - 2\nNumTris - 3\nNumVerts - 7\nNumTags - 2\n"
                              "Anim idle\n  NumFrames - 8\nAnim attack\n  NumFrames - 5\nAnim idle\n  NumFrames - 8\n"),
              std::string::npos)
        << tree.log();
}

TEST_F(ModelTest, AnimationEntriesAndTheirEvents) {
    writeOrc();
    ResourceHandle handle;
    ModelResource* model = load("Models/orc.mdl", handle);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->animationCount(), 3);
    EXPECT_EQ(model->animation(3), nullptr);
    const ModelAnimation* idle = model->animation(0);
    const ModelAnimation* attack = model->animation(1);
    // attack has no fps key and so gets the default rate of 20.
    EXPECT_EQ(idle->fps, 10.0f);
    EXPECT_EQ(attack->fps, 20.0f);
    EXPECT_TRUE(attack->matchAttackSpeed && attack->matchSkillSpeed && !attack->matchMoveSpeed);
    EXPECT_TRUE(model->animation(2)->matchMoveSpeed);
    // "idle" and "idle.MDA" name one file.
    EXPECT_EQ(idle->animation.index, model->animation(2)->animation.index);
    EXPECT_EQ(attack->animation.name(), "Models/Orc/swing.mda");

    // Events keep the order of the text: breathe 0, footstep 1, the nameless frame 7 at 2, tick 3,
    // start 4 and stop 5. The calls to nextEvent below return these indexes.
    ASSERT_EQ(idle->clientEvents.size(), 6u);
    const AnimationEvent& last = idle->clientEvents[1];
    EXPECT_EQ(last.kind, AnimationEvent::Last);
    // The frame of a last event stays -1 here, since it depends on the length of the animation and
    // is worked out when a frame is checked.
    EXPECT_EQ(last.frame, -1);
    EXPECT_EQ(last.name, "footstep");
    EXPECT_EQ(last.arguments, std::vector<std::string>{"left"});
    const AnimationEvent& seven = idle->clientEvents[2];
    EXPECT_EQ(seven.kind, AnimationEvent::AtFrame);
    EXPECT_EQ(seven.frame, 7);
    // A frame number alone on its line is still an event, with an empty name and no arguments.
    EXPECT_EQ(seven.name, "");
    EXPECT_TRUE(seven.arguments.empty());

    // Frame triggers: "every" always, "first" at 0, "last" at frameCount - 1.
    EXPECT_EQ(idle->frameCount(), 8);
    // The first argument is the index to search behind, so a caller starts with -1 and passes each
    // result back until -1 returns. For frame 7 that gives 1, 2, 3 and then the end.
    EXPECT_EQ(idle->nextEvent(-1, ModelAnimation::FrameReached, 0), 0);
    EXPECT_EQ(idle->nextEvent(0, ModelAnimation::FrameReached, 0), 3);
    EXPECT_EQ(idle->nextEvent(-1, ModelAnimation::FrameReached, 7), 1);
    EXPECT_EQ(idle->nextEvent(1, ModelAnimation::FrameReached, 7), 2);
    EXPECT_EQ(idle->nextEvent(3, ModelAnimation::FrameReached, 7), -1);
    // Entry and exit events answer to their own triggers, and the frame plays no part in these
    // calls.
    EXPECT_EQ(idle->nextEvent(-1, ModelAnimation::Started, 0), 4);
    EXPECT_EQ(idle->nextEvent(-1, ModelAnimation::Ended, 0), 5);
    EXPECT_EQ(idle->nextEvent(5, ModelAnimation::Ended, 0), -1);

    // Server timing: 3 frames to the marker at 20 fps, or at a given rate.
    EXPECT_EQ(attack->eventFrame("ATTACKMARKER"), 3);
    // For the server's timing a last event lies at the end of the animation, at frame 5 of 5, and
    // not on the last frame, 4, as in the frame triggers.
    EXPECT_EQ(attack->eventFrame("done"), 5);
    EXPECT_EQ(attack->eventFrame("begin"), 0);
    // An unknown event gives 0 just like one on the first frame, so the result does not tell
    // whether the event exists.
    EXPECT_EQ(attack->eventFrame("missing"), 0);
    // A rate of 0 stands for the entry's own: 3 / 20 = 0.15 seconds, while a given rate of 6 makes
    // it 3 / 6 = 0.5.
    EXPECT_FLOAT_EQ(attack->eventTime("attackMarker", 0.0f), 0.15f);
    EXPECT_FLOAT_EQ(attack->eventTime("attackMarker", 6.0f), 0.5f);
    EXPECT_FLOAT_EQ(attack->defaultDuration(), 0.25f);
    // Five frames in half a second need 10 frames a second. A duration of zero would divide by
    // zero, so it falls back to the entry's 20.
    EXPECT_FLOAT_EQ(attack->rateForDuration(0.5f), 10.0f);
    EXPECT_FLOAT_EQ(attack->rateForDuration(0.0f), 20.0f);
    // Root motion of frame f is 1.5 + f: 1.5 + 2.5 + ... + 5.5 = 17.5 over 5 frames.
    EXPECT_FLOAT_EQ(attack->moveSpeed(), 20.0f / 5.0f * 17.5f);
}

TEST_F(ModelTest, PickAnimationDrawsAmongTheSameNames) {
    // Without a dir key the animation names count from the asset root and not from the model's
    // folder, so the files below are written there.
    write("Models/three.mdl", "animations {\n a a {\n }\n idle i1 {\n }\n IDLE i2 {\n }\n Idle i3 {\n }\n}\n");
    for (const char* file : {"a", "i1", "i2", "i3"})
        write(std::string(file) + ".mda", writeAnimationFile(smallAnimation(2, 1, 1)));
    ResourceHandle handle;
    ModelResource* model = load("Models/three.mdl", handle);
    ASSERT_NE(model, nullptr);
    std::set<int32_t> seen;
    // With three candidates, 200 draws miss one of them with a chance of about 10^-35, so a
    // missing index means it cannot be drawn at all.
    for (int32_t i = 0; i < 200; ++i) seen.insert(model->pickAnimation("idle"));
    EXPECT_EQ(seen, (std::set<int32_t>{1, 2, 3}));
    EXPECT_EQ(model->pickAnimation("a"), 0);
    // -1 tells a name without entries from index 0, which is a valid result.
    EXPECT_EQ(model->pickAnimation("walk"), -1);
}

TEST_F(ModelTest, PointsAreBonesThenTags) {
    writeOrc();
    ResourceHandle handle;
    ModelResource* model = load("Models/orc.mdl", handle);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->boneCount(), 4);
    // Four bones take the indexes 0 to 3 and the two tags follow at 4 and 5. An edit that adds a
    // bone therefore shifts every tag index.
    EXPECT_EQ(model->pointCount(), 6);
    EXPECT_EQ(model->findPoint("SPINE"), 1);
    EXPECT_EQ(model->findPoint("grip"), 4);
    EXPECT_EQ(model->findPoint("Hat"), 5);
    EXPECT_EQ(model->findPoint("nothing"), -1);
    EXPECT_EQ(model->pointName(2), "left hand");
    EXPECT_EQ(model->pointName(5), "hat");
    EXPECT_EQ(model->pointName(6), "");
    EXPECT_EQ(model->boneName(3), "tail");
    // A bone used as a point is attached to itself, with no offset and no turn, so callers can
    // treat both sorts of point alike.
    PointAttachment bone = model->pointAttachment(1);
    EXPECT_EQ(bone.bone, 1);
    expectNear(bone.offset, 0, 0, 0);
    EXPECT_EQ(bone.rotation.w, 1.0f);
    PointAttachment grip = model->pointAttachment(4);
    // The tag names its bone in text, and it has been resolved to the index of the left hand.
    EXPECT_EQ(grip.bone, 2);
    expectNear(grip.offset, 1, 0, 0);
    // An index past the points gives an attachment with bone -1 and not a read past the tags.
    EXPECT_EQ(model->pointAttachment(9).bone, -1);
}

TEST_F(ModelTest, PointWorldTransformBlendsTheFrameBefore) {
    writeOrc();
    ResourceHandle handle;
    ModelResource* model = load("Models/orc.mdl", handle);
    ASSERT_NE(model, nullptr);
    WorldPosition3 base;  // not valid: never moved into another level
    base.x = 100.0f;
    Matrix3 identity;
    // Setting the diagonal alone relies on Matrix3 starting with zeros elsewhere.
    identity.m[0] = identity.m[4] = identity.m[8] = 1.0f;
    WorldPosition3 at;
    Matrix3 turn;
    // Bone b of frame f stands at (f, b, 100 f + b) from its parent; "left
    // hand" (bone 2) sums root, spine and itself: (3f, 3, 300f + 3).
    ASSERT_TRUE(model->pointWorldTransform(0, base, identity, 2, 5.0f, 1.0f, -1, 0.0f, at, turn));
    // At a whole frame number the pose is that of the record before it: frame 5.0 shows record 4,
    // so x is 100 + 3 * 4 and z is 300 * 4 + 3.
    expectNear(Vec3{at.x, at.y, at.z}, 100 + 12, 3, 1203);  // record 4
    ASSERT_TRUE(model->pointWorldTransform(0, base, identity, 2, 5.5f, 1.0f, -1, 0.0f, at, turn));
    // The fraction is the weight of the later record: z goes from 1203 to 1503, and half the way
    // is 1353.
    expectNear(Vec3{at.x, at.y, at.z}, 100 + 13.5f, 3, 1353);  // halfway between 4 and 5
    ASSERT_TRUE(model->pointWorldTransform(0, base, identity, 2, 5.25f, 1.0f, -1, 0.0f, at, turn));
    // For a quarter of the way the test asks for a value strictly between the two records and
    // leaves the exact weight open.
    EXPECT_GT(at.z, 1203.0f);
    EXPECT_LT(at.z, 1503.0f);
    // The tag "grip" hangs 1 along x from the hand; scale 2 doubles the offset.
    ASSERT_TRUE(model->pointWorldTransform(0, base, identity, 4, 5.0f, 2.0f, -1, 0.0f, at, turn));
    // The hand at (12, 3, 1203) plus 1 along x is (13, 3, 1203), doubled to (26, 6, 2406). The
    // base of 100 is a position and is not scaled.
    expectNear(Vec3{at.x, at.y, at.z}, 100 + 26, 6, 2406);
    EXPECT_FLOAT_EQ(turn.m[0], 1.0f);
    // In its first frame it blends from the previous animation's frame.
    ASSERT_TRUE(model->pointWorldTransform(0, base, identity, 2, 0.5f, 1.0f, 1, 3.0f, at, turn));
    // Record 0 has no predecessor of its own, so animation 1 supplies it: its frame 3 puts the
    // hand at (9, 3, 903), blended half and half with (0, 3, 3).
    expectNear(Vec3{at.x, at.y, at.z}, 100 + 4.5f, 3, 453);  // (0 + 9) / 2, (3 + 903) / 2
    // A previous frame past its end takes the last frame.
    ASSERT_TRUE(model->pointWorldTransform(0, base, identity, 2, 0.0f, 1.0f, 1, 99.0f, at, turn));
    // Frame 0.0 gives the new animation no weight, so this is the previous pose alone. The other
    // animation has five frames, and 99 is held at record 4.
    expectNear(Vec3{at.x, at.y, at.z}, 100 + 12, 3, 1203);
    // Frames outside the animation stay on its frames.
    ASSERT_TRUE(model->pointWorldTransform(0, base, identity, 2, 50.0f, 1.0f, -1, 0.0f, at, turn));
    // Idle has eight frames, so frame 50 is held at record 7: x is 100 + 21 and z is 2103.
    expectNear(Vec3{at.x, at.y, at.z}, 100 + 21, 3, 2103);
    // Converting a NaN to an integer is undefined in C++, so it has to be caught before a frame
    // index is made from it. Success is all that is asked, not a position.
    ASSERT_TRUE(model->pointWorldTransform(0, base, identity, 2, NAN, 1.0f, -1, 0.0f, at, turn));
    // Nothing for a missing point or animation.
    EXPECT_FALSE(model->pointWorldTransform(0, base, identity, 9, 1.0f, 1.0f, -1, 0.0f, at, turn));
    EXPECT_FALSE(model->pointWorldTransform(7, base, identity, 2, 1.0f, 1.0f, -1, 0.0f, at, turn));
}

TEST_F(ModelTest, ChildTranslationsTurnWithTheirParents) {
    // spine turned a quarter about z; the hand's (f, 2, 200f + 2) from it.
    AnimationFileData data = smallAnimation(2, 2, 4);
    // A quarter turn has the half angle of 45 degrees, whose sine and cosine are both the root of
    // one half; they go into z and w.
    const float half = std::sqrt(0.5f);
    // Poses are stored frame after frame with four bones each, so f * 4 + 1 is the spine, which is
    // turned in both frames.
    for (int32_t f = 0; f < 2; ++f)
        data.poses[size_t(f * 4 + 1)].rotation[2] = half, data.poses[size_t(f * 4 + 1)].rotation[3] = half;
    write("Models/turn.mda", writeAnimationFile(data));
    write("Models/orc.mds", writeSkeletonFile(smallSkeleton()));
    write("Models/turn.mdl", "dir Models\nskeleton orc.mds\nanimations {\n turn turn {\n }\n}\n");
    ResourceHandle handle;
    ModelResource* model = load("Models/turn.mdl", handle);
    ASSERT_NE(model, nullptr);
    WorldPosition3 base;
    Matrix3 identity;
    identity.m[0] = identity.m[4] = identity.m[8] = 1.0f;
    WorldPosition3 at;
    Matrix3 turn;
    // Frame 1.0 shows record 0. The spine's own place (0, 1, 1) plus the hand's turned offset (2,
    // 0, 2) gives (2, 1, 3); without the turn the hand would stand at (0, 3, 3).
    ASSERT_TRUE(model->pointWorldTransform(0, base, identity, 2, 1.0f, 1.0f, -1, 0.0f, at, turn));
    // Frame record 0: root (0,0,0), spine (0,1,1); the hand's (0,2,2) turned
    // by the spine's transposed matrix becomes (2, 0, 2).
    expectNear(Vec3{at.x, at.y, at.z}, 2, 1, 3);
}

TEST_F(ModelTest, FolderAndOffsetAndSettings) {
    // The last line holds an unknown key. The model must still load, with the keys before it in
    // effect.
    write("Models/set.mdl",
          "dir models\\orc\nmesh orc.mdm\nmapShader Textures/map.tga\nuseDefaultMapShader 0\n"
          "offset 32 16\nzOffset 2.5\nInWayAlphaType south\nInWayMinFade 0.25\nInWayScale 2 3\n"
          "ObjectType Door\nrandomRotation 1\nrandomScale 0.5 1.5\ncollisionGridOffset 2 -1\n"
          "DetailModel 1\nBlocksSight 1\nCull 0\nInWayMinOffset 1 2\nInWayMaxOffset 3 4\nMaxModelDetail 0.5\n"
          "AllowShadows 0\nAllowAdvancedShadows 0\nlightColor 0.5 0.25 1\nlightIntensity 3\nbogus token here\n");
    write("models/orc/orc.mdm", writeMeshFile(smallMesh(1)));
    // The stub records the request and leaves the handle alone, so the test sees which shaders the
    // model asks for without any graphics.
    gModelShaderLoader = [](const std::string& name, ResourceHandle&, int32_t value) {
        gShaderRequests.push_back(name + " " + std::to_string(value));
    };
    ResourceHandle handle;
    ModelResource* model = load("Models/set.mdl", handle);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->meshHandle.name(), "models/orc/orc.mdm");
    ASSERT_NE(model->mesh(), nullptr);
    // The stored offset is the key's value less 32 on each axis under these rules: 32 - 32 = 0 and
    // 16 - 32 = -16.
    EXPECT_EQ(model->offset.x, 0.0f);
    EXPECT_EQ(model->offset.y, -16.0f);
    EXPECT_TRUE(model->hasOffset);
    EXPECT_EQ(model->placementOffset(4).y, -16.0f);
    EXPECT_EQ(model->placementOffset(2).x, -16.0f);
    EXPECT_EQ(model->placementOffset(1).y, 0.0f);
    EXPECT_EQ(model->mapShaderName, "Textures/map.tga");
    // The map shader is requested once, with the number 1; the shaders of a skin pass 3 in the
    // same place.
    EXPECT_EQ(gShaderRequests, std::vector<std::string>{"Textures/map.tga 1"});
    EXPECT_FALSE(model->useDefaultMapShader);
    EXPECT_EQ(model->zOffset, 2.5f);
    // The name is looked up in a table, ignoring case, and stored as its number.
    EXPECT_EQ(model->inWayAlphaType, 2);
    EXPECT_EQ(model->inWayMinFade, 0.25f);
    EXPECT_EQ(model->inWayScale.y, 3.0f);
    EXPECT_EQ(model->objectType, "Door");
    EXPECT_TRUE(model->randomRotation);
    EXPECT_EQ(model->randomScaleHigh, 1.5f);
    EXPECT_EQ(model->collisionGridOffsetY, -1);
    EXPECT_TRUE(model->detailModel && model->blocksSight && !model->cull);
    EXPECT_EQ(model->inWayMaxOffset.x, 3.0f);
    EXPECT_EQ(model->maxModelDetail, 0.5f);
    EXPECT_FALSE(model->allowShadows || model->allowAdvancedShadows);
    EXPECT_EQ(model->lightColor.green, 0.25f);
    EXPECT_EQ(model->lightIntensity, 3.0f);
    // A model text without a type key is a skeletal model.
    EXPECT_EQ(model->modelType, ModelResource::SkeletalModel);

    // Defaults of a model without keys; an unknown name takes the table's default.
    write("Models/plain.mdl", "InWayAlphaType Sideways\nlightColor Red\n");
    // A handle of its own leaves the first model's handle untouched.
    ResourceHandle plainHandle;
    ModelResource* plain = load("Models/plain.mdl", plainHandle);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->inWayAlphaType, 0);
    // An unknown name is logged, and the model loads with the default number 0 instead of being
    // refused.
    EXPECT_NE(tree.log().find("Unknown InWayAlphaType name Sideways"), std::string::npos);
    EXPECT_EQ(plain->lightColor.red, 1.0f);
    EXPECT_TRUE(plain->useDefaultMapShader && plain->cull && plain->allowShadows);
    EXPECT_EQ(plain->inWayMinFade, 0.4f);
    EXPECT_EQ(plain->maxModelDetail, 1.0f);
    EXPECT_FALSE(plain->hasOffset);
    EXPECT_EQ(plain->skeleton(), nullptr);
    EXPECT_EQ(plain->findPoint("root"), -1);
    EXPECT_EQ(plain->pointCount(), 0);
    // Without a skeleton the bone count is -1 while the point count is 0, so code that loops or
    // adds must not mix up the two.
    EXPECT_EQ(plain->boneCount(), -1);
}

TEST_F(ModelTest, CollisionGridAndItsTurns) {
    write("Models/wall.mdl", "collision {\n1 1 0\n0 1 1\n}\nzOffset 4\n");
    write("Models/bad.mdl", "collision {\n1 1\n1\n}\n");
    write("Models/none.mdl", "zOffset 1\n");
    ResourceHandle a, b, c;
    ModelResource* wall = load("Models/wall.mdl", a);
    ModelResource* bad = load("Models/bad.mdl", b);
    ModelResource* none = load("Models/none.mdl", c);
    ASSERT_TRUE(wall && bad && none);
    // The width is the number of columns in a row and the height the number of rows, and the first
    // row of the text is y = 0.
    EXPECT_EQ(wall->collisionWidth, 3);
    EXPECT_EQ(wall->collisionHeight, 2);
    EXPECT_EQ(wall->zOffset, 4.0f);  // keys after the block are read
    EXPECT_TRUE(wall->isCollisionCell(0, 0, 0));
    // Row 0 reads 1 1 0, so x = 2 is free there; row 1 reads 0 1 1, so it blocks in the next check
    // but one.
    EXPECT_FALSE(wall->isCollisionCell(0, 2, 0));
    EXPECT_TRUE(wall->isCollisionCell(0, 2, 1));
    EXPECT_TRUE(wall->isCollisionCell(1, 2, 1));  // odd directions count as 0
    // Direction 4: (width - x - 1, height - y - 1).
    EXPECT_TRUE(wall->isCollisionCell(4, 0, 0));
    // Half a turn maps (0, 1) to (2, 0), which is free, while (0, 0) above maps to (2, 1), which
    // blocks.
    EXPECT_FALSE(wall->isCollisionCell(4, 0, 1));
    // Direction 2: (width - y - 1, x); direction 6: (y, height - x - 1).
    EXPECT_FALSE(wall->isCollisionCell(2, 0, 0));
    // In direction 2 the cell (1, 0) maps to (3 - 0 - 1, 1) = (2, 1), which blocks, and (0, 0)
    // above to the free cell (2, 0).
    EXPECT_TRUE(wall->isCollisionCell(2, 1, 0));
    EXPECT_FALSE(wall->isCollisionCell(6, 0, 0));
    // In direction 6 the cell (1, 0) maps to (0, 2 - 1 - 1) = (0, 0), which blocks, and (0, 0) to
    // the free cell (0, 1).
    EXPECT_TRUE(wall->isCollisionCell(6, 1, 0));
    // Cells the turned grid does not have.
    EXPECT_FALSE(wall->isCollisionCell(2, 0, 5));
    // Cells outside the grid count as free, so a caller may ask about neighbours without checking
    // the range.
    EXPECT_FALSE(wall->isCollisionCell(0, -1, 0));

    // Rows of unequal length drop the whole grid, but the model itself stays loaded.
    EXPECT_FALSE(bad->hasCollisionGrid());
    EXPECT_NE(tree.log().find("Collision data inconsistent in model Models/bad.mdl\n"), std::string::npos);
    // Without a grid only the cell (n - 1, n - 1) blocks: TileSize 64 / GridSize 32.
    for (int32_t x = 0; x < 3; ++x)
        for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(none->isCollisionCell(0, x, y), x == 1 && y == 1) << x << y;
    // A dropped grid leaves the model with the rule for having none, which gives the same cell in
    // this odd direction too.
    EXPECT_TRUE(bad->isCollisionCell(3, 1, 1));
}

TEST_F(ModelTest, SpriteModelRequestsATexturePerFrameAndDirection) {
    write("Models/bat.mdl",
          "type 2d\nanimations {\n"
          "  fly {\n    baseTexture bat.tga\n    frames 12\n    fps 15\n    additive\n  }\n"
          "  still {\n    baseTexture Sprites\\bat.tga\n    frames 3\n    directions 1\n  }\n"
          "  empty {\n    frames 4\n  }\n"
          "  none {\n    baseTexture x.tga\n    frames 0\n  }\n"
          "  huge {\n    baseTexture x.tga\n    frames 100000\n  }\n"
          "}\n");
    ResourceHandle handle;
    ModelResource* model = load("Models/bat.mdl", handle);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->modelType, ModelResource::SpriteModel);
    // Dropped entries leave no gap, so the second entry that is kept has index 1 although others
    // were written after it.
    ASSERT_EQ(model->animationCount(), 2);  // no texture, no frames, too many: dropped
    const ModelAnimation* fly = model->animation(0);
    EXPECT_EQ(fly->kind, ModelAnimation::Sprite);
    EXPECT_EQ(fly->frameCount(), 12);
    EXPECT_EQ(fly->fps, 15.0f);
    EXPECT_TRUE(fly->additive);
    // Eight directions are the default, which makes 12 * 8 = 96 textures.
    ASSERT_EQ(fly->textures.size(), 96u);
    EXPECT_EQ(fly->textures[0].name(), "Textures/bat_u_01.tga");
    // The list is ordered by direction and then by frame, so the index is frame + direction *
    // frames. Frames count from 0 here and from 1 in the file name, hence 07 for frame 6.
    EXPECT_EQ(fly->textures[6 + 1 * 12].name(), "Textures/bat_ur_07.tga");
    EXPECT_EQ(fly->textures[95].name(), "Textures/bat_ul_12.tga");
    std::set<std::string> names;
    for (const ResourceHandle& texture : fly->textures) names.insert(texture.name());
    // The set drops duplicates, so 96 names prove that no two slots share a texture.
    EXPECT_EQ(names.size(), 96u);
    EXPECT_EQ(fly->spriteTexture(6, 1).name(), "Textures/bat_ur_07.tga");
    // A frame or direction just past the end gives the first one, so an animation that has run
    // over still shows a picture.
    EXPECT_EQ(fly->spriteTexture(12, 1).name(), "Textures/bat_u_01.tga");
    EXPECT_EQ(fly->spriteTexture(0, 8).name(), "Textures/bat_u_01.tga");
    const ModelAnimation* still = model->animation(1);
    ASSERT_EQ(still->textures.size(), 3u);
    // With a single direction the name has no direction part, and with three frames the number has
    // one digit. The backslash of the text is kept in texture names.
    EXPECT_EQ(still->textures[2].name(), "Textures/Sprites\\bat3.tga");
    EXPECT_EQ(still->spriteTexture(2, 0).name(), "Textures/Sprites\\bat3.tga");
    // 100000 frames in 8 directions would be 800000 requests, so the entry is dropped with a
    // message that gives both numbers.
    EXPECT_NE(tree.log().find("Sprite animation huge of model Models/bat.mdl has 100000 frames in 8 directions"),
              std::string::npos);
}

TEST_F(ModelTest, MissingAndDamagedPartsLeaveTheModelWithoutThem) {
    // Seven bytes cannot hold the skeleton's 12-byte header, so the reader refuses the file with
    // the reason looked for in the log below.
    write("Models/Orc/orc.mds", "damaged");
    write("Models/gone.mdl",
          "dir Models/Orc\nskeleton orc.mds\nmesh gone.mdm\ntags gone.tag\nskin gone.skn\n"
          "animations {\n idle gone {\n }\n}\n");
    ResourceHandle handle;
    ModelResource* model = load("Models/gone.mdl", handle);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->skeleton(), nullptr);
    EXPECT_EQ(model->mesh(), nullptr);
    EXPECT_EQ(model->tags(), nullptr);
    EXPECT_EQ(model->skin(), nullptr);
    EXPECT_EQ(model->findPoint("root"), -1);
    EXPECT_EQ(model->boneCount(), -1);
    // A missing animation file is an animation without frames.
    const ModelAnimation* idle = model->animation(0);
    // The entry still has a resource, an empty animation, so code that plays it needs no null
    // check.
    ASSERT_NE(idle->resource(), nullptr);
    EXPECT_EQ(idle->frameCount(), 0);
    // Speed divides by the number of frames, so an animation without frames needs its own answer
    // of 0.
    EXPECT_EQ(idle->moveSpeed(), 0.0f);
    EXPECT_EQ(idle->defaultDuration(), 0.0f);
    WorldPosition3 base, at;
    Matrix3 m;
    EXPECT_FALSE(model->pointWorldTransform(0, base, m, 0, 0.0f, 1.0f, -1, 0.0f, at, m));
    // There are no tags to save, and the call reports that by its result.
    EXPECT_FALSE(model->saveTags());
    gResourceSystem->printResourceInfo("Models/gone.mdl");
    // The log is copied after the print, so it holds the load errors as well as the printed frame
    // count.
    const std::string log = tree.log();
    EXPECT_NE(log.find("Skeleton Models/Orc/orc.mds is damaged: shorter than its header"), std::string::npos) << log;
    EXPECT_NE(log.find("Couldn't find Models/Orc/gone.mdm"), std::string::npos);
    EXPECT_NE(log.find("Anim idle\n  NumFrames - 0\n"), std::string::npos);
}

TEST_F(ModelTest, AnAnimationWithTooFewBonesIsNotPosed) {
    write("Models/orc.mds", writeSkeletonFile(smallSkeleton()));
    write("Models/few.mda", writeAnimationFile(smallAnimation(2, 3, 2)));
    write("Models/few.mdl", "dir Models\nskeleton orc.mds\nanimations {\n few few {\n }\n}\n");
    ResourceHandle handle;
    ModelResource* model = load("Models/few.mdl", handle);
    ASSERT_NE(model, nullptr);
    WorldPosition3 base, at;
    Matrix3 m;
    // The point asked for is bone 0, which the animation does have. The refusal concerns the
    // animation as a whole, because its frames are too short for the skeleton's four bones.
    EXPECT_FALSE(model->pointWorldTransform(0, base, m, 0, 1.0f, 1.0f, -1, 0.0f, at, m));
    EXPECT_NE(tree.log().find("has 2 bones, its skeleton 4"), std::string::npos);
}

TEST_F(ModelTest, TagsSavedAndLoadedAgainAreIdentical) {
    writeOrc();
    ResourceHandle handle;
    ModelResource* model = load("Models/orc.mdl", handle);
    ASSERT_NE(model, nullptr);
    // Edits of the model editor, names with blanks and quotes among them.
    model->renameTag(4, "left grip");
    // Tags are edited by their point index, and 5 is the second tag. The quaternion is given here
    // with w last, whereas the saved text puts w first.
    model->setTagTransform(5, 1, Vec3{0.5f, -2.25f, 3.0f}, Quaternion{0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)});
    // A new tag goes to the end of the points, here as 6, with the name NewTag, no offset and no
    // turn.
    model->addTag();
    model->renameTag(6, "say \"hi\"");
    // The bone is matched without regard to case, and the saved text then carries the skeleton's
    // own spelling.
    model->setTagBone(6, "LEFT HAND");
    model->addTag();
    // An unknown bone name is kept as text and saved again, while the tag's bone index becomes -1.
    model->setTagBone(7, "no such bone");
    model->addTag();
    model->removeTag(8);
    model->removeTag(1);  // a bone: nothing
    model->renameTag(1, "renamed bone");
    // Four bones, the two tags from the file and the two of the three added ones that were not
    // removed.
    EXPECT_EQ(model->pointCount(), 8);
    EXPECT_EQ(model->pointName(1), "spine");
    EXPECT_EQ(model->pointAttachment(6).bone, 2);
    EXPECT_EQ(model->pointAttachment(7).bone, -1);
    ASSERT_TRUE(model->saveTags());

    // Written to the user-writable asset folder, which the next load reads.
    const std::string saved = readWholeFile(tree.root + "/data/Assets/Models/Orc/orc.tag");
    // Names with blanks or quotes are put in quotes with the inner quotes escaped, and plain ones
    // stay bare. Numbers have six decimals.
    EXPECT_EQ(saved,
              "\"left grip\" \"left hand\" 1.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000\n"
              "hat spine 0.500000 -2.250000 3.000000 0.707107 0.000000 0.000000 0.707107\n"
              "\"say \\\"hi\\\"\" \"left hand\" 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000\n"
              "NewTag \"no such bone\" 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000\n");
    EXPECT_EQ(readWholeFile(tree.asset("Models/Orc/orc.tag")).substr(0, 4), "\n\ngr");  // the installed file is kept

    TagsResource again;
    again.parse(saved.data(), int32_t(saved.size()));
    TagsResource* before = model->tags();
    ASSERT_EQ(again.tags.size(), before->tags.size());
    // Parsing takes over the bone names alone; their indexes have to be looked up in a skeleton
    // before the bones can be compared.
    again.resolveBones(model->skeleton());
    for (size_t i = 0; i < again.tags.size(); ++i) {
        EXPECT_EQ(again.tags[i].name, before->tags[i].name);
        EXPECT_EQ(again.tags[i].bone, before->tags[i].bone);
        // Six decimals round a value by up to half a millionth, as with 0.707107 for the root of
        // one half, so the comparison allows for 1e-6.
        EXPECT_NEAR(again.tags[i].position.y, before->tags[i].position.y, 1e-6f);
        EXPECT_NEAR(again.tags[i].rotation.z, before->tags[i].rotation.z, 1e-6f);
    }
    // Writing the parsed tags gives the same text to the byte, so repeated saving does not let the
    // numbers drift.
    EXPECT_EQ(again.write(model->skeleton()), saved);

    // A tag file named outside the asset folders is never written.
    model->tagsFileName = "../../escape.tag";
    EXPECT_FALSE(model->saveTags());
    // The result alone would not show a file that was written before the failure, so the disk is
    // checked too.
    EXPECT_FALSE(pathExists(tree.root + "/escape.tag"));
    // A path that starts at the root is refused like one that climbs out with dots.
    model->tagsFileName = "/tmp/escape.tag";
    EXPECT_FALSE(model->saveTags());
}

TEST(TagFile, ALineReadAndWrittenBack) {
    const std::string text = "hand rest 1.5 2 3 1 0 0 0\n\n  lonely\n";
    TagsResource tags;
    tags.parse(text.data(), int32_t(text.size()));
    // The blank line makes no tag, and the indented line with a name alone does.
    ASSERT_EQ(tags.tags.size(), 2u);
    EXPECT_EQ(tags.tags[0].name, "hand");
    EXPECT_EQ(tags.tags[0].boneName, "rest");
    // No skeleton has been given, so the bone is still unresolved.
    EXPECT_EQ(tags.tags[0].bone, -1);
    EXPECT_EQ(tags.tags[0].position.x, 1.5f);
    EXPECT_EQ(tags.tags[0].rotation.w, 1.0f);
    EXPECT_EQ(tags.tags[0].rotation.x, 0.0f);
    EXPECT_EQ(tags.tags[1].name, "lonely");
    EXPECT_EQ(tags.tags[1].boneName, "");
    EXPECT_EQ(tags.tags[1].rotation.w, 0.0f);  // missing numbers read 0
    // An empty bone name is written as two quotes. Left out, the first number would be read as the
    // bone and the rest would move up by one.
    EXPECT_EQ(tags.write(nullptr),
              "hand rest 1.500000 2.000000 3.000000 1.000000 0.000000 0.000000 0.000000\n"
              "lonely \"\" 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\n");
    // Two slashes start a comment in these texts, so a name that contains them has to be quoted to
    // survive.
    EXPECT_EQ(quoteTokenIfNeeded("a//b"), "\"a//b\"");
    EXPECT_EQ(quoteTokenIfNeeded("plain"), "plain");
    EXPECT_EQ(quoteTokenIfNeeded("back\\slash"), "back\\slash");
    // A tag takes one line, so a line break inside a name becomes a blank.
    EXPECT_EQ(quoteTokenIfNeeded("two\nlines"), "\"two lines\"");
    EXPECT_EQ(quoteTokenIfNeeded("ends \\"), "\"ends \\\\\"");  // doubled before the closing quote
    // The backslash stands before a quote, so both are escaped: two characters become four. Left
    // single, it would escape the wrong character on reading.
    EXPECT_EQ(quoteTokenIfNeeded("a\\\"b"), "\"a\\\\\\\"b\"");
}

TEST(TagFile, NamesEndingInBackslashesReadBack) {
    TagsResource tags;
    // The list mixes names that need quotes with ones that do not, backslashes at the end and in
    // the middle, and a byte above 127, which is negative where char is signed.
    for (const char* name : {"plain\\", "with space\\", "two \\\\", "\"quoted\\\"", "\xFFy", "a\\b c"}) {
        ModelTag tag;
        tag.name = name;
        // The prefix contains blanks, so every bone name is quoted, and where the name ends in a
        // backslash that backslash meets the closing quote.
        tag.boneName = std::string("bone of ") + name;
        tags.tags.push_back(tag);
    }
    const std::string written = tags.write(nullptr);
    TagsResource again;
    again.parse(written.data(), int32_t(written.size()));
    ASSERT_EQ(again.tags.size(), tags.tags.size()) << written;
    for (size_t i = 0; i < tags.tags.size(); ++i) {
        EXPECT_EQ(again.tags[i].name, tags.tags[i].name) << written;
        EXPECT_EQ(again.tags[i].boneName, tags.tags[i].boneName) << written;
    }
}

TEST(SkinFile, SurfacesWithTheirShadersAndHighlight) {
    // This test runs outside the fixture, so it empties the list and resets the hook on its own.
    gShaderRequests.clear();
    gModelShaderLoader = [](const std::string& name, ResourceHandle&, int32_t value) {
        gShaderRequests.push_back(name + " " + std::to_string(value));
    };
    const std::string text =
        "// armour\nDIR Textures\\Gear\nsurface 2 armour.tga noHighlight\n"
        "junk\nSurface 5 cloth.tga\nsurface 6 metal.tga shiny\n";
    Skin skin;
    skin.parse(text.data(), int32_t(text.size()));
    gModelShaderLoader = nullptr;
    // The comment, the dir line and the unknown word add no surface. Keys are matched without
    // regard to case.
    ASSERT_EQ(skin.surfaces.size(), 3u);
    SkinSurface* two = skin.findSurface(2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->shaderName, "Textures/Gear/armour.tga");
    // The shader's resource has the texture's name with another extension; the surface keeps the
    // name as the texture gave it.
    EXPECT_EQ(shaderResourceName(two->shaderName), "Textures/Gear/armour.sdr");
    EXPECT_FALSE(two->highlight);
    EXPECT_TRUE(skin.findSurface(5)->highlight);
    // Highlight is on unless the line says noHighlight, and another word after the shader does not
    // change it.
    EXPECT_TRUE(skin.findSurface(6)->highlight);
    EXPECT_EQ(skin.findSurface(3), nullptr);
    EXPECT_EQ(gShaderRequests, (std::vector<std::string>{"Textures/Gear/armour.tga 3", "Textures/Gear/cloth.tga 3",
                                                         "Textures/Gear/metal.tga 3"}));
    EXPECT_EQ(skin.surfaceShader(2).index, -1);  // no shader kind without graphics
    // Setting a shader for a number the skin does not have adds that surface, with the highlight
    // on.
    skin.setSurfaceShaderName(9, "Textures/new.tga");
    ASSERT_NE(skin.findSurface(9), nullptr);
    EXPECT_TRUE(skin.findSurface(9)->highlight);
    Skin copy;
    copy.copyFrom(skin);
    // The copy holds the three parsed surfaces and the one added later.
    EXPECT_EQ(copy.surfaces.size(), 4u);
    EXPECT_EQ(copy.findSurface(9)->shaderName, "Textures/new.tga");
}
