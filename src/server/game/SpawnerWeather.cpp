// The spawner's answers to the weather: the tick's weather step, the effect
// entities of a lightning strike, the tornado and its ring, and torches put
// out by the wind.
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/ColorSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "server/Actor.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/Spawner.h"
#include "server/Town.h"
#include "server/creatures/CombatSystem.h"
#include "server/creatures/Projectile.h"
#include "server/objects/Torch.h"
#include "shared/DamageRangeList.h"
#include "worldgen/WeatherSystem.h"
#include "worldgen/World.h"

namespace {
// Rain above this at the arrival point gives the town something to talk of.
constexpr float kRainChatIntensity = 0.2f;
// Rings of tile steps searched for a tornado's spot.
constexpr int32_t kTornadoSpotRings = 8;

Entity* asEntity(EntityBase* entity) { return dynamic_cast<Entity*>(entity); }

// Nothing is scheduled if the event system or the delete event type is absent, so the lifetimes
// given to weather entities depend on both being set up.
void scheduleDelete(Game& game, Entity* entity, float seconds) {
    if (!gEventSystem || !Entity::deleteEventType) return;
    Event* event = gEventSystem->newEvent(Entity::deleteEventType);
    event->name = Entity::deleteEventType->name;
    game.events().scheduleEvent(event, entity, seconds);
}
}  // namespace

void Spawner::updateWeather(float seconds) {
    // The count is taken before the update because the comparison afterwards is what shows that a
    // front came or went. Ticks with an unchanged count stop there and skip the weather lookup.
    const int32_t before = weather_->getActiveFrontCount();
    weather_->update(seconds);
    if (weather_->getActiveFrontCount() == before || !gWorld) return;
    float intensity = 0.0f;
    Vec2 wind{0.0f, 0.0f};
    weather_->getWeatherAt(gWorld->playerGatePosition, intensity, wind);
    // Rain of exactly 0.2 stays unremarked; 0.25 gives the town its chat line. The rain is
    // measured at the player gate, not where the front is.
    if (intensity > kRainChatIntensity) game_.town().addDynamicNpcChat("Rain", "", nullptr);
}

int32_t Spawner::dayOfYear() const { return game_.dayOfYear; }

// The entity is scenery: not solid and closed to interaction. The pointer returned is good only
// until the delete event fires after lifeSeconds, and it is null if the game refused the entity.
EntityBase* Spawner::spawnWeatherEntity(const std::string& modelFile, const WorldPosition& position, float scale,
                                        float lightFalloff, float lifeSeconds) {
    auto* entity = new Entity();
    entity->setModel(modelFile);
    entity->storePosition(position);
    entity->setScale(scale);
    entity->setSolid(false);
    entity->setFlags(entity->flags() | EntityFlag::NoInteraction);
    // A falloff of zero or less means the entity gives no light.
    if (lightFalloff > 0.0f) entity->setLight(Color{1.0f, 1.0f, 1.0f}, lightFalloff);
    if (game_.addEntity(entity, 0, true) < 0) {
        delete entity;
        return nullptr;
    }
    scheduleDelete(game_, entity, lifeSeconds);
    return entity;
}

void Spawner::spawnEffectModel(const std::string& modelFile, const WorldPosition& position, float seconds) {
    game_.spawnEffectEntity(modelFile, position, seconds);
}

void Spawner::launchProjectile(const std::string& entryName, EntityBase* source, EntityBase* target) {
    Entity* from = asEntity(source);
    Entity* to = asEntity(target);
    // Both ends must be full entities; if either is null or of another kind, nothing is launched.
    if (!from || !to) return;
    Projectile::spawn(entryName, nullptr, false, false, from, to, makeWorldPosition(to->position()), nullptr, 1, 0.0f,
                      nullptr, nullptr, 0.0f, false);
}

// Returns -1 when no living player is found, so a caller must rule out negative values before
// treating the result as near.
float Spawner::nearestLivingPlayerDistance(const WorldPosition& position) const {
    const Entity* player = game_.roster().findNearestLivingPlayerEntity(position);
    return player ? vec2Length(position.offsetTo(player->position())) : -1.0f;
}

bool Spawner::hasFirstPlayer() const {
    return !game_.roster().players().empty() && game_.roster().players().front() != nullptr;
}

void Spawner::lightningStruckNear(const WorldPosition& position, float radius) {
    std::vector<Entity*> near;
    game_.queryEntitiesNear(position, radius, false, near);
    for (Entity* entity : near)
        if (entity) entity->onNearbyLightningStrike();
}

// A null source, or one that is not an Entity, reaches the combat system as null. Without a combat
// system the result is 0.
int32_t Spawner::dealAreaDamage(int32_t amount, EntityBase* source, const WorldPosition& position, float radius,
                                int32_t damageType) {
    return gCombatSystem ? gCombatSystem->areaDamage(amount, asEntity(source), position, radius, damageType, false) : 0;
}

// Makes a timed actor and a projectile that goes with it. The two exist together or not at all: if
// either cannot be made, null is returned and no actor is left behind.
EntityBase* Spawner::spawnWeatherMonster(MonsterTypeDefinition* type, int32_t level, const WorldPosition& position,
                                         float lifeSeconds, const std::string& projectileEntry) {
    auto* actor = new Actor();
    actor->setupFromMonsterEntry(type, level, false);
    WorldPosition spot = position;
    // If no open spot turns up within the rings, the actor is put at the requested position
    // anyway, blocked or not.
    if (game_.findOpenSpot(position, spot, kTornadoSpotRings, actor, false, false, true, 0))
        actor->storePosition(spot);
    else
        actor->storePosition(position);
    if (game_.addEntity(actor, 0, true) < 0) {
        delete actor;
        return nullptr;
    }
    // Neither the actor nor its ring is saved, as both last only for lifeSeconds.
    actor->setDontSave(true);
    scheduleDelete(game_, actor, lifeSeconds);
    DamageRangeList damage;
    // The ring hits with the actor's own attack damage, so it follows the type and level set
    // above. It is spawned at the requested position, not at the open spot the actor may have
    // moved to.
    actor->getAttackDamage(nullptr, nullptr, damage);
    Projectile* ring =
        Projectile::spawn(projectileEntry, &damage, false, false, actor, nullptr, makeWorldPosition(position), nullptr,
                          level, 0.0f, nullptr, nullptr, 0.0f, false);
    // The actor is already in the game at this point, so it must be taken out before it is
    // deleted.
    if (!ring) {
        game_.removeEntity(actor);
        delete actor;
        return nullptr;
    }
    ring->setLifetime(lifeSeconds);
    ring->setDontSave(true);
    return actor;
}

// The pointer is dead after this call unless it was not an Entity, in which case nothing happens.
void Spawner::removeAndDelete(EntityBase* entity) {
    Entity* found = asEntity(entity);
    if (!found) return;
    game_.removeEntity(found);
    delete found;
}

void Spawner::blowOutTorches(const WorldPosition& position, float radius, float windSpeed) {
    std::vector<Entity*> near;
    game_.queryEntitiesNear(position, radius, false, near);
    for (Entity* entity : near) {
        auto* torch = dynamic_cast<Torch*>(entity);
        // A torch whose maxWind is zero or less cannot be blown out. For the others the limit
        // itself is enough: with a maxWind of 30, a wind of 30 puts the torch out and a wind of 29
        // does not.
        if (!torch || !(torch->maxWind() > 0.0f) || torch->maxWind() > windSpeed) continue;
        torch->setOn(false);
        // Switching the torch off is followed by a light update so that its light matches the new
        // state.
        torch->updateLight();
    }
}
