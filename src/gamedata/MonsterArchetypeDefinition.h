#pragma once
// The kind of a creature, read from a "MonsterArchetype" entry: what it can do
// and become in the world, AI timing, morale, loot, sounds and effects, and
// the defaults of appearance and faction its monster types inherit. It keeps
// its ordinary types (every rarity but Unique and Legend) in load order, from
// which a type fitting a monster level is drawn when the game spawns or
// summons a monster of this archetype. Plain record owned by the registry.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ColorSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/NameTables.h"

class Attachment;
class DatabaseEntry;
class MonsterTypeDefinition;
class NpcChat;

// MoraleSourceType of a name, ASCII case ignored; "Unknown MoraleSourceType
// name <name>" and the table's default for a name not in it.
int32_t moraleSourceTypeFromName(std::string_view name);

// An index in 0..count-1 drawn uniformly from random stream 0: trunc(r x count)
// with r in [0, 1), count - 1 should the product round up to count. One draw.
int32_t pickUniformIndex(int32_t count);

class MonsterArchetypeDefinition {
public:
    MonsterArchetypeDefinition();

    // Reads one MonsterArchetype entry into a fresh record. The type list
    // starts empty: each of its types joins when it loads.
    void load(DatabaseEntry* fromEntry);

    // Replaces out with the types whose level window (MinLevel..MaxLevel,
    // both shifted for the world difficulty) contains level, each once.
    void collectTypesForLevel(std::vector<MonsterTypeDefinition*>& out, int32_t level) const;
    // One of those drawn uniformly from random stream 0; null, and no draw,
    // when there is none.
    MonsterTypeDefinition* randomTypeForLevel(int32_t level) const;
    // AttackTime x a factor uniform in [1 - spread, 1 + spread); one draw.
    float rollAttackTime() const;
    // A wait between skill uses for a health fraction 0..1; 0 without a draw
    // when the archetype sets no skill waits.
    float rollSkillWait(float healthFraction) const;
    // The whole-number quotient amount / divisor (truncated) times the morale
    // change of the damage type; 0 for divisor 0 or an unknown damage type.
    float getMoraleChangeWhenDamaged(int32_t damageType, int32_t amount, int32_t divisor) const;
    // One of DonationRewardStatusEffect drawn uniformly from random stream 0;
    // "" when the list is empty.
    std::string randomDonationRewardStatusEffect() const;

    std::string name;
    int32_t classIndex = 0;
    float baseAggressionRange = 0.0f;
    float baseHidingAggressionRange = 0.0f;
    int32_t baseSpeed = 0;
    int32_t minSprintSpeed = 0;
    int32_t maxSprintSpeed = 0;
    float idleDistance = 0.0f;
    std::string archetypeName;
    std::string modelName;
    std::string factionName;
    std::string onSightSound;
    std::string onHateSound;
    std::string idleSound;
    std::string painSound;
    std::string deathSkill;
    float autoRezTime = 0.0f;
    bool npc = false;
    bool givesQuests = false;
    bool canBeRescued = false;
    bool canReceiveDelivery = false;
    bool canGiveDelivery = false;
    bool canBeEscorted = false;
    int32_t baseResistance[DamageType::Count] = {};
    float damagePercent[DamageType::Count] = {};
    std::vector<std::string> skills;
    std::vector<std::string> requiredSkills;
    std::vector<std::string> randomSkills;
    int32_t numRandomSkills = 0;
    bool useSkillPoints = false;
    std::vector<std::string> enhancements;
    std::vector<DatabaseEntry*> startingItems;
    bool randomItems = false;
    bool canBeRaised = false;
    bool canBeSpawned = false;
    bool canGoRenegade = false;
    bool canBeEaten = false;
    bool canKidnap = false;
    bool canBeScout = false;
    bool canBeAssassin = false;
    float enemyStealthedAggressionMultiplier = 0.0f;
    float enemyStealthedAggressionChance = 0.0f;
    float alpha = 0.0f;
    int32_t lootExtraMoney = 0;
    int32_t lootExtraItemsChance = 0;
    int32_t lootExtraMagicChance = 0;
    bool noLoot = false;
    float startingMoneyMult = 0.0f;
    DatabaseEntry* idleCallGroup = nullptr;
    float armorMult = 0.0f;
    float defenseMult = 0.0f;
    float attackMult = 0.0f;
    float healthMult = 0.0f;
    float invisibleDistance = 0.0f;
    std::string randomNameFile;
    std::vector<Attachment*> attachments;
    float lightIntensity = 0.0f;
    Color lightColor;
    bool negativeLight = false;
    bool randomColor = false;
    Color randomColorMin;
    Color randomColorMax;
    std::vector<int32_t> hideSurfaces;
    std::vector<std::string> precache;
    int32_t startingSkillPoints = 0;
    // InitChance or SpawnChance of 0 or less keeps the types out of the
    // level spawn lists.
    float initChance = 0.0f;
    float spawnChance = 0.0f;
    float maxLookAtDistance = 0.0f;
    int32_t headSurface = 0;
    std::vector<std::string> randomHeadTextures;
    bool randomScale = false;
    float minRandomScale = 0.0f;
    float maxRandomScale = 0.0f;
    DatabaseEntry* questItem = nullptr;
    float questItemDropChance = 0.0f;
    std::string introText;
    std::vector<NpcChat*> npcChats;
    // Every type of this archetype but the Unique and Legend ones, in load order.
    std::vector<MonsterTypeDefinition*> types;
    DatabaseEntry* entry = nullptr;
    std::string attackSounds[AttackSoundType::Count];
    float attackTime = 0.0f;
    float attackTimeSpread = 0.0f;
    float sensesTime = 0.0f;
    float hearingTime = 0.0f;
    bool startActive = false;
    float healingHateMult = 0.0f;
    bool canBeGuard = false;
    bool canBeBoss = false;
    bool canGiveMonsterQuest = false;
    bool canHaveUprising = false;
    bool canBeQuestGoal = false;
    float xpMult = 0.0f;
    int32_t scoreForKill = 0;
    std::string questItemName;
    DatabaseEntry* guardItem = nullptr;
    float guardValueMult = 0.0f;
    float scale = 0.0f;
    float radius = 0.0f;
    float selectRadius = 0.0f;
    bool canTurn = false;
    bool canMove = false;
    bool canFly = false;
    // Read only for an Npc archetype.
    int32_t npcType = 0;
    // A name that names no entry keeps its place as null.
    std::vector<DatabaseEntry*> followers;
    int32_t maxFollowers = 0;
    float followerRange = 0.0f;
    bool clearFollowerEnemies = false;
    std::string followerStatusEffect;
    bool useLeaderFaction = false;
    bool canBeAttacked = false;
    bool canPlayerAttack = false;
    bool canBeSelected = false;
    bool canBeHurt = false;
    bool canBeCriticallyHit = false;
    bool canGetDeepWounds = false;
    bool canBeStunned = false;
    bool canLifeBeStolen = false;
    bool npcGhost = false;
    bool npcRenegade = false;
    bool npcPrisoner = false;
    bool npcQelsCursed = false;
    bool npcThief = false;
    bool simpleDefenseOnly = false;
    std::string combatEffects[AttackSoundType::Count];
    // Set when either maximum skill wait is above 0.
    bool hasSkillWait = false;
    float minSkillWaitFullHealth = 0.0f;
    float maxSkillWaitFullHealth = 0.0f;
    float minSkillWaitLowHealth = 0.0f;
    float maxSkillWaitLowHealth = 0.0f;
    float lowHealthPercent = 0.0f;
    bool alwaysWander = false;
    std::string textFile;
    float hideChance = 0.0f;
    float groupExtraHideChance = 0.0f;
    bool hiddenWhenDead = false;
    float deathFadeTime = 0.0f;
    bool hideFromMiniMap = false;
    float minDistanceFromSameType = 0.0f;
    bool trap = false;
    bool inanimate = false;
    bool secretMonster = false;
    DatabaseEntry* music = nullptr;
    float moraleBase = 0.0f;
    float moraleMin = 0.0f;
    float moraleMax = 0.0f;
    float moraleChangePerSec = 0.0f;
    float moraleChangeOnHit = 0.0f;
    float moraleChangeWhenHurt = 0.0f;
    float moraleChangeWhenHurtNoEnemy = 0.0f;
    std::vector<float> moraleChangeWhenDamaged = std::vector<float>(DamageType::Count, 0.0f);
    float moraleChangeOnSteal = 0.0f;
    float moraleChangeOnNearbyLightningStrike = 0.0f;
    std::vector<int32_t> moraleSourceTypes;
    std::vector<int32_t> moraleSourceHazardTypes;
    std::vector<float> moraleSourceChanges;
    float moraleSourceRange = 0.0f;
    float moraleBonusLevel = 0.0f;
    std::string moraleBonusName;
    float moralePenaltyLevel = 0.0f;
    std::string moralePenaltyName;
    float victimRaiseDeadTime = 0.0f;
    std::string victimRaiseDeadStatusEffect;
    float gargoyleChance = 0.0f;
    float gargoyleStatueChance = 0.0f;
    int32_t reputationChangeForKill = 0;
    std::string collisionMask;
    bool alwaysNormalRarity = false;
    std::vector<std::string> personalityNames;
    // Used where the monster type gives none.
    int32_t minPersonalities = 0;
    int32_t maxPersonalities = 0;
    bool canRepairItems = false;
    float hitDurabilityMult = 0.0f;
    // False when the entry says NoAttachments with a value other than 0.
    bool attachmentsAllowed = true;
    bool male = false;
    bool itemsCanChangeSkin = false;
    bool attackObjectsInWay = false;
    float painNoiseRange = 0.0f;
    float donationRewardChance = 0.0f;
    float donationRewardChanceSuccessMult = 0.0f;
    std::vector<std::string> donationRewardStatusEffects;
    bool donationRewardOnSelf = false;
    bool noRelationships = false;
};
