// The map file: version, adventure number and world seed, then per level
// record a 1 (bool), the level, its N x N pixels (red, green, blue, explored
// from the low byte up) and, from version 35, the gate and the connections;
// a 0 ends it. Every value takes four bytes, little-endian.
#include <cstring>

#include "client/WorldMap.h"
#include "engine/core/Print.h"
#include "engine/files/FileSystem.h"
#include "engine/files/SaveVersions.h"
#include "engine/files/UserFiles.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "worldgen/World.h"

namespace {
const char* const kDamagedMessage =
    "World map file %s is damaged; the map starts empty, and the file is kept as it is\n";

// A position takes twelve bytes, and the valid flag is not among them. The count check in read
// multiplies by the same twelve, so a field added here must change that too.
void writePosition(BitStream& out, const WorldPosition& at) {
    out.writeInt(32, at.level);
    out.writeFloat(at.x);
    out.writeFloat(at.y);
}

// A position as stored; the coordinates of a level -1 entry mean nothing.
bool readPosition(BitStream& in, WorldPosition& at) {
    at.level = in.readInt(32);
    at.x = in.readFloat();
    at.y = in.readFloat();
    // Set whatever the level is, so an entry that was never seen is told by its level of -1 and
    // not by this flag.
    at.valid = true;
    return !in.hasFailed();
}

// Asked before a block is read, so a file cut short is refused before its pixels or connections
// are taken.
bool holds(const BitStream& in, int64_t bytes) { return !in.hasFailed() && in.remainingBits() >= bytes * 8; }
}  // namespace

std::string WorldMap::filePath(const std::string& characterName) { return userFilePath(characterName, "map"); }

void WorldMap::write(BitStream& out) const {
    out.writeInt(32, kSaveFileVersion);
    out.writeInt(32, adventure_);
    out.writeUInt(32, identity_);
    for (size_t level = 0; level < levelMaps_.size(); ++level) {
        const LevelMap* map = levelMaps_[level].get();
        // Levels without an image leave no record. Each record carries its own level number, so
        // gaps do not shift the ones that follow.
        if (!map || map->pixels.empty()) continue;
        out.writeBool(true);
        out.writeInt(32, int32_t(level));
        for (size_t i = 0; i + 3 < map->pixels.size(); i += 4) {
            const uint8_t* p = &map->pixels[i];
            // Red 0x10, green 0x20, blue 0x30 and explored 0xFF become 0xFF302010; read takes them
            // apart in the same order.
            out.writeUInt(32, uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        }
        writePosition(out, map->gate);
        out.writeInt(32, int32_t(map->connections.size()));
        for (const WorldPosition& at : map->connections) writePosition(out, at);
    }
    out.writeBool(false);
}

void WorldMap::save(const std::string& characterName) const {
    if (characterName.empty() || !gFileSystem) return;
    const std::string path = filePath(characterName);
    if (path.empty()) return;
    // A file that could not be read may be read by another run.
    if (isUserFileRefused(path)) {
        printWarning("%s was not read in this run: not written over\n", path.c_str());
        return;
    }
    BitStream out;
    write(out);
    if (!gFileSystem->saveFileSafely(path, out.data(), size_t(out.size())))
        printWarning("Could not save %s\n", path.c_str());
}

bool WorldMap::read(BitStream& in, const std::string& path) {
    const int32_t version = in.readInt(32);
    // A newer file is read on with this layout; the checks below still hold.
    if (!in.hasFailed() && version > kSaveFileVersion) acceptSaveVersion(version, path);
    const int32_t adventure = in.readInt(32);
    const uint32_t identity = in.readUInt(32);
    bool ok = !in.hasFailed();
    // The stored pair is taken over before the first record, so the levels below fill an emptied
    // map.
    if (ok) reset(adventure, identity);
    // Without a built world the count is -1, and kMaxLevelIndex alone bounds the level numbers.
    const int32_t levelCount = gWorld && gWorld->isBuilt() ? gWorld->getLevelCount() : -1;
    const int64_t pixelBytes = int64_t(size_) * int64_t(size_) * 4;
    bool closed = false;
    while (ok) {
        const bool more = in.readBool();
        // Running out of data here leaves closed false, so a file without its ending 0 counts as
        // damaged even if its records were whole.
        if (in.hasFailed()) break;
        if (!more) {
            closed = true;
            break;
        }
        const int32_t level = in.readInt(32);
        if (in.hasFailed() || level < 0 || level > kMaxLevelIndex || (levelCount >= 0 && level >= levelCount) ||
            !holds(in, pixelBytes)) {
            ok = false;
            break;
        }
        LevelMap* map = getLevelMap(level, true);
        for (size_t i = 0; i + 3 < map->pixels.size(); i += 4) {
            const uint32_t v = in.readUInt(32);
            uint8_t* p = &map->pixels[i];
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
            p[2] = uint8_t(v >> 16);
            p[3] = uint8_t(v >> 24);
        }
        map->dirty = true;
        // Older files have no gate or connections: the next value is already the flag of the next
        // record.
        if (version < SaveVersion::kWithMapGates) continue;
        int32_t count = -1;
        // The order matters: the gate is read first, then the count, and the count is judged only
        // once its read has succeeded. A count of 3 needs 36 more bytes, checked before the vector
        // is sized.
        if (!readPosition(in, map->gate) || (count = in.readInt(32), in.hasFailed()) || count < 0 ||
            count > kMaxConnections || !holds(in, int64_t(count) * 12)) {
            ok = false;
            break;
        }
        map->connections.assign(size_t(count), WorldPosition{-1, 0.0f, 0.0f, true});
        for (WorldPosition& at : map->connections) ok = ok && readPosition(in, at);
    }
    if (ok && closed) return true;
    printWarning(kDamagedMessage, path.c_str());
    // Marking the path makes save leave the file alone for the rest of the run. The reset drops
    // the records read so far but keeps the current adventure and identity.
    refuseUserFile(path);
    reset(adventure_, identity_);
    return false;
}

void WorldMap::load(const std::string& characterName) {
    const std::string path = filePath(characterName);
    // A missing file is no error: the map stays as it was, without a message or a reset.
    if (path.empty() || !gFileSystem || !gFileSystem->fileExists(WritableUser, path)) return;
    std::vector<char> bytes;
    if (!gFileSystem->loadFile(path, WritableUser, bytes)) {
        printWarning(kDamagedMessage, path.c_str());
        refuseUserFile(path);
        reset(adventure_, identity_);
        return;
    }
    BitStream in;
    in.appendBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // Reading must start at the version, the first value of the bytes just appended.
    in.rewind();
    read(in, path);
}
