/*
 * Holds the text names of the game's enumerations and converts names from data into their values.
 * A name's position in its table is its enum value, so the order here must match the enum
 * declarations, and a name added in the middle renumbers those after it. Most tables have a
 * converter that passes the table, its size and a default value to enumIndexFromNameArray; the
 * last tables have none. The two functions at the end work on numbers instead and map damage types
 * to resistance stats and back.
 */
#include "gamedata/EnumNames.h"

#include "engine/core/Print.h"
#include "engine/data/NameTable.h"

// The size comes from the enum: one name too many does not compile, but one too few leaves a null
// pointer at the end. Skill1 is at 10 and Skill60 at 69, so SkillN is at N + 9. The six
// resistances from 97 to 102 must stay together and in the order of kDamageTypeNames, because
// statToDamageType and damageTypeToStat convert by adding and subtracting.
const char* const kCharacterStatNames[CharacterStat::Count] = {
    "BaseStrength",
    "BaseDexterity",
    "BaseVitality",
    "BaseIntelligence",
    "BaseSpirit",
    "Strength",
    "Dexterity",
    "Vitality",
    "Intelligence",
    "Spirit",
    "Skill1",
    "Skill2",
    "Skill3",
    "Skill4",
    "Skill5",
    "Skill6",
    "Skill7",
    "Skill8",
    "Skill9",
    "Skill10",
    "Skill11",
    "Skill12",
    "Skill13",
    "Skill14",
    "Skill15",
    "Skill16",
    "Skill17",
    "Skill18",
    "Skill19",
    "Skill20",
    "Skill21",
    "Skill22",
    "Skill23",
    "Skill24",
    "Skill25",
    "Skill26",
    "Skill27",
    "Skill28",
    "Skill29",
    "Skill30",
    "Skill31",
    "Skill32",
    "Skill33",
    "Skill34",
    "Skill35",
    "Skill36",
    "Skill37",
    "Skill38",
    "Skill39",
    "Skill40",
    "Skill41",
    "Skill42",
    "Skill43",
    "Skill44",
    "Skill45",
    "Skill46",
    "Skill47",
    "Skill48",
    "Skill49",
    "Skill50",
    "Skill51",
    "Skill52",
    "Skill53",
    "Skill54",
    "Skill55",
    "Skill56",
    "Skill57",
    "Skill58",
    "Skill59",
    "Skill60",
    "Defense",
    "Block",
    "Parry",
    "Deflection",
    "Evade",
    "Dodge",
    "Attack",
    "AttackSpeed",
    "Armor",
    "ArmorPiercing",
    "Power",
    "MaxPower",
    "MaxHealth",
    "PowerRising",
    "Level",
    "Xp",
    "XpNeeded",
    "XpDebt",
    "MinDamage",
    "MaxDamage",
    "HealthRegen",
    "PowerRegen",
    "Class",
    "AttributePointsLeft",
    "SkillPointsLeft",
    "Movement",
    "Money",
    "ResistancePhysical",
    "ResistanceFire",
    "ResistanceCold",
    "ResistancePoison",
    "ResistanceLightning",
    "ResistanceMagic",
    "ExtraMoney",
    "ItemsChance",
    "MagicChance",
    "LightIntensity",
    "Size",
    "LastSkillRaised",
    "DisarmTrap",
    "SecretsFound",
    "SpecificSecrets",
    "Score",
    "Lives",
    "Stamina",
    "MaxStamina",
    "SkillTree1",
    "SkillTree2",
    "ReputationLevel",
    "ReputationPoints",
    "ReputationPointsNeeded",
    "Perception",
    "LockPicking",
    "SkillSpeed",
    "TempCriticalHit",
    "TempCrushingBlow",
    "TempStunningBlow",
    "TempDeepWounds",
    "TempCriticalHeal",
    "TempMagicCriticalHit",
    "TempMagicCrushingBlow",
    "TempHealthRegen",
    "TempPowerRegen",
    "Hunger",
    "Stats",
    "Num",
    "None",
};
// The default 136 is the position of "None", the last name. It is a literal, so it has to move
// along when a stat is inserted before it.
int32_t characterStatFromName(std::string_view name) {
    return enumIndexFromNameArray(kCharacterStatNames, name, CharacterStat::Count, 136, "CharacterStat", false);
}

// Values 0 to 26 have names, and the nine after them are empty strings rather than null, so each
// slot can be read as text. The bags follow their container: Stash is 6 with its bags at 7 to 14,
// Loot is 15 with its bags at 16 to 23.
const char* const kInventoryGroupIndexNames[InventoryGroupIndex::Count] = {
    "Main",      "Equipment", "Bag1",      "Bag2",      "Bag3",      "Bag4",      "Stash", "StashBag1", "StashBag2",
    "StashBag3", "StashBag4", "StashBag5", "StashBag6", "StashBag7", "StashBag8", "Loot",  "LootBag1",  "LootBag2",
    "LootBag3",  "LootBag4",  "LootBag5",  "LootBag6",  "LootBag7",  "LootBag8",  "House", "Bookshelf", "Backup",
    "",          "",          "",          "",          "",          "",          "",      "",          "",
};
// The default is 0, "Main", a real group, so the result alone does not show that the name was
// unknown.
int32_t inventoryGroupIndexFromName(std::string_view name) {
    return enumIndexFromNameArray(kInventoryGroupIndexNames, name, InventoryGroupIndex::Count, 0, "InventoryGroupIndex",
                                  false);
}

// Rings and jewelry have two places each here but only one value each in ItemType and
// ItemSlotType. The three enumerations agree from Head (0) to Feet (9) and part after that.
const char* const kEquipedLocationNames[EquipedLocation::Count] = {
    "Head", "Neck",  "Shoulders", "Back",     "Chest",    "Wrists",      "Hands",         "Waist",  "Legs",
    "Feet", "Ring1", "Ring2",     "Jewelry1", "Jewelry2", "HandPrimary", "HandSecondary", "Ranged", "None",
};
// The default 17 is "None", the last name, and must follow it if a location is added.
int32_t equipedLocationFromName(std::string_view name) {
    return enumIndexFromNameArray(kEquipedLocationNames, name, EquipedLocation::Count, 17, "EquipedLocation", false);
}

// Matches kItemSlotTypeNames only up to HandSecondary (13). HandEither and HandBoth come next and
// have no slot of their own, so Ranged is 16 here but 14 as a slot; a type must not be used as a
// slot number.
const char* const kItemTypeNames[ItemType::Count] = {
    "Head", "Neck",  "Shoulders", "Back",        "Chest",         "Wrists",     "Hands",    "Waist",  "Legs",
    "Feet", "Ring",  "Jewelry",   "HandPrimary", "HandSecondary", "HandEither", "HandBoth", "Ranged", "Bag",
    "Tome", "Guard", "Relic",     "QuestStart",  "Food",          "Drink",      "Potion",   "Other",
};
// An unknown name becomes 25, "Other", and not 0, which would turn it into head armor.
int32_t itemTypeFromName(std::string_view name) {
    return enumIndexFromNameArray(kItemTypeNames, name, ItemType::Count, 25, "ItemType", false);
}

// Besides the equipment slots, this has General, Key and Powerup, which are not item types.
const char* const kItemSlotTypeNames[ItemSlotType::Count] = {
    "Head",  "Neck",  "Shoulders", "Back",    "Chest",       "Wrists",        "Hands",  "Waist",
    "Legs",  "Feet",  "Ring",      "Jewelry", "HandPrimary", "HandSecondary", "Ranged", "Bag",
    "Guard", "Relic", "Tome",      "General", "Key",         "Powerup",       "None",
};
// The default 22 is "None", so an unknown name does not end up as a real slot.
int32_t itemSlotTypeFromName(std::string_view name) {
    return enumIndexFromNameArray(kItemSlotTypeNames, name, ItemSlotType::Count, 22, "ItemSlotType", false);
}

const char* const kStatusEffectTypeNames[StatusEffectType::Count] = {
    "Normal", "Combine",  "OnlyOne", "OnePerInflicter", "OnlyOneExact", "OnlyOneKeepOld", "OnlyOneKeepOldResetTime",
    "Cancel", "MaxCount",
};
// An unknown name gives 0, "Normal".
int32_t statusEffectTypeFromName(std::string_view name) {
    return enumIndexFromNameArray(kStatusEffectTypeNames, name, StatusEffectType::Count, 0, "StatusEffectType", false);
}

const char* const kStatusTypeNames[StatusType::Count] = {
    "Normal",
    "Distracted",
};
int32_t statusTypeFromName(std::string_view name) {
    return enumIndexFromNameArray(kStatusTypeNames, name, StatusType::Count, 0, "StatusType", false);
}

// "None" comes first here, while the stat, location and slot tables have it last; the defaults
// differ accordingly.
const char* const kSimpleEventNames[SimpleEvent::Count] = {
    "None",
    "Move",
    "UseSkill",
    "SkillFinished",
    "PathFindingFailed",
    "PathFindingSuccess",
    "AttackSuccessful",
    "Hit",
    "DamageOverTime",
    "Attacked",
};
int32_t simpleEventFromName(std::string_view name) {
    return enumIndexFromNameArray(kSimpleEventNames, name, SimpleEvent::Count, 0, "SimpleEvent", false);
}

// Shares the values 0 to 4 with kMonsterRarityNames and then differs: 5 is Set here and Unique
// there, and 6 is Unique here and Legend there. The two rarities cannot be compared by number
// beyond VeryRare.
const char* const kItemRarityNames[ItemRarity::Count] = {
    "Normal", "Common", "Uncommon", "Rare", "VeryRare", "Set", "Unique", "Artifact", "Legendary",
};
int32_t itemRarityFromName(std::string_view name) {
    return enumIndexFromNameArray(kItemRarityNames, name, ItemRarity::Count, 0, "ItemRarity", false);
}

const char* const kMonsterRarityNames[MonsterRarity::Count] = {
    "Normal", "Common", "Uncommon", "Rare", "VeryRare", "Unique", "Legend", "Boss",
};
// An unknown rarity becomes 0, "Normal", the lowest position.
int32_t monsterRarityFromName(std::string_view name) {
    return enumIndexFromNameArray(kMonsterRarityNames, name, MonsterRarity::Count, 0, "MonsterRarity", false);
}

const char* const kTimedActionNames[TimedAction::Count] = {
    "None",          "UsingSkill",   "IdentifyingItem", "OpeningChest", "OpeningStash", "OpeningDeadBody",
    "OpeningObject", "CreatingGate", "Resurrecting",
};
// Falls back to 0, "None", so an unknown name starts no particular action.
int32_t timedActionFromName(std::string_view name) {
    return enumIndexFromNameArray(kTimedActionNames, name, TimedAction::Count, 0, "TimedAction", false);
}

// Armor kinds take 4 to 7 and weapon kinds 8 to 16, with each two-handed form directly after its
// one-handed one.
const char* const kItemRequirementNames[ItemRequirement::Count] = {
    "None",
    "Health",
    "Mana",
    "Faith",
    "ArmorCloth",
    "ArmorLeather",
    "ArmorMail",
    "ArmorPlate",
    "WeaponDagger",
    "WeaponAxe",
    "WeaponAxeTwoHanded",
    "WeaponSword",
    "WeaponSwordTwoHanded",
    "WeaponMace",
    "WeaponMaceTwoHanded",
    "WeaponStaff",
    "WeaponBow",
    "Shield",
    "Cape",
};
// An unknown name gives "None", and so reads as an item without a requirement.
int32_t itemRequirementFromName(std::string_view name) {
    return enumIndexFromNameArray(kItemRequirementNames, name, ItemRequirement::Count, 0, "ItemRequirement", false);
}

const char* const kMagicRequirementNames[MagicRequirement::Count] = {
    "None", "Weapon", "Armor", "Relic", "PowerRegenClass", "Durability", "Shield", "SpellFocus",
};
int32_t magicRequirementFromName(std::string_view name) {
    return enumIndexFromNameArray(kMagicRequirementNames, name, MagicRequirement::Count, 0, "MagicRequirement", false);
}

// The order is tied to the resistance stats: Physical is 0 here and ResistancePhysical is the
// first of that block, and so on up to Magic.
const char* const kDamageTypeNames[DamageType::Count] = {
    "Physical", "Fire", "Cold", "Poison", "Lightning", "Magic",
};
// An unknown name gives 0, "Physical", the same value that statToDamageType falls back to.
int32_t damageTypeFromName(std::string_view name) {
    return enumIndexFromNameArray(kDamageTypeNames, name, DamageType::Count, 0, "DamageType", false);
}

const char* const kActorBehaviorNames[ActorBehavior::Count] = {
    "Sleep",        "Idle",         "Melee",       "ReturnHome",
    "Ranged",       "Approach",     "Retreat",     "Suicide",
    "Teleport",     "Spawner",      "RaiseDead",   "DestroyCorpse",
    "EatCorpse",    "FollowLeader", "AvoidLeader", "TeleportToLeader",
    "TeleportRaid", "UseSkill",     "Pray",        "LifestoneRegen",
    "Adventure",    "Jump",         "UseObject",   "Activity",
};
// The default 0 is "Sleep", a real behavior, as this table has no "None".
int32_t actorBehaviorFromName(std::string_view name) {
    return enumIndexFromNameArray(kActorBehaviorNames, name, ActorBehavior::Count, 0, "ActorBehavior", false);
}

const char* const kSkillTypeNames[SkillType::Count] = {
    "Dot", "DirectDamage", "Situational", "Finish", "Heal", "Buff", "Debuff", "Stealth", "Simple",
};
// The default is 1, "DirectDamage"; 0 would be "Dot".
int32_t skillTypeFromName(std::string_view name) {
    return enumIndexFromNameArray(kSkillTypeNames, name, SkillType::Count, 1, "SkillType", false);
}

// Each name ending in Info directly follows the stat it belongs to: StrongestMonsterDefeated is 8
// and its Info 9, and WeakestMonsterKilledBy is 14 with its Info at 15.
const char* const kCharacterFunStatNames[CharacterFunStat::Count] = {
    "Kills",
    "Deaths",
    "KillsPerDeath",
    "GoldFound",
    "TimePlayedMilliSeconds",
    "TimePlayedDays",
    "MaxDamageDealt",
    "MaxDamageTaken",
    "StrongestMonsterDefeated",
    "StrongestMonsterDefeatedInfo",
    "ToughestBattleWon",
    "ToughestBattleWonInfo",
    "StrongestMonsterKilledBy",
    "StrongestMonsterKilledByInfo",
    "WeakestMonsterKilledBy",
    "WeakestMonsterKilledByInfo",
    "QuestsSolved",
    "MaxDamageDealtAtOnce",
    "MaxHealthHealed",
    "RaidsOffensiveWon",
    "RaidsOffensiveTotal",
    "RaidsDefensiveWon",
    "RaidsDefensiveTotal",
    "DestroyedByMonsters",
    "BestTrapDisarmed",
    "GemsFound",
    "TotalDamageTaken",
    "PowerupsUsed",
    "BonusScores",
    "GamesWon",
    "GamesLost",
    "GamesAbandoned",
    "GamesPartiallyWon",
};
// An unknown name gives 0, "Kills", which is a real stat.
int32_t characterFunStatFromName(std::string_view name) {
    return enumIndexFromNameArray(kCharacterFunStatNames, name, CharacterFunStat::Count, 0, "CharacterFunStat", false);
}

// Some names also occur in other tables with other values: "Money" is 10 here and 96 in
// kCharacterStatNames. An index therefore means nothing without the enumeration it belongs to.
const char* const kCovenantStatNames[CovenantStat::Count] = {
    "GuardCosts",
    "Free1",
    "Free2",
    "AbsoluteInfluence",
    "MaxNPCs",
    "MaxLifeStone",
    "People",
    "Items",
    "LifeStone",
    "House",
    "Money",
    "InfluenceAdventure",
    "InfluenceCompetition",
    "InfluenceWorld",
    "InfluenceTransferred",
};
// An unknown name gives 0, "GuardCosts", so a misspelt stat in the data reads as that one.
int32_t covenantStatFromName(std::string_view name) {
    return enumIndexFromNameArray(kCovenantStatNames, name, CovenantStat::Count, 0, "CovenantStat", false);
}

const char* const kCovenantFunStatNames[CovenantFunStat::Count] = {
    "WorldsConquered",
    "WorldsLost",
    "WorldsAbandoned",
    "WorldsAllyWin",
};
int32_t covenantFunStatFromName(std::string_view name) {
    return enumIndexFromNameArray(kCovenantFunStatNames, name, CovenantFunStat::Count, 0, "CovenantFunStat", false);
}

// Plain, Fun and Other kinds each appear again with a Global prefix, at 5, 6 and 7, while plain
// Other is last at 8.
const char* const kStatTypeNames[StatType::Count] = {
    "Normal", "Fun", "Covenant", "CovenantFun", "PlayerCovenant", "GlobalNormal", "GlobalFun", "GlobalOther", "Other",
};
int32_t statTypeFromName(std::string_view name) {
    return enumIndexFromNameArray(kStatTypeNames, name, StatType::Count, 0, "StatType", false);
}

// Current and maximum values stand in pairs, the maximum one higher: Health 0 and MaxHealth 1,
// CovenantPower 11 and CovenantMaxPower 12.
const char* const kStatOtherIndexNames[StatOtherIndex::Count] = {
    "Health",           "MaxHealth",         "Power", "MaxPower",       "TimedEvent",     "MaxTimedEvent",
    "CovenantHealth",   "CovenantMaxHealth", "Dps",   "EquipmentWorth", "InventoryWorth", "CovenantPower",
    "CovenantMaxPower",
};
int32_t statOtherIndexFromName(std::string_view name) {
    return enumIndexFromNameArray(kStatOtherIndexNames, name, StatOtherIndex::Count, 0, "StatOtherIndex", false);
}

const char* const kModelTypeNames[ModelType::Count] = {
    "2d",
    "3d",
};
// The default 1 is "3d", so only the name "2d" gives 0.
int32_t modelTypeFromName(std::string_view name) {
    return enumIndexFromNameArray(kModelTypeNames, name, ModelType::Count, 1, "ModelType", false);
}

// The first 13 states are repeated in the same order with an Enemy prefix, so the enemy form is 13
// higher: Parry is 1 and EnemyParry 14. HasEnemies, at 26, has no counterpart.
const char* const kEntityStateNames[EntityState::Count] = {
    "Block",
    "Parry",
    "Deflection",
    "Dodge",
    "Evade",
    "CriticalHit",
    "CrushingBlow",
    "DeepWounds",
    "Hit",
    "MinorDistraction",
    "DecentDistraction",
    "MajorDistraction",
    "Stealthed",
    "EnemyBlock",
    "EnemyParry",
    "EnemyDeflection",
    "EnemyDodge",
    "EnemyEvade",
    "EnemyCriticalHit",
    "EnemyCrushingBlow",
    "EnemyDeepWounds",
    "EnemyHit",
    "EnemyMinorDistraction",
    "EnemyDecentDistraction",
    "EnemyMajorDistraction",
    "EnemyStealthed",
    "HasEnemies",
};
// The default is 1, "Parry", not the first name of the table.
int32_t entityStateFromName(std::string_view name) {
    return enumIndexFromNameArray(kEntityStateNames, name, EntityState::Count, 1, "EntityState", false);
}

const char* const kCovenantDifficultyLevelNames[CovenantDifficultyLevel::Count] = {
    "Easy",
    "Average",
    "Hard",
    "VeryHard",
};
// An unknown name gives 0, "Easy", the first level and not "Average".
int32_t covenantDifficultyLevelFromName(std::string_view name) {
    return enumIndexFromNameArray(kCovenantDifficultyLevelNames, name, CovenantDifficultyLevel::Count, 0,
                                  "CovenantDifficultyLevel", false);
}

const char* const kWorldDifficultyLevelNames[WorldDifficultyLevel::Count] = {
    "Normal",
    "Champion",
    "Elite",
    "Legendary",
};
// An unknown name gives 0, "Normal".
int32_t worldDifficultyLevelFromName(std::string_view name) {
    return enumIndexFromNameArray(kWorldDifficultyLevelNames, name, WorldDifficultyLevel::Count, 0,
                                  "WorldDifficultyLevel", false);
}

// Has no converter here, so these names serve lookups from value to text or callers that search
// the table themselves.
const char* const kStatConversionTypeNames[StatConversionType::Count] = {
    "None",
    "Money",
    "MoneyShort",
    "CovenantMoney",
    "Float",
    "TimeInTwoStats",
    "MonsterType",
    "MonsterTypeAtPlayerLevel",
    "Percent",
    "FloatPercent",
    "Level",
    "LargeNumber",
    "SimplePlusAndPercent",
};

// Reads row by row, left before right: CriticalHit is 0, CrushingBlow 1 and StunningBlow 2.
const char* const kDynamicStatNames[DynamicStat::Count] = {
    "CriticalHit",       "CrushingBlow",
    "StunningBlow",      "DeepWounds",
    "ExtraDamage",       "HealthChange",
    "TotalTime",         "ExtraPowerGainChance",
    "PowerGainMult",     "InCombatPowerGainMult",
    "HateChange",        "GeneralPower",
    "CastTime",          "CriticalHeal",
    "HealingHate",       "SkillDamage",
    "PowerNeeded",       "PowerRegen",
    "HealthRegen",       "MagicCriticalHit",
    "MagicCrushingBlow", "Attack",
    "ScoreKillMult",     "ScoreItemMult",
    "EscapeNotice",      "ItemHealMult",
    "ItemPowerGainMult", "AggressionMult",
};

// "Miss" comes first, so Block is 1 here, while it is 0 in kEntityStateNames and 71 in
// kCharacterStatNames.
const char* const kHitResultNames[HitResult::Count] = {
    "Miss", "Block", "Parry", "Deflection", "Dodge",
};

const char* const kSpeakerTypeNames[SpeakerType::Count] = {
    "Matrix", "HeadPhones", "Mono", "Quad", "Stereo", "Surround", "Discrete", "Matrix2", "Matrix2Interior",
};

// Position is the value, so HighestPriority has to stay last to remain the largest number.
const char* const kAnimationPriorityNames[AnimationPriority::Count] = {
    "None",
    "Override",
    "Idle",
    "IdleHidden",
    "IdleSound",
    "Movement",
    "ClientSideIdle",
    "ClientSideIdleStealth",
    "ClientSideMovement",
    "Attak",
    "SpecialAttackStart",
    "SpecialAttack",
    "Dead",
    "Dying",
    "ServerControlled",
    "HighestPriority",
};

const char* const kHtmlTagNames[HtmlTag::Count] = {
    "html", "head", "title", "body", "p", "h1", "h2", "center",
};

// Subtracts the first resistance from the stat: with the table's positions, ResistancePoison gives
// 100 - 97 = 3, "Poison", while 103, ExtraMoney, is past the six types and reported. A failure
// returns Physical, the same as a valid ResistancePhysical, so callers cannot tell them apart.
int32_t statToDamageType(int32_t stat) {
    if (stat >= CharacterStat::ResistancePhysical &&
        stat < CharacterStat::ResistancePhysical + int32_t(DamageType::Count))
        return stat - CharacterStat::ResistancePhysical;
    printError("Can't convert Stat %d to a DamageType\n", stat);
    return DamageType::Physical;
}

// The reverse of statToDamageType: Lightning, 4, gives 97 + 4 = 101, ResistanceLightning. The
// range check comes first because -1 or 6 would otherwise yield a neighbouring stat, Money or
// ExtraMoney.
int32_t damageTypeToStat(int32_t damageType) {
    if (damageType >= 0 && damageType < DamageType::Count) return CharacterStat::ResistancePhysical + damageType;
    printError("Can't convert DamageType %d to a stat\n", damageType);
    return CharacterStat::ResistancePhysical;
}
