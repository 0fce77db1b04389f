#include "gamedata/SkillDefinition.h"

#include <cmath>

#include "engine/data/DatabaseEntry.h"
#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"
#include "gamedata/StatSource.h"

namespace {

// b + (L - 1) * s with a per-level source and a level other than 0, else b.
float linear(float base, const float* perLevel, int32_t level) {
    if (!perLevel || level == 0) return base;
    return base + float(level - 1) * *perLevel;
}

int32_t linear(int32_t base, const int32_t* perLevel, int32_t level) {
    if (!perLevel || level == 0) return base;
    return saturateToInt32(double(base) + double(int64_t(level) - 1) * double(*perLevel));
}

int32_t floored(float value) { return floorToInt32(value); }

// Damage that grows with the level and is then inflated by the source's
// inflation key, which also applies (as a deflation) at level 0.
int32_t inflated(float base, const float* perLevel, const float* inflation, int32_t level) {
    if (!perLevel) return floored(base);
    float value = linear(base, perLevel, level);
    return floored(scaleBySignedBonus(value, float(level - 1) * *inflation));
}

// A bit per EntityState name of a repeated key.
uint32_t readStateMask(const EntryReader& reader, std::string_view key) {
    std::vector<std::string> names;
    reader.getStringList(key, names);
    uint32_t mask = 0;
    for (const std::string& name : names) {
        int32_t state = entityStateFromName(name);
        if (state >= 0 && state < 32) mask |= 1u << state;
    }
    return mask;
}

DatabaseEntry* perLevelEntryOf(const DatabaseEntry* effect) {
    return effect ? findEntryOrNull(effect->getString("PerLevel")) : nullptr;
}

}  // namespace

SkillDefinition::SkillDefinition() = default;

SkillDefinition::~SkillDefinition() = default;

void SkillDefinition::loadFromDatabase(DatabaseEntry* entry) {
    const EntryReader r(entry);

    // Identity and presentation.
    name = r.getString("Name");
    desc = r.getString("Desc");
    baseName = r.getString("BaseName");
    textureName = r.getString("TextureName");
    soundName = r.getString("SoundName");
    soundOnlyOnSuccess = r.getBool("SoundOnlyOnSuccess");
    animation = r.getString("Animation");
    castingAnimation = r.getString("CastingAnimation");
    waitForAnim = r.getBool("WaitForAnim");
    standStillToCast = r.getBool("StandStillToCast");
    showAttackTime = r.getBool("ShowAttackTime");
    showSkillHint = r.getBool("ShowSkillHint");
    targetEffect = r.getString("TargetEffect");
    areaEffect = r.getString("AreaEffect");
    effectTime = r.getFloat("EffectTime");
    spell = r.getBool("Spell");
    skillType = r.getEnum("SkillType", skillTypeFromName, SkillType::DirectDamage);

    // Levels, learning and cost. Only skills loaded before this one can be
    // the per-level source; the link pass does not look again.
    perLevelName = r.getString("PerLevel");
    perLevel = gGameData ? gGameData->findSkill(perLevelName) : nullptr;
    basicSkill = r.getBool("BasicSkill");
    passive = r.getBool("Passive");
    maxSkillLevel = r.getInt("MaxSkillLevel");
    startingSkillLevel = r.getInt("StartingSkillLevel");
    statReq = r.getEnum("StatReq", characterStatFromName, CharacterStat::None);
    pointsReq = r.getInt("PointsReq");
    baseCost = r.getInt("BaseCost");
    costIncreasePerLevel = r.getInt("CostIncreasePerLevel");
    minCharLevel = r.getInt("MinCharLevel");
    applyStatsOnIncrease = r.getBool("ApplyStatsOnIncrease");
    linked = r.getString("Linked");
    linkedEnd = r.getBool("LinkedEnd");
    comparePointsMult = r.getFloat("ComparePointsMult");

    // Use conditions and timing.
    power = r.getFloat("Power");
    stamina = r.getInt("Stamina");
    needsEnemy = r.getBool("NeedsEnemy");
    needsDeadBody = r.getBool("NeedsDeadBody");
    needsFriend = r.getBool("NeedsFriend");
    needsLockAbleObject = r.getBool("NeedsLockAbleObject");
    combatOnly = r.getBool("CombatOnly");
    alwaysWorks = r.getBool("AlwaysWorks");
    self = r.getBool("Self");
    requiredEntityStateOne = readStateMask(r, "RequiredEntityState-One");
    requiredEntityStateAll = readStateMask(r, "RequiredEntityState-All");
    requiredEnemyStatus = r.getEnum("RequiredEnemyStatus", statusTypeFromName, StatusType::Normal);
    enemyEvent = r.getEnum("EnemyEvent", simpleEventFromName, SimpleEvent::None);
    minRange = r.getFloat("MinRange");
    maxRange = r.getFloat("MaxRange");
    lineOfSightDegrees = r.getFloat("LineOfSightDegrees");
    minMorale = r.getFloat("MinMorale");
    maxMorale = r.getFloat("MaxMorale");
    minHealthPercent = r.getFloat("MinHealthPercent");
    maxHealthPercent = r.getFloat("MaxHealthPercent");
    r.getEnumList("WeaponType", itemRequirementFromName, weaponType);
    requiresShield = r.getBool("RequiresShield");
    r.getEnumList("ItemRequirement", itemRequirementFromName, itemRequirement);
    targetMustBeEdible = r.getBool("TargetMustBeEdible");
    useMousePosition = r.getBool("UseMousePosition");
    checkMousePosition = r.getBool("CheckMousePosition");
    noAttackers = r.getBool("NoAttackers");
    dontLookAtTarget = r.getBool("DontLookAtTarget");
    reuseTime = r.getFloat("ReuseTime");
    useCheckTime = r.getFloat("UseCheckTime");
    useCheckChance = r.getFloat("UseCheckChance");
    successChance = r.getFloat("SuccessChance");
    useAllRage = r.getBool("UseAllRage");
    interrupt = r.getBool("Interrupt");

    // Targets.
    allEnemies = r.getBool("AllEnemies");
    allAllies = r.getBool("AllAllies");
    allPets = r.getBool("AllPets");
    allObjects = r.getBool("AllObjects");
    extraEnemies = r.getInt("ExtraEnemies");
    victimMustMove = r.getBool("VictimMustMove");
    clearEnemies = r.getBool("ClearEnemies");
    stopAttacking = r.getBool("StopAttacking");

    // Damage.
    attack = r.getBool("Attack");
    basicAttack = r.getBool("BasicAttack");
    magicAttack = r.getBool("MagicAttack");
    minDamage = r.getFloat("MinDamage");
    maxDamage = r.getFloat("MaxDamage");
    damageInflation = r.getFloat("DamageInflation");
    damageType = r.getEnum("DamageType", damageTypeFromName, DamageType::Physical);
    for (int32_t t = 0; t < DamageType::Count; ++t)
        damageMult[t] = r.getFloat(std::string("DamageMult") + kDamageTypeNames[t]);
    damageMultAll = r.getFloat("DamageMultAll");
    damagePerExtraRage = r.getFloat("DamagePerExtraRage");
    explosion = r.getBool("Explosion");
    explosionDamage = explosion ? r.getInt("ExplosionDamage") : 0;
    explosionRange = explosion ? r.getFloat("ExplosionRange") : 0.0f;
    explosionDamageType =
        explosion ? r.getEnum("ExplosionDamageType", damageTypeFromName, DamageType::Physical) : DamageType::Physical;
    earthquake = r.getFloat("Earthquake");
    haltsPowerDrop = r.getBool("HaltsPowerDrop");
    destroysBody = r.getBool("DestroysBody");

    // Projectiles.
    projectile = r.getString("Projectile");
    projectileExtra = r.getString("ProjectileExtra");
    projMinDamage = r.getFloat("ProjMinDamage");
    projMaxDamage = r.getFloat("ProjMaxDamage");
    projDamageInflation = r.getFloat("ProjDamageInflation");
    projRadiusMinDamage = r.getFloat("ProjRadiusMinDamage");
    projRadiusMaxDamage = r.getFloat("ProjRadiusMaxDamage");
    projRadiusDamageInflation = r.getFloat("ProjRadiusDamageInflation");
    projDamageType = r.getEnum("ProjDamageType", damageTypeFromName, DamageType::Physical);
    projRadius = r.getFloat("ProjRadius");
    projNormalAttack = r.getBool("ProjNormalAttack");
    projMagicAttack = r.getBool("ProjMagicAttack");
    projPhysicalAttack = r.getBool("ProjPhysicalAttack");
    projStatusEffect = r.getBool("ProjStatusEffect");
    projStatusEffectChance = r.getFloat("ProjStatusEffectChance");
    r.getIntList("ProjAdditionalDir", projAdditionalDir);
    projExtras = r.getFloat("ProjExtras");
    projEarthquake = r.getFloat("ProjEarthquake");
    projectileOnKill = r.getBool("ProjectileOnKill");
    projectileDamage = r.getBool("ProjectileDamage");
    radiusDamage = r.getBool("RadiusDamage");
    reverseProjectile = r.getBool("ReverseProjectile");

    // Power, healing, hate and morale.
    powerAdded = r.getInt("PowerAdded");
    powerAddedOnKill = r.getBool("PowerAddedOnKill");
    powerGainOnHit = r.getFloat("PowerGainOnHit");
    powerGainOnCriticalHit = r.getFloat("PowerGainOnCriticalHit");
    powerGainOnCrushingBlow = r.getFloat("PowerGainOnCrushingBlow");
    powerGainOnDeepWounds = r.getFloat("PowerGainOnDeepWounds");
    powerGainWhenHit = r.getFloat("PowerGainWhenHit");
    powerGainWhenBlock = r.getFloat("PowerGainWhenBlock");
    powerGainWhenParry = r.getFloat("PowerGainWhenParry");
    powerGainOnKill = r.getFloat("PowerGainOnKill");
    heal = r.getInt("Heal");
    healPercent = r.getFloat("HealPercent");
    refresh = r.getInt("Refresh");
    totalTime = r.getFloat("TotalTime");
    hateChange = r.getFloat("HateChange");
    silentHateChange = r.getFloat("SilentHateChange");
    reduceAllHate = r.getFloat("ReduceAllHate");
    randomHateVictim = r.getBool("RandomHateVictim");
    alertFaction = r.getString("AlertFaction");
    alertHateMult = r.getFloat("AlertHateMult");
    moraleChange = r.getFloat("MoraleChange");
    moraleFaction = r.getString("MoraleFaction");
    moraleEveryone = r.getBool("MoraleEveryone");
    noiseRange = r.getFloat("NoiseRange");

    // Status effects and stats.
    statusEffect = r.getString("StatusEffect");
    statusEffectEntry = findEntryOrNull(statusEffect);
    statusEffectPerLevelEntry = perLevelEntryOf(statusEffectEntry);
    statusEffectChance = r.getFloat("StatusEffectChance");
    statusEffectOnSelf = r.getBool("StatusEffectOnSelf");
    dispelEffectName = r.getString("DispelEffectName");
    dispelEffectStrength = r.getInt("DispelEffectStrength");
    cureEffectName = r.getString("CureEffectName");
    r.getEnumList("CureEffectDamageType", damageTypeFromName, cureEffectDamageType);
    cureEffectStrength = r.getFloat("CureEffectStrength");
    effectCancelEffect = r.getString("EffectCancelEffect");
    r.getEntryList("EnhanceStatusEffect", true, enhanceStatusEffect);
    statChange.clear();
    statMult.clear();
    for (int32_t stat = 0; stat < kStatCount; ++stat) {
        const std::string changeKey = std::string("StatChange") + kCharacterStatNames[stat];
        if (r.has(changeKey)) statChange.set(stat, r.getInt(changeKey));
        const std::string multKey = std::string("StatMult") + kCharacterStatNames[stat];
        if (r.has(multKey)) statMult.set(stat, truncToInt32(r.getFloat(multKey) * 1000.0f));
    }
    for (int32_t d = 0; d < DynamicStat::Count; ++d) {
        const char* statName = kDynamicStatNames[d];
        dynamicStatChange[d] = r.getFloat(std::string("DynamicStatChange") + statName);
        dynamicStatMult[d] = r.getFloat(std::string("DynamicStatMult") + statName);
        defendingDynamicStatChange[d] = r.getFloat(std::string("DefendingDynamicStatChange") + statName);
        defendingDynamicStatMult[d] = r.getFloat(std::string("DefendingDynamicStatMult") + statName);
    }
    statChangePerAttributeChange = r.getFloat("StatChangePerAttributeChange");
    statChangePerAttributeStat = CharacterStat::None;
    statChangePerAttributeAttribute = CharacterStat::None;
    if (statChangePerAttributeChange != 0.0f) {
        statChangePerAttributeStat =
            r.getEnum("StatChangePerAttributeStat", characterStatFromName, CharacterStat::None);
        statChangePerAttributeAttribute =
            r.getEnum("StatChangePerAttributeAttribute", characterStatFromName, CharacterStat::None);
    }

    // Movement and special actions.
    blink = r.getBool("Blink");
    blinkMinDist = r.getFloat("BlinkMinDist");
    blinkMaxDist = r.getFloat("BlinkMaxDist");
    teleport = r.getBool("Teleport");
    teleportDown = r.getBool("TeleportDown");
    teleportDownMinLevels = r.getInt("TeleportDownMinLevels");
    teleportDownMaxLevels = r.getInt("TeleportDownMaxLevels");
    teleportRandom = r.getBool("TeleportRandom");
    turnLeft = r.getBool("TurnLeft");
    turnRight = r.getBool("TurnRight");
    unhide = r.getBool("Unhide");
    hide = r.getBool("Hide");
    identifyAll = r.getBool("IdentifyAll");
    repairAll = r.getBool("RepairAll");
    suicide = r.getBool("Suicide");
    steal = r.getInt("Steal");
    changePowerupTries = r.getInt("ChangePowerupTries");
    upgradeItemType = r.getEnum("UpgradeItemType", itemTypeFromName, ItemType::Other);
    addItemInList = r.getEntry("AddItemInList");
    windDistance = r.getFloat("WindDistance");
    windPower = r.getFloat("WindPower");
    shutDoorDistance = r.getFloat("ShutDoorDistance");
    lockDoorDistance = r.getFloat("LockDoorDistance");
    tryToDisappear = r.getBool("TryToDisappear");
    spawnObject = r.getString("SpawnObject");
    spawnObjectTime = r.getFloat("SpawnObjectTime");
    spawnFromBaseItemType = r.getString("SpawnFromBaseItemType");

    // Summoned monsters; what to summon is read only by skills that summon.
    monstersToSpawn = r.getInt("MonstersToSpawn");
    minMonstersToSpawn = r.getInt("MinMonstersToSpawn");
    maxMonstersToSpawn = r.getInt("MaxMonstersToSpawn");
    monsterArchetype.clear();
    monsterType = nullptr;
    minMonsterRarity = MonsterRarity::Normal;
    maxMonsterRarity = MonsterRarity::Normal;
    if (monstersToSpawn > 0 || maxMonstersToSpawn > 0) {
        r.getEntryList("MonsterArchetype", true, monsterArchetype);
        monsterType = r.getEntry("MonsterType");
        const std::string minRarity = r.getString("MinMonsterRarity");
        minMonsterRarity = minRarity.empty() ? MonsterRarity::Normal : monsterRarityFromName(minRarity);
        const std::string maxRarity = r.getString("MaxMonsterRarity");
        maxMonsterRarity = maxRarity.empty() ? MonsterRarity::Legend : monsterRarityFromName(maxRarity);
    }
    monsterStatusEffect = r.getString("MonsterStatusEffect");
    monsterStatusEffectEntry = findEntryOrNull(monsterStatusEffect);
    monsterStatusEffectPerLevelEntry = perLevelEntryOf(monsterStatusEffectEntry);
    monsterSaved = !r.getBool("MonsterNoSave");
    monsterAddAsFollower = r.getBool("MonsterAddAsFollower");
    monsterTimeLimit = r.getFloat("MonsterTimeLimit");
    monsterLevel = r.getFloat("MonsterLevel");
    monsterLevelPerUserLevel = r.getFloat("MonsterLevelPerUserLevel");
    monsterMaxCount = r.getFloat("MonsterMaxCount");
    monsterSpawnAtMouse = r.getBool("MonsterSpawnAtMouse");
    monsterResurrect = r.getBool("MonsterResurrect");
    markAsPet = r.getBool("MarkAsPet");
    r.getEntryList("DespawnMonsterType", false, despawnMonsterType);

    // Use by the AI.
    basePriority = r.getFloat("BasePriority");
    saveForToughEnemies = r.getBool("SaveForToughEnemies");
    maxUserRarity = r.getEnum("MaxUserRarity", monsterRarityFromName, MonsterRarity::Normal);
    lowPriority = r.getBool("LowPriority");
    canAutoAttack = r.getBool("CanAutoAttack");
    hardCodedLocation = r.getBool("HardCodedLocation");

    linkedSkills.clear();
}

void SkillDefinition::link() {
    if (!entry_ || !gGameData) return;
    std::vector<std::string> names;
    entry_->getStringList("Skill", names, true);
    for (const std::string& skillName : names) {
        int32_t index = gGameData->findSkillIndex(skillName);
        if (index >= 0) linkedSkills.push_back(gGameData->skills[index]);
    }
}

int32_t SkillDefinition::getPowerCost(int32_t level) const {
    return floored(linear(power, sourceOf(&SkillDefinition::power), level));
}
int32_t SkillDefinition::getStamina(int32_t level) const {
    return linear(stamina, sourceOf(&SkillDefinition::stamina), level);
}
int32_t SkillDefinition::getMinDamage(int32_t level) const {
    return inflated(minDamage, sourceOf(&SkillDefinition::minDamage), sourceOf(&SkillDefinition::damageInflation),
                    level);
}
int32_t SkillDefinition::getMaxDamage(int32_t level) const {
    return inflated(maxDamage, sourceOf(&SkillDefinition::maxDamage), sourceOf(&SkillDefinition::damageInflation),
                    level);
}
int32_t SkillDefinition::getProjMinDamage(int32_t level) const {
    return inflated(projMinDamage, sourceOf(&SkillDefinition::projMinDamage),
                    sourceOf(&SkillDefinition::projDamageInflation), level);
}
int32_t SkillDefinition::getProjMaxDamage(int32_t level) const {
    return inflated(projMaxDamage, sourceOf(&SkillDefinition::projMaxDamage),
                    sourceOf(&SkillDefinition::projDamageInflation), level);
}
int32_t SkillDefinition::getProjRadiusMinDamage(int32_t level) const {
    return inflated(projRadiusMinDamage, sourceOf(&SkillDefinition::projRadiusMinDamage),
                    sourceOf(&SkillDefinition::projRadiusDamageInflation), level);
}
int32_t SkillDefinition::getProjRadiusMaxDamage(int32_t level) const {
    return inflated(projRadiusMaxDamage, sourceOf(&SkillDefinition::projRadiusMaxDamage),
                    sourceOf(&SkillDefinition::projRadiusDamageInflation), level);
}
int32_t SkillDefinition::getProjExtras(int32_t level) const {
    return floored(linear(projExtras, sourceOf(&SkillDefinition::projExtras), level));
}
int32_t SkillDefinition::getMonsterMaxCount(int32_t level) const {
    return floored(linear(monsterMaxCount, sourceOf(&SkillDefinition::monsterMaxCount), level));
}
int32_t SkillDefinition::getMinCharLevel(int32_t level) const {
    return linear(minCharLevel, sourceOf(&SkillDefinition::minCharLevel), level);
}
int32_t SkillDefinition::getPowerAdded(int32_t level) const {
    return linear(powerAdded, sourceOf(&SkillDefinition::powerAdded), level);
}

#define THORNVALE_LINEAR_FLOAT_GETTER(getter, field)                    \
    float SkillDefinition::getter(int32_t level) const {                \
        return linear(field, sourceOf(&SkillDefinition::field), level); \
    }
THORNVALE_LINEAR_FLOAT_GETTER(getProjRadius, projRadius)
THORNVALE_LINEAR_FLOAT_GETTER(getExplosionRange, explosionRange)
THORNVALE_LINEAR_FLOAT_GETTER(getReuseTime, reuseTime)
THORNVALE_LINEAR_FLOAT_GETTER(getUseCheckTime, useCheckTime)
THORNVALE_LINEAR_FLOAT_GETTER(getUseCheckChance, useCheckChance)
THORNVALE_LINEAR_FLOAT_GETTER(getHateChange, hateChange)
THORNVALE_LINEAR_FLOAT_GETTER(getSilentHateChange, silentHateChange)
THORNVALE_LINEAR_FLOAT_GETTER(getReduceAllHate, reduceAllHate)
THORNVALE_LINEAR_FLOAT_GETTER(getTotalTime, totalTime)
THORNVALE_LINEAR_FLOAT_GETTER(getDamagePerExtraRage, damagePerExtraRage)
THORNVALE_LINEAR_FLOAT_GETTER(getCureEffectStrength, cureEffectStrength)
THORNVALE_LINEAR_FLOAT_GETTER(getMonsterTimeLimit, monsterTimeLimit)
THORNVALE_LINEAR_FLOAT_GETTER(getSuccessChance, successChance)
THORNVALE_LINEAR_FLOAT_GETTER(getDamageMultAll, damageMultAll)
THORNVALE_LINEAR_FLOAT_GETTER(getPowerGainOnHit, powerGainOnHit)
THORNVALE_LINEAR_FLOAT_GETTER(getPowerGainOnCriticalHit, powerGainOnCriticalHit)
THORNVALE_LINEAR_FLOAT_GETTER(getPowerGainOnCrushingBlow, powerGainOnCrushingBlow)
THORNVALE_LINEAR_FLOAT_GETTER(getPowerGainOnDeepWounds, powerGainOnDeepWounds)
THORNVALE_LINEAR_FLOAT_GETTER(getPowerGainWhenHit, powerGainWhenHit)
THORNVALE_LINEAR_FLOAT_GETTER(getPowerGainWhenBlock, powerGainWhenBlock)
THORNVALE_LINEAR_FLOAT_GETTER(getPowerGainWhenParry, powerGainWhenParry)
THORNVALE_LINEAR_FLOAT_GETTER(getPowerGainOnKill, powerGainOnKill)
#undef THORNVALE_LINEAR_FLOAT_GETTER

float SkillDefinition::getDamageMult(int32_t type, int32_t level) const {
    // The definition's own "DamageMultAll" stands for all six types.
    if (damageMultAll != 0.0f) return getDamageMultAll(level);
    if (type < 0 || type >= DamageType::Count) return 0.0f;
    return linear(damageMult[type], perLevel ? &perLevel->damageMult[type] : nullptr, level);
}

int32_t SkillDefinition::getStatChange(int32_t stat, int32_t level) const {
    if (stat < 0 || stat >= kStatCount) return 0;
    int32_t perLevelValue = perLevel ? perLevel->statChange.get(stat) : 0;
    return linear(statChange.get(stat), perLevel ? &perLevelValue : nullptr, level);
}

float SkillDefinition::getStatMult(int32_t stat, int32_t level) const {
    if (level == 0) return 1.0f;
    if (stat < 0 || stat >= kStatCount) return 0.0f;
    const int32_t own = statMult.get(stat);
    const int32_t step = perLevel ? perLevel->statMult.get(stat) : 0;
    if (own == 0 && (!perLevel || level < 2 || step == 0)) return 0.0f;
    const float growth = (perLevel && level > 1) ? float(step) / 1000.0f : 0.0f;
    return float(own) / 1000.0f + float(level - 1) * growth;
}

float SkillDefinition::getDynamicStatChange(int32_t d, int32_t level) const {
    if (d < 0 || d >= DynamicStat::Count) return 0.0f;
    return linear(dynamicStatChange[d], perLevel ? &perLevel->dynamicStatChange[d] : nullptr, level);
}

float SkillDefinition::getDynamicStatMult(int32_t d, int32_t level) const {
    if (d < 0 || d >= DynamicStat::Count) return 0.0f;
    return linear(dynamicStatMult[d], perLevel ? &perLevel->dynamicStatMult[d] : nullptr, level);
}

float SkillDefinition::getDefendingDynamicStatChange(int32_t d, int32_t level) const {
    if (d < 0 || d >= DynamicStat::Count) return 0.0f;
    return linear(defendingDynamicStatChange[d], perLevel ? &perLevel->defendingDynamicStatChange[d] : nullptr, level);
}

float SkillDefinition::getDefendingDynamicStatMult(int32_t d, int32_t level) const {
    if (d < 0 || d >= DynamicStat::Count) return 0.0f;
    return linear(defendingDynamicStatMult[d], perLevel ? &perLevel->defendingDynamicStatMult[d] : nullptr, level);
}

int32_t SkillDefinition::getHeal(int32_t level, const StatSource* target) const {
    int32_t amount = linear(heal, sourceOf(&SkillDefinition::heal), level);
    if (healPercent > 0.0f && target)
        amount = saturateToInt32(double(amount) + double(truncToInt32(float(target->getMaxHealth()) * healPercent)));
    return amount;
}

int32_t SkillDefinition::getMonsterLevel(int32_t level, int32_t userLevel) const {
    const float base = linear(monsterLevel, sourceOf(&SkillDefinition::monsterLevel), level);
    return floored(base + float(userLevel - 1) * monsterLevelPerUserLevel);
}
