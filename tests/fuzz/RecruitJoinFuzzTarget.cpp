// One fuzz input as the join record a client sends for a covenant member,
// read into a fresh recruit on the monster tests' fixture. A record that
// reads is written again and must read back and write the same bytes; a
// refused one leaves the recruit as it was. Nothing here may crash, end the
// program, trip a sanitizer, leak or allocate beyond what the input holds.
//
// Input: a mode byte (bit 0 bit-packed), then the record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "app/SystemTable.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/Actor.h"
#include "server/creatures/Recruit.h"
#include "server/objects/Item.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
const char* const kFixtureFiles[] = {"database.dbl", "system.gdb",  "world.gdb", "effects.gdb",
                                     "skills.gdb",   "classes.gdb", "items.gdb", "monsters.gdb"};

BitStream written(const Recruit& recruit, bool packed) {
    BitStream stream;
    stream.setBitPacked(packed);
    recruit.writeJoin(stream);
    stream.rewind();
    return stream;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzSetUp();
    for (const char* file : kFixtureFiles) {
        const std::vector<uint8_t> bytes =
            sourceFile(std::string("tests/fixtures/server/monsters/Assets/Database/") + file);
        fuzzWriteFile(std::string("Assets/Database/") + file, bytes.data(), bytes.size());
    }
    static SystemTable systems;
    systems.options.randomSeed = 1;
    systems.createRows({"colors", "random", "fieldRecords", "database"});
    gDatabase->load();
    systems.createRows({"sharedModels", "gameData"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gGameData || !gGameData->findMonsterType("MonsterFixtureBrute")) {
        std::fprintf(stderr, "The join record needs the monster fixture: initialize first.\n");
        std::abort();
    }
    if (size < 1) return 0;
    const bool packed = (data[0] & 1) != 0;
    BitStream stream;
    stream.setBitPacked(packed);
    stream.appendBytes(data + 1, size - 1);
    stream.rewind();
    Recruit recruit;
    recruit.nameIndex = 0xC0FFEEu;
    if (!recruit.readJoin(stream)) {
        if (recruit.nameIndex != 0xC0FFEEu || recruit.entry != kNoDatabaseIndex)
            fuzzFail("a refused join record changed the recruit");
        return 0;
    }
    BitStream first = written(recruit, packed);
    Recruit again;
    if (!again.readJoin(first)) fuzzFail("a written join record does not read back");
    BitStream second = written(again, packed);
    if (first.bytes() != second.bytes()) fuzzFail("a join record reads back into another record");
    return 0;
}

// Seeds: a stocked member in both stream forms, and a bare one.
std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    for (uint8_t mode = 0; mode < 4; ++mode) {
        Recruit recruit;
        recruit.entry = gGameData->findMonsterType("MonsterFixtureBrute")->entry->index;
        if (mode < 2) {
            recruit.stats.set(CharacterStat::Level, 6);
            auto* sword = new Item();
            sword->setEntry(gDatabase->findEntry("SwordFixture"));
            sword->finishSetup();
            recruit.inventory->putItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary, sword);
            recruit.statusEffects = {gDatabase->findEntry("EnhancementFixtureFury")->index};
            recruit.skills = {gDatabase->findEntry("SkillMonsterBite")->index, kNoDatabaseIndex};
            recruit.nameIndex = 77;
        }
        BitStream stream = written(recruit, (mode & 1) != 0);
        std::vector<uint8_t> seed = {mode};
        seed.insert(seed.end(), stream.bytes().begin(), stream.bytes().end());
        seeds.push_back(seed);
    }
    return seeds;
}
