// A local game on the hero base: a left press routed through the client host
// at the screen point of a ground spot behind a wall of the town, held ten
// frames and let go. The hero walks round the wall and stops on the spot,
// the server's hero never a tile behind; one line a second is held to a
// golden record.
#include <gtest/gtest.h>

#include <cmath>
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
#include "server/creatures/Player.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "support/TestSupport.h"
#include "worldgen/PathFinder.h"
#include "worldgen/World.h"

namespace {

constexpr float kFrame = 0.05f;
constexpr int32_t kFramesPerSecond = 20;
constexpr int32_t kHeldFrames = 10;
constexpr int32_t kSeconds = 12;
constexpr int32_t kSide = 3;  // cells from the wall to the start and to the spot

struct WalkRun {
    std::string record;
    std::string log;
    bool wentRound = false;
    float arrivalGap = -1.0f;
    float spotGap = -1.0f;
    WorldPosition released;
    float worstLag = 0.0f;
};

WorldPosition cellAt(int32_t column, int32_t row) {
    WorldPosition p{0, (float(column) + 0.5f) * gGameData->gridWidth, (float(row) + 0.5f) * gGameData->gridHeight,
                    true};
    snapToGrid(p.x, p.y);
    return p;
}

float gap(const WorldPosition& a, const WorldPosition& b) {
    const Vec2 d = a.offsetTo(b);
    return std::sqrt(d.x * d.x + d.y * d.y);
}

// The town is open: its wall is a row of stones across the way, kSide cells
// from the start and from the spot, and kSide cells either side of the way.
void buildWall(const WorldPosition& start, WorldPosition& spot) {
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

void walkRound(WalkRun& run) {
    SystemsEnvironment env(localHeroSetup(fixturePath("client/hero"), "thornvale-herowalk-"));
    ClientSystem& client = *gClientSystem;
    gUserVarSystem->setTextByName("PlayerClass", "FixtureWarrior");
    Player* joined = joinLocalGame(kFrame);
    ASSERT_EQ(client.state, ClientState::InGame) << env.log();
    ASSERT_NE(joined, nullptr);
    Player& server = *joined;
    // The fixture's hero shows no model: sent as one would be.
    server.setAlwaysRelevant(true);
    gCommandSystem->executeLine("warp 0 512 512", true);
    for (int i = 0; i < 100 && !client.getPlayerEntity(); ++i) frameBothHosts(kFrame);
    gWorld->generatePendingLevels();
    PlayerClient& hero = *client.hero;
    ASSERT_NE(hero.tableEntity(), nullptr);
    ASSERT_EQ(hero.getMovementSpeed(), 60.0f) << "the class's speed rides in the state record";

    const WorldPosition start = cellAt(3, 6);
    WorldPosition spot;
    buildWall(start, spot);
    gCommandSystem->executeLine(formatString("warp 0 %.1f %.1f", double(start.x), double(start.y)), true);
    frameBothHosts(kFrame);
    // Two rats, a bow on the ground and a vendor, off the way.
    for (int32_t i = 0; i < 2; ++i) {
        auto* rat = new Actor();
        rat->setupFromMonsterEntry(gGameData->findMonsterType("FixtureRat"), 1, true);
        placed(rat,
               cellAt(int32_t(start.x / gGameData->gridWidth) + i * 2, int32_t(start.y / gGameData->gridHeight) + 8));
    }
    auto* vendor = new Actor();
    vendor->setupFromMonsterEntry(gGameData->findMonsterType("FixtureVendor"), 1, true);
    placed(vendor, cellAt(int32_t(start.x / gGameData->gridWidth) + 6, int32_t(start.y / gGameData->gridHeight) + 10));
    auto* ground = new ItemGround();
    ground->setEntry(gDatabase->findEntry("FixtureBow"));
    ground->loadFromDatabase(gDatabase->findEntry("FixtureBow"));
    ground->setItem(new Item());
    ground->item()->setEntry(gDatabase->findEntry("FixtureBow"));
    ground->item()->finishSetup();
    placed(ground, cellAt(int32_t(start.x / gGameData->gridWidth) + 4, int32_t(start.y / gGameData->gridHeight) + 6));
    for (int i = 0; i < 4; ++i) frameBothHosts(kFrame);

    const Vec2 point = client.worldToScreen(spot, true, false);
    const int32_t x = int32_t(std::lround(point.x)), y = int32_t(std::lround(point.y));
    EXPECT_TRUE(routeButton(0, true, x, y));
    for (int32_t frame = 0; frame < kSeconds * kFramesPerSecond; ++frame) {
        if (frame == kHeldFrames) {
            // The held press followed the ground under the pointer, which
            // moves with the hero: the walk ends where it was let go.
            ASSERT_TRUE(PlayerClient::groundAtScreen(x, y, run.released));
            routeButton(0, false, x, y);
        }
        frameBothHosts(kFrame);
        run.worstLag = std::max(run.worstLag, gap(hero.position(), server.position()));
        if (std::fabs(hero.position().y - start.y) >= gGameData->gridHeight) run.wentRound = true;
        if ((frame + 1) % kFramesPerSecond == 0)
            run.record +=
                formatString("%02d hero %d %6.1f %6.1f server %d %6.1f %6.1f steps %d\n",
                             (frame + 1) / kFramesPerSecond, hero.position().level, double(hero.position().x),
                             double(hero.position().y), server.position().level, double(server.position().x),
                             double(server.position().y), std::max(0, hero.path.stepCount - hero.path.currentStep));
    }
    run.arrivalGap = gap(hero.position(), run.released);
    run.spotGap = gap(run.released, spot);
    run.log = env.log();
}

// The same press once more gives the same walk.
TEST(HeroWalk, APressBehindAWallWalksRoundItTwice) {
    WalkRun first, second;
    walkRound(first);
    ASSERT_FALSE(first.record.empty()) << first.log;
    EXPECT_TRUE(first.wentRound);
    EXPECT_GE(first.arrivalGap, 0.0f);
    EXPECT_LE(first.arrivalGap, 32.0f);
    // Ten frames of walking move the pointer's ground less than two cells.
    EXPECT_LE(first.spotGap, 64.0f);
    EXPECT_LE(first.worstLag, 64.0f);
    expectMatchesGolden("client/hero_walk.log", first.record);
    walkRound(second);
    EXPECT_EQ(second.record, first.record);
}

}  // namespace
