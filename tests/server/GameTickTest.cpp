/*
 * Runs the game's update in steps of 0.05 s and checks what each step moves along: the world's
 * time and day, upkeep payments, entity updates, level visits and a log line about active actors.
 * Counting subclasses of covenant and entity show how often the tick calls them. Expected values
 * follow from the number of steps, so the tests depend on state set before the first update and on
 * the order of work within a tick.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/Covenant.h"
#include "server/Diplomacy.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/LevelRecord.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/Sentient.h"
#include "server/TestCovenant.h"
#include "support/TestSupport.h"

namespace {

// Replaces both calls with counters, so no real upkeep is worked out and the numbers show only how
// often the tick asks.
class CountingCovenant : public TestCovenant {
public:
    void update(float) override { ++updates; }
    void payUpkeep() override { ++payments; }
    int32_t updates = 0;
    int32_t payments = 0;
};

// An entity that counts its updates.
class Ticking : public Entity {
public:
    void update(float seconds) override {
        Entity::update(seconds);
        ++updates;
    }
    int32_t updates = 0;
};

class GameTickTest : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        SystemsSetup s =
            databaseSetup(fixturePath("worldgen/base"), {"listeners", "events", "gameData", "world", "game"});
        return s;
    }
    GameTickTest() : env_(setup()) {}
    SystemsEnvironment env_;
};

TEST_F(GameTickTest, TimeOfDayWrapsTheDayOfTheYear) {
    gGameData->realToWorldTimeFactor = 60.0f;
    struct Case {
        double start;
        int32_t day;
        int32_t ticks;
        double end;
        int32_t endDay;
    };
    // A real minute is an hour; past 24 the day moves on, 359 wraps to 0.
    for (const Case& c :
         {Case{1.0, 5, 1200, 2.0, 5}, Case{23.99, 359, 20, 0.00666, 0}, Case{22.0, 10, 1200, 23.0, 10}}) {
        // 1200 ticks of 0.05 s are 60 s, or one world hour at factor 60. The 20 ticks of the
        // second case are one second, or 1/60 hour: 23.99 + 0.01667 = 24.00667, which wraps to
        // 0.00667. The tolerance covers the rounding summed up over the ticks.
        gGame->timeOfDay() = c.start;
        gGame->dayOfYear = c.day;
        for (int32_t i = 0; i < c.ticks; ++i) gGame->update(0.05f);
        EXPECT_NEAR(gGame->timeOfDay(), c.end, 1e-3) << c.start;
        EXPECT_EQ(gGame->dayOfYear, c.endDay) << c.start;
    }
}

TEST_F(GameTickTest, FirstTickCollectsUpkeepThenEveryPeriod) {
    // At 0.05 s a tick, a period of 1 s lasts 20 ticks. The first tick pays at once, ticks 2 to 20
    // pay nothing, and tick 21 pays again.
    gGameData->taxPeriod = 1.0f;
    auto* covenant = new CountingCovenant();
    gGame->diplomacy().addCovenant(covenant);
    gGame->update(0.05f);
    EXPECT_EQ(covenant->payments, 1);
    for (int32_t i = 0; i < 19; ++i) gGame->update(0.05f);
    EXPECT_EQ(covenant->payments, 1);
    gGame->update(0.05f);  // the period ran out on the previous tick's countdown
    EXPECT_EQ(covenant->payments, 2);
    EXPECT_EQ(covenant->updates, 21);
    EXPECT_NEAR(gGame->clock().seconds, 1.05f, 1e-3f);
}

TEST_F(GameTickTest, PlayersLeavingTownAndEntityUpdates) {
    // The town and one level beyond it.
    for (int32_t i = 0; i < 2; ++i) gGame->levels().levelRecords().push_back(std::make_unique<LevelRecord>());
    auto* player = new Player();
    player->storePosition(WorldPosition{0, 10.0f, 10.0f, true});
    gGame->addEntity(player, 0, false);
    auto* ticking = new Ticking();
    gGame->addEntity(ticking, 0, false);
    gGame->update(0.05f);
    EXPECT_FALSE(gGame->roster().hasPlayerLeftTown());
    EXPECT_EQ(ticking->updates, 1);
    player->storePosition(withPositionLevel(player->position(), 1));
    gGame->update(0.05f);
    EXPECT_TRUE(gGame->roster().hasPlayerLeftTown());
    // A visit is stamped with the clock as it stood before the tick moved it on: the second tick
    // writes 0.05 and the third writes 0.1.
    EXPECT_EQ(gGame->levels().levelRecords()[1]->lastVisit().seconds, 0.05f);
    player->storePosition(withPositionLevel(player->position(), 0));
    gGame->update(0.05f);
    // Coming back does not undo it; once a player has left town, the answer stays true.
    EXPECT_TRUE(gGame->roster().hasPlayerLeftTown());
    EXPECT_FLOAT_EQ(gGame->levels().levelRecords()[0]->lastVisit().seconds, 0.1f);
    EXPECT_EQ(gGame->levels().levelRecords()[1]->lastVisit().seconds, 0.05f);
    gGame->clear();
}

// Two actors are added but only one is active, so the line must say 1. Of the four ticks only the
// middle two run with the variable on, which gives two lines.
TEST_F(GameTickTest, ActiveActorLinePerTickWhileAsked) {
    auto* actor = new Actor();
    actor->setAiActive(true);
    gGame->addEntity(actor, 0, false);
    gGame->addEntity(new Actor(), 0, false);
    gGame->update(0.05f);
    gUserVarSystem->getVar("ai_numActive")->setText("1");
    gGame->update(0.05f);
    gGame->update(0.05f);
    gUserVarSystem->getVar("ai_numActive")->setText("0");
    gGame->update(0.05f);
    const std::string log = env_.log();
    size_t count = 0;
    // The newline in the search text keeps a count such as 10 from matching.
    for (size_t at = log.find("Active actors = 1\n"); at != std::string::npos;
         at = log.find("Active actors = 1\n", at + 1))
        ++count;
    EXPECT_EQ(count, 2u);
    gGame->clear();
}

}  // namespace
