/*
 * Checks how skills and skill trees are built from a fixture database and how a skill's values
 * follow from its level. The registry makes one definition per skill entry in database order, and
 * a per-level source is found only if it comes earlier in that order. Links between skills are
 * resolved in a later pass, so they may point either way. Trees hold pointers to the registry's
 * skills. The fixture loads everything before each test, and the tests compare fields, computed
 * values and the error log.
 */
#include <gtest/gtest.h>

#include "DefinitionTestSupport.h"
#include "engine/data/Database.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/SkillDefinition.h"
#include "gamedata/SkillTree.h"
#include "gamedata/StatSource.h"

namespace {
class SkillDefinitions : public ::testing::Test {
protected:
    DefinitionTestEnvironment env{"gamedata/definitions"};

    const SkillDefinition& skill(const char* name) {
        const SkillDefinition* found = gGameData->findSkill(name);
        EXPECT_NE(found, nullptr) << name;
        // Stands in after a miss, so that the test can go on with a valid reference once the
        // failure has been recorded.
        static const SkillDefinition empty;
        return found ? *found : empty;
    }
};
}  // namespace

TEST_F(SkillDefinitions, OneDefinitionPerSkillEntryInDatabaseOrder) {
    // An assertion, because the next line indexes the list.
    ASSERT_EQ(gGameData->skills.size(), 12);  // the BaseOnly parent is not a skill
    EXPECT_EQ(gGameData->skills[0]->entryName(), "BoltPerLevel");
    // The index lookup ignores letter case. Bolt is at 1 because its per-level source comes before
    // it, which it must do to be found.
    EXPECT_EQ(gGameData->findSkillIndex("bolt"), 1);
    EXPECT_EQ(skill("Bolt").name, "Bolt");
    EXPECT_EQ(gGameData->skillTrees.size(), 3);
}

TEST_F(SkillDefinitions, ValuesGrowWithTheLevelFromThePerLevelSource) {
    const SkillDefinition& bolt = skill("Bolt");
    ASSERT_EQ(bolt.perLevel, gGameData->findSkill("BoltPerLevel"));
    // Power 10.5 + (L - 1) * 2, rounded down; level 0 takes the base.
    EXPECT_EQ(bolt.getPowerCost(1), 10);
    // 10.5 + 2 x 2 = 14.5, rounded down.
    EXPECT_EQ(bolt.getPowerCost(3), 14);
    EXPECT_EQ(bolt.getPowerCost(0), 10);
    EXPECT_EQ(bolt.getStamina(2), 13);
    EXPECT_FLOAT_EQ(bolt.getReuseTime(3), 3.0f);
    EXPECT_EQ(bolt.getStatChange(CharacterStat::Strength, 1), 5);
    // 5 at the first level and 2 more for each of the two levels above it.
    EXPECT_EQ(bolt.getStatChange(CharacterStat::Strength, 3), 9);
    // Damage is inflated by the source's "DamageInflation" for every level
    // above the first: 20 x 1.2 at level 3, a deflation by 1.1 at level 0.
    EXPECT_EQ(bolt.getMinDamage(1), 10);
    // The growth is added first and inflated afterwards: 10 + 2 x 5 = 20, then x 1.2.
    EXPECT_EQ(bolt.getMinDamage(3), 24);
    // Level 0 takes the base of 10 without growth but still deflates it: 10 / 1.1 = 9.09, rounded
    // down.
    EXPECT_EQ(bolt.getMinDamage(0), 9);
    EXPECT_EQ(bolt.getMaxDamage(2), 18);
    // A negative inflation divides: 20 / (1 + 0.5 x 2).
    EXPECT_EQ(skill("Deflate").getMinDamage(3), 10);
}

TEST_F(SkillDefinitions, StatMultipliersAreStoredAsThousandths) {
    const SkillDefinition& bolt = skill("Bolt");
    EXPECT_EQ(bolt.statMult.get(CharacterStat::Strength), 250);
    EXPECT_FLOAT_EQ(bolt.getStatMult(CharacterStat::Strength, 1), 0.25f);
    // 0.25 + 2 x 0.05. The growth applies only to a learned skill, so level 0 gives 0 and not 0.2.
    EXPECT_FLOAT_EQ(bolt.getStatMult(CharacterStat::Strength, 3), 0.35f);
    // Not learned: it multiplies nothing.
    EXPECT_FLOAT_EQ(bolt.getStatMult(CharacterStat::Strength, 0), 0.0f);
    EXPECT_FLOAT_EQ(bolt.getStatMult(CharacterStat::Dexterity, 3), 0.0f);
    // A stat index without a stored multiplier gives 0, as Dexterity does above.
    EXPECT_FLOAT_EQ(bolt.getStatMult(400, 3), 0.0f);
}

TEST_F(SkillDefinitions, APerLevelSourceLaterInTheDatabaseIsNotFound) {
    const SkillDefinition& early = skill("EarlyRef");
    EXPECT_EQ(early.perLevel, nullptr);
    // The name is kept although nothing was found for it, and the skill then has the same values
    // at every level.
    EXPECT_EQ(early.perLevelName, "LatePerLevel");
    for (int level : {0, 1, 5}) {
        EXPECT_EQ(early.getPowerCost(level), 10);
        EXPECT_EQ(early.getMinDamage(level), 7);
    }
}

TEST_F(SkillDefinitions, DamageMultAllStandsForEveryType) {
    const SkillDefinition& all = skill("AllMult");
    // One key fills the multiplier of each damage type, so a newly added type is covered by the
    // loop as well.
    for (int32_t type = 0; type < DamageType::Count; ++type) EXPECT_FLOAT_EQ(all.getDamageMult(type, 1), 0.5f);
}

TEST_F(SkillDefinitions, SummoningKeysAreReadOnlyBySkillsThatSummon) {
    const SkillDefinition& summoner = skill("Summoner");
    EXPECT_EQ(summoner.minMonsterRarity, MonsterRarity::Normal);
    EXPECT_EQ(summoner.maxMonsterRarity, MonsterRarity::Legend);
    EXPECT_TRUE(summoner.monsterArchetype.empty());  // the unknown name is dropped
    // The type is stored as a plain database entry, so the fixture can use a skill's entry here.
    EXPECT_EQ(summoner.monsterType, gDatabase->findEntry("Bolt"));
    EXPECT_FALSE(summoner.monsterSaved);
    // Despawn slots keep their places, an unknown name as an empty one.
    ASSERT_EQ(summoner.despawnMonsterType.size(), 3u);
    EXPECT_EQ(summoner.despawnMonsterType[0], gDatabase->findEntry("Bolt"));
    // Unlike the archetypes above, an unknown name here leaves a null in the list, so code that
    // walks it has to check each slot.
    EXPECT_EQ(summoner.despawnMonsterType[1], nullptr);
    EXPECT_EQ(summoner.despawnMonsterType[2], gDatabase->findEntry("Deflate"));

    EXPECT_EQ(skill("NoSummon").maxMonsterRarity, MonsterRarity::Normal);
}

TEST_F(SkillDefinitions, ListsMasksHealingAndExplosions) {
    const SkillDefinition& healer = skill("Healer");
    // The states become one bit each, at the position of the state's value, so the order in which
    // the data lists them does not matter.
    EXPECT_EQ(healer.requiredEntityStateOne, (1u << EntityState::Block) | (1u << EntityState::Dodge));
    EXPECT_EQ(healer.requiredEntityStateAll, 1u << EntityState::HasEnemies);
    EXPECT_EQ(healer.weaponType, (std::vector<int32_t>{ItemRequirement::WeaponSword, ItemRequirement::WeaponAxe}));
    EXPECT_EQ(healer.cureEffectDamageType, (std::vector<int32_t>{DamageType::Fire}));
    EXPECT_EQ(healer.explosionDamage, 40);
    EXPECT_EQ(healer.explosionDamageType, DamageType::Cold);

    // Without a target there is no health to take a share of, and only the flat 10 is left.
    EXPECT_EQ(healer.getHeal(1, nullptr), 10);
    struct Target : StatSource {
        int32_t getStat(int32_t) const override { return 0; }
        int32_t getMaxHealth() const override { return 31; }
        int32_t getHealth() const override { return 31; }
    } target;
    // Half of 31 is 15.5, and the fraction is dropped before the 10 is added.
    EXPECT_EQ(healer.getHeal(1, &target), 25);  // 10 + trunc(31 x 0.5)
}

TEST_F(SkillDefinitions, StatusEffectEntriesAndTheirPerLevelEntries) {
    const SkillDefinition& bolt = skill("Bolt");
    EXPECT_EQ(bolt.statusEffectEntry, gDatabase->findEntry("StatusEffectBurning"));
    EXPECT_EQ(bolt.statusEffectPerLevelEntry, gDatabase->findEntry("StatusEffectBurningPerLevel"));
    EXPECT_EQ(skill("Deflate").statusEffectEntry, nullptr);
}

TEST_F(SkillDefinitions, AbsentEnumerationKeysAreReportedAndDefaulted) {
    const SkillDefinition& bare = skill("SkillBare");
    // An absent key goes through the same converter as an unknown name, so it is reported and
    // takes that converter's default.
    EXPECT_EQ(bare.skillType, SkillType::DirectDamage);
    EXPECT_EQ(bare.statReq, CharacterStat::None);
    EXPECT_EQ(bare.upgradeItemType, ItemType::Other);
    const std::string log = env.log();
    // Only the skill without the quiet parent is reported, once per key.
    EXPECT_EQ(countOccurrences(log, "Unknown SkillType name \n"), 1);
    EXPECT_EQ(countOccurrences(log, "Unknown CharacterStat name \n"), 1);
    EXPECT_EQ(countOccurrences(log, "Unknown DamageType name \n"), 2);  // DamageType, ProjDamageType
    EXPECT_EQ(countOccurrences(log, "Unknown ItemType name \n"), 1);
}

TEST_F(SkillDefinitions, LinkPassResolvesSkillsOfAnyPlaceInTheList) {
    const SkillDefinition& bolt = skill("Bolt");
    // "SkillLater" comes after Bolt; the unknown name is dropped.
    ASSERT_EQ(bolt.linkedSkills.size(), 2u);
    EXPECT_EQ(bolt.linkedSkills[0], gGameData->findSkill("SkillLater"));
    EXPECT_EQ(bolt.linkedSkills[1], gGameData->findSkill("Deflate"));
}

TEST_F(SkillDefinitions, TreeSlotsKeepTheirPlacesForUnknownNames) {
    const SkillTree* ember = gGameData->findSkillTree("TreeEmber");
    ASSERT_NE(ember, nullptr);
    // Trees are looked up by exact name, while the skill index above is found whatever the letter
    // case.
    EXPECT_EQ(gGameData->findSkillTree("treeember"), nullptr);  // exact names
    EXPECT_EQ(ember->name, "Ember");
    EXPECT_EQ(ember->startingSkills, 1);
    ASSERT_EQ(ember->getSkillCount(), 3);
    EXPECT_EQ(ember->getSkill(0), gGameData->findSkill("Bolt"));
    // The unknown name keeps its slot as null and still counts in getSkillCount, so callers have
    // to test what getSkill returns.
    EXPECT_EQ(ember->getSkill(1), nullptr);
    EXPECT_EQ(ember->getSkill(2), gGameData->findSkill("Deflate"));
    // A tree's skills are the registry's, so they carry their resolved links.
    EXPECT_EQ(ember->getSkill(0)->linkedSkills.size(), 2u);
    EXPECT_EQ(gGameData->findSkillTree("TreeRime")->getSkill(0), gGameData->findSkill("SkillLater"));
}
