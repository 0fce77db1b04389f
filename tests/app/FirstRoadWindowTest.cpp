// A player's first road in the real window, on an X server of the test's
// own, on the fixture adventure (tests/fixtures/e2e), through xdotool alone: key presses past the splashes, clicks on
// the menus' buttons (a new user, a new hero, the new world), the town with the Hud and the mini-map, a click on the
// ground that walks the hero; clicks on its Pack put its first weapon from its bag in its hand, clicks on the ground
// walk it to the town's gate and onto the heath, where clicks on the nearest monster strike it until it dies, the hero
// never helped. For the trade this session sets the hero up through the server: it is put back in town beside a vendor
// who repairs, given a dagger and money and its weapon worn; then a dagger from the bag sold onto the wares, a ware
// bought with a right click, the worn weapon repaired and a ware stored in the hero's stash; then the window closed
// as a player closes it (the hero is saved) and a second start whose main menu offers Continue and whose New lists the
// saved hero. Each step waits for what it needs (the menus, the hero's place, the server's inventory, the
// screenshot's file), never for a fixed time, and takes a screenshot through the Print Screen key.
//
// With THORNVALE_SCREENSHOT_OUT set, the town's screenshot is copied there
// (tools/screenshot.sh writes docs/screenshot.png so).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/DungeonSteps.h"
#include "app/HeroTargets.h"
#include "app/RoadSession.h"
#include "app/SystemTable.h"
#include "app/TownWay.h"
#include "app/WindowScript.h"
#include "app/XWindowTools.h"
#include "client/ClientSystem.h"
#include "client/FrontEndChoices.h"
#include "client/GameClient.h"
#include "client/HeroFightScene.h"
#include "client/MiniMap.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/movie/MoviePlayer.h"
#include "netplay/ServerHost.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Vendor.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "server/objects/Stash.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIItemSlot.h"
#include "ui/widgets/UIStatValue.h"
#include "ui/widgets/UIWidget.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {
using namespace road;

// A vendor of the hero's level who repairs and sells plain goods.
Vendor* repairingVendor(const Player& hero) {
    for (const auto& slot : gGame->entityTable()) {
        auto* vendor = dynamic_cast<Vendor*>(slot.entity);
        if (vendor && !vendor->isDead() && vendor->repairs() && !vendor->gambler() && !vendor->guardVendor() &&
            vendor->position().level == hero.position().level && vendor->hasGoodsForSale())
            return vendor;
    }
    return nullptr;
}

Stash* playerStash(const Player& hero) {
    for (const auto& slot : gGame->entityTable()) {
        auto* stash = dynamic_cast<Stash*>(slot.entity);
        if (stash && stash->playerStash() && stash->position().level == hero.position().level) return stash;
    }
    return nullptr;
}

struct Seen {
    std::string heroName;
    bool hudShown = false, miniMapShown = false;
    int32_t healthBarMax = 0, heroMaxHealth = -1;
    Picture town, walked, fought;
    float walkGap = 0.0f, walkStartGap = 0.0f;
    int32_t monsterHealthBefore = -1, monsterHealthLeast = -1;
    bool monsterDied = false;
    // The hero's level and experience before the fight and after the kill.
    int32_t levelBefore = -1, xpBefore = -1, levelAfter = -1, xpAfter = -1;
    int usedSkill = 0, damageLines = 0;
    bool continueOffered = false;
    bool heroListed = false;
    Picture beyond;
    // Back in town: what the server held before and after each trade.
    Picture wares, sold, bought, repaired, stored;
    int32_t moneyBeforeSale = -1, moneyAfterSale = -1, daggersBeforeSale = -1, daggersAfterSale = -1;
    int32_t moneyBeforeBuy = -1, moneyAfterBuy = -1, waresBeforeBuy = -1, waresAfterBuy = -1;
    int32_t moneyBeforeRepair = -1, moneyAfterRepair = -1, wornDurability = -1, repairedDurability = -1;
    int32_t repairCostAfter = -1;
    int32_t carriedBeforeStash = -1, carriedAfterStash = -1;
    bool inStash = false;
};

}  // namespace

TEST(FirstRoadWindow, NewHeroWalksFightsAndIsSavedByTheClose) {
    if (!programOnPath("Xvfb") || !programOnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    TempFolder home("thornvale-firstroad-");
    // The fixture adventure's base folder, as the crypt's session plays it.
    const std::string base = home.path + "/base";
    ASSERT_TRUE(layFixtureBase(base));
    ASSERT_TRUE(layFreshUserFolder(home.path));
    Seen seen;
    Shot shot;
    int32_t monster = -1;
    Fight fight;
    bool& pressing = fight.pressing;
    TownWay way;
    WorldPosition target, townStart;
    int32_t vendor = -1, stash = -1, waresSlot = -1;
    DatabaseEntry* daggerEntry = nullptr;
    const DatabaseEntry* wareEntry = nullptr;
    std::string daggerSlot, stashedSlot;

    // ---- The first start: menus, town, walk, fight, the window closed ----
    Session first;
    first.steps = {
        {"the splashes give way to the main menu",
         [&](int call) {
             if (gMoviePlayer && gMoviePlayer->idle() && shown("Main")) return true;
             if (call % 10 == 0) xdotool("key shift");
             return false;
         }},
        {"the main menu's screenshot", [&](int call) { return shot.take(call); }},
    };
    appendSteps(first.steps, newUserHeroAndWorld("Tester"));
    appendSteps(
        first.steps,
        {
            {"the hero in town",
             [&](int) {
                 if (!heroPlaced()) return false;
                 seen.heroName = gClientSystem->hero->name();
                 townStart = serverHero()->position();
                 herofight::countServerLines("usedSkill", seen.usedSkill);
                 herofight::countServerLines("dmg", seen.damageLines);
                 return true;
             }},
            loaderSettles(),
            {"the town's screenshot",
             [&](int call) {
                 if (call == 0) {
                     seen.hudShown = shown("Hud");
                     seen.miniMapShown = gMiniMap && gMiniMap->valid() && gMiniMap->isOn();
                     if (auto* bar = dynamic_cast<UIStatBar*>(gUISystem->findWidget("Hud::HealthBar")))
                         seen.healthBarMax = bar->maxValue();
                     const Player* hero = serverHero();
                     seen.heroMaxHealth = hero ? hero->maxHealth() : -1;
                 }
                 if (!shot.take(call)) return false;
                 seen.town = lookAt(shot.path());
                 if (const char* out = std::getenv("THORNVALE_SCREENSHOT_OUT"))
                     std::filesystem::copy_file(shot.path(), out, std::filesystem::copy_options::overwrite_existing);
                 return true;
             }},
            {"a click on the ground walks the hero",
             [&](int call) {
                 Player* hero = serverHero();
                 if (!hero) return false;
                 // A point of bare ground beside the hero: a click on a chest,
                 // a door or a townsman drawn over the point acts on that thing
                 // instead. A townsman may still stroll onto the point before
                 // the click lands: after a while the hero is sent to another.
                 if (call % 150 == 0) {
                     static const int32_t aside[8][2] = {{90, -60}, {-90, -60}, {90, 40}, {-90, 40},
                                                         {60, -90}, {-60, -90}, {120, 0}, {-120, 0}};
                     const EntityClient* self = gClientSystem->getPlayerEntity();
                     const ScreenRect r = gClientSystem->getEntityScreenRect(*self);
                     int32_t x = 0, y = 0;
                     for (int32_t i = 0; i < 8; ++i) {
                         const int32_t* offset = aside[(call / 150 + i) % 8];
                         x = int32_t((r.left + r.right) / 2.0f) + offset[0];
                         y = int32_t((r.top + r.bottom) / 2.0f) + offset[1];
                         if (!gClientSystem->pickEntity(x, y, self, false)) break;
                     }
                     target = gClientSystem->screenToWorld(float(x), float(y), false);
                     const Vec2 d = hero->position().offsetTo(target);
                     seen.walkStartGap = std::sqrt(d.x * d.x + d.y * d.y);
                     clickAt(float(x), float(y));
                     return false;
                 }
                 const Vec2 d = hero->position().offsetTo(target);
                 seen.walkGap = std::sqrt(d.x * d.x + d.y * d.y);
                 return seen.walkGap < 0.5f * seen.walkStartGap && call % 150 > 20;
             }},
            shotStep("the walk's screenshot", shot, seen.walked),
            heroInTown(way),
            armedFromTheBag(),
            toTheTownGate(way),
            beyondTheTownGate("clicks beyond the gate walk the hero onto the heath", way),
            shotStep("the road's screenshot", shot, seen.beyond),
            {"the nearest monster",
             [&](int) {
                 Player* hero = serverHero();
                 if (!hero) return false;
                 Actor* first = nearestMonsterToFight(*hero);
                 if (!first) return false;
                 monster = first->entityNumber();
                 fight.monster = monster;
                 fight.fought.push_back(monster);
                 seen.monsterHealthBefore = first->health();
                 seen.levelBefore = hero->stats().get(CharacterStat::Level);
                 seen.xpBefore = hero->stats().get(CharacterStat::Xp);
                 return true;
             }},
            killByClicks("clicks on the monster strike it until it dies", fight, 1, first),
            {"the monster fell",
             [&](int) {
                 Player* hero = serverHero();
                 if (!hero) return false;
                 const Entity* body = gGame->getEntity(monster);
                 seen.monsterDied = !body || body->isDead();
                 seen.monsterHealthLeast = body ? body->health() : 0;
                 seen.levelAfter = hero->stats().get(CharacterStat::Level);
                 seen.xpAfter = hero->stats().get(CharacterStat::Xp);
                 return true;
             }},
            shotStep("the fight's screenshot", shot, seen.fought),

            // ---- Back in town: a vendor's trade, a repair, the stash ----
            {"back in town",
             [&](int call) {
                 Player* hero = serverHero();
                 if (!hero) return false;
                 if (call == 0) hero->warpTo(townStart);
                 return heroPlaced() && hero->position().level == townStart.level;
             }},
            {"beside a vendor who repairs, a dagger to sell and the sword worn",
             [&](int) {
                 Player* hero = serverHero();
                 Vendor* smith = hero ? repairingVendor(*hero) : nullptr;
                 if (!smith) return false;
                 vendor = smith->entityNumber();
                 daggerEntry = gDatabase->findEntry("Dagger1-Crude");
                 auto* dagger = new Item();
                 dagger->setEntry(daggerEntry);
                 dagger->finishSetup();
                 if (hero->inventory()->addItem(dagger, InventoryGroupIndex::Bag1, 0, 0) != 0) {
                     delete dagger;
                     return false;
                 }
                 const InventoryLocation at = hero->inventory()->findItem(dagger);
                 daggerSlot = "bag0::Slot" + std::to_string(at.slot);
                 hero->stats().set(CharacterStat::Money, 5000);
                 auto* sword = hero->inventory()->getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary);
                 if (sword) sword->durability = 1;
                 seen.wornDurability = sword ? sword->durability : -1;
                 WorldPosition near = smith->position();
                 near.x -= 2.0f * gGameData->gridWidth;
                 hero->warpTo(near);
                 return true;
             }},
            waresOpenedByClicks("a click on the vendor opens the wares", vendor),
            shotStep("the wares' screenshot", shot, seen.wares),
            // The bag may still stand open from the arming.
            packAndFirstBagOpened("the Pack and its first bag"),
            {"the dagger picked up",
             [&](int call) {
                 if (!shown("bag0") || !slotHolds(daggerSlot)) return false;
                 if (call == 0) {
                     Player* hero = serverHero();
                     seen.moneyBeforeSale = money(*hero);
                     seen.daggersBeforeSale = carried(*hero, daggerEntry);
                     clickWidget(daggerSlot);
                     return false;
                 }
                 if (gUISystem->draggedWidget()) return true;
                 if (call % 60 == 0) clickWidget(daggerSlot);
                 return false;
             }},
            {"the dagger dropped on the wares", [&](int) { return clickWidget("Buy-sell::Ware0"); }},
            {"the vendor takes the dagger and pays",
             [&](int) {
                 Player* hero = serverHero();
                 if (!hero) return false;
                 seen.moneyAfterSale = money(*hero);
                 seen.daggersAfterSale = carried(*hero, daggerEntry);
                 return seen.daggersAfterSale < seen.daggersBeforeSale;
             }},
            shotStep("the sale's screenshot", shot, seen.sold),
            {"a right click buys a ware",
             [&](int call) {
                 Player* hero = serverHero();
                 auto* smith = dynamic_cast<Vendor*>(gGame->getEntity(vendor));
                 if (!hero || !smith) return false;
                 if (call == 0) {
                     for (int32_t i = 0; i < 22 && waresSlot < 0; ++i) {
                         const ItemBase* ware = smith->stockItem(i);
                         if (ware && ware->getValue(false) <= money(*hero) &&
                             slotHolds("Buy-sell::Ware" + std::to_string(i)))
                             waresSlot = i;
                     }
                     if (waresSlot < 0) return false;
                     wareEntry = smith->stockItem(waresSlot)->getEntry();
                     seen.moneyBeforeBuy = money(*hero);
                     seen.waresBeforeBuy = carried(*hero, wareEntry);
                     clickWidget("Buy-sell::Ware" + std::to_string(waresSlot), 3);
                     return false;
                 }
                 seen.moneyAfterBuy = money(*hero);
                 seen.waresAfterBuy = carried(*hero, wareEntry);
                 return seen.waresAfterBuy > seen.waresBeforeBuy;
             }},
            shotStep("the purchase's screenshot", shot, seen.bought),
            {"the repair armed", [&](int) { return clickWidget("Buy-sell::Repair"); }},
            {"a click on the worn sword repairs it",
             [&](int call) {
                 Player* hero = serverHero();
                 if (!hero) return false;
                 ItemBase* sword =
                     hero->inventory()->getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary);
                 if (!sword) return false;
                 if (call == 0) {
                     if (!gGameClient->repairItemMode) return false;
                     seen.moneyBeforeRepair = money(*hero);
                     clickWidget("Inventory::EquipHandPrimary");
                     return false;
                 }
                 seen.moneyAfterRepair = money(*hero);
                 seen.repairedDurability = sword->durability;
                 seen.repairCostAfter = sword->getRepairCost();
                 return seen.repairCostAfter == 0 && sword->durability > seen.wornDurability;
             }},
            shotStep("the repair's screenshot", shot, seen.repaired),
            clickUntil("the trade closed", "Buy-sell::Close", [] { return !shown("Buy-sell"); }),
            clickUntil("the inventory closed", "Hud::InventoryButton", [] { return !shown("Inventory"); }),
            {"beside the stash",
             [&](int call) {
                 Player* hero = serverHero();
                 if (!hero || shown("Inventory")) return false;
                 if (call == 0) {
                     Stash* box = playerStash(*hero);
                     if (!box) return false;
                     stash = box->entityNumber();
                     WorldPosition near = box->position();
                     near.x += 2.0f * gGameData->gridWidth;
                     hero->warpTo(near);
                     return false;
                 }
                 return heroPlaced();
             }},
            {"a click on the stash opens it",
             [&](int call) {
                 if (shown("Stash")) return true;
                 if (call % 60 == 0) clickEntity(stash);
                 return false;
             }},
            packAndFirstBagOpened("the Pack and its first bag again"),
            {"the bought ware picked up",
             [&](int call) {
                 Player* hero = serverHero();
                 if (!hero || !shown("bag0")) return false;
                 if (call == 0) {
                     const InventorySlotGroup* bag =
                         hero->inventory()->InventoryBase::getGroup(InventoryGroupIndex::Bag1);
                     for (int32_t slot = 0; bag && slot < bag->slotCount && stashedSlot.empty(); ++slot)
                         if (bag->itemAt(slot) && bag->itemAt(slot)->getEntry() == wareEntry)
                             stashedSlot = "bag0::Slot" + std::to_string(slot);
                     if (stashedSlot.empty()) return false;
                     seen.carriedBeforeStash = carried(*hero, wareEntry);
                     clickWidget(stashedSlot);
                     return false;
                 }
                 if (gUISystem->draggedWidget()) return true;
                 if (call % 60 == 0) clickWidget(stashedSlot);
                 return false;
             }},
            {"the ware dropped in the stash", [&](int) { return clickWidget("Stash::Slot0"); }},
            {"the stash holds the ware",
             [&](int) {
                 Player* hero = serverHero();
                 if (!hero) return false;
                 const ItemBase* kept = hero->inventory()->InventoryBase::getItem(InventoryGroupIndex::Stash, 0);
                 seen.inStash = kept && kept->getEntry() == wareEntry;
                 seen.carriedAfterStash = carried(*hero, wareEntry);
                 return seen.inStash && seen.carriedAfterStash < seen.carriedBeforeStash;
             }},
            shotStep("the stash's screenshot", shot, seen.stored),
            {"the window closed as a player closes it", [&](int) { return sendDeleteWindow(window()); }},
            {"the program ends", [&](int) { return false; }},
        });
    DriverOptions options;
    options.baseFolder = base;
    options.dataHome = home.path;
    options.window = true;
    options.skipIntro = false;
    options.frames = 100000000;
    options.afterFrame = [&](int) {
        if (shot.userFolder.empty()) shot.userFolder = home.path + "/Thornvale/User";
        if (first.at + 1 == first.steps.size()) return;  // the close ends the loop
        first.frame();
    };
    // The same world and the same draws on every run.
    gSystems.options.randomSeed = 3;
    const DriverResult firstRun = runDriver(options);
    if (pressing) xdotool("mouseup 1");
    gPending.clear();
    // The next start writes its own log.
    const std::string firstLog = readWholeFile(home.path + "/Thornvale/User/log.txt");
    EXPECT_EQ(firstLog.find("^c001"), std::string::npos) << "no error\n" << firstLog;
    EXPECT_EQ(firstRun.exitCode, 0);
    ASSERT_TRUE(first.failed.empty()) << "stuck at: " << first.failed << "\n" << firstLog;
    EXPECT_FALSE(seen.heroName.empty());

    // ---- The second start: Continue brings the same hero back ----
    Session second;
    second.steps = {
        {"the main menu", [&](int) { return shown("Main"); }},
        {"Continue offered",
         [&](int) {
             UIWidget* resume = gUISystem->findWidget("Main::Continue");
             seen.continueOffered = resume && resume->isVisible(true);
             return true;
         }},
        {"New leads to the user's heroes", [&](int) { return clickWidget("Main::NewForUser"); }},
        {"the saved hero among them",
         [&](int) {
             if (!shown("Characters")) return false;
             // The rows are the character files that read back whole.
             for (const frontend::SavedCharacter& saved : frontend::listSavedCharacters())
                 if (saved.name == seen.heroName) seen.heroListed = true;
             return true;
         }},
    };
    options.skipIntro = true;
    options.afterFrame = [&](int) { second.frame(); };
    const DriverResult secondRun = runDriver(options);
    gSystems.options.randomSeed = 0;
    EXPECT_EQ(secondRun.exitCode, 0);
    EXPECT_TRUE(second.failed.empty()) << "stuck at: " << second.failed << "\n"
                                       << readWholeFile(home.path + "/Thornvale/User/log.txt");

    // Step one: the town drawn under the Hud, its health bar the hero's.
    EXPECT_TRUE(seen.hudShown);
    EXPECT_TRUE(seen.miniMapShown);
    EXPECT_GT(seen.heroMaxHealth, 0);
    EXPECT_EQ(seen.healthBarMax, seen.heroMaxHealth);
    EXPECT_TRUE(seen.town.read);
    EXPECT_GT(seen.town.variance, 1.0) << "the town is drawn, not one colour";
    EXPECT_GT(seen.walked.variance, 1.0);
    EXPECT_GT(seen.beyond.variance, 1.0);
    // Step two: the walk, the strikes, the death.
    EXPECT_LT(seen.walkGap, 0.5f * seen.walkStartGap);
    EXPECT_GT(seen.usedSkill, 0);
    EXPECT_GT(seen.damageLines, 0);
    EXPECT_GT(seen.monsterHealthBefore, 0);
    EXPECT_TRUE(seen.monsterDied);
    EXPECT_GT(seen.fought.variance, 1.0);
    // The kill is worth experience: more of it, or a level more.
    EXPECT_EQ(seen.levelBefore, 1);
    EXPECT_TRUE(seen.levelAfter > seen.levelBefore || seen.xpAfter > seen.xpBefore)
        << "level " << seen.levelBefore << " -> " << seen.levelAfter << ", xp " << seen.xpBefore << " -> "
        << seen.xpAfter;
    // Step four: the vendor's trade, the repair and the stash, each as the
    // server holds it, each on a drawn screen.
    EXPECT_GT(seen.wares.variance, 1.0);
    EXPECT_LT(seen.daggersAfterSale, seen.daggersBeforeSale);
    EXPECT_GT(seen.moneyAfterSale, seen.moneyBeforeSale);
    EXPECT_GT(seen.sold.variance, 1.0);
    EXPECT_GT(seen.waresAfterBuy, seen.waresBeforeBuy);
    EXPECT_LT(seen.moneyAfterBuy, seen.moneyBeforeBuy);
    EXPECT_GT(seen.bought.variance, 1.0);
    EXPECT_GT(seen.repairedDurability, seen.wornDurability);
    EXPECT_EQ(seen.repairCostAfter, 0);
    EXPECT_LT(seen.moneyAfterRepair, seen.moneyBeforeRepair);
    EXPECT_GT(seen.repaired.variance, 1.0);
    EXPECT_TRUE(seen.inStash);
    EXPECT_LT(seen.carriedAfterStash, seen.carriedBeforeStash);
    EXPECT_GT(seen.stored.variance, 1.0);
    // Step five: the close saved the hero; Continue brought it back whole.
    bool characterFile = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path))
        if (entry.path().extension() == ".chr" && entry.path().stem() == seen.heroName) characterFile = true;
    EXPECT_TRUE(characterFile) << seen.heroName << ".chr";
    EXPECT_TRUE(seen.continueOffered);
    EXPECT_TRUE(seen.heroListed) << seen.heroName;
    const std::string log = readWholeFile(home.path + "/Thornvale/User/log.txt");
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error\n" << log;
}
