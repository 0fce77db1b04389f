// One fuzz input as a character file: the first byte asks for a whole read
// (even) or a list's header read (odd), the rest is the file, read into a
// fresh hero on the hero fixture's data. Nothing here may crash, end the
// program, trip a sanitizer or allocate beyond what the input can hold; a
// refused file leaves the hero as it was, and a file read whole writes bytes
// that read back and write the same bytes again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "client/CharacterFile.h"
#include "client/ItemClient.h"
#include "client/PlayerClient.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
constexpr int32_t kStash = 6;
constexpr int32_t kClassStat = 92, kTree1Stat = 116, kTree2Stat = 117;
const int32_t kSeedVersions[] = {19, 20, 58, 59, 62, 63, 74, 75, 79, 80, 95, 96, 103, 104};

std::vector<uint8_t> written(PlayerClient& hero) {
    BitStream out;
    writeCharacterFile(hero, out, kCharacterFileVersion);
    return out.bytes();
}

CharacterFileStatus readInto(const uint8_t* data, size_t size, bool full, PlayerClient& hero) {
    BitStream in;
    in.appendBytes(data, size);
    CharacterReadOptions options;
    options.full = full;
    options.placeHero = true;
    return readCharacterFile(hero, in, options);
}

// The hero the seeds hold: a bow, use slots, flags, a party and tallies.
void fillHero(PlayerClient& hero) {
    hero.setName("Seed");
    hero.setMaxHealth(50);
    hero.setHealth(20);
    hero.stats.set(kClassStat, gGameData->findCharacterClassIndex("FixtureWarrior"));
    hero.stats.set(kTree1Stat, gGameData->findSkillTreeIndex("FixtureTreeBow"));
    hero.playerFlags[9] = hero.playerFlags[65] = true;
    auto* bow = new ItemClient();
    bow->setEntry(gDatabase->findEntry("FixtureBow"));
    hero.inventory->setGroupSize(kStash, 4);
    hero.inventory->putItem(kStash, 1, bow);
    hero.useSlots = {{1, 0, 2, 4}, {2, -1, -1, -1}};
    hero.knownLevels = {true, false};
    hero.recruitSlots = {0, 2};
    hero.storePosition(WorldPosition{1, 100.0f, 50.0f, true});
    hero.setFacing(2);
    hero.killTally[gDatabase->findEntry("FixtureRat")->index] = 4;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzLoadFixtureDatabase("tests/fixtures/client/hero", {"database.dbl", "system.gdb", "world.gdb", "people.gdb",
                                                           "worldmods.gdb", "prototypes.gdb", "hero.gdb"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gDatabase || !gDatabase->findEntry("FixtureBow") || !gGameData) {
        std::fprintf(stderr, "The character reader needs the hero fixture database: initialize first.\n");
        std::abort();
    }
    if (size == 0) return 0;
    const bool full = (data[0] & 1) == 0;
    PlayerClient hero;
    hero.setName("Before");
    const std::vector<uint8_t> before = written(hero);
    if (readInto(data + 1, size - 1, full, hero) != CharacterFileStatus::Loaded) {
        if (written(hero) != before) fuzzFail("a refused file changed the hero");
        return 0;
    }
    if (!full) return 0;
    // A file older than class names keeps the class and trees as the numbers
    // it holds, even outside the tables; a newer file names them, and a name
    // not found reads as class 0 and no tree. Such a hero writes those rows
    // as a re-read would see them.
    if (!gGameData->characterClasses.entryAt(hero.stats.get(kClassStat))) hero.stats.set(kClassStat, 0);
    for (int32_t stat : {kTree1Stat, kTree2Stat})
        if (!gGameData->skillTrees.entryAt(hero.stats.get(stat))) hero.stats.set(stat, -1);
    // Gates and lists read from a file go back out from the hero's own lists.
    hero.areaLists[0] = std::move(hero.areaLists[2]);
    hero.areaLists[1] = std::move(hero.areaLists[3]);
    const std::vector<uint8_t> first = written(hero);
    PlayerClient again;
    if (readInto(first.data(), first.size(), true, again) != CharacterFileStatus::Loaded)
        fuzzFail("a written character file does not read back");
    again.areaLists[0] = std::move(again.areaLists[2]);
    again.areaLists[1] = std::move(again.areaLists[3]);
    again.setMaxHealth(hero.maxHealth());
    again.setHealth(hero.health());
    if (written(again) != first) fuzzFail("a character file read back writes other bytes");
    return 0;
}

// Seeds: the seed hero at every version whose rows differ, whole and for a list.
std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    for (int32_t version : kSeedVersions) {
        PlayerClient hero;
        fillHero(hero);
        BitStream out;
        writeCharacterFile(hero, out, version);
        for (uint8_t mode : {0, 1}) {
            std::vector<uint8_t> seed{mode};
            seed.insert(seed.end(), out.bytes().begin(), out.bytes().end());
            seeds.push_back(seed);
        }
    }
    return seeds;
}
