/*
 * Checks how an amount of copper is split into coins and how the formatters write it. 100 copper
 * make a silver and 100 silver a gold. Each test runs in a SystemsEnvironment of its own, and the
 * long texts also depend on the addPluralEnding flag of gLocalizationSystem. In the expected
 * strings a colour code is ^c with three digits, so ^c0611 is colour 061 followed by the number 1.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "engine/data/LocalizationSystem.h"
#include "shared/MoneyTexts.h"
#include "support/TestSupport.h"

namespace {
class MoneyTexts : public ::testing::Test {
protected:
    void SetUp() override { systems_ = std::make_unique<SystemsEnvironment>(SystemsSetup{.rows = {"localization"}}); }
    void TearDown() override { systems_.reset(); }

private:
    std::unique_ptr<SystemsEnvironment> systems_;
};
}  // namespace

// 12345 gives 12345 / 10000 = 1 gold, then 2345 / 100 = 23 silver, with 45 copper left. Negative
// amounts, INT_MIN included, split into zeros, not into negative coins.
TEST_F(MoneyTexts, SplitIntoCoins) {
    struct Case {
        int32_t amount, gold, silver, copper;
    } const cases[] = {{0, 0, 0, 0},     {-250, 0, 0, 0},  {5, 0, 0, 5},       {12345, 1, 23, 45},
                       {10000, 1, 0, 0}, {10001, 1, 0, 1}, {INT_MIN, 0, 0, 0}, {INT_MAX, 214748, 36, 47}};
    for (const Case& c : cases) {
        const MoneySplit coins = splitMoney(c.amount);
        EXPECT_EQ(coins.gold, c.gold) << c.amount;
        EXPECT_EQ(coins.silver, c.silver) << c.amount;
        EXPECT_EQ(coins.copper, c.copper) << c.amount;
    }
}

TEST_F(MoneyTexts, GoldenTexts) {
    // The standard and spaced texts leave out coins that are zero, unless the whole amount is 0.
    // The short form keeps the zeros below its highest coin, so 10000 ends in 0 silver and 0
    // copper. The long form skips them, but the line break after the gold stays. Its plural s
    // comes with counts above 1, so 0 copper has none.
    struct Case {
        int32_t amount;
        const char* standard;
        const char* spaced;
        const char* shortForm;
        const char* longForm;
    } const cases[] = {
        {0, "^c0260$$CP$$^c145", "^c0260$$CP$$^c145", "^c0260^c145", "^c0260 $$CopperPiece$$^c145"},
        {1, "^c0261$$CP$$^c145", "^c0261$$CP$$^c145", "^c0261^c145", "^c0261 $$CopperPiece$$^c145"},
        {12345, "^c0611$$GP$$^c145^c12823$$SP$$^c145^c02645$$CP$$^c145",
         "^c0611$$GP$$ ^c145^c12823$$SP$$ ^c145^c02645$$CP$$^c145", "^c0611/^c12823/^c02645^c145",
         "^c0611 $$GoldPiece$$\n^c12823 $$SilverPiece$$s\n^c02645 $$CopperPiece$$s^c145"},
        {10000, "^c0611$$GP$$^c145", "^c0611$$GP$$ ^c145", "^c0611/^c1280/^c0260^c145", "^c0611 $$GoldPiece$$\n^c145"},
        {10001, "^c0611$$GP$$^c145^c0261$$CP$$^c145", "^c0611$$GP$$ ^c145^c0261$$CP$$^c145",
         "^c0611/^c1280/^c0261^c145", "^c0611 $$GoldPiece$$\n^c0261 $$CopperPiece$$^c145"},
        {10005, "^c0611$$GP$$^c145^c0265$$CP$$^c145", "^c0611$$GP$$ ^c145^c0265$$CP$$^c145",
         "^c0611/^c1280/^c0265^c145", "^c0611 $$GoldPiece$$\n^c0265 $$CopperPiece$$s^c145"},
        {105, "^c1281$$SP$$^c145^c0265$$CP$$^c145", "^c1281$$SP$$ ^c145^c0265$$CP$$^c145", "^c1281/^c0265^c145",
         "^c1281 $$SilverPiece$$\n^c0265 $$CopperPiece$$s^c145"},
        {20000, "^c0612$$GP$$^c145", "^c0612$$GP$$ ^c145", "^c0612/^c1280/^c0260^c145", "^c0612 $$GoldPiece$$s\n^c145"},
        // A negative amount: the minus in red; the short and long forms show 0.
        {-250, "^c001-^c145^c1282$$SP$$^c145^c02650$$CP$$^c145", "^c001-^c145^c1282$$SP$$ ^c145^c02650$$CP$$^c145",
         "^c0260^c145", "^c0260 $$CopperPiece$$^c145"},
        {INT_MAX, "^c061214748$$GP$$^c145^c12836$$SP$$^c145^c02647$$CP$$^c145",
         "^c061214748$$GP$$ ^c145^c12836$$SP$$ ^c145^c02647$$CP$$^c145", "^c061214748/^c12836/^c02647^c145",
         "^c061214748 $$GoldPiece$$s\n^c12836 $$SilverPiece$$s\n^c02647 $$CopperPiece$$s^c145"},
        // The smallest amount negates without overflow.
        {INT_MIN, "^c001-^c145^c061214748$$GP$$^c145^c12836$$SP$$^c145^c02648$$CP$$^c145",
         "^c001-^c145^c061214748$$GP$$ ^c145^c12836$$SP$$ ^c145^c02648$$CP$$^c145", "^c0260^c145",
         "^c0260 $$CopperPiece$$^c145"},
    };
    // Must hold before the loop, since the long texts below expect a plural s, which is written
    // while this flag is set.
    ASSERT_TRUE(gLocalizationSystem->addPluralEnding);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(formatMoney(c.amount, false), c.standard);
        EXPECT_EQ(formatMoney(c.amount, true), c.spaced);
        EXPECT_EQ(formatMoneyShort(c.amount), c.shortForm);
        EXPECT_EQ(formatMoneyLong(c.amount), c.longForm);
    }
}

TEST_F(MoneyTexts, PluralEndingsFollowTheLanguageLayout) {
    EXPECT_EQ(formatMoneyLong(20202), "^c0612 $$GoldPiece$$s\n^c1282 $$SilverPiece$$s\n^c0262 $$CopperPiece$$s^c145");
    gLocalizationSystem->addPluralEnding = false;
    EXPECT_EQ(formatMoneyLong(20202), "^c0612 $$GoldPiece$$\n^c1282 $$SilverPiece$$\n^c0262 $$CopperPiece$$^c145");
    // The conversion text names its plurals by keys of their own, CopperPieces and SilverPieces,
    // so they stay plural with the flag off.
    EXPECT_EQ(formatMoneyConversion(),
              "^c026100 $$CopperPieces$$^c145 = ^c1281 $$SilverPiece$$^c145\n"
              "^c128100 $$SilverPieces$$^c145 = ^c0611 $$GoldPiece$$^c145\n");
}
