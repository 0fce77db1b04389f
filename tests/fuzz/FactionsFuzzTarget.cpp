// One fuzz input as the faction reputations of a world file, read into the
// covenant fixture's factions. A refused stream must leave the reputations as
// they were; one that reads is written again, and that must read back into
// the database's factions and write the same bytes. Nothing here may crash,
// end the program, trip a sanitizer, leak or allocate beyond what the input
// holds.
//
// Input: a mode byte (bit 0 bit-packed), then the record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "app/SystemTable.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "server/GameSystems.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
std::unique_ptr<FactionSystem> gFactions;

std::vector<uint8_t> saved(bool packed) {
    BitStream stream;
    stream.setBitPacked(packed);
    gFactions->saveReputations(stream);
    return stream.bytes();
}

void resetToDatabase() {
    gFactions->clearFactions();
    gFactions->loadFactions();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzSetUp();
    const std::vector<uint8_t> factions = sourceFile("tests/fixtures/server/covenants/Assets/Database/factions.gdb");
    fuzzWriteFile("Assets/Database/factions.gdb", factions.data(), factions.size());
    const std::string list = "factions.gdb 0\n";
    fuzzWriteFile("Assets/Database/database.dbl", list.data(), list.size());
    static SystemTable systems;
    systems.options.randomSeed = 1;
    systems.createRows({"colors", "random", "fieldRecords", "database"});
    gDatabase->load();
    gFactions = std::make_unique<FactionSystem>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gFactions || gFactions->findFaction("FactionMirefolk") < 0) {
        std::fprintf(stderr, "The faction reader needs the covenant fixture's factions: initialize first.\n");
        std::abort();
    }
    if (size < 1) return 0;
    const bool packed = (data[0] & 1) != 0;
    resetToDatabase();
    const std::vector<uint8_t> before = saved(packed);
    BitStream stream;
    stream.setBitPacked(packed);
    stream.appendBytes(data + 1, size - 1);
    stream.rewind();
    if (!gFactions->loadReputations(stream)) {
        if (saved(packed) != before) fuzzFail("a refused reputation record changed the reputations");
        return 0;
    }
    // What reads is written again; that must read back and write the same.
    const std::vector<uint8_t> first = saved(packed);
    resetToDatabase();
    BitStream again;
    again.setBitPacked(packed);
    again.appendBytes(first.data(), first.size());
    again.rewind();
    if (!gFactions->loadReputations(again)) fuzzFail("written reputations do not read back");
    if (saved(packed) != first) fuzzFail("reputations read back into other reputations");
    return 0;
}

// Seeds: the fixture's reputations with changes and a war, in both stream
// forms, and a record of a faction that is gone.
std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    resetToDatabase();
    const int32_t mire = gFactions->findFaction("FactionMirefolk");
    const int32_t town = gFactions->findFaction("FactionTown");
    gFactions->changeReputation(mire, town, 12.5f);
    gFactions->declareWar(mire, gFactions->findFaction("FactionRestless"));
    gFactions->setReputationRecord(town, gFactions->findFaction("FactionKiln"), -7.0f);
    for (uint8_t mode = 0; mode < 2; ++mode) {
        std::vector<uint8_t> seed = {mode};
        const std::vector<uint8_t> bytes = saved(mode != 0);
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        seeds.push_back(seed);
    }
    BitStream gone;
    gone.writeUInt(32, 1);
    gone.writeString("FactionLongGone");
    gone.writeUInt(32, 1);
    gone.writeString("FactionTown");
    gone.writeFloat(5.0f);
    gone.writeBool(true);
    std::vector<uint8_t> seed = {0};
    seed.insert(seed.end(), gone.bytes().begin(), gone.bytes().end());
    seeds.push_back(seed);
    resetToDatabase();
    return seeds;
}
