/*
 * Declares the tables that link the game's int32_t codes to their text names. Each group is a
 * plain enum in its own namespace, so words such as None or Block can recur, followed by an array
 * of Count names indexed by the value. The groups up to WorldDifficultyLevel also declare a
 * function for the way back from text. The enums turn into int32_t without a cast, so the compiler
 * does not notice a value of one group used with another group's array. The two functions at the
 * end tie the order of DamageType to the resistance run in CharacterStat.
 */
#pragma once
// Fixed name arrays of the game's enumerations. The position of a name is the
// enumeration's value in memory, in save files and in network messages, so
// the order of every list is part of those formats and never changes. The
// arrays are constant data, usable before any system exists. Names from data
// are matched ignoring ASCII case (nothing else is normalised); an unknown
// name gives the kind's default and, unless the kind is silent, the error
// "Unknown <kind> name <name>".
//
// The colour names and their converter belong to the colour table.
#include <cstdint>
#include <string>
#include <string_view>

namespace CharacterStat {
// Several runs here are regular. An attribute is its base value plus 5, so BaseVitality 2 pairs
// with Vitality 7, and skill n sits at 9 + n, so Skill26 is 35. A value inserted inside a run
// breaks that arithmetic as well as moving everything after it.
enum Value : int32_t {
    BaseStrength = 0,
    BaseDexterity = 1,
    BaseVitality = 2,
    BaseIntelligence = 3,
    BaseSpirit = 4,
    Strength = 5,
    Dexterity = 6,
    Vitality = 7,
    Intelligence = 8,
    Spirit = 9,
    Skill1 = 10,
    Skill2 = 11,
    Skill3 = 12,
    Skill4 = 13,
    Skill5 = 14,
    Skill6 = 15,
    Skill7 = 16,
    Skill8 = 17,
    Skill9 = 18,
    Skill10 = 19,
    Skill11 = 20,
    Skill12 = 21,
    Skill13 = 22,
    Skill14 = 23,
    Skill15 = 24,
    Skill16 = 25,
    Skill17 = 26,
    Skill18 = 27,
    Skill19 = 28,
    Skill20 = 29,
    Skill21 = 30,
    Skill22 = 31,
    Skill23 = 32,
    Skill24 = 33,
    Skill25 = 34,
    Skill26 = 35,
    Skill27 = 36,
    Skill28 = 37,
    Skill29 = 38,
    Skill30 = 39,
    Skill31 = 40,
    Skill32 = 41,
    Skill33 = 42,
    Skill34 = 43,
    Skill35 = 44,
    Skill36 = 45,
    Skill37 = 46,
    Skill38 = 47,
    Skill39 = 48,
    Skill40 = 49,
    Skill41 = 50,
    Skill42 = 51,
    Skill43 = 52,
    Skill44 = 53,
    Skill45 = 54,
    Skill46 = 55,
    Skill47 = 56,
    Skill48 = 57,
    Skill49 = 58,
    Skill50 = 59,
    Skill51 = 60,
    Skill52 = 61,
    Skill53 = 62,
    Skill54 = 63,
    Skill55 = 64,
    Skill56 = 65,
    Skill57 = 66,
    Skill58 = 67,
    Skill59 = 68,
    Skill60 = 69,
    Defense = 70,
    Block = 71,
    Parry = 72,
    Deflection = 73,
    // Evade precedes Dodge here, while EntityState has Dodge before Evade. Translate between the
    // two by name, not by adding an offset.
    Evade = 74,
    Dodge = 75,
    Attack = 76,
    AttackSpeed = 77,
    Armor = 78,
    ArmorPiercing = 79,
    Power = 80,
    MaxPower = 81,
    MaxHealth = 82,
    PowerRising = 83,
    Level = 84,
    Xp = 85,
    XpNeeded = 86,
    XpDebt = 87,
    MinDamage = 88,
    MaxDamage = 89,
    HealthRegen = 90,
    PowerRegen = 91,
    Class = 92,
    AttributePointsLeft = 93,
    SkillPointsLeft = 94,
    Movement = 95,
    Money = 96,
    // These six must stay adjacent and in DamageType order, because the conversion is plain
    // addition: Poison is damage type 3, and 97 + 3 is 100. Moving one of them alone would pair
    // damage with the wrong resistance.
    ResistancePhysical = 97,
    ResistanceFire = 98,
    ResistanceCold = 99,
    ResistancePoison = 100,
    ResistanceLightning = 101,
    ResistanceMagic = 102,
    ExtraMoney = 103,
    ItemsChance = 104,
    MagicChance = 105,
    LightIntensity = 106,
    Size = 107,
    LastSkillRaised = 108,
    DisarmTrap = 109,
    SecretsFound = 110,
    SpecificSecrets = 111,
    Score = 112,
    Lives = 113,
    Stamina = 114,
    MaxStamina = 115,
    SkillTree1 = 116,
    SkillTree2 = 117,
    ReputationLevel = 118,
    ReputationPoints = 119,
    ReputationPointsNeeded = 120,
    Perception = 121,
    LockPicking = 122,
    SkillSpeed = 123,
    // The values 124 to 127 run parallel to DynamicStat 0 to 3, but the match ends there: 128 is
    // TempCriticalHeal, while DynamicStat 4 is ExtraDamage.
    TempCriticalHit = 124,
    TempCrushingBlow = 125,
    TempStunningBlow = 126,
    TempDeepWounds = 127,
    TempCriticalHeal = 128,
    TempMagicCriticalHit = 129,
    TempMagicCrushingBlow = 130,
    TempHealthRegen = 131,
    TempPowerRegen = 132,
    Hunger = 133,
    Stats = 134,
    // Num equals the number of stats before it, 135. Num and None are still positions of their own
    // below Count, so a loop up to Count visits both, and an array sized by Num has no room for
    // either.
    Num = 135,
    None = 136,
    Count = 137
};
}  // namespace CharacterStat
// Indexing is unchecked, so a value read from a file or a message must be tested against 0 and
// Count first. The bound is part of the type, so the definition has to change together with the
// enum.
extern const char* const kCharacterStatNames[CharacterStat::Count];
// The result is a plain int32_t, which can index the array directly but needs a cast to become a
// Value. The text is matched against the array's strings, not against the enumerator identifiers.
int32_t characterStatFromName(std::string_view name);

namespace InventoryGroupIndex {
// Bag n is 1 + n, StashBag n is 6 + n and LootBag n is 15 + n, so LootBag3 is 18. The container
// without a number (Main, Stash, Loot) has a position of its own outside the bag runs.
enum Value : int32_t {
    Main = 0,
    Equipment = 1,
    Bag1 = 2,
    Bag2 = 3,
    Bag3 = 4,
    Bag4 = 5,
    Stash = 6,
    StashBag1 = 7,
    StashBag2 = 8,
    StashBag3 = 9,
    StashBag4 = 10,
    StashBag5 = 11,
    StashBag6 = 12,
    StashBag7 = 13,
    StashBag8 = 14,
    Loot = 15,
    LootBag1 = 16,
    LootBag2 = 17,
    LootBag3 = 18,
    LootBag4 = 19,
    LootBag5 = 20,
    LootBag6 = 21,
    LootBag7 = 22,
    LootBag8 = 23,
    House = 24,
    Bookshelf = 25,
    Backup = 26,
    // Count is not one past the last enumerator: positions 27 to 35 have no enumerator but are
    // still inside the name array. Code that loops up to Count meets these nine positions and must
    // cope with them.
    Count = 36
};
}  // namespace InventoryGroupIndex
extern const char* const kInventoryGroupIndexNames[InventoryGroupIndex::Count];
int32_t inventoryGroupIndexFromName(std::string_view name);

namespace EquipedLocation {
// Values 0 to 9 agree with ItemType and ItemSlotType, but the two ring and two jewelry places
// shift what follows: 12 is Jewelry1 here and HandPrimary in the other two. Past Feet a location
// therefore needs a real mapping to an item type or slot type, not a cast.
enum Value : int32_t {
    Head = 0,
    Neck = 1,
    Shoulders = 2,
    Back = 3,
    Chest = 4,
    Wrists = 5,
    Hands = 6,
    Waist = 7,
    Legs = 8,
    Feet = 9,
    Ring1 = 10,
    Ring2 = 11,
    Jewelry1 = 12,
    Jewelry2 = 13,
    HandPrimary = 14,
    HandSecondary = 15,
    Ranged = 16,
    // None comes last here, not at 0, so a zeroed variable means Head. Code has to set None
    // explicitly for "no location".
    None = 17,
    Count = 18
};
}  // namespace EquipedLocation
extern const char* const kEquipedLocationNames[EquipedLocation::Count];
int32_t equipedLocationFromName(std::string_view name);

namespace ItemType {
// One Ring and one Jewelry type stand against two places each in EquipedLocation. HandEither and
// HandBoth have no equally named value in EquipedLocation or ItemSlotType, so they need a case of
// their own wherever a type is turned into a place.
enum Value : int32_t {
    Head = 0,
    Neck = 1,
    Shoulders = 2,
    Back = 3,
    Chest = 4,
    Wrists = 5,
    Hands = 6,
    Waist = 7,
    Legs = 8,
    Feet = 9,
    Ring = 10,
    Jewelry = 11,
    HandPrimary = 12,
    HandSecondary = 13,
    HandEither = 14,
    HandBoth = 15,
    Ranged = 16,
    Bag = 17,
    Tome = 18,
    Guard = 19,
    Relic = 20,
    QuestStart = 21,
    Food = 22,
    Drink = 23,
    Potion = 24,
    Other = 25,
    Count = 26
};
}  // namespace ItemType
extern const char* const kItemTypeNames[ItemType::Count];
int32_t itemTypeFromName(std::string_view name);

namespace ItemSlotType {
// This list matches ItemType only up to HandSecondary (13), and again by coincidence of position
// at Tome (18). Elsewhere the numbers differ: Ranged is 14 here and 16 there, Bag is 15 here and
// 17 there. None is 22, so zero means Head.
enum Value : int32_t {
    Head = 0,
    Neck = 1,
    Shoulders = 2,
    Back = 3,
    Chest = 4,
    Wrists = 5,
    Hands = 6,
    Waist = 7,
    Legs = 8,
    Feet = 9,
    Ring = 10,
    Jewelry = 11,
    HandPrimary = 12,
    HandSecondary = 13,
    Ranged = 14,
    Bag = 15,
    Guard = 16,
    Relic = 17,
    Tome = 18,
    General = 19,
    Key = 20,
    Powerup = 21,
    None = 22,
    Count = 23
};
}  // namespace ItemSlotType
extern const char* const kItemSlotTypeNames[ItemSlotType::Count];
int32_t itemSlotTypeFromName(std::string_view name);

namespace StatusEffectType {
enum Value : int32_t {
    Normal = 0,
    Combine = 1,
    OnlyOne = 2,
    OnePerInflicter = 3,
    OnlyOneExact = 4,
    OnlyOneKeepOld = 5,
    OnlyOneKeepOldResetTime = 6,
    Cancel = 7,
    // MaxCount is an ordinary effect type with a name of its own. The number of types is Count,
    // one higher.
    MaxCount = 8,
    Count = 9
};
}  // namespace StatusEffectType
extern const char* const kStatusEffectTypeNames[StatusEffectType::Count];
int32_t statusEffectTypeFromName(std::string_view name);

namespace StatusType {
enum Value : int32_t { Normal = 0, Distracted = 1, Count = 2 };
}  // namespace StatusType
extern const char* const kStatusTypeNames[StatusType::Count];
int32_t statusTypeFromName(std::string_view name);

namespace SimpleEvent {
// None is 0, so a zeroed event field reads as no event.
enum Value : int32_t {
    None = 0,
    Move = 1,
    UseSkill = 2,
    SkillFinished = 3,
    PathFindingFailed = 4,
    PathFindingSuccess = 5,
    AttackSuccessful = 6,
    Hit = 7,
    DamageOverTime = 8,
    Attacked = 9,
    Count = 10
};
}  // namespace SimpleEvent
extern const char* const kSimpleEventNames[SimpleEvent::Count];
int32_t simpleEventFromName(std::string_view name);

namespace ItemRarity {
// Values 0 to 4 agree with MonsterRarity and then part: 5 is Set here but Unique there, and 6 is
// Unique here but Legend there. Do not pass one rarity as the other.
enum Value : int32_t {
    Normal = 0,
    Common = 1,
    Uncommon = 2,
    Rare = 3,
    VeryRare = 4,
    Set = 5,
    Unique = 6,
    Artifact = 7,
    Legendary = 8,
    Count = 9
};
}  // namespace ItemRarity
extern const char* const kItemRarityNames[ItemRarity::Count];
int32_t itemRarityFromName(std::string_view name);

namespace MonsterRarity {
// There is one value fewer than in ItemRarity, so an item rarity of 8 (Legendary) is past the end
// of the monster name array.
enum Value : int32_t {
    Normal = 0,
    Common = 1,
    Uncommon = 2,
    Rare = 3,
    VeryRare = 4,
    Unique = 5,
    Legend = 6,
    Boss = 7,
    Count = 8
};
}  // namespace MonsterRarity
extern const char* const kMonsterRarityNames[MonsterRarity::Count];
int32_t monsterRarityFromName(std::string_view name);

namespace TimedAction {
// Zero is None, so a cleared field means that no action is running.
enum Value : int32_t {
    None = 0,
    UsingSkill = 1,
    IdentifyingItem = 2,
    OpeningChest = 3,
    OpeningStash = 4,
    OpeningDeadBody = 5,
    OpeningObject = 6,
    CreatingGate = 7,
    Resurrecting = 8,
    Count = 9
};
}  // namespace TimedAction
extern const char* const kTimedActionNames[TimedAction::Count];
int32_t timedActionFromName(std::string_view name);

namespace ItemRequirement {
// The kinds form runs: armor is 4 to 7 and weapons are 8 to 16. For axe, sword and mace the
// two-handed form is the one-handed value plus 1, for example WeaponSword 11 and
// WeaponSwordTwoHanded 12. Dagger, staff and bow have no such partner, so the step does not hold
// for them.
enum Value : int32_t {
    None = 0,
    Health = 1,
    Mana = 2,
    Faith = 3,
    ArmorCloth = 4,
    ArmorLeather = 5,
    ArmorMail = 6,
    ArmorPlate = 7,
    WeaponDagger = 8,
    WeaponAxe = 9,
    WeaponAxeTwoHanded = 10,
    WeaponSword = 11,
    WeaponSwordTwoHanded = 12,
    WeaponMace = 13,
    WeaponMaceTwoHanded = 14,
    WeaponStaff = 15,
    WeaponBow = 16,
    Shield = 17,
    Cape = 18,
    Count = 19
};
}  // namespace ItemRequirement
extern const char* const kItemRequirementNames[ItemRequirement::Count];
int32_t itemRequirementFromName(std::string_view name);

namespace MagicRequirement {
// Shield is 6 here and 17 in ItemRequirement. The two requirement lists share words but not
// numbers.
enum Value : int32_t {
    None = 0,
    Weapon = 1,
    Armor = 2,
    Relic = 3,
    PowerRegenClass = 4,
    Durability = 5,
    Shield = 6,
    SpellFocus = 7,
    Count = 8
};
}  // namespace MagicRequirement
extern const char* const kMagicRequirementNames[MagicRequirement::Count];
int32_t magicRequirementFromName(std::string_view name);

namespace DamageType {
// The order must mirror ResistancePhysical to ResistanceMagic. Cold is 2, which gives stat 99, and
// stat 99 gives back 2. A new damage type needs a resistance stat directly after ResistanceMagic,
// but 103 is already ExtraMoney.
enum Value : int32_t { Physical = 0, Fire = 1, Cold = 2, Poison = 3, Lightning = 4, Magic = 5, Count = 6 };
}  // namespace DamageType
extern const char* const kDamageTypeNames[DamageType::Count];
int32_t damageTypeFromName(std::string_view name);

namespace ActorBehavior {
// There is no None value, and 0 is Sleep, so a behavior field left at zero names a real behavior.
// Use a number outside the range, such as -1, where "no behavior" has to be told apart.
enum Value : int32_t {
    Sleep = 0,
    Idle = 1,
    Melee = 2,
    ReturnHome = 3,
    Ranged = 4,
    Approach = 5,
    Retreat = 6,
    Suicide = 7,
    Teleport = 8,
    Spawner = 9,
    RaiseDead = 10,
    DestroyCorpse = 11,
    EatCorpse = 12,
    FollowLeader = 13,
    AvoidLeader = 14,
    TeleportToLeader = 15,
    TeleportRaid = 16,
    UseSkill = 17,
    Pray = 18,
    LifestoneRegen = 19,
    Adventure = 20,
    Jump = 21,
    UseObject = 22,
    Activity = 23,
    Count = 24
};
}  // namespace ActorBehavior
extern const char* const kActorBehaviorNames[ActorBehavior::Count];
int32_t actorBehaviorFromName(std::string_view name);

namespace SkillType {
// Zero is Dot, a real type, so an unset field cannot be recognised by its value.
enum Value : int32_t {
    Dot = 0,
    DirectDamage = 1,
    Situational = 2,
    Finish = 3,
    Heal = 4,
    Buff = 5,
    Debuff = 6,
    Stealth = 7,
    Simple = 8,
    Count = 9
};
}  // namespace SkillType
extern const char* const kSkillTypeNames[SkillType::Count];
int32_t skillTypeFromName(std::string_view name);

namespace CharacterFunStat {
// Each of the four Info values directly follows the statistic it belongs to, so its position is
// that statistic plus 1: ToughestBattleWon is 10 and ToughestBattleWonInfo is 11. Keep the pairs
// together.
enum Value : int32_t {
    Kills = 0,
    Deaths = 1,
    KillsPerDeath = 2,
    GoldFound = 3,
    TimePlayedMilliSeconds = 4,
    TimePlayedDays = 5,
    MaxDamageDealt = 6,
    MaxDamageTaken = 7,
    StrongestMonsterDefeated = 8,
    StrongestMonsterDefeatedInfo = 9,
    ToughestBattleWon = 10,
    ToughestBattleWonInfo = 11,
    StrongestMonsterKilledBy = 12,
    StrongestMonsterKilledByInfo = 13,
    WeakestMonsterKilledBy = 14,
    WeakestMonsterKilledByInfo = 15,
    QuestsSolved = 16,
    MaxDamageDealtAtOnce = 17,
    MaxHealthHealed = 18,
    RaidsOffensiveWon = 19,
    RaidsOffensiveTotal = 20,
    RaidsDefensiveWon = 21,
    RaidsDefensiveTotal = 22,
    DestroyedByMonsters = 23,
    BestTrapDisarmed = 24,
    GemsFound = 25,
    TotalDamageTaken = 26,
    PowerupsUsed = 27,
    BonusScores = 28,
    GamesWon = 29,
    GamesLost = 30,
    GamesAbandoned = 31,
    GamesPartiallyWon = 32,
    Count = 33
};
}  // namespace CharacterFunStat
extern const char* const kCharacterFunStatNames[CharacterFunStat::Count];
int32_t characterFunStatFromName(std::string_view name);

namespace CovenantStat {
enum Value : int32_t {
    GuardCosts = 0,
    // Free1 and Free2 occupy positions 1 and 2. Removing them would pull AbsoluteInfluence down
    // from 3 and shift every later value.
    Free1 = 1,
    Free2 = 2,
    AbsoluteInfluence = 3,
    MaxNPCs = 4,
    MaxLifeStone = 5,
    People = 6,
    Items = 7,
    LifeStone = 8,
    House = 9,
    Money = 10,
    InfluenceAdventure = 11,
    InfluenceCompetition = 12,
    InfluenceWorld = 13,
    InfluenceTransferred = 14,
    Count = 15
};
}  // namespace CovenantStat
extern const char* const kCovenantStatNames[CovenantStat::Count];
int32_t covenantStatFromName(std::string_view name);

namespace CovenantFunStat {
enum Value : int32_t { WorldsConquered = 0, WorldsLost = 1, WorldsAbandoned = 2, WorldsAllyWin = 3, Count = 4 };
}  // namespace CovenantFunStat
extern const char* const kCovenantFunStatNames[CovenantFunStat::Count];
int32_t covenantFunStatFromName(std::string_view name);

namespace StatType {
// A bare stat number is ambiguous without knowing its list: 10 is Skill1 in CharacterStat,
// ToughestBattleWon in CharacterFunStat, Money in CovenantStat and InventoryWorth in
// StatOtherIndex.
enum Value : int32_t {
    Normal = 0,
    Fun = 1,
    Covenant = 2,
    CovenantFun = 3,
    PlayerCovenant = 4,
    GlobalNormal = 5,
    GlobalFun = 6,
    GlobalOther = 7,
    Other = 8,
    Count = 9
};
}  // namespace StatType
extern const char* const kStatTypeNames[StatType::Count];
int32_t statTypeFromName(std::string_view name);

namespace StatOtherIndex {
// Where a value has a maximum, the maximum is the next number: Health 0 and MaxHealth 1,
// CovenantPower 11 and CovenantMaxPower 12. Dps, EquipmentWorth and InventoryWorth (8 to 10) have
// none, so adding 1 to them reaches an unrelated value.
enum Value : int32_t {
    Health = 0,
    MaxHealth = 1,
    Power = 2,
    MaxPower = 3,
    TimedEvent = 4,
    MaxTimedEvent = 5,
    CovenantHealth = 6,
    CovenantMaxHealth = 7,
    Dps = 8,
    EquipmentWorth = 9,
    InventoryWorth = 10,
    CovenantPower = 11,
    CovenantMaxPower = 12,
    Count = 13
};
}  // namespace StatOtherIndex
extern const char* const kStatOtherIndexNames[StatOtherIndex::Count];
int32_t statOtherIndexFromName(std::string_view name);

namespace ModelType {
// The numbers are spelled out because a C++ identifier cannot begin with a digit. Data has to use
// the text in the name array, whatever the identifier says.
enum Value : int32_t { TwoD = 0, ThreeD = 1, Count = 2 };
}  // namespace ModelType
extern const char* const kModelTypeNames[ModelType::Count];
int32_t modelTypeFromName(std::string_view name);

namespace EntityState {
// Values 0 to 12 have an Enemy counterpart exactly 13 higher: CriticalHit 5 pairs with
// EnemyCriticalHit 18, and Stealthed 12 with EnemyStealthed 25. A state added to one half needs
// its twin at the same place in the other, and the distance then grows.
enum Value : int32_t {
    Block = 0,
    Parry = 1,
    Deflection = 2,
    Dodge = 3,
    Evade = 4,
    CriticalHit = 5,
    CrushingBlow = 6,
    DeepWounds = 7,
    Hit = 8,
    MinorDistraction = 9,
    DecentDistraction = 10,
    MajorDistraction = 11,
    Stealthed = 12,
    EnemyBlock = 13,
    EnemyParry = 14,
    EnemyDeflection = 15,
    EnemyDodge = 16,
    EnemyEvade = 17,
    EnemyCriticalHit = 18,
    EnemyCrushingBlow = 19,
    EnemyDeepWounds = 20,
    EnemyHit = 21,
    EnemyMinorDistraction = 22,
    EnemyDecentDistraction = 23,
    EnemyMajorDistraction = 24,
    EnemyStealthed = 25,
    // HasEnemies has no counterpart, so the step of 13 must not be applied to it: 26 + 13 is past
    // Count.
    HasEnemies = 26,
    Count = 27
};
}  // namespace EntityState
extern const char* const kEntityStateNames[EntityState::Count];
int32_t entityStateFromName(std::string_view name);

namespace CovenantDifficultyLevel {
enum Value : int32_t { Easy = 0, Average = 1, Hard = 2, VeryHard = 3, Count = 4 };
}  // namespace CovenantDifficultyLevel
extern const char* const kCovenantDifficultyLevelNames[CovenantDifficultyLevel::Count];
int32_t covenantDifficultyLevelFromName(std::string_view name);

namespace WorldDifficultyLevel {
// This list has as many values as CovenantDifficultyLevel, so a range check cannot reveal that the
// two were mixed up: 3 is VeryHard there and Legendary here.
enum Value : int32_t { Normal = 0, Champion = 1, Elite = 2, Legendary = 3, Count = 4 };
}  // namespace WorldDifficultyLevel
extern const char* const kWorldDifficultyLevelNames[WorldDifficultyLevel::Count];
int32_t worldDifficultyLevelFromName(std::string_view name);

namespace StatConversionType {
// From here on the groups have a name array but no function from text, so these headers offer only
// the way from value to name.
enum Value : int32_t {
    None = 0,
    Money = 1,
    MoneyShort = 2,
    CovenantMoney = 3,
    Float = 4,
    TimeInTwoStats = 5,
    MonsterType = 6,
    MonsterTypeAtPlayerLevel = 7,
    Percent = 8,
    FloatPercent = 9,
    Level = 10,
    LargeNumber = 11,
    SimplePlusAndPercent = 12,
    Count = 13
};
}  // namespace StatConversionType
extern const char* const kStatConversionTypeNames[StatConversionType::Count];

namespace DynamicStat {
enum Value : int32_t {
    CriticalHit = 0,
    CrushingBlow = 1,
    StunningBlow = 2,
    DeepWounds = 3,
    ExtraDamage = 4,
    HealthChange = 5,
    TotalTime = 6,
    ExtraPowerGainChance = 7,
    PowerGainMult = 8,
    InCombatPowerGainMult = 9,
    HateChange = 10,
    GeneralPower = 11,
    CastTime = 12,
    CriticalHeal = 13,
    HealingHate = 14,
    SkillDamage = 15,
    PowerNeeded = 16,
    PowerRegen = 17,
    HealthRegen = 18,
    MagicCriticalHit = 19,
    MagicCrushingBlow = 20,
    Attack = 21,
    ScoreKillMult = 22,
    ScoreItemMult = 23,
    EscapeNotice = 24,
    ItemHealMult = 25,
    ItemPowerGainMult = 26,
    AggressionMult = 27,
    Count = 28
};
}  // namespace DynamicStat
extern const char* const kDynamicStatNames[DynamicStat::Count];

namespace HitResult {
// Block to Dodge are 1 to 4, one higher than the same words in EntityState. Adding 70 reaches the
// matching CharacterStat only for the first three: Dodge gives 74, which is Evade, while Dodge is
// 75.
enum Value : int32_t { Miss = 0, Block = 1, Parry = 2, Deflection = 3, Dodge = 4, Count = 5 };
}  // namespace HitResult
extern const char* const kHitResultNames[HitResult::Count];

namespace SpeakerType {
enum Value : int32_t {
    Matrix = 0,
    HeadPhones = 1,
    Mono = 2,
    Quad = 3,
    Stereo = 4,
    Surround = 5,
    Discrete = 6,
    Matrix2 = 7,
    Matrix2Interior = 8,
    Count = 9
};
}  // namespace SpeakerType
extern const char* const kSpeakerTypeNames[SpeakerType::Count];

namespace AnimationPriority {
// HighestPriority is a separate value, one above ServerControlled, and not an alias for the last
// real entry. A priority inserted in the middle changes how the existing ones compare by number.
enum Value : int32_t {
    None = 0,
    Override = 1,
    Idle = 2,
    IdleHidden = 3,
    IdleSound = 4,
    Movement = 5,
    ClientSideIdle = 6,
    ClientSideIdleStealth = 7,
    ClientSideMovement = 8,
    Attak = 9,
    SpecialAttackStart = 10,
    SpecialAttack = 11,
    Dead = 12,
    Dying = 13,
    ServerControlled = 14,
    HighestPriority = 15,
    Count = 16
};
}  // namespace AnimationPriority
extern const char* const kAnimationPriorityNames[AnimationPriority::Count];

namespace HtmlTag {
// The enumerators are lower case like the tags themselves. Heading level n is 4 + n, for levels 1
// and 2 only: the next value, 7, is center.
enum Value : int32_t { html = 0, head = 1, title = 2, body = 3, p = 4, h1 = 5, h2 = 6, center = 7, Count = 8 };
}  // namespace HtmlTag
extern const char* const kHtmlTagNames[HtmlTag::Count];

// The resistance stat of damage type d is ResistancePhysical + d.
// Stat 97..102 to its damage type; any other stat gives Physical and an error.
int32_t statToDamageType(int32_t stat);
// Damage type 0..5 to its resistance stat; any other gives ResistancePhysical
// and an error.
int32_t damageTypeToStat(int32_t damageType);
