// World objects and chests: the spawn system keeps every roll and the order
// of the draws, the server's game makes the objects of each kind.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"
#include "shared/EntityBase.h"
#include "shared/ItemBase.h"
#include "worldgen/Level.h"
#include "worldgen/SpawnHost.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {
// Without a random system every draw is 0, so a test such as draw() < breakChance passes for each
// chance above 0.
float draw() { return gRandomSystem ? gRandomSystem->randomFloat(RandomGeneral) : 0.0f; }

constexpr float kUniqueSoundRange = 150.0f;
const char* const kUniqueSpawnSound = "Sounds/Items/uniqueSpawn.ogg";

// The weapon kinds form one closed range of basicType, so a new kind passes only if its enumerator
// lies between WeaponDagger and WeaponBow.
bool isWeapon(const ItemBase* item) {
    return item->basicType >= ItemRequirement::WeaponDagger && item->basicType <= ItemRequirement::WeaponBow;
}
// Cape is tested by itself, as the range covers only the kinds from ArmorCloth to ArmorPlate.
bool isArmor(const ItemBase* item) {
    return (item->basicType >= ItemRequirement::ArmorCloth && item->basicType <= ItemRequirement::ArmorPlate) ||
           item->basicType == ItemRequirement::Cape;
}
bool isFood(const ItemBase* item) { return item->itemType == ItemType::Food; }

// Stays silent when the game data allows chat messages only. The longer of the two tokens used
// here makes a line of 35 characters, well inside the buffer; snprintf would cut a longer line,
// and its closing quote with it.
void sendBrokenMessage(const char* token) {
    if (!gSpawnHost || (gGameData && gGameData->sendOnlyChatMessages)) return;
    char line[96];
    std::snprintf(line, sizeof line, "msg %d \"%s\" %d", 3, token, 0);
    gSpawnHost->sendToAllPlayers(line);
}
}  // namespace

// ---- Objects ----
EntityBase* SpawnSystem::spawnObject(const std::string& entryName, const WorldPosition& position, bool search) const {
    const DatabaseEntry* entry = findEntryOrNull(entryName);
    if (!entry) return nullptr;
    const std::string modelName(entry->getString("ModelName"));
    // An empty model name stays empty instead of turning into a folder path, because
    // createObject() refuses an object by testing for an empty file name.
    const std::string modelFile = modelName.empty() ? modelName : FileSystem::prependFolder("Models", modelName);
    // One of eight facings, 0 to 7: a draw of 0.5 gives 4, and a draw of 1.0 would give 8, which
    // is cut to 7. The draw comes before the model is known to load, so an object that fails later
    // has still used it up.
    int32_t facing = gRandomSystem ? int32_t(8.0f * gRandomSystem->randomFloat(RandomGeneral)) : 0;
    if (facing > 7) facing = 7;
    return createObject(modelFile, position, facing, entryName, false, search);
}

// The model's handle is held until the host has built the object, and is then released whether or
// not that worked. Callers must expect null: a missing host, resource system, file name or model
// all end that way.
EntityBase* SpawnSystem::createObject(const std::string& modelFile, const WorldPosition& position, int32_t facing,
                                      const std::string& entryName, bool loading, bool search) const {
    if (!gSpawnHost || !gResourceSystem || modelFile.empty()) return nullptr;
    ResourceHandle handle;
    gResourceSystem->request(modelFile, handle);
    if (handle.index < 0) return nullptr;
    // The cast gives null both for a resource that is not present and for one that is no model,
    // and no object is made in either case.
    auto* model = dynamic_cast<ModelResource*>(gResourceSystem->getResourceIfPresent(handle.index));
    EntityBase* made =
        model ? gSpawnHost->createObjectOfType(position, model, facing, entryName, loading, search) : nullptr;
    handle.release();
    return made;
}

EntityBase* SpawnSystem::createObjectAtTile(int32_t level, const std::string& entryName, int32_t x, int32_t y,
                                            ModelResource* model, int32_t facing) const {
    if (!gSpawnHost || !gGameData) return nullptr;
    // Tile coordinates become world coordinates with an offset of gridWidth: with tiles of 64 and
    // a gridWidth of 16, tile 3 lies at 3 x 64 + 16 = 208.
    const WorldPosition position{level, float(x) * gGameData->tileSize + gGameData->gridWidth,
                                 float(y) * gGameData->tileSize + gGameData->gridWidth, true};
    return gSpawnHost->createObjectOfType(position, model, facing, entryName, false, false);
}

// Tries ring 0 first and then each ring up to and including the last, and takes the first open
// spot. If none is open the snapped start comes back, so the result does not prove that the spot
// is free. On a level that is not loaded the position is returned untouched, not even snapped.
WorldPosition SpawnSystem::placeNear(const WorldPosition& position, int32_t rings, EntityBase* entity) const {
    if (!gWorld || !gSpawnHost || !gWorld->isLevelLoaded(position.level)) return position;
    WorldPosition snapped = position;
    snapToGrid(snapped.x, snapped.y);
    snapped.valid = true;
    snapped.normalize();
    WorldPosition found;
    for (int32_t ring = 0; ring <= rings; ++ring)
        if (gSpawnHost->findOpenSpotInRing(snapped, ring, found, entity)) return found;
    return snapped;
}

// ---- Chests ----
EntityBase* SpawnSystem::createChest(int32_t level, DatabaseEntry* entry, int32_t chestLevel) const {
    if (!gSpawnHost) return nullptr;
    // Without an entry of its own the chest takes the level's chest block; a level that has none
    // gets no chest.
    if (!entry) entry = gWorld ? gWorld->getLevelChestBlock(level) : nullptr;
    if (!entry) return nullptr;
    // Level 0 asks for a roll around the level's monster level; any other value is used as it is.
    if (chestLevel == 0) {
        const int32_t base = gWorld ? gWorld->getLevelMonsterLevel(level) : 1;
        chestLevel = rollItemLevel(base, minItemDropLevelSpread, maxItemDropLevelSpread, ItemRarity::Common,
                                   itemDropAboveBaseLevel, maxItemDropLevelAboveBase, false);
    }
    return gSpawnHost->createChest(entry, chestLevel, level);
}

EntityBase* SpawnSystem::spawnLevelChest(const WorldPosition& position) const {
    EntityBase* chest = createChest(position.level, nullptr, 0);
    if (!chest) return nullptr;
    const WorldPosition place = placeNear(position, gGameData ? gGameData->blockGridWidth : 0, chest);
    chest->setPosition(place);
    chest->setOrigin(place);
    // The chest belongs to this function until the host accepts it. A negative result means it was
    // not taken, so it is deleted here; after success it must not be.
    if (gSpawnHost->addEntity(chest, 0) < 0) {
        delete chest;
        return nullptr;
    }
    return chest;
}

// ---- Ground traps ----
EntityBase* SpawnSystem::createLevelTrap(int32_t level, int32_t trapLevel) const {
    const Level* found = gWorld ? gWorld->getLevel(level) : nullptr;
    if (!found || !gSpawnHost) return nullptr;
    DatabaseEntry* entry = found->pickTrapSpawn();
    // A trap without a model is refused before its level is rolled.
    if (!entry || EntryReader(entry).getString("ModelName").empty()) return nullptr;
    const int32_t rolled = rollItemLevel(trapLevel, minItemDropLevelSpread, maxItemDropLevelSpread, ItemRarity::Common,
                                         itemDropAboveBaseLevel, maxItemDropLevelAboveBase, false);
    return gSpawnHost->createGroundTrap(entry, rolled);
}

EntityBase* SpawnSystem::spawnLevelTrapAt(int32_t trapLevel, const WorldPosition& position) const {
    // -1 stands for the monster level of the level the position is on, which is what the cell
    // filling passes.
    if (trapLevel == -1) trapLevel = gWorld ? gWorld->getLevelMonsterLevel(position.level) : 1;
    EntityBase* trap = createLevelTrap(position.level, trapLevel);
    if (!trap) return nullptr;
    const WorldPosition place = placeNear(position, gGameData ? gGameData->blockGridWidth : 0, trap);
    trap->setPosition(place);
    trap->setOrigin(place);
    if (gSpawnHost->addEntity(trap, 0) < 0) {
        delete trap;
        return nullptr;
    }
    return trap;
}

void SpawnSystem::dropChestItems(EntityBase* chest, const ChestLoot& loot, float moneyBonus, float itemsPercent,
                                 float magicPercent, float breakChance) const {
    if (!chest) return;
    // A chest marked to hold no loot when trapped keeps its trap but gets an item chance of 0.
    const float chance = loot.noLootIfTrap && loot.hasTrap ? 0.0f : loot.itemChance;
    int32_t low = loot.minItems, high = loot.maxItems;
    if (breakChance > 0.0f && draw() < breakChance) {
        // Once the break draw has hit, a chance of 1 or more loses the whole content, and the
        // return also skips the guaranteed drop below.
        if (breakChance >= 1.0f) {
            sendBrokenMessage("$$AllItemsInChestBroken$$");
            return;
        }
        sendBrokenMessage("$$ItemInChestBroken$$");
        // One broken item moves both bounds down, so a chest of 2 to 4 items drops 1 to 3.
        --low;
        --high;
    }
    const float magic = float(loot.increasedMagicChance) + magicPercent;
    const WorldPosition at = chest->position();
    std::vector<EntityBase*> dropped;
    dropItems(chance, low, high, loot.level, moneyBonus, itemsPercent, magic, 1.0f, at, nullptr, chest, dropped);
    // 0 means no guarantee. Otherwise one dropped item of at least this rarity is enough; drops
    // for which the host reports no item are passed over.
    const int32_t wanted = loot.atLeastOneOrAboveRarity;
    if (wanted == 0 || !gSpawnHost) return;
    for (EntityBase* ground : dropped) {
        const ItemBase* item = gSpawnHost->groundItemOf(ground);
        if (item && item->rarity >= wanted) return;
    }
    // Creating an item can fail, so it is tried a limited number of times and ends with the first
    // success.
    for (int32_t attempt = 0; attempt < kGuaranteedDropAttempts; ++attempt)
        if (createDropItem(wanted, loot.level, at, nullptr, moneyBonus, magic, chest)) return;
}

// Rolls whole random items and throws away those the filter refuses, so a rare kind may use up all
// attempts and give null. Each refused item is deleted before the next roll.
EntityBase* SpawnSystem::dropRestrictedItem(int32_t level, float magicPercent, const WorldPosition& position,
                                            bool (*keep)(const ItemBase*)) const {
    for (int32_t attempt = 0; attempt < kRestrictedDropAttempts; ++attempt) {
        ItemBase* item =
            createRandomItem(-1, level, false, 0.0f, magicPercent, -1, -1.0f, -1, nullptr, ItemRarity::Normal);
        if (!item) continue;
        if (!keep(item)) {
            delete item;
            continue;
        }
        EntityBase* ground = gSpawnHost ? gSpawnHost->spawnDropped(position, true, item, false, true, false) : nullptr;
        // A failed placement ends the search instead of rolling again, and the item, which nobody
        // took, is deleted.
        if (!ground) {
            delete item;
            return nullptr;
        }
        if (item->isSpecialRarity()) gSpawnHost->playSoundAt(ground, kUniqueSpawnSound, kUniqueSoundRange);
        return ground;
    }
    return nullptr;
}

EntityBase* SpawnSystem::dropWeaponItem(int32_t level, float magicPercent, const WorldPosition& position) const {
    return dropRestrictedItem(level, magicPercent, position, isWeapon);
}

EntityBase* SpawnSystem::dropArmorItem(int32_t level, float magicPercent, const WorldPosition& position) const {
    return dropRestrictedItem(level, magicPercent, position, isArmor);
}

// Food passes a magic bonus of 0, unlike weapons and armor, which hand on the caller's.
EntityBase* SpawnSystem::dropFoodItem(int32_t level, const WorldPosition& position) const {
    return dropRestrictedItem(level, 0.0f, position, isFood);
}
