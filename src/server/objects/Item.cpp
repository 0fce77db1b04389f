#include "server/objects/Item.h"

#include "gamedata/EnumNames.h"
#include "server/Game.h"

GameBase* Item::getGame() const { return gGame; }

Inventory::Inventory(EntityBase* owner) : owner_(owner) {
    setGroupSize(InventoryGroupIndex::Equipment, kEquipmentSlots);
}

GameBase* Inventory::getGame() const { return gGame; }
