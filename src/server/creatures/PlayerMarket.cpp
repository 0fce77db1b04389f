// The hero's side of moving items and of trading with a vendor: moves and
// splits, repairs, selling, buying and gambling.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "server/Covenant.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Vendor.h"
#include "server/objects/Item.h"

namespace Group = InventoryGroupIndex;

namespace {
// The range test relies on the groups from Loot to LootBag8 being consecutive. They show the goods
// of a vendor, a stash or another being rather than the hero's own.
bool isLinkedView(int32_t group) { return group >= Group::Loot && group <= Group::LootBag8; }

// A fresh, finished item of the entry; null without one.
ItemBase* newItemOf(Sentient& hero, DatabaseEntry* entry) {
    // The caller owns the returned item until an inventory takes it, and must delete it if none
    // does.
    if (!entry) return nullptr;
    ItemBase* item = hero.inventory()->createItem();
    item->setEntry(entry);
    item->finishSetup();
    return item;
}

// Guard goods belong to a covenant.
bool isCovenantItem(const ItemBase& item) { return item.linkedMonster != nullptr; }
}  // namespace

Vendor* Player::getVendorInReach() const {
    Vendor* vendor = getVendorTarget();
    if (!vendor || vendor->position().level != position().level) return nullptr;
    // Without game data the reach is 0, so only a vendor at no distance at all would do.
    const float reach = gGameData ? gGameData->onScreenDistance : 0.0f;
    return distanceTo(vendor, true) <= reach ? vendor : nullptr;
}

// Returns null when the command may use the slot, otherwise the reason for the refusal.
const char* Player::checkItemPlace(ItemCommand command, int32_t group, int32_t slot) const {
    if (!inventory() || !inventory()->hasSlot(group, slot)) return "no such slot";
    // In the hero's own groups everything but buying is allowed.
    if (!isLinkedView(group)) return command == ItemCommand::Buy ? "no goods of a vendor" : nullptr;
    if (command != ItemCommand::Move && command != ItemCommand::Split && command != ItemCommand::Buy)
        return "another's goods";
    // A targeted vendor settles the matter alone; the stash and the other being count only without
    // one.
    if (getVendorTarget()) return getVendorInReach() ? nullptr : "a vendor out of reach";
    if (command == ItemCommand::Buy) return "no goods of a vendor";
    // The stash comes before the being. With neither, nobody owns the goods and they are out of
    // reach.
    const Entity* owner = actionStash_.get();
    if (!owner) owner = actionSentient_.get();
    return owner && isWithinUseReach(owner) ? nullptr : "goods out of reach";
}

// Every rule is checked before the swap, so a refusal leaves both slots untouched. The stats of
// everyone the move can affect are refreshed after it.
void Player::requestMoveItem(int32_t oldGroup, int32_t oldSlot, int32_t newGroup, int32_t newSlot) {
    if (!mayChangeGroup(oldGroup) || !mayChangeGroup(newGroup)) return;
    const bool touchesLoot = oldGroup == Group::Loot || newGroup == Group::Loot;
    bool bookshelfRules = true;
    if (Vendor* vendor = getVendorTarget()) {
        // Goods leave and arrive only by buying and selling.
        if (touchesLoot) {
            // With a vendor, goods may only be shifted inside the vendor's own group, never to or
            // from slot 0 as the target, and only if the vendor agrees.
            if (oldGroup != newGroup || newSlot < 1 || !vendor->acceptItem(oldSlot, newSlot)) return;
            bookshelfRules = false;
        }
    } else if (isLinkedView(oldGroup) || isLinkedView(newGroup)) {
        Sentient* other = actionSentient();
        if (other && !other->allowItemMove(oldGroup, oldSlot, newGroup, newSlot)) return;
    }
    // Both ends are checked because a swap moves the item in the target slot too. A move onto its
    // own slot skips this.
    if ((oldGroup != newGroup || oldSlot != newSlot) &&
        (refuseNonEmptyBagMove(oldGroup, oldSlot) || refuseNonEmptyBagMove(newGroup, newSlot)))
        return;
    ItemBase* book = nullptr;
    if (bookshelfRules && newGroup == Group::Bookshelf && oldGroup != Group::Bookshelf) {
        book = getItem(oldGroup, oldSlot);
        // The book dictates its place on the shelf, whatever slot was asked for.
        if (book) newSlot = book->forcedItemSlot;
    }
    // A swap would push the target's item onto the shelf, past the book's slot rule, so books
    // leave only into empty slots.
    if (bookshelfRules && oldGroup == Group::Bookshelf && getItem(newGroup, newSlot)) return;
    if (!inventory()->swapItems(oldGroup, oldSlot, newGroup, newSlot)) {
        showMessage("$$CantMoveItemHere$$", 4);
        return;
    }
    refreshAfterEquipmentChange();
    if (touchesLoot)
        if (Sentient* other = actionSentient()) other->recalculateStats(false);
    // Goods in the house group count for the whole covenant, so the stats of its members are
    // worked out again.
    if ((oldGroup == Group::House || newGroup == Group::House) && covenant())
        covenant()->recalculateMemberStats(nullptr);
    if (book && book->group == Group::Bookshelf) showMessage(book->getDisplayName(true) + " $$AddedToBookshelf$$", 2);
    if (gGame) gGame->checkAfterItemMove();
}

// Takes one piece off a stack: 5 becomes 4, with a new item of 1 in the bags.
void Player::splitItem(int32_t group, int32_t slot) {
    if (getVendorTarget() && group == Group::Loot) return;
    if (!mayChangeGroup(group)) return;
    if (isLinkedView(group))
        if (Sentient* other = actionSentient(); other && !other->allowItemMove(group, slot, Group::Bag1, 0)) return;
    ItemBase* item = getItem(group, slot);
    if (!item || item->maxStack <= 1 || item->stackCount <= 1) return;
    ItemBase* piece = newItemOf(*this, item->getEntry());
    if (!piece) return;
    // A result of 0 means the piece found a place. The counts change only after that, so a full
    // bag costs the hero nothing.
    if (inventory()->addItem(piece, Group::Bag1, 0, 0) != 0) {
        delete piece;
        return;
    }
    piece->setStackCount(1);
    item->setStackCount(item->stackCount - 1);
}

void Player::repairItem(int32_t group, int32_t slot) {
    Vendor* vendor = getVendorInReach();
    if (!vendor || !vendor->repairs() || isDead()) return;
    auto* item = static_cast<Item*>(getItem(group, slot));
    if (!item) return;
    // The cost is read before the repair, which may change it, and a cost of 0 means there is
    // nothing to do.
    const int32_t cost = item->getRepairCost();
    if (cost == 0 || stats().get(CharacterStat::Money) < cost) return;
    Item::repair(item, this);
    stats().subtractFloored(CharacterStat::Money, cost);
}

void Player::sellItem(int32_t group, int32_t slot) {
    Vendor* vendor = getVendorInReach();
    if (!vendor) return;
    if (vendor->isDead()) showMessage("$$VendorIsDead$$", 4);
    if (group == Group::Loot || isLinkedView(group) || !mayChangeGroup(group)) return;
    ItemBase* item = getItem(group, slot);
    if (!item || item->noDrop) return;
    if (refuseNonEmptyBagMove(group, slot)) return;
    const bool covenantGoods = isCovenantItem(*item);
    // Covenant goods go only to a guard vendor, and a guard vendor takes nothing else.
    if (covenantGoods != vendor->guardVendor()) return;
    // Covenant money needs a covenant to take it.
    if (covenantGoods && !covenant()) return;
    const int32_t price = item->getSellPrice();
    if (covenantGoods)
        covenant()->addMoney(price);
    else
        addMoneyCapped(price);
    // One piece of a stack is sold per call and the item stays in its slot. Any other item is
    // taken out of its slot first and then handed over whole.
    if (item->isStackable()) {
        item->setStackCount(item->stackCount - 1);
        vendor->buyFromPlayer(item, 1);
    } else {
        inventory()->clearSlot(slot, group);
        vendor->buyFromPlayer(item, 0);
    }
    refreshAfterEquipmentChange();
}

// Returns 0 when the item took a slot, 1 when it could not be delivered and 2 when it merged into
// a stack. After 1 the caller still owns the item; after 2 with deleteIfMerged the pointer is
// dead.
int32_t Player::deliverIntoBags(ItemBase* item, bool deleteIfMerged) {
    if (!item) return 1;
    InventorySlotGroup* bag1 = inventory()->getGroup(Group::Bag1);
    // Merging is tried before a free slot is used, so that a new piece does not take a slot while
    // a stack has room.
    if ((bag1 && bag1->stackItem(item)) || inventory()->stackInto(item, Group::Bag2)) {
        if (deleteIfMerged) delete item;
        return 2;
    }
    if (!item->getEntry()) return 1;
    if ((bag1 && bag1->placeItem(item, 0, 0) == 0) || inventory()->addItem(item, Group::Bag2, 0, 0) == 0) return 0;
    return 1;
}

// Pays only after delivery: the price is checked, a gamble is rolled, the goods are handed over,
// and a failure returns before any money is taken.
void Player::buyItem(int32_t group, int32_t slot, int32_t newGroup, int32_t newSlot) {
    Vendor* vendor = getVendorInReach();
    if (!vendor || group != Group::Loot) return;
    if (vendor->isDead()) showMessage("$$VendorIsDead$$", 4);
    const float factor = vendor->getPriceFactor(slot);
    ItemBase* item = getItem(group, slot);
    if (!item) return;

    const bool gamble = vendor->gambler() && !vendor->isBuyBackSlot(slot);
    // A value of 15 at factor 1.5 gives 22, and with a cost per level 220 for a hero of level 10.
    // The 64-bit product is clamped afterwards, so the later casts to 32 bits lose nothing. A
    // gamble ignores the factor.
    int64_t price = gamble ? item->getGamblePrice() : int64_t(std::floor(double(item->getValue(false)) * factor));
    if (item->perLevelCost) price *= stats().get(CharacterStat::Level);
    price = std::clamp<int64_t>(price, 0, INT32_MAX);
    const bool crystals = item->buyWithCrystals;
    if (crystals && !covenant()) return;
    const int32_t money = crystals ? covenant()->stats.get(CovenantStat::Money) : stats().get(CharacterStat::Money);
    if (price > money) return;

    // A refused gamble leaves the goods as they were.
    const int32_t oldCount = item->stackCount;
    const bool oldIdentified = item->identified;
    bool won = false;
    if (gamble) {
        // The stack count of gambled goods is the chance to win: with 30, rolls of 0 to 29 win. It
        // must be read before the next line sets it to 1.
        won = randomInt(0, 100) < item->stackCount;
        item->setStackCount(1);
        item->identified = true;
        onFoundUniqueItem(item);
        // This picks only the sound; a won item of normal rarity is still delivered as won.
        const bool success = won && item->rarity != ItemRarity::Normal;
        Entity::playSoundAt(this, success ? "Sounds/gamblingSuccess.ogg" : "Sounds/gamblingFailure.ogg", 100.0f, 1.0f);
    }

    // Only the slot's own single item leaves the vendor itself (result 0);
    // everything else the hero gets is a new item (result 2), so the vendor
    // keeps or drops its own.
    int32_t result = 1;
    ItemBase* delivered = nullptr;
    // Comes before the gamble's outcome, so such an item is used at once, won or lost, and needs
    // no room in the bags.
    if (item->useOnPickup) {
        ItemBase* used = newItemOf(*this, item->getEntry());
        if (used) {
            used->setStackCount(1);
            // Used up or not, the piece is gone with its use.
            Item::use(static_cast<Item*>(used), this, this);
            if (!used->useSoundName.empty()) Entity::playSoundAt(this, used->useSoundName, 100.0f, 1.0f);
            delete used;
            result = 2;
        }
    } else if (gamble && !won) {
        // A lost gamble still gives something, the item of the base entry. Without a base entry
        // there is nothing to deliver, and the purchase is refused.
        delivered = newItemOf(*this, item->getBaseEntry());
        if (delivered) delivered->identified = true;
        result = deliverIntoBags(delivered, true);
        if (result == 0) result = 2;
    } else if (item->maxStack > 1) {
        delivered = newItemOf(*this, item->getEntry());
        if (delivered) {
            delivered->setStackCount(1);
            delivered->identified = item->identified;
        }
        result = deliverIntoBags(delivered, true);
        if (result == 0) result = 2;
    } else {
        // The vendor's own item is offered here, so it must not be deleted when it merges into a
        // stack.
        result = deliverIntoBags(item, false);
    }

    if (result == 1) {
        // On 1 the new item was neither placed nor merged, so it still belongs to this method.
        if (delivered && delivered != item) delete delivered;
        if (gamble) {
            item->setStackCount(oldCount);
            item->identified = oldIdentified;
        }
        const DatabaseEntry* entry = item->getEntry();
        const bool questItem = entry && entry->getType() == EntryTypeQuestItem;
        showMessage(questItem ? "$$AlreadyHaveAllWeNeed$$" : "$$NoRoomInInventory$$", 4);
        return;
    }
    // The item already lies in the bags, and its group and slot name that place. If the move to
    // the wished slot is refused, it stays there and is still paid for.
    if (result == 0 && newGroup <= Group::SharedStashBag8 && newSlot >= 0 && newGroup != Group::Loot)
        requestMoveItem(item->group, item->slot, newGroup, newSlot);
    if (crystals)
        covenant()->stats.subtractFloored(CovenantStat::Money, int32_t(price));
    else
        stats().subtractFloored(CharacterStat::Money, int32_t(price));
    vendor->printReputationChange(slot, result, this);
    refreshAfterEquipmentChange();
}
