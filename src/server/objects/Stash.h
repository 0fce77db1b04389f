#pragma once
// The object at which a player opens a store: the player's own stash, the
// stash every hero of this machine shares, or the covenant's store.
#include <cstdint>

#include "server/Entity.h"

class InventorySlotGroup;
class Player;

class Stash : public Entity {
public:
    void loadFromDatabase(DatabaseEntry* entry) override;
    // Stashes are made again with each world and never purged.
    bool isSavedWithWorld() const override { return false; }
    bool canBePurged() const override { return false; }

    // The group a container window's group (the loot and its bags) shows at
    // the stash: the player's stash or shared stash groups, or the covenant's
    // store. Null for any other group, without a player, or for a covenant
    // store of a player without a covenant.
    static InventorySlotGroup* mapGroup(Player* player, int32_t group, const Stash* stash);
    // The group number the window's group stands for there; -1 for none.
    static int32_t mappedGroupIndex(int32_t group, bool shared);

    bool playerStash() const { return playerStash_; }
    bool sharedStash() const { return sharedStash_; }
    void setKinds(bool player, bool shared) {
        playerStash_ = player;
        sharedStash_ = shared;
    }

private:
    bool playerStash_ = false;  // "PlayerStash"
    bool sharedStash_ = false;  // "SharedStash"
};
