// A trade between two heroes, carried out whole or not at all: the terms are
// netted, every term is checked against both heroes before anything moves,
// and an item that finds no room never disappears.
#include "server/PlayerTrades.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "server/Player.h"
#include "server/ServerSystem.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "shared/InventoryBase.h"
#include "shared/InventoryLayout.h"

namespace {
namespace Group = InventoryGroupIndex;

struct ItemPlace {
    int32_t group;
    int32_t slot;
};

// The group sits in the low 16 bits and the slot in the high 16: group 2, slot 5 is 2 + 5 * 65536
// = 327682.
ItemPlace unpackItemPlace(int32_t value) {
    const auto word = uint32_t(value);
    return {int32_t(unpackField16(word, 0)), int32_t(unpackField16(word, 16))};
}

// Equipment and the four bags; in Main only a bag holder with an empty bag,
// which takes nothing of the giver's along.
bool isTradableSlot(const Player& giver, ItemPlace place, const ItemBase* item) {
    const Inventory* inventory = giver.inventory();
    if (!inventory || !item) return false;
    // The range test needs Bag1 to Bag4 to stay consecutive values.
    if (place.group == Group::Equipment || (place.group >= Group::Bag1 && place.group <= Group::Bag4)) return true;
    return place.group == Group::Main && place.slot < InventoryLayout::kBagHolders && item->itemType == ItemType::Bag &&
           !InventoryLayout::holdsFilledBag(*inventory, place.group, place.slot);
}

bool contains(const std::vector<const ItemBase*>& list, const ItemBase* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Into the receiver's bags: topped up onto like stacks that stay with it,
// else into the first free slot of Bag1 to Bag4. 2 merged (the item is
// deleted), 0 placed, 1 no room.
int32_t deliverIntoBags(Player& receiver, ItemBase* item, const std::vector<const ItemBase*>& leaving) {
    Inventory* inventory = receiver.inventory();
    if (!inventory) return 1;
    if (item->maxStack > 1) {
        for (int32_t group = Group::Bag1; group <= Group::Bag4; ++group) {
            InventorySlotGroup* bag = inventory->getGroup(group);
            for (int32_t slot = 0; bag && slot < bag->slotCount; ++slot) {
                ItemBase* held = bag->itemAt(slot);
                // Stacking onto an item about to leave the receiver would send the goods straight
                // back to their giver.
                if (!held || held->getEntry() != item->getEntry() || contains(leaving, held)) continue;
                inventory->mergeStacks(held, item, -1, -1);
                // What does not fit goes on to the next like stack: 12 arriving at stacks with
                // room for 5 and 10 leave 5 on the first and 7 on the second, and the emptied item
                // is deleted. The caller must not touch it after a 2.
                if (item->stackCount <= 0) {
                    delete item;
                    return 2;
                }
            }
        }
    }
    InventorySlotGroup* bag1 = inventory->getGroup(Group::Bag1);
    if ((bag1 && bag1->placeItem(item, 0, 0) == 0) || inventory->addItem(item, Group::Bag2, 0, 0) == 0) return 0;
    // The item still belongs to the caller, perhaps with a smaller stack than before if part of it
    // was merged above.
    return 1;
}

// The most money a hero may hold.
int32_t moneyCap() { return gGameData && gGameData->maxMoney > 0 ? gGameData->maxMoney : INT32_MAX; }

// Cancels what both sides give of one kind, so only the difference changes hands: 100 against 30
// becomes 70 against 0. Terms brought down to 0 stay in the list.
void netKind(std::vector<TradeTerm>& terms, int32_t kind) {
    int64_t given[2] = {0, 0};
    for (const TradeTerm& term : terms)
        if (term.kind == kind) given[term.side == 0 ? 0 : 1] += term.value;
    const int64_t common = std::min(given[0], given[1]);
    if (common <= 0) return;
    // Each side has to lose the common amount, spread over its terms in order. With 30 to lose,
    // terms of 20 and 50 become 0 and 40.
    int64_t left[2] = {common, common};
    for (TradeTerm& term : terms) {
        if (term.kind != kind) continue;
        int64_t& take = left[term.side == 0 ? 0 : 1];
        if (take <= 0) continue;
        // A negative term counts as 0 here, so it is never cut and cannot enlarge what is left to
        // take.
        const int64_t cut = std::min<int64_t>(std::max(term.value, 0), take);
        term.value -= int32_t(cut);
        take -= cut;
    }
}
}  // namespace

void PlayerTrades::netOutTerms(std::vector<TradeTerm>& terms) {
    netKind(terms, TradeTermKind::Influence);
    netKind(terms, TradeTermKind::Money);
    netKind(terms, TradeTermKind::Crystals);
}

// Only looks and changes nothing, so execute can still refuse here without having to undo a move.
// Room in the receiver's bags is not tested; execute deals with that item by item.
bool PlayerTrades::checkTerms(const std::vector<TradeTerm>& terms, Player* a, Player* b) const {
    if (!a || !b || a == b) return false;
    Player* givers[2] = {a, b};
    int64_t money[2] = {0, 0};
    std::vector<ItemPlace> taken[2];
    for (const TradeTerm& term : terms) {
        const int32_t side = term.side == 0 ? 0 : 1;
        Player& giver = *givers[side];
        if (term.kind == TradeTermKind::Money) {
            // A negative amount would lower the side's sum and could hide a larger payment in
            // another term.
            if (term.value < 0) return false;
            money[side] += term.value;
        } else if (term.kind == TradeTermKind::Item) {
            const ItemPlace place = unpackItemPlace(term.value);
            const ItemBase* item = giver.inventory() ? giver.inventory()->getItem(place.group, place.slot) : nullptr;
            if (!item || item->noDrop || !isTradableSlot(giver, place, item)) return false;
            // One slot named twice would otherwise offer the same item two times.
            for (const ItemPlace& other : taken[side])
                if (other.group == place.group && other.slot == place.slot) return false;
            taken[side].push_back(place);
        }
    }
    const int64_t cap = moneyCap();
    for (int32_t side = 0; side < 2; ++side) {
        const int64_t own = givers[side]->stats().get(CharacterStat::Money);
        const int64_t receiverOwn = givers[1 - side]->stats().get(CharacterStat::Money);
        if (money[side] > own) return false;
        // What the receiver pays is taken off first. With a cap of 1000, a receiver holding 900
        // who gives 50 and gets 200 would end at 1050, so the trade is refused. A side that gives
        // no money skips the test, so a hero already at the cap can still trade items.
        if (money[side] > 0 && receiverOwn - money[1 - side] + money[side] > cap) return false;
    }
    return true;
}

bool PlayerTrades::execute(std::vector<TradeTerm>& terms, Player* a, Player* b) {
    // Netting changes the caller's list and must come before the check: a hero holding 50 may
    // offer 100 against 60, as only 40 is really due.
    netOutTerms(terms);
    if (!checkTerms(terms, a, b)) return false;
    a->showMessage("$$TradeExecuted$$", 2);
    b->showMessage("$$TradeExecuted$$", 2);
    for (Player* hero : {a, b})
        if (gServerSystem)
            gServerSystem->broadcastSound("Sounds/gamblingSuccess.ogg", hero->entityNumber(), hero->position(), 100.0f,
                                          1.0f, true);

    // The items still to leave their givers: nothing is stacked onto them
    // on the way, or a giver would take back what it received.
    std::vector<const ItemBase*> leaving;
    // Collected before the first move, while each item is still in its slot. The inventories need
    // no null test, because checkTerms refuses an item term whose giver has none.
    for (const TradeTerm& term : terms)
        if (term.kind == TradeTermKind::Item) {
            const ItemPlace place = unpackItemPlace(term.value);
            leaving.push_back((term.side == 0 ? a : b)->inventory()->getItem(place.group, place.slot));
        }

    const int32_t cap = moneyCap();
    for (const TradeTerm& term : terms) {
        Player* giver = term.side == 0 ? a : b;
        Player* receiver = term.side == 0 ? b : a;
        if (term.kind == TradeTermKind::Money) {
            const int32_t own = giver->stats().get(CharacterStat::Money);
            const int32_t paid = std::clamp(term.value, 0, own);
            giver->stats().set(CharacterStat::Money, own - paid);
            receiver->stats().addCapped(CharacterStat::Money, paid, cap);
            continue;
        }
        if (term.kind != TradeTermKind::Item) continue;
        const ItemPlace place = unpackItemPlace(term.value);
        Inventory* from = giver->inventory();
        ItemBase* item = from->getItem(place.group, place.slot);
        if (!item) continue;
        // From here the item belongs with the receiver, so later like items may stack onto it. It
        // also keeps the list free of a pointer to an item that merging deletes.
        if (auto it = std::find(leaving.begin(), leaving.end(), item); it != leaving.end()) leaving.erase(it);
        // The slot is emptied before delivery, so the item is never in two inventories at once.
        // Mind the order: clearSlot takes the slot first, getItem and putItem the group.
        from->clearSlot(place.slot, place.group);
        // Both 0 and 2 are done; after a 2 the item no longer exists.
        if (deliverIntoBags(*receiver, item, leaving) != 1) continue;
        // With no room in the bags the item is laid at the receiver's feet, for that hero alone to
        // see. If even that yields nothing, it goes back below.
        if (ItemGround* ground =
                ItemGround::spawnDropped(receiver->position(), false, static_cast<Item*>(item), false, true, false)) {
            ground->setExclusiveViewer(receiver);
            receiver->showMessage("$$TradeItemDropped$$", 2);
            continue;
        }
        // Nowhere for it at the receiver's: it stays the giver's, in the
        // slot it left this moment.
        from->putItem(place.group, place.slot, item);
        receiver->showMessage("$$NoRoomInInventory$$", 4);
    }
    return true;
}
