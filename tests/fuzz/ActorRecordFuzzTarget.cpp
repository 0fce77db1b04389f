// One fuzz input as an actor's record: its world-save record read at a
// version from 52 to 103 into a fresh monster or person, its spawn record
// read into a fresh actor, or a person's state on its own. A record that
// reads is written again and must read back and write the same bytes. The
// creatures come from the monster tests' fixture. Nothing here may crash,
// end the program, trip a sanitizer, leak or allocate beyond what the input
// holds.
//
// Input: a mode byte (bit 0 bit-packed, bits 1-2 the record: world save of a
// monster, of a person, spawn record, person's state; bit 3 makes the person
// a vendor, whose records carry its goods), a version byte
// (52 + its value modulo 52), then the record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/Vendor.h"
#include "server/objects/Item.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
constexpr int32_t kFirstVersion = 52;

enum Kind { MonsterSave = 0, PersonSave = 1, Spawn = 2, PersonState = 3 };

std::unique_ptr<Actor> fresh(Kind kind, bool vendor) {
    std::unique_ptr<Actor> actor;
    if (vendor && kind != MonsterSave && kind != Spawn)
        actor = std::make_unique<Vendor>();
    else
        actor = std::make_unique<Actor>();
    if (kind != Spawn) {
        const char* type = kind == MonsterSave ? "MonsterFixtureBrute" : "MonsterFixtureVillager";
        actor->setupFromMonsterEntry(gGameData->findMonsterType(type), 4, true);
    }
    return actor;
}

bool readInto(Actor& actor, Kind kind, BitStream& stream, int32_t version) {
    switch (kind) {
        case Spawn:
            return Actor::readSpawnRecord(&actor, stream, version);
        case PersonState:
            return actor.readNpcState(stream, version);
        default:
            return actor.load(version, stream);
    }
}

BitStream written(Actor& actor, Kind kind, bool packed) {
    BitStream stream;
    stream.setBitPacked(packed);
    switch (kind) {
        case Spawn:
            actor.writeSpawnRecord(stream);
            break;
        case PersonState:
            actor.writeNpcState(stream);
            break;
        default:
            actor.save(stream);
    }
    stream.rewind();
    return stream;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzLoadFixtureDatabase("tests/fixtures/server/monsters",
                            {"database.dbl", "system.gdb", "world.gdb", "effects.gdb", "skills.gdb", "classes.gdb",
                             "items.gdb", "monsters.gdb"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gGameData || !gGameData->findMonsterType("MonsterFixtureBrute")) {
        std::fprintf(stderr, "The actor readers need the monster fixture: initialize first.\n");
        std::abort();
    }
    if (size < 2) return 0;
    const bool packed = (data[0] & 1) != 0;
    const auto kind = Kind((data[0] >> 1) & 3);
    const bool vendor = (data[0] & 8) != 0;
    const int32_t version = kFirstVersion + data[1] % (kSaveFileVersion - kFirstVersion + 1);
    BitStream stream;
    stream.setBitPacked(packed);
    stream.appendBytes(data + 2, size - 2);
    stream.rewind();
    std::unique_ptr<Actor> actor = fresh(kind, vendor);
    if (!readInto(*actor, kind, stream, version)) return 0;
    // What reads is written again; that must read back and write the same.
    BitStream first = written(*actor, kind, packed);
    std::unique_ptr<Actor> again = fresh(kind, vendor);
    if (!readInto(*again, kind, first, kSaveFileVersion)) fuzzFail("a written actor record does not read back");
    BitStream second = written(*again, kind, packed);
    if (first.bytes() != second.bytes()) fuzzFail("an actor record reads back into another record");
    return 0;
}

// Seeds: each record of a monster and a person, in both stream forms, and a
// vendor's with goods in its buy-back slots.
std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    for (uint8_t mode = 0; mode < 16; ++mode) {
        const auto kind = Kind((mode >> 1) & 3);
        const bool vendor = (mode & 8) != 0;
        if (vendor && (kind == MonsterSave || kind == Spawn)) continue;
        std::unique_ptr<Actor> actor = fresh(kind == Spawn ? MonsterSave : kind, vendor);
        actor->setHealth(actor->maxHealth() - 3);
        actor->setNameIndex(7);
        if (auto* seller = dynamic_cast<Vendor*>(actor.get())) {
            seller->setVendorLevel(4);
            for (int32_t i = 0; i < 2; ++i) {
                auto* sword = new Item();
                sword->setEntry(gDatabase->findEntry("SwordFixture"));
                sword->finishSetup();
                seller->buyFromPlayer(sword, 0);
            }
        }
        BitStream stream = written(*actor, kind, (mode & 1) != 0);
        std::vector<uint8_t> seed = {mode, uint8_t(kSaveFileVersion - kFirstVersion)};
        seed.insert(seed.end(), stream.bytes().begin(), stream.bytes().end());
        seeds.push_back(seed);
    }
    return seeds;
}
