// Monster attributes, monster types and archetypes as loaded from the fixture
// registry, and the definitions' own operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "MonsterTestSupport.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterAttributes.h"
#include "gamedata/MonsterTypeDefinition.h"

namespace {
// Gives each test a newly loaded registry, so a test may write to a definition, as
// RollsAndMoraleChange does with Undead.
class MonsterDefinitions : public ::testing::Test {
protected:
    MonsterDefinitions() : registry_("registry") {}

    MonsterTypeDefinition* type(const char* name) const { return findType(name); }
    MonsterArchetypeDefinition* archetype(const char* name) const { return findArchetype(name); }
    static std::vector<std::string> names(const std::vector<MonsterTypeDefinition*>& types) { return typeNames(types); }

    // Kept as a member because the tests read its log() after loading to see which problems were
    // reported.
    MonsterRegistry registry_;
};
}  // namespace

TEST_F(MonsterDefinitions, TypesAndArchetypesLoadInDatabaseOrderWithTheirIndices) {
    ASSERT_NE(gGameData, nullptr);
    std::vector<std::string> typeNames;
    for (int32_t i = 0; i < gGameData->monsterTypes.size(); ++i) {
        // The stored index must equal the type's position in monsterTypes, so that either one
        // leads to the other.
        EXPECT_EQ(gGameData->monsterTypes[i]->index, i);
        typeNames.push_back(gGameData->monsterTypes[i]->entry->name);
    }
    EXPECT_EQ(typeNames, (std::vector<std::string>{"Skeleton", "Ghoul", "BoneLord", "BoneKing", "BoneLegend",
                                                   "LoneLegend", "CryptBoss", "Wolf", "Bear", "Farmer", "Statue",
                                                   "Sloth", "Revenant", "Drifter"}));
    std::vector<std::string> archetypeNames;
    for (const MonsterArchetypeDefinition* a : gGameData->monsterArchetypes) archetypeNames.push_back(a->name);
    EXPECT_EQ(archetypeNames, (std::vector<std::string>{"Undead", "Beast", "Villager", "Dormant", "Sleeper"}));
}

TEST_F(MonsterDefinitions, ArchetypeTypeListsLeaveOutUniqueAndLegendButKeepBosses) {
    EXPECT_EQ(names(archetype("Undead")->types), (std::vector<std::string>{"Skeleton", "Ghoul", "CryptBoss"}));
    EXPECT_EQ(names(archetype("Beast")->types), (std::vector<std::string>{"Wolf", "Bear", "Revenant", "Drifter"}));
    // The link is one-way for a unique type: BoneLord knows its archetype, though the archetype's
    // list leaves it out.
    EXPECT_EQ(type("BoneLord")->archetype, archetype("Undead"));
}

TEST_F(MonsterDefinitions, TypeKeysLevelsRarityAndNames) {
    const MonsterTypeDefinition* skeleton = type("Skeleton");
    EXPECT_EQ(skeleton->name, "Rattling Skeleton");
    EXPECT_EQ(skeleton->pluralName, "Rattling Skeletons");
    EXPECT_EQ(skeleton->minLevel, 3);
    EXPECT_EQ(skeleton->maxLevel, 6);
    EXPECT_EQ(skeleton->rarity, MonsterRarity::Normal);
    EXPECT_EQ(skeleton->baseName, "");
    EXPECT_EQ(skeleton->baseResistance[DamageType::Fire], -10);
    EXPECT_FLOAT_EQ(skeleton->damagePercent[DamageType::Cold], 0.25f);
    EXPECT_EQ(skeleton->hideSurfaces, (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(skeleton->music, gDatabase->findEntry("TuneCrypt"));
    EXPECT_EQ(skeleton->entry, gDatabase->findEntry("Skeleton"));

    // Level above 0 wins over MinLevel and MaxLevel; Level 0 leaves them.
    EXPECT_EQ(type("Ghoul")->minLevel, 10);
    // One Level sets both ends, so the Ghoul's window is a single level wide.
    EXPECT_EQ(type("Ghoul")->maxLevel, 10);
    EXPECT_EQ(type("Bear")->minLevel, 4);
    EXPECT_EQ(type("Bear")->maxLevel, 8);

    // Rarity names ignore case; an unknown one is reported and becomes Normal.
    EXPECT_EQ(type("BoneKing")->rarity, MonsterRarity::Unique);
    EXPECT_EQ(type("CryptBoss")->rarity, MonsterRarity::Boss);
    EXPECT_EQ(type("Bear")->rarity, MonsterRarity::Normal);
    EXPECT_NE(registry_.log().find("Unknown MonsterRarity name Mythic"), std::string::npos);

    // Unique, Legend and Boss types derived from another entry take its Name.
    EXPECT_EQ(type("BoneLord")->baseName, "Rattling Skeleton");
    EXPECT_EQ(type("BoneLegend")->baseName, "Rattling Skeleton");
    // A boss gets a baseName here, yet getNormalVersion returns the boss itself, so a filled
    // baseName does not mean that another normal version exists.
    EXPECT_EQ(type("CryptBoss")->baseName, "Rattling Skeleton");
    EXPECT_EQ(type("LoneLegend")->baseName, "");

    // Random models: the entry's own list hides the base chain's.
    EXPECT_EQ(type("BoneLord")->randomModelNames, (std::vector<std::string>{"boneLord.mdl"}));
    // BoneKing shows the other case: without a list of its own it takes the one found along its
    // base chain.
    EXPECT_EQ(type("BoneKing")->randomModelNames, (std::vector<std::string>{"skeletonA.mdl"}));
}

TEST_F(MonsterDefinitions, LinkResolvesOtherTypesAndReportsOnlyUnknownUniqueVersions) {
    const MonsterTypeDefinition* skeleton = type("Skeleton");
    // "BONEKING" finds BoneKing: type names ignore case.
    EXPECT_EQ(skeleton->uniqueVersions, (std::vector<MonsterTypeDefinition*>{type("BoneLord"), type("BoneKing")}));
    EXPECT_EQ(skeleton->legendVersion, type("BoneLegend"));
    // Such a forward reference can only be resolved once all types are loaded, so linking has to
    // be a separate, later step.
    EXPECT_EQ(skeleton->parentType, type("Ghoul"));  // comes later in the database
    EXPECT_EQ(skeleton->childType, type("BoneLord"));
    EXPECT_EQ(skeleton->nonQuestVersion, nullptr);
    EXPECT_EQ(skeleton->baseType, nullptr);
    const std::string log = registry_.log();
    // The unknown name is reported and also dropped, since uniqueVersions above holds just the two
    // types that were found. Other links with an unknown name stay silent.
    EXPECT_NE(log.find("Unknown monster type NoSuchMonster!"), std::string::npos);
    EXPECT_EQ(log.find("Unknown monster type Missing"), std::string::npos);
}

TEST_F(MonsterDefinitions, NormalVersionSpawnChanceFactionAndPersonalities) {
    EXPECT_EQ(type("BoneLord")->getNormalVersion(), type("Skeleton"));
    EXPECT_EQ(type("BoneLegend")->getNormalVersion(), type("Skeleton"));
    // A legend without a base has nothing to lead back to and returns itself, so the result is not
    // null here.
    EXPECT_EQ(type("LoneLegend")->getNormalVersion(), type("LoneLegend"));
    // A boss is its own normal version even when derived.
    EXPECT_EQ(type("CryptBoss")->getNormalVersion(), type("CryptBoss"));

    EXPECT_FLOAT_EQ(type("Wolf")->getSpawnChance(), 1.0f);  // SpawnChance 0: the archetype's
    EXPECT_FLOAT_EQ(type("Bear")->getSpawnChance(), 3.0f);
    EXPECT_FLOAT_EQ(type("Skeleton")->getSpawnChance(), 2.0f);  // absent: the archetype's
    EXPECT_EQ(type("Wolf")->getFactionName(), "Wild");
    EXPECT_EQ(type("Bear")->getFactionName(), "Bears");

    // The type holds its own range of 2 to 4, and loading it leaves the archetype's 1 to 5 as it
    // was.
    EXPECT_EQ(type("Wolf")->minPersonalities, 2);
    EXPECT_EQ(type("Wolf")->maxPersonalities, 4);
    EXPECT_EQ(archetype("Beast")->minPersonalities, 1);
    EXPECT_EQ(archetype("Beast")->maxPersonalities, 5);
}

TEST_F(MonsterDefinitions, RandomUniqueVersionDrawsOnlyWhenThereIsOne) {
    // The generator state is compared before and after, because a needless draw would shift every
    // later result from the same stream.
    const uint32_t before = gRandomSystem->state(RandomGeneral);
    EXPECT_EQ(type("Ghoul")->randomUniqueVersion(), nullptr);
    EXPECT_EQ(gRandomSystem->state(RandomGeneral), before);

    bool seen[2] = {false, false};
    // If both versions are equally likely, 64 draws miss one of them about once in 2^63 runs, so
    // the check below does not fail by chance.
    for (int i = 0; i < 64; ++i) {
        MonsterTypeDefinition* unique = type("Skeleton")->randomUniqueVersion();
        ASSERT_TRUE(unique == type("BoneLord") || unique == type("BoneKing"));
        // The comparison serves as the array index: false marks slot 0 for BoneLord, true marks
        // slot 1 for BoneKing.
        seen[unique == type("BoneKing")] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(MonsterDefinitions, ArchetypeKeys) {
    const MonsterArchetypeDefinition* undead = archetype("Undead");
    EXPECT_EQ(undead->entry, gDatabase->findEntry("Undead"));
    // This second name differs from the entry name Undead, and it is the one that
    // findMonsterArchetypeNoCase matches.
    EXPECT_EQ(undead->archetypeName, "Walker");
    EXPECT_FLOAT_EQ(undead->xpMult, 1.5f);
    EXPECT_TRUE(undead->canBeBoss);
    EXPECT_FALSE(undead->attachmentsAllowed);
    EXPECT_TRUE(archetype("Beast")->attachmentsAllowed);
    EXPECT_EQ(undead->attackSounds[AttackSoundType::CriticalHit], "crunch.wav");
    EXPECT_EQ(undead->combatEffects[AttackSoundType::Parry], "sparks.eff");
    // A sound kind without a value reads as an empty string, so callers need no separate check for
    // a missing slot.
    EXPECT_EQ(undead->attackSounds[AttackSoundType::DeadlyHit], "");
    EXPECT_FLOAT_EQ(undead->lightColor.green, 0.25f);
    EXPECT_EQ(undead->music, gDatabase->findEntry("TuneCrypt"));
    EXPECT_EQ(undead->idleCallGroup, nullptr);

    // Unknown starting items are dropped; unknown followers keep their place.
    EXPECT_EQ(undead->startingItems, (std::vector<DatabaseEntry*>{gDatabase->findEntry("RustySword")}));
    // The null stands where the unknown name was, so code that walks the followers must expect
    // null elements.
    EXPECT_EQ(undead->followers, (std::vector<DatabaseEntry*>{nullptr, gDatabase->findEntry("Beast")}));

    // Morale sources: an unknown kind is reported and takes the default.
    EXPECT_EQ(undead->moraleSourceTypes, (std::vector<int32_t>{MoraleSourceType::Faction, MoraleSourceType::None}));
    EXPECT_NE(registry_.log().find("Unknown MoraleSourceType name Bogus"), std::string::npos);
    EXPECT_EQ(undead->moraleSourceHazardTypes, (std::vector<int32_t>{DamageType::Fire}));
    EXPECT_EQ(undead->moraleSourceChanges, (std::vector<float>{0.25f}));
    // The table has one element per damage type, which makes DamageType::Count the first index
    // past its end.
    EXPECT_EQ(undead->moraleChangeWhenDamaged.size(), size_t(DamageType::Count));

    // NpcType only counts for an NPC archetype.
    EXPECT_TRUE(archetype("Villager")->npc);
    EXPECT_EQ(archetype("Villager")->npcType, NpcType::VendorBasic);
    EXPECT_EQ(archetype("Dormant")->npcType, 0);
}

TEST_F(MonsterDefinitions, ArchetypeClassIsFoundIgnoringCaseElseTheFirstClass) {
    ASSERT_EQ(gGameData->characterClasses.size(), 2);
    EXPECT_EQ(archetype("Undead")->classIndex, 0);
    // Only this line proves a match, because index 0 is also what an unknown or absent class
    // gives.
    EXPECT_EQ(archetype("Beast")->classIndex, 1);     // "classrogue"
    EXPECT_EQ(archetype("Villager")->classIndex, 0);  // no such class
    EXPECT_EQ(archetype("Dormant")->classIndex, 0);   // no key
}

TEST_F(MonsterDefinitions, RollsAndMoraleChange) {
    MonsterArchetypeDefinition* undead = archetype("Undead");
    for (int i = 0; i < 50; ++i) {
        // AttackTime is 2 and the draw reaches up to 1 either way, with the upper end left out.
        const float attack = undead->rollAttackTime();
        EXPECT_GE(attack, 1.0f);
        EXPECT_LT(attack, 3.0f);
        // Full health: between the full-health waits; below 25 %: the low ones.
        const float full = undead->rollSkillWait(1.0f);
        EXPECT_GE(full, 4.0f);
        EXPECT_LE(full, 6.0f);
        const float low = undead->rollSkillWait(0.1f);
        EXPECT_GE(low, 1.0f);
        EXPECT_LE(low, 2.0f);
        // This is exactly the 25 % limit, where the blend towards the full-health waits has not
        // yet moved, so the low range still holds.
        const float justAbove = undead->rollSkillWait(0.25f);
        EXPECT_GE(justAbove, 1.0f);
        EXPECT_LE(justAbove, 2.0f);
    }
    // No skill waits: 0 without a draw, whatever the other keys say.
    const uint32_t before = gRandomSystem->state(RandomGeneral);
    EXPECT_EQ(archetype("Beast")->rollSkillWait(0.0f), 0.0f);
    EXPECT_EQ(gRandomSystem->state(RandomGeneral), before);
    // No spread: exactly AttackTime, still one draw.
    undead->attackTimeSpread = 0.0f;
    EXPECT_EQ(undead->rollAttackTime(), 2.0f);
    // The earlier state is still a valid reference, because the Beast's roll drew nothing; the
    // change therefore comes from rollAttackTime.
    EXPECT_NE(gRandomSystem->state(RandomGeneral), before);

    // A LowHealthPercent of 1 has no span to blend over: full-health waits.
    undead->lowHealthPercent = 1.0f;
    const float wait = undead->rollSkillWait(1.0f);
    // Blending over the span 1 - 1 would divide 0 by 0 and give NaN.
    EXPECT_FALSE(std::isnan(wait));
    EXPECT_GE(wait, 4.0f);
    EXPECT_LE(wait, 6.0f);

    // Whole-number quotient of amount / divisor times the damage type's change.
    EXPECT_EQ(undead->getMoraleChangeWhenDamaged(DamageType::Fire, 30, 100), 0.0f);
    // 250 / 100 is cut to 2, and 2 times the Fire change of 0.5 is 1. Above, 30 / 100 is cut to 0,
    // so small hits change nothing.
    EXPECT_FLOAT_EQ(undead->getMoraleChangeWhenDamaged(DamageType::Fire, 250, 100), 1.0f);
    EXPECT_FLOAT_EQ(undead->getMoraleChangeWhenDamaged(DamageType::Fire, -250, 100), -1.0f);
    // A zero divisor gives 0 instead of dividing, and so does a damage type outside the table on
    // the next line.
    EXPECT_EQ(undead->getMoraleChangeWhenDamaged(DamageType::Fire, 250, 0), 0.0f);
    EXPECT_EQ(undead->getMoraleChangeWhenDamaged(DamageType::Count, 250, 100), 0.0f);
    // The quotient 2147483648 is one more than int32_t can hold, so the division needs a wider
    // type. As a power of two it is exact in a float, which allows the exact comparison.
    EXPECT_EQ(undead->getMoraleChangeWhenDamaged(DamageType::Fire, INT32_MIN, -1), 0.5f * 2147483648.0f);
}

TEST_F(MonsterDefinitions, DonationRewardIsOneOfTheList) {
    std::vector<std::string> seen;
    // If the three effects are equally likely, 60 draws miss one of them less than once in a
    // billion runs.
    for (int i = 0; i < 60; ++i) {
        std::string effect = archetype("Undead")->randomDonationRewardStatusEffect();
        ASSERT_TRUE(effect == "Blessed" || effect == "Lucky" || effect == "Hale") << effect;
        if (std::find(seen.begin(), seen.end(), effect) == seen.end()) seen.push_back(effect);
    }
    EXPECT_EQ(seen.size(), 3u);
    // An archetype without rewards returns an empty name, so callers must be ready for no effect
    // at all.
    EXPECT_EQ(archetype("Beast")->randomDonationRewardStatusEffect(), "");
}

TEST_F(MonsterDefinitions, AttributesGrowPerLevelAndFallBackToTheNpcBlock) {
    MonsterAttributes generic;
    generic.load("MonsterGeneric");
    struct Case {
        int32_t attribute, level, expected;
    };
    // Growth counts the levels above 1 and is truncated before it is added: 12 + trunc(-1.5) is
    // 11, while truncating the sum 10.5 would give 10. Attribute 3 has no growth and stays 13 even
    // at level 50.
    const Case cases[] = {
        {0, 1, 10},  {0, 0, 10}, {0, -4, 10},  // level 1 or below: the base value
        {0, 3, 11},                            // 10 + trunc(0.75 x 2)
        {1, 5, 17},                            // 11 + trunc(1.5 x 4)
        {2, 4, 11},                            // 12 + trunc(-0.5 x 3): toward zero
        {3, 50, 13}, {4, 2, 16}, {5, 3, 0},    // not an attribute
    };
    for (const Case& c : cases)
        EXPECT_EQ(generic.getAttribute(c.attribute, c.level), c.expected) << c.attribute << " at " << c.level;
    EXPECT_EQ(generic.getArmor(0), 6);
    EXPECT_EQ(generic.getArmor(1), 6);
    // The 5 is two levels of 2.5 each; the base keeps its fraction until the sum is cut, so 11.9
    // becomes 11.
    EXPECT_EQ(generic.getArmor(3), 11);  // trunc(6.9 + 5)
    EXPECT_FLOAT_EQ(generic.maxDamagePerLevel, 1.5f);
    EXPECT_FLOAT_EQ(generic.resistancePerLevel, 1.25f);

    // No "MonsterAttributesRogue": the NPC block, armour truncated toward zero.
    MonsterAttributes rogue;
    rogue.load("Rogue");
    // The NPC block starts attribute 0 at 7, as the registry test below shows, so the three levels
    // above 1 add 3.
    EXPECT_EQ(rogue.getAttribute(0, 4), 10);
    EXPECT_EQ(rogue.getAttribute(1, 4), 0);
    EXPECT_EQ(rogue.getArmor(1), -2);
    EXPECT_EQ(rogue.getArmor(2), -1);
}

TEST_F(MonsterDefinitions, RegistryHoldsOneAttributeRecordPerClass) {
    ASSERT_EQ(gGameData->characterClasses.size(), 2);
    EXPECT_EQ(gGameData->monsterAttributes.size(), 2);
    // The valid indices are 0 and 1; the nearest values on either side give null rather than
    // reading outside the list.
    EXPECT_EQ(gGameData->getMonsterAttributes(-1), nullptr);
    EXPECT_EQ(gGameData->getMonsterAttributes(2), nullptr);
    // Records are stored in class order, so an archetype's classIndex picks the matching one.
    EXPECT_EQ(gGameData->getMonsterAttributes(0)->baseAttributes[0], 10);  // MonsterAttributesMonsterGeneric
    EXPECT_EQ(gGameData->getMonsterAttributes(1)->baseAttributes[0], 7);   // ClassRogue: the NPC block
}
