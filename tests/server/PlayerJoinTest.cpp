// A player joining and leaving the hero fixture world: what the newcomer
// is given, the teleport stone records and the notices to the others.
#include <gtest/gtest.h>

#include <string>

#include "engine/data/LocalizationTokens.h"
#include "server/HeroWorld.h"
#include "server/MessageLine.h"
#include "server/PlayerRoster.h"

namespace {

// Each test gets its own world, since the fixture object is made anew. The two sharing switches
// live in the global game data, so they are saved before a test and put back after it, even when a
// check in it fails.
class PlayerJoinTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world_.built());
        shareScore_ = gGameData->shouldShareScore;
        shareGates_ = gGameData->shouldShareGates;
    }
    void TearDown() override {
        gGameData->shouldShareScore = shareScore_;
        gGameData->shouldShareGates = shareGates_;
    }
    // Brings a hero in as the roster sees it. The names must be set before onPlayerJoined, because
    // the notice is built during that call; the last connection is the one addHero has just made.
    Player* join(const char* name, int32_t column) {
        Player* hero = world_.addHero(HeroTiles::at(column, 3));
        hero->setName(name);
        // The connection goes by the user's profile name; the notices name
        // the hero.
        world_.server().connections.back().setName(std::string("User") + name);
        gGame->roster().onPlayerJoined(hero);
        return hero;
    }
    // Builds the expected line from the token key and the hero's name, so tests compare whole
    // messages and a notice with the profile name would not match.
    static std::string notice(const char* key, const char* name) {
        return buildMessageLine(7, makeLocToken(key, "%s", name), true);
    }

    HeroWorld world_;
    bool shareScore_ = false;
    bool shareGates_ = false;
};

TEST_F(PlayerJoinTest, TheOthersHearOfANetworkJoinAndOfEveryLeave) {
    Player* ann = join("Ann", 3);
    EXPECT_TRUE(world_.server().broadcast.empty()) << "a single-player join announces nothing";
    world_.server().remoteClients = true;
    Player* bob = join("Bob", 5);
    ASSERT_EQ(world_.server().broadcast.size(), 1u);
    EXPECT_EQ(world_.server().broadcast[0], notice("PlayerJoinedGame", "Bob"));
    // Switched off again before anyone leaves: a join is announced only with remote clients, a
    // leave either way. The broadcast list is not cleared, so the leaves follow Bob's join at
    // places 1 and 2.
    world_.server().remoteClients = false;
    gGame->roster().onPlayerLeft(bob);
    gGame->roster().onPlayerLeft(ann);
    ASSERT_EQ(world_.server().broadcast.size(), 3u);
    EXPECT_EQ(world_.server().broadcast[1], notice("PlayerLeftGame", "Bob"));
    EXPECT_EQ(world_.server().broadcast[2], notice("PlayerLeftGame", "Ann"));
}

TEST_F(PlayerJoinTest, AUsedTeleportStoneStaysUsedAcrossALeaveUntilTheWorldIsCleared) {
    Player* ann = join("Ann", 3);
    EXPECT_TRUE(ann->isFlagSet(PlayerFlag::TownTeleportCharge)) << "a new record starts available";
    // Changes the roster's own record through the reference, which stands for the stone having
    // been used.
    gGame->roster().findTeleportStoneRecord(ann).available = false;
    gGame->roster().onPlayerLeft(ann);
    // The hero itself is deleted, so what the next Ann is given can only come from the record the
    // roster kept.
    gGame->deleteEntity(ann, true);

    Player* again = join("Ann", 4);
    EXPECT_FALSE(again->isFlagSet(PlayerFlag::TownTeleportCharge));
    Player* bob = join("Bob", 6);
    EXPECT_TRUE(bob->isFlagSet(PlayerFlag::TownTeleportCharge));
    // Two records after three joins: the returning Ann found her old one and did not add another.
    EXPECT_EQ(gGame->roster().teleportStoneRecords().size(), 2u);
    gGame->clear();
    EXPECT_TRUE(gGame->roster().teleportStoneRecords().empty());
}

TEST_F(PlayerJoinTest, ShareScoreGivesTheNewcomerTheFirstOthersScoreAndSecrets) {
    gGameData->shouldShareScore = true;
    Player* ann = join("Ann", 3);
    EXPECT_EQ(ann->stats().get(CharacterStat::Score), 0) << "the first player gets nothing";
    ann->stats().set(CharacterStat::Score, 420);
    ann->stats().set(CharacterStat::SecretsFound, 3);
    Player* bob = join("Bob", 5);
    EXPECT_EQ(bob->stats().get(CharacterStat::Score), 420);
    EXPECT_EQ(bob->stats().get(CharacterStat::SecretsFound), 3);

    gGameData->shouldShareScore = false;
    // Both earlier heroes hold 420 by now, so the zero shows that the switch decides, not a lack
    // of scores to copy.
    Player* cid = join("Cid", 7);
    EXPECT_EQ(cid->stats().get(CharacterStat::Score), 0);
}

TEST_F(PlayerJoinTest, ShareGatesSpreadsAGateEitherKnows) {
    gGameData->shouldShareGates = true;
    const int32_t difficulty = gWorld->getDifficulty();
    Player* ann = join("Ann", 3);
    // Drops calls recorded during Ann's own join, so those counted below come from Bob's.
    gGame->clearObjectHookCalls();
    ann->activatedGates().setByLevel(1, difficulty, true);
    join("Bob", 5);
    int32_t shared = 0;
    // Other hooks may be recorded as well, so only this name is counted. One known gate must give
    // one call, tied to its level and to no entity.
    for (const Game::ObjectHookCall& call : gGame->objectHookCalls())
        if (call.hook == "shareGateDiscovery") {
            EXPECT_EQ(call.levelIndex, 1);
            EXPECT_EQ(call.entityNumber, -1);
            ++shared;
        }
    EXPECT_EQ(shared, 1);

    gGameData->shouldShareGates = false;
    gGame->clearObjectHookCalls();
    join("Cid", 7);
    // The gate is still known from before, yet with sharing off a join calls no object hook at
    // all.
    EXPECT_TRUE(gGame->objectHookCalls().empty());
}

}  // namespace
