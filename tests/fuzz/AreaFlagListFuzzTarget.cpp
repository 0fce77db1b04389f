// One fuzz input through the readers of a player's gate flags: the full
// record (current and pre-difficulty versions) and the flags alone (plain
// and delta), in either list mode and stream form, against a small world
// made here. The first byte picks the case, the rest is the stream. A read
// that fails must leave the list as it was built; one that succeeds must
// write out and read back to the same flags. Nothing may crash, trip a
// sanitizer or allocate beyond what the input can hold.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/files/SaveVersions.h"
#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/AreaFlagList.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"
#include "worldgen/WorldSection.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
// Case byte: bit 0 sequence mode, bit 1 bit-packed, bits 2-3 the reader.
// Delta records exist only in bit-packed streams; a byte stream reads them
// as plain flags.
enum Reader { FullRecord = 0, OldRecord = 1, PlainFlags = 2, DeltaFlags = 3 };

Level* addLevel(World& world, AreaDefinition* area, bool gate) {
    auto level = std::make_unique<Level>();
    level->index = world.levelCount;
    level->area = area;
    level->hasSpawnGate = gate;
    if (area) area->levels.push_back(level.get());
    Level* made = level.get();
    world.levels.push_back(std::move(level));
    ++world.levelCount;
    return made;
}

// Two sections: the first a chain of two areas (a two-level area whose
// lower level has the gate, then a one-level area), the second one gate
// level; a gate level outside any section counts in level mode only.
void buildFixtureWorld(World& world) {
    auto first = std::make_unique<WorldSection>(&world);
    auto second = std::make_unique<WorldSection>(&world);
    first->startArea = std::make_unique<AreaDefinition>();
    first->areas.push_back(std::make_unique<AreaDefinition>());
    second->areas.push_back(std::make_unique<AreaDefinition>());
    AreaDefinition* a = first->startArea.get();
    AreaDefinition* b = first->areas.front().get();
    AreaDefinition* c = second->areas.front().get();
    a->section = b->section = first.get();
    c->section = second.get();
    Level* a0 = addLevel(world, a, false);
    Level* a1 = addLevel(world, a, true);
    Level* b0 = addLevel(world, b, true);
    Level* c0 = addLevel(world, c, true);
    addLevel(world, nullptr, true);
    a0->neighbours[1] = a1->index;
    a1->neighbours[1] = b0->index;
    b0->neighbours[1] = c0->index;
    world.sections.push_back(std::move(first));
    world.sections.push_back(std::move(second));
    world.difficulty = 2;
    world.built = true;
}

std::vector<bool> flagsOf(const AreaFlagList& list) {
    std::vector<bool> flags;
    for (const auto& entry : list.entries) flags.push_back(entry->flag);
    return flags;
}

bool readInto(AreaFlagList& list, BitStream& s, int reader) {
    switch (reader) {
        case FullRecord:
            return list.read(s, SaveVersion::kWithAreaFlagVariant);
        case OldRecord:
            return list.read(s, SaveVersion::kWithAreaFlagVariant - 1);
        case PlainFlags:
            return list.readFlags(s);
        default: {
            s.beginReadRecord(nullptr);
            const bool ok = list.readFlags(s);
            s.stopRecording();
            deleteFieldRecord(s.takeRecord());
            return ok && !s.hasFailed();
        }
    }
}

void writeFrom(AreaFlagList& list, BitStream& s, int reader) {
    if (reader == FullRecord || reader == OldRecord) {
        list.write(s);
    } else if (reader == PlainFlags) {
        list.writeFlags(s);
    } else {
        s.beginRecordWithStamps(nullptr, true);
        list.writeFlags(s);
        s.stopRecording();
        if (s.record()) s.record()->write();
        deleteFieldRecord(s.takeRecord());
    }
}

std::vector<uint8_t> seedOf(uint8_t choice, const BitStream& s) {
    std::vector<uint8_t> seed = {choice};
    seed.insert(seed.end(), s.bytes().begin(), s.bytes().end());
    return seed;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!gWorld) {
        gWorld = new World();
        buildFixtureWorld(*gWorld);
    }
    return 0;
}

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    LLVMFuzzerInitialize(nullptr, nullptr);
    std::vector<std::vector<uint8_t>> seeds;
    for (int choice = 0; choice < 16; ++choice) {
        const int reader = choice >> 2;
        AreaFlagList list((choice & 1) != 0);
        list.rebuild();
        for (int32_t i = 0; i < list.count(); i += 2) list.entries[size_t(i)]->flag = true;
        BitStream s;
        s.setBitPacked((choice & 2) != 0);
        if (reader == OldRecord) {
            // The old form: no difficulty per entry.
            s.writeInt(32, list.count());
            for (const auto& entry : list.entries) {
                s.writeInt(32, entry->levelIndex);
                s.writeBool(entry->flag);
            }
        } else {
            writeFrom(list, s, reader);
        }
        seeds.push_back(seedOf(uint8_t(choice), s));
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LLVMFuzzerInitialize(nullptr, nullptr);
    if (size < 1) return 0;
    const uint8_t choice = data[0];
    const bool sequence = (choice & 1) != 0, packed = (choice & 2) != 0;
    const int reader = (choice >> 2) & 3;

    AreaFlagList list(sequence);
    list.rebuild();
    const int32_t built = list.count();
    BitStream s;
    s.setBitPacked(packed);
    s.appendBytes(data + 1, size - 1);
    s.rewind();
    if (!readInto(list, s, reader)) {
        if (list.count() != built) fuzzFail("a failed read changed the entries");
        for (const auto& entry : list.entries)
            if (entry->flag) fuzzFail("a failed read set a flag");
        return 0;
    }
    // What was read writes out and reads back to the same flags.
    const int writer = reader == OldRecord ? FullRecord : reader;
    BitStream out;
    out.setBitPacked(packed);
    writeFrom(list, out, writer);
    out.rewind();
    AreaFlagList again(sequence);
    if (!readInto(again, out, writer)) fuzzFail("a written list does not read back");
    if (flagsOf(again) != flagsOf(list)) fuzzFail("flags changed on the way round");
    return 0;
}
