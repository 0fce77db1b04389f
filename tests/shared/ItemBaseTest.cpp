#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "shared/ItemTestSupport.h"
#include "shared/StatusEffectBase.h"

namespace {
class ItemLoading : public ::testing::Test {
protected:
    SystemsEnvironment env{itemFixtureSetup()};

    std::unique_ptr<TestItem> load(const std::string& name) {
        auto item = std::make_unique<TestItem>();
        item->setEntry(itemEntry(name));
        return item;
    }
};
}  // namespace

TEST_F(ItemLoading, AFreshItemHasNoEntryNoPlaceAndTheResetValues) {
    TestItem item;
    EXPECT_EQ(item.getEntry(), nullptr);
    EXPECT_EQ(item.group, InventoryGroupIndex::Count);
    EXPECT_EQ(item.slot, -1);
    EXPECT_EQ(item.statChanges.count, 135);
    for (float mult : item.covenantMults) EXPECT_EQ(mult, 1.0f);
    EXPECT_EQ(item.levelRequirement, 1);
    EXPECT_EQ(item.speed, 5.0f);
    EXPECT_EQ(item.stackCount, 1);
    EXPECT_EQ(item.maxStack, 1);
    EXPECT_TRUE(item.modifiersAllowed);
    EXPECT_TRUE(item.canSpawnOnVendor);
    EXPECT_EQ(item.requirementsMult, 1.0f);
    EXPECT_EQ(item.worth, -1);
    EXPECT_EQ(item.linkedMonsterBonus, -1);
    EXPECT_EQ(item.itemType, ItemType::Other);
    EXPECT_EQ(item.useEffect, nullptr);
    EXPECT_TRUE(item.isServerSide());
    // Loading nothing reads nothing.
    item.loadFromDatabase(nullptr);
    EXPECT_EQ(item.speed, 5.0f);
}

// Every key of the eighteen steps lands in its field.
TEST_F(ItemLoading, EveryKeyOfTheEntryLandsInItsField) {
    PrintedTroubles troubles;
    auto item = load("Everything");
    const TestItem& i = *item;
    EXPECT_EQ(i.name, "$$ItemEverything$$");
    EXPECT_EQ(i.description, "$$ItemEverythingDesc$$");
    EXPECT_EQ(i.qualityName, "Fine");
    EXPECT_EQ(i.baseName, i.name);
    EXPECT_EQ(i.textureName, "Textures/Items/everything.tga");
    EXPECT_FLOAT_EQ(i.color.red, 0.5f);
    EXPECT_FLOAT_EQ(i.color.green, 0.25f);
    EXPECT_FLOAT_EQ(i.color.blue, 1.0f);
    EXPECT_EQ(i.dropSoundName, "Items/drop.wav");
    EXPECT_EQ(i.itemType, ItemType::HandPrimary);
    EXPECT_EQ(i.basicType, ItemRequirement::WeaponMace);
    EXPECT_EQ(i.itemLevel, 6);
    EXPECT_FALSE(i.canBeUsedFlag);
    EXPECT_TRUE(i.usedAutomatically);
    EXPECT_FLOAT_EQ(i.healthGainPercent, 0.25f);
    EXPECT_FLOAT_EQ(i.powerGainPercent, 0.5f);
    EXPECT_EQ(i.minPowerGain, 3);
    EXPECT_EQ(i.maxPowerGain, 6);
    const int32_t attributes[5] = {0, 5, 0, 0, 6};  // 6 x 0.5 + 2, 6 x 1
    for (int32_t a = 0; a < 5; ++a) EXPECT_EQ(i.attributeRequirements[a], attributes[a]) << a;
    EXPECT_EQ(i.levelRequirement, 4);  // 6 - 2 from ItemCommonBase
    EXPECT_FLOAT_EQ(i.modifierLevelRequirement, 0.75f);
    EXPECT_TRUE(i.modifiersAllowed);
    EXPECT_EQ(i.size, 3);
    EXPECT_TRUE(i.teleportHome);
    EXPECT_TRUE(i.alwaysMagic);
    // The entry's own families, then the parent's; an unknown name gives None.
    EXPECT_EQ(i.magicRequirements,
              (std::vector<int32_t>{MagicRequirement::Durability, MagicRequirement::None, MagicRequirement::Weapon}));
    EXPECT_EQ(i.maxStack, 4);
    EXPECT_EQ(i.itemTimerKind, ItemTimer::Drink);
    EXPECT_FLOAT_EQ(i.itemTimerTime, 7.5f);
    EXPECT_EQ(i.attackSounds[AttackSoundType::DeadlyHit], "Combat/deadly.wav");
    EXPECT_EQ(i.attackSounds[AttackSoundType::NormalMiss], "Combat/miss.wav");
    EXPECT_EQ(i.attackSounds[AttackSoundType::Block], "");
    EXPECT_EQ(i.textFile, "Text/everything.txt");
    EXPECT_TRUE(i.noDrop);
    EXPECT_TRUE(i.noStash);
    EXPECT_TRUE(i.canForceUse);
    EXPECT_FLOAT_EQ(i.valueMult, 1.5f);
    EXPECT_EQ(i.forcedItemSlot, 3);
    EXPECT_TRUE(i.alwaysIdentified);
    EXPECT_FALSE(i.canSpawnOnVendor);
    EXPECT_EQ(i.useEffectName, "Models/Effects/spark.mdl");
    EXPECT_FLOAT_EQ(i.useEffectTime, 1.25f);
    EXPECT_EQ(i.useSoundName, "Items/use.wav");
    EXPECT_EQ(i.disappearSoundName, "Items/gone.wav");
    EXPECT_TRUE(i.useOnPickup);
    EXPECT_TRUE(i.useStatChanges);
    EXPECT_EQ(i.onUseSkill, "SkillUse");
    EXPECT_EQ(i.onHitSkill, "SkillHit");
    EXPECT_EQ(i.whenHitSkill, "SkillStruck");
    EXPECT_EQ(i.nextItemInCycle, itemEntry("Bag1"));
    EXPECT_EQ(i.keyNames, (std::vector<std::string>{"KeyBasic", "KeyTower"}));
    EXPECT_TRUE(i.gem);
    EXPECT_FLOAT_EQ(i.spawnChance, 0.5f);
    EXPECT_TRUE(i.randomDirection);
    EXPECT_TRUE(i.disappear);
    EXPECT_TRUE(i.fadeOnPickup);
    EXPECT_FLOAT_EQ(i.timeOnGround, 42.0f);
    EXPECT_EQ(i.pickupText, "$$Picked$$");
    EXPECT_TRUE(i.onlySpawnFromKills);
    EXPECT_TRUE(i.perLevelCost);
    EXPECT_FLOAT_EQ(i.randomHalfSpread, 0.1f);
    EXPECT_EQ(i.questName, "QuestTest");
    EXPECT_TRUE(i.startQuestOnDrop);
    EXPECT_TRUE(i.canBeThrown);
    EXPECT_TRUE(i.canBeFilled);
    EXPECT_TRUE(i.buyWithCrystals);
    EXPECT_FLOAT_EQ(i.speed, 1.5f);
    // Durability 30 + 2 x 6 and the wear chances as fractions.
    EXPECT_EQ(i.maxDurability, 42);
    EXPECT_FLOAT_EQ(i.damageChanceOnHit, 0.02f);
    EXPECT_FLOAT_EQ(i.damageChanceOnHardMiss, 0.06f);
    EXPECT_EQ(i.damageChanceWhenHit, 0.0f);
    EXPECT_TRUE(troubles.contains("Unknown MagicRequirement name Bogus"));
    EXPECT_EQ(troubles.lines().size(), 1u);
}

// An entry is read once and kept, yet each load is as a reading anew: an
// unknown name is reported every time, and a value set later, on the entry
// or on a base, reaches the next item.
TEST_F(ItemLoading, EachLoadReportsAndSeesWhatReadingAnewWould) {
    PrintedTroubles troubles;
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(load("Everything")->maxStack, 4);
    EXPECT_EQ(troubles.countWith("Unknown MagicRequirement name Bogus"), 2);
    EXPECT_EQ(load("SwordBriar")->maxStack, 0);
    itemEntry("WeaponCommonBase")->setValue("MaxStack", "5");
    itemEntry("SwordBriar")->setValue("ItemTimer", "Sometimes");
    auto sword = load("SwordBriar");
    EXPECT_EQ(sword->maxStack, 5);
    EXPECT_EQ(sword->itemTimerKind, ItemTimer::None);
    EXPECT_EQ(troubles.countWith("Unknown ItemTimer name Sometimes"), 1);
}

// The rarity marks, each over the one before, a set over all; the base
// entry one, two or three steps up, and its name.
TEST_F(ItemLoading, RarityMarksAndTheEntryEachRarityDerivesFrom) {
    struct Case {
        const char* entry;
        int32_t rarity;
        const char* baseEntry;
    };
    for (const Case& c :
         {Case{"SwordBriar", ItemRarity::Normal, "SwordBriar"}, Case{"Mirebane", ItemRarity::Unique, "SwordBriar"},
          Case{"Lanternheart", ItemRarity::Artifact, "SwordBriar"},
          Case{"LanternheartFull", ItemRarity::Legendary, "SwordBriar"},
          Case{"UniqueAndSet", ItemRarity::Set, "SwordBriar"},
          Case{"UniqueAndLegendary", ItemRarity::Legendary, "ItemCommonBase"},
          Case{"WardenHelm", ItemRarity::Set, "HelmIron"}}) {
        SCOPED_TRACE(c.entry);
        auto item = load(c.entry);
        EXPECT_EQ(item->rarity, c.rarity);
        EXPECT_EQ(item->getBaseEntry(), itemEntry(c.baseEntry));
        EXPECT_EQ(item->baseName, item->getBaseEntry()->getString("Name"));
    }
    EXPECT_EQ(ItemBase::baseEntryOfRarity(nullptr, ItemRarity::Legendary), nullptr);
    EXPECT_EQ(ItemBase::baseEntryOfRarity(itemEntry("BaseItem"), ItemRarity::Legendary), nullptr);
    EXPECT_TRUE(ItemBase::isSpecialRarity(ItemRarity::Set));
    EXPECT_FALSE(ItemBase::isSpecialRarity(ItemRarity::VeryRare));
}

// A set piece: the set's bonuses and counts, the entry's own modifier, and
// the level the modifier asks of special items.
TEST_F(ItemLoading, ASetPieceHoldsTheSetsBonusesAndItsOwnModifier) {
    auto item = load("WardenHelm");
    EXPECT_EQ(item->itemSetEntry, itemEntry("SetWardensVigil"));
    EXPECT_EQ(item->partialBonusCount, 2);
    EXPECT_EQ(item->partialBonusCount2, 0);
    EXPECT_EQ(item->setItemCount, 3);
    ASSERT_NE(item->partialBonusEffect, nullptr);
    EXPECT_EQ(item->partialBonusEffect->getEntry(), itemEntry("StatusEffectWardenVigil"));
    EXPECT_EQ(item->partialBonusEffect2, nullptr);
    ASSERT_NE(item->fullBonusEffect, nullptr);
    EXPECT_EQ(item->fullBonusEffect->statChanges.get(CharacterStat::Armor), 25);
    ASSERT_EQ(item->modifiers.size(), 1u);
    EXPECT_EQ(item->modifiers[0].entry, itemEntry("ModifierWarded1"));
    EXPECT_EQ(item->modifiers[0].strength, 0.5f);
    EXPECT_EQ(item->entryModifierCount, 1);
    EXPECT_EQ(item->prefixName, "$$ModifierWarded$$");
    // The modifier's MinLevel 9 over the entry's 6; floor(4 x 0.5) is lower.
    EXPECT_EQ(item->levelRequirement, 9);
    item->deleteStatusEffects();
    EXPECT_EQ(item->fullBonusEffect, nullptr);
}

// The use effect at the item's level with its per-level entry, and health
// gains from the level pairs.
TEST_F(ItemLoading, UseEffectsAndGainsFollowTheItemLevel) {
    auto tonic = load("Tonic");
    ASSERT_NE(tonic->useEffect, nullptr);
    EXPECT_EQ(tonic->useEffect->count, 4);
    EXPECT_EQ(tonic->useEffect->statChanges.get(CharacterStat::Strength), 5);  // 2 + 3 x 1
    ASSERT_NE(tonic->useEffectPerLevel, nullptr);
    EXPECT_EQ(tonic->useEffectPerLevel->getEntry(), itemEntry("StatusEffectTonicPerLevel"));
    auto potion = load("PotionHealth1");
    ASSERT_NE(potion->useEffect, nullptr);
    EXPECT_EQ(potion->useEffect->count, 1);
    EXPECT_EQ(potion->useEffectPerLevel, nullptr);
    EXPECT_EQ(potion->minHealthGain, 24);
    EXPECT_EQ(potion->maxHealthGain, 36);
    EXPECT_TRUE(potion->canBeUsed());
    EXPECT_EQ(potion->itemTimerKind, ItemTimer::HealthPotion);
}

// The edge cases of the loading steps and the type values.
TEST_F(ItemLoading, LevelRequirementsSpeedAndTypeValuesAtTheEdges) {
    EXPECT_EQ(load("LowLevel")->levelRequirement, 0);
    // No "Speed": the 5 seconds of reset are gone, and with them all damage.
    auto plain = load("Plain");
    EXPECT_EQ(plain->speed, 0.0f);
    EXPECT_EQ(plain->minDamage[DamageType::Physical], 0);
    EXPECT_EQ(plain->maxDamage[DamageType::Physical], 0);
    EXPECT_EQ(plain->levelRequirement, 0);  // no "MinLevel"
    // Level 0: exactly the bases.
    auto zero = load("LevelZero");
    EXPECT_EQ(zero->baseArmor, 3);
    EXPECT_EQ(zero->baseDefense, 2);
    EXPECT_EQ(zero->minDamage[DamageType::Physical], 4);
    EXPECT_EQ(zero->maxDamage[DamageType::Physical], 6);
    EXPECT_EQ(zero->attributeRequirements[0], 5);
    EXPECT_EQ(zero->minHealthGain, 7);
    EXPECT_EQ(zero->maxDurability, 30);
    // Plate at level 8 for a chest: ceil((4 x 8 + 20) x 0.3) = 16.
    EXPECT_EQ(load("CuirassPlate")->baseArmor, 16);
    // A guard has no share of a suit: no armour.
    EXPECT_EQ(load("GuardAuto")->baseArmor, 0);
    // The sword's damage per second times its attack time: 3 x 1.2, 7 x 1.2.
    auto sword = load("SwordBriar");
    EXPECT_EQ(sword->minDamage[DamageType::Physical], 3);
    EXPECT_EQ(sword->maxDamage[DamageType::Physical], 8);
    const ItemTypeValues values = ItemBase::readItemTypeValues(itemEntry("SwordBriar"), *sword);
    EXPECT_EQ(values.maxDamage, 8);
    EXPECT_FLOAT_EQ(values.speed, 1.2f);
    EXPECT_EQ(ItemBase::readItemTypeValues(nullptr, *sword).armor, 0);
}

TEST_F(ItemLoading, SpreadsAndTheFinalSetUp) {
    auto flimsy = load("Flimsy");
    // Value 1 at a spread of 0.9: low 0.1 is raised to 1, high is 2.
    std::set<int32_t> seen;
    for (int i = 0; i < 200; ++i) seen.insert(flimsy->randomizeBySpread(1));
    EXPECT_EQ(seen, (std::set<int32_t>{1, 2}));
    EXPECT_EQ(flimsy->randomizeBySpread(0), 0);
    EXPECT_EQ(flimsy->randomizeBySpread(-4), 0);
    flimsy->randomHalfSpread = 0.0f;
    for (int32_t v : {1, 7, 1000}) EXPECT_EQ(flimsy->randomizeBySpread(v), v);

    // finishSetup: spread values within 10 %, durability 60 % to 100 % of
    // the maximum, the ego item's level requirement.
    auto sword = buildItem("SwordBriar", {"ModifierEgo"}, 0.5f);
    EXPECT_TRUE(sword->ego);
    EXPECT_EQ(sword->egoLevelRequirement, 3);
    EXPECT_GE(sword->maxDamage[DamageType::Physical], 7);
    EXPECT_LE(sword->maxDamage[DamageType::Physical], 9);
    EXPECT_GE(sword->maxDurability, 32);
    EXPECT_LE(sword->maxDurability, 40);
    EXPECT_GE(sword->durability, int32_t(sword->maxDurability * 0.6f + 0.5f));
    EXPECT_LE(sword->durability, sword->maxDurability);
    EXPECT_EQ(buildItem("Bag1")->egoLevelRequirement, 0);
}

TEST(ItemLoadingDeathTest, FinishingAnItemWithoutEntryEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SystemsEnvironment env{itemFixtureSetup()};
    TestItem item;
    EXPECT_EXIT(item.finishSetup(), ::testing::ExitedWithCode(1),
                "Bad item, erroring out now to prevent character corruption later!");
}

TEST_F(ItemLoading, ItemTimerNamesAndResetKeepsTheEntrysTexts) {
    PrintedTroubles troubles;
    EXPECT_EQ(ItemBase::itemTimerFromName("food"), ItemTimer::Food);
    EXPECT_EQ(ItemBase::itemTimerFromName("Sometimes"), ItemTimer::None);
    EXPECT_TRUE(troubles.contains("Unknown ItemTimer name Sometimes"));
    auto item = load("Everything");
    item->reset();
    EXPECT_EQ(item->name, "$$ItemEverything$$");
    EXPECT_EQ(item->keyNames.size(), 2u);
    EXPECT_EQ(item->itemType, ItemType::Other);
    EXPECT_EQ(item->speed, 5.0f);
    EXPECT_FALSE(item->alwaysIdentified);
    EXPECT_TRUE(item->canSpawnOnVendor);
}
