#pragma once
// A status effect on a server creature. Its own life on the server (start,
// ticks, auras, events, absorbs, damage) arrives with the status-effect work;
// until then it only carries the shared data the stat recalculation reads,
// and its operations give the neutral answer.
#include <cstdint>

#include "engine/data/SafeClass.h"
#include "shared/StatusEffectBase.h"

class DamageRangeList;
class Entity;

class StatusEffect : public StatusEffectBase {
public:
    // Still counts: neither flagged for removal nor ended.
    bool isValid() const { return !removeFlag && !ended; }
    // An entity event reaching the effect.
    void onEvent(int32_t code, Entity* other) { (void)code, (void)other; }
    // The effect's damage entries for a pass of the attack damage.
    void addDamage(DamageRangeList& list, int32_t pass) const { (void)list, (void)pass; }
    // The part of an amount of damage the effect lets through.
    int32_t absorbDamage(int32_t amount) { return amount; }

    // Set when the effect is to leave the creature at the next pruning.
    bool removeFlag = false;
    SafePointer<Entity> inflicter;
};
