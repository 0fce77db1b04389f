// A creature's power: gains from fighting, the rise-and-decay timer, the
// regeneration tick of health and power, and stamina.
#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "gamedata/CharacterClass.h"
#include "server/Sentient.h"
#include "server/creatures/Skill.h"
#include "server/objects/Item.h"

namespace CS = CharacterStat;

namespace {

// The reach of "in combat" for regeneration: an opponent this close that
// targets someone of the party.
constexpr float kCombatRange = 300.0f;

bool inCombatForRegeneration(const Sentient& s) { return s.isInCombat(false, true, false, kCombatRange, false); }

// Power plus an amount, never above MaxPower nor below 0.
void addPower(Sentient& s, int64_t amount) {
    // The sum is made in 64 bits so that a large gain or loss cannot overflow before it is
    // clamped. Power 90 plus 20 with MaxPower 100 ends at 100.
    const int64_t power = int64_t(s.stats().get(CS::Power)) + amount;
    // A negative MaxPower is raised to 0, because std::clamp needs its upper bound not to lie
    // below the lower one.
    const int64_t cap = std::max<int64_t>(s.stats().get(CS::MaxPower), 0);
    s.stats().set(CS::Power, int32_t(std::clamp<int64_t>(power, 0, cap)));
}

Event* newCombatEvent(const Event* type) { return type && gEventSystem ? gEventSystem->newEvent(type) : nullptr; }
}  // namespace

void Sentient::addPowerCapped(int32_t amount) { addPower(*this, amount); }

// Takes gains only; zero and less are ignored and do not restart the timer. An amount of 10 with
// multiplier 1.5 gives 15, and a lucky roll adds the plain 10 once more for 25.
void Sentient::gainPower(float amount) {
    if (!(amount > 0.0f)) return;
    float v = amount * getDynamicStatValue(1.0f, DynamicStat::PowerGainMult, nullptr);
    if (gRandomSystem &&
        gRandomSystem->randomFloat(0) * 100.0f < getDynamicStatValue(0.0f, DynamicStat::ExtraPowerGainChance, nullptr))
        v += amount;
    addPower(*this, randomRound(v));
    restartPowerTimer();
    // restartPowerTimer returns early for a class without powerDirection, so the mark is set here
    // for those classes too.
    stats_.set(CS::PowerRising, 1);
}

void Sentient::restartPowerTimer() {
    if (!characterClass_ || !characterClass_->powerDirection) return;
    stats_.set(CS::PowerRising, 1);
    powerTimer_.min = powerTimer_.max = characterClass_->powerTimer;
    powerTimer_.start();
}

// While the timer still runs nothing changes. Once it is out, PowerRising drops to 0, and
// regenerateTick takes powerDecay away until gainPower sets it again.
void Sentient::checkPowerTimer() {
    if (!characterClass_ || !characterClass_->powerDirection) return;
    if (powerTimer_.running && powerTimer_.remaining > 0.0f) return;
    stats_.set(CS::PowerRising, 0);
    powerTimer_.min = powerTimer_.max = characterClass_->powerTimer;
    powerTimer_.start();
}

// A gain stops at MaxStamina but does not cut stamina already above it: 120 with a cap of 100 and
// a gain of 5 stays 120. A loss stops at 0. Fractions are dropped, so 10 less 0.5 leaves 9.
void Sentient::changeStamina(float amount) {
    if (amount == 0.0f) return;
    const float stamina = float(stats_.get(CS::Stamina)) + amount;
    const float cap = float(stats_.get(CS::MaxStamina));
    stats_.set(CS::Stamina, int32_t(amount > 0.0f ? std::min(stamina, std::max(cap, float(stats_.get(CS::Stamina))))
                                                  : std::max(stamina, 0.0f)));
}

void Sentient::regenerateTick() {
    if (isDead()) return;
    const bool inCombat = inCombatForRegeneration(*this);
    const CharacterClass* c = characterClass_;
    // The HealthRegen stat counts in hundredths: 250 adds 2.5 health a tick before rounding.
    float h =
        float(stats_.get(CS::HealthRegen)) / 100.0f + getDynamicStatValue(0.0f, DynamicStat::HealthRegen, nullptr);
    if (h > 0.0f && inCombat && c) h *= c->combatHealthRegenMultiplier;
    const int32_t healed = randomRound(h);
    if (healed > 0) heal(healed, this, false);
    if (c && (c->canRegenPower || c->canDrainPower)) {
        const float spirit = float(stats_.get(CS::Spirit)), intelligence = float(stats_.get(CS::Intelligence));
        // Skill bonuses raise the rate per point, not the total. With base 1, 0.1 per point of
        // spirit, a bonus of 0.05 and 20 spirit, the first two terms give 1 + 0.15 * 20 = 4.
        float p = c->basePowerRegen + (c->powerRegenPerSpr + getSkillBonus(CS::PowerRegen, CS::Spirit)) * spirit +
                  (c->powerRegenPerInt + getSkillBonus(CS::PowerRegen, CS::Intelligence)) * intelligence;
        p = getDynamicStatValue(p, DynamicStat::PowerRegen, nullptr) + float(stats_.get(CS::PowerRegen));
        if (p > 0.0f && inCombat)
            p *= getDynamicStatValue(c->combatPowerRegenMultiplier, DynamicStat::InCombatPowerGainMult, nullptr);
        // A gain needs canRegenPower and a loss needs canDrainPower. At exactly 0 neither applies,
        // and then the flat powerRegen is not added either.
        const bool applies = (p > 0.0f && c->canRegenPower) || (p < 0.0f && c->canDrainPower);
        if (applies) addPower(*this, randomRound(p));
        if (applies && c->powerRegen > 0) addPower(*this, c->powerRegen);
        if (!inCombat) {
            if (c->powerRegenOutsideCombat > 0.0f) addPower(*this, randomRound(c->powerRegenOutsideCombat));
            // The loss is rounded as a positive number and negated afterwards, so randomRound
            // receives no negative value here.
            if (c->powerRegenOutsideCombat < 0.0f) addPower(*this, -int64_t(randomRound(-c->powerRegenOutsideCombat)));
        }
    }
    if (c && c->powerDirection && stats_.get(CS::PowerRising) == 0)
        addPower(*this, -int64_t(randomRound(c->powerDecay)));
}

// The event goes out whether or not any power was gained. Its reader must take the attacker first,
// then the silent flag.
void Sentient::onHit(Entity* attacker, bool silent) {
    gainPower((characterClass_ ? characterClass_->powerGainOnDamage : 0.0f) +
              (skills_ ? skills_->sumPowerGainWhenHit(this) : 0.0f));
    if (Event* event = newCombatEvent(whenHitEventType)) {
        event->writeEntity(attacker);
        event->arguments.writeBool(silent);
        broadcastEvent(event, true);
    }
}

void Sentient::onMissed(Entity* attacker, int32_t avoidKind) {
    // Only kinds 1 and 2 earn the class's gain for a block or parry; for other kinds just the
    // skills can add power.
    const bool defended = avoidKind == 1 || avoidKind == 2;
    gainPower((defended && characterClass_ ? characterClass_->powerGainOnBlockOrParry : 0.0f) +
              (skills_ ? skills_->sumPowerGainWhenDefended(this, avoidKind) : 0.0f));
    if (Event* event = newCombatEvent(whenMissedEventType)) {
        event->writeEntity(attacker);
        event->arguments.writeInt(32, avoidKind);
        broadcastEvent(event, true);
    }
}

void Sentient::onDealtDamage(int32_t total, Entity* target, bool melee, bool critical, bool crushing, bool deepWound,
                             bool overTime) {
    const CharacterClass* c = characterClass_;
    float g = 0.0f;
    if (c) {
        // The gains add up, so a melee critical hit worth 2 and 3 gives 5. Each is tested for
        // being positive, so a negative class value takes nothing away.
        if (melee && c->powerGainOnHit > 0.0f) g += c->powerGainOnHit;
        if (critical && c->powerGainOnCriticalHit > 0.0f) g += c->powerGainOnCriticalHit;
        if (crushing && c->powerGainOnCrushingBlow > 0.0f) g += c->powerGainOnCrushingBlow;
        if (deepWound && c->powerGainOnDeepWounds > 0.0f) g += c->powerGainOnDeepWounds;
    }
    if (skills_) g += skills_->sumPowerGainOnHits(this, melee, critical, crushing, deepWound);
    const auto* weapon =
        static_cast<const Item*>(getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary));
    // The gain is scaled by speed * (1 - weaponSpeed). Speed 2 with weaponSpeed 0.25 gives 1.5,
    // turning a gain of 4 into 6; without a weapon it stays as it is.
    if (g > 0.0f && weapon) g *= weapon->speed - weapon->speed * weapon->weaponSpeed;
    gainPower(g);
    if (Event* event = newCombatEvent(successfulHitEventType)) {
        event->writeEntity(target);
        event->arguments.writeInt(32, total);
        event->arguments.writeBool(melee);
        event->arguments.writeBool(overTime);
        broadcastEvent(event, true);
    }
}
