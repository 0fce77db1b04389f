#pragma once
// Something that blocks a passage until it is opened: it may be locked by a
// key, stuck, trapped, breakable, secret or an illusion, and double wide. A
// double-wide door is two doors: the primary the level placed and the
// secondary it makes beside itself, which hands every use, blow and lock
// pick to the primary. Opening and closing pass through their clips, and the
// door stays solid until the opening clip has ended.
#include <cstdint>
#include <string>

#include "engine/data/SafeClass.h"
#include "server/Entity.h"

class DatabaseEntry;
class Trap;

namespace DoorState {
constexpr int32_t Closed = 0;
constexpr int32_t Open = 1;
constexpr int32_t Opening = 2;
constexpr int32_t Closing = 3;
}  // namespace DoorState

class Door : public Entity {
public:
    // The stat objects answer with their level.
    static constexpr int32_t kLevelStat = 10;
    // Longest key or found-info name a saved door may bring back.
    static constexpr int32_t kMaxSavedName = 1024;

    Door();
    ~Door() override;

    // ---- EntityBase and Entity operations ----
    void loadFromDatabase(DatabaseEntry* entry) override;
    void update(float seconds) override;
    // A door at rest shows its state's clip.
    void chooseIdleAnimation(int32_t reason) override;
    int32_t getStat(int32_t stat) const override;
    bool isChestOrDoor() const override { return true; }
    void setupForLevel(int32_t levelIndex) override;
    void writeNetworkState(BitStream& stream, Player* receivingPlayer) override;
    void takeDamage(int32_t amount, Entity* attacker, bool overTime, bool silent, bool critical, bool crushing,
                    bool stunning, bool deepWound) override;
    void onAttackedBy(Entity* attacker) override;
    void use(Entity* user) override;
    void pickLock(Entity* picker) override;
    bool acceptsSignals() const override { return primary_; }
    void setUnlockName(const std::string& unlockName) override { requiresKey_ = unlockName; }
    void onSignal(Entity* source, const std::string& signalName) override;
    bool isSavedWithWorld() const override;
    void save(BitStream& stream) override;
    // False, the door unchanged, for a record the stream does not hold
    // whole, a state outside 0-3 or a name longer than kMaxSavedName.
    bool load(int32_t version, BitStream& stream) override;
    int32_t getEntityType() const override { return EntityTypeCode::Door; }
    float getHitDurabilityMult() const override { return hitDurabilityMult_; }
    bool canBeAttacked() const override { return canAttack_; }

    // ---- Opening and closing ----
    // Opens a closed door or closes an open one; silent keeps the finding
    // of a secret and the found message quiet.
    void toggle(Entity* user, bool silent);
    // The closed secret doors beside this one with the same secret and
    // illusion flags open too.
    void openMatchingNeighbours(Entity* user);
    // A plain primary half (neither secret nor illusion) needs a basic key.
    void setBasicKeyIfPlain();
    // The entry announced when the door is opened; a door with it needs at
    // least a basic key.
    void setFoundInfo(DatabaseEntry* entry);
    // The door needs a key: the basic one when it names none.
    void requireBasicKey() {
        if (requiresKey_.empty()) requiresKey_ = "KeyBasic";
    }
    // Makes this door the secondary half of the given primary.
    void setOtherHalf(Door* door);

    // ---- Traps, owned by the door ----
    bool hasTrap() const { return trap_ != nullptr; }
    // A trap of the trap table's kind for the monster level of the door's
    // level; dropped again when its kind stays off objects.
    void createTrap();
    // The kind weak eyes see, whether the door is trapped or not.
    void createDecoyTrap();
    Trap* trap() const { return trap_; }
    Trap* decoyTrap() const { return decoyTrap_; }
    // Seconds the trap waits on an opening: the opening clip's length.
    float trapDelay() const;

    // ---- Fields' accessors ----
    int32_t state() const { return state_; }
    bool doubleWide() const { return doubleWide_; }
    bool primary() const { return primary_; }
    Door* otherHalf() const { return otherHalf_.get(); }
    const std::string& requiresKey() const { return requiresKey_; }
    void setRequiresKey(const std::string& key) { requiresKey_ = key; }
    bool stuck() const { return stuck_; }
    void setStuck(bool value) { stuck_ = value; }
    bool secret() const { return secret_; }
    bool illusion() const { return illusion_; }
    bool canAttack() const { return canAttack_; }
    bool broken() const { return broken_; }
    float fadeTime() const { return fadeTime_; }
    float damageNoiseRange() const { return damageNoiseRange_; }
    DatabaseEntry* foundInfo() const { return foundInfo_; }

private:
    friend struct DoorKeys;  // its source's key table

    // Both halves solid or not.
    void setBothSolid(bool value);
    // The clip of the state; a finished transition moves the state on.
    void showState();
    // A state whose resting clip the model lacks is reached at once, with
    // one warning naming the model.
    bool lacksClip(const char* clip);
    void sendMessage(Entity* user, int32_t kind, const std::string& text);
    // Makes the secondary half; false when the game refused it.
    bool makeSecondaryHalf(int32_t levelIndex);
    void fadeOnce(float seconds);

    int32_t state_ = DoorState::Closed;
    bool doubleWide_ = false;  // "DoubleWide"
    bool primary_ = true;
    SafePointer<Door> otherHalf_;
    float trapChance_ = 0.0f;      // "TrapChance"
    Trap* trap_ = nullptr;         // owned
    Trap* decoyTrap_ = nullptr;    // owned
    std::string requiresKey_;      // "RequiresKey"
    float basicKeyChance_ = 0.0f;  // "BasicKeyChance"
    float stuckChance_ = 0.0f;     // "StuckChance"
    bool stuck_ = false;
    bool secret_ = false;     // "Secret"
    bool illusion_ = false;   // "Illusion"
    bool canAttack_ = false;  // "CanAttack"
    bool broken_ = false;
    int32_t minHealth_ = 0;          // "MinHealth"
    int32_t maxHealth_ = 0;          // "MaxHealth"
    float damageNoiseRange_ = 0.0f;  // "DamageNoiseRange"
    float fadeTime_ = 0.0f;          // "FadeTime"
    DatabaseEntry* foundInfo_ = nullptr;
    float hitDurabilityMult_ = 0.0f;  // "HitDurabilityMult"
    bool fadeStarted_ = false;
};
