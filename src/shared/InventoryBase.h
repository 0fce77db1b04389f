#pragma once
// The shared half of every inventory: the server's inventories (creatures,
// players, chests, stashes, vendors) and the client's mirror derive from it.
// An inventory is a fixed set of 36 groups of item slots indexed by
// InventoryGroupIndex. The base holds the groups and every rule that decides
// where an item may go: slot types and requirements through the item, the
// bag groups that exist only while a bag lies in a holder slot, two-handed
// weapons against second-hand items, stacking, and the items that may not
// leave their owner. It also writes and reads the inventory record in save
// and network form around the item record.
//
// The inventory owns the items in its groups, except in linked groups, whose
// items belong to another store. Every operation reaches a group through
// getGroup, so a linked group resolves the way the side wants.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/files/SaveVersions.h"
#include "gamedata/DataRefs.h"

class BitStream;
class DatabaseEntry;
class EntityBase;
class GameBase;
class InventoryBase;
class ItemBase;

// Group numbers past the game data's names: the shared stash and its bags.
namespace InventoryGroupIndex {
constexpr int32_t SharedStash = 27;
constexpr int32_t SharedStashBag1 = 28;
constexpr int32_t SharedStashBag8 = 35;
constexpr int32_t None = 36;
}  // namespace InventoryGroupIndex

// Where an item lies: a group (36 none) and a slot (-1 none).
struct InventoryLocation {
    int32_t group = 0;
    int32_t slot = -1;
};

class InventorySlotGroup {
public:
    // First slot holding exactly that item; -1.
    int32_t findItem(const ItemBase* item) const;
    // First slot whose item's entry is the entry, or whose item's entry has a
    // base entry that is it or inherits from it; -1.
    int32_t findItemByEntry(const DatabaseEntry* entry) const;
    // Deletes an item and empties its slot, without telling the owner.
    void deleteItem(int32_t slot);
    // Stores an item (or none), telling the owner what left and what came.
    void setItem(int32_t slot, ItemBase* item);
    // The first empty slot from start (count slots, or to the end for a count
    // below 1) that canPlace allows gets the item: 0; 1 when none.
    int32_t placeItem(ItemBase* item, int32_t start, int32_t count);
    // Tops up stacks of the same entry; true once the item's count is used up.
    bool stackItem(ItemBase* item);
    bool hasFreeSlot() const;
    // The item of a slot; null outside the group.
    ItemBase* itemAt(int32_t slot) const;
    // The slot list becomes n long (n >= 0); the items of dropped slots leave
    // through setItem and are handed back in dropped, for the caller to
    // rehouse or delete.
    void resize(int32_t n, std::vector<ItemBase*>& dropped);

    int32_t slotCount = 0;
    std::vector<ItemBase*> items;  // slotCount long; null = empty
    bool linked = false;
    int32_t groupIndex = 0;
    InventoryBase* inventory = nullptr;
};

class InventoryBase {
public:
    static constexpr int32_t kGroupCount = 36;
    // Entries per group in the network form.
    static constexpr int32_t kNetworkSlots = 30;
    // Bounds of counts read from a record: more groups than this, or a slot
    // count outside 0..kMaxRecordSlots, fail the stream.
    static constexpr int32_t kMaxRecordGroups = 64;
    static constexpr int32_t kMaxRecordSlots = 1024;

    InventoryBase();
    // Deletes the items of every group that is not linked.
    virtual ~InventoryBase();
    InventoryBase(const InventoryBase&) = delete;
    InventoryBase& operator=(const InventoryBase&) = delete;

    // ---- Virtual operations, in slot order ----
    // The group of an index; null outside 0..35.
    virtual InventorySlotGroup* getGroup(int32_t index);
    virtual void setOwner(EntityBase* owner) = 0;
    virtual EntityBase* getOwner() const = 0;
    // A new empty item of the side's item class.
    virtual ItemBase* createItem() = 0;
    // The side's game, whose baseline item codes the slots of the delta form.
    virtual GameBase* getGame() const = 0;

    const InventorySlotGroup* getGroup(int32_t index) const {
        return const_cast<InventoryBase*>(this)->getGroup(index);
    }

    // ---- Groups and slots ----
    // A bag group takes the size of the bag that opens it instead of n.
    void setGroupSize(int32_t group, int32_t n);
    // 0 placed, 1 no room; Bag1 overflows into Bag2, Bag3 and Bag4.
    int32_t addItem(ItemBase* item, int32_t group, int32_t start, int32_t count);
    // Stacks onto the group's stacks, overflowing like addItem.
    bool stackInto(ItemBase* item, int32_t group);
    ItemBase* getItem(int32_t group, int32_t slot) const;
    // The group exists and the slot lies inside it.
    bool hasSlot(int32_t group, int32_t slot) const;
    // Empties the slot (the item stays the caller's); a holder refreshes its
    // bag groups.
    void clearSlot(int32_t slot, int32_t group);
    // Stores the item, refreshes bag groups for a holder, and moves what the
    // item displaces (a second-hand item against a two-handed one) into a bag.
    void putItem(int32_t group, int32_t slot, ItemBase* item);
    // False, and nothing moves, when either place is no slot or the rules refuse.
    bool swapItems(int32_t fromGroup, int32_t fromSlot, int32_t toGroup, int32_t toSlot);
    bool moveToGroup(ItemBase* item, int32_t group);
    InventoryLocation findItem(const ItemBase* item) const;
    InventoryLocation findItemByEntry(const DatabaseEntry* entry) const;
    int32_t countItems(int32_t group) const;
    // Sizes every bag group from the bag in its holder slot.
    void refreshBagGroups();
    // What putting the item at (group, slot) pushes out; null for nothing.
    ItemBase* getDisplacedItem(const ItemBase* item, int32_t group, int32_t slot) const;
    bool canPlace(const ItemBase* item, int32_t group, int32_t slot) const;
    // Tops up target from source; a used-up source is deleted from its slot
    // when the slot is given.
    void mergeStacks(ItemBase* target, ItemBase* source, int32_t sourceGroup, int32_t sourceSlot);
    // The item in the holder slot of a bag group; null for other groups.
    ItemBase* getBagForGroup(int32_t group) const;
    static InventoryLocation bagSlotOfGroup(int32_t group);
    static int32_t groupOfBagSlot(int32_t holder, int32_t slot);
    // Makes the group a copy of the other's (a linked group is left alone).
    void copyGroupFrom(int32_t group, const InventoryBase& other);
    void copyFrom(const InventoryBase& other);

    // ---- The record (InventoryRecord.cpp) ----
    // The save form at an older version writes its items as that version did.
    void write(BitStream& stream, bool saveFile, int32_t saveVersion = kNewestSaveRecordVersion) const;
    void writeGroup(int32_t group, BitStream& stream, bool saveFile,
                    int32_t saveVersion = kNewestSaveRecordVersion) const;
    // False, with the stream failed, when a count is out of bounds or the
    // record breaks off: the caller refuses the message or save.
    bool read(BitStream& stream, bool includeLinked, bool saveFile, int32_t version);
    bool readGroup(BitStream& stream, bool includeLinked, bool saveFile, int32_t version, int32_t group);
    // Reads an item record into a new item and puts it there; an item of no
    // known entry is reported and deleted.
    bool replaceItemFromStream(int32_t group, int32_t slot, BitStream& stream, bool saveFile, int32_t version);

private:
    // Resizes a group; the items of dropped slots go back into the bags, and
    // are deleted with a warning when no bag has room.
    void resizeGroup(InventorySlotGroup& group, int32_t n);
    void rehouse(std::vector<ItemBase*>& items);
    // One slot entry of the record.
    bool readEntry(BitStream& stream, bool includeLinked, bool saveFile, int32_t version, int32_t group, int32_t slot);

    std::array<InventorySlotGroup, kGroupCount> groups_;
};

// The fee to identify every unidentified item in Main, Equipment and Bag1
// to Bag4, leaving out absent and linked groups.
int32_t identifyEverythingCost(const InventoryBase& inventory);
