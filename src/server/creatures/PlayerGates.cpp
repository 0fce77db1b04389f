// A hero's travel other than by walking: the gates it has activated, its
// covenant's lifestone, the teleport stone, the pair of gates linking a spot
// of the dungeon with home, the experience of a level first reached and the
// keys a descent takes.
#include <array>
#include <string>

#include "engine/data/Database.h"
#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/Covenant.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/MessageLine.h"
#include "server/Player.h"
#include "server/PlayerCovenant.h"
#include "server/ServerSystem.h"
#include "server/Town.h"
#include "server/objects/Gate.h"
#include "server/objects/Item.h"
#include "shared/InventoryBase.h"
#include "shared/ItemBase.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/AreaFlagList.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {

constexpr int32_t kGateRings = 8;
constexpr float kDiscoverySoundRange = 100.0f;
constexpr float kStoneSoundRange = 300.0f;
constexpr float kFirstVisitFactorStep = 0.2f;
constexpr int32_t kRefusalKind = 4;
constexpr int32_t kNoticeKind = 2;

// Queues a delete event with no delay instead of destroying the entity here. If the game, the
// event system or the event type is absent, the entity stays.
void scheduleDelete(Entity* entity) {
    if (!entity || !gGame || !gEventSystem || !Entity::deleteEventType) return;
    Event* event = gEventSystem->newEvent(Entity::deleteEventType);
    event->name = Entity::deleteEventType->name;
    gGame->events().scheduleEvent(event, entity, 0.0f);
}

}  // namespace

// ---- Gate list travel ----

WorldPosition Player::getGateDestination(int32_t gateNum) const {
    // The index is checked before the list is read; a number outside it gives no entry and falls
    // through to the places near home. Whether the gate is activated is not asked here, as
    // teleportToGate does that before calling.
    const AreaFlagEntry* entry =
        gateNum >= 0 && gateNum < activatedGates_->count() ? activatedGates_->entries[size_t(gateNum)].get() : nullptr;
    if (entry && gGame)
        if (const Gate* gate = gGame->town().findFreeGateInLevel(entry->levelIndex)) return gate->position();
    if (auto* own = dynamic_cast<PlayerCovenant*>(covenant_)) {
        // The search looks for room for this hero, which it does not change.
        const WorldPosition home = own->findSpotNearHome(const_cast<Player*>(this));
        // A negative level marks a failed search, which leaves the town start as the last resort.
        if (home.level >= 0) return home;
    }
    return Gate::townStart();
}

void Player::teleportToGate(int32_t gateNum) {
    // Only a gate the hero has activated on this difficulty.
    const int32_t difficulty = gWorld ? gWorld->getDifficulty() : 0;
    const AreaFlagEntry* entry =
        gateNum >= 0 && gateNum < activatedGates_->count() ? activatedGates_->entries[size_t(gateNum)].get() : nullptr;
    // The entry's variant holds the difficulty it belongs to: one with variant 1 is refused while
    // the world runs at difficulty 0, even if its flag is set.
    if (!entry || !entry->flag || entry->variant != difficulty) return;
    cancelTimedActions();
    const WorldPosition destination = getGateDestination(gateNum);
    auto* main = gGame ? dynamic_cast<Gate*>(gGame->town().getMainGate()) : nullptr;
    // With a main gate in town the trip goes through Gate::teleportUser; without one the hero is
    // warped straight to the same destination.
    if (main)
        Gate::teleportUser(destination, main, this);
    else
        warpTo(destination);
}

// An unknown covenant number, a hero without a covenant or a missing alliance ends the call
// without a message and before any timed action is cancelled.
void Player::teleportToCovenant(int32_t covenantNum) {
    if (!gGame || !covenant_) return;
    Covenant* target = gGame->diplomacy().getCovenant(covenantNum);
    if (!target) return;
    // The own covenant, or one allied with it.
    if (target != covenant_ && covenant_->getTreaty(covenantNum) != CovenantTreaty::Alliance) return;
    cancelTimedActions();
    warpTo(target->getPositionNearLifestone());
}

// ---- The pair of gates to home ----

void Player::onCreateGateEvent(Event* event) {
    (void)event;
    createGate(position(), false, false);
}

// Places one gate near the given point and its partner near the covenant's home. Raid gates skip
// the area check and have their own database entry and pair, so opening one kind leaves the other
// kind standing.
void Player::createGate(const WorldPosition& where, bool raid, bool fallbackToPoint) {
    if (!raid) {
        const Level* level = gWorld ? gWorld->getLevel(where.level) : nullptr;
        if (!level || !level->area || !level->area->playerCanCreateGate) {
            sendTextToClient(buildMessageLine(kRefusalKind, "$$CantCreateGateHere$$", true));
            return;
        }
    }
    auto* own = dynamic_cast<PlayerCovenant*>(covenant_);
    if (!own || !gGame || !gDatabase) return;
    DatabaseEntry* entry = gDatabase->findEntry(raid ? "ObjectRaidGate" : "ObjectPlayerGate");
    // Until addEntity accepts them, these two objects belong to this function, so each early
    // return below has to dispose of them.
    Gate* made[2] = {new Gate(), new Gate()};
    // The entry first: the spots are searched for the gates' own size.
    for (Gate* gate : made) gate->setEntry(entry);
    WorldPosition spots[2];
    // The second search runs only when the first succeeded, and fallbackToPoint applies to the
    // first alone: the gate at home needs a real open spot.
    const bool found =
        gGame->findOpenSpot(where, spots[0], kGateRings, made[0], false, false, fallbackToPoint, 0) &&
        gGame->findOpenSpot(own->findSpotNearHome(this), spots[1], kGateRings, made[1], false, false, false, 0);
    if (!found) {
        // Neither gate has entered the entity table yet, so both can be deleted directly.
        delete made[0];
        delete made[1];
        return;
    }
    // The new pair stands before the old one goes, so that a full entity
    // table leaves the hero with its old gates.
    for (int32_t e = 0; e < 2; ++e) {
        made[e]->setPosition(spots[e]);
        made[e]->setOrigin(spots[e]);
        made[e]->setGateKind(GateKind::Raid);
    }
    if (gGame->addEntity(made[0], 0, true) < 0) {
        delete made[0];
        delete made[1];
        return;
    }
    if (gGame->addEntity(made[1], 0, true) < 0) {
        // The second gate was not accepted and is deleted here, while the first is already in the
        // game's table and has to leave through a delete event.
        delete made[1];
        scheduleDelete(made[0]);
        return;
    }
    // This has to come before the pair is stored, because it works on whatever the array holds;
    // run afterwards, it would remove the gates just made.
    removeGatePair(raid);
    made[0]->setPartner(made[1]);
    made[1]->setPartner(made[0]);
    std::array<Gate*, 2>& pair = raid ? raidGates_ : playerGates_;
    pair = {made[0], made[1]};
    (raid ? raidGatePosition_ : playerGatePosition_) = spots[0];
}

void Player::removeGatePair(bool raid) {
    // The loop takes the pointers by reference, so the hero's own array is emptied and keeps no
    // pointer to a gate that is about to go.
    for (Gate*& gate : raid ? raidGates_ : playerGates_) {
        if (gate) scheduleDelete(gate);
        gate = nullptr;
    }
}

// ---- Activation and first visits ----

void Player::activateGate(int32_t levelIndex) {
    // The flag is set in both lists, the hero's own and the carried one, for the current
    // difficulty. Changing either is enough to count as new.
    const int32_t difficulty = gWorld ? gWorld->getDifficulty() : 0;
    bool newlySet = false;
    for (AreaFlagList* list : {activatedGates_.get(), activatedGatesCarried_.get()}) {
        AreaFlagEntry* entry = list ? list->findByLevel(levelIndex, difficulty) : nullptr;
        // Skipping a flag that is already set keeps the notice and the sound from repeating each
        // time the hero comes back to the gate.
        if (!entry || entry->flag) continue;
        entry->flag = true;
        newlySet = true;
    }
    if (!newlySet) return;
    const std::string name = gWorld ? gWorld->getLevelName(levelIndex) : std::string();
    sendTextToClient(buildMessageLine(kNoticeKind, name + " $$GateActivated$$", true));
    if (gServerSystem)
        gServerSystem->broadcastSound("Sounds/Player/discoveredGate.snd", entityNumber(), position(),
                                      kDiscoverySoundRange, 0.0f, false);
}

void Player::onEnterLevel(int32_t levelIndex) {
    // An index outside the list is ignored, and a level seen before pays nothing again.
    if (levelIndex < 0 || size_t(levelIndex) >= visitedLevels_.size() || visitedLevels_[size_t(levelIndex)]) return;
    // Marked before the next test, so level 0 counts as visited although it gives no experience.
    visitedLevels_[size_t(levelIndex)] = true;
    if (levelIndex == 0 || !gWorld) return;
    // The factor grows by 0.2 per level index: index 1 gives 0, index 2 gives 0.2 and index 6
    // gives 1.0.
    awardExperience(gWorld->getLevelMonsterLevel(levelIndex), 3, float(levelIndex - 1) * kFirstVisitFactorStep);
}

// ---- The teleport stone and keys ----

void Player::useTeleportStone() {
    // A dead hero is turned away here and keeps the charge.
    if (!isFlagSet(PlayerFlag::TownTeleportCharge) || isDead()) return;
    warpTo(Gate::townStart());
    if (gServerSystem)
        gServerSystem->broadcastSound("Sounds/Objects/teleport.wav", entityNumber(), position(), kStoneSoundRange, 0.0f,
                                      false);
    spawnTemporaryEffect("Models/Effects/teleport.mdl", "origin", this, Gate::kEffectSeconds);
    // One charge pays for one trip; until the flag is set again, the check at the top refuses the
    // stone.
    setFlag(PlayerFlag::TownTeleportCharge, false);
}

// Removes the tagged items from the whole main group, not just from the key slots; hasTags is what
// marks a key here, as it is in pickUpEntity.
void Player::clearKeys() {
    Inventory* held = inventory();
    InventorySlotGroup* main = held ? held->getGroup(InventoryGroupIndex::Main) : nullptr;
    if (!main) return;
    for (int32_t slot = 0; slot < main->slotCount; ++slot) {
        ItemBase* item = main->itemAt(slot);
        if (!item || !item->hasTags()) continue;
        // The slot is emptied before the item is deleted, so the inventory does not keep a pointer
        // to freed memory.
        held->clearSlot(slot, InventoryGroupIndex::Main);
        delete item;
    }
}
