// Warps of a hero on the hero fixture world: the "warp" line its client hears,
// the confirmation that must match the newest warp, the reported positions
// ignored until then, the facing line and the warp of a joining hero.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/HeroWorld.h"
#include "server/PlayerRoster.h"

namespace {

class PlayerWarpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world_.built());
        ann_ = world_.addHero(HeroTiles::at(3, 3));
        texts().clear();
    }
    std::vector<std::string>& texts() { return world_.server().connections[0].texts(); }
    std::vector<std::string> linesStartingWith(const std::string& head) {
        std::vector<std::string> found;
        for (const std::string& line : texts())
            if (line.compare(0, head.size(), head) == 0) found.push_back(line);
        return found;
    }
    bool send(const std::string& line) {
        ServerConnection& connection = world_.server().connections[0];
        connection.commandBudget().saved = Game::kMaxSavedCommandLines;
        return gGame->runClientCommand(line, &connection, ann_);
    }
    static std::string confirmOf(const WorldPosition& at, float dx = 0.0f) {
        return "WarpConfirm " + std::to_string(at.level) + " " + std::to_string(at.x + dx) + " " + std::to_string(at.y);
    }

    HeroWorld world_;
    Player* ann_ = nullptr;
};

TEST(PlayerWarpLine, OneDecimalWhateverTheValue) {
    struct Case {
        WorldPosition at;
        const char* line;
    };
    const Case kCases[] = {
        {{0, 512.0f, 512.0f, true}, "warp 0 512.0 512.0"}, {{2, 12.34f, 56.78f, true}, "warp 2 12.3 56.8"},
        {{1, 0.04f, 8191.96f, true}, "warp 1 0.0 8192.0"}, {{3, -5.25f, 100.0f, true}, "warp 3 -5.2 100.0"},
        {{-1, 0.0f, 0.0f, false}, "warp -1 0.0 0.0"},
    };
    for (const Case& c : kCases) EXPECT_EQ(Player::warpLine(c.at), c.line) << c.line;
}

TEST_F(PlayerWarpTest, AWarpIsToldAndAwaitsItsConfirmation) {
    ann_->warpTo(HeroTiles::at(6, 6));
    const WorldPosition at = ann_->position();
    EXPECT_EQ(linesStartingWith("warp "), std::vector<std::string>{Player::warpLine(at)});
    EXPECT_TRUE(ann_->awaitingWarpConfirm());
    EXPECT_EQ(ann_->warpPosition().level, at.level);
    EXPECT_EQ(ann_->warpPosition().x, at.x);
    EXPECT_EQ(ann_->warpPosition().y, at.y);

    // The client still reports the old place: ignored.
    EXPECT_FALSE(ann_->takeReportedPosition(HeroTiles::at(3, 3), HeroTiles::at(3, 3)));
    EXPECT_EQ(ann_->position().x, at.x);

    // A second warp replaces the pending place: confirming the first one
    // leaves the hero waiting, confirming the newest lets reports count.
    ann_->warpTo(HeroTiles::at(9, 4));
    const WorldPosition second = ann_->position();
    EXPECT_EQ(linesStartingWith("warp ").size(), 2u);
    EXPECT_EQ(linesStartingWith("warp ").back(), Player::warpLine(second));
    EXPECT_TRUE(send(confirmOf(at)));
    EXPECT_TRUE(ann_->awaitingWarpConfirm()) << "the older warp";
    EXPECT_TRUE(send(confirmOf(second, 0.6f)));
    EXPECT_TRUE(ann_->awaitingWarpConfirm()) << "0.6 away";
    EXPECT_TRUE(send(confirmOf(second, 0.4f)));
    EXPECT_FALSE(ann_->awaitingWarpConfirm());

    const WorldPosition walked = HeroTiles::at(10, 4);
    EXPECT_TRUE(ann_->takeReportedPosition(walked, second));
    EXPECT_EQ(ann_->position().x, walked.x);
    EXPECT_EQ(ann_->origin().x, second.x);
}

TEST_F(PlayerWarpTest, TheConfirmationRoundsAsTheClientWritesIt) {
    // The client answers with the place it read from the line, one decimal.
    ann_->warpTo(WorldPosition{1, 300.37f, 200.96f, true});
    const std::string line = linesStartingWith("warp ").back();
    EXPECT_TRUE(send("WarpConfirm" + line.substr(4)));
    EXPECT_FALSE(ann_->awaitingWarpConfirm()) << line;
}

TEST_F(PlayerWarpTest, TheFacingLineNamesTheDirection) {
    for (int32_t direction : {0, 3, 7}) {
        texts().clear();
        ann_->setFacing(direction);
        ann_->sendWarpDirection();
        EXPECT_EQ(texts(), std::vector<std::string>{"warpDir " + std::to_string(direction)});
    }
}

TEST_F(PlayerWarpTest, AJoiningHeroIsWarpedOnceToWhereItStands) {
    gGame->roster().onPlayerJoined(ann_);
    const std::vector<std::string> warps = linesStartingWith("warp ");
    ASSERT_EQ(warps.size(), 1u);
    EXPECT_EQ(warps[0], Player::warpLine(ann_->position()));
    EXPECT_EQ(ann_->position().level, HeroTiles::kField);
    EXPECT_TRUE(ann_->awaitingWarpConfirm());

    // A join record with a place has warped the hero already: no second line.
    Player* bob = world_.addHero(HeroTiles::at(6, 3));
    bob->warpTo(HeroTiles::at(8, 3));
    std::vector<std::string>& bobTexts = world_.server().connections[1].texts();
    bobTexts.clear();
    gGame->roster().onPlayerJoined(bob);
    for (const std::string& line : bobTexts) EXPECT_NE(line.rfind("warp ", 0), 0u) << line;
}

}  // namespace
