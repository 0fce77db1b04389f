/*
 * Builds the lookup tables that turn words from data files into enumeration values and back. Each
 * init function holds a static array of names in enumerator order and hands it to fill, which
 * sizes the table and stores each name at its array position, so position is the only link between
 * a word and its value. initNameTables calls all the init functions in turn. The small functions
 * at the end each search or index one fixed table, and depend on that table having been filled
 * first.
 */
#include "gamedata/NameTables.h"

// These are the definitions behind the header's extern declarations, so all callers share the same
// tables, and filling one changes what later lookups in it return.
NameTable gItemTimerTable;
NameTable gQuestTypeTable;
NameTable gCovenantTreatyTable;
NameTable gTradeRouteTable;
NameTable gCovenantResponseTable;
NameTable gAttackSoundTypeTable;
NameTable gCovenantMultiplierTable;
NameTable gFontTypeTable;
NameTable gInWayAlphaTypeTable;
NameTable gObjectTypeTable;
NameTable gNpcTypeTable;
NameTable gDirectionTable;
NameTable gSolidTypeTable;
NameTable gCovenantPowerTable;
NameTable gRumorPlanningTable;
NameTable gCompareFunctionTable;
NameTable gMoraleSourceTypeTable;

namespace {
// Makes names[i] the name of value i: for ItemTimer, names[3] is "Food", so "Food" stands for 3.
// The table is given its count before any name is set. Exactly count pointers are read, so the
// array must hold at least that many; callers ensure it by sizing their arrays with the same Count
// they pass.
void fill(NameTable& table, const char* kind, const char* const* names, int32_t count) {
    table.init(kind, count);
    for (int32_t i = 0; i < count; ++i) table.setName(i, names[i]);
}
}  // namespace

void initItemTimerTable() {
    // Sizing the array by Count makes the compiler refuse a surplus name, but not a shortage: with
    // 4 names for a Count of 5, the last element would be a null pointer and fill would pass it to
    // setName. A new enumerator therefore needs its name here, at the same position. The same
    // holds for the arrays below.
    static const char* const names[ItemTimer::Count] = {
        "None", "HealthPotion", "ManaPotion", "Food", "Drink",
    };
    fill(gItemTimerTable, "ItemTimer", names, ItemTimer::Count);
}

void initQuestTypeTable() {
    // Only the order ties these names to QuestType: "Boss" is second and gets 1, "Infestation" is
    // last and gets 58. A name inserted midway moves every later one up by one, so the enumerators
    // must be renumbered with it.
    static const char* const names[QuestType::Count] = {
        "None",
        "Boss",
        "KillMonsters",
        "UniqueMonsterSpotted",
        "Assassin",
        "MonsterQuestItem",
        "LevelQuestItem",
        "Traps",
        "Recruit",
        "KillMonsterGroup",
        "RescueNpc",
        "ClearLevel",
        "ScoutLocation",
        "Delivery",
        "CrystalGain",
        "CrystalLoss",
        "InfluenceGain",
        "InfluenceLoss",
        "Uprising",
        "Renegade",
        "RenegadeAttack",
        "GhostRevenge",
        "Revenge",
        "War",
        "Truce",
        "Escort",
        "TreasureMap",
        "MonsterQuest",
        "PoisonedSupply",
        "DeadlyPoison",
        "Petrify",
        "Plague",
        "NewNpc",
        "TownAttack",
        "GuardBreaksFree",
        "TutorialEquipWeapon",
        "TutorialUseSlot",
        "TutorialInvestigateHouse",
        "TutorialTalkToQuestGivers",
        "TutorialTalkToVendors",
        "TutorialCovenantTrade",
        "Thief",
        "Kidnapping",
        "Siege",
        "WanderingVendor",
        "MonsterScout",
        "MonsterHunter",
        "WarAgainstBarbarians",
        "Meeting",
        "TutorialGetQuest",
        "Trigger",
        "Ambush",
        "Shell",
        "UseSkill",
        "Illness",
        "SpawnSomething",
        "Debt",
        "Evidence",
        "Infestation",
    };
    fill(gQuestTypeTable, "QuestType", names, QuestType::Count);
}

void initCovenantTreatyTable() {
    static const char* const names[CovenantTreaty::Count] = {
        "None",     "Peace",     "War",         "Raid",        "NonAggressionPact", "MutualProtectionPact",
        "Alliance", "GiveBribe", "DemandBribe", "BreakTreaty", "BreakTradeRoute",
    };
    fill(gCovenantTreatyTable, "CovenantTreaty", names, CovenantTreaty::Count);
}

void initTradeRouteTable() {
    static const char* const names[TradeRoute::Count] = {
        "None", "Tiny", "Small", "Medium", "Large", "Huge",
    };
    fill(gTradeRouteTable, "TradeRoute", names, TradeRoute::Count);
}

void initCovenantResponseTable() {
    static const char* const names[CovenantResponse::Count] = {
        "None",
        "OfferBlank",
        "OfferGood",
        "OfferClose",
        "OfferBad",
        "Trade",
        "Gift",
        "Demand",
        "TradeAccepted",
        "TradeRejected",
        "DemandAccepted",
        "DemandRejected",
        "TradeAcceptedConfirmation",
        "TradeRejectedConfirmation",
        "DemandAcceptedConfirmation",
        "DemandRejectedConfirmation",
        "OfferExpired",
        "NoTradePossible",
        "CantAfford",
        "DontWant",
        "GiftAccepted",
    };
    fill(gCovenantResponseTable, "CovenantResponse", names, CovenantResponse::Count);
}

void initAttackSoundTypeTable() {
    static const char* const names[AttackSoundType::Count] = {
        "DeadlyHit", "CriticalHit", "CrushingBlow", "DeepWounds", "NormalHit", "Block", "Parry", "NormalMiss",
    };
    fill(gAttackSoundTypeTable, "AttackSoundType", names, AttackSoundType::Count);
}

void initCovenantMultiplierTable() {
    static const char* const names[CovenantMultiplier::Count] = {
        "None",       "Influence", "Taxes",     "Adventure", "LifeStone", "DiplomacyNegative", "DiplomacyPositive",
        "Recruiting", "StartWar",  "StartRaid", "Honor",     "Gifts",     "Demands",           "Trading",
    };
    fill(gCovenantMultiplierTable, "CovenantMultiplier", names, CovenantMultiplier::Count);
}

void initFontTypeTable() {
    // The padding lines up columns, but values run along the rows: "XP", printed under "None", is
    // 6, not 1.
    static const char* const names[FontType::Count] = {
        "None", "Default", "SmallDefault",      "LargeDefault",      "VeryLargeDefault",  "CriticalHit",
        "XP",   "Item",    "VeryLargeDefault2", "VeryLargeDefault3", "VeryLargeDefault4",
    };
    fill(gFontTypeTable, "FontType", names, FontType::Count);
}

void initInWayAlphaTypeTable() {
    static const char* const names[InWayAlphaType::Count] = {
        "Never", "Normal", "South", "East", "Below",
    };
    fill(gInWayAlphaTypeTable, "InWayAlphaType", names, InWayAlphaType::Count);
}

void initObjectTypeTable() {
    static const char* const names[ObjectType::Count] = {
        "Normal", "Door", "Torch", "Secret", "Item", "Monster", "Chest", "Trap", "Gate", "Trigger", "SimpleAnimating",
    };
    fill(gObjectTypeTable, "ObjectType", names, ObjectType::Count);
}

void initNpcTypeTable() {
    static const char* const names[NpcType::Count] = {
        "None",    "Warmaster",   "Apothecary",      "Steward",     "Recruit",
        "OneShot", "VendorBasic", "VendorWeapon",    "VendorArmor", "VendorGuard",
        "Gambler", "Tutor",       "VendorWandering", "Normal",      "Avatar",
    };
    fill(gNpcTypeTable, "NpcType", names, NpcType::Count);
}

void initDirectionTable() {
    static const char* const names[Direction::Count] = {
        "North", "NorthEast", "East", "SouthEast", "South", "SouthWest", "West", "NorthWest",
    };
    fill(gDirectionTable, "Direction", names, Direction::Count);
}

void initSolidTypeTable() {
    static const char* const names[SolidType::Count] = {
        "Normal", "Gate", "Transparent", "Liquid", "Web", "Pet",
    };
    fill(gSolidTypeTable, "SolidType", names, SolidType::Count);
}

void initCovenantPowerTable() {
    static const char* const names[CovenantPower::Count] = {
        "House", "Influence", "People", "Items", "Lifestone",
    };
    fill(gCovenantPowerTable, "CovenantPower", names, CovenantPower::Count);
}

void initRumorPlanningTable() {
    static const char* const names[RumorPlanning::Count] = {
        "Quick",
        "Planned",
        "WellCrafted",
    };
    fill(gRumorPlanningTable, "RumorPlanning", names, RumorPlanning::Count);
}

void initCompareFunctionTable() {
    // The table holds the operator signs, not the enumerators' words: ">=" is 1, which is
    // GreaterOrEqual.
    static const char* const names[CompareFunction::Count] = {
        ">", ">=", "=", "<", "<=",
    };
    fill(gCompareFunctionTable, "CompareFunction", names, CompareFunction::Count);
    // One past the last name: an unknown name yields a value that names nothing.
    gCompareFunctionTable.defaultIndex = 5;
}

void initMoraleSourceTypeTable() {
    static const char* const names[MoraleSourceType::Count] = {
        "None",
        "Faction",
        "Hazard",
    };
    fill(gMoraleSourceTypeTable, "MoraleSourceType", names, MoraleSourceType::Count);
}

// No init function touches another's table, so no call relies on an earlier one. A new table needs
// its call added here, or it stays empty and its names are not found.
void initNameTables() {
    initItemTimerTable();
    initQuestTypeTable();
    initCovenantTreatyTable();
    initTradeRouteTable();
    initCovenantResponseTable();
    initAttackSoundTypeTable();
    initCovenantMultiplierTable();
    initFontTypeTable();
    initInWayAlphaTypeTable();
    initObjectTypeTable();
    initNpcTypeTable();
    initDirectionTable();
    initSolidTypeTable();
    initCovenantPowerTable();
    initRumorPlanningTable();
    initCompareFunctionTable();
    initMoraleSourceTypeTable();
}

// Searches the direction table alone, whatever the name suggests: "SouthWest" gives 5, while a
// word from another table, such as "Boss", counts as unknown.
int32_t lookupNameIndex(std::string_view name) { return gDirectionTable.indexOf(name); }
// "Trigger" gives 50 here, though the object type of that name is 9, so the caller has to choose
// the right table.
int32_t questTypeFromName(std::string_view name) { return gQuestTypeTable.indexOf(name); }
int32_t npcTypeFromName(std::string_view name) { return gNpcTypeTable.indexOf(name); }
// The inverse of npcTypeFromName for indices 0 to 14: 6 gives "VendorBasic", and that name gives 6
// again.
std::string npcTypeName(int32_t index) { return gNpcTypeTable.nameAt(index); }
std::string attackSoundTypeName(int32_t index) { return gAttackSoundTypeTable.nameAt(index); }
