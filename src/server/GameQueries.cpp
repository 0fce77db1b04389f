// Which entities are near a point, which of them an asker considers, and
// where a new entity or item fits.
#include <cmath>

#include "engine/core/Vector.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/GameHelpers.h"
#include "server/GameSystems.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "worldgen/World.h"

namespace {
namespace Query {
// The bits form two groups. Those in passesExclusions must all hold, while of those in
// matchesInclusion one is enough. A query made only of exclusion bits therefore finds nothing.
// Every | NotAsker, 0x11, finds everyone except the asker.
constexpr uint32_t Every = 0x01;
constexpr uint32_t Ally = 0x02;
constexpr uint32_t Hostile = 0x04;
constexpr uint32_t Friendly = 0x08;
constexpr uint32_t NotAsker = 0x10;
constexpr uint32_t Dead = 0x20;
constexpr uint32_t Living = 0x40;
constexpr uint32_t Projectile = 0x80;
constexpr uint32_t NotAlly = 0x100;
constexpr uint32_t Neutral = 0x200;
constexpr uint32_t NoCovenant = 0x400;
constexpr uint32_t Chest = 0x800;
constexpr uint32_t Enemy = 0x1000;
constexpr uint32_t ValidTarget = 0x2000;
constexpr uint32_t Unfriendly = 0x4000;
constexpr uint32_t Torch = 0x8000;
constexpr uint32_t NotValidTarget = 0x10000;
constexpr uint32_t InSight = 0x20000;
constexpr uint32_t NotPet = 0x40000;
}  // namespace Query

int32_t relationLevel(const Entity* a, const Entity* b) {
    return gFactionSystem ? gFactionSystem->getRelationLevel(a, b) : FactionSystem::kNeutralRelation;
}

// A null asker is allowed, but the bits treat it differently: NotAlly and InSight are then
// ignored, while Enemy rejects everyone.
bool passesExclusions(const Entity* asker, const Entity* e, uint32_t flags) {
    if ((flags & Query::NotAsker) && e == asker) return false;
    // An entity whose maximum health is 0 is neither Living here nor Dead in matchesInclusion.
    if ((flags & Query::Living) && !(e->maxHealth() > 0 && e->health() > 0)) return false;
    if ((flags & Query::Enemy) && !(asker && asker->isEnemy(e))) return false;
    if ((flags & Query::ValidTarget) && !e->isValidTarget()) return false;
    if ((flags & Query::NotAlly) && asker && asker->isAlly(e)) return false;
    if ((flags & Query::NoCovenant) && e->getCovenant()) return false;
    if ((flags & Query::Unfriendly) && relationLevel(asker, e) >= 3) return false;
    if ((flags & Query::InSight) && asker && !asker->hasLineOfSight(e)) return false;
    if ((flags & Query::NotPet) && e->isPet()) return false;
    return true;
}

bool matchesInclusion(Entity* asker, const Entity* e, uint32_t flags) {
    if (flags & Query::Every) return true;
    if ((flags & Query::Ally) && asker && asker->isAlly(e)) return true;
    if ((flags & Query::Friendly) && relationLevel(asker, e) >= 3) return true;
    // Level 2 and up, so Neutral lets friendly entities through as well. Add Unfriendly to leave
    // out level 3 and above.
    if ((flags & Query::Neutral) && relationLevel(asker, e) >= 2) return true;
    if ((flags & Query::Hostile) && asker) {
        if (asker->isHostileTo(e)) return true;
        // A sentient asker also counts as hostile through the entity responsible for it, when that
        // one's relation to the target is level 0 or 1.
        if (auto* sentient = dynamic_cast<Sentient*>(asker)) {
            const int32_t level = relationLevel(sentient->getResponsibleEntity(), e);
            if (level == 0 || level == 1) return true;
        }
    }
    if ((flags & Query::NotValidTarget) && !e->isValidTarget()) return true;
    if ((flags & Query::Dead) && e->maxHealth() > 0 && e->health() <= 0) return true;
    const int32_t type = e->getEntityType();
    if ((flags & Query::Projectile) && type == EntityTypeCode::Projectile) return true;
    if ((flags & Query::Chest) && type == EntityTypeCode::Chest) return true;
    if ((flags & Query::Torch) && type == EntityTypeCode::Torch) return true;
    return false;
}

WorldPosition snapped(const WorldPosition& position) {
    WorldPosition result = position;
    // Snapping can push a coordinate over the level's edge, so normalizing comes second.
    snapToGrid(result.x, result.y);
    result.normalize();
    return result;
}
}  // namespace

// Hands out the searches of one tick in the order of waiting. With 3 left, the askers at places 0
// to 2 are served and place 3 is refused; a newcomer counts as standing behind all who wait.
// Serving place 2 leaves 2 searches, still enough for places 0 and 1.
bool Game::takePathSearch(const Entity* asker) {
    size_t place = pathSearchWaiters_.size();
    for (size_t i = 0; i < pathSearchWaiters_.size(); ++i)
        if (pathSearchWaiters_[i].asker.get() == static_cast<const SafeClass*>(asker)) {
            place = i;
            break;
        }
    // Those refused before keep the searches left this tick for themselves.
    const int32_t left = kPathSearchesPerTick - pathSearchesThisTick_;
    // The count is tested for being positive first, because a negative one cast to size_t would
    // become huge and let everyone through.
    if (left > 0 && place < size_t(left)) {
        ++pathSearchesThisTick_;
        if (place < pathSearchWaiters_.size()) pathSearchWaiters_.erase(pathSearchWaiters_.begin() + long(place));
        return true;
    }
    // A refused asker keeps its place, and the mark carries it through the next
    // startPathSearchBudget. A newcomer joins at the end.
    if (place < pathSearchWaiters_.size())
        pathSearchWaiters_[place].askedThisTick = true;
    else
        pathSearchWaiters_.push_back(PathSearchWaiter{SafePointer<SafeClass>(const_cast<Entity*>(asker)), true});
    return false;
}

// Starts a new tick's budget. A waiter keeps its place only by asking again in each tick; one that
// has gone or stopped asking is dropped, so it cannot hold back those behind it.
void Game::startPathSearchBudget() {
    pathSearchesThisTick_ = 0;
    // Has to run before the marks are cleared below, or every waiter would be dropped.
    std::erase_if(pathSearchWaiters_,
                  [](const PathSearchWaiter& waiter) { return !waiter.asker.get() || !waiter.askedThisTick; });
    for (PathSearchWaiter& waiter : pathSearchWaiters_) waiter.askedThisTick = false;
}

void Game::queryEntitiesNear(const WorldPosition& center, float radius, bool subtractRadius,
                             std::vector<Entity*>& out) const {
    // The module's scratch list of numbers: nothing below calls back here.
    thread_local std::vector<int32_t> numbers;
    // The list outlives the call, but queryLevelEntities empties it first, so no numbers from an
    // earlier query remain.
    levels_->queryLevelEntities(center, radius, subtractRadius, numbers);
    for (int32_t number : numbers) {
        Entity* entity = getEntity(number);
        if (!entity) continue;
        // Beyond the square on one level the distance is beyond the radius.
        const WorldPosition& at = entity->position();
        // The shortcut is not taken with subtractRadius, since a large body can reach in from
        // outside the square. It is not taken across levels either, where x and y cannot be
        // compared directly.
        if (!subtractRadius && at.level == center.level &&
            (std::fabs(at.x - center.x) > radius || std::fabs(at.y - center.y) > radius))
            continue;
        float d = planarDistance(center, at);
        // Measures to the entity's edge. With a radius of 100, an entity of radius 20 at distance
        // 110 counts as 90 and is found; without the subtraction it is not.
        if (subtractRadius) d -= entity->radius();
        if (radius >= d) out.push_back(entity);
    }
}

// With widen the distance runs from edge to edge. An asker of radius 10 searching 50 finds a
// target of radius 5 up to 65 away between centres: 50 + 10 + 5. Without an asker only the
// target's radius is added. Results are appended, so out keeps what it held.
void Game::findEntitiesInRadius(Entity* asker, float radius, uint32_t flags, const WorldPosition& center, bool widen,
                                std::vector<Entity*>& out) const {
    if (widen && asker) radius += asker->radius();
    std::vector<Entity*> candidates;
    queryEntitiesNear(center, radius, widen, candidates);
    for (Entity* e : candidates)
        if (passesExclusions(asker, e, flags) && matchesInclusion(asker, e, flags)) out.push_back(e);
}

void Game::findEntitiesAroundEntity(Entity* entity, float radius, uint32_t flags, bool widen,
                                    std::vector<Entity*>& out) const {
    if (entity) findEntitiesInRadius(entity, radius, flags, entity->position(), widen, out);
}

// Compares distances between centres and ignores body sizes. Of two equally near the first found
// stays, and null means nothing matched.
Entity* Game::findNearestEntity(Entity* asker, float radius, uint32_t flags, const WorldPosition& center) const {
    std::vector<Entity*> found;
    findEntitiesInRadius(asker, radius, flags, center, false, found);
    Entity* nearest = nullptr;
    float best = 0.0f;
    for (Entity* e : found) {
        const float distance = planarDistance(center, e->position());
        if (!nearest || distance < best) {
            nearest = e;
            best = distance;
        }
    }
    return nearest;
}

// Judges the snapped spot, not the exact position. A collisionMask of 0 stands for the entity's
// own mask. Bit 0 decides whether walls count, and bit n whether solid entities of solidType n do.
// An entity that takes no room fits anywhere, even in a wall.
bool Game::isSpotFree(const WorldPosition& position, Entity* entity, int32_t collisionMask, bool skipTiles) const {
    if (!entity) return false;
    if (entity->flags() & EntityFlag::TakesNoRoom) return true;
    const uint32_t mask = uint32_t(collisionMask == 0 ? entity->collisionMask() : collisionMask);
    const WorldPosition spot = snapped(position);
    // Without a world the walls cannot be checked, so the spot counts as blocked.
    if (!skipTiles && (mask & 1u) && (!gWorld || gWorld->isAreaBlocked(spot, entity->radius()))) return false;
    std::vector<Entity*> near;
    // The small radius is widened by both bodies, so this finds whatever would touch the entity:
    // with radii of 16 and 16, centres up to 32.1 apart. NotAsker keeps the entity from blocking
    // its own spot.
    findEntitiesInRadius(entity, 0.1f, Query::Every | Query::NotAsker, spot, true, near);
    // The range test on solidType guards the shift, which is undefined for a 32-bit value outside
    // 0 to 31.
    for (const Entity* other : near)
        if (other->solid() && other->solidType() >= 0 && other->solidType() < 32 && (mask & (1u << other->solidType())))
            return false;
    return true;
}

namespace {
// No wall and no dropped item or chest on the snapped spot.
bool isSpotFreeForItem(const Game& game, const WorldPosition& position) {
    const WorldPosition spot = snapped(position);
    if (!gWorld || gWorld->isPositionBlocked(spot)) return false;
    std::vector<Entity*> near;
    // Without an asker or widening, only things whose centre lies within 0.05 of the spot count,
    // so a large chest beside it does not block it.
    game.findEntitiesInRadius(nullptr, 0.05f, Query::Every, spot, false, near);
    for (const Entity* other : near) {
        const int32_t type = other->getEntityType();
        if (type == EntityTypeCode::ItemGround || type == EntityTypeCode::Chest) return false;
    }
    return true;
}
}  // namespace

// Tries the spots on the edge of a square around the centre: 1 for ring 0, 8 for ring 1, 16 for
// ring 2. The first free one in row order wins, so a corner can be chosen before a nearer side.
// The candidate is returned unsnapped, so the centre should already lie on the grid. When nothing
// is free, out stays unchanged.
bool Game::findOpenSpotInRing(const WorldPosition& center, int32_t ring, WorldPosition& out, Entity* entity,
                              bool itemMode, bool anyLevel, int32_t collisionMask) const {
    const float stepX = directionToGridStep(2).x;
    const float stepY = directionToGridStep(0).y;
    for (int32_t i = -ring; i <= ring; ++i) {
        for (int32_t j = -ring; j <= ring; ++j) {
            // Inner spots belong to smaller rings, which the callers have tried before.
            if (i != -ring && i != ring && j != -ring && j != ring) continue;
            WorldPosition candidate = center;
            candidate.x += float(j) * stepX;
            candidate.y -= float(i) * stepY;
            candidate.normalize();
            // The step and normalizing may have led to another level, or to none, which is -1.
            if (candidate.level == -1 || (!anyLevel && candidate.level != center.level)) continue;
            const bool free =
                itemMode ? isSpotFreeForItem(*this, candidate) : isSpotFree(candidate, entity, collisionMask, false);
            if (free) {
                out = candidate;
                return true;
            }
        }
    }
    return false;
}

bool Game::findOpenSpot(const WorldPosition& start, WorldPosition& out, int32_t rings, Entity* entity, bool itemMode,
                        bool anyLevel, bool fallBack, int32_t collisionMask) const {
    // A search bound to one level needs that level loaded. Otherwise fallBack hands back the start
    // exactly as given, not snapped.
    if (!anyLevel && !(gWorld && gWorld->isLevelLoaded(start.level))) {
        if (!fallBack) return false;
        out = start;
        return true;
    }
    const WorldPosition from = snapped(start);
    for (int32_t ring = 0; ring <= rings; ++ring)
        if (findOpenSpotInRing(from, ring, out, entity, itemMode, anyLevel, collisionMask)) return true;
    // With fallBack the method returns true even when every spot was taken, so true alone does not
    // prove that out is free.
    if (!fallBack) return false;
    out = from;
    return true;
}

// The centre is used as given, so the caller snaps it first, as spawnBonusChest does. The search
// stays on the centre's level. If no ring has room the centre itself comes back, which may be
// occupied.
WorldPosition Game::nearestOpenSpot(const WorldPosition& center, int32_t rings, Entity* entity,
                                    int32_t collisionMask) const {
    WorldPosition found;
    for (int32_t ring = 0; ring <= rings; ++ring)
        if (findOpenSpotInRing(center, ring, found, entity, false, false, collisionMask)) return found;
    return center;
}

// Unlike findNearestEntity this uses no query flags; its own three tests below decide. Null means
// nothing in reach passed them.
Entity* Game::findNearestBreakable(const WorldPosition& position, float radius) const {
    std::vector<Entity*> found;
    queryEntitiesNear(position, radius, false, found);
    Entity* best = nullptr;
    float bestDistance = 0.0f;
    for (Entity* entity : found) {
        // Only what may be attacked counts: the asker itself, the nearest
        // solid thing of all, would otherwise hide every door and chest.
        if (!entity->solid() || !entity->isBreakable() || !entity->canBeAttacked()) continue;
        const float distance = vec2Length(position.offsetTo(entity->position()));
        if (!best || distance < bestDistance) {
            best = entity;
            bestDistance = distance;
        }
    }
    return best;
}
