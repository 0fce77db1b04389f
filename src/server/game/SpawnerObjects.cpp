// The object factory: a world object of each kind the spawn system asks for,
// dispatched on the entry's "ObjectType".
#include <string>

#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/resources/ModelResource.h"
#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/NameTables.h"
#include "server/Actor.h"
#include "server/Announcer.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/GameHelpers.h"
#include "server/Spawner.h"
#include "server/Town.h"
#include "server/objects/Chest.h"
#include "server/objects/Door.h"
#include "server/objects/Gate.h"
#include "server/objects/GroundTrap.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "server/objects/Secret.h"
#include "server/objects/Torch.h"
#include "server/objects/Trigger.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {
// An item object goes into the nearest chest within this distance that
// collects it.
constexpr float kChestCollectSearch = 300.0f;
// The chest flag of the game's entity queries.
constexpr uint32_t kChestQuery = 2048;

// Without a world the level is 1, so chests and traps still get a usable level and a secret door
// is judged as if it stood at level 1.
int32_t monsterLevelAt(const WorldPosition& position) {
    return gWorld ? gWorld->getLevelMonsterLevel(position.level) : 1;
}
}  // namespace

// An entry without an ObjectType is a plain object. Otherwise the index found is accepted only if
// the table's name at that index matches the entry's own, ignoring case. That second look catches
// a lookup that came back with an index for some other name.
int32_t Spawner::objectTypeOf(const DatabaseEntry* entry) {
    const std::string name(entry->getString("ObjectType"));
    if (name.empty()) return ObjectType::Normal;
    const int32_t type = gObjectTypeTable.indexOfSilent(name);
    if (compareNoCase(gObjectTypeTable.nameAt(type), name) == 0) return type;
    // The insert reports true only the first time an entry name goes in, so an entry spawned
    // hundreds of times prints a single warning.
    if (warnedObjectTypes_.insert(entry->name).second)
        printWarning("%s: unknown ObjectType %s; made as a plain object\n", entry->name.c_str(), name.c_str());
    return ObjectType::Normal;
}

// Returns the position untouched when no search is wanted or the level is not loaded, since there
// is then no ground to search. Otherwise the position is first snapped into its area and the
// search may reach as many rings as the level grid is wide.
WorldPosition Spawner::placeObject(Entity* object, const WorldPosition& position, bool search) const {
    if (!search || !gWorld || !gWorld->isLevelLoaded(position.level)) return position;
    return game_.nearestOpenSpot(snappedIntoArea(position), gGameData ? gGameData->levelGridWidth : 0, object, 0);
}

// A negative result from addEntity means the game refused the object. A fresh object is then
// deleted and null returned, so the caller must not keep its own pointer. During a load the
// refused object is handed back alive.
EntityBase* Spawner::addObject(Entity* object, bool loading) {
    if (game_.addEntity(object, 0, true) >= 0 || loading) return object;
    delete object;
    return nullptr;
}

// The common last stretch for kinds that need no special steps. It takes over a newly made object:
// either the object ends up in the game or addObject deals with the refusal.
EntityBase* Spawner::finishObject(Entity* object, const WorldPosition& position, ModelResource* model, int32_t facing,
                                  DatabaseEntry* entry, bool loading, bool search) {
    // Set first: a restored object's hazards never start spreading.
    object->setRestoredFromSave(loading);
    object->setEntry(entry);
    object->setModel(model->name());
    // The spot found here serves as both position and origin, so an object shifted by the search
    // has its home where it really stands and not where it was asked for.
    const WorldPosition place = placeObject(object, position, search);
    object->setPosition(place);
    object->setOrigin(place);
    object->setFacing(facing);
    object->setMovable(false);
    object->setupForLevel(place.level);
    return addObject(object, loading);
}

// Null does not always mean failure. It is also the answer when a secret door is held back or when
// a chest has taken the item, so callers have to accept it as a normal result.
EntityBase* Spawner::createObjectOfType(const WorldPosition& position, ModelResource* model, int32_t facing,
                                        const std::string& entryName, bool loading, bool search) {
    if (!model) return nullptr;
    // An empty entry name falls back on the object type named by the model, which is then looked
    // up as an entry name.
    DatabaseEntry* entry = findEntryOrNull(entryName.empty() ? model->objectType : entryName);
    if (!entry) return nullptr;
    // Gates and items are made without the model passed in; the other kinds receive it. Table
    // types with no case of their own share the default with Normal and become plain entities.
    switch (objectTypeOf(entry)) {
        case ObjectType::Torch:
            return finishObject(new Torch(), position, model, facing, entry, loading, search);
        case ObjectType::Chest:
            return makeChestObject(position, model, facing, entry, loading, search);
        case ObjectType::Item:
            return makeItemObject(position, facing, entry, loading);
        case ObjectType::Monster:
            return makeMonsterObject(position, model, facing, entry, loading);
        case ObjectType::Gate:
            return makeGateObject(position, facing, entry, loading, search);
        case ObjectType::Door:
            // A secret door waits for the levels deep enough for secrets.
            if (entry->getInt("Secret") != 0 && gSpawnSystem && monsterLevelAt(position) < gSpawnSystem->secretMinLevel)
                return nullptr;
            // The test above is strict: with a secretMinLevel of 10, a secret door at monster
            // level 9 is dropped and one at level 10 is made. Without a spawn system no door is
            // held back.
            return finishObject(new Door(), position, model, facing, entry, loading, search);
        case ObjectType::Trap:
            return makeGroundTrapObject(position, model, facing, entry, loading, search);
        case ObjectType::Trigger:
            return finishObject(new Trigger(), position, model, facing, entry, loading, search);
        case ObjectType::Secret:
            return finishObject(new Secret(), position, model, facing, entry, loading, search);
        default:
            return finishObject(new Entity(), position, model, facing, entry, loading, search);
    }
}

// Does not go through finishObject, because a chest needs its loading flag first, a capped level
// before setupForLevel, and its final position before it gathers items.
EntityBase* Spawner::makeChestObject(const WorldPosition& position, ModelResource* model, int32_t facing,
                                     DatabaseEntry* entry, bool loading, bool search) {
    auto* chest = new Chest();
    chest->setLoading(loading);
    chest->setEntry(entry);
    chest->setModel(model->name());
    chest->setLevelCapped(monsterLevelAt(position));
    chest->setupForLevel(position.level);
    const WorldPosition place = placeObject(chest, position, search);
    chest->setPosition(place);
    chest->setOrigin(place);
    // The facing argument counts only for a chest restored from a save; for a new one it is
    // ignored here.
    if (loading) chest->setFacing(facing);
    // A chest gathers the items beside it when its level is made; a saved
    // world already holds what each chest held and what lay beside it.
    if (!loading) chest->collectNearbyItems();
    return addObject(chest, loading);
}

// Makes the item, offers it to a nearby chest, and puts it on the ground if no chest takes it. The
// object returned is the ItemGround that holds the item; groundItemOf gets the item back out.
EntityBase* Spawner::makeItemObject(const WorldPosition& position, int32_t facing, DatabaseEntry* entry, bool loading) {
    // A load skips the chest search, so an item saved on the ground returns to the ground.
    auto* chest =
        loading ? nullptr
                : dynamic_cast<Chest*>(game_.findNearestEntity(nullptr, kChestCollectSearch, kChestQuery, position));
    auto* item = new Item();
    // The order matters: the rarity and item level passed to the modifier pick are read after the
    // entry is set, and the picked modifiers must be on the item before they are applied.
    item->setEntry(entry);
    // A failed modifier pick leaves a plain item; it is made all the same.
    if (gSpawnSystem) gSpawnSystem->assignMagicModifiers(item, item->rarity, item->itemLevel);
    item->applyModifiers();
    item->finishSetup();
    // Null here is a success: the chest has the item now, so nothing is laid on the ground and the
    // quest step below is passed over.
    if (chest && chest->collectItemInRange(item, position)) return nullptr;
    // Only a fresh drop starts the quest; otherwise loading a world with the item on the ground
    // would generate it again.
    if (!loading && item->startQuestOnDrop) {
        if (DatabaseEntry* quest = findEntryOrNull(item->questName)) generateQuest(quest, item->stackCount);
    }
    ItemGround* ground = ItemGround::spawnDropped(position, true, item, false, false, loading);
    // With no ground object to hold it, the item still belongs to this method and has to be freed
    // here.
    if (!ground) {
        delete item;
        return nullptr;
    }
    ground->setFacing(facing);
    return ground;
}

// The entry's name must also be the name of a monster type. The spawn system makes and places the
// monster, so addObject is not used.
EntityBase* Spawner::makeMonsterObject(const WorldPosition& position, ModelResource* model, int32_t facing,
                                       DatabaseEntry* entry, bool loading) {
    MonsterTypeDefinition* type = gGameData ? gGameData->findMonsterType(entry->name) : nullptr;
    if (!type || !gSpawnSystem) return nullptr;
    int32_t level = gSpawnSystem->monsterLevelForType(type, position.level);
    // A restored NPC starts from level 1 whatever the level's depth would give; other restored
    // monsters use the same level rule as new ones.
    if (loading && type->archetype && type->archetype->npc) level = 1;
    EntityBase* monster = gSpawnSystem->createMonster(type, type->rarity, level, false, false, loading);
    if (!monster) return nullptr;
    monster->setModel(model->name());
    if (gSpawnSystem->placeMonster(position, monster, type, loading ? 1 : 0)) {
        monster->setFacing(facing);
        return monster;
    }
    // As in addObject, a load keeps what could not be placed, here without the facing set; a fresh
    // monster is deleted.
    if (loading) return monster;
    delete monster;
    return nullptr;
}

EntityBase* Spawner::makeGateObject(const WorldPosition& position, int32_t facing, DatabaseEntry* entry, bool loading,
                                    bool search) {
    auto* gate = new Gate();
    gate->setRestoredFromSave(loading);
    gate->setEntry(entry);
    const WorldPosition place = placeObject(gate, position, search);
    gate->setPosition(place);
    gate->setOrigin(place);
    gate->setFacing(facing);
    // The kinds a gate object of the data takes, after the game's own ones.
    int32_t kind = 5;
    // The first match wins: an entry with both TeleportStart and TeleportEnd set gets kind 6. A
    // TeleportLevelOffset of 1 or more gives 8, while 0 or a negative offset leaves 5.
    if (entry->getInt("TeleportStart") != 0)
        kind = 6;
    else if (entry->getInt("TeleportEnd") != 0)
        kind = 7;
    else if (entry->getInt("TeleportLevelOffset") >= 1)
        kind = 8;
    gate->setGateKind(kind);
    return addObject(gate, loading);
}

EntityBase* Spawner::makeGroundTrapObject(const WorldPosition& position, ModelResource* model, int32_t facing,
                                          DatabaseEntry* entry, bool loading, bool search) {
    // The cast relies on createGroundTrap returning a TrapGround whenever the entry is not null,
    // which createObjectOfType has checked before coming here.
    auto* trap = static_cast<TrapGround*>(createGroundTrap(entry, monsterLevelAt(position)));
    trap->setRestoredFromSave(loading);
    trap->setModel(model->name());
    const WorldPosition place = placeObject(trap, position, search);
    trap->setPosition(place);
    trap->setOrigin(place);
    trap->setFacing(facing);
    return addObject(trap, loading);
}

// Hands back a trap that has its entry and level but no position, and that is not in the game yet.
// The caller owns it until it is added.
EntityBase* Spawner::createGroundTrap(DatabaseEntry* entry, int32_t trapLevel) {
    if (!entry) return nullptr;
    auto* trap = new TrapGround();
    trap->setEntry(entry);
    trap->setObjectLevel(trapLevel);
    trap->createTrap();
    return trap;
}

// Like createGroundTrap, this leaves placing and adding to the caller. Unlike makeChestObject it
// sets no model and gathers no items.
EntityBase* Spawner::createChest(DatabaseEntry* entry, int32_t chestLevel, int32_t levelIndex) {
    if (!entry) return nullptr;
    auto* chest = new Chest();
    chest->setEntry(entry);
    chest->setLevelCapped(chestLevel);
    chest->setupForLevel(levelIndex);
    return chest;
}

bool Spawner::isGateNear(const WorldPosition& position, float radius) const {
    return game_.town().isGateNear(position, radius);
}

// True means the entity has been deleted and the pointer must not be used again. False means it
// was left alone, either because it can respawn or because it is not an Entity.
bool Spawner::removeIfNotRespawning(EntityBase* entity) {
    auto* object = dynamic_cast<Entity*>(entity);
    if (!object || Entity::canRespawn(object)) return false;
    game_.removeEntity(object);
    delete object;
    return true;
}

void Spawner::markExtraSpawn(EntityBase* entity) {
    if (auto* object = dynamic_cast<Entity*>(entity)) object->setExtraSpawn(true);
}

void Spawner::recordSpecialRoomCell(int32_t level, int32_t cell) {
    if (level < 0) return;
    // The list grows to fit the level: recording level 3 in an empty list makes four sets, the
    // first three empty. Negative levels are dropped before the cast to an unsigned size.
    if (size_t(level) >= specialRoomCells_.size()) specialRoomCells_.resize(size_t(level) + 1);
    specialRoomCells_[size_t(level)].insert(cell);
}

// A level that was never recorded may lie past the end of the list, so the size is checked before
// indexing and the answer is then false.
bool Spawner::isSpecialRoomCell(int32_t level, int32_t cell) const {
    return level >= 0 && size_t(level) < specialRoomCells_.size() && specialRoomCells_[size_t(level)].count(cell) != 0;
}

void Spawner::sendToAllPlayers(const std::string& line) { game_.announcer().sendToAllPlayers(line); }

ItemBase* Spawner::groundItemOf(EntityBase* ground) const {
    auto* held = dynamic_cast<ItemGround*>(ground);
    return held ? held->item() : nullptr;
}

// A door found with a room takes its details from that room's entry; with no room it asks for the
// basic key instead. Objects that are not doors are ignored.
void Spawner::setFoundInfo(EntityBase* object, DatabaseEntry* room) {
    auto* door = dynamic_cast<Door*>(object);
    if (!door) return;
    if (room)
        door->setFoundInfo(room);
    else
        door->requireBasicKey();
}
