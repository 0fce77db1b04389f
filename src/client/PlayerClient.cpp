/*
 * Holds the hero's target selection, trade requests, use slot order and small lookups into party,
 * quests, inventory and known levels. Target changes end in targetNumber, which drops a skill
 * waiting for range; the cycling methods scan the entity table by slot number, and the recruit
 * methods go through the player covenant's mirror to find entities. The trade methods send a
 * console command and update the local fields at once, without waiting for an answer.
 */
#include "client/PlayerClient.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "client/ClientSystem.h"
#include "client/CovenantClient.h"
#include "client/GameClient.h"
#include "client/QuestClient.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "netplay/NetProtocol.h"
#include "worldgen/AreaFlagList.h"

// ---- Least forms of the hero's operations for the game client's commands

void PlayerClient::targetNumber(int32_t entity) {
    // Choosing the same target again keeps the skill that is waiting for range.
    if (entity != target) {
        pendingSkillTree = -1;
        pendingSkillIndex = -1;
    }
    target = entity;
}

int32_t PlayerClient::getPartyMember(int32_t n) const {
    return n >= 0 && n < int32_t(party.size()) ? party[size_t(n)] : -1;
}

bool PlayerClient::holdsQuest(int32_t questId) const {
    return std::find(std::begin(questSlots), std::end(questSlots), questId) != std::end(questSlots);
}

// Starting a running timer restarts it. The full length is kept beside the remaining time, and an
// index outside the five timers is ignored.
void PlayerClient::startItemTimer(int32_t index, float seconds) {
    if (index < 0 || index >= kItemTimers) return;
    itemTimers[index].active = true;
    itemTimers[index].remaining = seconds;
    itemTimerTotals[index] = seconds;
}

void PlayerClient::faceAt(int32_t direction) {
    setFacing(direction);
    hasOrientation = false;
    turn(0.0f);
}

// ---- Hero state the descriptions and the remaining commands read ----

namespace {
// The gap between two circles, not between centres: 50 apart with radii 10 and 15 gives 25, and
// overlapping entities give a negative value.
float edgeDistance(const EntityClient& a, const EntityClient& b) {
    const Vec2 offset = a.getWorldPosition().offsetTo(b.getWorldPosition());
    return std::sqrt(offset.x * offset.x + offset.y * offset.y) - a.radius() - b.radius();
}

// An entity whose maximum health is below 1 has no life to lose and counts as not alive.
bool alive(const EntityClient& e) { return e.maxHealth() >= 1 && e.health() >= 1; }

// An enemy the target cycling may land on, either way round.
bool cycleCandidate(const PlayerClient& hero, const EntityClient* e, int32_t n, bool nearOnly, float maxDistance,
                    bool inSightOnly) {
    if (!e || n == hero.entityNumber() || !alive(*e) || (e->flags() & EntityClient::kFlagHidden) ||
        e->getCursorType(true, false) != 2 || !e->definitionEntry ||
        e->definitionEntry->getType() != EntryTypeMonsterType)
        return false;
    const bool seen = !inSightOnly || !gGameClient || gGameClient->isPositionVisible(e->position());
    const float grid = gGameData ? gGameData->gridWidth : 0.0f;
    const float distance = edgeDistance(hero, *e);
    // The near test is strict and the largest distance inclusive: with a grid width of 32 an enemy
    // must be under 64 away, edge to edge. A maxDistance of 0 or less sets no limit.
    return !((nearOnly && !(distance < 2.0f * grid)) || (maxDistance > 0.0f && distance > maxDistance) || !seen);
}

// The mirror counts only while the hero itself has a covenant number; otherwise the recruit
// methods find nothing.
CovenantClient* heroCovenantMirror(const PlayerClient& hero) {
    CovenantClient* own = gGameClient ? gGameClient->getPlayerCovenant() : nullptr;
    return own && hero.covenant >= 0 ? own : nullptr;
}

// The recruit slot of an entity in the hero's covenant; -1 none.
int32_t recruitSlotOf(const CovenantClient& covenant, const EntityClient* entity) {
    if (!entity) return -1;
    for (size_t i = 0; i < covenant.recruits.size(); ++i)
        if (covenant.recruits[i] && covenant.recruits[i]->entityNumber == entity->entityNumber()) return int32_t(i);
    return -1;
}

EntityClient* recruitEntity(const CovenantClient& covenant, int32_t slot) {
    // Slots may lie past the list's end, since stepRecruit wraps by the game's recruit limit and
    // not by the list's length.
    if (slot < 0 || slot >= int32_t(covenant.recruits.size()) || !covenant.recruits[size_t(slot)]) return nullptr;
    return gGameClient ? gGameClient->getEntity(covenant.recruits[size_t(slot)]->entityNumber) : nullptr;
}
}  // namespace

ItemBase* PlayerClient::getItem(int32_t group, int32_t slot) const {
    return inventory && slot >= 0 ? inventory->getItem(group, slot) : nullptr;
}

bool PlayerClient::isLevelKnown(int32_t level) const {
    return level >= 0 && level < int32_t(knownLevels.size()) && knownLevels[size_t(level)];
}

EntityClient* PlayerClient::getTarget() const { return gGameClient ? gGameClient->getEntity(target) : nullptr; }

void PlayerClient::setTarget(const EntityClient* entity, bool cancel) {
    const int32_t number = entity ? entity->entityNumber() : -1;
    if (number == target) return;
    if (cancel) interactionKind = 0;
    targetNumber(number);
}

// One pass finds both the lowest candidate and the first one above the target. With candidates 3,
// 7 and 12, target 7 goes to 12, and target 12 wraps to 3, as does no target (-1).
void PlayerClient::selectNextTarget(bool nearOnly, float maxDistance, bool inSightOnly) {
    if (!gGameClient) return;
    int32_t first = -1, next = -1;
    for (int32_t n = 0; n < GameClient::kEntitySlots; ++n) {
        if (!cycleCandidate(*this, gGameClient->getEntity(n), n, nearOnly, maxDistance, inSightOnly)) continue;
        if (first < 0) first = n;
        if (next < 0 && n > target) next = n;
    }
    const int32_t chosen = next >= 0 ? next : first;
    // When the only candidate is already the target, nothing changes and the interaction goes on.
    if (chosen >= 0 && chosen != target) setTarget(gGameClient->getEntity(chosen), true);
}

// The mirror of selectNextTarget: with candidates 3, 7 and 12, target 7 goes to 3, and target 3
// wraps to 12. Without a target the last candidate is taken.
void PlayerClient::selectPreviousTarget(bool nearOnly, float maxDistance, bool inSightOnly) {
    if (!gGameClient) return;
    int32_t last = -1, previous = -1;
    for (int32_t n = 0; n < GameClient::kEntitySlots; ++n) {
        if (!cycleCandidate(*this, gGameClient->getEntity(n), n, nearOnly, maxDistance, inSightOnly)) continue;
        last = n;
        if (n < target || target < 0) previous = n;
    }
    const int32_t chosen = previous >= 0 && target >= 0 ? previous : last;
    if (chosen >= 0 && chosen != target) setTarget(gGameClient->getEntity(chosen), true);
}

// Steps like selectNextTarget, but over living allies and with no distance or sight test.
void PlayerClient::selectNextAlly() {
    if (!gGameClient) return;
    int32_t first = -1, next = -1;
    for (int32_t n = 0; n < GameClient::kEntitySlots; ++n) {
        const EntityClient* e = gGameClient->getEntity(n);
        if (!e || n == entityNumber() || !alive(*e) || !e->isAllyOfPlayer()) continue;
        if (first < 0) first = n;
        if (next < 0 && n > target) next = n;
    }
    const int32_t chosen = next >= 0 ? next : first;
    if (chosen >= 0 && chosen != target) setTarget(gGameClient->getEntity(chosen), true);
}

namespace {
// Starts from the recruit that is the living target, or else from the one under the mouse; when
// neither is a recruit nothing happens. Slots without an entity are passed over, and the loop ends
// before it returns to the start.
void stepRecruit(PlayerClient& hero, int32_t step) {
    const CovenantClient* covenant = heroCovenantMirror(hero);
    if (!covenant || !gGameClient || !gGameData) return;
    const EntityClient* current = hero.getTarget();
    if (!current || current->isDead()) current = gGameClient->getEntity(hero.hovered);
    const int32_t start = recruitSlotOf(*covenant, current);
    const int32_t slots = gGameData->maxRecruits;
    if (start < 0 || slots <= 0) return;
    for (int32_t i = 1; i < slots; ++i) {
        // Adding slots before the second remainder keeps a backward step in range: from slot 0 of
        // 6 with step -1, -1 % 6 is -1, which becomes 5.
        const int32_t slot = ((start + step * i) % slots + slots) % slots;
        if (EntityClient* e = recruitEntity(*covenant, slot)) {
            hero.setTarget(e, false);
            return;
        }
    }
}
}  // namespace

void PlayerClient::selectNextRecruit() { stepRecruit(*this, 1); }

void PlayerClient::selectPreviousRecruit() { stepRecruit(*this, -1); }

bool PlayerClient::selectFirstRecruit(bool partyOnly) {
    const CovenantClient* covenant = heroCovenantMirror(*this);
    for (int32_t slot = 0; covenant && slot < int32_t(covenant->recruits.size()); ++slot) {
        EntityClient* e = recruitEntity(*covenant, slot);
        if (!e) continue;
        if (partyOnly && std::find(party.begin(), party.end(), e->entityNumber()) == party.end()) continue;
        setTarget(e, false);
        return true;
    }
    // Clears the target through targetNumber, so a waiting skill goes too while the interaction
    // kind stays.
    targetNumber(-1);
    return false;
}

// Does nothing while a trade is open. The pending flag is what lets cancelTradeRequest send its
// command later.
void PlayerClient::requestTrade() {
    if (openTrade != -1) return;
    if (gClientSystem) gClientSystem->sendCommand("requestTrade");
    tradeRequestPending = true;
}

void PlayerClient::cancelTradeRequest() {
    if (!tradeRequestPending) return;
    if (gClientSystem) gClientSystem->sendCommand("cancelTradeRequest");
    tradeRequestPending = false;
}

void PlayerClient::finalizeTrade() {
    if (gClientSystem) gClientSystem->sendCommand("finalizeTrade " + std::to_string(currentOffer));
    // Remembers which offer was agreed to: once currentOffer takes another number,
    // isTradeFinalized is false again.
    finalizedOffer = currentOffer;
}

void PlayerClient::cancelFinalizeTrade() {
    // Only an agreement to the current offer is withdrawn; one to an earlier offer no longer
    // counts, so no command is sent.
    if (finalizedOffer == -1 || finalizedOffer != currentOffer) return;
    if (gClientSystem) gClientSystem->sendCommand("finalizeTrade -1");
    finalizedOffer = -1;
}

bool PlayerClient::rotateUseSlots(int32_t start, int32_t end) {
    const int32_t count = int32_t(useSlots.size());
    if (start < 0 || end < 0 || start >= count || end >= count) return false;
    const UseSlot kept = useSlots[size_t(end)];
    const int32_t step = end > start ? -1 : 1;
    // Walks from end to start so that each slot is read before it is overwritten. For A B C D,
    // start 0 and end 2 give C A B D; start 2 and end 0 give B C A D. Equal indices change nothing
    // and return true.
    for (int32_t i = end; i != start; i += step) useSlots[size_t(i)] = useSlots[size_t(i + step)];
    useSlots[size_t(start)] = kept;
    return true;
}
