/*
 * Keeps the players of a running game in one vector and answers questions about them: who is
 * nearest, how their levels spread, whether one of them has a flag or a target. A leaver's slot is
 * set to null and a newcomer takes the first free slot, so the vector can hold gaps and each walk
 * over it skips null. The sharing methods pass a found key or earned score on to the other
 * players, and give a joiner copies of the keys the others already hold. Players are only pointed
 * to here, not created or deleted.
 */
#include "server/PlayerRoster.h"

#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"
#include "server/Game.h"
#include "server/GameHelpers.h"
#include "server/GameLists.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/objects/Item.h"
#include "worldgen/World.h"

namespace {
// A finished copy of the item's entry in the player's key range of Main; the
// copy is deleted when it does not fit. Null when it was not placed.
Item* placeKeyCopy(const Item* key, Player* player) {
    DatabaseEntry* entry = key ? key->getEntry() : nullptr;
    if (!entry || !player || !player->inventory() || !gGameData) return nullptr;
    // The copy is built from the database entry alone, so nothing that happened to the finder's
    // own item carries over.
    auto* copy = new Item();
    copy->setEntry(entry);
    copy->applyModifiers();
    copy->finishSetup();
    // The shared placement rule takes every Main slot for a bag holder, so
    // the first empty slot of the key range is filled directly.
    InventorySlotGroup* main = player->inventory()->getGroup(InventoryGroupIndex::Main);
    // Negative settings count as 0, and the range is cut off at the end of Main. With a start of
    // 40, 10 keys and 45 slots, slots 40 to 44 are tried. Without a Main group the end is 0 and
    // the loop does not run, so the copy is deleted below.
    const int32_t start = std::max(gGameData->inventoryKeysStart, 0);
    const int32_t end = main ? std::min(start + std::max(gGameData->inventoryNumKeys, 0), main->slotCount) : 0;
    for (int32_t slot = start; slot < end; ++slot) {
        if (main->itemAt(slot)) continue;
        main->setItem(slot, copy);
        return copy;
    }
    delete copy;
    return nullptr;
}
}  // namespace

void PlayerRoster::addPlayer(Player* player) {
    const int32_t hole = findFreePointerSlot(players_);
    if (hole >= 0)
        players_[size_t(hole)] = player;
    else
        players_.push_back(player);
}

void PlayerRoster::removePlayer(const Player* player) {
    // Nulling the slot instead of erasing it leaves the other players at their indices and keeps a
    // loop over the vector valid. A player not in the list changes nothing.
    auto it = std::find(players_.begin(), players_.end(), player);
    if (it != players_.end()) *it = nullptr;
}

void PlayerRoster::update() {
    for (Player* player : players_) {
        if (!player) continue;
        const int32_t level = player->position().level;
        // Level 0 is the town and -1 is no valid place. The flag latches: once one player has
        // stood elsewhere, coming back does not lower it here.
        if (!playerLeftTown_ && level != -1 && level != 0) playerLeftTown_ = true;
        if (LevelRecord* record = game_.levels().getLevelRecord(level)) record->lastVisit() = game_.clock();
    }
}

Player* PlayerRoster::findNearestPlayer(const WorldPosition& position) const {
    Player* nearest = nullptr;
    float best = 0.0f;
    for (Player* player : players_) {
        if (!player) continue;
        const float distance = planarDistance(position, player->position());
        // The first player present is taken whatever the distance, so the 0 in best is never
        // compared against. Ties keep the earlier slot: distances 5, 3, 3 give the second player.
        if (!nearest || distance < best) {
            nearest = player;
            best = distance;
        }
    }
    return nearest;
}

// Works like findNearestPlayer but passes over the dead, so it can return null while players are
// present.
Entity* PlayerRoster::findNearestLivingPlayerEntity(const WorldPosition& position) const {
    Player* nearest = nullptr;
    float best = 0.0f;
    for (Player* player : players_) {
        if (!player || player->isDead()) continue;
        const float distance = planarDistance(position, player->position());
        if (!nearest || distance < best) {
            nearest = player;
            best = distance;
        }
    }
    return nearest;
}

float PlayerRoster::distanceToNearestPlayer(const WorldPosition& position) const {
    const Player* player = findNearestPlayer(position);
    // With nobody present the huge distance lets a "closer than" test fail without a separate
    // check for an empty roster.
    return player ? planarDistance(position, player->position()) : 1e10f;
}

int32_t PlayerRoster::countPlayers() const {
    const std::vector<Player*>& players = players_;
    return int32_t(std::count_if(players.begin(), players.end(), [](const Player* p) { return p != nullptr; }));
}

bool PlayerRoster::hasAnyPlayer() const {
    const std::vector<Player*>& players = players_;
    return std::any_of(players.begin(), players.end(), [](const Player* p) { return p != nullptr; });
}

bool PlayerRoster::isAnyPlayerInTown() const {
    const std::vector<Player*>& players = players_;
    return std::any_of(players.begin(), players.end(), [](const Player* p) { return p && p->position().level == 0; });
}

Player* PlayerRoster::pickRandomPlayer() const {
    std::vector<Player*> present;
    // Excluding null leaves nobody out, since empty slots are skipped anyway. The gaps must be
    // gone before the draw, or an index could land on one.
    collectOtherPlayers(nullptr, present);
    if (present.empty()) return nullptr;
    return present[size_t(drawIndex(int32_t(present.size())))];
}

// The caller's vector is emptied first, so results of several calls do not add up in it.
void PlayerRoster::collectOtherPlayers(const Player* except, std::vector<Player*>& out) const {
    out.clear();
    for (Player* player : players_)
        if (player && player != except) out.push_back(player);
}

void PlayerRoster::getPlayerLevelStats(const Player* except, int32_t* lowest, int32_t* average,
                                       int32_t* highest) const {
    int32_t low = 100, high = 0, count = 0;
    int64_t sum = 0;
    for (const Player* player : players_) {
        if (!player || player == except) continue;
        const int32_t level = player->getStat(CharacterStat::Level);
        low = std::min(low, level);
        high = std::max(high, level);
        sum += level;
        ++count;
    }
    // With nobody counted the starting bounds of 100 and 0 would be reported as levels, so both
    // become 0.
    if (count == 0) low = high = 0;
    if (lowest) *lowest = low;
    // Rounds to the nearest whole level, halves upwards: levels 10 and 11 average 10.5 and give
    // 11, while 10, 10 and 11 give 10. The count test avoids dividing by zero.
    if (average) *average = count ? int32_t(std::floor(double(sum) / count + 0.5)) : 0;
    if (highest) *highest = high;
}

bool PlayerRoster::anyPlayerHasFlag(int32_t bit) const {
    const std::vector<Player*>& players = players_;
    return std::any_of(players.begin(), players.end(), [bit](const Player* p) { return p && p->isFlagSet(bit); });
}

bool PlayerRoster::isNearPlayer(const WorldPosition& position) const {
    const Player* nearest = findNearestPlayer(position);
    return nearest && gGameData && vec2Length(position.offsetTo(nearest->position())) < gGameData->onScreenDistance;
}

bool PlayerRoster::isActionTargetOfAnyPlayer(const Entity* entity) const {
    // Without this test a null entity would match a player whose action entity is null.
    if (!entity) return false;
    const std::vector<Player*>& players = players_;
    return std::any_of(players.begin(), players.end(),
                       [entity](const Player* p) { return p && p->actionEntity() == entity; });
}

WorldPosition PlayerRoster::getPlayerHomePosition(const Player* player) const {
    if (!player || !gWorld) return WorldPosition{-1, 0.0f, 0.0f, true};
    // A player's covenant home comes with the player's covenant.
    WorldPosition home = gWorld->playerGatePosition;
    // Only the local copy is marked valid; the world's own gate position stays as it was.
    home.valid = true;
    return home;
}

void PlayerRoster::shareKeyWithPlayers(Player* finder, Item* key) {
    if (!key || !key->getEntry()) return;
    // Walks a copy of the list, so the loop holds even if placing or announcing a key were to
    // change the roster. A null finder leaves nobody out.
    const std::vector<Player*> present = players_;
    for (Player* player : present) {
        if (!player || player == finder) continue;
        if (Item* copy = placeKeyCopy(key, player)) Item::announcePickup(copy, player);
    }
}

void PlayerRoster::giveSharedKeysToJoiner(Player* joiner) {
    if (!joiner || !gGameData || !gGameData->shouldShareKeys) return;
    const std::vector<Player*> present = players_;
    for (const Player* player : present) {
        if (!player || player == joiner || !player->inventory()) continue;
        const InventorySlotGroup* main = player->inventory()->getGroup(InventoryGroupIndex::Main);
        if (!main) continue;
        // Copies of the joiner's own slots never come back round: the
        // joiner is left out above.
        for (const ItemBase* held : main->items)
            if (held && held->hasTags()) placeKeyCopy(static_cast<const Item*>(held), joiner);
    }
}

void PlayerRoster::shareScoreWithPlayers(Entity* member, int32_t amount) {
    if (!gGameData || !gGameData->shouldShareScore || amount == 0) return;
    for (Player* player : players_) {
        if (!player || player == member) continue;
        // The sum is made in 64 bits and then limited: 2,000,000,000 plus 500,000,000 would
        // overflow an int32_t, and ends at 2,147,483,647 instead. The member that earned the score
        // is skipped, so this adds nothing to its own.
        const int32_t score = player->stats().get(CharacterStat::Score);
        player->stats().set(CharacterStat::Score, saturateToInt32(double(int64_t(score) + amount)));
    }
}
