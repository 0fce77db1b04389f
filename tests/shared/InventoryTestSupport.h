#pragma once
// The inventory tests' world: an inventory of counted items whose game is the
// item tests' game, a hero that owns it and answers what the rules ask
// (stats, slot types, its items, its challenges), and the fixture database
// under tests/fixtures/shared/inventory, whose inventory layout is the sample
// content's.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/EnumNames.h"
#include "shared/EntityBase.h"
#include "shared/InventoryBase.h"
#include "shared/ItemTestSupport.h"

// An item that counts the copies alive, so that a test sees every item lost
// or leaked.
class CountedItem : public TestItem {
public:
    explicit CountedItem(TestGame* owner) : TestItem(owner) { ++alive; }
    ~CountedItem() override { --alive; }
    CountedItem(const CountedItem&) = delete;
    CountedItem& operator=(const CountedItem&) = delete;
    static inline int32_t alive = 0;
};

class TestInventory : public InventoryBase {
public:
    explicit TestInventory(TestGame* owner) : game(owner) {}
    void setOwner(EntityBase* entity) override { owner = entity; }
    EntityBase* getOwner() const override { return owner; }
    ItemBase* createItem() override { return new CountedItem(game); }
    GameBase* getGame() const override { return game; }

    TestGame* game = nullptr;
    EntityBase* owner = nullptr;
};

// What the hero heard from its inventory.
struct InventoryEvent {
    std::string kind;  // "added", "removed", "conflict"
    int32_t group = 0;
    int32_t slot = 0;
    const ItemBase* item = nullptr;
    const ItemBase* other = nullptr;
};

class InventoryHero : public EntityBase {
public:
    explicit InventoryHero(InventoryBase* owned = nullptr);
    const StatArray* getStats() const override { return withStats ? &stats : nullptr; }
    int32_t getStat(int32_t stat) const override { return stats.get(stat); }
    InventoryBase* getInventory() const override { return inventory; }
    ItemBase* getItem(int32_t group, int32_t slot) const override;
    bool hasFreeSlot(int32_t group) const override;
    bool hasItemRequirement(int32_t requirement) const override { return requirement != forbiddenRequirement; }
    bool canUseSlotType(int32_t slotType) const override { return slotType != forbiddenSlotType; }
    void onItemAdded(int32_t group, int32_t slot, ItemBase* item) override;
    void onItemRemoved(int32_t group, int32_t slot, ItemBase* item) override;
    void onEquipConflict(ItemBase* item, ItemBase* displaced) override;
    bool isWithOwnCovenantNpc() const override { return withOwnNpc; }
    bool hasCursedChallenge() const override { return cursedChallenge; }
    bool hasPrimaDonnaChallenge() const override { return primaDonnaChallenge; }
    int32_t count(const std::string& kind) const;

    InventoryBase* inventory = nullptr;
    StatArray stats{135};
    bool withStats = true;
    bool withOwnNpc = false;
    bool cursedChallenge = false;
    bool primaDonnaChallenge = false;
    int32_t forbiddenRequirement = -100;
    int32_t forbiddenSlotType = -100;
    std::vector<InventoryEvent> events;
};

// The fixture with the "random", "fieldRecords", "sharedModels" and "gameData" rows.
SystemsSetup inventoryFixtureSetup(uint32_t seed = 12345u);
// Sizes the groups as a player's are: Main from "InventorySize", Equipment
// 18, Stash, the shared stash and House 8, Bookshelf from "BookshelfSize",
// Backup 2.
void sizeHeroInventory(InventoryBase& inventory);
// A new counted item of the fixture entry, built as the game builds items.
CountedItem* makeItem(TestGame* game, const std::string& entry, const std::vector<std::string>& modifiers = {},
                      int32_t stackCount = 1);
// The baseline item record of a game: an item of "BaseItem" in network form.
FieldRecord* makeBaselineItem(TestGame* game);
