#pragma once
// References to database entries and monster types inside stream records.
//
//   reference      network message            save file, version >= 38   save file, version <= 37
//   entry          int 32 (tracked): its      string: the entry's name,  int 32: DatabaseIndex
//                  DatabaseIndex, -1 none     "" for none
//   monster type   int 32 (tracked): its      string: its entry's name,  int 32: list index
//                  index in the registry's    "" for none
//                  monster type list, -1 none
//
// Names keep save files valid when the data files are reordered; the number
// forms are what peers running the same data exchange. A reference that
// cannot be resolved reads as null; the record reader decides what that means.
#include <cstdint>
#include <string>

#include "engine/data/DatabaseIndex.h"
#include "engine/files/SaveVersions.h"

class BitStream;
class DatabaseEntry;
class MonsterTypeDefinition;

void writeDataRef(BitStream& stream, DatabaseIndex index, bool isSaveFile);
DatabaseEntry* readDataRef(BitStream& stream, bool isSaveFile, int32_t saveVersion);
// The same; when the stream names an entry that the data does not hold,
// unresolved gets its name (or "index N"), else it is emptied.
DatabaseEntry* readDataRef(BitStream& stream, bool isSaveFile, int32_t saveVersion, std::string& unresolved);
void writeMonsterTypeRef(BitStream& stream, const MonsterTypeDefinition* monsterType, bool isSaveFile);
// The save form of a given version: names from SaveVersion::kWithNamedRefs, numbers before.
void writeDataRef(BitStream& stream, DatabaseIndex index, bool isSaveFile, int32_t saveVersion);
void writeMonsterTypeRef(BitStream& stream, const MonsterTypeDefinition* monsterType, bool isSaveFile,
                         int32_t saveVersion);
MonsterTypeDefinition* readMonsterTypeRef(BitStream& stream, bool isSaveFile, int32_t saveVersion);
