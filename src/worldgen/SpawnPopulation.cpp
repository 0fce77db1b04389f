// Level population: a dungeon level's block cells are filled one by one as
// the players come near. Every draw comes from random stream 0, in a fixed
// order: tile objects, then a special room or the random monsters, chests,
// traps and objects. A level built before a hero came has its cells' tile
// objects (and its special rooms drawn) already; their filling skips them.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/RuleFormulas.h"
#include "shared/EntityBase.h"
#include "shared/ItemBase.h"
#include "worldgen/Level.h"
#include "worldgen/SpawnHost.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {
// Without a random system each draw is 0, so a count falls to its low bound and a position to the
// start of its cell's range.
float draw() { return gRandomSystem ? gRandomSystem->randomFloat(RandomGeneral) : 0.0f; }

// 0 means that the layout sizes are unknown. Callers divide by this result and must refuse
// anything below 1 first. With 120 tiles across and blocks of 12 it is 10.
int32_t blocksPerRow() {
    if (!gGameData || gGameData->blockTileWidth < 1) return 0;
    return gGameData->levelTileWidth / gGameData->blockTileWidth;
}

// min + k with k = draw x (max - min + 1) truncated, the draw's top value
// max - min + 1 read as max - min.
int32_t countBetween(int32_t low, int32_t high) {
    // The span is taken in 64 bits, since high - low + 1 can overflow 32. For 2 to 5 the span is
    // 4: a draw of 0.6 gives k = 2 and a count of 4, a draw of 1.0 gives k = 4, cut to 3, and a
    // count of 5. One draw is spent even when both bounds are equal.
    const int64_t span = int64_t(high) - int64_t(low) + 1;
    int64_t k = int64_t(draw() * float(span));
    if (span > 0 && k >= span) k = span - 1;
    return saturateToInt32(double(low) + double(k));
}

// A special room's count, cut to what the entity table could ever hold.
int32_t roomCount(const DatabaseEntry& entry, const char* what, int32_t low, int32_t high) {
    if (high > SpawnSystem::kMaxRoomSpawns || low > SpawnSystem::kMaxRoomSpawns) {
        printWarning("%s: %s above %d cut to %d\n", entry.name.c_str(), what, SpawnSystem::kMaxRoomSpawns,
                     SpawnSystem::kMaxRoomSpawns);
        // Both bounds are cut, not just the upper one, so that a low bound above the cap does not
        // end up higher than the high one.
        high = std::min(high, SpawnSystem::kMaxRoomSpawns);
        low = std::min(low, SpawnSystem::kMaxRoomSpawns);
    }
    return countBetween(low, high);
}

// Keeps one number for each text, so that indexes still match the list of names beside it. A text
// that is not a number reads as 0 instead of being left out.
std::vector<int32_t> intList(const DatabaseEntry& entry, const char* key) {
    std::vector<std::string> texts;
    entry.getStringList(key, texts);
    std::vector<int32_t> values;
    values.reserve(texts.size());
    for (const std::string& text : texts) values.push_back(saturateToInt32(std::strtod(text.c_str(), nullptr)));
    return values;
}
}  // namespace

// Cells are numbered row by row. With 10 blocks across, cell 23 is column 3, row 2; with blocks of
// 12 by 12 tiles of 16 its corner is (576, 384). Input out of range gives level -1, while the
// valid flag is still set, so callers have to look at the level.
WorldPosition SpawnSystem::cellCorner(int32_t level, int32_t cell) const {
    const int32_t across = blocksPerRow();
    if (!gGameData || across < 1 || level < 0 || cell < 0) return WorldPosition{-1, 0.0f, 0.0f, true};
    const float tile = gGameData->tileSize;
    return WorldPosition{level, float(cell % across) * float(gGameData->blockTileWidth) * tile,
                         float(cell / across) * float(gGameData->blockTileHeight) * tile, true};
}

// With inset the position keeps one tile away from each edge: for tiles of 16 and a block 12 wide,
// x is the corner plus 16 plus a draw times 160 instead of a draw times 192. Snapping to the grid
// comes after the draws.
WorldPosition SpawnSystem::randomPositionInCell(const WorldPosition& corner, bool inset) const {
    const float tile = gGameData ? gGameData->tileSize : 0.0f;
    const float edge = inset ? tile : 0.0f;
    const float width = tile * float(gGameData ? gGameData->blockTileWidth : 0);
    const float height = tile * float(gGameData ? gGameData->blockTileHeight : 0);
    WorldPosition position = corner;
    // x and y are drawn in separate statements, which fixes their order; in one expression the
    // compiler could be free to swap the two draws.
    position.x = corner.x + edge + draw() * (width - 2.0f * edge);
    position.y = corner.y + edge + draw() * (height - 2.0f * edge);
    snapToGrid(position.x, position.y);
    position.valid = true;
    position.normalize();
    return position;
}

// A distance of 0 or less switches the rule off, and without a host there is nothing to ask, so
// both count as far enough.
bool SpawnSystem::isFarFromGates(const WorldPosition& position) const {
    if (minSpawnDistFromGates <= 0.0f || !gSpawnHost) return true;
    return !gSpawnHost->isGateNear(position, minSpawnDistFromGates);
}

// Only the centre is measured and it decides for the whole cell; the positions drawn later inside
// the cell are not tested against the gates again.
bool SpawnSystem::canSpawnInCell(int32_t cell, int32_t level) const {
    if (!gGameData) return true;
    WorldPosition centre = cellCorner(level, cell);
    centre.x += 0.5f * float(gGameData->blockTileWidth) * gGameData->tileSize;
    centre.y += 0.5f * float(gGameData->blockTileHeight) * gGameData->tileSize;
    centre.normalize();
    return isFarFromGates(centre);
}

// Makes up to ten tries for a position away from the gates and then returns the last one, even if
// it is too near. An unknown level leaves the position at level -1.
WorldPosition SpawnSystem::findSpawnPosition(int32_t level) const {
    const Level* found = gWorld ? gWorld->getLevel(level) : nullptr;
    WorldPosition position{-1, 0.0f, 0.0f, true};
    for (int32_t attempt = 0; attempt < 10; ++attempt) {
        if (found) position = found->getRandomOpenPosition();
        if (minSpawnDistFromGates <= 0.0f || isFarFromGates(position)) break;
    }
    return position;
}

// On a respawn the host may remove the object, so after false the caller must not touch the
// pointer. A null object also gives false, which lets the callers pass on a failed spawn without a
// test of their own.
bool SpawnSystem::keepsOnRespawn(EntityBase* object, bool respawn) const {
    if (!object || !respawn || !gSpawnHost) return object != nullptr;
    return !gSpawnHost->removeIfNotRespawning(object);
}

namespace {
// What a cell's first tests leave of it: try again later, nothing to place,
// or a reached cell of a loaded layout.
enum class CellCheck { Later, Nothing, Open };

// Needs gWorld, which both callers test first. The order matters: cells that can never hold
// anything are settled before the level has to be loaded where that is possible, and the reached
// test is left until the layout is there.
CellCheck checkCell(int32_t level, int32_t column, int32_t row) {
    // A cell outside the used area never fills: once the layout is there it
    // counts as done, so that it is not asked again on every tick.
    if (!gWorld->isSlotInUsedArea(level, column, row))
        return gWorld->isLevelLoaded(level) ? CellCheck::Nothing : CellCheck::Later;
    if (gWorld->isSlotEmpty(level, column, row)) return CellCheck::Nothing;
    if (!gWorld->isLevelLoaded(level)) return CellCheck::Later;
    if (!gWorld->isSlotReached(level, column, row)) return CellCheck::Nothing;
    return CellCheck::Open;
}
}  // namespace

// Spends one draw even when no room fits the level and the result is null. An unknown level is
// treated as monster level 1.
DatabaseEntry* SpawnSystem::drawSpecialRoom(int32_t level) const {
    const Level* found = gWorld ? gWorld->getLevel(level) : nullptr;
    const SpawnEntry* room = specialRooms.pickForLevel(found ? found->monsterLevel : 1);
    return room ? room->entry : nullptr;
}

// The callers must have checked the world, the host, the game data and a row width of at least 1,
// as nothing is tested again here. The room argument goes both ways: a room drawn earlier is used,
// and one drawn here is handed back.
void SpawnSystem::placeTileObjects(int32_t level, int32_t cell, bool respawn, bool specialRoom,
                                   PlacedTiles& room) const {
    const int32_t across = blocksPerRow();
    const int32_t column = cell % across, row = cell / across;
    // x outer and y inner. In a special room every door made here asks for
    // a key and tells of the room when it is opened.
    const int32_t x0 = column * gGameData->blockTileWidth, y0 = row * gGameData->blockTileHeight;
    for (int32_t x = x0; x < x0 + gGameData->blockTileWidth; ++x) {
        for (int32_t y = y0; y < y0 + gGameData->blockTileHeight; ++y) {
            ResourceHandle model;
            TileObjectInstance* instance = nullptr;
            gWorld->getTileObjectInstance(level, x, y, model, instance);
            auto* resource = model.index >= 0 && gResourceSystem
                                 ? dynamic_cast<ModelResource*>(gResourceSystem->getResource(model))
                                 : nullptr;
            // Only a model that names an object type becomes an entity; other tiles are passed
            // over.
            if (resource && !resource->objectType.empty()) {
                EntityBase* made =
                    createObjectAtTile(level, std::string(), x, y, resource, instance ? instance->direction : 0);
                // Undrawn yet, the room is drawn for the first object that
                // is told of it; a cell without one draws when it fills.
                if (made && specialRoom && !room.roomDrawn) {
                    // The flag is kept apart from the room because a draw may find none: null with
                    // the flag set means drawn without result and must not be drawn again.
                    room.roomDrawn = true;
                    room.room = drawSpecialRoom(level);
                }
                // keepsOnRespawn() has to stand first, since it also removes objects on a respawn.
                // Behind specialRoom it would be skipped in ordinary cells, and their objects
                // would stay.
                if (keepsOnRespawn(made, respawn) && specialRoom) gSpawnHost->setFoundInfo(made, room.room);
            }
            // Released once per tile, whether or not an object was made from the model.
            model.release();
        }
    }
}

// Makes only the tile objects and, unlike the full filling, does not wait for a player. False
// means ask again later. True with placed set means the tiles are settled, also for a cell that
// holds nothing; the result is then passed to populateLevelBlock() so that they are not made
// twice.
bool SpawnSystem::placeLevelBlockTiles(int32_t level, int32_t cell, bool respawn, PlacedTiles& out) const {
    out = PlacedTiles{};
    if (!gSpawnHost || !gWorld || !gGameData) return false;
    const int32_t across = blocksPerRow();
    if (across < 1 || cell < 0) return false;
    const CellCheck check = checkCell(level, cell % across, cell / across);
    if (check == CellCheck::Later) return false;
    out.placed = true;
    if (check == CellCheck::Nothing) return true;
    // A room drawn now, as its doors are made, is the one whose contents
    // the cell's filling brings later.
    placeTileObjects(level, cell, respawn, gWorld->isSpecialRoomSlot(level, cell), out);
    return true;
}

// False tells the caller to ask again later, true that the cell is finished, even if nothing was
// put into it. The tiles argument may be null, and the tile objects are then made here.
bool SpawnSystem::populateLevelBlock(int32_t level, int32_t cell, int32_t forceMonsters, bool respawn,
                                     const PlacedTiles* tiles) const {
    // Without a player the cell is left before the first draw, so waiting does not move the random
    // stream.
    if (!gSpawnHost || gSpawnHost->countPlayers() < 1 || !gWorld || !gGameData) return false;
    const int32_t across = blocksPerRow();
    if (across < 1 || cell < 0) return false;
    const CellCheck check = checkCell(level, cell % across, cell / across);
    if (check != CellCheck::Open) return check == CellCheck::Nothing;

    // All four counts are rolled before it is known whether they are used. A special room ignores
    // them, but rolling them only for ordinary cells would shift the draws that follow.
    const int32_t monsters = gWorld->rollBlockMonsterCount(
        level, cell, forceMonsters != 0, gSpawnHost->applyWorldModifiers(1.0f, ModifiedChanceType::Monsters));
    const int32_t chests =
        gWorld->rollBlockChestCount(level, cell, gSpawnHost->applyWorldModifiers(1.0f, ModifiedChanceType::Chests));
    const int32_t traps =
        gWorld->rollLevelTrapsPerBlock(level, gSpawnHost->applyWorldModifiers(1.0f, ModifiedChanceType::GroundTraps));
    const int32_t objects =
        gWorld->rollLevelObjectsPerBlock(level, gSpawnHost->applyWorldModifiers(1.0f, ModifiedChanceType::Objects));

    // Tiles placed when the level was built came with the room drawn then.
    const bool placed = tiles && tiles->placed;
    const bool specialRoom = gWorld->isSpecialRoomSlot(level, cell);
    PlacedTiles drawn;
    if (placed && tiles->roomDrawn) drawn = *tiles;
    // Reached when the tiles are still to be placed, or when they were placed without any object
    // that needed the room. Drawing it before the call below means placeTileObjects() finds the
    // flag set and does not draw a second room.
    if (specialRoom && !drawn.roomDrawn) {
        drawn.roomDrawn = true;
        drawn.room = drawSpecialRoom(level);
    }
    if (!placed) placeTileObjects(level, cell, respawn, specialRoom, drawn);
    DatabaseEntry* const room = drawn.room;

    const WorldPosition corner = cellCorner(level, cell);
    // A special room takes the place of the random content and is not held back by nearby gates.
    // It is recorded even if no room entry was found, in which case no contents are made.
    if (specialRoom) {
        spawnLevelContents(room, corner, gWorld->getLevelMonsterLevel(level));
        gSpawnHost->recordSpecialRoomCell(level, cell);
        return true;
    }
    // A cell too near a gate counts as finished, so it keeps its tile objects and is not filled
    // later.
    if (!canSpawnInCell(cell, level)) return true;

    for (int32_t i = 0; i < monsters; ++i) {
        EntityBase* monster =
            spawnLevelMonsterAt(MonsterRarity::Boss, MonsterRarity::Normal, randomPositionInCell(corner, false));
        if (keepsOnRespawn(monster, respawn)) spawnAdditionalObjects(monster);
    }
    for (int32_t i = 0; i < chests; ++i) {
        EntityBase* chest = spawnLevelChest(randomPositionInCell(corner, false));
        if (keepsOnRespawn(chest, respawn)) spawnAdditionalObjects(chest);
    }
    for (int32_t i = 0; i < traps; ++i) {
        EntityBase* trap = spawnLevelTrapAt(-1, randomPositionInCell(corner, false));
        if (keepsOnRespawn(trap, respawn)) spawnAdditionalObjects(trap);
    }
    for (int32_t i = 0; i < objects; ++i) {
        // The position is drawn before the object is picked, so it is spent even on a level that
        // offers no object.
        const WorldPosition position = randomPositionInCell(corner, false);
        const Level* found = gWorld->getLevel(position.level);
        const DatabaseEntry* pick = found ? found->pickObjectSpawn() : nullptr;
        EntityBase* object = pick ? spawnObject(pick->name, position, true) : nullptr;
        if (keepsOnRespawn(object, respawn)) spawnAdditionalObjects(object);
    }
    return true;
}

// Brings objects, money, monsters and quests in that order, each group with its own counts.
// Changing the order changes what a given random stream produces.
void SpawnSystem::spawnLevelContents(const DatabaseEntry* entry, const WorldPosition& corner, int32_t level) const {
    if (!entry || !gSpawnHost) return;

    std::vector<std::string> types;
    entry->getStringList("SpawnType", types);
    const std::vector<int32_t> lows = intList(*entry, "SpawnMinCount"), highs = intList(*entry, "SpawnMaxCount");
    // The three lists belong together by index. If their lengths differ the whole group is left
    // out, and no count is drawn for it.
    if (lows.size() == types.size() && highs.size() == types.size()) {
        for (size_t j = 0; j < types.size(); ++j) {
            const int32_t n = roomCount(*entry, "SpawnMaxCount", lows[j], highs[j]);
            for (int32_t k = 0; k < n; ++k) spawnObject(types[j], randomPositionInCell(corner, true), true);
        }
    }

    const int32_t moneyDrops =
        roomCount(*entry, "MoneyDropsMax", entry->getInt("MoneyDropsMin"), entry->getInt("MoneyDropsMax"));
    const float extra = float(entry->getInt("MoneyDropsExtra"));
    for (int32_t k = 0; k < moneyDrops; ++k) {
        ItemBase* money = createMoneyItem(level, extra);
        // Drawn even if no money was made, so that a failure does not move the draws after it.
        const WorldPosition position = randomPositionInCell(corner, true);
        // Money the host does not take still belongs to this function and is deleted.
        if (money && !gSpawnHost->spawnDropped(position, true, money, false, false, false)) delete money;
    }

    const int32_t monsters =
        roomCount(*entry, "MonstersMax", entry->getInt("MonstersMin"), entry->getInt("MonstersMax"));
    if (monsters >= 1) {
        const std::string rarityName(entry->getString("MonstersRarity"));
        const int32_t startRarity = rarityName.empty() ? MonsterRarity::Normal : monsterRarityFromName(rarityName);
        MonsterTypeDefinition* type = nullptr;
        // One type is picked for the whole group, so a room's monsters are all of one kind. The
        // level set here replaces the caller's and also reaches the quests further down.
        if (Level* found = gWorld ? gWorld->getLevel(corner.level) : nullptr) {
            level = found->monsterLevel;
            type = found->pickMonsterType();
        }
        for (int32_t k = 0; k < monsters; ++k) {
            const WorldPosition position = randomPositionInCell(corner, true);
            // The position above is already drawn at this point, so a missing type costs the same
            // position draws as a present one.
            if (!type) continue;
            const int32_t monsterLevel = monsterLevelForType(type, corner.level);
            // A type with a rarity of its own keeps it; only a type with 0 is rolled, starting at
            // the room's rarity.
            const int32_t rarity = type->rarity != 0
                                       ? type->rarity
                                       : rollMonsterRarity(type, corner.level, startRarity, MonsterRarity::Boss);
            EntityBase* monster = createMonster(type, rarity, monsterLevel, false, false, false);
            // A monster that finds no place was never handed over and is deleted here.
            if (monster && !placeMonster(position, monster, type, 0)) delete monster;
        }
    }

    std::vector<std::string> quests;
    entry->getStringList("QuestType", quests);
    const std::vector<int32_t> questLows = intList(*entry, "QuestMinCount");
    const std::vector<int32_t> questHighs = intList(*entry, "QuestMaxCount");
    if (questLows.size() == quests.size() && questHighs.size() == quests.size()) {
        for (size_t j = 0; j < quests.size(); ++j) {
            const int32_t n = roomCount(*entry, "QuestMaxCount", questLows[j], questHighs[j]);
            // The count is drawn before the lookup, so an unknown quest name still uses its draw
            // but makes nothing.
            DatabaseEntry* definition = gDatabase ? gDatabase->findEntry(quests[j]) : nullptr;
            // The quests place their givers in the cell once they make
            // quests; until then none is made and no position is drawn.
            for (int32_t k = 0; definition && k < n; ++k) gSpawnHost->generateQuest(definition, level);
        }
    }
}

void SpawnSystem::spawnAdditionalObjects(EntityBase* object) const {
    const DatabaseEntry* entry = object ? object->getEntry() : nullptr;
    if (!entry || !gSpawnHost) return;
    const float chance = entry->getFloat("AddAdditionalChance");
    // Only chances strictly between 0 and 1 count. A chance of 1 would pass almost every draw and
    // run on to the cap, so it is refused, and so is a value that is not a number.
    if (!(chance > 0.0f && chance < 1.0f)) return;
    std::string name(entry->getString("AddAdditionalObject"));
    // Without a name the object multiplies itself: the extras are made from its own entry.
    if (name.empty()) name = entry->name;
    // One distance is drawn for all extras and only the direction changes, so they lie on a circle
    // around the first object, not around each other.
    const float distance = randomFloatRange(RandomGeneral, entry->getFloat("AddAdditionalMinDistance"),
                                            entry->getFloat("AddAdditionalMaxDistance"));
    const WorldPosition from = object->position();
    // Each extra needs another hit: with a chance of 0.5 the first comes in half of the cases and
    // the second in a quarter. The cap is tested first, so no draw is spent once it is reached.
    for (int32_t made = 0; made < kMaxAdditionalObjects && chance > draw(); ++made) {
        float dx = 0.0f, dy = 0.0f;
        randomDirection2(dx, dy);
        WorldPosition position = from;
        position.x += dx * distance;
        position.y += dy * distance;
        position.normalize();
        EntityBase* extra = spawnObject(name, position, true);
        // A chain ends at the first object that cannot be made.
        if (!extra) return;
        gSpawnHost->markExtraSpawn(extra);
    }
}
