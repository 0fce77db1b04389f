// The trades' own state, asked of the concern directly: a hero's side lives
// only as long as the hero, survives a new world with it, and a leaver lets go
// of every request and trade that names it, on every side.
#include <gtest/gtest.h>

#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerTrades.h"
#include "support/TestSupport.h"

namespace {

class PlayerTradesTest : public ::testing::Test {
protected:
    PlayerTradesTest() : env_(rowsOnly({"listeners", "events", "uservars", "random", "game"})) {}
    static Player* add() {
        auto* player = new Player();
        EXPECT_GE(gGame->addEntity(player, 0, false), 0);
        return player;
    }
    // The asker requests, the asked takes the request up: partners.
    static void open(Player* asker, Player* asked) {
        PlayerTrades& trades = gGame->trades();
        trades.request(asked, asker);
        trades.start(asked);
        ASSERT_EQ(trades.partnerOf(asker), asked);
        ASSERT_EQ(trades.partnerOf(asked), asker);
    }
    SystemsEnvironment env_;
};

TEST_F(PlayerTradesTest, AGoneHerosSideGoesWithItAndAKeptOneOutlivesANewWorld) {
    PlayerTrades& trades = gGame->trades();
    Player* ann = add();
    Player* bob = add();
    open(ann, bob);
    trades.offer(ann, {TradeTerm{0, TradeTermKind::Money, 5}});
    const int32_t annVersion = trades.versionOf(ann);
    ASSERT_GT(annVersion, 0);

    gGame->deleteEntity(bob, true);
    EXPECT_EQ(trades.partnerOf(ann), nullptr);
    // A newcomer, perhaps where the gone hero stood in memory, starts afresh.
    Player* cid = add();
    EXPECT_EQ(trades.partnerOf(cid), nullptr);
    EXPECT_EQ(trades.incomingRequestOf(cid), nullptr);
    EXPECT_EQ(trades.versionOf(cid), 0);
    EXPECT_EQ(trades.confirmedVersionOf(cid), -1);
    EXPECT_TRUE(trades.termsOf(cid).empty());

    // A hero kept across a new world keeps its count of versions.
    trades.clear();
    EXPECT_EQ(trades.versionOf(ann), annVersion);
    EXPECT_EQ(trades.termsOf(ann).size(), 1u);
}

TEST_F(PlayerTradesTest, ALeaverLetsGoOfEveryRequestAndTradeThatNamesIt) {
    PlayerTrades& trades = gGame->trades();
    Player* ann = add();
    Player* bob = add();
    Player* cid = add();
    Player* dan = add();
    Player* eve = add();
    open(ann, bob);
    trades.request(ann, cid);  // Cid asks Ann
    trades.request(dan, ann);  // Ann asks Dan
    trades.request(eve, dan);  // between others
    trades.onPlayerLeft(ann);

    for (Player* hero : {ann, bob, cid}) {
        EXPECT_EQ(trades.partnerOf(hero), nullptr);
        EXPECT_EQ(trades.incomingRequestOf(hero), nullptr);
        EXPECT_EQ(trades.outgoingRequestOf(hero), nullptr);
    }
    EXPECT_EQ(trades.incomingRequestOf(dan), nullptr);
    EXPECT_EQ(trades.outgoingRequestOf(dan), eve);
    EXPECT_EQ(trades.incomingRequestOf(eve), dan);
}

}  // namespace
