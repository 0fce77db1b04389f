#pragma once
// Behaviours with one job each: Suicide drops dead next to its enemy; Spawner
// makes inert creatures beside itself while an enemy is near; Pray uses the
// prayer skill to get its power back; LifestoneRegen sends a covenant member
// to its lifestone to heal.
#include <string>

#include "server/behaviors/BehaviorBase.h"
#include "shared/CountdownTimer.h"

class BehaviorSuicide : public BehaviorBase {
public:
    void copyFrom(const BehaviorBase& source) override;
    // "MaxSuicideRange" of the monster's own entry.
    void loadMonsterData(DatabaseEntry* monsterEntry) override;
    int32_t getType() const override { return ActorBehavior::Suicide; }
    bool canStart() override;
    bool shouldContinue() override { return !finished_; }
    // Health 0: its death follows in its own update.
    void start() override;
    void update(float) override {}

    float maxSuicideRange() const { return maxSuicideRange_; }

private:
    float maxSuicideRange_ = 0.0f;
};

class BehaviorSpawner : public BehaviorBase {
public:
    BehaviorSpawner();
    void copyFrom(const BehaviorBase& source) override;
    // "SpawnEntity" is kept only for an entry of entry type Actor; any other
    // (a monster type above all) is reported once here and never spawns.
    void loadData(DatabaseEntry* entry) override;
    int32_t getType() const override { return ActorBehavior::Spawner; }
    bool canStart() override;
    bool shouldContinue() override { return false; }
    void start() override;
    void update(float) override {}

    float maxRange() const { return maxRange_; }
    const CountdownTimer& spawnTimer() const { return spawnTimer_; }
    DatabaseEntry* spawnEntity() const { return spawnEntity_; }

private:
    // The new actor stands on the first free grid step around the owner.
    void spawnOne();

    float maxRange_ = 0.0f;
    CountdownTimer spawnTimer_;
    DatabaseEntry* spawnEntity_ = nullptr;
    // Names the spawner in its one warning when the table is too full.
    std::string dataName_;
};

class BehaviorPray : public BehaviorBase {
public:
    BehaviorPray();
    void copyFrom(const BehaviorBase& source) override;
    void loadData(DatabaseEntry* entry) override;
    int32_t getType() const override { return ActorBehavior::Pray; }
    bool canStart() override;
    bool shouldContinue() override;
    void start() override;
    void stop() override { prayTimer_.start(); }
    void update(float) override {}

    const CountdownTimer& prayTimer() const { return prayTimer_; }

private:
    CountdownTimer prayTimer_;
};

class BehaviorLifestoneRegen : public BehaviorBase {
public:
    // How near the lifestone it must stand to use it.
    static constexpr float kUseDistance = 96.0f;

    void copyFrom(const BehaviorBase& source) override;
    void loadData(DatabaseEntry* entry) override;
    int32_t getType() const override { return ActorBehavior::LifestoneRegen; }
    bool canStart() override;
    bool shouldContinue() override;
    void stop() override;
    void update(float seconds) override;
    bool usesObject(const Entity* entity) const override;

    float maxDistance() const { return maxDistance_; }
    bool isUsing() const { return using_; }

private:
    // Its covenant's lifestone, or null.
    Entity* lifestone() const;

    float maxDistance_ = 0.0f;
    bool using_ = false;
};
