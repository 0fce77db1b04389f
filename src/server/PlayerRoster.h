#pragma once
// The players on the server: the list of those connected, their coming and
// going, and the answers the rest of the world asks of them: who is present
// and where, the nearest, their levels and flags, what they share (keys,
// score, progress), their teleport stones and whether one has left the town
// yet. The players' own commands join here.
#include <cstdint>
#include <string>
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
    // A new world knows no players and no characters' stones.
    void clear() {
        players_.clear();
        playerLeftTown_ = false;
        teleportStoneRecords_.clear();
    }

    // The connected players by the order they joined; a leaver's place is
    // null until the next joins. The Game's entity table keeps it: a player
    // added takes the first empty place, one removed leaves its place empty.
    const std::vector<Player*>& players() const { return players_; }
    void addPlayer(Player* player);
    void removePlayer(const Player* player);

    // ---- Joining and leaving (game/PlayerJoin.cpp) ----
    // After a player was added: the town, quests, shared progress and the
    // teleport stone brought up to date, the others told.
    void onPlayerJoined(Player* player);
    // Before the player's removal: its trades end and the others are told.
    void onPlayerLeft(Player* player);
    void shareProgressWithNewPlayer(Player* player);
    // A quest given to every joining player; the quests' work takes it into
    // the player's slots, until then it is not taken.
    void acceptQuestFor(Player* player, int32_t questId) { (void)player, (void)questId; }
    // The quest chains a player's solved quests open; the quests' own work
    // continues them.
    void continueBeginningQuests(Player* player) { (void)player; }
    // Whether a character may use its teleport stone, kept with the world
    // for every character that ever joined it, by the character's name.
    struct TeleportStoneRecord {
        std::string character;
        bool available = true;
    };
    TeleportStoneRecord& findTeleportStoneRecord(const Player* player);
    const std::vector<TeleportStoneRecord>& teleportStoneRecords() const { return teleportStoneRecords_; }

    // The players' part of the tick: the levels they stand on were visited
    // now, and a player outside the town marks that one has left it.
    void update();
    bool hasPlayerLeftTown() const { return playerLeftTown_; }
    // A present player's covenant changed a treaty: the town was left.
    void markPlayerLeftTown() { playerLeftTown_ = true; }

    Player* findNearestPlayer(const WorldPosition& position) const;
    // The nearest hero who is alive, as an entity for the objects below the
    // creatures: a dead one nearer does not hide him. None when none lives.
    Entity* findNearestLivingPlayerEntity(const WorldPosition& position) const;
    // 1e10 without a player.
    float distanceToNearestPlayer(const WorldPosition& position) const;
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
    std::vector<Player*> players_;
    bool playerLeftTown_ = false;
    std::vector<TeleportStoneRecord> teleportStoneRecords_;
};
