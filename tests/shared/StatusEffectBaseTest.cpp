/*
 * Checks how a status effect takes its values from a database entry and how the loaded effect then
 * behaves: matching, healing, scaling, worth and the targets it can affect. Most tests get their
 * effects from make, which loads through setEntry; makeKeyByKey then runs loadKeyByKey as well, as
 * the yardstick for the faster load. Both helpers look entries up in the fixture database, so env
 * has to be alive first. The fields are public, and several tests overwrite them after loading to
 * set up a case without an entry of its own.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Print.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "shared/SkillTestSupport.h"
#include "shared/StatusEffectBase.h"

namespace {
class StatusEffects : public ::testing::Test {
protected:
    // The effects are locals of the test bodies, so they are gone before env takes the database
    // entries away.
    SystemsEnvironment env{skillFixtureSetup()};

    // A new effect of the entry at a stack count, as the server makes it.
    std::unique_ptr<StatusEffectBase> make(const std::string& entry, int32_t count = 1) {
        auto effect = std::make_unique<StatusEffectBase>();
        // The count goes in together with the entry, because the stacked values are worked out
        // while loading; a count changed later leaves them as they were.
        effect->setEntry(fixtureEntry(entry), count, nullptr);
        return effect;
    }
    // The same, loaded key by key.
    std::unique_ptr<StatusEffectBase> makeKeyByKey(const std::string& entry, int32_t count) {
        auto effect = std::make_unique<StatusEffectBase>();
        effect->count = count;
        DatabaseEntry* found = fixtureEntry(entry);
        effect->setEntry(found, count, nullptr);
        // Runs last, so that the values read key by key replace those setEntry has just filled in.
        effect->loadKeyByKey(found);
        return effect;
    }
};

// Every loaded field of two effects, for the template and key-by-key loads.
void expectSameFields(const StatusEffectFields& a, const StatusEffectFields& b) {
// Prints the field's source text, so that a failure names the field. An indexed field prints as
// written, such as damageMults[t], without the value of the index.
#define SAME(field) EXPECT_EQ(a.field, b.field) << #field
    SAME(name);
    SAME(description);
    // Floats are compared exactly here, not nearly: the two loads are meant to arrive at the same
    // value, not just a close one.
    SAME(tickTime);
    SAME(randomizeTickTime);
    SAME(totalTime);
    SAME(healthChange);
    SAME(healthChangeInflation);
    SAME(healthChangePercent);
    SAME(damageType);
    SAME(damageOthersRange);
    SAME(powerChange);
    SAME(powerChangePercent);
    SAME(isPowerRegen);
    SAME(staminaChange);
    SAME(basicRegen);
    SAME(isPublic);
    SAME(forever);
    SAME(statChanges.values);
    SAME(statMults.values);
    for (int32_t d = 0; d < DynamicStat::Count; ++d) {
        SAME(dynamicStatChanges[d]);
        SAME(dynamicStatMults[d]);
        SAME(defendingDynamicStatChanges[d]);
        SAME(defendingDynamicStatMults[d]);
    }
    SAME(effectType);
    SAME(combinedStatusEffect);
    SAME(groupName);
    SAME(statusType);
    SAME(removeOnEvent);
    SAME(damageOnHit);
    SAME(damageOnHitPercent);
    SAME(damageOnHitRange);
    // Entry fields compare by address, so both loads must have found the same entry in the
    // database.
    SAME(perLevel);
    SAME(entityStates);
    SAME(powerLeechPerHit);
    SAME(strength);
    SAME(strengthLeft);
    SAME(absorbDamage);
    SAME(absorbDamageAwayFromPlayer);
    for (int32_t t = 0; t < DamageType::Count; ++t) {
        SAME(extraMinDamagePercent[t]);
        SAME(extraMaxDamagePercent[t]);
        SAME(damageMults[t]);
    }
    SAME(lifeSteal);
    SAME(auraDistance);
    SAME(auraStatusEffect);
    SAME(effectModelNames);
    SAME(effectTagNames);
    SAME(skillChance);
    SAME(strengthTime);
    SAME(successEndEffect);
    SAME(maxCount);
    SAME(showSurfaces);
    SAME(drunk);
#undef SAME
}
}  // namespace

// HealthChange -10 with a PerLevel of -4: a stack of n reads -10 - 4 (n - 1);
// without a PerLevel entry the count changes nothing. "StatMult" keeps
// truncated thousandths.
TEST_F(StatusEffects, StackedReadsFoldTheCountIn) {
    struct Case {
        const char* entry;
        int32_t count;
        float healthChange;
    };
    // A count of 0 is not taken as one step below a single copy, which would give -10 + 4 = -6; it
    // reads -10, as a count of 1 does.
    for (const Case& c : {Case{"Poison", 1, -10.0f}, Case{"Poison", 3, -18.0f}, Case{"Poison", 0, -10.0f},
                          Case{"PoisonAlone", 1, -10.0f}, Case{"PoisonAlone", 3, -10.0f}}) {
        SCOPED_TRACE(std::string(c.entry) + " x" + std::to_string(c.count));
        EXPECT_FLOAT_EQ(make(c.entry, c.count)->healthChange, c.healthChange);
        // The stacking must not depend on the way of loading, so both are held to the same number.
        EXPECT_FLOAT_EQ(makeKeyByKey(c.entry, c.count)->healthChange, c.healthChange);
    }
    auto mults = make("Mults");
    // 250 is a multiplier of 0.25 in thousandths. The fraction of a thousandth is cut off, so
    // anything from 0.001 to just under 0.002 is kept as 1.
    EXPECT_EQ(mults->statMults.get(CharacterStat::Strength), 250);
    EXPECT_EQ(mults->statMults.get(CharacterStat::Dexterity), 1);
    // Getters read stacked too; getBool reads the own entry.
    auto poison = make("Poison", 3);
    // Asking by key folds the count in just as loading does: -10 - 4 x 2 = -18.
    EXPECT_EQ(poison->getInt("HealthChange"), -18);
    EXPECT_EQ(poison->perLevel, fixtureEntry("PoisonPerLevel"));
    EXPECT_TRUE(poison->getBool("HealthChange"));
    EXPECT_EQ(poison->damageType, DamageType::Poison);
}

// Each field from its key: names and texts, stacked values with the /100
// fields, entry fields (also those the per-level entry sets otherwise),
// repeated keys, entries by name, and keys inherited from the base entry.
TEST_F(StatusEffects, EveryFieldIsReadFromItsKey) {
    // With 3 copies a stacked field holds its own value plus twice the per-level one, so the
    // numbers below are sums wherever the per-level entry has the key.
    auto e = make("EveryKey", 3);
    EXPECT_EQ(e->name, "Every Key");
    EXPECT_EQ(e->description, "Inherited description");
    EXPECT_FLOAT_EQ(e->tickTime, 2.5f);
    EXPECT_FLOAT_EQ(e->randomizeTickTime, 0.25f);
    EXPECT_FLOAT_EQ(e->totalTime, 40.0f);
    EXPECT_FLOAT_EQ(e->healthChange, -10.0f);
    EXPECT_FLOAT_EQ(e->healthChangeInflation, 0.1f);
    EXPECT_FLOAT_EQ(e->healthChangePercent, 0.3f);
    EXPECT_EQ(e->damageType, DamageType::Lightning);
    EXPECT_FLOAT_EQ(e->damageOthersRange, 64.0f);
    EXPECT_FLOAT_EQ(e->powerChange, 3.0f);
    EXPECT_FLOAT_EQ(e->powerChangePercent, 0.14f);
    EXPECT_TRUE(e->isPowerRegen && e->basicRegen && e->isPublic && e->forever);
    EXPECT_FLOAT_EQ(e->staminaChange, 4.0f);
    // One copy gives 7 Strength, as SetEntryReloadsOnlyOnANewEntry checks, and two further copies
    // add 2 each: 7 + 2 x 2 = 11.
    EXPECT_EQ(e->statChanges.get(CharacterStat::Strength), 11);
    EXPECT_EQ(e->statChanges.get(CharacterStat::MagicChance), 3);
    EXPECT_EQ(e->statChanges.get(CharacterStat::Stats), 9);
    EXPECT_EQ(e->statMults.get(CharacterStat::MaxHealth), 700);
    EXPECT_FLOAT_EQ(e->dynamicStatChanges[DynamicStat::CriticalHit], 1.5f);
    EXPECT_FLOAT_EQ(e->dynamicStatMults[DynamicStat::AggressionMult], 3.5f);
    EXPECT_FLOAT_EQ(e->defendingDynamicStatChanges[DynamicStat::Attack], 3.5f);
    EXPECT_FLOAT_EQ(e->defendingDynamicStatMults[DynamicStat::PowerRegen], 4.5f);
    EXPECT_EQ(e->effectType, StatusEffectType::OnePerInflicter);
    EXPECT_EQ(e->combinedStatusEffect, "Poison");
    EXPECT_EQ(e->groupName, "Everything");
    EXPECT_EQ(e->statusType, StatusType::Distracted);
    EXPECT_EQ(e->removeOnEvent, SimpleEvent::AttackSuccessful);
    EXPECT_TRUE(e->mustFocus && e->mustPartiallyFocus && e->mustRemainUnknown && e->mustHaveNoEnemy &&
                e->mustHaveLeader && e->mustHavePower && e->printFailure);
    EXPECT_EQ(e->damageOnHit, 18);
    EXPECT_FLOAT_EQ(e->damageOnHitPercent, 15.0f);
    EXPECT_FLOAT_EQ(e->damageOnHitRange, 40.0f);
    EXPECT_TRUE(e->cantAttack && e->cantSee && e->cantUseSkills && e->cantUseSpells && e->cantMove && e->cantFightNpcs);
    // Several states end up in one mask, with the state's number as the position of its bit.
    EXPECT_EQ(e->entityStates, (1u << EntityState::Hit) | (1u << EntityState::HasEnemies));
    EXPECT_TRUE(e->damageBreaks && e->skillUseBreaks && e->attackedBreaks);
    EXPECT_EQ(e->powerLeechPerHit, 2);
    EXPECT_FLOAT_EQ(e->powerBurnPerHitPercent, 5.0f);
    EXPECT_FLOAT_EQ(e->staminaBurnPerHitPercent, 6.0f);
    EXPECT_EQ(e->strength, 70);
    // Loading starts the remaining strength at the full strength; scaleByStrength later works with
    // the ratio of the two.
    EXPECT_EQ(e->strengthLeft, 70);
    EXPECT_EQ(e->absorbDamage, 140);
    EXPECT_TRUE(e->absorbAllDamage && e->absorbTrapDamageOnly && e->removeOnDeath);
    EXPECT_FLOAT_EQ(e->absorbDamageAwayFromPlayer, 0.5f);
    EXPECT_FLOAT_EQ(e->absorbDamagePercent, 25.0f);
    EXPECT_EQ(e->extraMinDamagePercent[DamageType::Fire], 13);
    EXPECT_EQ(e->extraMaxDamagePercent[DamageType::Magic], 13);
    EXPECT_EQ(e->extraMinDamagePercentElemental, 17);
    EXPECT_EQ(e->extraMaxDamagePercentElemental, 19);
    EXPECT_FLOAT_EQ(e->lifeSteal, 0.12f);
    EXPECT_FLOAT_EQ(e->damageMults[DamageType::Cold], 1.75f);
    EXPECT_TRUE(e->aura && e->auraOffensive && e->auraFriends && e->auraPets && e->auraSentientsOnly);
    EXPECT_FLOAT_EQ(e->auraDistance, 250.0f);
    EXPECT_EQ(e->auraStatusEffect, fixtureEntry("Stun"));
    EXPECT_FLOAT_EQ(e->auraProjectileSpeedMult, 0.75f);
    // A repeated key gathers into a list in order. The model and tag lists must be equally long,
    // or loading empties both.
    EXPECT_EQ(e->effectModelNames, (std::vector<std::string>{"Models/glow.mdl", "Models/spark.mdl"}));
    EXPECT_EQ(e->effectTagNames, (std::vector<std::string>{"tag_head", "tag_chest"}));
    EXPECT_EQ(e->onHitEffectModelName, "Models/hit.mdl");
    EXPECT_EQ(e->whenHitEffectModelName, "Models/struck.mdl");
    EXPECT_FLOAT_EQ(e->effectTime, 1.75f);
    EXPECT_FLOAT_EQ(e->alpha, 0.6f);
    EXPECT_TRUE(e->itemSetEffect && e->onlyWhenRaiding && e->onlyWhenBeingRaided && e->informOthers);
    // The names are joined in a fixed order, so two skills read from each other's keys would fail
    // the check too.
    EXPECT_EQ(e->onHitSkill + e->whenHitSkill + e->whenMissedSkill + e->whenKilledSkill, "BoltParryRiposteCurse");
    EXPECT_FLOAT_EQ(e->skillChance, 0.3f);
    EXPECT_FLOAT_EQ(e->strengthTime, 12.0f);
    EXPECT_FLOAT_EQ(e->strengthEffectEasy, 1.1f);
    EXPECT_FLOAT_EQ(e->strengthEffectHard, 0.8f);
    EXPECT_TRUE(e->checkSuccess && e->canAddToDead && e->save && e->hide && e->canEat);
    EXPECT_EQ(e->successEndEffect, fixtureEntry("Root"));
    EXPECT_FLOAT_EQ(e->itemDamageChance, 0.05f);
    EXPECT_EQ(e->factionChange + "|" + e->modelChange + "|" + e->startSound + "|" + e->endSound,
              "Undead|Models/ghost.mdl|Sounds/start.wav|Sounds/end.wav");
    // The $$ marks are still part of the names after loading.
    EXPECT_EQ(e->entityName + e->entityNamePrefix + e->entityNameSuffix, "$$Ghost$$$$Pale$$$$OfDoom$$");
    EXPECT_EQ(e->maxCount, 4);
    EXPECT_EQ(e->showSurfaces, (std::vector<int32_t>{2, 5}));
    EXPECT_TRUE(e->allowsPlayerToAttack && e->disallowsPlayerToAttack && e->groundMovementOnly && e->animateOnly &&
                e->pet && e->hideFromMiniMap && e->drunk);
    EXPECT_EQ(e->count, 3);
    // A newly loaded effect has not ended and counts as listed.
    EXPECT_FALSE(e->ended);
    EXPECT_TRUE(e->listed);
}

// The aura's keys count only on an aura, the success effect only with
// CheckSuccess; an absent "Public" reads false after loading.
TEST_F(StatusEffects, ConditionalKeysAndDefaults) {
    StatusEffectBase fresh;
    EXPECT_TRUE(fresh.isPublic);
    // The list holds the addresses of the effect's own two timers, duration first, so ticking the
    // list moves those members. The addresses hold only while the effect stays where it is.
    EXPECT_EQ(fresh.timers, (std::vector<CountdownTimer*>{&fresh.durationTimer, &fresh.tickTimer}));
    auto plain = make("NotAnAura");
    // The skipped keys leave the fields at their defaults, so a reader finds 0 or null here even
    // without testing the aura flag.
    EXPECT_FLOAT_EQ(plain->auraDistance, 0.0f);
    EXPECT_EQ(plain->auraStatusEffect, nullptr);
    EXPECT_EQ(plain->successEndEffect, nullptr);
    EXPECT_FALSE(plain->isPublic);
    EXPECT_EQ(plain->damageType, DamageType::Physical);
}

// The template made once per entry gives what the load key by key gives, at
// every count, and a later effect of the same entry too.
TEST_F(StatusEffects, TemplateLoadEqualsKeyByKeyLoad) {
    for (const char* entry : {"EveryKey", "Poison", "Mults", "Huge", "NotAnAura", "Mismatched"}) {
        // The counts run from below one copy, where count - 1 turns negative, through the plain
        // single value to real stacks.
        for (int32_t count : {-1, 0, 1, 2, 3, 7}) {
            SCOPED_TRACE(std::string(entry) + " x" + std::to_string(count));
            // A template made at one count has to serve the others, so a stacked value left in it
            // from an earlier pass would show up here as a difference.
            auto fast = make(entry, count);
            auto plain = makeKeyByKey(entry, count);
            expectSameFields(*fast, *plain);
        }
    }
}

// setEntry loads only a new entry: a new count alone keeps the values; the
// arrays of a reloaded effect hold the new entry's values only.
TEST_F(StatusEffects, SetEntryReloadsOnlyOnANewEntry) {
    auto effect = make("Poison", 1);
    // The entry is the same, so only the count moves to 3; healthChange stays at -10, where a
    // fresh load at 3 copies would give -18.
    effect->setEntry(fixtureEntry("Poison"), 3, nullptr);
    EXPECT_EQ(effect->count, 3);
    EXPECT_FLOAT_EQ(effect->healthChange, -10.0f);
    // Another entry makes setEntry load again, and Worth's 3 takes the place of Poison's -10.
    effect->setEntry(fixtureEntry("Worth"), 3, nullptr);
    EXPECT_FLOAT_EQ(effect->healthChange, 3.0f);
    EXPECT_EQ(effect->statChanges.get(CharacterStat::Armor), 100);
    effect->setEntry(fixtureEntry("EveryKey"), 1, nullptr);
    // Armor held 100 from Worth. EveryKey gives none, so the 0 shows that the arrays are cleared
    // before the new values go in.
    EXPECT_EQ(effect->statChanges.get(CharacterStat::Armor), 0);
    EXPECT_EQ(effect->statChanges.get(CharacterStat::Strength), 7);
    // A null entry is allowed and resets the effect: the name, the stat values and the per-level
    // entry all go back to empty.
    effect->setEntry(nullptr, 1, nullptr);
    EXPECT_EQ(effect->name, "");
    EXPECT_EQ(effect->statChanges.get(CharacterStat::Strength), 0);
    EXPECT_EQ(effect->perLevel, nullptr);
}

// A huge count from a message saturates the stacked integers.
TEST_F(StatusEffects, StackedIntegersSaturate) {
    // This count asks for 2147483646 further steps, far more than 32 bits can hold. The result
    // stops at the limit on the side of its sign instead of wrapping round to the other.
    auto huge = make("Huge", INT32_MAX);
    EXPECT_EQ(huge->damageOnHit, INT32_MAX);
    EXPECT_EQ(huge->absorbDamage, INT32_MIN);
    EXPECT_EQ(makeKeyByKey("Huge", INT32_MAX)->damageOnHit, INT32_MAX);
    // A single further step still fits above INT32_MIN, so the sum must be exact. A float could
    // not carry it: at this size its neighbouring values lie 128 apart, and the final 5 would be
    // lost.
    EXPECT_EQ(make("Huge", 2)->absorbDamage, -2000000005);
}

TEST_F(StatusEffects, TimeLeftIsTheRunningDurationTimer) {
    auto effect = make("Poison");
    // Before the duration timer is started there is no time left to report, whatever the entry
    // says.
    EXPECT_FLOAT_EQ(effect->getTimeLeft(), 0.0f);
    // Equal bounds leave only one possible length, 10, so the tick of 4 below must leave 6.
    effect->durationTimer.min = effect->durationTimer.max = 10.0f;
    effect->durationTimer.start();
    // Both timers are in the list, but a timer that was not started does not move.
    CountdownTimer::tickAll(effect->timers, 4.0f);
    EXPECT_FLOAT_EQ(effect->getTimeLeft(), 6.0f);
    EXPECT_FLOAT_EQ(effect->tickTimer.remaining, 0.0f);  // never started
}

TEST_F(StatusEffects, Matching) {
    auto loneA = make("LoneA"), loneB = make("LoneB"), exactA = make("ExactA"), exactB = make("ExactB");
    auto grouped = make("GroupedA"), lower = make("GroupedLower"), exactA2 = make("ExactA");
    auto normal = make("Poison"), normal2 = make("Mults");
    struct Case {
        const StatusEffectBase* a;
        const StatusEffectBase* b;
        bool matches;
        const char* what;
    };
    // The types must agree. OnlyOne and Normal then compare group names, and two effects without a
    // group count as equal; OnlyOneExact compares the entry, so exactA matches exactA2, a separate
    // object of the same entry, but not exactB.
    for (const Case& c : {
             Case{loneA.get(), loneB.get(), true, "OnlyOne, both without a group"},
             Case{loneA.get(), grouped.get(), false, "OnlyOne, another group"},
             Case{grouped.get(), lower.get(), false, "group names differ in case"},
             Case{exactA.get(), exactB.get(), false, "OnlyOneExact, other entries"},
             Case{exactA.get(), exactA2.get(), true, "OnlyOneExact, the same entry"},
             Case{normal.get(), normal2.get(), true, "Normal, no groups"},
             Case{loneA.get(), normal.get(), false, "types differ"},
             Case{loneA.get(), nullptr, false, "no other effect"},
         }) {
        EXPECT_EQ(c.a->matches(c.b), c.matches) << c.what;
    }
    // These two matched in the table above. One ended side is enough to stop that in either
    // direction, and an ended effect does not match even itself.
    loneB->ended = true;
    EXPECT_FALSE(loneA->matches(loneB.get()));
    EXPECT_FALSE(loneB->matches(loneA.get()));
    EXPECT_FALSE(loneB->matches(loneB.get()));
}

// Healing a pool of -12 at 3 copies: 5 leaves -7 at 2 copies; 20 heals it
// away and ends it with no copies left (never a negative count).
TEST_F(StatusEffects, AbsorbHealing) {
    struct Case {
        float amount;
        // The health change after healing; it goes above zero when the healing exceeds the pool.
        float left;
        int32_t count;
        bool ended;
    };
    // After 5, the remaining 7 of 12 are worth 1.75 of the 3 copies, and the count comes out at 2.
    // After 20, the 8 left over stays in healthChange while the effect ends. Reaching exactly 0
    // ends it as well.
    for (const Case& c : {Case{5.0f, -7.0f, 2, false}, Case{20.0f, 8.0f, 0, true}, Case{12.0f, 0.0f, 0, true}}) {
        SCOPED_TRACE(c.amount);
        auto pool = make("Poison");
        // Set by hand after loading, so the size of the pool does not depend on how the entry
        // stacks.
        pool->healthChange = -12.0f;
        pool->count = 3;
        pool->absorbHealing(c.amount);
        EXPECT_FLOAT_EQ(pool->healthChange, c.left);
        EXPECT_EQ(pool->count, c.count);
        EXPECT_EQ(pool->ended, c.ended);
    }
    // Only a damage pool absorbs; by type only the effect's own type.
    auto healing = make("Worth");
    // Worth raises health by 3, so there is no damage to work off, and the healing leaves it as it
    // was.
    healing->absorbHealing(5.0f);
    EXPECT_FLOAT_EQ(healing->healthChange, 3.0f);
    auto poison = make("Poison", 1);
    poison->absorbHealingOfType(DamageType::Fire, 4.0f);
    EXPECT_FLOAT_EQ(poison->healthChange, -10.0f);
    // Now the type fits: -10 + 4 = -6. Only 0.6 of the copy's damage is left, yet the copy stays
    // until the pool is used up.
    poison->absorbHealingOfType(DamageType::Poison, 4.0f);
    EXPECT_FLOAT_EQ(poison->healthChange, -6.0f);
    EXPECT_EQ(poison->count, 1);
}

TEST_F(StatusEffects, ScaleByStrength) {
    auto effect = make("Poison");
    effect->strength = 40;
    effect->strengthLeft = 40;
    EXPECT_FLOAT_EQ(effect->scaleByStrength(8.0f), 8.0f);
    // The amount shrinks with the share of strength left: 8 x 10 / 40 = 2.
    effect->strengthLeft = 10;
    EXPECT_FLOAT_EQ(effect->scaleByStrength(8.0f), 2.0f);
    // A full strength of 0 cannot be a divisor, so the result is 0, although strengthLeft is still
    // 10.
    effect->strength = 0;
    EXPECT_FLOAT_EQ(effect->scaleByStrength(8.0f), 0.0f);
}

TEST_F(StatusEffects, TimeMultiplierForLevel) {
    auto effect = make("Poison");
    effect->strengthEffectEasy = 1.1f;
    effect->strengthEffectHard = 0.8f;
    struct Case {
        float reference;
        int32_t level;
        float multiplier;
    };
    // Levels below the reference add up and do not compound: three of them give 1 + 3 x 0.1 = 1.3,
    // where 1.1 cubed would be 1.331. A reference may lie between levels, and half a level below
    // it adds 0.05.
    for (const Case& c : {Case{10.0f, 10, 1.0f}, Case{10.0f, 7, 1.3f}, Case{10.0f, 12, 0.704f}, Case{10.5f, 11, 1.05f},
                          Case{10.5f, 10, 1.05f}}) {
        // Compared with a tolerance, as the multiplier comes out of float arithmetic on values
        // such as 1.1 and 0.8 that have no exact binary form.
        EXPECT_NEAR(effect->timeMultiplierForLevel(c.reference, c.level), c.multiplier, 1e-5f)
            << c.reference << " " << c.level;
    }
}

// 60 ticks of +3 health and +2 power, two minutes of three attribute, three
// resistance and four magic-chance points; armour is worth nothing.
TEST_F(StatusEffects, ComputeValue) {
    // The two tick terms come to 360 each. The stat terms are points x weight x 2 minutes, with
    // weights of 5, 7 and 11: 30 + 42 + 88 = 160, so the whole is worth 880.
    EXPECT_FLOAT_EQ(make("Worth")->computeValue(), 2 * 3 * 60 + 60 * 3 * 2 + 3 * 5 * 2 + 3 * 7 * 2 + 4 * 11 * 2);
    auto untimed = make("Worth");
    // Without a tick time there are no ticks to count, so both tick terms drop out. The stat terms
    // depend on the total time alone and keep their 160.
    untimed->tickTime = 0.0f;
    EXPECT_FLOAT_EQ(untimed->computeValue(), 3 * 5 * 2 + 3 * 7 * 2 + 4 * 11 * 2);
}

TEST_F(StatusEffects, AffectsTests) {
    auto crit = make("Crit");
    EXPECT_TRUE(crit->affectsCriticals());
    EXPECT_FALSE(crit->affectsCrushingBlows());
    EXPECT_FALSE(crit->affectsDeepWounds());
    auto plain = make("Poison");
    // A multiplier by itself is enough, and the magic kind of crushing blow counts like the plain
    // test expects. Neither of these two values may make the effect count as one on criticals.
    plain->dynamicStatMults[DynamicStat::MagicCrushingBlow] = 0.1f;
    plain->dynamicStatMults[DynamicStat::DeepWounds] = 0.1f;
    EXPECT_FALSE(plain->affectsCriticals());
    EXPECT_TRUE(plain->affectsCrushingBlows());
    EXPECT_TRUE(plain->affectsDeepWounds());
}

// A stun needs a target that can be stunned; the ground-only and the
// living-only effects their kinds of target.
TEST_F(StatusEffects, CanAffect) {
    TestHero target;
    auto stun = make("Stun"), root = make("Root"), grounded = make("Grounded"), living = make("Living");
    // No target is an answer of false, not an error.
    EXPECT_FALSE(stun->canAffect(nullptr));
    EXPECT_TRUE(stun->canAffect(&target));
    target.stunnable = false;
    EXPECT_FALSE(stun->canAffect(&target));
    // Root passes on the very target that the stun has just refused, so being proof against stuns
    // matters to the stun only.
    EXPECT_TRUE(root->canAffect(&target));
    EXPECT_TRUE(grounded->canAffect(&target));
    target.flies = true;
    EXPECT_FALSE(grounded->canAffect(&target));
    // Flying is switched off again so that being unable to move is the only reason left for the
    // next refusal.
    target.flies = false;
    target.moves = false;
    EXPECT_FALSE(grounded->canAffect(&target));
    // The target still cannot move here, which a living-only effect does not mind; only the
    // inanimate flag set next rules it out.
    EXPECT_TRUE(living->canAffect(&target));
    target.inanimate = true;
    EXPECT_FALSE(living->canAffect(&target));
}

// Two model names for one tag: both lists are emptied, with a message
// naming the entry.
TEST_F(StatusEffects, ModelAndTagCountsMustMatch) {
    std::vector<std::string> printed;
    const PrintSink previous = printSink();
    static std::vector<std::string>* sink;
    // The lambda captures nothing and reaches the vector through this static pointer, which is
    // aimed at the current run's vector before the sink is installed.
    sink = &printed;
    setPrintSink([](int kind, const std::string& text) {
        // Messages of other kinds are dropped, so they cannot upset the exact comparison at the
        // end.
        if (kind == MessageNormal) sink->push_back(text);
    });
    // The message comes while the entry loads, so the sink must be in place before this line. The
    // previous one goes back right after it, since a sink left installed would write to a vector
    // that is gone once the test returns.
    auto effect = make("Mismatched");
    setPrintSink(previous);
    EXPECT_TRUE(effect->effectModelNames.empty());
    EXPECT_TRUE(effect->effectTagNames.empty());
    // Comparing the whole list also requires that the message is printed just once.
    EXPECT_EQ(printed, (std::vector<std::string>{"Effect name count doesn't match tag count in Mismatched\n"}));
}
