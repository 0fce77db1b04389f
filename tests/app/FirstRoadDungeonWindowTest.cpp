// The first road's way out of town in the real window, under an X server of
// the test's own, through xdotool alone: a quick start puts a new hero in
// town; clicks on its Pack put its first weapon from its bag in its hand,
// clicks on the ground walk it to the town's gate and over the town's edge
// into the next level (the server's hero changes level); there the nearest
// monster, asleep until the hero comes near, wakes, and clicks on the
// level's nearest monsters strike three of them dead (the level's living
// monsters fall on the server) while the hero, never helped, rests when
// hurt and drinks its own potions by clicks near its end. The world is
// whichever the quick start draws. The rest of the session tests
// the level's objects and sets the hero up through the server: put beside a
// closed chest a click opens it; in the kiln a click on the ground of a trap
// walks the hero onto it and springs it, and a click on the lever outside
// the kiln's vault pulls it and opens the vault's door. Each step waits for
// what it needs, never for a fixed time, and takes a screenshot through the
// Print Screen key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/DungeonSteps.h"
#include "app/HeroTargets.h"
#include "app/RoadSession.h"
#include "app/SystemTable.h"
#include "app/TownPassage.h"
#include "app/TownWay.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/core/StringUtils.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "netplay/ServerHost.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/objects/Chest.h"
#include "server/objects/Door.h"
#include "server/objects/GroundTrap.h"
#include "server/objects/Item.h"
#include "server/objects/Trigger.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {
using namespace road;

constexpr int32_t kKills = 3;

struct Seen {
    Picture town, beyond, woke, fought;
    bool asleepBefore = false, awakeAfter = false, heroHurt = false;
    int32_t monstersBefore = -1, monstersAfter = -1, kills = 0;
    bool chestClosedBefore = false, chestClosedAfter = true;
    bool trapFiredBefore = true, trapFiredAfter = false;
    VaultLever lever;
    Picture chest, trap, vault;
};

}  // namespace

TEST(FirstRoadDungeonWindow, TheHeroLeavesTownWakesAMonsterKillsThreeOpensAChestSpringsATrapAndPullsALever) {
    if (!programOnPath("Xvfb") || !programOnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    TempFolder home("thornvale-dungeonroad-");
    ASSERT_TRUE(layFreshUserFolder(home.path));
    Seen seen;
    Shot shot;
    TownWay way;
    int32_t monster = -1;
    Fight fight;
    // Three fights in a row: a new hero drinks its potions as a player would.
    fight.drinks = true;
    bool& pressing = fight.pressing;
    std::vector<int32_t> present, passedOver;
    int trapFrom = 0;
    int32_t chestNumber = -1, trapNumber = -1, kilnLevel = -1;
    int32_t lastHeroLevel = -1, trapsLaid = 0;
    WorldPosition trapPlace;

    Session session;
    session.steps = {
        heroInTown(way),
        loaderSettles(),
        shotStep("the town's screenshot", shot, seen.town),
        armedFromTheBag(),
        toTheTownGate(way),
        beyondTheTownGate("clicks beyond the gate walk the hero into the next level", way),
        {"the next level's screenshot",
         [&](int call) {
             if (gResourceSystem) gResourceSystem->waitUntilLoaded();
             if (!shot.take(call)) return false;
             seen.beyond = lookAt(shot.path());
             return true;
         }},
        {"the nearest monster asleep, walked to by clicks, wakes",
         [&, walk = ClickWalk{}](int call) mutable {
             Player* hero = serverHero();
             if (!hero || !heroPlaced()) return false;
             if (monster < 0) {
                 Actor* sleeper = nearestOnLevel<Actor>(*hero, [&](const Actor& a) {
                     return !a.npc() && !a.isDead() && !a.isAiActive() && hero->isEnemy(&a) && canBeStruck(a);
                 });
                 if (!sleeper) return false;
                 monster = sleeper->entityNumber();
                 seen.asleepBefore = true;
                 present = livingMonsters(hero->position().level);
             }
             auto* actor = dynamic_cast<Actor*>(gGame->getEntity(monster));
             // Another's kill or a fall took it first: the next one.
             if (!actor || actor->isDead()) {
                 monster = -1;
                 return false;
             }
             seen.awakeAfter = actor->isAiActive();
             if (seen.awakeAfter) return true;
             walkByClicks(call, walk, actor->position(), 0.0f);
             return false;
         }},
        shotStep("the waking's screenshot", shot, seen.woke),
        {"the fight begins with the woken monster",
         [&](int) {
             fight.monster = monster;
             fight.fought.push_back(monster);
             return true;
         }},
        killByClicks("clicks strike three monsters dead", fight, kKills, session),
        {"the level's count of the living",
         [&](int) {
             Player* hero = serverHero();
             if (!hero) return false;
             lastHeroLevel = hero->position().level;
             seen.kills = fight.kills;
             seen.heroHurt = fight.heroHurt;
             for (int32_t number : fight.fought)
                 if (std::find(present.begin(), present.end(), number) == present.end()) present.push_back(number);
             seen.monstersBefore = int32_t(present.size());
             seen.monstersAfter = stillLiving(present);
             return true;
         }},
        shotStep("the fight's screenshot", shot, seen.fought),
        {"beside a closed chest",
         [&](int) {
             Player* hero = serverHero();
             if (!hero || !heroPlaced()) return false;
             // A chest of the level's own, not a fallen monster's body.
             const auto openable = [](const Chest& c) {
                 return c.getEntry() && c.getEntry()->getString("ObjectType") == "Chest" && c.closed() && !c.broken() &&
                        c.usableObject() && c.requiresKey().empty() && !c.canAttack();
             };
             Chest* chest = nearestOnLevel<Chest>(*hero, openable);
             // The blocks filled so far may hold none: a chest of another
             // level will do.
             for (const auto& slot : gGame->entityTable()) {
                 if (chest) break;
                 auto* other = dynamic_cast<Chest*>(slot.entity);
                 if (other && other->position().level >= 0 && openable(*other)) chest = other;
             }
             if (!chest) return false;
             chestNumber = chest->entityNumber();
             seen.chestClosedBefore = chest->closed();
             standBeside(*hero, chest->position(), 3.0f);
             return true;
         }},
        {"a click opens the chest",
         [&](int call) {
             auto* chest = dynamic_cast<Chest*>(gGame->getEntity(chestNumber));
             Player* hero = serverHero();
             if (!chest || !hero || !heroPlaced()) return false;
             seen.chestClosedAfter = chest->closed();
             if (!chest->closed()) return true;
             // A click now and then starts no walk: it is clicked again,
             // where no monster stands in front of it.
             clickNowAndThen(call, *hero, chestNumber);
             return false;
         }},
        shotStep("the chest's screenshot", shot, seen.chest),
        {"to the kiln, where the traps are",
         // The heath beyond this town's gate lays no traps; the kiln's road
         // through the world's gates is the other session's.
         [&](int call) {
             Player* hero = serverHero();
             if (!hero) return false;
             if (call == 0) {
                 const Level* kiln = gWorld->findLevelOfArea(gDatabase->findEntry("AreaKiln"));
                 if (!kiln) return false;
                 kilnLevel = kiln->index;
                 hero->warpTo(WorldPosition{kiln->index, 1536.0f, 1536.0f, true});
                 return false;
             }
             if (!heroPlaced() || hero->position().level != kilnLevel || call < 30) return false;
             // The kiln's blocks are filled at once rather than walked to:
             // its traps, its lever and its vault stand from now on.
             fillEveryBlock(kilnLevel);
             return true;
         }},
        {"a click on a ground trap's ground walks the hero onto it and springs it",
         [&](int call) {
             Player* hero = serverHero();
             if (!hero || !heroPlaced()) return false;
             lastHeroLevel = hero->position().level;
             if (trapNumber < 0) {
                 TrapGround* trap = nearestOnLevel<TrapGround>(*hero, [&](const TrapGround& t) {
                     return !t.fired() && !t.isDead() && t.trap() && !t.hitEverything() &&
                            std::find(passedOver.begin(), passedOver.end(), t.entityNumber()) == passedOver.end();
                 });
                 if (!trap) {
                     // Every trap passed over: each is tried again.
                     if (!passedOver.empty()) {
                         passedOver.clear();
                         return false;
                     }
                     // The dice laid none (three blocks in ten hold one) or
                     // the kiln's own monsters sprang each: one is laid a few
                     // steps off, as a snare skill lays it.
                     if (call % 30 != 0) return false;
                     WorldPosition spot = hero->position();
                     spot.x += 5.0f * gGameData->gridWidth;
                     if (gSpawnSystem && gSpawnSystem->spawnObject("TrapTripwire", spot, true)) ++trapsLaid;
                     return false;
                 }
                 trapNumber = trap->entityNumber();
                 trapPlace = trap->position();
                 trapFrom = call;
                 seen.trapFiredBefore = trap->fired();
                 standBeside(*hero, trapPlace, 4.0f);
                 return false;
             }
             auto* trap = dynamic_cast<TrapGround*>(gGame->getEntity(trapNumber));
             // A trap that fires once goes when it is spent.
             if (!trap || trap->fired() || trap->isDead()) {
                 seen.trapFiredAfter = true;
                 return true;
             }
             hero->setHealth(hero->maxHealth());
             // A click now and then starts no walk: it is clicked again. A
             // trap that three walks do not reach is passed over.
             if ((call - trapFrom) % 150 == 20) {
                 // The warp's free spot may lie further off: a trap off the
                 // screen is warped beside again rather than clicked.
                 const Vec2 point = gClientSystem->worldToScreen(trapPlace, true, false);
                 if (point.x > 0.0f && point.y > 0.0f && point.x < 640.0f && point.y < 480.0f)
                     clickAt(point.x, point.y);
                 else
                     standBeside(*hero, trapPlace, 3.0f);
             }
             if (call - trapFrom > 470) {
                 passedOver.push_back(trapNumber);
                 trapNumber = -1;
             }
             return false;
         }},
        shotStep("the trap's screenshot", shot, seen.trap),
        besideTheVaultLever("beside the lever outside the kiln's vault", seen.lever),
        leverOpensTheVault(seen.lever),
        shotStep("the vault's screenshot", shot, seen.vault),
    };
    const SessionRun run = runQuickStartSession(kContent, home.path, shot, session, pressing);
    const std::string& log = run.log;
    EXPECT_EQ(run.result.exitCode, 0);
    ASSERT_TRUE(session.failed.empty()) << "stuck at: " << session.failed << " (kills " << seen.kills << ", monster "
                                        << monster << ", trap " << trapNumber << ", passed over " << passedOver.size()
                                        << ", hero's level " << lastHeroLevel << ", the fight's " << way.next
                                        << ", traps laid " << trapsLaid << "; " << fight.state << ")\n"
                                        << log;
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error\n" << log;

    EXPECT_GT(seen.town.variance, 1.0) << "the town is drawn, not one colour";
    EXPECT_NE(way.next, way.town);
    EXPECT_EQ(way.serverLevel, way.next);
    EXPECT_EQ(way.clientLevel, way.next);
    EXPECT_GT(seen.beyond.variance, 1.0);
    EXPECT_TRUE(seen.asleepBefore);
    EXPECT_TRUE(seen.awakeAfter);
    EXPECT_GT(seen.woke.variance, 1.0);
    EXPECT_TRUE(seen.heroHurt) << "the monsters fought back";
    EXPECT_EQ(seen.kills, kKills);
    EXPECT_GE(seen.monstersBefore, kKills);
    // Each of the three died on the server (the kills above); the level's
    // living count fell, though a number freed by a kill may already carry
    // a monster the level spawned since.
    EXPECT_LT(seen.monstersAfter, seen.monstersBefore);
    EXPECT_GT(seen.fought.variance, 1.0);
    EXPECT_TRUE(seen.chestClosedBefore);
    EXPECT_FALSE(seen.chestClosedAfter) << "the chest opened on the server";
    EXPECT_GT(seen.chest.variance, 1.0);
    EXPECT_FALSE(seen.trapFiredBefore);
    EXPECT_TRUE(seen.trapFiredAfter) << "the trap sprang on the server";
    EXPECT_GT(seen.trap.variance, 1.0);
    expectTheVaultOpenedByItsLever(seen.lever);
    EXPECT_GT(seen.vault.variance, 1.0);
}
