// The combat-music intensity of a hero and its reactions to combat: fun
// statistics, the combat bonuses, screen shake, kill and death notices and
// the wear of its equipment.
#include "engine/data/DatabaseEntry.h"
#include "server/creatures/Player.h"

void IntensitySettings::load(const DatabaseEntry* entry) { music = entry; }

void IntensitySettings::addIntensity(float amount) { current = std::min(current + amount, maxIntensity); }

IntensitySettings* IntensityTracker::settingsFor(const Entity* entity, IntensityTracker* tracker) {
    (void)entity, (void)tracker;
    return nullptr;
}

void IntensityTracker::decay(float seconds) { (void)seconds; }

float IntensityTracker::volume() const { return 0.0f; }

void IntensityTracker::clear() {
    settings.clear();
    dominantIndex = -1;
}

void Player::onDamaged(int32_t amount, Entity* attacker, bool overTime, bool silent, bool critical, bool crushing,
                       bool stunning, bool deepWound) {
    Sentient::onDamaged(amount, attacker, overTime, silent, critical, crushing, stunning, deepWound);
}

void Player::onDealtDamage(int32_t total, Entity* target, bool melee, bool critical, bool crushing, bool deepWound,
                           bool overTime) {
    Sentient::onDealtDamage(total, target, melee, critical, crushing, deepWound, overTime);
}

void Player::onMissed(Entity* attacker, int32_t avoidKind) { Sentient::onMissed(attacker, avoidKind); }

void Player::onAttackMissed(Entity* target, int32_t avoidKind) { Sentient::onAttackMissed(target, avoidKind); }

void Player::onEnemySkillUsed(Entity* enemy, SkillBase* skill) { Sentient::onEnemySkillUsed(enemy, skill); }

void Player::onSuccessfulKill(Event* event) { (void)event; }

void Player::die(Entity* killer) { Sentient::die(killer); }
