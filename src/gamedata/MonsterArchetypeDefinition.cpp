#include "gamedata/MonsterArchetypeDefinition.h"

#include <algorithm>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"

int32_t moraleSourceTypeFromName(std::string_view name) { return gMoraleSourceTypeTable.indexOf(name); }

int32_t pickUniformIndex(int32_t count) {
    if (count <= 0 || !gRandomSystem) return 0;
    return randomInt(RandomGeneral, count);
}

void MonsterArchetypeDefinition::load(DatabaseEntry* fromEntry) {
    if (!fromEntry) return;
    const EntryReader r(fromEntry);
    entry = fromEntry;
    name = fromEntry->name;
    types.clear();

    const std::string className = r.getString("Class");
    const int32_t foundClass = className.empty() || !gGameData ? -1 : gGameData->findCharacterClassIndex(className);
    classIndex = foundClass < 0 ? 0 : foundClass;

    baseAggressionRange = r.getFloat("BaseAggressionRange");
    baseHidingAggressionRange = r.getFloat("BaseHidingAggressionRange");
    baseSpeed = r.getInt("BaseSpeed");
    minSprintSpeed = r.getInt("MinSprintSpeed");
    maxSprintSpeed = r.getInt("MaxSprintSpeed");
    idleDistance = r.getFloat("IdleDistance");
    archetypeName = r.getString("ArchetypeName");
    modelName = r.getString("ModelName");
    factionName = r.getString("FactionName");
    onSightSound = r.getString("OnSightSound");
    onHateSound = r.getString("OnHateSound");
    idleSound = r.getString("IdleSound");
    painSound = r.getString("PainSound");
    deathSkill = r.getString("DeathSkill");
    autoRezTime = r.getFloat("AutoRezTime");
    npc = r.getBool("Npc");
    givesQuests = r.getBool("GivesQuests");
    canBeRescued = r.getBool("CanBeRescued");
    canReceiveDelivery = r.getBool("CanReceiveDelivery");
    canGiveDelivery = r.getBool("CanGiveDelivery");
    canBeEscorted = r.getBool("CanBeEscorted");

    for (int32_t d = 0; d < DamageType::Count; ++d) {
        const std::string damageName = kDamageTypeNames[d];
        baseResistance[d] = r.getInt("BaseResistance" + damageName);
        damagePercent[d] = r.getFloat("DamagePercent" + damageName);
        moraleChangeWhenDamaged[size_t(d)] = r.getFloat("MoraleChangeWhenDamaged" + damageName);
    }

    r.getStringList("Skill", skills);
    r.getStringList("RequiredSkill", requiredSkills);
    r.getStringList("RandomSkill", randomSkills);
    numRandomSkills = r.getInt("NumRandomSkills");
    useSkillPoints = r.getBool("UseSkillPoints");
    r.getStringList("Enhancement", enhancements);
    r.getEntryList("StartingItem", true, startingItems);
    randomItems = r.getBool("RandomItems");
    canBeRaised = r.getBool("CanBeRaised");
    canBeSpawned = r.getBool("CanBeSpawned");
    canGoRenegade = r.getBool("CanGoRenegade");
    canBeEaten = r.getBool("CanBeEaten");
    canKidnap = r.getBool("CanKidnap");
    canBeScout = r.getBool("CanBeScout");
    canBeAssassin = r.getBool("CanBeAssassin");
    enemyStealthedAggressionMultiplier = r.getFloat("EnemyStealthedAggressionMultiplier");
    enemyStealthedAggressionChance = r.getFloat("EnemyStealthedAggressionChance");
    alpha = r.getFloat("Alpha");
    lootExtraMoney = r.getInt("LootExtraMoney");
    lootExtraItemsChance = r.getInt("LootExtraItemsChance");
    lootExtraMagicChance = r.getInt("LootExtraMagicChance");
    noLoot = r.getBool("NoLoot");
    startingMoneyMult = r.getFloat("StartingMoneyMult");
    idleCallGroup = r.getEntry("IdleCallGroupName");
    armorMult = r.getFloat("ArmorMult");
    defenseMult = r.getFloat("DefenseMult");
    attackMult = r.getFloat("AttackMult");
    healthMult = r.getFloat("HealthMult");
    invisibleDistance = r.getFloat("InvisibleDistance");
    randomNameFile = r.getString("RandomNameFile");
    r.getDefinitionList("Attachment", attachments,
                        [](const std::string& n) { return gGameData ? gGameData->findAttachment(n) : nullptr; });
    lightIntensity = r.getFloat("LightIntensity");
    lightColor = parseColor(r.getString("LightColor"));
    negativeLight = r.getBool("NegativeLight");
    randomColor = r.getBool("RandomColor");
    randomColorMin = parseColor(r.getString("RandomColorMin"));
    randomColorMax = parseColor(r.getString("RandomColorMax"));
    r.getIntList("HideSurface", hideSurfaces);
    r.getStringList("precache", precache);
    startingSkillPoints = r.getInt("StartingSkillPoints");
    initChance = r.getFloat("InitChance");
    spawnChance = r.getFloat("SpawnChance");
    maxLookAtDistance = r.getFloat("MaxLookAtDistance");
    headSurface = r.getInt("HeadSurface");
    r.getStringList("randomHeadTexture", randomHeadTextures);
    randomScale = r.getBool("RandomScale");
    minRandomScale = r.getFloat("MinRandomScale");
    maxRandomScale = r.getFloat("MaxRandomScale");
    questItem = r.getEntry("QuestItem");
    questItemDropChance = r.getFloat("QuestItemDropChance");
    introText = r.getString("IntroText");
    r.getDefinitionList("NpcChat", npcChats,
                        [](const std::string& n) { return gGameData ? gGameData->findNpcChat(n) : nullptr; });

    for (int32_t s = 0; s < AttackSoundType::Count; ++s) {
        const std::string soundType = attackSoundTypeName(s);
        attackSounds[s] = r.getString("AttackSound" + soundType);
        combatEffects[s] = r.getString("CombatEffect" + soundType);
    }
    attackTime = r.getFloat("AttackTime");
    attackTimeSpread = r.getFloat("AttackTimeSpread");
    sensesTime = r.getFloat("SensesTime");
    hearingTime = r.getFloat("HearingTime");
    startActive = r.getBool("StartActive");
    healingHateMult = r.getFloat("HealingHateMult");
    canBeGuard = r.getBool("CanBeGuard");
    canBeBoss = r.getBool("CanBeBoss");
    canGiveMonsterQuest = r.getBool("CanGiveMonsterQuest");
    canHaveUprising = r.getBool("CanHaveUprising");
    canBeQuestGoal = r.getBool("CanBeQuestGoal");
    xpMult = r.getFloat("XpMult");
    scoreForKill = r.getInt("ScoreForKill");
    questItemName = r.getString("QuestItemName");
    guardItem = r.getEntry("GuardItem");
    guardValueMult = r.getFloat("GuardValueMult");
    scale = r.getFloat("Scale");
    radius = r.getFloat("Radius");
    selectRadius = r.getFloat("SelectRadius");
    canTurn = r.getBool("CanTurn");
    canMove = r.getBool("CanMove");
    canFly = r.getBool("CanFly");

    npcType = 0;
    if (npc) {
        // An NPC archetype without the key keeps the first type quietly; a
        // misspelt one is reported by the converter.
        const std::string typeName = r.getString("NpcType");
        if (!typeName.empty()) npcType = npcTypeFromName(typeName);
    }

    r.getEntryList("Follower", false, followers);
    maxFollowers = r.getInt("MaxFollowers");
    followerRange = r.getFloat("FollowerRange");
    clearFollowerEnemies = r.getBool("ClearFollowerEnemies");
    followerStatusEffect = r.getString("FollowerStatusEffect");
    useLeaderFaction = r.getBool("UseLeaderFaction");
    canBeAttacked = r.getBool("CanBeAttacked");
    canPlayerAttack = r.getBool("CanPlayerAttack");
    canBeSelected = r.getBool("CanBeSelected");
    canBeHurt = r.getBool("CanBeHurt");
    canBeCriticallyHit = r.getBool("CanBeCriticallyHit");
    canGetDeepWounds = r.getBool("CanGetDeepWounds");
    canBeStunned = r.getBool("CanBeStunned");
    canLifeBeStolen = r.getBool("CanLifeBeStolen");
    npcGhost = r.getBool("NpcGhost");
    npcRenegade = r.getBool("NpcRenegade");
    npcPrisoner = r.getBool("NpcPrisoner");
    npcQelsCursed = r.getBool("NpcQelsCursed");
    npcThief = r.getBool("NpcThief");
    simpleDefenseOnly = r.getBool("SimpleDefenseOnly");

    minSkillWaitFullHealth = r.getFloat("MinSkillWaitFullHealth");
    maxSkillWaitFullHealth = r.getFloat("MaxSkillWaitFullHealth");
    minSkillWaitLowHealth = r.getFloat("MinSkillWaitLowHealth");
    maxSkillWaitLowHealth = r.getFloat("MaxSkillWaitLowHealth");
    hasSkillWait = maxSkillWaitFullHealth > 0.0f || maxSkillWaitLowHealth > 0.0f;
    lowHealthPercent = r.getFloat("LowHealthPercent");
    alwaysWander = r.getBool("AlwaysWander");
    textFile = r.getString("TextFile");
    hideChance = r.getFloat("HideChance");
    groupExtraHideChance = r.getFloat("GroupExtraHideChance");
    hiddenWhenDead = r.getBool("HiddenWhenDead");
    deathFadeTime = r.getFloat("DeathFadeTime");
    hideFromMiniMap = r.getBool("HideFromMiniMap");
    minDistanceFromSameType = r.getFloat("MinDistanceFromSameType");
    trap = r.getBool("Trap");
    inanimate = r.getBool("Inanimate");
    secretMonster = r.getBool("SecretMonster");
    music = r.getEntry("Music");

    moraleBase = r.getFloat("MoraleBase");
    moraleMin = r.getFloat("MoraleMin");
    moraleMax = r.getFloat("MoraleMax");
    moraleChangePerSec = r.getFloat("MoraleChangePerSec");
    moraleChangeOnHit = r.getFloat("MoraleChangeOnHit");
    moraleChangeWhenHurt = r.getFloat("MoraleChangeWhenHurt");
    moraleChangeWhenHurtNoEnemy = r.getFloat("MoraleChangeWhenHurtNoEnemy");
    moraleChangeOnSteal = r.getFloat("MoraleChangeOnSteal");
    moraleChangeOnNearbyLightningStrike = r.getFloat("MoraleChangeOnNearbyLightningStrike");
    r.getEnumList("MoraleSourceType", moraleSourceTypeFromName, moraleSourceTypes);
    r.getEnumList("MoraleSourceHazardType", damageTypeFromName, moraleSourceHazardTypes);
    r.getFloatList("MoraleSourceChange", moraleSourceChanges);
    moraleSourceRange = r.getFloat("MoraleSourceRange");
    moraleBonusLevel = r.getFloat("MoraleBonusLevel");
    moraleBonusName = r.getString("MoraleBonusName");
    moralePenaltyLevel = r.getFloat("MoralePenaltyLevel");
    moralePenaltyName = r.getString("MoralePenaltyName");

    victimRaiseDeadTime = r.getFloat("VictimRaiseDeadTime");
    victimRaiseDeadStatusEffect = r.getString("VictimRaiseDeadStatusEffect");
    gargoyleChance = r.getFloat("GargoyleChance");
    gargoyleStatueChance = r.getFloat("GargoyleStatueChance");
    reputationChangeForKill = r.getInt("ReputationChangeForKill");
    collisionMask = r.getString("CollisionMask");
    alwaysNormalRarity = r.getBool("AlwaysNormalRarity");
    r.getStringList("PersonalityName", personalityNames);
    minPersonalities = r.getInt("MinPersonalities");
    maxPersonalities = r.getInt("MaxPersonalities");
    canRepairItems = r.getBool("CanRepairItems");
    hitDurabilityMult = r.getFloat("HitDurabilityMult");
    attachmentsAllowed = !r.getBool("NoAttachments");
    male = r.getBool("Male");
    itemsCanChangeSkin = r.getBool("ItemsCanChangeSkin");
    attackObjectsInWay = r.getBool("AttackObjectsInWay");
    painNoiseRange = r.getFloat("PainNoiseRange");
    donationRewardChance = r.getFloat("DonationRewardChance");
    donationRewardChanceSuccessMult = r.getFloat("DonationRewardChanceSuccessMult");
    r.getStringList("DonationRewardStatusEffect", donationRewardStatusEffects);
    donationRewardOnSelf = r.getBool("DonationRewardOnSelf");
    noRelationships = r.getBool("NoRelationships");
}

void MonsterArchetypeDefinition::collectTypesForLevel(std::vector<MonsterTypeDefinition*>& out, int32_t level) const {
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
