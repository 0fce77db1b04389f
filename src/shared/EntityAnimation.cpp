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

// Depends on the numeric order of the priorities: every value between the two bounds counts as
// client-side.
bool isClientSidePriority(int32_t priority) {
    return priority >= AnimationPriority::ClientSideIdle && priority <= AnimationPriority::ClientSideMovement;
}

int32_t frameOf(float time) { return floorToInt32(time); }
}  // namespace

// The resource is looked up on each call and may be null even when a handle is set, so callers
// have to test the result.
ModelResource* EntityBase::getModelResource() const {
    if (!model_.isSet() || !gResourceSystem) return nullptr;
    return dynamic_cast<ModelResource*>(gResourceSystem->getResourceIfPresent(model_.index));
}

void EntityBase::setModel(const std::string& fileName) {
    if (fileName.empty()) return;
    const std::string path = FileSystem::prependFolder("Models", fileName);
    // Compares the path with its folder, the form in which modelName_ is stored.
    if (model_.isSet() && compareNoCase(path, modelName_) == 0) return;
    ResourceHandle handle;
    loadModelResource(path, handle);
    setModelHandle(handle);
    modelName_ = path;
}

void EntityBase::setModelHandle(const ResourceHandle& handle) {
    if (handle.index == model_.index) return;
    // Sent while the old model is still in place, so a handler can look the index up in the model
    // it belongs to. firedAnimation_ is the animation last reported by the events, which may
    // differ from animation_.
    if (firedAnimation_ != -1) onAnimationEvent(firedAnimation_, AnimationEventKind::Ended, -1);
    model_ = handle;
    refreshLineTraits();
    // Animation indexes belong to one model and mean nothing in the next. animationPriority_ can
    // stay, because playAnimationIndex() accepts any priority while animation_ is -1.
    animation_ = -1;
    animationName_.clear();
    previousAnimationTime_ = 0.0f;
    previousAnimation_ = -1;
    animationTime_ = 0.0f;
    firedAnimation_ = -1;
    modelSize_ = {kModelSize, kModelSize};
}

int32_t EntityBase::findModelPoint(const std::string& pointName) const {
    const ModelResource* resource = getModelResource();
    return resource ? resource->findPoint(pointName) : -1;
}

// True only when an animation was started. Asking again for the one already playing, without
// force, just updates its priority and loop mode, so callers may repeat a request every update
// without restarting it.
bool EntityBase::playAnimation(const std::string& wanted, int32_t priority, int32_t loopMode, bool force) {
    if (!model_.isSet() || wanted.empty()) return false;
    if (force || compareNoCase(animationName_, wanted) != 0)
        return playAnimationIndex(findAnimation(wanted), priority, loopMode, force, false);
    raiseAnimationPriority(priority, loopMode);
    return false;
}

bool EntityBase::playAnimationIndex(int32_t index, int32_t priority, int32_t loopMode, bool force, bool clientSide) {
    if (!model_.isSet()) return false;
    if (index == animation_ && !force) {
        raiseAnimationPriority(priority, loopMode);
        return false;
    }
    // A client-side request replaces an animation of any other kind of priority, whatever the
    // ranking below says.
    if (clientSide && !isClientSidePriority(animationPriority_)) force = true;
    // A playing animation gives way only to a strictly higher priority; an equal one is refused.
    // Force, Override and a current priority of ServerControlled lift that rule.
    if (priority <= animationPriority_ && animationPriority_ != AnimationPriority::ServerControlled && !force &&
        priority != AnimationPriority::Override && animation_ != -1)
        return false;
    const ModelResource* resource = getModelResource();
    const ModelAnimation* record = resource ? resource->animation(index) : nullptr;
    // Tested before any field is written, so a request without a record leaves the current
    // animation as it was.
    if (!record) return false;

    animationPriority_ = priority;
    if (index != animation_ || force || priority == AnimationPriority::Override) {
        // An animation replaced before its first advance is not recorded as the previous one; the
        // older record is kept.
        if (animation_ != -1 && !animationJustStarted_) {
            previousAnimation_ = animation_;
            previousAnimationTime_ = animationTime_;
        }
        animation_ = index;
        animationName_ = record->name;
        animationTime_ = 0.0f;
        animationFrames_ = record->frameCount();
        animationSpeed_ = record->fps;
        animationMatchesMovement_ = record->matchMoveSpeed;
        // Attacks and skills last exactly as long as the creature's speed stat
        // says, in milliseconds.
        if (record->matchAttackSpeed)
            animationSpeed_ = record->rateForDuration(float(getStat(CharacterStat::AttackSpeed)) * 0.001f);
        else if (record->matchSkillSpeed)
            animationSpeed_ = record->rateForDuration(float(getStat(CharacterStat::SkillSpeed)) * 0.001f);
        if (animationMatchesMovement_) animationMoveRate_ = record->moveSpeed();
        animationJustStarted_ = true;
    }
    // Counts forced restarts of the same animation too, which animation_ alone would not show.
    ++animationStartCount_;
    animationLoopMode_ = loopMode;
    animationFinished_ = false;
    animationHolding_ = false;
    return true;
}

// The priority can only rise here, and Override is not stored. The loop mode is replaced
// regardless, so a Once request makes a looping animation stop at the end of its current cycle.
void EntityBase::raiseAnimationPriority(int32_t priority, int32_t loopMode) {
    if (priority > animationPriority_ && priority != AnimationPriority::Override) animationPriority_ = priority;
    animationLoopMode_ = loopMode;
}

void EntityBase::chooseIdleAnimation(int32_t) {
    playAnimation("idle", AnimationPriority::Idle, AnimationLoopMode::Loop, false);
}

void EntityBase::stopAnimation(const std::string& animationToStop) {
    const ModelResource* resource = getModelResource();
    // The name is resolved to an index first, so the animation stops only if it is the one this
    // name would pick.
    if (resource && animation_ != -1 && resource->pickAnimation(animationToStop) == animation_) stopCurrentAnimation();
}

void EntityBase::stopCurrentAnimation() {
    if (animation_ != -1 && !animationJustStarted_) {
        previousAnimation_ = animation_;
        previousAnimationTime_ = animationTime_;
    }
    // Index and priority are cleared before the idle is chosen; otherwise the priority check in
    // playAnimationIndex() could refuse it.
    animation_ = -1;
    animationName_.clear();
    animationPriority_ = AnimationPriority::None;
    chooseIdleAnimation(0);
}

void EntityBase::advanceAnimation(float seconds) {
    // The flag holds for a single advance: it is cleared here and set again only when an end is
    // reached.
    animationFinished_ = false;
    if (!model_.isSet() || dontAnimate_) return;
    if (canAnimate() && animation_ != -1 && animationFrames_ > 0) {
        float step = animationSpeed_ * seconds;
        // A walk plays faster or slower with the movement speed.
        const float movementSpeed = animationMatchesMovement_ && animationMoveRate_ > 0.0f ? getMovementSpeed() : 0.0f;
        // A movement speed of 6 against a move rate of 3 doubles the step.
        if (movementSpeed > 0.0f) step = movementSpeed / animationMoveRate_ * (animationSpeed_ * seconds);
        animationTime_ += step;
        // A time that is no number would never come back into the animation.
        if (!std::isfinite(animationTime_)) animationTime_ = 0.0f;
        const float frames = float(animationFrames_);
        // With 10 frames a time of 9.99 is still in frame 9, and 10.0 ends the cycle. A looping
        // animation at 23.5 goes on at 3.5.
        if (std::trunc(animationTime_) >= frames) {
            previousAnimation_ = animation_;
            previousAnimationTime_ = frames - kLastFrameOffset;
            if (animationLoopMode_ == AnimationLoopMode::Loop) {
                // Exactly the repeated subtraction of the frame count, at once.
                animationTime_ = std::fmod(animationTime_, frames);
            } else if (animationLoopMode_ == AnimationLoopMode::Hold) {
                // A 10-frame animation rests at 9.99, which frameOf() still maps to its last
                // frame, 9.
                animationTime_ = frames - kLastFrameOffset;
                animationHolding_ = true;
            } else {
                // May start the idle at once, so animation_ can hold another index when the events
                // are fired below.
                stopCurrentAnimation();
            }
            animationFinished_ = true;
        }
    }
    animationJustStarted_ = false;
    fireAnimationEvents();
    // Recorded after the events, because fireAnimationEvents() compares the current state with
    // that of the previous advance.
    firedAnimationTime_ = animationTime_;
    firedAnimation_ = animation_;
    if (previousAnimation_ == -1) previousAnimation_ = animation_;
}

void EntityBase::fireAnimationEvents() {
    // Local copies keep the reported indexes steady when a handler starts another animation during
    // these calls.
    const int32_t fired = firedAnimation_;
    const int32_t current = animation_;
    // Frames beyond the animation's last are never reported.
    const int32_t lastFrame = animationFrames_ - 1;
    auto fireFrames = [&](int32_t first, int32_t last) {
        if (last > lastFrame) last = lastFrame;
        for (int32_t frame = first < 0 ? 0 : first; frame <= last; ++frame)
            onAnimationEvent(current, AnimationEventKind::Frame, frame);
    };
    if (fired != current) {
        // The old animation's end is reported before the new one's start; an index of -1 on either
        // side drops that event.
        if (fired != -1) onAnimationEvent(fired, AnimationEventKind::Ended, -1);
        if (current != -1) onAnimationEvent(current, AnimationEventKind::Started, -1);
        if (fired != -1 && current != -1) fireFrames(0, frameOf(animationTime_));
        return;
    }
    if (current == -1) return;
    // The frames after the one fired last. floor(FT) + 1, not floor(FT + 1):
    // a time just below a whole frame rounds up when 1 is added in float, and
    // that frame would never be reported.
    const int32_t next = frameOf(firedAnimationTime_) + 1;
    // Going from 2.6 to 5.1 reports frames 3, 4 and 5. Going from 2.6 to 2.9 asks for 3 to 2, an
    // empty range, so no frame is reported twice.
    if (firedAnimationTime_ <= animationTime_) {
        fireFrames(next, frameOf(animationTime_));
    } else {
        // The animation wrapped or started again: the rest of the old cycle,
        // then the head of the new one.
        fireFrames(next, lastFrame);
        fireFrames(0, frameOf(animationTime_));
    }
}

int32_t EntityBase::findAnimation(const std::string& wanted) const {
    if (!model_.isSet() || wanted.empty()) return -1;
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

// Compares with the name of the record that is playing and does not resolve the wanted name as
// stopAnimation() does, so a name that picks a differently named record gives false.
bool EntityBase::isPlayingAnimation(const std::string& wanted) const {
    if (!model_.isSet() || wanted.empty() || animation_ == -1) return false;
    const ModelAnimation* record = getAnimation(animation_);
    return record && compareNoCase(record->name, wanted) == 0;
}
