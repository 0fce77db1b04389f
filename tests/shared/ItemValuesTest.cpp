#include <gtest/gtest.h>

#include <string>

#include "engine/core/StringUtils.h"
#include "engine/core/WorldGrid.h"
#include "gamedata/GameData.h"
#include "shared/ItemTestSupport.h"
#include "shared/StatusEffectBase.h"

namespace {
class ItemValues : public ::testing::Test {
protected:
    SystemsEnvironment env{itemFixtureSetup()};

    std::unique_ptr<TestItem> load(const std::string& name) {
        auto item = std::make_unique<TestItem>();
        item->setEntry(itemEntry(name));
        return item;
    }
};

// A world that answers only its difficulty.
class DifficultWorld : public WorldGrid {
public:
    explicit DifficultWorld(int32_t level) : level_(level) { gWorldGrid = this; }
    ~DifficultWorld() override { gWorldGrid = nullptr; }
    int32_t getNeighbourLevel(int32_t, int32_t) const override { return -1; }
    bool getLevelLocation(int32_t, int32_t&, int32_t&, int32_t&) const override { return false; }
    int32_t getLevelCount() const override { return 0; }
    Vec2 getAreaStartPosition(int32_t, std::string_view) const override { return Vec2{}; }
    int32_t getDifficulty() const override { return level_; }

private:
    int32_t level_;
};

// The lines of the golden dump for one item.
std::string dump(const std::string& title, TestItem& item) {
    std::string out = title + "\n";
    out += formatString("  rarity %d, strengths", item.rarity);
    for (const ItemModifier& m : item.modifiers) out += formatString(" %.4f", m.strength);
    out += formatString("\n  requirements: level %d, attributes %d %d %d %d %d\n", item.levelRequirement,
                        item.attributeRequirements[0], item.attributeRequirements[1], item.attributeRequirements[2],
                        item.attributeRequirements[3], item.attributeRequirements[4]);
    const int32_t armor = item.getArmor();
    const int32_t defense = item.getDefense();
    out += formatString("  armour %d, defence %d, damage", armor, defense);
    for (int32_t t = 0; t < DamageType::Count; ++t)
        out += formatString(" %s %d-%d", kDamageTypeNames[t], int32_t(item.getMinDamage(t)),
                            int32_t(item.getMaxDamage(t)));
    out += formatString(", dps %.3f\n", item.getDps());
    const int32_t single = item.getValue(false);
    const int32_t stack = item.getValue(true);
    const int32_t sell = item.getSellPrice();
    const int32_t gamble = item.getGamblePrice();
    out += formatString("  worth %d, value %d, stack of %d %d, sell %d, gamble %d\n", item.worth, single,
                        item.stackCount, stack, sell, gamble);
    const int32_t most = int32_t((1.0f + item.durabilityMult) * float(item.maxDurability));
    item.durability = most / 2;
    const int32_t repair = item.getRepairCost();
    const int32_t worn = item.getSellPrice();
    out += formatString("  durability %d of %d: repair %d, sell %d\n", item.durability, most, repair, worn);
    out += formatString("  time on ground %.1f\n", item.getTimeOnGround());
    return out;
}
}  // namespace

// Six sample items from random stream 0 as seeded: every value a player or a
// vendor sees. The weapon, worked by hand from the strengths the dump shows
// (s1 = 0.1247 for Keen1, s2 = 0.1904 for Heron1):
//
//   SwordBriar: level 3, 1.2 s an attack, 3-7 damage a second: 3-8 a hit,
//   each spread by 10 %: 2-4 and 7-9; drawn 3 and 8.
//   Keen1 (level 3): 0.1 + 0.01 x 3 = 0.13, spread 0.104 + s1 x 0.052 =
//   0.1105; the Uncommon rarity adds 0.1: damageMult 0.2105. Physical
//   trunc(1.2105 x 3) = 3, trunc(1.2105 x 8) = 9.
//   Heron1 (level 3): dexterity 2 + 0.9 = 2.9 -> 2, spread at s2 to
//   1 + floor(3 x 0.1904) = 1; weapon speed 0.036 spread to 0.0288 + s2 x
//   0.0144 = 0.03154: an attack of 1.2 x (1 - 0.03154) = 1.16215 s.
//   dps = (3 + 9) / (2 x 1.16215) = 5.163.
//   Worth: 12 x 5.163 + 99 (40, Keen 20 + 4 x 3, Heron 15 + 4 x 3) + 15 x 1
//   dexterity = 175.95; x (1 + (175.95 / 500 + 1) x 5 x 5 / 500) = 187.84:
//   187. Sell: 187 x (0.35 - 0.2 x 187 / 2000) = 61.95 -> 61, less the
//   repair of the drawn durability. At 20 of 40: repair ceil(187 x (0.15 -
//   0.1 x 187 / 2000) x 20 / 40) = ceil(13.15) = 14; sell 61 - 14 = 47.
//   Gamble: the plain sword's part 12 x 11 / 2.4 + 99 = 154, h = ceil(154 x
//   1.0654) = 165; ceil(1.5 x (187 - 165) + 165) = 198. Uncommon: 300 x 2 s
//   on the ground.
TEST_F(ItemValues, GoldenDumpOfSixSampleItems) {
    std::string out;
    auto sword = buildItem("SwordBriar", {"ModifierKeen1", "ModifierHeron1"}, -1.0f);
    out += dump("SwordBriar + ModifierKeen1 + ModifierHeron1", *sword);
    out += dump("CuirassPlate", *buildItem("CuirassPlate"));
    out += dump("WardenHelm", *buildItem("WardenHelm"));
    out += dump("PotionHealth1", *buildItem("PotionHealth1"));
    out += dump("Bag1", *buildItem("Bag1"));
    auto loaves = buildItem("LoafBarley");
    loaves->setStackCount(7);
    out += dump("LoafBarley x 7", *loaves);
    const std::string golden = readWholeFile(fixturePath("shared/items/golden.txt"));
    EXPECT_EQ(out, golden) << out;
}

TEST_F(ItemValues, CombatValuesAndWear) {
    auto item = buildItem("Everything", {"ModifierEmbers"}, 0.5f);
    item->damageMult = 1.0f;
    // Physical doubles, fire does not.
    EXPECT_EQ(item->getMinDamage(DamageType::Fire), 15);
    EXPECT_EQ(item->getMinDamage(DamageType::Physical), 2 * item->minDamage[DamageType::Physical]);
    EXPECT_EQ(item->getMinDamage(ItemBase::kAllDamageTypes), 15 + 2 * item->minDamage[DamageType::Physical]);
    EXPECT_EQ(item->getMinDamage(-1), 0);
    // No attack time, no damage per second, no division.
    item->speed = 0.0f;
    EXPECT_EQ(item->getDps(), 0.0f);
    auto bag = buildItem("Bag1");
    EXPECT_EQ(bag->getDps(), 0.0f);
    bag->speed = 1.0f;
    EXPECT_EQ(bag->getDps(), 0.0f);

    auto helm = buildItem("HelmIron");
    helm->statChanges.set(CharacterStat::Armor, 5);
    helm->armorMult = 0.5f;
    EXPECT_EQ(helm->getArmor(), int32_t((5.0f + float(helm->baseArmor)) * 1.5f));
    helm->defenseMult = 1.0f;
    EXPECT_EQ(helm->getDefense(), 2 * helm->baseDefense);
    EXPECT_TRUE(helm->isArmor());
    EXPECT_FALSE(helm->isWeapon());
    // Wear: badly worn below a quarter of the maximum, broken at 0.
    helm->maxDurability = 40;
    helm->durability = 10;
    EXPECT_FALSE(helm->isBadlyWorn());
    helm->durability = 9;
    EXPECT_TRUE(helm->isBadlyWorn());
    EXPECT_FALSE(helm->isBroken());
    helm->durability = 0;
    EXPECT_TRUE(helm->isBroken());
    EXPECT_FALSE(bag->isBroken());
    EXPECT_FALSE(bag->isBadlyWorn());
}

TEST_F(ItemValues, WorthAndPricesAtTheEdges) {
    // Broken: worth 0 and sold for 0; worn out but not broken keeps its worth.
    auto sword = buildItem("SwordBriar");
    const int32_t worth = sword->getValue(false);
    EXPECT_GT(worth, 0);
    sword->durability = 0;
    sword->worth = -1;
    EXPECT_EQ(sword->getValue(false), worth);
    sword->broken = true;
    sword->worth = -1;
    EXPECT_EQ(sword->getValue(false), 0);
    EXPECT_EQ(sword->getSellPrice(), 0);

    // Stacks: 5 of worth 10 cost 50 as a stack; a QuestStart stack always.
    auto letters = buildItem("LetterSealed");
    auto loaves = buildItem("LoafBarley");
    for (TestItem* item : {letters.get(), loaves.get()}) {
        item->setStackCount(5);
        item->worth = 10;
    }
    EXPECT_EQ(loaves->getValue(true), 50);
    EXPECT_EQ(loaves->getValue(false), 10);
    EXPECT_EQ(letters->getValue(true), 50);
    EXPECT_EQ(letters->getValue(false), 50);
    loaves->setStackCount(6);
    EXPECT_EQ(loaves->worth, -1);

    // Crystal and obsidian cost nothing to repair.
    auto crystal = buildItem("SwordBriar", {"ModifierCrystal"}, 0.5f);
    crystal->durability = 1;
    EXPECT_EQ(crystal->getRepairCost(), 0);
    auto worn = buildItem("SwordBriar");
    worn->durability = 1;
    EXPECT_GT(worn->getRepairCost(), 0);
    // A repair dearer than the sale: sold for 0, never less.
    gGameData->maxRepairCostPercent = 5.0f;
    gGameData->minRepairCostPercent = 5.0f;
    EXPECT_EQ(worn->getSellPrice(), 0);

    // Without price steps the factor is 1: worth is the sum of the parts.
    gGameData->intervalForPriceIncrease = 0.0f;
    auto bag = buildItem("Bag1");
    EXPECT_EQ(bag->getValue(false), 30 + 8 * 40);
    // A use effect adds its own worth: 2 health a tick, 10 ticks, 5 a point.
    auto potion = buildItem("PotionHealth1");
    EXPECT_FLOAT_EQ(potion->useEffect->computeValue(), 100.0f);
    EXPECT_EQ(potion->getValue(false), int32_t(10 + (24 + 36) * 0.5f * 1 + 100));

    // Time on ground: the item's own, else the rarity's share of the base.
    EXPECT_FLOAT_EQ(load("Everything")->getTimeOnGround(), 42.0f);
    EXPECT_FLOAT_EQ(buildItem("Bag1")->getTimeOnGround(), 300.0f);
    EXPECT_FLOAT_EQ(buildItem("SwordBriar", {"ModifierKeen1", "ModifierHeron1"}, 0.5f)->getTimeOnGround(), 600.0f);
}

// The guard: its monster's level plus the difficulty's start, a worth and
// an upkeep from its archetype.
TEST_F(ItemValues, GuardItemsWorthAndUpkeep) {
    auto guard = buildItem("GuardMireling");
    guard->linkedMonster = itemEntry("MonsterMireling2");
    guard->linkMonsterArchetype();
    ASSERT_NE(guard->linkedArchetype, nullptr);
    EXPECT_EQ(guard->linkedArchetype, gGameData->findMonsterArchetype("ArchetypeMireling"));
    // Level 4 + 1 (Normal): the tooltip's level 4 plus one.
    EXPECT_EQ(guard->getLinkedMonsterLevel(), 5);
    // 30 x 5 x 1.5 x 2 = 450, times 1 + (450 / 500 + 1) x 5 x 5 / 500.
    EXPECT_EQ(guard->getValue(false), 492);
    // floor(5 x 5 x 1.5) = 37.
    EXPECT_EQ(guard->getLinkedMonsterBonus(), 37);
    {
        DifficultWorld champion(WorldDifficultyLevel::Champion);
        EXPECT_EQ(guard->getLinkedMonsterLevel(), 12);
        EXPECT_EQ(guard->getLinkedMonsterBonus(), 37);  // kept until made stale
        guard->linkedMonsterBonus = -1;
        EXPECT_EQ(guard->getLinkedMonsterBonus(), 90);
    }
    guard->broken = true;
    EXPECT_EQ(guard->getLinkedMonsterBonus(), 0);
    // Through a base entry without a type of its own; a non-monster links none.
    guard->linkedMonster = itemEntry("MonsterMirelingCopy");
    guard->linkMonsterArchetype();
    EXPECT_NE(guard->linkedArchetype, nullptr);
    guard->linkedMonster = itemEntry("Bag1");
    guard->linkMonsterArchetype();
    EXPECT_EQ(guard->linkedArchetype, nullptr);
}

// The identify fee: due only for an unidentified item with a prefix or
// suffix; v = the stack's value, ceil(identify% (v) x v x sell% (v)).
TEST_F(ItemValues, IdentifyCost) {
    EXPECT_EQ(identifyCost(nullptr), 0);
    auto plain = buildItem("SwordBriar");
    EXPECT_FALSE(plain->needsIdentify());
    EXPECT_EQ(identifyCost(plain.get()), 0);
    auto magic = buildItem("SwordBriar", {"ModifierKeen1"}, 0.5f);
    magic->worth = 1000;
    EXPECT_TRUE(magic->needsIdentify());
    // identify 0.2 - 0.15 x 1000 / 2000 = 0.125; sell 0.35 - 0.2 x 0.5 = 0.25.
    EXPECT_EQ(identifyCost(magic.get()), 32);  // ceil(0.125 x 250)
    magic->identified = true;
    EXPECT_EQ(identifyCost(magic.get()), 0);
    EXPECT_TRUE(magic->isIdentified());
    magic->identified = false;
    magic->alwaysIdentified = true;
    EXPECT_EQ(identifyCost(magic.get()), 0);
}
