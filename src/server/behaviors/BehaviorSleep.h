#pragma once
// Does nothing and never ends: the behaviours after it never run. An unknown
// name in a stack becomes one.
#include "server/behaviors/BehaviorBase.h"

class BehaviorSleep : public BehaviorBase {
public:
    void copyFrom(const BehaviorBase& source) override;
    int32_t getType() const override { return ActorBehavior::Sleep; }
    bool canStart() override { return true; }
    bool shouldContinue() override { return true; }
    void update(float seconds) override;
};
