#pragma once
// A trap on the floor of a level: at each think it looks for the nearest
// hero within its trigger distance (or every living creature, when it hits
// everything) and springs its trap on it; a trigger's named signal springs it
// too. A ground trap that fires once removes itself when its trap is spent.
// One database entry holds the ground trap's keys and its trap's.
#include <cstdint>
#include <string>

#include "server/Entity.h"
#include "shared/CountdownTimer.h"

class Trap;

class TrapGround : public Entity {
public:
    // The stats objects answer with their level: Skill1's index and Level.
    static constexpr int32_t kLevelStat = 10;
    static constexpr int32_t kLevelStatNamed = 84;
    // Longest trigger name a saved ground trap may bring back.
    static constexpr int32_t kMaxTriggerName = 1024;

    TrapGround();
    ~TrapGround() override;

    // ---- EntityBase and Entity operations ----
    void loadFromDatabase(DatabaseEntry* entry) override;
    void update(float seconds) override;
    int32_t getStat(int32_t stat) const override;
    bool isNonCombatant() const override { return true; }
    bool acceptsSignals() const override { return true; }
    void setUnlockName(const std::string& unlockName) override { triggerName_ = unlockName; }
    void onSignal(Entity* source, const std::string& signalName) override;
    bool isSavedWithWorld() const override;
    void save(BitStream& stream) override;
    // False, the ground trap unchanged, for a record the stream does not
    // hold whole or with a name over kMaxTriggerName bytes.
    bool load(int32_t version, BitStream& stream) override;
    int32_t getEntityType() const override { return EntityTypeCode::TrapGround; }

    // Its trap of its own entry; the spawn system calls it once made.
    void createTrap();

    // ---- Fields' accessors ----
    Trap* trap() const { return trap_; }
    bool fired() const { return fired_; }
    float maxTouchTime() const { return maxTouchTime_; }
    float triggerDistance() const { return triggerDistance_; }
    const CountdownTimer& thinkTimer() const { return thinkTimer_; }
    bool notifyQuests() const { return notifyQuests_; }
    void setNotifyQuests(bool value) { notifyQuests_ = value; }
    bool hitEverything() const { return hitEverything_; }
    bool multipleTriggers() const { return multipleTriggers_; }
    const std::string& triggerName() const { return triggerName_; }

private:
    friend struct TrapGroundKeys;  // its source's key table

    // The trap is used up: the quests count it and the ground trap goes.
    bool finishIfSpent();
    void think();

    bool fired_ = false;
    Trap* trap_ = nullptr;          // owned
    float maxTouchTime_ = 0.0f;     // "MaxTouchTime"
    float triggerDistance_ = 0.0f;  // "TriggerDistance"
    float thinkTime_ = 0.0f;        // "ThinkTime"
    CountdownTimer thinkTimer_;     // 0.9 to 1.1 x ThinkTime
    bool notifyQuests_ = false;
    bool hitEverything_ = false;     // "HitEverything"
    bool multipleTriggers_ = false;  // "MultipleTriggers"
    std::string triggerName_;        // "TriggerName"
};
