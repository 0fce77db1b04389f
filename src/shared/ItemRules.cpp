// Where an item may go and whether an entity may use it: slot types, the
// requirements with the challenges, the location predicates behind the use
// hints and actions.
#include <strings.h>

#include <algorithm>

#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/StatArray.h"
#include "gamedata/WorldLookups.h"
#include "shared/EntityBase.h"
#include "shared/InventoryBase.h"
#include "shared/InventoryLayout.h"
#include "shared/ItemBase.h"
#include "shared/StatusEffectBase.h"

namespace {
namespace Group = InventoryGroupIndex;

// Names only the storage groups themselves. An item inside a StashBag or SharedStashBag group is
// not in storage by this test; isEquipmentInBag and isInSharedStashBag cover those ranges.
bool inStorageGroup(int32_t group) {
    return group == Group::Stash || group == Group::Loot || group == Group::SharedStash;
}

// Bags, usable items and tagged items escape both challenges.
bool challengeExempt(const ItemBase* item) {
    // One of the three marks is enough. Both challenge checks ask this last, after they know the
    // challenge is active.
    return item->itemType == ItemType::Bag || item->canBeUsedFlag || item->hasTags();
}
}  // namespace

// Judges by type, flag and tags alone; level, attributes and challenges belong to
// meetsRequirements. The first comparison works only while ItemSlotType and ItemType keep the same
// numbers from Head through Jewelry.
bool ItemBase::fitsSlotType(int32_t slotType) const {
    if (slotType >= ItemSlotType::Head && slotType <= ItemSlotType::Jewelry) return itemType == slotType;
    switch (slotType) {
        case ItemSlotType::HandPrimary:
            // HandEither is accepted by both hand slots, HandBoth by the primary one only. What
            // the other hand holds is not looked at here.
            return itemType == ItemType::HandPrimary || itemType == ItemType::HandEither ||
                   itemType == ItemType::HandBoth;
        case ItemSlotType::HandSecondary:
            return itemType == ItemType::HandSecondary || itemType == ItemType::HandEither;
        case ItemSlotType::Ranged:
            return itemType == ItemType::Ranged;
        case ItemSlotType::Bag:
            return itemType == ItemType::Bag;
        case ItemSlotType::Guard:
            return itemType == ItemType::Guard;
        case ItemSlotType::Relic:
            return itemType == ItemType::Relic;
        case ItemSlotType::Tome:
            return itemType == ItemType::Tome;
        case ItemSlotType::General:
            return true;
        case ItemSlotType::Powerup:
            // A bag is refused here even when its canBeUsedFlag is set.
            return canBeUsedFlag && itemType != ItemType::Bag;
        case ItemSlotType::Key:
            return hasTags();
        default:
            return false;
    }
}

// Checks run from cheap to specific: a null item fails, a general slot accepts, then the entity
// must be able to use the slot type and meet the item's requirements, and only then does the
// item's own type decide.
bool ItemBase::canEquipInSlot(const EntityBase* entity, int32_t slotType, const ItemBase* item, int32_t group,
                              int32_t slot) {
    if (!item) return false;
    // Accepting here, before the entity is examined, lets an item be stored in a general slot by
    // someone who could not wear it, and even with a null entity.
    if (slotType == ItemSlotType::General) return true;
    if (slotType == ItemSlotType::None || !entity || !entity->canUseSlotType(slotType)) return false;
    // Passing false means an unidentified item gets no waiver and must meet level and attributes
    // like a known one.
    if (!meetsRequirements(entity, item, false)) return false;
    // Something other than a bag, aimed at a holder with a bag in it, is accepted when that bag's
    // own group has a free slot. With an empty holder or a full bag the code falls through to
    // fitsSlotType, which refuses it.
    if (slotType == ItemSlotType::Bag && item->itemType != ItemType::Bag) {
        const ItemBase* held = entity->getItem(group, slot);
        if (held && held->itemType == ItemType::Bag) {
            const int32_t bagGroup = InventoryBase::groupOfBagSlot(group, slot);
            if (bagGroup != Group::None && entity->hasFreeSlot(bagGroup)) return true;
        }
    }
    return item->fitsSlotType(slotType);
}

namespace InventoryLayout {
// Yields 0 without game data or for a negative setting. The two functions below rely on that: a
// positive count proves that gGameData may be dereferenced.
int32_t powerupCount() { return gGameData ? std::max(gGameData->inventoryNumPowerups, 0) : 0; }

int32_t powerupSlot(int32_t index) {
    // With a start of 5 and a count of 4, indices 0 to 3 give slots 5 to 8 and index 4 gives -1.
    if (index < 0 || index >= powerupCount()) return -1;
    return gGameData->inventoryPowerupsStart + index;
}

bool isPowerupSlot(int32_t mainSlot) {
    const int32_t count = powerupCount();
    return count > 0 && mainSlot >= gGameData->inventoryPowerupsStart &&
           mainSlot < gGameData->inventoryPowerupsStart + count;
}

bool isKeySlot(int32_t mainSlot) {
    // A count of zero or less means there are no key slots, whatever the start says.
    if (!gGameData || gGameData->inventoryNumKeys <= 0) return false;
    return mainSlot >= gGameData->inventoryKeysStart &&
           mainSlot < gGameData->inventoryKeysStart + gGameData->inventoryNumKeys;
}
}  // namespace InventoryLayout

// Main's bag holders take bags, its powerup and key ranges powerups and
// keys, its other slots anything.
int32_t slotTypeOfSlot(int32_t slot, int32_t group) {
    // The first match wins, so a slot lying in both a bag holder and a configured range is a bag
    // slot, and powerups go before keys.
    if (group == Group::Main) {
        if (slot >= 0 && slot < InventoryLayout::kBagHolders) return ItemSlotType::Bag;
        if (InventoryLayout::isPowerupSlot(slot)) return ItemSlotType::Powerup;
        if (InventoryLayout::isKeySlot(slot)) return ItemSlotType::Key;
        return slot >= 0 ? int32_t(ItemSlotType::General) : int32_t(ItemSlotType::None);
    }
    // In groups other than Main and Equipment the slot number is not checked at all.
    if (group != Group::Equipment) return ItemSlotType::General;
    // The location number is returned as the slot type, so the two enums must agree from Head
    // through Feet. Rings and jewelry need the switch because two locations share one type.
    if (slot >= EquipedLocation::Head && slot <= EquipedLocation::Feet) return slot;
    switch (slot) {
        case EquipedLocation::Ring1:
        case EquipedLocation::Ring2:
            return ItemSlotType::Ring;
        case EquipedLocation::Jewelry1:
        case EquipedLocation::Jewelry2:
            return ItemSlotType::Jewelry;
        case EquipedLocation::HandPrimary:
            return ItemSlotType::HandPrimary;
        case EquipedLocation::HandSecondary:
            return ItemSlotType::HandSecondary;
        case EquipedLocation::Ranged:
            return ItemSlotType::Ranged;
        case EquipedLocation::None:
            return ItemSlotType::None;
        default:
            // Negative slots lie in no location; those past None are free.
            return slot > EquipedLocation::None ? int32_t(ItemSlotType::General) : int32_t(ItemSlotType::None);
    }
}

bool ItemBase::meetsRequirements(const EntityBase* entity, const ItemBase* item, bool allowUnidentified) {
    if (!entity || !item) return false;
    const StatArray* stats = entity->getStats();
    // Challenges and the basic type are tested before the unidentified waiver, so that waiver
    // never lifts them.
    if (blockedByCursedChallenge(entity, item) || blockedByPrimaDonnaChallenge(entity, item)) return false;
    if (!entity->hasItemRequirement(item->basicType)) return false;
    // Waives only the level and attribute checks that follow.
    if (allowUnidentified && !item->isIdentified() && item->needsIdentify()) return true;
    // With no stats to compare, a server-side item is refused and any other is let through.
    if (!stats) return !item->isServerSide();
    const int32_t level = stats->get(CharacterStat::Level);
    if (level < item->levelRequirement || level < item->egoLevelRequirement) return false;
    // Relies on the attributes standing in one unbroken run from Strength in CharacterStat.
    for (int32_t i = 0; i < kAttributeCount; ++i)
        if (stats->get(CharacterStat::Strength + i) < item->getAttributeRequirement(i)) return false;
    return true;
}

// Null arguments count as not blocked, so callers that must refuse null have to test for it
// themselves, as meetsRequirements does.
bool ItemBase::blockedByCursedChallenge(const EntityBase* entity, const ItemBase* item) {
    if (!entity || !item || !entity->hasCursedChallenge()) return false;
    return !item->cursed && !challengeExempt(item);
}

bool ItemBase::blockedByPrimaDonnaChallenge(const EntityBase* entity, const ItemBase* item) {
    if (!entity || !item || !entity->hasPrimaDonnaChallenge()) return false;
    // Depends on the order of ItemRarity: whatever ranks below Set is blocked unless exempt.
    return item->rarity < ItemRarity::Set && !challengeExempt(item);
}

// An item that lowers an attribute asks for one point more than it takes, so the wearer keeps at
// least 1. With a change of -5 and an own requirement of 3 the result is 6; with an own
// requirement of 10 it stays 10.
int32_t ItemBase::getAttributeRequirement(int32_t attribute) const {
    if (attribute < 0 || attribute >= kAttributeCount) return 0;
    // Widened before negating because -INT32_MIN does not fit in 32 bits; the added point could
    // overflow too, hence the clamp below.
    int64_t lowered = -int64_t(statChanges.get(CharacterStat::Strength + attribute));
    if (lowered > 0) lowered += 1;
    const int32_t own = attributeRequirements[attribute];
    if (lowered > INT32_MAX) lowered = INT32_MAX;
    return lowered > own ? int32_t(lowered) : own;
}

// Using here covers looting, identifying and equipping as well as the item's own use, so one true
// answer is enough.
bool ItemBase::canBeUsed() const {
    if (isInStorage()) return true;
    if (needsIdentify()) return true;
    if (isEquipmentInBag()) return true;
    return canBeUsedFlag;
}

// Items used on pickup never count as stored, even in a storage group.
bool ItemBase::isInStorage() const { return !useOnPickup && inStorageGroup(group); }

bool ItemBase::isEquipmentInBag() const {
    const bool inBag = (group >= Group::Bag1 && group <= Group::Bag4) ||
                       (group >= Group::StashBag1 && group <= Group::StashBag8) ||
                       (group >= Group::SharedStashBag1 && group <= Group::SharedStashBag8);
    if (!inBag) return false;
    // The list names what is not equipment; any other type counts, so a new type that cannot be
    // worn has to be added here.
    switch (itemType) {
        case ItemType::Tome:
        case ItemType::Relic:
        case ItemType::QuestStart:
        case ItemType::Food:
        case ItemType::Drink:
        case ItemType::Potion:
        case ItemType::Other:
            return false;
        default:
            return true;
    }
}

// In Main any slot will do, not just the bag holders. A bag lying inside another bag does not
// qualify.
bool ItemBase::isBagInHolder() const {
    return itemType == ItemType::Bag && (group == Group::Main || inStorageGroup(group));
}

bool ItemBase::isInSharedStashBag() const { return group >= Group::SharedStashBag1 && group <= Group::SharedStashBag8; }

bool ItemBase::isUpgradeFor(const EntityBase* entity, const ItemBase* item) {
    if (!entity || !item) return false;
    const int32_t value = item->getValue(false);
    const InventoryBase* inventory = entity->getInventory();
    // Items without a positive value and types outside 0 to Ranged are never upgrades; the check
    // also limits what the location lookup is given.
    if (value <= 0 || !inventory || item->itemType < 0 || item->itemType > ItemType::Ranged) return false;
    const int32_t location = itemTypeToEquipedLocation(item->itemType);
    if (location < 0 || location >= EquipedLocation::None) return false;
    // Compares with the single location the type maps to. An empty location makes the item an
    // upgrade, an equal value does not.
    const ItemBase* worn = inventory->getItem(Group::Equipment, location);
    return !worn || worn->getValue(false) < value;
}

bool ItemBase::hasTag(std::string_view tagName) const {
    // Sizes are compared first because a string_view need not end in a null, and so that a mere
    // prefix does not match: "gate" finds "Gate" but not "Gates".
    for (const std::string& key : keyNames)
        if (key.size() == tagName.size() && strncasecmp(key.data(), tagName.data(), key.size()) == 0) return true;
    return false;
}

// Compares database entries rather than effect pointers, so another instance of the same effect is
// recognised. The first match wins, and 0 means the effect is no set bonus of this item.
int32_t ItemBase::getSetBonusCount(const StatusEffectBase* effect) const {
    const DatabaseEntry* entry = effect ? effect->getEntry() : nullptr;
    if (!entry) return 0;
    if (partialBonusEffect && partialBonusEffect->getEntry() == entry) return partialBonusCount;
    if (partialBonusEffect2 && partialBonusEffect2->getEntry() == entry) return partialBonusCount2;
    if (fullBonusEffect && fullBonusEffect->getEntry() == entry) return setItemCount;
    return 0;
}
