#pragma once
// The steps of a session that leaves the town through its passage and comes
// back, by input alone: the passage found, the hero armed from its bag by
// clicks, walked to the gate's block by clicks, then clicks on the ground
// beyond the town's edge until both halves stand in the next level; the
// same way back; a vendor walked to and his wares opened by clicks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

#include "app/HeroTargets.h"
#include "app/RoadSession.h"
#include "app/TownPassage.h"
#include "server/Vendor.h"
#include "shared/InventoryBase.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UIItemSlot.h"

namespace road {

struct TownWay {
    int32_t side = -1, place = -1;
    int32_t town = -1, next = -1;
    // Where each half stood when the walk out last looked.
    int32_t serverLevel = -1, clientLevel = -1;
};

inline Step heroInTown(TownWay& way) {
    return {"the hero in town", [&way](int) {
                if (!heroPlaced()) return false;
                const Level* town = gWorld->getLevel(serverHero()->position().level);
                if (!town) return false;
                way.town = town->index;
                for (int32_t s = 0; s < 4 && way.side < 0; ++s)
                    if (town->sideStates[s] == EdgePassage) way.side = s;
                if (way.side < 0) return false;
                way.place = town->bottleneckPositions[way.side];
                way.next = town->neighbours[kDirectionOfSide[way.side]];
                return true;
            }};
}

// The hand weapon the hero carries in its first bag: its slot there, -1
// when none.
inline int32_t weaponSlotInFirstBag(Player& hero) {
    constexpr int32_t kWeapons[] = {ItemRequirement::WeaponBow,    ItemRequirement::WeaponAxe,
                                    ItemRequirement::WeaponMace,   ItemRequirement::WeaponSword,
                                    ItemRequirement::WeaponDagger, ItemRequirement::WeaponStaff};
    const InventorySlotGroup* g = hero.inventory()->InventoryBase::getGroup(InventoryGroupIndex::Bag1);
    for (int32_t slot = 0; g && slot < g->slotCount; ++slot)
        if (const ItemBase* item = g->itemAt(slot);
            item && std::find(std::begin(kWeapons), std::end(kWeapons), item->basicType) != std::end(kWeapons))
            return slot;
    return -1;
}

// The first weapon from the bag into the hand as a player puts it there:
// the Pack opened by its Hud button, the first bag by a right click on its
// place, a click on the weapon and a click on the hand; then the Pack put
// away by its button. Each click is given again now and then until the
// server's hero shows what it asked for.
inline Step armedFromTheBag() {
    return {"the first weapon from the bag into the hand, by clicks", [](int call) {
                Player* hero = serverHero();
                if (!hero || !heroPlaced() || !gUISystem) return false;
                const bool again = call % 60 == 0;
                const bool armed = hero->getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary);
                if (armed && !gUISystem->draggedWidget()) {
                    if (!shown("Inventory")) return true;
                    if (again) clickWidget("Hud::InventoryButton");
                    return false;
                }
                if (!shown("Inventory")) {
                    if (again) clickWidget("Hud::InventoryButton");
                } else if (gUISystem->draggedWidget()) {
                    if (again) clickWidget("Inventory::EquipHandPrimary");
                } else if (!shown("bag0")) {
                    if (again) clickWidget("Inventory::Bag0", 3);
                } else if (const int32_t slot = weaponSlotInFirstBag(*hero); slot >= 0 && again) {
                    clickWidget("bag0::Slot" + std::to_string(slot));
                }
                return false;
            }};
}

// The walk across the town to the gate's block, by clicks on the ground.
inline Step toTheTownGate(TownWay& way) {
    return {"clicks on the ground walk the hero to the town's gate", [&way, walk = ClickWalk{}](int call) mutable {
                if (!heroPlaced()) return false;
                WorldPosition inside = acrossPassage(way.side, way.place, 0.3f);
                inside.level = way.town;
                return walkByClicks(call, walk, inside, gGameData->blockWidth * 0.25f);
            }};
}

inline Step beyondTheTownGate(const char* name, TownWay& way) {
    return {name, [&way](int call) {
                Player* hero = serverHero();
                if (!hero) return false;
                way.serverLevel = hero->position().level;
                way.clientLevel = gClientSystem->hero->position().level;
                if (way.serverLevel == way.next && way.clientLevel == way.next) return true;
                // A click now and then starts no walk: it is clicked again.
                if (call % 150 == 0) {
                    WorldPosition beyond = acrossPassage(way.side, way.place, -0.3f);
                    beyond.normalize();
                    const Vec2 point = gClientSystem->worldToScreen(beyond, true, false);
                    clickAt(point.x, point.y);
                }
                return false;
            }};
}

// A place of the town's side of its passage, in the town's frame or seen
// from the next level (the same point in the next level's frame).
inline WorldPosition passagePoint(const TownWay& way, float depth, bool inNextFrame) {
    WorldPosition p = acrossPassage(way.side, way.place, depth);
    p.level = inNextFrame ? way.next : way.town;
    if (!inNextFrame) return p;
    switch (way.side) {
        case 0:
            p.y -= gLevelHeightUnits;
            break;
        case 1:
            p.x += gLevelWidthUnits;
            break;
        case 2:
            p.x -= gLevelWidthUnits;
            break;
        default:
            p.y += gLevelHeightUnits;
            break;
    }
    return p;
}

// From wherever the hero stands on the next level, the walk back to the
// gate by clicks on the ground.
inline Step backToTheTownGate(const char* name, TownWay& way) {
    return {name, [&way, walk = ClickWalk{}](int call) mutable {
                if (!heroPlaced()) return false;
                WorldPosition beyond = acrossPassage(way.side, way.place, -0.3f);
                beyond.level = way.town;
                beyond.normalize();
                return walkByClicks(call, walk, beyond, gGameData->blockWidth * 0.25f);
            }};
}

// Clicks on the town's side of the gate until both halves stand in town.
inline Step intoTownAgain(const char* name, TownWay& way) {
    return {name, [&way](int call) {
                Player* hero = serverHero();
                if (!hero || !heroPlaced()) return false;
                way.serverLevel = hero->position().level;
                way.clientLevel = gClientSystem->hero->position().level;
                if (way.serverLevel == way.town && way.clientLevel == way.town) return true;
                if (call % 150 == 0)
                    clickTowards(gClientSystem->worldToScreen(passagePoint(way, 0.3f, way.clientLevel == way.next),
                                                              true, false));
                return false;
            }};
}

// The vendor of the hero's level nearest the hero who buys and sells plain
// goods.
inline Vendor* nearestVendor(const Player& hero) {
    return nearestOnLevel<Vendor>(
        hero, [](Vendor& v) { return !v.isDead() && !v.gambler() && !v.guardVendor() && v.hasGoodsForSale(); });
}

// The walk to the nearest vendor by clicks on the ground; vendor is his
// entity number.
inline Step toTheVendor(const char* name, int32_t& vendor) {
    return {name, [&vendor, walk = ClickWalk{}](int call) mutable {
                Player* hero = serverHero();
                if (!hero || !heroPlaced()) return false;
                if (vendor < 0) {
                    Vendor* v = nearestVendor(*hero);
                    if (!v) return false;
                    vendor = v->entityNumber();
                }
                const Entity* v = gGame->getEntity(vendor);
                return v && walkByClicks(call, walk, v->position(), 3.0f * gGameData->gridWidth);
            }};
}

// Clicks on the vendor where he shows until his wares are open; a vendor
// who also gives quests shows his own menu first, where Trade is clicked.
inline Step waresOpenedByClicks(const char* name, const int32_t& vendor) {
    return {name, [&vendor](int call) {
                if (!heroPlaced()) return false;
                if (shown("Buy-sell") && slotHolds("Buy-sell::Ware0")) return true;
                if (call % 60 != 0) return false;
                for (const char* menu : {"VendorMenu", "VendorMenuWithQuests"})
                    if (shown(menu)) {
                        clickUncovered(std::string(menu) + "::Trade");
                        return false;
                    }
                if (!clickWhereShown(vendor)) clickEntity(vendor);
                return false;
            }};
}

// The buy-back place showing the entry; empty when none does.
inline std::string buyBackPlaceOf(const DatabaseEntry* entry) {
    for (int32_t i = 0; i < 8; ++i) {
        const std::string place = "Buy-sell::Repurchase" + std::to_string(i);
        auto* slot = dynamic_cast<UIItemSlot*>(gUISystem->findWidget(place));
        UIItemInfo offer;
        if (slot && slot->isVisible(true) && slot->getItem(offer) && offer.entry == entry) return place;
    }
    return {};
}

// The Pack and its first bag opened by clicks, whichever of them already
// shows left as it is.
inline Step packAndFirstBagOpened(const char* name) {
    return {name, [](int call) {
                if (shown("Inventory") && shown("bag0")) return true;
                if (call % 60 != 0) return false;
                // A help topic opened by a stray click covers the bag's
                // place: put off, as a player would.
                if (shown("helpTopic"))
                    clickUncovered("helpTopic::Later");
                else if (!shown("Inventory"))
                    clickUncovered("Hud::InventoryButton");
                else
                    clickUncovered("Inventory::Bag0", 3);
                return false;
            }};
}

}  // namespace road
