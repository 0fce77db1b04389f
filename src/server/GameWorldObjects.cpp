// The Game's services around world objects: the line test behind sight and
// shots, and releasing the users of an object that goes.
#include <cmath>

#include "engine/core/Vector.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/resources/ModelResource.h"
#include "gamedata/GameData.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/GameHelpers.h"
#include "server/Sentient.h"
#include "worldgen/World.h"

namespace {
bool cellBlocks(const WorldPosition& point, uint32_t mask) {
    if (!gWorld) return false;
    return mask == 1 ? gWorld->isPositionSightBlocked(point) : gWorld->isAreaBlocked(point, 0.0f);
}

bool blocksSightOf(const Entity* entity) {
    if (entity->blocksSight()) return true;
    const ModelResource* resource = entity->getModelResource();
    return resource && resource->blocksSight;
}
}  // namespace

bool Game::isLineBlocked(const WorldPosition& from, const WorldPosition& to, uint32_t mask, const Entity* ignore1,
                         const Entity* ignore2, Entity*& blocker) const {
    blocker = nullptr;
    const Vec2 v = from.offsetTo(to);
    const float gridSize = gGameData ? gGameData->gridWidth : 0.0f;
    if (gridSize > 0.0f) {
        const float n = (std::fabs(v.y) > std::fabs(v.x) ? std::fabs(v.y) : std::fabs(v.x)) / gridSize;
        if (n != 0.0f) {
            const Vec2 step{v.x / n, v.y / n};
            const int32_t steps = int32_t(std::ceil(n));
            WorldPosition point = from;
            point.valid = true;
            for (int32_t k = 0; k < steps; ++k) {
                if (k + 1 == steps) {
                    point = to;
                    point.valid = true;
                } else {
                    point.x += step.x;
                    point.y += step.y;
                    point.normalize();
                }
                if (cellBlocks(snappedIntoArea(point), mask)) return true;
            }
        }
    }
    if (!ignore1) return false;
    // The entities within the line's length of ignore1; the cheap tests of
    // a blocker go before the distances.
    const float length = vec2Length(v);
    // The candidates' numbers, in storage kept from call to call: the test
    // runs for every sight line and shot of a tick.
    static thread_local std::vector<int32_t> numbers;
    levels_->queryLevelEntities(ignore1->position(), length, false, numbers);
    for (int32_t number : numbers) {
        // Most candidates cannot stop this line: their slot's traits say so
        // without loading them. The entity's own tests follow for the rest.
        if (number < 0 || number >= kEntitySlots) continue;
        const uint8_t traits = lineTraits_[size_t(number)];
        if (traits != LineTraits::kUnknown) {
            const int32_t type = (traits & LineTraits::kTypeMask) - 1;
            if (type < 0 || !(mask & (1u << type))) continue;
            if (mask == 1 && !(traits & LineTraits::kMayBlockSight)) continue;
        }
        Entity* entity = getEntity(number);
        if (!entity || entity == ignore1 || entity == ignore2 || !entity->solid()) continue;
        if (entity->solidType() < 0 || entity->solidType() >= 32 || !(mask & (1u << entity->solidType()))) continue;
        if (mask == 1 && !blocksSightOf(entity)) continue;
        if (vec2Length(ignore1->position().offsetTo(entity->position())) > length) continue;
        if (distancePointToSegment(to, entity->position(), from) < entity->radius()) {
            blocker = entity;
            return true;
        }
    }
    return false;
}

void Game::releaseUsersOf(Entity* object) {
    if (!object || object->position().level < 0) return;
    std::vector<int32_t> numbers;
    levels_->collectLevelEntities(object->position().level, numbers);
    for (int32_t number : numbers) {
        Entity* user = getEntity(number);
        if (user && user != object && user->usesObject(object))
            object->stopUse(dynamic_cast<Sentient*>(user) ? user : nullptr);
    }
}
