#pragma once
// The fixed description of one skill, read from a database entry of type
// "Skill": what it costs, what it needs, what it does, and how each number
// grows with the skill's level. The registry builds one per entry, owns it for
// the life of the program and hands it out by index or by name.
//
// Values that grow with the level take the same key of the per-level source
// (the skill named by "PerLevel", which must come earlier in the database):
//   linear    b + (L - 1) * s           (b without a source, or at level 0)
//   floored   the linear value rounded down
//   inflated  floor(scaleBySignedBonus(linear, (L - 1) * source's inflation))
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/SimpleData.h"
#include "gamedata/EnumNames.h"
#include "gamedata/StatArray.h"

class DatabaseEntry;
class StatSource;

// A status effect that a definition owns. The shared models make it and read
// it; the game data only keeps it and deletes it with the definition.
class OwnedStatusEffect {
public:
    virtual ~OwnedStatusEffect();
};

// Makes a status effect loaded from an entry (which may be null).
using StatusEffectMaker = OwnedStatusEffect* (*)(DatabaseEntry* entry);

class SkillDefinition : public SimpleData {
public:
    // Stat arrays of the definitions cover CharacterStat 0 to 134.
    static constexpr int32_t kStatCount = 135;

    SkillDefinition();
    ~SkillDefinition() override;
    SkillDefinition(const SkillDefinition&) = delete;
    SkillDefinition& operator=(const SkillDefinition&) = delete;

    void loadFromDatabase(DatabaseEntry* entry) override;
    // Set by the shared models while they run; without it the definitions
    // hold no status effects, only their entries.
    static StatusEffectMaker statusEffectMaker;
    // Resolves "Skill" (the skills this one enhances) once every skill exists.
    void link();

    // ---- Values at a skill level ----
    int32_t getPowerCost(int32_t level) const;
    int32_t getStamina(int32_t level) const;
    int32_t getMinDamage(int32_t level) const;
    int32_t getMaxDamage(int32_t level) const;
    int32_t getProjMinDamage(int32_t level) const;
    int32_t getProjMaxDamage(int32_t level) const;
    int32_t getProjRadiusMinDamage(int32_t level) const;
    int32_t getProjRadiusMaxDamage(int32_t level) const;
    int32_t getProjExtras(int32_t level) const;
    int32_t getMonsterMaxCount(int32_t level) const;
    int32_t getMinCharLevel(int32_t level) const;
    int32_t getPowerAdded(int32_t level) const;
    float getProjRadius(int32_t level) const;
    float getExplosionRange(int32_t level) const;
    float getReuseTime(int32_t level) const;
    float getUseCheckTime(int32_t level) const;
    float getUseCheckChance(int32_t level) const;
    float getHateChange(int32_t level) const;
    float getSilentHateChange(int32_t level) const;
    float getReduceAllHate(int32_t level) const;
    float getTotalTime(int32_t level) const;
    float getDamagePerExtraRage(int32_t level) const;
    float getCureEffectStrength(int32_t level) const;
    float getMonsterTimeLimit(int32_t level) const;
    float getSuccessChance(int32_t level) const;
    float getDamageMultAll(int32_t level) const;
    float getPowerGainOnHit(int32_t level) const;
    float getPowerGainOnCriticalHit(int32_t level) const;
    float getPowerGainOnCrushingBlow(int32_t level) const;
    float getPowerGainOnDeepWounds(int32_t level) const;
    float getPowerGainWhenHit(int32_t level) const;
    float getPowerGainWhenBlock(int32_t level) const;
    float getPowerGainWhenParry(int32_t level) const;
    float getPowerGainOnKill(int32_t level) const;

    // Per index and level; an index outside its enumeration gives 0.
    float getDamageMult(int32_t damageType, int32_t level) const;
    int32_t getStatChange(int32_t stat, int32_t level) const;
    float getStatMult(int32_t stat, int32_t level) const;
    // The basic attack of a tree that needs a bow: what a press on a monster
    // uses with a bow in hand.
    bool isBasicBowAttack() const;
    float getDynamicStatChange(int32_t dynamicStat, int32_t level) const;
    float getDynamicStatMult(int32_t dynamicStat, int32_t level) const;
    float getDefendingDynamicStatChange(int32_t dynamicStat, int32_t level) const;
    float getDefendingDynamicStatMult(int32_t dynamicStat, int32_t level) const;

    // "Heal" at the level, plus the target's maximum health times
    // "HealPercent" when there is a target.
    int32_t getHeal(int32_t level, const StatSource* target) const;
    // "MonsterLevel" at the level plus (userLevel - 1) * "MonsterLevelPerUserLevel".
    int32_t getMonsterLevel(int32_t level, int32_t userLevel) const;

    // ---- Identity and presentation ----
    std::string name;
    std::string desc;
    std::string baseName;
    std::string textureName;
    std::string soundName;
    bool soundOnlyOnSuccess = false;
    std::string animation;
    std::string castingAnimation;
    bool waitForAnim = false;
    bool standStillToCast = false;
    bool showAttackTime = false;
    bool showSkillHint = false;
    std::string targetEffect;
    std::string areaEffect;
    float effectTime = 0.0f;
    bool spell = false;
    int32_t skillType = SkillType::DirectDamage;

    // ---- Levels, learning and cost ----
    std::string perLevelName;
    bool basicSkill = false;
    bool passive = false;
    int32_t maxSkillLevel = 0;
    int32_t startingSkillLevel = 0;
    int32_t statReq = CharacterStat::None;
    int32_t pointsReq = 0;
    int32_t baseCost = 0;
    int32_t costIncreasePerLevel = 0;
    int32_t minCharLevel = 0;
    bool applyStatsOnIncrease = false;
    std::string linked;
    bool linkedEnd = false;
    float comparePointsMult = 0.0f;

    // ---- Use conditions and timing ----
    float power = 0.0f;
    int32_t stamina = 0;
    bool needsEnemy = false;
    bool needsDeadBody = false;
    bool needsFriend = false;
    bool needsLockAbleObject = false;
    bool combatOnly = false;
    bool alwaysWorks = false;
    bool self = false;
    // Bit n for EntityState n.
    uint32_t requiredEntityStateOne = 0;
    uint32_t requiredEntityStateAll = 0;
    int32_t requiredEnemyStatus = StatusType::Normal;
    int32_t enemyEvent = SimpleEvent::None;
    float minRange = 0.0f;
    float maxRange = 0.0f;
    float lineOfSightDegrees = 0.0f;
    float minMorale = 0.0f;
    float maxMorale = 0.0f;
    float minHealthPercent = 0.0f;
    float maxHealthPercent = 0.0f;
    std::vector<int32_t> weaponType;  // ItemRequirement values
    bool requiresShield = false;
    std::vector<int32_t> itemRequirement;  // ItemRequirement values the skill grants
    bool targetMustBeEdible = false;
    bool useMousePosition = false;
    bool checkMousePosition = false;
    bool noAttackers = false;
    bool dontLookAtTarget = false;
    float reuseTime = 0.0f;
    float useCheckTime = 0.0f;
    float useCheckChance = 0.0f;
    float successChance = 0.0f;
    bool useAllRage = false;
    bool interrupt = false;

    // ---- Targets ----
    bool allEnemies = false;
    bool allAllies = false;
    bool allPets = false;
    bool allObjects = false;
    int32_t extraEnemies = 0;
    bool victimMustMove = false;
    bool clearEnemies = false;
    bool stopAttacking = false;

    // ---- Damage ----
    bool attack = false;
    bool basicAttack = false;
    bool magicAttack = false;
    float minDamage = 0.0f;
    float maxDamage = 0.0f;
    float damageInflation = 0.0f;
    int32_t damageType = DamageType::Physical;
    float damageMult[DamageType::Count] = {};
    float damageMultAll = 0.0f;
    float damagePerExtraRage = 0.0f;
    bool explosion = false;
    int32_t explosionDamage = 0;
    float explosionRange = 0.0f;
    int32_t explosionDamageType = DamageType::Physical;
    float earthquake = 0.0f;
    bool haltsPowerDrop = false;
    bool destroysBody = false;

    // ---- Projectiles ----
    std::string projectile;
    std::string projectileExtra;
    float projMinDamage = 0.0f;
    float projMaxDamage = 0.0f;
    float projDamageInflation = 0.0f;
    float projRadiusMinDamage = 0.0f;
    float projRadiusMaxDamage = 0.0f;
    float projRadiusDamageInflation = 0.0f;
    int32_t projDamageType = DamageType::Physical;
    float projRadius = 0.0f;
    bool projNormalAttack = false;
    bool projMagicAttack = false;
    bool projPhysicalAttack = false;
    bool projStatusEffect = false;
    float projStatusEffectChance = 0.0f;
    std::vector<int32_t> projAdditionalDir;
    float projExtras = 0.0f;
    float projEarthquake = 0.0f;
    bool projectileOnKill = false;
    bool projectileDamage = false;
    bool radiusDamage = false;
    bool reverseProjectile = false;

    // ---- Power, healing, hate and morale ----
    int32_t powerAdded = 0;
    bool powerAddedOnKill = false;
    float powerGainOnHit = 0.0f;
    float powerGainOnCriticalHit = 0.0f;
    float powerGainOnCrushingBlow = 0.0f;
    float powerGainOnDeepWounds = 0.0f;
    float powerGainWhenHit = 0.0f;
    float powerGainWhenBlock = 0.0f;
    float powerGainWhenParry = 0.0f;
    float powerGainOnKill = 0.0f;
    int32_t heal = 0;
    float healPercent = 0.0f;
    int32_t refresh = 0;
    float totalTime = 0.0f;
    float hateChange = 0.0f;
    float silentHateChange = 0.0f;
    float reduceAllHate = 0.0f;
    bool randomHateVictim = false;
    std::string alertFaction;
    float alertHateMult = 0.0f;
    float moraleChange = 0.0f;
    std::string moraleFaction;
    bool moraleEveryone = false;
    float noiseRange = 0.0f;

    // ---- Status effects and stats ----
    std::string statusEffect;
    float statusEffectChance = 0.0f;
    bool statusEffectOnSelf = false;
    std::string dispelEffectName;
    int32_t dispelEffectStrength = 0;
    std::string cureEffectName;
    std::vector<int32_t> cureEffectDamageType;  // DamageType values
    float cureEffectStrength = 0.0f;
    std::string effectCancelEffect;
    std::vector<DatabaseEntry*> enhanceStatusEffect;  // unknown names dropped
    StatArray statChange{kStatCount};
    StatArray statMult{kStatCount};  // thousandths
    // The stats with a change or a multiplier here or in the per-level
    // source: every other stat reads 0 at any level above 0.
    std::vector<int32_t> changedStats;
    std::vector<int32_t> multipliedStats;
    float dynamicStatChange[DynamicStat::Count] = {};
    float dynamicStatMult[DynamicStat::Count] = {};
    float defendingDynamicStatChange[DynamicStat::Count] = {};
    float defendingDynamicStatMult[DynamicStat::Count] = {};
    float statChangePerAttributeChange = 0.0f;
    int32_t statChangePerAttributeStat = CharacterStat::None;
    int32_t statChangePerAttributeAttribute = CharacterStat::None;

    // ---- Movement and special actions ----
    bool blink = false;
    float blinkMinDist = 0.0f;
    float blinkMaxDist = 0.0f;
    bool teleport = false;
    bool teleportDown = false;
    int32_t teleportDownMinLevels = 0;
    int32_t teleportDownMaxLevels = 0;
    bool teleportRandom = false;
    bool turnLeft = false;
    bool turnRight = false;
    bool unhide = false;
    bool hide = false;
    bool identifyAll = false;
    bool repairAll = false;
    bool suicide = false;
    int32_t steal = 0;
    int32_t changePowerupTries = 0;
    int32_t upgradeItemType = ItemType::Other;  // Other: none
    DatabaseEntry* addItemInList = nullptr;
    float windDistance = 0.0f;
    float windPower = 0.0f;
    float shutDoorDistance = 0.0f;
    float lockDoorDistance = 0.0f;
    bool tryToDisappear = false;
    std::string spawnObject;
    float spawnObjectTime = 0.0f;
    std::string spawnFromBaseItemType;

    // ---- Summoned monsters ----
    int32_t monstersToSpawn = 0;
    int32_t minMonstersToSpawn = 0;
    int32_t maxMonstersToSpawn = 0;
    std::vector<DatabaseEntry*> monsterArchetype;  // unknown names dropped
    DatabaseEntry* monsterType = nullptr;
    // Read only by skills that spawn monsters; a spawning skill without
    // "MaxMonsterRarity" allows up to Legend.
    int32_t minMonsterRarity = MonsterRarity::Normal;
    int32_t maxMonsterRarity = MonsterRarity::Normal;
    std::string monsterStatusEffect;
    bool monsterSaved = true;  // "MonsterNoSave" inverted
    bool monsterAddAsFollower = false;
    float monsterTimeLimit = 0.0f;
    float monsterLevel = 0.0f;
    float monsterLevelPerUserLevel = 0.0f;
    float monsterMaxCount = 0.0f;
    bool monsterSpawnAtMouse = false;
    bool monsterResurrect = false;
    bool markAsPet = false;
    std::vector<DatabaseEntry*> despawnMonsterType;  // a null slot per unknown name

    // ---- Use by the AI ----
    float basePriority = 0.0f;
    bool saveForToughEnemies = false;
    int32_t maxUserRarity = MonsterRarity::Normal;
    bool lowPriority = false;
    bool canAutoAttack = false;
    bool hardCodedLocation = false;

    // ---- Derived ----
    // The skill named by "PerLevel" when it was loaded before this one.
    const SkillDefinition* perLevel = nullptr;
    // The entries of "StatusEffect" and "MonsterStatusEffect" and, for each,
    // that effect's own per-level entry; null when absent or unknown.
    DatabaseEntry* statusEffectEntry = nullptr;
    DatabaseEntry* statusEffectPerLevelEntry = nullptr;
    DatabaseEntry* monsterStatusEffectEntry = nullptr;
    DatabaseEntry* monsterStatusEffectPerLevelEntry = nullptr;
    // The status effects built from those entries while loading: one for a
    // named "StatusEffect" (known or not), one for its per-level entry; the
    // same for "MonsterStatusEffect". Null without a maker.
    std::unique_ptr<OwnedStatusEffect> statusEffectObject;
    std::unique_ptr<OwnedStatusEffect> statusEffectPerLevelObject;
    std::unique_ptr<OwnedStatusEffect> monsterStatusEffectObject;
    std::unique_ptr<OwnedStatusEffect> monsterStatusEffectPerLevelObject;
    // The skills that this one enhances ("Skill"), resolved by link().
    std::vector<SkillDefinition*> linkedSkills;

private:
    // The per-level source's value of a field, or null without a source.
    template <typename T>
    const T* sourceOf(T SkillDefinition::*field) const {
        return perLevel ? &(perLevel->*field) : nullptr;
    }
};
