// The players as the world asks about them: a leaver's place in the list is
// passed over by every question, and the one asking can be left out.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "gamedata/GameData.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/Sentient.h"
#include "support/TestSupport.h"

namespace {

// Asks the roster about players after one of them has left. Deleting a player leaves a null entry
// in the list, so each question has to step over it. The helper adds players with a chosen level,
// flags and area straight to the game, without a client. The answers come from the game's current
// state, except for the note that someone left the town, which is taken during update and dropped
// by clear.
class PlayerRosterTest : public ::testing::Test {
protected:
    PlayerRosterTest() : env_(rowsOnly({"listeners", "events", "uservars", "random", "game"})) {}
    // Level, flags and area are set before the player joins the game, so the roster meets it
    // complete. The area replaces only the level part of its position; area 0 is the town.
    static Player* add(int32_t level, std::initializer_list<int32_t> flags, int32_t area) {
        auto* player = new Player();
        player->stats().set(CharacterStat::Level, level);
        for (int32_t bit : flags) player->setFlag(bit, true);
        player->storePosition(withPositionLevel(player->position(), area));
        EXPECT_GE(gGame->addEntity(player, 0, false), 0);
        return player;
    }
    SystemsEnvironment env_;
};

TEST_F(PlayerRosterTest, QuestionsPassOverALeaversPlace) {
    PlayerRoster& roster = gGame->roster();
    EXPECT_FALSE(roster.hasAnyPlayer());
    EXPECT_EQ(roster.pickRandomPlayer(), nullptr);
    // The leaver is the only one in town, has the highest level and alone holds flag 1, so
    // counting it by mistake would change several answers below.
    Player* leaver = add(30, {1}, 0);
    Player* low = add(2, {2, PlayerFlag::Hunger}, 3);
    Player* high = add(7, {}, 5);
    gGame->deleteEntity(leaver, true);
    ASSERT_EQ(gGame->roster().players().front(), nullptr);

    EXPECT_EQ(roster.countPlayers(), 2);
    EXPECT_FALSE(roster.isAnyPlayerInTown());
    std::vector<Player*> others;
    // The one asking is left out, and so is the empty place: the result holds no null entry.
    roster.collectOtherPlayers(low, others);
    EXPECT_EQ(others, (std::vector<Player*>{high}));

    int32_t lowest = -1, average = -1, highest = -1;
    // A null player leaves nobody out.
    roster.getPlayerLevelStats(nullptr, &lowest, &average, &highest);
    EXPECT_EQ(lowest, 2);
    EXPECT_EQ(average, 5);  // 4.5 rounds up
    EXPECT_EQ(highest, 7);
    // Leaving out the player of level 7 makes 2 both the lowest and the highest. A result that is
    // not wanted may be passed as null.
    roster.getPlayerLevelStats(high, &lowest, nullptr, &highest);
    EXPECT_EQ(lowest, 2);
    EXPECT_EQ(highest, 2);

    struct Flag {
        int32_t bit;
        bool any;
    };
    // Besides flags held by a player and by the leaver, this asks for -1, 32 and the flag count
    // itself, which must give false.
    for (const Flag& f : {Flag{2, true}, Flag{PlayerFlag::Hunger, true}, Flag{1, false}, Flag{-1, false},
                          Flag{32, false}, Flag{PlayerFlag::Count, false}})
        EXPECT_EQ(roster.anyPlayerHasFlag(f.bit), f.any) << f.bit;
    // The pick is random, so either remaining player is right, but not null.
    const Player* picked = roster.pickRandomPlayer();
    EXPECT_TRUE(picked == low || picked == high);
    gGame->clear();
}

TEST_F(PlayerRosterTest, LeavingTheTownIsNotedByTheTickAndForgottenWithTheWorld) {
    Player* player = add(1, {}, 0);
    gGame->update(0.05f);
    EXPECT_FALSE(gGame->roster().hasPlayerLeftTown());
    // Storing the position notes nothing by itself; the next update compares places and sets the
    // mark.
    player->storePosition(withPositionLevel(player->position(), 2));
    gGame->update(0.05f);
    EXPECT_TRUE(gGame->roster().hasPlayerLeftTown());
    gGame->clear();
    EXPECT_FALSE(gGame->roster().hasPlayerLeftTown());
}

}  // namespace

// With "ShouldShareScore" (set in the combat fixture) every other player gains
// the points; a leaver's empty place is passed over.
TEST(PlayerRosterScore, SharedScorePassesOverALeaversPlace) {
    SystemsEnvironment env(databaseSetup(fixturePath("server/combat"), {"listeners", "events", "gameData", "game"}));
    ASSERT_TRUE(gGameData && gGameData->shouldShareScore);
    auto addPlayer = [](int32_t score) {
        auto* player = new Player();
        player->stats().set(CharacterStat::Score, score);
        EXPECT_GE(gGame->addEntity(player, 0, false), 0);
        return player;
    };
    // Added first, so its place is the front of the list and is reached before the other players.
    Player* leaver = addPlayer(0);
    Player* scorer = addPlayer(10);
    Player* other = addPlayer(20);
    gGame->deleteEntity(leaver, true);
    ASSERT_EQ(gGame->roster().players().front(), nullptr);

    gGame->roster().shareScoreWithPlayers(scorer, 5);
    EXPECT_EQ(scorer->stats().get(CharacterStat::Score), 10);  // its own points are the caller's
    EXPECT_EQ(other->stats().get(CharacterStat::Score), 25);
    gGame->clear();
}
