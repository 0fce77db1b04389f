// Using a skill: the checks in their order with the messages they show, the
// passes through cast time and the attack animation's skill marker, the
// success roll, the effects in their order, the costs and the cool-down.
#include "server/creatures/Skill.h"

#include <cmath>
#include <cstdio>

#include "engine/core/RandomSystem.h"
#include "engine/data/EventSystem.h"
#include "engine/data/LocalizationTokens.h"
#include "engine/resources/ModelResource.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"
#include "gamedata/SkillDefinition.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/creatures/StatusEffect.h"
#include "shared/ItemBase.h"
#include "shared/SkillRules.h"

namespace {

// A null entity gives null here just as one of another class does, so callers pass unchecked
// pointers and test the result alone.
Sentient* sentientOf(Entity* entity) { return dynamic_cast<Sentient*>(entity); }
const Sentient* sentientOf(const Entity* entity) { return dynamic_cast<const Sentient*>(entity); }

// Gives a reference in every case: an entity without stats, or no entity at all, reads the one
// static table shared by all calls. Otherwise the reference points into the entity's own stats and
// must not outlive it.
const StatArray& statsOf(const Entity* entity) {
    static const StatArray none{Sentient::kStatCount};
    const StatArray* stats = entity ? entity->getStats() : nullptr;
    return stats ? *stats : none;
}

int32_t levelOf(const Skill* skill) { return skill->getEffectiveLevel(false); }

// The messages of codes 3..19; code 6 builds its own.
const char* const kFailureTexts[] = {
    nullptr,
    nullptr,
    nullptr,
    "$$CantUseWhenDead$$",
    "$$DontHaveSkill$$",
    "$$CantUseYet$$",
    nullptr,
    "$$NotEnoughStamina$$",
    "$$NeedAnEnemy$$",
    "$$NeedsDeadBody$$",
    "$$NeedsLockableObject$$",
    "$$CanOnlyUseInCombat$$",
    "$$OutOfRange$$",
    "$$MissingRequirement$$",
    "$$BlockedFromUsing$$",
    "$$BlockedFromUsingSpells$$",
    "$$DontMeetRequirements$$",
    "$$CantSee$$",
    "$$InViewOfEnemies$$",
    "$$MustBeEdible$$",
};

// Whether the user's active effects forbid the skill when it counts as a
// spell (or not).
bool blockedByEffects(const Entity* user, const SkillDefinition& d, bool asSpell) {
    const Sentient* sentient = sentientOf(user);
    if (!sentient) return false;
    // A basic attack is asked about as a non-spell even when its definition is flagged as a spell,
    // so an effect that bars spells alone is not asked to bar it.
    return !sentient->canUseSkill(asSpell && !d.basicAttack, d.basicAttack);
}

bool queuedSkillEvent(const Entity* user, const Skill* skill) {
    const Sentient* sentient = sentientOf(user);
    return sentient && sentient->isSkillTimerPending(skill);
}

void switchToIdle(Entity* user) {
    if (user && user->hasModel()) user->playAnimation("idle", AnimationPriority::Idle, AnimationLoopMode::Loop, true);
}

}  // namespace

// ---- Owner ----

void Skill::setOwner(EntityBase* entity) {
    // The two cached casts must change together with owner. Assigning the base field directly
    // would leave ownerSentient_ and ownerPlayer_ pointing at the former owner. Both become null
    // when the new owner is of another class, or null.
    owner = entity;
    auto* e = dynamic_cast<Entity*>(entity);
    ownerSentient_ = dynamic_cast<Sentient*>(e);
    ownerPlayer_ = dynamic_cast<Player*>(e);
}

Entity* Skill::ownerEntity() const { return dynamic_cast<Entity*>(owner); }

bool Skill::isUsable() const { return definition && meetsWeaponRequirement(owner) && isLearned(owner); }

// ---- Times and costs ----

float Skill::getTotalTime(const Entity* owner, const Skill* skill) {
    if (!skill || !skill->definition) return 0.0f;
    float t = skill->definition->getTotalTime(levelOf(skill));
    const Sentient* sentient = sentientOf(owner);
    if (sentient && skill->definition->spell)
        t = sentient->getDynamicStatValue(t, DynamicStat::CastTime, const_cast<Skill*>(skill));
    return t;
}

std::string Skill::getAttackAnimation(const Skill* skill, const Entity* user) {
    if (!skill || !skill->definition) return std::string();
    if (!skill->definition->basicAttack) return skill->definition->animation;
    const Sentient* sentient = sentientOf(user);
    return sentient ? sentient->getAttackAnimationName() : "attack";
}

// The part of the total time that the attack animation does not fill. With 2.5 s in total and a 1
// s animation, 1.5 s are left for casting; with 0.8 s in total nothing is left. Without a user, or
// when the model has no such animation, the whole time counts as casting.
float Skill::getCastTime(const Skill* skill, const Entity* user) {
    if (!skill || !skill->definition) return 0.0f;
    const float t = getTotalTime(user, skill);
    if (!user) return t;
    const ModelAnimation* a = user->getAnimationByName(getAttackAnimation(skill, user));
    // With no casting animation to show, the wait is dropped, and getAnimationTime then hands the
    // whole total time to the attack animation.
    if (a && skill->definition->castingAnimation.empty()) return 0.0f;
    const float length = a ? a->defaultDuration() : 0.0f;
    return t > length ? t - length : 0.0f;
}

// The rest of getTotalTime once casting is taken off. For 2.5 s in total with 1.5 s of casting
// this is 1 s; for 0.8 s in total and a 1 s animation it is 0.8 s, less than the animation's own
// length.
float Skill::getAnimationTime(const Skill* skill, const Entity* user) {
    const float t = getTotalTime(user, skill) - getCastTime(skill, user);
    return t > 0.0f ? t : 0.0f;
}

int32_t Skill::getPowerCost(const Skill* skill, const Entity* user) {
    if (!skill || !skill->definition) return 0;
    float cost = float(skill->definition->getPowerCost(levelOf(skill)));
    if (const Sentient* sentient = sentientOf(user))
        cost = sentient->getDynamicStatValue(cost, DynamicStat::PowerNeeded, const_cast<Skill*>(skill));
    return truncToInt32(double(cost));
}

// ---- Targets and checks ----

bool Skill::isValidUseTarget(const Entity* entity, const Skill* skill) {
    // The needs are tried in a fixed order and the first one set gives the answer, so a later need
    // in the same definition is not looked at. A skill with none of them has no valid target.
    if (!entity || !skill || !skill->definition) return false;
    const SkillDefinition& d = *skill->definition;
    const Entity* owner = skill->ownerEntity();
    if (d.needsFriend) {
        if (const auto* actor = dynamic_cast<const Actor*>(entity)) {
            const Covenant* covenant = actor->getCovenant();
            // An NPC without a covenant passes as a friend of anyone; one with a covenant passes
            // here if the owner shares that same covenant object. The rest fall through to the
            // ally test.
            if (actor->npc() && (!covenant || (owner && covenant == owner->getCovenant()))) return true;
        }
        return owner && owner->isAlly(entity);
    }
    if (d.needsEnemy) return owner && owner->isEnemy(entity);
    if (d.needsDeadBody) return entity->isCorpse();
    if (d.needsLockAbleObject) {
        const int32_t type = entity->getEntityType();
        return (type == EntityTypeCode::Chest || type == EntityTypeCode::Door) && !entity->isDead();
    }
    return false;
}

// The first check that fails sets the code, so moving a check changes which message the player
// sees. Stage 0 is a fresh use; the other stages are later passes of a use already begun, and they
// skip the checks that the running use would itself fail.
int32_t Skill::checkUse(Skill* skill, Entity* user, Entity* target, int32_t stage, bool forced) {
    using namespace SkillUseCode;
    if (!user || !skill || !skill->definition) return NotPossible;
    // Placed behind the null tests, so even a forced use has a user and a definition for perform
    // to read.
    if (forced) return None;
    const SkillDefinition& d = *skill->definition;
    // An entity with a maximum health of 0 has no health to lose and does not count as dead, so
    // plain objects can use skills.
    if (user->maxHealth() > 0 && user->health() <= 0) return Dead;
    if (!skill->isLearned(user)) return NotLearned;
    // The second question, asked as if the skill were no spell, finds out how wide the ban is. If
    // the skill is refused as a spell but allowed as a non-spell, the code is BlockedSpells; if
    // both are refused, it is Blocked.
    if (blockedByEffects(user, d, d.spell))
        return d.spell && !blockedByEffects(user, d, false) ? BlockedSpells : Blocked;
    if (stage == 0 && !skill->useCheckPassed_) return NotPossible;
    // A missing target passes this line; it matters to the sight test only when there is something
    // to look at.
    if ((d.needsEnemy || d.needsDeadBody) && target && !user->hasLineOfSight(target)) return CantSee;
    // A projectile fired at a point has no target entity to test, so the line from the user to the
    // pointed position is tested instead. The blocker found is not used.
    if (!d.projectile.empty() && d.alwaysWorks && d.checkMousePosition && gGame) {
        Entity* blocker = nullptr;
        if (gGame->isLineBlocked(user->position(), user->getTargetPosition(), 1, user, nullptr, blocker))
            return CantSee;
    }
    // This holds on later passes too, because use starts the cool-down after a pass that performed
    // and not after one that merely scheduled the next.
    if (!skill->isReady()) return CoolingDown;
    // This and the two timer checks below apply to a fresh use alone. A later pass comes from the
    // skill's own timer, possibly with its own animation still playing, and would otherwise be
    // refused as busy with itself.
    if (stage == 0 && d.waitForAnim && user->isPlayingAnimation(getAttackAnimation(skill, user))) return Busy;
    if (stage == 0) {
        if (queuedSkillEvent(user, skill)) return Busy;
        if (d.lowPriority &&
            (queuedSkillEvent(user, nullptr) || user->animationPriority() == AnimationPriority::SpecialAttack))
            return Busy;
    }
    Sentient* sentient = sentientOf(user);
    if (d.noAttackers && sentient && sentient->inCombatNearby()) return InViewOfEnemies;
    const float morale = sentient ? sentient->getMorale() : 0.0f;
    if (!moraleInRange(d, morale)) return Busy;
    if (!healthInRange(d, user->health(), user->maxHealth())) return Busy;
    if (d.targetMustBeEdible && (!target || !target->isEdible())) return MustBeEdible;
    return skill->SkillBase::checkUse(user, statsOf(user), target, user->entityStates(), stage != 0);
}

void Skill::reportUseFailure(int32_t code, Entity* user) {
    Sentient* sentient = sentientOf(user);
    if (!sentient || code < 3 || code > 19) return;
    const int32_t kind = (code == SkillUseCode::NotEnoughPower || code == SkillUseCode::NotEnoughStamina) ? 4 : 5;
    if (code == SkillUseCode::NotEnoughPower) {
        // The table's entry for this code is null, so the message is built here and the function
        // returns before the lookup below. Without a class the power's name stays empty.
        const std::string power = sentient->characterClass() ? sentient->characterClass()->powerName : std::string();
        sentient->showMessage(makeLocToken("NotEnoughPower", "%s", power.c_str()), kind);
        return;
    }
    sentient->showMessage(kFailureTexts[code], kind);
}

void Skill::sendUsedSkill(const Skill* skill, Entity* user, bool success) {
    auto* player = dynamic_cast<Player*>(user);
    if (!player || !skill) return;
    // The longest line fits: 10 characters of text and space, two ints of up to 11, two spaces and
    // one digit make 35, plus the closing zero.
    char line[64];
    std::snprintf(line, sizeof line, "usedSkill %d %d %d", skill->treeIndex, skill->skillIndex, success ? 1 : 0);
    player->sendTextToClient(line);
}

// ---- Use ----

void Skill::use(Skill* skill, Entity* target, Entity* user, int32_t stage, bool forced) {
    if (!skill || !skill->definition) return;
    const SkillDefinition& d = *skill->definition;
    // With autoAttack set, the checks look at the user's current target, while perform still
    // receives the target passed in and picks for itself which one to work with.
    Entity* checked = gGameData && gGameData->autoAttack && user ? user->getCurrentTarget() : target;
    const int32_t code = checkUse(skill, user, checked, stage, forced);
    bool failed = code != SkillUseCode::None;
    if (failed) {
        reportUseFailure(code, user);
        sendUsedSkill(skill, user, false);
    } else {
        const int32_t r = perform(skill, user, target, stage, forced);
        // The one result that starts the cool-down and restarts the use check. A forced use leaves
        // the user's other timed actions running.
        if (r == SkillPerform::Performed) {
            skill->startCooldown();
            sendUsedSkill(skill, user, true);
            restartUseCheck(skill);
            Sentient* sentient = sentientOf(user);
            if (!forced && sentient) sentient->cancelTimedActions();
            return;
        }
        // No timer could be started and nothing happened, so the client is told nothing and the
        // user's animation is left alone.
        if (r == SkillPerform::NothingNow) return;
        // Sent for a scheduled use as well as a failed one. The scheduled one stops there, since
        // its timer brings a later pass that reports its own result.
        sendUsedSkill(skill, user, false);
        if (r == SkillPerform::Scheduled) return;
        failed = true;
    }
    if (failed && user) {
        // The cast pass loops its animation, so when a later pass fails the user has to be put
        // back to idle here; nothing further on in this use would end the loop.
        if (stage != 0 && (!d.castingAnimation.empty() || !d.animation.empty())) switchToIdle(user);
        user->raiseEvent(3, nullptr);
    }
}

int32_t Skill::perform(Skill* skill, Entity* user, Entity* target, int32_t stage, bool forced) {
    using namespace SkillPerform;
    if (!user || !skill || !skill->definition) return Failed;
    const SkillDefinition& d = *skill->definition;
    const int32_t level = levelOf(skill);
    Sentient* sentient = sentientOf(user);

    // The passed target counts only for skills that need an enemy, a body or a lock. For the
    // others the user's current target is checked and faced, while the effects below still get the
    // passed one.
    Entity* effective =
        (d.needsEnemy || d.needsDeadBody || d.needsLockAbleObject) && target ? target : user->getCurrentTarget();
    // Repeated after the check in use because the target may be another one here, and because
    // perform can be called directly.
    if (checkUse(skill, user, effective, stage, forced) != SkillUseCode::None) return Failed;
    // Worked out once, before the effects, so that the amount tested here is also the amount paid
    // at the end even if an effect changes the user's stats.
    const int32_t cost = getPowerCost(skill, user);
    // A forced use (an item, a hit effect) skips every check, power too.
    if (!forced && user->getStat(CharacterStat::Power) < cost) return Failed;

    if (d.standStillToCast && stage == 0 && gGameData && gGameData->enforceSpellStandStill) {
        // Twenty units for each second, rounded down: 1.5 s gives 30, and anything under 0.05 s
        // gives 0 and adds no effect.
        const int32_t n = int32_t(std::floor(20.0f * getTotalTime(user, skill)));
        if (n >= 1) user->addStatusEffectByName("StatusEffectStandStill", user, float(n));
    }
    user->raiseEvent(2, nullptr);

    // k says what this pass does: 1 waits out the cast, 2 waits for the animation's marker, 3
    // carries out the effects. Take a skill with 1.5 s of casting and a marker at 0.4 s: stage 0
    // starts a 1.5 s timer, stage 1 a 0.4 s timer, and stage 2 performs. Without cast time a fresh
    // use goes straight to the marker, and without a marker straight to the effects.
    int32_t k = 3;
    const std::string attackAnimation = getAttackAnimation(skill, user);
    if (stage == 2) {
        k = 3;
    } else if (stage == 0 && getCastTime(skill, user) > 0.0f) {
        k = 1;
    } else if (!d.animation.empty() && Entity::getAnimationTime(d.animation, user, "skillMarker") > 0.0f) {
        k = 2;
    }

    if (k == 1 || k == 2) {
        std::string animationName;
        int32_t priority = AnimationPriority::SpecialAttackStart;
        int32_t loop = AnimationLoopMode::Loop;
        bool force = false;
        float delay = 0.0f;
        bool longCast = false;
        if (k == 1) {
            animationName = d.castingAnimation;
            delay = getCastTime(skill, user);
            longCast = delay >= (gGameData ? gGameData->minTimerBarTime : 0.0f);
        } else {
            if (!d.animation.empty() || d.basicAttack) {
                animationName = attackAnimation;
                priority = AnimationPriority::SpecialAttack;
                loop = AnimationLoopMode::Once;
                force = true;
                // The time left for the attack animation, in thousandths of a second and rounded
                // up, so 0.75 s is stored as 750. It is set before the animation is started below.
                if (sentient)
                    sentient->stats().set(CharacterStat::SkillSpeed,
                                          int32_t(std::ceil(1000.0f * getAnimationTime(skill, user))));
            }
            delay = Entity::getAnimationTime(attackAnimation, user, "skillMarker");
        }
        // A user that is no Sentient has no skill timer, so a use that would have to wait ends
        // here without effect. The animation starts only once the timer has been accepted.
        const bool scheduled = sentient && sentient->startSkillTimer(skill, delay, target, longCast, k);
        if (!scheduled) return NothingNow;
        if (!animationName.empty()) user->playAnimation(animationName, priority, loop, force);
        return Scheduled;
    }

    // A use that waited has already started an animation along with its timer, so only a fresh one
    // starts it here.
    if (stage == 0 && !d.animation.empty())
        user->playAnimation(d.animation, AnimationPriority::SpecialAttack, AnimationLoopMode::Once, false);
    user->raiseEvent(3, nullptr);
    if (effective && skill->facesTarget(user)) user->faceEntity(effective, false);

    bool stealSucceeded = false;
    const float chance = d.getSuccessChance(level);
    // A chance of 0 means there is no roll and the skill succeeds. Otherwise 0.25 succeeds on a
    // draw of 0.1 and not on 0.3. A failed roll skips the effects, yet the use still pays, returns
    // Performed and so starts its cool-down.
    const bool succeeded = chance == 0.0f || randomScaled(1.0f) < chance;
    if (succeeded) {
        if (d.needsEnemy || d.allEnemies) {
            // Leaving with Failed here or in the next groups happens before the costs are taken,
            // so a use that found nobody is free and starts no cool-down. AlwaysWorks carries on
            // without an enemy.
            if (!performMelee(skill, user, target, stealSucceeded) && !d.alwaysWorks) return Failed;
            if (target) target->onEnemySkillUsed(user, skill);
        }
        if (d.self || d.needsFriend || d.allAllies || d.statusEffectOnSelf || d.allPets) {
            if (!performArea(skill, user, target)) return Failed;
        }
        if (d.needsDeadBody && !performRaiseDead(skill, user, target) && !d.alwaysWorks) return Failed;
        if (d.needsLockAbleObject && target) target->pickLock(user);
        performSummonEffects(skill, user, effective, target);
        // performMelee passes over the projectiles of an AlwaysWorks skill, which leaves them to
        // this call.
        if (!d.projectile.empty() && d.alwaysWorks) launchFreeProjectiles(skill, user);
        if (d.reverseProjectile) reverseProjectiles(skill, user);
        performWorldEffects(skill, user);
    }
    // Success for soundOnlyOnSuccess means that gold was stolen in performMelee, not that the roll
    // succeeded.
    if (succeeded && !d.soundName.empty() && !(d.soundOnlyOnSuccess && !stealSucceeded))
        Entity::playSoundAt(user, d.soundName, 200.0f, 1.0f);
    // With no entity named, the user's marks for the required states are cleared whichever entity
    // they refer to.
    if (succeeded) clearRequiredStates(skill, user, nullptr);

    // Stands outside the success test, as the costs below do, so a failed roll uses up the body
    // too. The body goes through a scheduled delete event and is not deleted on the spot.
    if (d.destroysBody && target && target->isDead() && gGame && Entity::deleteEventType && gEventSystem) {
        if (Event* event = gEventSystem->newEvent(Entity::deleteEventType))
            gGame->events().scheduleEvent(event, target, 0.0f);
    }
    if (sentient) {
        // All the power goes, whatever the computed cost was.
        if (d.useAllRage)
            sentient->stats().set(CharacterStat::Power, 0);
        else
            sentient->stats().subtractFloored(CharacterStat::Power, cost);
        sentient->stats().subtractFloored(CharacterStat::Stamina, d.stamina);
    }
    ::clearRequiredStates(d, user);
    return Performed;
}

// ---- An object's use skill ----
void Entity::loadUseSkill(const std::string& skillName) {
    // Loading again replaces what the former definition made.
    delete useSkill_;
    // Cleared before the lookup, so an empty or unknown name leaves the object without a skill and
    // not with a pointer to the deleted one.
    useSkill_ = nullptr;
    if (const SkillDefinition* definition =
            gGameData && !skillName.empty() ? gGameData->findSkill(skillName) : nullptr) {
        useSkill_ = new Skill();
        useSkill_->definition = definition;
        useSkill_->setOwner(this);
    }
}

void Entity::performUseSkill(Entity* user) {
    // The object stays the skill's owner while the creature using it is the user. Forced skips the
    // checks, but stage 0 still lets the use wait for a cast or a marker. Without a skill nothing
    // happens.
    if (auto* skill = dynamic_cast<Skill*>(useSkill_)) Skill::use(skill, nullptr, user, 0, true);
}
