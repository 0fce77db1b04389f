// One fuzz input as the persons' relationships of a world file, read into a
// Game that holds four townspersons of the covenant fixture, saved under
// their own numbers. A refused stream must leave every person's records as
// they were; one that reads is written again, and that must read back into
// persons without records and write the same bytes. Nothing here may crash,
// end the program, trip a sanitizer, leak or allocate beyond what the input
// holds.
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
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/GameSystems.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
const char* const kFixtureFiles[] = {"database.dbl", "system.gdb", "world.gdb",    "effects.gdb",  "skills.gdb",
                                     "classes.gdb",  "items.gdb",  "monsters.gdb", "factions.gdb", "loot.gdb"};
constexpr int32_t kPersons = 4;
std::vector<Actor*> gPersons;

std::vector<uint8_t> saved(bool packed) {
    BitStream stream;
    stream.setBitPacked(packed);
    gFactionSystem->saveRelationships(stream);
    return stream.bytes();
}

void forgetAll() {
    for (Actor* person : gPersons) person->clearRelationships();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzSetUp();
    for (const char* file : kFixtureFiles) {
        const std::vector<uint8_t> bytes =
            sourceFile(std::string("tests/fixtures/server/covenants/Assets/Database/") + file);
        fuzzWriteFile(std::string("Assets/Database/") + file, bytes.data(), bytes.size());
    }
    static SystemTable systems;
    systems.options.randomSeed = 1;
    systems.createRows({"colors", "random", "fieldRecords", "listeners", "events", "database"});
    gDatabase->load();
    systems.createRows({"sharedModels", "gameData", "game", "gameSystems", "factions"});
    for (int32_t i = 0; i < kPersons; ++i) {
        auto* person = new Actor();
        person->setupFromMonsterEntry(gGameData->findMonsterType("MonsterTownsperson"), 2, false);
        if (gGame->addEntity(person, 0, false) < 0) {
            std::fprintf(stderr, "No room for the persons.\n");
            std::abort();
        }
        person->setSavedId(person->entityNumber());
        gPersons.push_back(person);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gGame || !gFactionSystem || gPersons.size() != size_t(kPersons)) {
        std::fprintf(stderr, "The relationship reader needs the fixture's persons: initialize first.\n");
        std::abort();
    }
    if (size < 1) return 0;
    const bool packed = (data[0] & 1) != 0;
    forgetAll();
    BitStream stream;
    stream.setBitPacked(packed);
    stream.appendBytes(data + 1, size - 1);
    stream.rewind();
    if (!gFactionSystem->loadRelationships(stream)) {
        for (const Actor* person : gPersons)
            if (!person->relationships().empty()) fuzzFail("a refused relationship record changed a person");
        return 0;
    }
    // What reads is written again; that must read back and write the same.
    const std::vector<uint8_t> first = saved(packed);
    forgetAll();
    BitStream again;
    again.setBitPacked(packed);
    again.appendBytes(first.data(), first.size());
    again.rewind();
    if (!gFactionSystem->loadRelationships(again)) fuzzFail("written relationships do not read back");
    if (saved(packed) != first) fuzzFail("relationships read back into other relationships");
    return 0;
}

// Seeds: records of two persons about each other and a stranger, in both
// stream forms.
std::vector<std::vector<uint8_t>> fuzzSeeds() {
    forgetAll();
    Relationship* a = gPersons[0]->getRelationship(gPersons[1], true);
    a->value = 72.5f;
    a->bond = 1;
    Relationship* b = gPersons[1]->getRelationship(gPersons[0], true);
    b->bond = 1;
    b->partnerState = Relationship::kPartnerLeft;
    Relationship* c = gPersons[1]->getRelationship(gPersons[3], true);
    c->value = 3.0f;
    c->behaviorMark = 77;
    c->behaviorFlag = true;
    std::vector<std::vector<uint8_t>> seeds;
    for (uint8_t mode = 0; mode < 2; ++mode) {
        std::vector<uint8_t> seed = {mode};
        const std::vector<uint8_t> bytes = saved(mode != 0);
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        seeds.push_back(seed);
    }
    forgetAll();
    return seeds;
}
