#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "engine/core/Print.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/SkillDefinition.h"
#include "shared/SkillBase.h"
#include "shared/SkillListBase.h"
#include "shared/SkillRules.h"
#include "shared/SkillTestSupport.h"
#include "shared/StatusEffectBase.h"
#include "support/PrintCapture.h"

namespace {
// Counts what the list's slots are called with.
class CountingList : public SkillListBase {
public:
    SkillBase* createSkill() override {
        ++created;
        return SkillListBase::createSkill();
    }
    void onRebuilt() override { ++rebuilt; }
    int32_t created = 0;
    int32_t rebuilt = 0;
};

class Skills : public ::testing::Test {
protected:
    SystemsEnvironment env{skillFixtureSetup()};
    TestHero hero;

    const CharacterClass* characterClass(const char* name) { return gGameData->findCharacterClass(name); }
    std::list<SkillBase> made;

    // A skill of a definition at a tree position, owned by the hero.
    SkillBase& skillAt(const char* name, int32_t tree, int32_t index) {
        SkillBase& skill = made.emplace_back();
        skill.definition = &fixtureSkill(name);
        skill.treeIndex = tree;
        skill.skillIndex = index;
        skill.setOwner(&hero);
        return skill;
    }
};

}  // namespace

TEST(SkillStatIndex, FromTheTreePosition) {
    struct Case {
        int32_t tree;
        int32_t index;
        int32_t stat;
    };
    for (const Case& c : {Case{0, 0, CharacterStat::Skill1}, Case{1, 4, 34}, Case{2, 19, CharacterStat::Skill60},
                          Case{3, 0, 0}, Case{0, 20, 0}, Case{-1, 0, 0}, Case{0, -1, 0}}) {
        SkillBase skill;
        skill.treeIndex = c.tree;
        skill.skillIndex = c.index;
        EXPECT_EQ(skill.getSkillStatIndex(false), c.stat) << c.tree << " " << c.index;
    }
}

// A linked skill reads the stat at the end of its chain, or its own with the
// ignore-link flag; a basic skill is level 1 whatever the stats; without an
// owner a skill has level 0 unless its level is fixed.
TEST_F(Skills, EffectiveLevels) {
    SkillBase& fire = skillAt("Fire", 0, 2);
    SkillBase& ember = skillAt("Ember", 0, 3);
    ember.linkedSkill = &fire;
    hero.stats.set(CharacterStat::Skill3, 5);
    hero.stats.set(CharacterStat::Skill4, 2);
    EXPECT_EQ(ember.getSkillStatIndex(false), CharacterStat::Skill3);
    EXPECT_EQ(ember.getEffectiveLevel(false), 5);
    EXPECT_EQ(ember.getEffectiveLevel(true), 2);
    EXPECT_TRUE(ember.isLearned(&hero));

    SkillBase& basic = skillAt("Basic", 0, 0);
    EXPECT_EQ(basic.getEffectiveLevel(false), 1);
    EXPECT_EQ(basic.getSkillStatIndex(false), 0);
    EXPECT_TRUE(basic.isLearned(&hero));
    // A link that ends on a basic skill has no stat.
    SkillBase& toBasic = skillAt("ToBasic", 1, 2);
    toBasic.linkedSkill = &basic;
    EXPECT_EQ(toBasic.getSkillStatIndex(false), 0);
    EXPECT_EQ(toBasic.getEffectiveLevel(false), 0);
    EXPECT_FALSE(toBasic.isLearned(&hero));

    SkillBase ownerless;
    ownerless.definition = &fixtureSkill("Fire");
    ownerless.treeIndex = 0;
    ownerless.skillIndex = 2;
    EXPECT_EQ(ownerless.getEffectiveLevel(false), 0);
    ownerless.fixedLevel = 7;
    EXPECT_EQ(ownerless.getEffectiveLevel(false), 7);
    // From points: "Brawl" needs 20 strength, 5 more per level.
    SkillBase& brawl = skillAt("Brawl", -1, -1);
    hero.stats.set(CharacterStat::Strength, 31);
    EXPECT_EQ(brawl.getEffectiveLevel(false), 3);
    EXPECT_TRUE(brawl.isLearned(&hero));
    hero.stats.set(CharacterStat::Strength, 19);
    EXPECT_FALSE(brawl.isLearned(&hero));
    EXPECT_EQ(brawl.getPointCost(4), 0);
    EXPECT_EQ(fire.getPointCost(4), 2 + 4 * 3);
}

// 3 s ticked by 1 s three times: 0 and staying there; ready while still
// cooling. Then idle, cooling and spent again from a new start.
TEST_F(Skills, CoolDown) {
    SkillBase& brawl = skillAt("Brawl", -1, -1);
    hero.stats.set(CharacterStat::Strength, 20);
    EXPECT_TRUE(brawl.isReady());
    EXPECT_FLOAT_EQ(brawl.getCooldownLeft(), 0.0f);
    brawl.update(1.0f);
    EXPECT_FALSE(brawl.cooling);
    brawl.startCooldown();
    EXPECT_FLOAT_EQ(brawl.cooldownTotal, 3.0f);
    EXPECT_FALSE(brawl.isReady());
    EXPECT_FLOAT_EQ(brawl.getCooldownFraction(), 1.0f);
    for (float left : {2.0f, 1.0f, 0.0f}) {
        brawl.update(1.0f);
        EXPECT_FLOAT_EQ(brawl.getCooldownLeft(), left);
    }
    brawl.update(1.0f);
    EXPECT_FLOAT_EQ(brawl.getCooldownLeft(), 0.0f);
    EXPECT_TRUE(brawl.cooling);
    EXPECT_TRUE(brawl.isReady());
    EXPECT_FLOAT_EQ(brawl.getCooldownFraction(), 0.0f);
    // At level 2 the reuse time grows by the per-level source's 1 s.
    hero.stats.set(CharacterStat::Strength, 25);
    brawl.startCooldown();
    EXPECT_FLOAT_EQ(brawl.getCooldownLeft(), 4.0f);
    brawl.update(1.0f);
    EXPECT_FLOAT_EQ(brawl.getCooldownFraction(), 0.75f);
}

// {WeaponAxe, WeaponSword} takes two-handed swords and axes but no two-handed
// mace; an empty list takes any weapon and none; a shield must be a shield.
TEST_F(Skills, WeaponAndShield) {
    SkillBase& axe = skillAt("Axe", 1, 0);
    SkillBase& basic = skillAt("Basic", 0, 0);  // WeaponSword
    EXPECT_TRUE(basic.weaponTypeAllowed(ItemRequirement::WeaponSwordTwoHanded));
    EXPECT_FALSE(basic.weaponTypeAllowed(ItemRequirement::WeaponAxeTwoHanded));
    EXPECT_TRUE(axe.weaponTypeAllowed(ItemRequirement::WeaponAxeTwoHanded));
    EXPECT_FALSE(axe.weaponTypeAllowed(ItemRequirement::WeaponMaceTwoHanded));
    EXPECT_FALSE(axe.weaponTypeAllowed(ItemRequirement::WeaponDagger));

    EXPECT_FALSE(basic.meetsWeaponRequirement(&hero));
    hero.equip(EquipedLocation::HandPrimary, ItemRequirement::WeaponSwordTwoHanded);
    EXPECT_TRUE(basic.meetsWeaponRequirement(&hero));
    hero.equip(EquipedLocation::HandPrimary, ItemRequirement::WeaponAxeTwoHanded);
    EXPECT_FALSE(basic.meetsWeaponRequirement(&hero));
    SkillBase& any = skillAt("Empty", 0, 5);
    EXPECT_TRUE(any.meetsWeaponRequirement(&hero));
    TestHero unarmed;
    EXPECT_TRUE(any.meetsWeaponRequirement(&unarmed));

    SkillBase& shielded = skillAt("Shielded", 1, 1);
    EXPECT_FALSE(shielded.meetsWeaponRequirement(&hero));
    hero.equip(EquipedLocation::HandSecondary, ItemRequirement::Cape);
    EXPECT_FALSE(shielded.meetsWeaponRequirement(&hero));
    hero.equip(EquipedLocation::HandSecondary, ItemRequirement::Shield);
    EXPECT_TRUE(shielded.meetsWeaponRequirement(&hero));
    // The weapon test comes before every use condition.
    EXPECT_EQ(basic.checkUse(&hero, hero.stats, nullptr, 0, false), SkillUseFailure::DontMeetRequirements);
    // Then the use conditions: without a target a skill that is not "Self"
    // or "AlwaysWorks" is out of range.
    hero.equip(EquipedLocation::HandPrimary, ItemRequirement::WeaponSword);
    EXPECT_EQ(basic.checkUse(&hero, hero.stats, nullptr, 0, false), SkillUseFailure::OutOfRange);
}

TEST_F(Skills, FacingAndWhatASkillAffects) {
    SkillBase& charge = skillAt("Charge", 0, 0);
    SkillBase& nova = skillAt("Nova", 0, 1);
    SkillBase& pick = skillAt("Pick", 0, 2);
    SkillBase& empty = skillAt("Empty", 0, 3);
    EXPECT_TRUE(charge.facesTarget(&hero));
    EXPECT_TRUE(charge.facesTarget(nullptr));
    EXPECT_FALSE(nova.facesTarget(&hero));
    EXPECT_TRUE(pick.facesTarget(&hero));
    EXPECT_FALSE(empty.facesTarget(&hero));
    hero.turns = false;
    EXPECT_FALSE(charge.facesTarget(&hero));

    SkillBase& keen = skillAt("Keen", 1, 3);
    SkillBase& howl = skillAt("Howl", 1, 4);
    EXPECT_TRUE(keen.affectsCriticals());
    EXPECT_FALSE(keen.affectsCrushingBlows());
    EXPECT_TRUE(keen.affectsDeepWounds());
    // Through the definition's status effect.
    EXPECT_TRUE(howl.affectsCriticals());
    EXPECT_FALSE(howl.affectsDeepWounds());
    EXPECT_FALSE(empty.affectsCriticals());
}

// The definitions own the effects built while loading: one for a named
// effect (known or not) and one for its per-level entry.
TEST_F(Skills, DefinitionsOwnTheirStatusEffects) {
    const SkillDefinition& fire = fixtureSkill("Fire");
    const StatusEffectBase* effect = StatusEffectBase::fromOwned(fire.statusEffectObject.get());
    const StatusEffectBase* perLevel = StatusEffectBase::fromOwned(fire.statusEffectPerLevelObject.get());
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(perLevel, nullptr);
    EXPECT_EQ(effect->getEntry(), fixtureEntry("Poison"));
    EXPECT_FLOAT_EQ(effect->healthChange, -10.0f);
    EXPECT_EQ(perLevel->getEntry(), fixtureEntry("PoisonPerLevel"));
    EXPECT_FLOAT_EQ(perLevel->healthChange, -4.0f);
    EXPECT_EQ(fire.statusEffectEntry, fixtureEntry("Poison"));

    const SkillDefinition& lost = fixtureSkill("Lost");
    ASSERT_NE(lost.statusEffectObject, nullptr);
    EXPECT_EQ(StatusEffectBase::fromOwned(lost.statusEffectObject.get())->getEntry(), nullptr);
    EXPECT_EQ(lost.statusEffectPerLevelObject, nullptr);
    EXPECT_EQ(fixtureSkill("Empty").statusEffectObject, nullptr);
    EXPECT_NE(fixtureSkill("Howl").statusEffectObject, nullptr);
    EXPECT_EQ(fixtureSkill("Howl").statusEffectPerLevelObject, nullptr);
}

// Class "Hero": TreeFirst (Basic, an unknown name, Fire, Ember linked to
// Fire), TreeSecond (Axe, Shielded, ToBasic, Keen, Howl).
TEST_F(Skills, RebuildFromTheClassTrees) {
    CountingList list;
    EXPECT_FALSE(list.update(nullptr, 1.0f, &hero));
    EXPECT_TRUE(list.update(characterClass("ClassHero"), 0.5f, &hero));
    EXPECT_EQ(list.rebuilt, 1);
    ASSERT_EQ(list.skills.size(), 8u);
    struct Slot {
        const char* name;
        int32_t tree;
        int32_t index;
    };
    const std::vector<Slot> slots = {{"Basic", 0, 0},    {"Fire", 0, 2},    {"Ember", 0, 3}, {"Axe", 1, 0},
                                     {"Shielded", 1, 1}, {"ToBasic", 1, 2}, {"Keen", 1, 3},  {"Howl", 1, 4}};
    for (size_t i = 0; i < slots.size(); ++i) {
        const SkillBase* skill = list.skills[i];
        EXPECT_EQ(skill->definition, &fixtureSkill(slots[i].name)) << i;
        EXPECT_EQ(skill->treeIndex, slots[i].tree) << i;
        EXPECT_EQ(skill->skillIndex, slots[i].index) << i;
        EXPECT_EQ(skill->owner, &hero) << i;
    }
    EXPECT_EQ(list.findByName("Ember")->linkedSkill, list.findByName("Fire"));
    EXPECT_EQ(list.findByName("ToBasic")->linkedSkill, list.findByName("Basic"));
    EXPECT_EQ(list.findByName("Fire")->linkedSkill, nullptr);

    // The same class again: no rebuild, the skills tick.
    list.skills[1]->startCooldown();
    EXPECT_FALSE(list.update(characterClass("ClassHero"), 1.0f, &hero));
    EXPECT_EQ(list.rebuilt, 1);
    EXPECT_EQ(list.created, 8);
    EXPECT_FLOAT_EQ(list.skills[1]->getCooldownLeft(), 2.0f);
    // Another class replaces the skills; a fixed list keeps them.
    EXPECT_TRUE(list.update(characterClass("ClassOther"), 1.0f, &hero));
    EXPECT_EQ(list.skills.size(), 5u);
    EXPECT_EQ(list.characterClass, characterClass("ClassOther"));
    list.fixed = true;
    EXPECT_FALSE(list.update(characterClass("ClassHero"), 1.0f, &hero));
    EXPECT_EQ(list.skills.size(), 5u);
    EXPECT_EQ(list.rebuilt, 2);
}

TEST_F(Skills, FindsAndSums) {
    SkillListBase list;
    list.rebuild(&hero, characterClass("ClassHero"));
    EXPECT_EQ(list.findSkill(0, 2), list.findByName("Fire"));
    EXPECT_EQ(list.findSkill(0, 1), nullptr);
    EXPECT_EQ(list.findByDefinition(&fixtureSkill("Keen")), list.skills[6]);
    EXPECT_EQ(list.findByName("fire"), nullptr);  // exactly
    EXPECT_EQ(list.findByName("NoSuchSkill"), nullptr);

    // Usable: a definition, the weapon test and learned. Basic needs a sword,
    // Shielded a shield; Fire (Skill3) is learned at 2 points, and Ember reads
    // the same stat through its link.
    hero.stats.set(CharacterStat::Skill3, 2);
    std::vector<std::string> usable;
    for (int32_t i = -1; list.nextUsableSkill(&hero, i);) usable.push_back(list.skills[size_t(i)]->definition->name);
    EXPECT_EQ(usable.size(), 2u);
    EXPECT_EQ(list.skills.size(), 8u);
    EXPECT_FLOAT_EQ(list.sumPowerGainOnHits(&hero, true, false, false, false), 1.5f + 1.0f);
    EXPECT_FLOAT_EQ(list.sumPowerGainOnHits(&hero, true, true, false, false), 1.5f + 2.0f + 1.0f);
    EXPECT_FLOAT_EQ(list.sumPowerGainOnHits(&hero, false, false, false, false), 0.0f);
    EXPECT_FLOAT_EQ(list.sumPowerGainWhenHit(&hero), 0.5f);
    EXPECT_FLOAT_EQ(list.sumPowerGainWhenDefended(&hero, 1), 4.0f);
    EXPECT_FLOAT_EQ(list.sumPowerGainWhenDefended(&hero, 2), 8.0f);
    EXPECT_FLOAT_EQ(list.sumPowerGainWhenDefended(&hero, 3), 0.0f);
    EXPECT_FLOAT_EQ(list.sumPowerGainOnKill(&hero), 16.0f);
    EXPECT_FLOAT_EQ(list.sumSkillBonus(&hero, CharacterStat::Armor, CharacterStat::Strength), 0.5f);
    EXPECT_FLOAT_EQ(list.sumSkillBonus(&hero, CharacterStat::Armor, CharacterStat::Dexterity), 0.0f);
    hero.stats.set(CharacterStat::Skill3, 0);
    EXPECT_FLOAT_EQ(list.sumPowerGainOnKill(&hero), 0.0f);

    // The skill needing strength: "Brawl" misses 5 points at 20 strength.
    SkillListBase fixed;
    fixed.fixed = true;
    SkillBase* brawl = new SkillBase();
    brawl->definition = &fixtureSkill("Brawl");
    brawl->setOwner(&hero);
    fixed.skills.push_back(brawl);
    hero.stats.set(CharacterStat::Strength, 20);
    EXPECT_EQ(fixed.findSkillNeedingStat(hero.stats, CharacterStat::Strength), brawl);
    EXPECT_EQ(fixed.findSkillNeedingStat(hero.stats, CharacterStat::Dexterity), nullptr);
    hero.stats.set(CharacterStat::Strength, 100);  // level 10, the last
    EXPECT_EQ(fixed.findSkillNeedingStat(hero.stats, CharacterStat::Strength), nullptr);
}

// Links that go round: each skill on the circle gets no link and an error;
// the skill that leads into it keeps its link, and no walk is endless.
TEST_F(Skills, ALinkedCircleIsBroken) {
    SkillListBase list;
    PrintCapture errors({MessageError});
    list.rebuild(&hero, characterClass("ClassLooped"));
    ASSERT_EQ(list.skills.size(), 4u);
    EXPECT_EQ(errors.lines(), (std::vector<std::string>{"Skill CircleA: its linked skills form a cycle\n",
                                                        "Skill CircleB: its linked skills form a cycle\n",
                                                        "Skill Itself: its linked skills form a cycle\n"}));
    EXPECT_EQ(list.findByName("CircleA")->linkedSkill, nullptr);
    EXPECT_EQ(list.findByName("CircleB")->linkedSkill, nullptr);
    EXPECT_EQ(list.findByName("Itself")->linkedSkill, nullptr);
    EXPECT_EQ(list.findByName("IntoCircle")->linkedSkill, list.findByName("CircleA"));
    EXPECT_EQ(list.findByName("IntoCircle")->getSkillStatIndex(false), CharacterStat::Skill1);
    // A circle set by hand: the walk gives up.
    list.skills[0]->linkedSkill = list.skills[1];
    list.skills[1]->linkedSkill = list.skills[0];
    EXPECT_EQ(list.skills[0]->getSkillStatIndex(false), 0);
}

// Within reach: by the skill's target test, else two grid cells edge to edge.
TEST_F(Skills, WithinReach) {
    TestHero target;
    hero.storePosition({0, 100.0f, 100.0f, true});
    target.storePosition({0, 163.0f, 100.0f, true});
    EXPECT_FALSE(hero.isWithinReach(nullptr, nullptr));
    EXPECT_TRUE(hero.isWithinReach(nullptr, &target));  // 63 < 2 x 32
    target.storePosition(withPositionX(target.position(), 165.0f));
    EXPECT_FALSE(hero.isWithinReach(nullptr, &target));
    target.setRadius(2.0f);
    hero.setRadius(2.0f);
    EXPECT_TRUE(hero.isWithinReach(nullptr, &target));
    SkillBase sweep;                                   // "MaxRange" 100
    EXPECT_TRUE(hero.isWithinReach(&sweep, &target));  // no definition: the grid rule
    sweep.definition = &fixtureSkill("Sweep");
    target.storePosition(withPositionX(target.position(), 200.0f));
    EXPECT_TRUE(hero.isWithinReach(&sweep, &target));
    target.storePosition(withPositionX(target.position(), 210.0f));
    EXPECT_FALSE(hero.isWithinReach(&sweep, &target));
}
