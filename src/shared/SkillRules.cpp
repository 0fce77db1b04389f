/*
 * Evaluates a skill definition against stats, entities and ranges, holding no state of its own.
 * Level rules turn stat points into a level, and getStatShortfall runs the same arithmetic
 * backwards to find what the next level still needs. checkUseConditions chains the use tests and
 * ends with isTargetValid, so its answer depends on their order. Numeric limits of zero or less
 * mostly mean that no limit applies.
 */
#include "shared/SkillRules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Vector.h"
#include "engine/core/WorldPosition.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/StatArray.h"
#include "shared/EntityBase.h"
#include "shared/SkillBase.h"

namespace {
// A value of the array; 0 for an index it does not hold.
int32_t statOf(const StatArray& stats, int32_t index) {
    // The bounds test lets callers pass a definition's stat index unchecked; a stat the array
    // lacks then counts as no points.
    return index >= 0 && index < stats.count ? stats.get(index) : 0;
}

// The skill stats Skill1 to Skill60.
bool isSkillStat(int32_t index) { return index >= CharacterStat::Skill1 && index <= CharacterStat::Skill60; }

// The states that a skill's use never clears.
constexpr uint32_t kKeptStates =
    (1u << EntityState::Stealthed) | (1u << EntityState::EnemyStealthed) | (1u << EntityState::HasEnemies);
}  // namespace

int32_t getMaxSkillLevel(const SkillDefinition& skill) { return skill.basicSkill ? 1 : skill.maxSkillLevel; }

int32_t levelFromPoints(const SkillDefinition& skill, int32_t points) {
    // A requirement of 0 points yields level 0, not a free level.
    if (skill.statReq == CharacterStat::None || skill.pointsReq == 0 || points < skill.pointsReq) return 0;
    if (!skill.perLevel) return 1;
    // With a requirement of 5 and a step of 3, 12 points give (12 - 5) / 3 + 1 = level 3; 10
    // points give level 2, because the division drops the remainder.
    const int32_t step = skill.perLevel->pointsReq >= 1 ? skill.perLevel->pointsReq : skill.pointsReq;
    // In 64 bits: points far above a negative requirement must not wrap.
    int64_t level = (int64_t(points) - skill.pointsReq) / step + 1;
    // A maximum below 1 on a skill that is not basic leaves the level uncapped.
    if (skill.basicSkill || skill.maxSkillLevel >= 1) level = std::min<int64_t>(level, getMaxSkillLevel(skill));
    return int32_t(std::clamp<int64_t>(level, INT32_MIN, INT32_MAX));
}

int32_t levelFromStats(const SkillDefinition& skill, const StatArray& stats, int32_t skillStatIndex) {
    if (skill.basicSkill) return 1;
    // Index 0 stands for no skill stat; it is no level.
    if (skill.statReq == CharacterStat::None) return isSkillStat(skillStatIndex) ? statOf(stats, skillStatIndex) : 0;
    return levelFromPoints(skill, statOf(stats, skill.statReq));
}

int32_t getStatShortfall(const SkillDefinition& skill, int32_t level, const StatArray& stats) {
    int64_t need = skill.pointsReq;
    // Level 1 costs pointsReq alone, so the level after `level` adds `level` steps. With 5 and 3,
    // going from level 2 to 3 needs 5 + 2 * 3 = 11 points, and 9 points leave 2 missing. Without a
    // per-level source the need stays at pointsReq.
    if (skill.perLevel && level > 0) need += int64_t(level) * skill.perLevel->pointsReq;
    const int64_t missing = need - statOf(stats, skill.statReq);
    return int32_t(std::clamp<int64_t>(missing, 0, INT32_MAX));
}

int32_t getDamageType(const SkillDefinition& skill) {
    // The maximum damage decides, and direct damage wins when the skill has both kinds.
    if (skill.maxDamage > 0.0f) return skill.damageType;
    if (skill.projMaxDamage > 0.0f) return skill.projDamageType;
    return DamageType::Physical;
}

bool grantsItemRequirement(const SkillDefinition& skill, int32_t requirement) {
    return std::find(skill.itemRequirement.begin(), skill.itemRequirement.end(), requirement) !=
           skill.itemRequirement.end();
}

bool canEnhance(const SkillDefinition& skill, const SkillBase* other, const DatabaseEntry* effect, bool ignoreEmpty) {
    // This comes before the arguments are looked at, so an unrestricted skill answers true even
    // when both are null.
    if (!ignoreEmpty && skill.linkedSkills.empty() && skill.enhanceStatusEffect.empty()) return true;
    if (other &&
        std::find(skill.linkedSkills.begin(), skill.linkedSkills.end(), other->definition) != skill.linkedSkills.end())
        return true;
    if (!other && !effect) return false;
    return effect && std::find(skill.enhanceStatusEffect.begin(), skill.enhanceStatusEffect.end(), effect) !=
                         skill.enhanceStatusEffect.end();
}

bool entityStateMatches(const SkillDefinition& skill, uint32_t states) {
    // An empty mask passes. With masks One 0110 and All 1000, states 1010 pass: one bit of the
    // first is present and the whole second is.
    const bool one = skill.requiredEntityStateOne == 0 || (states & skill.requiredEntityStateOne) != 0;
    const bool all =
        skill.requiredEntityStateAll == 0 || (states & skill.requiredEntityStateAll) == skill.requiredEntityStateAll;
    return one && all;
}

void clearRequiredStates(const SkillDefinition& skill, EntityBase* entity) {
    if (!entity) return;
    const uint32_t required = skill.requiredEntityStateOne | skill.requiredEntityStateAll;
    if (required == 0) return;
    // Builds a mask of the known state bits; the shift requires Count to stay below 32. Entity
    // bits outside it are left as they are.
    const uint32_t states = (1u << EntityState::Count) - 1;
    entity->setEntityStates(entity->entityStates() & (~(required & states & ~kKeptStates)));
}

int32_t checkUseConditions(const SkillDefinition& skill, int32_t level, const StatArray& stats, const EntityBase* user,
                           const EntityBase* target, uint32_t userStates, bool skipStateTest) {
    // The first failure is returned, so moving a test changes the reason reported when several
    // apply.
    if (statOf(stats, CharacterStat::Power) < skill.getPowerCost(level)) return SkillUseFailure::NotEnoughPower;
    if (statOf(stats, CharacterStat::Stamina) < skill.getStamina(level)) return SkillUseFailure::NotEnoughStamina;
    if (skill.needsEnemy && !(target && user && user->isEnemy(target) && !target->isDead()))
        return SkillUseFailure::NeedAnEnemy;
    if (skill.needsDeadBody && !(target && target->isCorpse())) return SkillUseFailure::NeedsDeadBody;
    if (skill.needsLockAbleObject && !(target && !target->isDead() && target->isChestOrDoor()))
        return SkillUseFailure::NeedsLockableObject;
    // Combat is judged here only by whether a target was given.
    if (skill.combatOnly && !target) return SkillUseFailure::CanOnlyUseInCombat;
    if (!skipStateTest && !entityStateMatches(skill, userStates)) return SkillUseFailure::MissingRequirement;
    // This code also covers a target outside the view cone, or a missing user or target, unless
    // the skill is alwaysWorks or self.
    if (!isTargetValid(skill, user, target)) return SkillUseFailure::OutOfRange;
    return SkillUseFailure::None;
}

bool isTargetValid(const SkillDefinition& skill, const EntityBase* user, const EntityBase* target) {
    if (skill.alwaysWorks || skill.self) return true;
    if (!user || !target) return false;
    if (skill.minRange > 0.0f || skill.maxRange > 0.0f) {
        const float distance = user->distanceTo(target, true);
        if (skill.minRange > 0.0f && distance < skill.minRange) return false;
        if (skill.maxRange > 0.0f && distance > skill.maxRange) return false;
    }
    if (!(skill.lineOfSightDegrees > 0.0f)) return true;
    // Both directions are taken with offsetTo from the same position, so they can be compared. The
    // 32 units only set a point ahead; normalizing removes the length.
    const Vec2 step = directionToVec2(user->facing()) * 32.0f;
    WorldPosition ahead = user->position();
    ahead.x += step.x;
    ahead.y += step.y;
    Vec2 facing = user->position().offsetTo(ahead);
    Vec2 toTarget = user->position().offsetTo(target->position());
    vec2Normalize(facing);
    vec2Normalize(toTarget);
    // The field holds the full width of the cone, so half of it counts to each side. For 90
    // degrees the limit is cos(45 degrees), about 0.707, and a larger dot product means a smaller
    // angle.
    const float halfAngle = skill.lineOfSightDegrees * 0.5f * std::numbers::pi_v<float> / 180.0f;
    return vec2Dot(facing, toTarget) >= std::cos(halfAngle);
}

bool isInUseRange(const SkillDefinition& skill, const EntityBase* user, const EntityBase* target) {
    if (!user || !target) return false;
    if (!(skill.minRange > 0.0f) && !(skill.maxRange > 0.0f)) return true;
    const float distance = user->distanceTo(target, true);
    const float low = 1.25f * skill.minRange;
    float high = 0.75f * skill.maxRange;
    const float twoCells = gGameData ? 2.0f * gGameData->gridWidth : 0.0f;
    // With a maximum of 100 and a grid width of 48, the upper bound rises from 75 to 96. With a
    // maximum of 90 it stays 67.5, because 96 would exceed the real range.
    if (high < twoCells && twoCells <= skill.maxRange) high = twoCells;
    if (low > 0.0f && distance < low) return false;
    if (high > 0.0f && distance > high) return false;
    return true;
}

bool moraleInRange(const SkillDefinition& skill, float morale) {
    if (skill.minMorale > 0.0f && morale < skill.minMorale) return false;
    if (skill.maxMorale > 0.0f && morale > skill.maxMorale) return false;
    return true;
}

bool healthInRange(const SkillDefinition& skill, int32_t health, int32_t maxHealth) {
    // Also keeps the division below from dividing by zero.
    if (maxHealth <= 0) return false;
    // Despite their names, the percent fields are compared with a fraction: 30 of 120 health is
    // 0.25, and both bounds are inclusive.
    const float fraction = float(health) / float(maxHealth);
    if (skill.minHealthPercent > 0.0f && fraction < skill.minHealthPercent) return false;
    if (skill.maxHealthPercent > 0.0f && fraction > skill.maxHealthPercent) return false;
    return true;
}
