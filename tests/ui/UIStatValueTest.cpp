// The stat widgets over a hero the test describes and the fixture's class:
// their texts and colours, the bar's quad, the marker's slide and what the
// tool-tips say for each stat.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "engine/core/ColorSystem.h"
#include "engine/core/TextParser.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "support/TestSupport.h"
#include "ui/HeadlessUi.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UINameTables.h"
#include "ui/widgets/UIStatValue.h"

namespace {
namespace CS = CharacterStat;

// A hero with the stats, entities and skill answers a test gives it.
struct StatClient final : UIClientAccess {
    bool hero = true;
    // A stat that no test has set reads as 0 through heroStat, so a case fills in just the stats
    // its widget reads.
    std::map<int32_t, int32_t> stats;
    std::map<int32_t, UIEntityInfo> entities;  // by UIEntity kind
    // The part of an attribute's value that comes from passive skills, keyed by the attribute such
    // as CS::Strength rather than its base stat.
    std::map<int32_t, int32_t> skillShare;
    // Keyed by the stat that gains and then by the attribute that feeds it, so a bonus given for
    // Strength leaves the other attributes' tool-tips alone.
    std::map<std::pair<int32_t, int32_t>, float> bonuses;
    bool hasBonusSkill = false;
    // The angle brackets make an amount easy to spot in an expected text and keep the expectations
    // independent of how money is really worded. The form argument is ignored.
    std::string moneyText(int32_t amount, MoneyForm) override { return "<" + std::to_string(amount) + " coins>"; }

    bool hasHero() override { return hero; }
    // The count check keeps a plain read from inserting a zero entry into the map.
    int32_t heroStat(int32_t stat) override { return stats.count(stat) ? stats[stat] : 0; }
    // The second argument is ignored, so one entry answers for a kind whatever index is asked.
    // When the kind has no entry, out is left untouched and the caller gets false.
    bool entity(int32_t kind, int32_t, UIEntityInfo& out) override {
        auto found = entities.find(kind);
        if (found == entities.end()) return false;
        out = found->second;
        return true;
    }
    int32_t heroAttributeSkillShare(int32_t stat) override { return skillShare.count(stat) ? skillShare[stat] : 0; }
    float heroSkillBonus(int32_t kind, int32_t attribute) override {
        auto found = bonuses.find({kind, attribute});
        return found == bonuses.end() ? 0.0f : found->second;
    }
    // Answers for base Strength alone and leaves the outputs untouched otherwise. The shortfall is
    // counted from the current base, so 4 with a base of 10 shows up as a needed attribute of 14
    // in the tool-tip.
    bool heroNextBonusSkill(int32_t baseAttribute, std::string& baseName, int32_t& nextLevel,
                            int32_t& shortfall) override {
        if (!hasBonusSkill || baseAttribute != CS::BaseStrength) return false;
        baseName = "Cleave";
        nextLevel = 3;
        shortfall = 4;
        return true;
    }
};

// Sets up the environment and a level 5 hero whose attributes are all 10, then hands the fake
// client to the widgets. Tests change client directly afterwards; the widgets pick the change up
// on their next call, so they need not be rebuilt.
struct StatRig {
    // The environment is built in the initializer list because the body already uses gUISystem and
    // gGameData.
    StatRig() : env(headlessUiSetup(fixturePath("ui/stats"))) {
        gUISystem->initialize();
        setUIClientAccess(&client);
        heroClass = gGameData->findCharacterClassIndex("ClassTester");
        client.stats[CS::Class] = heroClass;
        client.stats[CS::Level] = 5;
        // Relies on the five base attributes, and likewise the five current ones, being numbered
        // consecutively from Strength. Base and current start equal, so an attribute counts as
        // neither raised nor lowered until a test changes one of them.
        for (int32_t a = 0; a < 5; ++a) {
            client.stats[CS::BaseStrength + a] = 10;
            client.stats[CS::Strength + a] = 10;
        }
        // The class is given twice, as the hero's stat above and on the entity here, because
        // widgets can look it up either way: the decrease cost vanishes when the stat is -1, while
        // tool-tips are refused for an entity with no class.
        UIEntityInfo self;
        self.isHero = true;
        self.classIndex = heroClass;
        client.entities[UIEntity::PlayerClient] = self;
    }
    // The client is a member of this object, so the global pointer to it has to be cleared before
    // the members are destroyed.
    ~StatRig() { setUIClientAccess(nullptr); }

    // A widget of the type read from the keys of a menu block.
    template <class Widget>
    std::unique_ptr<Widget> make(const std::string& keys) {
        auto widget = std::make_unique<Widget>();
        // The parser is given a pointer into this string, so the string must be a named local that
        // lives through readBlock and not a temporary.
        const std::string block = "{\n" + keys + "\n}\n";
        TextParser parser(block.data(), block.size());
        widget->readBlock(parser);
        return widget;
    }

    // Declared first so that it is constructed before the client and destroyed after it.
    SystemsEnvironment env;
    StatClient client;
    int32_t heroClass = -1;
};

// Builds the code that opens a coloured text, padding the colour's number to three digits, so
// number 2 becomes ^c002. A normal code takes six bytes with its terminator and fits the buffer.
std::string colour(const char* name) {
    char code[8];
    std::snprintf(code, sizeof code, "^c%03d", colorTypeFromName(name));
    return code;
}

TEST(StatValue, TextsFollowConversionsMaximaAndColours) {
    StatRig rig;
    auto strength = rig.make<UIStatValue>(
        "entityType PlayerClient\nstat Normal Strength\nmaxedColor Gold\nincreasedColor Green\ndecreasedColor Red");
    auto health = rig.make<UIStatValue>("entityType PlayerClient\nstat Other Health MaxHealth");
    auto divided = rig.make<UIStatValue>("entityType PlayerClient\nstat Other Health MaxHealth\ndivider /");
    auto percent =
        rig.make<UIStatValue>("entityType PlayerClient\nstat Other Health MaxHealth\nconversionType Percent");
    auto large = rig.make<UIStatValue>("entityType PlayerClient\nstat Normal Xp\nconversionType LargeNumber");

    struct Case {
        const char* what;
        // These go into the base stat, the current stat and the passive skill share, in that
        // order.
        int32_t base, value, share;
        std::string expected;
    };
    // The current value is compared with base plus skill share, not with the base alone. With base
    // 10 and share 5, a value of 15 counts as unchanged and stays plain, while 14 is one short and
    // turns red. Plain texts carry no codes, and coloured ones close with ^c145. The maxed colour
    // depends on the base reaching 50, so 49 is still plain.
    const Case attributeCases[] = {
        {"at its base", 10, 10, 0, "10"},
        {"raised by equipment", 10, 12, 0, colour("Green") + "12^c145"},
        {"lowered by a curse", 10, 8, 0, colour("Red") + "8^c145"},
        {"raised only by a passive skill share", 10, 15, 5, "15"},
        {"lowered below base plus skill share", 10, 14, 5, colour("Red") + "14^c145"},
        {"one short of the maximum base", 49, 49, 0, "49"},
        {"base at the maximum", 50, 50, 0, colour("Gold") + "50^c145"},
    };
    for (const Case& c : attributeCases) {
        // All three inputs are written for each case, so nothing carries over from the case
        // before.
        rig.client.stats[CS::BaseStrength] = c.base;
        rig.client.stats[CS::Strength] = c.value;
        rig.client.skillShare[CS::Strength] = c.share;
        EXPECT_EQ(strength->statText(false, true), c.expected) << c.what;
    }
    // The value-only form says the attribute is maxed.
    EXPECT_EQ(strength->statText(true, true), colour("Gold") + "50 (maxed)^c145");

    // A reference into the client's map, so changing it changes what the next entity() call copies
    // out to the widgets.
    UIEntityInfo& self = rig.client.entities[UIEntity::PlayerClient];
    struct Bar {
        int32_t value, max;
        std::string plain, withDivider, percent;
    };
    // The same two numbers go through three widgets: without a divider they are parted by two
    // spaces, with one by the divider between spaces, and as a percentage the maximum disappears.
    // 50 of 200 gives 25%. A maximum of 0 is still printed by the first two, and the percent form
    // must not divide by it.
    const Bar bars[] = {
        {30, 100, "30  100", "30 / 100", "30%"},
        {50, 200, "50  200", "50 / 200", "25%"},
        {7, 0, "7  0", "7 / 0", "0%"},  // a maximum below 1 gives 0
        {1500, 2000, "1,500  2,000", "1,500 / 2,000", "75%"},
    };
    for (const Bar& b : bars) {
        self.health = b.value;
        self.maxHealth = b.max;
        EXPECT_EQ(health->statText(false, true), b.plain);
        EXPECT_EQ(divided->statText(false, true), b.withDivider);
        EXPECT_EQ(percent->statText(false, true), b.percent);
    }

    // Grouping counts digits from the right and leaves the sign out, so -1000 becomes -1,000.
    rig.client.stats[CS::Xp] = 1234567;
    EXPECT_EQ(large->statText(false, true), "1,234,567");
    rig.client.stats[CS::Xp] = -1000;
    EXPECT_EQ(large->statText(false, true), "-1,000");
}

TEST(StatValue, UnknownStatNamesShowNothingAndReadNothing) {
    StatRig rig;
    // One unknown name is enough to make the whole widget unknown: a misspelt stat, a name the
    // Other table does not have, a good first stat with a bad second one, or an unknown stat type.
    for (const char* keys :
         {"entityType PlayerClient\nstat Normal Strenght", "entityType PlayerClient\nstat Other Mana",
          "entityType PlayerClient\nstat Normal Health Nonsense", "stat Bogus Strength"}) {
        auto widget = rig.make<UIStatValue>(keys);
        EXPECT_FALSE(widget->statKnown) << keys;
        EXPECT_EQ(widget->statText(false, true), "") << keys;
        // Index 0 is the widget's stat and index 1 its second or neighbouring one. Both must read
        // 0 when the names were not resolved, rather than use an unresolved number as a stat.
        EXPECT_EQ(widget->statValue(0), 0) << keys;
        EXPECT_EQ(widget->statValue(1), 0) << keys;
    }
    // The neighbour read of the last stat of a table stays inside it.
    auto last = rig.make<UIStatValue>("entityType PlayerClient\nstat Normal Stats");
    EXPECT_TRUE(last->statKnown);
    // The stat itself is known, but there is no entry after it, so the neighbour reads as 0.
    EXPECT_EQ(last->statValue(1), 0);
    // A Covenant stat of a widget that names no covenant reads 0.
    auto covenant = rig.make<UIStatValue>("entityType PlayerClient\nstat Covenant Money");
    EXPECT_EQ(covenant->covenantIndex(), -1);
    EXPECT_EQ(covenant->statValue(0), 0);
}

TEST(StatValue, DecreaseCostIsRedWhenTheHeroCannotPayAndGreenWhenItCan) {
    StatRig rig;
    auto strength = rig.make<UIStatValue>("entityType PlayerClient\nstat Normal Strength");
    // Only the base is raised, and the cost follows from it: (15 - 10) * 100 = 500, which
    // moneyText turns into <500 coins>.
    rig.client.stats[CS::BaseStrength] = 15;  // five above the class's start, 100 each
    const std::string tail = "\n  $$Money$$: " + std::string("<500 coins>") + "^c145";
    // One coin short of the cost, followed below by exactly the cost, which pins the comparison:
    // having just enough counts as able to pay.
    rig.client.stats[CS::Money] = 499;
    EXPECT_EQ(strength->textFromSource(UITextSource::DecreaseAttributeMoney, -1, ""),
              "$$CostToDecrease$$:^c001" + tail);
    rig.client.stats[CS::Money] = 500;
    EXPECT_EQ(strength->textFromSource(UITextSource::DecreaseAttributeMoney, -1, ""),
              "$$CostToDecrease$$:^c002" + tail);
    // The tool-tip chains the cost through the widget's highlight sources.
    auto chained = rig.make<UIStatValue>(
        "entityType PlayerClient\nstat Normal Strength\nhighlightTextSource DecreaseAttributeMoney");
    std::string tip, extra;
    ASSERT_TRUE(chained->getToolTip(0, 0, tip, extra));
    EXPECT_NE(tip.find("$$CostToDecrease$$:^c002" + tail), std::string::npos) << tip;
    // Without a class there is no cost.
    rig.client.stats[CS::Class] = -1;
    EXPECT_EQ(strength->textFromSource(UITextSource::DecreaseAttributeMoney, -1, ""), "");
}

TEST(StatBar, TheQuadFollowsValueOverMaximumUnclamped) {
    StatRig rig;
    // The three bars share one stat pair and one position, so a case can check them together. The
    // vertical one swaps width and height so that its long side is 200 as well.
    auto bar =
        rig.make<UIStatBar>("entityType PlayerClient\nstat Other Health MaxHealth\nposition 100 50\nsize 200 20");
    auto reversed = rig.make<UIStatBar>(
        "entityType PlayerClient\nstat Other Health MaxHealth\nposition 100 50\nsize 200 20\nreversed 1");
    auto vertical = rig.make<UIStatBar>(
        "entityType PlayerClient\nstat Other Health MaxHealth\nposition 100 50\nsize 20 200\nvertical 1");
    UIEntityInfo& self = rig.client.entities[UIEntity::PlayerClient];
    struct Case {
        int32_t value, max;
        bool drawn;
        // Corners are x and y of the first corner, then x and y of the opposite one.
        float plain[4], turned[4], upright[4];
    };
    // The long side is scaled by value over maximum. At 50 of 100 the plain bar ends at 100 + 200
    // * 0.5 = 200, and the vertical one at 50 + 200 * 0.5 = 150. The reversed bar starts from the
    // far corner (300, 70) and runs back to 300 - 100 = 200. At 200 of 100 nothing is clamped, so
    // the plain bar reaches 500 and the reversed one -100. A value of 0 still reports a quad, of
    // zero length, whereas a maximum of 0 or less reports none.
    const Case cases[] = {
        {50, 100, true, {100, 50, 200, 70}, {300, 70, 200, 50}, {100, 50, 120, 150}},
        {100, 100, true, {100, 50, 300, 70}, {300, 70, 100, 50}, {100, 50, 120, 250}},
        {200, 100, true, {100, 50, 500, 70}, {300, 70, -100, 50}, {100, 50, 120, 450}},
        {0, 100, true, {100, 50, 100, 70}, {300, 70, 300, 50}, {100, 50, 120, 50}},
        {50, 0, false, {}, {}, {}},
        {50, -5, false, {}, {}, {}},
    };
    for (const Case& c : cases) {
        self.health = c.value;
        self.maxHealth = c.max;
        float q[4] = {};
        ASSERT_EQ(bar->barCorners(q[0], q[1], q[2], q[3]), c.drawn) << c.value << "/" << c.max;
        // Without a quad there are no corners to compare, and the case's arrays hold placeholders.
        if (!c.drawn) continue;
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(q[i], c.plain[i]) << c.value << " corner " << i;
        ASSERT_TRUE(reversed->barCorners(q[0], q[1], q[2], q[3]));
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(q[i], c.turned[i]) << c.value << " reversed corner " << i;
        ASSERT_TRUE(vertical->barCorners(q[0], q[1], q[2], q[3]));
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(q[i], c.upright[i]) << c.value << " vertical corner " << i;
    }
    // The bar's own tool-tip: value over maximum, or the converted value.
    self.health = 1500;
    self.maxHealth = 2000;
    std::string tip, extra;
    // The value is joined to the maximum with a slash even though this widget was given no divider
    // key.
    EXPECT_TRUE(bar->getToolTip(0, 0, tip, extra));
    EXPECT_EQ(tip, "1,500 / 2,000");
    // Set on the live widget instead of through its keys, which shows that the tool-tip looks at
    // the conversion on each call: 1500 of 2000 is 75%.
    bar->conversionType = StatConversionType::Percent;
    EXPECT_TRUE(bar->getToolTip(0, 0, tip, extra));
    EXPECT_EQ(tip, "75%");
}

TEST(StatWidget, TheMarkerSlidesWrapsOrStops) {
    StatRig rig;
    const std::string keys =
        "entityType PlayerClient\nstat Normal Xp\nstatControlsPosition 1\nstartPosition 100 40\n"
        "endPosition 300 80\nsize 10 10\nposition 7 9\n";
    // The three markers differ only in multiplier and wrapping. The position key of 7 9 is there
    // to be overwritten by the two that slide and kept by the one that does not.
    auto wraps = rig.make<UIStatWidget>(keys + "statMultiplier 100\nstatWraps 1");
    auto stops = rig.make<UIStatWidget>(keys + "statMultiplier 100");
    auto still = rig.make<UIStatWidget>(keys);
    struct Case {
        int32_t xp;
        float wrappedX, wrappedY, stoppedX, stoppedY;
    };
    // The fraction is experience over the multiplier, and x is also moved back by half the width
    // of 10 while y is not. At 50 the fraction is 0.5, so x = 100 + 200 * 0.5 - 5 = 195 and y = 40
    // + 40 * 0.5 = 60. At 325 the wrapping marker keeps 0.25 of 3.25 and lands on 145, 50, while
    // the stopping one is held at 1 and stays at 295, 80.
    const Case cases[] = {
        {0, 95, 40, 95, 40},
        {50, 195, 60, 195, 60},
        {150, 195, 60, 295, 80},
        {325, 145, 50, 295, 80},
    };
    for (const Case& c : cases) {
        rig.client.stats[CS::Xp] = c.xp;
        // The position changes in update, so the stat has to be set before it and the position
        // read after it.
        wraps->update(0.0f);
        stops->update(0.0f);
        still->update(0.0f);
        EXPECT_FLOAT_EQ(wraps->position.x, c.wrappedX) << c.xp;
        EXPECT_FLOAT_EQ(wraps->position.y, c.wrappedY) << c.xp;
        EXPECT_FLOAT_EQ(stops->position.x, c.stoppedX) << c.xp;
        EXPECT_FLOAT_EQ(stops->position.y, c.stoppedY) << c.xp;
        // A multiplier of 0 leaves the marker where it starts.
        EXPECT_FLOAT_EQ(still->position.x, 7.0f);
        EXPECT_FLOAT_EQ(still->position.y, 9.0f);
    }
    // The experience debt moves by debt plus experience over what is needed.
    auto debt = rig.make<UIStatWidget>(
        "entityType PlayerClient\nstat Normal XpDebt\nstatControlsPosition 1\nstartPosition 0 0\n"
        "endPosition 100 0\nstatMultiplier 1000");
    // (30 + 20) / 100 = 0.5 puts the marker halfway to 100. The widget's multiplier of 1000 does
    // not enter this fraction.
    rig.client.stats[CS::Xp] = 20;
    rig.client.stats[CS::XpNeeded] = 100;
    rig.client.stats[CS::XpDebt] = 30;
    debt->update(0.0f);
    EXPECT_FLOAT_EQ(debt->position.x, 50.0f);
    // With no debt the marker returns to the start, although the 20 experience are still there and
    // would otherwise give 0.2.
    rig.client.stats[CS::XpDebt] = 0;
    debt->update(0.0f);
    EXPECT_FLOAT_EQ(debt->position.x, 0.0f);
}

// The tool-tip of a hero stat widget.
std::string tipOf(StatRig& rig, const std::string& keys) {
    // A new widget is made on each call, so no state passes from one tool-tip to the next; what
    // does persist is whatever the test left in rig.client.
    auto widget = rig.make<UIStatValue>(keys);
    std::string tip, extra;
    // An EXPECT and not an ASSERT, because the fatal form can only be used in functions that
    // return void. After a failure the caller goes on with whatever text there is.
    EXPECT_TRUE(widget->getToolTip(0, 0, tip, extra)) << keys;
    return tip;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(StatToolTip, AttributesShowTheirGainsNowAndAtTheNextPoint) {
    StatRig rig;
    std::string tip = tipOf(rig, "entityType PlayerClient\nstat Normal Strength");
    // 2 damage per 100 strength points a point, half a crushing-blow percent.
    EXPECT_EQ(tip,
              "$$Strength$$\n\n$$BaseAmount$$: 10\n$$CurrentAmount$$: 10\n"
              "  +20.0% $$Damage$$\n  +5.0% $$CrushingBlowChance$$\n\n"
              "$$StatAt$$ 11 $$Strength$$:\n  +22.0% $$Damage$$\n  +5.5% $$CrushingBlowChance$$\n\n");
    // A passive skill's bonus adds to the class's coefficient; the next bonus
    // skill names its level and the attribute it needs.
    rig.client.bonuses[{CS::MaxDamage, CS::Strength}] = 0.01f;
    rig.client.hasBonusSkill = true;
    tip = tipOf(rig, "entityType PlayerClient\nstat Normal Strength");
    EXPECT_TRUE(has(tip, "  +30.0% $$Damage$$\n")) << tip;
    EXPECT_TRUE(has(tip, "  +33.0% $$Damage$$\n")) << tip;
    EXPECT_TRUE(has(tip, "$$NextBonusSkill$$:\n" +
                             makeLocToken("SkillLevelXAtYAttribute", "%s %d %d $$%s$$", "Cleave", 3, 14, "Strength")))
        << tip;

    struct Case {
        const char* stat;
        std::string line;
        bool present;
    };
    // The lines are for 10 points, except the last Spirit case, which is the preview at 11: 0.25 a
    // point gives 2.50 and then 2.75. A trailing blank line in an expectation also checks that the
    // gain is the last of its section. A gain that is absent for the class gets no line, yet the
    // resistance gain is listed even though it prints as +0.00.
    const Case cases[] = {
        {"Dexterity", "  +20 $$Defense$$\n  +30 $$Attack$$\n  +2.5% $$DeepWoundsChance$$\n\n", true},
        {"Dexterity", "MagicCrushingBlowChance", false},  // 0 for the class
        {"Vitality", "  +50 $$Health$$\n  +1.000 $$HealthRegen$$\n  +10.0 $$Stamina$$\n\n", true},
        {"Intelligence", "  +20 $$Mana$$\n  +5.00 $$Mana$$ $$RegenEverySecond$$\n", true},
        {"Intelligence", "  +5.0% $$CriticalHitSpellChance$$\n  +10.0 $$Perception$$\n\n", true},
        {"Spirit", "  +2.50 $$Mana$$ $$RegenEverySecond$$\n  +0.00 $$ToElementalResistances$$\n\n", true},
        {"Spirit", "  +2.75 $$Mana$$ $$RegenEverySecond$$\n  +0.00 $$ToElementalResistances$$\n\n", true},
    };
    for (const Case& c : cases) {
        // The bonus and the bonus skill set above are still active here, but both answer for
        // Strength alone, so these four attributes show the plain class values.
        tip = tipOf(rig, std::string("entityType PlayerClient\nstat Normal ") + c.stat);
        EXPECT_EQ(has(tip, c.line), c.present) << c.stat << ": " << tip;
    }
    // A highlight text is the title and comes again at the end.
    tip = tipOf(rig, "entityType PlayerClient\nstat Normal Vitality\nhighlightText \"Toughness\"");
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // test for a prefix.
    EXPECT_EQ(tip.rfind("Toughness\n\n", 0), 0u) << tip;
    // Nine is the length of the title, so this compares the end of the tool-tip with it.
    EXPECT_EQ(tip.substr(tip.size() - 9), "Toughness") << tip;
}

TEST(StatToolTip, CombatAndSkillStatsGiveChancesAgainstTheStandardMonster) {
    StatRig rig;
    rig.client.stats[CS::Defense] = 40;
    const int32_t avoidance[] = {7, 8, 9, 10, 11};
    // Relies on the five avoidance stats being numbered consecutively in the order the tool-tip
    // lists them. Five different values make a swapped pair visible.
    for (int32_t i = 0; i < 5; ++i) rig.client.stats[CS::Block + i] = avoidance[i];
    const std::string avoidanceText = "\n\n$$Block$$: 7\n$$Parry$$: 8\n$$Deflection$$: 9\n$$Evade$$: 10\n$$Dodge$$: 11";

    // A Defense widget lists the hero's avoidance stats whoever it looks at.
    UIEntityInfo other;
    // The class is needed for this entity to have a Defense tool-tip at all.
    other.classIndex = rig.heroClass;
    rig.client.entities[UIEntity::Selected] = other;
    for (const char* entity : {"PlayerClient", "Selected"}) {
        // Both entities must give the same five numbers, since they come from the hero's stats and
        // not from the entity looked at.
        const std::string tip = tipOf(rig, std::string("entityType ") + entity + "\nstat Normal Defense");
        EXPECT_TRUE(has(tip, avoidanceText)) << entity << ": " << tip;
        EXPECT_TRUE(has(tip, "$$XChanceLevelYMonsterWillHitYou~<")) << tip;
    }

    // The generic monster of level 5 has 20 dexterity and so 20 defence:
    // an attack of 20 (30 at one and a half) hits 1 - 20/60 of the time.
    rig.client.stats[CS::Attack] = 20;
    std::string tip = tipOf(rig, "entityType PlayerClient\nstat Normal Attack");
    EXPECT_TRUE(has(tip, makeLocToken("XChanceToHitLevelYMonster", "%.0f%% %d", 66.6667, 5))) << tip;
    // The expectation above is built with the same token helper the game code can use, so the
    // rounded number is also looked for literally: 1 - 20/60 is 66.67%, shown as 67%.
    EXPECT_TRUE(has(tip, "67%")) << tip;
    // An attack of 0 must come out as a chance of exactly 0.
    rig.client.stats[CS::Attack] = 0;
    tip = tipOf(rig, "entityType PlayerClient\nstat Normal Attack");
    EXPECT_TRUE(has(tip, makeLocToken("XChanceToHitLevelYMonster", "%.0f%% %d", 0.0, 5))) << tip;

    // Armour piercing against the monster's 40 armour: a half, then all.
    struct Piercing {
        int32_t value;
        const char* share;
    };
    // The share is piercing over armour, held at 100: 20/40 is 50%, 40/40 is 100%, and 90/40 would
    // be 225% without the limit. The 5 that follows it in the text is the level.
    for (const Piercing p : {Piercing{20, "50"}, Piercing{40, "100"}, Piercing{90, "100"}}) {
        rig.client.stats[CS::ArmorPiercing] = p.value;
        tip = tipOf(rig, "entityType PlayerClient\nstat Normal ArmorPiercing");
        EXPECT_TRUE(has(tip, std::string("$$ArmorPiercingText~<") + p.share + "@@5@@>~$$")) << tip;
    }

    // The texts that write their own percent sign get the bare number.
    const std::pair<const char*, const char*> bare[] = {
        {"Perception", "PerceptionTrap"}, {"DisarmTrap", "DisarmTrap"}, {"LockPicking", "LockPicking"}};
    for (const auto& [stat, key] : bare) {
        // The stat's number is looked up from the same name the widget is given, so one table
        // entry drives both sides.
        rig.client.stats[characterStatFromName(stat)] = 12;
        tip = tipOf(rig, std::string("entityType PlayerClient\nstat Normal ") + stat);
        const std::string opening = std::string("$$") + key + "Text~<";
        const size_t start = tip.find(opening);
        ASSERT_NE(start, std::string::npos) << tip;
        // The search starts at the opening, so a separator belonging to an earlier token cannot
        // end the argument too soon.
        const size_t end = tip.find("@@", start);
        ASSERT_NE(end, std::string::npos) << tip;
        const std::string first = tip.substr(start + opening.size(), end - start - opening.size());
        // Needed beside the digit check, because an empty string contains no non-digit either and
        // would pass it.
        EXPECT_FALSE(first.empty()) << tip;
        EXPECT_EQ(first.find_first_not_of("0123456789"), std::string::npos) << stat << ": " << tip;
    }
    // A disarm skill of 0 has no chance at all.
    rig.client.stats[CS::DisarmTrap] = 0;
    tip = tipOf(rig, "entityType PlayerClient\nstat Normal DisarmTrap");
    EXPECT_TRUE(has(tip, "$$DisarmTrapText~<0@@5@@>~$$")) << tip;
}

TEST(StatToolTip, NoToolTipWithoutHeroOrClassButOtherStatTypesKeepTheHeader) {
    StatRig rig;
    UIEntityInfo monster;  // no class
    rig.client.entities[UIEntity::Selected] = monster;
    struct Case {
        const char* keys;
        bool gives;
    };
    // For the entity without a class the Normal stats give nothing, but its Other stats still do.
    // The last case asks for the same Defense stat on the hero, which shows that the class makes
    // the difference and not the stat.
    const Case cases[] = {
        {"entityType Selected\nstat Normal Defense", false},
        {"entityType Selected\nstat Normal Strength", false},
        {"entityType Selected\nstat Other Health MaxHealth", true},
        {"entityType PlayerClient\nstat Normal Defense", true},
    };
    for (const Case& c : cases) {
        auto widget = rig.make<UIStatValue>(c.keys);
        std::string tip, extra;
        EXPECT_EQ(widget->getToolTip(0, 0, tip, extra), c.gives) << c.keys;
    }
    auto health = rig.make<UIStatValue>("entityType Selected\nstat Other Health MaxHealth\ndivider /");
    // Filled in after the widget was made, since the numbers are fetched when the tool-tip is
    // asked for.
    rig.client.entities[UIEntity::Selected].health = 3;
    rig.client.entities[UIEntity::Selected].maxHealth = 9;
    std::string tip, extra;
    ASSERT_TRUE(health->getToolTip(0, 0, tip, extra));
    EXPECT_EQ(tip, "$$Health$$\n3 / 9");
    // A name widget shows the name, its tool-tip the value.
    auto named = rig.make<UIStatValue>("entityType PlayerClient\nstat Normal Level\nshowName 1");
    EXPECT_EQ(named->statText(false, true), "$$Level$$");
    ASSERT_TRUE(named->getToolTip(0, 0, tip, extra));
    EXPECT_EQ(tip, "$$Level$$\n$$Level$$");
    // The same widget gave a tool-tip a moment ago and its selected entity is still there, so the
    // lack of a hero alone makes it refuse.
    rig.client.hero = false;
    EXPECT_FALSE(health->getToolTip(0, 0, tip, extra));
}
}  // namespace
