// World objects by entry name: the spawn system picks the facing, the
// server's game makes and places the object.
#include "engine/core/RandomSystem.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/files/FileSystem.h"
#include "gamedata/EntryReader.h"
#include "worldgen/SpawnHost.h"
#include "worldgen/SpawnSystem.h"

EntityBase* SpawnSystem::spawnObject(const std::string& entryName, const WorldPosition& position, bool search) const {
    const DatabaseEntry* entry = findEntryOrNull(entryName);
    if (!entry) return nullptr;
    const std::string modelName = entry->getString("ModelName");
    const std::string modelFile = modelName.empty() ? modelName : FileSystem::prependFolder("Models", modelName);
    int32_t facing = gRandomSystem ? int32_t(8.0f * gRandomSystem->randomFloat(RandomGeneral)) : 0;
    if (facing > 7) facing = 7;
    return createObject(modelFile, position, facing, entryName, false, search);
}

EntityBase* SpawnSystem::createObject(const std::string& modelFile, const WorldPosition& position, int32_t facing,
                                      const std::string& entryName, bool loading, bool search) const {
    return gSpawnHost ? gSpawnHost->createObject(modelFile, position, facing, entryName, loading, search) : nullptr;
}
