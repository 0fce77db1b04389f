/*
 * Exercises an inventory through its public calls: placing, merging, swapping and moving items,
 * bags that give other groups their size, and the rules for who may equip or use what. Each test
 * gets a fresh game, inventory and hero from the fixture, and items are counted as they live and
 * die. An item belongs to the inventory once it is placed; one that was refused, or taken out with
 * clearSlot, belongs to the test, which has to delete it. TearDown destroys the inventory and
 * expects the count to be zero, so every test is a leak check too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "shared/InventoryLayout.h"
#include "shared/InventoryTestSupport.h"
#include "shared/StatusEffectBase.h"

namespace {
namespace Group = InventoryGroupIndex;
constexpr int32_t kHandPrimary = EquipedLocation::HandPrimary;
constexpr int32_t kHandSecondary = EquipedLocation::HandSecondary;

// The members are built in the order they are declared, so the environment and the game exist
// before the inventory and outlive it.
class Inventories : public ::testing::Test {
protected:
    SystemsEnvironment env{inventoryFixtureSetup()};
    TestGame game;
    std::unique_ptr<TestInventory> inventory;
    std::unique_ptr<InventoryHero> hero;

    void SetUp() override {
        // The counter is static and outlives a test, so it starts from zero here; otherwise one
        // failed test would spoil the leak check of the next.
        CountedItem::alive = 0;
        inventory = std::make_unique<TestInventory>(&game);
        hero = std::make_unique<InventoryHero>(inventory.get());
        sizeHeroInventory(*inventory);
    }
    void TearDown() override {
        // Destroyed by hand, because the members would otherwise live until after the check. The
        // locals of the test body, such as unique_ptr items, are already gone by now.
        inventory.reset();
        EXPECT_EQ(CountedItem::alive, 0) << "items leaked";
    }

    // The caller owns the result until an addItem returns 0 for it.
    CountedItem* item(const std::string& entry, int32_t stack = 1) { return makeItem(&game, entry, {}, stack); }
    // Bags into Main slots 0.. in order.
    void addBags(std::initializer_list<const char*> bags) {
        // Slot 0 with count 0 searches the whole group from its start, so each bag lands in the
        // next free holder slot, and the first one sizes Bag1, the second Bag2. A failed ASSERT
        // leaves only this helper, not the test.
        for (const char* bag : bags) ASSERT_EQ(inventory->addItem(item(bag), Group::Main, 0, 0), 0) << bag;
    }
    void fill(int32_t group) {
        // Rings do not stack, so each one uses up a slot and the loop ends. If an add fails, the
        // ASSERT returns and so keeps the loop from running forever.
        while (inventory->getGroup(group)->hasFreeSlot())
            ASSERT_EQ(inventory->addItem(item("RingCopper"), group, 0, 0), 0);
    }
    int32_t slots(int32_t group) const { return inventory->getGroup(group)->slotCount; }
};

// A hero inventory sized by the sample constants: bags, then filling and emptying.
TEST_F(Inventories, HeroScenario) {
    EXPECT_EQ(slots(Group::Main), 48);
    EXPECT_EQ(slots(Group::Bookshelf), 12);
    addBags({"Bag1", "Bag2"});
    // The size comes from the bag lying in the matching Main slot: the first bag gives 8 slots,
    // the second 12, and Bag3 stays at 0 because Main slot 2 is empty.
    EXPECT_EQ(slots(Group::Bag1), 8);
    EXPECT_EQ(slots(Group::Bag2), 12);
    EXPECT_EQ(slots(Group::Bag3), 0);

    // The staff pushes the shield into the first free bag slot.
    CountedItem* shield = item("ShieldWicker");
    // Count 1 limits the search to this very slot, so the shield cannot end up anywhere else in
    // Equipment.
    ASSERT_EQ(inventory->addItem(shield, Group::Equipment, kHandSecondary, 1), 0);
    CountedItem* staff = item("StaffCrude");
    // Allowed although the other hand is taken, because Bag1 still has room for the shield that
    // has to make way.
    ASSERT_TRUE(inventory->canPlace(staff, Group::Equipment, kHandPrimary));
    ASSERT_EQ(inventory->addItem(staff, Group::Equipment, kHandPrimary, 1), 0);
    EXPECT_EQ(inventory->getItem(Group::Equipment, kHandPrimary), staff);
    EXPECT_EQ(inventory->getItem(Group::Equipment, kHandSecondary), nullptr);
    EXPECT_EQ(inventory->getItem(Group::Bag1, 0), shield);
    EXPECT_EQ(shield->group, Group::Bag1);
    // The displacement is reported to the hero once, with the newcomer as item and the displaced
    // one as other.
    ASSERT_EQ(hero->count("conflict"), 1);
    EXPECT_EQ(hero->events.back().kind, "conflict");
    EXPECT_EQ(hero->events.back().item, staff);
    EXPECT_EQ(hero->events.back().other, shield);

    // With every bag full the staff is refused where it would displace.
    inventory->clearSlot(kHandPrimary, Group::Equipment);
    delete staff;
    // The shield leaves the bag before it goes back to the hand; otherwise two slots would hold
    // the same pointer.
    inventory->clearSlot(0, Group::Bag1);
    inventory->putItem(Group::Equipment, kHandSecondary, shield);
    EXPECT_EQ(inventory->getItem(Group::Equipment, kHandSecondary), shield);
    fill(Group::Bag1);
    fill(Group::Bag2);
    CountedItem* other = item("StaffCrude");
    // Main still has free general slots at this point, but a displaced item goes only into the
    // bags, so their being full is enough to refuse.
    EXPECT_FALSE(inventory->canPlace(other, Group::Equipment, kHandPrimary));
    EXPECT_EQ(inventory->addItem(other, Group::Equipment, kHandPrimary, 1), 1);
    delete other;
}

// Swapping a stack onto one of the same kind moves units until the target is full, and the source
// is destroyed when nothing of it remains.
TEST_F(Inventories, StacksMergeAndTheUsedUpSourceGoes) {
    addBags({"Bag1"});
    struct Case {
        int32_t target, source, targetAfter, sourceAfter;
    };
    // A potion stack holds 10. From 8 and 7 the target takes 2, leaving 5; from 3 and 7 it takes
    // all 7, leaving 0 and an empty source slot.
    for (const Case& c : {Case{8, 7, 10, 5}, Case{3, 7, 10, 0}}) {
        SCOPED_TRACE(c.target);
        ASSERT_EQ(inventory->addItem(item("PotionHealth1", c.target), Group::Bag1, 0, 1), 0);
        // Count 1 pins the second stack to slot 1, so the two meet only in the swap below.
        ASSERT_EQ(inventory->addItem(item("PotionHealth1", c.source), Group::Bag1, 1, 1), 0);
        const int32_t before = CountedItem::alive;
        ASSERT_TRUE(inventory->swapItems(Group::Bag1, 1, Group::Bag1, 0));
        EXPECT_EQ(inventory->getItem(Group::Bag1, 0)->stackCount, c.targetAfter);
        if (c.sourceAfter == 0) {
            EXPECT_EQ(inventory->getItem(Group::Bag1, 1), nullptr);
            // One item fewer is alive, so the inventory itself deleted the empty source and nobody
            // may use its pointer any more.
            EXPECT_EQ(CountedItem::alive, before - 1);
        } else {
            EXPECT_EQ(inventory->getItem(Group::Bag1, 1)->stackCount, c.sourceAfter);
        }
        inventory->getGroup(Group::Bag1)->deleteItem(0);
        // In the second case this slot is already empty, so deleteItem has to accept an empty
        // slot.
        inventory->getGroup(Group::Bag1)->deleteItem(1);
    }
    // stackInto tops up across bags, overflowing Bag1 into Bag2.
    addBags({"BagTiny"});
    // With rings in every slot of Bag1 there is no stack to join there, so stackInto has to go on
    // to Bag2, where 9 + 1 makes 10.
    fill(Group::Bag1);
    ASSERT_EQ(inventory->addItem(item("PotionHealth1", 9), Group::Bag2, 0, 1), 0);
    CountedItem* loose = item("PotionHealth1", 1);
    EXPECT_TRUE(inventory->stackInto(loose, Group::Bag1));
    EXPECT_EQ(inventory->getItem(Group::Bag2, 0)->stackCount, 10);
    EXPECT_EQ(loose->stackCount, 0);
    // Unlike the source of a swap, an item used up by stackInto is left alive with a count of 0,
    // and its owner deletes it.
    delete loose;
}

TEST_F(Inventories, NoDropItemsStayWithTheirOwner) {
    CountedItem* letter = item("LetterSealed");
    // Loot is given slots so that the refusal below comes from the letter and not from a missing
    // slot.
    inventory->setGroupSize(Group::Loot, 16);
    for (int32_t group : {int32_t(Group::Stash), int32_t(Group::Loot), int32_t(Group::Backup),
                          int32_t(Group::SharedStash), int32_t(Group::StashBag1)})
        EXPECT_FALSE(inventory->canPlace(letter, group, 0)) << group;
    EXPECT_TRUE(inventory->canPlace(letter, Group::House, 0));
    addBags({"Bag1"});
    EXPECT_TRUE(inventory->canPlace(letter, Group::Bag1, 0));
    // A plain item goes anywhere general.
    CountedItem* ring = item("RingCopper");
    EXPECT_TRUE(inventory->canPlace(ring, Group::Stash, 0));
    delete ring;
    delete letter;
}

// A bag group that shrinks puts its items back into the bags; a bag that
// still holds items cannot be moved out of its slot at all.
TEST_F(Inventories, RemovingABagLosesNoItem) {
    addBags({"Bag1", "Bag2"});
    for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(inventory->addItem(item("RingCopper"), Group::Bag1, 0, 0), 0);
    const int32_t alive = CountedItem::alive;
    // The pointer is kept because clearSlot is about to drop the inventory's hold on the bag. Its
    // three rings then move from Bag1 to Bag2, and the unchanged count shows that neither they nor
    // the bag were destroyed.
    ItemBase* bag = inventory->getItem(Group::Main, 0);
    inventory->clearSlot(0, Group::Main);
    EXPECT_EQ(slots(Group::Bag1), 0);
    EXPECT_EQ(inventory->countItems(Group::Bag2), 3);
    EXPECT_EQ(CountedItem::alive, alive);
    EXPECT_EQ(bag->group, Group::Main);  // the bag is the caller's now
    delete bag;

    // Bag2 full: its bag may not leave its holder slot, to another holder
    // slot, into storage or onto another bag, so none of its items is lost.
    fill(Group::Bag2);
    const int32_t before = CountedItem::alive;
    // The small bag in Main slot 3 opens Bag4, which makes the storage target Bag4 slot 0 below a
    // real slot; its own bag is empty, so it also serves as the bag to be swapped with.
    ASSERT_EQ(inventory->addItem(item("BagTiny"), Group::Main, 3, 1), 0);
    // Each target is tried in both directions, since the filled bag can be the source of a swap or
    // the item pushed out by one.
    for (const InventoryLocation& to : {InventoryLocation{Group::Main, 0}, InventoryLocation{Group::Main, 3},
                                        InventoryLocation{Group::Bag4, 0}, InventoryLocation{Group::Equipment, 20}}) {
        EXPECT_FALSE(inventory->swapItems(Group::Main, 1, to.group, to.slot)) << to.group << " " << to.slot;
        EXPECT_FALSE(inventory->swapItems(to.group, to.slot, Group::Main, 1)) << to.group << " " << to.slot;
    }
    EXPECT_TRUE(InventoryLayout::holdsFilledBag(*inventory, Group::Main, 1));
    EXPECT_FALSE(InventoryLayout::holdsFilledBag(*inventory, Group::Main, 3));
    EXPECT_EQ(inventory->countItems(Group::Bag2), 12);
    // Only the small bag was added since the count was taken; eight refused swaps destroyed
    // nothing.
    EXPECT_EQ(CountedItem::alive, before + 1);
    // An empty bag moves freely.
    EXPECT_TRUE(inventory->swapItems(Group::Main, 3, Group::Main, 0));
    ItemBase* tiny = inventory->getItem(Group::Main, 0);
    inventory->clearSlot(0, Group::Main);
    delete tiny;
    ItemBase* second = inventory->getItem(Group::Main, 1);
    // The rings are taken out before their bag, because no other bag is left that could receive
    // them when Bag2 shrinks to 0.
    for (int32_t slot = 0; slot < slots(Group::Bag2); ++slot) {
        ItemBase* ring = inventory->getItem(Group::Bag2, slot);
        inventory->clearSlot(slot, Group::Bag2);
        delete ring;
    }
    inventory->clearSlot(1, Group::Main);
    delete second;

    // Putting a bag into Main slot 2 gives Bag3 its size; removing it 0.
    ASSERT_EQ(inventory->addItem(item("Bag2"), Group::Main, 2, 1), 0);
    EXPECT_EQ(slots(Group::Bag3), 12);
    ItemBase* third = inventory->getItem(Group::Main, 2);
    inventory->clearSlot(2, Group::Main);
    EXPECT_EQ(slots(Group::Bag3), 0);
    delete third;
}

TEST_F(Inventories, PlacingOverflowsThroughTheBags) {
    // Four bags of two slots each give eight slots across Bag1 to Bag4, which the loop of eight
    // rings below fills exactly.
    addBags({"BagTiny", "BagTiny", "BagTiny", "BagTiny"});
    // count 3 searches exactly three slots, count 0 to the end.
    inventory->setGroupSize(Group::House, 8);
    ASSERT_EQ(inventory->addItem(item("RingCopper"), Group::House, 5, 0), 0);
    EXPECT_NE(inventory->getItem(Group::House, 5), nullptr);
    CountedItem* ring = item("RingCopper");
    // Slot 5 is taken and count 1 allows no other, so the ring is refused with 1. Starting at 4
    // with count 3 covers slots 4, 5 and 6, and slot 4 is free.
    EXPECT_EQ(inventory->getGroup(Group::House)->placeItem(ring, 5, 1), 1);
    EXPECT_EQ(inventory->getGroup(Group::House)->placeItem(ring, 4, 3), 0);
    EXPECT_EQ(inventory->getItem(Group::House, 4), ring);
    for (int32_t i = 0; i < 8; ++i) ASSERT_EQ(inventory->addItem(item("RingCopper"), Group::Bag1, 0, 0), 0) << i;
    // All eight adds named Bag1, yet each bag ends with two rings: an add that finds its bag full
    // goes on to the next one.
    for (int32_t group = Group::Bag1; group <= Group::Bag4; ++group) EXPECT_EQ(inventory->countItems(group), 2);
    CountedItem* extra = item("RingCopper");
    // The ninth ring finds no slot in any of the bags. A refused item keeps its group at None and
    // stays with the caller.
    EXPECT_EQ(inventory->addItem(extra, Group::Bag1, 0, 0), 1);
    EXPECT_EQ(extra->group, Group::None);
    delete extra;
    // No entry, no group: refused.
    EXPECT_EQ(inventory->addItem(nullptr, Group::Bag1, 0, 0), 1);
    CountedItem* stray = item("RingCopper");
    EXPECT_EQ(inventory->addItem(stray, 40, 0, 0), 1);
    delete stray;
}

// A swap whose target slot holds a bag puts a non-bag item inside that bag instead of exchanging
// the two.
TEST_F(Inventories, DroppingOnABagPutsTheItemIntoIt) {
    addBags({"BagTiny"});
    inventory->setGroupSize(Group::House, 4);
    ASSERT_EQ(inventory->addItem(item("RingCopper"), Group::House, 0, 1), 0);
    ASSERT_EQ(inventory->addItem(item("RingCopper"), Group::House, 1, 1), 0);
    ASSERT_EQ(inventory->addItem(item("RingCopper"), Group::House, 2, 1), 0);
    // Main slot 0 keeps its bag; the ring ends up in Bag1 and its House slot becomes empty. The
    // bag has two slots, so the third ring is refused below and stays where it was.
    EXPECT_TRUE(inventory->swapItems(Group::House, 0, Group::Main, 0));
    EXPECT_TRUE(inventory->swapItems(Group::House, 1, Group::Main, 0));
    EXPECT_EQ(inventory->countItems(Group::Bag1), 2);
    EXPECT_EQ(inventory->getItem(Group::House, 0), nullptr);
    // A full bag takes nothing, and the swap says so.
    EXPECT_FALSE(inventory->swapItems(Group::House, 2, Group::Main, 0));
    EXPECT_NE(inventory->getItem(Group::House, 2), nullptr);
    // An item of Bag1 moves to Equipment through its natural slot.
    ItemBase* ring = inventory->getItem(Group::Bag1, 0);
    EXPECT_TRUE(inventory->moveToGroup(ring, Group::Equipment));
    EXPECT_EQ(inventory->getItem(Group::Equipment, EquipedLocation::Ring1), ring);
    EXPECT_EQ(inventory->getItem(Group::Bag1, 0), nullptr);
    EXPECT_EQ(inventory->findItem(ring).group, Group::Equipment);
    // Rings of the same entry still lie in Bag1 and House, so this also fixes the search order:
    // Equipment is reached before them. A search without a match gives slot -1.
    EXPECT_EQ(inventory->findItemByEntry(itemEntry("RingCopper")).group, Group::Equipment);
    EXPECT_EQ(inventory->findItemByEntry(itemEntry("Plain")).slot, -1);
}

TEST_F(Inventories, TheHandsOfAnOwnCovenantNpcLieInLoot) {
    inventory->setGroupSize(Group::Loot, 16);
    addBags({"Bag1"});
    CountedItem* shield = item("ShieldWicker");
    inventory->putItem(Group::Loot, kHandSecondary, shield);
    CountedItem* staff = item("StaffCrude");
    // Without an NPC of the hero's own, Loot is plain storage, and the staff and the shield may
    // lie side by side.
    EXPECT_EQ(inventory->getDisplacedItem(staff, Group::Loot, kHandPrimary), nullptr);
    hero->withOwnNpc = true;
    EXPECT_EQ(inventory->getDisplacedItem(staff, Group::Loot, kHandPrimary), shield);
    // The staff now drives the shield out as it would in Equipment, which is why the test opened
    // Bag1 to receive it.
    inventory->putItem(Group::Loot, kHandPrimary, staff);
    EXPECT_EQ(inventory->getItem(Group::Bag1, 0), shield);
    EXPECT_EQ(inventory->getDisplacedItem(shield, Group::Loot, kHandSecondary), staff);
    // Loot bags open only while the loot group is linked.
    EXPECT_EQ(InventoryBase::groupOfBagSlot(Group::Loot, 8), Group::None);
    // Bag groups are numbered in step with their holder slots, so the eighth shared stash bag
    // belongs to slot 7. House is no bag's group and has no holder.
    EXPECT_EQ(InventoryBase::bagSlotOfGroup(Group::SharedStashBag1 + 7).slot, 7);
    EXPECT_EQ(InventoryBase::bagSlotOfGroup(Group::House).group, Group::None);
}

TEST_F(Inventories, CopyMakesAnEqualInventory) {
    addBags({"Bag1"});
    ASSERT_EQ(inventory->addItem(makeItem(&game, "SwordBriar", {"ModifierKeen1"}), Group::Bag1, 0, 0), 0);
    ASSERT_EQ(inventory->addItem(item("PotionHealth1", 6), Group::Bag1, 0, 0), 0);
    TestInventory copy(&game);
    // The copy starts with another House size and an item in it, to show that copyFrom replaces
    // the old state: House ends with the source's 8 slots and no items. The old ring must be
    // deleted, or the leak check would count it.
    copy.setGroupSize(Group::House, 3);
    ASSERT_EQ(copy.addItem(item("RingCopper"), Group::House, 0, 0), 0);
    copy.copyFrom(*inventory);
    EXPECT_EQ(copy.getGroup(Group::House)->slotCount, 8);
    EXPECT_EQ(copy.countItems(Group::House), 0);
    EXPECT_EQ(copy.getGroup(Group::Bag1)->slotCount, 8);
    ASSERT_NE(copy.getItem(Group::Bag1, 1), nullptr);
    EXPECT_EQ(copy.getItem(Group::Bag1, 1)->stackCount, 6);
    // Modifiers and stack counts come along, but the items are new objects, so each inventory can
    // delete its own.
    EXPECT_EQ(copy.getItem(Group::Bag1, 0)->modifiers.size(), 1u);
    EXPECT_NE(copy.getItem(Group::Bag1, 0), inventory->getItem(Group::Bag1, 0));
}

// The identify fee counts Main, Equipment and the four bags, never the
// stash, the loot, the shared stash or a linked group.
TEST_F(Inventories, IdentifyEverythingCountsWhatIsCarried) {
    addBags({"Bag1", "Bag1"});
    inventory->setGroupSize(Group::Loot, 16);
    auto magic = [&] { return makeItem(&game, "SwordBriar", {"ModifierKeen1"}); };
    CountedItem* carried = magic();
    // Taken while the item is at hand, and required to be above zero; with a fee of 0 the sums
    // below would match even if the wrong groups were counted.
    const int32_t fee = identifyCost(carried);
    ASSERT_GT(fee, 0);
    ASSERT_EQ(inventory->addItem(carried, Group::Bag1, 0, 0), 0);
    // One more magic item goes into each group that must not count, so including any of them by
    // mistake would raise the total.
    for (int32_t group : {int32_t(Group::Stash), int32_t(Group::Loot), int32_t(Group::SharedStash)})
        inventory->putItem(group, 3, magic());
    CountedItem* second = magic();
    const int32_t secondFee = identifyCost(second);
    ASSERT_EQ(inventory->addItem(second, Group::Bag2, 0, 0), 0);
    EXPECT_EQ(identifyEverythingCost(*inventory), fee + secondFee);
    inventory->getGroup(Group::Bag2)->linked = true;
    EXPECT_EQ(identifyEverythingCost(*inventory), fee);
    // Unlinked again so that Bag2 counts once more. With the first sword identified, only the
    // second fee is left.
    inventory->getGroup(Group::Bag2)->linked = false;
    inventory->getItem(Group::Bag1, 0)->identified = true;
    EXPECT_EQ(identifyEverythingCost(*inventory), secondFee);
}

// ---- Placement and requirement rules ----

TEST_F(Inventories, SlotTypesAndFitting) {
    struct SlotCase {
        int32_t group, slot, type;
    };
    // The cases sit at the edges of the ranges: Main 3 is the last bag holder and 4 the first
    // general slot, 42 and 46 are the ends of the powerup range, and 47 is general again.
    for (const SlotCase& c : {SlotCase{Group::Main, 3, ItemSlotType::Bag},
                              {Group::Main, 4, ItemSlotType::General},
                              {Group::Main, 40, ItemSlotType::Key},
                              {Group::Main, 42, ItemSlotType::Powerup},
                              {Group::Main, 46, ItemSlotType::Powerup},
                              {Group::Main, 47, ItemSlotType::General},
                              {Group::Equipment, 0, ItemSlotType::Head},
                              {Group::Equipment, 9, ItemSlotType::Feet},
                              {Group::Equipment, 11, ItemSlotType::Ring},
                              {Group::Equipment, 13, ItemSlotType::Jewelry},
                              {Group::Equipment, 14, ItemSlotType::HandPrimary},
                              {Group::Equipment, 15, ItemSlotType::HandSecondary},
                              {Group::Equipment, 16, ItemSlotType::Ranged},
                              {Group::Equipment, 17, ItemSlotType::None},
                              {Group::Equipment, 20, ItemSlotType::General},
                              {Group::Stash, 0, ItemSlotType::General},
                              {Group::Bag1, 0, ItemSlotType::General}})
        EXPECT_EQ(slotTypeOfSlot(c.slot, c.group), c.type) << c.group << " " << c.slot;

    struct FitCase {
        int32_t itemType, slotType;
        bool fits;
    };
    TestItem probe(&game);
    // An item for both hands goes only into the primary hand, while one for either hand fits both.
    // The general slot takes a potion, but a key slot wants more than the type, which the next
    // table covers.
    for (const FitCase& c : {FitCase{ItemType::HandBoth, ItemSlotType::HandPrimary, true},
                             {ItemType::HandBoth, ItemSlotType::HandSecondary, false},
                             {ItemType::HandEither, ItemSlotType::HandPrimary, true},
                             {ItemType::HandEither, ItemSlotType::HandSecondary, true},
                             {ItemType::Ring, ItemSlotType::Ring, true},
                             {ItemType::Ring, ItemSlotType::Jewelry, false},
                             {ItemType::Potion, ItemSlotType::General, true},
                             {ItemType::Bag, ItemSlotType::Bag, true},
                             {ItemType::Tome, ItemSlotType::Tome, true},
                             {ItemType::Other, ItemSlotType::Key, false},
                             {ItemType::Other, ItemSlotType::Powerup, false},
                             {ItemType::Head, ItemSlotType::None, false}}) {
        probe.itemType = c.itemType;
        EXPECT_EQ(probe.fitsSlotType(c.slotType), c.fits) << c.itemType << " in " << c.slotType;
    }

    // Powerup slots take what can be used but a bag; key slots what opens.
    struct UseCase {
        int32_t itemType;
        bool usable, tagged;
        int32_t slotType;
        bool fits;
    };
    for (const UseCase& c : {UseCase{ItemType::Potion, true, false, ItemSlotType::Powerup, true},
                             {ItemType::Bag, true, false, ItemSlotType::Powerup, false},
                             {ItemType::Potion, false, false, ItemSlotType::Powerup, false},
                             {ItemType::Other, false, true, ItemSlotType::Key, true},
                             {ItemType::Potion, true, false, ItemSlotType::Key, false}}) {
        // A new item for each case, because a flag or key name left from the case before would
        // change the answer.
        TestItem use(&game);
        use.itemType = c.itemType;
        use.canBeUsedFlag = c.usable;
        if (c.tagged) use.keyNames.push_back("KeyIron");
        EXPECT_EQ(use.fitsSlotType(c.slotType), c.fits) << c.itemType << " in " << c.slotType;
    }
    // Powerup slot i is Main's slot from the range's start.
    EXPECT_EQ(InventoryLayout::powerupCount(), 5);
    EXPECT_EQ(InventoryLayout::powerupSlot(0), 42);
    EXPECT_EQ(InventoryLayout::powerupSlot(4), 46);
    EXPECT_EQ(InventoryLayout::powerupSlot(5), -1);
    EXPECT_EQ(InventoryLayout::powerupSlot(-1), -1);
}

// canEquipInSlot goes by the slot type it is given and, for a bag slot, also by the bag lying
// there and the room inside it.
TEST_F(Inventories, ABagSlotTakesABagOrFillsTheBagItHolds) {
    addBags({"BagTiny"});
    CountedItem* bag = item("Bag2");
    CountedItem* ring = item("RingCopper");
    // A bag is judged by its type alone; a non-bag goes into the held bag.
    EXPECT_TRUE(ItemBase::canEquipInSlot(hero.get(), ItemSlotType::Bag, bag, Group::Main, 0));
    EXPECT_TRUE(ItemBase::canEquipInSlot(hero.get(), ItemSlotType::Bag, ring, Group::Main, 0));
    // Main slot 1 holds no bag, so there is nothing the ring could go into.
    EXPECT_FALSE(ItemBase::canEquipInSlot(hero.get(), ItemSlotType::Bag, ring, Group::Main, 1));
    fill(Group::Bag1);
    EXPECT_FALSE(ItemBase::canEquipInSlot(hero.get(), ItemSlotType::Bag, ring, Group::Main, 0));
    // Same ring and same place as the refusal above; only the slot type passed in differs, and
    // that decides.
    EXPECT_TRUE(ItemBase::canEquipInSlot(hero.get(), ItemSlotType::General, ring, Group::Main, 0));
    EXPECT_FALSE(ItemBase::canEquipInSlot(hero.get(), ItemSlotType::None, ring, Group::Equipment, 17));
    hero->forbiddenSlotType = ItemSlotType::Ring;
    EXPECT_FALSE(ItemBase::canEquipInSlot(hero.get(), ItemSlotType::Ring, ring, Group::Equipment, 10));
    EXPECT_FALSE(ItemBase::canEquipInSlot(nullptr, ItemSlotType::Ring, ring, Group::Equipment, 10));
    delete bag;
    delete ring;
}

// Stat requirements are checked at their exact limit first, then the two challenges, each switched
// on alone.
TEST_F(Inventories, RequirementsAndChallenges) {
    std::unique_ptr<CountedItem> sword(item("SwordBriar"));
    std::unique_ptr<CountedItem> potion(item("PotionHealth1"));
    std::unique_ptr<CountedItem> bag(item("Bag1"));
    EXPECT_TRUE(ItemBase::meetsRequirements(hero.get(), sword.get(), false));
    EXPECT_FALSE(ItemBase::meetsRequirements(nullptr, sword.get(), false));

    // An item that takes 3 Strength off requires 4 at least.
    potion->statChanges.set(CharacterStat::Strength, -3);
    // The requirement is one more than the loss, 3 + 1 = 4, so wearing the item cannot bring
    // Strength to zero.
    EXPECT_EQ(potion->getAttributeRequirement(0), 4);
    EXPECT_EQ(potion->getAttributeRequirement(1), 0);
    sword->attributeRequirements[0] = 30;
    sword->statChanges.set(CharacterStat::Strength, -3);
    // Two requirements meet here, the explicit 30 and the 4 that follows from the loss, and the
    // higher one counts.
    EXPECT_EQ(sword->getAttributeRequirement(0), 30);
    hero->stats.set(CharacterStat::Strength, 29);
    EXPECT_FALSE(ItemBase::meetsRequirements(hero.get(), sword.get(), false));
    // Strength stays at 30 from here on, so the table below is decided by the challenges and not
    // by the stats.
    hero->stats.set(CharacterStat::Strength, 30);
    EXPECT_TRUE(ItemBase::meetsRequirements(hero.get(), sword.get(), false));

    struct ChallengeCase {
        const char* name;
        ItemBase* item;
        bool cursed;
        int32_t rarity;
        bool cursedPasses, primaDonnaPasses;
    };
    // The cursed challenge turns away a sword that is not cursed, and the other one a sword of
    // Normal rarity. The potion and the bag pass both, though they are neither cursed nor of a
    // set.
    for (const ChallengeCase& c : {ChallengeCase{"cursed sword", sword.get(), true, ItemRarity::Normal, true, false},
                                   {"plain sword", sword.get(), false, ItemRarity::Normal, false, false},
                                   {"set sword", sword.get(), false, ItemRarity::Set, false, true},
                                   {"usable potion", potion.get(), false, ItemRarity::Normal, true, true},
                                   {"bag", bag.get(), false, ItemRarity::Normal, true, true}}) {
        SCOPED_TRACE(c.name);
        c.item->cursed = c.cursed;
        c.item->rarity = c.rarity;
        hero->cursedChallenge = true;
        EXPECT_EQ(ItemBase::meetsRequirements(hero.get(), c.item, false), c.cursedPasses);
        hero->cursedChallenge = false;
        hero->primaDonnaChallenge = true;
        EXPECT_EQ(!ItemBase::blockedByPrimaDonnaChallenge(hero.get(), c.item), c.primaDonnaPasses);
        hero->primaDonnaChallenge = false;
    }
    sword->rarity = ItemRarity::Normal;
    // The sword is neither cursed nor a set item now, so it is the key name alone that gets it
    // past the cursed challenge.
    sword->keyNames = {"KeyTower"};
    hero->cursedChallenge = true;
    EXPECT_TRUE(ItemBase::meetsRequirements(hero.get(), sword.get(), false));
    // Tags match without regard to case but only as a whole; a name that is one letter short does
    // not match.
    EXPECT_TRUE(sword->hasTag("keytower"));
    EXPECT_FALSE(sword->hasTag("KeyTowe"));
    hero->cursedChallenge = false;
}

TEST_F(Inventories, UnidentifiedMagicItemsAndEntitiesWithoutStats) {
    std::unique_ptr<CountedItem> magic(makeItem(&game, "SwordBriar", {"ModifierKeen1"}));
    ASSERT_TRUE(magic->needsIdentify());
    // With Level and Strength at 0 the unidentified sword is refused, and passing true as the last
    // argument lets it through.
    hero->stats.set(CharacterStat::Level, 0);
    hero->stats.set(CharacterStat::Strength, 0);
    EXPECT_FALSE(ItemBase::meetsRequirements(hero.get(), magic.get(), false));
    EXPECT_TRUE(ItemBase::meetsRequirements(hero.get(), magic.get(), true));
    // That argument does not lift everything: a requirement the entity forbids still refuses the
    // item, and so does the cursed challenge below.
    hero->forbiddenRequirement = magic->basicType;
    EXPECT_FALSE(ItemBase::meetsRequirements(hero.get(), magic.get(), true));
    // Set back to a value that does not match, so the next refusal can come only from the
    // challenge.
    hero->forbiddenRequirement = -100;
    hero->cursedChallenge = true;
    EXPECT_FALSE(ItemBase::meetsRequirements(hero.get(), magic.get(), true));
    hero->cursedChallenge = false;

    // Without stats the server refuses and the client allows.
    class ClientItem : public TestItem {
    public:
        explicit ClientItem(TestGame* owner) : TestItem(owner) {}
        bool isServerSide() const override { return false; }
    };
    ClientItem mirror(&game);
    mirror.setEntry(itemEntry("SwordBriar"));
    // Both swords now meet an entity without stats, and they differ in the side they report, which
    // settles the answer.
    hero->withStats = false;
    EXPECT_FALSE(ItemBase::meetsRequirements(hero.get(), magic.get(), false));
    EXPECT_TRUE(ItemBase::meetsRequirements(hero.get(), &mirror, false));
}

// The same entry gives different answers depending on its group, so each case places a new item,
// asks, and deletes it.
TEST_F(Inventories, UseActionsFollowWhereTheItemLies) {
    addBags({"Bag1"});
    inventory->setGroupSize(Group::Loot, 16);
    // The link has to be set before the bag is added, since only a linked Loot group opens
    // LootBag1, here with 8 slots.
    inventory->getGroup(Group::Loot)->linked = true;
    ASSERT_EQ(inventory->addItem(item("Bag1"), Group::Loot, 0, 1), 0);
    ASSERT_EQ(slots(Group::LootBag1), 8);
    struct UseCase {
        const char* entry;
        int32_t group;
        bool usable, equipmentInBag, inStorage;
    };
    // The sword shows the effect of place: usable from Bag1 and Stash but not from a loot bag, and
    // counted as equipment in a bag only in Bag1. The letter cannot be used even from Bag1.
    for (const UseCase& c : {UseCase{"SwordBriar", Group::Bag1, true, true, false},
                             {"SwordBriar", Group::LootBag1, false, false, false},
                             {"SwordBriar", Group::Stash, true, false, true},
                             {"PotionHealth1", Group::Bag1, true, false, false},
                             {"RingCopper", Group::House, false, false, false},
                             {"LetterSealed", Group::Bag1, false, false, false}}) {
        SCOPED_TRACE(std::string(c.entry) + " in " + std::to_string(c.group));
        CountedItem* it = item(c.entry);
        inventory->putItem(c.group, 5, it);
        EXPECT_EQ(it->canBeUsed(), c.usable);
        EXPECT_EQ(it->isEquipmentInBag(), c.equipmentInBag);
        EXPECT_EQ(it->isInStorage(), c.inStorage);
        // Slot 5 is freed for the next case, as several of them use Bag1.
        inventory->getGroup(c.group)->deleteItem(5);
    }
    ItemBase* bag = inventory->getItem(Group::Main, 0);
    EXPECT_TRUE(bag->isBagInHolder());
    std::unique_ptr<CountedItem> magic(makeItem(&game, "SwordBriar", {"ModifierKeen1"}));
    EXPECT_TRUE(magic->canBeUsed());
    magic->useOnPickup = true;
    // The group is written straight into the item without placing it, so the inventory never owns
    // it and the unique_ptr still deletes it.
    magic->group = Group::SharedStashBag1;
    EXPECT_TRUE(magic->isInSharedStashBag());
    EXPECT_TRUE(magic->isEquipmentInBag());
    EXPECT_FALSE(magic->isInStorage());
    // The loot bag is this inventory's own once the group is no longer linked.
    inventory->getGroup(Group::Loot)->linked = false;
}

// Covers the value comparison with worn items, the bonus counts of set pieces, what counts as a
// stack, and the packing of two 16-bit numbers.
TEST_F(Inventories, UpgradesSetPiecesStacksAndPairs) {
    std::unique_ptr<CountedItem> ring(item("RingCopper"));
    // The hero wears no ring yet, so any ring he can use is an upgrade.
    EXPECT_TRUE(ItemBase::isUpgradeFor(hero.get(), ring.get()));
    CountedItem* worn = item("RingCopper");
    inventory->putItem(Group::Equipment, EquipedLocation::Ring1, worn);
    EXPECT_FALSE(ItemBase::isUpgradeFor(hero.get(), ring.get()));  // worth the same
    ring->baseValue *= 4.0f;
    // Reset together with the raised base value, so that the comparison does not go by the worth
    // from before the change.
    ring->worth = -1;
    EXPECT_TRUE(ItemBase::isUpgradeFor(hero.get(), ring.get()));
    InventoryHero homeless;
    // This hero was made without an inventory, so there is nothing to compare with and the answer
    // is no.
    EXPECT_FALSE(ItemBase::isUpgradeFor(&homeless, ring.get()));
    std::unique_ptr<CountedItem> potion(item("PotionHealth1"));
    EXPECT_FALSE(ItemBase::isUpgradeFor(hero.get(), potion.get()));

    std::unique_ptr<CountedItem> helm(item("WardenHelm"));
    ASSERT_TRUE(helm->partialBonusEffect || helm->fullBonusEffect);
    // A set piece may carry only one of the two effects, so each is checked on its own. The effect
    // passed in selects which count comes back, and null gives 0.
    if (helm->partialBonusEffect) {
        EXPECT_EQ(helm->getSetBonusCount(helm->partialBonusEffect.get()), helm->partialBonusCount);
    }
    if (helm->fullBonusEffect) {
        EXPECT_EQ(helm->getSetBonusCount(helm->fullBonusEffect.get()), helm->setItemCount);
    }
    EXPECT_EQ(helm->getSetBonusCount(nullptr), 0);

    // The answer follows the current count: one potion is not stackable, two are.
    EXPECT_FALSE(potion->isStackable());
    potion->setStackCount(2);
    EXPECT_TRUE(potion->isStackable());
    EXPECT_FALSE(ring->isStackable());

    EXPECT_EQ(packPair16(3, 7), 3u * 65536u + 7u);
    // Only the low 16 bits of each half survive: 0x12345 becomes 0x2345 and 0xABCDE becomes
    // 0xBCDE. The first argument fills the high half, the second the low one.
    EXPECT_EQ(packPair16(0x12345, 0xABCDE), 0x2345BCDEu);
    const Pair16 pair = unpackPair16(0x00050009u);
    EXPECT_EQ(pair.low, 9u);
    EXPECT_EQ(pair.high, 5u);
}
}  // namespace
