// One fuzz input as a recruit's record of the covenant update, read by the
// client's recruit mirror into a fresh recruit and into one read before,
// with a mirror in the world for its name. Nothing here may crash, end the
// program, trip a sanitizer, leak or allocate beyond what the input can
// hold; a recruit read is written for Connect. The items come from the
// inventory tests' fixture.
//
// Input: a mode byte (bit 0 bit-packed), then the record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "client/GameClient.h"
#include "client/InventoryClient.h"
#include "client/ItemClient.h"
#include "client/RecruitClient.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
constexpr int32_t kMirrorSlot = 5;

ItemBase* make(const char* entry) {
    auto* item = new ItemClient();
    item->setEntry(gDatabase->findEntry(entry));
    item->finishSetup();
    return item;
}

// A recruit with a stocked inventory, two lists and a mirror in the world.
void writeRecruit(BitStream& s) {
    RecruitClient recruit;
    recruit.entry = gDatabase->findEntry("SwordBriar")->index;
    recruit.stats.set(3, 40);
    recruit.inventory->setGroupSize(InventoryGroupIndex::Main, 8);
    recruit.inventory->putItem(InventoryGroupIndex::Main, 2, make("PotionHealth1"));
    s.writeInt(32, int32_t(recruit.entry));
    recruit.stats.writeValues(s);
    recruit.inventory->write(s, false);
    s.writeInt(32, kMirrorSlot);
    s.writeInt(32, 1);
    s.writeInt(32, 7);
    s.writeUInt(32, 3);
    s.writeInt(32, 0);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzLoadFixtureDatabase("tests/fixtures/shared/inventory", {"database.dbl", "system.gdb", "effects.gdb",
                                                                "items.gdb", "modifiers.gdb", "monsters.gdb"});
    gGameClient = new GameClient();
    EntityClient* mirror = gGameClient->makeEntity(kMirrorSlot);
    mirror->definition = int32_t(gDatabase->findEntry("SwordBriar")->index);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gGameClient || !gDatabase || !gDatabase->findEntry("SwordBriar")) {
        std::fprintf(stderr, "The recruit reader needs the fixture database: initialize first.\n");
        std::abort();
    }
    if (size < 1) return 0;
    BitStream stream;
    stream.setBitPacked((data[0] & 1) != 0);
    stream.appendBytes(data + 1, size - 1);
    RecruitClient recruit;
    if (!recruit.readUpdate(stream)) return 0;
    if (recruit.entityNumber == kMirrorSlot && recruit.name.empty()) fuzzFail("a recruit in the world has no name");
    const std::string kept = recruit.name;
    BitStream again;
    recruit.writeForConnect(again);
    // Read once more out of the world: the name stays.
    stream.rewind();
    recruit.readUpdate(stream);
    if (recruit.entityNumber != kMirrorSlot && !kept.empty() && recruit.name != kept)
        fuzzFail("a recruit out of the world lost its name");
    return 0;
}

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    for (uint8_t mode : {0, 1}) {
        BitStream stream;
        stream.setBitPacked(mode != 0);
        writeRecruit(stream);
        std::vector<uint8_t> seed = {mode};
        seed.insert(seed.end(), stream.bytes().begin(), stream.bytes().end());
        seeds.push_back(seed);
    }
    return seeds;
}
