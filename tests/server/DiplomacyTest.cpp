// Covenants, their town sites and the world's records: the Game owns the
// covenants it is given, each town site is handed out once, and the records
// start over with every world.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "server/Covenant.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/TestCovenant.h"
#include "support/TestSupport.h"

namespace {

// Each test builds its systems anew from the world fixture and works on the Diplomacy object of
// the global gGame, with gGame->clear() as the step from one world to the next. A test fills or
// uses up some state, checks what the accessors answer, then clears and checks that they are back
// at their starting answers. The environment member has to live as long as the test, which also
// reads its log.
class DiplomacyTest : public ::testing::Test {
protected:
    DiplomacyTest()
        : env_(databaseSetup(fixturePath("server/world"), {"names", "listeners", "events", "gameData", "game"})) {}
    SystemsEnvironment env_;
};

TEST_F(DiplomacyTest, CovenantsAreFoundByIndexAndGoWithTheWorld) {
    Diplomacy& diplomacy = gGame->diplomacy();
    auto* first = new TestCovenant();
    auto* second = new TestCovenant();
    diplomacy.addCovenant(first);
    diplomacy.addCovenant(second);
    // A null covenant takes no index: the count stays at 2, and index 2 answers null just as -1
    // does.
    diplomacy.addCovenant(nullptr);
    EXPECT_EQ(diplomacy.getCovenantCount(), 2);
    for (const auto& [index, expected] :
         {std::pair<int32_t, Covenant*>{0, first}, {1, second}, {2, nullptr}, {-1, nullptr}})
        EXPECT_EQ(diplomacy.getCovenant(index), expected) << index;

    auto* member = new Player();
    ASSERT_GE(gGame->addEntity(member, 0, false), 0);
    // Indices follow the order of adding, from 0, so 1 names the second covenant.
    member->setCovenantIndex(1);
    EXPECT_EQ(member->getCovenant(), second);
    EXPECT_TRUE(diplomacy.isCovenantAligned(member));
    EXPECT_TRUE(diplomacy.isPlayerSideEntity(member));
    // The covenants are deleted with the world (leak detection sees it).
    gGame->clear();
    EXPECT_EQ(diplomacy.getCovenantCount(), 0);
}

TEST_F(DiplomacyTest, EachTownSiteIsTakenOnceUntilTheNextWorld) {
    Diplomacy& diplomacy = gGame->diplomacy();
    const size_t sites = diplomacy.covenantPositions().size();
    ASSERT_EQ(sites, 2u);
    std::set<std::pair<float, float>> taken;
    for (size_t i = 0; i < sites; ++i) {
        const WorldPosition site = diplomacy.takeCovenantPosition();
        EXPECT_EQ(site.level, 0);
        taken.insert({site.x, site.y});
    }
    EXPECT_EQ(taken.size(), sites);
    // With both sites gone the answer is a position on level -1, which callers can tell from a
    // real site on level 0.
    EXPECT_EQ(diplomacy.takeCovenantPosition().level, -1);
    EXPECT_EQ(countOccurrences(env_.log(), "No free covenant town site left"), 1);
    gGame->clear();
    EXPECT_EQ(diplomacy.takeCovenantPosition().level, 0);
}

TEST_F(DiplomacyTest, RecordsStartOverWithEveryWorld) {
    // This reference is read again after clear(), so the records have to be reset in place and not
    // replaced by a new object.
    WorldRecords& records = gGame->diplomacy().records();
    records.worldRecordB = {40, "Hollow King"};
    records.worldValues[3] = 2;
    records.worldStrings = {"Unlock", "Bridge"};
    EXPECT_EQ(gGame->diplomacy().getWorldString(1), "Bridge");
    EXPECT_EQ(gGame->diplomacy().getWorldString(2), "");
    EXPECT_EQ(gGame->diplomacy().getWorldString(-1), "");
    gGame->clear();
    EXPECT_EQ(records.worldRecordB.value, -1);
    EXPECT_TRUE(records.worldRecordB.text.empty());
    EXPECT_EQ(records.worldValues[3], 0);
    EXPECT_EQ(gGame->diplomacy().getWorldString(0), "");
}

}  // namespace
