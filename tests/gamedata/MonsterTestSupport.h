#pragma once
// The monster tests' world: the registry of a fixture base folder under
// tests/fixtures/gamedata/monsters, random streams with a fixed seed, and a
// world whose difficulty the test sets.
#include <cstdint>
#include <string>
#include <vector>

#include "GameDataTestSupport.h"
#include "engine/core/WorldGrid.h"

class MonsterTypeDefinition;
class MonsterArchetypeDefinition;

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

std::string monsterFixture(const std::string& name);

class MonsterRegistry : public SystemsEnvironment {
public:
    // Loads the database of fixtures/gamedata/monsters/<name> and builds the
    // registry. No world exists until setDifficulty is called.
    explicit MonsterRegistry(const std::string& name)
        : SystemsEnvironment(registrySetup(monsterFixture(name), "thornvale-monsters-", 20240601u)) {}
    ~MonsterRegistry() { removeWorld(); }

    void setDifficulty(int32_t difficulty) {
        world_.difficulty = difficulty;
        gWorldGrid = &world_;
    }
    void removeWorld() { gWorldGrid = nullptr; }

private:
    DifficultyWorld world_;
};

// The fixture registry's type and archetype of a name, failing the test when missing.
MonsterTypeDefinition* findType(const char* name);
MonsterArchetypeDefinition* findArchetype(const char* name);
// The entry names of types ("<null>" for a null one).
std::vector<std::string> typeNames(const std::vector<MonsterTypeDefinition*>& types);
