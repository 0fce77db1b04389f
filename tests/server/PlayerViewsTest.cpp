// The hero's views of what its current action opens, on the hero fixture:
// the Loot group (15) for a covenant's house, a trade partner and a
// covenant record. A partner's goods are shown, never taken through the
// view. Set up through
// the server: the heroes' actions and the covenant are set directly.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gamedata/EnumNames.h"
#include "server/Covenant.h"
#include "server/Diplomacy.h"
#include "server/HeroWorld.h"
#include "server/PlayerTrades.h"
#include "server/objects/Item.h"

namespace {
namespace Group = InventoryGroupIndex;

// A covenant whose store is an inventory of its own.
class StoreCovenant final : public Covenant {
public:
    Entity* getLeader() const override { return nullptr; }
    InventorySlotGroup* getInventoryGroup(int32_t group) override { return store.getGroup(group); }
    Inventory store{nullptr};
};

class PlayerViewsTest : public ::testing::Test {
protected:
    PlayerViewsTest() {
        ann_ = world_.addHero(HeroTiles::at(3, 3, HeroTiles::kTown));
        bob_ = world_.addHero(HeroTiles::at(6, 3, HeroTiles::kTown));
        for (Player* hero : {ann_, bob_}) hero->inventory()->putItem(Group::Main, 0, newFixtureItem("FixtureBag"));
        bob_->inventory()->putItem(Group::Equipment, EquipedLocation::HandPrimary, newFixtureItem("Sword1-Crude"));
        for (int32_t group : {int32_t(Group::House), int32_t(Group::Stash)}) {
            covenant_->store.setGroupSize(group, 8);
            covenant_->store.putItem(group, 1, newFixtureItem("Sword1-Crude"));
        }
        gGame->diplomacy().addCovenant(covenant_);
        covenantIndex_ = gGame->diplomacy().getCovenantCount() - 1;
        house_ = new Entity();
        house_->setPosition(HeroTiles::at(4, 4, HeroTiles::kTown));
        house_->setCovenantIndex(covenantIndex_);
        EXPECT_GE(gGame->addEntity(house_, 0, false), 0);
    }
    void send(const std::string& line, Player* hero) {
        ServerConnection* connection = world_.server().findConnection(hero);
        ASSERT_NE(connection, nullptr);
        connection->commandBudget().saved = Game::kMaxSavedCommandLines;
        gGame->runClientCommand(line, connection, hero);
    }
    void trade() {
        ann_->setAction(PlayerActionCode::Trade, bob_->entityNumber());
        send("requestTrade", ann_);
        send("startTrade", bob_);
        ASSERT_EQ(gGame->trades().partnerOf(ann_), bob_);
    }

    HeroWorld world_;
    Player* ann_ = nullptr;
    Player* bob_ = nullptr;
    StoreCovenant* covenant_ = new StoreCovenant();  // the diplomacy's
    int32_t covenantIndex_ = -1;
    Entity* house_ = nullptr;
};

TEST_F(PlayerViewsTest, EachActionShowsItsStoreInTheLootGroup) {
    struct Case {
        const char* what;
        std::function<void()> act;
        // What group 15 must be, by its first item; null for no view.
        std::function<const ItemBase*()> shown;
        int32_t slot;
    } cases[] = {
        {"the covenant's house", [&] { ann_->setAction(PlayerActionCode::CovenantHouse, house_->entityNumber()); },
         [&] { return covenant_->store.getItem(Group::House, 1); }, 1},
        {"a house of no covenant",
         [&] {
             house_->setCovenantIndex(-1);
             ann_->setAction(PlayerActionCode::CovenantHouse, house_->entityNumber());
         },
         [] { return nullptr; }, 1},
        {"the covenant's record", [&] { ann_->setAction(PlayerActionCode::CovenantRecord, covenantIndex_); },
         [&] { return covenant_->store.getItem(Group::Stash, 1); }, 1},
        {"a record past the list", [&] { ann_->setAction(PlayerActionCode::CovenantRecord, covenantIndex_ + 1); },
         [] { return nullptr; }, 1},
        {"a hero not trading", [&] { ann_->setAction(PlayerActionCode::Trade, bob_->entityNumber()); },
         [] { return nullptr; }, 1},
        {"the trade partner's equipment", [&] { trade(); },
         [&] { return bob_->getItem(Group::Equipment, EquipedLocation::HandPrimary); }, EquipedLocation::HandPrimary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        const ItemBase* expected = c.shown();
        const InventorySlotGroup* loot = ann_->getInventoryGroup(Group::Loot);
        if (!expected) {
            EXPECT_EQ(loot, nullptr);
            continue;
        }
        ASSERT_NE(loot, nullptr);
        EXPECT_EQ(loot->itemAt(c.slot), expected);
        // The hero's inventory reaches it the same way: what its client sees.
        EXPECT_EQ(ann_->inventory()->getItem(Group::Loot, c.slot), expected);
    }
}

TEST_F(PlayerViewsTest, APartnersEquipmentShowsOnlyWhileTradingAndStaysItsOwn) {
    ann_->setAction(PlayerActionCode::Trade, bob_->entityNumber());
    trade();
    ItemBase* weapon = bob_->getItem(Group::Equipment, EquipedLocation::HandPrimary);
    ASSERT_NE(weapon, nullptr);
    ASSERT_EQ(ann_->inventory()->getItem(Group::Loot, EquipedLocation::HandPrimary), weapon);
    // Shown, not Ann's: the walks over her own groups pass it by, and no
    // bag opens behind it.
    const InventorySlotGroup* view = ann_->inventory()->getGroup(Group::Loot);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->linked);
    EXPECT_EQ(ann_->getInventoryGroup(Group::LootBag1), nullptr);

    // A move out of the view is refused: the trade alone moves goods.
    send("moveItem 15 14 2 1", ann_);
    EXPECT_EQ(bob_->getItem(Group::Equipment, EquipedLocation::HandPrimary), weapon);
    EXPECT_EQ(ann_->getItem(Group::Bag1, 1), nullptr);

    // A weapon that leaves Bob's hand leaves the view at the next look.
    bob_->inventory()->clearSlot(EquipedLocation::HandPrimary, Group::Equipment);
    delete weapon;
    EXPECT_EQ(ann_->inventory()->getItem(Group::Loot, EquipedLocation::HandPrimary), nullptr);

    send("cancelTrade", bob_);
    EXPECT_EQ(ann_->getInventoryGroup(Group::Loot), nullptr);
}

}  // namespace
