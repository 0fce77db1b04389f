#pragma once
// Walks to the enemy the hate list chose and strikes it in reach; runs after
// it when it flees, and gives up (forgets its enemies and hides) once a chase
// has lasted longer than ChaseTime.
#include <string>

#include "engine/core/GameClock.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/SafeClass.h"
#include "server/behaviors/BehaviorBase.h"
#include "shared/CountdownTimer.h"

class BehaviorMelee : public BehaviorBase {
public:
    // A target fleeing less than this far in one update is standing still.
    static constexpr float kFleeStep = 1.0f;
    // Chasing ends this long after the target was last seen fleeing.
    static constexpr float kChaseLinger = 2.0f;
    // The give-up sound reaches clients this far away.
    static constexpr float kGiveUpSoundRange = 400.0f;

    BehaviorMelee();
    void copyFrom(const BehaviorBase& source) override;
    void loadMonsterData(DatabaseEntry* monsterEntry) override;
    int32_t getType() const override { return ActorBehavior::Melee; }
    bool canStart() override;
    bool shouldContinue() override;
    bool isBusy() override { return waitingOnAnimation_; }
    void start() override;
    void stop() override;
    void update(float seconds) override;
    void debugPrint() const override;

    // ---- Fields' accessors ----
    Entity* chaseTarget() const { return chaseTarget_.get(); }
    bool chasing() const { return chasing_; }
    float chaseTime() const { return chaseTime_; }
    bool gaveUp() const { return gaveUp_; }
    float chaseTimeLimit() const { return chaseTimeLimit_; }
    float sprintChance() const { return sprintChance_; }
    const std::string& chaseGiveUpSound() const { return chaseGiveUpSound_; }
    const CountdownTimer& attackTimer() const { return attackTimer_; }
    bool waitingOnAnimation() const { return waitingOnAnimation_; }

private:
    void startChasing();
    void stopChasing();
    // Whether the target moved away from where the owner saw it last.
    bool targetFlees(const Entity* target) const;
    void strike(Entity* target);

    // A safe pointer: between two updates the entity may be destroyed and
    // its memory reused, and a plain one would then compare equal to a
    // stranger.
    SafePointer<Entity> chaseTarget_;
    WorldPosition lastTargetPosition_;
    bool chasing_ = false;
    float chaseTime_ = 0.0f;
    GameClock lastFleeTime_;
    float chaseTimeLimit_ = 0.0f;
    bool gaveUp_ = false;
    std::string chaseGiveUpSound_;
    float sprintChance_ = 0.0f;
    CountdownTimer attackTimer_;
    bool waitingOnAnimation_ = false;
    int32_t strikeAnimation_ = 1;
};
