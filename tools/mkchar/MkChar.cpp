// Writes one fixture hero's character file at each version whose rows differ,
// for the tests of the character file's older versions.
//
//   mkchar OUT          writes OUT/Ann-<version>.chr
//   mkchar --check DIR  compares what it would write with the files in DIR
//
// The hero carries what each version gate changes: player flags 3 and 9,
// use slots with their extra values, a party, a random value and a kill and a
// death tally of creatures the hero fixture's data names.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/CharacterFile.h"
#include "client/PlayerClient.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"

namespace {
const int32_t kVersions[] = {19, 20, 58, 59, 62, 63, 74, 75, 79, 80, 95, 96, 103, 104};

// Only the names the tallies need: the file holds names, never numbers.
const char kEntries[] = "FixtureRat {\n    Type Monster\n}\nFixtureVendor {\n    Type Monster\n}\n";

std::vector<uint8_t> heroBytes(int32_t version) {
    PlayerClient hero;
    hero.setName("Ann");
    hero.setMaxHealth(60);
    hero.setHealth(45);
    hero.lastAdventureNumber = 1;
    hero.lastWorldNumber = 77;
    hero.townGate = WorldPosition{0, 128.0f, 64.0f, true};
    hero.stats.set(0, 12);
    hero.stats.set(84, 5);
    hero.funStats[4] = 9;
    hero.playerFlags[3] = true;
    hero.playerFlags[9] = true;
    hero.useSlots = {{1, 0, 2, 6}, {0, -1, -1, 11}};
    hero.helpTopicsSeen = {true, true};
    hero.knownLevels = {true, false, true};
    hero.recruitSlots = {2};
    hero.randomValue = 0x5EEDu;
    hero.storePosition(WorldPosition{1, 96.0f, 160.0f, true});
    hero.setFacing(5);
    hero.killTally[gDatabase->findEntry("FixtureRat")->index] = 8;
    hero.deathTally[gDatabase->findEntry("FixtureVendor")->index] = 1;
    BitStream out;
    writeCharacterFile(hero, out, version);
    return out.bytes();
}

std::string fileName(const std::string& folder, int32_t version) {
    return folder + "/Ann-" + std::to_string(version) + ".chr";
}
}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: mkchar OUT | mkchar --check DIR\n");
        return 2;
    }
    const std::string folder = argv[argc - 1];
    gDatabase = new Database();
    gDatabase->current = gDatabase->registerSubDatabase("mkchar.gdb", 0, -1, 0);
    gDatabase->parseText(kEntries, sizeof(kEntries) - 1, "mkchar.gdb");
    int failures = 0;
    for (int32_t version : kVersions) {
        const std::vector<uint8_t> bytes = heroBytes(version);
        const std::string path = fileName(folder, version);
        if (check) {
            std::ifstream in(path, std::ios::binary);
            const std::vector<uint8_t> held{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            if (held != bytes) {
                std::fprintf(stderr, "%s is not what mkchar writes\n", path.c_str());
                ++failures;
            }
            continue;
        }
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ++failures;
        }
    }
    delete gDatabase;
    gDatabase = nullptr;
    return failures == 0 ? 0 : 1;
}
