#pragma once
// Uses the skill the owner's skill list prefers at the moment, then waits the
// archetype's skill wait; busy while the use's animations play or its
// delayed effect is queued.
#include "server/behaviors/BehaviorBase.h"
#include "shared/CountdownTimer.h"

class Skill;

class BehaviorUseSkill : public BehaviorBase {
public:
    BehaviorUseSkill();
    // No settings.
    void copyFrom(const BehaviorBase& source) override;
    int32_t getType() const override { return ActorBehavior::UseSkill; }
    bool canStart() override;
    bool shouldContinue() override;
    bool isBusy() override { return shouldContinue(); }
    void start() override;
    void stop() override;
    void update(float seconds) override;
    void onEvent(int32_t code, Entity* entity) override;

    // ---- Fields' accessors ----
    const CountdownTimer& waitTimer() const { return waitTimer_; }
    int32_t castAnimation() const { return castAnimation_; }
    int32_t useAnimation() const { return useAnimation_; }

private:
    Skill* preferredSkill() const;

    CountdownTimer waitTimer_;
    int32_t castAnimation_ = -1;
    int32_t useAnimation_ = -1;
};
