// The fixture adventure in the real window, under an X server of the test's
// own, through xdotool alone: the sample pack with its barrows made a short
// crypt (tests/fixtures/e2e). A quick start puts a hero in town; clicks on
// its Pack put its first weapon in its hand, clicks on the ground walk it
// to the town's gate and beyond, onto the heath. This session sets the hero
// up through the server from there: it is put where the gate down into the
// crypt below a heath brings it, on the crypt's open ground, and is kept
// whole while it picks up coin and items and walks to the crypt's objects.
// The crypt holds exactly three husks, a chest, two piles of coin and a
// vault shut by its lever, with a tripwire inside. Clicks pick up coin from
// under the husks' noses, strike the three dead with no help but the
// potions a new hero carries, drunk by clicks (the server's
// count of the level's monsters falls from 3 to 0), open the chest, pick up
// an item and pull the lever, which opens the vault's door; a click inside
// the vault walks the hero onto the tripwire and springs it. Each step
// waits for what it needs and ends with a screenshot through the Print
// Screen key, checked for a drawn picture and the hero's health bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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
#include "server/objects/Gate.h"
#include "server/objects/GroundTrap.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "server/objects/Trigger.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {
using namespace road;

constexpr int32_t kHusks = 3;

bool isCrypt(int32_t level) {
    const Level* found = gWorld ? gWorld->getLevel(level) : nullptr;
    return found && found->area && found->area->entry == gDatabase->findEntry("AreaBarrows");
}

// A piece lying on the crypt's floor: coin or not.
ItemGround* lyingOnFloor(int32_t level, bool coin, const std::vector<int32_t>& passedOver = {}) {
    const DatabaseEntry* money = gDatabase->findEntry("Money");
    for (const auto& slot : gGame->entityTable()) {
        auto* ground = dynamic_cast<ItemGround*>(slot.entity);
        if (!ground || ground->pickedUp() || !ground->item() || ground->position().level != level) continue;
        if (std::find(passedOver.begin(), passedOver.end(), ground->entityNumber()) != passedOver.end()) continue;
        if ((ground->item()->getEntry() == money) == coin) return ground;
    }
    return nullptr;
}

// What a step's screenshot shows.
struct Look {
    Picture picture;
    bool healthBar = false;
};

struct Seen {
    Look town, heath, crypt, fought, gold, item, chest, trap, vault;
    int32_t gateLevel = -1, cryptLevel = -1, clientLevel = -1;
    bool inCrypt = false;
    std::vector<int32_t> monsterCounts;  // the crypt's living monsters, before each kill and at the end
    int32_t moneyBefore = -1, moneyAfter = -1, bagBefore = -1, bagAfter = -1;
    bool chestClosedBefore = false, chestClosedAfter = true;
    bool trapFiredBefore = true, trapFiredAfter = false;
    VaultLever lever;
    // Coin lying and in the purse when the husks stood, and after the fight.
    bool gateOnOpenGround = false, heroOnOpenGround = false, heroByTheGate = false;
    std::string targetNote;  // where the last thing the hero went for lay
};

// Inside one of the level's rooms and not in rock.
bool onOpenGround(const Level& level, const WorldPosition& place) {
    const int32_t column = int32_t(place.x / gGameData->blockWidth), row = int32_t(place.y / gGameData->blockHeight);
    return level.isSlotReached(column, row) && !gWorld->isPositionBlocked(place);
}

std::string noteOf(const char* what, const Entity& thing) {
    const Level* level = gWorld->getLevel(thing.position().level);
    return std::string(what) + " at " + std::to_string(int(thing.position().x)) + "," +
           std::to_string(int(thing.position().y)) +
           (level && onOpenGround(*level, thing.position()) ? "" : " (in rock)");
}

// A screenshot step that also notes the health bar.
Step lookStep(const char* name, Shot& shot, Look& into) {
    return {name, [&shot, &into](int call) {
                if (gResourceSystem) gResourceSystem->waitUntilLoaded();
                if (call == 0) into.healthBar = healthBarShown();
                if (!shot.take(call)) return false;
                into.picture = lookAt(shot.path());
                return true;
            }};
}

// The pieces the hero carries besides its coin, over every entry.
int32_t piecesCarried(Player& hero) {
    int32_t pieces = 0;
    for (int32_t group = InventoryGroupIndex::Main; group <= InventoryGroupIndex::Bag4; ++group) {
        if (group == InventoryGroupIndex::Equipment) continue;
        const InventorySlotGroup* g = hero.inventory()->InventoryBase::getGroup(group);
        // A piece that joins a stack counts too.
        for (int32_t slot = 0; g && slot < g->slotCount; ++slot)
            if (const ItemBase* item = g->itemAt(slot)) pieces += std::max(item->stackCount, 1);
    }
    return pieces;
}

}  // namespace

TEST(CryptRoadWindow, TheHeroGoesDownToTheCryptKillsItsThreeHusksLootsItAndOpensItsVault) {
    if (!programOnPath("Xvfb") || !programOnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    TempFolder home("thornvale-cryptroad-");
    const std::string base = home.path + "/base";
    ASSERT_TRUE(layFixtureBase(base));
    ASSERT_TRUE(layFreshUserFolder(home.path));
    Seen seen;
    Shot shot;
    TownWay way;
    int32_t monster = -1, target = -1, targetFrom = 0, kills = 0;
    std::vector<int32_t> passedOver;
    bool pressing = false;
    std::vector<int32_t> husks;
    int32_t chestNumber = -1, trapNumber = -1, arrivalGate = -1;
    WorldPosition trapPlace;

    // A click on a piece lying on the crypt's floor picks it up: what the
    // hero has of its kind (coin, or pieces carried) grows. A piece that
    // four walks do not reach is passed over for another, and the log says
    // where it lay.
    const auto pickUp = [&](const char* name, bool coin, int32_t& before, int32_t& after) -> Step {
        return {name, [&, coin](int call) {
                    Player* hero = serverHero();
                    if (!hero || !heroPlaced()) return false;
                    // The husks wake as the hero comes for their coin; it is
                    // kept whole until their fight.
                    hero->setHealth(hero->maxHealth());
                    const auto held = [&] { return coin ? money(*hero) : piecesCarried(*hero); };
                    if (target < 0) {
                        ItemGround* piece = lyingOnFloor(seen.cryptLevel, coin, passedOver);
                        if (!piece) return false;
                        target = piece->entityNumber();
                        targetFrom = call;
                        seen.targetNote = noteOf(coin ? "coin" : "item", *piece);
                        before = held();
                        standBeside(*hero, piece->position(), 3.0f);
                        return false;
                    }
                    after = held();
                    if (after > before) {
                        target = -1;
                        return true;
                    }
                    auto* piece = dynamic_cast<ItemGround*>(gGame->getEntity(target));
                    // A piece that went some other way: another is taken.
                    if (!piece || piece->pickedUp()) {
                        target = -1;
                        return false;
                    }
                    if (call - targetFrom > 600) {
                        std::fprintf(stderr, "passed over the %s; the hero at %.0f,%.0f\n", seen.targetNote.c_str(),
                                     double(hero->position().x), double(hero->position().y));
                        passedOver.push_back(target);
                        target = -1;
                        return false;
                    }
                    clickNowAndThen(call, *hero, target);
                    return false;
                }};
    };

    Session session;
    session.steps = {
        heroInTown(way),
        loaderSettles(),
        lookStep("the town's screenshot", shot, seen.town),
        armedFromTheBag(),
        toTheTownGate(way),
        beyondTheTownGate("clicks beyond the gate walk the hero onto the heath", way),
        lookStep("the heath's screenshot", shot, seen.heath),
        {"down into the crypt below the heath",
         // The hero is put where the gate from a heath down into the crypt
         // brings it: beside the crypt's own gate, which must stand on the
         // crypt's open ground though it was placed before the crypt was laid
         // out.
         [&](int call) {
             Player* hero = serverHero();
             if (!hero || !heroPlaced()) return false;
             if (call == 0) {
                 for (const auto& slot : gGame->entityTable()) {
                     auto* down = dynamic_cast<Gate*>(slot.entity);
                     if (down && down->partner() && isCrypt(down->partner()->position().level) &&
                         !isCrypt(down->position().level)) {
                         seen.gateLevel = down->position().level;
                         seen.cryptLevel = down->partner()->position().level;
                         arrivalGate = down->partner()->entityNumber();
                         hero->warpTo(Gate::spotBeside(down->partner()->position(), hero));
                     }
                 }
                 return false;
             }
             const Level* crypt = gWorld->getLevel(seen.cryptLevel);
             if (!crypt || hero->position().level != seen.cryptLevel || !gWorld->isLevelLoaded(seen.cryptLevel))
                 return false;
             const Entity* gate = gGame->getEntity(arrivalGate);
             if (!gate) return false;
             seen.gateOnOpenGround = onOpenGround(*crypt, gate->position());
             seen.heroOnOpenGround = onOpenGround(*crypt, hero->position());
             const Vec2 d = hero->position().offsetTo(gate->position());
             seen.heroByTheGate = std::sqrt(d.x * d.x + d.y * d.y) < 4.0f * gGameData->tileSize;
             seen.clientLevel = gClientSystem->hero->position().level;
             seen.inCrypt = isCrypt(hero->position().level);
             return seen.clientLevel == seen.cryptLevel;
         }},
        {"the crypt's husks stand in its hall",
         [&](int) {
             husks = livingMonsters(seen.cryptLevel);
             return husks.size() >= size_t(kHusks);
         }},
        lookStep("the crypt's screenshot", shot, seen.crypt),
        pickUp("a click picks up coin", true, seen.moneyBefore, seen.moneyAfter),
        lookStep("the coin's screenshot", shot, seen.gold),
        {"clicks strike the three husks dead",
         [&, walk = ClickWalk{}](int call) mutable {
             Player* hero = serverHero();
             if (!hero || !heroPlaced()) return false;
             if (hero->isDead()) {
                 session.failed = "the hero fell to the husks after " + std::to_string(kills) + " kills";
                 return false;
             }
             if (fightTargetGone(monster, pressing, kills, session)) {
                 const int32_t living = int32_t(livingMonsters(seen.cryptLevel).size());
                 seen.monsterCounts.push_back(living);
                 if (living == 0 || kills >= kHusks) return true;
                 if (Actor* next = nearestMonsterToFight(*hero)) monster = next->entityNumber();
                 return false;
             }
             // Three at once: a hero near its end drinks while it has potions.
             if (hero->health() * 3 < hero->maxHealth() && potionSlotInFirstBag(*hero) >= 0) {
                 letGo(pressing);
                 drinkByClicks(call);
                 return false;
             }
             strikeWhereShown(call, *gGame->getEntity(monster), pressing, walk);
             return false;
         }},
        lookStep("the fight's screenshot", shot, seen.fought),
        {"beside the crypt's chest",
         [&](int) {
             Player* hero = serverHero();
             if (!hero || !heroPlaced()) return false;
             Chest* chest = nearestOnLevel<Chest>(*hero, [](const Chest& c) {
                 return c.getEntry() && c.getEntry()->getString("ObjectType") == "Chest" && c.usableObject() &&
                        !c.canAttack();
             });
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
             clickNowAndThen(call, *hero, chestNumber);
             return false;
         }},
        lookStep("the chest's screenshot", shot, seen.chest),
        pickUp("a click picks up an item", false, seen.bagBefore, seen.bagAfter),
        lookStep("the item's screenshot", shot, seen.item),
        besideTheVaultLever("beside the lever outside the vault", seen.lever),
        leverOpensTheVault(seen.lever),
        lookStep("the vault's screenshot", shot, seen.vault),
        {"a click on the tripwire's ground walks the hero onto it and springs it",
         [&](int call) {
             Player* hero = serverHero();
             if (!hero || !heroPlaced()) return false;
             if (trapNumber < 0) {
                 TrapGround* trap = nearestOnLevel<TrapGround>(*hero, [&](const TrapGround& t) {
                     return !t.fired() && !t.isDead() && t.trap() && !t.hitEverything();
                 });
                 if (!trap) return false;
                 trapNumber = trap->entityNumber();
                 trapPlace = trap->position();
                 seen.trapFiredBefore = trap->fired();
                 // From the lever the click walks the hero in through the
                 // open door.
                 return false;
             }
             auto* trap = dynamic_cast<TrapGround*>(gGame->getEntity(trapNumber));
             // A trap that fires once goes when it is spent.
             if (!trap || trap->fired() || trap->isDead()) {
                 seen.trapFiredAfter = true;
                 return true;
             }
             hero->setHealth(hero->maxHealth());
             if (call % 150 == 20) {
                 const Vec2 point = gClientSystem->worldToScreen(trapPlace, true, false);
                 if (point.x > 0.0f && point.y > 0.0f && point.x < 640.0f && point.y < 480.0f)
                     clickAt(point.x, point.y);
                 else
                     standBeside(*hero, trapPlace, 3.0f);
             }
             // Stepped over without a catch: walked back off and on again.
             if (call % 150 == 100) standBeside(*hero, trapPlace, 4.0f);
             return false;
         }},
        lookStep("the trap's screenshot", shot, seen.trap),
    };
    const SessionRun run = runQuickStartSession(base, home.path, shot, session, pressing);
    const std::string& log = run.log;
    EXPECT_EQ(run.result.exitCode, 0);
    ASSERT_TRUE(session.failed.empty()) << "stuck at: " << session.failed << " (kills " << kills << ", monster "
                                        << monster << ", target " << target << ", trap " << trapNumber
                                        << ", gate level " << seen.gateLevel << ", crypt level " << seen.cryptLevel
                                        << ", " << seen.targetNote << ")\n"
                                        << log;
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error\n" << log;

    const std::pair<const char*, const Look*> looks[] = {
        {"town", &seen.town},    {"heath", &seen.heath}, {"crypt", &seen.crypt},
        {"fight", &seen.fought}, {"coin", &seen.gold},   {"chest", &seen.chest},
        {"item", &seen.item},    {"trap", &seen.trap},   {"vault", &seen.vault}};
    for (const auto& [name, look] : looks) {
        EXPECT_TRUE(look->picture.read) << name;
        EXPECT_GT(look->picture.variance, 1.0) << name << ": drawn, not one colour";
        EXPECT_TRUE(look->healthBar) << name << ": the hero's health bar on the screen";
    }
    EXPECT_NE(way.next, way.town);
    EXPECT_TRUE(seen.inCrypt);
    EXPECT_NE(seen.gateLevel, way.town) << "the crypt lies below a heath";
    EXPECT_EQ(seen.clientLevel, seen.cryptLevel);
    EXPECT_TRUE(seen.gateOnOpenGround) << "the crypt's gate stands in one of its rooms";
    EXPECT_TRUE(seen.heroOnOpenGround) << "the hero arrives on open ground";
    EXPECT_TRUE(seen.heroByTheGate) << "beside the gate";
    // Exactly the hall's three, falling with the kills to none. A blow
    // aimed at one husk may fell another that stepped in front of it.
    ASSERT_FALSE(seen.monsterCounts.empty());
    EXPECT_EQ(seen.monsterCounts.front(), kHusks);
    EXPECT_EQ(seen.monsterCounts.back(), 0);
    bool falling = true;
    for (size_t i = 1; i < seen.monsterCounts.size(); ++i)
        falling = falling && seen.monsterCounts[i] < seen.monsterCounts[i - 1];
    EXPECT_TRUE(falling) << "fewer after each kill";
    EXPECT_GT(seen.moneyAfter, seen.moneyBefore) << "the coin went into the hero's purse";
    EXPECT_TRUE(seen.chestClosedBefore);
    EXPECT_FALSE(seen.chestClosedAfter) << "the chest opened on the server";
    EXPECT_GT(seen.bagAfter, seen.bagBefore) << "the item went into the hero's bags";
    EXPECT_FALSE(seen.trapFiredBefore);
    EXPECT_TRUE(seen.trapFiredAfter) << "the trap sprang on the server";
    expectTheVaultOpenedByItsLever(seen.lever);
}
