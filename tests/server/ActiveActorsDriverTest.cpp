// A local game on the sample content through the real start-up, with the
// active-actor diagnostic on. The hero joins at the town's start, farther
// from every townsperson than any of them keeps awake for, so every tick
// counts none; set down beside one, the count shows it awake. The server's
// hero is warped there through the server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "client/ClientSystem.h"
#include "driver/Driver.h"
#include "netplay/ServerHost.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/objects/Gate.h"
#include "worldgen/World.h"

namespace {

// The count of the last "Active actors = N" line of the log, -1 when none.
int lastActiveCount(const std::string& log) {
    const std::string key = "Active actors = ";
    const size_t at = log.rfind(key);
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + key.size());
}

TEST(ActiveActorsOnContent, TheCountWakesWithTheHeroBesideATownsperson) {
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.script = {"start both 0 0", "setUserVar ai_numActive 1"};
    options.frames = 400;
    int joinedAt = -1, warpedAt = -1;
    bool inGame = false, townLoaded = false;
    int asleepAtStart = -1;
    std::string logAtWarp;
    std::string userFolder;
    options.afterFrame = [&](int frame) {
        NetConnection* connection = gServerHost ? gServerHost->connectionAt(0) : nullptr;
        Player* hero = connection ? connection->hero.get() : nullptr;
        if (!hero || !gClientSystem || !gClientSystem->inGame || hero->awaitingWarpConfirm()) return;
        if (joinedAt < 0) joinedAt = frame;
        // A few checks of every actor's sleep first.
        if (frame - joinedAt < 40 || warpedAt >= 0) return;
        inGame = gGame->roster().players().size() == 1;
        townLoaded = gWorld && gWorld->isLevelLoaded(hero->position().level);
        asleepAtStart = 0;
        Actor* nearest = nullptr;
        for (int32_t i = 0; i < Game::kEntitySlots; ++i) {
            auto* actor = dynamic_cast<Actor*>(gGame->getEntity(i));
            if (!actor || actor->position().level != hero->position().level || actor->isDead()) continue;
            if (!actor->isAiActive()) ++asleepAtStart;
            if (!nearest || hero->distanceTo(actor, false) < hero->distanceTo(nearest, false)) nearest = actor;
        }
        ASSERT_NE(nearest, nullptr) << "no one in town";
        hero->warpTo(Gate::spotBeside(nearest->position(), hero));
        warpedAt = frame;
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_GE(warpedAt, 0) << "the hero never joined";
    EXPECT_TRUE(inGame) << "the hero is the game's one player";
    EXPECT_TRUE(townLoaded);
    EXPECT_GT(asleepAtStart, 0);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_NE(log.find("Active actors = 0\n"), std::string::npos) << "asleep at the start";
    EXPECT_GT(lastActiveCount(log), 0) << "no one woke beside the hero";
}

}  // namespace
