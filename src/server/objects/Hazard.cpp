/*
 * Gives an entity side effects read from database entries: answers to damage, death and removal,
 * chance spawns, and copies of itself. Entity::createHazard builds the hazards from the names in
 * the entity's "Hazard" list, and the entity keeps them in hazards_ until deleteHazards. The
 * entity forwards its tick, damage, death and removal to them, and their products come from
 * spawnProduct, except the chance spawn, which goes straight to spawnNamed. Spreading runs by a
 * timer instead: create schedules an event on the owner, and onSpreadEvent reads its arguments
 * back and places the copy.
 */
#include "server/objects/Hazard.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "gamedata/EntryReader.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/KeyTable.h"
#include "server/Announcer.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "worldgen/SpawnSystem.h"

namespace {
int32_t damageTypeOfName(std::string_view name) { return damageTypeFromName(name); }

// Null covers two cases that callers treat alike: there is no spawn system, or what came back is
// not an Entity.
Entity* spawnNamed(const std::string& objectName, const WorldPosition& position, bool search) {
    if (!gSpawnSystem) return nullptr;
    return dynamic_cast<Entity*>(gSpawnSystem->spawnObject(objectName, position, search));
}
}  // namespace

// The hazard's keys, read into its private fields: the class names this table its friend.
struct HazardKeys {
    static constexpr KeyRow<Hazard> rows[] = {
        {"OnDeathSpawn", &Hazard::onDeathSpawn_},
        {"OnDeathSpawnEffect", &Hazard::onDeathSpawnEffect_},
        {"SpawnInvisible", &Hazard::spawnInvisible_},
        {"TriggerSpawn", &Hazard::triggerSpawn_},
        {"SpawnFadeIn", &Hazard::spawnFadeIn_},
        {"SpawnScaleIn", &Hazard::spawnScaleIn_},
        {"OnDeleteSpawn", &Hazard::onDeleteSpawn_},
        {"OnDeathEarthquake", &Hazard::onDeathEarthquake_},
        {"DamageResponseType", &Hazard::damageResponseTypes_, &damageTypeOfName},
        // DamageResponseDestroy is a list of flags, read below.
        {"DamageResponseSpawn", &Hazard::damageResponseSpawn_},
        {"FadeTime", &Hazard::fadeTime_},
        {"SourceType", &Hazard::sourceType_, &damageTypeOfName, DamageType::Physical, EmptyName::Fallback},
        {"SourceStrength", &Hazard::sourceStrength_},
        {"SpawnOtherChance", &Hazard::spawnOtherChance_},
        {"SpawnOtherName", &Hazard::spawnOtherName_},
        {"Flammable", &Hazard::flammable_},
    };
};

Hazard::~Hazard() = default;

void Hazard::loadFromDatabase(DatabaseEntry* entry) {
    const EntryReader r(entry);
    readKeys(r, *this, HazardKeys::rows);
    std::vector<int32_t> destroy;
    r.getIntList("DamageResponseDestroy", destroy);
    // The assign drops flags from an earlier load. Any nonzero number counts as true, so a list of
    // 0, 2, 1 becomes false, true, true.
    damageResponseDestroy_.assign(destroy.size(), false);
    for (size_t i = 0; i < destroy.size(); ++i) damageResponseDestroy_[i] = destroy[i] != 0;
    // The lists are parallel; a reaction reads a missing flag as false and a
    // missing name as empty, so the data's slip only costs its own effect.
    const size_t responses = damageResponseTypes_.size();
    // Three types with two flags and three spawns only warn here; the hazard still loads. Without
    // an entry there is no name to print, so the check is skipped.
    if (entry && (damageResponseDestroy_.size() != responses || damageResponseSpawn_.size() != responses))
        printWarning("Hazard %s lists %zu damage responses, %zu destroy flags and %zu spawns\n", entry->name.c_str(),
                     responses, damageResponseDestroy_.size(), damageResponseSpawn_.size());
}

// The caller owns the result. A hazard without an owner is returned as it is, with no health
// adjustment and no spread event.
Hazard* Hazard::create(DatabaseEntry* entry, Entity* owner) {
    if (!entry) return nullptr;
    auto* hazard = new Hazard();
    hazard->setEntry(entry);
    hazard->owner_ = owner;
    if (!owner) return hazard;
    if (!hazard->damageResponseTypes_.empty() && owner->maxHealth() == 0) {
        // Something must be there to hit for the responses to happen.
        owner->setMaxHealth(1);
        // Set after the maximum, so that health does not stand above it even for a moment.
        owner->setHealth(1);
    }
    // An owner restored from a save is left out, so loading a world does not roll the spread
    // chance again for it.
    if (!owner->restoredFromSave() && randomChance(entry->getFloat("SpreadChance")) && gGame && gEventSystem &&
        Entity::spreadEventType) {
        // The three floats must be written in the order onSpreadEvent reads them: fade in, scale
        // in, move time. SpreadTime is not an argument but the delay before the event arrives.
        Event* event = gEventSystem->newEvent(Entity::spreadEventType);
        event->arguments.writeFloat(entry->getFloat("SpreadFadeIn"));
        event->arguments.writeFloat(entry->getFloat("SpreadScaleIn"));
        event->arguments.writeFloat(entry->getFloat("SpreadMoveTime"));
        gGame->events().scheduleEvent(event, owner, entry->getFloat("SpreadTime"));
    }
    return hazard;
}

void Hazard::update(Hazard* hazard) {
    // The chance is tested as "not above zero", which also turns away a NaN.
    if (!hazard || !hazard->owner_ || !(hazard->spawnOtherChance_ > 0.0f) || !gRandomSystem) return;
    // The roll happens at each call, so a chance of 0.01 spawns on about one update in a hundred;
    // changing how often updates run changes the spawn rate.
    if (gRandomSystem->randomFloat(RandomGeneral) < hazard->spawnOtherChance_)
        spawnNamed(hazard->spawnOtherName_, hazard->owner_->position(), true);
}

void Hazard::onDamageTyped(Hazard* hazard, Entity* attacker, int32_t damageType) {
    if (!hazard) return;
    // The loop does not stop at the first match: a damage type listed twice gives both of its
    // responses.
    for (size_t i = 0; i < hazard->damageResponseTypes_.size(); ++i) {
        if (hazard->damageResponseTypes_[i] != damageType) continue;
        const bool destroy = i < hazard->damageResponseDestroy_.size() && hazard->damageResponseDestroy_[i];
        if (destroy && hazard->owner_) Entity::fadeOutAndRemove(hazard->owner_, hazard->fadeTime_);
        if (i < hazard->damageResponseSpawn_.size()) spawnProduct(hazard->damageResponseSpawn_[i], hazard, attacker);
    }
}

void Hazard::onOwnerDeath(Hazard* hazard, Entity* attacker) {
    if (!hazard || !hazard->owner_) return;
    spawnProduct(hazard->onDeathSpawn_, hazard, attacker);
    // Read again because the product's spawn and signal can run other game code, and the safe
    // pointer may be empty afterwards.
    Entity* owner = hazard->owner_;
    if (!owner || !gGame) return;
    if (!hazard->onDeathSpawnEffect_.empty())
        gGame->spawnEffectEntity(hazard->onDeathSpawnEffect_, owner->position(), 5.0f);
    if (hazard->onDeathEarthquake_ > 0.0f)
        gGame->announcer().shakeCamera(owner->position(), hazard->onDeathEarthquake_);
}

Entity* Hazard::spawnProduct(const std::string& productName, Hazard* hazard, Entity* attacker) {
    if (productName.empty() || !hazard || !hazard->owner_) return nullptr;
    Entity* product = spawnNamed(productName, hazard->owner_->position(), false);
    if (!product) return nullptr;
    if (hazard->spawnInvisible_) product->setOpacity(0.0f);
    // The product gets a made-up unlock name and then at once the signal of that name, so it is
    // triggered as if by its own trigger. For a TrapGround this replaces the trigger name it had.
    if (hazard->triggerSpawn_ && product->acceptsSignals()) {
        // "hazard" takes 6 characters, an int32 at most 11 and the terminator 1, so 18 of the 24
        // bytes suffice.
        char signal[24];
        std::snprintf(signal, sizeof signal, "hazard%d", randomInt(RandomGeneral, 1000));
        product->setUnlockName(signal);
        product->onSignal(attacker, signal);
    }
    if (hazard->spawnFadeIn_ > 0.0f) Entity::fadeIn(product, hazard->spawnFadeIn_);
    if (hazard->spawnScaleIn_ > 0.0f) Entity::growIn(product, hazard->spawnScaleIn_);
    // Removal passes no attacker, and the product's ownership is then left alone.
    if (attacker) Entity::setOwnerOf(attacker, product);
    return product;
}

// Halves go up: 2.5 gives 3, 0.4 gives 0 and -0.5 gives 0.
int32_t Hazard::roundedSourceStrength() const { return int32_t(std::floor(sourceStrength_ + 0.5f)); }

// ---- The owner's side ----
void Entity::createHazard(Entity* entity, DatabaseEntry* definition) {
    if (!entity || !definition) return;
    std::vector<std::string> names;
    definition->getStringList("Hazard", names);
    // A name without an entry makes create return null and is skipped. Keep nulls out of hazards_:
    // the removal, source and flammable loops dereference its elements unchecked.
    for (const std::string& hazardName : names)
        if (Hazard* hazard = Hazard::create(findEntryOrNull(hazardName), entity)) entity->hazards_.push_back(hazard);
}

void Entity::deleteHazards() {
    for (Hazard* hazard : hazards_) delete hazard;
    hazards_.clear();
}

void Entity::updateHazards() {
    // Indexed rather than iterated, because a spawn can run code that changes hazards_; the size
    // and the element are read afresh at each step.
    for (size_t i = 0; i < hazards_.size(); ++i) Hazard::update(hazards_[i]);
}

void Entity::passDamageToHazards(Entity* attacker, int32_t damageType) {
    for (size_t i = 0; i < hazards_.size(); ++i) Hazard::onDamageTyped(hazards_[i], attacker, damageType);
}

void Entity::passDeathToHazards(Entity* attacker) {
    for (size_t i = 0; i < hazards_.size(); ++i) Hazard::onOwnerDeath(hazards_[i], attacker);
}

void Entity::spawnHazardsOnDelete() {
    // Has to run before deleteHazards, which empties the list this walks.
    for (size_t i = 0; i < hazards_.size(); ++i) {
        Hazard* hazard = hazards_[i];
        if (hazard->owner()) Hazard::spawnProduct(hazard->onDeleteSpawn(), hazard, nullptr);
    }
}

int32_t Entity::getHazardSourceStrengthOfType(const Entity* entity, int32_t damageType) {
    if (!entity) return 0;
    // The first positive strength wins, not the largest or the sum: matching strengths of 0.3, 2
    // and 5 round to 0, 2 and 5, and the answer is 2.
    for (const Hazard* hazard : entity->hazards_) {
        if (hazard->sourceType() != damageType) continue;
        const int32_t strength = hazard->roundedSourceStrength();
        if (strength > 0) return strength;
    }
    return 0;
}

int32_t Entity::getHazardSourceStrength(const Entity* entity) {
    return getHazardSourceStrengthOfType(entity, DamageType::Physical);
}

bool Entity::isFlammable(const Entity* entity) {
    if (!entity) return false;
    for (const Hazard* hazard : entity->hazards_)
        if (hazard->flammable()) return true;
    return false;
}

void Entity::spreadCopy(Entity* owner, float fadeInSeconds, float growInSeconds, float moveTime) {
    if (!owner || !gGame || !gRandomSystem) return;
    // Each component falls between -1 and 1, and normalizing leaves only the direction. With a
    // grid width of 10, a direction of (0.6, 0.8) moves the spot by 6 and 8. Without game data the
    // step is 0 and the search starts at the owner's own position.
    Vec2 direction{2.0f * gRandomSystem->randomFloat(RandomGeneral) - 1.0f,
                   2.0f * gRandomSystem->randomFloat(RandomGeneral) - 1.0f};
    vec2Normalize(direction);
    const float gridSize = gGameData ? gGameData->gridWidth : 0.0f;
    WorldPosition spot = owner->position();
    spot.valid = true;
    spot.x += direction.x * gridSize;
    spot.y += direction.y * gridSize;
    spot.normalize();
    snapToGrid(spot.x, spot.y);
    // Normalized a second time because the snap has changed x and y.
    spot.normalize();
    WorldPosition free;
    if (!gGame->findOpenSpot(spot, free, 4, owner, false, false, false, CollisionMask::Liquid)) return;
    const DatabaseEntry* entry = owner->getEntry();
    Entity* copy = entry ? spawnNamed(entry->name, free, false) : nullptr;
    if (!copy) return;
    copy->setFacing(owner->facing());
    if (fadeInSeconds > 0.0f) fadeIn(copy, fadeInSeconds);
    if (growInSeconds > 0.0f) growIn(copy, growInSeconds);
    if (moveTime > 0.0f) {
        // The copy is spawned on the free spot, then put back on its owner, so that it is seen
        // travelling to the spot already found for it.
        copy->setPosition(owner->position());
        moveTo(copy, free, moveTime);
    }
}

void Entity::onSpreadEvent(Event* event) {
    // Same order as create wrote them.
    const float fadeInSeconds = event->arguments.readFloat();
    const float growInSeconds = event->arguments.readFloat();
    const float moveTime = event->arguments.readFloat();
    spreadCopy(this, fadeInSeconds, growInSeconds, moveTime);
}
