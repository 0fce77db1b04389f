#pragma once
// The client's inventories (the hero's, the player covenant's and each
// recruit's): they make item mirrors for the records they read.
#include "shared/InventoryBase.h"

class InventoryClient : public InventoryBase {
public:
    // Only the local hero owns an inventory on the client; no entity mirror
    // is the hero, so any other owner leaves it without one.
    void setOwner(EntityBase* owner) override { (void)owner; }
    EntityBase* getOwner() const override { return nullptr; }
    ItemBase* createItem() override;
    GameBase* getGame() const override;
};
