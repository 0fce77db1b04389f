#pragma once
// An item lying in the world: loot, thrown-away items, money, quest items and
// relics on their pedestals. It shows the item's model, falls with a short
// animation, idles, tells clients what the item is, disappears after the
// item's time on the ground, may be shown to one player only, and is saved
// with the world together with its item.
#include <cstdint>

#include "server/Entity.h"

class Item;
struct WorldPosition;

class ItemGround : public Entity {
public:
    ItemGround();
    // Unless the item belongs elsewhere it goes with the ground entity, with
    // its disappear sound when it timed out untouched.
    ~ItemGround() override;

    // Drops the item on a free spot around the position (within a level's
    // width of rings with wideSearch). None when no spot is free, or when the
    // table is full and keepOnFailure is clear; the item stays the caller's
    // then.
    static ItemGround* spawnDropped(const WorldPosition& position, bool wideSearch, Item* item, bool noTimeout,
                                    bool playFall, bool keepOnFailure);
    static void startFall(ItemGround* ground);
    static bool canBePickedUp(const ItemGround* ground);
    // Hands the item back: the ground entity no longer owns it.
    Item* detachItem();

    // ---- Entity operations ----
    void update(float seconds) override;
    void writeNetworkState(BitStream& stream, Player* receivingPlayer) override;
    bool canBePurged() const override { return false; }
    bool isSavedWithWorld() const override { return !dontSave(); }
    void save(BitStream& stream) override;
    // False when the item record is broken or names no entry this data holds.
    bool load(int32_t version, BitStream& stream) override;
    int32_t getEntityType() const override { return EntityTypeCode::ItemGround; }
    void setExclusiveViewer(Player* player) override;
    Player* getExclusiveViewer() const override;

    // ---- Fields' accessors ----
    Item* item() const { return item_; }
    void setItem(Item* item) { item_ = item; }
    bool itemNotOwned() const { return itemNotOwned_; }
    void setItemNotOwned(bool notOwned) { itemNotOwned_ = notOwned; }
    bool pickedUp() const { return pickedUp_; }
    void setPickedUp(bool picked) { pickedUp_ = picked; }
    float timeOnGround() const { return timeOnGround_; }
    void setTimeOnGround(float seconds) { timeOnGround_ = seconds; }
    Entity* exclusiveViewer() const { return exclusiveViewer_.get(); }

private:
    Item* item_ = nullptr;  // owned unless itemNotOwned
    bool itemNotOwned_ = false;
    bool pickedUp_ = false;
    float timeOnGround_ = 0.0f;  // seconds; 0 never
    SafePointer<Entity> exclusiveViewer_;
};
