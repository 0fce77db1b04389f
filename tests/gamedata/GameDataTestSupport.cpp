/*
 * Turns database texts into a temporary base folder and describes the systems to start on it. A
 * GameDataEnvironment passes its texts through onNewFolder, which writes the files and fills in a
 * SystemsSetup, and hands the result to SystemsEnvironment. The files therefore exist before the
 * base class is constructed.
 */
#include "GameDataTestSupport.h"

#include "engine/data/Database.h"
#include "gamedata/GameData.h"

SystemsSetup registrySetup(const std::string& base, const std::string& prefix, uint32_t seed) {
    return SystemsSetup{.base = base,
                        .prefix = prefix,
                        .registerCommands = true,
                        .random = true,
                        .seed = seed,
                        .database = true,
                        .loadDatabase = true,
                        .rows = {"gameData"}};
}

namespace {
// A new base folder with one database file per text and their list file.
std::string databaseFolder(const std::vector<std::string>& databaseTexts) {
    std::string base = makeTempFolder("thornvale-gamedata-");
    std::string list;
    std::vector<std::pair<std::string, std::string>> files;
    // The index gives both the file name and the sub-database number: two texts give the list
    // "part0.gdb 0" and "part1.gdb 1", a line each.
    for (size_t i = 0; i < databaseTexts.size(); ++i) {
        std::string name = "part" + std::to_string(i) + ".gdb";
        list += name + " " + std::to_string(i) + "\n";
        files.emplace_back("Assets/Database/" + name, databaseTexts[i]);
    }
    files.emplace_back("Assets/Database/database.dbl", list);
    writeFileTree(base, files);
    return base;
}
}  // namespace

std::string gameDataFixture(const std::string& name) { return readWholeFile(fixturePath("gamedata/" + name)); }

namespace {
SystemsSetup onNewFolder(const std::vector<std::string>& databaseTexts) {
    SystemsSetup setup = registrySetup(databaseFolder(databaseTexts), "thornvale-gamedata-", 12345u);
    // This folder was made for one environment alone, so the set-up is marked as its owner;
    // registrySetup leaves that unset, as its base may be a shared fixture folder.
    setup.ownsBase = true;
    return setup;
}
}  // namespace

GameDataEnvironment::GameDataEnvironment(const std::vector<std::string>& databaseTexts)
    : SystemsEnvironment(onNewFolder(databaseTexts)) {}

// Gives null when there is no database, so tests can assert on the result.
DatabaseEntry* GameDataEnvironment::entry(const std::string& name) const {
    return gDatabase ? gDatabase->findEntry(name) : nullptr;
}
