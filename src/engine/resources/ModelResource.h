#pragma once
// A model (.mdl text): its parts (skeleton, mesh, tags, skin), animations
// with their timed events, drawing and placement settings, and its footprint
// on the collision grid. The parts are resources of their own, shared between
// models; a model is built on the loader thread together with its parts, so a
// loaded model finds its parts loaded (or known to be missing).
//
// Keys (one per line, any letter case; unknown tokens are skipped):
//   dir folder           folder of the part files named below
//   type 2d|3d           sprite or skeletal model
//   skeleton/mesh/tags/skin file
//   mapShader file       useDefaultMapShader bool
//   animations { ... }   collision { rows of cells }
//   lightColor, lightIntensity, InWayAlphaType, InWayMinFade, InWayScale,
//   ObjectType, offset, zOffset, randomRotation, randomScale,
//   collisionGridOffset, DetailModel, BlocksSight, Cull, InWayMinOffset,
//   InWayMaxOffset, MaxModelDetail, AllowShadows, AllowAdvancedShadows
// Skeletal animation entry:
//   name file [matchMoveSpeed] [matchAttackSpeed] [matchSkillSpeed] [fps F] {
//       client { events }  server { events }
//   }
// Sprite animation entry:
//   name { baseTexture file  frames N  fps F  directions N  additive }
// Event line: entry|exit|first|last|every|frame-number [name [arguments...]]
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/ColorSystem.h"
#include "engine/core/Matrix.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector.h"
#include "engine/core/WorldPosition.h"
#include "engine/resources/Resource.h"

class AnimationResource;
class MeshResource;
class SkeletonResource;
class Skin;
class TagsResource;
class TextParser;
struct ModelTag;

// The game rules a model reads. The shell copies them from the game data
// once those exist; 0 before.
struct ModelRules {
    float tileSize = 0.0f;
    float gridSize = 0.0f;
};
extern ModelRules gModelRules;

struct AnimationEvent {
    enum Kind : int32_t { AtFrame = 0, Entry = 1, Exit = 2, First = 3, Last = 4, Every = 5 };
    int32_t kind = AtFrame;
    int32_t frame = -1;  // the frame of an AtFrame event, -1 otherwise
    std::string name;
    std::vector<std::string> arguments;
};

class ModelAnimation {
public:
    enum Kind : int32_t { Sprite = 0, Skeletal = 1 };
    // nextEvent triggers.
    enum Trigger : int32_t { FrameReached = 0, Started = 1, Ended = 2 };

    // Skeletal: the animation's frame count, 0 while its file is not loaded;
    // sprite: frames.
    int32_t frameCount() const;
    // Seconds at the animation's own rate; 0 when fps is not positive.
    float defaultDuration() const;
    // The rate that plays it in that many seconds; fps unless seconds > 0.
    float rateForDuration(float seconds) const;
    // Forward distance per second at the own rate, from the root motion.
    float moveSpeed() const;
    // The first client event after index `after` that the trigger matches
    // at that frame; -1 when none.
    int32_t nextEvent(int32_t after, int32_t trigger, int32_t frame) const;
    // The frame of the first server event of that name: 0 for "first",
    // frameCount for "last"; 0 when there is none.
    int32_t eventFrame(const std::string& name) const;
    // eventFrame / rate (the own fps when rate is not positive); 0 when both
    // are not positive.
    float eventTime(const std::string& name, float rate) const;
    // The texture of a frame and view direction; a frame or direction outside
    // the animation gives the first texture.
    const ResourceHandle& spriteTexture(int32_t frame, int32_t direction) const;
    // The loaded animation file, or null.
    AnimationResource* resource() const;

    int32_t kind = Skeletal;
    std::string name;
    ResourceHandle animation;
    int32_t frames = 0;
    float fps = 20.0f;
    bool additive = false;
    std::string baseTexture;
    int32_t directions = 8;
    std::vector<ResourceHandle> textures;  // frame + direction x frames
    std::vector<AnimationEvent> clientEvents;
    std::vector<AnimationEvent> serverEvents;
    bool matchMoveSpeed = false;
    bool matchAttackSpeed = false;
    bool matchSkillSpeed = false;
};

// Where a named point hangs: its bone, and offset and rotation from it.
struct PointAttachment {
    int32_t bone = -1;
    Vec3 offset;
    Quaternion rotation;
};

// A drawn mesh the drawing keeps for a model that cannot move (one mesh piece,
// an animation of at most one frame, unowned and unscaled): the indices from
// 0, positions, texture coordinates and normals.
struct DrawnMeshCache {
    bool valid = false;
    int32_t animation = -1;
    std::vector<uint32_t> indices;
    std::vector<float> positions;
    std::vector<float> texCoords;
    std::vector<float> normals;
};

class ModelResource : public Resource {
public:
    enum ModelType : int32_t { SpriteModel = 0, SkeletalModel = 1 };

    // Registers "mdl", "mds", "mdm", "mda", "tag" and "skn".
    static void registerTypes();
    static Resource* create(const std::string& name, char* buffer, int32_t size, int32_t param);
    // Builds the model from its text; name is the model's file for messages.
    void load(const char* text, int32_t size, const std::string& name);

    // The parts' info, then each animation with its frame count.
    void printInfo() override;

    // Null past the animations.
    ModelAnimation* animation(int32_t index);
    const ModelAnimation* animation(int32_t index) const;
    int32_t animationCount() const { return int32_t(animations.size()); }
    // One of the animations of that name (letter case ignored), drawn with
    // random stream 0; -1 when none.
    int32_t pickAnimation(const std::string& name) const;

    // The loaded parts, or null (missing, damaged or not named).
    SkeletonResource* skeleton() const;
    MeshResource* mesh() const;
    TagsResource* tags() const;
    Skin* skin() const;

    // Points: the skeleton's bones, then the tags (bone count + tag index).
    int32_t findPoint(const std::string& name) const;
    PointAttachment pointAttachment(int32_t point) const;
    int32_t pointCount() const;
    // Resolves the tags' bones once; -1 without a skeleton or a tags file.
    int32_t boneCount() const;
    std::string pointName(int32_t point) const;
    std::string boneName(int32_t bone) const;
    // A point's place in the world at a (fractional) frame of an animation,
    // blended from the frame before or from the previous animation. False,
    // with nothing written, when the point or the animation is not there.
    bool pointWorldTransform(int32_t animationIndex, const WorldPosition3& base, const Matrix3& orientation,
                             int32_t point, float frame, float scale, int32_t previousAnimation, float previousFrame,
                             WorldPosition3& outPosition, Matrix3& outOrientation) const;

    // Tag editing (the model editor). Bone points change nothing.
    void setTagTransform(int32_t point, int32_t bone, const Vec3& offset, const Quaternion& rotation);
    void renameTag(int32_t point, const std::string& name);
    void setTagBone(int32_t point, const std::string& boneName);
    void addTag();
    void removeTag(int32_t point);
    // Writes the tags to tagsFileName in the user-writable asset folder,
    // which the asset search reads first; false with a message on failure.
    bool saveTags();

    // The collision cell (x, y) of the model turned to a direction (2, 4 and
    // 6 are quarter turns; any other counts as 0).
    bool isCollisionCell(int32_t direction, int32_t x, int32_t y) const;
    // The placement offset turned to a direction.
    Vec2 placementOffset(int32_t direction) const;
    bool hasCollisionGrid() const { return !collisionGrid.empty(); }

    // Settings as the file gives them.
    int32_t modelType = SkeletalModel;
    bool useDefaultMapShader = true;
    Color lightColor{0.0f, 0.0f, 0.0f};
    float lightIntensity = 0.0f;
    int32_t inWayAlphaType = 1;
    float inWayMinFade = 0.4f;
    Vec2 inWayScale{1.0f, 1.0f};
    std::string objectType;
    Vec2 offset;
    bool hasOffset = false;
    float zOffset = 0.0f;
    bool randomRotation = false;
    float randomScaleLow = 1.0f;
    float randomScaleHigh = 1.0f;
    int32_t collisionGridOffsetX = 0;
    int32_t collisionGridOffsetY = 0;
    bool detailModel = false;
    bool blocksSight = false;
    bool cull = true;
    Vec2 inWayMinOffset;
    Vec2 inWayMaxOffset;
    float maxModelDetail = 1.0f;
    bool allowShadows = true;
    bool allowAdvancedShadows = true;

    ResourceHandle skeletonHandle;
    ResourceHandle meshHandle;
    ResourceHandle tagsHandle;
    ResourceHandle skinHandle;
    ResourceHandle mapShader;
    std::string mapShaderName;
    std::string tagsFileName;
    std::vector<ModelAnimation> animations;

    // Cells row by row, bit x + y x width; empty without a collision block.
    std::vector<bool> collisionGrid;
    int32_t collisionWidth = 0;
    int32_t collisionHeight = 0;

    // Kept by the drawing until the model is unloaded.
    DrawnMeshCache drawnMesh;

private:
    void readAnimations(TextParser& parser, const std::string& folder, const std::string& modelName);
    void readSpriteAnimation(TextParser& parser, ModelAnimation& entry, const std::string& modelName, bool& keep);
    void readEvents(TextParser& parser, std::vector<AnimationEvent>& events);
    void readCollision(TextParser& parser, const std::string& modelName);
    // The tags with their bones resolved against the skeleton, or null.
    TagsResource* resolvedTags() const;
    // The tag behind a point, or null for bones and unknown points.
    ModelTag* tagAt(int32_t point);
};

// Grid cells per tile side: TileSize / GridSize rounded; 1 while the rules
// are not set.
int32_t modelCellsPerTile();
