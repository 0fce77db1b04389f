// One fuzz input as one of the two shared stash files: the first byte picks
// the hero's layout (even) or the covenant's (odd), the rest is the file,
// read into a fresh inventory with the profile tests' fixture items. Nothing
// here may crash, end the program, trip a sanitizer or allocate beyond what
// the input can hold; a refused file leaves the inventory as it was, and a
// read one writes bytes that read back and write the same bytes again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "client/InventoryClient.h"
#include "client/SharedStashFiles.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "shared/ItemBase.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
namespace Group = InventoryGroupIndex;

void put(InventoryBase& inventory, int32_t group, int32_t slot, const char* entry) {
    if (inventory.getGroup(group)->slotCount <= slot) inventory.setGroupSize(group, slot + 1);
    ItemBase* item = inventory.createItem();
    item->setEntry(gDatabase->findEntry(entry));
    item->applyModifiers();
    item->finishSetup();
    inventory.getGroup(group)->setItem(slot, item);
}

std::vector<uint8_t> written(const InventoryBase& inventory, bool covenant) {
    BitStream stream;
    if (covenant)
        sharedstash::writeCovenantLayout(inventory, stream);
    else
        sharedstash::writeHeroLayout(inventory, stream);
    return stream.bytes();
}

sharedstash::LoadResult readInto(const uint8_t* data, size_t size, bool covenant, InventoryBase& inventory) {
    BitStream stream;
    stream.appendBytes(data, size);
    stream.rewind();
    return covenant ? sharedstash::readCovenantLayout(stream, inventory)
                    : sharedstash::readHeroLayout(stream, inventory);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzLoadFixtureDatabase("tests/fixtures/client/profile", {"database.dbl", "profile.gdb"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gDatabase || !gDatabase->findEntry("TestBlade")) {
        std::fprintf(stderr, "The stash readers need the profile fixture database: initialize first.\n");
        std::abort();
    }
    if (size == 0) return 0;
    const bool covenant = (data[0] & 1) != 0;
    InventoryClient inventory;
    put(inventory, Group::SharedStash, 0, "TestPotion");
    const std::vector<uint8_t> before = written(inventory, covenant);
    if (readInto(data + 1, size - 1, covenant, inventory) != sharedstash::LoadResult::Loaded) {
        if (written(inventory, covenant) != before) fuzzFail("a refused file changed the inventory");
        return 0;
    }
    const std::vector<uint8_t> first = written(inventory, covenant);
    InventoryClient again;
    if (readInto(first.data(), first.size(), covenant, again) != sharedstash::LoadResult::Loaded)
        fuzzFail("a written stash does not read back");
    if (written(again, covenant) != first) fuzzFail("a stash read back writes other bytes");
    return 0;
}

// Seeds: each layout empty and with items in the stash, a bag group and a
// group of the covenant's own.
std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    for (uint8_t layout : {0, 1}) {
        for (bool items : {false, true}) {
            InventoryClient inventory;
            if (items) {
                put(inventory, Group::SharedStash, 2, "TestBlade");
                put(inventory, Group::SharedStashBag1, 0, "TestPotion");
                put(inventory, 0, 1, "TestBlade");
            }
            std::vector<uint8_t> seed{layout};
            const std::vector<uint8_t> file = written(inventory, layout == 1);
            seed.insert(seed.end(), file.begin(), file.end());
            seeds.push_back(seed);
        }
    }
    return seeds;
}
