// The combat-music intensity of a hero and its reactions to combat: fun
// statistics, the combat bonuses, screen shake, kill and death notices and
// the wear of its equipment.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/EventSystem.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Town.h"
#include "server/objects/Item.h"

namespace {

constexpr float kPainSoundRange = 500.0f;

IntensitySettings* settingsOf(const Entity* entity, Player& hero) {
    return IntensityTracker::settingsFor(entity, &hero.intensity());
}

// The member pointer chooses which amount is added, so hits, misses, kills and the rest share this
// one path. An entity without usable combat music yields no settings and changes nothing.
void raise(const Entity* entity, Player& hero, float IntensitySettings::*amount) {
    if (IntensitySettings* settings = settingsOf(entity, hero)) settings->addIntensity(settings->*amount);
}

// The client gets the index of the entity's database entry in place of a name. A null entity, or
// one without an entry, sends no line, as when a hero dies without a killer.
void sendNumbered(Player& hero, const char* format, const Entity* about) {
    const DatabaseEntry* entry = about ? about->getEntry() : nullptr;
    if (!entry) return;
    char line[48];
    std::snprintf(line, sizeof line, format, entry->index);
    hero.sendTextToClient(line);
}

// An empty slot gives null, so callers test the result before wearing or breaking anything.
Item* itemAt(const Player& hero, int32_t location) {
    return dynamic_cast<Item*>(hero.getItem(InventoryGroupIndex::Equipment, location));
}

}  // namespace

// ---- Intensity ----

void IntensitySettings::load(const DatabaseEntry* entry) {
    // This pointer is the key by which settingsFor finds these settings again.
    music = entry;
    if (!entry) return;
    // Has to be read before the amounts below, which are scaled by it: a multiplier of 2 turns a
    // HitIntensity of 5 into 10. The decrease, the maximum and the volume bounds are stored
    // unscaled.
    mult = entry->getFloat("IntensityMult");
    missed = entry->getFloat("MissedIntensity") * mult;
    pain = entry->getFloat("PainIntensity") * mult;
    miss = entry->getFloat("MissIntensity") * mult;
    hit = entry->getFloat("HitIntensity") * mult;
    kill = entry->getFloat("KillIntensity") * mult;
    killed = entry->getFloat("KilledIntensity") * mult;
    enemySkill = entry->getFloat("EnemySkillUseIntensity") * mult;
    decreasePerSecond = entry->getFloat("IntensityDecreasePerSecond");
    diffToChange = entry->getFloat("IntensityDiffToChange");
    maxIntensity = entry->getFloat("MaxIntensity");
    minVolume = entry->getFloat("MinVolumeIntensity");
    maxVolume = entry->getFloat("MaxVolumeIntensity");
}

// Caps the top only: 95 plus 10 with a maximum of 100 gives 100. The lower bound is kept by decay.
void IntensitySettings::addIntensity(float amount) { current = std::min(current + amount, maxIntensity); }

// Finds the tracker's settings for the entity's combat music, or makes them on first use, so
// monsters sharing one music entry add to the same intensity.
IntensitySettings* IntensityTracker::settingsFor(const Entity* entity, IntensityTracker* tracker) {
    if (!entity || !tracker) return nullptr;
    const DatabaseEntry* music = entity->getCombatMusic();
    if (!music) return nullptr;
    // An entry without a type of its own takes that of its base; with neither, the type is 0.
    const int32_t type = music->type != EntryTypeNone ? music->type : (music->base ? music->base->type : 0);
    if (type != EntryTypeMusic) return nullptr;
    for (const auto& settings : tracker->settings)
        if (settings->music == music) return settings.get();
    auto made = std::make_unique<IntensitySettings>();
    made->load(music);
    tracker->settings.push_back(std::move(made));
    // The vector holds owning pointers, so this address stays valid while the list grows and ends
    // with clear().
    return tracker->settings.back().get();
}

// Lowers every running intensity, then decides which music leads. The strongest one left becomes
// the candidate, and on a tie the earlier entry wins.
void IntensityTracker::decay(float seconds) {
    int32_t candidate = -1;
    for (size_t i = 0; i < settings.size(); ++i) {
        IntensitySettings& s = *settings[i];
        if (!(s.current > 0.0f)) continue;
        s.current -= s.decreasePerSecond * seconds;
        // Music that falls below zero in this pass is set to zero and cannot become the candidate.
        if (s.current < 0.0f) {
            s.current = 0.0f;
            continue;
        }
        if (candidate < 0 || s.current > settings[size_t(candidate)]->current) candidate = int32_t(i);
    }
    // With nothing leading yet, the candidate takes over without a margin; it may still be -1 when
    // all is quiet.
    if (dominantIndex < 0) {
        dominantIndex = candidate;
        return;
    }
    // Without a candidate the old leader stays in place even at zero intensity.
    if (candidate < 0 || candidate == dominantIndex) return;
    const IntensitySettings& now = *settings[size_t(dominantIndex)];
    const IntensitySettings& next = *settings[size_t(candidate)];
    // The margin stops two close intensities from switching the music back and forth: with the
    // leader at 50 and a margin of 10, the other needs more than 60. A leader that has sunk below
    // its own minimum volume bound gives way without it.
    if (next.current > now.current + now.diffToChange || now.current < now.minVolume) dominantIndex = candidate;
}

// Rises in a straight line between the leader's two bounds: with 20 and 60, an intensity of 30
// gives 0.25. At or below the lower bound it is silent, at or above the upper one full.
float IntensityTracker::volume() const {
    const IntensitySettings* s = dominant();
    if (!s) return 0.0f;
    if (s->minVolume >= s->current) return 0.0f;
    if (s->maxVolume <= s->current) return 1.0f;
    const float span = s->maxVolume - s->minVolume;
    return span > 0.0f ? (s->current - s->minVolume) / span : 1.0f;
}

void IntensityTracker::clear() {
    // The list and the index go together, as the index would otherwise point into an empty list.
    settings.clear();
    dominantIndex = -1;
}

// ---- Reactions ----

void Player::onDamaged(int32_t amount, Entity* attacker, bool overTime, bool silent, bool critical, bool crushing,
                       bool stunning, bool deepWound) {
    if (amount > funStats_.get(CharacterFunStat::MaxDamageTaken))
        funStats_.set(CharacterFunStat::MaxDamageTaken, amount);
    funStats_.add(CharacterFunStat::TotalDamageTaken, amount);
    Sentient::onDamaged(amount, attacker, overTime, silent, critical, crushing, stunning, deepWound);
    // The amount has to exceed the threshold, not just reach it, and a score of zero or less turns
    // the bonus off.
    if (gGameData && gGameData->bonusBigPainScore > 0 && amount > gGameData->bonusBigPainDamage)
        awardBonus(std::string(), "BonusBigPain", gGameData->bonusBigPainScore);
    if (!overTime && !silent) raise(attacker, *this, &IntensitySettings::pain);
    // Draws one equipment location per call, so a single blow wears at most one piece. Damage over
    // time passes here too, because the return for it comes afterwards.
    const int32_t location =
        std::min(int32_t(std::floor(randomScaled(0, float(EquipedLocation::Count)))), int32_t(EquipedLocation::None));
    if (Item* worn = itemAt(*this, location)) Item::wearOnDamaged(this, worn, critical, crushing, deepWound);
    // What follows, the screen shake and the pain sound, is for direct blows.
    if (overTime) return;
    if (gGameData && amount > 0) {
        // The whole-number quotient: a blow below the maximum health counts 0.
        const int32_t share = maxHealth() > 0 ? amount / maxHealth() : 0;
        if (critical || crushing || stunning || deepWound || float(share) >= gGameData->specialHitDamagePercent) {
            char line[64];
            std::snprintf(line, sizeof line, "shake %.1f %.1f", double(gGameData->specialHitScreenShakeStrength),
                          double(gGameData->specialHitScreenShakeTime));
            sendTextToClient(line);
        }
    }
    const CharacterClass* c = characterClass();
    // A hero whose health has run out makes no pain sound; a maximum health below 1 skips that
    // test.
    if ((maxHealth() < 1 || health() > 0) && c && !c->painSound.empty())
        Entity::playSoundAt(this, c->painSound, kPainSoundRange, 1.0f);
}

void Player::onDealtDamage(int32_t total, Entity* target, bool melee, bool critical, bool crushing, bool deepWound,
                           bool overTime) {
    if (!dynamic_cast<Sentient*>(target)) return;
    if (gGameData) {
        // First blood needs both records at zero, so a hero that has already been hurt does not
        // get it. The check has to precede the update of MaxDamageDealt below, which would spoil
        // the condition.
        if (gGameData->bonusFirstBloodScore > 0 && total > 0 && funStats_.get(CharacterFunStat::MaxDamageDealt) == 0 &&
            funStats_.get(CharacterFunStat::MaxDamageTaken) == 0)
            awardBonus(std::string(), "BonusFirstBlood", gGameData->bonusFirstBloodScore);
        // Overkill compares with the target's maximum health, not what it had left: with a
        // multiplier of 2 and a maximum of 50, the total must be at least 101.
        if (gGameData->bonusOverkillScore > 0 && dynamic_cast<Actor*>(target) &&
            std::ceil(gGameData->bonusOverkillDamageMult * float(target->maxHealth())) < float(total))
            awardBonus(std::string(), "BonusOverkill", gGameData->bonusOverkillScore);
    }
    if (total > funStats_.get(CharacterFunStat::MaxDamageDealt)) funStats_.set(CharacterFunStat::MaxDamageDealt, total);
    Sentient::onDealtDamage(total, target, melee, critical, crushing, deepWound, overTime);
    if (!overTime) raise(target, *this, &IntensitySettings::hit);
    if (melee)
        if (Item* weapon = itemAt(*this, EquipedLocation::HandPrimary)) Item::wearOnHit(target, this, weapon);
}

// Here an attacker failed against this hero; onAttackMissed handles the hero's own failed attacks.
void Player::onMissed(Entity* attacker, int32_t avoidKind) {
    Sentient::onMissed(attacker, avoidKind);
    raise(attacker, *this, &IntensitySettings::missed);
    Item* shield = itemAt(*this, EquipedLocation::HandSecondary);
    // The shield is tried first. If there is none, or wearOnBlock returns false for this kind of
    // avoidance, the primary weapon takes the chance of breaking instead.
    if (shield && Item::wearOnBlock(shield, avoidKind))
        Item::maybeBreak(avoidKind, this, shield);
    else if (Item* weapon = itemAt(*this, EquipedLocation::HandPrimary))
        Item::maybeBreak(avoidKind, this, weapon);
}

void Player::onAttackMissed(Entity* target, int32_t avoidKind) {
    raise(target, *this, &IntensitySettings::miss);
    if (Item* weapon = itemAt(*this, EquipedLocation::HandPrimary)) Item::maybeBreak(avoidKind, this, weapon);
}

void Player::onEnemySkillUsed(Entity* enemy, SkillBase* skill) {
    (void)skill;
    raise(enemy, *this, &IntensitySettings::enemySkill);
}

void Player::onSuccessfulKill(Event* event) {
    if (!event) return;
    // The event's arguments may have been read before, so reading starts over. The first entity is
    // read merely to get past it; the second is the victim.
    event->arguments.rewind();
    (void)event->readEntity();
    auto* victim = dynamic_cast<Entity*>(event->readEntity());
    if (!victim) return;
    // A record changes only for a strictly higher value, so a tie keeps the earlier monster. The
    // flag must match on both sides of the comparison, as the two records are measured
    // differently.
    if (monsterRecordValue(victim, false) > recordedMonsterValue(CharacterFunStat::StrongestMonsterDefeated, false))
        recordMonster(victim, CharacterFunStat::StrongestMonsterDefeated);
    if (monsterRecordValue(victim, true) > recordedMonsterValue(CharacterFunStat::ToughestBattleWon, true))
        recordMonster(victim, CharacterFunStat::ToughestBattleWon);
    checkKillSprees(victim);
    sendNumbered(*this, "kill %d", victim);
    raise(victim, *this, &IntensitySettings::kill);
    if (auto* actor = dynamic_cast<Actor*>(victim); actor && gGame) gGame->onMonsterKilled(actor, this);
}

void Player::die(Entity* killer) {
    Sentient::die(killer);
    // The killer may be null or the hero itself; the calls below are made for those cases too.
    const int32_t value = monsterRecordValue(killer, false);
    if (value > recordedMonsterValue(CharacterFunStat::StrongestMonsterKilledBy, false))
        recordMonster(killer, CharacterFunStat::StrongestMonsterKilledBy);
    const int32_t weakest = recordedMonsterValue(CharacterFunStat::WeakestMonsterKilledBy, false);
    // Zero stands for no record yet, so the first killer is taken whatever its value; later ones
    // must be weaker.
    if (weakest == 0 || value < weakest) recordMonster(killer, CharacterFunStat::WeakestMonsterKilledBy);
    // Experience debt and the soul stone come when the hero killed itself, had no killer, or fell
    // to one without a covenant. A killer that has a covenant causes neither.
    if (killer == this || !killer || !killer->getCovenant()) {
        const int32_t debt = addDeathExperienceDebt(this);
        // The stone is made from the debt just added, so the debt has to be worked out first.
        dropSoulStone(debt);
        if (gGame) gGame->town().addDynamicNpcChat("PlayerDeath", makeLocArgs("%s", name().c_str()), this);
    }
    sendNumbered(*this, "death %d", killer);
    raise(killer, *this, &IntensitySettings::killed);
    if (gGame) gGame->announcePlayerDeath(this, killer);
}
