#pragma once
// The half of every entity that the server and the client share. Only what
// the game data asks of an entity lives here so far: its stats and its
// maximum health. Header-only, so that the game data, which sits below the
// shared models, can ask an entity without linking against them.
#include <cstdint>

class EntityBase {
public:
    EntityBase() = default;
    virtual ~EntityBase() = default;
    EntityBase(const EntityBase&) = delete;
    EntityBase& operator=(const EntityBase&) = delete;

    // The entity's value of a CharacterStat; a plain entity has no stats.
    virtual int32_t getStat(int32_t) const { return 0; }

    // Below 1 the entity has no health at all.
    int32_t maxHealth = 0;
    int32_t health = 0;
};
