#pragma once
// The tests' covenant: the smallest concrete one, led by whatever entity the
// test names.
#include "engine/data/SafeClass.h"
#include "server/Covenant.h"
#include "server/Entity.h"

class TestCovenant : public Covenant {
public:
    Entity* getLeader() const override { return leader.get(); }
    SafePointer<Entity> leader;
};
