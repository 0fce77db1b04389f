// One fuzz input as a level record of a world file, read at any file version
// into a record of a level with 16 cells, byte-mode or bit-packed; a record
// that reads is written and read back and must agree with itself. Nothing
// here may crash, trip a sanitizer or allocate beyond what the input holds.
//
// Input: a mode byte (bit 0 bit-packed), a version byte, then the record.
#include <bit>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "engine/files/SaveVersions.h"
#include "engine/net/BitStream.h"
#include "server/LevelRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
constexpr int32_t kCells = 16;

// A record as the Game makes it for a level of kCells cells.
void prepare(LevelRecord& record) {
    record.setInitialized(true);
    record.populated().assign(kCells, false);
    record.everPopulated().assign(kCells, false);
    record.keep().assign(kCells, false);
}

// Floats as the stream keeps them: a packed stream writes -0 as 0.
bool sameFloat(float a, float b) { return a == b || std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

bool sameRecord(const LevelRecord& a, const LevelRecord& b) {
    if (a.populated() != b.populated() || a.populatedCount() != b.populatedCount() || a.keep() != b.keep() ||
        a.everPopulated() != b.everPopulated() || a.clearedAnnounced() != b.clearedAnnounced() ||
        a.respawnQueue().size() != b.respawnQueue().size() || a.placedTiles() != b.placedTiles() ||
        a.drawnRooms() != b.drawnRooms())
        return false;
    for (size_t i = 0; i < a.respawnQueue().size(); ++i) {
        const RespawnEntry& x = a.respawnQueue()[i];
        const RespawnEntry& y = b.respawnQueue()[i];
        if (x.position.level != y.position.level || !sameFloat(x.position.x, y.position.x) ||
            !sameFloat(x.position.y, y.position.y) || x.timer.running != y.timer.running ||
            !sameFloat(x.timer.remaining, y.timer.remaining) || !sameFloat(x.timer.length, y.timer.length))
            return false;
    }
    return true;
}

BitStream streamOf(const uint8_t* data, size_t size, bool packed) {
    BitStream stream;
    stream.setBitPacked(packed);
    stream.appendBytes(data, size);
    stream.rewind();
    return stream;
}

std::vector<uint8_t> seed(bool packed, uint8_t version, int32_t cells, int32_t respawns) {
    BitStream stream;
    stream.setBitPacked(packed);
    BitSet bits(size_t(cells), false);
    if (cells > 3) bits[3] = true;
    stream.writeBitSet(bits);
    stream.writeInt(32, 1);
    stream.writeBool(true);
    stream.writeBitSet(bits);
    stream.writeBitSet(bits);
    stream.writeInt(32, respawns);
    for (int32_t i = 0; i < respawns && i < 4; ++i) {
        stream.writeInt(32, 1);
        stream.writeFloat(10.0f);
        stream.writeFloat(20.0f);
        stream.writeFloat(5.0f);
    }
    if (version >= SaveVersion::kWithPlacedTiles) {
        if (cells > 5) bits[5] = true;
        stream.writeBitSet(bits);
        stream.writeInt(32, 1);
        stream.writeInt(32, 5);
        stream.writeString("RoomFuzz");
    }
    std::vector<uint8_t> bytes{uint8_t(packed ? 1 : 0), version};
    bytes.insert(bytes.end(), stream.bytes().begin(), stream.bytes().end());
    return bytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool packed = data[0] & 1;
    const int32_t version = data[1];
    BitStream stream = streamOf(data + 2, size - 2, packed);
    LevelRecord record;
    prepare(record);
    if (!record.read(stream, version)) return 0;
    if (record.populated().size() != size_t(kCells) || record.keep().size() != size_t(kCells) ||
        record.everPopulated().size() != size_t(kCells))
        fuzzFail("a record that read holds sets of another size");
    BitStream again;
    again.setBitPacked(packed);
    record.write(again);
    again.rewind();
    LevelRecord copy;
    prepare(copy);
    if (!copy.read(again, kSaveFileVersion)) fuzzFail("a written record does not read back");
    if (!sameRecord(copy, record)) fuzzFail("a written record reads back differently");
    return 0;
}

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    return {seed(false, 100, kCells, 2), seed(true, 100, kCells, 1), seed(false, 97, kCells, 0),
            seed(false, 100, 17, 0),     seed(false, 60, kCells, 0), seed(false, 100, kCells, 1 << 28),
            seed(false, 105, kCells, 1), seed(true, 105, kCells, 0)};
}
