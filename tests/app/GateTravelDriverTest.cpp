// A level's own gate on the sample content through the real start-up: a
// hero warped beside the gate of a level beyond the town presses on it
// through the driver's input, and the use finds the gate for the hero.
// Before gates said so in their data, the client gave them no use cursor and
// a press on one walked the hero into it; while the server measured reach to
// the gate's position and the client to its origin, a hero the client had
// walked into reach could stand refused beside it. A second press on the
// found gate, the hero still beside it, takes the hero home.
#include <gtest/gtest.h>

#include <string>

#include "app/Application.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/HeroFightScene.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/StringUtils.h"
#include "netplay/ServerHost.h"
#include "server/Game.h"
#include "server/LevelRecord.h"
#include "server/Player.h"
#include "server/Spawner.h"
#include "server/Town.h"
#include "server/objects/Gate.h"
#include "worldgen/AreaFlagList.h"
#include "worldgen/World.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
constexpr int kFrames = 2500;
// Frames a press may take to walk the hero to the gate before it is pressed
// again.
constexpr int kPressFrames = 300;
}  // namespace

TEST(GateTravelOnContent, APressOnALevelsGateFindsIt) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"start both 0 0"};
    options.frames = kFrames;
    enum class Step { Join, Level, Finding, Home, Done } step = Step::Join;
    // The new game draws its own world: which levels have a gate of their
    // own differs from run to run.
    int32_t level = -1, homeLevel = -1;
    int32_t gateNumber = -1, presses = 0, cursor = -1;
    int pressFrom = 0;
    bool found = false, home = false;
    std::string last;
    options.afterFrame = [&](int frame) {
        ClientSystem* client = gClientSystem;
        NetConnection* connection = gServerHost ? gServerHost->connectionAt(0) : nullptr;
        Player* server = connection ? connection->hero.get() : nullptr;
        if (client && client->hero && server)
            last = formatString("frame %d step %d client %d %.0f %.0f kind %d target %d server %d %.0f %.0f", frame,
                                int(step), client->hero->position().level, double(client->hero->position().x),
                                double(client->hero->position().y), client->hero->interactionKind, client->hero->target,
                                server->position().level, double(server->position().x), double(server->position().y));
        if (Entity* gate = gGame && gateNumber >= 0 ? gGame->getEntity(gateNumber) : nullptr; gate && server)
            last += formatString(" gate %d at %.0f %.0f origin %.0f %.0f action %d on %d", gateNumber,
                                 double(gate->position().x), double(gate->position().y), double(gate->origin().x),
                                 double(gate->origin().y), server->actionCode(),
                                 server->actionEntity() ? server->actionEntity()->entityNumber() : -1);
        if (step == Step::Done || !client || !client->inGame || !client->hero || !client->getPlayerEntity()) return;
        if (!server || client->hero->position().level < 0 || server->awaitingWarpConfirm()) return;
        server->setHealth(server->maxHealth());
        auto press = [&] {
            int32_t x = -1, y = -1;
            if (frame - pressFrom < kPressFrames || !herofight::screenPointOf(gateNumber, x, y)) return;
            if (const EntityClient* mirror = gGameClient->getEntity(gateNumber))
                cursor = mirror->getCursorType(false, false);
            gCommandSystem->executeLine(formatString("buttonPress 0 1 %d %d", x, y), true);
            gCommandSystem->executeLine(formatString("buttonPress 0 0 %d %d", x, y), true);
            ++presses;
            pressFrom = frame;
        };
        switch (step) {
            case Step::Join:
                homeLevel = server->position().level;
                for (const EntitySlot& slot : gGame->entityTable())
                    if (auto* gate = dynamic_cast<Gate*>(slot.entity);
                        gate && gate->gateKind() == GateKind::Level &&
                        gate->position().level != server->position().level) {
                        level = gate->position().level;
                        break;
                    }
                if (level < 0) {
                    ADD_FAILURE() << "a level beyond the start has its own gate";
                    step = Step::Done;
                    gApp.running = false;
                    return;
                }
                server->warpTo(WorldPosition{level, 1536.0f, 1536.0f, true});
                step = Step::Level;
                return;
            case Step::Level: {
                if (server->position().level != level || client->hero->position().level != level) return;
                for (int32_t cell = 0; cell < LevelRecord::cellCount(); ++cell)
                    gGame->spawner().populateCell(level, cell, 0);
                Gate* gate = gGame->town().findFreeGateInLevel(level);
                if (!gate) {
                    ADD_FAILURE() << "level " << level << " has its own gate";
                    step = Step::Done;
                    gApp.running = false;
                    return;
                }
                gateNumber = gate->entityNumber();
                WorldPosition beside = gate->position();
                beside.x += 40.0f;
                server->warpTo(beside);
                pressFrom = frame;
                step = Step::Finding;
                return;
            }
            case Step::Finding: {
                const AreaFlagEntry* entry =
                    server->activatedGates().findByLevel(level, gWorld ? gWorld->getDifficulty() : 0);
                if (entry && entry->flag) {
                    found = true;
                    // Pressed again at once: the hero has not moved.
                    pressFrom = frame - kPressFrames;
                    step = Step::Home;
                    return;
                }
                press();
                return;
            }
            case Step::Home:
                if (server->position().level == homeLevel) {
                    home = true;
                    step = Step::Done;
                    gApp.running = false;
                    return;
                }
                press();
                return;
            default:
                return;
        }
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(cursor == 18 || cursor == 19) << "the gate shows a gate's use cursor, not " << cursor;
    EXPECT_TRUE(found) << "a press found the gate; presses " << presses << "; last: " << last;
    EXPECT_TRUE(home) << "a press on the found gate took the hero home; presses " << presses << "; last: " << last;
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error\n" << log;
}
