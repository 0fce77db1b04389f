#pragma once
// Walks the owner back to its home in legs of 250 (on the town level) and
// gives up after too many failed walks: it then warps home when it stops, or
// remembers where it gave up so that it does not start again from there.
#include "engine/core/WorldPosition.h"
#include "server/behaviors/BehaviorBase.h"

class BehaviorReturnHome : public BehaviorBase {
public:
    // One leg's length on the town level.
    static constexpr float kLegLength = 250.0f;
    // Nearer than this to home the walk is done.
    static constexpr float kHomeDistance = 100.0f;
    static constexpr float kStandDistance = 0.5f;
    // More failed walks in a row than this end the walk.
    static constexpr int32_t kMaxFailures = 9;

    // No settings.
    void copyFrom(const BehaviorBase& source) override;
    int32_t getType() const override { return ActorBehavior::ReturnHome; }
    bool canStart() override;
    bool shouldContinue() override;
    void start() override;
    void stop() override;
    void update(float seconds) override;
    void onEvent(int32_t code, Entity* entity) override;

    // Whether the owner may be put home at once when the walk failed.
    bool mayWarpHome() const;

    // ---- Fields' accessors ----
    const WorldPosition& home() const { return home_; }
    const WorldPosition& giveUpPosition() const { return giveUpPosition_; }
    bool warpHomeOnStop() const { return warpHomeOnStop_; }
    int32_t failures() const { return failures_; }
    bool needWalk() const { return needWalk_; }

private:
    // fromUpdate: a fresh walk, which clears the failures.
    void walkHome(bool fromUpdate);

    WorldPosition home_;
    WorldPosition giveUpPosition_;
    bool warpHomeOnStop_ = false;
    int32_t failures_ = 0;
    bool needWalk_ = false;
};
