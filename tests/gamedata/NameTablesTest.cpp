/*
 * Checks the two ways an enumeration's names are held: tables filled at run time by
 * initNameTables, and constant arrays of C strings. Two lists pair each of them with the count of
 * its enumeration, and the first two tests walk those lists, turning every value into its name and
 * back. The other tests pin what a failed lookup returns and what it writes to the log. The
 * fixture starts the logging systems and then fills the tables, so a test can read the log as a
 * string and count messages in it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "gamedata/EnumNames.h"
#include "gamedata/NameTables.h"
#include "support/TestSupport.h"

namespace {
// Error messages go to the debug system's log.txt in a fresh user folder.
class NameTables : public ::testing::Test {
protected:
    // The body runs after systems_ has been built, so the log already exists when the tables are
    // filled and when a lookup reports an error.
    NameTables() { initNameTables(); }
    std::string log() const { return systems_.log(); }
    // Counts in the whole log since the fixture started, not since the last check, so expected
    // numbers add up over a test.
    size_t occurrences(const std::string& text) const { return size_t(countOccurrences(log(), text)); }
    SystemsEnvironment systems_{SystemsSetup{.enterBase = false, .platform = false, .registerCommands = true}};
};

std::string lower(std::string text) {
    // The cast matters where char is signed: std::tolower is undefined for negative values other
    // than EOF.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Each filled table with the count of its enumeration.
struct FilledTable {
    // A reference, so the entry is the global table itself. It shows what initNameTables filled in
    // later, and its address can be compared with that of a global.
    const NameTable& table;
    int32_t count;
};
const FilledTable kTables[] = {
    {gItemTimerTable, ItemTimer::Count},
    {gQuestTypeTable, QuestType::Count},
    {gCovenantTreatyTable, CovenantTreaty::Count},
    {gTradeRouteTable, TradeRoute::Count},
    {gCovenantResponseTable, CovenantResponse::Count},
    {gAttackSoundTypeTable, AttackSoundType::Count},
    {gCovenantMultiplierTable, CovenantMultiplier::Count},
    {gFontTypeTable, FontType::Count},
    {gInWayAlphaTypeTable, InWayAlphaType::Count},
    {gObjectTypeTable, ObjectType::Count},
    {gNpcTypeTable, NpcType::Count},
    {gDirectionTable, Direction::Count},
    {gSolidTypeTable, SolidType::Count},
    {gCovenantPowerTable, CovenantPower::Count},
    {gRumorPlanningTable, RumorPlanning::Count},
    {gCompareFunctionTable, CompareFunction::Count},
    {gMoraleSourceTypeTable, MoraleSourceType::Count},
};

// Each constant array with its enumeration's count and its converter, if it
// has one of its own.
struct NameArray {
    const char* kind;
    const char* const* names;
    int32_t count;
    // Null for arrays that have no converter of their own; those are reached through
    // enumIndexFromNameArray alone.
    int32_t (*fromName)(std::string_view);
};
const NameArray kArrays[] = {
    {"CharacterStat", kCharacterStatNames, CharacterStat::Count, &characterStatFromName},
    {"InventoryGroupIndex", kInventoryGroupIndexNames, InventoryGroupIndex::Count, &inventoryGroupIndexFromName},
    {"EquipedLocation", kEquipedLocationNames, EquipedLocation::Count, &equipedLocationFromName},
    {"ItemType", kItemTypeNames, ItemType::Count, &itemTypeFromName},
    {"ItemSlotType", kItemSlotTypeNames, ItemSlotType::Count, &itemSlotTypeFromName},
    {"StatusEffectType", kStatusEffectTypeNames, StatusEffectType::Count, &statusEffectTypeFromName},
    {"StatusType", kStatusTypeNames, StatusType::Count, &statusTypeFromName},
    {"SimpleEvent", kSimpleEventNames, SimpleEvent::Count, &simpleEventFromName},
    {"ItemRarity", kItemRarityNames, ItemRarity::Count, &itemRarityFromName},
    {"MonsterRarity", kMonsterRarityNames, MonsterRarity::Count, &monsterRarityFromName},
    {"TimedAction", kTimedActionNames, TimedAction::Count, &timedActionFromName},
    {"ItemRequirement", kItemRequirementNames, ItemRequirement::Count, &itemRequirementFromName},
    {"MagicRequirement", kMagicRequirementNames, MagicRequirement::Count, &magicRequirementFromName},
    {"DamageType", kDamageTypeNames, DamageType::Count, &damageTypeFromName},
    {"ActorBehavior", kActorBehaviorNames, ActorBehavior::Count, &actorBehaviorFromName},
    {"SkillType", kSkillTypeNames, SkillType::Count, &skillTypeFromName},
    {"CharacterFunStat", kCharacterFunStatNames, CharacterFunStat::Count, &characterFunStatFromName},
    {"CovenantStat", kCovenantStatNames, CovenantStat::Count, &covenantStatFromName},
    {"CovenantFunStat", kCovenantFunStatNames, CovenantFunStat::Count, &covenantFunStatFromName},
    {"StatType", kStatTypeNames, StatType::Count, &statTypeFromName},
    {"StatOtherIndex", kStatOtherIndexNames, StatOtherIndex::Count, &statOtherIndexFromName},
    {"ModelType", kModelTypeNames, ModelType::Count, &modelTypeFromName},
    {"EntityState", kEntityStateNames, EntityState::Count, &entityStateFromName},
    {"CovenantDifficultyLevel", kCovenantDifficultyLevelNames, CovenantDifficultyLevel::Count,
     &covenantDifficultyLevelFromName},
    {"WorldDifficultyLevel", kWorldDifficultyLevelNames, WorldDifficultyLevel::Count, &worldDifficultyLevelFromName},
    {"StatConversionType", kStatConversionTypeNames, StatConversionType::Count, nullptr},
    {"DynamicStat", kDynamicStatNames, DynamicStat::Count, nullptr},
    {"HitResult", kHitResultNames, HitResult::Count, nullptr},
    {"SpeakerType", kSpeakerTypeNames, SpeakerType::Count, nullptr},
    {"AnimationPriority", kAnimationPriorityNames, AnimationPriority::Count, nullptr},
    {"HtmlTag", kHtmlTagNames, HtmlTag::Count, nullptr},
};
}  // namespace

// A value is the position of its name, and data files write the name: every
// name of a filled table leads back to its own value in any letter case, and
// no two names of one table could be mistaken for each other.
TEST_F(NameTables, EveryTableNameLeadsBackToItsValue) {
    for (const FilledTable& t : kTables) {
        SCOPED_TRACE(t.table.kind);
        EXPECT_FALSE(t.table.kind.empty());
        // Catches an enumeration that gained or lost a value without its table following.
        EXPECT_EQ(t.table.count(), t.count);  // one name for every value of the enumeration
        std::set<std::string> seen;
        for (int32_t value = 0; value < t.table.count(); ++value) {
            const std::string name = t.table.nameAt(value);
            // Stops the test at a hole in the table, since an empty name would make the lookups
            // below meaningless.
            ASSERT_FALSE(name.empty()) << value;
            // Lookups ignore letter case, so names are compared in lower case: "War" and "war"
            // would count as the same name, and the second could not be reached.
            EXPECT_TRUE(seen.insert(lower(name)).second) << name << " twice";
            EXPECT_EQ(t.table.indexOf(name), value) << name;
            EXPECT_EQ(t.table.indexOf(lower(name)), value) << name;
            EXPECT_EQ(t.table.indexOfSilent(upper(name)), value) << name;
        }
        // Positions just outside both ends, -1 and count(), give an empty name instead of reading
        // past the table.
        EXPECT_EQ(t.table.nameAt(-1), "");
        EXPECT_EQ(t.table.nameAt(t.table.count()), "");
    }
    // The converters of the tables agree with them for every value.
    for (int32_t value = 0; value < QuestType::Count; ++value)
        EXPECT_EQ(questTypeFromName(gQuestTypeTable.nameAt(value)), value);
    for (int32_t value = 0; value < NpcType::Count; ++value) {
        EXPECT_EQ(npcTypeFromName(npcTypeName(value)), value);
        EXPECT_EQ(npcTypeName(value), gNpcTypeTable.nameAt(value));
    }
    // lookupNameIndex is tried with upper case names, so it has to ignore letter case like the
    // table does.
    for (int32_t value = 0; value < Direction::Count; ++value)
        EXPECT_EQ(lookupNameIndex(upper(gDirectionTable.nameAt(value))), value);
    for (int32_t value = 0; value < AttackSoundType::Count; ++value)
        EXPECT_EQ(attackSoundTypeName(value), gAttackSoundTypeTable.nameAt(value));
    EXPECT_EQ(npcTypeName(-1), "");
    EXPECT_EQ(npcTypeName(NpcType::Count), "");
    EXPECT_EQ(attackSoundTypeName(AttackSoundType::Count), "");
    // An unknown comparison is none of the five.
    EXPECT_EQ(gCompareFunctionTable.defaultIndex, CompareFunction::Count);
    for (const FilledTable& t : kTables) {
        // Compares addresses to single out the one table whose default is not 0. With a default of
        // 0, a failed lookup gives the same result as finding the first name, and only the log
        // tells them apart.
        if (&t.table != &gCompareFunctionTable) {
            EXPECT_EQ(t.table.defaultIndex, 0) << t.table.kind;
        }
    }
    // Has to stay last: the log covers the whole test, so one unknown name in any loop above would
    // show up here.
    EXPECT_EQ(log(), "");  // every name above was known
}

// The same for the constant arrays: every entry set (an array shorter than its
// enumeration would leave holes), each name reaching its converter.
TEST_F(NameTables, EveryArrayNameLeadsBackToItsValue) {
    for (const NameArray& a : kArrays) {
        SCOPED_TRACE(a.kind);
        std::set<std::string> seen;
        for (int32_t value = 0; value < a.count; ++value) {
            // Must come before the std::string below, because building a string from a null
            // pointer is undefined. The assertion ends the test at the first hole.
            ASSERT_NE(a.names[value], nullptr) << value;
            const std::string name = a.names[value];
            if (name.empty()) continue;  // a placeholder no data can name
            EXPECT_TRUE(seen.insert(lower(name)).second) << name << " twice";
            // The default is -1 here, which is no position in the array, so a failed lookup cannot
            // pass for value 0.
            EXPECT_EQ(enumIndexFromNameArray(a.names, upper(name), a.count, -1, a.kind, false), value) << name;
            // The converter gets the lower case name and the generic lookup above the upper case
            // one, so both directions of case folding are covered.
            if (a.fromName) {
                EXPECT_EQ(a.fromName(lower(name)), value) << name;
            }
            // With the last argument true the name comes back between "$$" marks, with false it
            // comes back bare.
            EXPECT_EQ(enumNameFromNameArray(a.names, value, true), "$$" + name + "$$");
        }
    }
    // Each damage type has its resistance stat, in the same order.
    for (int32_t type = 0; type < DamageType::Count; ++type) {
        // The link is by name: the stat found for a damage type must be called "Resistance"
        // followed by the name of that type. Reordering either enumeration alone breaks it.
        EXPECT_EQ(kCharacterStatNames[damageTypeToStat(type)], "Resistance" + std::string(kDamageTypeNames[type]));
        EXPECT_EQ(statToDamageType(damageTypeToStat(type)), type);
    }
    EXPECT_EQ(log(), "");
}

TEST_F(NameTables, UnknownNamesAreReportedOnceOrSilently) {
    // 5 is the default index of this table, one past its last comparison, so the caller can tell a
    // miss from a real comparison.
    EXPECT_EQ(gCompareFunctionTable.indexOf("!="), 5);
    EXPECT_EQ(occurrences("Unknown CompareFunction name !=\n"), 1u);
    // The silent lookup returns the same default as indexOf but writes nothing, which the counts
    // of 0 further down confirm.
    EXPECT_EQ(gFontTypeTable.indexOfSilent("Gothic"), 0);
    EXPECT_EQ(gObjectTypeTable.indexOfSilent("Boulder"), 0);
    EXPECT_EQ(npcTypeFromName("Jester"), 0);
    EXPECT_EQ(npcTypeFromName("Jester"), 0);
    EXPECT_EQ(occurrences("Unknown NpcType name Jester\n"), 2u);  // once per lookup
    EXPECT_EQ(occurrences("Gothic"), 0u);
    EXPECT_EQ(occurrences("Boulder"), 0u);

    // A table that has not been filled knows no name.
    NameTable unfilled;
    // Without init the table has no kind either, which is why the message below has two spaces
    // between "Unknown" and "name".
    EXPECT_EQ(unfilled.indexOf("War"), 0);
    EXPECT_EQ(unfilled.nameAt(0), "");
    EXPECT_EQ(occurrences("Unknown  name War\n"), 1u);
    // Makes room for two names, both empty. Only positions 0 and 1 can be set, so the writes to 2
    // and -1 are dropped and slot 0 stays empty.
    unfilled.init("Small", 2);
    unfilled.setName(1, "One");
    unfilled.setName(2, "Ignored");
    unfilled.setName(-1, "Ignored");
    EXPECT_EQ(unfilled.names, (std::vector<std::string>{"", "One"}));
}

TEST_F(NameTables, EnumConvertersUseTheirDefaults) {
    EXPECT_EQ(damageTypeFromName("pHySiCaL"), DamageType::Physical);
    EXPECT_EQ(damageTypeFromName("Lightning"), 4);
    // Names are not trimmed: the leading space makes this one unknown, and the message repeats it,
    // giving two spaces before "Physical".
    EXPECT_EQ(damageTypeFromName(" Physical"), 0);
    EXPECT_EQ(occurrences("Unknown DamageType name  Physical\n"), 1u);
    // The result for an unknown name belongs to each converter: 136 here, 1 for entity states, 25
    // for item types. Code that relies on one of these numbers is affected when its enumeration is
    // renumbered.
    EXPECT_EQ(characterStatFromName("Luck"), 136);
    EXPECT_EQ(occurrences("Unknown CharacterStat name Luck\n"), 1u);
    EXPECT_EQ(characterStatFromName("resistancefire"), 98);
    EXPECT_EQ(entityStateFromName("Wobble"), 1);
    EXPECT_EQ(skillTypeFromName("Wobble"), 1);
    EXPECT_EQ(modelTypeFromName("4d"), 1);
    EXPECT_EQ(modelTypeFromName("2D"), ModelType::TwoD);
    EXPECT_EQ(inventoryGroupIndexFromName(""), 27);
    EXPECT_EQ(inventoryGroupIndexFromName("Attic"), 0);
    EXPECT_EQ(occurrences("Unknown InventoryGroupIndex name Attic\n"), 1u);
    // A name has to match as a whole: "Ring" does not settle for "Ring2", which is 11.
    EXPECT_EQ(equipedLocationFromName("Ring"), 17);
    EXPECT_EQ(equipedLocationFromName("Ring2"), 11);
    EXPECT_EQ(itemTypeFromName("Potion"), 24);
    EXPECT_EQ(itemTypeFromName("Spoon"), 25);
    EXPECT_EQ(itemSlotTypeFromName("Spoon"), 22);
    EXPECT_EQ(monsterRarityFromName("Boss"), 7);
    EXPECT_EQ(itemRarityFromName("legendary"), 8);
    EXPECT_EQ(actorBehaviorFromName("Activity"), 23);
    EXPECT_EQ(worldDifficultyLevelFromName("Elite"), 2);
    // This array has no converter, so the caller supplies the default. 8 differs from that 0,
    // which shows that the name was found.
    EXPECT_EQ(enumIndexFromNameArray(kStatConversionTypeNames, "Percent", StatConversionType::Count, 0,
                                     "StatConversionType", false),
              8);

    // The resistance stats follow the damage types from stat 97 on: Fire is type 1 and stat 98,
    // Lightning is type 4 and stat 97 + 4 = 101.
    EXPECT_EQ(statToDamageType(101), DamageType::Lightning);
    // Stat 96 lies just below that range, so it is reported and read as type 0.
    EXPECT_EQ(statToDamageType(96), 0);
    EXPECT_EQ(occurrences("Can't convert Stat 96 to a DamageType"), 1u);
    EXPECT_EQ(damageTypeToStat(2), CharacterStat::ResistanceCold);
    // Type 6 is out of range and falls back to 97, the stat of type 0, with an error.
    EXPECT_EQ(damageTypeToStat(6), 97);
    EXPECT_EQ(occurrences("Can't convert DamageType 6 to a stat"), 1u);

    EXPECT_EQ(enumNameFromNameArray(kDamageTypeNames, 1, false), "Fire");
    EXPECT_EQ(enumNameFromNameArray(kDamageTypeNames, 1, true), "$$Fire$$");
}
