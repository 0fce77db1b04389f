/*
 * Carries a status effect through its life on a holder. setEntry loads the values, scales them by
 * the giver's dynamic stats and builds the hit skills; attach must come after it, since it hands
 * those skills their owner. start then changes the holder's looks and faction and arms the tick
 * and lifetime timers. think applies the due ticks and answers true when the effect must go, while
 * onEvent, onGameEvent and absorbDamage react to fighting in between. Those that finish the effect
 * only set the shared ended flag, which the next think reports. end gives back what start changed
 * and needs the holder still set.
 */
#include "server/creatures/StatusEffect.h"

#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/Event.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "server/Covenant.h"
#include "server/Game.h"
#include "server/GameSystems.h"
#include "server/PlayerRoster.h"
#include "server/Sentient.h"
#include "server/ServerSystem.h"
#include "server/creatures/CombatSystem.h"
#include "server/creatures/Projectile.h"
#include "server/creatures/Skill.h"
#include "server/objects/Item.h"
#include "shared/DamageRangeList.h"

namespace {

constexpr float kSoundRange = 400.0f;
constexpr float kHitSoundRange = 100.0f;
constexpr float kFadeSeconds = 2.0f;
constexpr int32_t kEquipmentSlots = 18;

// Scaled by an inflation b: x (1 + b) when b >= 0, x / (1 - b) below.
float inflate(float x, float b) { return b >= 0.0f ? x * (1.0f + b) : x / (1.0f - b); }

int32_t truncScaled(int32_t value, float m) { return int32_t(float(value) * m); }

// A missing entity or an empty sound name is simply silent, so callers pass optional sounds
// without checking them.
void playAt(const Entity* entity, const std::string& sound, float range) {
    if (!entity || sound.empty() || !gServerSystem) return;
    gServerSystem->broadcastSound(sound, entity->entityNumber(), entity->position(), range, 1.0f, false);
}

// An empty name gives null, which fireHitSkill takes as nothing to cast. A name that is not found
// still gives a skill, but with a null definition. The caller owns the result.
Skill* makeHitSkill(const std::string& name) {
    if (name.empty()) return nullptr;
    auto* skill = new Skill();
    skill->definition = gGameData ? gGameData->findSkill(name) : nullptr;
    return skill;
}

// Indices below zero or past the end of the holder's mask are skipped, since the list comes with
// the effect and not with the model.
void switchSurfaces(Entity* entity, const std::vector<int32_t>& surfaces, bool on) {
    for (int32_t index : surfaces)
        if (index >= 0 && size_t(index) < entity->surfaceMask().size()) entity->surfaceMask()[size_t(index)] = on;
}

// A hit's model stands where the creature stands (it does not follow it),
// turned towards the holder when one is given.
void placeHitModel(const std::string& model, const Entity* at, const Entity* facing, float seconds) {
    if (model.empty() || !at || !gGame) return;
    Entity* effect = gGame->spawnEffectEntity(model, at->position(), seconds);
    if (effect && facing) effect->faceTowards(facing->position(), false);
}

}  // namespace

// Taking the models off goes through holder_, a plain pointer: the holder must still exist here,
// or have been cleared before with attach(nullptr).
StatusEffect::~StatusEffect() {
    removeEffectModels();
    deleteSkills();
}

// The pointers are cleared as well as deleted, because setEntry can run again on the same effect
// and the destructor comes here once more.
void StatusEffect::deleteSkills() {
    delete onHitSkillObject_;
    delete whenHitSkillObject_;
    delete whenMissedSkillObject_;
    delete whenKilledSkillObject_;
    onHitSkillObject_ = whenHitSkillObject_ = whenMissedSkillObject_ = whenKilledSkillObject_ = nullptr;
}

// The base class fills the fields from the entry, and the rest adjusts them in place. A giver that
// is null or not a Sentient leaves the entry's values as they are.
void StatusEffect::setEntry(DatabaseEntry* entry, int32_t stackCount, EntityBase* giver) {
    StatusEffectBase::setEntry(entry, stackCount, giver);
    if (const auto* sentient = dynamic_cast<const Sentient*>(giver)) {
        healthChange = sentient->getDynamicStatValue(healthChange, DynamicStat::HealthChange, nullptr);
        // Damage, a negative change, goes through a second stat on top of the first; healing does
        // not.
        if (healthChange < 0.0f)
            healthChange = sentient->getDynamicStatValue(healthChange, DynamicStat::SkillDamage, nullptr);
        totalTime = sentient->getDynamicStatValue(totalTime, DynamicStat::TotalTime, nullptr);
        // Asking with a base of 1 turns the stat into a plain multiplier. An answer of 1.25 makes
        // a stat change of 10 into 12, cut to a whole number, and a health change of -8 into -10.
        const float m = sentient->getDynamicStatValue(1.0f, DynamicStat::GeneralPower, nullptr);
        if (m != 1.0f) {
            for (int32_t stat = 0; stat < kStatCount; ++stat) {
                statChanges.set(stat, truncScaled(statChanges.get(stat), m));
                statMults.set(stat, truncScaled(statMults.get(stat), m));
            }
            powerLeechPerHit = truncScaled(powerLeechPerHit, m);
            healthChange *= m;
            powerChange *= m;
            staminaChange *= m;
            StatusEffectBase::absorbDamage = truncScaled(StatusEffectBase::absorbDamage, m);
        }
    }
    entryTotalTime_ = totalTime;
    deleteSkills();
    onHitSkillObject_ = makeHitSkill(onHitSkill);
    whenHitSkillObject_ = makeHitSkill(whenHitSkill);
    whenMissedSkillObject_ = makeHitSkill(whenMissedSkill);
    whenKilledSkillObject_ = makeHitSkill(whenKilledSkill);
}

void StatusEffect::setInflicter(Entity* entity) {
    inflicter_ = entity;
    inflicterNumber_ = entity ? entity->entityNumber() : -1;
}

// Once the giver is gone, or was never set, the holder itself is credited with the health ticks.
Entity* StatusEffect::source() const {
    Entity* giver = inflicter_.get();
    return giver ? giver : holder_;
}

// Names and tags pair up by index and the shorter list sets the end. attach pairs them the same
// way, so what it spawned is found again here.
void StatusEffect::removeEffectModels() {
    if (!holder_) return;
    for (size_t i = 0; i < effectModelNames.size() && i < effectTagNames.size(); ++i)
        Entity::removeAttachedModel(effectModelNames[i], effectTagNames[i], holder_);
}

// The old holder loses its models before holder_ changes, as the removal works on holder_. A null
// holder only detaches.
void StatusEffect::attach(Sentient* newHolder) {
    removeEffectModels();
    holder_ = newHolder;
    if (!holder_) return;
    for (size_t i = 0; i < effectModelNames.size() && i < effectTagNames.size(); ++i)
        Entity::spawnEffectEntityAt(holder_, effectModelNames[i], effectTagNames[i], 1.0f, nullptr);
    for (Skill* skill : {onHitSkillObject_, whenHitSkillObject_, whenMissedSkillObject_, whenKilledSkillObject_})
        if (skill) skill->setOwner(holder_);
}

// combine calls this again to renew a merged effect, so each step has to bear being repeated on
// the same holder.
void StatusEffect::start() {
    if (!holder_) return;
    // A holder the effect cannot touch is left unchanged: the flag is set before any fade, timer
    // or model, and the next think asks for removal.
    if (!canAffect(holder_)) {
        ended = true;
        return;
    }
    if (alpha < 1.0f) Entity::fadeTo(holder_, alpha, kFadeSeconds);
    // With both bounds equal, the variation of a tick comes from randomVary alone.
    tickTimer.min = tickTimer.max = randomVary(tickTime, randomizeTickTime);
    tickTimer.start();
    restartLifetime();
    // A faction that is not in the table leaves the holder's own: the end
    // could never give it back otherwise.
    if (!factionChange.empty() && gFactionSystem) {
        const int32_t faction = gFactionSystem->findFaction(factionChange);
        if (faction >= 0) holder_->setFactionIndex(faction);
    }
    if (!modelChange.empty()) holder_->setModel(modelChange);
    switchSurfaces(holder_, showSurfaces, true);
    playAt(holder_, startSound, kSoundRange);
}

void StatusEffect::restartLifetime() {
    if (forever) return;
    // Scaling starts from the kept entry time and not from totalTime, which may already be scaled.
    // With 10 seconds and a multiplier of 1.5, each renewal gives 15, never 22.5.
    if (strengthTime > 0.0f && holder_)
        totalTime = entryTotalTime_ * timeMultiplierForLevel(strengthTime, holder_->stats().get(CharacterStat::Level));
    durationTimer.min = durationTimer.max = totalTime;
    durationTimer.start();
}

// An inactive effect is not removed: health, power, aura and stat answers pause while its timers
// run on. With both conditions set both must hold, and a holder without a covenant meets neither.
bool StatusEffect::isActive() const {
    if (!onlyWhenRaiding && !onlyWhenBeingRaided) return true;
    const Covenant* covenant = holder_ ? holder_->getCovenant() : nullptr;
    if (onlyWhenRaiding && !(covenant && covenant->isRaiding())) return false;
    if (onlyWhenBeingRaided && !(covenant && covenant->isUnderAttack())) return false;
    return true;
}

// The timers advance before any check, so the tests below already see this call's time. The
// lifetime is tested last, which lets a tick that falls due in the final call still happen.
bool StatusEffect::think(Sentient* owner, float seconds) {
    CountdownTimer::tickAll(timers, seconds);
    if (!owner) return true;
    if (ended || (removeOnDeath && owner->isDead())) return true;
    if (mustRemainUnknown && owner->inCombatNearby()) {
        // An effect with checkSuccess that fails before its first tick shows the first message.
        // After a tick, or without checkSuccess, the second one is shown.
        if (printFailure)
            owner->showMessage(checkSuccess && !succeeded_ ? "$$InViewOfEnemies$$" : "$$SpottedByEnemy$$", 5);
        return true;
    }
    if (mustHavePower && owner->stats().get(CharacterStat::Power) < 1) return true;
    if (mustHaveNoEnemy && owner->getCurrentTarget()) return true;
    if (mustHaveLeader) {
        const Sentient* head = owner->leader();
        if (!head || head->isDead()) return true;
    }
    if ((mustFocus || mustPartiallyFocus) && owner->breaksFocus()) return true;
    if (itemSetEffect && !owner->hasItemSetEffect(this)) return true;
    // An effect that outlasts death stays on the body without ticking, and its lifetime is not
    // tested while the holder is dead.
    if (owner->isDead()) return false;
    if (tickTimer.isExpired()) {
        if (healthChange != 0.0f || healthChangePercent != 0.0f) {
            // A range sends the change to enemies nearby instead of to the holder, never to both.
            if (damageOthersRange > 0.0f)
                changeHealthOfOthers();
            else
                changeHealth();
        }
        if (powerChange != 0.0f || powerChangePercent != 0.0f) changePower();
        if (staminaChange != 0.0f) owner->changeStamina(float(randomRound(staminaChange)));
        if (basicRegen) owner->regenerateTick();
        if (aura) pulseAura();
        // Coming through all the conditions above to one tick counts as success; end uses this to
        // grant the follow-up effect.
        if (checkSuccess) succeeded_ = true;
        // The chance is a fraction, tested once per tick: 0.25 wears one randomly drawn equipment
        // slot in about one tick of four.
        if (itemDamageChance > 0.0f && randomFloatRange(0.0f, 1.0f) < itemDamageChance) {
            auto* item = static_cast<Item*>(owner->getItem(InventoryGroupIndex::Equipment, randomInt(kEquipmentSlots)));
            Item::loseDurability(item, owner);
        }
        // Each tick draws its own length, so a randomized effect does not fall into a fixed
        // rhythm.
        tickTimer.min = tickTimer.max = randomVary(tickTime, randomizeTickTime);
        tickTimer.start();
    }
    return !forever && durationTimer.isExpired();
}

void StatusEffect::changeHealth() {
    if (!holder_ || !isActive()) return;
    // The percentage is a fraction of maximum health: -0.05 on 200 adds -10 to the flat part.
    // Inflation works on the sum, so -20 with an inflation of 0.5 becomes -30.
    float x =
        scaleByStrength(healthChange) + healthChangePercent * float(holder_->stats().get(CharacterStat::MaxHealth));
    const int32_t n = randomRound(inflate(x, healthChangeInflation));
    // The sign picks damage or healing, and damage is passed on as a positive amount. A result of
    // 0 does neither.
    if (n < 0 && gCombatSystem)
        gCombatSystem->applyFixedDamage(-n, source(), holder_, damageType, true, false);
    else if (n > 0)
        holder_->heal(n, source(), informOthers);
}

// Only the flat change counts here, not the percentage or the inflation. It is rounded once, so
// each target is dealt the same amount, and the holder is the striker even when someone else gave
// the effect.
void StatusEffect::changeHealthOfOthers() {
    if (!holder_ || !isActive() || !gGame || !gCombatSystem) return;
    const int32_t n = randomRound(scaleByStrength(healthChange));
    std::vector<Entity*> found;
    gGame->queryEntitiesNear(holder_->position(), damageOthersRange, true, found);
    for (Entity* other : found) {
        if (other == holder_ || other->isDead() || !holder_->isEnemy(other)) continue;
        // A relation of 3 or more spares a creature that isEnemy would let through. Without a
        // faction system isEnemy decides alone.
        if (gFactionSystem && gFactionSystem->getRelationLevel(holder_, other) >= 3) continue;
        gCombatSystem->applyFixedDamage(-n, holder_, other, damageType, true, false);
    }
}

// A regeneration effect does nothing for a class that cannot regenerate power; a holder without a
// class is not held back. Losses stop at 0 and gains at the maximum.
void StatusEffect::changePower() {
    if (!holder_ || !isActive()) return;
    if (isPowerRegen && holder_->characterClass() && !holder_->characterClass()->canRegenPower) return;
    // The percentage is a fraction of maximum power: 0.1 of 150 adds 15 to the flat change.
    const float b = powerChange + powerChangePercent * float(holder_->stats().get(CharacterStat::MaxPower));
    const int32_t n = randomRound(b);
    const int32_t power = holder_->stats().get(CharacterStat::Power);
    if (n < 0)
        holder_->stats().set(CharacterStat::Power, std::max(0, power + n));
    else if (n > 0)
        holder_->stats().set(CharacterStat::Power, std::min(holder_->stats().get(CharacterStat::MaxPower), power + n));
}

void StatusEffect::pulseAura() {
    if (!holder_ || !isActive() || !gGame) return;
    std::vector<Entity*> found;
    gGame->queryEntitiesNear(holder_->position(), auraDistance, false, found);
    // A speed multiplier makes this an aura for projectiles alone: it returns before any status
    // effect is handed out.
    if (auraProjectileSpeedMult > 0.0f) {
        for (Entity* other : found)
            if (auto* projectile = dynamic_cast<Projectile*>(other))
                projectile->setSpeedMultiplier(auraProjectileSpeedMult);
        return;
    }
    const auto relation = [this](const Entity* other) {
        return gFactionSystem ? gFactionSystem->getRelationLevel(holder_, other) : 2;
    };
    for (Entity* other : found) {
        bool reached = false;
        if (auraOffensive) {
            reached = !other->isDead() && holder_->isEnemy(other);
        } else if (holder_->helpsAllies() && other != holder_) {
            if (auraFriends || auraPets) {
                reached = !other->isDead() && relation(other) > 2 && (!auraSentientsOnly || other->isValidTarget());
                if (auraPets) reached = reached && other->isPet();
                // This overwrites the pet result, so with both flags set the aura reaches all
                // friends and not just pets.
                if (auraFriends)
                    reached = !other->isDead() && relation(other) > 2 && (!auraSentientsOnly || other->isValidTarget());
            } else {
                reached = relation(other) > 1;
            }
        }
        if (reached && dynamic_cast<Sentient*>(other)) other->addStatusEffect(auraStatusEffect, holder_, float(count));
    }
}

// Matching codes only set the ended flag; nothing is torn down here, so the tests after the match
// still run and can strike back.
void StatusEffect::onEvent(int32_t code, Entity* other) {
    if (!holder_) return;
    if (code == removeOnEvent) ended = true;
    // Full focus breaks on codes 1 and 2, partial focus on 2 alone. When both flags are set the
    // stricter rule applies.
    if (mustFocus ? (code == 1 || code == 2) : (mustPartiallyFocus && code == 2)) ended = true;
    if (code == 3 && skillUseBreaks) ended = true;
    if (code == 7) {
        auto* attacker = dynamic_cast<Sentient*>(other);
        if (attacker && damageOnHit != 0 && gCombatSystem)
            gCombatSystem->applyFixedDamage(damageOnHit, holder_, attacker, damageType, false, false);
        // A range of 0 or less means no limit. It bounds this share of the holder's own attack
        // damage only; the fixed damage above ignores distance.
        if (attacker && damageOnHitPercent > 0.0f && gCombatSystem &&
            (damageOnHitRange <= 0.0f || holder_->distanceTo(attacker, false) <= damageOnHitRange)) {
            DamageRangeList list;
            holder_->getAttackDamage(nullptr, nullptr, list);
            list.scale(damageOnHitPercent);
            gCombatSystem->applyDamage(holder_, attacker, list, false, false, nullptr);
        }
        // Tested after the strikes above, so the hit that breaks the effect is still answered.
        if (damageBreaks) ended = true;
    }
    if (code == 8 && damageBreaks) ended = true;
    if (code == 9 && attackedBreaks) ended = true;
}

void StatusEffect::onGameEvent(Event* event) {
    if (!holder_ || !event) return;
    const auto is = [event](const Event* type) { return type && event->type == type->type; };
    if (is(Sentient::successfulHitEventType)) {
        // All four values are read in their stored order before any test, because a skipped read
        // would shift the ones after it.
        auto* other = dynamic_cast<Entity*>(event->readEntity());
        const int32_t damage = event->arguments.readInt(32);
        const bool melee = event->arguments.readBool();
        const bool overTime = event->arguments.readBool();
        auto* target = dynamic_cast<Sentient*>(other);
        // Damage over time brings no leech, burn, life steal or hit skill, so one lasting wound
        // cannot set them off at each tick.
        if (target && !overTime) {
            if (powerLeechPerHit > 0) holder_->addPowerCapped(powerLeechPerHit);
            // The loss is rounded down: 0.1 of 45 takes 4 and leaves 41. The answer tells whether
            // the burn applied, so the sound is kept for that case.
            const auto burn = [target](int32_t stat, float percent) {
                const int32_t value = target->stats().get(stat);
                if (percent <= 0.0f || value <= 0) return false;
                target->stats().set(stat, value - int32_t(std::floor(float(value) * percent)));
                return true;
            };
            if (burn(CharacterStat::Power, powerBurnPerHitPercent))
                playAt(target, "Sounds/Magic/powerburn.wav", kHitSoundRange);
            burn(CharacterStat::Stamina, staminaBurnPerHitPercent);
            if (lifeSteal > 0.0f && target->canLifeBeStolen()) {
                holder_->heal(randomRound(float(damage) * lifeSteal), holder_, true);
                playAt(holder_, "Sounds/Magic/lifesteal.wav", kHitSoundRange);
            }
            if (melee) fireHitSkill(onHitSkillObject_, other);
            if (melee) placeHitModel(onHitEffectModelName, target, holder_, effectTime);
        }
        if (melee && extraMaxDamagePercentElemental > 0 && other) {
            static const char* const kModels[] = {"Models/Effects/fireExplosion.mdl", "Models/Effects/iceExplosion.mdl",
                                                  "Models/Effects/poisonExplosion.mdl",
                                                  "Models/Effects/lightningExplosion.mdl"};
            // addDamage stores the type it drew, so the blast matches the element last rolled. The
            // type stays 0, and shows nothing, until a first roll; types 1 to 4 pick models 0 to
            // 3.
            if (elementalType_ >= 1 && elementalType_ <= 4)
                placeHitModel(kModels[elementalType_ - 1], other, nullptr, effectTime);
        }
    } else if (is(Sentient::whenHitEventType)) {
        auto* other = dynamic_cast<Entity*>(event->readEntity());
        const bool silent = event->arguments.readBool();
        if (!silent) fireHitSkill(whenHitSkillObject_, other);
        if (!silent) placeHitModel(whenHitEffectModelName, other, holder_, effectTime);
    } else if (is(Sentient::whenMissedEventType)) {
        fireHitSkill(whenMissedSkillObject_, dynamic_cast<Entity*>(event->readEntity()));
    } else if (is(Sentient::whenKilledEventType)) {
        fireHitSkill(whenKilledSkillObject_, dynamic_cast<Entity*>(event->readEntity()));
    }
}

// Null skills are accepted, so the event code passes its pointers unchecked. A chance of 0 or less
// never casts.
void StatusEffect::fireHitSkill(Skill* skill, Entity* other) {
    if (!skill || !holder_ || !(skillChance > 0.0f) || !(randomScaled(1.0f) < skillChance)) return;
    Skill::use(skill, other, holder_, 2, true);
}

int32_t StatusEffect::absorbDamage(Entity* attacker, int32_t amount) {
    if (absorbTrapDamageOnly && !(attacker && attacker->isNonCombatant())) return amount;
    if (absorbAllDamage) return 0;
    if (absorbDamagePercent > 0.0f) {
        amount -= randomRound(float(amount) * absorbDamagePercent);
        if (amount < 0) return 0;
    }
    if (absorbDamageAwayFromPlayer > 0.0f && holder_ && gGame &&
        gGame->roster().distanceToNearestPlayer(holder_->position()) > absorbDamageAwayFromPlayer)
        amount /= 10;
    // The pool is the shared field the method's name hides here.
    int32_t& pool = StatusEffectBase::absorbDamage;
    if (pool >= 1 && amount >= 1) {
        // Damage equal to the pool also ends the effect, though nothing gets through.
        if (amount >= pool) {
            amount -= pool;
            pool = 0;
            ended = true;
        } else {
            pool -= amount;
            amount = 0;
        }
    }
    return amount;
}

bool StatusEffect::counts() const {
    return isActive() && !ended && (!itemSetEffect || (holder_ && holder_->hasItemSetEffect(this)));
}

// Mode 0 relies on the attributes being numbered without gaps from Strength to Spirit.
void StatusEffect::addStatChange(int32_t stat, int32_t& total, int32_t mode) const {
    if (!counts()) return;
    if (mode == 1 || (mode == 0 && stat >= CharacterStat::Strength && stat <= CharacterStat::Spirit))
        total += statChanges.get(stat);
    // Clears the whole running total, including what was added before this effect, and does so in
    // every mode.
    if (stat == CharacterStat::Movement && cantMove) total = 0;
}

// Multipliers are stored in thousandths: 250 gives 0.25. An effect that does not count answers 0,
// so the result is a share to add and not a factor.
float StatusEffect::getStatMult(int32_t stat) const { return counts() ? float(statMults.get(stat)) / 1000.0f : 0.0f; }

// Pass 1 adds the flat physical damage and pass 3 the percentages of the holder's base damage;
// other passes add nothing.
void StatusEffect::addDamage(DamageRangeList& list, int32_t pass) {
    if (pass == 1) {
        list.add(DamageType::Physical, statChanges.get(CharacterStat::MinDamage),
                 statChanges.get(CharacterStat::MaxDamage));
        return;
    }
    if (pass != 3 || !holder_) return;
    bool extra = extraMinDamagePercentElemental > 0 || extraMaxDamagePercentElemental > 0;
    for (int32_t type = 0; type < DamageType::Count && !extra; ++type)
        extra = extraMinDamagePercent[type] > 0 || extraMaxDamagePercent[type] > 0;
    // Most effects add nothing here: the holder's base damage is not worth
    // working out for them.
    if (!extra) return;
    // The base goes into a list of its own, so the percentages do not build on extras already in
    // the caller's list.
    DamageRangeList base;
    holder_->addBaseDamage(base);
    const DamageTotals totals = base.getTotals();
    const float baseMin = float(totals.min), baseMax = float(totals.max);
    for (int32_t type = 0; type < DamageType::Count; ++type) {
        if (extraMinDamagePercent[type] <= 0 && extraMaxDamagePercent[type] <= 0) continue;
        // These are whole percents, rounded down: 15 on a base of 30 to 50 adds 4 to 7.
        list.add(type, int32_t(std::floor(float(extraMinDamagePercent[type]) * baseMin / 100.0f)),
                 int32_t(std::floor(float(extraMaxDamagePercent[type]) * baseMax / 100.0f)));
    }
    if (extraMinDamagePercentElemental > 0 || extraMaxDamagePercentElemental > 0) {
        // One element is drawn for each call and kept, so that onGameEvent can show the matching
        // blast.
        elementalType_ = 1 + randomInt(4);
        list.add(elementalType_, int32_t(std::floor(float(extraMinDamagePercentElemental) * baseMin / 100.0f)),
                 int32_t(std::floor(float(extraMaxDamagePercentElemental) * baseMax / 100.0f)));
    }
}

void StatusEffect::combine(const StatusEffect* fresh) {
    if (!fresh) return;
    if (!combinedStatusEffect.empty()) {
        if (DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(combinedStatusEffect) : nullptr) {
            // The base loader is called directly, which skips the giver's scaling and leaves the
            // present hit skills alone. The stack count is kept, and the timers run on without a
            // restart.
            StatusEffectBase::setEntry(entry, count, nullptr);
            entryTotalTime_ = totalTime;
        }
        return;
    }
    const float h = healthChange;
    // Without a health change there is nothing to merge, and the count below divides by it.
    if (h == 0.0f) return;
    const float t = durationTimer.running ? durationTimer.remaining : 0.0f;
    // A tick time of 0 would divide by zero: no ticks to spread over then.
    const int32_t k = tickTime > 0.0f ? int32_t(totalTime / tickTime) : 0;
    if (k > 0) {
        // Ticks still owed are spread over a full new run. With 10 seconds at 2 per tick, an old
        // -4 with 4 seconds left and a fresh -6 give (-30 - 8) / 5 = -7.6; a count of 2 then grows
        // by 1.9 to 3.
        const float merged = (fresh->healthChange * float(k) + h * float(int32_t(t / tickTime))) / float(k);
        healthChange = merged;
        count = std::max(1, int32_t(std::floor(merged / h * float(count))));
    }
    start();
}

// holder_ stays set and the attached models stay on; attach or the destructor takes those off.
void StatusEffect::end() {
    if (!holder_) return;
    if (alpha < 1.0f) Entity::fadeTo(holder_, 1.0f, kFadeSeconds);
    if (checkSuccess && succeeded_ && successEndEffect)
        holder_->addStatusEffect(successEndEffect, holder_, float(count));
    if (!factionChange.empty()) holder_->resetFactionIfMember(factionChange);
    // The model is reset only while it is still this effect's, so a later change by something else
    // survives.
    if (!modelChange.empty() && holder_->modelName() == modelChange) holder_->resetModel();
    switchSurfaces(holder_, showSurfaces, false);
    playAt(holder_, endSound, kSoundRange);
    if (pet) holder_->detachFromLeader();
}
