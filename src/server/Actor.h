#pragma once
// Actors: creatures made from a monster type, the monsters of the levels
// and the town's people.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/WorldPosition.h"
#include "server/ActorDeath.h"
#include "server/ActorHate.h"
#include "server/ActorMovement.h"
#include "server/Sentient.h"
#include "shared/CountdownTimer.h"
#include "worldgen/PathFinder.h"

class Activity;
class BehaviorBase;
class BitStream;
class Inventory;
class Covenant;
class DatabaseEntry;
class MonsterArchetypeDefinition;
class MonsterAttributes;
class MonsterTypeDefinition;
class Personality;

// What a person thinks of another person it knows.
struct Relationship {
    static constexpr int32_t kPartnerPresent = 0;
    static constexpr int32_t kPartnerDead = 1;
    static constexpr int32_t kPartnerLeft = 2;

    float value = 0.0f;  // 0..100
    int32_t bond = 0;    // 1: married to the other
    int32_t partnerState = kPartnerPresent;
    SafePointer<Entity> other;
    // Kept and saved for the persons' behaviours that use them.
    uint32_t behaviorMark = 0;
    bool behaviorFlag = false;
};

// Deletes a behaviour where its class is known (server/behaviors).
struct BehaviorDelete {
    void operator()(BehaviorBase* behavior) const;
};
using BehaviorPtr = std::unique_ptr<BehaviorBase, BehaviorDelete>;

// A monster or a townsperson: the creature the server thinks for. Its parts,
// each with its own state and tests: hate() (the hate list, the target and
// ambushes), death() (dying, the death state, damage records and kill
// credit) and movement() (the goal, the path and the step).
class Actor : public Sentient {
public:
    // The states of its death (deathState).
    using DeathState = ActorDeath::State;
    using enum ActorDeath::State;

    static ListenerClass* listenerClass;
    static Event* heardSoundEventType;
    static Event* passToBehaviorEventType;
    static void registerEvents();
    ListenerClass* getListenerClass() const override;
    int32_t getEntityType() const override { return EntityTypeCode::Actor; }
    // Whether its AI thinks this tick; false while asleep.
    bool isAiActive() const { return aiActive_; }
    Entity* getCurrentTarget() const override { return hate_.currentTarget(); }
    // Strips the statue look a monster may carry: the gargoyle flags and
    // the statue's effects.
    void removeGargoyleEffects();
    // The entities it owns (summons, pets, its camp's objects).
    int32_t getOwnedEntityCount() const { return int32_t(ownedEntities_.size()); }
    Entity* getOwnedEntityAt(int32_t index) const {
        return index >= 0 && size_t(index) < ownedEntities_.size() ? ownedEntities_[size_t(index)].get() : nullptr;
    }
    void setAiActive(bool active) { aiActive_ = active; }
    const std::vector<SafePointer<Entity>>& ownedEntities() const { return ownedEntities_; }
    std::vector<SafePointer<Entity>>& ownedEntities() { return ownedEntities_; }

    // ---- Hate list and targeting (creatures/ActorHate.cpp) ----
    ActorHate& hate() { return hate_; }
    const ActorHate& hate() const { return hate_; }
    bool isEnemy(const EntityBase* other) const override;
    // Dead: every enemy; alive: exactly the listed entities.
    bool isHostileTo(const Entity* other) const override;
    void noticeEnemy(Entity* entity) override;
    void noticeThreat(Entity* entity) override;
    // A blow aimed at it: the attacker is hated and its cry alerts those
    // within PainNoiseRange; a gargoyle still sitting still takes no notice.
    void onAttackedBy(Entity* attacker) override;
    // The signal its type waits for turns it on the enemy who sent it.
    void onSignal(Entity* source, const std::string& signalName) override;
    void onEnemyHealedEvent(Event* event);
    void onEnemyBuffedEvent(Event* event);
    void onEnemyKilledEvent(Event* event);
    // "SuccessfulKill": the killer itself may grow stronger by its victim's
    // killer upgrade chance.
    void onSuccessfulKillEvent(Event* event);
    // Binds the hate list's events to the actor's listener class.
    static void registerHandlers();

    // ---- Death, dying and coming back (creatures/ActorDeath.cpp) ----
    void onDamaged(int32_t amount, Entity* attacker, bool overTime, bool silent, bool critical, bool crushing,
                   bool stunning, bool deepWound) override;
    ActorDeath& death() { return death_; }
    const ActorDeath& death() const { return death_; }
    void reportOwnDeath() override;
    void notifyCovenant(Entity* entity) override;
    void onAddedToGame(bool loading) override;

    // ---- Construction and its own operations (Actor.cpp) ----
    // The generic monster class, its five timers, 18 equipment and 8 loot
    // slots, basic regeneration and a seed from stream 0.
    Actor();
    ~Actor() override;
    // The generated name when the archetype has a name file, else the type's.
    const std::string& getName();
    void setNameIndex(uint32_t index);
    void setHomePosition(const WorldPosition& where);
    // With itself as inflicter at its Level; false for no entry.
    bool addOwnStatusEffect(DatabaseEntry* entry);
    // Adds, then clamps to the archetype's MoraleMin (when negative) and
    // MoraleMax (when positive).
    void changeMorale(float amount);

    // ---- Set-up from a monster type (ActorSetup.cpp) ----
    // Fills a freshly built actor from the type at the level; a restored
    // actor makes no items, personalities, hiding or gargoyle roll.
    void setupFromMonsterEntry(MonsterTypeDefinition* type, int32_t level, bool restoring);
    // The archetype's required and random skills; points spent when it
    // uses skill points.
    void createDefinitionItems();
    // The named skill in its list at stored level 0 (found or appended).
    Skill* addSkillByDefinition(const std::string& name);
    // Spends its skill points (archetype UseSkillPoints).
    void autoRaiseSkills();
    // Levels up until the Level stat reaches the level, keeping the
    // health fraction.
    void raiseToLevel(int32_t level);
    int32_t getNpcType() const override;
    virtual bool isVendor() const { return false; }
    // No townsperson with a task of its own: NpcType None (or a recruit with
    // a covenant) whose archetype is not rescued, delivered to or escorted.
    bool isCommonNpc() const;
    // Whether the person rule of the base stats holds: a person with an
    // NpcType other than None.
    bool usesPersonStats() const;
    // The sentient's update, then, while its AI thinks, the skill scores.
    void update(float seconds) override;
    int32_t getBaseArmor() const override;
    int32_t getBaseDefense() const override;
    int32_t getBaseAttack() const override;
    int32_t getBaseMaxHealth() const override;
    int32_t getBaseMinDamage() const override;
    int32_t getBaseMaxDamage() const override;
    int32_t getBaseResistance(int32_t stat) const override;

    // ---- Entity and sentient answers (Actor.cpp) ----
    bool canUseSlotType(int32_t slotType) const override;
    bool canTurn() const override;
    bool canMove() const override;
    bool canFly() const override;
    float getMovementSpeed() const override;
    void chooseIdleAnimation(int32_t reason) override;
    bool isInanimate() const override;
    bool isPet() const override;
    bool canBeStunned() const override;
    bool canStandAt(const WorldPosition& where) const override;
    // With n > 1 players the blow is divided by (n - 1) x
    // MonsterHealthIncreasePerExtraPlayer + 1, never by less than 1.
    void takeDamage(int32_t amount, Entity* attacker, bool overTime, bool silent, bool critical, bool crushing,
                    bool stunning, bool deepWound) override;
    void onDamageTyped(Entity* attacker, int32_t amount, int32_t damageType) override;
    void getDebugInfo() const override;
    void getCombatSoundName(int32_t kind, std::string& out) const override;
    void getHitEffectName(int32_t kind, std::string& out) const override;
    WorldPosition getTargetPosition() const override;
    void warpTo(const WorldPosition& where) override;
    DatabaseEntry* getCombatMusic() const override;
    float getRaidFactor() const override;
    bool isNonCombatant() const override;
    // Unique, legendary and boss monsters, people and pets outlast a purge.
    bool canBePurged() const override;
    bool isValidTarget() const override;
    bool canSufferCriticals() const override;
    bool canSufferDeepWounds() const override;
    bool isEdible() const override;
    bool canSleep() const override;
    float getHitDurabilityMult() const override;
    void onNearbyLightningStrike() override;
    int32_t applyFormulaVariable(int32_t stat, int32_t value, int32_t pass) override;
    void onDealtDamage(int32_t total, Entity* target, bool melee, bool critical, bool crushing, bool deepWound,
                       bool overTime) override;
    bool levelUp() override;
    bool isStealthed() const override;
    void addBaseDamage(DamageRangeList& list) override;
    float getStrengthDamageFactor() const override;
    void scaleDamage(DamageRangeList& list) override;
    float getExperienceShareFactor() const override;
    float getKillExperienceMultiplier() const override;
    int32_t getKillScore() const override;
    void collectAllies(std::vector<Sentient*>& out, float radius) override;
    Sentient* findAlly(float radius, const std::function<bool(Sentient*)>& wanted) override;
    bool isCovenantGuard() const override { return isCovenantGuard_; }
    bool earnsExperience() const override;
    float getScale() const override;
    bool cannotAvoidAttacks() const override;
    bool isMale() const override;
    Entity* getKillCredit() const override;
    bool canLifeBeStolen() const override;
    bool countsInStatistics() const override;
    float getMorale() const override;
    bool stealGold(Sentient* victim, int32_t amount) override;
    void resetFactionIfMember(const std::string& factionName) override;
    Entity* getFactionEntity() override;
    float getKillerUpgradeChance() const override;
    bool isImmuneToStatusEffect(const DatabaseEntry* entry) const override;
    // AttackTime times a fresh draw of stream 0 within its spread.
    float getBaseAttackTime() const override;
    bool isUniqueMonster() const override;

    // ---- Records (ActorRecords.cpp) ----
    // A person's state as the world save holds it, read before it is given.
    struct NpcState {
        uint32_t nameIndex = 0;
        int32_t happiness = 0;
        int32_t hunger = 0;
        std::unique_ptr<Inventory> inventory;
        float donationRewardChance = 0.0f;
        // A vendor's own part: its goods' level and its stock.
        int32_t vendorLevel = -1;
        std::unique_ptr<Inventory> vendorInventory;
    };
    // The sentient's network state, then the actor's own part: money and
    // happiness go only to the player talking to it.
    void writeNetworkState(BitStream& stream, Player* receivingPlayer) override;
    void writeActorState(BitStream& stream, Player* receivingPlayer);
    virtual void writeNpcState(BitStream& stream);
    // False, changing nothing, for a short or malformed record.
    virtual bool readNpcState(BitStream& stream, int32_t version);
    void save(BitStream& stream) override;
    // Every version gate from 52 on; false, changing nothing, when the record
    // breaks off or claims more than it holds.
    bool load(int32_t version, BitStream& stream) override;
    void writeSpawnRecord(BitStream& stream) const;
    // Fills a freshly built actor; false, with one warning, for a type the
    // data no longer hold or one without an archetype: the caller deletes it.
    static bool readSpawnRecord(Actor* actor, BitStream& stream, int32_t version);
    // Happiness and the local hero's status that follows it.
    void updateLocalHero(int32_t happiness);

    // ---- Fields' accessors: definitions ----
    MonsterTypeDefinition* monsterType() const { return monsterType_; }
    void setMonsterType(MonsterTypeDefinition* type) { monsterType_ = type; }
    MonsterArchetypeDefinition* archetype() const { return archetype_; }
    void setArchetype(MonsterArchetypeDefinition* archetype) { archetype_ = archetype; }
    MonsterAttributes* monsterAttributes() const { return monsterAttributes_; }

    // ---- Fields' accessors: home ----
    bool hasHomePosition() const { return hasHomePosition_; }
    const WorldPosition& homePosition() const { return homePosition_; }
    float idleDistance() const { return idleDistance_; }
    const int32_t* baseResistances() const { return baseResistance_; }
    int32_t sprintSpeed() const { return sprintSpeed_; }
    bool sprinting() const { return sprinting_; }
    void setSprinting(bool sprinting) { sprinting_ = sprinting; }

    // ---- Fields' accessors: friendliness ----
    bool isFriendly() const { return isFriendly_; }
    void setFriendly(bool friendly) { isFriendly_ = friendly; }

    // ---- Fields' accessors: level clear ----
    bool countsForLevelClear() const { return countsForLevelClear_; }
    void setCountsForLevelClear(bool counts) { countsForLevelClear_ = counts; }

    // ---- Fields' accessors: kind, rarity and flags ----
    int32_t monsterRarity() const { return rarity_; }
    void setMonsterRarity(int32_t rarity) { rarity_ = rarity; }
    bool npc() const { return isNpc_; }
    void setNpc(bool npc) { isNpc_ = npc; }
    bool isRecruit() const { return isRecruit_; }
    void setRecruit(bool recruit) { isRecruit_ = recruit; }
    void setCovenantGuard(bool guard) { isCovenantGuard_ = guard; }
    uint32_t seed() const { return seed_; }
    void setSeed(uint32_t seed) { seed_ = seed; }
    int32_t nameIndex() const { return int32_t(nameIndex_); }
    bool male() const { return isMale(); }
    bool questUnique() const { return questUnique_; }
    void setQuestUnique(bool unique) { questUnique_ = unique; }
    bool canSleepFlag() const { return canSleep_; }
    void setCanSleep(bool canSleep) { canSleep_ = canSleep; }
    bool questFlag() const { return questFlag_; }
    void setQuestFlag(bool flag) { questFlag_ = flag; }
    bool isGargoyle() const { return isGargoyle_; }
    void setGargoyle(bool gargoyle) { isGargoyle_ = gargoyle; }
    bool gargoyleStatue() const { return isGargoyleStatue_; }
    void setGargoyleStatue(bool statue) { isGargoyleStatue_ = statue; }
    bool isSummoned() const { return isSummoned_; }
    void setSummoned(bool summoned) { isSummoned_ = summoned; }

    // ---- Fields' accessors: morale ----
    float moraleTarget() const { return moraleTarget_; }
    float morale() const { return morale_; }
    void setMorale(float morale) { morale_ = morale; }

    // ---- Fields' accessors: town life ----
    const std::vector<Activity*>& activities() const { return activities_; }
    const std::vector<Personality*>& personalities() const { return personalities_; }
    const std::vector<DatabaseEntry*>& immunities() const { return immunities_; }
    const std::vector<std::unique_ptr<Relationship>>& relationships() const { return relationships_; }
    // The record about other, appended (at the default value) when missing
    // and create is set; null without other.
    Relationship* getRelationship(Entity* other, bool create);
    // The default value when there is no record; 0 without other.
    float getRelationshipValue(const Entity* other) const;
    // The partner of the first marriage whose partner has not died.
    Entity* getSpouse() const;
    // A loaded record, in the order it was saved.
    void appendRelationship(std::unique_ptr<Relationship> record);
    void clearRelationships() { relationships_.clear(); }
    float donationRewardChance() const { return donationRewardChance_; }
    void setDonationRewardChance(float chance) { donationRewardChance_ = chance; }
    // After a donation: with the person's chance (first taken from the
    // archetype), a status effect of the archetype's list for the person or
    // the donor, and the chance grows by the archetype's factor.
    void giveDonationReward(Entity* donor);

    // ---- Timers and the AI ----
    const CountdownTimer& activityCheckTimer() const { return activityCheckTimer_; }
    CountdownTimer& activityCheckTimer() { return activityCheckTimer_; }
    CountdownTimer& sensesTimer() { return sensesTimer_; }
    CountdownTimer& hearingTimer() { return hearingTimer_; }
    CountdownTimer& moraleTimer() { return moraleTimer_; }
    void setIdleDistance(float distance) { idleDistance_ = distance; }

    // ---- Behaviours (behaviors/ActorBehaviors.cpp) ----
    // Its own copies of its archetype's template, in priority order.
    const std::vector<BehaviorPtr>& behaviors() const { return behaviors_; }
    std::vector<BehaviorPtr>& behaviors() { return behaviors_; }
    // One of its behaviours, or null.
    BehaviorBase* currentBehavior() const { return currentBehavior_; }
    // The current behaviour's type, -1 without one.
    int32_t currentBehaviorType() const;
    // Drops the copies and takes the archetype's template anew.
    void cloneBehaviors();
    // The timers, the selection, then the current behaviour's update.
    void runBehaviors(float seconds);
    // Every running timer of every behaviour loses the time, not below 0.
    void tickBehaviorTimers(float seconds);
    // Busy stays; one that stops continuing is stopped; the first behaviour
    // that may start, ahead of the current one, takes over and starts.
    void selectBehavior();
    // Stops and forgets the current behaviour (death, reset).
    void clearCurrentBehavior();
    // After the sentient's handling: the current behaviour's onEvent, the
    // others' onEventInactive.
    void raiseEvent(int32_t code, Entity* other) override;
    // Every behaviour's onGameEvent, the event rewound before each.
    void broadcastEvent(Event* event, bool release) override;
    // "PassToBehavior": the current behaviour's onGameEvent only.
    void onPassToBehaviorEvent(Event* event);
    // The current behaviour's answer; false without one.
    bool usesObject(const Entity* object) const override;
    // "Current behavior: ..." for the debug info.
    void printCurrentBehavior() const;

    // ---- Walking (creatures/ActorMovement.cpp) ----
    ActorMovement& movement() { return movement_; }
    const ActorMovement& movement() const { return movement_; }
    void setPosition(const WorldPosition& where) override;
    // The path finder asks: every other solid entity of a masked solid type
    // within the offset's square around it stands in the way.
    void findEntitiesNear(ObstacleList& list, const Vec2& offset, uint32_t solidTypeMask) override;
    void setHasHomePosition(bool has) { hasHomePosition_ = has; }

    // ---- Senses and the tick's parts (creatures/ActorSenses.cpp) ----
    // The sleep/wake check when its timer has run out.
    void checkActivity();
    // Whether the sight scan ran.
    bool senses();
    float getSightRange(Entity* candidate);
    // The same with the relation and its own AggressionMult already known.
    float sightRange(Entity* candidate, int32_t relation, float aggression) const;
    void onHeardSoundEvent(Event* event);
    // The nearest living player within the distance.
    bool isPlayerWithin(float distance) const;
    Player* findPlayerLookingAtMe() const;
    bool standsAtPost() const;
    void updateFacing();
    void updateFading();
    void updateMorale(float seconds);

private:
    // ---- Set-up helpers (ActorSetup.cpp) ----
    // Each named entry as a status effect from itself at its Level.
    void addEnhancements(const std::vector<std::string>& names);
    // The named skill, found in the list or appended; null for no such skill.
    Skill* addSkill(const std::string& name);
    void addPersonalities();
    // The world difficulty's factor of the table; 1 under the person rule.
    float difficultyFactor(const float* table) const;

protected:
    // The world save reads a person's state through these, so a vendor's
    // part joins the same all-or-nothing read.
    virtual bool readNpcStateInto(BitStream& stream, int32_t version, NpcState& state);
    virtual void applyNpcState(NpcState& state, int32_t version);

private:
    // ---- Definitions ----
    MonsterTypeDefinition* monsterType_ = nullptr;
    MonsterArchetypeDefinition* archetype_ = nullptr;
    MonsterAttributes* monsterAttributes_ = nullptr;

    // ---- Home ----
    bool hasHomePosition_ = false;
    WorldPosition homePosition_;

    // ---- Hate and target ----
    ActorHate hate_{*this};

    // ---- Walking ----
    ActorMovement movement_{*this};

    // ---- Death ----
    ActorDeath death_{*this};

    // ---- Stats of its definition ----
    int32_t baseResistance_[6] = {};  // by damage type
    float idleDistance_ = 0.0f;

    // ---- Behaviours ----
    std::vector<BehaviorPtr> behaviors_;
    BehaviorBase* currentBehavior_ = nullptr;
    int32_t sprintSpeed_ = 0;
    bool sprinting_ = false;
    bool isNpc_ = false;
    bool aiActive_ = false;
    CountdownTimer activityCheckTimer_;
    bool isRecruit_ = false;
    int32_t rarity_ = 0;  // MonsterRarity
    CountdownTimer sensesTimer_;
    CountdownTimer hearingTimer_;
    bool isCovenantGuard_ = false;

    // ---- Identity ----
    // Seeds its random attachments; taken from stream 0 at construction.
    uint32_t seed_ = 0;
    uint32_t nameIndex_ = 0;
    std::string generatedName_;
    bool questUnique_ = false;
    bool isFriendly_ = false;
    bool canSleep_ = true;
    bool countsForLevelClear_ = true;
    bool questFlag_ = false;

    // ---- Morale ----
    float moraleTarget_ = 0.0f;
    float morale_ = 0.0f;
    CountdownTimer moraleTimer_;

    // ---- Gargoyles and summons ----
    bool isGargoyle_ = false;
    bool isGargoyleStatue_ = false;
    bool isSummoned_ = false;

    // ---- Town life ----
    std::vector<Activity*> activities_;
    std::vector<Personality*> personalities_;
    std::vector<DatabaseEntry*> immunities_;
    std::vector<std::unique_ptr<Relationship>> relationships_;
    float donationRewardChance_ = 0.0f;
    std::vector<SafePointer<Entity>> ownedEntities_;

    friend class ActorTestAccess;
};
