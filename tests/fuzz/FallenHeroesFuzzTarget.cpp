// One fuzz input as the fallen heroes file of the user's folder, read into a
// fresh list with the hero tests' fixture data. Nothing here may crash, end
// the program, trip a sanitizer or allocate beyond what the input can hold;
// a file that reads is written, and what that writes reads back and writes
// the same bytes again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/data/Database.h"
#include "engine/files/SaveVersions.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/Entity.h"
#include "server/FallenHeroes.h"
#include "server/objects/Item.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
namespace Group = InventoryGroupIndex;

Item* makeItem(const char* name) {
    auto* item = new Item();
    item->setEntry(gDatabase->findEntry(name));
    item->applyModifiers();
    item->finishSetup();
    return item;
}

BitStream written(const FallenHeroList& list) {
    BitStream stream;
    list.write(stream);
    stream.rewind();
    return stream;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzLoadFixtureDatabase("tests/fixtures/server/hero",
                            {"database.dbl", "system.gdb", "world.gdb", "effects.gdb", "skills.gdb", "classes.gdb",
                             "items.gdb", "monsters.gdb", "loot.gdb", "market.gdb"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gDatabase || !gGameData || !gDatabase->findEntry("SwordUniqueStarter")) {
        std::fprintf(stderr, "The fallen heroes reader needs the hero fixture database: initialize first.\n");
        std::abort();
    }
    BitStream stream;
    stream.appendBytes(data, size);
    stream.rewind();
    FallenHeroList list;
    std::string why;
    if (!list.read(stream, why)) {
        if (list.size() != 0) fuzzFail("a file that did not read left records behind");
        if (why.empty()) fuzzFail("a file that did not read gave no reason");
        return 0;
    }
    BitStream first = written(list);
    FallenHeroList again;
    if (!again.read(first, why)) fuzzFail("a written file does not read back: " + why);
    if (again.size() != list.size()) fuzzFail("a written file reads back with another count");
    if (written(again).bytes() != written(list).bytes()) fuzzFail("a file read back writes other bytes");
    return 0;
}

// Seeds: an empty list, and two fallen heroes with bags, gear and a killer.
std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    FallenHeroList list;
    seeds.push_back(written(list).bytes());
    BitStream file;
    file.writeInt(32, kSaveFileVersion);
    file.writeInt(32, 2);
    for (const char* name : {"Wren", "Ash"}) {
        FallenHero hero;
        hero.items().setGroupSize(Group::Main, 14);
        hero.items().putItem(Group::Main, 0, makeItem("FixtureBag"));
        hero.items().putItem(Group::Bag1, 2, makeItem("SwordUniqueStarter"));
        hero.items().putItem(Group::Equipment, 0, makeItem("SwordUniqueStarter"));
        file.writeString(name);
        file.writeInt(32, 1200);
        file.writeInt(32, 7);
        file.writeInt(32, 3);
        hero.writeItems(file);
        file.writeString(name[0] == 'W' ? "FixtureRat" : "");
    }
    seeds.push_back(file.bytes());
    return seeds;
}
