#pragma once
// The half of every entity that the server and the client share: the
// server's Entity and its kinds and the client's mirrors derive from it. It
// holds what both sides keep of a thing in the world (database entry,
// position, facing, health, light, model and animation, flags) and the
// virtual operations through which shared code (inventories, items, skills,
// status effects, combat rules) asks an entity about itself without knowing
// its kind. Every virtual operation has a default here; the kinds override.
//
// The model and animation player (setModel .. getShownAnimation) lives in
// EntityAnimation.cpp.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/ColorSystem.h"
#include "engine/core/Vector.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/Listener.h"
#include "engine/net/BitStream.h"
#include "engine/resources/Resource.h"
#include "gamedata/StatSource.h"
#include "shared/CountdownTimer.h"
#include "shared/EntityAnimation.h"

class DatabaseEntry;
class EntityBase;
class InventoryBase;
class ItemBase;
class ModelAnimation;
class ModelResource;
class SkillBase;
class StatArray;

// One byte of what an entity can block on a line, kept by an entity table
// beside its slots so that a line test can pass over the entities that
// cannot stop it without loading them: the low bits are SolidType + 1 (0:
// not solid, or a type no mask can name), the top bit is set when the
// entity may block sight (BlocksSight, or any model, whose resource may say
// so). A slot holding kUnknown tells nothing.
namespace LineTraits {
constexpr uint8_t kTypeMask = 0x3F;
constexpr uint8_t kMayBlockSight = 0x80;
constexpr uint8_t kUnknown = 0xFF;
}  // namespace LineTraits

// Where findEntitiesNear puts the obstacles it finds; the path finder
// implements it.
class ObstacleList {
public:
    virtual ~ObstacleList() = default;
    virtual void addObstacle(EntityBase* entity) = 0;
};

class EntityBase : public Listener, public StatSource {
public:
    // Surfaces a model may hide through surfaceMask.
    static constexpr int32_t kSurfaceMaskBits = 8;
    // distanceTo of no entity.
    static constexpr float kNoDistance = 1e10f;

    EntityBase();
    // Releases the model; the registered timers belong to their owners.
    ~EntityBase() override;
    EntityBase(const EntityBase&) = delete;
    EntityBase& operator=(const EntityBase&) = delete;

    // ---- Virtual operations, in slot order after those of Listener ----
    // The server's Entity and the client's mirror read their keys here.
    void loadFromDatabase(DatabaseEntry* entry) override;
    // Copies level, x and y into position; movers override.
    virtual void setPosition(const WorldPosition& where);
    // Copies level, x and y into origin, snaps them to the placement grid and
    // moves the origin into the level that holds it.
    virtual void setOrigin(const WorldPosition& where);
    virtual float getScale() const { return scale_; }
    virtual void releaseModel() {}
    // Gives the model resource of a path (called by setModel); the server and
    // the client request it from the resource manager.
    virtual void loadModelResource(const std::string& path, ResourceHandle& handle);
    virtual bool needsUpdate() const { return true; }
    // Ticks the timers, chooses the idle animation once the model has loaded
    // (asked without waiting for the loader), then advances the animation.
    virtual void update(float seconds);
    // A monster enters the solid entities around it whose SolidType bit is in
    // the mask, within the length of the offset.
    virtual void findEntitiesNear(ObstacleList& list, const Vec2& offset, uint32_t solidTypeMask);
    virtual bool hasItemRequirement(int32_t requirement) const;
    virtual bool canUseSlotType(int32_t slotType) const;
    // Creatures return their CharacterStat array.
    virtual const StatArray* getStats() const;
    // A CharacterStat value; 0 in the base.
    int32_t getStat(int32_t stat) const override;
    virtual InventoryBase* getInventory() const;
    virtual ItemBase* getItem(int32_t group, int32_t slot) const;
    virtual bool hasFreeSlot(int32_t group) const;
    // After an item was put into a slot, and before an item leaves one.
    virtual void onItemAdded(int32_t group, int32_t slot, ItemBase* item);
    virtual void onItemRemoved(int32_t group, int32_t slot, ItemBase* item);
    // False while something freezes the entity: its animation time stands.
    virtual bool canAnimate() const { return true; }
    // An animation started, ended or passed a frame (frame -1 for the first
    // two); the client runs the model's frame events here.
    virtual void onAnimationEvent(int32_t animationIndex, int32_t kind, int32_t frame);
    virtual float getOpacity() const { return opacity_; }
    virtual bool isEnemy(const EntityBase* other) const;
    virtual bool isBreakable() const { return true; }
    virtual bool isWithOwnCovenantNpc() const { return false; }
    virtual bool canTurn() const { return true; }
    virtual bool canMove() const { return false; }
    virtual bool canFly() const { return false; }
    virtual int32_t getNpcType() const { return 0; }
    virtual float getMovementSpeed() const { return 0.0f; }
    // Putting an item into a slot displaced another one.
    virtual void onEquipConflict(ItemBase* item, ItemBase* displaced);
    // Plays "idle" (priority Idle, Loop); kinds with other idle animations
    // override. The argument is not read here.
    virtual void chooseIdleAnimation(int32_t reason);
    virtual void applySkillLevels(SkillBase* skill);
    // A passive bonus of the creature's skills.
    virtual float getSkillBonus(int32_t kind, int32_t argument) const;
    virtual bool isChestOrDoor() const { return false; }
    virtual bool isInanimate() const { return true; }
    virtual bool isPet() const { return false; }
    virtual bool hasCursedChallenge() const { return false; }
    virtual bool hasUnluckyChallenge() const { return false; }
    virtual bool hasPovertyChallenge() const { return false; }
    virtual bool hasFragileChallenge() const { return false; }
    virtual bool hasClumsyChallenge() const { return false; }
    virtual bool hasPrimaDonnaChallenge() const { return false; }
    virtual bool canBeStunned() const { return true; }

    // What the game data reads of a creature.
    int32_t getMaxHealth() const override { return maxHealth_; }
    int32_t getHealth() const override { return health_; }

    // ---- Life, distance, facing, light ----
    // Below a maximum health of 1 an entity has no health at all: neither
    // dead nor alive.
    bool isDead() const { return maxHealth_ >= 1 && health_ <= 0; }
    bool isAlive() const { return maxHealth_ >= 1 && health_ >= 1; }
    bool isCorpse() const { return isDead() && !isInanimate() && !isPet(); }
    // The length of the offset between the positions, across level borders;
    // with edgeToEdge both radii are taken off (it may go below 0).
    // kNoDistance without another entity.
    float distanceTo(const EntityBase* other, bool edgeToEdge) const;
    // Whether the target can be reached: by the skill definition's target
    // test when a skill with a definition is given, else within two grid
    // cells edge to edge. False without a target.
    bool isWithinReach(const SkillBase* skill, const EntityBase* target) const;
    // Turns to the direction of the position (or away from it).
    void faceTowards(const WorldPosition& target, bool opposite);
    // Nothing for no entity or the entity itself.
    void faceEntity(const EntityBase* other, bool opposite);
    void setLight(const Color& color, float falloff);
    void getLight(Color& color, float& falloff) const;
    // Damage per second of the getStats array; 0 without one.
    float getDps() const;

    // ---- The model and animation player ----
    // Puts "Models" in front of the name; the same model again (letter case
    // ignored) does nothing, another one comes through loadModelResource.
    void setModel(const std::string& fileName);
    // Ends the animation whose events were fired last and resets the
    // animation state; nothing for the model already set.
    void setModelHandle(const ResourceHandle& handle);
    // A bone or tag of the model; -1 without a model.
    int32_t findModelPoint(const std::string& pointName) const;
    // Plays one of the model's animations of that name, unless it plays
    // already (then only the priority rises and the loop mode is taken).
    bool playAnimation(const std::string& animationName, int32_t priority, int32_t loopMode, bool force);
    // Starts an animation by index when its priority allows: Override always
    // starts, ServerControlled can always be interrupted, force always wins,
    // and a client-side start forces unless a client-side priority plays.
    // Returns whether it played.
    bool playAnimationIndex(int32_t index, int32_t priority, int32_t loopMode, bool force, bool clientSide);
    // The priority rises (never to Override); the loop mode is taken.
    void raiseAnimationPriority(int32_t priority, int32_t loopMode);
    // Stops the current animation when it is the model's pick of that name.
    void stopAnimation(const std::string& animationName);
    // No animation, priority None, then the idle animation is chosen.
    void stopCurrentAnimation();
    // Moves the animation on in time, handles its end by loop mode and fires
    // the events of what passed.
    void advanceAnimation(float seconds);
    // Reports through onAnimationEvent what happened since the last call:
    // the old animation's end, the new one's start, and each frame passed
    // once, in order, also across a wrap.
    void fireAnimationEvents();
    // The model's pick of that name; -1 without a model or with no name.
    int32_t findAnimation(const std::string& animationName) const;
    // Null without a model or outside its animations.
    const ModelAnimation* getAnimation(int32_t index) const;
    const ModelAnimation* getAnimationByName(const std::string& animationName) const;
    bool isPlayingAnimation(const std::string& animationName) const;
    int32_t getShownAnimation() const { return dontAnimate_ ? animation_ : previousAnimation_; }
    // The loaded model; null without one, for a missing file or one that is no
    // model. Waits for the loader while the model is still queued.
    ModelResource* getModelResource() const;

    // ---- Fields' accessors ----
    const std::vector<CountdownTimer*>& timers() const { return timers_; }
    std::vector<CountdownTimer*>& timers() { return timers_; }
    const WorldPosition& position() const { return position_; }
    // Stores the position as it is (set-ups, records, the client's word);
    // setPosition moves the entity there.
    void storePosition(const WorldPosition& value) { position_ = value; }
    const WorldPosition& origin() const { return origin_; }
    // Stores the origin as it is; setOrigin snaps it to the grid.
    void storeOrigin(const WorldPosition& value) { origin_ = value; }
    int32_t facing() const { return facing_; }
    void setFacing(int32_t value) { facing_ = value; }
    float height() const { return height_; }
    void setHeight(float value) { height_ = value; }
    bool solid() const { return solid_; }
    void setSolid(bool value) {
        solid_ = value;
        refreshLineTraits();
    }
    int32_t solidType() const { return solidType_; }
    void setSolidType(int32_t value) {
        solidType_ = value;
        refreshLineTraits();
    }
    const std::string& name() const { return name_; }
    void setName(const std::string& value) { name_ = value; }
    int32_t entityNumber() const { return entityNumber_; }
    void setEntityNumber(int32_t value) { entityNumber_ = value; }
    int32_t savedId() const { return savedId_; }
    // The world file's reader gives a recreated entity its saved number.
    void setSavedId(int32_t value) { savedId_ = value; }
    int32_t maxHealth() const { return maxHealth_; }
    void setMaxHealth(int32_t value) { maxHealth_ = value; }
    int32_t health() const { return health_; }
    void setHealth(int32_t value) { health_ = value; }
    int32_t covenantIndex() const { return covenantIndex_; }
    void setCovenantIndex(int32_t value) { covenantIndex_ = value; }
    const Color& lightColor() const { return lightColor_; }
    void setLightColor(const Color& value) { lightColor_ = value; }
    float lightFalloff() const { return lightFalloff_; }
    void setLightFalloff(float value) { lightFalloff_ = value; }
    const Vec2& lightOffset() const { return lightOffset_; }
    void setLightOffset(const Vec2& value) { lightOffset_ = value; }
    bool negativeLight() const { return negativeLight_; }
    void setNegativeLight(bool value) { negativeLight_ = value; }
    float scale() const { return scale_; }
    void setScale(float value) { scale_ = value; }
    const ResourceHandle& model() const { return model_; }
    ResourceHandle& model() { return model_; }
    const std::string& modelName() const { return modelName_; }
    void setModelName(const std::string& value) { modelName_ = value; }
    int32_t previousAnimation() const { return previousAnimation_; }
    float previousAnimationTime() const { return previousAnimationTime_; }
    int32_t animation() const { return animation_; }
    void setAnimation(int32_t value) { animation_ = value; }
    const std::string& animationName() const { return animationName_; }
    float animationTime() const { return animationTime_; }
    int32_t animationFrames() const { return animationFrames_; }
    int32_t animationPriority() const { return animationPriority_; }
    void setAnimationPriority(int32_t value) { animationPriority_ = value; }
    float animationSpeed() const { return animationSpeed_; }
    bool animationMatchesMovement() const { return animationMatchesMovement_; }
    float animationMoveRate() const { return animationMoveRate_; }
    bool animationJustStarted() const { return animationJustStarted_; }
    int32_t animationLoopMode() const { return animationLoopMode_; }
    void setAnimationLoopMode(int32_t value) { animationLoopMode_ = value; }
    int32_t firedAnimation() const { return firedAnimation_; }
    float firedAnimationTime() const { return firedAnimationTime_; }
    bool dontAnimate() const { return dontAnimate_; }
    void setDontAnimate(bool value) { dontAnimate_ = value; }
    bool animationFinished() const { return animationFinished_; }
    bool animationHolding() const { return animationHolding_; }
    int32_t animationStartCount() const { return animationStartCount_; }
    const Vec2& modelSize() const { return modelSize_; }
    float radius() const { return radius_; }
    void setRadius(float value) { radius_ = value; }
    uint32_t entityStates() const { return entityStates_; }
    void setEntityStates(uint32_t value) { entityStates_ = value; }
    uint32_t flags() const { return flags_; }
    void setFlags(uint32_t value) { flags_ = value; }
    float opacity() const { return opacity_; }
    void setOpacity(float value) { opacity_ = value; }
    int32_t parentEntity() const { return parentEntity_; }
    void setParentEntity(int32_t value) { parentEntity_ = value; }
    int32_t parentPoint() const { return parentPoint_; }
    void setParentPoint(int32_t value) { parentPoint_ = value; }
    const BitSet& surfaceMask() const { return surfaceMask_; }
    BitSet& surfaceMask() { return surfaceMask_; }
    bool questTarget() const { return questTarget_; }
    void setQuestTarget(bool value) { questTarget_ = value; }
    bool blocksSight() const { return blocksSight_; }
    void setBlocksSight(bool value) {
        blocksSight_ = value;
        refreshLineTraits();
    }

    // This entity's LineTraits byte.
    uint8_t lineTraits() const {
        uint8_t traits = solid_ && solidType_ >= 0 && solidType_ < 32 ? uint8_t(solidType_ + 1) : uint8_t(0);
        if (blocksSight_ || model_.isSet()) traits |= LineTraits::kMayBlockSight;
        return traits;
    }
    // The entity table's byte for this entity (null: none); every change of
    // what lineTraits reads is written there.
    void setLineTraitsSlot(uint8_t* slot) {
        lineTraitsSlot_ = slot;
        refreshLineTraits();
    }

private:
    void refreshLineTraits() {
        if (lineTraitsSlot_) *lineTraitsSlot_ = lineTraits();
    }

    // ---- Fields ----
    // Timers that parts of the entity registered; ticked by update, owned by
    // those parts.
    std::vector<CountdownTimer*> timers_;
    WorldPosition position_{-1, 0.0f, 0.0f, true};
    // Set when the entity is placed or warped; sent with the position.
    WorldPosition origin_{-1, 0.0f, 0.0f, true};
    int32_t facing_ = 6;         // eight-way direction: 0 +y, 2 +x, 4 -y, 6 -x
    float height_ = 0.0f;        // above the ground
    bool solid_ = true;          // "Solid"
    int32_t solidType_ = 0;      // SolidType
    std::string name_;           // its own name, where the kind has no better one
    int32_t entityNumber_ = -1;  // slot in the entity table
    int32_t savedId_ = -1;       // entityNumber when its world was saved
    int32_t maxHealth_ = 0;
    int32_t health_ = 0;
    int32_t covenantIndex_ = -1;
    Color lightColor_{0.0f, 0.0f, 0.0f};  // "LightColor"
    float lightFalloff_ = 0.0f;           // "LightFalloff"
    Vec2 lightOffset_{0.0f, 0.0f};
    bool negativeLight_ = false;  // the light darkens
    float scale_ = 1.0f;          // "Scale"
    ResourceHandle model_;
    std::string modelName_;  // with the "Models" folder in front
    // The animation that showed before the current one began, or that just
    // ended, and its frame position then.
    int32_t previousAnimation_ = -1;
    float previousAnimationTime_ = 0.0f;
    int32_t animation_ = -1;  // index in the model; -1 none
    std::string animationName_;
    float animationTime_ = 0.0f;  // frame position
    int32_t animationFrames_ = 0;
    int32_t animationPriority_ = 0;  // AnimationPriority
    float animationSpeed_ = 0.0f;    // frames per second
    bool animationMatchesMovement_ = false;
    float animationMoveRate_ = 0.0f;  // movement speed at which it plays at its own rate
    bool animationJustStarted_ = false;
    int32_t animationLoopMode_ = AnimationLoopMode::Once;
    int32_t firedAnimation_ = -1;  // whose frame events were fired last
    float firedAnimationTime_ = -1.0f;
    bool dontAnimate_ = false;         // "DontAnimate"
    bool animationFinished_ = false;   // reached its end in this update
    bool animationHolding_ = false;    // a Hold animation on its last frame
    int32_t animationStartCount_ = 0;  // every successful playAnimationIndex
    Vec2 modelSize_{0.0f, 0.0f};       // 64 x 64 after every model change
    float radius_ = 0.0f;              // "Radius"
    uint32_t entityStates_ = 0;        // EntityState bits of this server tick
    uint32_t flags_ = 0;               // bits the server and the client define
    float opacity_ = 1.0f;
    int32_t parentEntity_ = -1;  // the entity this one hangs on
    int32_t parentPoint_ = -1;   // at that model point of the parent
    BitSet surfaceMask_;         // a cleared bit hides that surface
    bool questTarget_ = false;
    bool blocksSight_ = false;  // "BlocksSight"
    uint8_t* lineTraitsSlot_ = nullptr;
};

// The SolidType of a name (letter case ignored). An empty name gives the
// table's default quietly; an unknown one reports itself and gives the
// default too.
int32_t findSolidType(const std::string& solidTypeName);
