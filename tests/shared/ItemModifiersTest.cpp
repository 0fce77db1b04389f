/*
 * Pins down which magic modifiers an item accepts and what the accepted ones do to its names,
 * rarity, requirements and fighting values. Work runs in two steps: addMagicModifier records an
 * entry with a strength and already settles names, counts and rarity, then applyModifiers turns
 * the recorded list into numbers. The strength places a value inside a 20 % spread, so the
 * expected figures can be worked out by hand; only the test of the random draw leaves them to
 * chance. Two tests change global state, the chest's armour share and the kept templates, and put
 * it back before they end.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/RandomSystem.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "shared/ItemTestSupport.h"
#include "shared/ModifierTemplate.h"

namespace {
// Each test gets its own systems environment through env, set up before the test body runs. The
// items are locals of the body, so they are gone before env is torn down.
class ItemModifiers : public ::testing::Test {
protected:
    SystemsEnvironment env{itemFixtureSetup()};

    // Stops after setEntry: this helper applies nothing, so a test sees what the entry alone
    // brings. Mirebane, for one, already has its level requirement of 15 at this point.
    std::unique_ptr<TestItem> load(const std::string& name) {
        auto item = std::make_unique<TestItem>();
        item->setEntry(itemEntry(name));
        return item;
    }
    // Records the modifiers at a strength and applies them.
    std::unique_ptr<TestItem> applied(const std::string& name, const std::vector<std::string>& modifiers,
                                      float strength, bool ignoreRequirements = false) {
        // For a positive value, strength 0 gives the low end of the spread, 0.5 the plain value
        // and just under 1 the high end. Tests that check the spread itself therefore avoid 0.5,
        // and tests of plain sums use it.
        auto item = load(name);
        // EXPECT rather than ASSERT: gtest's fatal checks need a function that returns void. A
        // refused modifier is reported by name and the rest are still recorded.
        for (const std::string& modifier : modifiers)
            EXPECT_TRUE(item->addMagicModifier(ignoreRequirements, itemEntry(modifier), strength)) << modifier;
        // Has to come after the loop, as it works from the list of recorded modifiers. finishSetup
        // is not called here, so these tests look at the fields as applyModifiers leaves them.
        item->applyModifiers();
        return item;
    }
};
}  // namespace

// Covers the two spread helpers the modifier values go through, and the reading of a base plus a
// gain per level. All of them are called with fixed strengths, so no environment is needed.
TEST(ItemSpreads, TwentyPercentSpreadsOfIntegersAndFloats) {
    struct IntCase {
        int32_t value;
        float strength;
        int32_t low, high;
    };
    // Small integers move by a whole point although 20 % of them is less: 2 reaches 1 and 3, where
    // 20 % would be 0.4. The exception is a step that would land on 0, so 1 at strength 0 stays 1.
    for (const IntCase& c :
         {IntCase{1, 0.0f, 1, 1}, IntCase{10, 0.99f, 12, 12}, IntCase{10, 0.0f, 8, 8}, IntCase{-5, 0.5f, -5, -5},
          IntCase{2, 0.0f, 1, 1}, IntCase{2, 0.99f, 3, 3}, IntCase{-1, 0.0f, -2, -1}, IntCase{100, 0.5f, 100, 100}}) {
        const int32_t got = randomizeInt20Percent(c.value, c.strength);
        EXPECT_GE(got, c.low) << c.value << " at " << c.strength;
        EXPECT_LE(got, c.high) << c.value << " at " << c.strength;
    }
    // Never 0 for a value that was not, always within 20 %.
    for (int32_t v : {-5, -1, 1, 3}) {
        // Walks the strength in steps of 0.01 because 0 could turn up anywhere along the spread,
        // not just at its ends. For -5 the 20 % is one point, hence the bounds -6 and -4.
        for (float s = 0.0f; s < 1.0f; s += 0.01f) {
            const int32_t got = randomizeInt20Percent(v, s);
            EXPECT_NE(got, 0) << v << " at " << s;
            if (v == -5) {
                EXPECT_GE(got, -6);
                EXPECT_LE(got, -4);
            }
        }
    }
    EXPECT_FLOAT_EQ(randomizeFloat20Percent(10.0f, 0.0f), 8.0f);
    EXPECT_FLOAT_EQ(randomizeFloat20Percent(10.0f, 0.5f), 10.0f);
    EXPECT_FLOAT_EQ(randomizeFloat20Percent(10.0f, 1.0f), 12.0f);
    // A negative value does not mirror a positive one: the high end of -10 is -12, and half of
    // that is -6, where the plain interpolation used for 10 would have given -10.
    EXPECT_FLOAT_EQ(randomizeFloat20Percent(-10.0f, 0.5f), -6.0f);  // low below 0: s x high
    // Without an entry the two defaults passed in are used, base 1.0 and 0.5 per level: 1.0 + 3 x
    // 0.5 = 2.5.
    EXPECT_FLOAT_EQ(readBasePerLevel(nullptr, "CovMultTaxes", 3, 1.0f, 0.5f), 2.5f);
}

// The draw is uneven on purpose of the rule under test: weak modifiers come up about twice as
// often as strong ones. Every strength must also stay within [0, 1), the range the spreads expect.
TEST(ItemSpreads, TwoThirdsOfTheStrengthsLieBelowAHalf) {
    // A plain TEST without the fixture, so it brings up its own environment, limited to the random
    // system.
    SystemsEnvironment env{rowsOnly({"random"})};
    int below = 0;
    const int n = 6000;
    for (int i = 0; i < n; ++i) {
        const float s = randomModifierStrength();
        ASSERT_GE(s, 0.0f);
        ASSERT_LT(s, 1.0f);
        if (s < 0.5f) ++below;
    }
    // With 6000 draws the share's standard deviation is about sqrt(0.66 x 0.34 / 6000) = 0.006, so
    // the margin of 0.03 is roughly five of them: wide enough for chance, yet far too narrow for
    // an even split of 0.5.
    EXPECT_NEAR(double(below) / n, 0.66, 0.03);
}

// Which modifiers an item takes, requirements checked or not.
TEST_F(ItemModifiers, WhoTakesWhat) {
    auto sword = load("SwordBriar");
    auto plain = load("Plain");
    struct Case {
        TestItem* item;
        const char* modifier;
        // Passed on as ignoreRequirements. It lifts the family, potion and "ModifiersAllowed"
        // checks, as the paired rows with the same modifier show.
        bool ignore;
        bool takes;
    };
    for (const Case& c :
         {Case{sword.get(), "ModifierKeen1", false, true},
          Case{sword.get(), "ModifierPadded1", false, false},  // armour family
          Case{sword.get(), "ModifierPadded1", true, true},
          Case{sword.get(), "ModifierSturdy", false, true},   // it wears
          Case{sword.get(), "ModifierPotent", false, false},  // potions only
          Case{sword.get(), "ModifierPotent", true, true},
          Case{plain.get(), "ModifierKeen1", false, false},  // no "ModifiersAllowed"
          Case{plain.get(), "ModifierKeen1", true, true}, Case{plain.get(), "ModifierSturdy", true, true}}) {
        SCOPED_TRACE(std::string(c.modifier) + (c.ignore ? " ignoring" : ""));
        EXPECT_EQ(c.item->canTakeModifier(itemEntry(c.modifier), c.ignore), c.takes);
    }
    // Ignoring the requirements does not extend to a null modifier, which is refused all the same.
    EXPECT_FALSE(sword->canTakeModifier(nullptr, true));
    EXPECT_TRUE(sword->hasMagicRequirement(MagicRequirement::None));
    EXPECT_TRUE(sword->hasMagicRequirement(MagicRequirement::Durability));
    EXPECT_FALSE(plain->hasMagicRequirement(MagicRequirement::Durability));
    // Changing the type on the item itself is enough: the potion requirement is judged from the
    // item's current fields, not from the entry it was built from. The same modifier was refused
    // in the table above.
    sword->itemType = ItemType::Potion;
    EXPECT_TRUE(sword->canTakeModifier(itemEntry("ModifierPotent"), false));
}

// A second skill on a hit is refused whatever it offers, also from the
// item's own key; enemies and friends may not overlap.
TEST_F(ItemModifiers, SkillsOnHitAndEnemyFriendOverlapsAreRefused) {
    auto sword = load("SwordBriar");
    EXPECT_TRUE(sword->addMagicModifier(false, itemEntry("ModifierBleeding"), 0.5f));
    // Requirements are ignored here and it is still refused, so this rule stands apart from the
    // family checks and cannot be switched off by the flag.
    EXPECT_FALSE(sword->addMagicModifier(true, itemEntry("ModifierStinging"), 0.5f));
    EXPECT_EQ(sword->modifiers.size(), 1u);
    auto everything = load("Everything");  // "OnHitSkill SkillHit" of its own
    // Nothing has been recorded on this item by the test; the skill its entry brings is enough to
    // block Bleeding.
    EXPECT_FALSE(everything->canTakeModifier(itemEntry("ModifierBleeding"), true));
    EXPECT_TRUE(everything->modifierKeyPresent(everything->onHitSkill, itemEntry("ModifierBleeding"), "OnHitSkill"));
    EXPECT_FALSE(sword->modifierKeyPresent("", itemEntry("ModifierKeen1"), "OnHitSkill"));
    // The sword never went through applyModifiers, so the clash is found in the recorded list.
    // Code that looked only at applied fields would miss it.
    EXPECT_TRUE(sword->modifierKeyPresent("", itemEntry("ModifierStinging"), "OnHitSkill"));

    auto friendly = load("SwordBriar");
    EXPECT_TRUE(friendly->addMagicModifier(true, itemEntry("ModifierHuskfriend"), 0.5f));
    EXPECT_FALSE(friendly->addMagicModifier(false, itemEntry("ModifierHuskbane"), 0.5f));
    // Another enemy than the husks the item befriends, so there is no overlap. This shows that the
    // refusal above is about the shared archetype, not about mixing friends and enemies as such.
    EXPECT_TRUE(friendly->addMagicModifier(true, itemEntry("ModifierMirelingbane"), 0.5f));
    // A refused modifier leaves no trace.
    EXPECT_EQ(friendly->modifiers.size(), 2u);
    // Counts are checked beside the list because they are kept separately: a refusal that came
    // after counting would leave 3 here with only two modifiers recorded.
    EXPECT_EQ(friendly->prefixCount + friendly->suffixCount, 2);
}

// Names, counts and rarity are looked at right after each addMagicModifier, with no applyModifiers
// in between, so recording alone must keep them current.
TEST_F(ItemModifiers, NamesCountsAndRarityFollowTheRecordedModifiers) {
    auto sword = load("SwordBriar");
    ASSERT_TRUE(sword->addMagicModifier(false, itemEntry("ModifierKeen1"), 0.5f));
    EXPECT_EQ(sword->prefixName, "$$ModifierKeen$$");
    EXPECT_EQ(sword->rarity, ItemRarity::Common);
    ASSERT_TRUE(sword->addMagicModifier(false, itemEntry("ModifierHeron1"), 0.5f));
    EXPECT_EQ(sword->suffixName, "$$ModifierHeron$$");
    EXPECT_EQ(sword->rarity, ItemRarity::Uncommon);
    ASSERT_TRUE(sword->addMagicModifier(false, itemEntry("ModifierSmouldering1"), 0.5f));
    // Smouldering is a second prefix next to Keen, with Heron as the one suffix, which makes three
    // modifiers in all.
    EXPECT_EQ(sword->prefixCount, 2);
    EXPECT_EQ(sword->suffixCount, 1);
    EXPECT_EQ(sword->prefixName, "");
    EXPECT_EQ(sword->suffixName, "");
    for (const char* more : {"ModifierLeeches1", "ModifierBleeding"})
        ASSERT_TRUE(sword->addMagicModifier(false, itemEntry(more), 0.5f));
    EXPECT_EQ(sword->rarity, ItemRarity::VeryRare);  // five: stays

    struct Case {
        const char* entry;
        int32_t count;
        int32_t rarity;
    };
    // Rarity does not follow the count for every item: the tome and the loaf stay Normal and
    // Mirebane stays Unique, while the sword with two modifiers becomes Uncommon.
    for (const Case& c : {Case{"TomeOfEmbers", 2, ItemRarity::Normal}, Case{"LoafBarley", 1, ItemRarity::Normal},
                          Case{"Mirebane", 1, ItemRarity::Unique}, Case{"SwordBriar", 2, ItemRarity::Uncommon}}) {
        SCOPED_TRACE(c.entry);
        auto item = load(c.entry);
        const char* const names[] = {"ModifierEgo", "ModifierCrystal"};
        for (int32_t i = 0; i < c.count; ++i) ASSERT_TRUE(item->addMagicModifier(true, itemEntry(names[i]), 0.5f));
        EXPECT_EQ(item->rarity, c.rarity);
    }

    // Special items need the modifier's level: its MinLevel, or its level
    // times the entry's factor.
    TestItem set;
    // No entry is set on this item, so the rarity and the factor that an entry would supply are
    // written into the fields by hand.
    set.rarity = ItemRarity::Set;
    set.modifierLevelRequirement = 0.5f;
    ASSERT_TRUE(set.addMagicModifier(true, itemEntry("ModifierObsidian"), 0.5f));
    EXPECT_EQ(set.levelRequirement, 7);
    ASSERT_TRUE(set.addMagicModifier(true, itemEntry("ModifierWarded1"), 0.5f));
    EXPECT_EQ(set.levelRequirement, 9);
    auto mirebane = load("Mirebane");
    EXPECT_EQ(mirebane->levelRequirement, 15);  // Keen2's MinLevel
    // A lookup also succeeds for entries that stand for more than the exact modifier carried:
    // ModifierKeen and ModifierBase both give 18. An entry not found on the item, like a null one,
    // gives -1, which no caller may take for a level.
    EXPECT_EQ(mirebane->findModifierLevel(itemEntry("ModifierKeen")), 18);
    EXPECT_EQ(mirebane->findModifierLevel(itemEntry("ModifierBase")), 18);
    EXPECT_EQ(mirebane->findModifierLevel(itemEntry("ModifierSmouldering1")), -1);
    EXPECT_EQ(mirebane->findModifierLevel(nullptr), -1);
}

// Stat changes at the strength's spread; armour points for a chest, scaled
// to the piece's share.
TEST_F(ItemModifiers, StatChangesAndArmourShares) {
    // Strength 2 + 0.3 x 3 = 2.9, floored to 2: from 1 to 3 by strength.
    EXPECT_EQ(applied("HelmIron", {"ModifierOx1"}, 0.0f)->statChanges.get(CharacterStat::Strength), 1);
    // The floored 2 becomes 3 near the top strength, by the same whole-point step that the integer
    // spread test checks for the value 2.
    EXPECT_EQ(applied("HelmIron", {"ModifierOx1"}, 0.99f)->statChanges.get(CharacterStat::Strength), 3);
    // One modifier can change several stats. Each has its own sum and all share the one strength;
    // at 0.5 the health gain comes out unspread.
    EXPECT_EQ(applied("HelmIron", {"ModifierOx1"}, 0.5f)->statChanges.get(CharacterStat::MaxHealth), 8);
    // Armour 4 + 3 = 7 at strength 0.5 stays 7 on a chest, is ceil(0.15 x 7 /
    // 0.3) = 4 on a head, and unscaled where a type has no share.
    struct Case {
        const char* entry;
        int32_t armor;
    };
    // The points are meant for a chest, so a chest keeps all 7. The head's sum is 0.15 x 7 / 0.3 =
    // 3.5, rounded up to 4.
    for (const Case& c : {Case{"CuirassPlate", 7}, Case{"HelmIron", 4}, Case{"GuardAuto", 7}}) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(applied(c.entry, {"ModifierPadded1"}, 0.5f, true)->statChanges.get(CharacterStat::Armor), c.armor);
    }
    // A chest without a share leaves the points as they are.
    const float chest = gGameData->balanceArmorPiecePercent[ItemType::Chest];
    // The chest's share is the divisor in the scaling, so 0 must switch the scaling off instead of
    // being divided by. It sits in the global game data, which is why the old value is kept and
    // restored below.
    gGameData->balanceArmorPiecePercent[ItemType::Chest] = 0.0f;
    EXPECT_EQ(applied("HelmIron", {"ModifierPadded1"}, 0.5f)->statChanges.get(CharacterStat::Armor), 7);
    gGameData->balanceArmorPiecePercent[ItemType::Chest] = chest;
}

TEST_F(ItemModifiers, CovenantFactorsFireDamageAndFractions) {
    // 0.8 unspread; 1.0 untouched; a gain of 0.15 spread from 0.12 to 0.18.
    auto meek = applied("SwordBriar", {"ModifierMeek"}, 0.9f);
    EXPECT_FLOAT_EQ(meek->covenantMults[CovenantMultiplier::Influence], 0.8f);
    EXPECT_EQ(meek->covenantMults[CovenantMultiplier::Honor], 1.0f);
    EXPECT_FLOAT_EQ(applied("SwordBriar", {"ModifierTithes"}, 0.0f, true)->covenantMults[CovenantMultiplier::Taxes],
                    1.12f);
    EXPECT_FLOAT_EQ(applied("SwordBriar", {"ModifierTithes"}, 0.5f, true)->covenantMults[CovenantMultiplier::Taxes],
                    1.15f);
    // Fire 6 + 2 x 2 = 10 per second, spread 8 to 12, on an attack of 1.5 s.
    struct Case {
        float strength;
        int32_t fire;
    };
    // The spread is applied before the attack time, and the product is cut: at 0.999 it is 11.996
    // x 1.5 = 17.99, which gives 17, not 18.
    for (const Case& c : {Case{0.0f, 12}, Case{0.5f, 15}, Case{0.999f, 17}}) {
        auto item = applied("Everything", {"ModifierEmbers"}, c.strength);
        EXPECT_EQ(item->minDamage[DamageType::Fire], c.fire) << c.strength;
        // The fire damage goes into the minimum alone, and the maximum stays 0.
        EXPECT_EQ(item->maxDamage[DamageType::Fire], 0);
    }
    // Keen: 0.1 + 0.01 x 3 = 0.13 more damage at strength 0.5, plus the
    // Common rarity's 0.05; worth 20 + 4 x 3 more.
    auto keen = applied("SwordBriar", {"ModifierKeen1"}, 0.5f);
    EXPECT_FLOAT_EQ(keen->damageMult, 0.13f + 0.05f);
    EXPECT_FLOAT_EQ(keen->baseValue, 40.0f + 32.0f);
    auto heron = applied("SwordBriar", {"ModifierHeron1"}, 0.0f);
    // Strength 0 takes the low end of the spread, 0.036 x 0.8 = 0.0288.
    EXPECT_NEAR(heron->weaponSpeed, 0.036f * 0.8f, 1e-6f);
    EXPECT_EQ(heron->statChanges.get(CharacterStat::Dexterity), 1);  // 2.9 -> 2, spread to 1 at 0
    EXPECT_FLOAT_EQ(applied("SwordBriar", {"ModifierLeeches1"}, 0.5f)->lifeStealPerHit, 2.0f);
    EXPECT_FLOAT_EQ(applied("SwordBriar", {"ModifierSturdy"}, 0.5f)->durabilityMult, 0.2f);
}

TEST_F(ItemModifiers, EnemiesSkillsMarksAndRequirements) {
    auto bane = applied("SwordBriar", {"ModifierHuskbane"}, 0.5f);
    ASSERT_EQ(bane->enemyTypes.size(), 1u);
    // Compared by pointer: applying resolves the name to the archetype object held by the game
    // data, so the item refers to that object and not to a copy.
    EXPECT_EQ(bane->enemyTypes[0], gGameData->findMonsterArchetype("ArchetypeHusk"));
    EXPECT_FLOAT_EQ(bane->enemyDamageMult, 0.3f);
    auto friendly = applied("SwordBriar", {"ModifierHuskfriend"}, 0.5f);
    ASSERT_EQ(friendly->friendTypes.size(), 1u);
    EXPECT_FLOAT_EQ(friendly->friendDamageMult, -0.5f);

    // Chance 0.1 spread at 0.5; level 1 + 0.2 x 8 = 2.6 -> 2, spread to 2.
    auto bleeding = applied("SwordBriar", {"ModifierBleeding"}, 0.5f);
    EXPECT_EQ(bleeding->onHitSkill, "SkillGash");
    EXPECT_FLOAT_EQ(bleeding->onHitSkillChance, 0.1f);
    EXPECT_EQ(bleeding->onHitSkillLevel, 2);

    // The marks on a weapon, an armour piece and a shield, with the rarity's
    // bonus (Common: 0.05).
    struct Case {
        const char* entry;
        const char* modifier;
        float damage, armor, defense;
    };
    // With the Common 0.05 taken off, the sword gets 0.25 from Ego, 0.3 from Crystal and 0.5 from
    // Obsidian. The helm's sums are the same but land in armorMult. In each row exactly one of the
    // three factors may change.
    for (const Case& c :
         {Case{"SwordBriar", "ModifierEgo", 0.3f, 0.0f, 0.0f}, Case{"SwordBriar", "ModifierCrystal", 0.35f, 0.0f, 0.0f},
          Case{"SwordBriar", "ModifierObsidian", 0.55f, 0.0f, 0.0f}, Case{"HelmIron", "ModifierEgo", 0.0f, 0.3f, 0.0f},
          Case{"HelmIron", "ModifierObsidian", 0.0f, 0.55f, 0.0f},
          Case{"ShieldWicker", "ModifierEgo", 0.0f, 0.0f, 0.25f}}) {
        SCOPED_TRACE(std::string(c.entry) + " " + c.modifier);
        auto item = applied(c.entry, {c.modifier}, 0.5f);
        EXPECT_FLOAT_EQ(item->damageMult, c.damage);
        EXPECT_FLOAT_EQ(item->armorMult, c.armor);
        EXPECT_FLOAT_EQ(item->defenseMult, c.defense);
    }

    // Cursed: requirements x 1.3 (strength 8 + 1.5 x 3 = 12 -> 15). A
    // modifier without "RequirementsMult" leaves them as they are.
    auto cursed = applied("SwordBriar", {"ModifierIntelligenceCursed1"}, 0.5f);
    EXPECT_TRUE(cursed->cursed);
    EXPECT_FLOAT_EQ(cursed->requirementsMult, 1.3f);
    // 12 x 1.3 = 15.6 is cut to 15; rounding would give 16.
    EXPECT_EQ(cursed->attributeRequirements[0], 15);
    EXPECT_EQ(cursed->levelRequirement, 1);
    auto bare = applied("SwordBriar", {"ModifierBare"}, 0.5f);
    // The absent key has to count as a factor of 1. Read as 0 it would wipe out the strength
    // requirement of 12.
    EXPECT_EQ(bare->requirementsMult, 1.0f);
    EXPECT_EQ(bare->attributeRequirements[0], 12);
    EXPECT_EQ(bare->levelRequirement, 1);
    EXPECT_EQ(bare->statChanges.get(CharacterStat::Attack), 3);
}

// The kept templates and reading each modifier anew give the same item.
TEST_F(ItemModifiers, TemplatesAndKeyByKeyReadingAgree) {
    const std::vector<std::string> mods = {"ModifierKeen1", "ModifierSmouldering1", "ModifierHeron1",
                                           "ModifierBleeding", "ModifierHuskbane"};
    // 0.37 is off the middle, so the spreads really change the values and a difference in how the
    // two ways apply them can show.
    auto kept = applied("SwordBriar", mods, 0.37f);
    ModifierTemplates* templates = gModifierTemplates;
    // With the global null, applied() has to read each modifier from its entry. The pointer is put
    // back right after the second build, before any check.
    gModifierTemplates = nullptr;
    auto plain = applied("SwordBriar", mods, 0.37f);
    gModifierTemplates = templates;
    EXPECT_EQ(kept->statChanges.values, plain->statChanges.values);
    for (int32_t t = 0; t < DamageType::Count; ++t) {
        EXPECT_EQ(kept->minDamage[t], plain->minDamage[t]);
        EXPECT_EQ(kept->maxDamage[t], plain->maxDamage[t]);
    }
    // Exact comparison, also for floats: both ways must do the same arithmetic, not just come
    // close.
    EXPECT_EQ(kept->damageMult, plain->damageMult);
    EXPECT_EQ(kept->weaponSpeed, plain->weaponSpeed);
    EXPECT_EQ(kept->onHitSkillChance, plain->onHitSkillChance);
    EXPECT_EQ(kept->onHitSkillLevel, plain->onHitSkillLevel);
    EXPECT_EQ(kept->enemyTypes, plain->enemyTypes);
    EXPECT_EQ(kept->baseValue, plain->baseValue);
    EXPECT_EQ(kept->rarity, plain->rarity);
}
