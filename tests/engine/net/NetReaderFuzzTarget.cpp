// One fuzz input through every reader of the wire and save formats: plain
// reads in both stream modes, a delta-coded record with nested records, and
// the fragment assembler. Built into the engine tests (random and truncated
// inputs), into a plain replayer (tests/fuzz) and, with clang, into a
// libFuzzer binary. Nothing here may crash or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/SystemTable.h"
#include "engine/core/RandomSystem.h"
#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "engine/net/FragmentAssembler.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
uint32_t nextRandom(uint32_t& state) { return state = RandomSystem::stepValue(state); }

// A layout of typed fields with an optional sub-record and a record list,
// issued identically by the writer of the prototype and by every reader.
struct Layout {
    template <typename Stream>
    static void fields(Stream& s, int32_t v) {
        s.writeInt(32, v);
        s.writeUInt(9, uint32_t(v));
        s.writeBool(v & 1);
        s.writeFloat(float(v) * 0.5f);
        s.writeString(std::string(size_t(v & 3), 'q'));
    }
};

void writePrototype(BitStream& s) {
    s.beginRecordWithStamps(nullptr, true);
    Layout::fields(s, 5);
    FieldRecord* r = s.record();
    r->beginOptionalRecord(true, nullptr);
    Layout::fields(s, 6);
    r->endNested();
    r->beginRecordList(2);
    Layout::fields(s, 7);
    Layout::fields(s, 8);
    r->endNested();
    s.writeIntList({1, 2, 3});
    s.writeBitSet({true, false, true});
    s.stopRecording();
    s.record()->write();
}

void readFields(BitStream& s) {
    s.readInt(32);
    s.readUInt(9);
    s.readBool();
    s.readFloat();
    s.readString();
}

void readLayout(BitStream& s) {
    FieldRecord* r = s.record();
    if (!r) return;
    readFields(s);
    if (r->readOptionalRecord(nullptr)) readFields(s);
    r->endNested();
    int32_t count = r->readRecordList();
    for (int32_t i = 0; i < count; ++i) readFields(s);
    r->endNested();
    std::vector<int32_t> ints;
    s.readIntList(ints);
    BitSet bits(2, false);
    s.readBitSet(bits, false);
}

// The reader's baseline, read from the prototype's bytes once.
FieldRecord* readerBaseline() {
    static FieldRecord* baseline = [] {
        BitStream proto;
        proto.setBitPacked(true);
        writePrototype(proto);
        deleteFieldRecord(proto.takeRecord());
        proto.rewind();
        proto.beginReadRecord(nullptr);
        readLayout(proto);
        proto.stopRecording();
        return proto.takeRecord();
    }();
    return baseline;
}

void plainReads(const uint8_t* body, size_t size, bool bitPacked, uint32_t seed) {
    BitStream s;
    s.appendBytes(body, size);
    s.setBitPacked(bitPacked);
    s.rewind();
    uint32_t rng = seed;
    for (int i = 0; i < 64 && !s.hasFailed(); ++i) {
        uint32_t op = nextRandom(rng) >> 8;
        int32_t bits = int32_t(op % 33);
        switch ((op >> 6) % 13) {
            case 0:
                s.readInt(bits);
                break;
            case 1:
                s.readUInt(bits);
                break;
            case 2:
                s.readBool();
                break;
            case 3:
                s.readByte();
                break;
            case 4:
                s.readFloat();
                break;
            case 5:
                s.readDouble();
                break;
            case 6:
                s.readString();
                break;
            case 7: {
                std::vector<std::string> list;
                s.readStringList(list);
                break;
            }
            case 8: {
                std::vector<int32_t> list;
                s.readIntList(list);
                break;
            }
            case 9: {
                BitSet set(size_t(bits), true);
                s.readBitSet(set, (op & 1) != 0);
                break;
            }
            case 10:
                if (bitPacked) s.readBits(bits, (op & 1) != 0);
                break;
            case 11:
                if (bitPacked) s.readBits64();
                break;
            default: {
                BitStream target;
                target.setBitPacked(bitPacked);
                s.copyBytes(target, int32_t(op % 7) - 1, int32_t(op % 11) - 1);
                break;
            }
        }
    }
}

void recordReads(const uint8_t* body, size_t size, bool tree, bool withBaseline) {
    BitStream s;
    s.setBitPacked(true);
    s.appendBytes(body, size);
    s.rewind();
    s.beginReadRecord(withBaseline ? readerBaseline() : nullptr, tree);
    readLayout(s);
    s.stopRecording();
    deleteFieldRecord(s.takeRecord());
}

void fragmentReads(const uint8_t* body, size_t size, uint32_t seed) {
    // The body as one piece, then cut into pieces of varying sizes, each
    // given a header with fuzzed id and offset.
    FragmentAssembler assembler;
    {
        BitStream piece;
        piece.appendBytes(body, size);
        piece.setBitPacked(true);
        piece.rewind();
        piece.readUInt(8);
        assembler.receivePiece(piece);
    }
    uint32_t rng = seed;
    size_t at = 0;
    while (at < size) {
        size_t take = 1 + (nextRandom(rng) >> 16) % 1400;
        if (take > size - at) take = size - at;
        BitStream piece;
        piece.setBitPacked(true);
        piece.writeUInt(8, 16);
        uint32_t r = nextRandom(rng);
        piece.writeInt(16, int32_t(r & 3));
        piece.writeInt(24, int32_t((r >> 4) % 4) * 1300);
        piece.writeInt(16, (r >> 10) & 1 ? int32_t(take) : int32_t(r >> 20) - 2048);
        piece.appendBytes(body + at, take);
        piece.rewind();
        piece.readUInt(8);
        assembler.receivePiece(piece);
        if (assembler.isComplete()) {
            BitStream& m = assembler.stream();
            m.readUInt(8);
            m.scramble(r);
            m.readInt(32);
            assembler.reset();
        }
        at += take;
    }
}
}  // namespace

// The record pool and the random streams, made by rows of the program's
// table; they live as long as the fuzzer (or the replayer) runs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static SystemTable systems;
    systems.options.randomSeed = 1;
    systems.createRows({"fieldRecords", "random"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gFieldRecordPool || !gRandomSystem) {
        std::fprintf(stderr, "The readers need the record pool and the random streams: start them first.\n");
        std::abort();
    }
    if (size < 2) return 0;
    uint32_t seed = uint32_t(data[0]) << 8 | data[1];
    const uint8_t* body = data + 2;
    size_t bodySize = size - 2;
    plainReads(body, bodySize, false, seed);
    plainReads(body, bodySize, true, seed);
    recordReads(body, bodySize, (seed & 1) != 0, (seed & 2) != 0);
    fragmentReads(body, bodySize, seed);
    return 0;
}

// Seeds for the corpus: a valid record message and a valid piece.
std::vector<std::vector<uint8_t>> netFuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    BitStream proto;
    proto.setBitPacked(true);
    writePrototype(proto);
    deleteFieldRecord(proto.takeRecord());
    std::vector<uint8_t> a = {0, 0};
    a.insert(a.end(), proto.bytes().begin(), proto.bytes().end());
    seeds.push_back(a);
    std::vector<uint8_t> b = {0, 3};
    b.insert(b.end(), proto.bytes().begin(), proto.bytes().end());
    seeds.push_back(b);
    BitStream piece;
    piece.setBitPacked(true);
    piece.writeUInt(8, 16);
    piece.writeInt(16, 1);
    piece.writeInt(24, 0);
    piece.writeInt(16, 5);
    for (uint8_t c : {3, 1, 2, 3, 4}) piece.writeByte(c);
    std::vector<uint8_t> c = {1, 0};
    c.insert(c.end(), piece.bytes().begin(), piece.bytes().end());
    seeds.push_back(c);
    return seeds;
}
