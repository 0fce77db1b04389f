#pragma once
// The hero's walk round a wall of the town on the hero base, as a local game
// of both halves in one process: the hero starts three cells before a row
// of stones, the spot lies three cells beyond it, two rats, a bow on the
// ground and a vendor stand off the way. How the press reaches the client
// host is the caller's: routed by hand, or through a real window.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "client/BothHosts.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/InputRouting.h"
#include "client/PlayerClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/Vector.h"
#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "netplay/ServerHost.h"
#include "server/Actor.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "support/TestSupport.h"
#include "worldgen/PathFinder.h"
#include "worldgen/World.h"

namespace herowalk {

constexpr float kFrame = 0.05f;
constexpr int32_t kFramesPerSecond = 20;
constexpr int32_t kHeldFrames = 10;
constexpr int32_t kSeconds = 12;
constexpr int32_t kSide = 3;  // cells from the wall to the start and to the spot

struct WalkRun {
    std::string record;
    std::string log;
    bool wentRound = false;
    int32_t pressX = -1, pressY = -1;  // the spot's point of the interface space
    WorldPosition released;
    WorldPosition arrived;
    float arrivalGap = -1.0f;
    float spotGap = -1.0f;
    float worstLag = 0.0f;
};

// How the press comes in. `setup` may add rows to the systems and `started`
// runs once they are up. `aim` puts the pointer on the point before the
// press; `button` presses or lets go there, its command run before the next
// frame; `beforeFrame` runs in each frame between the server's receiving and
// the client's.
struct WalkInput {
    std::function<void(SystemsSetup&)> setup;
    std::function<bool()> started;
    std::function<void(int32_t x, int32_t y)> aim;
    std::function<void(bool down, int32_t x, int32_t y)> button;
    std::function<void()> beforeFrame;
};

// The press routed by hand through the client host, which takes it.
inline WalkInput routedInput() {
    WalkInput input;
    input.button = [](bool down, int32_t x, int32_t y) {
        const bool taken = routeButton(0, down, x, y);
        if (down) {
            EXPECT_TRUE(taken);
        }
    };
    return input;
}

inline WorldPosition cellAt(int32_t column, int32_t row) {
    WorldPosition p{0, (float(column) + 0.5f) * gGameData->gridWidth, (float(row) + 0.5f) * gGameData->gridHeight,
                    true};
    snapToGrid(p.x, p.y);
    return p;
}

inline float gap(const WorldPosition& a, const WorldPosition& b) {
    const Vec2 d = a.offsetTo(b);
    return std::sqrt(d.x * d.x + d.y * d.y);
}

// The town is open: its wall is a row of stones across the way, kSide cells
// from the start and from the spot, and kSide cells either side of the way.
inline void buildWall(const WorldPosition& start, WorldPosition& spot) {
    const int32_t column = int32_t(start.x / gGameData->gridWidth) + kSide;
    const int32_t row = int32_t(start.y / gGameData->gridHeight);
    spot = cellAt(column + kSide, row);
    for (int32_t r = row - kSide; r <= row + kSide; ++r) {
        auto* stone = new Entity();
        stone->setEntry(gDatabase->findEntry("FixtureWallStone"));
        stone->loadFromDatabase(gDatabase->findEntry("FixtureWallStone"));
        stone->setAlwaysRelevant(true);
        stone->setPosition(cellAt(column, r));
        stone->setOrigin(cellAt(column, r));
        if (gGame->addEntity(stone, 0, false) < 0) delete stone;
    }
}

template <typename T>
T* placed(T* e, const WorldPosition& at) {
    e->setPosition(at);
    if (gGame->addEntity(e, 0, false) < 0) {
        delete e;
        return nullptr;
    }
    return e;
}

// One frame of both hosts with the input's own step where the program has it.
inline void frame(const WalkInput& input) {
    gServerHost->update(uint32_t(kFrame * 1000.0f), false);
    if (input.beforeFrame) input.beforeFrame();
    gClientSystem->beginFrame();
    gClientSystem->update(kFrame);
    gServerHost->runTicks(kFrame);
}

// Starts the input, joins the local game as the fixture's warrior and waits
// for the hero's mirror at the base's start; `joined` stays null on a failure.
inline void joinHero(const WalkInput& input, const SystemsEnvironment& env, Player*& joined) {
    joined = nullptr;
    if (input.started && !input.started()) {
        ADD_FAILURE() << "the input did not start\n" << env.log();
        return;
    }
    ClientSystem& client = *gClientSystem;
    gUserVarSystem->setTextByName("PlayerClass", "FixtureWarrior");
    Player* player = joinLocalGame(kFrame);
    ASSERT_EQ(client.state, ClientState::InGame) << env.log();
    ASSERT_NE(player, nullptr);
    // The fixture's hero shows no model: sent as one would be.
    player->setAlwaysRelevant(true);
    gCommandSystem->executeLine("warp 0 512 512", true);
    for (int i = 0; i < 100 && !client.getPlayerEntity(); ++i) frame(input);
    gWorld->generatePendingLevels();
    ASSERT_NE(client.hero->tableEntity(), nullptr);
    joined = player;
}

// The walk: a left press at the spot's point, held kHeldFrames frames, let
// go; kSeconds seconds of frames with one line a second.
inline void walkRound(WalkRun& run, const WalkInput& input) {
    SystemsSetup setup = localHeroSetup(fixturePath("client/hero"), "thornvale-herowalk-");
    if (input.setup) input.setup(setup);
    SystemsEnvironment env(setup);
    Player* joined = nullptr;
    joinHero(input, env, joined);
    if (!joined) return;
    ClientSystem& client = *gClientSystem;
    Player& server = *joined;
    PlayerClient& hero = *client.hero;
    ASSERT_EQ(hero.getMovementSpeed(), 60.0f) << "the class's speed rides in the state record";

    const WorldPosition start = cellAt(3, 6);
    WorldPosition spot;
    buildWall(start, spot);
    gCommandSystem->executeLine(formatString("warp 0 %.1f %.1f", double(start.x), double(start.y)), true);
    frame(input);
    // Two rats, a bow on the ground and a vendor, off the way.
    const int32_t column = int32_t(start.x / gGameData->gridWidth), row = int32_t(start.y / gGameData->gridHeight);
    for (int32_t i = 0; i < 2; ++i) {
        auto* rat = new Actor();
        rat->setupFromMonsterEntry(gGameData->findMonsterType("FixtureRat"), 1, true);
        placed(rat, cellAt(column + i * 2, row + 8));
    }
    auto* vendor = new Actor();
    vendor->setupFromMonsterEntry(gGameData->findMonsterType("FixtureVendor"), 1, true);
    placed(vendor, cellAt(column + 6, row + 10));
    auto* ground = new ItemGround();
    ground->setEntry(gDatabase->findEntry("FixtureBow"));
    ground->loadFromDatabase(gDatabase->findEntry("FixtureBow"));
    ground->setItem(new Item());
    ground->item()->setEntry(gDatabase->findEntry("FixtureBow"));
    ground->item()->finishSetup();
    placed(ground, cellAt(column + 4, row + 6));
    for (int i = 0; i < 4; ++i) frame(input);

    const Vec2 point = client.worldToScreen(spot, true, false);
    const int32_t x = int32_t(std::lround(point.x)), y = int32_t(std::lround(point.y));
    run.pressX = x;
    run.pressY = y;
    if (input.aim) input.aim(x, y);
    input.button(true, x, y);
    for (int32_t n = 0; n < kSeconds * kFramesPerSecond; ++n) {
        if (n == kHeldFrames) {
            // The held press followed the ground under the pointer, which
            // moves with the hero: the walk ends where it was let go.
            ASSERT_TRUE(PlayerClient::groundAtScreen(x, y, run.released));
            input.button(false, x, y);
        }
        frame(input);
        run.worstLag = std::max(run.worstLag, gap(hero.position(), server.position()));
        if (std::fabs(hero.position().y - start.y) >= gGameData->gridHeight) run.wentRound = true;
        if ((n + 1) % kFramesPerSecond == 0)
            run.record +=
                formatString("%02d hero %d %6.1f %6.1f server %d %6.1f %6.1f steps %d\n", (n + 1) / kFramesPerSecond,
                             hero.position().level, double(hero.position().x), double(hero.position().y),
                             server.position().level, double(server.position().x), double(server.position().y),
                             std::max(0, hero.path.stepCount - hero.path.currentStep));
    }
    run.arrived = hero.position();
    run.arrivalGap = gap(hero.position(), run.released);
    run.spotGap = gap(run.released, spot);
    run.log = env.log();
}

}  // namespace herowalk
