#pragma once
// A lever, a pressure plate or a hidden switch. Used by a player (or a
// monster allowed to), or walked up to, it fires once: its name goes out as
// a signal to every entity and the trigger quests, and it may count as a
// super secret, grant an unlock, reveal a gate deeper down and fade away.
// One without a fixed name links itself to an object nearby, or makes one.
#include <cstdint>
#include <string>

#include "server/Entity.h"

class Trigger : public Entity {
public:
    Trigger();
    ~Trigger() override;

    // ---- EntityBase and Entity operations ----
    void loadFromDatabase(DatabaseEntry* entry) override;
    void update(float seconds) override;
    void use(Entity* user) override;
    bool isSavedWithWorld() const override { return !(used_ && fadeTime_ > 0.0f); }
    void save(BitStream& stream) override;
    // False, the trigger unchanged, for a record the stream does not hold
    // whole or a name longer than kMaxSavedName.
    bool load(int32_t version, BitStream& stream) override;
    int32_t getEntityType() const override { return EntityTypeCode::Plain; }

    // Longest trigger name a saved trigger may bring back.
    static constexpr int32_t kMaxSavedName = 1024;

    // Sends the name once; nothing when used.
    void fire(Entity* user);
    // Takes the name "random<number>" and hands it to one object that
    // accepts signals within the random distance, or to a new level object.
    void linkRandomObject();
    // The level whose gate a firing reveals: the trigger's level plus the
    // offsets and the draw, held within 0 and the last level.
    static int32_t gateLevel(int32_t level, int32_t minOffset, int32_t maxOffset, int32_t lastLevel, float draw);

    // ---- Fields' accessors ----
    bool used() const { return used_; }
    const std::string& triggerName() const { return triggerName_; }
    void setTriggerName(const std::string& name) { triggerName_ = name; }
    float triggerDistance() const { return triggerDistance_; }
    float randomTriggerDistance() const { return randomTriggerDistance_; }
    bool superSecret() const { return superSecret_; }
    const std::string& unlockName() const { return unlockName_; }
    float fadeTime() const { return fadeTime_; }
    const std::string& spawnObjectName() const { return spawnObjectName_; }
    float spawnObjectDistance() const { return spawnObjectDistance_; }
    bool canMonsterUse() const { return canMonsterUse_; }
    int32_t unlockGateMinOffset() const { return unlockGateMinOffset_; }
    int32_t unlockGateMaxOffset() const { return unlockGateMaxOffset_; }

private:
    friend struct TriggerKeys;  // its source's key table

    void spawnLinkedObject();

    bool used_ = false;
    std::string triggerName_;             // "TriggerName"
    float triggerDistance_ = 0.0f;        // "TriggerDistance"
    float randomTriggerDistance_ = 0.0f;  // "RandomTriggerDistance"
    bool superSecret_ = false;            // "SuperSecret"
    std::string unlockName_;              // "UnlockName"
    float fadeTime_ = 0.0f;               // "FadeTime"
    std::string spawnObjectName_;         // "SpawnObjectName"
    float spawnObjectDistance_ = 0.0f;    // "SpawnObjectDistance"
    bool canMonsterUse_ = false;          // "CanMonsterUse"
    int32_t unlockGateMinOffset_ = 0;     // "UnlockGateMinOffset"
    int32_t unlockGateMaxOffset_ = 0;     // "UnlockGateMaxOffset"
};
