/*
 * Checks a list of damage ranges kept as float minimum, maximum and type, and read back as whole
 * numbers. One group of tests covers how entries are added, found, copied and resized, another how
 * reads, totals and scaling treat the floats. The last pins the random draws: rolls move the
 * shared gRandomSystem forward, so it saves and restores that state to compare two ways of
 * rolling.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/RandomSystem.h"
#include "gamedata/EnumNames.h"
#include "shared/DamageRangeList.h"
#include "support/TestSupport.h"

namespace {
class DamageRanges : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed seed keeps the rolls repeatable, which the spread checks at the end of the roll
        // test rely on.
        systems_ = std::make_unique<SystemsEnvironment>(SystemsSetup{.random = true, .seed = 77u});
    }
    void TearDown() override { systems_.reset(); }

    // Compares the whole-number form of an entry; tests that need the stored floats read entries
    // directly.
    static void expectRange(const RoundedDamage& d, int32_t min, int32_t max, int32_t type) {
        EXPECT_EQ(d.min, min);
        EXPECT_EQ(d.max, max);
        EXPECT_EQ(d.damageType, type);
    }

private:
    std::unique_ptr<SystemsEnvironment> systems_;
};
}  // namespace

TEST_F(DamageRanges, AddingKeepsOneEntryPerTypeAndAppendingDoesNot) {
    DamageRangeList list;
    list.add(DamageType::Fire, 3, 1);
    ASSERT_EQ(list.count(), 1);
    expectRange(list.getEntry(0), 3, 3, DamageType::Fire);  // max never below min
    list.add(DamageType::Fire, 0, 0);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.entries[0].max, 3.0f);
    // Adds to the Fire entry already there: 3 + 2 = 5 and 3 + 7 = 10.
    list.add(DamageType::Fire, 2, 7);
    expectRange(list.getEntry(0), 5, 10, DamageType::Fire);
    // 10 - 20 would leave the maximum at -10, so it is raised to the minimum, 5.
    list.add(DamageType::Fire, 0, -20);
    expectRange(list.getEntry(0), 5, 5, DamageType::Fire);
    list.add(DamageType::Cold, 1, 2);
    // Makes a second Cold entry; find then returns the first one, at index 1.
    list.append({1.0f, 1.0f, DamageType::Cold});
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.find(DamageType::Cold, false), &list.entries[1]);
    EXPECT_EQ(list.find(DamageType::Magic, false), nullptr);
    EXPECT_EQ(list.count(), 3);
    DamageRange* made = list.find(DamageType::Magic, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->damageType, DamageType::Magic);
    EXPECT_EQ(made->max, 0.0f);
    EXPECT_EQ(list.count(), 4);

    DamageRangeList copy;
    copy.assign(list);
    EXPECT_EQ(copy.count(), 4);
    copy.resize(2);
    EXPECT_EQ(copy.count(), 2);
    // Growing again yields a zero Physical entry, not the Cold one that the shrink dropped. An
    // index past the end, such as 7, reads the same way.
    copy.resize(3);
    expectRange(copy.getEntry(2), 0, 0, DamageType::Physical);
    expectRange(copy.getEntry(7), 0, 0, DamageType::Physical);
    EXPECT_EQ(list.count(), 4);
}

TEST_F(DamageRanges, ReadsTruncateAndSwap) {
    DamageRangeList list;
    // Reading cuts toward zero and then orders the bounds: 5.9 and 2.2 become 2 to 5, and -1.5
    // becomes -1.
    list.append({5.9f, 2.2f, DamageType::Poison});
    list.append({-1.5f, 3.7f, DamageType::Cold});
    expectRange(list.getEntry(0), 2, 5, DamageType::Poison);
    expectRange(list.getEntry(1), -1, 3, DamageType::Cold);
    // Totals add the whole-number entries: 2 - 1 = 1 and 5 + 3 = 8. Summing the floats first would
    // give 0 and 9.
    const DamageTotals totals = list.getTotals();
    EXPECT_EQ(totals.min, 1);
    EXPECT_EQ(totals.max, 8);
    EXPECT_EQ(totals.count, 2);
    // No Physical entry: zeros, and none is made.
    expectRange(list.getPhysical(), 0, 0, DamageType::Physical);
    EXPECT_EQ(list.count(), 2);
    list.add(DamageType::Physical, 4, 9);
    expectRange(list.getPhysical(), 4, 9, DamageType::Physical);

    EXPECT_FALSE(DamageRangeList().hasDamage());
    DamageRangeList nothing;
    // Only a maximum above zero counts as damage, so a minimum of 3 is not enough. The raw float
    // decides: 0.5 counts although it reads as 0.
    nothing.append({3.0f, 0.0f, DamageType::Fire});
    nothing.append({0.0f, -2.0f, DamageType::Cold});
    EXPECT_FALSE(nothing.hasDamage());
    nothing.append({0.0f, 0.5f, DamageType::Magic});
    EXPECT_TRUE(nothing.hasDamage());
}

TEST_F(DamageRanges, ScalingAndRetyping) {
    DamageRangeList list;
    list.append({1.1f, 3.3f, DamageType::Physical});
    list.append({0.7f, 0.9f, DamageType::Fire});
    const DamageRangeList before = list;
    // A factor of 1 must leave the floats exactly equal, hence the exact comparisons.
    list.scale(1.0f);
    list.scaleType(1.0f, DamageType::Fire);
    EXPECT_EQ(list.entries[0].min, before.entries[0].min);
    EXPECT_EQ(list.entries[1].max, before.entries[1].max);
    list.scaleType(2.0f, DamageType::Fire);
    EXPECT_FLOAT_EQ(list.entries[1].max, 1.8f);
    EXPECT_FLOAT_EQ(list.entries[0].max, 3.3f);
    // Scaling a type that the list lacks makes no entry for it.
    list.scaleType(2.0f, DamageType::Magic);
    EXPECT_EQ(list.count(), 2);
    list.scale(0.5f);
    EXPECT_FLOAT_EQ(list.entries[0].min, 0.55f);
    EXPECT_FLOAT_EQ(list.entries[1].max, 0.9f);

    // Retyping changes the entry in place and does not merge it, so two Fire entries remain.
    list.retypePhysical(DamageType::Fire);
    EXPECT_EQ(list.entries[0].damageType, DamageType::Fire);
    EXPECT_EQ(list.entries[1].damageType, DamageType::Fire);
}

TEST_F(DamageRanges, RollsDrawTwiceFromStreamZeroPerEntryInOrder) {
    DamageRangeList fixed;
    fixed.append({4.0f, 4.0f, DamageType::Lightning});
    for (int i = 0; i < 50; ++i) {
        const DamageRoll roll = fixed.rollEntry(0);
        EXPECT_EQ(roll.amount, 4);
        EXPECT_EQ(roll.damageType, DamageType::Lightning);
    }

    DamageRangeList list;
    list.append({2.0f, 9.5f, DamageType::Physical});
    list.append({7.25f, 1.0f, DamageType::Fire});  // bounds either way round
    list.append({0.0f, 0.0f, DamageType::Cold});
    list.append({100.0f, 250.0f, DamageType::Magic});
    // Lowest and highest roll per entry, started beyond the expected ranges so that the first roll
    // replaces both.
    int32_t seen[4][2] = {{1000, -1}, {1000, -1}, {1000, -1}, {1000, -1}};
    for (int round = 0; round < 200; ++round) {
        // Saved so that rollTotal can replay the same draws; its sum and final state must match
        // the entry-by-entry rolls.
        const RandomSystem start = *gRandomSystem;
        int32_t sum = 0;
        for (int32_t i = 0; i < list.count(); ++i) {
            const int32_t amount = list.rollEntry(i).amount;
            seen[i][0] = std::min(seen[i][0], amount);
            seen[i][1] = std::max(seen[i][1], amount);
            sum += amount;
        }
        const RandomSystem afterEntries = *gRandomSystem;
        *gRandomSystem = start;
        EXPECT_EQ(list.rollTotal(), sum);
        EXPECT_EQ(gRandomSystem->state(RandomGeneral), afterEntries.state(RandomGeneral));
        // Two draws per entry.
        RandomSystem counted = start;
        // Four entries make eight draws. The all-zero Cold entry draws too, so skipping it would
        // shift the rolls that follow.
        for (int d = 0; d < 2 * list.count(); ++d) counted.randomFloat(RandomGeneral);
        EXPECT_EQ(counted.state(RandomGeneral), afterEntries.state(RandomGeneral));
    }
    // Every roll stays inside its rounded-out range.
    EXPECT_GE(seen[0][0], 2);
    // Fractions widen the range: 9.5 rounds up to 10, while 7.25 and 1.0 give 1 to 8.
    EXPECT_LE(seen[0][1], 10);
    EXPECT_GE(seen[1][0], 1);
    EXPECT_LE(seen[1][1], 8);
    EXPECT_EQ(seen[2][0], 0);
    EXPECT_EQ(seen[2][1], 0);
    EXPECT_GE(seen[3][0], 100);
    EXPECT_LE(seen[3][1], 250);
    // 200 rounds must also come near both ends of 100 to 250, which a roll stuck in the middle
    // would fail.
    EXPECT_LT(seen[3][0], 130);
    EXPECT_GT(seen[3][1], 220);
    // An index outside the list rolls nothing.
    EXPECT_EQ(list.rollEntry(9).amount, 0);
}
