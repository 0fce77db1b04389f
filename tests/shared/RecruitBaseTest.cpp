/*
 * Writes RecruitBase records to a BitStream and reads them back, whole, empty, forged or cut
 * short. The fixture's environment supplies the entries looked up by name, and withInventory()
 * adds the inventory a plain RecruitBase lacks. In the first two tests an integer follows the
 * record, so a reader that takes too many or too few bytes gets a wrong value there. The forged
 * records reuse an empty recruit's bytes with the final count replaced.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"
#include "shared/InventoryTestSupport.h"
#include "shared/RecruitBase.h"

namespace {
class Recruits : public ::testing::Test {
protected:
    // Declared before game, so it is built first and destroyed last.
    SystemsEnvironment env{inventoryFixtureSetup()};
    TestGame game;

    void SetUp() override { CountedItem::alive = 0; }
    // Runs after the test body's locals are gone but before game and env are destroyed, so a
    // recruit must have freed its items by its own destruction.
    void TearDown() override { EXPECT_EQ(CountedItem::alive, 0) << "items leaked"; }

    // The result of itemEntry is dereferenced unchecked, so the name must exist in the fixture's
    // data.
    DatabaseIndex indexOf(const std::string& name) { return itemEntry(name)->index; }
    std::unique_ptr<RecruitBase> withInventory() {
        auto recruit = std::make_unique<RecruitBase>();
        recruit->inventory = std::make_unique<TestInventory>(&game);
        return recruit;
    }
};

TEST_F(Recruits, TheRecordRoundTrips) {
    auto recruit = withInventory();
    recruit->entry = indexOf("GuardMireling");
    recruit->stats.set(CharacterStat::Level, 7);
    recruit->stats.set(CharacterStat::Strength, 31);
    recruit->inventory->setGroupSize(InventoryGroupIndex::Equipment, 18);
    recruit->inventory->putItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary,
                                makeItem(&game, "SwordBriar", {"ModifierKeen1"}));
    // The empty second place must survive the trip, not be dropped from the list.
    recruit->statusEffects = {indexOf("StatusEffectPotionMend"), kNoDatabaseIndex};
    // The top bit is set, so a reader that loses the high half or the unsigned type fails the
    // comparison.
    recruit->nameIndex = 0xFFFF0001u;
    recruit->skills = {indexOf("StatusEffectTonic")};
    BitStream s;
    recruit->write(s);
    s.writeInt(32, 777);
    s.rewind();
    auto copy = withInventory();
    ASSERT_TRUE(copy->read(103, s));
    EXPECT_EQ(s.readInt(32), 777);
    EXPECT_EQ(copy->entry, recruit->entry);
    EXPECT_EQ(copy->stats.get(CharacterStat::Level), 7);
    EXPECT_EQ(copy->stats.get(CharacterStat::Strength), 31);
    EXPECT_EQ(copy->nameIndex, 0xFFFF0001u);
    EXPECT_EQ(copy->statusEffects, recruit->statusEffects);
    EXPECT_EQ(copy->skills, recruit->skills);
    const ItemBase* sword = copy->inventory->getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary);
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->modifiers.size(), 1u);
    EXPECT_EQ(copy->getSkillCount(), 1);
    EXPECT_EQ(copy->getSkillEntry(0), indexOf("StatusEffectTonic"));
    // One past the end and a negative index both give kNoDatabaseIndex instead of touching the
    // list.
    EXPECT_EQ(copy->getSkillEntry(1), kNoDatabaseIndex);
    EXPECT_EQ(copy->getSkillEntry(-1), kNoDatabaseIndex);
}

// No entry, empty lists and no inventory: an empty name, bare counts, and an
// empty inventory record that a reader without an inventory steps over.
TEST_F(Recruits, AnEmptyRecruit) {
    RecruitBase empty;
    BitStream s;
    empty.write(s);
    // "" (4 bytes of the name and its end are 1), the stat count and values,
    // 36 groups, the two counts and the name index.
    EXPECT_EQ(s.size(), 1 + 4 * (1 + RecruitBase::kStatCount) + 4 * (1 + 36) + 4 * 3);
    s.writeInt(32, 777);
    s.rewind();
    auto copy = withInventory();
    // Values set beforehand show that reading replaces old contents, even with nothing.
    copy->entry = indexOf("Bag1");
    copy->skills = {1, 2};
    ASSERT_TRUE(copy->read(103, s));
    EXPECT_EQ(s.readInt(32), 777);
    EXPECT_EQ(copy->entry, kNoDatabaseIndex);
    EXPECT_TRUE(copy->skills.empty());
    EXPECT_TRUE(copy->statusEffects.empty());

    // A record with items read by a recruit without an inventory.
    auto full = withInventory();
    full->inventory->setGroupSize(InventoryGroupIndex::House, 2);
    // One of the two slots stays empty, so the reader without an inventory has to step over both
    // kinds.
    full->inventory->putItem(InventoryGroupIndex::House, 1, makeItem(&game, "RingCopper"));
    BitStream t;
    full->write(t);
    t.writeInt(32, 778);
    t.rewind();
    RecruitBase bare;
    ASSERT_TRUE(bare.read(103, t));
    EXPECT_EQ(t.readInt(32), 778);
}

// A skill whose entry is gone reads back as -1 in its place.
TEST_F(Recruits, AGoneSkillReadsAsNone) {
    RecruitBase recruit;
    BitStream s;
    recruit.write(s);
    BitStream forged;
    forged.appendBytes(s.data(), size_t(s.size()) - 4);  // all but the skill count
    // Skills travel as names, not indexes, which is why a missing entry can be noticed and still
    // keep its place among the three.
    forged.writeInt(32, 3);
    forged.writeString("StatusEffectTonic");
    forged.writeString("SkillLongForgotten");
    forged.writeString("StatusEffectPotionMend");
    forged.rewind();
    RecruitBase copy;
    ASSERT_TRUE(copy.read(103, forged));
    ASSERT_EQ(copy.getSkillCount(), 3);
    EXPECT_EQ(copy.getSkillEntry(0), indexOf("StatusEffectTonic"));
    EXPECT_EQ(copy.getSkillEntry(1), kNoDatabaseIndex);
    EXPECT_EQ(copy.getSkillEntry(2), indexOf("StatusEffectPotionMend"));
}

TEST_F(Recruits, HostileListCountsFailTheRecord) {
    RecruitBase recruit;
    BitStream s;
    recruit.write(s);
    // Below zero, one above the limit, and 40 names claimed where only one string follows.
    for (int32_t count : {-1, RecruitBase::kMaxListCount + 1, 40}) {
        SCOPED_TRACE(count);
        BitStream forged;
        forged.appendBytes(s.data(), size_t(s.size()) - 4);
        forged.writeInt(32, count);
        forged.writeString("StatusEffectTonic");
        forged.rewind();
        RecruitBase copy;
        EXPECT_FALSE(copy.read(103, forged));
        EXPECT_TRUE(forged.hasFailed());
    }
    BitStream cut;
    // The cut falls inside the stat values: 1 byte of name and 4 of count leave 15, which is three
    // values and three bytes of a fourth.
    cut.appendBytes(s.data(), 20);
    cut.rewind();
    RecruitBase copy;
    EXPECT_FALSE(copy.read(103, cut));
}
}  // namespace
