#pragma once
// The trap a chest, a door or a ground trap carries. Sprung by its host, it
// gives the victim a chance to disarm it, waits a random delay and fires:
// its skill, an alarm the creatures around hear, its sound and its effect.
// A fired trap is spent unless it may fire again; a trap that launched a
// projectile stays armed while the projectile flies. It is no entity: its
// host owns it, and its delays are the Game's timed events aimed at it.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/data/Listener.h"
#include "engine/data/SafeClass.h"

class BitStream;
class Entity;
class Event;
class SkillBase;

class Trap : public Listener {
public:
    // How far its trigger, disarm and firing sounds carry.
    static constexpr float kSoundRange = 200.0f;
    // Seconds the firing effect is shown.
    static constexpr float kEffectSeconds = 5.0f;

    static Event* triggerEventType;
    static Event* activateEventType;
    static void registerEvents();
    static void registerHandlers();
    static void releaseEvents();

    Trap();
    // Cancels its queued events and deletes its skill.
    ~Trap() override;
    Trap(const Trap&) = delete;
    Trap& operator=(const Trap&) = delete;

    // ---- SimpleData and Listener operations (a Listener is SimpleData) ----
    // Set the owner first: the skill is made for it.
    void loadFromDatabase(DatabaseEntry* entry) override;
    ListenerClass* getListenerClass() const override;

    // Points at the host and rolls the trap level around the host's level.
    void setOwner(Entity* owner);
    // The victim springs the trap now (delay 0) or after delay x r; nothing
    // unless it is armed and the trigger chance succeeds.
    void trigger(float delay, Entity* victim);
    // The disarmer's DisarmTrap against the owner level; spent on success.
    bool tryDisarm(Entity* disarmer);
    // The spring and the firing, run by their events or at once.
    void onTrigger();
    void activate();
    void onTriggerEvent(Event* event);
    void onActivateEvent(Event* event);
    // Drops the queued spring of the victim (an interrupted opening).
    void cancelPendingTrigger(const Entity* victim);

    // The host's level (its stat 10), 0 without a host.
    int32_t ownerLevel() const;
    // Spent for good: single-use and spent, or its projectile is gone.
    bool isUsedUp() const;
    // The kind shown: the definition's database index; -1 without one.
    int32_t definitionIndex() const;

    // ---- Fields' accessors ----
    Entity* owner() const { return owner_.get(); }
    Entity* victim() const { return victim_.get(); }
    Entity* projectile() const { return projectile_.get(); }
    SkillBase* skill() const { return skill_; }
    bool triggered() const { return triggered_; }
    bool spent() const { return spent_; }
    bool firedProjectile() const { return firedProjectile_; }
    bool isGroundTrap() const { return isGroundTrap_; }
    void setGroundTrap(bool value) { isGroundTrap_ = value; }
    bool multipleTriggers() const { return multipleTriggers_; }
    bool allowedOnObjects() const { return allowedOnObjects_; }
    bool canBeDisarmed() const { return canBeDisarmed_; }
    int32_t trapLevel() const { return trapLevel_; }
    void setTrapLevel(int32_t level) { trapLevel_ = level; }
    float triggerChance() const { return triggerChance_; }
    float groundTrapDelayMult() const { return groundTrapDelayMult_; }

private:
    friend struct TrapKeys;  // its source's key table

    // ---- The skill, defined with the skills (creatures/TrapSkill.cpp) ----
    // A skill of the named definition for the owner; none for an empty
    // name, and none with one warning for a name no skill has.
    void loadSkill(const std::string& skillName);
    void deleteSkill();
    // Firing step 1: the skill's first matching kind. False when the trap
    // fizzled on a quest monster and the firing ends.
    bool performSkill();

    void playSound(const std::string& sound) const;
    void queue(Event* type, float delay);

    SafePointer<Entity> owner_;
    SafePointer<Entity> victim_;
    float triggerChance_ = 0.0f;        // "TriggerChance"
    std::string triggerSound_;          // "TriggerSound"
    std::string alarmSound_;            // "AlarmSound"
    std::string disarmSound_;           // "DisarmSound"
    std::string trapSound_;             // "TrapSound"
    std::string trapEffect_;            // "TrapEffect"
    float shortDelayMin_ = 0.0f;        // "ShortDelayMin"
    float shortDelayMax_ = 0.0f;        // "ShortDelayMax"
    float longDelayMin_ = 0.0f;         // "LongDelayMin"
    float longDelayMax_ = 0.0f;         // "LongDelayMax"
    float groundTrapDelayMult_ = 0.0f;  // "GroundTrapDelayMult"
    float dudChance_ = 0.0f;            // "DudChance"
    float longDelayChance_ = 0.0f;      // "LongDelayChance"
    float alarmChance_ = 0.0f;          // "AlarmChance"
    float alarmRange_ = 0.0f;           // "AlarmRange"
    SkillBase* skill_ = nullptr;        // "Skill", owned
    bool triggered_ = false;
    bool spent_ = false;
    SafePointer<Entity> projectile_;
    bool firedProjectile_ = false;
    bool isGroundTrap_ = false;
    bool silent_ = false;            // "Silent"
    bool multipleTriggers_ = false;  // "MultipleTriggers"
    int32_t trapLevel_ = 0;
    bool allowedOnObjects_ = true;          // not "NotAllowedOnObjects"
    bool dontAffectQuestMonsters_ = false;  // "DontEffectQuestMonsters"
    bool canBeDisarmed_ = false;            // "CanBeDisarmed"
};

// What a viewer makes of a chest's or door's lock and trap, written into the
// host's network record: the lock and its picking chance, the perception
// chance, the kind of trap shown (-1: none or spent) and the disarm chance.
// hostPerceptionLevel stands in when there is no real trap. The viewer may be
// null.
void writeTrapView(BitStream& stream, int32_t lockLevel, const std::string& lock, const Trap* trap, const Trap* decoy,
                   int32_t hostPerceptionLevel, const Entity* viewer);

// A trap of the trap table's kind for the monster level, its owner (a chest or
// a door) set first. The caller owns it.
Trap* makeObjectTrap(Entity* host, int32_t level);

// One pick of a chest's or door's lock: an open lock always gives, a locked
// one by the picker's LockPicking against lockLevel. announce tells of the
// outcome before its effects: a picked lock is cleared, earns experience and
// gives the picker a try at the trap; a failed pick may spring it. True when
// the lock gave.
bool pickObjectLock(Entity& picker, int32_t lockLevel, std::string& lock, Trap* trap,
                    const std::function<void(bool picked)>& announce);
