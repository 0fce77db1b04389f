/*
 * Builds what the inventory tests share: a hero that logs what its inventory reports, the fixture
 * set-up, group sizes, and finished items. Sizes come partly from the loaded game data and items
 * from the fixture database, so a SystemsEnvironment or the driver has to be running before those
 * helpers are called.
 */
#include "shared/InventoryTestSupport.h"

#include <gtest/gtest.h>

#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"

InventoryHero::InventoryHero(InventoryBase* owned) : inventory(owned) {
    stats.set(CharacterStat::Level, 10);
    // Relies on the five attributes having consecutive stat numbers from Strength on.
    for (int32_t i = 0; i < 5; ++i) stats.set(CharacterStat::Strength + i, 50);
    if (inventory) inventory->setOwner(this);
}

ItemBase* InventoryHero::getItem(int32_t group, int32_t slot) const {
    return inventory ? inventory->getItem(group, slot) : nullptr;
}

bool InventoryHero::hasFreeSlot(int32_t group) const {
    const InventorySlotGroup* g = inventory ? inventory->getGroup(group) : nullptr;
    return g && g->hasFreeSlot();
}

void InventoryHero::onItemAdded(int32_t group, int32_t slot, ItemBase* item) {
    if (item) events.push_back({"added", group, slot, item, nullptr});
}

void InventoryHero::onItemRemoved(int32_t group, int32_t slot, ItemBase* item) {
    if (item) events.push_back({"removed", group, slot, item, nullptr});
}

// A conflict has no place of its own; the two zeros are fillers, not group 0, slot 0.
void InventoryHero::onEquipConflict(ItemBase* item, ItemBase* displaced) {
    events.push_back({"conflict", 0, 0, item, displaced});
}

int32_t InventoryHero::count(const std::string& kind) const {
    int32_t n = 0;
    for (const InventoryEvent& event : events) n += event.kind == kind ? 1 : 0;
    return n;
}

// The fixed seed makes the random spreads and durability of finishSetup repeat from run to run.
SystemsSetup inventoryFixtureSetup(uint32_t seed) {
    return SystemsSetup{.base = fixturePath("shared/inventory"),
                        .prefix = "thornvale-inventory-",
                        .colors = true,
                        .random = true,
                        .seed = seed,
                        .database = true,
                        .loadDatabase = true,
                        .rows = {"fieldRecords", "sharedModels", "gameData"}};
}

// Bag groups are left out because they get their slots from the bags put into Main.
void sizeHeroInventory(InventoryBase& inventory) {
    namespace Group = InventoryGroupIndex;
    inventory.setGroupSize(Group::Main, gGameData->inventorySize);
    inventory.setGroupSize(Group::Equipment, 18);
    inventory.setGroupSize(Group::Stash, 8);
    inventory.setGroupSize(Group::SharedStash, 8);
    inventory.setGroupSize(Group::House, 8);
    inventory.setGroupSize(Group::Bookshelf, gGameData->bookshelfSize);
    inventory.setGroupSize(Group::Backup, 2);
}

// Modifiers have to be added before applyModifiers. A refused one fails the test, yet the item is
// still returned, owned by the caller.
CountedItem* makeItem(TestGame* game, const std::string& entry, const std::vector<std::string>& modifiers,
                      int32_t stackCount) {
    auto* item = new CountedItem(game);
    item->setEntry(itemEntry(entry));
    for (const std::string& modifier : modifiers)
        EXPECT_TRUE(item->addMagicModifier(false, itemEntry(modifier), 0.4f)) << entry << " " << modifier;
    item->applyModifiers();
    item->finishSetup();
    item->setStackCount(stackCount);
    return item;
}

// The record outlives both the stream and the local item. The caller frees it with
// deleteFieldRecord and sets it as the game's baselineItem itself.
FieldRecord* makeBaselineItem(TestGame* game) {
    TestItem base(game);
    base.setEntry(itemEntry("BaseItem"));
    BitStream s;
    s.setBitPacked(true);
    s.beginRecordWithStamps(nullptr, true);
    base.write(s, false);
    s.stopRecording();
    return s.takeRecord();
}
