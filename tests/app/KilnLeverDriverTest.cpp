// The kiln's vault on the sample content through the real start-up: a game
// of both halves, the hero warped into the kiln and then beside the lever
// outside the vault, which links itself to the vault's door as the hero
// comes near. A left press at the lever's point of the screen, through the
// driver's input, walks the hero to it and pulls it: the lever is used on
// the server and the door it claimed stands open. The log stays clean.
#include <gtest/gtest.h>

#include <string>

#include "app/Application.h"
#include "app/SystemTable.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/HeroFightScene.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "netplay/ServerHost.h"
#include "server/Game.h"
#include "server/LevelRecord.h"
#include "server/Player.h"
#include "server/Spawner.h"
#include "server/WorldSetup.h"
#include "server/objects/Door.h"
#include "server/objects/Trigger.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
constexpr int kFrames = 2000;
// Frames a press may take to walk the hero to the lever before it is
// pressed again.
constexpr int kPressFrames = 300;

}  // namespace

TEST(KilnLeverOnContent, APressOnTheLeverPullsItAndOpensTheVaultDoor) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"start both 0 0"};
    options.frames = kFrames;
    enum class Step { Join, Kiln, Beside, Pressing, Done } step = Step::Join;
    int32_t kiln = -1, leverNumber = -1, doorNumber = -1, presses = 0;
    int pressFrom = 0;
    bool shutBefore = false;
    std::string last;
    options.afterFrame = [&](int frame) {
        ClientSystem* client = gClientSystem;
        NetConnection* connection = gServerHost ? gServerHost->connectionAt(0) : nullptr;
        Player* server = connection ? connection->hero.get() : nullptr;
        auto* lever = dynamic_cast<Trigger*>(gGame ? gGame->getEntity(leverNumber) : nullptr);
        auto* door = dynamic_cast<Door*>(gGame ? gGame->getEntity(doorNumber) : nullptr);
        if (client && client->hero && server) {
            last = formatString("frame %d step %d client %d %.0f %.0f kind %d target %d server %d %.0f %.0f", frame,
                                int(step), client->hero->position().level, double(client->hero->position().x),
                                double(client->hero->position().y), client->hero->interactionKind, client->hero->target,
                                server->position().level, double(server->position().x), double(server->position().y));
            if (lever)
                last += formatString(" lever %.0f %.0f used %d name '%s'", double(lever->position().x),
                                     double(lever->position().y), lever->used() ? 1 : 0, lever->triggerName().c_str());
            if (door) last += formatString(" door state %d key '%s'", door->state(), door->requiresKey().c_str());
        }
        if (step == Step::Done || !client || !client->inGame || !client->hero || !client->getPlayerEntity()) return;
        if (!server || client->hero->position().level < 0 || server->awaitingWarpConfirm()) return;
        // The kiln's folk would end the hero before the lever is reached.
        server->setHealth(server->maxHealth());
        switch (step) {
            case Step::Join: {
                const Level* level = gWorld->findLevelOfArea(gDatabase->findEntry("AreaKiln"));
                ASSERT_NE(level, nullptr) << "the world holds a kiln";
                kiln = level->index;
                server->warpTo(WorldPosition{kiln, 1536.0f, 1536.0f, true});
                step = Step::Kiln;
                return;
            }
            case Step::Kiln: {
                if (server->position().level != kiln || client->hero->position().level != kiln) return;
                // The level fills its blocks as the hero nears them; the
                // vault's block is filled at once rather than walked to.
                for (int32_t cell = 0; cell < LevelRecord::cellCount(); ++cell)
                    gGame->spawner().populateCell(kiln, cell, 0);
                Trigger* found = findOnLevel<Trigger>(kiln, "TriggerKilnVaultLever");
                Door* shut = findOnLevel<Door>(kiln, "ObjectDoorKilnVault");
                ASSERT_NE(found, nullptr) << "the kiln holds the vault's lever";
                ASSERT_NE(shut, nullptr) << "the kiln holds the vault's door";
                leverNumber = found->entityNumber();
                doorNumber = shut->entityNumber();
                WorldPosition beside = found->position();
                beside.x += 24.0f;
                server->warpTo(beside);
                step = Step::Beside;
                return;
            }
            case Step::Beside: {
                ASSERT_NE(lever, nullptr);
                ASSERT_NE(door, nullptr);
                // The lever claims the door once the hero stands near.
                if (lever->triggerName().empty() || door->requiresKey() != lever->triggerName()) return;
                int32_t x = -1, y = -1;
                if (!herofight::screenPointOf(leverNumber, x, y)) return;
                shutBefore = !lever->used() && door->state() == DoorState::Closed && door->solid();
                step = Step::Pressing;
                pressFrom = frame - kPressFrames;
                return;
            }
            case Step::Pressing: {
                ASSERT_NE(lever, nullptr);
                ASSERT_NE(door, nullptr);
                if (lever->used() && door->state() == DoorState::Open && !door->solid()) {
                    step = Step::Done;
                    gApp.running = false;
                    return;
                }
                if (lever->used() || frame - pressFrom < kPressFrames) return;
                // A press now and then starts no walk at all; pressed again
                // rather than failed for that.
                int32_t x = -1, y = -1;
                if (!herofight::screenPointOf(leverNumber, x, y)) return;
                gCommandSystem->executeLine(formatString("buttonPress 0 1 %d %d", x, y), true);
                gCommandSystem->executeLine(formatString("buttonPress 0 0 %d %d", x, y), true);
                ++presses;
                pressFrom = frame;
                return;
            }
            default:
                return;
        }
    };
    // One world, the same on every run: the vault is one of the kiln's
    // rooms, and a kiln whose few slots drew none has no lever to pull.
    gSystems.options.randomSeed = 3;
    const DriverResult result = runDriver(options);
    gSystems.options.randomSeed = 0;
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(shutBefore) << "the vault stood shut before the lever; last: " << last;
    EXPECT_GT(presses, 0) << last;
    EXPECT_EQ(step, Step::Done) << "the lever opened the vault; presses " << presses << "; last: " << last;
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error\n" << log;
}
