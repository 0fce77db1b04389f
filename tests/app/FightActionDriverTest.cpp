// The driver's fight on the sample content, a game of both halves in one
// process: with no monster about, "@fight" says so and holds nothing; the
// hero walks off the start, and the host's "@monsters" places weak monsters around the hero and takes the extra
// ones away again, "@arm" puts a sword in the hero's empty hand and "@heal"
// keeps it whole; "@fight" then attacks the nearest through the client's
// target and "useSkill" request, holds the press until the monster falls and
// lets go; "@dump" writes the server's damage lines and the swings the
// client saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/Application.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "driver/DriverActions.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/MathUtils.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "netplay/ServerHost.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Player.h"
#include "shared/InventoryBase.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
constexpr const char* kMonster = "MonsterOrc1";

// The level's own population may hold whelps too, elsewhere on the level or
// on others: only those on the ring "@monsters" lays round the hero count.
int32_t livingOfTypeNear(const char* name, const Entity& hero) {
    int32_t n = 0;
    for (const EntitySlot& slot : gGame->entityTable())
        if (auto* actor = dynamic_cast<const Actor*>(slot.entity);
            actor && !actor->isDead() && actor->monsterType() && actor->monsterType()->entry &&
            actor->monsterType()->entry->name == name && actor->position().level == hero.position().level &&
            std::hypot(actor->position().x - hero.position().x, actor->position().y - hero.position().y) <
                8.0f * gGridSizeX)
            ++n;
    return n;
}

}  // namespace

TEST(DriverFight, TheHeroPressesOnTheNearestMonsterUntilItFallsThenLetsGo) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"start both 0 0"};
    options.frames = 1500;
    enum class Step { Join, Cleared, Away, Placed, Trimmed, Fighting, Fallen, Done } step = Step::Join;
    int32_t hero = -1, monster = -1, heldFrames = 0, useSkillLines = 0, placed = -1, trimmed = -1;
    int32_t healthBefore = 0, lowestHealth = 0, waitFrames = 0;
    std::string last;
    std::vector<int32_t> cleared;
    bool heldWithoutMonster = true, armed = false, targeted = false, letGo = false;
    DriverAction wholeParty = DriverAction::NotOne, secondHero = DriverAction::NotOne;
    options.afterFrame = [&](int) {
        ClientSystem& c = *gClientSystem;
        NetConnection* connection = gServerHost ? gServerHost->connectionAt(0) : nullptr;
        Player* server = connection ? connection->hero.get() : nullptr;
        if (!c.inGame || !c.hero || !c.getPlayerEntity() || !server || c.hero->position().level < 0 ||
            server->awaitingWarpConfirm())
            return;
        PlayerClient& h = *c.hero;
        // A lone hero may lose to the whelp: kept whole, the fight ends with it.
        runDriverAction("@heal");
        switch (step) {
            case Step::Join:
                hero = h.entityNumber();
                wholeParty = runDriverAction("@wait players 1");
                secondHero = runDriverAction("@wait players 2");
                cleared = clearMonstersInView(*server);
                step = Step::Cleared;
                return;
            case Step::Cleared:
                // Until the mirrors of the removed monsters go.
                if (std::any_of(cleared.begin(), cleared.end(), [](int32_t n) { return gGameClient->getEntity(n); }) &&
                    ++waitFrames < 200)
                    return;
                waitFrames = 0;
                runDriverAction("@fight");
                heldWithoutMonster = h.buttonHeld;
                // Off the start, beside which the lifestone stands, so the
                // monsters placed round the hero find room.
                runDriverAction("@walk 0 3");
                step = Step::Away;
                return;
            case Step::Away: {
                if (++waitFrames < 40) return;
                waitFrames = 0;
                // The server hears every "useSkill" the client sends.
                Command* use = gCommandSystem->findCommand("useSkill");
                ASSERT_TRUE(use && use->serverHandler);
                use->serverHandler = [run = use->serverHandler, &useSkillLines](const CommandArgs& a, int32_t client,
                                                                                CommandSender* sender) {
                    ++useSkillLines;
                    run(a, client, sender);
                };
                runDriverAction(std::string("@monsters 3 ") + kMonster);
                placed = livingOfTypeNear(kMonster, *server);
                runDriverAction(std::string("@monsters 1 ") + kMonster);
                runDriverAction("@arm Sword1-Crude");
                armed = server->getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary) != nullptr;
                step = Step::Placed;
                return;
            }
            case Step::Placed:
                // The extra two go at the next tick.
                if (++waitFrames < 5) return;
                trimmed = livingOfTypeNear(kMonster, *server);
                step = Step::Trimmed;
                return;
            case Step::Trimmed: {
                const EntityClient* nearest = h.findNearestHostileMonster();
                // The sword in the client's hand too.
                if (!nearest || !h.getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary)) return;
                monster = nearest->entityNumber();
                healthBefore = lowestHealth = gGame->getEntity(monster)->health();
                runDriverAction("@fight");
                targeted = h.buttonHeld && h.target == monster;
                step = Step::Fighting;
                return;
            }
            case Step::Fighting: {
                const Entity* body = gGame->getEntity(monster);
                if (body && h.tableEntity())
                    last = "monster " + std::to_string(body->health()) + " at " + std::to_string(body->position().x) +
                           " " + std::to_string(body->position().y) + " hero at " + std::to_string(h.position().x) +
                           " " + std::to_string(h.position().y) + " kind " + std::to_string(h.interactionKind) +
                           " held " + std::to_string(h.buttonHeld) + " target " + std::to_string(h.target) +
                           " server hero health " + std::to_string(server->health());
                if (body) lowestHealth = std::min(lowestHealth, body->health());
                if (h.buttonHeld) ++heldFrames;
                const EntityClient* mirror = gGameClient->getEntity(monster);
                if (mirror && !mirror->isDead()) return;
                step = Step::Fallen;
                return;
            }
            case Step::Fallen:
                letGo = !h.buttonHeld;
                runDriverAction("@dump fought");
                step = Step::Done;
                gApp.running = false;
                return;
            case Step::Done:
                return;
        }
    };
    const DriverResult result = runDriver(options);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(wholeParty, DriverAction::Done);
    EXPECT_EQ(secondHero, DriverAction::Waiting) << "one hero stands among the mirrors";
    EXPECT_NE(log.find("driver: no hostile monster to fight"), std::string::npos) << log;
    EXPECT_FALSE(heldWithoutMonster);
    EXPECT_EQ(placed, 3);
    EXPECT_EQ(trimmed, 1);
    EXPECT_TRUE(armed) << "the hero's empty hand took the sword";
    ASSERT_EQ(step, Step::Done) << "the monster fell: " << last << "\n" << log;
    EXPECT_TRUE(targeted) << "the press is held on the monster";
    EXPECT_GT(heldFrames, 0);
    EXPECT_GT(useSkillLines, 0) << "the attack went as the client's request";
    EXPECT_LT(lowestHealth, healthBefore);
    EXPECT_TRUE(letGo) << "the press ended with the monster";
    const std::map<int32_t, DriverSeen> seen = dumpedSeen(log, "fought");
    ASSERT_TRUE(seen.count(monster)) << log;
    EXPECT_GT(seen.at(monster).damageLines, 0) << "the client heard the blows";
    ASSERT_TRUE(seen.count(hero)) << log;
    EXPECT_GT(seen.at(hero).attacks, 0) << "the hero's mirror swung";
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error\n" << log;
}
