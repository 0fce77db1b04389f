#pragma once
// The players on the server as the rest of the world asks about them: who is
// present and where, their levels and flags, what they share (keys, score),
// and whether one has left the town yet. The players' own commands join here.
#include <cstdint>
#include <vector>

#include "engine/core/WorldPosition.h"

class Entity;
class Game;
class Item;
class Player;

class PlayerRoster {
public:
    explicit PlayerRoster(Game& game) : game_(game) {}
    PlayerRoster(const PlayerRoster&) = delete;
    PlayerRoster& operator=(const PlayerRoster&) = delete;
    void clear() { playerLeftTown_ = false; }

    // The players' part of the tick: the levels they stand on were visited
    // now, and a player outside the town marks that one has left it.
    void update();
    bool hasPlayerLeftTown() const { return playerLeftTown_; }
    // A present player's covenant changed a treaty: the town was left.
    void markPlayerLeftTown() { playerLeftTown_ = true; }

    int32_t countPlayers() const;
    bool hasAnyPlayer() const;
    bool isAnyPlayerInTown() const;
    Player* pickRandomPlayer() const;
    void collectOtherPlayers(const Player* except, std::vector<Player*>& out) const;
    // Over the players except the one given: the lowest, the average rounded
    // to the nearest and the highest character level; 0 without players.
    void getPlayerLevelStats(const Player* except, int32_t* lowest, int32_t* average, int32_t* highest) const;
    bool anyPlayerHasFlag(int32_t bit) const;
    // The nearest player is within the on-screen distance.
    bool isNearPlayer(const WorldPosition& position) const;
    bool isActionTargetOfAnyPlayer(const Entity* entity) const;
    WorldPosition getPlayerHomePosition(const Player* player) const;

    // Copies of a key a player picked up go to every other player's key
    // range of Main (ShouldShareKeys is the caller's test); a joiner gets a
    // copy of every key the others hold, when ShouldShareKeys is set.
    void shareKeyWithPlayers(Player* finder, Item* key);
    void giveSharedKeysToJoiner(Player* joiner);
    // With "ShouldShareScore" every other player gains the points too.
    void shareScoreWithPlayers(Entity* member, int32_t amount);

private:
    Game& game_;
    bool playerLeftTown_ = false;
};
