#pragma once
// Creatures: what monsters, townspeople and heroes share. A sentient carries
// a character class, its 135 stats, an inventory, skills, status effects, a
// party and the marks of recent combat exchanges. It is never made on its
// own: Actor and Player construct it and fill its virtual operations.
//
// Stat recalculation and dynamic stats live in creatures/SentientStats.cpp,
// experience, death and rewards in creatures/SentientRewards.cpp.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/console/CommandSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/StatArray.h"
#include "server/Entity.h"
#include "shared/CountdownTimer.h"

class CharacterClass;
class Inventory;
class InventorySlotGroup;
class ItemBase;
class Skill;
class SkillList;
class StatusEffect;
class StatusEffectBase;

class BehaviorStack;
class MonsterArchetypeDefinition;
class MonsterTypeDefinition;

class Sentient : public Entity {
public:
    static constexpr int32_t kStatCount = 135;
    // Levels stop here whatever the data says.
    static constexpr int32_t kLevelCap = 100;
    static constexpr int32_t kNoEntityState = 27;

    // One timed mark of a combat exchange with another entity.
    struct EntityStateMark {
        int32_t entityNumber = -1;
        float secondsLeft = 0.0f;
        int32_t state = kNoEntityState;
    };

    Sentient();
    ~Sentient() override;

    static ListenerClass* listenerClass;
    // The events of kills, deaths and heals that creatures send; the event
    // types of timed actions join them with that work.
    static Event* successfulKillEventType;
    static Event* whenKilledEventType;
    static Event* enemyKilledEventType;
    static Event* enemyHealedEventType;
    static Event* enemyBuffedEventType;
    static Event* successfulHitEventType;
    static Event* whenHitEventType;
    static Event* whenMissedEventType;
    static Event* identifyItemEventType;
    static Event* useSkillEventType;
    static Event* useEntityEventType;
    static Event* attackEventType;
    static Event* createGateEventType;
    static Event* resurrectEventType;
    static void registerEvents();
    static void registerHandlers();
    ListenerClass* getListenerClass() const override;
    bool isInanimate() const override { return false; }
    // The entity's update, the skills, the status effects, then the power timer.
    void update(float seconds) override;
    // The entity that answers for this one's deeds: itself until pets and
    // summons arrive.
    virtual Entity* getResponsibleEntity() { return this; }

    // ---- Entity and EntityBase operations ----
    bool hasItemRequirement(int32_t requirement) const override;
    const StatArray* getStats() const override { return &stats_; }
    int32_t getStat(int32_t stat) const override;
    InventoryBase* getInventory() const override;
    ItemBase* getItem(int32_t group, int32_t slot) const override;
    bool hasFreeSlot(int32_t group) const override;
    float getMovementSpeed() const override { return float(stats_.get(CharacterStat::Movement)); }
    void applySkillLevels(SkillBase* skill) override;
    float getSkillBonus(int32_t kind, int32_t argument) const override;
    bool isPet() const override;
    void getPublicStatusEffects(std::vector<PublicStatusEffect>& out) const override;
    void writeNetworkState(BitStream& stream, Player* receivingPlayer) override;
    void takeDamage(int32_t amount, Entity* attacker, bool overTime, bool silent, bool critical, bool crushing,
                    bool stunning, bool deepWound) override;
    int32_t heal(int32_t amount, Entity* healer, bool notify) override;
    int32_t adjustIncomingDamage(Entity* attacker, int32_t amount, int32_t damageType) override;
    void onHit(Entity* attacker, bool silent) override;
    void onMissed(Entity* attacker, int32_t avoidKind) override;
    void onAttackedBy(Entity* attacker) override;
    void addCombatOpponent(Entity* entity) override;
    void removeCombatOpponent(Entity* entity) override;
    bool isAlly(const Entity* other) const override;
    bool isHostileTo(const Entity* other) const override;
    void setEntityState(int32_t state, Entity* other) override;
    void raiseEvent(int32_t code, Entity* other) override;
    bool isFreeToAct() const override;
    void getCombatSoundName(int32_t kind, std::string& out) const override;
    void getAttackDamage(SkillBase* skill, Entity* target, DamageRangeList& out) override;
    bool isValidTarget() const override { return true; }
    bool canSufferCriticals() const override { return true; }
    bool canSufferDeepWounds() const override { return true; }
    void createItemInInventory(DatabaseEntry* entry, bool fromSpawnTable, int32_t level, bool replace) override;
    int32_t awardExperience(int32_t sourceLevel, int32_t kind, float amount) override;

    // ---- Sentient's own virtual operations, in table order ----
    // The stat value after a subclass's own formula for the pass.
    virtual int32_t applyFormulaVariable(int32_t stat, int32_t value, int32_t pass);
    virtual void changeStamina(float amount);
    virtual void onDamaged(int32_t amount, Entity* attacker, bool overTime, bool silent, bool critical, bool crushing,
                           bool stunning, bool deepWound);
    virtual void onDealtDamage(int32_t total, Entity* target, bool melee, bool critical, bool crushing, bool deepWound,
                               bool overTime);
    virtual void onKilledEnemy(Entity* victim, bool melee, SkillBase* skill);
    virtual bool levelUp();
    virtual void onReputationLevelUp() {}
    virtual InventorySlotGroup* getInventoryGroup(int32_t index);
    virtual void regenerateTick();
    virtual bool isInCombat(bool mine, bool party, bool needSight, float range, bool needMobile) const;
    // A living opponent within 300 that it can see.
    bool inCombatNearby() const { return isInCombat(false, false, true, 300.0f, false); }
    virtual void noticeEnemy(Entity* entity) { (void)entity; }
    virtual void noticeThreat(Entity* entity) { (void)entity; }
    virtual bool isStealthed() const;
    virtual bool refusesToFight(const Entity* other) const {
        (void)other;
        return false;
    }
    virtual bool likes(const Entity* entity) const;
    virtual void die(Entity* killer);
    virtual void addBaseDamage(DamageRangeList& list);
    virtual float getStrengthDamageFactor() const;
    virtual void scaleDamage(DamageRangeList& list) { (void)list; }
    virtual float getExperienceShareFactor() const { return 1.0f; }
    virtual float getKillExperienceMultiplier() const { return 1.0f; }
    virtual int32_t getKillScore() const { return 0; }
    virtual void broadcastEvent(Event* event, bool release);
    virtual void collectAllies(std::vector<Sentient*>& out, float radius);
    // The first of collectAllies' list that is wanted, in the list's order,
    // without building the list: the AI asks it of every awake actor.
    virtual Sentient* findAlly(float radius, const std::function<bool(Sentient*)>& wanted);
    virtual bool usesClassDefinition() const { return false; }
    virtual bool isItemTimerReady(ItemBase* item) const {
        (void)item;
        return true;
    }
    virtual void startItemTimer(ItemBase* item, float seconds) { (void)item, (void)seconds; }
    virtual bool breaksFocus() const { return false; }
    virtual Entity* getActionTarget() const { return nullptr; }
    virtual bool isCovenantGuard() const { return false; }
    virtual int32_t getBaseArmor() const { return 0; }
    virtual int32_t getBaseDefense() const;
    virtual int32_t getBaseAttack() const;
    virtual int32_t getBaseMaxHealth() const;
    virtual int32_t getBaseMinDamage() const { return 1; }
    virtual int32_t getBaseMaxDamage() const { return 4; }
    virtual int32_t getBaseResistance(int32_t stat) const;
    virtual bool earnsExperience() const { return true; }
    // The creature's own size factor (the entity's scale follows Size).
    virtual float getBaseScale() const { return 1.0f; }
    virtual void showMessage(const std::string& text, int32_t kind) { (void)text, (void)kind; }
    virtual bool cannotAvoidAttacks() const { return false; }
    virtual bool isMale() const;
    virtual void recordMaxHealthHealed(int32_t amount) { (void)amount; }
    virtual Entity* getKillCredit() const { return nullptr; }
    virtual void sendWarpDirection() {}
    virtual void onFoundUniqueItem(ItemBase* item) { (void)item; }
    virtual void sendTextToClient(const std::string& text) { (void)text; }
    virtual bool canLifeBeStolen() const { return true; }
    virtual void addUnlock(const std::string& unlockName) { (void)unlockName; }
    virtual bool countsInStatistics() const { return true; }
    virtual void identifyAll(bool flag) { (void)flag; }
    virtual void repairAll(bool flag) { (void)flag; }
    virtual void useInventoryItem(int32_t group, int32_t slot) { (void)group, (void)slot; }
    virtual float getMorale() const { return 0.0f; }
    virtual bool stealGold(Sentient* victim, int32_t amount);
    virtual void resetModel() {}
    virtual void resetFactionIfMember(const std::string& factionName) { (void)factionName; }
    virtual float getRewardShareFactor() const { return 1.0f; }
    virtual void reportOwnDeath() {}
    virtual void refreshAfterEquipmentChange() {}
    virtual Entity* getFactionEntity() { return this; }
    virtual bool isPlayerControlled() const { return false; }
    virtual float getKillerUpgradeChance() const { return 0.0f; }
    virtual bool isImmuneToStatusEffect(const DatabaseEntry* entry) const {
        (void)entry;
        return false;
    }
    virtual void addMoney(int32_t amount);
    virtual float getBaseAttackTime() const { return 1.5f; }
    virtual bool allowItemMove(int32_t fromGroup, int32_t fromSlot, int32_t toGroup, int32_t toSlot) const {
        (void)fromGroup, (void)fromSlot, (void)toGroup, (void)toSlot;
        return false;
    }
    virtual bool isUniqueMonster() const { return false; }

    // ---- Class ----
    // "Unknown class index %d" and nothing more for an index without a class
    // or a class without an entry.
    void setClass(int32_t classIndex, bool keepAttachments);

    // ---- Stats (creatures/SentientStats.cpp) ----
    void recalculateStats(bool initialise);
    float getBaseDynamicStat(int32_t kind, Skill* skill) const;
    float getDynamicStatValue(float value, int32_t kind, Skill* skill) const;
    static float adjustDefendingDynamicStat(const Sentient* defender, int32_t kind, float value);
    int32_t adjustIntStat(int32_t value, int32_t kind, Skill* skill) const;
    // MaxMoney caps the result.
    void addMoneyCapped(int32_t amount);

    // ---- Skills ----
    Skill* getSkillAt(int32_t index) const;
    Skill* findSkill(int32_t tree, int32_t index) const;
    Skill* learnSkillByName(const std::string& skillName);

    // ---- Inventory helpers ----
    bool hasItemNamed(const std::string& tag) const;
    // Takes the first item with the tag out of the inventory: one off a
    // stack, else the item. False when there is none.
    bool removeItemNamed(const std::string& tag);
    bool hasItemSetEffect(const StatusEffectBase* effect) const;
    // 0 placed, 1 no room, 2 stacked.
    int32_t giveItem(ItemBase* item, int32_t group, bool deleteIfStacked);
    void replaceEquippedWithFallback(int32_t itemType);
    void equipWithFallback(DatabaseEntry* entry);
    void dropItem(int32_t group, int32_t slot, Entity* receiver);
    void dropAllEquipment();

    // ---- Status effects (creatures/SentientEffects.cpp) ----
    void addStatusEffect(DatabaseEntry* definition, Entity* inflicter, float strength) override;
    void addStatusEffectByName(const std::string& effectName, Entity* inflicter, float strength) override;
    bool acceptsStatusEffect(DatabaseEntry* definition, Entity* inflicter) const override;
    // The same with the definition's probe made once by a caller that asks
    // many sentients.
    bool acceptsStatusEffect(const StatusEffect& probe, DatabaseEntry* definition, Entity* inflicter) const;
    bool hasStatusEffectWithId(int32_t id) const override;
    // Joins the effect under its stacking rule; takes ownership.
    void stackStatusEffect(StatusEffect* effect, Entity* inflicter);
    StatusEffect* findMatchingStatusEffect(const StatusEffect* effect, const Entity* inflicter) const;
    int32_t countMatchingStatusEffects(const StatusEffect* effect, const Entity* inflicter) const;
    // Ticks every effect; the ended ones leave with one recalculation.
    void tickStatusEffects(float seconds);
    void removeStatusEffectsByDefinition(const DatabaseEntry* definition);
    // Ends and deletes at once the effects of the definition the inflicter
    // gave, without waiting for the next pruning.
    void discardStatusEffects(const DatabaseEntry* definition, const Entity* inflicter);
    void removeAllStatusEffects();
    void weakenStatusEffectByName(const std::string& effectName, int32_t power);
    void absorbHealingByName(const std::string& effectName, float amount);
    void absorbHealingOfType(int32_t type, float amount);
    StatusEffect* findStatusEffectByName(const std::string& effectName) const;
    bool canAttack() const;
    bool canUseSkill(bool isSpell, bool isAttack) const;
    bool canFightNpcs() const;
    bool hasFocusEffect() const;
    bool hasBreakOnDamageEffect() const;
    bool allowsPlayerToAttack() const;
    bool disallowsPlayerToAttack() const;
    bool isDrunk() const;
    bool hasFactionChangeEffect() const;
    bool hasHarmfulEffectFrom(const Entity* entity) const;
    void writeSavedStatusEffects(BitStream& stream) const;
    // False when the stream runs short or claims more than it holds.
    bool readSavedStatusEffects(BitStream& stream);
    // Every equipped item adds the set bonuses its wearer qualifies for; one
    // recalculation when any was added.
    void applyItemSetBonuses();

    // ---- Power and parties ----
    // Adds power, never above MaxPower nor below 0.
    void addPowerCapped(int32_t amount);
    // ---- Parties and combat awareness (creatures/SentientParty.cpp) ----
    // Leaves the leader's party and recomputes the leader's shares.
    void detachFromLeader();
    void setLeader(Sentient* newLeader);
    // limit < 0: no limit.
    static bool canAttachFollower(const Sentient* candidate, int32_t limit, const Sentient* head);
    static void attachFollower(int32_t limit, Sentient* candidate, Sentient* head);
    void releaseAllFollowers();
    // The top of the leader chain, then its followers in order.
    void collectParty(std::vector<Sentient*>& out);
    bool isPartyMember(const Entity* entity);
    Sentient* firstFollower() const;
    void collectFollowers(std::vector<Sentient*>& out) const;
    void collectFollowerNumbers(std::vector<int32_t>& out) const;
    // "EnemyBuffed" {target, source, value} to every combat opponent of the
    // target; nothing when a creature buffs itself.
    static void notifyEnemyBuffed(Sentient* target, Entity* source, uint32_t value);
    // Raiding with its covenant and within reach of the target covenant's home.
    bool isNearRaidTarget() const;
    // Only the tiles on the straight way from the origin count.
    bool isPathClear(const WorldPosition& destination) const;
    void noticeEnemyWithFollowers(Entity* enemy);
    void warnFollowers(Entity* entity);
    Entity* nearestOpponent() const;
    void setEntityStateMark(int32_t state, int32_t entityNumber);
    void clearEntityStateMarks(int32_t state);
    // Rebuilds the state bits of this tick from the marks and the effects.
    void updateEntityStates(float seconds);

    // ---- Events and timed actions (creatures/SentientActions.cpp) ----
    void stopAttack();
    // Cancels a pending use of an entity and clears the client's bar.
    void cancelTimer();
    void cancelTimedActions();
    void sendEventToParty(Event* event, Sentient* start);
    // Queues an action of the event type after the seconds and tells the
    // client's progress bar; nothing while one of the type is pending.
    void startTimedAction(Event* type, int32_t kind, float seconds);
    void startIdentifyItem(ItemBase* item, float seconds);
    // The player's use of an entity by number: only one of its own level
    // within reach (two grid cells, edge to edge); any other number is ignored.
    void requestUseEntity(int32_t entityNumber);
    // On this level and within two grid cells: where a hand reaches.
    bool isWithinUseReach(const Entity* target) const;
    // "timer <entity> <seconds> <kind>" to the creature's connection.
    void sendTimer(float seconds, int32_t kind);
    void onIdentifyItemEvent(Event* event);
    void onUseEntityEvent(Event* event);
    void onAttackEvent(Event* event);
    // The skill timer: a queued "UseSkill" with the skill, the target and the
    // next stage. False, changing nothing, while one of the same skill (or of
    // any skill for none) is queued, and for a skill outside the list.
    bool startSkillTimer(Skill* skill, float seconds, Entity* target, bool notify, int32_t stage);
    bool isSkillTimerPending(const Skill* skill) const;
    // The player's and the AI's use by tree and index; false without such a
    // skill.
    bool useSkillByIndex(int32_t tree, int32_t index, Entity* target);
    void onUseSkillEvent(Event* event);
    // The melee swing at the current target: the weapon's attack animation,
    // with the blow ("Attack") queued for its "attackMarker".
    void startAttack();
    // The attack animation's name for what the hands hold.
    const char* getAttackAnimationName() const;
    void warpTo(const WorldPosition& where) override;
    // ---- Power (creatures/SentientPower.cpp) ----
    // Power gained from a source (a kill, a hit), with the gain multipliers.
    void gainPower(float amount);
    void restartPowerTimer();
    // Once per update: a power timer period without a gain stops the rise.
    void checkPowerTimer();

    // ---- Experience, reputation and debt (creatures/SentientRewards.cpp) ----
    int32_t addReputation(int32_t amount, int32_t sourceLevel);
    int32_t removeReputation(int32_t amount, int32_t sourceLevel);

    // ---- Fields' accessors ----
    const CountdownTimer& actionTimer() const { return actionTimer_; }
    CountdownTimer& actionTimer() { return actionTimer_; }
    const StatArray& stats() const { return stats_; }
    StatArray& stats() { return stats_; }
    Inventory* inventory() const { return inventory_; }
    SkillList* skills() const { return skills_; }
    const std::vector<StatusEffect*>& statusEffects() const { return statusEffects_; }
    std::vector<StatusEffect*>& statusEffects() { return statusEffects_; }
    CharacterClass* characterClass() const { return characterClass_; }
    const std::vector<int32_t>& extraItemRequirements() const { return extraItemRequirements_; }
    std::vector<int32_t>& extraItemRequirements() { return extraItemRequirements_; }
    int32_t baseMovement() const { return baseMovement_; }
    Sentient* leader() const { return leader_.get(); }
    const std::vector<Sentient*>& followers() const { return followers_; }
    std::vector<Sentient*>& followers() { return followers_; }
    // One entry per addCombatOpponent; an opponent destroyed meanwhile reads
    // back as null.
    const std::vector<SafePointer<Entity>>& combatOpponents() const { return combatOpponents_; }
    // The opponents still there, as event receivers.
    std::vector<Listener*> combatOpponentListeners() const;
    float partyShare() const { return partyShare_; }
    void setPartyShare(float value) { partyShare_ = value; }
    const std::vector<EntityStateMark>& entityStateMarks() const { return entityStateMarks_; }
    std::vector<EntityStateMark>& entityStateMarks() { return entityStateMarks_; }
    const CountdownTimer& powerTimer() const { return powerTimer_; }
    CountdownTimer& powerTimer() { return powerTimer_; }
    float baseLightIntensity() const { return baseLightIntensity_; }
    void setBaseLightIntensity(float intensity) { baseLightIntensity_ = intensity; }
    void setBaseLightColor(const float color[3]) { std::copy(color, color + 3, baseLightColor_); }
    void setBaseMovement(int32_t movement) { baseMovement_ = movement; }
    bool helpsAllies() const { return helpsAllies_; }
    // The faction table's index (FactionSystem); -1 for none.
    int32_t factionIndex() const { return factionIndex_; }
    void setFactionIndex(int32_t index) { factionIndex_ = index; }
    const Skill* queuedSkill() const { return queuedSkill_; }

protected:
    // The party part of findAlly; listed tells whether the party rule named
    // anyone within the radius, wanted or not.
    Sentient* findPartyAlly(float radius, const std::function<bool(Sentient*)>& wanted, bool& listed);

private:
    // ---- Fields, in declaration order ----
    CountdownTimer actionTimer_;
    StatArray stats_{kStatCount};
    Inventory* inventory_ = nullptr;            // owned
    SkillList* skills_ = nullptr;               // owned
    std::vector<StatusEffect*> statusEffects_;  // owned, in insertion order
    CharacterClass* characterClass_ = nullptr;
    std::vector<int32_t> extraItemRequirements_;
    int32_t baseMovement_ = 0;
    int32_t factionIndex_ = -1;
    SafePointer<Sentient> leader_;
    std::vector<Sentient*> followers_;
    std::vector<SafePointer<Entity>> combatOpponents_;
    float partyShare_ = 1.0f;
    std::vector<EntityStateMark> entityStateMarks_;
    CountdownTimer powerTimer_;
    float baseLightIntensity_ = 0.0f;
    float baseLightColor_[3] = {0.0f, 0.0f, 0.0f};
    bool helpsAllies_ = true;
    // The skill of the queued "UseSkill" event, compared only.
    const Skill* queuedSkill_ = nullptr;

    // "XpNeeded" below 1 was warned about once.
    static bool warnedNoXpNeeded_;
    friend class SentientTestAccess;
};

// The registry index of the skill's definition; -1 for none.
int32_t skillIndexOf(const SkillBase* skill);

// Whether the entity would take the named effect from the inflicter; false
// for an unknown name.
bool acceptsStatusEffectByName(const Entity* entity, const std::string& effectName, Entity* inflicter);

// The covenant-independent helpers of the death and reward rules.
int32_t addDeathExperienceDebt(Sentient* sentient);
void reduceExperienceDebt(Sentient* sentient, int32_t amount);
int32_t changeReputation(Sentient* sentient, int32_t amount, int32_t sourceLevel);
void updatePartyShares(Sentient* member);

// Listener classes of the module without entity kinds of their own yet.
namespace ServerListenerClasses {
extern ListenerClass* listener;
extern ListenerClass* trap;
// The trap's event types and handlers, defined with the trap
// (objects/Trap.cpp).
void registerTrapEvents();
void registerTrapHandlers();
void releaseTrapEvents();
}  // namespace ServerListenerClasses
