/*
 * Checks tooltips and descriptions against a small fixture database. The fixture brings up the
 * systems, a viewer and a worn set piece, and its helpers turn an item, skill or effect into raw
 * token text. One test strings many such texts together, raw and translated, and compares the
 * whole with a golden file; the others change single fields and look for exact pieces of raw text.
 * Some tests alter the global game data in place and don't put it all back, so they rely on SetUp
 * loading the database anew for each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationSystem.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "gamedata/SkillDefinition.h"
#include "shared/CovenantBase.h"
#include "shared/InventoryTestSupport.h"
#include "shared/MoneyTexts.h"
#include "shared/SkillRules.h"
#include "shared/SkillTexts.h"
#include "shared/StatusEffectBase.h"
#include "shared/TextTestSupport.h"

namespace {
namespace Group = InventoryGroupIndex;

// The fixture under tests/fixtures/shared/texts with its own English texts,
// a viewer of level 5 with some money and a worn piece of the set.
class Texts : public ::testing::Test {
protected:
    // Order matters: the systems come first because makeItem looks items up by entry name, the
    // viewer takes the inventory's pointer, and the inventory is sized before the hauberk is put
    // in. The level of 5 and the 150 copper are figures that the expected texts below count on.
    void SetUp() override {
        systems_ = std::make_unique<SystemsEnvironment>(
            SystemsSetup{.base = fixturePath("shared/texts"),
                         .prefix = "thornvale-texts-",
                         .console = true,
                         .colors = true,
                         .random = true,
                         .database = true,
                         .loadDatabase = true,
                         .rows = {"localization", "fieldRecords", "sharedModels", "gameData"},
                         // The start-up's registration reads the texts.
                         .steps = {"localization.register"}});
        inventory_ = std::make_unique<TestInventory>(&game_);
        viewer_ = std::make_unique<InventoryHero>(inventory_.get());
        sizeHeroInventory(*inventory_);
        viewer_->stats.set(CharacterStat::Level, 5);
        viewer_->stats.set(CharacterStat::Money, 150);
        viewer_->stats.set(CharacterStat::Strength, 20);
        viewer_->stats.set(CharacterStat::SkillPointsLeft, 1);
        inventory_->putItem(Group::Equipment, EquipedLocation::Chest, makeItem(&game_, "WardenHauberk"));
        covenant_.stats.set(CovenantStat::Money, 10);
    }
    // Undoes SetUp backwards: the viewer points to the inventory, so it goes first, and the
    // systems outlast both.
    void TearDown() override {
        viewer_.reset();
        inventory_.reset();
        systems_.reset();
    }

    std::unique_ptr<CountedItem> item(const std::string& entry, const std::vector<std::string>& modifiers = {}) {
        return std::unique_ptr<CountedItem>(makeItem(&game_, entry, modifiers));
    }
    std::string tooltip(const ItemBase& item, const ItemTooltipFlags& flags, const CovenantBase* covenant = nullptr) {
        std::string text;
        item.buildTooltip(viewer_.get(), covenant, flags, text);
        return text;
    }
    const SkillDefinition& skill(const std::string& name) {
        const SkillDefinition* found = gGameData->findSkill(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    // Sets the level on a copy of the viewer's stats, so cases don't affect one another. The level
    // goes into Skill1, which suits a skill that has no other stat as its requirement.
    std::string describeSkill(const SkillDefinition& skill, int32_t level, const CharacterClass* characterClass) {
        StatArray stats{viewer_->stats.count};
        stats.copyFrom(viewer_->stats);
        stats.set(CharacterStat::Skill1, level);
        std::string text;
        buildDescription(skill, stats, characterClass, CharacterStat::Skill1, false, text);
        return text;
    }
    // Loads the effect at level 1 and, where it names a per-level entry, that entry as a second
    // effect; the description gets both along with the level asked for. The 5 matches the viewer's
    // level from SetUp.
    std::string describeEffect(const std::string& name, int32_t level, const CharacterClass* characterClass) {
        StatusEffectBase effect;
        effect.setEntry(gDatabase->findEntry(name), 1, nullptr);
        StatusEffectBase perLevel;
        if (effect.perLevel) perLevel.setEntry(effect.perLevel, 1, nullptr);
        std::string text;
        effect.buildDescription(text, effect.perLevel ? &perLevel : nullptr, level, 5, characterClass);
        return text;
    }

    std::unique_ptr<SystemsEnvironment> systems_;
    TestGame game_;
    std::unique_ptr<TestInventory> inventory_;
    std::unique_ptr<InventoryHero> viewer_;
    CovenantBase covenant_;
};

// One golden entry: the raw text, then the text the English files make of it.
void addGolden(std::string& out, const std::string& name, const std::string& text) {
    out += "== " + name + "\n" + text + "\n-- English\n" + translateMessage(text) + "\n";
    // Checked apart from the golden comparison, so a missing key fails the test even while the
    // file is being written anew.
    for (const std::string& key : untranslatedKeys(text)) ADD_FAILURE() << name << ": no translation of " << key;
}
}  // namespace

// Golden texts of sample items, skills and effects, raw and in English. With
// THORNVALE_WRITE_GOLDEN set the file is written anew instead.
TEST_F(Texts, GoldenItemsSkillsAndEffects) {
    // Everything is appended to one string, so the order of the addGolden calls is the order of
    // the file; moving a call means writing the file anew.
    std::string out;
    const ItemTooltipFlags inBag{.showHints = true};
    const ItemTooltipFlags buying{.atVendorBuy = true, .showHints = true};
    const ItemTooltipFlags selling{.atVendorSell = true, .showHints = true};

    auto sword = item("SwordBriar");
    sword->group = Group::Bag1;
    addGolden(out, "plain sword in a bag", tooltip(*sword, inBag));
    addGolden(out, "plain sword on offer", tooltip(*sword, buying));

    auto rare = item("SwordBriar", {"ModifierKeen1", "ModifierHeron1", "ModifierSmouldering1"});
    // The names of the two entries below say rare, so the test stops if the three modifiers no
    // longer make it so.
    ASSERT_EQ(rare->rarity, ItemRarity::Rare);
    rare->identified = false;
    rare->group = Group::Bag1;
    addGolden(out, "unidentified rare in a bag", tooltip(*rare, inBag));
    // Only the group changes, so a difference between the two entries comes from where the item
    // lies.
    rare->group = Group::Stash;
    addGolden(out, "unidentified rare in the stash", tooltip(*rare, inBag));

    // The worn piece is the hauberk from SetUp. The helm lies in the bag, so it doesn't add to the
    // count.
    auto helm = item("WardenHelm");
    helm->identified = true;
    helm->group = Group::Bag1;
    addGolden(out, "set piece, one of three worn, in a bag", tooltip(*helm, inBag));
    addGolden(out, "set piece, one of three worn, sold", tooltip(*helm, selling));

    auto guard = item("GuardMireling");
    guard->linkedMonster = gDatabase->findEntry("MonsterMireling2");
    guard->linkMonsterArchetype();
    ASSERT_NE(guard->linkedArchetype, nullptr);
    addGolden(out, "guard on offer to a covenant", tooltip(*guard, buying, &covenant_));
    guard->group = Group::Bag1;
    addGolden(out, "guard in a bag", tooltip(*guard, inBag, &covenant_));

    auto potion = item("PotionHealth1");
    potion->group = Group::Bag1;
    addGolden(out, "potion in a bag", tooltip(*potion, inBag));
    addGolden(out, "potion on offer", tooltip(*potion, buying));

    auto cuirass = item("CuirassPlate");
    cuirass->durability = 0;
    cuirass->broken = true;
    cuirass->group = Group::Bag1;
    addGolden(out, "broken cuirass in a bag", tooltip(*cuirass, inBag));
    addGolden(out, "broken cuirass sold", tooltip(*cuirass, selling));

    const CharacterClass* mage = gGameData->findCharacterClass("Mage");
    ASSERT_NE(mage, nullptr);
    const SkillDefinition& venom = skill("VenomStrike");
    // Levels 0, 2 and 3 cover an unlearned skill, one with a next level still to come, and one at
    // its maximum.
    addGolden(out, "venom strike unlearned", describeSkill(venom, 0, mage));
    addGolden(out, "venom strike at 2", describeSkill(venom, 2, mage));
    addGolden(out, "venom strike maxed", describeSkill(venom, 3, mage));
    addGolden(out, "toughness at 1", describeSkill(skill("Toughness"), 1, mage));
    {
        StatArray stats{viewer_->stats.count};
        stats.copyFrom(viewer_->stats);
        stats.set(CharacterStat::Skill1, 1);
        std::string text;
        buildDecreaseCostText(venom, stats, CharacterStat::Skill1, text);
        addGolden(out, "venom strike taken back", text);
    }

    addGolden(out, "poison at 1", describeEffect("Poison", 1, nullptr));
    addGolden(out, "poison at 3", describeEffect("Poison", 3, nullptr));
    addGolden(out, "regeneration for a mage", describeEffect("Regeneration", 1, mage));
    addGolden(out, "stun against level 5", describeEffect("Stun", 1, nullptr));

    // Switched off last: the flags are global, and the entries above are to be built before they
    // change.
    gGameData->showSkillDetails = false;
    gGameData->showStatusEffectDetails = false;
    addGolden(out, "venom strike at 1 without details", describeSkill(venom, 1, mage));
    addGolden(out, "regeneration without details", describeEffect("Regeneration", 1, mage));

    const std::string path = fixturePath("shared/texts/golden.txt");
    // The variable only has to exist; an empty value counts too. The return skips the comparison,
    // and binary mode keeps line ends as "\n" on every platform, so the bytes match what was
    // built.
    if (std::getenv("THORNVALE_WRITE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << out;
        return;
    }
    EXPECT_EQ(out, readWholeFile(path)) << out;
}

namespace {
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
bool endsWith(const std::string& text, const std::string& tail) {
    // The size check must come first: with a longer tail the subtraction would wrap round and
    // compare would throw.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

// The item texts' edge cases, one small case each.
TEST_F(Texts, ItemTooltipEdgeCases) {
    const ItemTooltipFlags inBag{.showHints = true};
    auto sword = item("SwordBriar");
    sword->group = Group::Bag1;

    // No stats or no inventory: nothing at all.
    viewer_->withStats = false;
    EXPECT_EQ(tooltip(*sword, inBag), "");
    // Set back at once, since the later cases use this viewer again.
    viewer_->withStats = true;
    InventoryHero homeless(nullptr);
    // The starting text shows that the call neither adds to the string nor clears it.
    std::string none = "kept";
    sword->buildTooltip(&homeless, nullptr, inBag, none);
    EXPECT_EQ(none, "kept");

    // Multipliers can leave the maximum below the minimum: shown swapped.
    sword->minDamage[DamageType::Physical] = 9;
    sword->maxDamage[DamageType::Physical] = 3;
    EXPECT_TRUE(has(tooltip(*sword, inBag), "$$XtoYDamage~<3@@9@@>~$$")) << tooltip(*sword, inBag);

    // A multiplier of 0.8 takes off (1 - 0.8) * 100 = 20.0 per cent.
    sword->requirementsMult = 0.8f;
    EXPECT_TRUE(has(tooltip(*sword, inBag), "\n$$LowerRequirements~<20.0@@>~$$"));

    // An extreme durability modifier shows the saturated maximum.
    struct Wear {
        int32_t most;
        float mult;
        const char* line;
    };
    // The maximum becomes most * (1 + mult): 40 * 1.5 = 60, while 2000000000 * 2 = 4000000000
    // passes the int32_t limit and stops at 2147483647. The huge factors check both ends, the
    // negative one stopping at -2147483648.
    for (const Wear& w :
         {Wear{40, 0.5f, "\n$$Durability$$ 30 / 60"}, Wear{2000000000, 1.0f, "\n$$Durability$$ 30 / 2147483647"},
          Wear{40, 1.0e30f, "\n$$Durability$$ 30 / 2147483647"},
          Wear{40, -1.0e30f, "\n$$Durability$$ 30 / -2147483648"}}) {
        auto worn = item("SwordBriar");
        worn->group = Group::Bag1;
        worn->durability = 30;
        worn->maxDurability = w.most;
        worn->durabilityMult = w.mult;
        EXPECT_TRUE(has(tooltip(*worn, inBag), w.line)) << tooltip(*worn, inBag);
    }

    // Without hints neither a hint nor the hint colour appears.
    const std::string quiet = tooltip(*sword, {});
    EXPECT_FALSE(has(quiet, "Click")) << quiet;
    EXPECT_FALSE(has(quiet, "^c008")) << quiet;

    // Cursed and ego: both marks end the name, cursed first; each mark has its line.
    auto marked = item("SwordBriar", {"ModifierIntelligenceCursed1", "ModifierEgo"});
    marked->identified = true;
    EXPECT_TRUE(endsWith(marked->getDisplayName(true), "^c145 $$ItemCursed$$ $$ItemEgo$$"))
        << marked->getDisplayName(true);
    // With false the name field comes back as it is, without the marks.
    EXPECT_EQ(marked->getDisplayName(false), marked->name);
    const std::string markedText = tooltip(*marked, inBag);
    EXPECT_TRUE(has(markedText, "\n$$ItemCursedBonus~<+30@@>~$$")) << markedText;
    EXPECT_TRUE(has(markedText, "\n$$ItemEgoBonusWeapon~<+25@@>~$$")) << markedText;

    // The per-cent gains are tokens in every language.
    auto potion = item("PotionHealth1");
    // Fractions are shown as whole per cents: 0.25 as 25 and 0.1 as 10. The name of the power
    // follows basicType, with $$PowerName$$ when it is None.
    potion->healthGainPercent = 0.25f;
    potion->powerGainPercent = 0.1f;
    potion->basicType = ItemRequirement::Mana;
    const std::string gains = tooltip(*potion, inBag);
    EXPECT_TRUE(has(gains, "\n$$RegainXPercentHealth~<25@@>~$$")) << gains;
    EXPECT_TRUE(has(gains, "\n$$RegainXPercentPower~<10@@$$PowerMana$$@@>~$$")) << gains;
    potion->basicType = ItemRequirement::None;
    EXPECT_TRUE(has(tooltip(*potion, inBag), "$$RegainXPercentPower~<10@@$$PowerName$$@@>~$$"));

    // A gamble shows the base name and the gamble price, red when short.
    const std::string gamble = tooltip(*sword, {.atVendorBuy = true, .gamble = true});
    EXPECT_TRUE(has(gamble, "\n$$RightClickToGambleOn$$")) << gamble;
    // Compares two truths instead of a fixed price: the red code must be there exactly when the
    // price exceeds the viewer's 150 copper.
    EXPECT_EQ(has(gamble, "^c001\n$$GamblePrice$$: ^c145"), sword->getGamblePrice() > 150) << gamble;

    EXPECT_EQ(sword->getBasicTypeName(), "$$BasicTypeSword$$");
    potion->basicType = ItemRequirement::Faith;
    EXPECT_EQ(potion->getBasicTypeName(), "");
}

// The skill texts' edge cases.
TEST_F(Texts, SkillTextEdgeCases) {
    // A reference into the global game data: a change to the skill stays in force for the cases
    // after it.
    SkillDefinition& venom = *gGameData->findSkill("VenomStrike");
    StatArray stats{viewer_->stats.count};
    // This copy serves the direct calls below. describeSkill copies the viewer's stats itself, so
    // changes made here don't reach it.
    stats.copyFrom(viewer_->stats);

    struct ExtraCase {
        int32_t extra;
        const char* line;
    };
    // One extra enemy has a token without a number, three go through the token that takes the
    // count.
    for (const ExtraCase& c :
         {ExtraCase{1, "\n$$HitsOneExtraNearbyEnemy$$\n"}, ExtraCase{3, "\n$$HitsXExtraNearbyEnemies~<3@@>~$$\n"}}) {
        venom.extraEnemies = c.extra;
        EXPECT_TRUE(has(describeSkill(venom, 1, nullptr), c.line)) << c.extra;
    }

    // At least a minor distraction covers the major one.
    venom.requiredEntityStateOne =
        (1u << EntityState::EnemyMinorDistraction) | (1u << EntityState::EnemyMajorDistraction);
    EXPECT_TRUE(has(describeSkill(venom, 1, nullptr), "\n$$Requires$$: $$AtLeast$$ $$EnemyMinorDistraction$$\n"));

    // Without a class the power is "$$Power$$".
    EXPECT_TRUE(has(describeSkill(venom, 1, nullptr), "$$PowerNeededX~<$$Power$$@@6@@>~$$"));

    // pct(-0.2) = -16.7 prints as -17.
    EXPECT_TRUE(has(describeSkill(*gGameData->findSkill("Toughness"), 1, nullptr), "\n-17% $$Dexterity$$\n"));

    struct PerAttribute {
        float change;
        const char* shown;
    };
    SkillDefinition& toughness = *gGameData->findSkill("Toughness");
    // A small gain keeps two decimals, +0.05, while the others show one. 0.25 is exact in binary,
    // so its tie goes to the even digit, 0.2; -0.05f lies slightly beyond -0.05 and becomes -0.1.
    for (const PerAttribute& c :
         {PerAttribute{0.05f, "~<+0.05@@"}, PerAttribute{0.25f, "~<+0.2@@"}, PerAttribute{-0.05f, "~<-0.1@@"}}) {
        toughness.statChangePerAttributeChange = c.change;
        EXPECT_TRUE(has(describeSkill(toughness, 1, nullptr), "$$StatChangePerAttribute" + std::string(c.shown)))
            << c.change << describeSkill(toughness, 1, nullptr);
    }

    // Five more levels needed, with the plural ending.
    venom.statReq = CharacterStat::Level;
    // The copied stats hold level 5, so 10 - 5 = 5 are missing.
    venom.pointsReq = 10;
    std::string cost;
    buildCostText(venom, stats, CharacterStat::Skill1, false, cost);
    EXPECT_EQ(cost, "$$CostForNextPoint$$: ^c001$$XMoreStatRequired~<5@@$$Level$$@@>~$$s^c145");
    // With None the skill's level is taken from Skill1 again, which the next case sets to 1.
    venom.statReq = CharacterStat::None;

    // Taking back the first point at 100 copper a point: 300 copper, one point back.
    gGameData->valueEachPoint[ItemValueStat::Training] = 100.0f;
    stats.set(CharacterStat::Skill1, 1);
    stats.set(CharacterStat::Money, 1000);
    std::string back;
    buildDecreaseCostText(venom, stats, CharacterStat::Skill1, back);
    EXPECT_EQ(back, "$$CostToDecrease$$:^c002\n  $$Money$$: " + formatMoney(300, true) +
                        "^c145\n  $$SkillPointsRegained$$: 1");

    // The requires-level line, red when the viewer's level is short.
    std::string line;
    // Level 3 of the skill asks for level 5, which the viewer has exactly, so the line stays
    // uncoloured.
    buildRequiresLevelText(venom, 3, stats, false, line);
    EXPECT_EQ(line, "\n$$RequiresLevel$$ 5\n");
    stats.set(CharacterStat::Level, 4);
    line.clear();
    buildRequiresLevelText(venom, 3, stats, false, line);
    EXPECT_EQ(line, "^c001\n$$RequiresLevel$$ 5\n^c145");
    // Growing with the level, it is left out where only constants are wanted.
    line.clear();
    buildRequiresLevelText(venom, 3, stats, true, line);
    EXPECT_EQ(line, "");
}

// The effect texts' edge cases.
TEST_F(Texts, EffectTextEdgeCases) {
    StatusEffectBase effect;
    effect.setEntry(gDatabase->findEntry("Regeneration"), 1, nullptr);

    // Forever: no duration and no time left, also while running.
    effect.forever = true;
    // A running timer with 4 seconds left would otherwise show the time left, so the first half
    // proves that forever hides it and the second that it returns.
    effect.durationTimer.running = true;
    effect.durationTimer.remaining = 4.0f;
    std::string text;
    effect.buildDescription(text, nullptr, 1, 5, nullptr);
    EXPECT_FALSE(has(text, "$$Duration$$")) << text;
    EXPECT_FALSE(has(text, "$$TimeLeft$$")) << text;
    EXPECT_TRUE(has(text, "$$XHealthEachSecond~<+3.0@@>~$$")) << text;
    effect.forever = false;
    text.clear();
    effect.buildDescription(text, nullptr, 1, 5, nullptr);
    EXPECT_TRUE(has(text, "$$TimeLeft$$: 4 $$Seconds$$\n")) << text;

    // The power gain's own name without a class; +0.5 as +50.
    EXPECT_TRUE(has(text, "\n+50% $$PowerGainMult$$\n")) << text;

    // The multiplier is held in thousandths: 500 is 0.5, shown as +50%.
    effect.statMults.set(CharacterStat::Strength, 500);
    text.clear();
    effect.buildDescription(text, nullptr, 1, 5, nullptr);
    EXPECT_TRUE(has(text, "\n+50% $$Strength$$\n")) << text;
}
