#pragma once
// Main's layout from the game data: the four bag holders, then the powerup
// and key ranges and the temporary slot named by the GameSystem constants.
// Powerup slot i is one index for every caller, server and client.
#include <cstdint>

class InventoryBase;

namespace InventoryLayout {
constexpr int32_t kBagHolders = 4;
// The powerup slots that exist (0 without game data).
int32_t powerupCount();
// Main's slot of powerup slot i; -1 for an index outside the range.
int32_t powerupSlot(int32_t index);
bool isPowerupSlot(int32_t mainSlot);
bool isKeySlot(int32_t mainSlot);
// Whether the slot is a holder slot whose bag holds at least one item: such
// a bag never leaves its slot, or its items would be rehoused or lost.
bool holdsFilledBag(const InventoryBase& inventory, int32_t group, int32_t slot);
}  // namespace InventoryLayout
