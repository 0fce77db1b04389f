// Stashes: which store a container window opened at one shows.
#include "server/objects/Stash.h"

#include "gamedata/EntryReader.h"
#include "gamedata/EnumNames.h"
#include "server/Covenant.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "shared/InventoryBase.h"

// Loads two flags that choose the store, then translates a window's loot groups into that store's
// groups. mapGroup gets the number first and then asks the player or the covenant for it.
void Stash::loadFromDatabase(DatabaseEntry* entry) {
    Entity::loadFromDatabase(entry);
    const EntryReader r(entry);
    if (!r.hasEntry()) return;
    playerStash_ = r.getBool("PlayerStash");
    sharedStash_ = r.getBool("SharedStash");
}

int32_t Stash::mappedGroupIndex(int32_t group, bool shared) {
    if (group == InventoryGroupIndex::Loot)
        return shared ? InventoryGroupIndex::SharedStash : InventoryGroupIndex::Stash;
    if (group >= InventoryGroupIndex::LootBag1 && group <= InventoryGroupIndex::LootBag8)
        return shared ? group + 12 : group - 9;
    return -1;
}

InventorySlotGroup* Stash::mapGroup(Player* player, int32_t group, const Stash* stash) {
    if (!player || !stash) return nullptr;
    // A covenant store takes the unshared numbers; with both flags set, the shared ones win.
    const int32_t mapped = mappedGroupIndex(group, stash->sharedStash_);
    if (mapped < 0) return nullptr;
    // Naming Sentient calls its version directly, bypassing any override in Player.
    if (stash->playerStash_ || stash->sharedStash_) return player->Sentient::getInventoryGroup(mapped);
    Covenant* covenant = player->covenant();
    return covenant ? covenant->getInventoryGroup(mapped) : nullptr;
}
