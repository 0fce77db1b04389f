// One fuzz input as an inventory record (read as a save, a network message
// or a delta-coded message against the baseline item, into a fresh
// inventory, into a stocked one, and with a linked group) or as a recruit
// record. Nothing here may crash, end the program, trip a sanitizer, leak an
// item or allocate beyond what the input can hold; a record that reads is
// written and read back. The items come from the inventory tests' fixture.
//
// Input: a mode byte (bit 0 bit-packed, bit 1 save form, bit 2 delta-coded,
// bit 3 a recruit record), a save version byte (0..255), then the record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "shared/GameBase.h"
#include "shared/InventoryBase.h"
#include "shared/ItemBase.h"
#include "shared/RecruitBase.h"

// Turns one input into a stream and drives an inventory or a recruit through it. Initialization
// comes first: it loads the fixture, sets the shared game and records the baseline item that the
// game hands out from then on. Each input then takes one of two paths: a recruit round trip, or
// two separate reads of the same bytes, into an empty inventory and into a stocked one. Items
// count themselves in a shared counter, which must return to its starting value once an input's
// inventories are gone. The seeds pass through the same stocking and writing helpers, so they
// match the form the reader expects.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
namespace Group = InventoryGroupIndex;

class FuzzGame : public GameBase {
public:
    // Null for other kinds, and for items too until initialization has stored the record.
    const FieldRecord* getBaseline(int32_t kind) const override {
        return kind == kBaselineItem ? baselineItem : nullptr;
    }
    void initFromDatabase() override {}
    FieldRecord* baselineItem = nullptr;
};

FuzzGame* gGame = nullptr;
int64_t gAlive = 0;

class FuzzItem : public ItemBase {
public:
    FuzzItem() { ++gAlive; }
    ~FuzzItem() override { --gAlive; }
    // An implicit copy would skip the increment but still run the decrement, so copying is ruled
    // out to keep the count true.
    FuzzItem(const FuzzItem&) = delete;
    FuzzItem& operator=(const FuzzItem&) = delete;
    GameBase* getGame() const override { return gGame; }
};

class FuzzInventory : public InventoryBase {
public:
    void setOwner(EntityBase*) override {}
    EntityBase* getOwner() const override { return nullptr; }
    // Items the reader creates must be of the counting type, or a leaked one would go unnoticed.
    ItemBase* createItem() override { return new FuzzItem(); }
    GameBase* getGame() const override { return gGame; }
};

// The entry comes first, the modifiers are added before applyModifiers, and the stack count is set
// on the finished item. The caller gets a raw pointer and must hand it on or delete it.
ItemBase* make(const char* entry, const std::vector<const char*>& modifiers = {}, int32_t stack = 1) {
    auto* item = new FuzzItem();
    item->setEntry(gDatabase->findEntry(entry));
    for (const char* name : modifiers) item->addMagicModifier(false, gDatabase->findEntry(name), 0.4f);
    item->applyModifiers();
    item->finishSetup();
    item->setStackCount(stack);
    return item;
}

// Nothing here deletes the items again: the leak check relies on the inventory disposing of them.
// Bag1 is given no size of its own, so the bags go into Main before anything is put into that
// group.
void stock(InventoryBase& inventory) {
    inventory.setGroupSize(Group::Main, 48);
    inventory.setGroupSize(Group::Equipment, 18);
    inventory.setGroupSize(Group::Stash, 8);
    inventory.setGroupSize(Group::House, 8);
    inventory.putItem(Group::Main, 0, make("Bag1"));
    inventory.putItem(Group::Main, 1, make("Bag2"));
    inventory.putItem(Group::Bag1, 0, make("SwordBriar", {"ModifierKeen1"}));
    inventory.putItem(Group::Bag1, 3, make("PotionHealth1", {}, 6));
    inventory.putItem(Group::Equipment, 15, make("ShieldWicker"));
    inventory.putItem(Group::House, 2, make("LetterSealed"));
}

BitStream writeOut(const InventoryBase& inventory, bool bitPacked, bool delta, bool saveFile) {
    BitStream stream;
    stream.setBitPacked(bitPacked);
    if (delta) stream.beginRecordWithStamps(nullptr, true);
    inventory.write(stream, saveFile);
    if (delta) {
        // The record is written while the stream still holds it; takeRecord then passes it over to
        // be deleted here.
        stream.stopRecording();
        stream.record()->write();
        deleteFieldRecord(stream.takeRecord());
    }
    return stream;
}

// The stream is taken by value, so one input can be read several times, each from its start. The
// record is taken and deleted whether or not the read succeeded.
bool readIn(InventoryBase& inventory, BitStream stream, bool delta, bool saveFile, int32_t version,
            bool includeLinked) {
    stream.rewind();
    if (delta) stream.beginReadRecord(nullptr, true);
    const bool ok = inventory.read(stream, includeLinked, saveFile, version);
    if (delta) {
        stream.stopRecording();
        deleteFieldRecord(stream.takeRecord());
    }
    return ok;
}

void fuzzRecruit(const BitStream& stream, int32_t version) {
    RecruitBase recruit;
    recruit.inventory = std::make_unique<FuzzInventory>();
    BitStream copy = stream;
    copy.rewind();
    if (!recruit.read(version, copy)) return;
    // The second stream keeps its default form whatever form the input had, since only the content
    // has to survive the round trip.
    BitStream again;
    recruit.write(again);
    again.rewind();
    RecruitBase back;
    back.inventory = std::make_unique<FuzzInventory>();
    if (!back.read(103, again)) fuzzFail("a recruit read from a record does not read back");
    if (back.skills != recruit.skills || back.entry != recruit.entry)
        fuzzFail("a recruit read back differs from what was read");
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzLoadFixtureDatabase("tests/fixtures/shared/inventory", {"database.dbl", "system.gdb", "effects.gdb",
                                                                "items.gdb", "modifiers.gdb", "monsters.gdb"});
    // The game must exist before the first item, because getGame returns it.
    gGame = new FuzzGame();
    FuzzItem base;
    base.setEntry(gDatabase->findEntry("BaseItem"));
    BitStream stream;
    stream.setBitPacked(true);
    stream.beginRecordWithStamps(nullptr, true);
    base.write(stream, false);
    stream.stopRecording();
    // Kept for the life of the process instead of deleted, as later inputs read against it.
    gGame->baselineItem = stream.takeRecord();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gGame || !gDatabase || !gDatabase->findEntry("StaffCrude")) {
        std::fprintf(stderr, "The inventory reader needs the fixture database: initialize first.\n");
        std::abort();
    }
    if (size < 2) return 0;
    const bool bitPacked = (data[0] & 1) != 0;
    const bool saveFile = (data[0] & 2) != 0;
    // Delta coding counts only together with bit packing: mode 5 is delta-coded, while mode 4
    // reads as a plain record.
    const bool delta = bitPacked && (data[0] & 4) != 0;
    const int32_t version = data[1];
    BitStream stream;
    stream.setBitPacked(bitPacked);
    stream.appendBytes(data + 2, size - 2);
    // Compared with a starting value, not with zero, so items alive elsewhere do not matter.
    const int64_t aliveBefore = gAlive;
    if ((data[0] & 8) != 0) {
        fuzzRecruit(stream, version);
    } else {
        {
            FuzzInventory fresh;
            if (readIn(fresh, stream, delta, saveFile, version, false)) {
                FuzzInventory again;
                // Written back in the input's own form but read as version 103, whatever version
                // the input claimed.
                if (!readIn(again, writeOut(fresh, bitPacked, delta, saveFile), delta, saveFile, 103, false))
                    fuzzFail("an inventory read from a record does not read back");
            }
        }
        {
            FuzzInventory stocked;
            stock(stocked);
            stocked.getGroup(Group::House)->linked = true;
            // The pointer itself is compared after the read, so replacing the letter with an equal
            // item would also be reported. The result of the read does not matter here.
            ItemBase* kept = stocked.getItem(Group::House, 2);
            readIn(stocked, stream, delta, saveFile, version, false);
            if (stocked.getItem(Group::House, 2) != kept) fuzzFail("a linked group's slot was touched");
            // Unlinked before the inventory is destroyed, so that it goes away in the state it was
            // stocked in.
            stocked.getGroup(Group::House)->linked = false;
        }
    }
    // Both inventories have left their scopes by now. A higher count means a leak, a lower one a
    // second deletion.
    if (gAlive != aliveBefore) fuzzFail("items were leaked or deleted twice");
    return 0;
}

// Seeds: a stocked inventory in every form, and recruit records.
std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    FuzzInventory inventory;
    stock(inventory);
    // Mode 4 is left out because delta coding needs bit 0; 5 covers it.
    for (uint8_t mode : {0, 1, 2, 3, 5}) {
        BitStream stream = writeOut(inventory, (mode & 1) != 0, (mode & 4) != 0, (mode & 2) != 0);
        std::vector<uint8_t> seed = {mode, 103};
        seed.insert(seed.end(), stream.bytes().begin(), stream.bytes().end());
        seeds.push_back(seed);
    }
    RecruitBase recruit;
    recruit.inventory = std::make_unique<FuzzInventory>();
    stock(*recruit.inventory);
    recruit.entry = gDatabase->findEntry("GuardMireling")->index;
    recruit.skills = {gDatabase->findEntry("StatusEffectTonic")->index, -1};
    recruit.statusEffects = {gDatabase->findEntry("StatusEffectPotionMend")->index};
    BitStream stream;
    recruit.write(stream);
    // Mode 10 is 8 + 2: the recruit bit and the save bit, which the recruit path ignores. Bit 0
    // stays clear, as the stream above was never set to bit-packed.
    std::vector<uint8_t> seed = {10, 103};
    seed.insert(seed.end(), stream.bytes().begin(), stream.bytes().end());
    seeds.push_back(seed);
    return seeds;
}
