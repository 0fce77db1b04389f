#pragma once
// Real environments for registry tests: the systems of SystemsEnvironment on
// a base folder holding a database, random streams with a fixed seed, the
// loaded Database and the GameData registry built from it by its row.
#include <cstdint>
#include <string>
#include <vector>

#include "support/TestSupport.h"

class DatabaseEntry;

// The set-up of a registry on base: console commands registered, random
// streams with seed, the database loaded from Assets/Database/database.dbl.
SystemsSetup registrySetup(const std::string& base, const std::string& prefix, uint32_t seed);

class GameDataEnvironment : public SystemsEnvironment {
public:
    // Each text becomes one database file (sub-database 0, 1, ...) of a new base folder.
    explicit GameDataEnvironment(const std::vector<std::string>& databaseTexts);
    explicit GameDataEnvironment(const std::string& databaseText)
        : GameDataEnvironment(std::vector<std::string>{databaseText}) {}

    DatabaseEntry* entry(const std::string& name) const;
};

// A GameSystem fixture file under tests/fixtures/gamedata.
std::string gameDataFixture(const std::string& name);
