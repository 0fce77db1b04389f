// A creature's skills together: the sums the stat recalculation asks for,
// each skill's upkeep tick by tick (cool-down, the AI's use check, a passive
// skill's status effect), the AI's scoring and targets, levels gained and
// taken back, and the enhancements of summoned creatures.
#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/SkillDefinition.h"
#include "server/Actor.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/Sentient.h"
#include "server/creatures/Skill.h"
#include "server/creatures/StatusEffect.h"
#include "shared/DamageRangeList.h"
#include "shared/SkillRules.h"
#include "shared/StatusEffectBase.h"

namespace {

Sentient* sentientOf(Entity* entity) { return dynamic_cast<Sentient*>(entity); }
int32_t levelOf(const Skill* skill) { return skill->getEffectiveLevel(false); }

// The lists hold SkillBase pointers but their entries are Skill objects, so the cast makes no
// run-time check; an entry of any other type would be undefined behaviour. A null entry stays
// null, which callers test.
const Skill* asSkill(const SkillBase* base) { return static_cast<const Skill*>(base); }

// The skill's status effect as its definition made it.
const StatusEffectBase* skillEffect(const SkillDefinition& d) {
    return d.statusEffectObject ? StatusEffectBase::fromOwned(d.statusEffectObject.get()) : nullptr;
}

// The owner's active effect matching the skill's (for one-per-inflicter
// effects, the one the owner gave itself); by its entry when the definition
// holds no effect object.
StatusEffect* findPassiveEffect(const Sentient* owner, const SkillDefinition& d) {
    if (!owner || !d.statusEffectEntry) return nullptr;
    const StatusEffectBase* effect = skillEffect(d);
    for (StatusEffect* active : owner->statusEffects()) {
        // An effect that has ended or is flagged for removal counts as absent even while it is
        // still in the list, so update() gives the owner a fresh one.
        if (active->ended || active->removeFlag() ||
            !(effect ? active->matches(effect) : active->getEntry() == d.statusEffectEntry))
            continue;
        if (active->effectType == StatusEffectType::OnePerInflicter && active->inflicter() != owner) continue;
        return active;
    }
    return nullptr;
}

// A maximum below 1 reads as full health, which avoids dividing by zero and keeps such an entity
// from being picked as wounded.
float healthFraction(const Entity* e) { return e->maxHealth() < 1 ? 1.0f : float(e->health()) / float(e->maxHealth()); }

}  // namespace

// ---- Upkeep ----

void Skill::update(float seconds) {
    // Level 0 does no upkeep at all, which is why onUnlearned() takes the passive effect away
    // itself. A negative level goes on, so that the branch below can strip the effect.
    if (getEffectiveLevel(false) == 0) return;
    // Clamped at zero: with 0.3 seconds left, a tick of 0.5 gives 0, not -0.2.
    if (cooling) cooldownLeft = cooldownLeft > seconds ? cooldownLeft - seconds : 0.0f;
    updateUseCheck(this, seconds);
    if (!definition || !definition->passive || !definition->statusEffectEntry || !ownerSentient_) return;
    const int32_t level = getEffectiveLevel(false);
    if (level < 0) {
        ownerSentient_->removeStatusEffectsByDefinition(definition->statusEffectEntry);
        return;
    }
    const StatusEffect* active = findPassiveEffect(ownerSentient_, *definition);
    // The effect's count holds the skill level it was given at. While the two agree nothing is
    // touched; a skill raised from 3 to 4 finds count 3 and has its effect replaced.
    if (active && active->count == level) return;
    // One copy at the skill's level: the stale copies go before the fresh
    // one is stacked, so no stacking rule keeps them or piles it on top.
    ownerSentient_->discardStatusEffects(definition->statusEffectEntry, ownerSentient_);
    ownerSentient_->addStatusEffect(definition->statusEffectEntry, ownerSentient_, float(level));
}

// Withdraws a pass and makes the skill wait a new, slightly varied interval before the next roll.
// A player's skill passes at once, and a skill without a check time keeps whatever result it had.
void Skill::restartUseCheck(Skill* skill) {
    if (!skill) return;
    if (skill->ownerPlayer_) {
        skill->useCheckPassed_ = true;
        return;
    }
    const float t = skill->definition ? skill->definition->getUseCheckTime(levelOf(skill)) : 0.0f;
    if (t <= 0.0f) return;
    skill->useCheckTimer_.min = skill->useCheckTimer_.max = randomVary(t, 0.1f);
    skill->useCheckTimer_.start();
    skill->useCheckPassed_ = false;
}

// Decides by timed dice rolls whether the AI may consider the skill; scoreForAI() reads the result
// in useCheckPassed_. Each expiry rolls anew and replaces the former result, so a pass can also be
// lost.
void Skill::updateUseCheck(Skill* skill, float seconds) {
    if (!skill) return;
    if (skill->ownerPlayer_) {
        skill->useCheckPassed_ = true;
        return;
    }
    Entity* owner = skill->ownerEntity();
    // A pass is not saved up for a skill that can't be used right now: it is dropped and the wait
    // starts over. The ownerSentient_ test must come before checkUse(), because the owner is
    // dereferenced in the arguments.
    if (skill->useCheckPassed_ && skill->ownerSentient_ &&
        checkUse(skill, owner, owner->getCurrentTarget(), 0, false) != SkillUseCode::None)
        restartUseCheck(skill);
    const float t = skill->definition ? skill->definition->getUseCheckTime(levelOf(skill)) : 0.0f;
    if (t <= 0.0f) return;
    CountdownTimer& timer = skill->useCheckTimer_;
    // The first call only starts the timer, with the exact check time, so no roll happens before
    // one full interval has gone by. Later intervals are varied.
    if (!timer.running) {
        timer.min = timer.max = t;
        timer.start();
        return;
    }
    timer.tick(seconds);
    if (!timer.isExpired()) return;
    skill->useCheckPassed_ = randomChance(skill->definition->getUseCheckChance(levelOf(skill)));
    // Equal min and max pin the timer to the one length just rolled.
    timer.min = timer.max = randomVary(t, 0.1f);
    timer.start();
}

// Applies what a gained level changes for good. The stat changes are added to the owner's own
// stats, so each call adds them again: two calls with a change of 5 add 10.
void Skill::applyLevel(int32_t level) {
    if (!definition || !ownerSentient_) return;
    const SkillDefinition& d = *definition;
    // Level 1 brings no item changes; replacing and adding equipment start at level 2.
    if (d.upgradeItemType != ItemType::Other && level > 1)
        ownerSentient_->replaceEquippedWithFallback(d.upgradeItemType);
    if (d.addItemInList && level > 1) ownerSentient_->equipWithFallback(d.addItemInList);
    // The sums in sumStatChange() and sumAllStats() leave out skills with this flag, since their
    // changes already sit in the owner's stats and would count twice. The loop stops at the
    // smaller of the two stat counts, as it indexes both tables.
    if (d.applyStatsOnIncrease)
        for (int32_t stat = 0; stat < SkillDefinition::kStatCount && stat < Sentient::kStatCount; ++stat) {
            const int32_t change = d.statChange.get(stat);
            // Negative and zero changes are passed over here, so this path can only raise a stat.
            if (change > 0) ownerSentient_->stats().set(stat, ownerSentient_->stats().get(stat) + change);
        }
}

// Acts only when the skill drops to level 0, because update() returns early there and would leave
// the effect in place. At a lower level that is not 0, update() sees the differing count and
// replaces the effect.
void Skill::onUnlearned(int32_t newLevel) {
    if (!ownerSentient_ || !definition || !definition->passive || !definition->statusEffectEntry || newLevel != 0)
        return;
    if (findPassiveEffect(ownerSentient_, *definition))
        ownerSentient_->removeStatusEffectsByDefinition(definition->statusEffectEntry);
}

// ---- Dynamic stats of the skill in use ----

void Skill::addDynamicStatChange(int32_t kind, const Entity* owner, const SkillBase* asked, const DatabaseEntry* effect,
                                 int32_t mode, int32_t dynamicStat, float& total) const {
    if (!isUsable() || dynamicStat < 0 || dynamicStat >= DynamicStat::Count) return;
    // Kind 0 asks for passive skills, any other kind for active ones. SkillList passes 0 to gather
    // the passives, and the short overload below passes 1 for the skill in use, so a skill answers
    // only one of them.
    if ((kind == 0) != definition->passive) return;
    if (!canEnhance(*definition, asked, effect, false) || mode != 0) return;
    const int32_t level = getEffectiveLevel(false);
    total += definition->getDynamicStatChange(dynamicStat, level);
    const float rage = definition->getDamagePerExtraRage(level);
    // Power beyond the skill's cost turns into extra damage: with 50 power, a cost of 20 and a
    // rate of 2, this adds 2 * (50 - 20) = 60. Without an owner the term is left out.
    if (dynamicStat == DynamicStat::ExtraDamage && rage > 0.0f && owner)
        total += rage * float(owner->getStat(CharacterStat::Power) - getPowerCost(this, owner));
}

// The parameter names shift meaning in this overload: its kind is the dynamic stat and its step
// the mode, while the kind of the full version is fixed at 1.
void Skill::addDynamicStatChange(float& value, int32_t kind, int32_t step) const {
    addDynamicStatChange(1, ownerEntity(), nullptr, nullptr, step, kind, value);
}

// Passive skills give 0 here because SkillList::sumDynamicStatMult() collects theirs.
float Skill::getDynamicStatMult(int32_t kind) const {
    if (!isUsable() || definition->passive) return 0.0f;
    return definition->getDynamicStatMult(kind, getEffectiveLevel(false));
}

float Skill::getDamageMult(int32_t damageType) const {
    if (!isUsable()) return 0.0f;
    return definition->getDamageMult(damageType, getEffectiveLevel(false));
}

float Skill::getSilentHateChange(const Entity* owner, const Skill* skill) {
    if (!skill || !skill->definition) return 0.0f;
    const float value = skill->definition->getSilentHateChange(levelOf(skill));
    const auto* sentient = dynamic_cast<const Sentient*>(owner);
    // The cast drops const only because getDynamicStatValue() takes a non-const skill. An owner
    // that is no Sentient gets the skill's plain value.
    return sentient ? sentient->getDynamicStatValue(value, DynamicStat::HateChange, const_cast<Skill*>(skill)) : value;
}

// ---- The AI ----

Entity* Skill::findMostWoundedAlly(Entity* actor, const Skill* skill) {
    Sentient* sentient = sentientOf(actor);
    if (!sentient || !skill || !skill->definition) return nullptr;
    std::vector<Sentient*> allies;
    sentient->collectAllies(allies, skill->definition->maxRange);
    Entity* best = nullptr;
    // Starting at 1 with a strict comparison leaves out unhurt allies, and the first of two equals
    // wins. Fractions decide, not points: 90 of 300 (0.3) goes before 40 of 100 (0.4). With nobody
    // hurt the result is null.
    float lowest = 1.0f;
    for (Sentient* ally : allies) {
        if (!ally || ally->isDead()) continue;
        const float fraction = healthFraction(ally);
        if (fraction < lowest) {
            lowest = fraction;
            best = ally;
        }
    }
    return best;
}

Entity* Skill::findBuffTarget(const Skill* skill, Entity* actor) {
    Sentient* sentient = sentientOf(actor);
    if (!sentient || !skill || !skill->definition || !skill->definition->statusEffectEntry) return nullptr;
    DatabaseEntry* effect = skill->definition->statusEffectEntry;
    // One probe for every candidate; the allies in their order, then the
    // actor itself (when it is among them it was asked in its place).
    StatusEffect probe;
    // The qualified name calls the base class's setEntry() directly, without virtual dispatch.
    probe.StatusEffectBase::setEntry(effect, 1, nullptr);
    const auto takes = [&](Sentient* candidate) {
        return candidate && !candidate->isDead() && candidate->acceptsStatusEffect(probe, effect, actor);
    };
    // Allies come first, but only for an actor that helps them; otherwise, or when no ally takes
    // the effect, the actor itself is tried. Null means that nobody would accept it.
    if (sentient->helpsAllies())
        if (Sentient* ally = sentient->findAlly(skill->definition->maxRange, takes)) return ally;
    return takes(sentient) ? sentient : nullptr;
}

// Rates one skill for chooseAISkill(). The score also goes into desirability_, which is zeroed
// first so that each early return below leaves 0 there and not the previous rating.
float Skill::scoreForAI(Skill* skill, Entity* actor) {
    if (!skill) return 0.0f;
    skill->desirability_ = 0.0f;
    const SkillDefinition* d = skill->definition;
    if (!d || !skill->useCheckPassed_ || !actor || !skill->isReady() || d->passive) return 0.0f;
    Entity* target = actor->getCurrentTarget();
    // Without a target, or without a game to ask about its alignment, a skill saved for tough
    // enemies is held back.
    if (d->saveForToughEnemies && !(target && gGame && gGame->diplomacy().isCovenantAligned(target))) return 0.0f;
    const auto* asActor = dynamic_cast<const Actor*>(actor);
    // The rarity cap binds only when it lies below Boss, and only for owners that are Actors.
    if (d->maxUserRarity < MonsterRarity::Boss && asActor && asActor->monsterRarity() > d->maxUserRarity) return 0.0f;
    if (checkUse(skill, actor, target, 0, false) != SkillUseCode::None) return 0.0f;
    const float p = d->basePriority;
    float reduction = 0.0f;
    if (target && gGameData) {
        // This relies on the resistance stats standing in the same order as the damage types,
        // starting with physical.
        const int32_t resistance = target->getStat(CharacterStat::ResistancePhysical + getDamageType(*d));
        reduction = gGameData->resistanceReduction(resistance, actor->getStat(CharacterStat::Level));
    }
    float score = 0.0f;
    switch (d->skillType) {
        case SkillType::Dot:
            if (!target) return 0.0f;
            // The score shrinks with the target's lost health, since a dying target gives the
            // effect little time. Priority 0.8 against a target at 60% health with a reduction of
            // 0.25 gives (0.8 - 0.4) * 0.75 = 0.3. It can fall below zero, and then the skill is
            // not chosen.
            if (d->statusEffectEntry && target->acceptsStatusEffect(d->statusEffectEntry, actor))
                score = (p - (1.0f - healthFraction(target))) * (1.0f - reduction);
            break;
        case SkillType::DirectDamage:
            if (!target) return 0.0f;
            score = p * (1.0f - reduction);
            break;
        case SkillType::Situational:
            if (d->requiredEnemyStatus != StatusType::Normal && target &&
                target->hasStatusEffectWithId(d->requiredEnemyStatus))
                score = p;
            break;
        case SkillType::Finish:
            // Fixed scores that ignore the base priority: a target at 5% health gives 1, at 15%
            // gives 0.75, and from 20% up gives 0.
            if (target) score = healthFraction(target) < 0.1f ? 1.0f : healthFraction(target) < 0.2f ? 0.75f : 0.0f;
            break;
        case SkillType::Heal:
            // A heal scores only if the wound is at least as large as the heal, so none of it is
            // wasted. With a heal of 50 and priority 0.9, an ally at 60 of 100 gives 0, while one
            // at 30 of 100 gives 0.9 - 0.3 = 0.6.
            if (Entity* ally = findMostWoundedAlly(actor, skill))
                score = ally->maxHealth() - ally->health() < getHealAmount(skill, actor, ally)
                            ? 0.0f
                            : p - healthFraction(ally);
            break;
        case SkillType::Buff:
            if (findBuffTarget(skill, actor)) score = p;
            break;
        case SkillType::Debuff:
            if (!target) return 0.0f;
            if (d->statusEffectEntry && target->acceptsStatusEffect(d->statusEffectEntry, actor)) score = p;
            break;
        case SkillType::Stealth:
            score = actor->entityStates() & (1u << EntityState::Stealthed) ? 0.0f : p;
            // An Actor that is not a common NPC never gets a stealth score, whatever the line
            // above found.
            if (asActor && !asActor->isCommonNpc()) score = 0.0f;
            break;
        case SkillType::Simple:
            score = p;
            break;
        default:
            break;
    }
    const bool hidden = (actor->flags() & EntityFlag::Hidden) != 0;
    // These two flags override the result of the switch, priority included: a hidden actor gives 1
    // to an unhiding skill and 0 to a hiding one, a visible actor the reverse. Cases that returned
    // early for lack of a target don't get this far.
    if (d->unhide)
        score = hidden ? 1.0f : 0.0f;
    else if (d->hide)
        score = hidden ? 0.0f : 1.0f;
    // A small random bonus in proportion to the score varies the choice between close rivals: a
    // random value of 0.5 turns 0.8 into 0.82. Zero and negative scores stay as they are, so
    // chance alone can't make a skill eligible.
    if (score > 0.0f) score += randomScaled(1.0f) * 0.05f * score;
    skill->desirability_ = score;
    return score;
}

// Heals and buffs use the same searches as scoreForAI(), so the target found follows the rule the
// skill was scored by. They are tested before the self flag, which therefore has no effect on
// them.
Entity* Skill::chooseAITarget(Skill* skill, Entity* actor) {
    if (!skill || !skill->definition || !actor) return nullptr;
    if (skill->definition->skillType == SkillType::Heal) return findMostWoundedAlly(actor, skill);
    if (skill->definition->skillType == SkillType::Buff) return findBuffTarget(skill, actor);
    if (skill->definition->self) return actor;
    return actor->getCurrentTarget();
}

// Scores the whole list and keeps the best in aiChoice_. Only a score above 0 counts and the
// earlier skill wins a tie; if none qualifies, the choice is null and the one from the last call
// is gone.
void SkillList::chooseAISkill(Entity* actor) {
    aiChoice_ = nullptr;
    float best = 0.0f;
    for (SkillBase* base : skills) {
        if (!base) continue;
        auto* skill = static_cast<Skill*>(base);
        const float score = Skill::scoreForAI(skill, actor);
        if (score > best) {
            best = score;
            aiChoice_ = skill;
        }
    }
}

// ---- Sums ----

int32_t SkillList::sumStatChange(const EntityBase* owner, int32_t stat) const {
    // Summed in 64 bits and clamped at the end, so overflow can't wrap around: two changes of
    // 2000000000 give 2147483647, not a negative number.
    int64_t total = 0;
    for (const SkillBase* base : skills) {
        const Skill* skill = asSkill(base);
        // Skills that apply their stats on increase have already raised the owner's stats in
        // Skill::applyLevel().
        if (!skill || !skill->isUsable() || skill->definition->applyStatsOnIncrease) continue;
        total += skill->definition->getStatChange(stat, skill->getEffectiveLevel(false));
    }
    (void)owner;
    return total > INT32_MAX ? INT32_MAX : total < INT32_MIN ? INT32_MIN : int32_t(total);
}

float SkillList::sumStatMult(const EntityBase* owner, int32_t stat) const {
    float total = 0.0f;
    for (const SkillBase* base : skills) {
        const Skill* skill = asSkill(base);
        // Multipliers have no such exception: applyLevel() adds flat changes only, so those skills
        // take part here as well.
        if (skill && skill->isUsable()) total += skill->definition->getStatMult(stat, skill->getEffectiveLevel(false));
    }
    (void)owner;
    return total;
}

// Does the work of sumStatChange() and sumStatMult() for all stats in one pass. Both output arrays
// need kStatCount entries. The changes stay unclamped 64-bit sums, so a caller that wants
// sumStatChange()'s result must clamp them.
bool SkillList::sumAllStats(const EntityBase* owner, int64_t* change, float* mult, uint8_t* levelStats) const {
    constexpr int32_t kStats = SkillDefinition::kStatCount;
    // Checked before anything is written: on false the caller's arrays are untouched and hold no
    // sums.
    for (const SkillBase* base : skills)
        if (base && base->owner != owner) return false;
    std::fill(change, change + kStats, int64_t(0));
    std::fill(mult, mult + kStats, 0.0f);
    // Only sets marks and never clears them, so the caller must zero levelStats beforehand. Index
    // 0 and indices out of range are ignored.
    const auto mark = [levelStats](int32_t stat) {
        if (stat > 0 && stat < kStats) levelStats[stat] = 1;
    };
    // Each stat's multiplier adds up in skill order, as sumStatMult does.
    for (const SkillBase* base : skills) {
        const Skill* skill = asSkill(base);
        if (!skill || !skill->definition) continue;
        const SkillDefinition& d = *skill->definition;
        // The marks come before the usability test, so a skill that can't be used at present still
        // reports the stats it is tied to.
        mark(skill->getSkillStatIndex(false));
        if (d.statReq != CharacterStat::None) mark(d.statReq);
        if (!skill->isUsable()) continue;
        const int32_t level = skill->getEffectiveLevel(false);
        if (!d.applyStatsOnIncrease)
            for (int32_t stat : d.changedStats) change[stat] += d.getStatChange(stat, level);
        for (int32_t stat : d.multipliedStats) mult[stat] += d.getStatMult(stat, level);
    }
    return true;
}

// Adds to value without resetting it. Kind is the dynamic stat here; the 0 handed to each skill
// restricts the sum to passives. An owner that is not an Entity is passed on as null, which drops
// only the extra power term.
void SkillList::sumDynamicStatChange(const EntityBase* owner, const SkillBase* asked, const DatabaseEntry* effect,
                                     int32_t kind, int32_t mode, float& value) const {
    // The owner's cast once, not once a skill.
    const Entity* entity = skills.empty() ? nullptr : dynamic_cast<const Entity*>(owner);
    for (const SkillBase* base : skills)
        if (base) asSkill(base)->addDynamicStatChange(0, entity, asked, effect, mode, kind, value);
}

// Asks for no particular skill or effect. Step becomes the mode, and a mode other than 0 adds
// nothing.
void SkillList::sumDynamicStatChange(const EntityBase* owner, float& value, int32_t kind, int32_t step) const {
    sumDynamicStatChange(owner, nullptr, nullptr, kind, step, value);
}

float SkillList::sumDynamicStatMult(const EntityBase* owner, const SkillBase* asked, const DatabaseEntry* effect,
                                    int32_t kind) const {
    float total = 0.0f;
    for (const SkillBase* base : skills) {
        const Skill* skill = asSkill(base);
        if (!skill || !skill->isUsable() || !skill->definition->passive) continue;
        if (!canEnhance(*skill->definition, asked, effect, false)) continue;
        total += skill->definition->getDynamicStatMult(kind, skill->getEffectiveLevel(false));
    }
    (void)owner;
    return total;
}

float SkillList::sumDynamicStatMult(const EntityBase* owner, int32_t kind) const {
    return sumDynamicStatMult(owner, nullptr, nullptr, kind);
}

// Passive and active skills both count while defending, so there is no passive test as in the sums
// above.
void SkillList::sumDefendingDynamicStatChange(const EntityBase* owner, float& value, int32_t kind, int32_t step) const {
    if (step != 0) return;
    for (const SkillBase* base : skills) {
        const Skill* skill = asSkill(base);
        if (skill && skill->isUsable())
            value += skill->definition->getDefendingDynamicStatChange(kind, skill->getEffectiveLevel(false));
    }
    (void)owner;
}

float SkillList::sumDefendingDynamicStatMult(const EntityBase* owner, int32_t kind) const {
    float total = 0.0f;
    for (const SkillBase* base : skills) {
        const Skill* skill = asSkill(base);
        if (skill && skill->isUsable())
            total += skill->definition->getDefendingDynamicStatMult(kind, skill->getEffectiveLevel(false));
    }
    (void)owner;
    return total;
}

float SkillList::sumDamageMult(const EntityBase* owner, int32_t damageType) const {
    float total = 0.0f;
    for (const SkillBase* base : skills) {
        const Skill* skill = asSkill(base);
        if (skill && skill->isUsable() && skill->definition->passive)
            total += skill->definition->getDamageMult(damageType, skill->getEffectiveLevel(false));
    }
    (void)owner;
    return total;
}

// Contributes in pass 1 only. The range is added as physical damage, and one bound is enough: a
// minimum of 0 with a maximum of 5 still adds 0 to 5.
void SkillList::addPassiveDamage(const EntityBase* owner, DamageRangeList& list, int32_t pass) const {
    if (pass != 1) return;
    for (const SkillBase* base : skills) {
        const Skill* skill = asSkill(base);
        if (!skill || !skill->isUsable() || !skill->definition->passive) continue;
        const int32_t level = skill->getEffectiveLevel(false);
        const int32_t low = skill->definition->getStatChange(CharacterStat::MinDamage, level);
        const int32_t high = skill->definition->getStatChange(CharacterStat::MaxDamage, level);
        if (low != 0 || high != 0) list.add(DamageType::Physical, low, high);
    }
    (void)owner;
}

// Only the multiplier of the maximum damage is read; one for the minimum alone has no effect here.
float SkillList::sumPassiveDamageMult(const EntityBase* owner, int32_t flag) const {
    if (flag != 0) return 0.0f;
    float total = 0.0f;
    for (const SkillBase* base : skills) {
        const Skill* skill = asSkill(base);
        if (skill && skill->isUsable() && skill->definition->passive)
            total += skill->definition->getStatMult(CharacterStat::MaxDamage, skill->getEffectiveLevel(false));
    }
    (void)owner;
    return total;
}

bool SkillList::grantsItemRequirement(const EntityBase* owner, int32_t requirement) const {
    for (const SkillBase* base : skills) {
        const Skill* skill = asSkill(base);
        // The leading :: is needed: inside this method the plain name finds the member itself and
        // hides the free function. The first skill that grants the requirement ends the search.
        if (skill && skill->isUsable() && ::grantsItemRequirement(*skill->definition, requirement)) return true;
    }
    (void)owner;
    return false;
}

// Gives a summoned creature the status effect of each usable passive skill that lists the
// summoning skill among its linked skills, at that passive's level.
void SkillList::applyEnhancements(Entity* owner, Entity* summoned, const Skill* summoningSkill) const {
    if (!owner || !summoned || !summoningSkill || !summoningSkill->definition) return;
    // Starts before the first index because nextUsableSkill() moves the position on and reports
    // whether it found another skill.
    int32_t position = -1;
    while (nextUsableSkill(owner, position)) {
        const Skill* skill = asSkill(skills[size_t(position)]);
        if (!skill->definition->passive) continue;
        const auto& enhanced = skill->definition->linkedSkills;
        // Definitions are compared by address, so the link must point to the very object the
        // summoning skill uses, not to an equal copy.
        if (std::find(enhanced.begin(), enhanced.end(), summoningSkill->definition) == enhanced.end()) continue;
        summoned->addStatusEffectByName(skill->definition->monsterStatusEffect, owner,
                                        float(skill->getEffectiveLevel(false)));
    }
}
