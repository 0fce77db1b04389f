/*
 * Stores the shared stash in two files with different layouts: the hero's holds only the stash
 * groups, the covenant's a whole inventory. Each begins with the save version, which decides how
 * the rest is read. Loading goes through a scratch inventory and copies over only after the full
 * record was read. A file that cannot be read is marked as refused, and from then on neither load
 * nor save touches it.
 */
#include "client/SharedStashFiles.h"

#include <memory>

#include "client/InventoryClient.h"
#include "engine/core/Print.h"
#include "engine/files/FileSystem.h"
#include "engine/files/SaveVersions.h"
#include "engine/files/UserFiles.h"
#include "engine/net/BitStream.h"
#include "shared/InventoryBase.h"

namespace sharedstash {
namespace {
// Both ends are included. The hero file stores these groups in ascending order without a count, so
// a changed range changes the file's layout.
constexpr int32_t kFirstGroup = InventoryGroupIndex::SharedStash;
constexpr int32_t kLastGroup = InventoryGroupIndex::SharedStashBag8;

// The version, or -1 for a record this build cannot read.
int32_t readVersion(BitStream& stream) {
    const int32_t version = stream.readInt(32);
    // Versions from 0 up to the current one pass. A newer file gives -1, as does a stream too
    // short for the number.
    return stream.hasFailed() || version < 0 || version > kSaveFileVersion ? -1 : version;
}

bool save(const char* path, BitStream& stream) {
    // A refused file stays as it is on disk, and the caller is told that nothing was saved.
    if (!gFileSystem || isUserFileRefused(path)) return false;
    return gFileSystem->saveFileSafely(path, stream.data(), size_t(stream.size()), FileSystem::OldFile::KeepAsBak);
}

// Shared by both stashes; the reader passed in knows the layout. Loaded means the inventory was
// replaced, while Missing and Refused leave it alone.
template <typename Reader>
LoadResult load(const char* path, InventoryBase& inventory, Reader reader) {
    // Refused is reported once: after that the same path answers Missing, though the file still
    // exists.
    if (!gFileSystem || isUserFileRefused(path)) return LoadResult::Missing;
    BitStream stream;
    if (!gFileSystem->loadIntoBitStream(path, stream)) return LoadResult::Missing;
    stream.rewind();
    const LoadResult result = reader(stream, inventory);
    if (result == LoadResult::Refused) {
        printError("Save game is either corrupt or from a newer version than the game: %s\n", path);
        refuseUserFile(path);
    }
    return result;
}
}  // namespace

void writeHeroLayout(const InventoryBase& inventory, BitStream& stream) {
    stream.writeInt(32, kSaveFileVersion);
    for (int32_t group = kFirstGroup; group <= kLastGroup; ++group) inventory.writeGroup(group, stream, true);
}

LoadResult readHeroLayout(BitStream& stream, InventoryBase& inventory) {
    const int32_t version = readVersion(stream);
    if (version < 0) return LoadResult::Refused;
    // Read whole into a scratch inventory first: a record that breaks off
    // half-way leaves the hero's bags as they were.
    InventoryClient scratch;
    for (int32_t group = kFirstGroup; group <= kLastGroup; ++group)
        if (!scratch.readGroup(stream, true, true, version, group)) return LoadResult::Refused;
    // Copies group by group, because the hero's inventory holds other groups that must survive the
    // load.
    for (int32_t group = kFirstGroup; group <= kLastGroup; ++group) inventory.copyGroupFrom(group, scratch);
    return LoadResult::Loaded;
}

void writeCovenantLayout(const InventoryBase& inventory, BitStream& stream) {
    stream.writeInt(32, kSaveFileVersion);
    inventory.write(stream, true);
}

LoadResult readCovenantLayout(BitStream& stream, InventoryBase& inventory) {
    const int32_t version = readVersion(stream);
    if (version < 0) return LoadResult::Refused;
    InventoryClient scratch;
    if (!scratch.read(stream, true, true, version)) return LoadResult::Refused;
    // Here the whole inventory is replaced, matching a file that was written from a whole one.
    inventory.copyFrom(scratch);
    return LoadResult::Loaded;
}

// The record is built in memory first, so the file is replaced only with complete data. False
// means refused, no file system or a failed write.
bool saveHeroStash(const InventoryBase& inventory) {
    BitStream stream;
    writeHeroLayout(inventory, stream);
    return save(kHeroFile, stream);
}

LoadResult loadHeroStash(InventoryBase& inventory) { return load(kHeroFile, inventory, readHeroLayout); }

bool saveCovenantStash(const InventoryBase& inventory) {
    BitStream stream;
    writeCovenantLayout(inventory, stream);
    return save(kCovenantFile, stream);
}

LoadResult loadCovenantStash(InventoryBase& inventory) { return load(kCovenantFile, inventory, readCovenantLayout); }

}  // namespace sharedstash
