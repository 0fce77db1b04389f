/*
 * Casts the skill the owner's AI has picked and stays active until that cast has played out.
 * canStart() and start() each fetch the pick and test it again, as nothing is stored between them.
 * start() uses the skill, turns the owner, sets the wait timer and looks up two animation numbers.
 * shouldContinue() then weighs those numbers, the queued use event and finished_, which onEvent()
 * sets when the use is over.
 */
#include "server/behaviors/BehaviorUseSkill.h"

#include "engine/core/MathUtils.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/SkillDefinition.h"
#include "server/Actor.h"
#include "server/EventQueue.h"
#include "server/Game.h"
#include "server/creatures/Skill.h"

namespace {
// An AI event: a skill use of the owner has finished.
constexpr int32_t kSkillUseFinished = 3;
constexpr int32_t kIdlePriority = 1;
}  // namespace

BehaviorUseSkill::BehaviorUseSkill() { addTimer(&waitTimer_); }

void BehaviorUseSkill::copyFrom(const BehaviorBase&) {}

Skill* BehaviorUseSkill::preferredSkill() const {
    return owner_ && owner_->skills() ? owner_->skills()->aiChoice() : nullptr;
}

bool BehaviorUseSkill::canStart() {
    Skill* skill = preferredSkill();
    if (!skill) return false;
    // A timer that still runs but has no time left no longer blocks a cast.
    if (waitTimer_.running && waitTimer_.remaining > 0.0f) return false;
    return Skill::checkUse(skill, owner_, owner_->getCurrentTarget(), 0, false) == 0;
}

void BehaviorUseSkill::start() {
    Skill* skill = preferredSkill();
    if (!skill) {
        finished_ = true;
        return;
    }
    Entity* target = Skill::chooseAITarget(skill, owner_);
    if (Skill::checkUse(skill, owner_, owner_->getCurrentTarget(), 0, false) != 0) {
        finished_ = true;
        return;
    }
    Skill::use(skill, target, owner_, 0, false);
    if (target && owner_->canTurn() && target != owner_)
        owner_->setFacing(angleToDirection(vec2Angle(owner_->position().offsetTo(target->position()))));
    if (const MonsterArchetypeDefinition* archetype = owner_->archetype()) {
        // Without maximum health the share counts as full, which also avoids dividing by zero; 30
        // of 120 gives 0.25.
        const float health = owner_->maxHealth() < 1 ? 1.0f : float(owner_->health()) / float(owner_->maxHealth());
        const float wait = archetype->rollSkillWait(health);
        if (wait > 0.0f) {
            waitTimer_.running = true;
            waitTimer_.length = wait;
            waitTimer_.remaining = wait;
        }
    }
    const SkillDefinition* definition = skill->definition;
    castAnimation_ = definition ? owner_->findAnimation(definition->castingAnimation) : -1;
    useAnimation_ = definition ? owner_->findAnimation(definition->animation) : -1;
    owner_->movement().stopWalking(false);
}

bool BehaviorUseSkill::shouldContinue() {
    if (!owner_) return false;
    // While the use event is queued the behavior goes on, even with no cast animation playing.
    if (!finished_ && gGame && Sentient::useSkillEventType &&
        gGame->events().findTimedEvent(Sentient::useSkillEventType, owner_))
        return true;
    const int32_t playing = owner_->animation();
    // -1 means no animation on both sides. Without the first test, an idle owner would match a
    // skill whose animations were not found.
    return playing != -1 && (playing == castAnimation_ || playing == useAnimation_);
}

void BehaviorUseSkill::stop() {
    if (owner_) owner_->playAnimation("idle", kIdlePriority, AnimationLoopMode::Loop, false);
}

void BehaviorUseSkill::update(float) {}

void BehaviorUseSkill::onEvent(int32_t code, Entity*) {
    if (code == kSkillUseFinished) finished_ = true;
}
