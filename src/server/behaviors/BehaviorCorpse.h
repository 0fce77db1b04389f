#pragma once
// Behaviours that act on the bodies of other creatures: smashing one so it
// can never rise, eating one, and raising one. A corpse is a dead entity of
// no covenant (a covenant may still bring its members back). Each senses on
// a timer that runs only while it is asked and not current.
#include <string>
#include <vector>

#include "engine/data/SafeClass.h"
#include "server/behaviors/BehaviorBase.h"
#include "shared/CountdownTimer.h"

class DatabaseEntry;

class BehaviorDestroyCorpse : public BehaviorBase {
public:
    // The blow that smashes a body hits everything this near it.
    static constexpr int32_t kBlowDamage = 25;
    static constexpr float kBlowRadius = 100.0f;

    BehaviorDestroyCorpse();
    void copyFrom(const BehaviorBase& source) override;
    void loadData(DatabaseEntry* entry) override;
    int32_t getType() const override { return ActorBehavior::DestroyCorpse; }
    bool canStart() override;
    bool shouldContinue() override { return false; }
    void start() override;
    void update(float) override {}

    // The nearest corpse within range that is an actor; null for none.
    Actor* findCorpse() const;

    // ---- Fields' accessors ----
    float maxRange() const { return maxRange_; }
    const CountdownTimer& destroyTimer() const { return destroyTimer_; }

private:
    float maxRange_ = 0.0f;
    CountdownTimer destroyTimer_;
};

class BehaviorEatCorpse : public BehaviorBase {
public:
    // Phases of one meal.
    enum Phase : int32_t { Walking = 0, Arrived = 1, Eating = 2, Done = 3 };
    static constexpr int32_t kEatPriority = 9;
    static constexpr float kEffectSeconds = 5.0f;
    static constexpr float kSoundRange = 400.0f;
    // Standing this near the body (on both axes) the eater faces away from
    // where the body looks.
    static constexpr float kOnTopDistance = 0.1f;

    BehaviorEatCorpse();
    void copyFrom(const BehaviorBase& source) override;
    void loadData(DatabaseEntry* entry) override;
    int32_t getType() const override { return ActorBehavior::EatCorpse; }
    bool canStart() override;
    bool shouldContinue() override;
    void start() override;
    void update(float seconds) override;
    void onEvent(int32_t code, Entity* entity) override;

    // The nearest edible corpse within range; null for none.
    Actor* findCorpse() const;

    // ---- Fields' accessors ----
    int32_t maxCorpsesToEat() const { return maxCorpsesToEat_; }
    int32_t corpsesEaten() const { return corpsesEaten_; }
    int32_t phase() const { return phase_; }
    Actor* corpse() const { return corpse_.get(); }
    const std::vector<int32_t>& showSurface() const { return showSurface_; }
    const CountdownTimer& senseTimer() const { return senseTimer_; }

private:
    void eat(Actor* corpse);

    int32_t maxCorpsesToEat_ = 0;
    std::string animName_;
    CountdownTimer senseTimer_;
    float maxRange_ = 0.0f;
    DatabaseEntry* statusEffect_ = nullptr;
    float healthRegen_ = 0.0f;
    SafePointer<Actor> corpse_;
    int32_t phase_ = Walking;
    int32_t corpsesEaten_ = 0;
    std::vector<int32_t> showSurface_;
    bool canMove_ = false;
    std::string victimEffect_;
    std::string eatEffect_;
    std::string doneSoundName_;
    bool foodSpecificBonus_ = false;
    int32_t eatAnimation_ = -1;
};

class BehaviorRaiseDead : public BehaviorBase {
public:
    static constexpr int32_t kRaisePriority = 11;

    BehaviorRaiseDead();
    void copyFrom(const BehaviorBase& source) override;
    void loadData(DatabaseEntry* entry) override;
    int32_t getType() const override { return ActorBehavior::RaiseDead; }
    bool canStart() override;
    bool shouldContinue() override;
    void start() override;
    void update(float seconds) override;

    // The first corpse near the owner, in the level index's order, that
    // may be raised and sees the owner; null for none.
    Actor* findCorpse() const;

    // ---- Fields' accessors ----
    float maxRange() const { return maxRange_; }
    const DatabaseEntry* raiseEntity() const { return raiseEntity_; }
    bool raiseAnyFriendly() const { return raiseAnyFriendly_; }
    Actor* corpse() const { return corpse_.get(); }
    const CountdownTimer& raiseTimer() const { return raiseTimer_; }

private:
    float maxRange_ = 0.0f;
    DatabaseEntry* raiseEntity_ = nullptr;
    CountdownTimer raiseTimer_;
    bool raiseAnyFriendly_ = false;
    SafePointer<Actor> corpse_;
    std::string animName_;
    std::string effectName_;
    float effectTime_ = 0.0f;
    std::string statusEffect_;
    int32_t raiseAnimation_ = -1;
};
