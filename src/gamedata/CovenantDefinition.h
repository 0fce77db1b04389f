#pragma once
// One kind of covenant, built from a "Covenant" entry of the text database:
// its names and crest, how its relations move when things happen, how often
// it plans adventures, raids and trades, how fear and power weigh in its
// negotiations, its town at the start of a world, its moods and its starting
// relation to every other covenant. The registry keeps the definitions in a
// list whose index is the covenant definition index used everywhere else.
//
// Every key is read once when the entry is set; absent keys read as 0, "" or
// empty lists, and nothing is reported. The fields are named as their keys
// (CovenantDefinitionFields.h holds the table).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/GameClock.h"
#include "engine/data/SimpleData.h"
#include "gamedata/CovenantDefinitionFields.h"

class DatabaseEntry;

// A chance as a straight line over x in [0, 100], given in data by two points.
struct ChanceCurve {
    float slope = 0.0f;
    float intercept = 0.0f;

    // Reads prefix + "StartX", "StartY", "EndX", "EndY" (0 each when absent);
    // equal x values make a curve that is 0 everywhere.
    void load(const DatabaseEntry& entry, const std::string& prefix);
    // x is clamped to [0, 100] first.
    float evaluate(float x) const;
};

// The field types of the key table.
using CovenantFieldFloat = float;
using CovenantFieldInt = int32_t;
using CovenantFieldText = std::string;
using CovenantFieldClock = GameClock;
using CovenantFieldDifficulty = std::array<float, 4>;  // per CovenantDifficultyLevel
using CovenantFieldTreaties = std::array<float, 11>;   // per CovenantTreaty
using CovenantFieldRoutes = std::array<float, 6>;      // per TradeRoute
using CovenantFieldCurve = ChanceCurve;
using CovenantFieldTextList = std::vector<std::string>;
using CovenantFieldFirstFloatList = std::vector<float>;
using CovenantFieldFirstTextList = std::vector<std::string>;
using CovenantFieldEntryList = std::vector<DatabaseEntry*>;

// The kinds of one term of an offer between covenants that have a chance of
// their own (getOfferTermChance).
namespace OfferTermKind {
enum Value : int32_t { Influence = 0, Item = 6, Crystals = 7, Treaty = 10 };
}

class CovenantDefinition : public SimpleData {
public:
    CovenantDefinition();
    ~CovenantDefinition() override;
    CovenantDefinition(const CovenantDefinition&) = delete;
    CovenantDefinition& operator=(const CovenantDefinition&) = delete;

    // Reads every key of the entry; a null entry empties the record.
    void loadFromDatabase(DatabaseEntry* entry) override;

    // Rolls: minimum + r x (maximum - minimum) with r from random stream 0;
    // the bounds are used as given, even when the minimum is the larger.
    float rollAllianceChange() const;
    float rollNormalChange() const;
    float rollEnemyOfEnemyChange() const;
    float rollFriendOfEnemyChange() const;
    float rollLongWarChange() const;
    float rollWarStartChange() const;
    float rollDemandRejectedChange() const;
    float rollTradeIgnoredChange() const;
    float rollDemandOfFriendChange() const;
    float rollTradeWithEnemyChange() const;
    float rollKilledEnemyChange() const;
    float rollKilledThreateningMonsterChange() const;
    float rollDemandChange() const;
    float rollQuestXpMult() const;
    float rollStartedRumorChange() const;
    float rollSharedRaidSuccessRelation() const;
    float rollSharedRaidFailureRelation() const;
    // A roll between the "Signed" pair of Peace, NonAggressionPact,
    // MutualProtectionPact or Alliance; 0 without drawing for any other kind.
    float rollSignedTreatyChange(int32_t treaty) const;
    // base +/- base x RelationChangeTradeRouteVariance around the route's start change.
    float rollTradeRouteStartChange(int32_t route) const;

    // Per-kind values; 0 for a kind outside the table.
    float getCancelledTreatyChange(int32_t treaty) const;
    float getCancelledTradeRouteChange(int32_t route) const;
    float getRelationForTradeRoute(int32_t route) const;
    // The relation a NonAggressionPact, MutualProtectionPact or Alliance needs; 0 for other kinds.
    float getRelationForTreaty(int32_t treaty) const;

    // The chance curves at x (clamped to [0, 100]).
    float getDemandChance(float x) const { return DemandChance.evaluate(x); }
    float getTradeChance(float x) const { return TradeChance.evaluate(x); }
    float getGiftChance(float x) const { return GiftChance.evaluate(x); }
    float getRumorChance(float x) const { return RumorChance.evaluate(x); }
    // The chance of one term of an offer (OfferTermKind); a treaty term names
    // its CovenantTreaty kind.
    float getOfferTermChance(bool demand, bool gift, int32_t treaty, int32_t termKind) const;

    // The float of "StartingRelation" + the other definition's name in this
    // entry (0 when absent); 50 when the index names no definition or this
    // definition has no entry.
    float getStartingRelation(int32_t otherDefinitionIndex) const;
    // A copy of the trait name at index; "" outside the list.
    std::string getTraitName(int32_t index) const;
    // floor(StartNumRecruitsPerLevel x level), at most the rule MaxRecruits.
    int32_t getStartingRecruitCount(int32_t level) const;
    // floor(p x level + 0.5) for a p rolled between the two level percents; at least 1.
    int32_t rollStartingRecruitLevel(int32_t level) const;
    // floor(average money of the level x (drops per level x level + base drops)).
    int32_t getStartingMoney(int32_t level) const;
    // The relation an adventure between leaders of levels a and b needs.
    float getRelationForAdventure(int32_t levelA, int32_t levelB) const;
    int32_t getComparisonInfluenceKills(int32_t level) const;
    // The MoodName of the first MoodMaxValue greater than value; "" when none.
    std::string getMoodName(float value) const;

    // The entry's name; other covenants' "StartingRelation" keys refer to it.
    std::string name;
#define COVENANT_DECLARE_FIELD(kind, field) CovenantField##kind field{};
    COVENANT_DEFINITION_FIELDS(COVENANT_DECLARE_FIELD)
#undef COVENANT_DECLARE_FIELD
    // "Color" as a ColorType value once loaded; 146 ("None") when absent or
    // unknown. (Named apart from its key so as not to hide the Color type.)
    int32_t color = 0;

private:
    void clear();
};

// The name of a CovenantTreaty or TradeRoute value; "" outside the table.
std::string covenantTreatyNameFromIndex(int32_t treaty);
std::string tradeRouteNameFromIndex(int32_t route);
