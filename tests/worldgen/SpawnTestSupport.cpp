/*
 * Answers the spawn system's host calls with small in-memory objects and records them for the
 * tests. Items and monsters start as raw pointers in the caller's hands; spawnDropped and
 * addEntity move them into the host's lists, unless the table is full, when the caller keeps them.
 * Calls that change a monster write to its SpawnTestMonster fields after an unchecked cast, so
 * they need a monster from createMonster. The two setup functions at the end choose the data and
 * the systems to start, either the small fixture or the sample content.
 */
#include "worldgen/SpawnTestSupport.h"

#include <cmath>

#include "engine/core/MathUtils.h"
#include "engine/core/Vector.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/ShaderSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "worldgen/World.h"
#include "worldgen/WorldgenTestSupport.h"

namespace {
// Points at the living host's game without owning it. Items have no link to the host, so getGame
// reads it from here and returns null when no host lives.
SpawnTestGame* gTestGame = nullptr;
}

GameBase* SpawnTestItem::getGame() const { return gTestGame; }

int32_t SpawnTestMonster::getStat(int32_t stat) const { return stat == CharacterStat::Level ? level : 0; }

// The globals are overwritten without keeping the old values, and the destructor sets both to
// null, so hosts mustn't overlap: when an inner one ends, the outer is no longer installed.
RecordingSpawnHost::RecordingSpawnHost() {
    gTestGame = &game;
    gSpawnHost = this;
}

RecordingSpawnHost::~RecordingSpawnHost() {
    gSpawnHost = nullptr;
    gTestGame = nullptr;
}

ItemBase* RecordingSpawnHost::createItem() { return new SpawnTestItem(); }

EntityBase* RecordingSpawnHost::spawnDropped(const WorldPosition& position, bool, ItemBase* item, bool, bool, bool) {
    // Checked before anything is stored: on null the item still belongs to the caller and no list
    // has changed.
    if (!item || entities.size() >= tableSize) return nullptr;
    auto ground = std::make_unique<EntityBase>();
    ground->setPosition(position);
    droppedRarities.push_back(item->rarity);
    groundItems.emplace_back(item);
    entities.push_back(std::move(ground));
    // Growing the table moves the unique_ptrs, not the entities, so this pointer stays valid.
    return entities.back().get();
}

void RecordingSpawnHost::playSoundAt(EntityBase*, const std::string& soundFile, float) { sounds.push_back(soundFile); }

void RecordingSpawnHost::spawnEffectEntityAt(EntityBase* entity, const std::string& effectName, const std::string&) {
    static_cast<SpawnTestMonster*>(entity)->attached.push_back(effectName);
}

void RecordingSpawnHost::removeEffectAt(EntityBase* entity, const std::string& effectName, const std::string&) {
    auto& list = static_cast<SpawnTestMonster*>(entity)->attached;
    std::erase(list, effectName);
}

void RecordingSpawnHost::addStatusEffect(EntityBase* entity, DatabaseEntry* effect, EntityBase*, float) {
    static_cast<SpawnTestMonster*>(entity)->enhancements.push_back(effect->name);
}

EntityBase* RecordingSpawnHost::createMonster(bool vendor) {
    auto* monster = new SpawnTestMonster();
    monster->vendor = vendor;
    return monster;
}

void RecordingSpawnHost::setupFromMonsterEntry(MonsterTypeDefinition* type, EntityBase* monster, int32_t level, bool) {
    auto* m = static_cast<SpawnTestMonster*>(monster);
    m->type = type;
    m->level = level;
    // A missing type or archetype counts as not an NPC.
    m->npc = type && type->archetype && type->archetype->npc;
}

void RecordingSpawnHost::setMonsterMark(EntityBase* monster) { static_cast<SpawnTestMonster*>(monster)->marked = true; }

int32_t RecordingSpawnHost::getMonsterRarity(const EntityBase* monster) const {
    return static_cast<const SpawnTestMonster*>(monster)->rarity;
}

void RecordingSpawnHost::setMonsterRarity(EntityBase* monster, int32_t rarity) {
    static_cast<SpawnTestMonster*>(monster)->rarity = rarity;
}

MonsterTypeDefinition* RecordingSpawnHost::getMonsterType(const EntityBase* entity) const {
    // Ground items are plain EntityBase objects in the same table, so this cast is checked and
    // gives null for them.
    const auto* m = dynamic_cast<const SpawnTestMonster*>(entity);
    return m ? m->type : nullptr;
}

bool RecordingSpawnHost::isNpc(const EntityBase* monster) const {
    return static_cast<const SpawnTestMonster*>(monster)->npc;
}

bool RecordingSpawnHost::isCreature(const EntityBase* entity) const {
    return dynamic_cast<const SpawnTestMonster*>(entity) != nullptr;
}

bool RecordingSpawnHost::isGargoyleStatue(const EntityBase* monster) const {
    return static_cast<const SpawnTestMonster*>(monster)->gargoyle;
}

void RecordingSpawnHost::recalculateStats(EntityBase* monster, int32_t pass) {
    static_cast<SpawnTestMonster*>(monster)->recalculations.push_back(pass);
}

void RecordingSpawnHost::addOwnStatusEffect(EntityBase* monster, DatabaseEntry* effect) {
    static_cast<SpawnTestMonster*>(monster)->ownEffects.push_back(effect->name);
}

void RecordingSpawnHost::removeStatusEffectsByDefinition(EntityBase* monster, DatabaseEntry* effect) {
    auto* m = static_cast<SpawnTestMonster*>(monster);
    std::erase(m->ownEffects, effect->name);
    std::erase(m->enhancements, effect->name);
}

int32_t RecordingSpawnHost::addEntity(EntityBase* entity, int32_t) {
    if (entities.size() >= tableSize) return -1;
    entities.emplace_back(entity);
    return int32_t(entities.size() - 1);
}

bool RecordingSpawnHost::occupied(const WorldPosition& position) const {
    const float cell = gGameData ? gGameData->gridWidth : 1.0f;
    // A position is taken when an entity is less than half a cell away on both axes: with cells 10
    // wide, one 4 away takes it, one 5 away doesn't.
    for (const auto& e : entities)
        if (e->position().level == position.level && std::fabs(e->position().x - position.x) < cell * 0.5f &&
            std::fabs(e->position().y - position.y) < cell * 0.5f)
            return true;
    return false;
}

bool RecordingSpawnHost::findOpenSpotInRing(const WorldPosition& position, int32_t ring, WorldPosition& out,
                                            EntityBase*) {
    const float step = gGameData ? gGameData->gridWidth : 1.0f;
    for (int32_t dy = -ring; dy <= ring; ++dy)
        for (int32_t dx = -ring; dx <= ring; ++dx) {
            // Keeps just the border of the square: ring 0 is the cell itself, ring 1 its 8
            // neighbours, ring 2 the 16 around those. The scan goes by rising y, then x, so the
            // same layout gives the same spot each time.
            if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
            WorldPosition p{position.level, position.x + float(dx) * step, position.y + float(dy) * step, true};
            if (p.x < 0.0f || p.y < 0.0f || p.x >= gLevelWidthUnits || p.y >= gLevelHeightUnits) continue;
            // Without a world no cell counts as open, and out stays unchanged when the ring has
            // none.
            if (!gWorld || gWorld->isPositionBlocked(p) || occupied(p)) continue;
            out = p;
            return true;
        }
    return false;
}

void RecordingSpawnHost::findEntitiesInRadius(EntityBase*, float radius, uint32_t, const WorldPosition& position,
                                              std::vector<EntityBase*>& out) {
    // Ground items are found as well as monsters, since the flag mask is ignored. Matches are
    // appended to out without clearing it.
    for (const auto& e : entities)
        if (e->position().level == position.level && position.withinDistance(e->position(), radius))
            out.push_back(e.get());
}

float RecordingSpawnHost::applyWorldModifiers(float value, int32_t kind) {
    // 0 is a real override, which lets a test rule money out; a negative value, the default,
    // passes the value through.
    if (kind == ModifiedChanceType::Money && moneyChanceOverride >= 0.0f) return moneyChanceOverride;
    return value;
}

void RecordingSpawnHost::generateQuest(DatabaseEntry* definition, int32_t level) {
    quests.push_back(definition->name + " " + std::to_string(level));
}

SystemsSetup spawnFixtureSetup(uint32_t seed) {
    return SystemsSetup{.base = fixturePath("worldgen/spawn"),
                        .prefix = "thornvale-spawn-",
                        .console = true,
                        .colors = true,
                        .random = true,
                        .seed = seed,
                        .database = true,
                        .loadDatabase = true,
                        .rows = {"fieldRecords", "sharedModels", "gameData", "world", "spawnSystem"}};
}

SystemsSetup spawnContentSetup(uint32_t seed) {
    SystemsSetup setup;
    setup.base = contentBase();
    setup.prefix = "thornvale-spawn-";
    setup.console = true;
    setup.readConfigFiles = true;
    setup.registerCommands = true;
    setup.registerConsoleCommands = true;
    setup.colors = true;
    setup.random = true;
    setup.seed = seed;
    setup.database = true;
    setup.loadDatabase = true;
    // Adds names, resources and shaders ahead of the rows both setups share.
    setup.rows = {"names", "resources", "shaders", "fieldRecords", "sharedModels", "gameData", "world", "spawnSystem"};
    setup.steps = {"resources", "shaders", "world"};
    return setup;
}
