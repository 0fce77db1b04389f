/*
 * Moves, stacks, swaps, copies and destroys items held in a fixed array of slot groups. A
 * placement runs from addItem to the group's placeItem, which asks canPlace about empty slots and
 * hands the item to putItem; that stores it through setItem, resizes bag groups and clears a
 * conflicting hand item. Changing a holder slot through putItem or clearSlot calls
 * refreshBagGroups, and items of a shrunken group are placed again or deleted. Slots are raw
 * pointers, and setItem records the new place in an arriving item but leaves a departing one
 * untouched, so fetch the old occupant before overwriting its slot.
 */
#include "shared/InventoryBase.h"

#include <algorithm>

#include "engine/core/Print.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "gamedata/WorldLookups.h"
#include "shared/EntityBase.h"
#include "shared/InventoryLayout.h"
#include "shared/ItemBase.h"

namespace {
namespace Group = InventoryGroupIndex;

constexpr int32_t kHandPrimary = EquipedLocation::HandPrimary;
constexpr int32_t kHandSecondary = EquipedLocation::HandSecondary;

// These are the groups whose slots can hold a bag that opens another group, so a change in one of
// them must be followed by refreshBagGroups.
bool isHolder(int32_t group) {
    return group == Group::Main || group == Group::Stash || group == Group::Loot || group == Group::SharedStash;
}

// Null counts as not two-handed, which lets callers pass the content of an empty slot directly.
bool isTwoHanded(const ItemBase* item) { return item && item->itemType == ItemType::HandBoth; }

bool isBag(const ItemBase* item) { return item && item->itemType == ItemType::Bag; }

// What stacking one item onto another did to the source's count.
bool topUp(ItemBase* target, ItemBase* source) {
    // False means neither count changed: the target does not stack or is already full.
    if (target->maxStack <= 1 || target->stackCount >= target->maxStack) return false;
    // Summed in 64 bits so two large counts cannot overflow. With maxStack 20, a target of 15 and
    // a source of 8, the total is 23: the target is set to 20 and the source to the remaining 3.
    const int64_t total = int64_t(target->stackCount) + int64_t(source->stackCount);
    const int32_t kept = int32_t(std::min<int64_t>(total, target->maxStack));
    target->setStackCount(kept);
    source->setStackCount(int32_t(total - kept));
    return true;
}
}  // namespace

// ---------------------------------------------------------------------------
// InventorySlotGroup

ItemBase* InventorySlotGroup::itemAt(int32_t slot) const {
    return slot >= 0 && slot < slotCount && size_t(slot) < items.size() ? items[size_t(slot)] : nullptr;
}

// Compares pointers, so a null item matches the first empty slot.
int32_t InventorySlotGroup::findItem(const ItemBase* item) const {
    for (int32_t i = 0; i < slotCount; ++i)
        if (items[size_t(i)] == item) return i;
    return -1;
}

int32_t InventorySlotGroup::findItemByEntry(const DatabaseEntry* entry) const {
    for (int32_t i = 0; i < slotCount; ++i) {
        const ItemBase* item = items[size_t(i)];
        const DatabaseEntry* own = item ? item->getEntry() : nullptr;
        if (!own) continue;
        if (own == entry) return i;
        if (own->base && (own->base == entry || own->base->inheritsFrom(entry))) return i;
    }
    return -1;
}

// Bag groups are not refreshed here: a bag deleted from a holder slot leaves its group at the old
// size until the next refreshBagGroups.
void InventorySlotGroup::deleteItem(int32_t slot) {
    ItemBase* item = itemAt(slot);
    if (!item) return;
    items[size_t(slot)] = nullptr;
    delete item;
}

// Neither deletes the previous occupant nor changes the group and slot it remembers. That lets a
// move store an item in its new slot first and empty the old slot afterwards without spoiling the
// recorded new place. Storing the item already there does nothing and tells the owner nothing.
void InventorySlotGroup::setItem(int32_t slot, ItemBase* item) {
    if (slot < 0 || slot >= slotCount || items[size_t(slot)] == item) return;
    EntityBase* owner = inventory ? inventory->getOwner() : nullptr;
    if (owner) owner->onItemRemoved(groupIndex, slot, items[size_t(slot)]);
    items[size_t(slot)] = item;
    if (owner) owner->onItemAdded(groupIndex, slot, item);
    if (item) {
        item->group = groupIndex;
        item->slot = slot;
    }
}

int32_t InventorySlotGroup::placeItem(ItemBase* item, int32_t start, int32_t count) {
    // The range is inclusive: start 2 with count 3 covers slots 2 to 4, and the loop also stops at
    // the end of the group.
    const int32_t last = count < 1 ? slotCount - 1 : start + count - 1;
    for (int32_t slot = std::max(start, 0); slot <= last && slot < slotCount; ++slot) {
        if (items[size_t(slot)]) continue;
        if (inventory->canPlace(item, groupIndex, slot)) {
            // Goes back through the inventory rather than calling setItem, so that a bag landing
            // in a holder slot opens its group and a conflicting hand item is moved out.
            inventory->putItem(groupIndex, slot, item);
            return 0;
        }
    }
    return 1;
}

// Spreads the item over several stacks if needed. On false the item's count may already be lower
// than before; on true it is used up but not deleted, which is left to the caller.
bool InventorySlotGroup::stackItem(ItemBase* item) {
    if (!item) return false;
    for (int32_t slot = 0; slot < slotCount; ++slot) {
        ItemBase* held = items[size_t(slot)];
        if (!held || held == item || held->getEntry() != item->getEntry()) continue;
        if (topUp(held, item) && item->stackCount <= 0) return true;
    }
    return false;
}

bool InventorySlotGroup::hasFreeSlot() const {
    for (int32_t slot = 0; slot < slotCount; ++slot)
        if (!items[size_t(slot)]) return true;
    return false;
}

void InventorySlotGroup::resize(int32_t n, std::vector<ItemBase*>& dropped) {
    if (n < 0) n = 0;
    for (int32_t slot = n; slot < slotCount; ++slot) {
        if (ItemBase* item = items[size_t(slot)]) {
            // slotCount must still have its old value here, because setItem refuses slots at or
            // past it. The count and the list shrink together only after the loop.
            setItem(slot, nullptr);
            dropped.push_back(item);
        }
    }
    slotCount = n;
    items.resize(size_t(n), nullptr);
}

// ---------------------------------------------------------------------------
// InventoryBase

InventoryBase::InventoryBase() {
    // setItem reports groupIndex to the owner and writes it into items, and placeItem uses the
    // back pointer without a null check, so both must be set before a group is used.
    for (int32_t i = 0; i < kGroupCount; ++i) {
        groups_[size_t(i)].groupIndex = i;
        groups_[size_t(i)].inventory = this;
    }
}

// Works on groups_ directly and tells no owner: getOwner is pure virtual here and the derived part
// is already gone when this runs.
InventoryBase::~InventoryBase() {
    for (InventorySlotGroup& group : groups_) {
        if (group.linked) continue;
        for (ItemBase*& item : group.items) {
            delete item;
            item = nullptr;
        }
    }
}

InventorySlotGroup* InventoryBase::getGroup(int32_t index) {
    return index >= 0 && index < kGroupCount ? &groups_[size_t(index)] : nullptr;
}

// Takes ownership of the listed items. Each one tries Bag1 and then the later bags; an item that
// fits nowhere, or has no entry, is deleted.
void InventoryBase::rehouse(std::vector<ItemBase*>& items) {
    for (ItemBase* item : items) {
        if (addItem(item, Group::Bag1, 0, 0) == 0) continue;
        printWarning("No room left for %s: it is lost\n",
                     item->getEntry() ? item->getEntry()->name.c_str() : "an item");
        delete item;
    }
    items.clear();
}

void InventoryBase::resizeGroup(InventorySlotGroup& group, int32_t n) {
    if (n < 0) n = 0;
    if (n == group.slotCount) return;
    std::vector<ItemBase*> dropped;
    group.resize(n, dropped);
    // Runs after the group has its new size, so a dropped item cannot be put back into a slot that
    // is about to vanish.
    rehouse(dropped);
}

void InventoryBase::setGroupSize(int32_t group, int32_t n) {
    InventorySlotGroup* g = getGroup(group);
    if (!g) return;
    if (bagSlotOfGroup(group).group != Group::None) {
        const ItemBase* bag = getBagForGroup(group);
        // The bag in the holder slot overrides the requested size; with no bag there, n stands.
        if (isBag(bag)) n = bag->size;
    }
    resizeGroup(*g, n);
}

int32_t InventoryBase::addItem(ItemBase* item, int32_t group, int32_t start, int32_t count) {
    InventorySlotGroup* g = getGroup(group);
    if (!item || !item->getEntry() || !g) return 1;
    if (g->placeItem(item, start, count) == 0) return 0;
    // Overflow only moves forward: starting at Bag2 tries Bag2, Bag3 and Bag4 but never Bag1. The
    // start and count limits apply to the first group alone.
    if (group >= Group::Bag1 && group <= Group::Bag3) return addItem(item, group + 1, 0, 0);
    return 1;
}

// Whatever one bag could not absorb is carried to the next in the item's own count, so false can
// still mean that part of the stack was used.
bool InventoryBase::stackInto(ItemBase* item, int32_t group) {
    InventorySlotGroup* g = getGroup(group);
    if (!g) return false;
    if (g->stackItem(item)) return true;
    if (group >= Group::Bag1 && group <= Group::Bag3) return stackInto(item, group + 1);
    return false;
}

ItemBase* InventoryBase::getItem(int32_t group, int32_t slot) const {
    const InventorySlotGroup* g = getGroup(group);
    return g ? g->itemAt(slot) : nullptr;
}

bool InventoryBase::hasSlot(int32_t group, int32_t slot) const {
    const InventorySlotGroup* g = getGroup(group);
    return g && slot >= 0 && slot < g->slotCount;
}

void InventoryBase::clearSlot(int32_t slot, int32_t group) {
    InventorySlotGroup* g = getGroup(group);
    if (!g || slot < 0 || slot >= g->slotCount) return;
    g->setItem(slot, nullptr);
    // If a bag was just taken out, this shrinks its group to nothing and rehouses what was inside.
    if (isHolder(group)) refreshBagGroups();
}

void InventoryBase::putItem(int32_t group, int32_t slot, ItemBase* item) {
    InventorySlotGroup* g = getGroup(group);
    if (!g) return;
    g->setItem(slot, item);
    if (isHolder(group)) refreshBagGroups();
    ItemBase* displaced = getDisplacedItem(item, group, slot);
    if (!displaced) return;
    // Read before the move, because placing the displaced item in a bag overwrites the group and
    // slot it remembers.
    const int32_t oldGroup = displaced->group;
    const int32_t oldSlot = displaced->slot;
    if (displaced->getEntry()) {
        InventorySlotGroup* bag1 = getGroup(Group::Bag1);
        bool moved = bag1 && bag1->placeItem(displaced, 0, 0) == 0;
        if (!moved) moved = addItem(displaced, Group::Bag2, 0, 0) == 0;
        // Empties the old hand slot, which still points at the moved item. The nested call ends at
        // once because a null item displaces nothing.
        if (moved) putItem(oldGroup, oldSlot, nullptr);
    }
    // The owner is told of the conflict whether or not a bag had room; without room the displaced
    // item stays where it was.
    if (EntityBase* owner = getOwner()) owner->onEquipConflict(item, displaced);
}

ItemBase* InventoryBase::getDisplacedItem(const ItemBase* item, int32_t group, int32_t slot) const {
    if (!item) return nullptr;
    // Loot follows the hand rules only while the owner is with its own covenant NPC; otherwise it
    // displaces nothing, like the other groups outside Equipment.
    if (group == Group::Loot) {
        const EntityBase* owner = getOwner();
        if (!owner || !owner->isWithOwnCovenantNpc()) return nullptr;
    } else if (group != Group::Equipment) {
        return nullptr;
    }
    if (slot == kHandPrimary && isTwoHanded(item)) return getItem(group, kHandSecondary);
    // The conflict works both ways: anything put in the secondary hand pushes out a two-handed
    // item from the primary hand.
    if (slot == kHandSecondary) {
        ItemBase* primary = getItem(group, kHandPrimary);
        return isTwoHanded(primary) ? primary : nullptr;
    }
    return nullptr;
}

bool InventoryBase::canPlace(const ItemBase* item, int32_t group, int32_t slot) const {
    // Null is allowed so that swapItems can run the same check when one side of the swap is empty.
    if (!item) return true;
    const int32_t slotType = group > Group::Bag4 ? int32_t(ItemSlotType::General) : slotTypeOfSlot(slot, group);
    if (!ItemBase::canEquipInSlot(getOwner(), slotType, item, group, slot)) return false;
    // Items marked noDrop or noStash may lie in groups up to Bag4 or in House, but in no other
    // later group.
    if ((item->noDrop || item->noStash) && group > Group::Bag4 && group != Group::House) return false;
    if (!getDisplacedItem(item, group, slot)) return true;
    // A placement that pushes an item out needs a free slot in at least one bag group, since that
    // is where putItem tries to move it.
    for (int32_t bag = Group::Bag1; bag <= Group::Bag4; ++bag) {
        const InventorySlotGroup* g = getGroup(bag);
        if (g && g->hasFreeSlot()) return true;
    }
    return false;
}

void InventoryBase::mergeStacks(ItemBase* target, ItemBase* source, int32_t sourceGroup, int32_t sourceSlot) {
    if (!target || !source || target == source) return;
    topUp(target, source);
    // A negative group or slot means the source's place is not given, so a used-up source is left
    // for the caller to dispose of.
    if (source->stackCount > 0 || sourceGroup < 0 || sourceSlot < 0) return;
    InventorySlotGroup* g = getGroup(sourceGroup);
    // Deletes only if the slot still holds this very source, so a wrong or outdated place cannot
    // destroy another item.
    if (g && g->itemAt(sourceSlot) == source) g->deleteItem(sourceSlot);
}

bool InventoryBase::swapItems(int32_t fromGroup, int32_t fromSlot, int32_t toGroup, int32_t toSlot) {
    // A place that is no slot would take the item and keep nothing.
    if (!hasSlot(fromGroup, fromSlot) || !hasSlot(toGroup, toSlot)) return false;
    if (fromGroup == toGroup && fromSlot == toSlot) return true;
    ItemBase* source = getItem(fromGroup, fromSlot);
    ItemBase* target = getItem(toGroup, toSlot);
    // Equal entries merge instead of swapping as long as the target has room. A partial merge also
    // returns true and leaves the rest in the source slot.
    if (source && target && source != target && source->getEntry() == target->getEntry() && target->maxStack > 1 &&
        target->stackCount < target->maxStack) {
        mergeStacks(target, source, fromGroup, fromSlot);
        return true;
    }
    // Moving a filled bag would empty its group: its items would be rehoused
    // or, without room, lost.
    if (InventoryLayout::holdsFilledBag(*this, fromGroup, fromSlot)) return false;
    const bool holder = toGroup == Group::Main || toGroup == Group::Stash || toGroup == Group::SharedStash ||
                        (toGroup == Group::Loot && toSlot + 16 <= Group::LootBag8);
    if (holder && isBag(target)) {
        // Dropping onto a bag puts the item into it; true only when it went in.
        const InventorySlotGroup* bagGroup = getGroup(groupOfBagSlot(toGroup, toSlot));
        return source && bagGroup && bagGroup->hasFreeSlot() && moveToGroup(source, bagGroup->groupIndex);
    }
    if (InventoryLayout::holdsFilledBag(*this, toGroup, toSlot)) return false;
    // Both directions are checked before anything is stored, so a refusal leaves both slots as
    // they were.
    if (!canPlace(source, toGroup, toSlot) || !canPlace(target, fromGroup, fromSlot)) return false;
    // Source overwrites target's slot here, and only the local pointer keeps target reachable
    // until the next line stores it over source's old place.
    putItem(toGroup, toSlot, source);
    putItem(fromGroup, fromSlot, target);
    return true;
}

// Goes from the holder slot to the group its bag opens and counts the items there. An empty bag,
// or a slot that opens no group, gives false and may be moved.
bool InventoryLayout::holdsFilledBag(const InventoryBase& inventory, int32_t group, int32_t slot) {
    if (!isHolder(group) || !isBag(inventory.getItem(group, slot))) return false;
    const int32_t bagGroup = InventoryBase::groupOfBagSlot(group, slot);
    return bagGroup != Group::None && inventory.countItems(bagGroup) > 0;
}

bool InventoryBase::moveToGroup(ItemBase* item, int32_t group) {
    if (!item) return false;
    // Looked up before addItem, which overwrites the group and slot the item remembers. An item
    // not yet in this inventory yields slot -1, so there is no old slot to clear.
    const InventoryLocation from = findItem(item);
    if (addItem(item, group, 0, 0) == 0) {
        // The item now lies in the new group; its old slot still names it.
        InventorySlotGroup* old = getGroup(from.group);
        if (from.slot >= 0 && old && old->itemAt(from.slot) == item) putItem(from.group, from.slot, nullptr);
        return true;
    }
    // Equipment gets a second try: when no empty slot accepts the item, it is swapped with
    // whatever occupies the location belonging to its type.
    if (group != Group::Equipment || item->itemType < 0 || item->itemType > ItemType::Ranged) return false;
    const int32_t location = itemTypeToEquipedLocation(item->itemType);
    if (location < 0 || location >= EquipedLocation::None) return false;
    return swapItems(from.group, from.slot, Group::Equipment, location);
}

InventoryLocation InventoryBase::findItem(const ItemBase* item) const {
    for (int32_t group = 0; group < kGroupCount; ++group) {
        const InventorySlotGroup* g = getGroup(group);
        const int32_t slot = g ? g->findItem(item) : -1;
        if (slot >= 0) return {group, slot};
    }
    // Not found is group 0 with slot -1, and group 0 is a real index, so callers must test the
    // slot.
    return {0, -1};
}

InventoryLocation InventoryBase::findItemByEntry(const DatabaseEntry* entry) const {
    for (int32_t group = 0; group < kGroupCount; ++group) {
        const InventorySlotGroup* g = getGroup(group);
        const int32_t slot = g ? g->findItemByEntry(entry) : -1;
        if (slot >= 0) return {group, slot};
    }
    return {0, -1};
}

int32_t InventoryBase::countItems(int32_t group) const {
    const InventorySlotGroup* g = getGroup(group);
    if (!g) return 0;
    int32_t count = 0;
    for (int32_t slot = 0; slot < g->slotCount; ++slot)
        if (g->items[size_t(slot)]) ++count;
    return count;
}

// Cannot call itself again through rehousing: dropped items go to Bag1 to Bag4, which are not
// holders, and a group whose size is unchanged is skipped.
void InventoryBase::refreshBagGroups() {
    auto refresh = [this](int32_t holder, int32_t first, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            InventorySlotGroup* bagGroup = getGroup(first + i);
            if (!bagGroup) continue;
            const ItemBase* bag = getItem(holder, i);
            // A bag of size 8 in Main slot 1 gives the group after Bag1 eight slots; an empty slot
            // or an item that is no bag gives it none.
            resizeGroup(*bagGroup, isBag(bag) ? bag->size : 0);
        }
    };
    refresh(Group::Main, Group::Bag1, 4);
    const InventorySlotGroup* loot = getGroup(Group::Loot);
    // The loot bag groups follow their holder only while Loot is linked; otherwise this leaves
    // their sizes alone.
    if (loot && loot->linked) refresh(Group::Loot, Group::LootBag1, 8);
    refresh(Group::Stash, Group::StashBag1, 8);
    refresh(Group::SharedStash, Group::SharedStashBag1, 8);
}

ItemBase* InventoryBase::getBagForGroup(int32_t group) const {
    const InventoryLocation holder = bagSlotOfGroup(group);
    return holder.group == Group::None ? nullptr : getItem(holder.group, holder.slot);
}

// Maps a bag group back to the slot holding its bag: group 31 is SharedStashBag1 (28) plus 3, so
// its bag lies in SharedStash slot 3. Groups that no bag opens give None.
InventoryLocation InventoryBase::bagSlotOfGroup(int32_t group) {
    if (group >= Group::Bag1 && group <= Group::Bag4) return {Group::Main, group - Group::Bag1};
    if (group >= Group::StashBag1 && group <= Group::StashBag8) return {Group::Stash, group - Group::StashBag1};
    if (group >= Group::LootBag1 && group <= Group::LootBag8) return {Group::Loot, group - Group::LootBag1};
    if (group >= Group::SharedStashBag1 && group <= Group::SharedStashBag8)
        return {Group::SharedStash, group - Group::SharedStashBag1};
    return {Group::None, -1};
}

int32_t InventoryBase::groupOfBagSlot(int32_t holder, int32_t slot) {
    switch (holder) {
        case Group::Main:
            return slot + Group::Bag1;
        case Group::Stash:
            return slot + Group::StashBag1;
        case Group::Loot:
            // Loot slots that would map past LootBag8 open no group, so a bag lying there is
            // treated as an ordinary item.
            return slot + Group::LootBag1 <= Group::LootBag8 ? slot + Group::LootBag1 : int32_t(Group::None);
        case Group::SharedStash:
            return slot + Group::SharedStashBag1;
        default:
            return Group::None;
    }
}

void InventoryBase::copyGroupFrom(int32_t group, const InventoryBase& other) {
    InventorySlotGroup* g = getGroup(group);
    if (!g || g->linked) return;
    const InventorySlotGroup* source = other.getGroup(group);
    // Without a source group n is 0, so the group is emptied and the loop below never touches the
    // null source.
    const int32_t n = source ? source->slotCount : 0;
    // The copy replaces what was there: items of dropped slots are deleted.
    std::vector<ItemBase*> dropped;
    g->resize(n, dropped);
    for (ItemBase* item : dropped) delete item;
    for (int32_t slot = 0; slot < n; ++slot) {
        // The old item must go first: putItem would overwrite the pointer without deleting it.
        g->deleteItem(slot);
        const ItemBase* original = source->itemAt(slot);
        if (!original) continue;
        ItemBase* copy = createItem();
        ItemBase::copyTo(*original, *copy);
        if (copy->getEntry())
            putItem(group, slot, copy);
        else
            delete copy;
    }
}

void InventoryBase::copyFrom(const InventoryBase& other) {
    for (int32_t group = 0; group < kGroupCount; ++group) copyGroupFrom(group, other);
}

int32_t identifyEverythingCost(const InventoryBase& inventory) {
    // Added up in 64 bits and capped at INT32_MAX on return, so a huge total cannot wrap to a
    // negative fee.
    int64_t total = 0;
    for (int32_t group = Group::Main; group <= Group::Bag4; ++group) {
        const InventorySlotGroup* g = inventory.getGroup(group);
        if (!g || g->linked) continue;
        // Empty slots are passed on too, so identifyCost has to accept null.
        for (int32_t slot = 0; slot < g->slotCount; ++slot) total += identifyCost(g->items[size_t(slot)]);
    }
    return total > INT32_MAX ? INT32_MAX : int32_t(total);
}
