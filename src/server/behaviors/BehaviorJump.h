#pragma once
// Leaps at the current target from MinRange to MaxRange, at most one attempt
// every AttemptTime, each attempt taken with AttemptChance. The flight is
// timed by the "startMarker" and "endMarker" server markers of the model's
// "jump" animation: airborne between them, on the landing spot after.
#include "engine/core/WorldPosition.h"
#include "server/behaviors/BehaviorBase.h"
#include "shared/CountdownTimer.h"

class BehaviorJump : public BehaviorBase {
public:
    // The jump animation's priority: above walking and attacks.
    static constexpr int32_t kJumpPriority = 11;

    BehaviorJump();
    void copyFrom(const BehaviorBase& source) override;
    // A data entry replaces every default, a missing key by 0.
    void loadData(DatabaseEntry* entry) override;
    int32_t getType() const override { return ActorBehavior::Jump; }
    bool canStart() override;
    bool shouldContinue() override { return !finished_; }
    // A jump is never interrupted.
    bool isBusy() override { return !finished_; }
    void start() override;
    void stop() override;
    void update(float seconds) override;

    // ---- Fields' accessors ----
    float minRange() const { return minRange_; }
    float maxRange() const { return maxRange_; }
    float attemptTime() const { return attemptTime_; }
    float attemptChance() const { return attemptChance_; }
    const CountdownTimer& attemptTimer() const { return attemptTimer_; }
    float jumpStart() const { return jumpStart_; }
    float jumpEnd() const { return jumpEnd_; }
    Vec2 velocity() const { return {velocityX_, velocityY_}; }
    bool hasLanding() const { return hasLanding_; }
    const WorldPosition& landing() const { return landing_; }

private:
    // Finds the landing and starts the flight; false when it gives up.
    bool takeOff();
    void land();

    float minRange_ = 100.0f;
    float maxRange_ = 300.0f;
    float attemptTime_ = 5.0f;
    float attemptChance_ = 0.5f;
    CountdownTimer attemptTimer_;
    // Frame positions of the markers in the jump animation.
    float jumpStart_ = 0.0f;
    float jumpEnd_ = 0.0f;
    float velocityX_ = 0.0f;
    float velocityY_ = 0.0f;
    int32_t jumpAnimation_ = -1;
    bool hasLanding_ = false;
    WorldPosition landing_;
};
