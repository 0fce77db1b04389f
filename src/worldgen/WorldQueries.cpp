// What the rest of the game asks of the world: thin guards around a level or
// its area, each with its answer for a level outside the world, and the
// tile and cell lookups that work across level edges.
#include <algorithm>
#include <cmath>

#include "engine/core/GameClock.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/GameData.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {
// The level of -1 is what marks the position as nowhere; hasNpcPosition tests for that same value.
constexpr WorldPosition kNoPosition{-1, 0.0f, 0.0f, true};

// The level directions by how a coordinate pair left its level: index
// (x move + 1) + 3 x (y move + 1), each move -1, 0 or +1.
constexpr int32_t kDirectionOfMove[9] = {6, 5, 4, 7, -1, 3, 0, 1, 2};

// Moves (column, row) of a grid of width x height into the neighbour that
// holds it; the level index, -1 when there is none.
int32_t resolveInto(const World& world, int32_t level, int32_t& column, int32_t& row, int32_t width, int32_t height) {
    // Shifts by one level size at most. With width 64, column -1 becomes 63 and the table index is
    // 0 + 3 * 1 = 3, direction 7, the left neighbour. Column 130 would become 66 and still lie
    // outside, so callers must stay within one level of the edge. Column and row are changed even
    // when no neighbour is found.
    int32_t moveX = 0, moveY = 0;
    if (column < 0) {
        moveX = -1;
        column += width;
    } else if (column >= width) {
        moveX = 1;
        column -= width;
    }
    if (row < 0) {
        moveY = -1;
        row += height;
    } else if (row >= height) {
        moveY = 1;
        row -= height;
    }
    // Without a move there is no direction to look up, so the level itself is the answer, provided
    // it exists. This also keeps the table's middle entry, -1, from being used.
    if (moveX == 0 && moveY == 0) return world.getLevel(level) ? level : -1;
    return world.getNeighbourLevel(level, kDirectionOfMove[(moveX + 1) + 3 * (moveY + 1)]);
}

// The grid cell of a position inside its level.
void positionToGridCell(const WorldPosition& position, int32_t& column, int32_t& row) {
    // Adding 0.5 before the floor rounds to the nearest cell, so cells are centred on the offset
    // plus whole steps. With offset 0 and width 2, cell 1 runs from x = 1 up to but not including
    // 3. Nothing is clamped: a position past the edge gives a cell below 0 or past the last, which
    // resolveNeighbourGridCell turns into a neighbour's cell.
    const GameData* data = gGameData;
    if (!data || data->gridWidth <= 0.0f || data->gridHeight <= 0.0f) {
        column = row = 0;
        return;
    }
    column = int32_t(std::floor((position.x - data->gridOffsetX) / data->gridWidth + 0.5f));
    row = int32_t(std::floor((position.y - data->gridOffsetY) / data->gridHeight + 0.5f));
}
}  // namespace

// ---------------------------------------------------------------------------
// Levels

int32_t World::getLevelMonsterLevel(int32_t level) const {
    const Level* found = getLevel(level);
    // A level outside the world counts as monster level 1, not 0.
    return found ? found->monsterLevel : 1;
}

std::string World::getLevelName(int32_t level) const {
    Level* found = getLevel(level);
    return found ? found->getName() : std::string();
}

bool World::isLevelLoaded(int32_t level) const {
    const Level* found = getLevel(level);
    // Existing is not enough: the level needs a layout, and that layout must have been generated.
    return found && found->layout && found->layout->generated;
}

bool World::isSubLevel(int32_t level) const {
    const Level* found = getLevel(level);
    return found && found->isSubLevel;
}

Level* World::getRootLevel(int32_t level) const {
    Level* found = getLevel(level);
    return found ? found->getRootLevel() : nullptr;
}

int32_t World::getLevelExitLevel(int32_t level) const {
    const Level* found = getLevel(level);
    return found ? found->getExitLevel() : -1;
}

WorldPosition World::getLevelSpawnGatePosition(int32_t level) const {
    const Level* found = getLevel(level);
    if (!found) return kNoPosition;
    // A copy is changed, so the flag is set for the caller and the level's stored position stays
    // untouched.
    WorldPosition position = found->spawnGatePosition;
    position.valid = true;
    return position;
}

WorldPosition World::getLevelStartPosition(int32_t level) const {
    const Level* found = getLevel(level);
    return found ? found->getRandomOpenPosition() : kNoPosition;
}

WorldPosition World::getRandomPositionInSlot(int32_t level, int32_t column, int32_t row) const {
    const Level* found = getLevel(level);
    return found ? found->getRandomPositionInSlot(column, row) : kNoPosition;
}

// Writes monsterLevel when the level exists, even if the pick then returns null. For an unknown
// level the caller's value is left as it was.
MonsterTypeDefinition* World::pickLevelMonsterType(int32_t level, int32_t& monsterLevel) const {
    Level* found = getLevel(level);
    if (!found) return nullptr;
    monsterLevel = found->monsterLevel;
    return found->pickMonsterType();
}

DatabaseEntry* World::getLevelChestBlock(int32_t level) const {
    const Level* found = getLevel(level);
    return found ? found->pickChestSpawn() : nullptr;
}

int32_t World::rollBlockChestCount(int32_t level, int32_t slot, float multiplier) const {
    const Level* found = getLevel(level);
    return found ? found->rollBlockChestCount(slot, multiplier) : 0;
}

int32_t World::rollBlockMonsterCount(int32_t level, int32_t slot, bool force, float multiplier) const {
    const Level* found = getLevel(level);
    return found ? found->rollBlockMonsterCount(slot, force, multiplier) : 0;
}

int32_t World::rollLevelTrapsPerBlock(int32_t level, float multiplier) const {
    const Level* found = getLevel(level);
    // A level without an area is treated like a missing level and gives 0; the other queries that
    // read the area follow the same pattern.
    return found && found->area ? found->area->rollTrapsPerBlock(multiplier) : 0;
}

int32_t World::rollLevelObjectsPerBlock(int32_t level, float multiplier) const {
    const Level* found = getLevel(level);
    return found && found->area ? found->area->rollObjectsPerBlock(multiplier) : 0;
}

bool World::isSpecialRoomSlot(int32_t level, int32_t slot) const {
    const Level* found = getLevel(level);
    return found && found->isSpecialRoomSlot(slot);
}

bool World::isPositionSheltered(const WorldPosition& position) const {
    // The slot is -1 when the block size is unknown or the position is far off, and it is passed
    // on as it is.
    int32_t level = -1, slot = -1;
    positionToBlock(position, level, slot);
    Level* found = getLevel(level);
    return found && found->isShelteredSlot(slot);
}

bool World::isSlotInUsedArea(int32_t level, int32_t column, int32_t row) const {
    const Level* found = getLevel(level);
    return found && found->isSlotInUsedArea(column, row);
}

bool World::isSlotEmpty(int32_t level, int32_t column, int32_t row) const {
    const Level* found = getLevel(level);
    // A level outside the world counts as empty, so the answer for a missing level is true here,
    // while isSlotReached and isSlotInUsedArea answer false.
    return !found || found->isSlotEmpty(column, row);
}

bool World::isSlotReached(int32_t level, int32_t column, int32_t row) const {
    const Level* found = getLevel(level);
    return found && found->isSlotReached(column, row);
}

void World::addLevelExtraMonsterType(int32_t level, MonsterTypeDefinition* type, float multiplier, int32_t key) const {
    Level* found = getLevel(level);
    if (found && type) found->addExtraMonsterType(type, multiplier, key);
}

bool World::levelHasMonsterType(int32_t level, const MonsterTypeDefinition* type) const {
    const Level* found = getLevel(level);
    return found && type && found->hasMonsterType(type);
}

Color World::getLevelSunColor(int32_t level, float timeOfDay) const {
    const Level* found = getLevel(level);
    // Black for a missing level. Without game data there is nothing to blend with, so the day
    // colour is returned whatever the time.
    if (!found) return Color{0.0f, 0.0f, 0.0f};
    if (!gGameData) return found->daySunColor;
    return gGameData->blendDayNightColor(found->daySunColor, found->nightSunColor, timeOfDay);
}

float World::getLevelColorTransitionTime(int32_t level) const {
    const Level* found = getLevel(level);
    return found && found->area ? found->area->colorTransitionTime : 0.0f;
}

std::string World::getLevelSoundFileName(int32_t level) const {
    const Level* found = getLevel(level);
    return found && found->area ? found->area->soundFileName : std::string();
}

// The area's own music wins. The world's music is used when the area names none, and also when the
// level or its area is missing.
std::string World::getLevelMusicName(int32_t level) const {
    const Level* found = getLevel(level);
    if (found && found->area && !found->area->musicName.empty()) return found->area->musicName;
    return musicName;
}

ResourceHandle World::getLevelMapShader(int32_t level) const {
    const Level* found = getLevel(level);
    return found && found->area ? found->area->defaultMapShader : ResourceHandle();
}

DatabaseEntry* World::getAreaValueForLevel(int32_t level) const {
    const Level* found = getLevel(level);
    return found && found->area ? found->area->randomQuestItem() : nullptr;
}

std::string World::getGateObjectName(int32_t level, int32_t destination, bool down, int32_t kind) const {
    // Tested before the level is looked up, so kind 1 gets its fixed name even for a level that
    // does not exist.
    if (kind == 1) return "ObjectGate";
    const Level* found = getLevel(level);
    return found && found->area ? found->area->getGateName(destination, down) : std::string();
}

std::string World::getTreasureMapChestName(int32_t level) const {
    const Level* found = getLevel(level);
    return found && found->area ? found->area->treasureMapChestName : std::string();
}

bool World::areUniqueMonstersAllowed(int32_t level) const {
    const Level* found = getLevel(level);
    return found && found->area && found->area->uniqueMonstersAllowed;
}

std::string World::getAreaTextFile(int32_t level) const {
    const Level* found = getLevel(level);
    return found && found->area ? found->area->textFile : std::string();
}

bool World::canLevelBePurged(int32_t level) const {
    const Level* found = getLevel(level);
    return found && found->area && found->area->canBePurged;
}

bool World::areTrapsAllowed(int32_t level) const {
    const Level* found = getLevel(level);
    return found && found->area && found->area->trapsAllowed;
}

// Several levels can belong to one area; the one with the lowest index is returned.
Level* World::findLevelOfArea(const DatabaseEntry* entry) const {
    if (!entry) return nullptr;
    for (int32_t i = 0; i < levelCount; ++i) {
        Level* level = getLevel(i);
        if (level && level->area && level->area->entry == entry) return level;
    }
    return nullptr;
}

namespace {
// A bound of the monster levels a level spawns: low levels keep their own
// level where the offset would raise it.
int32_t monsterLevelBound(int32_t level, int32_t offset) {
    // With a threshold of 10 and an offset of 3, level 5 keeps 5 while level 12 gives 15. A
    // negative offset applies at any level but stops at 1: level 2 with offset -4 gives 1. The sum
    // is made in 64 bits and capped at INT32_MAX.
    const int32_t threshold = gGameData ? gGameData->minLevelForHigherLevelMonsters : 0;
    if (offset > 0 && level < threshold) return level;
    const int64_t bound = std::max<int64_t>(1, int64_t(level) + offset);
    return bound > INT32_MAX ? INT32_MAX : int32_t(bound);
}
}  // namespace

// Prefers levels whose own monster level matches exactly and falls back on those whose spawn range
// includes it. The caller supplies the fraction, so no random number is drawn here and the same
// arguments pick the same level.
Level* World::findLevelForMonsterLevel(int32_t monsterLevel, float fraction, bool skipSubLevels) const {
    std::vector<Level*> exact, inRange;
    for (int32_t i = 0; i < levelCount; ++i) {
        Level* level = getLevel(i);
        // Written as a negated comparison so that a chance that is not a number is refused along
        // with 0 and below.
        if (!level || !level->area || !(level->area->monsterChancePerBlock > 0.0f)) continue;
        if (skipSubLevels && level->isSubLevel) continue;
        const int32_t own = level->monsterLevel;
        if (own == monsterLevel) exact.push_back(level);
        if (monsterLevel >= monsterLevelBound(own, level->area->minMonsterLevelOffset) &&
            monsterLevel <= monsterLevelBound(own, level->area->maxMonsterLevelOffset))
            inRange.push_back(level);
    }
    const std::vector<Level*>& list = exact.empty() ? inRange : exact;
    if (list.empty()) return nullptr;
    const int32_t count = int32_t(list.size());
    // A fraction that is not a number picks the first.
    const float scaled = std::floor(float(count) * fraction);
    int32_t k = 0;
    // With four levels, a fraction of 0.6 gives floor(2.4) = 2, the third one, and 1.0 gives 4,
    // which is held at 3. The limit is tested on the float before the cast, so a huge fraction
    // cannot overflow the integer.
    if (scaled > 0.0f) k = scaled > float(count - 1) ? count - 1 : int32_t(scaled);
    return list[size_t(k)];
}

// ---------------------------------------------------------------------------
// The adventure and the town

std::string World::getWorldSizeName() const {
    const WorldSize* size = selectedWorldSize();
    return size ? size->name : std::string();
}

std::string World::getBeginningQuest(int32_t i) const {
    return i >= 0 && size_t(i) < beginningQuests.size() ? beginningQuests[size_t(i)] : std::string();
}

std::string World::getPlayerStatusEffect(int32_t i) const {
    return i >= 0 && size_t(i) < playerStatusEffects.size() ? playerStatusEffects[size_t(i)] : std::string();
}

WorldPosition World::getTownGatePosition(int32_t i) const {
    // An index without a gate falls back on the town centre instead of kNoPosition, so callers get
    // a place in town either way.
    if (i < 0 || size_t(i) >= townGatePositions.size()) return townCenterPosition;
    return townGatePositions[size_t(i)];
}

bool World::hasNpcPosition(int32_t i) const {
    // An index inside the list is not enough: an entry whose level is -1 has not been given a
    // place.
    return i >= 0 && size_t(i) < npcPositions.size() && npcPositions[size_t(i)].level != -1;
}

WorldPosition World::getNpcPosition(int32_t i) const {
    return i >= 0 && size_t(i) < npcPositions.size() ? npcPositions[size_t(i)] : kNoPosition;
}

int32_t World::getNpcDirection(int32_t i) const {
    return i >= 0 && size_t(i) < npcDirections.size() ? npcDirections[size_t(i)] : 0;
}

bool World::isGreatTime(const GameClock& clock) const {
    // The comparison is strict: with a limit of 600 seconds, 599.9 is still in time and 600 is
    // not.
    return double(greatTimeInSeconds) > double(clock.totalSeconds());
}

bool World::isGoodTime(const GameClock& clock) const {
    return double(goodTimeInSeconds) > double(clock.totalSeconds());
}

float World::getTimeScoreMult(const GameClock& clock) const {
    // The great time is tested first, because a time inside both limits has to earn the great
    // factor.
    if (isGreatTime(clock)) return greatTimeScoreMult;
    if (isGoodTime(clock)) return goodTimeScoreMult;
    return 1.0f;
}

void World::appendTimeScoreText(const GameClock& clock, std::string& text) const {
    const std::string current = clock.format(true, 0.05f);
    const std::string great = formatSeconds(float(greatTimeInSeconds), true, 0.05f);
    const std::string good = formatSeconds(float(goodTimeInSeconds), true, 0.05f);
    // Replaces whatever the caller had in text; the lines after it append.
    text = makeLocToken("CurrentTime", "%s", current.c_str());
    text += "\n\n";
    // Uses the same test as getTimeScoreMult, so the colour agrees with the factor granted: code 2
    // while the limit is still met, code 1 once it has passed.
    text += colorCode(isGreatTime(clock) ? 2 : 1);
    text += makeLocToken("GreatTime", "%s", great.c_str());
    text += colorCode(145);
    text += "\n";
    text += colorCode(isGoodTime(clock) ? 2 : 1);
    text += makeLocToken("GoodTime", "%s", good.c_str());
    text += colorCode(145);
}

// ---------------------------------------------------------------------------
// Positions, tiles and cells

void World::positionToTile(const WorldPosition& position, int32_t& column, int32_t& row) const {
    const float tileSize = gGameData ? gGameData->tileSize : 0.0f;
    if (tileSize <= 0.0f) {
        column = row = 0;
        return;
    }
    // Floor rather than truncation, so that x just below 0 gives tile -1 and not 0;
    // resolveNeighbourTile needs the negative value to find the neighbour. Tiles start at their
    // edge, without the half-cell shift of the grid cells.
    column = int32_t(std::floor(position.x / tileSize));
    row = int32_t(std::floor(position.y / tileSize));
}

void World::positionToBlock(const WorldPosition& position, int32_t& level, int32_t& slot) const {
    level = position.level;
    const GameData* data = gGameData;
    if (!data || data->blockWidth <= 0.0f || data->blockHeight <= 0.0f) {
        slot = -1;
        return;
    }
    // A position far off every level names no block rather than overflowing.
    const double row = std::floor(double(position.y) / data->blockHeight);
    const double column = std::floor(double(position.x) / data->blockWidth);
    // Slots are numbered row by row: with 8 blocks across, row 2 and column 3 give 19. Column and
    // row are not checked against the level, so the position should lie inside it.
    const double cell = row * data->blocksAcross + column;
    // The limit keeps the cast within the range of int32_t, and the finite test catches
    // coordinates that are infinite or not a number.
    slot = std::isfinite(cell) && std::fabs(cell) < 1e9 ? int32_t(cell) : -1;
}

// Column and row go in relative to the given level and come out relative to the level whose index
// is returned.
int32_t World::resolveNeighbourTile(int32_t level, int32_t& column, int32_t& row) const {
    const int32_t width = gGameData ? gGameData->levelTileWidth : 0;
    const int32_t height = gGameData ? gGameData->levelTileHeight : 0;
    return resolveInto(*this, level, column, row, width, height);
}

int32_t World::resolveNeighbourGridCell(int32_t level, int32_t& column, int32_t& row) const {
    const int32_t width = gGameData ? gGameData->levelGridWidth : 0;
    const int32_t height = gGameData ? gGameData->levelGridHeight : 0;
    return resolveInto(*this, level, column, row, width, height);
}

TileBlend* World::resolveTileAt(int32_t level, int32_t column, int32_t row, ResourceHandle& model,
                                TileObjectInstance*& instance) const {
    // Has to come first, as it rewrites column and row for the level that holds the tile. When
    // there is none, holder is -1, and the call below clears both outputs before null is returned.
    const int32_t holder = resolveNeighbourTile(level, column, row);
    getTileObjectInstance(holder, column, row, model, instance);
    Level* found = getLevel(holder);
    return found ? found->getTileBlend(column, row) : nullptr;
}

void World::getTileObjectInstance(int32_t level, int32_t column, int32_t row, ResourceHandle& model,
                                  TileObjectInstance*& instance) const {
    Level* found = getLevel(level);
    if (!found) {
        // Clears both outputs so that the caller does not go on using the model and instance of an
        // earlier lookup.
        model.release();
        instance = nullptr;
        return;
    }
    found->getTileObjectInstance(column, row, model, instance);
}

ResourceHandle World::getTileTexture(int32_t level, int32_t column, int32_t row) const {
    const int32_t holder = resolveNeighbourTile(level, column, row);
    if (Level* found = getLevel(holder)) return found->getTileTexture(column, row);
    // Past the edge of the world there is no holder, so the default shader of the level asked
    // about stands in. If that level is missing too, the handle is empty.
    const Level* given = getLevel(level);
    return given && given->area ? given->area->defaultShader : ResourceHandle();
}

// Does not cross level edges, unlike getTileTexture: column and row must be the level's own.
ResourceHandle World::getMapTileShader(int32_t level, int32_t column, int32_t row) const {
    Level* found = getLevel(level);
    return found ? found->getMapTileShader(column, row) : ResourceHandle();
}

// Anything outside the world counts as blocked, both an unknown level and a cell past an edge
// without a neighbour. The position may lie beyond its own level's edge, since the cell is moved
// into the neighbour before it is tested.
bool World::isPositionBlocked(const WorldPosition& position) const {
    if (!getLevel(position.level)) return true;
    int32_t column, row;
    positionToGridCell(position, column, row);
    Level* holder = getLevel(resolveNeighbourGridCell(position.level, column, row));
    return !holder || holder->isCellBlocked(column, row);
}

// Takes the same path as isPositionBlocked but asks about sight, which a cell answers separately
// from movement.
bool World::isPositionSightBlocked(const WorldPosition& position) const {
    if (!getLevel(position.level)) return true;
    int32_t column, row;
    positionToGridCell(position, column, row);
    Level* holder = getLevel(resolveNeighbourGridCell(position.level, column, row));
    return !holder || holder->isCellSightBlocked(column, row);
}

// Tests the cells around a position, out to n whole cells each way. With a cell width of 1 and a
// radius of 2.5, n is 2 and the block is 5 by 5 cells. Without a cell size it comes down to the
// single position.
bool World::isAreaBlocked(const WorldPosition& position, float radius) const {
    const float gridX = gGameData ? gGameData->gridWidth : 0.0f;
    const float gridY = gGameData ? gGameData->gridHeight : 0.0f;
    if (gridX <= 0.0f) return isPositionBlocked(position);
    const int32_t n = int32_t(std::floor(radius / gridX));
    // A negative radius covers nothing, so not even the middle cell is tested.
    if (n < 0) return false;
    // Tells whether the corner cells of the outermost ring lie within the radius. For cell width
    // 1, radius 1.5 gives 1.41 <= 1.5 and they count; radius 2.5 gives 2.83 and they are left out.
    // For n = 0 it holds, which is needed because the middle cell is its own corner.
    const bool corners = std::sqrt(2.0f) * float(n) * gridX <= radius;
    // Ring by ring from the middle; every cell once (the outer rings hold
    // the inner ones too, and testing them again changes nothing).
    for (int32_t j = 0; j <= n; ++j) {
        for (int32_t dx = -j; dx <= j; ++dx) {
            for (int32_t dy = -j; dy <= j; ++dy) {
                // Keeps the cells of ring j and passes over those inside it, so blocked cells near
                // the middle are found first.
                if (std::max(std::abs(dx), std::abs(dy)) != j) continue;
                if (std::abs(dx) == std::abs(dy) && j == n && !corners) continue;
                const WorldPosition point = offsetWorldPosition(position, Vec2{float(dx) * gridX, float(dy) * gridY});
                // The offset point may have left the level or the world. isPositionBlocked handles
                // both, so an area reaching over the edge of the world is blocked.
                if (isPositionBlocked(point)) return true;
            }
        }
    }
    return false;
}
