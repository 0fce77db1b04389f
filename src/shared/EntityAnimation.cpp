// The entity's model and animation player. Animation times are frame
// positions; animationSpeed is in frames per second.
#include <cmath>

#include "engine/core/StringUtils.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/RuleFormulas.h"
#include "shared/EntityBase.h"

namespace {
constexpr float kModelSize = 64.0f;
// A Hold animation and the end of a cycle sit this far before the last
// frame's end.
constexpr float kLastFrameOffset = 0.01f;

bool isClientSidePriority(int32_t priority) {
    return priority >= AnimationPriority::ClientSideIdle && priority <= AnimationPriority::ClientSideMovement;
}

int32_t frameOf(float time) { return floorToInt32(time); }
}  // namespace

ModelResource* EntityBase::getModelResource() const {
    if (!model.isSet() || !gResourceSystem) return nullptr;
    return dynamic_cast<ModelResource*>(gResourceSystem->getResourceIfPresent(model.index));
}

void EntityBase::setModel(const std::string& fileName) {
    if (fileName.empty()) return;
    const std::string path = FileSystem::prependFolder("Models", fileName);
    if (model.isSet() && compareNoCase(path, modelName) == 0) return;
    ResourceHandle handle;
    loadModelResource(path, handle);
    setModelHandle(handle);
    modelName = path;
}

void EntityBase::setModelHandle(const ResourceHandle& handle) {
    if (handle.index == model.index) return;
    if (firedAnimation != -1) onAnimationEvent(firedAnimation, AnimationEventKind::Ended, -1);
    model = handle;
    animation = -1;
    animationName.clear();
    previousAnimationTime = 0.0f;
    previousAnimation = -1;
    animationTime = 0.0f;
    firedAnimation = -1;
    modelSize = {kModelSize, kModelSize};
}

int32_t EntityBase::findModelPoint(const std::string& pointName) const {
    const ModelResource* resource = getModelResource();
    return resource ? resource->findPoint(pointName) : -1;
}

bool EntityBase::playAnimation(const std::string& wanted, int32_t priority, int32_t loopMode, bool force) {
    if (!model.isSet() || wanted.empty()) return false;
    if (force || compareNoCase(animationName, wanted) != 0)
        return playAnimationIndex(findAnimation(wanted), priority, loopMode, force, false);
    raiseAnimationPriority(priority, loopMode);
    return false;
}

bool EntityBase::playAnimationIndex(int32_t index, int32_t priority, int32_t loopMode, bool force, bool clientSide) {
    if (!model.isSet()) return false;
    if (index == animation && !force) {
        raiseAnimationPriority(priority, loopMode);
        return false;
    }
    if (clientSide && !isClientSidePriority(animationPriority)) force = true;
    if (priority <= animationPriority && animationPriority != AnimationPriority::ServerControlled && !force &&
        priority != AnimationPriority::Override && animation != -1)
        return false;
    const ModelResource* resource = getModelResource();
    const ModelAnimation* record = resource ? resource->animation(index) : nullptr;
    if (!record) return false;

    animationPriority = priority;
    if (index != animation || force || priority == AnimationPriority::Override) {
        if (animation != -1 && !animationJustStarted) {
            previousAnimation = animation;
            previousAnimationTime = animationTime;
        }
        animation = index;
        animationName = record->name;
        animationTime = 0.0f;
        animationFrames = record->frameCount();
        animationSpeed = record->fps;
        animationMatchesMovement = record->matchMoveSpeed;
        // Attacks and skills last exactly as long as the creature's speed stat
        // says, in milliseconds.
        if (record->matchAttackSpeed)
            animationSpeed = record->rateForDuration(float(getStat(CharacterStat::AttackSpeed)) * 0.001f);
        else if (record->matchSkillSpeed)
            animationSpeed = record->rateForDuration(float(getStat(CharacterStat::SkillSpeed)) * 0.001f);
        if (animationMatchesMovement) animationMoveRate = record->moveSpeed();
        animationJustStarted = true;
    }
    ++animationStartCount;
    animationLoopMode = loopMode;
    animationFinished = false;
    animationHolding = false;
    return true;
}

void EntityBase::raiseAnimationPriority(int32_t priority, int32_t loopMode) {
    if (priority > animationPriority && priority != AnimationPriority::Override) animationPriority = priority;
    animationLoopMode = loopMode;
}

void EntityBase::chooseIdleAnimation(int32_t) {
    playAnimation("idle", AnimationPriority::Idle, AnimationLoopMode::Loop, false);
}

void EntityBase::stopAnimation(const std::string& animationToStop) {
    const ModelResource* resource = getModelResource();
    if (resource && animation != -1 && resource->pickAnimation(animationToStop) == animation) stopCurrentAnimation();
}

void EntityBase::stopCurrentAnimation() {
    if (animation != -1 && !animationJustStarted) {
        previousAnimation = animation;
        previousAnimationTime = animationTime;
    }
    animation = -1;
    animationName.clear();
    animationPriority = AnimationPriority::None;
    chooseIdleAnimation(0);
}

void EntityBase::advanceAnimation(float seconds) {
    animationFinished = false;
    if (!model.isSet() || dontAnimate) return;
    if (canAnimate() && animation != -1 && animationFrames > 0) {
        float step = animationSpeed * seconds;
        // A walk plays faster or slower with the movement speed.
        const float movementSpeed = animationMatchesMovement && animationMoveRate > 0.0f ? getMovementSpeed() : 0.0f;
        if (movementSpeed > 0.0f) step = movementSpeed / animationMoveRate * (animationSpeed * seconds);
        animationTime += step;
        // A time that is no number would never come back into the animation.
        if (!std::isfinite(animationTime)) animationTime = 0.0f;
        const float frames = float(animationFrames);
        if (std::trunc(animationTime) >= frames) {
            previousAnimation = animation;
            previousAnimationTime = frames - kLastFrameOffset;
            if (animationLoopMode == AnimationLoopMode::Loop) {
                // Exactly the repeated subtraction of the frame count, at once.
                animationTime = std::fmod(animationTime, frames);
            } else if (animationLoopMode == AnimationLoopMode::Hold) {
                animationTime = frames - kLastFrameOffset;
                animationHolding = true;
            } else {
                stopCurrentAnimation();
            }
            animationFinished = true;
        }
    }
    animationJustStarted = false;
    fireAnimationEvents();
    firedAnimationTime = animationTime;
    firedAnimation = animation;
    if (previousAnimation == -1) previousAnimation = animation;
}

void EntityBase::fireAnimationEvents() {
    const int32_t fired = firedAnimation;
    const int32_t current = animation;
    // Frames beyond the animation's last are never reported.
    const int32_t lastFrame = animationFrames - 1;
    auto fireFrames = [&](int32_t first, int32_t last) {
        if (last > lastFrame) last = lastFrame;
        for (int32_t frame = first < 0 ? 0 : first; frame <= last; ++frame)
            onAnimationEvent(current, AnimationEventKind::Frame, frame);
    };
    if (fired != current) {
        if (fired != -1) onAnimationEvent(fired, AnimationEventKind::Ended, -1);
        if (current != -1) onAnimationEvent(current, AnimationEventKind::Started, -1);
        if (fired != -1 && current != -1) fireFrames(0, frameOf(animationTime));
        return;
    }
    if (current == -1) return;
    // The frames after the one fired last. floor(FT) + 1, not floor(FT + 1):
    // a time just below a whole frame rounds up when 1 is added in float, and
    // that frame would never be reported.
    const int32_t next = frameOf(firedAnimationTime) + 1;
    if (firedAnimationTime <= animationTime) {
        fireFrames(next, frameOf(animationTime));
    } else {
        // The animation wrapped or started again: the rest of the old cycle,
        // then the head of the new one.
        fireFrames(next, lastFrame);
        fireFrames(0, frameOf(animationTime));
    }
}

int32_t EntityBase::findAnimation(const std::string& wanted) const {
    if (!model.isSet() || wanted.empty()) return -1;
    const ModelResource* resource = getModelResource();
    return resource ? resource->pickAnimation(wanted) : -1;
}

const ModelAnimation* EntityBase::getAnimation(int32_t index) const {
    const ModelResource* resource = getModelResource();
    return resource ? resource->animation(index) : nullptr;
}

const ModelAnimation* EntityBase::getAnimationByName(const std::string& wanted) const {
    return getAnimation(findAnimation(wanted));
}

bool EntityBase::isPlayingAnimation(const std::string& wanted) const {
    if (!model.isSet() || wanted.empty() || animation == -1) return false;
    const ModelAnimation* record = getAnimation(animation);
    return record && compareNoCase(record->name, wanted) == 0;
}
