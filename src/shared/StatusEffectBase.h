#pragma once
// The half of a status effect (a buff, a curse, poison, a stun, an aura, a
// pet's bond...) that the server's live effect and the client's mirror
// share: the flat record read from the effect's database entry and the state
// both keep (stack count, duration and tick timers, strength left, the end
// mark), with the stacking and matching rules.
//
// Stacking: a stack of n copies reads every stacked key as the own entry's
// value plus (n - 1) times the value of the "PerLevel" entry, so a stack is
// loaded as one effect with n folded in. setEntry stores the count before it
// loads; a new count alone does not reload.
//
// Loading goes key by key through getInt and getFloat, about 400 keys. While
// the shared models run (SharedModels.h) the load copies a template made once
// per entry instead and applies the stack count to the keys that grow: the
// values are the same.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/SimpleData.h"
#include "gamedata/EnumNames.h"
#include "gamedata/SkillDefinition.h"
#include "gamedata/StatArray.h"
#include "shared/CountdownTimer.h"

class CharacterClass;
class Database;
class DatabaseEntry;
class EntityBase;

// Everything loadFromDatabase reads: "stacked" values grow with the stack
// count, the others are read from the own entry. Absent keys read 0, false,
// empty or none.
struct StatusEffectFields {
    static constexpr int32_t kStatCount = 135;  // CharacterStat 0 to 134

    std::string name;                // "Name"
    std::string description;         // "Desc"
    float tickTime = 0.0f;           // stacked
    float randomizeTickTime = 0.0f;  // stacked
    float totalTime = 0.0f;          // stacked
    float healthChange = 0.0f;       // stacked; negative = damage
    float healthChangeInflation = 0.0f;
    float healthChangePercent = 0.0f;  // stacked, a percent kept as a fraction
    int32_t damageType = DamageType::Physical;
    float damageOthersRange = 0.0f;
    float powerChange = 0.0f;
    float powerChangePercent = 0.0f;  // a fraction
    bool isPowerRegen = false;
    float staminaChange = 0.0f;
    bool basicRegen = false;
    bool isPublic = true;  // "Public"; true until loaded
    bool forever = false;
    StatArray statChanges{kStatCount};  // "StatChange" + stat, stacked
    StatArray statMults{kStatCount};    // "StatMult" + stat, stacked, thousandths
    float dynamicStatChanges[DynamicStat::Count] = {};
    float dynamicStatMults[DynamicStat::Count] = {};
    float defendingDynamicStatChanges[DynamicStat::Count] = {};
    float defendingDynamicStatMults[DynamicStat::Count] = {};
    int32_t effectType = StatusEffectType::Normal;
    std::string combinedStatusEffect;
    std::string groupName;
    int32_t statusType = StatusType::Normal;
    int32_t removeOnEvent = SimpleEvent::None;
    bool mustFocus = false;
    bool mustPartiallyFocus = false;
    bool mustRemainUnknown = false;
    bool mustHaveNoEnemy = false;
    bool mustHaveLeader = false;
    bool mustHavePower = false;
    bool printFailure = false;
    int32_t damageOnHit = 0;
    float damageOnHitPercent = 0.0f;  // as written
    float damageOnHitRange = 0.0f;
    bool cantAttack = false;
    bool cantSee = false;
    bool cantUseSkills = false;
    bool cantMove = false;
    bool cantUseSpells = false;
    bool cantFightNpcs = false;
    DatabaseEntry* perLevel = nullptr;  // "PerLevel"
    uint32_t entityStates = 0;          // bit n for EntityState n
    bool damageBreaks = false;
    bool skillUseBreaks = false;
    bool attackedBreaks = false;
    int32_t powerLeechPerHit = 0;
    float powerBurnPerHitPercent = 0.0f;    // as written
    float staminaBurnPerHitPercent = 0.0f;  // as written
    int32_t strength = 0;
    int32_t strengthLeft = 0;  // strength when loaded; dispels lower it
    int32_t absorbDamage = 0;
    bool absorbAllDamage = false;
    float absorbDamageAwayFromPlayer = 0.0f;
    float absorbDamagePercent = 0.0f;  // as written
    bool absorbTrapDamageOnly = false;
    int32_t extraMinDamagePercent[DamageType::Count] = {};
    int32_t extraMaxDamagePercent[DamageType::Count] = {};
    int32_t extraMinDamagePercentElemental = 0;
    int32_t extraMaxDamagePercentElemental = 0;
    float lifeSteal = 0.0f;  // a fraction
    bool removeOnDeath = false;
    float damageMults[DamageType::Count] = {};
    bool aura = false;
    bool auraOffensive = false;
    bool auraFriends = false;
    bool auraPets = false;
    float auraDistance = 0.0f;                  // read only for an aura
    DatabaseEntry* auraStatusEffect = nullptr;  // read only for an aura
    bool auraSentientsOnly = false;
    float auraProjectileSpeedMult = 0.0f;
    // Parallel lists; both are emptied when their lengths differ.
    std::vector<std::string> effectModelNames;
    std::vector<std::string> effectTagNames;
    std::string onHitEffectModelName;
    std::string whenHitEffectModelName;
    float effectTime = 0.0f;
    float alpha = 0.0f;
    bool itemSetEffect = false;
    bool onlyWhenRaiding = false;
    bool onlyWhenBeingRaided = false;
    bool informOthers = false;
    std::string onHitSkill;
    std::string whenHitSkill;
    std::string whenMissedSkill;
    std::string whenKilledSkill;
    float skillChance = 0.0f;
    float strengthTime = 0.0f;  // the reference level of the time scaling
    float strengthEffectEasy = 0.0f;
    float strengthEffectHard = 0.0f;
    bool checkSuccess = false;
    DatabaseEntry* successEndEffect = nullptr;  // read only with checkSuccess
    float itemDamageChance = 0.0f;
    bool canAddToDead = false;
    std::string factionChange;
    std::string modelChange;
    std::string startSound;
    std::string endSound;
    bool save = false;
    bool hide = false;
    std::string entityName;
    std::string entityNamePrefix;
    std::string entityNameSuffix;
    bool canEat = false;
    int32_t maxCount = 0;
    std::vector<int32_t> showSurfaces;
    bool allowsPlayerToAttack = false;
    bool disallowsPlayerToAttack = false;
    bool groundMovementOnly = false;
    bool animateOnly = false;
    bool pet = false;
    bool hideFromMiniMap = false;
    bool drunk = false;
};

class StatusEffectBase : public SimpleData, public OwnedStatusEffect, public StatusEffectFields {
public:
    StatusEffectBase();
    ~StatusEffectBase() override;
    // The timers list points into the object itself.
    StatusEffectBase(const StatusEffectBase&) = delete;
    StatusEffectBase& operator=(const StatusEffectBase&) = delete;

    // ---- Virtual operations, after the destructor ----
    // Stacked reads: the own entry's value, plus (count - 1) times the
    // per-level entry's when there is one and count > 1. Integers saturate.
    int32_t getInt(std::string_view key) const override;
    float getFloat(std::string_view key) const override;
    void loadFromDatabase(DatabaseEntry* entry) override;
    // Stores the count; a different entry becomes the entry and is loaded.
    // The base does not use the inflicter.
    virtual void setEntry(DatabaseEntry* entry, int32_t stackCount, EntityBase* inflicter);
    // The duration timer's remaining time while it runs, else 0.
    virtual float getTimeLeft() const;

    // The load key by key through getInt and getFloat, without templates.
    void loadKeyByKey(DatabaseEntry* entry);

    // The effect that a new one meets: neither ended, the same type, and the
    // same entry (OnlyOneExact) or exactly the same group name (the others).
    bool matches(const StatusEffectBase* other) const;
    // Healing eats into a damage-over-time pool (a negative healthChange):
    // the stack count follows what is left, and the effect ends at 0 or more.
    void absorbHealing(float amount);
    void absorbHealingOfType(int32_t type, float amount);
    // value x strengthLeft / strength; unchanged at full strength, 0 when
    // strength < 1.
    float scaleByStrength(float value) const;
    // How long the effect lasts on a creature of a level, against the
    // reference level (strengthTime): longer below it, shorter above.
    float timeMultiplierForLevel(float referenceLevel, int32_t level) const;
    // The money worth of the effect, for the items that carry it.
    float computeValue() const;
    bool affectsCriticals() const;
    bool affectsCrushingBlows() const;
    bool affectsDeepWounds() const;
    // Whether the effect can take hold on a target (none: false).
    bool canAffect(const EntityBase* target) const;
    // Appends the player's description of the effect (StatusEffectTexts.cpp):
    // the duration, the description and, unless the game hides details of
    // described effects, one line per thing it does. Values marked as growing
    // add (level - 1) times perLevel's from level 2; durations scale for the
    // viewer's level; the class names the power ("$$Power$$" without one).
    void buildDescription(std::string& text, const StatusEffectBase* perLevel, int32_t level, int32_t viewerLevel,
                          const CharacterClass* characterClass) const;

    // The effect a definition owns, as made by the shared models' maker.
    static const StatusEffectBase* fromOwned(const OwnedStatusEffect* owned) {
        return static_cast<const StatusEffectBase*>(owned);
    }

    // ---- State ----
    // The two timers below, ticked through this list by the holder.
    std::vector<CountdownTimer*> timers;
    CountdownTimer durationTimer;  // the effect's length; getTimeLeft reads it
    CountdownTimer tickTimer;      // paces the periodic changes
    int32_t count = 0;             // stack count, set by setEntry
    // Run out or removed: an ended effect matches nothing.
    bool ended = false;
    // Kept by the client's mirror while it applies the server's list.
    bool listed = true;

private:
    bool loadFromTemplate(DatabaseEntry* entry);
};

// Per-entry templates of the status effects, made on first use; held by the
// shared models while they run (null otherwise: effects then load key by key).
class StatusEffectTemplates;
extern StatusEffectTemplates* gStatusEffectTemplates;
StatusEffectTemplates* createStatusEffectTemplates();
void deleteStatusEffectTemplates(StatusEffectTemplates* templates);
