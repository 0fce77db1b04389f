/*
 * Checks what character class records hold after loading, and what their formulas and the lookups
 * by name or index return. The fixture's environment is built before each test body, and the tests
 * then reach the records through gGameData. byEntry turns an entry name into a record, while
 * Character supplies the stats that hold a character's chosen skill trees. The hybrid class test
 * brings these together: it compares trees given by index, trees read from the stats and the
 * class's own.
 */
#include <gtest/gtest.h>

#include "DefinitionTestSupport.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/SkillTree.h"
#include "gamedata/StatArray.h"
#include "gamedata/StatSource.h"

namespace {
class CharacterClasses : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so this member is constructed before
    // the test body and destroyed after it.
    DefinitionTestEnvironment env{"gamedata/definitions"};

    // An unknown name records a failure but does not stop the test. The caller then gets one
    // shared default-built class, so the checks that follow read a real object rather than a null
    // pointer.
    CharacterClass& byEntry(const char* name) {
        CharacterClass* found = gGameData->findCharacterClass(name);
        EXPECT_NE(found, nullptr) << name;
        static CharacterClass empty;
        return found ? *found : empty;
    }
};

// A character whose stats choose its trees.
class Character : public StatSource {
public:
    int32_t getStat(int32_t stat) const override { return stats.get(stat); }
    int32_t getMaxHealth() const override { return 0; }
    int32_t getHealth() const override { return 0; }
    // Public so that a test can write the tree slots directly; getStat reads the same array, so a
    // change shows at the next call.
    StatArray stats{CharacterStat::Num};
};
}  // namespace

TEST_F(CharacterClasses, LoadedInDatabaseOrderWithTheirIndices) {
    // ASSERT rather than EXPECT: with another count the test ends here, before the loop and the
    // fixed index 5 below rely on six classes.
    ASSERT_EQ(gGameData->characterClasses.size(), 6);
    for (int32_t i = 0; i < gGameData->characterClasses.size(); ++i)
        EXPECT_EQ(gGameData->characterClasses[i]->index, i);
    EXPECT_EQ(gGameData->getGenericMonsterClass(), 5);
    EXPECT_EQ(gGameData->getClassShortName(5), "MonsterGeneric");
}

TEST_F(CharacterClasses, KeysAndTheirConversions) {
    const CharacterClass& fighter = byEntry("ClassFighter");
    EXPECT_EQ(fighter.name, "Fighter");
    EXPECT_FLOAT_EQ(fighter.damageMultPerStr, 0.02f);
    EXPECT_EQ(fighter.maxPower, -1);
    EXPECT_FLOAT_EQ(fighter.powerColor.red, 0.5f);
    EXPECT_FLOAT_EQ(fighter.powerColor.green, 0.25f);
    EXPECT_FLOAT_EQ(fighter.powerColor.blue, 1.0f);
    const int32_t base[5] = {12, 8, 11, 5, 6};
    for (int32_t attribute = 0; attribute < 5; ++attribute) EXPECT_EQ(fighter.getBaseStat(attribute), base[attribute]);
    // Attributes run from 0 to 4; the first index past them reads 0.
    EXPECT_EQ(fighter.getBaseStat(5), 0);
    EXPECT_EQ(fighter.surfaces[EquipedLocation::Head], 3);
    // None is an index of its own in this array, with its own surface, and not a sign for a
    // missing location.
    EXPECT_EQ(fighter.surfaces[EquipedLocation::None], 7);
    EXPECT_EQ(fighter.combatEffects[AttackSoundType::CriticalHit], "Effects/spark.eff");
    EXPECT_FLOAT_EQ(fighter.scale, 1.25f);
    EXPECT_TRUE(fighter.male);
    // Absent keys never keep the constructor's values.
    const CharacterClass& early = byEntry("ClassEarly");
    EXPECT_FLOAT_EQ(early.scale, 0.0f);
    EXPECT_FALSE(early.male);
}

TEST_F(CharacterClasses, AttributeFormulasRoundDown) {
    const CharacterClass& fighter = byEntry("ClassFighter");
    EXPECT_EQ(fighter.defenseForDexterity(3, 0.0f), 4);
    EXPECT_EQ(fighter.defenseForDexterity(0, 0.0f), 0);
    // The second argument raises the result: 3 dexterity gives 4 with 0 and 6 with 0.5.
    EXPECT_EQ(fighter.defenseForDexterity(3, 0.5f), 6);
    // Cutting towards zero would give -1 here, so a negative value is what tells rounding down
    // from a plain integer cast.
    EXPECT_EQ(fighter.attackForDexterity(3, 0.0f), -2);  // -1.5 rounds down
    EXPECT_EQ(fighter.healthForVitality(11, 0.0f), 44);
    EXPECT_EQ(fighter.powerForIntelligence(5, 0.0f), 12);
    EXPECT_EQ(fighter.powerForSpirit(6, 0.25f), 7);
}

TEST_F(CharacterClasses, ItemRequirementsAndSkillTrees) {
    const CharacterClass& fighter = byEntry("ClassFighter");
    EXPECT_TRUE(fighter.canUseRequirement(ItemRequirement::None));
    EXPECT_TRUE(fighter.canUseRequirement(ItemRequirement::WeaponSword));
    EXPECT_FALSE(fighter.canUseRequirement(ItemRequirement::WeaponAxe));
    EXPECT_TRUE(byEntry("ClassEarly").canUseRequirement(ItemRequirement::None));
    // Tree names are exact: the unknown and the lower-case one are dropped.
    ASSERT_EQ(fighter.getSkillTreeCount(), 2);
    EXPECT_EQ(fighter.skillTrees[0]->name, "Ember");
    EXPECT_EQ(fighter.skillTrees[1]->name, "Rime");
    // Without a character the slot is read from the class's own list, and it is the same object,
    // not an equal copy.
    EXPECT_EQ(fighter.getSkillTree(1, nullptr), fighter.skillTrees[1]);
    EXPECT_EQ(fighter.getSkillTree(2, nullptr), nullptr);
    EXPECT_EQ(fighter.getSkillTree(-1, nullptr), nullptr);
}

TEST_F(CharacterClasses, BaseClassIsFoundByDisplayNameAmongEarlierClasses) {
    EXPECT_EQ(byEntry("ClassFighter").baseClassIndex, -1);
    const CharacterClass& female = byEntry("ClassFighterFemale");
    EXPECT_EQ(female.baseClassIndex, byEntry("ClassFighter").index);
    EXPECT_FALSE(female.male);
    EXPECT_EQ(byEntry("ClassEarly").baseClassIndex, -1);  // ClassLate comes after it
    // Both lookups ignore case. Comparing addresses shows that they return the registered record
    // itself.
    EXPECT_EQ(gGameData->findCharacterClassByDisplayName("FIGHTER"), &byEntry("ClassFighter"));
    EXPECT_EQ(gGameData->findCharacterClass("classmonstergeneric"), &byEntry("ClassMonsterGeneric"));
}

TEST_F(CharacterClasses, AHybridClassIsNamedAfterItsChosenTrees) {
    const CharacterClass& hybrid = byEntry("ClassHybrid");
    const int32_t ember = gGameData->findSkillTreeIndex("TreeEmber");
    const int32_t rime = gGameData->findSkillTreeIndex("TreeRime");
    const int32_t storm = gGameData->findSkillTreeIndex("TreeStorm");
    EXPECT_EQ(hybrid.getDisplayName(nullptr, ember, rime), "Ember / Rime");
    EXPECT_EQ(hybrid.getDisplayName(nullptr, -1, -1), "Wanderer");
    // An index without a tree is skipped together with the separator, which leaves the other name
    // alone.
    EXPECT_EQ(hybrid.getDisplayName(nullptr, 99, storm), "Storm");

    Character character;
    character.stats.set(CharacterStat::SkillTree1, storm);
    character.stats.set(CharacterStat::SkillTree2, ember);
    EXPECT_EQ(hybrid.getDisplayName(&character.stats, -1, -1), "Storm / Ember");
    // A given index wins over the character's slot, and -1 falls back to it, separately for each
    // slot: Rime comes from the argument, Ember from SkillTree2.
    EXPECT_EQ(hybrid.getDisplayName(&character.stats, rime, -1), "Rime / Ember");
    // The chosen slots come from the character; slot 2 is the class's own.
    EXPECT_EQ(hybrid.getSkillTree(0, &character), gGameData->getSkillTree(storm));
    EXPECT_EQ(hybrid.getSkillTree(1, &character), gGameData->getSkillTree(ember));
    EXPECT_EQ(hybrid.getSkillTree(2, &character), gGameData->getSkillTree(storm));
    EXPECT_EQ(hybrid.getSkillTree(0, nullptr), gGameData->getSkillTree(ember));
    character.stats.set(CharacterStat::SkillTree1, 3);
    // A character whose chosen index has no tree gets null. The slot does not fall back to Ember,
    // the class's own tree that the null character receives above.
    EXPECT_EQ(hybrid.getSkillTree(0, &character), nullptr);

    EXPECT_EQ(gGameData->getClassName(hybrid.index, false), "Wanderer");
    const int32_t late = byEntry("ClassLate").index;
    EXPECT_EQ(gGameData->getClassName(late, false), "$$Late$$");
    // The flag takes the $$ marks off the name; without it the stored text comes back unchanged.
    EXPECT_EQ(gGameData->getClassName(late, true), "Late");
    EXPECT_EQ(gGameData->getClassName(-1, true), "");
    EXPECT_EQ(gGameData->getClassName(gGameData->characterClasses.size(), true), "");
    // A failed search gives 0, which is also the index of the first class, and not the -1 used for
    // a missing base class.
    EXPECT_EQ(gGameData->getClassIndexByDisplayName("late"), 0);  // "$$Late$$" is not "late"
}
