// The local hero on the sample content through the real start-up: a game of
// both halves places the hero where the server's stands (the join's warp,
// beside the town's middle, which lies down and to its right), a left press
// up and to the left of the screen's middle (bare ground, no townsman drawn
// over it) held for 60 frames walks the hero up and to the left on the screen with
// the server's hero along; three wheel steps up zoom in to 0.76; the log
// stays clean.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/RoadSession.h"
#include "client/ClientSystem.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/StringUtils.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/GroundSource.h"
#include "netplay/ServerHost.h"
#include "server/Player.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
constexpr int kHeldFrames = 60;
// Where the press may go: bare ground up and to the left of the hero, the
// first that no townsman stands over.
struct Point {
    int32_t x, y;
};
constexpr Point kPressPoints[] = {{240, 180}, {200, 200}, {280, 150}, {170, 140}};

}  // namespace

TEST(HeroWalkOnContent, APressUpLeftWalksThereAndTheWheelZoomsIn) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"start both 0 0"};
    // A loaded machine is slow to join: the run ends once the walk is seen.
    options.frames = 1500;
    int pressedAt = -1;
    Point press{0, 0};
    std::string waiting = "no frame ran";
    WorldPosition before{-1, 0.0f, 0.0f, false};
    Vec2 startScreen{0.0f, 0.0f}, endScreen{0.0f, 0.0f};
    float serverGap = -1.0f, zoom = 0.0f;
    bool viewed = false, viewAtHero = false, groundUnderHero = false, placedAtServersHero = false;
    options.afterFrame = [&](int frame) {
        ClientSystem* client = gClientSystem;
        if (pressedAt >= 0 && frame > pressedAt + kHeldFrames) {
            gApp.running = false;
            return;
        }
        waiting = formatString("frame %d: the client is not in game with its hero", frame);
        if (!client || !client->inGame || !client->hero || !client->getPlayerEntity()) return;
        PlayerClient& hero = *client->hero;
        NetConnection* connection = gServerHost ? gServerHost->connectionAt(0) : nullptr;
        Player* server = connection ? connection->hero.get() : nullptr;
        waiting = formatString("frame %d: the server has no hero", frame);
        if (!server) return;
        if (pressedAt < 0) {
            // The join's warp places the client's hero where the server's
            // stands, and the client's confirmation lets its reports count.
            waiting = formatString("frame %d: the join's warp is not confirmed", frame);
            if (hero.position().level < 0 || server->awaitingWarpConfirm()) return;
            // A townsman drawn over the point would take the press as a
            // word with him: the press goes to another or waits until he
            // has strolled on.
            const Point* free = nullptr;
            for (const Point& p : kPressPoints)
                if (!road::topWidgetAt(float(p.x), float(p.y)) &&
                    !client->pickEntity(p.x, p.y, client->getPlayerEntity(), false)) {
                    free = &p;
                    break;
                }
            waiting = formatString("frame %d: townsmen or widgets stand over every point", frame);
            if (!free) return;
            press = *free;
            before = hero.position();
            const Vec2 joinGap = before.offsetTo(server->position());
            placedAtServersHero = before.level == server->position().level && std::fabs(joinGap.x) <= 0.05f &&
                                  std::fabs(joinGap.y) <= 0.05f;
            // The frame follows the hero over the ground of its level.
            WorldPosition view{-1, 0.0f, 0.0f, false};
            viewed = GraphicsSystem::frameHooks.localView && GraphicsSystem::frameHooks.localView(view);
            viewAtHero = view.level == before.level && view.x == before.x && view.y == before.y;
            GroundTile tile;
            const float side = gGameData->tileSize;
            groundUnderHero = gGroundSource &&
                              gGroundSource->tileAt(view.level, int32_t(view.x / side), int32_t(view.y / side), tile);
            startScreen = client->worldToScreen(before, true, false);
            gCommandSystem->executeLine(formatString("buttonPress 0 1 %d %d", press.x, press.y), true);
            pressedAt = frame;
        } else if (frame == pressedAt + kHeldFrames) {
            gCommandSystem->executeLine(formatString("buttonPress 0 0 %d %d", press.x, press.y), true);
            // Seen from where the hero started.
            endScreen = client->worldToScreen(before, true, false);
            const Vec2 d = hero.position().offsetTo(server->position());
            serverGap = std::sqrt(d.x * d.x + d.y * d.y);
            for (int i = 0; i < 3; ++i) gCommandSystem->executeLine("mouseScrollUp", true);
            zoom = client->currentZoom(true);
        }
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_GE(pressedAt, 0) << "the game started, the hero joined and its warp was confirmed; last waited: " << waiting;
    EXPECT_TRUE(placedAtServersHero);
    ASSERT_GE(serverGap, 0.0f);
    EXPECT_TRUE(viewed);
    EXPECT_TRUE(viewAtHero);
    EXPECT_TRUE(groundUnderHero);
    // The hero stays in the screen's middle: the start moved down and right.
    EXPECT_GT(endScreen.x, startScreen.x) << "the hero walked left on the screen";
    EXPECT_GT(endScreen.y, startScreen.y) << "the hero walked up on the screen";
    EXPECT_LE(serverGap, 64.0f) << "the server's hero is where the client's is";
    EXPECT_NEAR(zoom, 0.76f, 0.001f);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(log.find("^c005"), std::string::npos) << "no warning\n" << log;
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error\n" << log;
}
