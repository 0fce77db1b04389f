#pragma once
// What an object does beyond standing there, read from a hazard entry: how
// it answers the damage types that hit it, what it leaves when it dies or is
// removed, copies of itself it spreads, things it spawns by chance, and the
// kind of danger it is to creatures around it. Owned by its entity.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/SafeClass.h"

class DatabaseEntry;
class Entity;

class Hazard : public SafeClass {
public:
    Hazard() = default;
    ~Hazard() override;
    Hazard(const Hazard&) = delete;
    Hazard& operator=(const Hazard&) = delete;

    void loadFromDatabase(DatabaseEntry* entry) override;

    // A hazard of the entry carried by the owner; null without an entry.
    static Hazard* create(DatabaseEntry* entry, Entity* owner);
    // Once per tick, from the owner's update.
    static void update(Hazard* hazard);
    static void onDamageTyped(Hazard* hazard, Entity* attacker, int32_t damageType);
    static void onOwnerDeath(Hazard* hazard, Entity* attacker);
    // The named object at the owner's position; null for no name or when the
    // spawn fails.
    static Entity* spawnProduct(const std::string& productName, Hazard* hazard, Entity* attacker);
    // floor(strength + 0.5).
    int32_t roundedSourceStrength() const;

    // ---- Fields' accessors ----
    Entity* owner() const { return owner_.get(); }
    const std::string& onDeleteSpawn() const { return onDeleteSpawn_; }
    int32_t sourceType() const { return sourceType_; }
    bool flammable() const { return flammable_; }

private:
    friend struct HazardKeys;  // its source's key table
    SafePointer<Entity> owner_;
    std::string onDeathSpawn_;        // "OnDeathSpawn"
    std::string onDeathSpawnEffect_;  // "OnDeathSpawnEffect"
    bool spawnInvisible_ = false;     // "SpawnInvisible"
    bool triggerSpawn_ = false;       // "TriggerSpawn"
    float spawnFadeIn_ = 0.0f;        // "SpawnFadeIn"
    float spawnScaleIn_ = 0.0f;       // "SpawnScaleIn"
    std::string onDeleteSpawn_;       // "OnDeleteSpawn"
    float onDeathEarthquake_ = 0.0f;  // "OnDeathEarthquake"
    // Parallel: response i reacts to damageResponseTypes[i]. Entries missing
    // from the shorter lists read false and "".
    std::vector<int32_t> damageResponseTypes_;      // "DamageResponseType"
    std::vector<bool> damageResponseDestroy_;       // "DamageResponseDestroy"
    std::vector<std::string> damageResponseSpawn_;  // "DamageResponseSpawn"
    float fadeTime_ = 0.0f;                         // "FadeTime"
    int32_t sourceType_ = 0;                        // "SourceType"
    float sourceStrength_ = 0.0f;                   // "SourceStrength"
    float spawnOtherChance_ = 0.0f;                 // "SpawnOtherChance"
    std::string spawnOtherName_;                    // "SpawnOtherName"
    bool flammable_ = false;                        // "Flammable"
};
