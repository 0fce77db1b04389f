// A player's covenant: built from the join record with its town at the
// start position or a free site, kept in an entry of the Game's list that a
// leaver empties and the next player reuses, refused whole when its record
// is broken, and telling its player of relation changes.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/ActorCovenant.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/GameHelpers.h"
#include "server/PlayersWorld.h"
#include "server/objects/Gate.h"
#include "support/PrintCapture.h"

namespace {

// Exact comparison of the floats, with no tolerance. It suits positions that were copied from one
// source or snapped by the same function; two spots a hair apart count as different.
bool sameSpot(const WorldPosition& a, const WorldPosition& b) { return a.level == b.level && a.x == b.x && a.y == b.y; }

// Walks the whole entity table and skips its empty slots. Players are left out because a hero
// carries its covenant's index too, so zero means that town and members are gone even while the
// hero still stands in the world.
int32_t countEntitiesOfCovenant(int32_t index) {
    int32_t count = 0;
    for (const EntitySlot& slot : gGame->entityTable())
        if (slot.entity && slot.entity->covenantIndex() == index && !dynamic_cast<Player*>(slot.entity)) ++count;
    return count;
}

TEST(PlayerCovenant, TheFirstJoinBuildsItsTownAtTheStartWithItsMembers) {
    PlayersWorld world;
    BitStream record;
    PlayersWorld::writeCovenantWithMembers(record, "Stonehold", {0, 3}, 120, 50, 80);
    Player* hero = world.join(record, 8, 3);
    PlayerCovenant* own = PlayersWorld::covenantOf(hero);
    ASSERT_NE(own, nullptr);

    // Entries 0 and 1 are already filled in the fixture, so the first player's covenant lands in
    // entry 2. The hero and its members carry the same number.
    EXPECT_EQ(own->index, 2);
    EXPECT_EQ(hero->covenantIndex(), 2);
    EXPECT_EQ(own->getPlayer(), hero);
    EXPECT_EQ(own->name, "Stonehold");
    EXPECT_TRUE(sameSpot(own->getSite(), gGameData->getStartPosition()));
    ASSERT_NE(own->getLifestone(), nullptr);
    // The site keeps the raw start position, while the lifestone stands on that position after
    // snapping into the area. The expected value must therefore go through the same snapping.
    EXPECT_TRUE(sameSpot(own->getLifestone()->position(), snappedIntoArea(gGameData->getStartPosition())));
    ASSERT_NE(own->getHomeGate(), nullptr);
    EXPECT_EQ(own->getHomeGate()->position().x, own->getLifestone()->position().x + 3 * gGameData->tileSize);
    // Three stashes, the lifestone, the gate and four pedestals.
    EXPECT_EQ(own->townObjects().size(), 9u);

    ASSERT_NE(own->getMemberSlots()[0], nullptr);
    ASSERT_NE(own->getMemberSlots()[3], nullptr);
    // The two counts are not interchangeable: two slots are filled, yet getMemberCount gives 3 for
    // the same covenant.
    EXPECT_EQ(own->countMembers(), 2);
    EXPECT_EQ(own->getMemberCount(), 3);
    for (int32_t slot : {0, 3}) {
        Actor* actor = own->getMemberActor(slot, true);
        ASSERT_NE(actor, nullptr) << slot;
        EXPECT_EQ(gGame->getEntity(actor->entityNumber()), actor);
        EXPECT_EQ(own->findMemberSlotByEntity(actor->entityNumber()), slot);
        EXPECT_EQ(actor->covenantIndex(), 2);
    }
    // Slot 3 is filled, as the loop above showed, so the null comes from passing false as the
    // second argument. Slot 6 lies past the last slot and gives null even with true.
    EXPECT_EQ(own->getMemberActor(3, false), nullptr);
    EXPECT_EQ(own->getMemberActor(6, true), nullptr);
    EXPECT_EQ(own->stats.get(CovenantStat::Money), 120);
    // The record's health; the maximum is the town's own once the hero
    // leads it.
    EXPECT_EQ(own->getLifestoneHealth(), 50);
    EXPECT_GE(own->getLifestoneMaxHealth(), 50);
}

// Entries 0 and 1 belong to the fixture, so the two joins take 2 and 3. The second one leaves, and
// the third player must get entry 3 back with nothing of its former owner clinging to it.
TEST(PlayerCovenant, LaterCovenantsTakeFreeSitesAndALeaverEmptiesItsEntryForTheNext) {
    PlayersWorld world;
    BitStream first, second, third;
    PlayersWorld::writeCovenantWithMembers(first, "Stonehold", {0}, 0, 10, 10);
    PlayersWorld::writeNewCovenant(second, "Ashmoor");
    PlayersWorld::writeNewCovenant(third, "Reedwater");
    Player* a = world.join(first, 8, 3);
    Player* b = world.join(second, 9, 3);
    PlayerCovenant* own = PlayersWorld::covenantOf(b);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->index, 3);
    EXPECT_FALSE(sameSpot(own->getSite(), PlayersWorld::covenantOf(a)->getSite()));
    bool isSite = false;
    // Which of the listed sites is handed out is not fixed here, only that the town stands exactly
    // on one of them.
    for (const WorldPosition& site : gGame->rules().covenantSites) isSite = isSite || sameSpot(site, own->getSite());
    EXPECT_TRUE(isSite);
    const WorldPosition bSite = own->getSite();
    EXPECT_GT(countEntitiesOfCovenant(3), 0);

    Entity* stone = own->getLifestone();
    // The number is read before the removal because the lifestone is gone afterwards. From then on
    // the old pointer is only compared, not followed.
    const int32_t stoneNumber = stone->entityNumber();
    gGame->diplomacy().removePlayerCovenant(own);
    // Runs the events that are due with no time passing, so the entity checks below see the town
    // after any removal that was put off to such an event.
    gGame->events().processTimedEvents(0.0f);
    EXPECT_NE(gGame->getEntity(stoneNumber), stone);
    EXPECT_EQ(gGame->diplomacy().getCovenant(3), nullptr);
    EXPECT_EQ(b->covenant(), nullptr);
    EXPECT_EQ(b->covenantIndex(), -1);
    EXPECT_EQ(countEntitiesOfCovenant(3), 0);
    // The freed site is among the free ones again.
    bool freed = false;
    // The order in which free sites are handed out is not assumed, so up to six are drawn and the
    // loop stops at the first that matches.
    for (int32_t i = 0; i < 6 && !freed; ++i) freed = sameSpot(gGame->diplomacy().takeCovenantPosition(), bSite);
    EXPECT_TRUE(freed);

    auto* rival = dynamic_cast<ActorCovenant*>(gGame->diplomacy().getCovenant(0));
    ASSERT_NE(rival, nullptr);
    // Marks are left on entry 3 while it is empty: a relation of 7 and a war. A covenant that
    // takes the entry must start from the rival's starting relation and at peace, or a newcomer
    // would inherit the quarrels of whoever held the index before.
    rival->setRelation(3, 7.0f);
    gGame->diplomacy().setTreaty(0, 3, CovenantTreaty::War, true);
    Player* c = world.join(third, 10, 3);
    PlayerCovenant* reused = PlayersWorld::covenantOf(c);
    ASSERT_NE(reused, nullptr);
    EXPECT_EQ(reused->index, 3);
    // Still four: the fixture's two, the first player's, and the reused entry. A fifth would mean
    // the list had grown instead of filling its gap.
    EXPECT_EQ(gGame->diplomacy().getCovenantCount(), 4);
    EXPECT_FLOAT_EQ(rival->getRelation(3), rival->getStartingRelation(3));
    EXPECT_EQ(rival->getTreaty(3), CovenantTreaty::Peace);
}

TEST(PlayerCovenant, NoEntryIsTakenPastThirtyTwo) {
    PlayersWorld world;
    PrintCapture lines({MessageNormal, MessageError});
    std::vector<PlayerCovenant*> added;
    // Starts at the current count, so the loop adds just as many covenants as the list still has
    // room for.
    for (int32_t i = gGame->diplomacy().getCovenantCount(); i < Covenant::kMaxCovenants; ++i) {
        auto* covenant = new PlayerCovenant();
        ASSERT_TRUE(gGame->diplomacy().addPlayerCovenant(covenant));
        added.push_back(covenant);
    }
    // This one can live on the stack because it is refused and so never enters the list, unlike
    // the covenants added above.
    PlayerCovenant extra;
    EXPECT_FALSE(gGame->diplomacy().addPlayerCovenant(&extra));
    EXPECT_EQ(gGame->diplomacy().getCovenantCount(), Covenant::kMaxCovenants);
    gGame->diplomacy().removePlayerCovenant(added[5]);
    PlayerCovenant* again = new PlayerCovenant();
    ASSERT_TRUE(gGame->diplomacy().addPlayerCovenant(again));
    // The list held two covenants before the loop, so added[0] has index 2 and added[5] has index
    // 7. A full list takes a newcomer again once an entry is emptied, and in that very entry.
    EXPECT_EQ(again->index, 7);
}

// Each broken join record leaves no covenant, no entry and no town behind.
TEST(PlayerCovenant, ABrokenJoinRecordIsRefusedWhole) {
    // The cap is set to one less than this further down, so a record carrying the full 1 << 30 is
    // the smallest amount that is too much.
    const int32_t maxMoney = 1 << 30;
    // Each case writes one record with a single kind of damage. The member count cases write the
    // fields by hand, name, two flags and a 32-bit count, since the helper takes its count from
    // the slots it is given.
    const std::vector<std::pair<const char*, std::function<void(BitStream&)>>> cases = {
        {"negative member count",
         [](BitStream& s) {
             s.writeString("X");
             s.writeBool(false);
             s.writeBool(true);
             s.writeInt(32, -1);
         }},
        {"more members than recruits",
         [](BitStream& s) {
             s.writeString("X");
             s.writeBool(false);
             s.writeBool(true);
             s.writeInt(32, 7);
             // All seven members are really written, so the record is refused for what it holds
             // and not because the stream runs out.
             for (int32_t i = 0; i < 7; ++i) PlayersWorld::writeMember(s, i, 2);
         }},
        {"slot out of range", [](BitStream& s) { PlayersWorld::writeCovenantWithMembers(s, "X", {6}, 0, 1, 1); }},
        {"negative slot", [](BitStream& s) { PlayersWorld::writeCovenantWithMembers(s, "X", {-1}, 0, 1, 1); }},
        {"slot twice",
         [](BitStream& s) {
             PlayersWorld::writeCovenantWithMembers(s, "X", {2, 2}, 0, 1, 1);
         }},
        {"negative money", [](BitStream& s) { PlayersWorld::writeCovenantWithMembers(s, "X", {}, -1, 1, 1); }},
        {"money past the cap",
         [maxMoney](BitStream& s) { PlayersWorld::writeCovenantWithMembers(s, "X", {}, maxMoney, 1, 1); }},
        {"health above its maximum", [](BitStream& s) { PlayersWorld::writeCovenantWithMembers(s, "X", {}, 0, 9, 8); }},
        {"negative health", [](BitStream& s) { PlayersWorld::writeCovenantWithMembers(s, "X", {}, 0, -1, 8); }},
        {"cut short", [](BitStream& s) { s.writeString("X"); }},
    };
    for (const auto& [label, write] : cases) {
        PlayersWorld world;
        // Set only after the world is built, and again for each case, since each has a world of
        // its own.
        gGameData->maxMoney = maxMoney - 1;
        PrintCapture lines({MessageNormal, MessageError});
        BitStream record;
        write(record);
        EXPECT_EQ(gGame->diplomacy().readJoiningCovenant(record), nullptr) << label;
        EXPECT_TRUE(record.hasFailed()) << label;
        // Entry 2 is the one a sound record would have received, so it must still be empty and own
        // no entities. The error is printed once, not once for each field that could not be read.
        EXPECT_EQ(gGame->diplomacy().getCovenant(2), nullptr) << label;
        EXPECT_EQ(countEntitiesOfCovenant(2), 0) << label;
        EXPECT_EQ(lines.countWith("Broken covenant record"), 1) << label;
    }
}

TEST(PlayerCovenant, ANewCovenantWithoutMembersGetsAWholeLifestoneAtItsFirstRecalculation) {
    PlayersWorld world;
    BitStream record;
    PlayersWorld::writeNewCovenant(record, "Ashmoor");
    PlayerCovenant* own = gGame->diplomacy().readJoiningCovenant(record);
    ASSERT_NE(own, nullptr);
    // Reading a record of a new covenant leaves the maximum at -1, a value no real lifestone has.
    // It is worked out when the hero is linked, and the health is then filled up to it.
    EXPECT_EQ(own->getLifestoneMaxHealth(), -1);
    Player* hero = addClassedHero("WarriorMale", HallTiles::at(8, 3));
    gGame->diplomacy().linkPlayerCovenant(hero, own);
    EXPECT_GT(own->getLifestoneMaxHealth(), 0);
    EXPECT_EQ(own->getLifestoneHealth(), own->getLifestoneMaxHealth());
}

TEST(PlayerCovenant, AHerosCovenantLinksBackToItAndTheOneItLeavesLetsGo) {
    PlayersWorld world;
    BitStream first, second;
    PlayersWorld::writeNewCovenant(first, "Stonehold");
    PlayersWorld::writeNewCovenant(second, "Ashmoor");
    PlayerCovenant* left = gGame->diplomacy().readJoiningCovenant(first);
    PlayerCovenant* joined = gGame->diplomacy().readJoiningCovenant(second);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(joined, nullptr);
    Player* hero = addClassedHero("WarriorMale", HallTiles::at(8, 3));
    // Setting the covenant on the hero has to keep both directions in step. When the hero changes
    // over, the covenant left behind must forget its player, or two covenants would claim the same
    // hero.
    hero->setCovenant(left);
    EXPECT_EQ(left->getPlayer(), hero);
    EXPECT_EQ(hero->covenantIndex(), left->index);
    hero->setCovenant(joined);
    EXPECT_EQ(left->getPlayer(), nullptr);
    EXPECT_EQ(joined->getPlayer(), hero);
    EXPECT_EQ(hero->covenant(), joined);
    EXPECT_EQ(hero->covenantIndex(), joined->index);
}

TEST(PlayerCovenant, AWorldsStartStartsTheHerosCovenantOver) {
    PlayersWorld world;
    BitStream record;
    PlayersWorld::writeCovenantWithMembers(record, "Stonehold", {0}, 120, 10, 80);
    Player* hero = world.join(record, 8, 3);
    PlayerCovenant* own = PlayersWorld::covenantOf(hero);
    ASSERT_NE(own, nullptr);
    own->setInfluenceBuckets({10, 20, 30, 40});
    ASSERT_EQ(own->stats.get(CovenantStat::Money), 120);
    // These two conditions keep the test honest: money is there to lose and the lifestone is
    // damaged, so the checks after startWorld cannot pass on values that were never changed.
    ASSERT_LT(own->getLifestoneHealth(), own->getLifestoneMaxHealth());
    hero->startWorld();
    EXPECT_EQ(own->stats.get(CovenantStat::Money), 0);
    EXPECT_EQ(own->getInfluenceBuckets(), (std::array<int32_t, 4>{}));
    EXPECT_EQ(own->getLifestoneHealth(), own->getLifestoneMaxHealth());
}

TEST(PlayerCovenant, RelationChangesAreShownWithTheirDecimals) {
    PlayersWorld world;
    BitStream record;
    PlayersWorld::writeNewCovenant(record, "Ashmoor");
    Player* hero = world.join(record, 8, 3);
    PlayerCovenant* own = PlayersWorld::covenantOf(hero);
    ASSERT_NE(own, nullptr);
    ServerConnection* connection = world.server().findConnection(hero);
    // The amounts would be spoilt by rounding: 0.05 at one decimal and -0.004 at two. Gains carry
    // a plus sign, and 2.5 shows no trailing zeros.
    const std::vector<std::pair<float, const char*>> rows = {
        {0.05f, "+0.05 $$relation$$"}, {2.5f, "+2.5 $$relation$$"}, {-0.004f, "-0.004 $$relation$$"}};
    for (const auto& [amount, shown] : rows) {
        connection->texts().clear();
        own->onRelationChanged(0, amount);
        ASSERT_EQ(connection->texts().size(), 1u) << shown;
        EXPECT_NE(connection->texts()[0].find(shown), std::string::npos) << connection->texts()[0];
    }
    connection->texts().clear();
    // A change of zero is not worth a message, and index 17 has no covenant behind it, as only
    // entries 0 to 2 are filled.
    own->onRelationChanged(0, 0.0f);
    own->onRelationChanged(17, 1.0f);
    EXPECT_TRUE(connection->texts().empty());
}

TEST(PlayerCovenant, ARaidNamesOnlyOwnMembersAndALiveCovenantOfAnother) {
    PlayersWorld world;
    BitStream first, second;
    PlayersWorld::writeCovenantWithMembers(first, "Stonehold", {0, 1}, 0, 10, 10);
    PlayersWorld::writeNewCovenant(second, "Ashmoor");
    Player* a = world.join(first, 8, 3);
    Player* b = world.join(second, 9, 3);
    PlayerCovenant* ownA = PlayersWorld::covenantOf(a);
    PlayerCovenant* ownB = PlayersWorld::covenantOf(b);
    const int32_t memberOfA = ownA->getMemberActor(0, true)->entityNumber();

    // Refusals in turn: a member of another covenant, the raider's own covenant as target, and
    // index 31, which is within the limit of 32 but empty. The next two name entity numbers that
    // belong to no member.
    EXPECT_FALSE(ownB->beginRaid(0, {memberOfA}, b));
    EXPECT_FALSE(ownB->beginRaid(ownB->index, {}, b));
    EXPECT_FALSE(ownB->beginRaid(31, {}, b));
    EXPECT_FALSE(ownA->beginRaid(0, {-1}, a));
    EXPECT_FALSE(ownA->beginRaid(0, {1500}, a));
    // A refused raid leaves the target at -1, so no half-begun raid remains.
    EXPECT_EQ(ownA->raidTarget, -1);
    EXPECT_EQ(ownA->findMemberSlotByEntity(a->entityNumber()), -1);

    ASSERT_TRUE(ownA->beginRaid(0, {memberOfA}, a));
    EXPECT_EQ(ownA->raidTarget, 0);
    // Accepting a raid only records its target; it is not yet underway.
    EXPECT_FALSE(ownA->isRaidUnderway());
    // Covenant 0 was a valid target a moment ago. Marked destroyed, it still has its entry but may
    // no longer be raided.
    gGame->diplomacy().getCovenant(0)->destroyed = true;
    EXPECT_FALSE(ownB->beginRaid(0, {}, b));
}

TEST(PlayerCovenant, DismissingAMemberEmptiesItsSlot) {
    PlayersWorld world;
    BitStream record;
    PlayersWorld::writeCovenantWithMembers(record, "Stonehold", {2}, 0, 10, 10);
    Player* hero = world.join(record, 8, 3);
    PlayerCovenant* own = PlayersWorld::covenantOf(hero);
    // Slot 1 is empty, and -1 and 6 lie outside the slots on either side. None of them may disturb
    // the member in slot 2.
    EXPECT_FALSE(own->dismissMember(1, hero));
    EXPECT_FALSE(own->dismissMember(-1, hero));
    EXPECT_FALSE(own->dismissMember(6, hero));
    ASSERT_TRUE(own->dismissMember(2, hero));
    EXPECT_EQ(own->getMemberSlots()[2], nullptr);
    EXPECT_EQ(own->countMembers(), 0);
}

}  // namespace
