// A newcomer's whole road on the sample content in the real window, on an X
// server of the test's own, from a fresh user folder and by xdotool alone:
// a new user, hero and world from the main menu; in town the hero's first
// weapon dragged from its bag onto its hand; clicks on the ground walk it to
// the town's gate and over the edge into the next level, where clicks on the
// nearest monsters strike at least three dead (a potion of its first bag
// drunk by a right click when the hero is near its end) and clicks on what
// they drop pick it up; the walk back through the gate, monsters that come
// at the hero on the way fought; a vendor reached by clicks, one thing sold
// onto his wares and bought back from its buy-back place; Escape, Save and
// exit, and Continue brings the hero back with its experience, its level
// and every thing it held. The world is whatever the new game draws; the
// hero is never helped. Each step waits for what it needs, never for a
// fixed time.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/DungeonSteps.h"
#include "app/HeroTargets.h"
#include "app/RoadSession.h"
#include "app/TownWay.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "graphics/movie/MoviePlayer.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "shared/InventoryBase.h"
#include "ui/widgets/UIWidgetHost.h"

namespace {
using namespace road;

// What the hero holds: each entry's pieces in its hands and bags, and its
// money.
struct Holdings {
    std::map<std::string, int32_t> pieces;
    int32_t money = -1;
    bool operator==(const Holdings&) const = default;
};

Holdings holdings(Player& hero) {
    Holdings h;
    for (int32_t group = InventoryGroupIndex::Main; group <= InventoryGroupIndex::Bag4; ++group) {
        const InventorySlotGroup* g = hero.inventory()->InventoryBase::getGroup(group);
        for (int32_t slot = 0; g && slot < g->slotCount; ++slot)
            if (const ItemBase* item = g->itemAt(slot); item && item->getEntry())
                h.pieces[item->getEntry()->name] += std::max(item->stackCount, 1);
    }
    h.money = money(hero);
    return h;
}

std::string describe(const Holdings& h) {
    std::string text = "money " + std::to_string(h.money) + ":";
    for (const auto& [name, count] : h.pieces) text += " " + name + "x" + std::to_string(count);
    return text;
}

struct Seen {
    std::string heroName, heroBack;
    bool continueAtStart = true, continueAfterExit = false, characterSaved = false;
    std::string weapon;
    bool draggedOffTheBag = false, weaponInHand = false;
    int32_t xpBefore = -1, levelBefore = -1, xpAfterFights = -1, levelAfterFights = -1;
    int32_t kills = 0, dropsPicked = 0;
    std::vector<std::string> picked;  // the entries other than money picked up
    bool backInTown = false;
    const DatabaseEntry* sold = nullptr;
    int32_t price = -1, moneyBeforeSale = -1, moneySold = -1, moneyBack = -1;
    int32_t carriedBefore = -1, carriedSold = -1, carriedBack = -1;
    Holdings pickedUp, saved, continued;
    int32_t xpSaved = -1, levelSaved = -1, xpContinued = -1, levelContinued = -1;
};

std::string placeText(const WorldPosition& p) {
    return "level " + std::to_string(p.level) + " (" + std::to_string(int(p.x)) + ", " + std::to_string(int(p.y)) + ")";
}

// Where the session stood when a step gave up: the hero on both sides, the
// fight, the menus shown and the fight's monster.
std::string stateText(const Fight& fight) {
    std::string text;
    if (Player* hero = joinedHero())
        text += "hero (" + hero->name() + ", level " + std::to_string(hero->stats().get(CharacterStat::Level)) +
                ") on the server at " + placeText(hero->position()) + ", health " + std::to_string(hero->health()) +
                "/" + std::to_string(hero->maxHealth()) + ", potions in the first bag " +
                std::to_string(potionSlotInFirstBag(*hero) >= 0);
    if (gClientSystem && gClientSystem->hero)
        text += "; on the client at " + placeText(gClientSystem->hero->position());
    text += "; kills " + std::to_string(fight.kills) + ", pressing " + std::to_string(fight.pressing) + ", resting " +
            std::to_string(fight.resting) + ", stuck " + std::to_string(fight.walk.stuck) + ", search " +
            std::to_string(fight.search);
    text += "; menus shown:";
    for (const char* menu : {"Hud", "Inventory", "bag0", "Buy-sell", "VendorMenu", "GameMenu", "Main"})
        if (shown(menu)) text += std::string(" ") + menu;
    if (gUISystem && gUISystem->draggedWidget()) text += ", an item held";
    // What a click on the first bag's place would reach.
    if (UIWidget* bag = gUISystem ? gUISystem->findWidget("Inventory::Bag0") : nullptr; bag && bag->isVisible(true)) {
        const Vec2 p = bag->getScreenPosition(false), s = bag->getScreenSize();
        const UIWidget* top = topWidgetAt(p.x + s.x / 2.0f, p.y + s.y / 2.0f);
        text += "; over the first bag's place " +
                (top ? (top->menu ? top->menu->menuName() : std::string("no menu")) + "::" + top->internalName
                     : std::string("nothing"));
    }
    text += "; every menu shown:";
    for (const UIMenu* menu : gUISystem ? gUISystem->menus : std::vector<UIMenu*>{})
        if (menu->isShown()) text += " " + menu->name;
    if (const auto* actor =
            fight.monster >= 0 && gGame ? dynamic_cast<Actor*>(gGame->getEntity(fight.monster)) : nullptr) {
        float x = 0.0f, y = 0.0f;
        const bool onScreen = entityPoint(fight.monster, x, y);
        text += "; fighting " + actor->name() + " at " + placeText(actor->position()) + ", health " +
                std::to_string(actor->health()) + "/" + std::to_string(actor->maxHealth()) + ", awake " +
                std::to_string(actor->isAiActive()) + ", on the screen " +
                (onScreen ? "at " + std::to_string(int(x)) + " " + std::to_string(int(y)) : std::string("no"));
    }
    return text;
}

}  // namespace

TEST(NewcomerRoadWindow, FreshUserPlaysTheSampleByInputSavesAndContinues) {
    if (!programOnPath("Xvfb") || !programOnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    TempFolder home("thornvale-newcomer-");
    // The sample pack as shipped, in a folder of the test's own.
    const std::string base = home.path + "/base";
    {
        std::error_code error;
        std::filesystem::copy(kContent, base, std::filesystem::copy_options::recursive, error);
        ASSERT_FALSE(error) << error.message();
    }
    const std::string userFolder = home.path + "/Thornvale/User";
    Seen seen;
    TownWay way;
    Fight fight;
    fight.drinks = true;
    Drops drops;
    int32_t vendor = -1;
    std::string status;  // what the step waiting now last saw
    std::string state;   // where the session stood when a step gave up
    std::string soldFrom, soldAt;

    Session session;
    const auto guarded = [&](Step inner) { return fightingBack(std::move(inner), fight, session); };
    session.steps = {
        {"the splashes give way to the main menu",
         [&](int call) {
             if (gMoviePlayer && gMoviePlayer->idle() && shown("Main")) {
                 UIWidget* resume = gUISystem->findWidget("Main::Continue");
                 seen.continueAtStart = resume && resume->isVisible(true);
                 return true;
             }
             if (call % 10 == 0) xdotool("key shift");
             return false;
         }},
    };
    appendSteps(session.steps, newUserHeroAndWorld("Newcomer"));
    appendSteps(
        session.steps,
        {
            heroInTown(way),
            {"the hero's name",
             [&](int) {
                 seen.heroName = gClientSystem->hero->name();
                 return shown("Hud");
             }},
            loaderSettles(),

            // ---- The first weapon dragged from the bag onto the hand ----
            packAndFirstBagOpened("the Pack and its first bag"),
            {"the weapon carried off its bag place with the button held",
             [&](int call) {
                 Player* hero = serverHero();
                 if (!hero) return false;
                 if (call == 0) {
                     const int32_t slot = weaponSlotInFirstBag(*hero);
                     const std::string from = slot >= 0 ? widgetMiddle("bag0::Slot" + std::to_string(slot)) : "";
                     if (from.empty()) {
                         status = "no weapon shown in the first bag";
                         return false;
                     }
                     seen.weapon =
                         hero->inventory()->InventoryBase::getItem(InventoryGroupIndex::Bag1, slot)->getEntry()->name;
                     gPending.push_back("mousemove --window " + from);
                     gPending.push_back("mousedown 1");
                     return false;
                 }
                 seen.draggedOffTheBag = gUISystem->draggedWidget() != nullptr;
                 return seen.draggedOffTheBag;
             }},
            {"released on the hand",
             [&](int call) {
                 Player* hero = serverHero();
                 if (!hero) return false;
                 if (call == 0) {
                     const std::string to = widgetMiddle("Inventory::EquipHandPrimary");
                     if (to.empty()) return false;
                     gPending.push_back("mousemove --window " + to);
                     gPending.push_back("mouseup 1");
                     return false;
                 }
                 const ItemBase* held = hero->getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary);
                 seen.weaponInHand = held && held->getEntry() && held->getEntry()->name == seen.weapon;
                 return seen.weaponInHand && !gUISystem->draggedWidget() && slotHolds("Inventory::EquipHandPrimary");
             }},
            escapeUntil("Escape puts the Pack away", [] { return !shown("bag0") && !shown("Inventory"); }),

            // ---- Through the gate; the fights and their drops ----
            toTheTownGate(way),
            beyondTheTownGate("clicks beyond the gate walk the hero into the next level", way),
            {"the level's ground as the fights begin",
             [&](int) {
                 Player* hero = serverHero();
                 if (!hero) return false;
                 noteTheGround(drops);
                 seen.xpBefore = hero->stats().get(CharacterStat::Xp);
                 seen.levelBefore = hero->stats().get(CharacterStat::Level);
                 return true;
             }},
            killByClicks("clicks strike the nearest monsters until three fall", fight, 3, session),
            aDropLies("something the fallen dropped lies on the ground", drops, fight, session),
            guarded(dropsPickedUpByClicks("clicks pick up what the fallen dropped", drops, session)),
            {"the fights were worth experience",
             [&](int) {
                 Player* hero = serverHero();
                 if (!hero) return false;
                 seen.kills = fight.kills;
                 seen.dropsPicked = drops.pickedUp;
                 seen.picked = drops.picked;
                 seen.pickedUp = holdings(*hero);
                 seen.xpAfterFights = hero->stats().get(CharacterStat::Xp);
                 seen.levelAfterFights = hero->stats().get(CharacterStat::Level);
                 return true;
             }},

            // ---- Back through the gate to a vendor ----
            // The monsters about wake as the hero walks by: it sets out with at
            // least half its health, a potion of its first bag drunk by a right
            // click when it has one (health comes back too slowly to wait for).
            guarded(Step{"the hero drinks to half its health or more",
                         [&](int call) {
                             Player* hero = serverHero();
                             if (!hero) return false;
                             if (hero->health() * 2 >= hero->maxHealth() || potionSlotInFirstBag(*hero) < 0)
                                 return true;
                             drinkByClicks(call);
                             return false;
                         }}),
            escapeUntil("Escape puts the Pack away again", [] { return !shown("bag0") && !shown("Inventory"); }),
            guarded(backToTheTownGate("clicks walk the hero back to the gate", way)),
            guarded(intoTownAgain("clicks beyond it walk the hero into town", way)),
            {"back in town",
             [&](int) {
                 seen.backInTown = way.serverLevel == way.town && way.clientLevel == way.town;
                 return true;
             }},
            guarded(toTheVendor("clicks on the ground walk the hero to a vendor", vendor)),
            guarded(waresOpenedByClicks("a click on the vendor opens the wares", vendor)),
            packAndFirstBagOpened("the Pack and its first bag beside the wares"),
            {"a thing of the bag picked up",
             [&](int call) {
                 Player* hero = serverHero();
                 if (!hero) return false;
                 if (!seen.sold) {
                     const InventorySlotGroup* bag =
                         hero->inventory()->InventoryBase::getGroup(InventoryGroupIndex::Bag1);
                     for (int32_t slot = 0; bag && slot < bag->slotCount && !seen.sold; ++slot)
                         if (const ItemBase* item = bag->itemAt(slot); item && item->getSellPrice() > 0) {
                             soldFrom = "bag0::Slot" + std::to_string(slot);
                             seen.sold = item->getEntry();
                             seen.price = item->getSellPrice();
                         }
                     if (!seen.sold || !slotHolds(soldFrom)) {
                         status = "nothing to sell in the first bag";
                         seen.sold = nullptr;
                         return false;
                     }
                     seen.moneyBeforeSale = money(*hero);
                     seen.carriedBefore = carried(*hero, seen.sold);
                 }
                 if (gUISystem->draggedWidget()) return true;
                 if (call % 60 == 0) clickUncovered(soldFrom);
                 return false;
             }},
            {"dropped on the wares", [&](int) { return clickUncovered("Buy-sell::Ware0"); }},
            {"sold: paid, and offered to buy back",
             [&](int) {
                 Player* hero = serverHero();
                 if (!hero) return false;
                 seen.moneySold = money(*hero);
                 seen.carriedSold = carried(*hero, seen.sold);
                 soldAt = buyBackPlaceOf(seen.sold);
                 return seen.carriedSold < seen.carriedBefore && !soldAt.empty();
             }},
            {"a right click on its place buys it back",
             [&](int call) {
                 Player* hero = serverHero();
                 if (!hero) return false;
                 seen.moneyBack = money(*hero);
                 seen.carriedBack = carried(*hero, seen.sold);
                 if (seen.carriedBack == seen.carriedBefore) return true;
                 if (call % 60 == 0) clickUncovered(soldAt, 3);
                 return false;
             }},

            // ---- Escape, Save and exit, Continue ----
            escapeUntil("Escape closes the panels, then brings the game's menu",
                        [&] {
                            Player* hero = serverHero();
                            if (!shown("GameMenu") || !hero) return false;
                            seen.saved = holdings(*hero);
                            seen.xpSaved = hero->stats().get(CharacterStat::Xp);
                            seen.levelSaved = hero->stats().get(CharacterStat::Level);
                            return true;
                        }),
            clickUntil("Save and exit", "GameMenu::SaveAndExit",
                       [&] {
                           if (!shown("Main")) return false;
                           UIWidget* resume = gUISystem->findWidget("Main::Continue");
                           seen.continueAfterExit = resume && resume->isVisible(true);
                           seen.characterSaved =
                               std::filesystem::exists(userFolder + "/chars/" + seen.heroName + ".chr");
                           return true;
                       }),
            clickUntil("Continue", "Main::Continue",
                       [&] {
                           Player* hero = serverHero();
                           if (!heroPlaced() || !shown("Hud") || !hero) return false;
                           seen.heroBack = gClientSystem->hero->name();
                           seen.continued = holdings(*hero);
                           seen.xpContinued = hero->stats().get(CharacterStat::Xp);
                           seen.levelContinued = hero->stats().get(CharacterStat::Level);
                           return true;
                       }),
            escapeUntil("Escape brings the menu again", [] { return shown("GameMenu"); }),
            {"Quit",
             [&](int call) {
                 if (call % 60 == 0) clickUncovered("GameMenu::Quit");
                 return false;
             }},
        });
    DriverOptions options;
    options.baseFolder = base;
    options.dataHome = home.path;
    options.window = true;
    options.skipIntro = false;
    options.frames = 100000000;
    options.afterFrame = [&](int) {
        followTheFought(drops, fight);
        session.frame();
        if (!session.failed.empty() && state.empty()) state = stateText(fight);
    };
    const DriverResult run = runDriver(options);
    if (fight.pressing) xdotool("mouseup 1");
    gPending.clear();
    const std::string log = readWholeFile(userFolder + "/log.txt");
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(session.failed.empty()) << "stuck at: " << session.failed << " (" << status << ")\n"
                                        << state << "\n"
                                        << fight.state << "\n"
                                        << log;
    EXPECT_EQ(session.at, session.steps.size() - 1) << "Quit ended the program";
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error\n" << log;

    EXPECT_FALSE(seen.continueAtStart) << "a fresh user has nothing to continue";
    EXPECT_TRUE(seen.draggedOffTheBag);
    EXPECT_TRUE(seen.weaponInHand) << seen.weapon;
    EXPECT_GE(seen.kills, 3);
    EXPECT_GT(seen.dropsPicked, 0);
    EXPECT_TRUE(seen.levelAfterFights > seen.levelBefore || seen.xpAfterFights > seen.xpBefore)
        << "level " << seen.levelBefore << " -> " << seen.levelAfterFights << ", xp " << seen.xpBefore << " -> "
        << seen.xpAfterFights;
    EXPECT_TRUE(seen.backInTown);
    EXPECT_GT(seen.price, 0);
    EXPECT_EQ(seen.carriedSold, seen.carriedBefore - 1);
    EXPECT_EQ(seen.moneySold, seen.moneyBeforeSale + seen.price);
    EXPECT_EQ(seen.carriedBack, seen.carriedBefore);
    EXPECT_EQ(seen.moneyBack, seen.moneyBeforeSale);
    // What was saved comes back whole.
    EXPECT_TRUE(seen.continueAfterExit);
    EXPECT_TRUE(seen.characterSaved) << seen.heroName << ".chr";
    EXPECT_FALSE(seen.heroName.empty());
    EXPECT_EQ(seen.heroBack, seen.heroName);
    EXPECT_EQ(seen.xpContinued, seen.xpSaved);
    EXPECT_EQ(seen.levelContinued, seen.levelSaved);
    EXPECT_GE(seen.xpSaved, seen.xpAfterFights);
    EXPECT_EQ(seen.continued, seen.saved) << describe(seen.saved) << "\n" << describe(seen.continued);
    EXPECT_EQ(seen.continued.pieces[seen.weapon], seen.saved.pieces[seen.weapon]);
    // Each drop picked up went into the hero's things.
    for (const std::string& name : seen.picked) EXPECT_GT(seen.pickedUp.pieces[name], 0) << name;
}
