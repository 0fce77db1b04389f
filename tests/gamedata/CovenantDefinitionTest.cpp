/*
 * Checks how covenant definitions are loaded from database text and what their getters and random
 * rolls make of the loaded numbers. One test generates an entry from the
 * COVENANT_DEFINITION_FIELDS table and walks the same table again over the loaded record, so a
 * field's position ties its key to its expected value. Other tests use the covenant fixtures, or
 * set fields by hand on a local record. Where records are read through gGameData, a
 * GameDataEnvironment has to be constructed first. The roll test reads the state of the random
 * stream before each call and works out the result from it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GameDataTestSupport.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "gamedata/CovenantDefinition.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"

namespace {
std::vector<std::string> covenantFixtures() {
    return {gameDataFixture("covenants/rules.gdb"), gameDataFixture("covenants/definitions.gdb")};
}

// Finds the record by name, so a test does not depend on the order of loading. The pointer refers
// to the registry's own record.
CovenantDefinition* definitionNamed(const std::string& name) {
    return gGameData->covenantDefinitions.at(gGameData->findCovenantDefinitionIndex(name));
}

// A Covenant entry giving every key of the table a value of its own, derived
// from the field's position, so that each key is seen to land in its field.
std::string everyKeyEntry() {
    initNameTables();  // the treaty and trade-route names of the keys
    std::string text = "Full {\n    Type Covenant\n";
    int position = 0;
    auto line = [&](const std::string& key, const std::string& value) { text += "    " + key + " " + value + "\n"; };
    // Writes the lines for one row of the table. The kind is matched as text, and the names
    // differ, so at most one branch runs; a kind without a branch writes nothing but still uses up
    // a position.
    auto kindLines = [&](const std::string& kind, const std::string& key) {
        const std::string n = std::to_string(position);
        // A quarter is exact in binary, and a fraction shows that the key was not read as a whole
        // number.
        if (kind == "Float") line(key, n + ".25");
        if (kind == "Int") line(key, n);
        if (kind == "Text") line(key, "text" + n);
        if (kind == "Clock") line(key, std::to_string(1500 + position));
        if (kind == "Difficulty")
            for (int i = 0; i < CovenantDifficultyLevel::Count; ++i)
                line(key + kCovenantDifficultyLevelNames[i], std::to_string(position * 10 + i));
        if (kind == "Treaties")
            for (int i = 0; i < CovenantTreaty::Count; ++i)
                line(key + covenantTreatyNameFromIndex(i), std::to_string(position * 100 + i));
        if (kind == "Routes")
            for (int i = 0; i < TradeRoute::Count; ++i)
                line(key + tradeRouteNameFromIndex(i), std::to_string(position * 100 + i));
        // The line runs from (0, n) to (100, n + 100), so its slope is 1 and its intercept is the
        // position. At position 7 it goes from 7 to 107.
        if (kind == "Curve") {
            line(key + "StartX", "0");
            line(key + "StartY", n);
            line(key + "EndX", "100");
            line(key + "EndY", std::to_string(position + 100));
        }
        // A key given twice adds two elements to the list, in the order of the lines.
        if (kind == "TextList" || kind == "FirstTextList") {
            line(key, "first" + n);
            line(key, "second" + n);
        }
        if (kind == "FirstFloatList") {
            line(key, n);
            line(key, std::to_string(position + 1));
        }
        // The first name is the entry being written, so the reference can be resolved from this
        // text alone; the second has no entry.
        if (kind == "EntryList") {
            line(key, "Full");
            line(key, "Missing");
        }
        // Advances once for each row, whatever its kind. Both walks of the table must count alike,
        // or every later field would be compared with its neighbour's value.
        ++position;
    };
// The # operator turns both table arguments into text, so the field's own name serves as the
// database key. Renaming a field in the table therefore also renames the key written here.
#define COVENANT_TEST_KEY(kind, field) kindLines(#kind, #field);
    COVENANT_DEFINITION_FIELDS(COVENANT_TEST_KEY)
#undef COVENANT_TEST_KEY
    return text + "    Color Teal\n}\n";
}

// The overloads of expectField are chosen by the C++ type of the field, not by the kind in the
// table. A field of a new type needs an overload here and a matching branch in kindLines.
void expectField(float value, int position, const char* field) {
    EXPECT_FLOAT_EQ(value, float(position) + 0.25f) << field;
}
void expectField(int32_t value, int position, const char* field) { EXPECT_EQ(value, position) << field; }
void expectField(const std::string& value, int position, const char* field) {
    EXPECT_EQ(value, "text" + std::to_string(position)) << field;
}
// Position 75 gives 1575 minutes: 1440 make the day, and the remaining 135 are 2 hours and 15
// minutes, as 1 + 75 / 60 and 75 % 60 say. The fixed single day holds for positions below 1380.
void expectField(const GameClock& value, int position, const char* field) {
    // 1500 minutes and more: one day, one hour, then the extra minutes.
    EXPECT_EQ(value.days, 1) << field;
    EXPECT_EQ(value.hours, 1 + position / 60) << field;
    EXPECT_EQ(value.minutes, position % 60) << field;
    EXPECT_EQ(value.seconds, 0.0f) << field;
}
template <size_t N>
void expectField(const std::array<float, N>& value, int position, const char* field) {
    // An array of four is taken for the difficulty levels, written with a step of 10; other
    // lengths use 100, as the treaties and routes do. The wider step keeps longer lists apart:
    // with 10, element 10 at position 3 would equal element 0 at position 4.
    const int scale = N == 4 ? 10 : 100;
    for (size_t i = 0; i < N; ++i) EXPECT_EQ(value[i], float(position * scale + int(i))) << field << " " << i;
}
void expectField(const ChanceCurve& value, int position, const char* field) {
    // (n + 100 - n) / (100 - 0) is 1 at any position, so only the intercept tells one curve from
    // another.
    EXPECT_FLOAT_EQ(value.slope, 1.0f) << field;
    EXPECT_FLOAT_EQ(value.intercept, float(position)) << field;
}
void expectField(const std::vector<std::string>& value, int position, const char* field) {
    const std::string n = std::to_string(position);
    EXPECT_EQ(value, (std::vector<std::string>{"first" + n, "second" + n})) << field;
}
void expectField(const std::vector<float>& value, int position, const char* field) {
    EXPECT_EQ(value, (std::vector<float>{float(position), float(position + 1)})) << field;
}
void expectField(const std::vector<DatabaseEntry*>& value, int, const char* field) {
    // The assertion leaves only this helper when it fails; it guards the two element reads below,
    // and the test goes on with the next field.
    ASSERT_EQ(value.size(), 2u) << field;
    EXPECT_EQ(value[0], gDatabase->findEntry("Full")) << field;
    EXPECT_EQ(value[1], nullptr) << field;  // an unknown name leaves its slot empty
}
}  // namespace

TEST(CovenantDefinition, EveryKeyOfTheTableLandsInItsField) {
    GameDataEnvironment env({gameDataFixture("covenants/rules.gdb"), everyKeyEntry()});
    ASSERT_EQ(gGameData->covenantDefinitions.size(), 1);
    const CovenantDefinition& full = *gGameData->covenantDefinitions[0];
    EXPECT_EQ(full.name, "Full");
    EXPECT_EQ(full.color, 135);  // Teal
    // Starts at 0 like the counter in everyKeyEntry, and the macro below raises it once for each
    // row.
    int position = 0;
#define COVENANT_TEST_FIELD(kind, field) expectField(full.field, position++, #field);
    COVENANT_DEFINITION_FIELDS(COVENANT_TEST_FIELD)
#undef COVENANT_TEST_FIELD
}

TEST(CovenantDefinition, AbsentKeysReadAsZeroAndAFreshRecordIsEmpty) {
    GameDataEnvironment env(covenantFixtures());
    // Registry order is database order; the BaseOnly parent makes none.
    ASSERT_EQ(gGameData->covenantDefinitions.size(), 3);
    EXPECT_EQ(gGameData->covenantDefinitions[0]->name, "Alpha");
    const CovenantDefinition& gamma = *definitionNamed("Gamma");
    EXPECT_EQ(gamma.ShortName, "");
    EXPECT_EQ(gamma.MinComparisionGold, 0);
    EXPECT_EQ(gamma.RelationForAlliance, 0.0f);
    EXPECT_EQ(gamma.MaxWarTime.totalSeconds(), 0.0f);
    EXPECT_EQ(gamma.RelationChangeCancelledTreaty[CovenantTreaty::Alliance], 0.0f);
    EXPECT_TRUE(gamma.Trait.empty());
    EXPECT_EQ(gamma.color, ColorNone);  // absent colour: "None"

    CovenantDefinition fresh;
    EXPECT_EQ(fresh.name, "");
    EXPECT_EQ(fresh.color, 0);
    EXPECT_TRUE(fresh.MoodName.empty());
    // Loading without an entry empties a loaded record again.
    CovenantDefinition reloaded;
    // The local record loads the entry directly, outside the registry. The days are seen to be 1
    // first, so that the 0 after setEntry(nullptr) proves a reset and not a value that was never
    // set.
    reloaded.setEntry(gDatabase->findEntry("Alpha"));
    EXPECT_EQ(reloaded.MaxWarTime.days, 1);
    reloaded.setEntry(nullptr);
    EXPECT_EQ(reloaded.name, "");
    EXPECT_EQ(reloaded.MaxWarTime.days, 0);
    EXPECT_TRUE(reloaded.Trait.empty());
}

TEST(CovenantDefinition, ClocksColoursListsAndReferences) {
    GameDataEnvironment env(covenantFixtures());
    const CovenantDefinition& alpha = *definitionNamed("Alpha");
    EXPECT_EQ(alpha.MaxWarTime.days, 1);  // 1500 minutes
    EXPECT_EQ(alpha.MaxWarTime.hours, 1);
    EXPECT_EQ(alpha.MaxWarTime.minutes, 0);
    EXPECT_EQ(alpha.MaxWarTime.seconds, 0.0f);
    EXPECT_EQ(alpha.MinimumTimeBetweenRaids.hours, 0);
    // One minute below the carry: 59 stays in minutes and leaves the hours at 0.
    EXPECT_EQ(alpha.MinimumTimeBetweenRaids.minutes, 59);
    EXPECT_EQ(alpha.color, 61);  // Gold
    // An unknown colour name is "None", without a message.
    EXPECT_EQ(definitionNamed("Beta")->color, ColorNone);
    // The log is searched as well, since the resulting colour alone would not show whether a
    // message was written.
    EXPECT_EQ(env.log().find("Unknown"), std::string::npos);

    EXPECT_EQ(alpha.getTraitName(0), "TraitOne");
    EXPECT_EQ(alpha.getTraitName(1), "TraitTwo");
    EXPECT_EQ(alpha.getTraitName(2), "");
    DatabaseEntry* trinket = gDatabase->findEntry("Trinket");
    // The list keeps its order, its repeated entry and its gap. Code that walks it must expect
    // null between valid entries.
    EXPECT_EQ(alpha.BaseStartItem, (std::vector<DatabaseEntry*>{trinket, nullptr, trinket}));
}

TEST(CovenantDefinition, StartingRelationByTheOtherDefinitionsName) {
    GameDataEnvironment env(covenantFixtures());
    const int32_t alpha = gGameData->findCovenantDefinitionIndex("Alpha");
    const int32_t beta = gGameData->findCovenantDefinitionIndex("Beta");
    const int32_t gamma = gGameData->findCovenantDefinitionIndex("Gamma");
    const CovenantDefinition& a = *gGameData->covenantDefinitions[alpha];
    EXPECT_EQ(a.getStartingRelation(beta), 70.0f);
    // A definition's relation to itself goes through the same call and is not treated as an error.
    EXPECT_EQ(a.getStartingRelation(alpha), 100.0f);
    EXPECT_EQ(a.getStartingRelation(gamma), 0.0f);  // no key: 0, not the neutral 50
    // The relation is read from one side only: Alpha gives Beta 70, while Beta has its own value
    // for Alpha, here 0.
    EXPECT_EQ(gGameData->covenantDefinitions[beta]->getStartingRelation(alpha), 0.0f);
    // No definition at the index, or no entry of our own: 50.
    EXPECT_EQ(a.getStartingRelation(-1), 50.0f);
    // The size is the first index past the end, so this and -1 cover both sides of the valid
    // range.
    EXPECT_EQ(a.getStartingRelation(gGameData->covenantDefinitions.size()), 50.0f);
    CovenantDefinition unloaded;
    // The index is valid this time; it is the missing entry of the record itself that gives 50.
    EXPECT_EQ(unloaded.getStartingRelation(beta), 50.0f);
}

TEST(CovenantDefinition, ChanceCurvesThroughTwoPoints) {
    GameDataEnvironment env(covenantFixtures());
    const CovenantDefinition& alpha = *definitionNamed("Alpha");
    // From (0, 10) to (100, 60): ends, midpoint, and x clamped to [0, 100].
    EXPECT_FLOAT_EQ(alpha.getDemandChance(50.0f), 35.0f);
    EXPECT_FLOAT_EQ(alpha.getDemandChance(0.0f), 10.0f);
    EXPECT_FLOAT_EQ(alpha.getDemandChance(100.0f), 60.0f);
    // The slope is (60 - 10) / 100 = 0.5, so 50 gives 10 + 25 = 35. Without the clamp, -20 would
    // give 0 and 250 would give 135.
    EXPECT_FLOAT_EQ(alpha.getDemandChance(-20.0f), 10.0f);
    EXPECT_FLOAT_EQ(alpha.getDemandChance(250.0f), 60.0f);
    // Equal x values (40 and 40) make no line: 0 everywhere.
    for (float x : {0.0f, 40.0f, 100.0f}) EXPECT_EQ(alpha.getTradeChance(x), 0.0f);
    // No keys at all: 0 everywhere.
    EXPECT_EQ(alpha.getGiftChance(50.0f), 0.0f);
    EXPECT_EQ(alpha.getRumorChance(50.0f), 0.0f);
}

TEST(CovenantDefinition, RollsDrawOnceFromStreamZeroBetweenTheirBounds) {
    GameDataEnvironment env(covenantFixtures());
    CovenantDefinition definition;
    // Ties a roll method to the two fields it has to draw between. Pointers to members let one
    // loop set the fields and call the method on the same record; the name appears only in failure
    // messages.
    struct Roll {
        const char* name;
        float (CovenantDefinition::*roll)() const;
        float CovenantDefinition::*minimum;
        float CovenantDefinition::*maximum;
    };
    const Roll rolls[] = {
        {"Alliance", &CovenantDefinition::rollAllianceChange, &CovenantDefinition::RelationChangeMinAlliance,
         &CovenantDefinition::RelationChangeMaxAlliance},
        {"Normal", &CovenantDefinition::rollNormalChange, &CovenantDefinition::RelationChangeMinNormal,
         &CovenantDefinition::RelationChangeMaxNormal},
        {"EnemyOfEnemy", &CovenantDefinition::rollEnemyOfEnemyChange,
         &CovenantDefinition::RelationChangeMinEnemyOfEnemy, &CovenantDefinition::RelationChangeMaxEnemyOfEnemy},
        {"FriendOfEnemy", &CovenantDefinition::rollFriendOfEnemyChange,
         &CovenantDefinition::RelationChangeMinFriendOfEnemy, &CovenantDefinition::RelationChangeMaxFriendOfEnemy},
        {"LongWar", &CovenantDefinition::rollLongWarChange, &CovenantDefinition::RelationChangeMinLongWar,
         &CovenantDefinition::RelationChangeMaxLongWar},
        {"WarStart", &CovenantDefinition::rollWarStartChange, &CovenantDefinition::RelationChangeMinWarStart,
         &CovenantDefinition::RelationChangeMaxWarStart},
        {"DemandRejected", &CovenantDefinition::rollDemandRejectedChange,
         &CovenantDefinition::RelationChangeMinDemandRejected, &CovenantDefinition::RelationChangeMaxDemandRejected},
        {"TradeIgnored", &CovenantDefinition::rollTradeIgnoredChange,
         &CovenantDefinition::RelationChangeMinTradeIgnored, &CovenantDefinition::RelationChangeMaxTradeIgnored},
        {"DemandOfFriend", &CovenantDefinition::rollDemandOfFriendChange,
         &CovenantDefinition::RelationChangeMinDemandOfFriend, &CovenantDefinition::RelationChangeMaxDemandOfFriend},
        {"TradeWithEnemy", &CovenantDefinition::rollTradeWithEnemyChange,
         &CovenantDefinition::RelationChangeMinTradeWithEnemy, &CovenantDefinition::RelationChangeMaxTradeWithEnemy},
        {"KilledEnemy", &CovenantDefinition::rollKilledEnemyChange, &CovenantDefinition::RelationChangeMinKilledEnemy,
         &CovenantDefinition::RelationChangeMaxKilledEnemy},
        {"KilledThreateningMonster", &CovenantDefinition::rollKilledThreateningMonsterChange,
         &CovenantDefinition::RelationChangeMinKilledThreateningMonster,
         &CovenantDefinition::RelationChangeMaxKilledThreateningMonster},
        {"Demand", &CovenantDefinition::rollDemandChange, &CovenantDefinition::RelationChangeMinDemand,
         &CovenantDefinition::RelationChangeMaxDemand},
        {"QuestXpMult", &CovenantDefinition::rollQuestXpMult, &CovenantDefinition::QuestXpMultMin,
         &CovenantDefinition::QuestXpMultMax},
        {"StartedRumor", &CovenantDefinition::rollStartedRumorChange,
         &CovenantDefinition::RelationChangeMinStartedRumor, &CovenantDefinition::RelationChangeMaxStartedRumor},
        {"SharedRaidSuccess", &CovenantDefinition::rollSharedRaidSuccessRelation,
         &CovenantDefinition::SharedRaidSuccessMinRelation, &CovenantDefinition::SharedRaidSuccessMaxRelation},
        {"SharedRaidFailure", &CovenantDefinition::rollSharedRaidFailureRelation,
         &CovenantDefinition::SharedRaidFailureMinRelation, &CovenantDefinition::SharedRaidFailureMaxRelation},
    };
    int distinct = 0;
    for (const Roll& roll : rolls) {
        // Each pair gets bounds of its own, the larger one first: the bounds
        // are used as given, not ordered.
        definition.*roll.minimum = float(++distinct) * 10.0f;
        // The counter was raised on the line before, so both bounds share one number: the first
        // pair is 10 and 6, the second 20 and 16. No two ranges overlap, so a method that read
        // another pair's fields would give a value outside its own.
        definition.*roll.maximum = float(distinct) * 10.0f - 4.0f;
        for (int i = 0; i < 20; ++i) {
            // Has to be read before the roll, which moves the stream on; both checks below start
            // from this state.
            const uint32_t before = gRandomSystem->state(RandomGeneral);
            // The draw takes 15 bits of the stepped state, bits 16 to 30, and divides by 32768.
            // The fraction thus runs from 0 to 32767 / 32768 and never reaches 1.
            const float r = float((RandomSystem::stepValue(before) >> 16) & 0x7FFFu) / 32768.0f;
            // With bounds 10 and 6 and a fraction of 0.5 this is 10 + (6 - 10) x 0.5 = 8. The
            // comparison is exact, so the roll has to match this arithmetic to the last bit.
            const float expected = definition.*roll.minimum + (definition.*roll.maximum - definition.*roll.minimum) * r;
            EXPECT_EQ((definition.*roll.roll)(), expected) << roll.name;
            // Exactly one step: a roll that drew twice, or not at all, could not leave this state
            // and would shift the results of later users of the stream.
            EXPECT_EQ(gRandomSystem->state(RandomGeneral), RandomSystem::stepValue(before)) << roll.name;
        }
    }
}

TEST(CovenantDefinition, SignedTreatyAndTradeRouteRolls) {
    GameDataEnvironment env(covenantFixtures());
    const CovenantDefinition& alpha = *definitionNamed("Alpha");
    // Only the four signed kinds draw; any other kind is 0 and leaves the stream alone.
    for (int32_t kind : {int32_t(CovenantTreaty::None), int32_t(CovenantTreaty::War), int32_t(CovenantTreaty::Raid),
                         int32_t(CovenantTreaty::BreakTreaty), int32_t(CovenantTreaty::Count), -1}) {
        // The state is compared as well as the result, because a roll that drew and then returned
        // 0 would pass the first check alone.
        const uint32_t before = gRandomSystem->state(RandomGeneral);
        EXPECT_EQ(alpha.rollSignedTreatyChange(kind), 0.0f) << kind;
        EXPECT_EQ(gRandomSystem->state(RandomGeneral), before) << kind;
    }
    // The draws are not predicted here, only held to their range, so repeating them gives values
    // near the ends a chance to appear.
    for (int i = 0; i < 50; ++i) {
        const float change = alpha.rollSignedTreatyChange(CovenantTreaty::MutualProtectionPact);
        EXPECT_GE(change, 6.0f);
        // The upper bound is excluded because the fraction of a draw stays below 1.
        EXPECT_LT(change, 9.0f);
        // Small route: 8 +/- 8 x 0.25.
        const float start = alpha.rollTradeRouteStartChange(TradeRoute::Small);
        EXPECT_GE(start, 6.0f);
        EXPECT_LT(start, 10.0f);
    }
    // Huge is a valid route and Count lies past the last one; both give exactly 0, with no spread
    // around it.
    EXPECT_EQ(alpha.rollTradeRouteStartChange(TradeRoute::Huge), 0.0f);
    EXPECT_EQ(alpha.rollTradeRouteStartChange(TradeRoute::Count), 0.0f);
}

TEST(CovenantDefinition, TreatyAndTradeRouteValuesPerKind) {
    GameDataEnvironment env(covenantFixtures());
    const CovenantDefinition& alpha = *definitionNamed("Alpha");
    // The three values differ in both digits, so a treaty that read another one's field would be
    // noticed.
    EXPECT_EQ(alpha.getRelationForTreaty(CovenantTreaty::NonAggressionPact), 61.0f);
    EXPECT_EQ(alpha.getRelationForTreaty(CovenantTreaty::MutualProtectionPact), 72.0f);
    EXPECT_EQ(alpha.getRelationForTreaty(CovenantTreaty::Alliance), 83.0f);
    // Peace and War are valid kinds too, but have no required relation here and read 0, just as an
    // index outside the table does.
    EXPECT_EQ(alpha.getRelationForTreaty(CovenantTreaty::Peace), 0.0f);
    EXPECT_EQ(alpha.getRelationForTreaty(CovenantTreaty::War), 0.0f);
    // Kinds outside the tables read 0 rather than beyond the lists.
    EXPECT_EQ(alpha.getCancelledTreatyChange(-1), 0.0f);
    EXPECT_EQ(alpha.getCancelledTreatyChange(CovenantTreaty::Count), 0.0f);
    EXPECT_EQ(alpha.getCancelledTradeRouteChange(TradeRoute::Count), 0.0f);
    EXPECT_EQ(alpha.getRelationForTradeRoute(-3), 0.0f);

    EXPECT_EQ(covenantTreatyNameFromIndex(CovenantTreaty::BreakTradeRoute), "BreakTradeRoute");
    EXPECT_EQ(covenantTreatyNameFromIndex(11), "");
    EXPECT_EQ(tradeRouteNameFromIndex(0), "None");
    // 5 is the last route and 6 the first index past it; names outside the range are empty text.
    EXPECT_EQ(tradeRouteNameFromIndex(5), "Huge");
    EXPECT_EQ(tradeRouteNameFromIndex(6), "");
    EXPECT_EQ(tradeRouteNameFromIndex(-1), "");
}

TEST(CovenantDefinition, OfferTermChances) {
    // A local record is enough: the chances depend only on its fields, so no environment is
    // needed.
    CovenantDefinition d;
    // The thirteen fields get the numbers 1 to 13, so the returned chance tells which field was
    // read, and 0 means that none was.
    d.GiftChanceInfluence = 1;
    d.GiftChanceCrystals = 2;
    d.DemandChanceInfluence = 3;
    d.DemandChanceCrystals = 4;
    d.DemandChancePeace = 5;
    d.DemandChanceWar = 6;
    d.DemandChanceBreakTreaty = 7;
    d.DemandChanceBreakTradeRoute = 8;
    d.TradeChanceItem = 9;
    d.TradeChancePeace = 10;
    d.TradeChanceWar = 11;
    d.TradeChanceBreakTreaty = 12;
    d.TradeChanceBreakTradeRoute = 13;
    using namespace CovenantTreaty;
    // One row holds the expected chance for a term under each setting of the flags. The treaty
    // matters only for term 10.
    struct Case {
        int32_t term;
        int32_t treaty;
        float demand, gift, trade;  // demand flag set; else gift flag set; else neither
    };
    // Term 7 traced through the columns: a demand reads DemandChanceCrystals, 4, a gift reads
    // GiftChanceCrystals, 2, and a trade gives 0. Term 6 reads TradeChanceItem, 9, under any
    // flags. Term 10 picks its field by treaty and gives 0 as a gift.
    const Case cases[] = {
        {0, None, 3, 1, 0},
        {6, None, 9, 9, 9},
        {7, None, 4, 2, 0},
        {10, Peace, 5, 0, 10},
        {10, War, 6, 0, 11},
        {10, BreakTreaty, 7, 0, 12},
        {10, BreakTradeRoute, 8, 0, 13},
        {10, Alliance, 0, 0, 0},
        {10, Raid, 0, 0, 0},
        {1, Peace, 0, 0, 0},
        {5, None, 0, 0, 0},
        {8, None, 0, 0, 0},
        {9, War, 0, 0, 0},
        {11, None, 0, 0, 0},
        {-1, None, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(d.getOfferTermChance(true, false, c.treaty, c.term), c.demand) << c.term << " " << c.treaty;
        // With both flags set the demand decides and the gift flag has no effect.
        EXPECT_EQ(d.getOfferTermChance(true, true, c.treaty, c.term), c.demand) << c.term << " " << c.treaty;
        EXPECT_EQ(d.getOfferTermChance(false, true, c.treaty, c.term), c.gift) << c.term << " " << c.treaty;
        EXPECT_EQ(d.getOfferTermChance(false, false, c.treaty, c.term), c.trade) << c.term << " " << c.treaty;
    }
}

TEST(CovenantDefinition, TownAtTheStartOfAWorld) {
    GameDataEnvironment env(covenantFixtures());
    const CovenantDefinition& alpha = *definitionNamed("Alpha");
    // floor(0.75 x level), capped at MaxRecruits 6.
    EXPECT_EQ(alpha.getStartingRecruitCount(0), 0);
    // 0.75 x 3 = 2.25 rounds down to 2. Level 8 gives exactly 6 and so meets the cap without being
    // cut, while level 1000 would give 750.
    EXPECT_EQ(alpha.getStartingRecruitCount(3), 2);
    EXPECT_EQ(alpha.getStartingRecruitCount(8), 6);
    EXPECT_EQ(alpha.getStartingRecruitCount(1000), 6);
    // floor(0.5 x level + 0.5), at least 1.
    EXPECT_EQ(alpha.rollStartingRecruitLevel(0), 1);
    EXPECT_EQ(alpha.rollStartingRecruitLevel(1), 1);
    // 0.5 x 3 + 0.5 is exactly 2, while level 10 gives 5.5 and drops to 5. At level 0 the formula
    // gives 0.5, which rounds down to 0 and is raised to 1.
    EXPECT_EQ(alpha.rollStartingRecruitLevel(3), 2);
    EXPECT_EQ(alpha.rollStartingRecruitLevel(10), 5);
    // Average money 0.5 x (20 + 3 x (L - 1)) times (0.5 L + 2) drops.
    EXPECT_EQ(alpha.getStartingMoney(1), 25);  // 10 x 2.5
    // Level 4: 0.5 x (20 + 9) = 14.5 for a drop, times 0.5 x 4 + 2 = 4 drops.
    EXPECT_EQ(alpha.getStartingMoney(4), 58);  // 14.5 x 4
    EXPECT_EQ(alpha.getStartingMoney(5), 72);  // 16 x 4.5
    // Level factor against level 1 (doubling, capped at 3 levels) x 100 x 4 kills.
    EXPECT_EQ(alpha.getComparisonInfluenceKills(1), 400);
    // Level 3 is two levels above 1, so the factor is 4 and 4 x 100 x 4 = 1600. Level 9 is eight
    // above but counts as three: 8 x 100 x 4 = 3200.
    EXPECT_EQ(alpha.getComparisonInfluenceKills(3), 1600);
    EXPECT_EQ(alpha.getComparisonInfluenceKills(9), 3200);
}

TEST(CovenantDefinition, RelationForAdventureByLevelDifference) {
    GameDataEnvironment env(covenantFixtures());
    const CovenantDefinition& alpha = *definitionNamed("Alpha");
    EXPECT_EQ(alpha.getRelationForAdventure(5, 5), 50.0f);
    // The first level is compared with the second: 7 against 5 is two higher, 50 + 2 x 2 = 54. The
    // opposite case uses a rate of its own, 50 + 2 x 3 = 56.
    EXPECT_EQ(alpha.getRelationForAdventure(7, 5), 54.0f);  // + 2 per higher level
    EXPECT_EQ(alpha.getRelationForAdventure(5, 7), 56.0f);  // + 3 per lower level
    CovenantDefinition low;
    low.RelationForAdventure = 30.0f;
    low.RelationForAdventureMin = 45.0f;
    low.RelationForAdventureChangeHigherLevel = -10.0f;
    EXPECT_EQ(low.getRelationForAdventure(4, 4), 45.0f);  // the larger of the two
    // The change is applied before the minimum: 30 - 2 x 10 = 10, which is then raised to 45.
    EXPECT_EQ(low.getRelationForAdventure(6, 4), 45.0f);
}

TEST(CovenantDefinition, MoodsByValue) {
    GameDataEnvironment env(covenantFixtures());
    const CovenantDefinition& alpha = *definitionNamed("Alpha");
    // Alpha gives no moods and keeps its parent's.
    EXPECT_EQ(alpha.MoodName, (std::vector<std::string>{"Grim", "Calm"}));
    EXPECT_EQ(alpha.getMoodName(0.0f), "Grim");
    // 24.9 and 25.0 lie on either side of Grim's bound, which is itself excluded.
    EXPECT_EQ(alpha.getMoodName(24.9f), "Grim");
    EXPECT_EQ(alpha.getMoodName(25.0f), "Calm");  // a value equal to a bound belongs to the next mood
    EXPECT_EQ(alpha.getMoodName(75.0f), "");
    EXPECT_EQ(alpha.getMoodName(99.0f), "");
    // Beta gives moods of its own and keeps only those.
    const CovenantDefinition& beta = *definitionNamed("Beta");
    // The child's list replaces the inherited one; added to it, the parent's bounds would still be
    // there.
    EXPECT_EQ(beta.MoodMaxValue, (std::vector<float>{50.0f}));
    EXPECT_EQ(beta.getMoodName(10.0f), "Only");
    EXPECT_EQ(beta.getMoodName(60.0f), "");
    // A bound without a name gives the empty text.
    CovenantDefinition unnamed;
    unnamed.MoodMaxValue = {10.0f, 20.0f};
    unnamed.MoodName = {"Low"};
    // 15 is past the bound 10 and below 20, so it selects index 1, but the name list has only
    // index 0. The two lists may differ in length, and the name is not read past the end.
    EXPECT_EQ(unnamed.getMoodName(15.0f), "");
}
