#include "server/objects/Item.h"

#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/Game.h"
#include "server/Sentient.h"

namespace {
constexpr float kBreakSoundRange = 100.0f;
}  // namespace

GameBase* Item::getGame() const { return gGame; }

void Item::loseDurability(Item* item, Sentient* owner) {
    if (!item || !gGameData || !gGameData->useDurability || item->maxDurability <= 0 || item->durability == 0) return;
    item->durability -= 1;
    if (item->durability > 0) return;
    item->durability = 0;
    if (!owner) return;
    owner->recalculateStats(false);
    Entity::playSoundAt(owner, "Sounds/Items/itemBroke.wav", kBreakSoundRange, 1.0f);
}

Inventory::Inventory(EntityBase* owner) : owner_(owner) {
    setGroupSize(InventoryGroupIndex::Equipment, kEquipmentSlots);
}

GameBase* Inventory::getGame() const { return gGame; }
