// The persons' relationships on the covenant fixture (positive changes
// doubled, negative ones tripled, banishment below 15): changes and
// banishment, the town's reaction, marriages, the expansion switch and the
// world-file record.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/PlatformSystem.h"
#include "engine/net/BitStream.h"
#include "server/ClassedHero.h"
#include "server/CovenantWorld.h"
#include "server/Player.h"
#include "server/Town.h"

namespace {

// Drives the faction system on a small town and compares the records that persons keep about one
// another. The tests post townspeople in numbered slots, set opinions directly where a fixed start
// is needed, call the system and read the records back. A relationship is one-sided: what a holds
// about b is a different record from what b holds about a. Banished entities arrive through an
// observer that appends them to a list in the fixture, so a test must empty that list before it
// checks a new change.
class RelationshipTest : public ::testing::Test {
protected:
    RelationshipTest() {
        gFactionSystem->setBanishObserver([this](Entity* other) { banished_.push_back(other); });
    }
    // The observer holds a pointer to this fixture and writes into banished_, so it is taken off
    // here, before the members are destroyed.
    ~RelationshipTest() override { gFactionSystem->setBanishObserver(nullptr); }

    FactionSystem& factions() { return *gFactionSystem; }
    // A person in the town post, on the hall's tile.
    static Actor* townsperson(int32_t slot, int32_t column, int32_t row) {
        Actor* npc = gGame->town().spawnNpcInSlot(slot, CovenantWorld::type("MonsterTownsperson"));
        // A refused slot gives nullptr, which is passed on; the tests assert on their persons
        // before using them.
        if (npc) npc->setPosition(HallTiles::at(column, row));
        return npc;
    }
    // Passing true makes the record if there is none yet. Writing through the reference goes past
    // scaling, clamping and banishment, so a test can start from any value.
    static float& valueOf(Actor* npc, Entity* other) { return npc->getRelationship(other, true)->value; }

    CovenantWorld world_;
    std::vector<Entity*> banished_;
};

TEST_F(RelationshipTest, ChangesAreScaledClampedAndBanishOnlyWhenNegative) {
    Actor* npc = townsperson(0, 3, 3);
    Actor* other = townsperson(1, 5, 3);
    ASSERT_TRUE(npc && other);
    // Strangers count as 50, and asking for the value makes no record, as the next check shows.
    // Asking about nobody gives 0.
    EXPECT_FLOAT_EQ(npc->getRelationshipValue(other), 50.0f);
    EXPECT_EQ(npc->getRelationship(other, false), nullptr);
    EXPECT_EQ(npc->getRelationshipValue(nullptr), 0.0f);

    // The amount is scaled first, then added and clamped to 0..100. 50 with -5 becomes 50 - 15 =
    // 35, and 98 with 5 would be 108 and stops at 100. 20 with -2 gives 14 and banishes, while 17
    // with -0.5 gives 15.5 and does not. 10 with 1 ends at 12, still below 15, but a rise banishes
    // nobody.
    const struct {
        float start, amount, value;
        bool banished;
    } kRows[] = {
        {50.0f, 5.0f, 60.0f, false}, {50.0f, -5.0f, 35.0f, false}, {98.0f, 5.0f, 100.0f, false},
        {10.0f, -5.0f, 0.0f, true},  {20.0f, -2.0f, 14.0f, true},  {17.0f, -0.5f, 15.5f, false},
        {10.0f, 1.0f, 12.0f, false}, {5.0f, 0.0f, 5.0f, false},
    };
    for (const auto& row : kRows) {
        banished_.clear();
        // Each row starts from its own value in the same record, so the rows don't depend on their
        // order.
        valueOf(npc, other) = row.start;
        factions().changeNpcRelationship(npc, other, row.amount);
        EXPECT_FLOAT_EQ(npc->getRelationshipValue(other), row.value) << row.start << " " << row.amount;
        EXPECT_EQ(banished_, row.banished ? std::vector<Entity*>{other} : std::vector<Entity*>{})
            << row.start << " " << row.amount;
    }
    // Nobody keeps a record about itself.
    factions().changeNpcRelationship(npc, npc, -40.0f);
    EXPECT_EQ(npc->getRelationship(npc, false), nullptr);
    // The one record left is the one about the other person, used by all rows above.
    EXPECT_EQ(npc->relationships().size(), 1u);
}

TEST_F(RelationshipTest, TheTownFollowsThoseWhoLikeTheVictim) {
    Player* hero = addClassedHero("Warrior", HallTiles::at(6, 3));
    Actor* fond = townsperson(0, 5, 3);
    Actor* cold = townsperson(1, 7, 3);
    Actor* victim = townsperson(2, 6, 4);
    Actor* far = townsperson(3, 14, 14);
    ASSERT_TRUE(fond && cold && victim && far);
    // What a witness thinks of the victim decides sign and size: the distance from 50, as a
    // hundredth part, times the amount. For -10, 80 gives 0.3 * -10 = -3, 30 gives -0.2 * -10 =
    // +2, and 90 gives -4. The usual scaling then applies to the witness's opinion of the hero,
    // which starts at 50.
    valueOf(fond, victim) = 80.0f;
    valueOf(cold, victim) = 30.0f;
    valueOf(far, victim) = 90.0f;

    // The hero harms the victim: -10 within 200 units.
    factions().propagateRelationshipChange(hero, victim, -10.0f, 200.0f);
    EXPECT_FLOAT_EQ(fond->getRelationshipValue(hero), 41.0f);  // -3, tripled
    EXPECT_FLOAT_EQ(cold->getRelationshipValue(hero), 54.0f);  // +2, doubled
    // Out of range means no record at all, not a record left at 50. The victim gets none either,
    // although it stands within the radius.
    EXPECT_EQ(far->getRelationship(hero, false), nullptr);
    EXPECT_EQ(victim->getRelationship(hero, false), nullptr);
    // Without a radius the whole town hears of it.
    factions().propagateRelationshipChange(hero, victim, -10.0f, 0.0f);
    // The first call never reached this person, so the sum starts from 50: 50 - 12 = 38.
    EXPECT_FLOAT_EQ(far->getRelationshipValue(hero), 38.0f);  // -4, tripled

    factions().changeAllNpcRelationships(hero, 5.0f);
    for (Actor* npc : {fond, cold, victim, far}) EXPECT_NE(npc->getRelationship(hero, false), nullptr);
    // The victim had no record of the hero until now, so it goes from 50 to 50 + 2 * 5.
    EXPECT_FLOAT_EQ(victim->getRelationshipValue(hero), 60.0f);
}

TEST_F(RelationshipTest, MarriagesAndWhatBecomesOfThePartner) {
    Actor* a = townsperson(0, 3, 3);
    Actor* b = townsperson(1, 5, 3);
    Actor* c = townsperson(2, 7, 3);
    ASSERT_TRUE(a && b && c);
    factions().marryNpcs(a, b, false);
    EXPECT_EQ(a->getSpouse(), b);
    EXPECT_EQ(b->getSpouse(), a);
    // With false as the last argument the wedding leaves the opinions alone; with true, as further
    // down, both end between 40 and 80.
    EXPECT_FLOAT_EQ(a->getRelationshipValue(b), 50.0f);
    // Someone married already marries nobody else.
    factions().marryNpcs(c, a, true);
    EXPECT_EQ(c->getSpouse(), nullptr);
    EXPECT_EQ(a->getSpouse(), b);

    // A partner who left still counts as the spouse, a dead one does not. Death leaves the bond at
    // 1 all the same; it takes the divorce to set it to 0.
    factions().setPartnerGone(b, Relationship::kPartnerLeft);
    EXPECT_EQ(a->getSpouse(), b);
    factions().setPartnerGone(b, Relationship::kPartnerDead);
    EXPECT_EQ(a->getSpouse(), nullptr);
    EXPECT_EQ(a->getRelationship(b, false)->bond, 1);
    // Only those who knew the person hear of it.
    EXPECT_EQ(c->getRelationship(b, false), nullptr);

    factions().divorceNpcs(a, b);
    EXPECT_EQ(a->getRelationship(b, false)->bond, 0);
    EXPECT_EQ(b->getSpouse(), nullptr);
    // This wedding depends on the divorce above, since a person who still has a spouse is refused.
    factions().marryNpcs(b, c, true);
    EXPECT_EQ(c->getSpouse(), b);
    for (const float value : {b->getRelationshipValue(c), c->getRelationshipValue(b)}) {
        EXPECT_GE(value, 40.0f);
        EXPECT_LE(value, 80.0f);
    }
}

TEST_F(RelationshipTest, WithoutTheExpansionNothingChanges) {
    Actor* a = townsperson(0, 3, 3);
    Actor* b = townsperson(1, 5, 3);
    ASSERT_TRUE(a && b);
    // Switched off after the persons are posted. With the expansion, the -40 below would count as
    // -120, drop the value to 0 and banish, so the empty list at the end means something.
    gPlatformSystem->expansionPresent = false;
    factions().changeNpcRelationship(a, b, -40.0f);
    factions().changeAllNpcRelationships(b, 10.0f);
    factions().propagateRelationshipChange(a, b, 10.0f, 0.0f);
    factions().marryNpcs(a, b, true);
    EXPECT_TRUE(a->relationships().empty());
    EXPECT_TRUE(b->relationships().empty());
    EXPECT_FLOAT_EQ(a->getRelationshipValue(b), 50.0f);
    EXPECT_TRUE(banished_.empty());
}

// Each record of the person as a line, the other named by the given names.
std::vector<std::string> describe(const Actor* actor, const std::vector<std::pair<const Entity*, std::string>>& names) {
    std::vector<std::string> lines;
    for (const auto& record : actor->relationships()) {
        // Stays "none" for a record whose other is empty or not among the given names.
        std::string other = "none";
        for (const auto& [entity, name] : names)
            if (record->other.get() == entity) other = name;
        lines.push_back(other + " " + std::to_string(record->value) + " " + std::to_string(record->bond) + " " +
                        std::to_string(record->partnerState) + " " + std::to_string(record->behaviorMark) + " " +
                        std::to_string(record->behaviorFlag));
    }
    return lines;
}

TEST_F(RelationshipTest, RelationshipsSurviveTheWorldFileInBothStreamModes) {
    Actor* a = townsperson(0, 3, 3);
    Actor* b = townsperson(1, 5, 3);
    Actor* gone = townsperson(2, 7, 3);
    ASSERT_TRUE(a && b && gone);
    factions().marryNpcs(a, b, true);
    // 50 - 3 * 4.5 = 36.5, a value with a fraction to carry through the file.
    factions().changeNpcRelationship(a, gone, -4.5f);
    factions().setPartnerGone(b, Relationship::kPartnerLeft);
    Relationship* marked = b->getRelationship(gone, true);
    // The mark has its top bit set, so a field stored too narrow would show.
    marked->behaviorMark = 0xDEADBEEFu;
    marked->behaviorFlag = true;
    const std::vector<std::pair<const Entity*, std::string>> before = {{a, "a"}, {b, "b"}, {gone, "gone"}};

    for (const bool packed : {false, true}) {
        BitStream stream;
        stream.setBitPacked(packed);
        // Saved before the new entities exist, so the stream holds the old persons alone.
        factions().saveRelationships(stream);
        // The world comes back with new entities that carry the old numbers;
        // the third person is not among them.
        Actor* a2 = townsperson(3, 9, 3);
        // This one is added to the game without a town slot, and its records must come back too.
        auto* b2 = new Actor();
        b2->setupFromMonsterEntry(CovenantWorld::type("MonsterTownsperson"), 2, false);
        gGame->addEntity(b2, 0, false);
        // Loading matches persons by this saved number. Nobody carries the third one's, so records
        // about it come back without an other.
        a2->setSavedId(a->entityNumber());
        b2->setSavedId(b->entityNumber());
        stream.rewind();
        ASSERT_TRUE(factions().loadRelationships(stream)) << packed;
        const std::vector<std::pair<const Entity*, std::string>> after = {{a2, "a"}, {b2, "b"}};
        std::vector<std::string> expectedA = describe(a, before), expectedB = describe(b, before);
        // The expected lines are adjusted to that: "gone" at the start becomes "none", the rest of
        // the line must stay equal.
        for (auto* lines : {&expectedA, &expectedB})
            for (std::string& line : *lines)
                if (line.rfind("gone ", 0) == 0) line.replace(0, 4, "none");
        EXPECT_EQ(describe(a2, after), expectedA) << packed;
        EXPECT_EQ(describe(b2, after), expectedB) << packed;
        // Frees the slot and the saved numbers for the packed round.
        gGame->deleteEntity(a2, true);
        gGame->deleteEntity(b2, true);
    }
}

TEST_F(RelationshipTest, AStreamThatDoesNotReadWholeChangesNothing) {
    Actor* a = townsperson(0, 3, 3);
    Actor* b = townsperson(1, 5, 3);
    ASSERT_TRUE(a && b);
    factions().changeNpcRelationship(a, b, 4.0f);
    BitStream good;
    factions().saveRelationships(good);
    // Gives the loader a person to match, so that a stream applied in part could reach this
    // record.
    a->setSavedId(a->entityNumber());
    const std::vector<uint8_t>& bytes = good.bytes();
    std::vector<uint8_t> tooMany;
    // Runs up to and including the limit, which makes one person too many. A person without
    // records takes twelve bytes: a flag of 1, the number 7 and a count of 0, four bytes each with
    // the lowest first.
    for (int32_t i = 0; i <= FactionSystem::kMaxSavedActors; ++i) {
        const uint8_t person[] = {1, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0};
        tooMany.insert(tooMany.end(), std::begin(person), std::end(person));
    }
    // The closing flag, so that this stream is refused for its length and not for a missing end.
    tooMany.insert(tooMany.end(), {0, 0, 0, 0});

    // Dropping 4 bytes takes off just the closing flag; dropping 9 cuts 5 bytes deeper. The count
    // 0x01, 0x10 reads as 0x1001 = 4097. The count 0x20 asks for 32 records where four bytes
    // remain.
    const struct {
        const char* name;
        std::vector<uint8_t> data;
    } kRows[] = {
        {"no closing flag", std::vector<uint8_t>(bytes.begin(), bytes.end() - 4)},
        {"cut in a record", std::vector<uint8_t>(bytes.begin(), bytes.end() - 9)},
        {"a record count past the bound", {1, 0, 0, 0, 7, 0, 0, 0, 0x01, 0x10, 0, 0}},
        {"a record count past the bytes", {1, 0, 0, 0, 7, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0}},
        {"more persons than the table holds", tooMany},
    };
    for (const auto& row : kRows) {
        BitStream stream;
        stream.appendBytes(row.data.data(), row.data.size());
        stream.rewind();
        EXPECT_FALSE(factions().loadRelationships(stream)) << row.name;
        EXPECT_EQ(a->relationships().size(), 1u) << row.name;
    }
}

}  // namespace
