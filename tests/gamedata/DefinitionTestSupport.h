#pragma once
// The game data registry built from a fixture database through the real
// loading road: platform, file system and debug log on a temporary user
// folder, the colour table, random streams with a fixed seed, the database
// loaded from the fixture's list file, then GameData::create.
#include <string>

class DefinitionTestEnvironment {
public:
    // fixture: a folder under tests/fixtures holding Assets/Database.
    explicit DefinitionTestEnvironment(const std::string& fixture);
    ~DefinitionTestEnvironment();
    DefinitionTestEnvironment(const DefinitionTestEnvironment&) = delete;
    DefinitionTestEnvironment& operator=(const DefinitionTestEnvironment&) = delete;

    // Everything logged so far.
    std::string log() const;

    std::string base;
    std::string dataHome;

private:
    std::string previousFolder_;
};

// How often needle occurs in text.
int countOccurrences(const std::string& text, const std::string& needle);
