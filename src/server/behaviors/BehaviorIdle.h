#pragma once
// While a hero is about: paces between home and a spot nearby, stands still
// in between, faces its enemy and now and then makes its idle sound, which
// makes the others of its call group more likely to answer.
#include <string>

#include "engine/core/WorldPosition.h"
#include "server/behaviors/BehaviorBase.h"
#include "shared/CountdownTimer.h"

class BehaviorIdle : public BehaviorBase {
public:
    // A wander spot lies within these of home.
    static constexpr float kSpotRangeX = 250.0f;
    static constexpr float kSpotRangeY = 200.0f;
    // Within this of its goal the owner has arrived.
    static constexpr float kArrivalDistance = 0.5f;

    BehaviorIdle();
    void copyFrom(const BehaviorBase& source) override;
    void loadData(DatabaseEntry* entry) override;
    void loadMonsterData(DatabaseEntry* monsterEntry) override;
    int32_t getType() const override { return ActorBehavior::Idle; }
    bool canStart() override;
    bool shouldContinue() override;
    bool isBusy() override;
    void start() override;
    void stop() override;
    void update(float seconds) override;
    void onEvent(int32_t code, Entity* entity) override;
    void onGameEvent(Event* event) override;

    // The idle sound's chance after the world modifiers, the guard's half and
    // the rarity's factor.
    float idleSoundChance(bool answering) const;

    // ---- Fields' accessors ----
    bool wandering() const { return wandering_; }
    bool returning() const { return returning_; }
    bool hasSpot() const { return hasSpot_; }
    const WorldPosition& wanderSpot() const { return wanderSpot_; }
    bool answerPending() const { return answerPending_; }
    bool playingSoundAnimation() const { return playingSoundAnimation_; }
    float idleDistance() const { return idleDistance_; }
    float minSoundDistance() const { return minSoundDistance_; }
    float maxSoundDistance() const { return maxSoundDistance_; }
    float idleSoundChanceSetting() const { return idleSoundChance_; }
    float idleSoundAnswerChance() const { return idleSoundAnswerChance_; }
    bool dontInterruptPatrol() const { return dontInterruptPatrol_; }
    bool dontMove() const { return dontMove_; }
    bool dontRunWhenTargeted() const { return dontRunWhenTargeted_; }
    const std::string& idleSound() const { return idleSound_; }
    const std::string& idleSoundAnimation() const { return idleSoundAnimation_; }
    const CountdownTimer& thinkTimer() const { return thinkTimer_; }
    const CountdownTimer& soundTimer() const { return soundTimer_; }
    const CountdownTimer& stayStillTimer() const { return stayStillTimer_; }

private:
    void think();
    void arrive();
    // A reachable spot near home; false when the one drawn is not.
    bool chooseSpot();
    void makeIdleSound();
    bool isRenegade() const;

    CountdownTimer thinkTimer_;
    CountdownTimer soundTimer_;
    CountdownTimer stayStillTimer_;
    bool wandering_ = false;
    bool hasSpot_ = false;
    WorldPosition wanderSpot_;
    bool returning_ = false;
    float idleSoundChance_ = 0.0f;
    float idleSoundAnswerChance_ = 0.0f;
    std::string idleSoundAnimation_;
    bool playingSoundAnimation_ = false;
    float idleDistance_ = 1000.0f;
    std::string idleSound_;
    bool dontRunWhenTargeted_ = false;
    bool dontMove_ = false;
    bool answerPending_ = false;
    float minSoundDistance_ = 500.0f;
    float maxSoundDistance_ = 1000.0f;
    bool dontInterruptPatrol_ = false;
};
