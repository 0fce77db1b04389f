// Every model of a pack through the real start-up and the console's
// printResourceInfo: on the content pack, what holds for any well-formed
// model; on a fixture with one hero and one sprite, their animations, events
// and sizes by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/core/Memory.h"
#include "engine/files/FilePaths.h"
#include "engine/resources/AnimationResource.h"
#include "engine/resources/MeshResource.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "engine/resources/SkeletonResource.h"
#include "engine/resources/Skin.h"
#include "engine/resources/TagsResource.h"
#include "gamedata/GameData.h"
#include "graphics/shaders/ShaderStage.h"
#include "graphics/textures/TargaFile.h"
#include "graphics/textures/TextureResource.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
const std::string kModels = std::string(THORNVALE_FIXTURES) + "/startup/models";

// Every creature's .mdl under base's Assets/Models, as the game names them;
// the props that area files place, the bursts of combat effects and the gear
// the creation screen shows stand still and carry no creature's parts.
std::vector<std::string> modelsOf(const std::string& base) {
    std::vector<std::string> names;
    const std::string assets = base + "/Assets/";
    const auto still = [](const std::string& path) {
        for (const char* folder : {"/Models/Props/", "/Models/Effects/", "/Models/weapons/", "/Models/Armor/"})
            if (path.find(folder) != std::string::npos) return true;
        return false;
    };
    for (const auto& entry : std::filesystem::recursive_directory_iterator(assets + "Models"))
        if (entry.is_regular_file() && entry.path().extension() == ".mdl" && !still(entry.path().string()))
            names.push_back(entry.path().string().substr(assets.size()));
    std::sort(names.begin(), names.end());
    return names;
}

// The Targa images loaded as textures (sprite frames: 32 bits, read whole,
// not the placeholder), each once.
int32_t countLoadedTargaTextures() {
    int32_t count = 0;
    gResourceSystem->forEachLoaded("tga", [&](Resource* resource) {
        auto* texture = dynamic_cast<TextureResource*>(resource);
        if (texture && texture->header.imageType == 2 && texture->header.bitsPerPixel == 32) ++count;
    });
    return count;
}

struct ModelsSeen {
    std::vector<std::string> models;
    int32_t skeletal = 0, sprites = 0;
    size_t spriteTextures = 0;   // distinct images the sprites name
    int32_t texturesLoaded = 0;  // Targa images loaded as textures
    size_t skinTextures = 0;     // distinct textures the skins' shaders show
    float tileSize = 0.0f, gridSize = 0.0f, rulesTileSize = -1.0f, rulesGridSize = -1.0f;
    DriverResult result;
    std::string log;
};

// Starts on base, asks the console for every model, then checks each one as
// any model must be; `skeletalCheck` runs on every skeletal model too.
ModelsSeen loadEveryModel(const std::string& base, const std::function<void(ModelResource*)>& skeletalCheck) {
    ModelsSeen seen;
    seen.models = modelsOf(base);
    DriverOptions options;
    options.baseFolder = base;
    options.script.push_back("");  // frame 0 reads the rules
    for (const std::string& model : seen.models) options.script.push_back("printResourceInfo " + model);
    options.frames = int(options.script.size()) + 1;
    options.afterFrame = [&](int frame) {
        if (frame == 0) {
            seen.tileSize = gModelRules.tileSize;
            seen.gridSize = gModelRules.gridSize;
            if (gGameData) {
                seen.rulesTileSize = gGameData->tileSize;
                seen.rulesGridSize = gGameData->gridWidth;
            }
            return;
        }
        if (frame != options.frames - 1) return;
        std::set<int32_t> textures, skinTextures;
        for (const std::string& name : seen.models) {
            SCOPED_TRACE(name);
            ResourceHandle handle;
            gResourceSystem->request(name, handle);
            auto* model = dynamic_cast<ModelResource*>(handle.get());
            ASSERT_NE(model, nullptr);
            ASSERT_GT(model->animationCount(), 0);
            if (model->modelType == ModelResource::SpriteModel) {
                ++seen.sprites;
                for (const ModelAnimation& animation : model->animations) {
                    EXPECT_EQ(animation.textures.size(), size_t(animation.frames * animation.directions));
                    for (const ResourceHandle& texture : animation.textures) {
                        auto* frame = dynamic_cast<TextureResource*>(texture.get());
                        ASSERT_NE(frame, nullptr);
                        EXPECT_EQ(frame->header.bitsPerPixel, 32);
                        EXPECT_GE(frame->glName, 1024);
                        textures.insert(texture.index);
                    }
                }
                continue;
            }
            ++seen.skeletal;
            SkeletonResource* skeleton = model->skeleton();
            ASSERT_NE(skeleton, nullptr);
            ASSERT_NE(model->mesh(), nullptr);
            ASSERT_NE(model->tags(), nullptr);
            ASSERT_NE(model->skin(), nullptr);
            EXPECT_LT(model->mesh()->highestBone(), skeleton->boneCount());
            EXPECT_EQ(model->skin()->surfaces.size(), size_t(model->mesh()->surfaceCount()));
            // Each surface's shader shows the image its skin names.
            for (const SkinSurface& surface : model->skin()->surfaces) {
                SCOPED_TRACE(surface.shaderName);
                auto* shader = dynamic_cast<Shader*>(surface.shader.get());
                ASSERT_NE(shader, nullptr);
                ASSERT_FALSE(stagesOf(*shader).empty());
                const ResourceHandle& shown = stagesOf(*shader).front().texture;
                auto* texture = dynamic_cast<TextureResource*>(shown.get());
                ASSERT_NE(texture, nullptr);
                const std::string image =
                    readWholeFile(base + "/Assets/" + replaceExtension(surface.shaderName, "tga"));
                TargaHeader header;
                ASSERT_EQ(checkTarga(reinterpret_cast<const uint8_t*>(image.data()), image.size(), header), 0u);
                EXPECT_EQ(texture->header.width, header.width);
                EXPECT_EQ(texture->header.height, header.height);
                EXPECT_GE(texture->glName, 1024);
                skinTextures.insert(shown.index);
            }
            for (const ModelTag& tag : model->tags()->tags) {
                EXPECT_EQ(model->findPoint(tag.name),
                          skeleton->boneCount() + model->tags()->findTag(skeleton, tag.name));
                EXPECT_GE(model->pointAttachment(model->findPoint(tag.name)).bone, 0) << tag.name;
            }
            // Every animation has frames and a pose for every bone.
            for (const ModelAnimation& animation : model->animations) {
                AnimationResource* file = animation.resource();
                ASSERT_NE(file, nullptr) << animation.name;
                EXPECT_GT(file->frameCount(), 0) << animation.name;
                EXPECT_EQ(file->boneCount(), skeleton->boneCount()) << animation.name;
                for (const AnimationEvent& event : animation.clientEvents)
                    EXPECT_LT(event.frame, file->frameCount()) << animation.name;
            }
            if (skeletalCheck) skeletalCheck(model);
        }
        seen.spriteTextures = textures.size();
        seen.skinTextures = skinTextures.size();
        seen.texturesLoaded = countLoadedTargaTextures();
    };
    seen.result = runDriver(options);
    seen.log = readWholeFile(seen.result.writableUserFolder + "/log.txt");
    return seen;
}

// Nothing in the log says that a model, a part of one or an image is missing
// or wrong.
void expectCleanLog(const std::string& log) {
    for (const char* trouble :
         {"Couldn't", "damaged", "inconsistent", "Unknown", "its skeleton", "uses bone", "doesn't exist",
          "has no resource kind", "frames in", "Incorrect", "Not enough pixel data", "Damaged texture"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}
}  // namespace

TEST(ModelStartup, TheRealStartUpLoadsEveryContentModel) {
    const ModelsSeen seen = loadEveryModel(kContent, nullptr);
    ASSERT_FALSE(seen.models.empty());
    EXPECT_EQ(seen.result.exitCode, 0);
    // Footprints are measured in the rules' tiles and cells.
    EXPECT_EQ(seen.tileSize, seen.rulesTileSize);
    EXPECT_EQ(seen.gridSize, seen.rulesGridSize);
    EXPECT_EQ(size_t(seen.skeletal + seen.sprites), seen.models.size());
    // Each image once, however many animations share it; skins show theirs
    // through shaders, as the graphics upload them (not as Targa images).
    EXPECT_EQ(size_t(seen.texturesLoaded), seen.spriteTextures);
    EXPECT_GT(seen.skinTextures, 0u);
    expectCleanLog(seen.log);
}

TEST(ModelStartup, FixtureHeroAndSpriteLoadWithTheirAnimations) {
    const ModelsSeen seen = loadEveryModel(kModels, [](ModelResource* model) {
        // Idle, walk, attack and death; the attack's marker, the walk's speed.
        for (const char* needed : {"idle", "walk", "attack", "dying", "dead"})
            EXPECT_GE(model->pickAnimation(needed), 0) << needed;
        const ModelAnimation* attack = model->animation(model->pickAnimation("attack"));
        EXPECT_GT(attack->eventTime("attackMarker", 0.0f), 0.0f);
        EXPECT_GT(model->animation(model->pickAnimation("walk"))->moveSpeed(), 0.0f);
        // The weapon hangs somewhere on every pose of the attack.
        WorldPosition3 base, at;
        Matrix3 facing, turn;
        facing.m[0] = facing.m[4] = facing.m[8] = 1.0f;
        const int32_t point = model->findPoint("tag_chest") >= 0 ? model->findPoint("tag_chest") : 0;
        EXPECT_TRUE(model->pointWorldTransform(model->pickAnimation("attack"), base, facing, point, 2.5f, 1.0f, -1,
                                               0.0f, at, turn));
    });
    EXPECT_EQ(seen.models, (std::vector<std::string>{"Models/Heroes/warrior.mdl", "Models/Sprites/wisp.mdl"}));
    EXPECT_EQ(seen.result.exitCode, 0);
    EXPECT_EQ(seen.tileSize, 64.0f);
    EXPECT_EQ(seen.gridSize, 32.0f);
    EXPECT_EQ(seen.skeletal, 1);
    EXPECT_EQ(seen.sprites, 1);
    EXPECT_EQ(seen.texturesLoaded, 4);  // the wisp's frames
    EXPECT_EQ(seen.skinTextures, 1u);   // the warrior's, for both surfaces
    expectCleanLog(seen.log);
    EXPECT_NE(seen.log.find("NumBones - 11\nNumSurfaces - 2\nNumTris - 132\nNumVerts - 88\nNumTags - 5\n"
                            "Anim idle\n  NumFrames - 20\nAnim walk\n  NumFrames - 16\n"),
              std::string::npos)
        << seen.log;
    EXPECT_NE(seen.log.find("Anim dead\n  NumFrames - 1\n"), std::string::npos);
}
