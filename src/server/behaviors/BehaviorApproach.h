#pragma once
// Walks up to the current target once it is farther than MaxRange, until it
// is nearer than MaxOptimalRange.
#include "server/behaviors/BehaviorBase.h"

class BehaviorApproach : public BehaviorBase {
public:
    void copyFrom(const BehaviorBase& source) override;
    void loadData(DatabaseEntry* entry) override;
    int32_t getType() const override { return ActorBehavior::Approach; }
    bool canStart() override;
    bool shouldContinue() override;
    void start() override { walk(); }
    void stop() override;
    void update(float) override { walk(); }

    float maxOptimalRange() const { return maxOptimalRange_; }
    float maxRange() const { return maxRange_; }

private:
    void walk();

    float maxOptimalRange_ = 0.0f;
    float maxRange_ = 0.0f;
};
