// Monster spawning: rarities, creation with rarity effects and enhancements,
// placement in the world, summons and the level's own monsters.
#include <algorithm>

#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterQueries.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "shared/EntityBase.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/SpawnHost.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {
// With no random system the result is 0, which makes trySpawnLevelMonster give up whenever its
// chance is positive.
float draw() { return gRandomSystem ? gRandomSystem->randomFloat(RandomGeneral) : 0.0f; }

const char* const kEffectPoint = "origin";
// Monsters, NPCs and players: who counts for the distance between monsters.
constexpr uint32_t kSameTypeSearchMask = 0x51;

const AreaDefinition* areaOfLevel(int32_t levelIndex) {
    const Level* level = gWorld ? gWorld->getLevel(levelIndex) : nullptr;
    return level ? level->area : nullptr;
}

// Falls back to level 1 when there is no world or no such level, so the rarity roll still has a
// level to compare.
int32_t monsterLevelOf(int32_t levelIndex) {
    return gWorld && gWorld->getLevel(levelIndex) ? gWorld->getLevelMonsterLevel(levelIndex) : 1;
}

// The entry name is the prefix followed by the rarity's name. The range test protects the name
// table, and callers treat null as "no effect for this rarity".
DatabaseEntry* rarityEffectEntry(int32_t rarity) {
    if (!gDatabase || rarity < 0 || rarity >= MonsterRarity::Count) return nullptr;
    return gDatabase->findEntry(std::string("EnhancementRarity") + kMonsterRarityNames[rarity]);
}

const std::string& effectModelOf(const SpawnSystem& spawn, int32_t rarity) {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string none;
    return rarity >= 0 && rarity < MonsterRarity::Count ? spawn.rarityEffectModel[size_t(rarity)] : none;
}
}  // namespace

int32_t SpawnSystem::effectiveMinLevel(const MonsterTypeDefinition* type) const { return type->getMinLevel(true); }
int32_t SpawnSystem::effectiveMaxLevel(const MonsterTypeDefinition* type) const { return type->getMaxLevel(); }

// A type whose minimum and maximum level agree keeps that level wherever it appears: a 12 to 12
// type is level 12 even in a level with monster level 30.
int32_t SpawnSystem::monsterLevelForType(const MonsterTypeDefinition* type, int32_t levelIndex) const {
    if (type && effectiveMinLevel(type) == effectiveMaxLevel(type)) return effectiveMinLevel(type);
    return monsterLevelOf(levelIndex);
}

// Climbs from startRarity one tier at a time and stops at the first tier that fails its level
// requirement or its roll; later tiers are not tried. An archetype marked alwaysNormalRarity
// overrides even a higher startRarity.
int32_t SpawnSystem::rollMonsterRarity(const MonsterTypeDefinition* type, int32_t levelIndex, int32_t startRarity,
                                       int32_t highestRarity) const {
    if (type && type->archetype && type->archetype->alwaysNormalRarity) return MonsterRarity::Normal;
    const int32_t level = monsterLevelOf(levelIndex);
    const bool night = gSpawnHost && gSpawnHost->isNightTime();
    float multiplier = type && gSpawnHost ? gSpawnHost->questRarityMultiplier(levelIndex, type) : 1.0f;
    if (gSpawnHost) multiplier = gSpawnHost->applyWorldModifiers(multiplier, ModifiedChanceType::MonsterRarity);
    const AreaDefinition* area = areaOfLevel(levelIndex);
    int32_t rarity = std::clamp(startRarity, 0, MonsterRarity::Count - 1);
    highestRarity = std::min(highestRarity, MonsterRarity::Count - 1);
    for (int32_t tier = rarity + 1; tier <= highestRarity; ++tier) {
        if (level < monsterRarityMinLevel[size_t(tier)]) break;
        const int32_t d = spawnPercentDraw();
        const float chance = area ? area->getMonsterChance(tier, night) : 0.0f;
        // The multiplier scales the area's percent chance: a chance of 20 with multiplier 1.5
        // accepts draws below 30. A level without an area has chance 0.
        if (!(float(d) < chance * multiplier)) break;
        rarity = tier;
    }
    return rarity;
}

// Creates a monster that is not yet in the world. The caller owns it and must place it or delete
// it. The final type and rarity can differ from those requested.
EntityBase* SpawnSystem::createMonster(MonsterTypeDefinition* type, int32_t rarity, int32_t level, bool mark,
                                       bool noEnhancements, bool setUp) const {
    if (!type || !gSpawnHost) return nullptr;
    // A Legend needs a type of that rarity or a legend version that is not a quest target. Failing
    // that, the request drops to Unique and is tested again below, where it may drop to VeryRare.
    // The two blocks must keep this order for the fallback to go through both steps.
    if (rarity == MonsterRarity::Legend && type->rarity != MonsterRarity::Legend) {
        if (type->legendVersion && !gSpawnHost->isQuestTarget(type->legendVersion))
            type = type->legendVersion;
        else
            rarity = MonsterRarity::Unique;
    }
    if (rarity == MonsterRarity::Unique && type->rarity != MonsterRarity::Unique) {
        MonsterTypeDefinition* unique = type->randomUniqueVersion();
        if (unique && !gSpawnHost->isQuestTarget(unique))
            type = unique;
        else
            rarity = MonsterRarity::VeryRare;
    }

    EntityBase* monster = gSpawnHost->createMonster(type->vendor);
    if (!monster) return nullptr;
    if (mark) gSpawnHost->setMonsterMark(monster);
    gSpawnHost->setupFromMonsterEntry(type, monster, level, setUp);
    gSpawnHost->setMonsterRarity(monster, rarity);
    // The level is read from the monster's stats further down, so they are recalculated once the
    // entry and rarity are set, and again at the end to take in the added effects.
    gSpawnHost->recalculateStats(monster, 0);

    const bool npc = gSpawnHost->isNpc(monster);
    int32_t count = 0;
    if (!noEnhancements) {
        switch (rarity) {
            case MonsterRarity::Common:
                count = 1;
                break;
            case MonsterRarity::Uncommon:
                count = 2;
                break;
            case MonsterRarity::Rare:
                // NPCs receive more enhancements at Rare and VeryRare than other monsters, 3 and 4
                // against 1 and 2. Others may draw from stronger tables instead, see
                // pickEnhancement. Unique and Legend fall to the default and get none.
                count = npc ? 3 : 1;
                break;
            case MonsterRarity::VeryRare:
                count = npc ? 4 : 2;
                break;
            default:
                break;
        }
    }
    // The effect of the rarity itself does not depend on noEnhancements; that flag only sets the
    // enhancement count to 0.
    if (rarity != MonsterRarity::Normal && !npc) {
        if (DatabaseEntry* effect = rarityEffectEntry(rarity)) gSpawnHost->addOwnStatusEffect(monster, effect);
    }
    int32_t added = 0;
    // A pick that finds nothing uses up an attempt, so two enhancements allow four attempts. The
    // monster is still returned if fewer were added.
    for (int32_t attempt = 0; attempt < 2 * count && added < count; ++attempt) {
        const int32_t monsterLevel = monster->getStat(CharacterStat::Level);
        DatabaseEntry* enhancement = pickEnhancement(monster, rarity, monsterLevel);
        if (!enhancement) continue;
        gSpawnHost->addStatusEffect(monster, enhancement, monster, float(monsterLevel));
        ++added;
    }
    gSpawnHost->recalculateStats(monster, 1);
    return monster;
}

// NPCs use a table of their own. For others, Common and Uncommon stay with the minor tables, while
// higher rarities make up to two draws to reach the normal or major ones.
DatabaseEntry* SpawnSystem::pickEnhancement(const EntityBase* monster, int32_t rarity, int32_t level) const {
    if (gSpawnHost && monster && gSpawnHost->isNpc(monster)) {
        const SpawnEntry* pick = npcEnhancements.pickForLevel(level);
        return pick ? pick->entry : nullptr;
    }
    const LevelSpawnTable* first = &minorEnhancements;
    const LevelSpawnTable* second = &worldMinorEnhancements;
    // Both settings act as thresholds that a draw must reach, so raising them makes the stronger
    // kind rarer. With 30 and 60, a first draw below 30 stays minor; after that a second draw
    // below 60 gives normal and one of 60 or more gives major.
    if (rarity != MonsterRarity::Common && rarity != MonsterRarity::Uncommon &&
        spawnPercentDraw() >= normalEnhancementChance) {
        if (spawnPercentDraw() >= majorEnhancementChance) {
            first = &majorEnhancements;
            second = &worldMajorEnhancements;
        } else {
            first = &normalEnhancements;
            second = &worldNormalEnhancements;
        }
    }
    const SpawnEntry* pick = LevelSpawnTable::choosePair(level, *first, *second).pickForLevel(level);
    return pick ? pick->entry : nullptr;
}

// Returns false when the entity is not accepted, and the monster then still belongs to the caller,
// who deletes it. In a level that is not loaded, the search is skipped and the position is used
// unchanged.
bool SpawnSystem::placeMonster(const WorldPosition& position, EntityBase* monster,
                               const MonsterTypeDefinition* requestedType, int32_t hint) const {
    if (!monster || !gSpawnHost) return false;
    WorldPosition place = position;
    if (gWorld && gWorld->isLevelLoaded(position.level)) {
        snapToGrid(place.x, place.y);
        place.valid = true;
        place.normalize();
        const int32_t rings = gGameData ? 2 * gGameData->levelGridWidth : 0;
        WorldPosition found;
        // Rings are tried outward from 0, so the first hit is in the nearest ring with an open
        // spot. A grid width of 20 means rings 0 to 40. If none has room, the snapped position is
        // kept.
        for (int32_t ring = 0; ring <= rings; ++ring) {
            if (gSpawnHost->findOpenSpotInRing(place, ring, found, monster)) {
                place = found;
                break;
            }
        }
    }
    monster->setPosition(place);
    // Origin is set to the spot actually found, not the one requested, and before the entity is
    // added.
    monster->setOrigin(place);
    if (gSpawnHost->addEntity(monster, hint) < 0) return false;
    gSpawnHost->onUniqueMonsterPlaced(monster, requestedType);
    if (gSpawnHost->isNpc(monster)) return true;
    const std::string& model = effectModelOf(*this, gSpawnHost->getMonsterRarity(monster));
    if (!model.empty()) gSpawnHost->spawnEffectEntityAt(monster, model, kEffectPoint);
    return true;
}

bool SpawnSystem::isRoomForMonster(const EntityBase* monster, const WorldPosition& position) const {
    if (!monster || !gSpawnHost) return false;
    const MonsterTypeDefinition* type = gSpawnHost->getMonsterType(monster);
    const MonsterArchetypeDefinition* archetype = type ? type->archetype : nullptr;
    const float distance = archetype ? archetype->minDistanceFromSameType : 0.0f;
    // A required distance below one tile counts as no requirement, which spares the search.
    if (distance < (gGameData ? gGameData->tileSize : 0.0f)) return true;
    std::vector<EntityBase*> near;
    gSpawnHost->findEntitiesInRadius(const_cast<EntityBase*>(monster), distance, kSameTypeSearchMask, position, near);
    for (const EntityBase* other : near) {
        const MonsterTypeDefinition* otherType = gSpawnHost->getMonsterType(other);
        // Archetypes are compared, not types, so two different types of one archetype also keep
        // their distance.
        if (otherType && otherType->archetype == archetype) return false;
    }
    return true;
}

// Level -1 asks for the level that fits the type and the place. Other values are used as given.
EntityBase* SpawnSystem::spawnMonster(int32_t level, MonsterTypeDefinition* type, const WorldPosition& position,
                                      int32_t startRarity, int32_t highestRarity) const {
    if (!type) return nullptr;
    if (level == -1) level = monsterLevelForType(type, position.level);
    const int32_t rarity =
        type->rarity != 0 ? type->rarity : rollMonsterRarity(type, position.level, startRarity, highestRarity);
    EntityBase* monster = createMonster(type, rarity, level, false, false, false);
    if (!monster) return nullptr;
    if (!placeMonster(position, monster, type, 0)) {
        delete monster;
        return nullptr;
    }
    return monster;
}

// Unlike spawnMonster, this passes level on without giving -1 a special meaning.
EntityBase* SpawnSystem::summonMonsterOfType(DatabaseEntry* summonMonsterType, const WorldPosition& position,
                                             int32_t level, int32_t startRarity, int32_t highestRarity) const {
    if (!summonMonsterType || !gGameData) return nullptr;
    MonsterTypeDefinition* type = gGameData->findMonsterTypeByBlock(summonMonsterType->index);
    if (!type) return nullptr;
    const int32_t rarity =
        type->rarity != 0 ? type->rarity : rollMonsterRarity(type, position.level, startRarity, highestRarity);
    EntityBase* monster = createMonster(type, rarity, level, false, false, false);
    if (!monster) return nullptr;
    if (!placeMonster(position, monster, type, 0)) {
        delete monster;
        return nullptr;
    }
    return monster;
}

EntityBase* SpawnSystem::summonMonsterByArchetype(const std::string& archetypeName, const WorldPosition& position,
                                                  int32_t level, int32_t startRarity, int32_t highestRarity) const {
    if (!gGameData || !gGameData->findMonsterArchetype(archetypeName)) return nullptr;
    MonsterTypeDefinition* type = gGameData->randomMonsterTypeOfArchetype(archetypeName, level);
    if (!type) return nullptr;
    const int32_t rarity =
        type->rarity != 0 ? type->rarity : rollMonsterRarity(type, position.level, startRarity, highestRarity);
    EntityBase* monster = createMonster(type, rarity, level, false, false, false);
    if (!monster) return nullptr;
    // Null is passed as the requested type because the caller asked for an archetype and the type
    // was drawn at random.
    if (!placeMonster(position, monster, nullptr, 0)) {
        delete monster;
        return nullptr;
    }
    return monster;
}

// Returns an unplaced monster owned by the caller, or null when the spawn is skipped or no type is
// found.
EntityBase* SpawnSystem::trySpawnLevelMonster(int32_t levelIndex, float chanceMultiplier, bool mark,
                                              int32_t startRarity, int32_t highestRarity) const {
    const AreaDefinition* area = areaOfLevel(levelIndex);
    const float q = (area ? area->npcSpawnChance : 0.0f) * chanceMultiplier;
    // Here a success means that no monster is made: npcSpawnChance 0.2 with multiplier 1.5 gives q
    // = 0.3, so about 30 percent of calls end here. A larger chanceMultiplier therefore yields
    // fewer monsters.
    if (q > 0.0f && draw() < q) return nullptr;
    if (!gWorld) return nullptr;
    int32_t levelMonsterLevel = 1;
    MonsterTypeDefinition* type = gWorld->pickLevelMonsterType(levelIndex, levelMonsterLevel);
    if (!type) return nullptr;
    const int32_t level =
        effectiveMinLevel(type) == effectiveMaxLevel(type) ? effectiveMinLevel(type) : levelMonsterLevel;
    const int32_t rarity =
        type->rarity != 0 ? type->rarity : rollMonsterRarity(type, levelIndex, startRarity, highestRarity);
    return createMonster(type, rarity, level, mark, false, false);
}

// The highest rarity comes before the start rarity here, the reverse of the other spawn methods.
// Both are int32_t, so the compiler will not notice swapped arguments.
EntityBase* SpawnSystem::spawnLevelMonsterAt(int32_t highestRarity, int32_t startRarity,
                                             const WorldPosition& position) const {
    EntityBase* monster = trySpawnLevelMonster(position.level, 1.0f, false, startRarity, highestRarity);
    if (!monster) return nullptr;
    // The distance to others of the archetype is checked at the requested position, before
    // placeMonster may move the monster to a nearby ring.
    if (!isRoomForMonster(monster, position) || !placeMonster(position, monster, nullptr, 0)) {
        delete monster;
        return nullptr;
    }
    return monster;
}

MonsterTypeDefinition* SpawnSystem::pickMonsterTypeInRange(int32_t levelA, int32_t levelB) const {
    if (!gGameData) return nullptr;
    std::vector<MonsterTypeDefinition*> types;
    gGameData->collectMonsterTypesForLevel(MonsterFilterGuard, types, levelA, levelB);
    if (types.empty()) return nullptr;
    const int64_t n = int64_t(types.size());
    int64_t k = int64_t(draw() * float(n));
    // Guards the index against a draw of 1: with 4 types, k would be 4 and is reduced to 3.
    if (k >= n) k = n - 1;
    return types[size_t(k)];
}

// Swaps the rarity effect and its model on an existing monster. Its type stays the same and no
// enhancements are added or rerolled, unlike creation with that rarity.
void SpawnSystem::changeMonsterRarity(EntityBase* monster, int32_t newRarity) const {
    if (!monster || !gSpawnHost) return;
    // The old rarity must be read before it is overwritten, since it is the key to the effect and
    // model that have to be removed.
    const int32_t oldRarity = gSpawnHost->getMonsterRarity(monster);
    if (DatabaseEntry* old = rarityEffectEntry(oldRarity)) gSpawnHost->removeStatusEffectsByDefinition(monster, old);
    const std::string& oldModel = effectModelOf(*this, oldRarity);
    if (!oldModel.empty()) gSpawnHost->removeEffectAt(monster, oldModel, kEffectPoint);
    gSpawnHost->setMonsterRarity(monster, newRarity);
    // Recalculated before the new effect is added, because that effect takes its strength argument
    // from the monster's level stat.
    gSpawnHost->recalculateStats(monster, 0);
    if (DatabaseEntry* effect = rarityEffectEntry(newRarity))
        gSpawnHost->addStatusEffect(monster, effect, monster, float(monster->getStat(CharacterStat::Level)));
    const std::string& newModel = effectModelOf(*this, newRarity);
    if (!newModel.empty()) gSpawnHost->spawnEffectEntityAt(monster, newModel, kEffectPoint);
}
