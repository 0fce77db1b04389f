#include "gamedata/MonsterArchetypeDefinition.h"

#include <algorithm>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"

int32_t moraleSourceTypeFromName(std::string_view name) { return gMoraleSourceTypeTable.indexOf(name); }

int32_t pickUniformIndex(int32_t count) {
    if (count <= 0 || !gRandomSystem) return 0;
    const float r = gRandomSystem->randomFloat(RandomGeneral);
    const int32_t index = int32_t(r * float(count));
    return index >= count ? count - 1 : index;
}

namespace {
bool readFlag(const DatabaseEntry* entry, std::string_view key) { return entry->getInt(key) != 0; }

// The entry named by the key's value; null when empty or unknown.
DatabaseEntry* readEntryRef(const DatabaseEntry* entry, std::string_view key) {
    const std::string& value = entry->getString(key);
    return value.empty() || !gDatabase ? nullptr : gDatabase->findEntry(value);
}

// Definitions looked up by exact entry name; unknown names are left out.
template <typename T, typename Find>
void readDefinitionList(const DatabaseEntry* entry, std::string_view key, std::vector<T*>& out, Find find) {
    std::vector<std::string> names;
    entry->getStringList(key, names);
    out.clear();
    for (const std::string& item : names)
        if (T* found = find(item)) out.push_back(found);
}
}  // namespace

void MonsterArchetypeDefinition::load(DatabaseEntry* fromEntry) {
    if (!fromEntry) return;
    entry = fromEntry;
    name = fromEntry->name;
    types.clear();

    const std::string& className = fromEntry->getString("Class");
    const int32_t foundClass = className.empty() || !gGameData ? -1 : gGameData->findCharacterClassIndex(className);
    classIndex = foundClass < 0 ? 0 : foundClass;

    baseAggressionRange = fromEntry->getFloat("BaseAggressionRange");
    baseHidingAggressionRange = fromEntry->getFloat("BaseHidingAggressionRange");
    baseSpeed = fromEntry->getInt("BaseSpeed");
    minSprintSpeed = fromEntry->getInt("MinSprintSpeed");
    maxSprintSpeed = fromEntry->getInt("MaxSprintSpeed");
    idleDistance = fromEntry->getFloat("IdleDistance");
    archetypeName = fromEntry->getString("ArchetypeName");
    modelName = fromEntry->getString("ModelName");
    factionName = fromEntry->getString("FactionName");
    onSightSound = fromEntry->getString("OnSightSound");
    onHateSound = fromEntry->getString("OnHateSound");
    idleSound = fromEntry->getString("IdleSound");
    painSound = fromEntry->getString("PainSound");
    deathSkill = fromEntry->getString("DeathSkill");
    autoRezTime = fromEntry->getFloat("AutoRezTime");
    npc = readFlag(fromEntry, "Npc");
    givesQuests = readFlag(fromEntry, "GivesQuests");
    canBeRescued = readFlag(fromEntry, "CanBeRescued");
    canReceiveDelivery = readFlag(fromEntry, "CanReceiveDelivery");
    canGiveDelivery = readFlag(fromEntry, "CanGiveDelivery");
    canBeEscorted = readFlag(fromEntry, "CanBeEscorted");

    for (int32_t d = 0; d < DamageType::Count; ++d) {
        const std::string damageName = kDamageTypeNames[d];
        baseResistance[d] = fromEntry->getInt("BaseResistance" + damageName);
        damagePercent[d] = fromEntry->getFloat("DamagePercent" + damageName);
        moraleChangeWhenDamaged[size_t(d)] = fromEntry->getFloat("MoraleChangeWhenDamaged" + damageName);
    }

    fromEntry->getStringList("Skill", skills);
    fromEntry->getStringList("RequiredSkill", requiredSkills);
    fromEntry->getStringList("RandomSkill", randomSkills);
    numRandomSkills = fromEntry->getInt("NumRandomSkills");
    useSkillPoints = readFlag(fromEntry, "UseSkillPoints");
    fromEntry->getStringList("Enhancement", enhancements);
    fromEntry->getEntryList("StartingItem", startingItems);
    startingItems.erase(std::remove(startingItems.begin(), startingItems.end(), nullptr), startingItems.end());
    randomItems = readFlag(fromEntry, "RandomItems");
    canBeRaised = readFlag(fromEntry, "CanBeRaised");
    canBeSpawned = readFlag(fromEntry, "CanBeSpawned");
    canGoRenegade = readFlag(fromEntry, "CanGoRenegade");
    canBeEaten = readFlag(fromEntry, "CanBeEaten");
    canKidnap = readFlag(fromEntry, "CanKidnap");
    canBeScout = readFlag(fromEntry, "CanBeScout");
    canBeAssassin = readFlag(fromEntry, "CanBeAssassin");
    enemyStealthedAggressionMultiplier = fromEntry->getFloat("EnemyStealthedAggressionMultiplier");
    enemyStealthedAggressionChance = fromEntry->getFloat("EnemyStealthedAggressionChance");
    alpha = fromEntry->getFloat("Alpha");
    lootExtraMoney = fromEntry->getInt("LootExtraMoney");
    lootExtraItemsChance = fromEntry->getInt("LootExtraItemsChance");
    lootExtraMagicChance = fromEntry->getInt("LootExtraMagicChance");
    noLoot = readFlag(fromEntry, "NoLoot");
    startingMoneyMult = fromEntry->getFloat("StartingMoneyMult");
    idleCallGroup = readEntryRef(fromEntry, "IdleCallGroupName");
    armorMult = fromEntry->getFloat("ArmorMult");
    defenseMult = fromEntry->getFloat("DefenseMult");
    attackMult = fromEntry->getFloat("AttackMult");
    healthMult = fromEntry->getFloat("HealthMult");
    invisibleDistance = fromEntry->getFloat("InvisibleDistance");
    randomNameFile = fromEntry->getString("RandomNameFile");
    readDefinitionList(fromEntry, "Attachment", attachments,
                       [](const std::string& n) { return gGameData ? gGameData->findAttachment(n) : nullptr; });
    lightIntensity = fromEntry->getFloat("LightIntensity");
    lightColor = parseColor(fromEntry->getString("LightColor"));
    negativeLight = readFlag(fromEntry, "NegativeLight");
    randomColor = readFlag(fromEntry, "RandomColor");
    randomColorMin = parseColor(fromEntry->getString("RandomColorMin"));
    randomColorMax = parseColor(fromEntry->getString("RandomColorMax"));
    fromEntry->getIntList("HideSurface", hideSurfaces);
    fromEntry->getStringList("precache", precache);
    startingSkillPoints = fromEntry->getInt("StartingSkillPoints");
    initChance = fromEntry->getFloat("InitChance");
    spawnChance = fromEntry->getFloat("SpawnChance");
    maxLookAtDistance = fromEntry->getFloat("MaxLookAtDistance");
    headSurface = fromEntry->getInt("HeadSurface");
    fromEntry->getStringList("randomHeadTexture", randomHeadTextures);
    randomScale = readFlag(fromEntry, "RandomScale");
    minRandomScale = fromEntry->getFloat("MinRandomScale");
    maxRandomScale = fromEntry->getFloat("MaxRandomScale");
    questItem = readEntryRef(fromEntry, "QuestItem");
    questItemDropChance = fromEntry->getFloat("QuestItemDropChance");
    introText = fromEntry->getString("IntroText");
    readDefinitionList(fromEntry, "NpcChat", npcChats,
                       [](const std::string& n) { return gGameData ? gGameData->findNpcChat(n) : nullptr; });

    for (int32_t s = 0; s < AttackSoundType::Count; ++s) {
        const std::string soundType = attackSoundTypeName(s);
        attackSounds[s] = fromEntry->getString("AttackSound" + soundType);
        combatEffects[s] = fromEntry->getString("CombatEffect" + soundType);
    }
    attackTime = fromEntry->getFloat("AttackTime");
    attackTimeSpread = fromEntry->getFloat("AttackTimeSpread");
    sensesTime = fromEntry->getFloat("SensesTime");
    hearingTime = fromEntry->getFloat("HearingTime");
    startActive = readFlag(fromEntry, "StartActive");
    healingHateMult = fromEntry->getFloat("HealingHateMult");
    canBeGuard = readFlag(fromEntry, "CanBeGuard");
    canBeBoss = readFlag(fromEntry, "CanBeBoss");
    canGiveMonsterQuest = readFlag(fromEntry, "CanGiveMonsterQuest");
    canHaveUprising = readFlag(fromEntry, "CanHaveUprising");
    canBeQuestGoal = readFlag(fromEntry, "CanBeQuestGoal");
    xpMult = fromEntry->getFloat("XpMult");
    scoreForKill = fromEntry->getInt("ScoreForKill");
    questItemName = fromEntry->getString("QuestItemName");
    guardItem = readEntryRef(fromEntry, "GuardItem");
    guardValueMult = fromEntry->getFloat("GuardValueMult");
    scale = fromEntry->getFloat("Scale");
    radius = fromEntry->getFloat("Radius");
    selectRadius = fromEntry->getFloat("SelectRadius");
    canTurn = readFlag(fromEntry, "CanTurn");
    canMove = readFlag(fromEntry, "CanMove");
    canFly = readFlag(fromEntry, "CanFly");

    npcType = 0;
    if (npc) {
        // An NPC archetype without the key keeps the first type quietly; a
        // misspelt one is reported by the converter.
        const std::string& typeName = fromEntry->getString("NpcType");
        if (!typeName.empty()) npcType = npcTypeFromName(typeName);
    }

    fromEntry->getEntryList("Follower", followers);
    maxFollowers = fromEntry->getInt("MaxFollowers");
    followerRange = fromEntry->getFloat("FollowerRange");
    clearFollowerEnemies = readFlag(fromEntry, "ClearFollowerEnemies");
    followerStatusEffect = fromEntry->getString("FollowerStatusEffect");
    useLeaderFaction = readFlag(fromEntry, "UseLeaderFaction");
    canBeAttacked = readFlag(fromEntry, "CanBeAttacked");
    canPlayerAttack = readFlag(fromEntry, "CanPlayerAttack");
    canBeSelected = readFlag(fromEntry, "CanBeSelected");
    canBeHurt = readFlag(fromEntry, "CanBeHurt");
    canBeCriticallyHit = readFlag(fromEntry, "CanBeCriticallyHit");
    canGetDeepWounds = readFlag(fromEntry, "CanGetDeepWounds");
    canBeStunned = readFlag(fromEntry, "CanBeStunned");
    canLifeBeStolen = readFlag(fromEntry, "CanLifeBeStolen");
    npcGhost = readFlag(fromEntry, "NpcGhost");
    npcRenegade = readFlag(fromEntry, "NpcRenegade");
    npcPrisoner = readFlag(fromEntry, "NpcPrisoner");
    npcQelsCursed = readFlag(fromEntry, "NpcQelsCursed");
    npcThief = readFlag(fromEntry, "NpcThief");
    simpleDefenseOnly = readFlag(fromEntry, "SimpleDefenseOnly");

    minSkillWaitFullHealth = fromEntry->getFloat("MinSkillWaitFullHealth");
    maxSkillWaitFullHealth = fromEntry->getFloat("MaxSkillWaitFullHealth");
    minSkillWaitLowHealth = fromEntry->getFloat("MinSkillWaitLowHealth");
    maxSkillWaitLowHealth = fromEntry->getFloat("MaxSkillWaitLowHealth");
    hasSkillWait = maxSkillWaitFullHealth > 0.0f || maxSkillWaitLowHealth > 0.0f;
    lowHealthPercent = fromEntry->getFloat("LowHealthPercent");
    alwaysWander = readFlag(fromEntry, "AlwaysWander");
    textFile = fromEntry->getString("TextFile");
    hideChance = fromEntry->getFloat("HideChance");
    groupExtraHideChance = fromEntry->getFloat("GroupExtraHideChance");
    hiddenWhenDead = readFlag(fromEntry, "HiddenWhenDead");
    deathFadeTime = fromEntry->getFloat("DeathFadeTime");
    hideFromMiniMap = readFlag(fromEntry, "HideFromMiniMap");
    minDistanceFromSameType = fromEntry->getFloat("MinDistanceFromSameType");
    trap = readFlag(fromEntry, "Trap");
    inanimate = readFlag(fromEntry, "Inanimate");
    secretMonster = readFlag(fromEntry, "SecretMonster");
    music = readEntryRef(fromEntry, "Music");

    moraleBase = fromEntry->getFloat("MoraleBase");
    moraleMin = fromEntry->getFloat("MoraleMin");
    moraleMax = fromEntry->getFloat("MoraleMax");
    moraleChangePerSec = fromEntry->getFloat("MoraleChangePerSec");
    moraleChangeOnHit = fromEntry->getFloat("MoraleChangeOnHit");
    moraleChangeWhenHurt = fromEntry->getFloat("MoraleChangeWhenHurt");
    moraleChangeWhenHurtNoEnemy = fromEntry->getFloat("MoraleChangeWhenHurtNoEnemy");
    moraleChangeOnSteal = fromEntry->getFloat("MoraleChangeOnSteal");
    moraleChangeOnNearbyLightningStrike = fromEntry->getFloat("MoraleChangeOnNearbyLightningStrike");
    std::vector<std::string> names;
    fromEntry->getStringList("MoraleSourceType", names);
    moraleSourceTypes.clear();
    for (const std::string& sourceName : names) moraleSourceTypes.push_back(moraleSourceTypeFromName(sourceName));
    fromEntry->getStringList("MoraleSourceHazardType", names);
    moraleSourceHazardTypes.clear();
    for (const std::string& hazardName : names) moraleSourceHazardTypes.push_back(damageTypeFromName(hazardName));
    fromEntry->getFloatList("MoraleSourceChange", moraleSourceChanges);
    moraleSourceRange = fromEntry->getFloat("MoraleSourceRange");
    moraleBonusLevel = fromEntry->getFloat("MoraleBonusLevel");
    moraleBonusName = fromEntry->getString("MoraleBonusName");
    moralePenaltyLevel = fromEntry->getFloat("MoralePenaltyLevel");
    moralePenaltyName = fromEntry->getString("MoralePenaltyName");

    victimRaiseDeadTime = fromEntry->getFloat("VictimRaiseDeadTime");
    victimRaiseDeadStatusEffect = fromEntry->getString("VictimRaiseDeadStatusEffect");
    gargoyleChance = fromEntry->getFloat("GargoyleChance");
    gargoyleStatueChance = fromEntry->getFloat("GargoyleStatueChance");
    reputationChangeForKill = fromEntry->getInt("ReputationChangeForKill");
    collisionMask = fromEntry->getString("CollisionMask");
    alwaysNormalRarity = readFlag(fromEntry, "AlwaysNormalRarity");
    fromEntry->getStringList("PersonalityName", personalityNames);
    minPersonalities = fromEntry->getInt("MinPersonalities");
    maxPersonalities = fromEntry->getInt("MaxPersonalities");
    canRepairItems = readFlag(fromEntry, "CanRepairItems");
    hitDurabilityMult = fromEntry->getFloat("HitDurabilityMult");
    attachmentsAllowed = !readFlag(fromEntry, "NoAttachments");
    male = readFlag(fromEntry, "Male");
    itemsCanChangeSkin = readFlag(fromEntry, "ItemsCanChangeSkin");
    attackObjectsInWay = readFlag(fromEntry, "AttackObjectsInWay");
    painNoiseRange = fromEntry->getFloat("PainNoiseRange");
    donationRewardChance = fromEntry->getFloat("DonationRewardChance");
    donationRewardChanceSuccessMult = fromEntry->getFloat("DonationRewardChanceSuccessMult");
    fromEntry->getStringList("DonationRewardStatusEffect", donationRewardStatusEffects);
    donationRewardOnSelf = readFlag(fromEntry, "DonationRewardOnSelf");
    noRelationships = readFlag(fromEntry, "NoRelationships");
}

void MonsterArchetypeDefinition::collectTypesForLevel(std::vector<MonsterTypeDefinition*>& out,
                                                      int32_t level) const {
    out.clear();
    for (MonsterTypeDefinition* type : types) {
        if (type->getMinLevel(true) > level || level > type->getMaxLevel()) continue;
        if (std::find(out.begin(), out.end(), type) == out.end()) out.push_back(type);
    }
}

MonsterTypeDefinition* MonsterArchetypeDefinition::randomTypeForLevel(int32_t level) const {
    std::vector<MonsterTypeDefinition*> fitting;
    collectTypesForLevel(fitting, level);
    if (fitting.empty()) return nullptr;
    return fitting[size_t(pickUniformIndex(int32_t(fitting.size())))];
}

float MonsterArchetypeDefinition::rollAttackTime() const {
    const float r = gRandomSystem ? gRandomSystem->randomFloat(RandomGeneral) : 0.0f;
    const float low = 1.0f - attackTimeSpread;
    const float high = 1.0f + attackTimeSpread;
    return attackTime * (low + r * (high - low));
}

float MonsterArchetypeDefinition::rollSkillWait(float healthFraction) const {
    if (!hasSkillWait) return 0.0f;
    const float r = gRandomSystem ? gRandomSystem->randomFloat(RandomGeneral) : 0.0f;
    if (lowHealthPercent > healthFraction)
        return minSkillWaitLowHealth + r * (maxSkillWaitLowHealth - minSkillWaitLowHealth);
    // With LowHealthPercent at 1 or above there is no span to blend over:
    // such a monster is at full health here, not at 0 / 0.
    const float span = 1.0f - lowHealthPercent;
    const float t = span > 0.0f ? (healthFraction - lowHealthPercent) / span : 1.0f;
    const float low = minSkillWaitLowHealth + t * (minSkillWaitFullHealth - minSkillWaitLowHealth);
    const float high = maxSkillWaitLowHealth + t * (maxSkillWaitFullHealth - maxSkillWaitLowHealth);
    return low + r * (high - low);
}

float MonsterArchetypeDefinition::getMoraleChangeWhenDamaged(int32_t damageType, int32_t amount,
                                                             int32_t divisor) const {
    if (divisor == 0 || damageType < 0 || damageType >= int32_t(moraleChangeWhenDamaged.size())) return 0.0f;
    // INT32_MIN / -1 does not fit; computed wide, the quotient is exact.
    const int64_t quotient = int64_t(amount) / int64_t(divisor);
    return float(quotient) * moraleChangeWhenDamaged[size_t(damageType)];
}

std::string MonsterArchetypeDefinition::randomDonationRewardStatusEffect() const {
    if (donationRewardStatusEffects.empty()) return std::string();
    return donationRewardStatusEffects[size_t(pickUniformIndex(int32_t(donationRewardStatusEffects.size())))];
}
