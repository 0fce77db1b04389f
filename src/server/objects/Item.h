#pragma once
// The server's items and inventories. What an item does on the server (use,
// wear, owner events, its share of stats and damage) arrives with the server
// item work; until then an item adds nothing to its holder and the hooks
// below give the neutral answer.
#include <cstdint>

#include "shared/InventoryBase.h"
#include "shared/ItemBase.h"

class DamageRangeList;
class DatabaseEntry;
class Entity;
class Event;
class Sentient;

class Item : public ItemBase {
public:
    GameBase* getGame() const override;

    // The weapon's bonus fraction against the target's monster archetype.
    float egoBonusAgainst(const Entity* target) const {
        (void)target;
        return 0.0f;
    }
    // The entry that replaces this item when a skill upgrades it; none.
    DatabaseEntry* getFallbackEntry() const { return nullptr; }
    // The item's dynamic-stat addition and multiplier while equipped.
    float getDynamicStatChange(int32_t kind) const {
        (void)kind;
        return 0.0f;
    }
    float getDynamicStatMult(int32_t kind) const {
        (void)kind;
        return 0.0f;
    }
    // Destroyed, or worn down to nothing.
    bool isDestroyedOrBroken() const { return isBroken(); }
    // One point of wear under the "UseDurability" rule; at none left the
    // item breaks and its owner's stats are recalculated.
    static void loseDurability(Item* item, Sentient* owner);
    // A game event of the wearer ("SuccessfulHit", "WhenHit"...); items
    // react once they act on the server.
    static void onOwnerEvent(Event* event, Item* item, Sentient* owner) { (void)event, (void)item, (void)owner; }
};

class Inventory : public InventoryBase {
public:
    // The equipment group has a slot per equipment location.
    static constexpr int32_t kEquipmentSlots = 18;

    explicit Inventory(EntityBase* owner);

    void setOwner(EntityBase* owner) override { owner_ = owner; }
    EntityBase* getOwner() const override { return owner_; }
    ItemBase* createItem() override { return new Item(); }
    GameBase* getGame() const override;

    // The items' additions to a stat in a pass of the recalculation, for the
    // groups Equipment and Bookshelf; the value unchanged.
    static void sumEquippedStat(Inventory* inventory, int32_t stat, int32_t& value, int32_t pass) {
        (void)inventory, (void)stat, (void)value, (void)pass;
    }
    void sumGroupStat(int32_t group, int32_t stat, int32_t& value, int32_t pass) {
        (void)group, (void)stat, (void)value, (void)pass;
    }
    // The equipped items' damage entries for a pass; nothing.
    static void addEquipmentDamage(DamageRangeList& list, Inventory* inventory, int32_t pass) {
        (void)list, (void)inventory, (void)pass;
    }

private:
    EntityBase* owner_ = nullptr;
};
