// What the hero has equipped where a pointed-at item would go, for the item
// tool-tips: its own items or a recruit's, or for guards and relics the
// house place the item would take; and the keys that step between them.
#include <string>

#include "client/CovenantClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/RecruitClient.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/EnumNames.h"
#include "gamedata/WorldLookups.h"
#include "shared/InventoryBase.h"
#include "shared/ItemBase.h"

namespace {
// Appends the comparison part of an item tool-tip to the caller's string, and moves the choice of
// what is compared. getItemComparisonText sorts the item by type into worn equipment or a house
// place, and leaves that type in comparisonMode. cycleComparison reads it later to decide whether
// comparedRelic, comparedGuard or comparedPlayer steps, so the keys follow the item last pointed
// at. Nothing is redrawn here: a step shows up when the text is next built.
constexpr int32_t kHouseSlots = 4;

// Null without a game client, and also when the covenant is not a PlayerCovenantClient, so callers
// have to test the result.
PlayerCovenantClient* covenantMirror() {
    return gGameClient ? dynamic_cast<PlayerCovenantClient*>(gGameClient->getPlayerCovenant()) : nullptr;
}

// A linked monster makes an item a guard whatever its itemType says, so this has to be asked
// before the type is looked at.
bool isGuardItem(const ItemBase& item) { return item.itemType == ItemType::Guard || item.linkedMonster != nullptr; }

// The compared items read as the hero's own tool-tips, priced as the
// pointed-at item is.
void appendTooltip(const PlayerClient& hero, const ItemBase& item, bool repurchase, bool targetIsVendor,
                   std::string& out) {
    ItemTooltipFlags flags;
    flags.repurchase = repurchase;
    flags.atVendorSell = targetIsVendor;
    flags.comparison = true;
    // The last covenant of the list goes into the tool-tip; with an empty list it is built with
    // null.
    const CovenantBase* covenant = nullptr;
    if (gGameClient && gGameClient->covenantCount() > 0)
        covenant = gGameClient->getCovenant(gGameClient->covenantCount() - 1, false);
    item.buildTooltip(&hero, covenant, flags, out);
}

// Going past one end lands on the other end, with no remainder carried over: in 0 to 3, 4 gives 0
// and -1 gives 3. With low and high both -1, as when there are no recruit slots, the result is -1.
int32_t wrap(int32_t value, int32_t low, int32_t high) {
    if (value < low) return high;
    if (value > high) return low;
    return value;
}
}  // namespace

void PlayerClient::getItemComparisonText(const ItemBase* item, bool repurchase, bool targetIsVendor, std::string& out) {
    if (!item) return;
    // Stored before the early returns below, so an item with nothing to compare also changes what
    // the keys step.
    comparisonMode = item->itemType;
    if (isGuardItem(*item)) {
        comparisonMode = ItemType::Guard;
        getGuardRelicComparisonText(item, false, repurchase, targetIsVendor, out);
        return;
    }
    if (item->itemType == ItemType::Relic) {
        getGuardRelicComparisonText(item, true, repurchase, targetIsVendor, out);
        return;
    }
    // Relies on the order of ItemType: whatever comes after Ranged has no comparison here. Guards
    // and relics have already left above.
    if (item->itemType > ItemType::Ranged) return;
    const int32_t location = itemTypeToEquipedLocation(item->itemType);
    if (location == EquipedLocation::None) return;

    const InventoryBase* compared = inventory.get();
    const RecruitClient* recruit = nullptr;
    // -1 stands for the hero, other values index the covenant's recruits. An index past the end or
    // an empty slot falls back to the hero and is stored as -1, so the next step starts from
    // there.
    if (comparedPlayer != -1) {
        const CovenantClient* covenant = gGameClient ? gGameClient->getPlayerCovenant() : nullptr;
        if (covenant && comparedPlayer < int32_t(covenant->recruits.size()))
            recruit = covenant->recruits[size_t(comparedPlayer)].get();
        if (recruit)
            compared = recruit->inventory.get();
        else
            comparedPlayer = -1;
    }

    // The tool-tip above ends without a line break and the texts cannot
    // hold one, so the breaks around the header are ours.
    out += "\n\n";
    out += recruit ? makeLocToken("EquippedBy", "%s", recruit->name.c_str()) + "\n" : "$$CurrentlyEquipped$$\n";
    out += "^c008$$EquippedComparisonInstructions$$^c145\n";

    auto equipped = [compared](int32_t place) -> const ItemBase* {
        return compared ? compared->getItem(InventoryGroupIndex::Equipment, place) : nullptr;
    };
    bool added = false;
    if (const ItemBase* worn = equipped(location)) {
        appendTooltip(*this, *worn, repurchase, targetIsVendor, out);
        added = true;
    }
    // Rings and jewelry have two places, and the item's type leads only to the first. Both are
    // shown if filled; with only the second filled, its tool-tip alone follows the header.
    const int32_t pair = location == EquipedLocation::Ring1      ? EquipedLocation::Ring2
                         : location == EquipedLocation::Jewelry1 ? EquipedLocation::Jewelry2
                                                                 : -1;
    if (pair != -1) {
        if (const ItemBase* second = equipped(pair)) {
            out += "\n\n";
            appendTooltip(*this, *second, repurchase, targetIsVendor, out);
            return;
        }
    }
    if (added) return;
    // An empty place on a recruit has two meanings: chest and hands are merely empty, while other
    // places are reported as ones a recruit can't use.
    const bool recruitWears = location == EquipedLocation::Chest || location == EquipedLocation::HandPrimary ||
                              location == EquipedLocation::HandSecondary;
    out += recruit && !recruitWears ? "  $$RecruitCantHold$$" : "  $$NoComparisonItem$$";
}

void PlayerClient::getGuardRelicComparisonText(const ItemBase* item, bool relic, bool repurchase, bool targetIsVendor,
                                               std::string& out) {
    // The covenant is only tested, not read: without it no slot header is written either.
    if (!item || !covenantMirror()) return;
    const int32_t place = relic ? comparedRelic : comparedGuard;
    out += "\n\n";
    out += makeLocToken(relic ? "InRelicSlotX" : "InGuardSlotX", "%d", place + 1);
    out += relic ? "\n^c008$$RelicSlotCompareScroll$$^c145\n" : "\n^c008$$GuardSlotCompareScroll$$^c145\n";
    // Guards and relics share the House group, guards in places 0 to 3 and relics from 4 on. With
    // comparedRelic at 2 the header says slot 3 and the item comes from place 6.
    const ItemBase* placed =
        inventory ? inventory->getItem(InventoryGroupIndex::House, relic ? place + kHouseSlots : place) : nullptr;
    if (placed)
        appendTooltip(*this, *placed, repurchase, targetIsVendor, out);
    else
        out += "  $$GuardRelicCompareNone$$";
}

void PlayerClient::cycleComparison(int32_t step) {
    const PlayerCovenantClient* covenant = covenantMirror();
    if (!covenant) return;
    if (comparisonMode == ItemType::Relic) {
        comparedRelic = wrap(comparedRelic + step, 0, kHouseSlots - 1);
        return;
    }
    if (comparisonMode == ItemType::Guard) {
        comparedGuard = wrap(comparedGuard + step, 0, kHouseSlots - 1);
        return;
    }
    const int32_t slots = int32_t(covenant->recruits.size());
    // Every slot once at most: the hero's place -1 always stops the walk.
    for (int32_t tries = 0; tries <= slots; ++tries) {
        // With three slots and the middle one empty, a step of 1 from 0 reaches 1, finds null and
        // goes on to 2; the next step gives 3, which wraps to -1. The test for -1 must stay first,
        // as it keeps -1 from being used as an index.
        comparedPlayer = wrap(comparedPlayer + step, -1, slots - 1);
        if (comparedPlayer == -1 || covenant->recruits[size_t(comparedPlayer)]) return;
    }
}
