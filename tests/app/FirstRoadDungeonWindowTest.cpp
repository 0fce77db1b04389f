// The first road's way out of town in the real window, under an X server of
// the test's own, through xdotool alone: a quick start puts a hero in town;
// clicks on the ground beyond the town's gate walk it over the town's edge
// into the next level (the server's hero changes level); there a monster
// asleep until the hero comes near wakes and fights back, clicks on the
// level's nearest monsters strike three of them dead (the level's living
// monsters fall on the server), and a click on what lies on the ground picks
// it up (the server's purse or bags gain). Each step waits for what it
// needs, never for a fixed time, and takes a screenshot through the Print
// Screen key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/HeroTargets.h"
#include "app/RoadSession.h"
#include "app/SystemTable.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/core/StringUtils.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/Database.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "netplay/ServerHost.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/creatures/Player.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {
using namespace road;

constexpr int32_t kKills = 3;
// The level direction each side of a level faces (top, left, right, bottom).
constexpr int32_t kDirectionOfSide[4] = {1, 7, 3, 5};

// A point of the town's bottleneck block beside the gate that marks its
// middle, depth blocks in from the passage side (negative: beyond it).
WorldPosition acrossPassage(int32_t side, int32_t place, float depth) {
    const float bw = gGameData->blockWidth, bh = gGameData->blockHeight;
    const float along = float(place) + 0.85f;
    switch (side) {
        case 0:
            return WorldPosition{0, along * bw, gLevelHeightUnits - depth * bh, true};
        case 1:
            return WorldPosition{0, depth * bw, along * bh, true};
        case 2:
            return WorldPosition{0, gLevelWidthUnits - depth * bw, along * bh, true};
        default:
            return WorldPosition{0, along * bw, depth * bh, true};
    }
}

// The level's living monsters; the level fills further blocks as the hero
// comes near them, so the fight's count is kept over the monsters that were
// there when it began.
std::vector<int32_t> livingMonsters(int32_t level) {
    std::vector<int32_t> numbers;
    for (const auto& slot : gGame->entityTable()) {
        auto* actor = dynamic_cast<Actor*>(slot.entity);
        if (actor && !actor->npc() && !actor->isDead() && actor->position().level == level && canBeStruck(*actor))
            numbers.push_back(actor->entityNumber());
    }
    return numbers;
}

int32_t stillLiving(const std::vector<int32_t>& numbers) {
    int32_t count = 0;
    for (int32_t number : numbers) {
        const Entity* body = gGame->getEntity(number);
        if (body && !body->isDead() && dynamic_cast<const Actor*>(body)) ++count;
    }
    return count;
}

// The loot nearest the hero on its level, within a few blocks.
ItemGround* nearestLoot(const Player& hero) {
    ItemGround* best = nullptr;
    float bestGap = 0.0f;
    const float reach = 3.0f * gGameData->blockWidth;
    for (const auto& slot : gGame->entityTable()) {
        auto* loot = dynamic_cast<ItemGround*>(slot.entity);
        if (!loot || !loot->item() || loot->position().level != hero.position().level) continue;
        const Vec2 d = hero.position().offsetTo(loot->position());
        const float gap = std::sqrt(d.x * d.x + d.y * d.y);
        if (gap < reach && (!best || gap < bestGap)) {
            best = loot;
            bestGap = gap;
        }
    }
    return best;
}

int32_t carriedPieces(Player& hero) {
    int32_t pieces = 0;
    for (int32_t group = InventoryGroupIndex::Main; group <= InventoryGroupIndex::Bag4; ++group) {
        const InventorySlotGroup* g = hero.inventory()->InventoryBase::getGroup(group);
        for (int32_t slot = 0; g && slot < g->slotCount; ++slot)
            if (const ItemBase* item = g->itemAt(slot)) pieces += std::max(item->stackCount, 1);
    }
    return pieces;
}

struct Seen {
    Picture town, beyond, woke, fought, looted;
    int32_t townLevel = -1, nextLevel = -1, serverLevel = -1, clientLevel = -1;
    bool asleepBefore = false, awakeAfter = false, heroHurt = false;
    int32_t monstersBefore = -1, monstersAfter = -1, kills = 0;
    int32_t moneyBefore = -1, moneyAfter = -1, piecesBefore = -1, piecesAfter = -1;
};

}  // namespace

TEST(FirstRoadDungeonWindow, TheHeroLeavesTownWakesAMonsterKillsThreeAndLoots) {
    if (!programOnPath("Xvfb") || !programOnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    TempFolder home("thornvale-dungeonroad-");
    ASSERT_TRUE(std::filesystem::create_directories(home.path + "/Thornvale/User"));
    std::filesystem::copy_file(kFixture + "/user.cfg", home.path + "/Thornvale/User/user.cfg");
    Seen seen;
    Shot shot;
    int32_t side = -1, place = -1, monster = -1, loot = -1;
    bool pressing = false;
    std::vector<int32_t> present;

    Session session;
    session.steps = {
        {"the hero in town",
         [&](int) {
             if (!heroPlaced()) return false;
             const Level* town = gWorld->getLevel(serverHero()->position().level);
             if (!town) return false;
             seen.townLevel = town->index;
             for (int32_t s = 0; s < 4 && side < 0; ++s)
                 if (town->sideStates[s] == EdgePassage) side = s;
             if (side < 0) return false;
             place = town->bottleneckPositions[side];
             seen.nextLevel = town->neighbours[kDirectionOfSide[side]];
             return true;
         }},
        {"the loader settles",
         [&](int call) {
             if (gResourceSystem) gResourceSystem->waitUntilLoaded();
             return call >= 30;
         }},
        {"the town's screenshot",
         [&](int call) {
             if (!shot.take(call)) return false;
             seen.town = lookAt(shot.path());
             return true;
         }},
        {"at the town's gate, a sword in hand",
         // The walk across the town is the other session's; this one starts
         // inside the gate's block.
         [&](int call) {
             Player* hero = serverHero();
             if (!hero) return false;
             if (call == 0) {
                 auto* sword = new Item();
                 sword->setEntry(gDatabase->findEntry("Sword1-Crude"));
                 sword->finishSetup();
                 hero->inventory()->putItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary, sword);
                 hero->refreshAfterEquipmentChange();
                 hero->warpTo(acrossPassage(side, place, 0.3f));
                 return false;
             }
             if (!heroPlaced()) return false;
             const Vec2 d = gClientSystem->hero->position().offsetTo(acrossPassage(side, place, 0.3f));
             return std::sqrt(d.x * d.x + d.y * d.y) < gGameData->blockWidth * 0.25f;
         }},
        {"clicks beyond the gate walk the hero into the next level",
         [&](int call) {
             Player* hero = serverHero();
             if (!hero) return false;
             seen.serverLevel = hero->position().level;
             seen.clientLevel = gClientSystem->hero->position().level;
             if (seen.serverLevel == seen.nextLevel && seen.clientLevel == seen.nextLevel) return true;
             // A click now and then starts no walk: it is clicked again.
             if (call % 150 == 0) {
                 WorldPosition beyond = acrossPassage(side, place, -0.3f);
                 beyond.normalize();
                 const Vec2 point = gClientSystem->worldToScreen(beyond, true, false);
                 clickAt(point.x, point.y);
             }
             return false;
         }},
        {"the next level's screenshot",
         [&](int call) {
             if (gResourceSystem) gResourceSystem->waitUntilLoaded();
             if (!shot.take(call)) return false;
             seen.beyond = lookAt(shot.path());
             return true;
         }},
        {"near a monster asleep",
         [&](int call) {
             Player* hero = serverHero();
             if (!hero) return false;
             Actor* sleeper = nullptr;
             float bestGap = 0.0f;
             for (const auto& slot : gGame->entityTable()) {
                 auto* actor = dynamic_cast<Actor*>(slot.entity);
                 if (!actor || actor->npc() || actor->isDead() || actor->isAiActive() ||
                     actor->position().level != hero->position().level || !hero->isEnemy(actor) || !canBeStruck(*actor))
                     continue;
                 const Vec2 d = hero->position().offsetTo(actor->position());
                 if (!sleeper || d.x * d.x + d.y * d.y < bestGap) {
                     sleeper = actor;
                     bestGap = d.x * d.x + d.y * d.y;
                 }
             }
             if (!sleeper) return false;
             monster = sleeper->entityNumber();
             seen.asleepBefore = true;
             present = livingMonsters(hero->position().level);
             seen.monstersBefore = int32_t(present.size());
             WorldPosition near = sleeper->position();
             near.x -= 3.0f * gGameData->gridWidth;
             hero->warpTo(near);
             return true;
         }},
        {"the monster wakes as the hero stands near",
         [&](int) {
             Entity* body = gGame->getEntity(monster);
             auto* actor = dynamic_cast<Actor*>(body);
             if (!heroPlaced() || !actor) return false;
             seen.awakeAfter = actor->isAiActive();
             return seen.awakeAfter;
         }},
        {"the waking's screenshot",
         [&](int call) {
             if (!shot.take(call)) return false;
             seen.woke = lookAt(shot.path());
             return true;
         }},
        {"clicks strike three monsters dead",
         [&](int) {
             Player* hero = serverHero();
             if (!hero) return false;
             Entity* body = monster >= 0 ? gGame->getEntity(monster) : nullptr;
             if (!body || body->isDead()) {
                 if (pressing) gPending.push_back("mouseup 1");
                 pressing = false;
                 if (monster >= 0) ++seen.kills;
                 monster = -1;
                 if (seen.kills >= kKills) {
                     seen.monstersAfter = stillLiving(present);
                     return true;
                 }
                 Actor* next = nearestMonsterToFight(*hero);
                 if (!next) return false;
                 monster = next->entityNumber();
                 WorldPosition near = next->position();
                 near.x -= 2.0f * gGameData->gridWidth;
                 hero->warpTo(near);
                 return false;
             }
             // The monster's blows show on the hero; kept whole, the fight
             // ends with the monster.
             if (hero->health() < hero->maxHealth()) seen.heroHurt = true;
             hero->setHealth(hero->maxHealth());
             if (!heroPlaced()) return false;
             const EntityClient* mirror = gGameClient ? gGameClient->getEntity(monster) : nullptr;
             if (!mirror) return false;
             const ScreenRect r = gClientSystem->getEntityScreenRect(*mirror);
             if (!(r.right > r.left) || !(r.bottom > r.top)) return false;
             // Pressed anew at the monster's point as it moves.
             if (pressing) {
                 gPending.push_back("mouseup 1");
                 pressing = false;
             } else {
                 gPending.push_back("mousemove --window " +
                                    windowPoint((r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f));
                 gPending.push_back("mousedown 1");
                 pressing = true;
             }
             return false;
         }},
        {"the fight's screenshot",
         [&](int call) {
             if (!shot.take(call)) return false;
             seen.fought = lookAt(shot.path());
             return true;
         }},
        {"a click on the loot picks it up",
         [&](int call) {
             Player* hero = serverHero();
             if (!hero) return false;
             if (loot < 0) {
                 ItemGround* lying = nearestLoot(*hero);
                 if (!lying) return false;
                 loot = lying->entityNumber();
                 seen.moneyBefore = money(*hero);
                 seen.piecesBefore = carriedPieces(*hero);
             }
             Entity* lying = gGame->getEntity(loot);
             if (!lying || lying->isDead() || !dynamic_cast<ItemGround*>(lying)) {
                 seen.moneyAfter = money(*hero);
                 seen.piecesAfter = carriedPieces(*hero);
                 return true;
             }
             // A click now and then starts no walk: it is clicked again.
             if (call % 150 == 1) clickEntity(loot);
             return false;
         }},
        {"the loot's screenshot",
         [&](int call) {
             if (!shot.take(call)) return false;
             seen.looted = lookAt(shot.path());
             return true;
         }},
    };
    DriverOptions options;
    options.baseFolder = kContent;
    options.dataHome = home.path;
    options.window = true;
    options.skipIntro = true;
    options.script = {"start both 0 0"};
    options.frames = 100000000;
    options.afterFrame = [&](int) {
        if (shot.userFolder.empty()) shot.userFolder = home.path + "/Thornvale/User";
        session.frame();
    };
    // The same world and the same draws on every run.
    gSystems.options.randomSeed = 3;
    const DriverResult result = runDriver(options);
    gSystems.options.randomSeed = 0;
    if (pressing) xdotool("mouseup 1");
    gPending.clear();
    const std::string log = readWholeFile(home.path + "/Thornvale/User/log.txt");
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_TRUE(session.failed.empty()) << "stuck at: " << session.failed << "\n" << log;
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error\n" << log;

    EXPECT_GT(seen.town.variance, 1.0) << "the town is drawn, not one colour";
    EXPECT_NE(seen.nextLevel, seen.townLevel);
    EXPECT_EQ(seen.serverLevel, seen.nextLevel);
    EXPECT_EQ(seen.clientLevel, seen.nextLevel);
    EXPECT_GT(seen.beyond.variance, 1.0);
    EXPECT_TRUE(seen.asleepBefore);
    EXPECT_TRUE(seen.awakeAfter);
    EXPECT_GT(seen.woke.variance, 1.0);
    EXPECT_TRUE(seen.heroHurt) << "the monsters fought back";
    EXPECT_EQ(seen.kills, kKills);
    EXPECT_GE(seen.monstersBefore, kKills);
    EXPECT_LE(seen.monstersAfter, seen.monstersBefore - kKills);
    EXPECT_GT(seen.fought.variance, 1.0);
    EXPECT_TRUE(seen.moneyAfter > seen.moneyBefore || seen.piecesAfter > seen.piecesBefore)
        << "gold " << seen.moneyBefore << " -> " << seen.moneyAfter << ", pieces " << seen.piecesBefore << " -> "
        << seen.piecesAfter;
    EXPECT_GT(seen.looted.variance, 1.0);
}
