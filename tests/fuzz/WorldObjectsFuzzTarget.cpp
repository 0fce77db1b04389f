// One fuzz input as the saved record of a chest, a torch, a door, a
// trigger or a ground trap, read at any world
// file version, byte-mode or bit-packed, into a fresh object and into one
// that already holds something: a record that fails leaves the object as it
// was; one that reads is saved again and loads back the same. The items come
// from the server item tests' fixture. Nothing here may crash, end the
// program, trip a sanitizer or allocate beyond what the input holds.
//
// Input: a mode byte (bit 0 bit-packed, bits 1-3 the kind: 0 a chest, 1 a
// torch, 2 a door, 3 a trigger, 4 a ground trap), a version byte, then the
// record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "server/objects/Chest.h"
#include "server/objects/Door.h"
#include "server/objects/GroundTrap.h"
#include "server/objects/Item.h"
#include "server/objects/Torch.h"
#include "server/objects/Trigger.h"

// Turns one input into a load, save and reload check on one of five world objects.
// LLVMFuzzerTestOneInput takes the packing, kind and version from the first two bytes and hands
// the rest to the checker for that kind. The checker loads the record through streamOf, saves the
// object it got and loads that into a second object, which must match the first. fuzzFail reports
// whatever breaks a rule. The fixture database has to be loaded before inputs run and before
// fuzzSeeds, because makeItem looks its entries up in gDatabase.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {

// The entry is set before the modifiers are applied and the setup finished. The name has to be one
// the fixture database holds. Both callers pass the raw pointer straight to Chest::addItem.
Item* makeItem(const char* name) {
    auto* item = new Item();
    item->setEntry(gDatabase->findEntry(name));
    item->applyModifiers();
    item->finishSetup();
    return item;
}

// The packing is chosen before any bytes go in, and the rewind makes the load start at the first
// byte of the record.
BitStream streamOf(const uint8_t* data, size_t size, bool packed) {
    BitStream stream;
    stream.setBitPacked(packed);
    stream.appendBytes(data, size);
    stream.rewind();
    return stream;
}

// The names of the stored items, the key and the name, in one line.
std::string describe(const Chest& chest) {
    // A chest with no key, name or items gives just "|", which fuzzChest relies on. One with the
    // key CryptKey, the name Held and one item gives "CryptKey|Held|" and then the item's entry
    // name.
    std::string text = chest.requiresKey() + "|" + chest.displayName();
    for (const Item* item : chest.contents()) text += "|" + (item ? item->entryName() : std::string("?"));
    return text;
}

void fuzzChest(const uint8_t* data, size_t size, bool packed, int32_t version) {
    Chest fresh;
    BitStream stream = streamOf(data, size, packed);
    const bool read = fresh.load(version, stream);
    // Fails in both directions: a load that returns true on a failed stream, and one that returns
    // false on a stream that did not fail.
    if (read != !stream.hasFailed()) fuzzFail("a chest's answer and its stream disagree");
    if (!read && describe(fresh) != "|") fuzzFail("a failed chest record changed the chest");
    if (fresh.contents().size() > size_t(Chest::kMaxStoredItems)) fuzzFail("a chest took more items than allowed");

    // An empty chest cannot show a load that clears the contents and then fails, since it looks
    // the same afterwards. This one starts with an item, a key and a name, so losing any of them
    // changes its description.
    Chest held;
    held.addItem(makeItem("GemLasting"));
    held.setRequiresKey("CryptKey");
    held.setDisplayName("Held");
    const std::string before = describe(held);
    // The first load has already consumed its stream, so the same bytes are wrapped again.
    BitStream again = streamOf(data, size, packed);
    if (!held.load(version, again) && describe(held) != before) fuzzFail("a failed chest record changed the chest");

    // Returns only here so that a failed record has also been tried on the filled chest.
    if (!read) return;
    BitStream saved;
    saved.setBitPacked(packed);
    fresh.save(saved);
    saved.rewind();
    Chest copy;
    // The save takes no version, so its output is read as version 103 whatever version the input
    // named.
    if (!copy.load(103, saved)) fuzzFail("a saved chest does not load back");
    if (describe(copy) != describe(fresh)) fuzzFail("a chest loads back different");
}

void fuzzTorch(const uint8_t* data, size_t size, bool packed, int32_t version) {
    Torch torch;
    // Set off explicitly, so a torch that is on after a failed load was lit by that load.
    torch.setOn(false);
    BitStream stream = streamOf(data, size, packed);
    if (!torch.load(version, stream)) {
        if (torch.on()) fuzzFail("a failed torch record lit the torch");
        return;
    }
    BitStream saved;
    saved.setBitPacked(packed);
    torch.save(saved);
    saved.rewind();
    Torch copy;
    // The copy starts in the opposite state, so a load that succeeds without setting the state is
    // caught by the comparison.
    copy.setOn(!torch.on());
    if (!copy.load(103, saved) || copy.on() != torch.on()) fuzzFail("a torch loads back different");
}

std::string describe(const Door& door) {
    // Joins state, key, stuck, found name and solidity. A door without found info leaves its name
    // empty, so state 1 with no key, not stuck and not solid reads "1||0||0".
    return std::to_string(door.state()) + "|" + door.requiresKey() + "|" + std::to_string(door.stuck()) + "|" +
           (door.foundInfo() ? door.foundInfo()->name : std::string()) + "|" + std::to_string(door.solid());
}

void fuzzDoor(const uint8_t* data, size_t size, bool packed, int32_t version) {
    Door door;
    // Gives the door a key before the description is taken, so a failed load that clears or
    // replaces the key shows as a change.
    door.setRequiresKey("CryptKey");
    const std::string before = describe(door);
    BitStream stream = streamOf(data, size, packed);
    const bool read = door.load(version, stream);
    if (read != !stream.hasFailed()) fuzzFail("a door's answer and its stream disagree");
    if (!read) {
        if (describe(door) != before) fuzzFail("a failed door record changed the door");
        return;
    }
    if (door.requiresKey().size() > size_t(Door::kMaxSavedName)) fuzzFail("a door took an overlong key");
    BitStream saved;
    saved.setBitPacked(packed);
    door.save(saved);
    saved.rewind();
    Door copy;
    if (!copy.load(103, saved)) fuzzFail("a saved door does not load back");
    if (describe(copy) != describe(door)) fuzzFail("a door loads back different");
}

void fuzzTrigger(const uint8_t* data, size_t size, bool packed, int32_t version) {
    Trigger trigger;
    // Only the name is preset. The check after a failed load also counts on a new trigger being
    // unused.
    trigger.setTriggerName("held");
    BitStream stream = streamOf(data, size, packed);
    const bool read = trigger.load(version, stream);
    if (read != !stream.hasFailed()) fuzzFail("a trigger's answer and its stream disagree");
    if (!read) {
        if (trigger.used() || trigger.triggerName() != "held") fuzzFail("a failed trigger record changed it");
        return;
    }
    BitStream saved;
    saved.setBitPacked(packed);
    trigger.save(saved);
    saved.rewind();
    Trigger copy;
    if (!copy.load(103, saved) || copy.used() != trigger.used() || copy.triggerName() != trigger.triggerName())
        fuzzFail("a trigger loads back different");
}

void fuzzGroundTrap(const uint8_t* data, size_t size, bool packed, int32_t version) {
    TrapGround trap;
    // The name goes in through setUnlockName and is read back through triggerName, so the checks
    // below need both to reach the same text.
    trap.setUnlockName("held");
    BitStream stream = streamOf(data, size, packed);
    const bool read = trap.load(version, stream);
    if (read != !stream.hasFailed()) fuzzFail("a ground trap's answer and its stream disagree");
    if (!read) {
        if (trap.triggerName() != "held") fuzzFail("a failed ground trap record changed it");
        return;
    }
    if (trap.triggerName().size() > size_t(TrapGround::kMaxTriggerName))
        fuzzFail("a ground trap took an overlong name");
    BitStream saved;
    saved.setBitPacked(packed);
    trap.save(saved);
    saved.rewind();
    TrapGround copy;
    if (!copy.load(103, saved) || copy.triggerName() != trap.triggerName())
        fuzzFail("a ground trap loads back different");
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzLoadFixtureDatabase("tests/fixtures/server/items",
                            {"database.dbl", "system.gdb", "world.gdb", "items.gdb", "effects.gdb"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One known entry stands for the whole fixture. Without it the run stops with a message
    // instead of testing chests whose items cannot be looked up.
    if (!gDatabase || !gDatabase->findEntry("SwordWorn")) {
        std::fprintf(stderr, "The world object readers need the fixture database: initialize first.\n");
        std::abort();
    }
    // Both header bytes are needed. An input of exactly two bytes goes on with an empty record.
    if (size < 2) return 0;
    const bool packed = (data[0] & 1) != 0;
    // One byte, so versions 0 to 255 are tried and never a negative one.
    const int32_t version = data[1];
    // A mode byte of 5 is binary 101: bit 0 makes it bit-packed, and 5 >> 1 gives kind 2, a door.
    switch ((data[0] >> 1) & 7) {
        case 1:
            fuzzTorch(data + 2, size - 2, packed, version);
            break;
        case 2:
            fuzzDoor(data + 2, size - 2, packed, version);
            break;
        case 3:
            fuzzTrigger(data + 2, size - 2, packed, version);
            break;
        case 4:
            fuzzGroundTrap(data + 2, size - 2, packed, version);
            break;
        // Kind 0 and the unassigned kinds 5 to 7 all become chests, so no mode byte is wasted.
        default:
            fuzzChest(data + 2, size - 2, packed, version);
            break;
    }
    return 0;
}

// Seeds: chests with nothing, one item and three, a key and a name; lit and
// unlit torches; closed and open doors, stuck and keyed; used and unused
// triggers; ground traps with and without a name; both stream forms.
std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    const std::vector<std::vector<const char*>> contents = {{}, {"SwordWorn"}, {"PotionSip", "CryptKey", "GemLasting"}};
    // The mode is both the packing of the stream and bit 0 of the seed's first byte. The kind is
    // then or-ed in, shifted left by one.
    for (uint8_t mode : {0, 1}) {
        for (const std::vector<const char*>& names : contents) {
            Chest chest;
            for (const char* name : names) chest.addItem(makeItem(name));
            // The empty chest gets neither key nor name, the one with a single item only a key,
            // and the one with three items both.
            chest.setRequiresKey(names.empty() ? "" : "KeyBasic");
            chest.setDisplayName(names.size() > 1 ? "$$DeadBodyName~<Ada>~$$" : "");
            BitStream stream;
            stream.setBitPacked(mode != 0);
            chest.save(stream);
            std::vector<uint8_t> seed = {mode, 103};
            seed.insert(seed.end(), stream.bytes().begin(), stream.bytes().end());
            seeds.push_back(seed);
        }
        for (bool lit : {false, true}) {
            Torch torch;
            torch.setOn(lit);
            BitStream stream;
            stream.setBitPacked(mode != 0);
            torch.save(stream);
            // Kind 1 shifted left by one is 2, so the first byte is 2, or 3 when packed.
            std::vector<uint8_t> seed = {uint8_t(mode | 2), 103};
            seed.insert(seed.end(), stream.bytes().begin(), stream.bytes().end());
            seeds.push_back(seed);
        }
        for (int32_t state : {0, 1}) {
            // Written field by field at version 60 instead of through Door::save, so the order and
            // types here have to stay what Door::load reads for that version. State 0 carries the
            // key and a true flag, state 1 neither.
            BitStream record;
            record.setBitPacked(mode != 0);
            record.writeInt(32, state);
            record.writeString(state ? "" : "KeyBasic");
            record.writeBool(state == 0);
            record.writeString("");
            std::vector<uint8_t> seed = {uint8_t(mode | 4), 60};
            seed.insert(seed.end(), record.bytes().begin(), record.bytes().end());
            seeds.push_back(seed);
        }
        for (bool used : {false, true}) {
            // Also written by hand, the used flag before the name. Only the used trigger has a
            // name.
            BitStream record;
            record.setBitPacked(mode != 0);
            record.writeBool(used);
            record.writeString(used ? "vault1" : "");
            std::vector<uint8_t> seed = {uint8_t(mode | 6), 103};
            seed.insert(seed.end(), record.bytes().begin(), record.bytes().end());
            seeds.push_back(seed);
        }
        for (const char* name : {"", "snare1"}) {
            TrapGround trap;
            trap.setUnlockName(name);
            BitStream stream;
            stream.setBitPacked(mode != 0);
            trap.save(stream);
            // Kind 4 shifted left by one is 8, which leaves bit 0 free for the packing.
            std::vector<uint8_t> seed = {uint8_t(mode | 8), 103};
            seed.insert(seed.end(), stream.bytes().begin(), stream.bytes().end());
            seeds.push_back(seed);
        }
    }
    return seeds;
}
