#pragma once
// The levels as the Game keeps them: one record per level of the world with
// its spatial index of entity numbers, the levels active now, the cells kept
// populated, and what happens when a level comes up (blocked entities moved,
// quests, bonus chests, announcements).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/WorldPosition.h"
#include "server/LevelRecord.h"

class Entity;
class Game;

class LevelIndex {
public:
    explicit LevelIndex(Game& game) : game_(game) {}
    LevelIndex(const LevelIndex&) = delete;
    LevelIndex& operator=(const LevelIndex&) = delete;
    void clear();

    // One empty record per level of the world.
    void createLevelRecords();
    LevelRecord* getLevelRecord(int32_t level);
    std::vector<std::unique_ptr<LevelRecord>>& levelRecords() { return levelRecords_; }
    void addToLevelIndex(Entity* entity);
    void removeFromLevelIndex(Entity* entity);
    // Called before the entity's position changes to to.
    void updateEntityLevelIndex(Entity* entity, const WorldPosition& to);
    void queryLevelEntities(const WorldPosition& center, float radius, bool widen, std::vector<int32_t>& out) const;
    void collectLevelEntities(int32_t level, std::vector<int32_t>& out) const;
    void onLevelActivated(int32_t level);
    void onLevelDeactivated(int32_t level);
    bool isLevelActive(int32_t level) const;
    std::vector<int32_t>& activeLevels() { return activeLevels_; }
    // Fills the blocks around each player and brings the tutor.
    void checkAreas();
    void keepLevelCell(int32_t level, int32_t cell);
    // Moves the players and entities standing in walls to free spots.
    void relocateBlockedEntities(int32_t level);
    bool isLevelCleared(int32_t level) const;
    bool isLevelClearedAnnounced(int32_t level) const;
    void markLevelClearedAnnounced(int32_t level);

private:
    Game& game_;
    std::vector<std::unique_ptr<LevelRecord>> levelRecords_;
    std::vector<int32_t> activeLevels_;
};
