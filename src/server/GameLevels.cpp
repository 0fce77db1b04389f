// The Game's level records: their spatial indexes, level activity and the
// population of cells around the players.
#include <algorithm>

#include "engine/core/Vector.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/GameSystems.h"
#include "server/Sentient.h"
#include "shared/QuestBase.h"
#include "worldgen/Level.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

// Rebuilds one record for each level of gWorld, so a level's number is also its place in
// levelRecords and in both chest lists. Without a world the count is 0 and all three end up empty.
// The old records go with their indexes, so entities have to be indexed again afterwards.
void Game::createLevelRecords() {
    levelRecords.clear();
    const int32_t count = gWorld ? gWorld->getLevelCount() : 0;
    for (int32_t i = 0; i < count; ++i) levelRecords.push_back(std::make_unique<LevelRecord>());
    bonusChestOpened.assign(size_t(count), false);
    bonusChestSpawned.assign(size_t(count), false);
    if (gFactionSystem) {
        gFactionSystem->clearFactions();
        gFactionSystem->loadFactions();
    }
}

// The record stays owned by levelRecords, and the pointer is valid only until createLevelRecords
// runs again. A negative or too large level gives null, so callers test the result instead of the
// range.
LevelRecord* Game::getLevelRecord(int32_t level) {
    return level >= 0 && size_t(level) < levelRecords.size() ? levelRecords[size_t(level)].get() : nullptr;
}

// The index stores a copy of the position, not a link to the entity. A later move has to be passed
// on through updateEntityLevelIndex.
void Game::addToLevelIndex(Entity* entity) {
    if (!entity || entity->entityNumber == -1) return;
    if (LevelRecord* record = getLevelRecord(entity->position.level))
        record->index->insert(new QuadItem{entity->entityNumber, entity->position.x, entity->position.y});
}

// The entry is looked up by the entity's current position, so this has to run before that position
// is changed.
void Game::removeFromLevelIndex(Entity* entity) {
    if (!entity || entity->entityNumber == -1) return;
    if (LevelRecord* record = getLevelRecord(entity->position.level))
        record->index->remove(entity->position.x, entity->position.y, entity->entityNumber, true);
}

// Call this before the entity takes its new position: the old place is read from entity->position.
// With a record on both sides the entry is moved, with only a new one inserted, with only an old
// one removed, and with neither nothing happens.
void Game::updateEntityLevelIndex(Entity* entity, const WorldPosition& to) {
    if (!entity || entity->entityNumber == -1) return;
    const WorldPosition& from = entity->position;
    LevelRecord* oldRecord = getLevelRecord(from.level);
    LevelRecord* newRecord = getLevelRecord(to.level);
    if (!oldRecord && !newRecord) return;
    if (!oldRecord) {
        newRecord->index->insert(new QuadItem{entity->entityNumber, to.x, to.y});
    } else if (newRecord) {
        EntityQuadTree::move(from.x, from.y, *oldRecord->index, to.x, to.y, *newRecord->index, entity->entityNumber);
    } else {
        oldRecord->index->remove(from.x, from.y, entity->entityNumber, true);
    }
}

void Game::queryLevelEntities(const WorldPosition& center, float radius, bool widen, std::vector<int32_t>& out) const {
    // The caller may later subtract each entity's own radius, so entities whose centre lies
    // outside but whose body reaches in must be among the candidates. A radius of 100 is searched
    // as 164, which covers bodies of up to 64.
    if (widen) radius += 64.0f;
    out.clear();
    const int32_t level = center.level;
    if (level < 0 || size_t(level) >= levelRecords.size()) return;
    WorldPosition local = center;
    local.convertToArea(level);
    levelRecords[size_t(level)]->index->query(local.x, local.y, radius, out);
    if (!gWorld) return;
    // A circle near the edge reaches into adjoining levels. Each neighbour's index is asked with
    // the centre converted to that neighbour's coordinates.
    for (int32_t direction = 0; direction < 8; ++direction) {
        const int32_t neighbour = gWorld->getNeighbourLevel(level, direction);
        if (neighbour < 0 || size_t(neighbour) >= levelRecords.size()) continue;
        WorldPosition there = center;
        there.convertToArea(neighbour);
        levelRecords[size_t(neighbour)]->index->query(there.x, there.y, radius, out);
    }
}

void Game::collectLevelEntities(int32_t level, std::vector<int32_t>& out) const {
    // An invalid level leaves out as it was, whereas queryLevelEntities empties it first.
    if (level < 0 || size_t(level) >= levelRecords.size()) return;
    levelRecords[size_t(level)]->index->collectAll(out);
}

void Game::onLevelActivated(int32_t level) {
    if (!started) return;
    // Appended without a search for an earlier entry; onLevelDeactivated takes out every copy.
    activeLevels.push_back(level);
    relocateBlockedEntities(level);
    for (QuestBase* quest : quests) {
        // A level already resolved stays; the quest's own reaction to its
        // level arrives with the quests.
        if (quest) quest->getWorldLevel();
    }
    spawnBonusChest(level);
    announceSpecialLevel(level);
}

// Places at most one chest per level until createLevelRecords resets the marks; level 0 gets none.
// Every early return leaves the spawned mark false, so the next activation of the level tries
// again.
void Game::spawnBonusChest(int32_t level) {
    if (level == 0 || !gWorld || !gGameData) return;
    const Level* found = gWorld->getLevel(level);
    // This size test also covers bonusChestOpened, since both lists are given the same length
    // together.
    if (!found || size_t(level) >= bonusChestSpawned.size()) return;
    if (bonusChestOpened[size_t(level)] || bonusChestSpawned[size_t(level)]) return;
    const GameData& data = *gGameData;
    std::string name;
    // The greater depth is tested first. With thresholds of 10 and 5, depth 12 takes the great
    // chest and depth 7 the good one; being a sub-level matters only below 5.
    if (found->depth >= data.bonusChestGreatDepth)
        name = data.bonusChestGreatName;
    else if (found->depth >= data.bonusChestGoodDepth)
        name = data.bonusChestGoodName;
    else if (gWorld->isSubLevel(level))
        name = data.bonusChestDecentName;
    else
        name = data.bonusChestNormalName;
    if (name.empty() || !gSpawnSystem) return;
    EntityBase* made = gSpawnSystem->createChest(name, level);
    auto* chest = dynamic_cast<Entity*>(made);
    if (!chest) {
        // Something that is not an Entity cannot be added to the Game and still belongs to this
        // method. If nothing was made, deleting null does nothing.
        delete made;
        return;
    }
    WorldPosition where = found->getRandomOpenPosition();
    // The search for a free spot needs a loaded level; otherwise the random position is used
    // unchanged.
    if (gWorld->isLevelLoaded(where.level)) {
        WorldPosition snapped = where;
        snapToGrid(snapped.x, snapped.y);
        snapped.normalize();
        // Rings out to a block's width in grid steps.
        where = nearestOpenSpot(snapped, data.blockGridWidth, chest, 0);
    }
    chest->setPosition(where);
    chest->setOrigin(where);
    // The chest's reward marks (its state and the level-chest flags) come
    // with the chests; createChest makes none until then.
    if (addEntity(chest, 0, true) < 0) {
        // A negative result means the Game did not take the chest, so it is freed here.
        delete chest;
        return;
    }
    bonusChestSpawned[size_t(level)] = true;
}

void Game::onLevelDeactivated(int32_t level) {
    activeLevels.erase(std::remove(activeLevels.begin(), activeLevels.end(), level), activeLevels.end());
}

bool Game::isLevelActive(int32_t level) const {
    return std::find(activeLevels.begin(), activeLevels.end(), level) != activeLevels.end();
}

namespace {
// A populator set on the Game replaces the spawn system entirely: when it returns false, the spawn
// system is not tried as well.
bool fillCell(const Game& game, int32_t level, int32_t cell, int32_t mode, bool everPopulated) {
    if (game.cellPopulator) return game.cellPopulator(level, cell, mode, everPopulated);
    return gSpawnSystem && gSpawnSystem->populateLevelBlock(level, cell, mode, everPopulated);
}
}  // namespace

// True means the cell is populated after the call, whether it was filled now or earlier. A failed
// fill is not marked, so a later call tries again.
bool Game::populateCell(int32_t level, int32_t cell, int32_t mode) {
    if (level < 0 || cell < 0 || cell >= LevelRecord::cellCount()) return false;
    LevelRecord* record = getLevelRecord(level);
    if (!record) return false;
    if (record->isPopulated(cell)) return true;
    const bool filled = fillCell(*this, level, cell, mode, record->wasEverPopulated(cell));
    if (filled) record->markPopulated(cell);
    return filled;
}

// Samples a square of points around the position. With spawnSteps 2 and a distance of 100 that is
// 5 by 5 points, from -200 to 200 on both axes. Several points may fall in one cell, which is then
// filled once. A distance larger than a cell would leave cells between the points unfilled.
void Game::populateAround(const WorldPosition& position) {
    if (!gWorld) return;
    const int32_t cells = LevelRecord::cellCount();
    for (int32_t i = -spawnSteps; i <= spawnSteps; ++i) {
        for (int32_t j = -spawnSteps; j <= spawnSteps; ++j) {
            WorldPosition sample = position;
            sample.x += float(j) * spawnStepDistance;
            sample.y += float(i) * spawnStepDistance;
            // The offset may cross the level's edge; normalizing can change the level, so it has
            // to come before the block lookup.
            sample.normalize();
            int32_t level = -1, cell = -1;
            gWorld->positionToBlock(sample, level, cell);
            if (level < 0 || cell < 0 || cell >= cells) continue;
            LevelRecord* record = getLevelRecord(level);
            if (!record || record->isPopulated(cell)) continue;
            if (fillCell(*this, level, cell, 0, record->wasEverPopulated(cell))) record->markPopulated(cell);
        }
    }
}

void Game::checkAreas() {
    if (!started) return;
    for (Player* player : players) {
        if (!player) continue;
        populateAround(player->position);
        // This skips only the tutor step. The loop goes on because the remaining players still
        // need the cells around them filled.
        if (tutor.get()) continue;
        const int32_t slot = findNpcSlotByType(NpcType::Tutor);
        if (slot < 0 || !gWorld || !gWorld->hasNpcPosition(slot) || (player->playerFlags & 1u)) continue;
        // The town may have placed the tutor already: a second one would
        // empty the slot of the first.
        Actor* present = getNpc(slot);
        tutor = present && !present->isDead() ? present : spawnNpcInSlot(slot);
    }
}

void Game::keepLevelCell(int32_t level, int32_t cell) {
    LevelRecord* record = getLevelRecord(level);
    if (!record) return;
    // Has to come before the size test below, which reads the length of the record's keep list.
    record->initialize();
    if (cell >= 0 && size_t(cell) < record->keep.size()) record->keep[size_t(cell)] = true;
}
