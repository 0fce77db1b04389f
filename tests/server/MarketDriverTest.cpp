// The real start-up on the sample content: a WarriorMale joins, opens the
// goods of each vendor of the town (the merchants stock their basic goods
// and random goods), then sells and buys at the provisioner; the log stays
// clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Vendor.h"
#include "server/objects/Item.h"
#include "support/TestSupport.h"

namespace {
namespace Group = InventoryGroupIndex;

TEST(MarketDriver, AWarriorOpensEveryVendorAndTradesAtTheProvisionerWithACleanLog) {
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    // The visits and trades happen in frame 0; the other 39 frames merely update the game, so that
    // later trouble still reaches the log. Forty updates of 0.05 make two units of game time.
    options.frames = 40;
    bool joined = false;
    int32_t vendors = 0, merchantsStocked = 0, merchants = 0;
    int32_t moneyBeforePurchase = 0, moneyAfterSale = 0, moneyAfterPurchase = 0;
    bool soldToBuyBack = false;
    std::string vendorNames;
    options.afterFrame = [&](int frame) {
        // A failed ASSERT inside the lambda leaves the lambda, not the test. The results are
        // therefore kept in variables outside it and checked again after runDriver returns.
        ASSERT_NE(gGame, nullptr);
        if (frame == 0) {
            startDriverWorld();
            ASSERT_TRUE(gGame->isStarted());
            Player* hero = joinDriverHero("WarriorMale", "Wren");
            joined = hero != nullptr;
            ASSERT_NE(hero, nullptr);
            // The town's five sellers, by their types.
            const std::vector<std::string> town = {"MonsterTownsfolkProvisioner", "MonsterTownsfolkWeaponsmith",
                                                   "MonsterTownsfolkArmorer", "MonsterTownsfolkGuardCaptain",
                                                   "MonsterTownsfolkGambler"};
            std::vector<Vendor*> found;
            // The cast gives null for an empty slot as well as for another kind of entity, so both
            // drop out.
            for (const EntitySlot& slot : gGame->entityTable())
                if (auto* vendor = dynamic_cast<Vendor*>(slot.entity);
                    vendor && vendor->monsterType() &&
                    std::find(town.begin(), town.end(), vendor->monsterType()->entry->name) != town.end())
                    found.push_back(vendor);
            vendors = int32_t(found.size());
            // The names serve the failure message, to show which vendor is missing.
            for (Vendor* vendor : found) vendorNames += vendor->monsterType()->entry->name + " ";
            Vendor* provisioner = nullptr;
            for (Vendor* vendor : found) {
                // Beside each vendor in turn, as a hero walks the town.
                WorldPosition near = vendor->position();
                // The spot 40 units to the side may be taken, so the hero warps to the nearest
                // open one. The warp comes before the action, which is meant to be used from
                // beside the vendor.
                near.x -= 40.0f;
                hero->warpTo(gGame->nearestOpenSpot(near, 12, hero, hero->collisionMask()));
                hero->setAction(PlayerActionCode::Loot, vendor->entityNumber());
                // The guard captain and the gambler are opened like the others but left out of the
                // stock count.
                if (vendor->guardVendor() || vendor->gambler()) continue;
                ++merchants;
                bool basics = true, random = false;
                // Slots 0 to 3 must all be filled, while one filled slot from 4 to 19 is enough
                // for the random goods.
                for (int32_t slot = 0; slot < 4; ++slot) basics = basics && vendor->stockItem(slot);
                for (int32_t slot = 4; slot < 20; ++slot) random = random || vendor->stockItem(slot);
                if (basics && random) ++merchantsStocked;
                // The provisioner is recognised by having potential items, not by name.
                if (!vendor->potentialItems().empty()) provisioner = vendor;
            }
            ASSERT_NE(provisioner, nullptr);
            // The loop has left the hero beside the last vendor visited, so he goes back and opens
            // the provisioner again before trading.
            WorldPosition near = provisioner->position();
            near.x -= 40.0f;
            hero->warpTo(gGame->nearestOpenSpot(near, 12, hero, hero->collisionMask()));
            hero->setAction(PlayerActionCode::Loot, provisioner->entityNumber());
            // A bag to carry the goods, when the hero starts without one.
            if (!hero->getItem(Group::Main, 0)) {
                auto* bag = new Item();
                bag->setEntry(gDatabase->findEntry("Bag1"));
                // The entry is set before the setup is finished, and the bag goes into the
                // inventory after both.
                bag->finishSetup();
                hero->inventory()->putItem(Group::Main, 0, bag);
            }
            // Buy a health potion, then sell it back.
            hero->stats().set(CharacterStat::Money, 5000);
            moneyBeforePurchase = hero->stats().get(CharacterStat::Money);
            hero->buyItem(Group::Loot, 0, 99, -1);
            moneyAfterPurchase = hero->stats().get(CharacterStat::Money);
            const InventoryLocation bought =
                hero->inventory()->findItemByEntry(gDatabase->findEntry("BasePotionHealth"));
            // A negative slot means that the potion was not found. The sale is then skipped, and
            // the checks on the money at the end fail.
            if (bought.slot >= 0) hero->sellItem(bought.group, bought.slot);
            // A sold item is expected in stock slot 23, outside the 20 slots counted as goods
            // above.
            soldToBuyBack = provisioner->stockItem(23) != nullptr;
            moneyAfterSale = hero->stats().get(CharacterStat::Money);
        }
        gGame->update(0.05f);
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(joined);
    // The guard captain's house is not always built; the three merchants are.
    EXPECT_GE(vendors, 4) << vendorNames;
    EXPECT_EQ(merchants, 3);
    EXPECT_EQ(merchantsStocked, merchants);
    EXPECT_TRUE(soldToBuyBack);
    // The two comparisons follow the money: less after buying than before, and more after selling
    // than after buying.
    EXPECT_LT(moneyAfterPurchase, moneyBeforePurchase);
    EXPECT_GT(moneyAfterSale, moneyAfterPurchase);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    // The words are searched for separately, and a hit prints up to the first 4000 characters of
    // the log.
    for (const char* trouble : {"Warning", "WARNING", "Error", "ERROR", "Couldn't"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log.substr(0, 4000);
}

}  // namespace
