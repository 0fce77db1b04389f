#pragma once
// The server's items and inventories: using and consuming items, wear and
// repair, the reactions of equipped items to their owner's combat events,
// item-set bonuses and the items' share of their holder's stats and damage.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/data/SafeClass.h"
#include "shared/InventoryBase.h"
#include "shared/ItemBase.h"

class DamageRangeList;
class DatabaseEntry;
class Entity;
class Event;
class Player;
class Sentient;
class Skill;

class Item : public ItemBase {
public:
    Item();
    // The three skills go, the ground link is released, then the base.
    ~Item() override;

    // ---- ItemBase operations ----
    // The game's food, drink or item price factor by the item's type.
    float getValueMultiplier() const override;
    // The base set-up, then the on-use and hit skills are made anew.
    void finishSetup() override;
    GameBase* getGame() const override;
    void reset() override;

    // ---- Use ----
    // True when the item is used up and the caller must remove it.
    static bool use(Item* item, Sentient* user, Sentient* owner);
    // A stored item moves into the user's bags; false without room.
    static bool takeFromContainer(Item* item, Sentient* user, Sentient* owner);
    // The guard a guard item stands for; it arrives with the summoning work.
    static void summonGuard(Item* item, Sentient* user) { (void)item, (void)user; }

    // ---- Durability (only with "UseDurability" and a maximum) ----
    static void loseDurability(Item* item, Sentient* owner);
    static void wearOnHit(Entity* target, Sentient* owner, Item* item);
    // Avoidance kinds 1 to 3 (block, parry, deflection).
    static void maybeBreak(int32_t kind, Sentient* owner, Item* item);
    static void wearOnDamaged(Sentient* owner, Item* item, bool critical, bool crushing, bool deepWound);
    static bool wearOnBlock(const Item* item, int32_t kind);
    static void repair(Item* item, Sentient* owner);

    // ---- Owner events ----
    // A combat event the owner broadcast, read from the event's arguments.
    static void onOwnerEvent(Event* event, Item* item, Sentient* owner);
    // The same with the arguments read: other is the target, attacker or
    // killer; victim only for "SuccessfulKill"; value the damage, the
    // avoidance kind or the skill index; flag over time, silent or unused.
    static void onOwnerGameEvent(const std::string& name, Entity* other, Entity* victim, int32_t value, bool melee,
                                 bool flag, Item* item, Sentient* owner);

    // ---- Sets, stats and damage ----
    static bool applySetBonuses(Sentient* sentient, Item* item);
    static float egoBonusAgainst(const Entity* victim, const Item* item);
    float egoBonusAgainst(const Entity* victim) const { return egoBonusAgainst(victim, this); }
    // Pass 0: base stats, 1: derived values, 2: attack speed.
    static void applyStat(int32_t kind, int32_t stat, const Item* item, int32_t& value);
    static void addDamage(const Item* item, DamageRangeList& list, int32_t kind);
    static void announcePickup(const Item* item, Player* player);
    static void setGroundEntity(Entity* ground, Item* item);

    // The entry that replaces this item when a skill upgrades it
    // ("NextItemInCycle"); none when the entry names none.
    DatabaseEntry* getFallbackEntry() const { return nextItemInCycle; }
    // The item's dynamic-stat addition and multiplier while equipped.
    float getDynamicStatChange(int32_t kind) const;
    float getDynamicStatMult(int32_t kind) const;
    // Destroyed, or worn down to nothing.
    bool isDestroyedOrBroken() const { return broken || (maxDurability > 0 && durability < 1); }

    // ---- Fields' accessors ----
    Entity* groundEntity() const { return groundEntity_.get(); }

private:
    SafePointer<Entity> groundEntity_;
    std::unique_ptr<Skill> useSkill_;
    std::unique_ptr<Skill> hitSkill_;
    std::unique_ptr<Skill> whenHitSkillObject_;
};

class Inventory : public InventoryBase {
public:
    // The equipment group has a slot per equipment location.
    static constexpr int32_t kEquipmentSlots = 18;

    explicit Inventory(EntityBase* owner);

    // A linked group comes from the owning sentient when there is one.
    InventorySlotGroup* getGroup(int32_t index) override;
    // Only a sentient owns an inventory; anything else leaves it ownerless.
    void setOwner(EntityBase* owner) override;
    EntityBase* getOwner() const override;
    ItemBase* createItem() override { return new Item(); }
    GameBase* getGame() const override;

    // The item at the slot is used; a used-up item leaves its slot (and is
    // deleted).
    static void useItem(int32_t slot, Inventory* inventory, int32_t group, Sentient* user, Sentient* owner);
    // Every item's addition to a stat in a pass, for one group in slot order,
    // or for Equipment and Bookshelf.
    void sumGroupStat(int32_t group, int32_t stat, int32_t& value, int32_t pass);
    static void sumEquippedStat(Inventory* inventory, int32_t stat, int32_t& value, int32_t pass);
    // The equipped items' damage entries for a pass.
    static void addEquipmentDamage(DamageRangeList& list, Inventory* inventory, int32_t pass);

private:
    Sentient* owner_ = nullptr;
};
