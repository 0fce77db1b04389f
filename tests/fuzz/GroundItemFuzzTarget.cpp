// One fuzz input as the saved record of an item on the ground, read at any
// world file version, byte-mode or bit-packed, into a ground entity with and
// without the item the world loader made; a record that reads is saved again
// and must load back with the same entry. The items come from the server
// item tests' fixture. Nothing here may crash, end the program, trip a
// sanitizer or allocate beyond what the input holds.
//
// Input: a mode byte (bit 0 bit-packed), a version byte, then the record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/data/Database.h"
#include "engine/files/SaveVersions.h"
#include "engine/net/BitStream.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {

Item* makeItem(const char* name) {
    auto* item = new Item();
    item->setEntry(gDatabase->findEntry(name));
    item->applyModifiers();
    item->finishSetup();
    return item;
}

BitStream streamOf(const uint8_t* data, size_t size, bool packed) {
    BitStream stream;
    stream.setBitPacked(packed);
    stream.appendBytes(data, size);
    stream.rewind();
    return stream;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzLoadFixtureDatabase("tests/fixtures/server/items",
                            {"database.dbl", "system.gdb", "world.gdb", "items.gdb", "effects.gdb"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gDatabase || !gDatabase->findEntry("SwordWorn")) {
        std::fprintf(stderr, "The ground item reader needs the fixture database: initialize first.\n");
        std::abort();
    }
    if (size < 2) return 0;
    const bool packed = (data[0] & 1) != 0;
    const int32_t version = data[1];
    ItemGround fresh;
    BitStream stream = streamOf(data + 2, size - 2, packed);
    const bool read = fresh.load(version, stream);
    if (version < SaveVersion::kWithGroundItem && (!read || fresh.item()))
        fuzzFail("an old record changed the ground entity");
    ItemGround made;
    made.setItem(makeItem("GemLasting"));
    BitStream again = streamOf(data + 2, size - 2, packed);
    made.load(version, again);
    if (!read || !fresh.item()) return 0;
    BitStream saved;
    saved.setBitPacked(packed);
    fresh.save(saved);
    saved.rewind();
    ItemGround copy;
    if (!copy.load(103, saved) || !copy.item()) fuzzFail("a saved ground item does not load back");
    if (copy.item()->getEntry() != fresh.item()->getEntry()) fuzzFail("a ground item loads back with another entry");
    return 0;
}

// Seeds: a few items on the ground in both stream forms and at old versions.
std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    for (const char* name : {"SwordWorn", "PotionSip", "CryptKey"}) {
        for (uint8_t mode : {0, 1}) {
            for (uint8_t version : {103, 56, 55}) {
                ItemGround ground;
                ground.setItem(makeItem(name));
                BitStream stream;
                stream.setBitPacked(mode != 0);
                ground.save(stream);
                std::vector<uint8_t> seed = {mode, version};
                seed.insert(seed.end(), stream.bytes().begin(), stream.bytes().end());
                seeds.push_back(seed);
            }
        }
    }
    return seeds;
}
