#pragma once
// A real environment for registry tests: the Linux platform and file system
// on a fresh base folder holding one database file, the debug system writing
// log.txt into a fresh user folder, random streams, the loaded Database and,
// unless asked otherwise, the GameData registry built from it.
#include <string>
#include <vector>

class DatabaseEntry;

class GameDataEnvironment {
public:
    // Each text becomes one database file (sub-database 0, 1, ...).
    explicit GameDataEnvironment(const std::vector<std::string>& databaseTexts, bool createRegistry = true);
    explicit GameDataEnvironment(const std::string& databaseText, bool createRegistry = true)
        : GameDataEnvironment(std::vector<std::string>{databaseText}, createRegistry) {}
    ~GameDataEnvironment();
    GameDataEnvironment(const GameDataEnvironment&) = delete;
    GameDataEnvironment& operator=(const GameDataEnvironment&) = delete;

    // Everything logged so far.
    std::string log() const;
    DatabaseEntry* entry(const std::string& name) const;

    std::string base;
    std::string dataHome;

private:
    std::string previousFolder_;
};

std::string readTextFile(const std::string& path);
// A GameSystem fixture file under tests/fixtures/gamedata.
std::string gameDataFixture(const std::string& name);
