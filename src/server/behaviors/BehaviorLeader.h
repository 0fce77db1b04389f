#pragma once
// A follower's two behaviours about its leader: FollowLeader runs after a
// leader farther than MaxRange until within MaxOptimalRange; AvoidLeader
// steps out of the way of a leader nearer than MinRange.
#include "engine/core/WorldPosition.h"
#include "server/behaviors/BehaviorBase.h"

class BehaviorFollowLeader : public BehaviorBase {
public:
    void copyFrom(const BehaviorBase& source) override;
    void loadData(DatabaseEntry* entry) override;
    int32_t getType() const override { return ActorBehavior::FollowLeader; }
    bool canStart() override;
    bool shouldContinue() override;
    void start() override;
    void stop() override;
    void update(float seconds) override;

    float maxOptimalRange() const { return maxOptimalRange_; }
    float maxRange() const { return maxRange_; }

private:
    // There is a leader to follow: none while the covenant raids and the
    // leader is away from the town.
    bool mayFollow() const;
    void setSprinting(bool sprinting);

    float maxOptimalRange_ = 0.0f;
    float maxRange_ = 0.0f;
};

class BehaviorAvoidLeader : public BehaviorBase {
public:
    // The leader's action code that asks the follower to stay (talking to it).
    static constexpr int32_t kStayActionCode = 4;

    void copyFrom(const BehaviorBase& source) override;
    void loadData(DatabaseEntry* entry) override;
    int32_t getType() const override { return ActorBehavior::AvoidLeader; }
    bool canStart() override;
    bool shouldContinue() override { return !finished_ && canStart(); }
    void start() override;
    void stop() override;
    void update(float) override {}
    void onEvent(int32_t code, Entity* entity) override;

    // One grid step away from the leader (straight away or 45 degrees to
    // either side) where the owner can stand, drawn from stream 0.
    bool findRandomSpotAround(WorldPosition& out) const;
    float minRange() const { return minRange_; }

private:
    float minRange_ = 0.0f;
};
