// Trading on the hero fixture's market: the vendors' slot kinds, stocking,
// buy-back, prices, gambles, the hero's moves and sales, the vendor's record,
// and the points a level brings and the hero spends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/PlatformSystem.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "server/HeroWorld.h"
#include "server/Player.h"
#include "server/Vendor.h"
#include "server/objects/Item.h"

namespace {
namespace Group = InventoryGroupIndex;

// The stack count is applied last, after the entry is attached and finishSetup has run, so the
// item carries the count the caller asked for whatever the setup left in it.
ItemBase* makeItem(const char* entryName, int32_t count = 1) {
    auto* item = new Item();
    item->setEntry(gDatabase->findEntry(entryName));
    item->finishSetup();
    item->setStackCount(count);
    return item;
}

// Each test gets a fresh world with the hero in town, 1000 money in hand and a sack in the first
// main slot. That sack is what backs Bag1 and gives it four slots, so tests that need room, or
// need none, count on slots 0 to 3.
class MarketTest : public ::testing::Test {
protected:
    MarketTest() : hero_(world_.addHero(HeroTiles::at(4, 4, HeroTiles::kTown))) {
        hero_->inventory()->putItem(Group::Main, 0, makeItem("MarketSack"));
        hero_->stats().set(CharacterStat::Money, 1000);
    }

    // The default place is the tile beside the hero, within trading reach. The vendor returned has
    // had no customer yet: its level is -1 and its slots are empty until the hero opens it.
    Vendor* addVendor(const char* type, const WorldPosition& where = HeroTiles::at(5, 4, HeroTiles::kTown)) {
        auto* vendor = new Vendor();
        vendor->storePosition(where);
        vendor->setOrigin(where);
        vendor->setupFromMonsterEntry(gGameData->findMonsterType(type), 1, false);
        gGame->addEntity(vendor, 0, false);
        return vendor;
    }
    // The hero opens the vendor's goods.
    Vendor* talkTo(const char* type) {
        Vendor* vendor = addVendor(type);
        // The Loot action stocks the vendor within the call, with no world update in between, so
        // tests can read stockItem straight after talkTo.
        hero_->setAction(PlayerActionCode::Loot, vendor->entityNumber());
        return vendor;
    }
    // Swapping with an empty vector drains the connection's queue, so each call returns just the
    // texts sent since the previous one. Tests call it before an action to drop older messages.
    std::vector<std::string> takeTexts() {
        std::vector<std::string>& queued = world_.server().findConnection(hero_)->texts();
        std::vector<std::string> out;
        out.swap(queued);
        return out;
    }
    // Matches any part of a text. It drains the queue too, so a second question about the same
    // action would find nothing; to check two texts, take them once and search the result.
    bool wasTold(const std::string& text) {
        const std::vector<std::string> texts = takeTexts();
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.find(text) != std::string::npos; });
    }
    int32_t money() const { return hero_->stats().get(CharacterStat::Money); }
    ItemBase* bag(int32_t slot) const { return hero_->getItem(Group::Bag1, slot); }
    // Adds up pieces, not slots: a stack of 3 and a single of the same entry count as 4.
    int32_t countInBags(const char* entryName) const {
        int32_t count = 0;
        for (int32_t slot = 0; slot < 4; ++slot)
            if (ItemBase* item = bag(slot); item && item->entryName() == entryName) count += item->stackCount;
        return count;
    }

    // Must stay declared before hero_: members are initialised in declaration order, and the
    // constructor gets hero_ from world_.
    HeroWorld world_;
    Player* hero_;
};

TEST_F(MarketTest, EachKindOfVendorLaysOutItsSlots) {
    struct Case {
        const char* type;
        int32_t slot;
        int32_t kind;
    };
    // The rows sit at the edges of the ranges. For the basic vendor, slot 3 is the last fixed
    // good, 4 and 19 are the ends of the random goods, 20 is in the gap and 22 opens buy-back. The
    // gambler has random goods from slot 0, where the basic vendor keeps its fixed ones.
    const Case cases[] = {
        {"VendorBasic", 0, VendorSlotKind::HealthPotion},
        {"VendorBasic", 3, VendorSlotKind::Drink},
        {"VendorBasic", 4, VendorSlotKind::Random},
        {"VendorBasic", 19, VendorSlotKind::Random},
        {"VendorBasic", 20, VendorSlotKind::Nothing},
        {"VendorBasic", 22, VendorSlotKind::BuyBack},
        {"VendorMarketGambler", 0, VendorSlotKind::Random},
        {"VendorMarketGambler", 23, VendorSlotKind::BuyBack},
        {"VendorMarketGuard", 0, VendorSlotKind::MonsterItem},
        {"VendorMarketGuard", 19, VendorSlotKind::MonsterItem},
        {"VendorMarketGuard", 21, VendorSlotKind::Nothing},
    };
    for (const Case& c : cases) {
        // No customer opens these vendors, so the slot kinds have to be settled by the setup
        // alone, before any stock exists.
        Vendor* vendor = addVendor(c.type);
        EXPECT_EQ(vendor->slotKind(c.slot), c.kind) << c.type << " slot " << c.slot;
    }
}

TEST_F(MarketTest, TheFirstCustomerStocksTheVendorForItsLevel) {
    Vendor* vendor = addVendor("VendorBasic");
    // A level of -1 marks a vendor that has not been stocked. The first customer replaces it with
    // its own level.
    EXPECT_EQ(vendor->vendorLevel(), -1);
    EXPECT_EQ(vendor->stockItem(0), nullptr);
    hero_->setAction(PlayerActionCode::Loot, vendor->entityNumber());
    EXPECT_EQ(vendor->vendorLevel(), hero_->stats().get(CharacterStat::Level));
    const char* basics[] = {"MarketPotionHealth", "MarketBread", "MarketPotionMana", "MarketCider"};
    for (int32_t slot = 0; slot < 4; ++slot) {
        ASSERT_NE(vendor->stockItem(slot), nullptr) << slot;
        EXPECT_EQ(vendor->stockItem(slot)->entryName(), basics[slot]);
        EXPECT_TRUE(vendor->stockItem(slot)->identified);
    }
    // The fixed list makes every random good.
    for (int32_t slot = 4; slot < 20; ++slot) {
        const ItemBase* item = vendor->stockItem(slot);
        ASSERT_NE(item, nullptr) << slot;
        const std::string name = item->entryName();
        EXPECT_TRUE(name == "MarketBook" || name == "MarketCharm" || name == "MarketEssence" || name == "MarketSack")
            << name;
    }
    // Slots 20 and 21 have no kind to fill them, and 22 and 23 stay empty until the hero sells
    // something.
    for (int32_t slot = 20; slot < 24; ++slot) EXPECT_EQ(vendor->stockItem(slot), nullptr);
}

// On a gambler's good the stack count is no quantity but the chance to win, on a scale where 0
// loses and 100 wins. Code that reads it as a number of pieces would go wrong here.
TEST_F(MarketTest, AGamblersGoodsAreUnidentifiedWithTheirChanceAsCount) {
    Vendor* vendor = talkTo("VendorMarketGambler");
    for (int32_t slot = 0; slot < 20; ++slot) {
        const ItemBase* item = vendor->stockItem(slot);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->identified);
        EXPECT_GE(item->stackCount, 20);
        EXPECT_LE(item->stackCount, 60);
    }
}

TEST_F(MarketTest, FullClassSkewStocksOnlyGoodsThatDoNotSuitTheCustomer) {
    Vendor* vendor = talkTo("VendorMarketSmith");
    int32_t stocked = 0;
    for (int32_t slot = 4; slot < 20; ++slot) {
        const ItemBase* item = vendor->stockItem(slot);
        // A random slot may stay empty at this vendor, so an empty one is passed over and not
        // treated as a failure.
        if (!item) continue;
        ++stocked;
        EXPECT_TRUE(item->isWeapon());
        EXPECT_FALSE(hero_->isPreferredArmorClass(item)) << item->entryName();
    }
    // Without this check a vendor with nothing in its random slots would pass, since the loop
    // would have skipped them all.
    EXPECT_GT(stocked, 0);
}

TEST_F(MarketTest, ALimitOfTwoRandomGoodsStopsTheRefills) {
    Vendor* vendor = talkTo("VendorBasic");
    // The limit comes from the entry at load; two refills reach it.
    DatabaseEntry* entry = gDatabase->findEntry("VendorBasic");
    // The entry is shared by the vendors made from it, so the limit is set just before this vendor
    // is built and put back to 0 right after. The vendor keeps its 2 because it read the values
    // during setup.
    entry->setValue("MinRandomItemsToGenerate", "2");
    entry->setValue("MaxRandomItemsToGenerate", "2");
    Vendor* limited = addVendor("VendorBasic");
    entry->setValue("MinRandomItemsToGenerate", "0");
    entry->setValue("MaxRandomItemsToGenerate", "0");
    ASSERT_EQ(limited->randomItemLimit(), 2);
    hero_->setAction(PlayerActionCode::Loot, limited->entityNumber());
    EXPECT_NE(limited->stockItem(4), nullptr);
    EXPECT_NE(limited->stockItem(5), nullptr);
    // Stocking runs upward from slot 4, so the two allowed refills land in 4 and 5 and the
    // remaining random slots get nothing.
    for (int32_t slot = 6; slot < 20; ++slot) EXPECT_EQ(limited->stockItem(slot), nullptr) << slot;
    // Emptying a slot does not give its refill back. The limit counts refills made, not goods on
    // show, so with 2 of 2 used the restock leaves slot 4 empty.
    limited->putInSlot(4, nullptr);
    limited->restockSlot(4);
    EXPECT_EQ(limited->stockItem(4), nullptr);
    // The vendor made before the entry was changed has no such limit and is filled up to its last
    // random slot.
    EXPECT_NE(vendor->stockItem(19), nullptr);
}

TEST_F(MarketTest, SoldItemsFillTheBuyBackSlotsNewestLast) {
    Vendor* vendor = talkTo("VendorBasic");
    const char* sold[] = {"MarketBook", "MarketCharm", "MarketSack"};
    ItemBase* items[3] = {};
    for (int32_t i = 0; i < 3; ++i) {
        items[i] = makeItem(sold[i]);
        hero_->inventory()->putItem(Group::Bag1, i, items[i]);
    }
    // Each sale puts the item in slot 23 and moves the older one down to 22. Slots 22 and 23 hold
    // nothing and book after the first sale, book and charm after the second, charm and sack after
    // the third, which pushes the book out.
    hero_->sellItem(Group::Bag1, 0);
    EXPECT_EQ(vendor->stockItem(23), items[0]);
    hero_->sellItem(Group::Bag1, 1);
    EXPECT_EQ(vendor->stockItem(22), items[0]);
    EXPECT_EQ(vendor->stockItem(23), items[1]);
    hero_->sellItem(Group::Bag1, 2);
    EXPECT_EQ(vendor->stockItem(22), items[1]);
    EXPECT_EQ(vendor->stockItem(23), items[2]);
    EXPECT_EQ(bag(0), nullptr);
}

TEST_F(MarketTest, SellingPaysTheSellPriceAndTakesOnePieceOfAStack) {
    Vendor* vendor = talkTo("VendorBasic");
    ItemBase* potions = makeItem("MarketPotionHealth", 3);
    hero_->inventory()->putItem(Group::Bag1, 0, potions);
    const int32_t price = potions->getSellPrice();
    // A price of zero would let the money check below pass without any payment.
    ASSERT_GT(price, 0);
    hero_->sellItem(Group::Bag1, 0);
    // The price is paid once although the stack held 3, so getSellPrice on a stack gives the price
    // of a single piece.
    EXPECT_EQ(money(), 1000 + price);
    EXPECT_EQ(potions->stackCount, 2);
    ASSERT_NE(vendor->stockItem(23), nullptr);
    // The piece sold from a larger stack is a new item with a count of 1; the hero's own stack
    // object stays in the bag with 2.
    EXPECT_NE(vendor->stockItem(23), potions);
    EXPECT_EQ(vendor->stockItem(23)->stackCount, 1);
    // The last piece goes itself.
    potions->setStackCount(1);
    hero_->sellItem(Group::Bag1, 0);
    EXPECT_EQ(vendor->stockItem(23), potions);
}

TEST_F(MarketTest, BuyingBackCostsWhatTheSaleFetched) {
    Vendor* vendor = talkTo("VendorBasic");
    ItemBase* book = makeItem("MarketBook");
    hero_->inventory()->putItem(Group::Bag1, 0, book);
    const int32_t value = book->getValue(false);
    hero_->sellItem(Group::Bag1, 0);
    // Noted between the sale and the purchase, so that the difference below is the buy-back price
    // alone.
    const int32_t afterSale = money();
    hero_->buyItem(Group::Loot, 23, 99, -1);
    // Buy-back charges the sell share of the full value, rounded down. With a value of 50 and a
    // share of 0.25, say, that is 12.5, so 12.
    const int32_t expected = int32_t(std::floor(float(value) * gGameData->sellPercentForPrice(value)));
    EXPECT_EQ(afterSale - money(), expected);
    EXPECT_EQ(vendor->stockItem(23), nullptr);
    EXPECT_EQ(countInBags("MarketBook"), 1);
}

TEST_F(MarketTest, ABasicGoodStaysOnSaleAfterEachPurchase) {
    Vendor* vendor = talkTo("VendorBasic");
    // Read before the purchase, because the slot may hold a different item object afterwards.
    const int32_t value = vendor->stockItem(0)->getValue(false);
    hero_->buyItem(Group::Loot, 0, 99, -1);
    // Fixed goods are replaced as part of the purchase itself; no restock or update is needed.
    // Random slots and buy-back slots stay empty once bought out.
    ASSERT_NE(vendor->stockItem(0), nullptr);
    EXPECT_EQ(vendor->stockItem(0)->entryName(), "MarketPotionHealth");
    EXPECT_EQ(countInBags("MarketPotionHealth"), 1);
    EXPECT_EQ(money(), 1000 - value);
}

TEST_F(MarketTest, PerLevelGoodsCostTheirValueTimesTheHerosLevel) {
    Vendor* vendor = talkTo("VendorBasic");
    // Replaces whatever random good was drawn for slot 4, so that the test knows what it buys.
    vendor->putInSlot(4, makeItem("MarketCharm"));
    // The level is raised after the vendor was stocked, which shows that the price follows the
    // hero's level at the moment of purchase. With a value of 20, say, the charm costs 60 and
    // leaves 940.
    hero_->stats().set(CharacterStat::Level, 3);
    const int32_t value = vendor->stockItem(4)->getValue(false);
    hero_->buyItem(Group::Loot, 4, 99, -1);
    EXPECT_EQ(money(), 1000 - 3 * value);
    EXPECT_EQ(vendor->stockItem(4), nullptr);
}

TEST_F(MarketTest, GamblesAtTheExtremesAlwaysWinOrAlwaysLose) {
    struct Case {
        int32_t chance;
        bool wins;
    };
    for (const Case c : {Case{100, true}, Case{0, false}}) {
        Vendor* vendor = talkTo("VendorMarketGambler");
        ItemBase* item = vendor->stockItem(0);
        ASSERT_NE(item, nullptr);
        // Overwrites the chance drawn at stocking. At 100 and 0 the outcome no longer depends on
        // the random roll.
        item->setStackCount(c.chance);
        const int32_t price = item->getGamblePrice();
        // Clears the first round's prize out of the bag. Otherwise slot 0 would still hold it in
        // the second round, and the checks below would read the wrong item.
        for (int32_t slot = 0; slot < 4; ++slot) hero_->inventory()->getGroup(Group::Bag1)->deleteItem(slot);
        hero_->stats().set(CharacterStat::Money, 1000);
        hero_->buyItem(Group::Loot, 0, 99, -1);
        // The gamble price is due whether the hero wins or loses.
        EXPECT_EQ(money(), 1000 - price) << c.chance;
        ASSERT_NE(bag(0), nullptr) << c.chance;
        EXPECT_TRUE(bag(0)->identified);
        // A win hands over the very item that was on show. A loss still gives an identified item,
        // but a different one.
        EXPECT_EQ(bag(0) == item, c.wins) << c.chance;
        EXPECT_EQ(vendor->stockItem(0), nullptr);
    }
}

TEST_F(MarketTest, APurchaseWithoutRoomCostsNothingAndLeavesTheGoods) {
    Vendor* vendor = talkTo("VendorMarketGambler");
    // Fills all four bag slots, so that neither outcome of the gamble has a place to go.
    for (int32_t slot = 0; slot < 4; ++slot) hero_->inventory()->putItem(Group::Bag1, slot, makeItem("MarketBook"));
    ItemBase* item = vendor->stockItem(0);
    const int32_t chance = item->stackCount;
    takeTexts();
    hero_->buyItem(Group::Loot, 0, 99, -1);
    EXPECT_EQ(money(), 1000);
    EXPECT_EQ(vendor->stockItem(0), item);
    // An unchanged chance and an item still unidentified show that the refusal comes before the
    // gamble is settled; the hero learns nothing from the attempt.
    EXPECT_EQ(item->stackCount, chance);
    EXPECT_FALSE(item->identified);
    EXPECT_TRUE(wasTold("$$NoRoomInInventory$$"));
}

TEST_F(MarketTest, AnEssenceIsUsedAtOnceAndNeverReachesTheBags) {
    Vendor* vendor = talkTo("VendorBasic");
    vendor->putInSlot(5, makeItem("MarketEssence"));
    hero_->buyItem(Group::Loot, 5, 99, -1);
    EXPECT_EQ(countInBags("MarketEssence"), 0);
    EXPECT_EQ(vendor->stockItem(5), nullptr);
    // The money spent proves that the purchase went through. The empty bags alone would look the
    // same after a refusal.
    EXPECT_LT(money(), 1000);
}

TEST_F(MarketTest, AVendorOutOfReachNeitherSellsNorBuys) {
    // The same tile numbers as the default place, but in the field while the hero stands in town.
    Vendor* vendor = addVendor("VendorBasic", HeroTiles::at(5, 4, HeroTiles::kField));
    hero_->setAction(PlayerActionCode::Loot, vendor->entityNumber());
    // Called directly, so that the vendor has been through its customer update even if the Loot
    // action did not carry that far. The refusals below then rest on the distance.
    vendor->updateForCustomer(hero_);
    hero_->inventory()->putItem(Group::Bag1, 0, makeItem("MarketBook"));
    hero_->sellItem(Group::Bag1, 0);
    hero_->buyItem(Group::Loot, 0, 99, -1);
    EXPECT_EQ(money(), 1000);
    EXPECT_NE(bag(0), nullptr);
    EXPECT_EQ(vendor->stockItem(23), nullptr);
}

TEST_F(MarketTest, TheVendorsGoodsLeaveOnlyByPurchase) {
    Vendor* vendor = talkTo("VendorBasic");
    ItemBase* good = vendor->stockItem(4);
    hero_->requestMoveItem(Group::Loot, 4, Group::Bag1, 0);
    EXPECT_EQ(vendor->stockItem(4), good);
    EXPECT_EQ(bag(0), nullptr);
    // Inside the stock: not into buy-back or basic slots, elsewhere yes.
    hero_->requestMoveItem(Group::Loot, 4, Group::Loot, 23);
    EXPECT_EQ(vendor->stockItem(4), good);
    hero_->requestMoveItem(Group::Loot, 4, Group::Loot, 1);
    EXPECT_EQ(vendor->stockItem(4), good);
    // Makes sure the target is empty, so that the last move is a plain move and not an exchange.
    vendor->putInSlot(20, nullptr);
    hero_->requestMoveItem(Group::Loot, 4, Group::Loot, 20);
    EXPECT_EQ(vendor->stockItem(20), good);
}

TEST_F(MarketTest, ABagHoldingItemsIsNeitherSoldNorMoved) {
    talkTo("VendorBasic");
    ItemBase* sack = hero_->getItem(Group::Main, 0);
    // The book lies in Bag1, the space inside the sack, and that alone makes the sack in the main
    // slot count as not empty.
    hero_->inventory()->putItem(Group::Bag1, 0, makeItem("MarketBook"));
    takeTexts();
    hero_->sellItem(Group::Main, 0);
    EXPECT_EQ(hero_->getItem(Group::Main, 0), sack);
    EXPECT_TRUE(wasTold("$$BagNotEmpty$$"));
    hero_->requestMoveItem(Group::Main, 0, Group::Main, 1);
    EXPECT_EQ(hero_->getItem(Group::Main, 0), sack);
    // The earlier wasTold emptied the queue, so this text has to come from the refused move and
    // not from the refused sale.
    EXPECT_TRUE(wasTold("$$BagNotEmpty$$"));
    EXPECT_NE(bag(0), nullptr);
}

TEST_F(MarketTest, ABookGoesToItsOwnPlaceOnTheShelf) {
    ItemBase* book = makeItem("MarketBook");
    hero_->inventory()->putItem(Group::Bag1, 0, book);
    takeTexts();
    // Slot 7 is asked for, but the book lands in 3: on the shelf the item decides its place and
    // the requested slot is ignored.
    hero_->requestMoveItem(Group::Bag1, 0, Group::Bookshelf, 7);
    EXPECT_EQ(hero_->getItem(Group::Bookshelf, 3), book);
    EXPECT_TRUE(wasTold("$$AddedToBookshelf$$"));
}

TEST_F(MarketTest, SplittingTakesOnePieceIntoTheBags) {
    ItemBase* potions = makeItem("MarketPotionHealth", 4);
    hero_->inventory()->putItem(Group::Bag1, 2, potions);
    hero_->splitItem(Group::Bag1, 2);
    EXPECT_EQ(potions->stackCount, 3);
    // The stack sits in slot 2, so the piece split off goes to the first free slot, 0, and 4
    // pieces become 3 and 1.
    ASSERT_NE(bag(0), nullptr);
    EXPECT_EQ(bag(0)->stackCount, 1);
}

TEST_F(MarketTest, PurchasesEarnReputationShownWithoutASign) {
    Vendor* vendor = talkTo("VendorBasic");
    takeTexts();
    hero_->buyItem(Group::Loot, 1, 99, -1);
    // The trailing space ends the entity number, so that hero 1 is not mistaken for hero 12.
    const std::string expected = "dmg " + std::to_string(hero_->entityNumber()) + " ";
    // Kept in a variable of its own because line below is an iterator into it.
    const std::vector<std::string> texts = takeTexts();
    const auto line = std::find_if(texts.begin(), texts.end(), [&](const std::string& t) {
        // Searching backwards from position 0 can match only at the start, which makes this a test
        // for the prefix.
        return t.rfind(expected, 0) == 0 && t.find("$$rp$$") != std::string::npos;
    });
    // The line is demanded only if the purchase moved the reputation and left the hero with points
    // above zero.
    if (vendor->reputationChange() != 0 && hero_->stats().get(CharacterStat::ReputationPoints) > 0) {
        ASSERT_NE(line, texts.end());
        EXPECT_EQ(line->find('+'), std::string::npos) << *line;
    }
    EXPECT_EQ(vendor->reputationChange(), 1);
}

TEST_F(MarketTest, AVendorsRecordReadsBackIntoTheSameVendor) {
    Vendor* vendor = talkTo("VendorBasic");
    hero_->inventory()->putItem(Group::Bag1, 0, makeItem("MarketBook"));
    // The sale puts an item into buy-back, so the record is tested with that slot in use as well
    // as the stocked ones.
    hero_->sellItem(Group::Bag1, 0);
    BitStream stream;
    vendor->writeNpcState(stream);
    stream.rewind();
    Vendor* copy = addVendor("VendorBasic");
    ASSERT_TRUE(copy->readNpcState(stream, kSaveFileVersion));
    EXPECT_EQ(copy->vendorLevel(), vendor->vendorLevel());
    for (int32_t slot = 0; slot < Vendor::kStockSize; ++slot) {
        const ItemBase* a = vendor->stockItem(slot);
        const ItemBase* b = copy->stockItem(slot);
        // Both slots must be empty or both filled. A mismatch ends the test here, before a null
        // item could be read.
        ASSERT_EQ(a == nullptr, b == nullptr) << slot;
        if (!a) continue;
        EXPECT_EQ(a->entryName(), b->entryName()) << slot;
        EXPECT_EQ(a->stackCount, b->stackCount) << slot;
        EXPECT_EQ(a->identified, b->identified) << slot;
        EXPECT_EQ(a->getValue(false), b->getValue(false)) << slot;
    }
    EXPECT_TRUE(copy->restockTimer().running);
    // A record cut short changes nothing.
    BitStream cut;
    // Half the bytes leave the record ending partway. The read has to report failure, and the
    // level of -1 shows that the vendor still counts as unstocked.
    cut.appendBytes(stream.bytes().data(), stream.bytes().size() / 2);
    cut.rewind();
    Vendor* third = addVendor("VendorBasic");
    EXPECT_FALSE(third->readNpcState(cut, kSaveFileVersion));
    EXPECT_EQ(third->vendorLevel(), -1);
}

TEST_F(MarketTest, ARestockTimeOfZeroRefreshesASlotOnEveryUpdateWhileNobodyShops) {
    Vendor* vendor = talkTo("VendorBasic");
    vendor->restockTimer().min = vendor->restockTimer().max = 0.0f;
    // Started again after the range is set, so that the running time is drawn from the new limits
    // and not from the old ones.
    vendor->restockTimer().start();
    // The hero has to stop shopping first, as the slots refresh while the vendor has no customer.
    hero_->setAction(PlayerActionCode::None, -1);
    for (int32_t slot = 0; slot < Vendor::kStockSize; ++slot) vendor->putInSlot(slot, nullptr);
    for (int32_t i = 0; i < 40; ++i) vendor->update(0.05f);
    int32_t filled = 0;
    for (int32_t slot = 0; slot < 20; ++slot) filled += vendor->stockItem(slot) ? 1 : 0;
    // Asks just for some filled slot after the 40 updates, so the result does not hang on which
    // slots were refreshed.
    EXPECT_GT(filled, 0);
}

// ---- Level-up and points ----

TEST_F(MarketTest, SkillPointsGrowEveryFewLevels) {
    // BaseSkillPointsPerLevel 1, LevelsBetweenSkillPointRaises 5, SkillPointRaise 1.
    struct Case {
        int32_t level;
        int32_t points;
    };
    // The points are the base plus one raise for each full five levels: level 4 gives 1 + 0, level
    // 9 gives 1 + 1 and level 10 gives 1 + 2.
    for (const Case c : {Case{2, 1}, Case{4, 1}, Case{5, 2}, Case{9, 2}, Case{10, 3}})
        EXPECT_EQ(Player::skillPointsForLevel(c.level), c.points) << c.level;
    // The game data is global, so the base is saved and put back. The checks in between are EXPECT
    // and not ASSERT, which would leave the test on a failure and skip the restore.
    const int32_t base = gGameData->baseSkillPointsPerLevel;
    gGameData->baseSkillPointsPerLevel = 2;
    EXPECT_EQ(Player::skillPointsForLevel(9), 3);
    EXPECT_EQ(Player::skillPointsForLevel(10), 4);
    gGameData->baseSkillPointsPerLevel = base;
}

TEST_F(MarketTest, ALevelUpGrantsPointsAndTellsTheHero) {
    const int32_t level = hero_->stats().get(CharacterStat::Level);
    const int32_t attributes = hero_->stats().get(CharacterStat::AttributePointsLeft);
    const int32_t skills = hero_->stats().get(CharacterStat::SkillPointsLeft);
    takeTexts();
    ASSERT_TRUE(hero_->levelUp());
    EXPECT_EQ(hero_->stats().get(CharacterStat::Level), level + 1);
    EXPECT_EQ(hero_->stats().get(CharacterStat::AttributePointsLeft), attributes + gGameData->attributePointsPerLevel);
    // The grant is worked out for the level reached, not the one left: going from 4 to 5 brings 2
    // points and not 1.
    EXPECT_EQ(hero_->stats().get(CharacterStat::SkillPointsLeft), skills + Player::skillPointsForLevel(level + 1));
    EXPECT_TRUE(wasTold("NowLevelX"));
    const auto& sounds = world_.server().sounds;
    EXPECT_TRUE(
        std::any_of(sounds.begin(), sounds.end(), [](const auto& s) { return s.name == "Sounds/levelUp.ogg"; }));
    // At the level cap levelUp refuses and returns false.
    hero_->stats().set(CharacterStat::Level, Sentient::kLevelCap);
    EXPECT_FALSE(hero_->levelUp());
}

TEST_F(MarketTest, OnlyTheFiveAttributeNamesRaiseAttributes) {
    hero_->stats().set(CharacterStat::AttributePointsLeft, 2);
    const int32_t strength = hero_->stats().get(CharacterStat::BaseStrength);
    // Two points are available, so a refusal can come only from the name. "BaseStrength" and
    // "Level" name real stats and are still turned down, without costing a point.
    for (const char* name : {"BaseStrength", "Level", "strength!", ""}) hero_->increaseAttribute(name);
    EXPECT_EQ(hero_->stats().get(CharacterStat::BaseStrength), strength);
    EXPECT_EQ(hero_->stats().get(CharacterStat::AttributePointsLeft), 2);
    hero_->increaseAttribute("Strength");
    EXPECT_EQ(hero_->stats().get(CharacterStat::BaseStrength), strength + 1);
    EXPECT_EQ(hero_->stats().get(CharacterStat::AttributePointsLeft), 1);
}

TEST_F(MarketTest, TakingBackAnAttributeNeedsTheExpansionAndAboveTheStart) {
    const int32_t strength = hero_->stats().get(CharacterStat::BaseStrength);
    // Raises the stat directly, without spending points, so that exactly two steps can be taken
    // back before the starting value is reached.
    hero_->stats().set(CharacterStat::BaseStrength, strength + 2);
    const bool expansion = gPlatformSystem->expansionPresent;
    gPlatformSystem->expansionPresent = false;
    hero_->decreaseAttribute("Strength");
    EXPECT_EQ(hero_->stats().get(CharacterStat::BaseStrength), strength + 2);
    gPlatformSystem->expansionPresent = true;
    hero_->decreaseAttribute("Strength");
    hero_->decreaseAttribute("Strength");
    // The third call finds the strength at its start and does nothing: two steps down, two points
    // returned.
    hero_->decreaseAttribute("Strength");
    gPlatformSystem->expansionPresent = expansion;
    EXPECT_EQ(hero_->stats().get(CharacterStat::BaseStrength), strength);
    EXPECT_EQ(hero_->stats().get(CharacterStat::AttributePointsLeft), 2);
}

TEST_F(MarketTest, TrainingASkillCostsPointsAndMoneyAndUnlearningThreeTimesTheMoney) {
    // The first tree's first skill bought with points.
    Skill* skill = nullptr;
    int32_t tree = 0, index = 0;
    // Both loops stop as soon as a skill is found, but each still runs its increment first. For a
    // find at tree 0, index 3 they end at 1 and 4, which the decrements after the search undo.
    for (tree = 0; tree < 3 && !skill; ++tree)
        for (index = 0; index < 20 && !skill; ++index) {
            Skill* candidate = hero_->findSkill(tree, index);
            // Accepts a skill without a stat requirement whose first point has a cost, so that
            // nothing but points and money decides whether it can be trained.
            if (candidate && candidate->definition && candidate->definition->statReq == CharacterStat::None &&
                candidate->getSkillStatIndex(false) >= CharacterStat::Skill1 && candidate->getPointCost(0) > 0)
                skill = candidate;
        }
    ASSERT_NE(skill, nullptr);
    --tree, --index;
    const int32_t stat = skill->getSkillStatIndex(false);
    const int32_t points = skill->getPointCost(hero_->stats().get(stat));
    // The fee is rounded down after multiplying: 2.5 a point for 3 points, say, is 7.5 and becomes
    // 7.
    const int32_t training = int32_t(std::floor(gGameData->valueEachPoint[ItemValueStat::Training] * float(points)));
    // Gives the hero exactly the cost, so that training has to leave zero points.
    hero_->stats().set(CharacterStat::SkillPointsLeft, points);
    const int32_t before = hero_->stats().get(stat);
    hero_->increaseSkill(tree, index);
    ASSERT_EQ(hero_->stats().get(stat), before + 1);
    EXPECT_EQ(hero_->stats().get(CharacterStat::SkillPointsLeft), 0);
    EXPECT_EQ(money(), 1000 - training);
    EXPECT_EQ(hero_->stats().get(CharacterStat::LastSkillRaised), stat);
    hero_->decreaseSkill(tree, index, true, false);
    EXPECT_EQ(hero_->stats().get(stat), before);
    EXPECT_EQ(hero_->stats().get(CharacterStat::SkillPointsLeft), points);
    // Unlearning returns all the points but charges three times the fee on top of the one already
    // paid. With a fee of 10, say, the money goes from 1000 to 990 and then to 960.
    EXPECT_EQ(money(), 1000 - training - 3 * training);
}

}  // namespace
