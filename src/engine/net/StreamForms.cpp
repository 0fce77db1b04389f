// The stream forms of the lower layers' types (clock, positions, files),
// kept with the bit stream so that those layers need nothing above them.
#include <cmath>
#include <vector>

#include "engine/core/CriticalSection.h"
#include "engine/core/GameClock.h"
#include "engine/core/WorldPosition.h"
#include "engine/files/FileSystem.h"
#include "engine/net/BitStream.h"

// The stream carries no field marks, so a reader must take the three integers and then the seconds
// in this same order.
void GameClock::write(BitStream& stream) const {
    stream.writeInt(32, days);
    stream.writeInt(32, hours);
    stream.writeInt(32, minutes);
    stream.writeFloat(seconds);
}

void WorldPosition::write(BitStream& stream) const {
    stream.writeInt(32, level);
    stream.writeFloat(x);
    stream.writeFloat(y);
}

void WorldPosition::read(BitStream& stream) {
    level = stream.readInt(32);
    x = stream.readFloat();
    y = stream.readFloat();
    valid = true;
    // A NaN or infinite coordinate fails the stream and resets the position to level -1 and not
    // valid, which also undoes the flag set just above.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        stream.markFailed();
        *this = {-1, 0.0f, 0.0f, false};
    }
}

// A null pointer goes out as an empty string, so the receiver cannot tell the two apart.
void writeOptionalString(const std::string* text, BitStream& stream) {
    stream.writeString(text ? *text : std::string());
}

bool FileSystem::readIntoBitStream(BitStream& stream, FileHandle* handle) {
    if (!handle) return false;
    // loadIntoBitStream already holds lock_ when it calls this, so the lock must allow the same
    // thread to enter twice.
    CriticalSectionGuard guard(lock_);
    int64_t size = getFileSize(handle);
    if (size < 0 || size > FileSystem::kMaxLoadSize) return false;
    // Reading into a buffer first means a failed read appends nothing to the stream.
    std::vector<char> bytes(static_cast<size_t>(size));
    if (size > 0 && !read(handle, bytes.size(), bytes.data())) return false;
    stream.appendBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return true;
}

bool FileSystem::loadIntoBitStream(const std::string& path, BitStream& stream) {
    CriticalSectionGuard guard(lock_);
    FileHandle* handle = openFile(path, FileRead, false, WritableUser, false);
    if (!handle) return false;
    bool ok = readIntoBitStream(stream, handle);
    // closeFile stands first so that the handle is closed even when the read failed.
    return closeFile(handle) && ok;
}
