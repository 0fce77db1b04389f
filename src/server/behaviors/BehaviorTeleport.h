#pragma once
// The blinking behaviours, each acting in one tick: Teleport blinks 200 away
// from a target nearer than MinRange (then waits TeleportTime);
// TeleportRaid brings a raider to the raided covenant's lifestone;
// TeleportToLeader brings a follower next to its player leader.
#include "server/behaviors/BehaviorBase.h"
#include "shared/CountdownTimer.h"

class BehaviorTeleport : public BehaviorBase {
public:
    // How far a blink carries it from the target.
    static constexpr float kBlinkDistance = 200.0f;

    BehaviorTeleport();
    void copyFrom(const BehaviorBase& source) override;
    // "MinRange" and "TeleportTime" of the monster's own entry.
    void loadMonsterData(DatabaseEntry* monsterEntry) override;
    int32_t getType() const override { return ActorBehavior::Teleport; }
    bool canStart() override;
    bool shouldContinue() override { return false; }
    void start() override;
    void stop() override { teleportTimer_.start(); }
    void update(float) override {}

    float minRange() const { return minRange_; }
    const CountdownTimer& teleportTimer() const { return teleportTimer_; }

private:
    float minRange_ = 0.0f;
    CountdownTimer teleportTimer_;
};

class BehaviorTeleportRaid : public BehaviorBase {
public:
    void copyFrom(const BehaviorBase& source) override;
    void loadData(DatabaseEntry* entry) override;
    int32_t getType() const override { return ActorBehavior::TeleportRaid; }
    bool canStart() override;
    bool shouldContinue() override { return false; }
    void start() override;
    void update(float) override {}

    float maxRange() const { return maxRange_; }
    float maxRangeWithEnemy() const { return maxRangeWithEnemy_; }

private:
    float maxRange_ = 0.0f;
    float maxRangeWithEnemy_ = 0.0f;
};

class BehaviorTeleportToLeader : public BehaviorBase {
public:
    static constexpr int32_t kTries = 10;

    void copyFrom(const BehaviorBase& source) override;
    void loadData(DatabaseEntry* entry) override;
    int32_t getType() const override { return ActorBehavior::TeleportToLeader; }
    bool canStart() override;
    bool shouldContinue() override { return false; }
    void start() override;
    void update(float) override {}

    float maxOptimalRange() const { return maxOptimalRange_; }
    float maxRange() const { return maxRange_; }

private:
    float maxOptimalRange_ = 0.0f;
    float maxRange_ = 0.0f;
};
