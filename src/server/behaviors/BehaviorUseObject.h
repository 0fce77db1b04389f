#pragma once
// Finds the nearest world object of a configured kind, walks to it and uses
// it: picks up money, puts out torches, works triggers, uses (or holds in
// use) objects of an entry, sets hazards on fire, or draws a status effect
// from a hazard of a damage type.
#include <string>

#include "engine/data/SafeClass.h"
#include "server/behaviors/BehaviorBase.h"
#include "shared/CountdownTimer.h"

class BehaviorUseObject : public BehaviorBase {
public:
    // The phases of a use.
    enum Phase : int32_t { Walking = 0, Arrived = 1, Using = 2, Done = 3 };
    // The use animation's priority.
    static constexpr int32_t kUsePriority = 9;

    BehaviorUseObject();
    void copyFrom(const BehaviorBase& source) override;
    void loadData(DatabaseEntry* entry) override;
    int32_t getType() const override { return ActorBehavior::UseObject; }
    bool canStart() override;
    bool shouldContinue() override;
    void start() override;
    void stop() override;
    void update(float seconds) override;
    void onEvent(int32_t code, Entity* entity) override;
    bool usesObject(const Entity* entity) const override { return entity && entity == object_.get(); }

    // The nearest object that qualifies now, or null.
    Entity* search() const;

    // ---- Fields' accessors ----
    Entity* object() const { return object_.get(); }
    int32_t phase() const { return phase_; }
    bool holding() const { return holding_; }
    const CountdownTimer& senseTimer() const { return senseTimer_; }
    // -1: no source type.
    int32_t sourceType() const { return sourceType_; }

private:
    bool qualifies(Entity* candidate) const;
    // The use's effects on the object and the owner, once per use.
    void useObject(Entity* object);

    std::string animName_;
    CountdownTimer senseTimer_;
    float maxRange_ = 0.0f;
    SafePointer<Entity> object_;
    int32_t phase_ = Walking;
    std::string objectEffect_;
    std::string useEffect_;
    std::string useSoundName_;
    int32_t sourceType_ = -1;
    std::string sourceUseEffect_;
    bool pickupGold_ = false;
    bool turnTorchesOff_ = false;
    bool useTriggers_ = false;
    DatabaseEntry* useObjectEntry_ = nullptr;
    bool startFire_ = false;
    bool onlyWhenHurt_ = false;
    bool holdUse_ = false;
    bool holding_ = false;
};
