/*
 * Gives each enumeration three parts: a namespace with its values, an extern table for its names,
 * and an init function that fills that table from a matching list. The values are unscoped
 * enumerators, so they convert to int32_t indices without a cast, and the namespaces let words
 * like None, Normal or Gate repeat. Each Count is one above the last value and sizes the name
 * list, so a value added at the end takes Count's old number and raises Count by one.
 */
#pragma once
// The seventeen program-wide name tables of game enumerations. They exist,
// empty, from program start; the game data registry fills all of them, in the
// order of initNameTables, before any database entry is read. A value is the
// position of its name; data files write the name. Note that the same word
// may stand in two tables with different values.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/data/NameTable.h"

namespace ItemTimer {
// Count is the number of values, not an item: with Drink at 4 it is 5. The numbers must run from 0
// without gaps, because a name's position in the table is its value.
enum Value : int32_t { None = 0, HealthPotion = 1, ManaPotion = 2, Food = 3, Drink = 4, Count = 5 };
}  // namespace ItemTimer
extern NameTable gItemTimerTable;
void initItemTimerTable();

namespace QuestType {
// Words shared with other enumerations differ in value: War is 23 here but 2 as a CovenantTreaty,
// Recruit is 8 here but 4 as an NpcType. Once stored as an int32_t, a number no longer shows which
// enumeration it came from, so the code around it must keep track.
enum Value : int32_t {
    None = 0,
    Boss = 1,
    KillMonsters = 2,
    UniqueMonsterSpotted = 3,
    Assassin = 4,
    MonsterQuestItem = 5,
    LevelQuestItem = 6,
    Traps = 7,
    Recruit = 8,
    KillMonsterGroup = 9,
    RescueNpc = 10,
    ClearLevel = 11,
    ScoutLocation = 12,
    Delivery = 13,
    CrystalGain = 14,
    CrystalLoss = 15,
    InfluenceGain = 16,
    InfluenceLoss = 17,
    Uprising = 18,
    Renegade = 19,
    RenegadeAttack = 20,
    GhostRevenge = 21,
    Revenge = 22,
    War = 23,
    Truce = 24,
    Escort = 25,
    TreasureMap = 26,
    MonsterQuest = 27,
    PoisonedSupply = 28,
    DeadlyPoison = 29,
    Petrify = 30,
    Plague = 31,
    NewNpc = 32,
    TownAttack = 33,
    GuardBreaksFree = 34,
    TutorialEquipWeapon = 35,
    TutorialUseSlot = 36,
    TutorialInvestigateHouse = 37,
    TutorialTalkToQuestGivers = 38,
    TutorialTalkToVendors = 39,
    TutorialCovenantTrade = 40,
    Thief = 41,
    Kidnapping = 42,
    Siege = 43,
    WanderingVendor = 44,
    MonsterScout = 45,
    MonsterHunter = 46,
    WarAgainstBarbarians = 47,
    Meeting = 48,
    TutorialGetQuest = 49,
    Trigger = 50,
    Ambush = 51,
    Shell = 52,
    UseSkill = 53,
    Illness = 54,
    SpawnSomething = 55,
    Debt = 56,
    Evidence = 57,
    Infestation = 58,
    Count = 59
};
}  // namespace QuestType
extern NameTable gQuestTypeTable;
void initQuestTypeTable();

namespace CovenantTreaty {
enum Value : int32_t {
    None = 0,
    Peace = 1,
    War = 2,
    Raid = 3,
    NonAggressionPact = 4,
    MutualProtectionPact = 5,
    Alliance = 6,
    GiveBribe = 7,
    DemandBribe = 8,
    BreakTreaty = 9,
    BreakTradeRoute = 10,
    Count = 11
};
}  // namespace CovenantTreaty
extern NameTable gCovenantTreatyTable;
void initCovenantTreatyTable();

namespace TradeRoute {
// The values rise with the size named, so a larger number is a larger route and None sorts below
// them all.
enum Value : int32_t { None = 0, Tiny = 1, Small = 2, Medium = 3, Large = 4, Huge = 5, Count = 6 };
}  // namespace TradeRoute
extern NameTable gTradeRouteTable;
void initTradeRouteTable();

namespace CovenantResponse {
// The four confirmations follow the four answers in the same order, so each lies 4 above its
// answer: TradeAccepted 8 and TradeAcceptedConfirmation 12, DemandRejected 11 and
// DemandRejectedConfirmation 15. A value inserted between them would change that spacing.
enum Value : int32_t {
    None = 0,
    OfferBlank = 1,
    OfferGood = 2,
    OfferClose = 3,
    OfferBad = 4,
    Trade = 5,
    Gift = 6,
    Demand = 7,
    TradeAccepted = 8,
    TradeRejected = 9,
    DemandAccepted = 10,
    DemandRejected = 11,
    TradeAcceptedConfirmation = 12,
    TradeRejectedConfirmation = 13,
    DemandAcceptedConfirmation = 14,
    DemandRejectedConfirmation = 15,
    OfferExpired = 16,
    NoTradePossible = 17,
    CantAfford = 18,
    DontWant = 19,
    GiftAccepted = 20,
    Count = 21
};
}  // namespace CovenantResponse
extern NameTable gCovenantResponseTable;
void initCovenantResponseTable();

namespace AttackSoundType {
// No value stands for "none": 0 is DeadlyHit, so a zeroed variable already names a sound type.
enum Value : int32_t {
    DeadlyHit = 0,
    CriticalHit = 1,
    CrushingBlow = 2,
    DeepWounds = 3,
    NormalHit = 4,
    Block = 5,
    Parry = 6,
    NormalMiss = 7,
    Count = 8
};
}  // namespace AttackSoundType
extern NameTable gAttackSoundTypeTable;
void initAttackSoundTypeTable();

namespace CovenantMultiplier {
// LifeStone has a capital S here and in its table, while CovenantPower writes Lifestone; each
// table keeps its own spelling.
enum Value : int32_t {
    None = 0,
    Influence = 1,
    Taxes = 2,
    Adventure = 3,
    LifeStone = 4,
    DiplomacyNegative = 5,
    DiplomacyPositive = 6,
    Recruiting = 7,
    StartWar = 8,
    StartRaid = 9,
    Honor = 10,
    Gifts = 11,
    Demands = 12,
    Trading = 13,
    Count = 14
};
}  // namespace CovenantMultiplier
extern NameTable gCovenantMultiplierTable;
void initCovenantMultiplierTable();

namespace FontType {
enum Value : int32_t {
    None = 0,
    Default = 1,
    SmallDefault = 2,
    LargeDefault = 3,
    VeryLargeDefault = 4,
    CriticalHit = 5,
    XP = 6,
    Item = 7,
    VeryLargeDefault2 = 8,
    VeryLargeDefault3 = 9,
    VeryLargeDefault4 = 10,
    Count = 11
};
}  // namespace FontType
extern NameTable gFontTypeTable;
void initFontTypeTable();

namespace InWayAlphaType {
enum Value : int32_t { Never = 0, Normal = 1, South = 2, East = 3, Below = 4, Count = 5 };
}  // namespace InWayAlphaType
extern NameTable gInWayAlphaTypeTable;
void initInWayAlphaTypeTable();

namespace ObjectType {
enum Value : int32_t {
    Normal = 0,
    Door = 1,
    Torch = 2,
    Secret = 3,
    Item = 4,
    Monster = 5,
    Chest = 6,
    Trap = 7,
    Gate = 8,
    Trigger = 9,
    SimpleAnimating = 10,
    Count = 11
};
}  // namespace ObjectType
extern NameTable gObjectTypeTable;
void initObjectTypeTable();

namespace NpcType {
// The names starting with Vendor are not one block: 6 to 9, then VendorWandering at 12, with
// Gambler and Tutor between. A range test from 6 to 12 would take in those two.
enum Value : int32_t {
    None = 0,
    Warmaster = 1,
    Apothecary = 2,
    Steward = 3,
    Recruit = 4,
    OneShot = 5,
    VendorBasic = 6,
    VendorWeapon = 7,
    VendorArmor = 8,
    VendorGuard = 9,
    Gambler = 10,
    Tutor = 11,
    VendorWandering = 12,
    Normal = 13,
    Avatar = 14,
    Count = 15
};
}  // namespace NpcType
extern NameTable gNpcTypeTable;
void initNpcTypeTable();

namespace Direction {
// Steps of 45 degrees clockwise from North, so arithmetic modulo Count turns a direction: adding 4
// gives the opposite, as East 2 becomes West 6 and SouthWest 5 becomes 9 % 8 = 1, NorthEast.
enum Value : int32_t {
    North = 0,
    NorthEast = 1,
    East = 2,
    SouthEast = 3,
    South = 4,
    SouthWest = 5,
    West = 6,
    NorthWest = 7,
    Count = 8
};
}  // namespace Direction
extern NameTable gDirectionTable;
void initDirectionTable();

namespace SolidType {
enum Value : int32_t { Normal = 0, Gate = 1, Transparent = 2, Liquid = 3, Web = 4, Pet = 5, Count = 6 };
}  // namespace SolidType
extern NameTable gSolidTypeTable;
void initSolidTypeTable();

namespace CovenantPower {
enum Value : int32_t { House = 0, Influence = 1, People = 2, Items = 3, Lifestone = 4, Count = 5 };
}  // namespace CovenantPower
extern NameTable gCovenantPowerTable;
void initCovenantPowerTable();

namespace RumorPlanning {
enum Value : int32_t { Quick = 0, Planned = 1, WellCrafted = 2, Count = 3 };
}  // namespace RumorPlanning
extern NameTable gRumorPlanningTable;
void initRumorPlanningTable();

namespace CompareFunction {
// Count, 5, doubles as the table's result for an unknown sign, so code that branches on a
// looked-up comparison must allow for a value outside the five operators.
enum Value : int32_t { Greater = 0, GreaterOrEqual = 1, Equal = 2, Less = 3, LessOrEqual = 4, Count = 5 };
}  // namespace CompareFunction
extern NameTable gCompareFunctionTable;
void initCompareFunctionTable();

namespace MoraleSourceType {
enum Value : int32_t { None = 0, Faction = 1, Hazard = 2, Count = 3 };
}  // namespace MoraleSourceType
extern NameTable gMoraleSourceTypeTable;
void initMoraleSourceTypeTable();

// Fills all seventeen tables, in the order of their declarations above.
void initNameTables();

// Name to value (reporting unknown names) and value to name ("" outside the
// table) of the tables that have named operations.
int32_t lookupNameIndex(std::string_view name);  // Direction
int32_t questTypeFromName(std::string_view name);
int32_t npcTypeFromName(std::string_view name);
std::string npcTypeName(int32_t index);
// Index 7 is the last with a name, "NormalMiss"; 8, the Count, gives the empty string.
std::string attackSoundTypeName(int32_t index);
