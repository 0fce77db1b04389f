#pragma once
// What the effects ask of the entities they are bound to. The effects sit
// below the client's entity mirrors, so an effect holds its entity as a
// safe pointer and asks the host installed by the client for everything on
// the entity side (and for the client's weather, pause and random streams).
#include <cstdint>
#include <string>

#include "engine/core/Matrix.h"
#include "engine/core/Vector.h"
#include "engine/core/WorldPosition.h"

class RandomSystem;
class ResourceHandle;
class SafeClass;

class EffectHost {
public:
    virtual ~EffectHost() = default;

    // ---- The entity ----
    // A tag of the entity's model in the world; the entity's own place when
    // it has no such tag. False when the entity has no place.
    virtual bool tagTransform(SafeClass* entity, int32_t tag, WorldPosition3& where, Matrix3& rotation) = 0;
    // The named point of the entity's model; -1 without a model or point.
    virtual int32_t modelPoint(SafeClass* entity, const std::string& name) = 0;
    // The entity it is attached to, or none.
    virtual SafeClass* parent(SafeClass* entity) = 0;
    virtual float opacity(SafeClass* entity) = 0;
    // The flag word's hidden bit (0x400).
    virtual bool hidden(SafeClass* entity) = 0;
    virtual bool dead(SafeClass* entity) = 0;
    // The table mirror of the local hero, who shows its own effects.
    virtual bool isLocalPlayerMirror(SafeClass* entity) = 0;
    virtual void itemTypeColor(SafeClass* entity, float rgb[3]) = 0;
    // The covenant's colour, or the first colour of the colour table.
    virtual void covenantColor(SafeClass* entity, float rgb[3]) = 0;
    // A point of the model shown in an equipment slot; -1 without one.
    virtual int32_t equipmentPoint(SafeClass* entity, int32_t location, const std::string& name) = 0;
    virtual bool equipmentTagTransform(SafeClass* entity, int32_t location, int32_t tag, WorldPosition3& where,
                                       Matrix3& rotation) = 0;
    // The entity attached to it at that tag, or none.
    virtual SafeClass* attachedEntity(SafeClass* entity, int32_t tag) = 0;
    // The tags of the two end entities of its beam record; false when
    // either end is missing.
    virtual bool beamEnds(SafeClass* entity, WorldPosition3& start, WorldPosition3& end) = 0;
    // From a point to the "bladeTop" of the main-hand weapon of the entity
    // (or its parent); 0 without one.
    virtual float weaponLength(SafeClass* entity, const WorldPosition3& from) = 0;

    // ---- The client ----
    virtual float weatherIntensity() = 0;
    virtual void wind(float& x, float& y) = 0;
    virtual float areaWeatherMultiplier() = 0;
    // Below 90 the weather freezes.
    virtual int32_t climateValue() = 0;
    // Paused by the player, with no menu pausing the game.
    virtual bool paused() = 0;
    virtual bool projectToScreen(const WorldPosition3& position, Vec2& out) = 0;
    // One sound, unpositioned, when sounds are playing.
    virtual void playSound(const ResourceHandle& sound) = 0;
    // The client half's generators, never the server's.
    virtual RandomSystem& random() = 0;
};

extern EffectHost* gEffectHost;
