/*
 * Works out a skill's level, cost, cool-down and conditions of use from its definition and the
 * stats of an entity. The level is the centre: it comes from a fixed value, from the owner's skill
 * stat found through the chain of links, or from the owner's points, and the cool-down and the use
 * test both build on it. Much of this copes with a missing definition, but what the answer then is
 * differs from query to query.
 */
#include "shared/SkillBase.h"

#include "gamedata/EnumNames.h"
#include "gamedata/RuleFormulas.h"
#include "gamedata/SkillDefinition.h"
#include "shared/EntityBase.h"
#include "shared/ItemBase.h"
#include "shared/SkillRules.h"
#include "shared/StatusEffectBase.h"

namespace {
bool validPosition(const SkillBase& skill) {
    return skill.treeIndex >= 0 && skill.treeIndex <= 2 && skill.skillIndex >= 0 && skill.skillIndex <= 19;
}

const StatusEffectBase* effectOf(const SkillDefinition* definition) {
    return definition ? StatusEffectBase::fromOwned(definition->statusEffectObject.get()) : nullptr;
}
}  // namespace

SkillBase::~SkillBase() = default;

void SkillBase::update(float seconds) {
    // cooling is not cleared when the time runs out; the skill is then spent, and isReady() goes
    // by the time left.
    if (!cooling) return;
    cooldownLeft -= seconds;
    if (cooldownLeft < 0.0f) cooldownLeft = 0.0f;
}

int32_t SkillBase::getSkillStatIndex(bool ignoreLink) const {
    if (definition && definition->basicSkill) return 0;
    const SkillBase* at = this;
    for (int32_t steps = 0;; ++steps) {
        if (!validPosition(*at)) return 0;
        // Tree 1, slot 5 lies 1 x 20 + 5 = 25 places after Skill1. The position test above limits
        // the offset to 59, the last of the 60 skill stats.
        if (!at->linkedSkill || ignoreLink) return CharacterStat::Skill1 + at->treeIndex * 20 + at->skillIndex;
        // Ends the walk when links form a circle, which would otherwise never stop.
        if (steps >= kMaxLinkSteps) return 0;
        at = at->linkedSkill;
        if (at->definition && at->definition->basicSkill) return 0;
    }
}

int32_t SkillBase::getEffectiveLevel(bool ignoreLink) const {
    // A fixed level comes before all else, so it holds even without a definition or an owner.
    if (fixedLevel != -1) return fixedLevel;
    if (!definition) return 0;
    if (definition->basicSkill) return 1;
    if (!owner) return 0;
    if (definition->statReq == CharacterStat::None) {
        // Stat 0 is no skill stat: such a skill has no level of its own.
        const int32_t stat = getSkillStatIndex(ignoreLink);
        return stat != 0 ? owner->getStat(stat) : 0;
    }
    return levelFromPoints(*definition, owner->getStat(definition->statReq));
}

// Reads the stats of the entity passed in, not of the owner, and takes no notice of fixedLevel.
bool SkillBase::isLearned(const EntityBase* entity) const {
    if (!definition || !entity) return false;
    if (definition->basicSkill) return true;
    if (definition->statReq == CharacterStat::None) {
        const int32_t stat = getSkillStatIndex(false);
        return stat != 0 && entity->getStat(stat) > 0;
    }
    return entity->getStat(definition->statReq) >= definition->pointsReq;
}

int32_t SkillBase::getPointCost(int32_t level) const {
    if (!definition || definition->statReq != CharacterStat::None) return 0;
    // Worked out in double so that large values cannot overflow int32_t before they are saturated.
    // A base cost of 1 and an increase of 2 give 7 at level 3.
    return saturateToInt32(double(definition->baseCost) + double(level) * double(definition->costIncreasePerLevel));
}

void SkillBase::startCooldown() {
    // Without a definition the time is 0: the skill goes straight to spent and is ready.
    const float reuse = definition ? definition->getReuseTime(getEffectiveLevel(false)) : 0.0f;
    cooling = true;
    cooldownLeft = cooldownTotal = reuse;
}

float SkillBase::getCooldownFraction() const {
    if (!definition || !cooling || cooldownLeft <= 0.0f) return 0.0f;
    // Measured against the reuse time at the present level, not against cooldownTotal: 3 seconds
    // left of 12 give 0.25. A reuse time of 0 is caught before the division.
    const float reuse = definition->getReuseTime(getEffectiveLevel(false));
    return reuse != 0.0f ? cooldownLeft / reuse : 0.0f;
}

// The widening goes one way: an axe entry accepts a two-handed axe, but a two-handed entry does
// not accept a one-handed axe. An empty list accepts nothing here, so meetsWeaponRequirement()
// tests for that first.
bool SkillBase::weaponTypeAllowed(int32_t kind) const {
    if (!definition) return false;
    for (int32_t allowed : definition->weaponType) {
        if (allowed == kind) return true;
        if (allowed == ItemRequirement::WeaponAxe && kind == ItemRequirement::WeaponAxeTwoHanded) return true;
        if (allowed == ItemRequirement::WeaponSword && kind == ItemRequirement::WeaponSwordTwoHanded) return true;
        if (allowed == ItemRequirement::WeaponMace && kind == ItemRequirement::WeaponMaceTwoHanded) return true;
    }
    return false;
}

// True without a definition, as nothing is asked for; checkUse() therefore tests the definition
// itself. A null entity fails as soon as a weapon or shield is needed.
bool SkillBase::meetsWeaponRequirement(const EntityBase* entity) const {
    if (!definition) return true;
    if (!definition->weaponType.empty()) {
        const ItemBase* weapon =
            entity ? entity->getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary) : nullptr;
        if (!weapon || !weaponTypeAllowed(weapon->basicType)) return false;
    }
    if (definition->requiresShield) {
        const ItemBase* shield =
            entity ? entity->getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandSecondary) : nullptr;
        if (!shield || shield->basicType != ItemRequirement::Shield) return false;
    }
    return true;
}

int32_t SkillBase::checkUse(const EntityBase* user, const StatArray& stats, const EntityBase* target,
                            uint32_t userStates, bool skipStateTest) const {
    if (!definition || !meetsWeaponRequirement(user)) return SkillUseFailure::DontMeetRequirements;
    // The level comes from the owner, while the weapon test and the conditions are given user.
    return checkUseConditions(*definition, getEffectiveLevel(false), stats, user, target, userStates, skipStateTest);
}

bool SkillBase::facesTarget(const EntityBase* user) const {
    if (user && !user->canTurn()) return false;
    if (!definition) return false;
    // An enemy skill turns the user only if it neither hits all enemies nor always works; a
    // lockable object is reason enough alone.
    return (definition->needsEnemy && !definition->allEnemies && !definition->alwaysWorks) ||
           definition->needsLockAbleObject;
}

bool SkillBase::affectsCriticals() const {
    if (!definition) return false;
    const float* mults = definition->dynamicStatMult;
    // Only multipliers above 0 count; a negative one does not. The status effect is asked only
    // when none of them does, and the two queries below work alike.
    if (mults[DynamicStat::CriticalHit] > 0.0f || mults[DynamicStat::CriticalHeal] > 0.0f ||
        mults[DynamicStat::MagicCriticalHit] > 0.0f)
        return true;
    const StatusEffectBase* effect = effectOf(definition);
    return effect && effect->affectsCriticals();
}

bool SkillBase::affectsCrushingBlows() const {
    if (!definition) return false;
    const float* mults = definition->dynamicStatMult;
    if (mults[DynamicStat::CrushingBlow] > 0.0f || mults[DynamicStat::MagicCrushingBlow] > 0.0f) return true;
    const StatusEffectBase* effect = effectOf(definition);
    return effect && effect->affectsCrushingBlows();
}

bool SkillBase::affectsDeepWounds() const {
    if (!definition) return false;
    if (definition->dynamicStatMult[DynamicStat::DeepWounds] > 0.0f) return true;
    const StatusEffectBase* effect = effectOf(definition);
    return effect && effect->affectsDeepWounds();
}
