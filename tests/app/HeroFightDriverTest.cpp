// The hero's first fight on the sample content through the real start-up: a
// game of both halves, the hero joined and its warp confirmed. The town holds
// no monster, so the hero, a sword in hand, goes to the heath, whose monsters
// the server places as the hero arrives; it is put two cells from the nearest
// hostile one there, and left presses at that monster's point of the screen,
// pressed anew as it moves, attack it until it dies. The log stays clean.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/Application.h"
#include "app/HeroTargets.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/HeroFightScene.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "graphics/GraphicsSystem.h"
#include "netplay/ServerHost.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/objects/Item.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
constexpr int kFrames = 2400;
// A press lasts this many frames before the next one at the monster's
// current point.
constexpr int kPressFrames = 10;

}  // namespace

TEST(HeroFightOnContent, PressesOnTheFirstMonsterKillIt) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"start both 0 0"};
    options.frames = kFrames;
    enum class Step { Join, Heath, Monster, Fight, Done } step = Step::Join;
    int32_t monster = -1;
    int fightFrom = -1, presses = 0;
    bool pressing = false;
    std::string found, last;
    options.afterFrame = [&](int frame) {
        ClientSystem* client = gClientSystem;
        last = formatString("frame %d step %d in game %d", frame, int(step), client && client->inGame ? 1 : 0);
        if (client && client->hero) last += formatString(" client level %d", client->hero->position().level);
        if (gServerHost && gServerHost->connectionAt(0) && gServerHost->connectionAt(0)->hero) {
            const Player& p = *gServerHost->connectionAt(0)->hero;
            last += formatString(" server %d %.0f %.0f awaiting %d dead %d", p.position().level, double(p.position().x),
                                 double(p.position().y), p.awaitingWarpConfirm() ? 1 : 0, p.isDead() ? 1 : 0);
        }
        if (step == Step::Done || !client || !client->inGame || !client->hero || !client->getPlayerEntity()) return;
        NetConnection* connection = gServerHost ? gServerHost->connectionAt(0) : nullptr;
        Player* server = connection ? connection->hero.get() : nullptr;
        if (!server || client->hero->position().level < 0 || server->awaitingWarpConfirm()) return;
        switch (step) {
            case Step::Join: {
                // The strike wants a blade in hand; a new hero's hands are
                // empty.
                auto* sword = new Item();
                sword->setEntry(gDatabase->findEntry("Sword1-Crude"));
                sword->finishSetup();
                server->inventory()->putItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary, sword);
                server->refreshAfterEquipmentChange();
                const Level* heath = gWorld->findLevelOfArea(gDatabase->findEntry("AreaBrackenreach"));
                ASSERT_NE(heath, nullptr) << "the world holds a heath";
                server->warpTo(WorldPosition{heath->index, 1536.0f, 1536.0f, true});
                step = Step::Heath;
                return;
            }
            case Step::Heath: {
                Actor* first = nearestMonsterToFight(*server);
                if (!first) return;
                monster = first->entityNumber();
                WorldPosition near = first->position();
                found = formatString("monster %d at %d %.0f %.0f", monster, near.level, double(near.x), double(near.y));
                near.x -= 2.0f * gGameData->gridWidth;
                server->warpTo(near);
                step = Step::Monster;
                return;
            }
            default:
                break;
        }
        Entity* body = gGame->getEntity(monster);
        if (!body || body->isDead()) {
            if (pressing) gCommandSystem->executeLine("buttonPress 0 0 0 0", true);
            step = Step::Done;
            gApp.running = false;
            return;
        }
        int32_t x = -1, y = -1;
        if (!herofight::screenPointOf(monster, x, y)) return;
        // A new hero alone loses to most of the heath: kept whole, the fight
        // ends with the monster.
        server->setHealth(server->maxHealth());
        if (step == Step::Monster) {
            step = Step::Fight;
            fightFrom = frame;
        }
        if (pressing && (frame - fightFrom) % kPressFrames == 0) {
            gCommandSystem->executeLine(formatString("buttonPress 0 0 %d %d", x, y), true);
            pressing = false;
        } else if (!pressing) {
            gCommandSystem->executeLine(formatString("buttonPress 0 1 %d %d", x, y), true);
            pressing = true;
            ++presses;
        }
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_GE(monster, 0) << "a hostile monster stands on the heath; last: " << last;
    EXPECT_GT(presses, 0) << found;
    EXPECT_EQ(step, Step::Done) << "the monster died: " << found;
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(log.find("^c005"), std::string::npos) << "no warning\n" << log;
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error\n" << log;
}
