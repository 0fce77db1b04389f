// Trading in the sample town in the real window under Xvfb, by xdotool
// alone after one setup step: the server puts the new hero beside Odo the
// Provisioner, a trader who also gives quests (set up through the server:
// the walk there is not what this session shows). A click on Odo opens his
// menu and its Trade his wares; then, for a piece from the hero's first bag
// and for the weapon in the hero's hand in turn, the item dragged onto the
// wares is sold, stands in the newest buy-back place, and a right click on
// that place buys it back for what it fetched. Each step waits for what it
// needs, never for a fixed time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/RoadSession.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/Game.h"
#include "server/Vendor.h"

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
    const char* what;
    std::string from;  // the slot the item is dragged from
    const DatabaseEntry* entry = nullptr;
    int32_t price = -1;  // what the server says the item fetches
    int32_t moneyBefore = -1, moneySold = -1, moneyBack = -1;
    int32_t carriedBefore = -1, carriedSold = -1, carriedBack = -1;
    bool offeredBack = false;  // the newest buy-back place shows it
};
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
    Trade trades[] = {{"a piece from the first bag", ""}, {"the weapon in hand", "Inventory::EquipHandPrimary"}};

    // The steps of one trade: the sale by a drag onto the wares, the
    // buy-back by a right click on the newest buy-back place.
    const auto tradeSteps = [&](Trade& t) {
        return std::vector<Step>{
            {"the item picked up",
             [&t](int call) {
                 Player* hero = serverHero();
                 if (!hero || !shown("bag0")) return false;
                 if (call == 0) {
                     if (t.from.empty()) {
                         const InventorySlotGroup* bag =
                             hero->inventory()->InventoryBase::getGroup(InventoryGroupIndex::Bag1);
                         for (int32_t slot = 0; bag && slot < bag->slotCount && t.from.empty(); ++slot)
                             if (bag->itemAt(slot)) t.from = "bag0::Slot" + std::to_string(slot);
                     }
                     auto* slot = dynamic_cast<UIItemSlot*>(gUISystem->findWidget(t.from));
                     if (!slot || !slot->hasItem()) return false;
                     ItemBase* item = hero->inventory()->getItem(slot->group, slot->index);
                     if (!item) return false;
                     t.entry = item->getEntry();
                     t.price = item->getSellPrice();
                     t.moneyBefore = money(*hero);
                     t.carriedBefore = carried(*hero, t.entry);
                     clickWidget(t.from);
                     return false;
                 }
                 if (gUISystem->draggedWidget()) return true;
                 if (call % 60 == 0) clickWidget(t.from);
                 return false;
             }},
            {"dropped on the wares", [](int) { return clickWidget("Buy-sell::Ware0"); }},
            {"sold: paid, and offered back",
             [&t](int) {
                 Player* hero = serverHero();
                 if (!hero) return false;
                 t.moneySold = money(*hero);
                 t.carriedSold = carried(*hero, t.entry);
                 auto* back = dynamic_cast<UIItemSlot*>(gUISystem->findWidget("Buy-sell::Repurchase1"));
                 UIItemInfo shown;
                 t.offeredBack = back && back->isVisible(true) && back->getItem(shown) && shown.entry == t.entry;
                 return t.carriedSold < t.carriedBefore && t.offeredBack;
             }},
            {"a right click buys it back",
             [&t](int call) {
                 Player* hero = serverHero();
                 if (!hero) return false;
                 t.moneyBack = money(*hero);
                 t.carriedBack = carried(*hero, t.entry);
                 if (t.carriedBack == t.carriedBefore) return true;
                 if (call % 60 == 0) clickWidget("Buy-sell::Repurchase1", 3);
                 return false;
             }},
        };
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
    for (Trade& t : trades)
        for (Step& step : tradeSteps(t)) session.steps.push_back(step);

    const SessionRun run = runQuickStartSession(kContent, home.path, shot, session, pressing);
    EXPECT_EQ(run.result.exitCode, 0);
    ASSERT_TRUE(session.failed.empty()) << "stuck at: " << session.failed << "\n" << run.log;

    // Odo gives quests: the click opens his own menu, not the wares.
    EXPECT_EQ(opened.rfind("VendorMenu", 0), 0u) << opened;
    for (const Trade& t : trades) {
        EXPECT_GT(t.price, 0) << t.what;
        EXPECT_TRUE(t.offeredBack) << t.what;
        EXPECT_EQ(t.carriedSold, t.carriedBefore - 1) << t.what;
        EXPECT_EQ(t.moneySold, t.moneyBefore + t.price) << t.what;
        // Bought back at the price it fetched: money and bag as before.
        EXPECT_EQ(t.carriedBack, t.carriedBefore) << t.what;
        EXPECT_EQ(t.moneyBack, t.moneyBefore) << t.what;
    }
}
