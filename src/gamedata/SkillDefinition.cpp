/*
 * Fills a skill's definition from its database entry and answers what its values come to at a
 * given skill level. Loading alternates key tables with reads by hand, and several of those reads
 * depend on a field that an earlier table has just filled. The per-level source is itself a skill
 * definition, whose fields hold the step that one level adds to the same field here. The getters
 * join the two through the helpers at the top, so the source has to be loaded before the skill
 * that names it. References to linked skills are resolved later by link(), once the registry in
 * gGameData can find them.
 */
#include "gamedata/SkillDefinition.h"

#include <cmath>

#include "engine/data/DatabaseEntry.h"
#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"
#include "gamedata/KeyTable.h"
#include "gamedata/RuleFormulas.h"
#include "gamedata/StatSource.h"

namespace {

// b + (L - 1) * s with a per-level source and a level other than 0, else b.
float linear(float base, const float* perLevel, int32_t level) {
    // Levels 0 and 1 both give the base, since the first step is added at level 2. With base 10
    // and a step of 2.5, level 4 gives 10 + 3 * 2.5 = 17.5.
    if (!perLevel || level == 0) return base;
    return base + float(level - 1) * *perLevel;
}

// Integer fields pick this overload by their type. The sum is formed in double and saturated, so a
// large step at a high level stops at the 32-bit limit instead of overflowing.
int32_t linear(int32_t base, const int32_t* perLevel, int32_t level) {
    // The level is widened before 1 is taken off, because the lowest 32-bit level minus 1 would
    // not fit in an int32_t.
    if (!perLevel || level == 0) return base;
    return saturateToInt32(double(base) + double(int64_t(level) - 1) * double(*perLevel));
}

// Rounds toward minus infinity, not toward zero: 12.9 becomes 12 and -0.5 becomes -1. NaN becomes
// 0 through the saturating conversion.
int32_t floored(float value) { return floorToInt32(value); }

// Damage that grows with the level and is then inflated by the source's
// inflation key, which also applies (as a deflation) at level 0.
int32_t inflated(float base, const float* perLevel, const float* inflation, int32_t level) {
    // Without a per-level source there is neither growth nor inflation, whatever the level. Past
    // this line inflation is read unchecked, so a caller that passes perLevel must pass inflation
    // too; the getters take both from the same definition through sourceOf.
    if (!perLevel) return floored(base);
    // At level 0 this is the plain base, so the deflation below is the sole difference between
    // levels 0 and 1.
    float value = linear(base, perLevel, level);
    // The bonus counts the steps above level 1. An inflation of 0.05 gives a bonus of 0.1 at level
    // 3, 0 at level 1 and -0.05 at level 0. The floor is taken once, after scaling, so fractions
    // from the linear growth still count.
    return floored(scaleBySignedBonus(value, float(level - 1) * *inflation));
}

// A bit per EntityState name of a repeated key.
uint32_t readStateMask(const EntryReader& reader, std::string_view key) {
    // Starts from an empty list and a zero mask, so a key that yields no known state gives 0.
    // Repeating a name changes nothing, because its bit is simply set again.
    std::vector<std::string> names;
    reader.getStringList(key, names);
    uint32_t mask = 0;
    for (const std::string& name : names) {
        int32_t state = entityStateFromName(name);
        // Names that map outside 0 to 31 are skipped: a shift by a negative count or by 32 and
        // more is undefined for a 32-bit value. States 1 and 3 together give 2 + 8 = 10.
        if (state >= 0 && state < 32) mask |= 1u << state;
    }
    return mask;
}

// Follows the effect's own PerLevel key, which is separate from the per-level source of the skill.
// A null effect gives null, so the result of a failed lookup can be passed straight in.
DatabaseEntry* perLevelEntryOf(const DatabaseEntry* effect) {
    return effect ? findEntryOrNull(effect->getString("PerLevel")) : nullptr;
}

// A named effect gets its object, and its per-level entry one of its own.
void makeStatusEffects(const std::string& effectName, DatabaseEntry* effect, DatabaseEntry* perLevel,
                       std::unique_ptr<OwnedStatusEffect>& made, std::unique_ptr<OwnedStatusEffect>& madePerLevel) {
    // Both objects are dropped before the early return, so loading again with no effect name, or
    // with no maker set, leaves no object from the earlier load behind.
    made.reset();
    madePerLevel.reset();
    // The test is on the name and not on the entry. A name whose lookup gave null still reaches
    // the maker, which therefore has to accept a null entry.
    if (!SkillDefinition::statusEffectMaker || effectName.empty()) return;
    // The maker returns a raw pointer and the unique_ptr takes ownership of it, so the maker must
    // hand out a new object on each call and keep no claim to delete it.
    made.reset(SkillDefinition::statusEffectMaker(effect));
    if (perLevel) madePerLevel.reset(SkillDefinition::statusEffectMaker(perLevel));
}

// The keys read by table, in parts: the reads by hand between the parts
// give messages or look entries up, and keep their place among the rows.
constexpr KeyRow<SkillDefinition> kIdentityKeys[] = {
    // Identity and presentation.
    {"Name", &SkillDefinition::name},
    {"Desc", &SkillDefinition::desc},
    {"BaseName", &SkillDefinition::baseName},
    {"TextureName", &SkillDefinition::textureName},
    {"SoundName", &SkillDefinition::soundName},
    {"SoundOnlyOnSuccess", &SkillDefinition::soundOnlyOnSuccess},
    {"Animation", &SkillDefinition::animation},
    {"CastingAnimation", &SkillDefinition::castingAnimation},
    {"WaitForAnim", &SkillDefinition::waitForAnim},
    {"StandStillToCast", &SkillDefinition::standStillToCast},
    {"ShowAttackTime", &SkillDefinition::showAttackTime},
    {"ShowSkillHint", &SkillDefinition::showSkillHint},
    {"TargetEffect", &SkillDefinition::targetEffect},
    {"AreaEffect", &SkillDefinition::areaEffect},
    {"EffectTime", &SkillDefinition::effectTime},
    {"Spell", &SkillDefinition::spell},
    {"SkillType", &SkillDefinition::skillType, skillTypeFromName, SkillType::DirectDamage},

    // Levels, learning and cost.
    {"PerLevel", &SkillDefinition::perLevelName},
    {"BasicSkill", &SkillDefinition::basicSkill},
    {"Passive", &SkillDefinition::passive},
    {"MaxSkillLevel", &SkillDefinition::maxSkillLevel},
    {"StartingSkillLevel", &SkillDefinition::startingSkillLevel},
    {"StatReq", &SkillDefinition::statReq, characterStatFromName, CharacterStat::None},
    {"PointsReq", &SkillDefinition::pointsReq},
    {"BaseCost", &SkillDefinition::baseCost},
    {"CostIncreasePerLevel", &SkillDefinition::costIncreasePerLevel},
    {"MinCharLevel", &SkillDefinition::minCharLevel},
    {"ApplyStatsOnIncrease", &SkillDefinition::applyStatsOnIncrease},
    {"Linked", &SkillDefinition::linked},
    {"LinkedEnd", &SkillDefinition::linkedEnd},
    {"ComparePointsMult", &SkillDefinition::comparePointsMult},

    // Use conditions and timing.
    {"Power", &SkillDefinition::power},
    {"Stamina", &SkillDefinition::stamina},
    {"NeedsEnemy", &SkillDefinition::needsEnemy},
    {"NeedsDeadBody", &SkillDefinition::needsDeadBody},
    {"NeedsFriend", &SkillDefinition::needsFriend},
    {"NeedsLockAbleObject", &SkillDefinition::needsLockAbleObject},
    {"CombatOnly", &SkillDefinition::combatOnly},
    {"AlwaysWorks", &SkillDefinition::alwaysWorks},
    {"Self", &SkillDefinition::self},
};

// Read after the entity state masks. The Explosion row has to stay in this table or an earlier
// one, because the explosion details are read by hand right after it and depend on that field.
constexpr KeyRow<SkillDefinition> kConditionKeys[] = {
    {"RequiredEnemyStatus", &SkillDefinition::requiredEnemyStatus, statusTypeFromName, StatusType::Normal},
    {"EnemyEvent", &SkillDefinition::enemyEvent, simpleEventFromName, SimpleEvent::None},
    {"MinRange", &SkillDefinition::minRange},
    {"MaxRange", &SkillDefinition::maxRange},
    {"LineOfSightDegrees", &SkillDefinition::lineOfSightDegrees},
    {"MinMorale", &SkillDefinition::minMorale},
    {"MaxMorale", &SkillDefinition::maxMorale},
    {"MinHealthPercent", &SkillDefinition::minHealthPercent},
    {"MaxHealthPercent", &SkillDefinition::maxHealthPercent},
    {"WeaponType", &SkillDefinition::weaponType, itemRequirementFromName},
    {"RequiresShield", &SkillDefinition::requiresShield},
    {"ItemRequirement", &SkillDefinition::itemRequirement, itemRequirementFromName},
    {"TargetMustBeEdible", &SkillDefinition::targetMustBeEdible},
    {"UseMousePosition", &SkillDefinition::useMousePosition},
    {"CheckMousePosition", &SkillDefinition::checkMousePosition},
    {"NoAttackers", &SkillDefinition::noAttackers},
    {"DontLookAtTarget", &SkillDefinition::dontLookAtTarget},
    {"ReuseTime", &SkillDefinition::reuseTime},
    {"UseCheckTime", &SkillDefinition::useCheckTime},
    {"UseCheckChance", &SkillDefinition::useCheckChance},
    {"SuccessChance", &SkillDefinition::successChance},
    {"UseAllRage", &SkillDefinition::useAllRage},
    {"Interrupt", &SkillDefinition::interrupt},

    // Targets.
    {"AllEnemies", &SkillDefinition::allEnemies},
    {"AllAllies", &SkillDefinition::allAllies},
    {"AllPets", &SkillDefinition::allPets},
    {"AllObjects", &SkillDefinition::allObjects},
    {"ExtraEnemies", &SkillDefinition::extraEnemies},
    {"VictimMustMove", &SkillDefinition::victimMustMove},
    {"ClearEnemies", &SkillDefinition::clearEnemies},
    {"StopAttacking", &SkillDefinition::stopAttacking},

    // Damage.
    {"Attack", &SkillDefinition::attack},
    {"BasicAttack", &SkillDefinition::basicAttack},
    {"MagicAttack", &SkillDefinition::magicAttack},
    {"MinDamage", &SkillDefinition::minDamage},
    {"MaxDamage", &SkillDefinition::maxDamage},
    {"DamageInflation", &SkillDefinition::damageInflation},
    {"DamageType", &SkillDefinition::damageType, damageTypeFromName, DamageType::Physical},
    {"DamageMultAll", &SkillDefinition::damageMultAll},
    {"DamagePerExtraRage", &SkillDefinition::damagePerExtraRage},
    {"Explosion", &SkillDefinition::explosion},
};

// Holds the StatusEffect row, whose value is looked up as soon as this table is done. Moving that
// row to a later table would make the lookup use the name from before this load.
constexpr KeyRow<SkillDefinition> kProjectileKeys[] = {
    {"Earthquake", &SkillDefinition::earthquake},
    {"HaltsPowerDrop", &SkillDefinition::haltsPowerDrop},
    {"DestroysBody", &SkillDefinition::destroysBody},

    // Projectiles.
    {"Projectile", &SkillDefinition::projectile},
    {"ProjectileExtra", &SkillDefinition::projectileExtra},
    {"ProjMinDamage", &SkillDefinition::projMinDamage},
    {"ProjMaxDamage", &SkillDefinition::projMaxDamage},
    {"ProjDamageInflation", &SkillDefinition::projDamageInflation},
    {"ProjRadiusMinDamage", &SkillDefinition::projRadiusMinDamage},
    {"ProjRadiusMaxDamage", &SkillDefinition::projRadiusMaxDamage},
    {"ProjRadiusDamageInflation", &SkillDefinition::projRadiusDamageInflation},
    {"ProjDamageType", &SkillDefinition::projDamageType, damageTypeFromName, DamageType::Physical},
    {"ProjRadius", &SkillDefinition::projRadius},
    {"ProjNormalAttack", &SkillDefinition::projNormalAttack},
    {"ProjMagicAttack", &SkillDefinition::projMagicAttack},
    {"ProjPhysicalAttack", &SkillDefinition::projPhysicalAttack},
    {"ProjStatusEffect", &SkillDefinition::projStatusEffect},
    {"ProjStatusEffectChance", &SkillDefinition::projStatusEffectChance},
    {"ProjAdditionalDir", &SkillDefinition::projAdditionalDir},
    {"ProjExtras", &SkillDefinition::projExtras},
    {"ProjEarthquake", &SkillDefinition::projEarthquake},
    {"ProjectileOnKill", &SkillDefinition::projectileOnKill},
    {"ProjectileDamage", &SkillDefinition::projectileDamage},
    {"RadiusDamage", &SkillDefinition::radiusDamage},
    {"ReverseProjectile", &SkillDefinition::reverseProjectile},

    // Power, healing, hate and morale.
    {"PowerAdded", &SkillDefinition::powerAdded},
    {"PowerAddedOnKill", &SkillDefinition::powerAddedOnKill},
    {"PowerGainOnHit", &SkillDefinition::powerGainOnHit},
    {"PowerGainOnCriticalHit", &SkillDefinition::powerGainOnCriticalHit},
    {"PowerGainOnCrushingBlow", &SkillDefinition::powerGainOnCrushingBlow},
    {"PowerGainOnDeepWounds", &SkillDefinition::powerGainOnDeepWounds},
    {"PowerGainWhenHit", &SkillDefinition::powerGainWhenHit},
    {"PowerGainWhenBlock", &SkillDefinition::powerGainWhenBlock},
    {"PowerGainWhenParry", &SkillDefinition::powerGainWhenParry},
    {"PowerGainOnKill", &SkillDefinition::powerGainOnKill},
    {"Heal", &SkillDefinition::heal},
    {"HealPercent", &SkillDefinition::healPercent},
    {"Refresh", &SkillDefinition::refresh},
    {"TotalTime", &SkillDefinition::totalTime},
    {"HateChange", &SkillDefinition::hateChange},
    {"SilentHateChange", &SkillDefinition::silentHateChange},
    {"ReduceAllHate", &SkillDefinition::reduceAllHate},
    {"RandomHateVictim", &SkillDefinition::randomHateVictim},
    {"AlertFaction", &SkillDefinition::alertFaction},
    {"AlertHateMult", &SkillDefinition::alertHateMult},
    {"MoraleChange", &SkillDefinition::moraleChange},
    {"MoraleFaction", &SkillDefinition::moraleFaction},
    {"MoraleEveryone", &SkillDefinition::moraleEveryone},
    {"NoiseRange", &SkillDefinition::noiseRange},

    {"StatusEffect", &SkillDefinition::statusEffect},
};

// Status effects and stats.
constexpr KeyRow<SkillDefinition> kStatusEffectKeys[] = {
    {"StatusEffectChance", &SkillDefinition::statusEffectChance},
    {"StatusEffectOnSelf", &SkillDefinition::statusEffectOnSelf},
    {"DispelEffectName", &SkillDefinition::dispelEffectName},
    {"DispelEffectStrength", &SkillDefinition::dispelEffectStrength},
    {"CureEffectName", &SkillDefinition::cureEffectName},
    {"CureEffectDamageType", &SkillDefinition::cureEffectDamageType, damageTypeFromName},
    {"CureEffectStrength", &SkillDefinition::cureEffectStrength},
    {"EffectCancelEffect", &SkillDefinition::effectCancelEffect},
    {"EnhanceStatusEffect", &SkillDefinition::enhanceStatusEffect, kDropMissing},
    {"StatChangePerAttributeChange", &SkillDefinition::statChangePerAttributeChange},
};

// Holds the two spawn counts that decide whether the summoning keys are read, and the
// MonsterStatusEffect name that is looked up afterwards. These rows must not move to the table
// that follows.
constexpr KeyRow<SkillDefinition> kActionKeys[] = {
    // Movement and special actions.
    {"Blink", &SkillDefinition::blink},
    {"BlinkMinDist", &SkillDefinition::blinkMinDist},
    {"BlinkMaxDist", &SkillDefinition::blinkMaxDist},
    {"Teleport", &SkillDefinition::teleport},
    {"TeleportDown", &SkillDefinition::teleportDown},
    {"TeleportDownMinLevels", &SkillDefinition::teleportDownMinLevels},
    {"TeleportDownMaxLevels", &SkillDefinition::teleportDownMaxLevels},
    {"TeleportRandom", &SkillDefinition::teleportRandom},
    {"TurnLeft", &SkillDefinition::turnLeft},
    {"TurnRight", &SkillDefinition::turnRight},
    {"Unhide", &SkillDefinition::unhide},
    {"Hide", &SkillDefinition::hide},
    {"IdentifyAll", &SkillDefinition::identifyAll},
    {"RepairAll", &SkillDefinition::repairAll},
    {"Suicide", &SkillDefinition::suicide},
    {"Steal", &SkillDefinition::steal},
    {"ChangePowerupTries", &SkillDefinition::changePowerupTries},
    {"UpgradeItemType", &SkillDefinition::upgradeItemType, itemTypeFromName, ItemType::Other},
    {"AddItemInList", &SkillDefinition::addItemInList},
    {"WindDistance", &SkillDefinition::windDistance},
    {"WindPower", &SkillDefinition::windPower},
    {"ShutDoorDistance", &SkillDefinition::shutDoorDistance},
    {"LockDoorDistance", &SkillDefinition::lockDoorDistance},
    {"TryToDisappear", &SkillDefinition::tryToDisappear},
    {"SpawnObject", &SkillDefinition::spawnObject},
    {"SpawnObjectTime", &SkillDefinition::spawnObjectTime},
    {"SpawnFromBaseItemType", &SkillDefinition::spawnFromBaseItemType},

    // Summoned monsters.
    {"MonstersToSpawn", &SkillDefinition::monstersToSpawn},
    {"MinMonstersToSpawn", &SkillDefinition::minMonstersToSpawn},
    {"MaxMonstersToSpawn", &SkillDefinition::maxMonstersToSpawn},
    {"MonsterStatusEffect", &SkillDefinition::monsterStatusEffect},
};

// Nothing read by hand depends on these rows, so they can come last.
constexpr KeyRow<SkillDefinition> kSummonAndAiKeys[] = {
    {"MonsterAddAsFollower", &SkillDefinition::monsterAddAsFollower},
    {"MonsterTimeLimit", &SkillDefinition::monsterTimeLimit},
    {"MonsterLevel", &SkillDefinition::monsterLevel},
    {"MonsterLevelPerUserLevel", &SkillDefinition::monsterLevelPerUserLevel},
    {"MonsterMaxCount", &SkillDefinition::monsterMaxCount},
    {"MonsterSpawnAtMouse", &SkillDefinition::monsterSpawnAtMouse},
    {"MonsterResurrect", &SkillDefinition::monsterResurrect},
    {"MarkAsPet", &SkillDefinition::markAsPet},
    {"DespawnMonsterType", &SkillDefinition::despawnMonsterType, kKeepMissing},

    // Use by the AI.
    {"BasePriority", &SkillDefinition::basePriority},
    {"SaveForToughEnemies", &SkillDefinition::saveForToughEnemies},
    {"MaxUserRarity", &SkillDefinition::maxUserRarity, monsterRarityFromName, MonsterRarity::Normal},
    {"LowPriority", &SkillDefinition::lowPriority},
    {"CanAutoAttack", &SkillDefinition::canAutoAttack},
    {"HardCodedLocation", &SkillDefinition::hardCodedLocation},
};
}  // namespace

// The unique_ptr members of a skill delete the maker's objects through this type.
OwnedStatusEffect::~OwnedStatusEffect() = default;

// Null until some other code sets it. Objects are made during loading and not in link(), so a
// skill loaded before the maker is set has its effect entries but no effect objects.
StatusEffectMaker SkillDefinition::statusEffectMaker = nullptr;

SkillDefinition::SkillDefinition() = default;

SkillDefinition::~SkillDefinition() = default;

// Works from top to bottom through tables and hand reads whose order matters: flags and names come
// from a table first, then the reads that depend on them. Lists and owned objects are cleared
// before they are filled, so a second load replaces their contents instead of adding to them. It
// leaves linkedSkills empty, so link() has to run afterwards.
void SkillDefinition::loadFromDatabase(DatabaseEntry* entry) {
    const EntryReader r(entry);
    // Supplies perLevelName for the lookup that follows. The changed-stat lists further down also
    // need that pointer, so neither step can be moved below them.
    readKeys(r, *this, kIdentityKeys);
    // Only skills loaded before this one can be the per-level source; the
    // link pass does not look again.
    perLevel = gGameData ? gGameData->findSkill(perLevelName) : nullptr;
    // The two keys are kept as separate masks, one for the -One key and one for the -All key, with
    // the same bit for the same state in both.
    requiredEntityStateOne = readStateMask(r, "RequiredEntityState-One");
    requiredEntityStateAll = readStateMask(r, "RequiredEntityState-All");

    readKeys(r, *this, kConditionKeys);
    // There is one key for each damage type, formed by adding the type's name to DamageMult, so
    // the order of kDamageTypeNames must match the indexes of damageMult.
    for (int32_t t = 0; t < DamageType::Count; ++t)
        damageMult[t] = r.getFloat(std::string("DamageMult") + kDamageTypeNames[t]);
    // With the Explosion field unset, the three details take fixed values even if the entry has
    // keys for them. A per-level source is loaded by the same rule, so its ExplosionRange step
    // counts in getExplosionRange only if the source sets Explosion as well.
    explosionDamage = explosion ? r.getInt("ExplosionDamage") : 0;
    explosionRange = explosion ? r.getFloat("ExplosionRange") : 0.0f;
    explosionDamageType =
        explosion ? r.getEnum("ExplosionDamageType", damageTypeFromName, DamageType::Physical) : DamageType::Physical;

    readKeys(r, *this, kProjectileKeys);
    // Uses the name the table above has just read. The skill keeps the looked-up entry and its
    // per-level entry, and also hands both to the maker.
    statusEffectEntry = findEntryOrNull(statusEffect);
    statusEffectPerLevelEntry = perLevelEntryOf(statusEffectEntry);
    makeStatusEffects(statusEffect, statusEffectEntry, statusEffectPerLevelEntry, statusEffectObject,
                      statusEffectPerLevelObject);

    readKeys(r, *this, kStatusEffectKeys);
    // Values are set below only for keys that are present, so without clearing, a key gone from
    // the entry would keep its value from an earlier load.
    statChange.clear();
    statMult.clear();
    for (int32_t stat = 0; stat < kStatCount; ++stat) {
        const std::string changeKey = std::string("StatChange") + kCharacterStatNames[stat];
        if (r.has(changeKey)) statChange.set(stat, r.getInt(changeKey));
        const std::string multKey = std::string("StatMult") + kCharacterStatNames[stat];
        // Multipliers are stored as whole thousandths and turned back by getStatMult: 0.25 is kept
        // as 250. Anything finer is cut toward zero, so 0.0004 is stored as 0 and counts as no
        // multiplier.
        if (r.has(multKey)) statMult.set(stat, truncToInt32(r.getFloat(multKey) * 1000.0f));
    }
    // These lists name the stats this skill can affect, so that a user of them need not go through
    // all kStatCount stats.
    changedStats.clear();
    multipliedStats.clear();
    for (int32_t stat = 0; stat < kStatCount; ++stat) {
        // A stat counts even when its own value is 0 but the source has a step for it. With 0 here
        // and a step of 5, the stat changes by nothing at level 1 and by 5 at level 2. The
        // source's values must already be final at this point, as the lists are not built again in
        // link().
        if (statChange.get(stat) != 0 || (perLevel && perLevel->statChange.get(stat) != 0))
            changedStats.push_back(stat);
        if (statMult.get(stat) != 0 || (perLevel && perLevel->statMult.get(stat) != 0)) multipliedStats.push_back(stat);
    }
    // Four arrays share the index d: change and multiplier, each in a plain and a Defending form.
    // Unlike the character stats above, these are kept as floats, without the step to thousandths.
    for (int32_t d = 0; d < DynamicStat::Count; ++d) {
        const char* statName = kDynamicStatNames[d];
        dynamicStatChange[d] = r.getFloat(std::string("DynamicStatChange") + statName);
        dynamicStatMult[d] = r.getFloat(std::string("DynamicStatMult") + statName);
        defendingDynamicStatChange[d] = r.getFloat(std::string("DefendingDynamicStatChange") + statName);
        defendingDynamicStatMult[d] = r.getFloat(std::string("DefendingDynamicStatMult") + statName);
    }
    // Both are reset first, because the keys are read only when the change value from the table
    // above is not 0. Otherwise a reload could keep the stats of the earlier load.
    statChangePerAttributeStat = CharacterStat::None;
    statChangePerAttributeAttribute = CharacterStat::None;
    if (statChangePerAttributeChange != 0.0f) {
        statChangePerAttributeStat =
            r.getEnum("StatChangePerAttributeStat", characterStatFromName, CharacterStat::None);
        statChangePerAttributeAttribute =
            r.getEnum("StatChangePerAttributeAttribute", characterStatFromName, CharacterStat::None);
    }

    readKeys(r, *this, kActionKeys);
    // What to summon is read only by skills that summon.
    monsterArchetype.clear();
    // A skill that does not summon ends up with no monster type and with Normal as both rarity
    // limits.
    monsterType = nullptr;
    minMonsterRarity = MonsterRarity::Normal;
    maxMonsterRarity = MonsterRarity::Normal;
    // Either count is enough, so a skill that gives just MaxMonstersToSpawn also reads its
    // monsters. MinMonstersToSpawn alone does not lead here.
    if (monstersToSpawn > 0 || maxMonstersToSpawn > 0) {
        r.getEntryList("MonsterArchetype", true, monsterArchetype);
        monsterType = r.getEntry("MonsterType");
        // The two limits have different defaults. A summoning skill that names neither gets Normal
        // to Legend, while one that names only the minimum keeps Legend as its upper limit.
        const std::string minRarity = r.getString("MinMonsterRarity");
        minMonsterRarity = minRarity.empty() ? MonsterRarity::Normal : monsterRarityFromName(minRarity);
        const std::string maxRarity = r.getString("MaxMonsterRarity");
        maxMonsterRarity = maxRarity.empty() ? MonsterRarity::Legend : monsterRarityFromName(maxRarity);
    }
    // Done outside the summoning test, so the effect is looked up and made from its name alone,
    // whatever the spawn counts are.
    monsterStatusEffectEntry = findEntryOrNull(monsterStatusEffect);
    monsterStatusEffectPerLevelEntry = perLevelEntryOf(monsterStatusEffectEntry);
    makeStatusEffects(monsterStatusEffect, monsterStatusEffectEntry, monsterStatusEffectPerLevelEntry,
                      monsterStatusEffectObject, monsterStatusEffectPerLevelObject);
    // The key is negative and the field positive: MonsterNoSave set to true stores false here.
    monsterSaved = !r.getBool("MonsterNoSave");

    readKeys(r, *this, kSummonAndAiKeys);
    // The list is refilled by link(). Clearing it here keeps a load followed by a link from
    // doubling the entries.
    linkedSkills.clear();
}

// Turns the names under the Skill key into references to registered skills. It is a pass of its
// own because a skill can name one that is loaded after it, which could not be found during
// loading. It appends without clearing, so calling it twice after one load would list each linked
// skill twice.
void SkillDefinition::link() {
    // Without an entry or a registry there is nothing to resolve, and linkedSkills stays as it
    // was.
    if (!entry_ || !gGameData) return;
    std::vector<std::string> names;
    entry_->getStringList("Skill", names, true);
    for (const std::string& skillName : names) {
        int32_t index = gGameData->findSkillIndex(skillName);
        // A name the registry does not know is left out without a message here, so linkedSkills
        // can be shorter than the list of names and its positions need not match.
        if (index >= 0) linkedSkills.push_back(gGameData->skills[index]);
    }
}

int32_t SkillDefinition::getPowerCost(int32_t level) const {
    return floored(linear(power, sourceOf(&SkillDefinition::power), level));
}
// Stamina is a whole number with a whole step, so it takes the integer overload and needs no
// rounding.
int32_t SkillDefinition::getStamina(int32_t level) const {
    return linear(stamina, sourceOf(&SkillDefinition::stamina), level);
}
// The inflation comes from the per-level source, so a DamageInflation on this definition itself
// has no effect here. The minimum and the maximum share that one rate, which has to stay so if
// their growth is to keep in step.
int32_t SkillDefinition::getMinDamage(int32_t level) const {
    return inflated(minDamage, sourceOf(&SkillDefinition::minDamage), sourceOf(&SkillDefinition::damageInflation),
                    level);
}
int32_t SkillDefinition::getMaxDamage(int32_t level) const {
    return inflated(maxDamage, sourceOf(&SkillDefinition::maxDamage), sourceOf(&SkillDefinition::damageInflation),
                    level);
}
// The same calculation as for direct damage, but with the source's ProjDamageInflation, so a
// projectile can inflate at a rate of its own.
int32_t SkillDefinition::getProjMinDamage(int32_t level) const {
    return inflated(projMinDamage, sourceOf(&SkillDefinition::projMinDamage),
                    sourceOf(&SkillDefinition::projDamageInflation), level);
}
int32_t SkillDefinition::getProjMaxDamage(int32_t level) const {
    return inflated(projMaxDamage, sourceOf(&SkillDefinition::projMaxDamage),
                    sourceOf(&SkillDefinition::projDamageInflation), level);
}
// Radius damage has a third, separate rate, ProjRadiusDamageInflation.
int32_t SkillDefinition::getProjRadiusMinDamage(int32_t level) const {
    return inflated(projRadiusMinDamage, sourceOf(&SkillDefinition::projRadiusMinDamage),
                    sourceOf(&SkillDefinition::projRadiusDamageInflation), level);
}
int32_t SkillDefinition::getProjRadiusMaxDamage(int32_t level) const {
    return inflated(projRadiusMaxDamage, sourceOf(&SkillDefinition::projRadiusMaxDamage),
                    sourceOf(&SkillDefinition::projRadiusDamageInflation), level);
}
// A fractional step gives an extra projectile every few levels: 1 with a step of 0.5 gives 1 at
// level 2 (1.5 rounded down) and 2 at level 3.
int32_t SkillDefinition::getProjExtras(int32_t level) const {
    return floored(linear(projExtras, sourceOf(&SkillDefinition::projExtras), level));
}
// Rounded down like the projectile extras, so a part of a monster does not count until the steps
// add up to a whole one.
int32_t SkillDefinition::getMonsterMaxCount(int32_t level) const {
    return floored(linear(monsterMaxCount, sourceOf(&SkillDefinition::monsterMaxCount), level));
}
// The requirement can rise with the skill level. At level 0 it is the same as at level 1, namely
// the MinCharLevel of this definition.
int32_t SkillDefinition::getMinCharLevel(int32_t level) const {
    return linear(minCharLevel, sourceOf(&SkillDefinition::minCharLevel), level);
}
int32_t SkillDefinition::getPowerAdded(int32_t level) const {
    return linear(powerAdded, sourceOf(&SkillDefinition::powerAdded), level);
}

// The field name is used twice, once for the value of this definition and once as a member pointer
// for the step in the source, so the two cannot get out of step. The result is neither rounded nor
// limited: a reuse time of 10 with a step of -2 is -2 at level 7, and a limit is up to the caller.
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
    // Reached only when this definition's DamageMultAll is 0; a DamageMultAll in the source alone
    // does not replace the single types. The check must come before the array access, and a type
    // out of range gives 0.
    if (type < 0 || type >= DamageType::Count) return 0.0f;
    return linear(damageMult[type], perLevel ? &perLevel->damageMult[type] : nullptr, level);
}

// At level 0 this gives the skill's own value and not 0, unlike getStatMult, so a caller that
// wants nothing from an unlearned skill has to test the level itself.
int32_t SkillDefinition::getStatChange(int32_t stat, int32_t level) const {
    if (stat < 0 || stat >= kStatCount) return 0;
    int32_t perLevelValue = perLevel ? perLevel->statChange.get(stat) : 0;
    // The step is held in a local because get() is used for its value, while linear() expects an
    // address. Null and a step of 0 give the same sum, and the local outlives the call.
    return linear(statChange.get(stat), perLevel ? &perLevelValue : nullptr, level);
}

// Only the first item requirement counts, so a bow listed second does not make the skill a bow
// attack. The empty test has to stand before front(), which is undefined on an empty list.
bool SkillDefinition::isBasicBowAttack() const {
    return basicSkill && basicAttack && !itemRequirement.empty() &&
           itemRequirement.front() == ItemRequirement::WeaponBow;
}

float SkillDefinition::getStatMult(int32_t stat, int32_t level) const {
    // A skill not learned multiplies nothing: 1.0 here would double the stat.
    if (level == 0) return 0.0f;
    if (stat < 0 || stat >= kStatCount) return 0.0f;
    // Both values are in the thousandths stored by loadFromDatabase and are divided by 1000 below.
    const int32_t own = statMult.get(stat);
    const int32_t step = perLevel ? perLevel->statMult.get(stat) : 0;
    // Leaves early when neither the own value nor the growth can contribute. An own value of 0
    // still goes on from level 2 if the source has a step.
    if (own == 0 && (!perLevel || level < 2 || step == 0)) return 0.0f;
    // Growth starts at level 2. With 250 stored here and a step of 50, level 3 gives 0.25 + 2 *
    // 0.05 = 0.35.
    const float growth = (perLevel && level > 1) ? float(step) / 1000.0f : 0.0f;
    return float(own) / 1000.0f + float(level - 1) * growth;
}

// The index is checked before it reaches either array, and one out of range gives 0. Level 0 gives
// the base value, as in linear(), and the three getters that follow keep the same rules.
float SkillDefinition::getDynamicStatChange(int32_t d, int32_t level) const {
    if (d < 0 || d >= DynamicStat::Count) return 0.0f;
    return linear(dynamicStatChange[d], perLevel ? &perLevel->dynamicStatChange[d] : nullptr, level);
}

float SkillDefinition::getDynamicStatMult(int32_t d, int32_t level) const {
    if (d < 0 || d >= DynamicStat::Count) return 0.0f;
    return linear(dynamicStatMult[d], perLevel ? &perLevel->dynamicStatMult[d] : nullptr, level);
}

// Reads the Defending arrays, which have their own keys and their own steps in the source, so they
// do not follow the plain values.
float SkillDefinition::getDefendingDynamicStatChange(int32_t d, int32_t level) const {
    if (d < 0 || d >= DynamicStat::Count) return 0.0f;
    return linear(defendingDynamicStatChange[d], perLevel ? &perLevel->defendingDynamicStatChange[d] : nullptr, level);
}

float SkillDefinition::getDefendingDynamicStatMult(int32_t d, int32_t level) const {
    if (d < 0 || d >= DynamicStat::Count) return 0.0f;
    return linear(defendingDynamicStatMult[d], perLevel ? &perLevel->defendingDynamicStatMult[d] : nullptr, level);
}

// Adds a flat amount, which grows with the level, and a share of the target's maximum health,
// which does not: healPercent is taken from this definition as it is.
int32_t SkillDefinition::getHeal(int32_t level, const StatSource* target) const {
    int32_t amount = linear(heal, sourceOf(&SkillDefinition::heal), level);
    // A null target, or a healPercent of 0 or below, leaves just the flat amount. The percentage
    // is a fraction: 0.25 of 210 health is 52.5, cut to 52. The sum is made in double, so it stops
    // at the 32-bit limit instead of overflowing.
    if (healPercent > 0.0f && target)
        amount = saturateToInt32(double(amount) + double(truncToInt32(float(target->getMaxHealth()) * healPercent)));
    return amount;
}

// The monster's level depends on the skill level through the per-level source and on the user's
// level through monsterLevelPerUserLevel, which is read from this definition and not from the
// source.
int32_t SkillDefinition::getMonsterLevel(int32_t level, int32_t userLevel) const {
    const float base = linear(monsterLevel, sourceOf(&SkillDefinition::monsterLevel), level);
    // A user of level 1 adds nothing. Rounding waits until both parts are added, so their
    // fractions can combine: 2.5 plus 2 * 0.75 for a user of level 3 is 4, where rounding each
    // part first would give 3.
    return floored(base + float(userLevel - 1) * monsterLevelPerUserLevel);
}
