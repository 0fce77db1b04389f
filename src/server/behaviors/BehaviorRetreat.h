#pragma once
// Runs from the current target: when its nerve breaks (morale below 0), when
// the target comes nearer than MinRange, right after its own hit landed
// (OnHit), while hidden (WhenHidden) or below LowHealth of its health; then
// it pauses RetreatTime before running again (negative morale never waits).
#include "engine/core/WorldPosition.h"
#include "server/behaviors/BehaviorBase.h"
#include "shared/CountdownTimer.h"

class BehaviorRetreat : public BehaviorBase {
public:
    BehaviorRetreat();
    void copyFrom(const BehaviorBase& source) override;
    void loadData(DatabaseEntry* entry) override;
    int32_t getType() const override { return ActorBehavior::Retreat; }
    bool canStart() override;
    bool shouldContinue() override;
    void start() override;
    void stop() override;
    void update(float) override {}
    void onEvent(int32_t code, Entity* entity) override;
    void onGameEvent(Event* event) override;

    // Where a retreat would go now: away from the target, turned up to 90
    // degrees either way, RetreatDistance off, on the nearest open spot of the
    // rings up to a block's width around it.
    WorldPosition findRetreatSpot() const;

    // ---- Fields' accessors ----
    float minRange() const { return minRange_; }
    const CountdownTimer& retreatTimer() const { return retreatTimer_; }
    bool hitLanded() const { return hitLanded_; }
    float retreatDistance() const { return retreatDistance_; }
    float lowHealth() const { return lowHealth_; }
    bool useMorale() const { return useMorale_; }

private:
    float minRange_ = 0.0f;
    CountdownTimer retreatTimer_;
    bool hitLanded_ = false;
    bool onHit_ = false;
    bool whenHidden_ = false;
    bool dontRunWhenTargeted_ = false;
    bool dontRunWhenHateEnemy_ = false;
    float retreatDistance_ = 0.0f;
    float lowHealth_ = 0.0f;
    bool useMorale_ = false;
};
