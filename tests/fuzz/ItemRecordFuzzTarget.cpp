// One fuzz input as an item record, read as a save, a network message or a
// delta-coded message against the baseline item, into a fresh item and into
// one already built; an item that reads is written and read back. The items
// come from the item tests' fixture database. Nothing here may crash, end
// the program, trip a sanitizer or allocate beyond what the input can hold.
//
// Input: a mode byte (bit 0 bit-packed, bit 1 save form, bit 2 delta-coded),
// a save version byte (0..255), then the record.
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
#include "shared/ItemBase.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {

class FuzzGame : public GameBase {
public:
    const FieldRecord* getBaseline(int32_t kind) const override {
        return kind == kBaselineItem ? baselineItem : nullptr;
    }
    void initFromDatabase() override {}
    FieldRecord* baselineItem = nullptr;
};

class FuzzItem : public ItemBase {
public:
    GameBase* getGame() const override;
};

FuzzGame* gGame = nullptr;
GameBase* FuzzItem::getGame() const { return gGame; }

void build(ItemBase& item, const char* entry, const std::vector<const char*>& modifiers) {
    item.setEntry(gDatabase->findEntry(entry));
    for (const char* name : modifiers) item.addMagicModifier(false, gDatabase->findEntry(name), 0.4f);
    item.applyModifiers();
    item.finishSetup();
}

// Reads the stream in the given form; true when the item took the record.
bool readIn(ItemBase& item, BitStream stream, bool delta, bool saveFile, int32_t version) {
    stream.rewind();
    if (delta) stream.beginReadRecord(gGame->baselineItem, true);
    const ItemReadResult result = item.read(stream, saveFile, version);
    if (delta) {
        stream.stopRecording();
        deleteFieldRecord(stream.takeRecord());
    }
    return result.status == ItemReadStatus::Read && item.getEntry();
}

BitStream writeOut(const ItemBase& item, bool bitPacked, bool delta, bool saveFile) {
    BitStream stream;
    stream.setBitPacked(bitPacked);
    if (delta) stream.beginRecordWithStamps(gGame->baselineItem, true);
    item.write(stream, saveFile);
    if (delta) {
        stream.stopRecording();
        stream.record()->write();
        deleteFieldRecord(stream.takeRecord());
    }
    return stream;
}
}  // namespace

// The fixture database, loaded through the program's rows; everything lives
// as long as the fuzzer (or the replayer) runs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzLoadFixtureDatabase("tests/fixtures/shared/items", {"database.dbl", "system.gdb", "effects.gdb", "items.gdb",
                                                            "modifiers.gdb", "monsters.gdb"});
    gGame = new FuzzGame();
    FuzzItem base;
    base.setEntry(gDatabase->findEntry("BaseItem"));
    BitStream stream;
    stream.setBitPacked(true);
    stream.beginRecordWithStamps(nullptr, true);
    base.write(stream, false);
    stream.stopRecording();
    gGame->baselineItem = stream.takeRecord();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gGame || !gDatabase || !gDatabase->findEntry("SwordBriar")) {
        std::fprintf(stderr, "The item reader needs the fixture database: initialize first.\n");
        std::abort();
    }
    if (size < 2) return 0;
    const bool bitPacked = (data[0] & 1) != 0;
    const bool saveFile = (data[0] & 2) != 0;
    const bool delta = bitPacked && (data[0] & 4) != 0;
    const int32_t version = data[1];
    BitStream stream;
    stream.setBitPacked(bitPacked);
    stream.appendBytes(data + 2, size - 2);

    FuzzItem fresh;
    const bool freshRead = readIn(fresh, stream, delta, saveFile, version);
    FuzzItem built;
    build(built, "Mirebane", {"ModifierHeron1"});
    readIn(built, stream, delta, saveFile, version);
    if (freshRead) {
        // What was read writes and reads back into the same entry.
        FuzzItem again;
        if (!readIn(again, writeOut(fresh, bitPacked, delta, saveFile), delta, saveFile, 103))
            fuzzFail("an item read from a record does not read back");
        if (again.getEntry() != fresh.getEntry()) fuzzFail("an item read back has another entry");
    }
    return 0;
}

// Seeds: records of a few items in every form.
std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    FuzzItem sword, helm, loaf;
    build(sword, "SwordBriar", {"ModifierKeen1", "ModifierHeron1", "ModifierEgo"});
    build(helm, "WardenHelm", {"ModifierOx1"});
    build(loaf, "LoafBarley", {});
    loaf.setStackCount(7);
    for (uint8_t mode : {0, 1, 2, 3, 5}) {
        for (const ItemBase* item : {static_cast<const ItemBase*>(&sword), static_cast<const ItemBase*>(&helm),
                                     static_cast<const ItemBase*>(&loaf)}) {
            const bool bitPacked = (mode & 1) != 0;
            BitStream stream = writeOut(*item, bitPacked, (mode & 4) != 0, (mode & 2) != 0);
            std::vector<uint8_t> seed = {mode, 103};
            seed.insert(seed.end(), stream.bytes().begin(), stream.bytes().end());
            seeds.push_back(seed);
        }
    }
    return seeds;
}
