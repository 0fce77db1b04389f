// What the game asks of a generated level: tiles, objects, collision cells,
// slots, random positions, links and its name.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/LocalizationTokens.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "gamedata/GameData.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/AreaResource.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {
// Gives null for an unset handle and, through the cast, for a resource of another class, so
// callers must test the result.
template <typename T>
T* loadedResource(const ResourceHandle& handle) {
    if (!handle.isSet() || !gResourceSystem) return nullptr;
    return dynamic_cast<T*>(gResourceSystem->getResourceIfPresent(handle.index));
}
}  // namespace

// ---------------------------------------------------------------------------
// Tiles and objects

void Level::tileToBlock(int32_t y, int32_t x, int32_t& slot, int32_t& blockX, int32_t& blockY) const {
    // The arguments come as y, then x. With blocks of 16 by 16 tiles and 4 blocks per row, tile x
    // 37, y 18 lies in slot 37 / 16 + (18 / 16) * 4 = 6, at blockX 5 and blockY 2. Without a block
    // size the slot is -1, which getBlockAt answers with -1.
    const LevelGeometry& g = geometry();
    if (g.blockTileWidth < 1 || g.blockTileHeight < 1) {
        slot = -1;
        blockX = blockY = 0;
        return;
    }
    slot = x / g.blockTileWidth + (y / g.blockTileHeight) * g.blocksPerRow;
    blockX = x % g.blockTileWidth;
    blockY = y % g.blockTileHeight;
}

int32_t Level::getBlockAt(int32_t slot) const {
    if (!layout || slot < 0 || size_t(slot) >= layout->slotBlocks.size()) return -1;
    return layout->slotBlocks[size_t(slot)];
}

const AreaBlock* Level::slotBlock(int32_t slot) const {
    const AreaResource* file = areaFile();
    return file ? file->getBlock(getBlockAt(slot)) : nullptr;
}

// May generate the level on demand. The bounds are tested before tileToBlock, as an x past the end
// of the row would come out as a slot of the next row.
ResourceHandle Level::getTileTexture(int32_t x, int32_t y) {
    if (needsPreparation()) ensureGenerated();
    const AreaResource* file = areaFile();
    const LevelGeometry& g = geometry();
    if (!file || x < 0 || y < 0 || x >= g.levelTileWidth || y >= g.levelTileHeight) return ResourceHandle();
    int32_t slot, blockX, blockY;
    tileToBlock(y, x, slot, blockX, blockY);
    return file->getTileTexture(getBlockAt(slot), blockX, blockY);
}

int32_t Level::getTileObject(int32_t x, int32_t y, ResourceHandle& model, int32_t& direction) {
    if (needsPreparation()) ensureGenerated();
    const AreaResource* file = areaFile();
    const LevelGeometry& g = geometry();
    if (!file || x < 0 || y < 0 || x >= g.levelTileWidth || y >= g.levelTileHeight) {
        // Released so that a handle the caller uses again does not keep the last tile's model.
        model.release();
        return -1;
    }
    int32_t slot, blockX, blockY;
    tileToBlock(y, x, slot, blockX, blockY);
    return file->getTileObject(getBlockAt(slot), blockX, blockY, model, direction);
}

// Direction and scale are settled on the first request for a tile and kept in objectInstances, so
// later requests give the same look. The instance stays null for a tile without a model.
void Level::getTileObjectInstance(int32_t x, int32_t y, ResourceHandle& model, TileObjectInstance*& instance) {
    instance = nullptr;
    int32_t direction = 0;
    getTileObject(x, y, model, direction);
    if (!model.isSet() || !layout) return;
    const LevelGeometry& g = layout->geometry;
    // Sized once for the whole level: callers get pointers into this vector, and growing it later
    // would break them.
    if (layout->objectInstances.empty())
        layout->objectInstances.resize(size_t(g.levelTileWidth) * size_t(g.levelTileHeight));
    TileObjectInstance& made = layout->objectInstances[size_t(x + y * g.levelTileWidth)];
    instance = &made;
    if (made.initialised) return;
    const ModelResource* shape = loadedResource<ModelResource>(model);
    made.direction = direction;
    // A draw scaled to 8 is cut to a whole direction from 0 to 7; the min guards against a draw
    // that reaches 8.
    if (shape && shape->randomRotation) made.direction = std::min(int32_t(randomScaled(RandomGeneral, 8.0f)), 7);
    made.scale = 1.0f;
    // A range of 1 to 1 uses up no draw. With 0.8 to 1.2, a draw of 0.25 gives 0.8 + 0.25 * 0.4 =
    // 0.9.
    if (shape && (shape->randomScaleLow != 1.0f || shape->randomScaleHigh != 1.0f))
        made.scale = shape->randomScaleLow +
                     randomScaled(RandomGeneral, 1.0f) * (shape->randomScaleHigh - shape->randomScaleLow);
    made.scale2 = 1.0f;
    made.initialised = true;
}

ResourceHandle Level::getMapTileShader(int32_t x, int32_t y) {
    if (needsPreparation()) ensureGenerated();
    if (!layout) return ResourceHandle();
    const LevelGeometry& g = layout->geometry;
    // One cell speaks for the whole tile, the second in each direction: with 3 cells per tile,
    // tile 4 is judged by cell 13.
    const int32_t cx = g.cellsPerTile * x + 1, cy = g.cellsPerTile * y + 1;
    // Must run before tileMapObjects is read below: the first query of a cell builds its slot, and
    // that records the tile's object.
    if (!isCellBlocked(cx, cy)) return getTileTexture(x, y);
    const int32_t column = g.blockCellWidth > 0 ? cx / g.blockCellWidth : 0;
    const int32_t row = g.blockCellHeight > 0 ? cy / g.blockCellHeight : 0;
    // An empty slotReached rules out no slot, as in cellBit; isSlotReached by itself would answer
    // false then.
    if (layout->slotReached.size() > 0 && !isSlotReached(column, row))
        return area ? area->defaultMapShader : ResourceHandle();
    const size_t tile = size_t(x + y * g.levelTileWidth);
    const AreaResource* file = areaFile();
    if (tile < layout->tileMapObjects.size() && layout->tileMapObjects[tile] != -1 && file) {
        const ModelResource* shape = loadedResource<ModelResource>(file->getObjectModel(layout->tileMapObjects[tile]));
        if (shape && shape->useDefaultMapShader) return area ? area->defaultMapShader : ResourceHandle();
        if (shape && shape->mapShader.isSet()) return shape->mapShader;
    }
    return getTileTexture(x, y);
}

// ---------------------------------------------------------------------------
// Cells

bool Level::isCellBlocked(int32_t cx, int32_t cy) { return cellBit(cx, cy, false); }

bool Level::isCellSightBlocked(int32_t cx, int32_t cy) { return cellBit(cx, cy, true); }

// Answers true, for movement and sight alike, wherever there is no usable ground to look at: no
// generated layout, a cell outside the level, a slot past the used columns or rows, or one not
// reached. Other slots are built on their first query, so the cost falls on the slots that are
// asked for.
bool Level::cellBit(int32_t cx, int32_t cy, bool sight) {
    if (!layout || !layout->generated) return true;
    LevelLayout& made = *layout;
    const LevelGeometry& g = made.geometry;
    if (cx < 0 || cy < 0 || cx >= g.levelCellWidth || cy >= g.levelCellHeight) return true;
    if (g.blockCellWidth <= 0 || g.blockCellHeight <= 0) return true;
    const int32_t column = cx / g.blockCellWidth, row = cy / g.blockCellHeight;
    if (column >= made.usedColumns || row >= made.usedRows) return true;
    const int32_t slot = column + row * g.blocksPerRow;
    if (made.slotReached.size() > 0 && !made.slotReached.test(size_t(slot))) return true;
    if (!made.slotCellsBuilt.test(size_t(slot))) buildSlotCells(slot, column, row);
    const size_t cell = size_t(cx) + size_t(cy) * size_t(g.levelCellWidth);
    return sight ? made.sightBlockedCells.test(cell) : made.blockedCells.test(cell);
}

// The built marks and the bits must be cleared together. With the bits alone cleared, cellBit
// would read open cells; with the marks alone cleared, old blocked cells would stay, since
// buildSlotCells just adds bits.
void Level::refreshBlockData() {
    if (!layout) return;
    layout->slotCellsBuilt.clearAll();
    layout->blockedCells.clearAll();
    layout->sightBlockedCells.clearAll();
}

// Sets bits and clears none, so walls, objects and ground may overlap in any order. The slot must
// equal column + row * blocksPerRow, as cellBit passes it.
void Level::buildSlotCells(int32_t slot, int32_t column, int32_t row) {
    if (!layout) return;
    LevelLayout& made = *layout;
    const LevelGeometry& g = made.geometry;
    const int32_t d = g.cellsPerTile;
    const int32_t x0 = g.blockCellWidth * column, y0 = g.blockCellHeight * row;
    // Drops cells outside the level, which an object's offset or size can reach; without the test,
    // an x past the edge would wrap into another row.
    auto block = [&](int32_t cx, int32_t cy, bool sightToo) {
        if (cx < 0 || cy < 0 || cx >= g.levelCellWidth || cy >= g.levelCellHeight) return;
        const size_t cell = size_t(cx) + size_t(cy) * size_t(g.levelCellWidth);
        made.blockedCells.set(cell);
        if (sightToo) made.sightBlockedCells.set(cell);
    };
    auto blockSight = [&](int32_t cx, int32_t cy) {
        if (cx < 0 || cy < 0 || cx >= g.levelCellWidth || cy >= g.levelCellHeight) return;
        made.sightBlockedCells.set(size_t(cx) + size_t(cy) * size_t(g.levelCellWidth));
    };

    const AreaResource* file = areaFile();
    int32_t blockIndex = getBlockAt(slot);
    // A fixed area uses fixedBlock in place of the slot's own block, unless showWholeArea is set.
    if (made.fixedArea && made.showWholeArea == 0) blockIndex = made.fixedBlock;

    // Level walls: closed and passage sides, but not a passage's own slot.
    if (!made.fixedArea) {
        // Side 1 is the first column, 2 the last column, 3 the first row and 0 the last row. A
        // wall is one cell thick along the block's outer edge, and a corner slot can get one in
        // each direction.
        if (column == 0 && sideStates[1] != EdgeOpen && row != bottleneckPositions[1]) {
            for (int32_t k = 0; k < g.blockCellHeight; ++k) block(x0, y0 + k, true);
        } else if (column == g.blocksPerRow - 1 && sideStates[2] != EdgeOpen && row != bottleneckPositions[2]) {
            for (int32_t k = 0; k < g.blockCellHeight; ++k) block(x0 + g.blockCellWidth - 1, y0 + k, true);
        }
        if (row == 0 && sideStates[3] != EdgeOpen && column != bottleneckPositions[3]) {
            for (int32_t k = 0; k < g.blockCellWidth; ++k) block(x0 + k, y0, true);
        } else if (row == g.blocksPerColumn - 1 && sideStates[0] != EdgeOpen && column != bottleneckPositions[0]) {
            for (int32_t k = 0; k < g.blockCellWidth; ++k) block(x0 + k, y0 + g.blockCellHeight - 1, true);
        }
    }

    if (file && file->getBlock(blockIndex)) {
        ResourceHandle model;
        for (int32_t ty = 0; ty < g.blockTileHeight; ++ty) {
            for (int32_t tx = 0; tx < g.blockTileWidth; ++tx) {
                const int32_t fx = x0 + d * tx, fy = y0 + d * ty;
                int32_t direction = 0;
                const int32_t object = file->getTileObject(blockIndex, tx, ty, model, direction);
                if (const ModelResource* shape = loadedResource<ModelResource>(model)) {
                    // An object that stands for an entity is the spawn system's.
                    if (!shape->objectType.empty()) continue;
                    // A collision size below 1 stands for one whole tile, d cells.
                    int32_t width = shape->collisionWidth < 1 ? d : shape->collisionWidth;
                    int32_t height = shape->collisionHeight < 1 ? d : shape->collisionHeight;
                    int32_t offsetX = shape->collisionGridOffsetX, offsetY = shape->collisionGridOffsetY;
                    if (direction == 2 || direction == 6) {
                        // In direction 2 or 6 a footprint of 3 by 1 cells covers 1 by 3, and its
                        // offsets change axes with it.
                        std::swap(width, height);
                        std::swap(offsetX, offsetY);
                    }
                    const bool mapped =
                        !made.fixedArea && (!shape->mapShaderName.empty() || shape->useDefaultMapShader);
                    for (int32_t k = 0; k < height; ++k) {
                        for (int32_t l = 0; l < width; ++l) {
                            if (!shape->isCollisionCell(direction, l, k)) continue;
                            const int32_t cx = fx + offsetX + l, cy = fy + offsetY + k;
                            // The block helper clips for itself, but tileMapObjects is indexed
                            // directly below and needs this test.
                            if (cx < 0 || cy < 0 || cx >= g.levelCellWidth || cy >= g.levelCellHeight) continue;
                            block(cx, cy, shape->blocksSight);
                            // With 3 cells per tile and 64 tiles per row, cell 13, 4 belongs to
                            // tile 4, 1 and so to entry 4 + 64 = 68. Where objects overlap in a
                            // tile, the one written last stays.
                            if (mapped)
                                made.tileMapObjects[size_t(cx / d + (cy / d) * g.levelTileWidth)] = int16_t(object);
                        }
                    }
                }
                const Shader* ground = loadedResource<Shader>(file->getTileTexture(blockIndex, tx, ty));
                if (!ground || (!ground->BlocksCollision && !ground->BlocksSight)) continue;
                for (int32_t k = 0; k < d; ++k) {
                    for (int32_t l = 0; l < d; ++l) {
                        // The two flags act apart: ground may stop movement and leave the view
                        // open, or the reverse.
                        if (ground->BlocksCollision) block(fx + l, fy + k, false);
                        if (ground->BlocksSight) blockSight(fx + l, fy + k);
                    }
                }
            }
        }
    }
    // Set for a slot without a block too, so that it is not built again on each query.
    made.slotCellsBuilt.set(size_t(slot));
}

// ---------------------------------------------------------------------------
// Slots

void Level::positionToSlot(float x, float y, int32_t& slot, int32_t& column, int32_t& row) const {
    const LevelGeometry& g = geometry();
    // Uses floor, not a bare cast, so that a position just below zero falls outside: -10 with
    // blocks 320 wide gives column -1, where a cast would give 0.
    column = g.blockWidthUnits > 0.0f ? int32_t(std::floor(x / g.blockWidthUnits)) : 0;
    row = g.blockHeightUnits > 0.0f ? int32_t(std::floor(y / g.blockHeightUnits)) : 0;
    slot = column + row * g.blocksPerRow;
}

// A maximum of 0 or less sets no limit, and a fixed area counts as used throughout.
bool Level::isSlotInUsedArea(int32_t column, int32_t row) const {
    if (!layout) return false;
    if (layout->fixedArea) return true;
    if (area && area->maxBlockWidth > 0 && column >= area->maxBlockWidth) return false;
    if (area && area->maxBlockHeight > 0 && row >= area->maxBlockHeight) return false;
    return true;
}

// Also false outside the level or before generation, so false does not prove that the slot holds a
// block.
bool Level::isSlotEmpty(int32_t column, int32_t row) const {
    const LevelGeometry& g = geometry();
    if (!layout || !layout->generated || column < 0 || row < 0 || column >= g.blocksPerRow || row >= g.blocksPerColumn)
        return false;
    return getBlockAt(column + row * g.blocksPerRow) == -1;
}

// With no slotReached data the answer is false, while cellBit lets such slots through.
bool Level::isSlotReached(int32_t column, int32_t row) const {
    const LevelGeometry& g = geometry();
    if (!layout || !layout->generated || column < 0 || row < 0 || column >= g.blocksPerRow || row >= g.blocksPerColumn)
        return false;
    const size_t slot = size_t(column + row * g.blocksPerRow);
    return slot < layout->slotReached.size() && layout->slotReached.test(slot);
}

int32_t Level::rollBlockMonsterCount(int32_t slot, bool forced, float multiplier) const {
    if (!layout || !area) return 0;
    const AreaBlock* block = slotBlock(slot);
    // A forced roll treats the slot as a monster block, whatever its own block says.
    return area->rollMonstersPerBlock(forced || (block && block->monsterBlock), multiplier);
}

int32_t Level::rollBlockChestCount(int32_t slot, float multiplier) const {
    if (!layout || !area) return 0;
    const AreaBlock* block = slotBlock(slot);
    return area->rollChestsPerBlock(block && block->chestBlock, multiplier);
}

// Does not generate the level first, as isShelteredSlot does.
bool Level::isSpecialRoomSlot(int32_t slot) const {
    const AreaBlock* block = slot >= 0 ? slotBlock(slot) : nullptr;
    return block && block->specialRoomBlock;
}

bool Level::isShelteredSlot(int32_t slot) {
    if (needsPreparation()) ensureGenerated();
    const AreaBlock* block = slot >= 0 ? slotBlock(slot) : nullptr;
    return block && block->shelteredBlock;
}

// ---------------------------------------------------------------------------
// Positions

WorldPosition Level::positionAt(float x, float y) const {
    // Normalizing may carry a snapped position over the edge onto another level, so callers that
    // draw positions compare the result's level with index.
    snapToGrid(x, y);
    WorldPosition position;
    position.level = index;
    position.x = x;
    position.y = y;
    position.valid = true;
    position.normalize();
    return position;
}

WorldPosition Level::getRandomOpenPosition() const {
    const LevelGeometry g = layout ? layout->geometry : LevelGeometry::fromGameData();
    // The area's maximum block counts narrow the range: 4 columns of 320 units let x be drawn from
    // 0 to 1280. Where no maximum is set, the whole level is used.
    const float width =
        area && area->maxBlockWidth > 0 ? float(area->maxBlockWidth) * g.blockWidthUnits : g.levelWidthUnits;
    const float height =
        area && area->maxBlockHeight > 0 ? float(area->maxBlockHeight) * g.blockHeightUnits : g.levelHeightUnits;
    const bool generated = layout && layout->generated;
    for (int32_t draw = 0; draw < kMaxPositionDraws; ++draw) {
        // The order of x and y and the number of draws matter: each attempt moves the RandomWorld
        // stream on by two, which changes whatever is drawn from it later.
        const float x = randomScaled(RandomWorld, width);
        const float y = randomScaled(RandomWorld, height);
        WorldPosition position = positionAt(x, y);
        if (position.level != index) continue;
        int32_t slot, column, row;
        positionToSlot(position.x, position.y, slot, column, row);
        // Before generation no slot is known as reached, so the first position on this level is
        // taken.
        if (generated && !isSlotReached(column, row)) continue;
        return position;
    }
    // No draw found open ground: a level without reached slots in its used
    // area would draw for ever.
    for (int32_t row = 0; generated && row < g.blocksPerColumn; ++row)
        for (int32_t column = 0; column < g.blocksPerRow; ++column)
            if (isSlotReached(column, row))
                return positionAt((float(column) + 0.5f) * g.blockWidthUnits, (float(row) + 0.5f) * g.blockHeightUnits);
    printWarning("Level %d has no open ground; its middle stands in for a random position\n", index);
    return positionAt(g.levelWidthUnits * 0.5f, g.levelHeightUnits * 0.5f);
}

WorldPosition Level::getRandomPositionInSlot(int32_t column, int32_t row) const {
    // Draws from RandomGeneral, not from the stream getRandomOpenPosition uses. The result is on
    // this level but may lie on a blocked cell, as nothing here tests for that. If every draw
    // snaps onto another level, the slot's middle is used.
    const LevelGeometry g = layout ? layout->geometry : LevelGeometry::fromGameData();
    for (int32_t draw = 0; draw < kMaxPositionDraws; ++draw) {
        const float x = g.blockWidthUnits * float(column) + randomScaled(RandomGeneral, g.blockWidthUnits);
        const float y = g.blockHeightUnits * float(row) + randomScaled(RandomGeneral, g.blockHeightUnits);
        WorldPosition position = positionAt(x, y);
        if (position.level == index) return position;
    }
    return positionAt((float(column) + 0.5f) * g.blockWidthUnits, (float(row) + 0.5f) * g.blockHeightUnits);
}

WorldPosition Level::getDownPosition() const {
    // Coordinates of 0, 0 mean that the area sets no position, and then each call draws a new
    // random one. A set position is used as it stands, without snapping. getUpPosition follows the
    // same rule.
    if (area && (area->downPosition.x != 0.0f || area->downPosition.y != 0.0f)) {
        WorldPosition position;
        position.level = index;
        position.x = area->downPosition.x;
        position.y = area->downPosition.y;
        position.valid = true;
        return position;
    }
    return getRandomOpenPosition();
}

WorldPosition Level::getUpPosition() const {
    if (area && (area->upPosition.x != 0.0f || area->upPosition.y != 0.0f)) {
        WorldPosition position;
        position.level = index;
        position.x = area->upPosition.x;
        position.y = area->upPosition.y;
        position.valid = true;
        return position;
    }
    return getRandomOpenPosition();
}

void Level::chooseSpawnGatePosition() {
    // Kept twice, because placeLinks moves spawnGatePosition and needs the drawn position as the
    // start of its search.
    spawnGatePosition = spawnGateDrawnPosition = getRandomOpenPosition();
    hasSpawnGate = true;
}

// Nearest by square rings, not by straight distance: the corner 3, 3, at 4.24 cells, is tried
// before the cell 4, 0. If there is no grid or world, or no ring holds an open cell, the given
// position comes back unsnapped.
WorldPosition Level::nearestOpenCell(const WorldPosition& from) {
    const GameData* data = gGameData;
    if (!data || data->gridWidth <= 0.0f || data->gridHeight <= 0.0f || !world) return from;
    WorldPosition centre = from;
    centre.valid = true;
    snapToGrid(centre.x, centre.y);
    const int32_t rings = data->levelGridWidth;
    // Ring by ring outwards, each ring in one fixed order, so that server
    // and client lay the same link on the same cell.
    for (int32_t ring = 0; ring <= rings; ++ring) {
        for (int32_t dy = -ring; dy <= ring; ++dy) {
            for (int32_t dx = -ring; dx <= ring; ++dx) {
                // Skips the inner cells, which earlier rings have tested: ring 1 adds 8 cells and
                // ring 2 adds 16.
                if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
                WorldPosition spot = centre;
                spot.x += float(dx) * data->gridWidth;
                spot.y += float(dy) * data->gridHeight;
                spot.normalize();
                // A step over the edge normalizes onto another level, where this level's links
                // must not go.
                if (spot.level == index && !world->isPositionBlocked(spot)) return spot;
            }
        }
    }
    return from;
}

// Starts from the drawn position each time and not from the last result, so repeated calls do not
// let the links wander.
void Level::placeLinks() {
    if (!layout || !layout->generated || layout->fixedArea) return;
    for (LevelConnection& connection : connections) {
        // A negative level marks a drawn position not yet noted, so the present one is saved
        // before it is overwritten.
        if (connection.drawnPosition.level < 0) connection.drawnPosition = connection.position;
        connection.position = nearestOpenCell(connection.drawnPosition);
    }
    if (!hasSpawnGate) return;
    if (spawnGateDrawnPosition.level < 0) spawnGateDrawnPosition = spawnGatePosition;
    spawnGatePosition = nearestOpenCell(spawnGateDrawnPosition);
}

// ---------------------------------------------------------------------------
// Links and name

int32_t Level::getConnection(int32_t i, WorldPosition& position, int32_t& target, int32_t& targetConnection) const {
    // On a bad index the three outputs keep the caller's values.
    if (i < 0 || i >= int32_t(connections.size())) return -1;
    const LevelConnection& connection = connections[size_t(i)];
    position = connection.position;
    target = connection.targetLevel;
    targetConnection = connection.targetConnection;
    return connection.targetConnection;
}

int32_t Level::getExitLevel() const {
    // The first connection that leads down decides, even if there are more.
    for (const LevelConnection& connection : connections)
        if (connection.leadsDown) return connection.targetLevel;
    return -1;
}

Level* Level::getRootLevel() {
    // A chain of parents never loops in a built world; the bound keeps a
    // broken one from hanging.
    Level* root = this;
    for (int32_t steps = 0; root->parent && steps < 4096; ++steps) root = root->parent;
    return root;
}

int32_t Level::getSideState(int32_t side) const { return side >= 0 && side < 4 ? sideStates[side] : EdgeClosed; }

int32_t Level::getBottleneckPosition(int32_t side) const {
    // The -1 matches no row or column, so it names no gap in a wall.
    return side >= 0 && side < 4 ? bottleneckPositions[side] : -1;
}

// Built from the seed and then cached. An empty name does not count as cached, so the next call
// tries again. A depth of 0 gives the bare name, a greater one adds its number.
std::string Level::getName() {
    if (!cachedName.empty() || !area) return cachedName;
    std::string name = area->makeRandomName(uint32_t(seed));
    if (depth > 0 && !name.empty()) name = makeLocToken("DungeonLevelName", "%s %d", name.c_str(), depth);
    cachedName = name;
    return name;
}
