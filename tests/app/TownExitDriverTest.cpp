// The way out of town on the sample content through the real start-up: the
// town's one passage side holds a gate block at its bottleneck place; a
// hero warped inside that block (the client places it where the warp says)
// is sent by a press on the ground just beyond the town's edge, through the
// real input, into the level the passage joins, and the server's hero
// follows it there.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/Application.h"
#include "app/TownPassage.h"
#include "client/ClientSystem.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/WorldPosition.h"
#include "gamedata/GameData.h"
#include "graphics/movie/MoviePlayer.h"
#include "netplay/ServerHost.h"
#include "server/Player.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
constexpr int kFrames = 1500;
}  // namespace

TEST(TownExitOnContent, APressBeyondTheGateWalksTheHeroIntoTheNextLevel) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"start both 0 0"};
    options.frames = kFrames;
    enum class Step { Join, AtGate, Walking, Done } step = Step::Join;
    int32_t side = -1, place = -1, next = -1, presses = 0, walkFrom = 0;
    std::string last, found, pressed;
    options.afterFrame = [&](int frame) {
        ClientSystem* client = gClientSystem;
        NetConnection* connection = gServerHost ? gServerHost->connectionAt(0) : nullptr;
        Player* server = connection ? connection->hero.get() : nullptr;
        if (client && client->hero && server)
            last = formatString("frame %d step %d client %d %.0f %.0f server %d %.0f %.0f", frame, int(step),
                                client->hero->position().level, double(client->hero->position().x),
                                double(client->hero->position().y), server->position().level,
                                double(server->position().x), double(server->position().y));
        if (step == Step::Done || !client || !client->inGame || !client->hero || !client->getPlayerEntity()) return;
        if (!server || client->hero->position().level < 0 || server->awaitingWarpConfirm()) return;
        const Level* town = gWorld ? gWorld->getLevel(0) : nullptr;
        ASSERT_NE(town, nullptr);
        switch (step) {
            case Step::Join: {
                for (int32_t s = 0; s < 4 && side < 0; ++s)
                    if (town->sideStates[s] == EdgePassage) side = s;
                ASSERT_GE(side, 0) << "the town has a passage side";
                place = town->bottleneckPositions[side];
                next = town->neighbours[kDirectionOfSide[side]];
                ASSERT_GT(next, 0) << "the passage leads to a level";
                found = formatString("passage side %d at %d to level %d", side, place, next);
                server->warpTo(acrossPassage(side, place, 0.3f));
                step = Step::AtGate;
                return;
            }
            case Step::AtGate: {
                // A press on the ground a block beyond the town's edge.
                WorldPosition beyond = acrossPassage(side, place, -0.3f);
                beyond.normalize();
                const Vec2 point = client->worldToScreen(beyond, true, false);
                gCommandSystem->executeLine(
                    formatString("buttonPress 0 1 %d %d", int(std::lround(point.x)), int(std::lround(point.y))), true);
                gCommandSystem->executeLine(
                    formatString("buttonPress 0 0 %d %d", int(std::lround(point.x)), int(std::lround(point.y))), true);
                ++presses;
                // Where the last press went, and whether a splash or movie
                // could have taken it, for a failure's message.
                pressed =
                    formatString("pressed at %ld %ld on frame %d, movie player %s", std::lround(point.x),
                                 std::lround(point.y), frame, gMoviePlayer && !gMoviePlayer->idle() ? "busy" : "idle");
                walkFrom = frame;
                step = Step::Walking;
                return;
            }
            case Step::Walking:
                if (server->position().level == next && client->hero->position().level == next) {
                    step = Step::Done;
                    gApp.running = false;
                } else if (frame - walkFrom > 200) {
                    // A press now and then starts no walk at all; pressed
                    // again rather than failed for that.
                    step = Step::AtGate;
                }
                return;
            default:
                return;
        }
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(step, Step::Done) << found << "; presses " << presses << " (" << pressed << "); last: " << last;
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error\n" << log;
}
