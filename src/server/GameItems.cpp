// Keys shared between players: a key one player picks up opens doors for all.
#include <algorithm>
#include <vector>

#include "gamedata/GameData.h"
#include "server/Game.h"
#include "server/Sentient.h"
#include "server/objects/Item.h"

namespace {

// A finished copy of the item's entry in the player's key range of Main; the
// copy is deleted when it does not fit. Null when it was not placed.
Item* placeKeyCopy(const Item* key, Player* player) {
    DatabaseEntry* entry = key ? key->getEntry() : nullptr;
    if (!entry || !player || !player->inventory || !gGameData) return nullptr;
    auto* copy = new Item();
    copy->setEntry(entry);
    copy->applyModifiers();
    copy->finishSetup();
    // The shared placement rule takes every Main slot for a bag holder, so
    // the first empty slot of the key range is filled directly.
    InventorySlotGroup* main = player->inventory->getGroup(InventoryGroupIndex::Main);
    const int32_t start = std::max(gGameData->inventoryKeysStart, 0);
    const int32_t end = main ? std::min(start + std::max(gGameData->inventoryNumKeys, 0), main->slotCount) : 0;
    for (int32_t slot = start; slot < end; ++slot) {
        if (main->itemAt(slot)) continue;
        main->setItem(slot, copy);
        return copy;
    }
    delete copy;
    return nullptr;
}

}  // namespace

void Game::shareKeyWithPlayers(Player* finder, Item* key) {
    if (!key || !key->getEntry()) return;
    const std::vector<Player*> present = players;
    for (Player* player : present) {
        if (!player || player == finder) continue;
        if (Item* copy = placeKeyCopy(key, player)) Item::announcePickup(copy, player);
    }
}

void Game::giveSharedKeysToJoiner(Player* joiner) {
    if (!joiner || !gGameData || !gGameData->shouldShareKeys) return;
    const std::vector<Player*> present = players;
    for (const Player* player : present) {
        if (!player || player == joiner || !player->inventory) continue;
        const InventorySlotGroup* main = player->inventory->getGroup(InventoryGroupIndex::Main);
        if (!main) continue;
        // Copies of the joiner's own slots never come back round: the
        // joiner is left out above.
        for (const ItemBase* held : main->items)
            if (held && held->hasTags()) placeKeyCopy(static_cast<const Item*>(held), joiner);
    }
}
