#pragma once
// A covenant the game runs: a rival with a town raised when a new world is
// made (a lifestone, four relic pedestals, a leader and members of its
// definition's monster types, starting crystals, items and relics), its
// starting relations and treaties toward every covenant, and the seven
// timers its decisions run on. None of this is written to the world file.
//
// The covenant AI gives the decisions their bodies; until then the timers
// are set up and stand, and the hooks below answer neutrally.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/GameClock.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/SafeClass.h"
#include "server/Covenant.h"
#include "server/Entity.h"
#include "shared/CountdownTimer.h"

class Actor;
class CovenantTrait;
class Entity;
class ItemBase;
class Quest;

// What a covenant thinks of one other covenant.
struct CovenantOpinion {
    float fear = 0.0f;
    float tradeFactor = 0.0f;
    float demandFactor = 0.0f;
    float damageTaken = 0.0f;  // from that covenant's entities; decays
    float naturalHate = 0.0f;  // relation lost toward it every diplomacy period
    int32_t sharedAdventureTally = 0;
};

class ActorCovenant : public Covenant {
public:
    // The store of the covenant's own inventory.
    static constexpr int32_t kStoreGroup = 6;
    static constexpr int32_t kStoreSlots = 10;
    static constexpr int32_t kTownItemSlots = kGuardSlots + kRelicSlots;

    // What the covenant is doing (its activities arrive with the AI).
    enum Activity : int32_t {
        Idle = 0,
        DefendingTown = 1,
        DefendingSiege = 2,
        Adventuring = 3,
        Returned = 4,
        Resting = 5,
        SharedAdventure = 6
    };

    ActorCovenant();
    ~ActorCovenant() override;

    // ---- Raising the town ----
    // The fourteen steps of a new world's town: the definition, the home,
    // the difficulty, the lifestone, pedestals, traits, members, crystals,
    // start items, relics, the lifestone's health, the levels reached and
    // the timers. The covenant was given its definition index and added to
    // the Game's list before.
    void setUpTown(const WorldPosition& home, int32_t level, int32_t difficulty);
    // A refused lifestone is deleted; the covenant then has none.
    void createLifestone();
    // floor(StartNumRecruitsPerLevel x level) members (at most MaxRecruits)
    // at drawn levels, then the leader at max(1, level).
    void createMembers(int32_t level);
    // The covenant AI chooses them; until then none.
    void chooseTraits() {}
    // The relation and Peace toward every covenant, the player's coming
    // place one past the last included; the natural hate toward each.
    void initRelations();
    float getStartingRelation(int32_t other) const;
    void initTimerRanges();
    // A relic goes on the relic slot chosen for it and is shown; any other
    // item takes the first free store slot. False when it found no place
    // (the caller still owns it).
    bool storeItem(ItemBase* item);

    // ---- Covenant operations ----
    void update(float seconds) override;
    void onTreatyChanged(int32_t other) override;
    void updatePeopleStat() override;
    void updateItemsStat() override;
    // Its members stay awake with no hero near while it has a raid target,
    // while it is raided, and for a member in the party.
    bool isOnRaidDuty(const Entity* entity) const override;
    Entity* getLeader() const override;
    ItemBase* getItem(int32_t group, int32_t slot) const override;
    void clearItem(int32_t group, int32_t slot) override;
    InventorySlotGroup* getInventoryGroup(int32_t group) override;
    void releaseMembers() override;
    void removeMembers() override;
    void onPeaceMade(int32_t covenant) override;
    int32_t getDifficultyLevel() const override { return difficultyLevel; }
    bool hasRallyPosition() const override { return hasRally; }
    WorldPosition getRallyPosition() const override;

    // ---- What the tests read of the set-up ----
    float getDifficultyModifier() const { return difficultyModifier; }
    const CountdownTimer& getAdventureLengthTimer() const { return adventureLengthTimer; }
    int32_t decisionTimerCount() const { return int32_t(decisionTimers.size()); }
    // What it thinks of the covenant of that number (0..31).
    const CovenantOpinion& getOpinion(int32_t other) const { return opinions[size_t(other)]; }

private:
    std::vector<CountdownTimer*> decisionTimers;
    CountdownTimer adventureTimer;
    CountdownTimer adventureLengthTimer;
    CountdownTimer restTimer;
    CountdownTimer relationTimer;
    CountdownTimer activityTimer;
    CountdownTimer raidCheckTimer;
    CountdownTimer guardTimer;
    int32_t activityState = Idle;
    SafePointer<Entity> raidGate;
    GameClock lastRaidEnd;
    GameClock raidStart;
    int32_t difficultyLevel = 0;
    float difficultyModifier = 1.0f;
    std::unique_ptr<Quest> mirroredQuest;
    SafePointer<Actor> hireCandidate;
    bool hireFlag = false;
    std::vector<const CovenantTrait*> traits;
    std::array<CovenantOpinion, kMaxCovenants> opinions{};
    std::vector<bool> levelsReached;
    int32_t suggestGroup = -1;
    int32_t suggestSlot = -1;
    float monsterDamage = 0.0f;
    bool hasRally = false;
    WorldPosition rallyPosition{-1, 0.0f, 0.0f, false};
    int32_t cachedActivity = 1;
    int32_t raidSponsor = -1;
    float ownDamageAtStart = 0.0f;
    float sponsorDamageAtStart = 1.0f;
    GameClock alertUntil;

    // A new member record of the type at the level, its actor made and
    // placed near home; null when the type is unknown or the table is full.
    Recruit* makeMember(const std::string& typeName, int32_t level, bool leader);
    // The item of the database entry is stored or, finding no place, sold
    // to the leader and deleted.
    void storeOrSell(ItemBase* item);
};
