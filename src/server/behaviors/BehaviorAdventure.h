#pragma once
// Roams: heads for a final goal (its covenant's travel goal, else a random
// open spot of its level) in legs of StepDistance with a random sway, and
// chooses anew when walks keep failing or it stands stuck.
#include "engine/core/WorldPosition.h"
#include "server/behaviors/BehaviorBase.h"

class BehaviorAdventure : public BehaviorBase {
public:
    // Within this of the last position the owner has not moved.
    static constexpr float kStuckDistance = 0.5f;
    // More updates without moving than this drop both goals.
    static constexpr int32_t kMaxStuck = 20;

    void copyFrom(const BehaviorBase& source) override;
    void loadData(DatabaseEntry* entry) override;
    int32_t getType() const override { return ActorBehavior::Adventure; }
    bool canStart() override;
    bool shouldContinue() override { return canStart(); }
    void stop() override;
    void update(float seconds) override;
    void onEvent(int32_t code, Entity* entity) override;

    // ---- Fields' accessors ----
    bool needWalk() const { return needWalk_; }
    int32_t failures() const { return failures_; }
    bool hasFinalGoal() const { return hasFinalGoal_; }
    const WorldPosition& finalGoal() const { return finalGoal_; }
    bool hasStepGoal() const { return hasStepGoal_; }
    const WorldPosition& stepGoal() const { return stepGoal_; }
    float stepDistance() const { return stepDistance_; }
    float maxRandomOffset() const { return maxRandomOffset_; }
    int32_t maxFailures() const { return maxFailures_; }
    int32_t stuckCount() const { return stuckCount_; }

private:
    void chooseFinalGoal();
    void chooseStepGoal();
    // The owner's covenant's travel goal, when it has one.
    bool travelGoal(WorldPosition& out) const;

    bool needWalk_ = false;
    int32_t failures_ = 0;
    bool hasFinalGoal_ = false;
    WorldPosition finalGoal_;
    bool hasStepGoal_ = false;
    WorldPosition stepGoal_;
    float stepDistance_ = 0.0f;
    float maxRandomOffset_ = 0.0f;
    int32_t maxFailures_ = 0;
    WorldPosition lastPosition_;
    int32_t stuckCount_ = 0;
};
