// Small services of the Game: behaviour-stack templates, a monster in a
// free block, the night, entities moved out of walls, the lost-and-ended
// test, covenant picks and averages, and the town raised to a player.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "server/BehaviorStack.h"
#include "server/Covenant.h"
#include "server/Game.h"
#include "server/Sentient.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {
// Works on a copy, so the caller's position keeps its exact coordinates. Snapping comes before
// normalize(), which therefore sees the grid coordinates and not the raw ones.
WorldPosition snappedIntoArea(const WorldPosition& position) {
    WorldPosition result = position;
    result.valid = true;
    snapToGrid(result.x, result.y);
    result.normalize();
    return result;
}

// The absolute-influence stat is the covenant's influence total.
constexpr int32_t kAbsoluteInfluence = 3;
// Relocation treats players and objects alike as solid bodies.
constexpr int32_t kRelocationMask = CollisionMask::Teleport;

int32_t drawIndex(int32_t count) {
    int32_t index = int32_t(gRandomSystem->randomFloat(RandomGeneral) * float(count));
    return index >= count ? count - 1 : index;
}

// Rings 0 .. maxRing around the entity's snapped spot; the first free spot.
void moveToNearestFreeSpot(Game& game, Entity* entity, int32_t maxRing) {
    const WorldPosition center = snappedIntoArea(entity->position);
    WorldPosition found;
    // Nearer rings are tried first, so the entity is moved as little as possible. When no ring has
    // room it stays where it is and nothing is reported.
    for (int32_t ring = 0; ring <= maxRing; ++ring) {
        if (game.findOpenSpotInRing(center, ring, found, entity, false, false, kRelocationMask)) {
            entity->warpTo(found);
            return;
        }
    }
}
}  // namespace

void Game::buildBehaviorStackTemplates() {
    // Cleared first, so a second build replaces the templates instead of doubling them. Archetypes
    // without an entry or a stack name get no template.
    behaviorStackTemplates.clear();
    if (!gGameData) return;
    for (int32_t i = 0; i < gGameData->monsterArchetypes.size(); ++i) {
        MonsterArchetypeDefinition* archetype = gGameData->monsterArchetypes[i];
        if (!archetype || !archetype->entry) continue;
        const std::string stackName = archetype->entry->getString("BehaviorStack");
        if (stackName.empty()) continue;
        auto stack = std::make_unique<BehaviorStack>();
        BehaviorStack::load(archetype, *stack, stackName);
        behaviorStackTemplates.push_back(std::move(stack));
    }
}

void Game::cloneBehaviorStack(const MonsterArchetypeDefinition* archetype, Actor* actor,
                              BehaviorStack& destination) const {
    // Templates are matched by archetype pointer and the first match is copied for the actor.
    // Without a match the destination is left as the caller passed it.
    for (const auto& stack : behaviorStackTemplates) {
        if (stack->archetype != archetype) continue;
        BehaviorStack::clone(*stack, actor, destination);
        return;
    }
}

Actor* Game::spawnMonsterNearCell(MonsterTypeDefinition* type, int32_t level, int32_t& block, int32_t monsterLevel,
                                  int32_t enhancementBound) {
    if (level < 0 || !gGameData || !gWorld || !gSpawnSystem) return nullptr;
    const int32_t across = gGameData->blocksAcross, down = gGameData->blocksDown;
    if (across < 1 || down < 1) return nullptr;
    // block works both ways: -1 asks for a pick, and the chosen block is written back for the
    // caller. Any other value is used as given.
    if (block == -1) {
        // Blocks not populated yet; which of them level population allows
        // is asked once that arrives.
        LevelRecord* record = getLevelRecord(level);
        // Without a level record each block counts as open. When all are populated, the pick falls
        // back to any block of the level, so a full level still gets its monster.
        std::vector<int32_t> open;
        for (int32_t b = 0; b < across * down; ++b)
            if (!record || !record->isPopulated(b)) open.push_back(b);
        block = open.empty() ? drawIndex(across * down) : open[size_t(drawIndex(int32_t(open.size())))];
    }
    // Blocks are numbered row by row: with 4 across, block 6 is column 2, row 1. The check for at
    // least one block across also keeps this division from dividing by zero.
    const WorldPosition at = gWorld->getRandomPositionInSlot(level, block % across, block / across);
    return dynamic_cast<Actor*>(gSpawnSystem->spawnMonster(monsterLevel, type, at, 0, enhancementBound));
}

bool Game::isNightTime() const {
    // Night spans midnight, hence two ranges joined by "or": with bounds of 6 and 20, hours 5 and
    // 21 are night, while 6 and 20 themselves are day. Without game data it is always day.
    const float t = float(timeOfDay);
    return gGameData && (t < gGameData->sunriseStart || t > gGameData->sunsetEnd);
}

void Game::relocateBlockedEntities(int32_t level) {
    if (!gWorld || !gGameData) return;
    const int32_t ringLimit = gGameData->levelGridWidth;
    // Players go first and search up to one grid width of rings; the other entities follow with
    // twice that reach.
    for (Player* player : players) {
        if (!player || player->position.level != level) continue;
        if (isSpotFree(player->position, player, kRelocationMask, false)) continue;
        if (!gWorld->isLevelLoaded(level)) continue;
        moveToNearestFreeSpot(*this, player, ringLimit);
    }
    std::vector<int32_t> numbers;
    collectLevelEntities(level, numbers);
    // The pass runs over collected numbers and looks each one up again, so an entity that is gone
    // by its turn is skipped. Players were handled above.
    for (int32_t number : numbers) {
        Entity* entity = getEntity(number);
        if (!entity || dynamic_cast<Player*>(entity)) continue;
        // An entity with HoldPosition set stays put even when its spot is blocked. The level is
        // compared again at the entity's own turn.
        if (entity->getInt("HoldPosition") != 0 || entity->position.level != level) continue;
        if (isSpotFree(entity->position, entity, kRelocationMask, false) || !gWorld->isLevelLoaded(level)) continue;
        moveToNearestFreeSpot(*this, entity, 2 * ringLimit);
    }
}

// The order matters: checkTownLost() runs only once the game has started, and worldEnded is read
// only after it returned true.
bool Game::isLostAndEnded() const { return started && checkTownLost() && worldEnded; }

Covenant* Game::pickRandomLiveCovenant() const {
    std::vector<Covenant*> living;
    for (Covenant* covenant : covenants)
        if (covenant && !covenant->destroyed) living.push_back(covenant);
    // This return also keeps drawIndex() from being called with a count of 0.
    if (living.empty()) return nullptr;
    return living[size_t(drawIndex(int32_t(living.size())))];
}

int32_t Game::averageCovenantStat(int32_t stat) const {
    // The sum is 64 bits wide so that large stats cannot overflow it. The division drops the
    // fraction: 10 and 15 average to 12. With no living covenant the result is 0.
    int64_t sum = 0;
    int32_t count = 0;
    for (const Covenant* covenant : covenants) {
        if (!covenant || covenant->destroyed) continue;
        sum += stat == kAbsoluteInfluence ? covenant->getInfluence() : covenant->stats.get(stat);
        ++count;
    }
    return count ? int32_t(sum / count) : 0;
}

void Game::raiseTownNpcsToPlayerLevel(const Player* player) {
    if (!player) return;
    const int32_t level = player->getStat(CharacterStat::Level);
    for (const SafePointer<Actor>& npc : townNpcs)
        if (Actor* actor = npc.get()) actor->raiseToLevel(level);
}
