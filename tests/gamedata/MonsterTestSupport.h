#pragma once
// The monster tests' world: the real platform, file system, debug log and
// text database on a fixture base folder, random streams with a fixed seed,
// the game data registry built from that database, and a world whose
// difficulty the test sets.
#include <cstdint>
#include <string>

#include "engine/core/WorldGrid.h"

class DifficultyWorld : public WorldGrid {
public:
    int32_t getNeighbourLevel(int32_t, int32_t) const override { return -1; }
    bool getLevelLocation(int32_t, int32_t& column, int32_t& row, int32_t&) const override {
        column = 0;
        row = 0;
        return false;
    }
    int32_t getLevelCount() const override { return 0; }
    Vec2 getAreaStartPosition(int32_t, std::string_view) const override { return Vec2{}; }
    int32_t getDifficulty() const override { return difficulty; }

    int32_t difficulty = 0;
};

class MonsterRegistry {
public:
    // Loads the database of fixtures/gamedata/monsters/<name> and builds the
    // registry. No world exists until setDifficulty is called.
    explicit MonsterRegistry(const std::string& name);
    ~MonsterRegistry();
    MonsterRegistry(const MonsterRegistry&) = delete;
    MonsterRegistry& operator=(const MonsterRegistry&) = delete;

    void setDifficulty(int32_t difficulty);
    void removeWorld();
    // Everything logged so far.
    std::string log() const;

    std::string base;
    std::string dataHome;

private:
    DifficultyWorld world_;
    std::string previousFolder_;
};

std::string monsterFixture(const std::string& name);
