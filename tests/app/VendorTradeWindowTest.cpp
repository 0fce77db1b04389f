// Trading in the sample town in the real window under Xvfb, by xdotool
// alone after one setup step: the server puts the new hero beside Odo the
// Provisioner, a trader who also gives quests (set up through the server:
// the walk there is not what this session shows). A click on Odo opens his
// trade (his own menu's Trade first, once he has a quest to give); two kinds
// of thing from the hero's first bag, dragged one after the other onto the
// wares, are sold, the newest standing in the last buy-back place and the
// one before in the first; a right click on each place buys it back for what
// it fetched. Each step waits for what it needs, never for a fixed time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/RoadSession.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/Game.h"
#include "server/Vendor.h"
#include "ui/widgets/UIClientAccess.h"

namespace {
using namespace road;

Vendor* townVendor(const char* monsterType) {
    for (const auto& slot : gGame->entityTable()) {
        auto* vendor = dynamic_cast<Vendor*>(slot.entity);
        if (vendor && !vendor->isDead() && vendor->monsterType() && vendor->monsterType()->entry &&
            vendor->monsterType()->entry->name == monsterType)
            return vendor;
    }
    return nullptr;
}

// One sale and its buy-back, as the server saw them.
struct Trade {
    const char* back = "";  // the buy-back place it stands in once both are sold
    std::string from;       // the bag's place it is dragged from
    const DatabaseEntry* entry = nullptr;
    int32_t price = -1;  // what the server says one piece fetches
    int32_t moneyBefore = -1, moneySold = -1, moneyBack = -1;
    int32_t carriedBefore = -1, carriedSold = -1, carriedBack = -1;
    bool offeredNewest = false;  // the newest place showed it once sold
    bool offeredAtBack = false;  // its own place showed it after both sales
};

bool placeShows(const std::string& place, const DatabaseEntry* entry) {
    auto* slot = dynamic_cast<UIItemSlot*>(gUISystem->findWidget(place));
    UIItemInfo offer;
    return slot && slot->isVisible(true) && slot->getItem(offer) && offer.entry == entry;
}
}  // namespace

TEST(VendorTradeWindow, OdoOpensHisMenuSellsAndBuysBack) {
    if (!programOnPath("Xvfb") || !programOnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    TempFolder home("thornvale-vendor-");
    Shot shot;
    bool pressing = false;
    int32_t odo = -1;
    std::string opened;  // the first menu the click on Odo opened
    std::string status;  // what the step waiting now last saw
    Trade trades[2];
    trades[0].back = "Buy-sell::Repurchase0";
    trades[1].back = "Buy-sell::Repurchase1";

    // A sale: a piece of a kind the other trade does not sell, dragged from
    // the first bag onto the wares.
    const auto saleSteps = [&](Trade& t, const Trade& other) {
        return std::vector<Step>{
            {"a thing of the bag picked up",
             [&t, &other, &status](int call) {
                 Player* hero = serverHero();
                 if (!hero || !shown("bag0")) return false;
                 if (!t.entry) {
                     const InventorySlotGroup* bag =
                         hero->inventory()->InventoryBase::getGroup(InventoryGroupIndex::Bag1);
                     for (int32_t slot = 0; bag && slot < bag->slotCount && !t.entry; ++slot) {
                         const ItemBase* item = bag->itemAt(slot);
                         if (!item || item->getEntry() == other.entry) continue;
                         t.from = "bag0::Slot" + std::to_string(slot);
                         t.entry = item->getEntry();
                         t.price = item->getSellPrice();
                     }
                     status = t.entry ? t.from : "no second kind in the first bag";
                     if (!t.entry || !slotHolds(t.from)) return false;
                     t.moneyBefore = money(*hero);
                     t.carriedBefore = carried(*hero, t.entry);
                     clickWidget(t.from);
                     return false;
                 }
                 if (gUISystem->draggedWidget()) return true;
                 status = t.from + " clicked, nothing picked up";
                 if (call % 60 == 0) clickWidget(t.from);
                 return false;
             }},
            {"dropped on the wares", [](int) { return clickWidget("Buy-sell::Ware0"); }},
            {"sold: paid, and offered in the newest place",
             [&t](int) {
                 Player* hero = serverHero();
                 if (!hero) return false;
                 t.moneySold = money(*hero);
                 t.carriedSold = carried(*hero, t.entry);
                 t.offeredNewest = placeShows("Buy-sell::Repurchase1", t.entry);
                 return t.carriedSold < t.carriedBefore && t.offeredNewest;
             }},
        };
    };
    // A buy-back: a right click on the place the thing stands in.
    const auto buyBackStep = [&](Trade& t) {
        return Step{"a right click buys it back", [&t](int call) {
                        Player* hero = serverHero();
                        if (!hero) return false;
                        if (call == 0) t.offeredAtBack = placeShows(t.back, t.entry);
                        t.moneyBack = money(*hero);
                        t.carriedBack = carried(*hero, t.entry);
                        if (t.carriedBack == t.carriedBefore) return true;
                        if (call % 60 == 0) clickWidget(t.back, 3);
                        return false;
                    }};
    };

    Session session;
    session.steps = {
        {"the hero in town", [&](int) { return heroPlaced(); }},
        {"beside Odo",
         [&](int call) {
             Player* hero = serverHero();
             if (!hero) return false;
             if (call == 0) {
                 Vendor* vendor = townVendor("MonsterTownsfolkProvisioner");
                 if (!vendor) return false;
                 odo = vendor->entityNumber();
                 WorldPosition near = vendor->position();
                 near.x -= 2.0f * gGameData->gridWidth;
                 hero->warpTo(near);
                 return false;
             }
             return heroPlaced();
         }},
        loaderSettles(),
        // Without a quest to give he trades as a plain vendor does, with one
        // his own menu comes first.
        {"a click on Odo opens his menu",
         [&](int call) {
             for (const char* menu : {"VendorMenu", "VendorMenuWithQuests", "Buy-sell"})
                 if (shown(menu)) {
                     opened = menu;
                     return true;
                 }
             if (call % 60 == 0) clickEntity(odo);
             return false;
         }},
        {"Trade shows the wares",
         [&](int call) {
             if (shown("Buy-sell")) return true;
             if (call % 60 == 0) clickWidget(opened + "::Trade");
             return false;
         }},
        {"the inventory", [&](int) { return clickWidget("Hud::InventoryButton"); }},
        {"its first bag",
         [&](int call) {
             if (shown("bag0")) return true;
             if (call % 60 == 0 && shown("Inventory")) clickWidget("Inventory::Bag0", 3);
             return false;
         }},
    };
    for (Step& step : saleSteps(trades[0], trades[1])) session.steps.push_back(step);
    for (Step& step : saleSteps(trades[1], trades[0])) session.steps.push_back(step);
    for (Trade& t : trades) session.steps.push_back(buyBackStep(t));

    const SessionRun run = runQuickStartSession(kContent, home.path, shot, session, pressing);
    EXPECT_EQ(run.result.exitCode, 0);
    ASSERT_TRUE(session.failed.empty()) << "stuck at: " << session.failed << " (opened " << opened << "; " << status
                                        << ")\n"
                                        << run.log;

    const Trade& older = trades[0];
    const Trade& newer = trades[1];
    for (const Trade& t : trades) {
        EXPECT_GT(t.price, 0) << t.back;
        EXPECT_TRUE(t.offeredNewest) << t.back;
        EXPECT_TRUE(t.offeredAtBack) << t.back;
        EXPECT_EQ(t.carriedSold, t.carriedBefore - 1) << t.back;
        EXPECT_EQ(t.moneySold, t.moneyBefore + t.price) << t.back;
        EXPECT_EQ(t.carriedBack, t.carriedBefore) << t.back;
    }
    // Each bought back at the price it fetched: the older while the newer's
    // money is still held, then the newer, and the purse is as it began.
    EXPECT_EQ(older.moneyBack, newer.moneySold - older.price);
    EXPECT_EQ(newer.moneyBack, older.moneyBefore);
}
