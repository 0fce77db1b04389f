/*
 * Prepares grid positions, draws indexes and answers questions about entries, life and level.
 * Entry and level lookups fall back to null or 1 when their global is absent, while drawIndex
 * needs gRandomSystem to exist.
 */
#include "server/GameHelpers.h"

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "server/Entity.h"
#include "worldgen/World.h"

WorldPosition snappedIntoArea(const WorldPosition& position) {
    WorldPosition result = position;
    result.valid = true;
    snapToGrid(result.x, result.y);
    // Runs last so that it works on the snapped coordinates.
    result.normalize();
    return result;
}

int32_t drawIndex(int32_t count) {
    int32_t index = int32_t(gRandomSystem->randomFloat(RandomGeneral) * float(count));
    return index >= count ? count - 1 : index;
}

DatabaseEntry* entryOrNull(const std::string& name) { return gDatabase ? gDatabase->findEntry(name) : nullptr; }

bool isAlive(const Entity* entity) { return entity && entity->maxHealth() > 0 && entity->health() > 0; }

int32_t firstLevelMonsterLevel() { return gWorld && gWorld->getLevelCount() > 0 ? gWorld->getLevelMonsterLevel(0) : 1; }
