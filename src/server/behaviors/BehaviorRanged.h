#pragma once
// Shoots projectiles at the enemy the hate list chose while it stands within
// the band between MinFireRange and MaxFireRange.
#include <string>

#include "engine/data/SafeClass.h"
#include "server/behaviors/BehaviorBase.h"
#include "shared/CountdownTimer.h"

class BehaviorRanged : public BehaviorBase {
public:
    BehaviorRanged();
    void copyFrom(const BehaviorBase& source) override;
    void loadMonsterData(DatabaseEntry* monsterEntry) override;
    int32_t getType() const override { return ActorBehavior::Ranged; }
    bool canStart() override { return targetInBand(); }
    bool shouldContinue() override { return targetInBand(); }
    void update(float seconds) override;

    // ---- Fields' accessors ----
    Entity* target() const { return target_.get(); }
    float minFireRange() const { return minFireRange_; }
    float maxFireRange() const { return maxFireRange_; }
    const std::string& projName() const { return projName_; }
    const std::string& projAnim() const { return projAnim_; }
    int32_t projDamage() const { return projDamage_; }
    float projAttackSpeed() const { return projAttackSpeed_; }
    const CountdownTimer& fireTimer() const { return fireTimer_; }

private:
    // The owner has a current target with its centre distance in the band.
    bool targetInBand() const;
    void fire();

    CountdownTimer fireTimer_;
    // Refreshed every update; safe, so a destroyed target reads as none.
    SafePointer<Entity> target_;
    float minFireRange_ = 0.0f;
    float maxFireRange_ = 0.0f;
    std::string projName_;
    std::string projAnim_;
    int32_t projDamage_ = 0;
    float projAttackSpeed_ = 0.0f;
};
