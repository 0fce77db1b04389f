// A sentient's attack damage, its experience with debt and level-ups,
// reputation both ways, party shares, gold stealing and its own death.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Print.h"
#include "engine/data/EventSystem.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"
#include "server/Actor.h"
#include "server/Covenant.h"
#include "server/Game.h"
#include "server/Sentient.h"
#include "server/ServerSystem.h"
#include "server/Spawner.h"
#include "server/creatures/Skill.h"
#include "server/creatures/StatusEffect.h"
#include "server/objects/Item.h"
#include "shared/DamageRangeList.h"
#include "shared/MoneyTexts.h"

namespace {

using CS = CharacterStat::Value;

// Kinds of experience with a multiplier of their own.
constexpr int32_t kKindSecret = 1;
// A kind that the switch in awardExperience doesn't list falls to its default case and keeps its
// amount unmultiplied.
constexpr int32_t kKindLevelDiscovered = 3;
constexpr int32_t kKindLockPicked = 4;
constexpr int32_t kKindTrapDisarmed = 5;
constexpr int32_t kKindLevelCleared = 6;
// ModifiedChanceType of experience.
constexpr int32_t kExperienceModifier = 19;

// Gives null for a missing type or before the event system exists, so callers test the result
// before they write to it.
Event* newEventOf(const Event* type) { return type && gEventSystem ? gEventSystem->newEvent(type) : nullptr; }

// Builds the string "^f006": the number is padded to three digits, which makes five characters and
// a terminator in the eight-byte buffer.
std::string rewardColor() {
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%c%c%03d", '^', 'f', 6);
    return prefix;
}

}  // namespace

// ---- Attack damage ----

void Sentient::addBaseDamage(DamageRangeList& list) {
    // This range goes in whether or not a weapon is held, so equipment, effects and passive skills
    // add to it. The 1 passed below marks damage that getAttackDamage still scales; it asks again
    // with 3 for damage that comes after the multipliers.
    list.add(DamageType::Physical, 1, 4);
    Inventory::addEquipmentDamage(list, inventory_, 1);
    for (StatusEffect* effect : statusEffects_) effect->addDamage(list, 1);
    if (skills_) skills_->addPassiveDamage(this, list, 1);
}

void Sentient::getAttackDamage(SkillBase* skillBase, Entity* target, DamageRangeList& list) {
    // A null skillBase gives a null skill, and the skill terms below are then skipped.
    // recalculateStats relies on this to get the plain attack damage.
    Skill* skill = dynamic_cast<Skill*>(skillBase);
    addBaseDamage(list);
    scaleDamage(list);
    const int32_t attackSpeed = stats_.get(CS::AttackSpeed);
    // Turns damage per attack into damage for the skill's whole duration. With an attack speed of
    // 2000 ms and a skill of 3 s the list is scaled by 3 / 2 = 1.5. The two checks above 0 also
    // keep the division valid.
    if (skill && gGameData && gGameData->useDpsForSkills && isPlayerControlled() && skill->getTotalTime() > 0.0f &&
        attackSpeed > 0)
        list.scale(skill->getTotalTime() / (float(attackSpeed) / 1000.0f));
    const auto* weapon =
        static_cast<const Item*>(getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary));
    const bool targetIsActor = target && target->getEntityType() == EntityTypeCode::Actor;
    // Multipliers of one damage type are summed first and applied once, so two bonuses of 0.5
    // double the damage instead of giving 2.25 times.
    for (int32_t type = 0; type < DamageType::Count; ++type) {
        float m = 0.0f;
        if (type == DamageType::Physical) {
            m += getStrengthDamageFactor();
            if (weapon && targetIsActor) m += weapon->egoBonusAgainst(target);
        }
        for (const StatusEffect* effect : statusEffects_) {
            if (effect->removeFlag()) continue;
            m += effect->damageMults[type];
            // Stat multipliers are stored in thousandths: 250 adds 0.25 to the sum.
            if (type == DamageType::Physical) m += float(effect->statMults.get(CS::MaxDamage)) / 1000.0f;
        }
        if (skills_) m += skills_->sumDamageMult(this, type);
        if (skill) m += skill->getDamageMult(type);
        // A sum of 0.5 gives 1.5, and -0.5 gives 1 / 1.5, about 0.67. Penalties thus shrink the
        // damage without reaching 0 or turning it negative.
        const float factor = m >= 0.0f ? 1.0f + m : 1.0f / (1.0f - m);
        if (factor != 1.0f && list.find(type)) list.scaleType(factor, type);
    }
    // From here on damage is added after the multipliers, so moving these calls above the loop
    // would scale them too.
    Inventory::addEquipmentDamage(list, inventory_, 3);
    for (StatusEffect* effect : statusEffects_) effect->addDamage(list, 3);
    if (skills_) skills_->addPassiveDamage(this, list, 3);
    if (skill) {
        // The same number serves as minimum and maximum, so the extra damage shifts the range
        // without widening it.
        const int32_t extra = truncToInt32(getBaseDynamicStat(DynamicStat::ExtraDamage, skill));
        list.add(DamageType::Physical, extra, extra);
    }
}

// ---- Experience ----

int32_t Sentient::awardExperience(int32_t sourceLevel, int32_t kind, float amount) {
    if (!earnsExperience() || !gGameData) return 0;
    // The multiplied amount is used twice: for the sentient's own experience below and, without
    // level difference or party share, for the covenant's influence.
    switch (kind) {
        case kKindSecret:
            amount *= gGameData->secretDiscoveryXpMult;
            break;
        case kKindLevelDiscovered:
            amount *= gGameData->levelDiscoveryXpMult;
            break;
        case kKindLockPicked:
            amount *= gGameData->pickLockXpMult;
            break;
        case kKindTrapDisarmed:
            amount *= gGameData->disarmedTrapXpMult;
            break;
        case kKindLevelCleared:
            amount *= gGameData->levelClearedXpMult;
            break;
        default:
            break;
    }
    const float d = gGameData->levelDifferenceMult(sourceLevel, stats_.get(CS::Level), true);
    // One unit of amount is worth 100 points: 0.5 at a level factor of 1 gives 50.
    int32_t x = floorToInt32(double(amount) * double(d) * 100.0);
    // Rounding up keeps a small share from vanishing: 5 points at a factor of 0.75 become 4.
    x = ceilToInt32(double(x) * double(getRewardShareFactor()));
    if (gGame) x = floorToInt32(gGame->spawner().applyWorldModifiers(float(x), kExperienceModifier));

    // Points that pay off debt count half, rounded up, and the rest count in full.
    const int32_t debt = stats_.get(CS::XpDebt);
    int64_t gain = x;
    if (debt > 0) {
        if (x < debt) {
            // With 41 points against a debt of 100, 21 are gained and the debt falls to 59.
            gain = (int64_t(x) + 1) / 2;
            stats_.set(CS::XpDebt, debt - x);
        } else {
            // With 100 points against a debt of 41, 59 are free and the 41 count as 21, so 100 +
            // 21 - 41 = 80 are gained.
            gain = int64_t(x) + (int64_t(debt) + 1) / 2 - debt;
            stats_.set(CS::XpDebt, 0);
        }
    }
    int64_t p = int64_t(stats_.get(CS::Xp)) + gain;
    int32_t needed = stats_.get(CS::XpNeeded);
    if (needed < 1) {
        // Without a requirement the level-up loop would never end.
        if (!warnedNoXpNeeded_) {
            printWarning("Experience needed for a level is below 1; levels are not gained\n");
            warnedNoXpNeeded_ = true;
        }
    } else if (stats_.get(CS::Level) >= kLevelCap) {
        // At the cap the total stops one point short of the requirement, so it can't complete
        // another level.
        if (p >= needed) p = needed - 1;
    } else {
        // Level-ups stop at the cap; what is left there falls by whole
        // requirements at once, so a table that never rises costs no more.
        while (p >= needed && stats_.get(CS::Level) < kLevelCap) {
            p -= needed;
            // levelUp recalculates the stats, which sets XpNeeded for the new level; that is why
            // the requirement is read again afterwards.
            levelUp();
            needed = stats_.get(CS::XpNeeded);
            if (needed < 1) break;
        }
        if (needed >= 1 && p >= needed) p %= needed;
    }
    // Written once after the loop, so code run from levelUp still sees the old total.
    stats_.set(CS::Xp, saturateToInt32(double(p)));

    // The covenant is told x, the points before debt halves them; the text to the client below
    // shows the same number.
    if (Covenant* covenant = getCovenant()) {
        covenant->gainInfluence(sourceLevel, kind, amount);
        covenant->onMemberGainedExperience(this, x);
    }
    if (x >= 1) {
        char line[96];
        std::snprintf(line, sizeof line, "dmg %d %s+%s$$xp$$", entityNumber(), rewardColor().c_str(),
                      formatGroupedNumber(x).c_str());
        sendTextToClient(line);
    }
    return x;
}

// Raises one level and refills a living sentient, but leaves the experience total to the caller.
// Returns false at the cap.
bool Sentient::levelUp() {
    if (stats_.get(CS::Level) > kLevelCap - 1) return false;
    stats_.set(CS::Level, std::min(stats_.get(CS::Level) + 1, kLevelCap));
    if (characterClass_ && gGameData) {
        // The order must match the consecutive stats from BaseStrength on, because the loop pairs
        // them by index.
        const int32_t gains[5] = {characterClass_->strengthPerLevel, characterClass_->dexterityPerLevel,
                                  characterClass_->vitalityPerLevel, characterClass_->intelligencePerLevel,
                                  characterClass_->spiritPerLevel};
        for (int32_t i = 0; i < 5; ++i) {
            const int32_t stat = CS::BaseStrength + i;
            const int32_t cap = gGameData->getMaxBaseAttribute(stat);
            int32_t value = saturateToInt32(double(int64_t(stats_.get(stat)) + gains[i]));
            // A cap the data does not set (0) holds nothing back.
            if (cap > 0 && value > cap) value = cap;
            stats_.set(stat, value);
        }
    }
    // Must follow the new level and attributes, which it reads, and precede the refill, which
    // needs the new maximum health.
    recalculateStats(false);
    if (!isDead()) {
        setHealth(maxHealth());
        if (characterClass_ && characterClass_->maxPowerOnLevelUp) stats_.set(CS::Power, stats_.get(CS::MaxPower));
    }
    if (getCovenant() && gGameData && !gGameData->modelNameLevelUp.empty())
        spawnTemporaryEffect(gGameData->modelNameLevelUp, "tag_helmet", this, 2.0f);
    return true;
}

// Returns the debt really added. With 1000 needed, a rate of 0.25 and a debt of 900, the debt
// stops at 1000 and the result is 100.
int32_t addDeathExperienceDebt(Sentient* sentient) {
    if (!sentient) return 0;
    const float f = gGame ? gGame->rules().xpDebtPerDeath : 0.0f;
    const int32_t needed = sentient->stats().get(CharacterStat::XpNeeded);
    const int32_t debt = sentient->stats().get(CharacterStat::XpDebt);
    const int64_t grown = std::min<int64_t>(int64_t(debt) + ceilToInt32(double(f) * double(needed)), needed);
    // A debt already at or above the limit is left as it is, not lowered to it.
    if (grown <= debt) return 0;
    sentient->stats().set(CharacterStat::XpDebt, int32_t(grown));
    return int32_t(grown - debt);
}

void reduceExperienceDebt(Sentient* sentient, int32_t amount) {
    if (!sentient) return;
    // The 64-bit difference can't overflow; paying 80 off a debt of 50 leaves 0.
    const int64_t left = int64_t(sentient->stats().get(CharacterStat::XpDebt)) - amount;
    sentient->stats().set(CharacterStat::XpDebt, saturateToInt32(double(std::max<int64_t>(left, 0))));
}

// ---- Reputation ----

int32_t changeReputation(Sentient* sentient, int32_t amount, int32_t sourceLevel) {
    if (!sentient || amount == 0) return 0;
    if (amount > 0) return sentient->addReputation(amount, sourceLevel);
    // The result is negative for a loss. INT32_MIN has no positive counterpart in 32 bits, so it
    // is replaced before negating.
    return -sentient->removeReputation(amount == INT32_MIN ? INT32_MAX : -amount, sourceLevel);
}

int32_t Sentient::addReputation(int32_t amount, int32_t sourceLevel) {
    if (!gGameData) return 0;
    const int32_t x =
        floorToInt32(double(gGameData->levelDifferenceMult(sourceLevel, stats_.get(CS::Level), true)) * amount);
    int64_t points = int64_t(stats_.get(CS::ReputationPoints)) + x;
    const int32_t maxLevel = gGameData->maxReputationLevel;
    int32_t needed = stats_.get(CS::ReputationPointsNeeded);
    // recalculateStats refreshes the requirement for the new level, so it is read again each
    // round. A requirement below 1 ends the loop.
    while (points >= needed && needed >= 1 && stats_.get(CS::ReputationLevel) < maxLevel) {
        points -= needed;
        stats_.set(CS::ReputationLevel, std::min(stats_.get(CS::ReputationLevel) + 1, maxLevel));
        recalculateStats(false);
        onReputationLevelUp();
        needed = stats_.get(CS::ReputationPointsNeeded);
    }
    // At the top level points stay one below the requirement; if that is 0 this gives -1, which
    // the next line lifts to 0.
    if (points >= needed && stats_.get(CS::ReputationLevel) >= maxLevel) points = int64_t(needed) - 1;
    stats_.set(CS::ReputationPoints, saturateToInt32(double(std::max<int64_t>(points, 0))));
    return x;
}

int32_t Sentient::removeReputation(int32_t amount, int32_t sourceLevel) {
    if (!gGameData) return 0;
    // The levels are passed in the opposite order from addReputation, with the sentient's own
    // level first.
    const int32_t x =
        floorToInt32(double(gGameData->levelDifferenceMult(stats_.get(CS::Level), sourceLevel, true)) * amount);
    int64_t points = int64_t(stats_.get(CS::ReputationPoints)) - x;
    // Each lost level pays in its own requirement: from -40 points, dropping to a level that needs
    // 100 leaves 60. At level 0, or where levels can't be lost, points stop at 0.
    while (points < 0) {
        if (gGameData->canLoseReputationLevel && stats_.get(CS::ReputationLevel) > 0) {
            stats_.set(CS::ReputationLevel, stats_.get(CS::ReputationLevel) - 1);
            recalculateStats(false);
            const int32_t needed = stats_.get(CS::ReputationPointsNeeded);
            if (needed < 1) {
                points = 0;
                break;
            }
            points += needed;
        } else {
            points = 0;
        }
    }
    stats_.set(CS::ReputationPoints, saturateToInt32(double(points)));
    return x;
}

// ---- Party, gold and death ----

void updatePartyShares(Sentient* member) {
    // Shares are set from the leader; a call for a follower does nothing.
    if (!member || member->leader()) return;
    const float n = float(member->followers().size() + 1);
    // Half the reward is split and half of what a member loses by that is given back: 1 alone,
    // 0.75 for two, 0.625 for four, approaching 0.5.
    const float share = 1.0f / n + (1.0f - 1.0f / n) * 0.5f;
    member->setPartyShare(share);
    for (Sentient* follower : member->followers()) follower->setPartyShare(share);
}

bool Sentient::stealGold(Sentient* victim, int32_t amount) {
    if (!victim) return false;
    // Limits the theft to what the victim holds; an empty purse or an amount below 1 fails before
    // money moves.
    const int32_t c = std::min(amount, victim->stats_.get(CS::Money));
    if (c < 1) return false;
    victim->addMoney(-c);
    addMoney(c);
    char line[256];
    std::snprintf(line, sizeof line, "msg %d \"%s\" %d", 2,
                  makeLocToken("GoldStolen", "%s", formatMoney(c, false).c_str()).c_str(), 0);
    // The text goes to the victim, while the sound is played at the thief's position.
    victim->sendTextToClient(line);
    if (gServerSystem)
        gServerSystem->broadcastSound("Sounds/Items/money.wav", entityNumber(), position(), 100.0f, 1.0f, false);
    return true;
}

void Sentient::die(Entity* killer) {
    // The covenant hears of the death first, before the attack, timers and solidity are ended.
    if (Covenant* covenant = getCovenant()) covenant->onMemberDeath(this);
    stopAttack();
    cancelTimer();
    cancelTimedActions();
    setSolid(false);
    if (Event* event = newEventOf(whenKilledEventType)) {
        event->writeEntity(killer);
        broadcastEvent(event, true);
    }
    // Opponents get an event that carries the dead sentient, whereas the one above carries the
    // killer.
    if (!combatOpponents_.empty() && gGame) {
        if (Event* event = newEventOf(enemyKilledEventType)) {
            event->writeEntity(this);
            gGame->sendEventToList(event, combatOpponentListeners());
        }
    }
}
