/*
 * Writes and reads references to database entries and monster types as names or as 32-bit numbers.
 * Writer and reader must choose the same form, so the versioned functions take that choice from
 * namesInStream, and a mismatch would shift everything read afterwards. The numbers depend on the
 * loaded data, through gDatabase for entries and gGameData for monster types.
 */
#include "gamedata/DataRefs.h"

#include <string>

#include "engine/data/Database.h"
#include "engine/files/SaveVersions.h"
#include "engine/net/BitStream.h"
#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"

namespace {
// The version counts only for save files: a network message uses numbers whatever saveVersion
// says.
bool namesInStream(bool isSaveFile, int32_t saveVersion) {
    return isSaveFile && saveVersion >= SaveVersion::kWithNamedRefs;
}
}  // namespace

// Here isSaveFile alone picks the name form, so a save written in an older version has to go
// through the overload with saveVersion.
void writeDataRef(BitStream& stream, DatabaseIndex index, bool isSaveFile) {
    if (!isSaveFile) {
        stream.writeInt(32, index, true);
        return;
    }
    // No reference, no database and an unknown index all still write a string, because the reader
    // consumes one in every case.
    const DatabaseEntry* entry = gDatabase && index != kNoDatabaseIndex ? gDatabase->getEntry(index) : nullptr;
    stream.writeString(entry ? entry->name : std::string());
}

void writeDataRef(BitStream& stream, DatabaseIndex index, bool isSaveFile, int32_t saveVersion) {
    writeDataRef(stream, index, namesInStream(isSaveFile, saveVersion));
}

void writeMonsterTypeRef(BitStream& stream, const MonsterTypeDefinition* monsterType, bool isSaveFile,
                         int32_t saveVersion) {
    writeMonsterTypeRef(stream, monsterType, namesInStream(isSaveFile, saveVersion));
}

DatabaseEntry* readDataRef(BitStream& stream, bool isSaveFile, int32_t saveVersion) {
    std::string unresolved;
    return readDataRef(stream, isSaveFile, saveVersion, unresolved);
}

DatabaseEntry* readDataRef(BitStream& stream, bool isSaveFile, int32_t saveVersion, std::string& unresolved) {
    // Emptied before anything can return, so text left from an earlier call is not taken for a
    // failure of this one.
    unresolved.clear();
    if (namesInStream(isSaveFile, saveVersion)) {
        const std::string name = stream.readString();
        // A failed read also gives null with unresolved empty; only the stream's own failure state
        // tells it from a stored "none".
        if (stream.hasFailed()) return nullptr;
        DatabaseEntry* entry = findEntryOrNull(name);
        if (!entry) unresolved = name;
        return entry;
    }
    const int32_t index = stream.readInt(32);
    // A read past the end yields 0, which would name a real entry.
    if (stream.hasFailed() || index == kNoDatabaseIndex) return nullptr;
    // Without a database the position is -1, and the test below then returns before it
    // dereferences gDatabase.
    const int32_t position = gDatabase ? gDatabase->indexToPosition(index) : -1;
    if (position < 0 || position >= gDatabase->entryCount()) {
        unresolved = "index " + std::to_string(index);
        return nullptr;
    }
    return gDatabase->entryAt(position);
}

void writeMonsterTypeRef(BitStream& stream, const MonsterTypeDefinition* monsterType, bool isSaveFile) {
    // The registry's list position is the type's stored index.
    const int32_t index = gGameData ? gGameData->monsterTypes.indexOf(monsterType) : -1;
    if (!isSaveFile) {
        stream.writeInt(32, index, true);
        return;
    }
    const DatabaseEntry* entry = gGameData ? gGameData->monsterTypes.entryAt(index) : nullptr;
    stream.writeString(entry ? entry->name : std::string());
}

// The value is read before gGameData is checked, so the stream advances equally without a
// registry.
MonsterTypeDefinition* readMonsterTypeRef(BitStream& stream, bool isSaveFile, int32_t saveVersion) {
    if (namesInStream(isSaveFile, saveVersion)) {
        const std::string name = stream.readString();
        if (stream.hasFailed() || !gGameData) return nullptr;
        return gGameData->findMonsterType(name);
    }
    const int32_t index = stream.readInt(32);
    if (stream.hasFailed() || !gGameData) return nullptr;
    return gGameData->monsterTypes.at(index);
}
