#pragma once
// The server's covenant; its own operations arrive with the covenant issues.
#include "shared/CovenantBase.h"

class Entity;

class Covenant : public CovenantBase {
public:
    // The covenant's own tick and its crystal upkeep arrive with the
    // covenant work.
    virtual void update(float seconds) { (void)seconds; }
    virtual void payUpkeep() {}
    // A stat of the covenant's lifestone when the entity is that lifestone;
    // the lifestone arrives with the covenant work, 0 until then.
    virtual int32_t getLifestoneStat(int32_t stat, const Entity* entity) const {
        (void)stat, (void)entity;
        return 0;
    }
};
