/*
 * Fills a covenant definition from its database entry and turns the stored numbers into rolls,
 * chances, relations and starting values. Loading is driven by one table: each row pairs a key
 * with a pointer to the field of the same name, and the same rows serve to clear the record and to
 * read it. The methods after loading are const and work on those fields, so they give zeros or
 * empty strings for most questions until an entry has been read. Some also need the global
 * registry for money, recruit limits or other definitions, and the starting relation goes back to
 * the entry itself.
 */
#include "gamedata/CovenantDefinition.h"

#include <algorithm>

#include "engine/core/ColorSystem.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "gamedata/RuleFormulas.h"

// The header writes these array sizes as plain numbers, while the readers below loop up to the
// enumeration's Count and index without a check. A value added to an enumeration must stop the
// build here, or the loops would write past the array.
static_assert(std::tuple_size<CovenantFieldDifficulty>::value == CovenantDifficultyLevel::Count);
static_assert(std::tuple_size<CovenantFieldTreaties>::value == CovenantTreaty::Count);
static_assert(std::tuple_size<CovenantFieldRoutes>::value == TradeRoute::Count);

namespace {
// Every random draw in this file goes through here, so a change of random source or range rule
// reaches all the roll methods.
float roll(float minimum, float maximum) { return randomFloatRange(minimum, maximum); }

// ---- Readers of the key table, one per field kind ----

void readFloat(const DatabaseEntry& entry, const char* key, float& out) { out = entry.getFloat(key, 0.0f); }

void readInt(const DatabaseEntry& entry, const char* key, int32_t& out) { out = entry.getInt(key); }

void readText(const DatabaseEntry& entry, const char* key, std::string& out) { out = entry.getString(key); }

// Whole minutes; days, hours and minutes after normalising, seconds 0.
void readClock(const DatabaseEntry& entry, const char* key, GameClock& out) {
    out = GameClock::make(entry.getInt(key), 0.0f);
}

// Reads one key per level, made of the row's key followed by the level's name. The enumeration
// value is both the position in the name table and the slot in the array, so the two orders have
// to agree.
void readDifficulty(const DatabaseEntry& entry, const char* key, CovenantFieldDifficulty& out) {
    for (int32_t level = 0; level < CovenantDifficultyLevel::Count; ++level)
        out[size_t(level)] = entry.getFloat(std::string(key) + kCovenantDifficultyLevelNames[level], 0.0f);
}

// The treaty's name is the second half of the key, so renaming a treaty in the name table also
// changes which key is read, and the value then falls back to 0 without a message.
void readTreaties(const DatabaseEntry& entry, const char* key, CovenantFieldTreaties& out) {
    for (int32_t treaty = 0; treaty < CovenantTreaty::Count; ++treaty)
        out[size_t(treaty)] = entry.getFloat(std::string(key) + covenantTreatyNameFromIndex(treaty), 0.0f);
}

void readRoutes(const DatabaseEntry& entry, const char* key, CovenantFieldRoutes& out) {
    for (int32_t route = 0; route < TradeRoute::Count; ++route)
        out[size_t(route)] = entry.getFloat(std::string(key) + tradeRouteNameFromIndex(route), 0.0f);
}

// Here the row's key is a prefix for the curve's four keys, not a key that is read itself.
void readCurve(const DatabaseEntry& entry, const char* key, ChanceCurve& out) { out.load(entry, key); }

void readTextList(const DatabaseEntry& entry, const char* key, std::vector<std::string>& out) {
    entry.getStringList(key, out, true, false);
}

void readFirstFloatList(const DatabaseEntry& entry, const char* key, std::vector<float>& out) {
    entry.getFloatList(key, out, true, true);
}

// Differs from readTextList only in the last flag, which is why the two need separate kinds
// although their fields have the same type.
void readFirstTextList(const DatabaseEntry& entry, const char* key, std::vector<std::string>& out) {
    entry.getStringList(key, out, true, true);
}

// The list holds plain pointers, and the definition does not delete them when it is cleared or
// destroyed.
void readEntryList(const DatabaseEntry& entry, const char* key, std::vector<DatabaseEntry*>& out) {
    entry.getEntryList(key, out);
}

// ---- The key table: one row per line of CovenantDefinitionFields.h ----

enum class FieldKind : uint8_t {
    // These names are pasted into the union members below and into the CovenantField types of the
    // header. A new kind therefore needs an enumerator, an "as" member, a type alias and a case in
    // both readField and clearField.
    Float,
    Int,
    Text,
    Clock,
    Difficulty,
    Treaties,
    Routes,
    Curve,
    TextList,
    FirstFloatList,
    FirstTextList,
    EntryList,
};

// The member of a row; the one named after the row's kind is set.
union FieldMember {
    // Nothing but the row's kind tells which pointer is held, and reading a different one is
    // undefined behaviour. Code that uses a row has to switch on the kind first.
    CovenantFieldFloat CovenantDefinition::*asFloat;
    CovenantFieldInt CovenantDefinition::*asInt;
    CovenantFieldText CovenantDefinition::*asText;
    CovenantFieldClock CovenantDefinition::*asClock;
    CovenantFieldDifficulty CovenantDefinition::*asDifficulty;
    CovenantFieldTreaties CovenantDefinition::*asTreaties;
    CovenantFieldRoutes CovenantDefinition::*asRoutes;
    CovenantFieldCurve CovenantDefinition::*asCurve;
    CovenantFieldTextList CovenantDefinition::*asTextList;
    CovenantFieldFirstFloatList CovenantDefinition::*asFirstFloatList;
    CovenantFieldFirstTextList CovenantDefinition::*asFirstTextList;
    CovenantFieldEntryList CovenantDefinition::*asEntryList;
};

// The key points to a string literal made from the field's name, so it lives as long as the
// program.
struct FieldRow {
    const char* key;
    FieldKind kind;
    FieldMember member;
};

// A table line (Text, ShortName) becomes {"ShortName", FieldKind::Text, {.asText =
// &CovenantDefinition::ShortName}}. Because the field's name is also the key, renaming a field
// makes it read a different key from the data, so odd spellings have to stay as the data has them.
#define COVENANT_FIELD_ROW(kind, field) {#field, FieldKind::kind, {.as##kind = &CovenantDefinition::field}},
constexpr FieldRow kFields[] = {COVENANT_DEFINITION_FIELDS(COVENANT_FIELD_ROW)};
#undef COVENANT_FIELD_ROW

// Picks the reader for the row's kind and hands it the field itself by applying the stored member
// pointer to the definition. A kind without a case would leave its field at the cleared value.
void readField(const DatabaseEntry& entry, const FieldRow& row, CovenantDefinition& definition) {
    const FieldMember& m = row.member;
    switch (row.kind) {
        case FieldKind::Float:
            readFloat(entry, row.key, definition.*m.asFloat);
            break;
        case FieldKind::Int:
            readInt(entry, row.key, definition.*m.asInt);
            break;
        case FieldKind::Text:
            readText(entry, row.key, definition.*m.asText);
            break;
        case FieldKind::Clock:
            readClock(entry, row.key, definition.*m.asClock);
            break;
        case FieldKind::Difficulty:
            readDifficulty(entry, row.key, definition.*m.asDifficulty);
            break;
        case FieldKind::Treaties:
            readTreaties(entry, row.key, definition.*m.asTreaties);
            break;
        case FieldKind::Routes:
            readRoutes(entry, row.key, definition.*m.asRoutes);
            break;
        case FieldKind::Curve:
            readCurve(entry, row.key, definition.*m.asCurve);
            break;
        case FieldKind::TextList:
            readTextList(entry, row.key, definition.*m.asTextList);
            break;
        case FieldKind::FirstFloatList:
            readFirstFloatList(entry, row.key, definition.*m.asFirstFloatList);
            break;
        case FieldKind::FirstTextList:
            readFirstTextList(entry, row.key, definition.*m.asFirstTextList);
            break;
        case FieldKind::EntryList:
            readEntryList(entry, row.key, definition.*m.asEntryList);
            break;
    }
}

// The value of a fresh record.
void clearField(const FieldRow& row, CovenantDefinition& definition) {
    // Assigning a value-initialised object sets numbers and arrays to 0 and empties strings and
    // lists, so nothing from an earlier entry survives a reload.
    const FieldMember& m = row.member;
    switch (row.kind) {
        case FieldKind::Float:
            definition.*m.asFloat = CovenantFieldFloat{};
            break;
        case FieldKind::Int:
            definition.*m.asInt = CovenantFieldInt{};
            break;
        case FieldKind::Text:
            definition.*m.asText = CovenantFieldText{};
            break;
        case FieldKind::Clock:
            definition.*m.asClock = CovenantFieldClock{};
            break;
        case FieldKind::Difficulty:
            definition.*m.asDifficulty = CovenantFieldDifficulty{};
            break;
        case FieldKind::Treaties:
            definition.*m.asTreaties = CovenantFieldTreaties{};
            break;
        case FieldKind::Routes:
            definition.*m.asRoutes = CovenantFieldRoutes{};
            break;
        case FieldKind::Curve:
            definition.*m.asCurve = CovenantFieldCurve{};
            break;
        case FieldKind::TextList:
            definition.*m.asTextList = CovenantFieldTextList{};
            break;
        case FieldKind::FirstFloatList:
            definition.*m.asFirstFloatList = CovenantFieldFirstFloatList{};
            break;
        case FieldKind::FirstTextList:
            definition.*m.asFirstTextList = CovenantFieldFirstTextList{};
            break;
        case FieldKind::EntryList:
            definition.*m.asEntryList = CovenantFieldEntryList{};
            break;
    }
}

// N is deduced from the array, so one function serves treaties and routes. The sign is tested
// before the cast, since -1 as size_t would be a huge number; an index outside the array gives 0.
template <size_t N>
float valueAt(const std::array<float, N>& values, int32_t index) {
    return index >= 0 && size_t(index) < N ? values[size_t(index)] : 0.0f;
}
}  // namespace

// These names do double duty: readTreaties appends them to its keys.
std::string covenantTreatyNameFromIndex(int32_t treaty) { return gCovenantTreatyTable.nameAt(treaty); }

std::string tradeRouteNameFromIndex(int32_t route) { return gTradeRouteTable.nameAt(route); }

// ---- Chance curves ----

void ChanceCurve::load(const DatabaseEntry& entry, const std::string& prefix) {
    const float startX = entry.getFloat(prefix + "StartX", 0.0f);
    const float startY = entry.getFloat(prefix + "StartY", 0.0f);
    const float endX = entry.getFloat(prefix + "EndX", 0.0f);
    const float endY = entry.getFloat(prefix + "EndY", 0.0f);
    // Equal x values would divide by zero below. A curve whose keys are all absent also ends here,
    // with 0 at both ends. A constant chance therefore needs two different x values with the same
    // y.
    if (startX == endX) {
        slope = 0.0f;
        intercept = 0.0f;
        return;
    }
    // The points (0, 10) and (100, 60) give slope (10 - 60) / (0 - 100) = 0.5 and intercept 10, so
    // x = 40 evaluates to 30.
    slope = (startY - endY) / (startX - endX);
    intercept = startY - startX * slope;
}

float ChanceCurve::evaluate(float x) const {
    // Only x is limited, not the result. The two points define a whole line rather than a segment:
    // (20, 0) and (60, 80) give slope 2 and intercept -40, so x = 0 yields -40 and x = 100 yields
    // 160.
    if (x < 0.0f) x = 0.0f;
    if (x > 100.0f) x = 100.0f;
    return slope * x + intercept;
}

// ---- Loading ----

CovenantDefinition::CovenantDefinition() = default;

CovenantDefinition::~CovenantDefinition() = default;

// Leaves entry_ alone. The colour becomes 0 here, which differs from the "None" value that loading
// stores for an absent name, so a record emptied by a null entry keeps 0.
void CovenantDefinition::clear() {
    name.clear();
    for (const FieldRow& row : kFields) clearField(row, *this);
    color = 0;
}

void CovenantDefinition::loadFromDatabase(DatabaseEntry* entry) {
    // Clearing comes before the null check, so that a null entry empties the record instead of
    // keeping the old values.
    clear();
    if (!entry) return;
    name = entry->name;
    for (const FieldRow& row : kFields) readField(*entry, row, *this);
    // Silent lookup: an unknown or absent colour name is "None".
    color = colorTypeFromName(entry->getString("Color"));
    // A town raised from this definition needs both to make its people.
    if (MemberMonsterType.empty() || LeaderMonsterType.empty())
        printWarning("Covenant %s names no MemberMonsterType or LeaderMonsterType; its towns get no members\n",
                     name.c_str());
}

// ---- Rolls ----

float CovenantDefinition::rollAllianceChange() const {
    // This and the rolls below draw anew on each call, so a caller that needs the same change
    // twice has to keep the result. Equal bounds give a fixed value, and two absent keys give 0.
    return roll(RelationChangeMinAlliance, RelationChangeMaxAlliance);
}
float CovenantDefinition::rollNormalChange() const { return roll(RelationChangeMinNormal, RelationChangeMaxNormal); }
float CovenantDefinition::rollEnemyOfEnemyChange() const {
    return roll(RelationChangeMinEnemyOfEnemy, RelationChangeMaxEnemyOfEnemy);
}
float CovenantDefinition::rollFriendOfEnemyChange() const {
    return roll(RelationChangeMinFriendOfEnemy, RelationChangeMaxFriendOfEnemy);
}
float CovenantDefinition::rollLongWarChange() const { return roll(RelationChangeMinLongWar, RelationChangeMaxLongWar); }
float CovenantDefinition::rollWarStartChange() const {
    return roll(RelationChangeMinWarStart, RelationChangeMaxWarStart);
}
float CovenantDefinition::rollDemandRejectedChange() const {
    return roll(RelationChangeMinDemandRejected, RelationChangeMaxDemandRejected);
}
float CovenantDefinition::rollTradeIgnoredChange() const {
    return roll(RelationChangeMinTradeIgnored, RelationChangeMaxTradeIgnored);
}
float CovenantDefinition::rollDemandOfFriendChange() const {
    return roll(RelationChangeMinDemandOfFriend, RelationChangeMaxDemandOfFriend);
}
float CovenantDefinition::rollTradeWithEnemyChange() const {
    return roll(RelationChangeMinTradeWithEnemy, RelationChangeMaxTradeWithEnemy);
}
float CovenantDefinition::rollKilledEnemyChange() const {
    return roll(RelationChangeMinKilledEnemy, RelationChangeMaxKilledEnemy);
}
float CovenantDefinition::rollKilledThreateningMonsterChange() const {
    return roll(RelationChangeMinKilledThreateningMonster, RelationChangeMaxKilledThreateningMonster);
}
float CovenantDefinition::rollDemandChange() const { return roll(RelationChangeMinDemand, RelationChangeMaxDemand); }
float CovenantDefinition::rollQuestXpMult() const { return roll(QuestXpMultMin, QuestXpMultMax); }
float CovenantDefinition::rollStartedRumorChange() const {
    return roll(RelationChangeMinStartedRumor, RelationChangeMaxStartedRumor);
}
float CovenantDefinition::rollSharedRaidSuccessRelation() const {
    return roll(SharedRaidSuccessMinRelation, SharedRaidSuccessMaxRelation);
}
float CovenantDefinition::rollSharedRaidFailureRelation() const {
    return roll(SharedRaidFailureMinRelation, SharedRaidFailureMaxRelation);
}

float CovenantDefinition::rollSignedTreatyChange(int32_t treaty) const {
    // The signed changes are separate pairs of fields, not an array per treaty like the cancelled
    // ones, so another treaty with a signing change needs its own pair and its own case.
    switch (treaty) {
        case CovenantTreaty::Peace:
            return roll(RelationChangeMinSignedPeaceTreaty, RelationChangeMaxSignedPeaceTreaty);
        case CovenantTreaty::NonAggressionPact:
            return roll(RelationChangeMinSignedNonAggressionPact, RelationChangeMaxSignedNonAggressionPact);
        case CovenantTreaty::MutualProtectionPact:
            return roll(RelationChangeMinSignedMutualProtectionPact, RelationChangeMaxSignedMutualProtectionPact);
        case CovenantTreaty::Alliance:
            return roll(RelationChangeMinSignedAlliance, RelationChangeMaxSignedAlliance);
        default:
            return 0.0f;
    }
}

float CovenantDefinition::rollTradeRouteStartChange(int32_t route) const {
    // A start change of 10 with a variance of 0.2 has a spread of 2 and rolls between 8 and 12.
    // For -10 the spread is -2 and the bounds are -8 and -12, the same width in reverse order. A
    // route outside the table has base 0 and rolls between 0 and 0.
    const float base = valueAt(RelationChangeTradeRouteStart, route);
    const float spread = base * RelationChangeTradeRouteVariance;
    return roll(base - spread, base + spread);
}

// ---- Per-kind values ----

float CovenantDefinition::getCancelledTreatyChange(int32_t treaty) const {
    // Unlike the signing change, this is the stored value itself, without a roll.
    return valueAt(RelationChangeCancelledTreaty, treaty);
}

float CovenantDefinition::getCancelledTradeRouteChange(int32_t route) const {
    return valueAt(RelationChangeCancelledTradeRoute, route);
}

float CovenantDefinition::getRelationForTradeRoute(int32_t route) const {
    return valueAt(RelationForTradeRoute, route);
}

float CovenantDefinition::getRelationForTreaty(int32_t treaty) const {
    switch (treaty) {
        case CovenantTreaty::NonAggressionPact:
            return RelationForNonAggresionPact;
        case CovenantTreaty::MutualProtectionPact:
            return RelationForMutualProtectionPact;
        case CovenantTreaty::Alliance:
            return RelationForAlliance;
        default:
            return 0.0f;
    }
}

// Demand is tested before gift, so an offer flagged as both counts as a demand, and one with
// neither flag is a plain trade. The treaty argument matters only when termKind is Treaty. Both
// are plain integers next to each other, so the compiler won't notice if a caller swaps them.
float CovenantDefinition::getOfferTermChance(bool demand, bool gift, int32_t treaty, int32_t termKind) const {
    switch (termKind) {
        case OfferTermKind::Influence:
            // Influence has no chance in a plain trade and gives 0 there; crystals below follow
            // the same pattern.
            return demand ? DemandChanceInfluence : gift ? GiftChanceInfluence : 0.0f;
        case OfferTermKind::Item:
            // Items use one chance for demands, gifts and trades alike.
            return TradeChanceItem;
        case OfferTermKind::Crystals:
            return demand ? DemandChanceCrystals : gift ? GiftChanceCrystals : 0.0f;
        case OfferTermKind::Treaty:
            // Treaties are never given away as gifts.
            switch (treaty) {
                case CovenantTreaty::Peace:
                    return demand ? DemandChancePeace : gift ? 0.0f : TradeChancePeace;
                case CovenantTreaty::War:
                    return demand ? DemandChanceWar : gift ? 0.0f : TradeChanceWar;
                case CovenantTreaty::BreakTreaty:
                    return demand ? DemandChanceBreakTreaty : gift ? 0.0f : TradeChanceBreakTreaty;
                case CovenantTreaty::BreakTradeRoute:
                    return demand ? DemandChanceBreakTradeRoute : gift ? 0.0f : TradeChanceBreakTradeRoute;
                // Other treaties, Alliance among them, have no chance here even though signing one
                // can change relations.
                default:
                    return 0.0f;
            }
        default:
            return 0.0f;
    }
}

// ---- Relations, town and moods ----

float CovenantDefinition::getStartingRelation(int32_t otherDefinitionIndex) const {
    // The key is looked up in this definition's entry under the other one's name, so the relation
    // of A to B and that of B to A are two separate values. If the other is named "Iron", the key
    // is "StartingRelationIron". An existing pair without a key starts at 0, while 50 is for a
    // failed lookup.
    const CovenantDefinition* other = gGameData ? gGameData->covenantDefinitions.at(otherDefinitionIndex) : nullptr;
    if (!other || !entry_) return 50.0f;
    return entry_->getFloat("StartingRelation" + other->name, 0.0f);
}

std::string CovenantDefinition::getTraitName(int32_t index) const {
    if (index < 0 || size_t(index) >= Trait.size()) return std::string();
    return Trait[size_t(index)];
}

int32_t CovenantDefinition::getStartingRecruitCount(int32_t level) const {
    // At 0.5 recruits per level, level 7 gives 3.5 and so 3 recruits. The limit comes from the
    // registry and is not applied when there is none.
    const float count = StartNumRecruitsPerLevel * float(level);
    int32_t result = floorToInt32(count);
    if (gGameData && result > gGameData->maxRecruits) result = gGameData->maxRecruits;
    return result;
}

int32_t CovenantDefinition::rollStartingRecruitLevel(int32_t level) const {
    // Nothing divides by 100, so the bounds are fractions despite their names: a roll of 0.8 at
    // level 10 gives 8.5 and so level 8. Adding 0.5 before the floor rounds to the nearest level.
    // A roll of 0.1 at level 3 gives 0.8, floors to 0 and is raised to 1.
    const float percent = roll(StartRecruitMinLevelPercent, StartRecruitMaxLevelPercent);
    const float scaled = percent * float(level) + 0.5f;
    return std::max<int32_t>(floorToInt32(scaled), 1);
}

int32_t CovenantDefinition::getStartingMoney(int32_t level) const {
    if (!gGameData) return 0;
    // The town starts with the worth of a number of average money drops. With 0.5 drops per level
    // and a base of 5, level 10 makes 10 drops; at an average of 30 that is 300.
    const float drops = StartMoneyDropsPerLevel * float(level) + StartMoneyDropsBase;
    const float money = gGameData->averageMoneyForLevel(level) * drops;
    return floorToInt32(money);
}

float CovenantDefinition::getRelationForAdventure(int32_t levelA, int32_t levelB) const {
    // Subtracting in 64 bits keeps levels far apart from overflowing a 32-bit integer.
    const float difference = float(int64_t(levelA) - int64_t(levelB));
    // With a need of 60, a higher-level change of 2 and a lower-level change of 3, levels 12 and
    // 10 need 60 + 2 x 2 = 64, and levels 8 and 10 need 60 - 3 x -2 = 66. Equal levels leave the
    // need as it is.
    float needed = RelationForAdventure;
    // A negative difference raises the need by the lower-level change per level.
    if (difference > 0.0f) needed = needed + RelationForAdventureChangeHigherLevel * difference;
    if (difference < 0.0f) needed = needed - RelationForAdventureChangeLowerLevel * difference;
    // The minimum is applied last, so it also holds when negative changes in the data lower the
    // need.
    return std::max(needed, RelationForAdventureMin);
}

int32_t CovenantDefinition::getComparisonInfluenceKills(int32_t level) const {
    if (!gGameData) return 0;
    const float kills =
        gGameData->levelDifferenceMult(level, 1, true) * 100.0f * float(MinComparisionInfluenceNumKills);
    // The floor is taken after the whole product: a multiplier of 0.25 with a minimum of 2 kills
    // gives 0.25 x 100 x 2 = 50.
    return floorToInt32(kills);
}

std::string CovenantDefinition::getMoodName(float value) const {
    // The first match wins, so the limits have to be listed in ascending order. A value equal to a
    // limit belongs to the next mood: with limits 25, 50 and 100, 25 takes the second name and 100
    // finds none.
    for (size_t i = 0; i < MoodMaxValue.size(); ++i) {
        // Names and limits are separate lists that can differ in length. A matching limit without
        // a name ends the search with an empty string instead of trying the next one.
        if (MoodMaxValue[i] > value) return i < MoodName.size() ? MoodName[i] : std::string();
    }
    return std::string();
}
