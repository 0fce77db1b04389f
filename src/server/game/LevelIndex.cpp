/*
 * Keeps one record per world level, with a tree of the entities standing there, and a list of the
 * active levels. The records have to be created once the world knows its levels, since a level
 * without one is passed over by the tree functions and does not count as cleared. Entities are
 * filed by number under their position, so a move must be reported while the entity still holds
 * its old one. Activating a level lists it and then lets the town, relocation, quests, bonus chest
 * and announcements follow in turn. Relocation and the cleared check both read their entities from
 * the trees.
 */
#include "server/LevelIndex.h"

#include <algorithm>

#include "engine/core/Vector.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "server/Actor.h"
#include "server/Announcer.h"
#include "server/Diplomacy.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/GameHelpers.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/QuestBook.h"
#include "server/Sentient.h"
#include "server/Spawner.h"
#include "server/Town.h"
#include "worldgen/World.h"

void LevelIndex::clear() {
    activeLevels_.clear();
    levelRecords_.clear();
}

// All earlier records are dropped, and with them their trees, kept cells and announced flags.
// Entities filed before this call have to be added again.
void LevelIndex::createLevelRecords() {
    levelRecords_.clear();
    const int32_t count = gWorld ? gWorld->getLevelCount() : 0;
    for (int32_t i = 0; i < count; ++i) levelRecords_.push_back(std::make_unique<LevelRecord>());
    game_.spawner().resetBonusChests(count);
    game_.diplomacy().reloadFactions();
}

LevelRecord* LevelIndex::getLevelRecord(int32_t level) {
    return level >= 0 && size_t(level) < levelRecords_.size() ? levelRecords_[size_t(level)].get() : nullptr;
}

void LevelIndex::addToLevelIndex(Entity* entity) {
    if (!entity || entity->entityNumber() == -1) return;
    if (LevelRecord* record = getLevelRecord(entity->position().level))
        record->index()->insert(new QuadItem{entity->entityNumber(), entity->position().x, entity->position().y});
}

// The item is looked up by position and number, so this must run before the entity's position
// changes.
void LevelIndex::removeFromLevelIndex(Entity* entity) {
    if (!entity || entity->entityNumber() == -1) return;
    if (LevelRecord* record = getLevelRecord(entity->position().level))
        record->index()->remove(entity->position().x, entity->position().y, entity->entityNumber(), true);
}

// The old place is read from the entity and the new one from the argument, so call this before the
// position is assigned. A side without a record turns the move into a plain insert or removal.
void LevelIndex::updateEntityLevelIndex(Entity* entity, const WorldPosition& to) {
    if (!entity || entity->entityNumber() == -1) return;
    const WorldPosition& from = entity->position();
    LevelRecord* oldRecord = getLevelRecord(from.level);
    LevelRecord* newRecord = getLevelRecord(to.level);
    if (!oldRecord && !newRecord) return;
    if (!oldRecord) {
        newRecord->index()->insert(new QuadItem{entity->entityNumber(), to.x, to.y});
    } else if (newRecord) {
        EntityQuadTree::move(from.x, from.y, *oldRecord->index(), to.x, to.y, *newRecord->index(),
                             entity->entityNumber());
    } else {
        oldRecord->index()->remove(from.x, from.y, entity->entityNumber(), true);
    }
}

// The result holds entity numbers from the centre's level and its neighbours, so a circle across a
// level border is covered. The list is emptied first, even when the level has no record.
void LevelIndex::queryLevelEntities(const WorldPosition& center, float radius, bool widen,
                                    std::vector<int32_t>& out) const {
    if (widen) radius += 64.0f;
    out.clear();
    const int32_t level = center.level;
    if (level < 0 || size_t(level) >= levelRecords_.size()) return;
    WorldPosition local = center;
    local.convertToArea(level);
    levelRecords_[size_t(level)]->index()->query(local.x, local.y, radius, out);
    if (!gWorld) return;
    for (int32_t direction = 0; direction < 8; ++direction) {
        const int32_t neighbour = gWorld->getNeighbourLevel(level, direction);
        if (neighbour < 0 || size_t(neighbour) >= levelRecords_.size()) continue;
        // Each neighbour has its own coordinates, so the centre is converted afresh from the
        // original for every level. The radius stays the same.
        WorldPosition there = center;
        there.convertToArea(neighbour);
        levelRecords_[size_t(neighbour)]->index()->query(there.x, there.y, radius, out);
    }
}

// The list is not cleared here, unlike in queryLevelEntities, so callers pass an empty one.
void LevelIndex::collectLevelEntities(int32_t level, std::vector<int32_t>& out) const {
    if (level < 0 || size_t(level) >= levelRecords_.size()) return;
    levelRecords_[size_t(level)]->index()->collectAll(out);
}

void LevelIndex::onLevelActivated(int32_t level) {
    if (!game_.isStarted()) return;
    // The level is listed first, so isLevelActive is already true for the steps that follow.
    // Relocation runs before the quests and the bonus chest and therefore does not look at what
    // those place.
    activeLevels_.push_back(level);
    game_.town().followLevelLinks(level);
    relocateBlockedEntities(level);
    game_.quests().onLevelActivated(level);
    game_.spawner().spawnBonusChest(level);
    game_.announcer().announceSpecialLevel(level);
}

void LevelIndex::onLevelDeactivated(int32_t level) {
    // Every occurrence is removed, so a level that was activated twice is inactive after one call.
    activeLevels_.erase(std::remove(activeLevels_.begin(), activeLevels_.end(), level), activeLevels_.end());
}

bool LevelIndex::isLevelActive(int32_t level) const {
    return std::find(activeLevels_.begin(), activeLevels_.end(), level) != activeLevels_.end();
}

void LevelIndex::checkAreas() {
    if (!game_.isStarted()) return;
    // Built levels first, at this fixed step of the tick: their tile objects
    // stand before any hero's cells fill, and their draws keep their place.
    game_.spawner().placeBuiltLevelsTiles();
    for (Player* player : game_.roster().players()) {
        if (!player) continue;
        game_.spawner().populateAround(player->position());
        game_.town().checkTutor(player);
    }
}

void LevelIndex::keepLevelCell(int32_t level, int32_t cell) {
    LevelRecord* record = getLevelRecord(level);
    if (!record) return;
    // The record is initialized before the keep list is measured, and a cell outside that list is
    // ignored.
    record->initialize();
    if (cell >= 0 && size_t(cell) < record->keep().size()) record->keep()[size_t(cell)] = true;
}

namespace {
// Relocation treats players and objects alike as solid bodies.
constexpr int32_t kRelocationMask = CollisionMask::Teleport;

// Rings 0 .. maxRing around the entity's snapped spot; the first free spot.
void moveToNearestFreeSpot(Game& game, Entity* entity, int32_t maxRing) {
    WorldPosition center = entity->position();
    center.valid = true;
    snapToGrid(center.x, center.y);
    center.normalize();
    WorldPosition found;
    // The rings grow outward, so the first hit is on the nearest ring with a free spot. If none
    // has one, the entity stays where it is.
    for (int32_t ring = 0; ring <= maxRing; ++ring) {
        if (game.findOpenSpotInRing(center, ring, found, entity, false, false, kRelocationMask)) {
            entity->warpTo(found);
            return;
        }
    }
}
}  // namespace

void LevelIndex::relocateBlockedEntities(int32_t level) {
    if (!gWorld || !gGameData) return;
    const int32_t ringLimit = gGameData->levelGridWidth;
    for (Player* player : game_.roster().players()) {
        if (!player || player->position().level != level) continue;
        if (game_.isSpotFree(player->position(), player, kRelocationMask, false)) continue;
        if (!gWorld->isLevelLoaded(level)) continue;
        moveToNearestFreeSpot(game_, player, ringLimit);
    }
    // The numbers are collected before anything moves, because warping an entity may refile it in
    // the tree being read.
    std::vector<int32_t> numbers;
    collectLevelEntities(level, numbers);
    for (int32_t number : numbers) {
        Entity* entity = game_.getEntity(number);
        if (!entity || dynamic_cast<Player*>(entity)) continue;
        // Objects placed before their level was laid out stand at drawn
        // spots that may be rock: one in rock moves though it holds its place.
        // Its exact position may read as open while the grid spot it stands
        // on, or the one it reserved, is rock.
        const bool inRock = gWorld->isPositionBlocked(entity->position()) ||
                            gWorld->isPositionBlocked(snappedIntoArea(entity->position())) ||
                            (entity->origin().level == level && gWorld->isPositionBlocked(entity->origin()));
        const bool held = entity->getInt("HoldPosition") != 0 && !inRock;
        if (held || entity->position().level != level) continue;
        if (game_.isSpotFree(entity->position(), entity, kRelocationMask, false) || !gWorld->isLevelLoaded(level))
            continue;
        // Objects may be moved twice as far as players: with a grid width of 16 they search rings
        // 0 to 32 and players 0 to 16.
        moveToNearestFreeSpot(game_, entity, 2 * ringLimit);
    }
}

// A level is cleared when it has no quest, no reachable cell still waiting to be populated and no
// living level monster. Level 0 is never reported as cleared.
bool LevelIndex::isLevelCleared(int32_t level) const {
    if (level <= 0 || size_t(level) >= levelRecords_.size() || !gGameData || !gWorld) return false;
    if (game_.quests().hasQuestOnLevel(level)) return false;
    const int32_t across = gGameData->blocksAcross, down = gGameData->blocksDown;
    LevelRecord& record = *levelRecords_[size_t(level)];
    for (int32_t c = 0; c < across * down; ++c) {
        if (record.isPopulated(c)) continue;
        // Cells are numbered row by row. With 16 across, cell 35 is column 3 in row 2.
        const int32_t column = c % across, row = c / across;
        // An unpopulated cell may still bring monsters, so it blocks the result, but only if it is
        // in use, not empty and reached. Other cells would otherwise keep the level uncleared for
        // good.
        if (gWorld->isSlotInUsedArea(level, column, row) && !gWorld->isSlotEmpty(level, column, row) &&
            gWorld->isSlotReached(level, column, row))
            return false;
    }
    std::vector<int32_t> numbers;
    collectLevelEntities(level, numbers);
    for (int32_t number : numbers) {
        const auto* actor = dynamic_cast<const Actor*>(game_.getEntity(number));
        if (actor && isAlive(actor) && game_.spawner().isLevelMonster(actor)) return false;
    }
    return true;
}

bool LevelIndex::isLevelClearedAnnounced(int32_t level) const {
    return level >= 0 && size_t(level) < levelRecords_.size() && levelRecords_[size_t(level)]->clearedAnnounced();
}

// The flag lives in the level's record, so it lasts until createLevelRecords builds new ones.
void LevelIndex::markLevelClearedAnnounced(int32_t level) {
    if (level >= 0 && size_t(level) < levelRecords_.size()) levelRecords_[size_t(level)]->setClearedAnnounced(true);
}
