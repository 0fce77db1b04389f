/*
 * Fills an activity from its database entry through one table of keys and members, then answers
 * questions about it from those values. The methods after loading are const: they compare, or draw
 * from the random system, and store nothing, so each call to a roll or pick method can give
 * another result. A new plain key needs a member in the class and a row in the table.
 */
#include "gamedata/Activity.h"

#include "engine/core/RandomSystem.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"
#include "gamedata/KeyTable.h"
#include "gamedata/NameTables.h"
#include "gamedata/RuleFormulas.h"

namespace {
// The keys in reading order (their messages come in this order).
constexpr KeyRow<Activity> kActivityKeys[] = {
    {"MinHappiness", &Activity::minHappiness},
    {"MaxHappiness", &Activity::maxHappiness},
    {"MinMoneyMult", &Activity::minMoneyMult},
    {"MaxMoneyMult", &Activity::maxMoneyMult},
    {"RequiresNoHappyMarriage", &Activity::requiresNoHappyMarriage},
    {"UseWeight", &Activity::useWeight},
    {"HappinessChange", &Activity::happinessChange},
    {"TargetHappinessChange", &Activity::targetHappinessChange},
    {"ThirdPartyHappinessChange", &Activity::thirdPartyHappinessChange},
    {"ChanceToContinue", &Activity::chanceToContinue},
    {"ContinueTime", &Activity::continueTime},
    {"StatusEffectName", &Activity::statusEffectName},
    {"StatusEffectChance", &Activity::statusEffectChance},
    {"QuestName", &Activity::questNames},
    {"TraitorQuestName", &Activity::traitorQuestName},
    {"SolveQuest", &Activity::solveQuest},
    {"QuestSuccessMult", &Activity::questSuccessMult},
    {"QuestFailureMult", &Activity::questFailureMult},
    {"QuestNothingMult", &Activity::questNothingMult},
    {"QuestMinTimeNeeded", &Activity::questMinTimeNeeded},
    {"RandomTargetNpc", &Activity::randomTargetNpc},
    {"RandomThirdPartyNpc", &Activity::randomThirdPartyNpc},
    {"RandomTargetPlayer", &Activity::randomTargetPlayer},
    {"LeaveTown", &Activity::leaveTown},
    {"Gamble", &Activity::gamble},
    {"GambleWinHappinessChange", &Activity::gambleWinHappinessChange},
    {"GambleLoseHappinessChange", &Activity::gambleLoseHappinessChange},
    {"GambleWinMoneyChangeMult", &Activity::gambleWinMoneyChangeMult},
    {"GambleLoseMoneyChangeMult", &Activity::gambleLoseMoneyChangeMult},
    {"Marriage", &Activity::marriage},
    {"Divorce", &Activity::divorce},
    {"Steal", &Activity::steal},
    {"StealSuccessChance", &Activity::stealSuccessChance},
    {"StealNormalMult", &Activity::stealNormalMult},
    {"StealMinMult", &Activity::stealMinMult},
    {"WalkToTarget", &Activity::walkToTarget},
    {"NeedNpcType", &Activity::needNpcType, npcTypeFromName, NpcType::None},
    {"MoneyChangeMinMult", &Activity::moneyChangeMinMult},
    {"MoneyChangeMaxMult", &Activity::moneyChangeMaxMult},
    {"ReputationChange", &Activity::reputationChange},
    {"ReputationChangeTarget", &Activity::reputationChangeTarget},
    {"ReputationChangeTargetForThirdParty", &Activity::reputationChangeTargetForThirdParty},
    {"ReputationChangeThirdParty", &Activity::reputationChangeThirdParty},
    {"ReputationChangeThirdPartyForTarget", &Activity::reputationChangeThirdPartyForTarget},
    {"ReputationChangeForThirdParty", &Activity::reputationChangeForThirdParty},
    {"ReputationChangeGambleLose", &Activity::reputationChangeGambleLose},
    {"PrintText", &Activity::printText},
    {"PickTargetMultMoreMoney", &Activity::pickTargetMultMoreMoney},
    {"PickTargetMultGoodReputation", &Activity::pickTargetMultGoodReputation},
    {"PickTargetMultBadReputation", &Activity::pickTargetMultBadReputation},
    {"PickTargetMultCloseDistance", &Activity::pickTargetMultCloseDistance},
    {"PickTargetOppositeGender", &Activity::pickTargetOppositeGender},
    {"PickThirdPartyMultMoreMoney", &Activity::pickThirdPartyMultMoreMoney},
    {"PickThirdPartyMultGoodReputation", &Activity::pickThirdPartyMultGoodReputation},
    {"PickThirdPartyMultBadReputation", &Activity::pickThirdPartyMultBadReputation},
    {"PickThirdPartyMultCloseDistance", &Activity::pickThirdPartyMultCloseDistance},
    {"PickThirdPartyOppositeGender", &Activity::pickThirdPartyOppositeGender},
    {"ReputationChangeTargetSuitor", &Activity::reputationChangeTargetSuitor},
    {"ReputationChangeTargetSpouse", &Activity::reputationChangeTargetSpouse},
    {"Crime", &Activity::crime},
};
}  // namespace

Activity::Activity() = default;

Activity::~Activity() = default;

void Activity::loadFromDatabase(DatabaseEntry* entry) {
    const EntryReader r(entry);
    readKeys(r, *this, kActivityKeys);
}

// With an average of 101 and multipliers 0.5 and 1.25 the limits are 50.5 and 126.25, so money
// from 50 to 126 passes, both ends included. Without game data the average counts as 0 and only a
// money of 0 passes.
bool Activity::moneyWithinRange(int32_t level, int32_t money) const {
    const float average = gGameData ? gGameData->averageMoneyForLevel(level) : 0.0f;
    const float low = average * minMoneyMult;
    const float high = average * maxMoneyMult;
    return floorToInt32(low) <= money && money <= floorToInt32(high);
}

// A continue time of 20 gives something from 18 to 22.
float Activity::rollContinueTime() const { return randomVary(continueTime, 0.1f); }

std::string Activity::pickQuestName() const {
    if (questNames.empty()) return std::string();
    // A single name is returned without looking for its entry, so the caller can get a name that
    // has none.
    if (questNames.size() == 1) return questNames[0];

    // A name weighs what its quest entry's chances say; a name without an
    // entry weighs nothing and is never the result.
    std::vector<const DatabaseEntry*> entries;
    // Kept parallel to questNames: a name without an entry takes a null place, so that the same
    // index serves both lists in the loops below.
    entries.reserve(questNames.size());
    float total = 0.0f;
    for (const std::string& questName : questNames) {
        const DatabaseEntry* quest = findEntryOrNull(questName);
        entries.push_back(quest);
        if (quest) total += quest->getFloat("RandomQuestChance", 0.0f) + quest->getFloat("RandomEventChance", 0.0f);
    }
    // The draw is a point on a line made of the weights laid end to end. With weights 1, no entry
    // and 3 the total is 4: a target of 0.5 falls to the first name, and 2.5 passes the first sum
    // of 1, skips the second name and falls to the third at a sum of 4.
    const float target = randomScaled(RandomGeneral, total);
    float sum = 0.0f;
    for (size_t i = 0; i < questNames.size(); ++i) {
        if (!entries[i]) continue;
        // Must add the same two chances in the same order as the total above. A key counted in
        // only one of the loops would shift the odds or let the target lie beyond the last sum.
        sum += entries[i]->getFloat("RandomQuestChance", 0.0f) + entries[i]->getFloat("RandomEventChance", 0.0f);
        if (sum >= target) return questNames[i];
    }
    // Only reached when no name has an entry; guard against a negative
    // weight as well by falling back to the first name with an entry.
    for (size_t i = 0; i < questNames.size(); ++i)
        if (entries[i]) return questNames[i];
    return std::string();
}

// Interpolates between the two limits: with 0.5 and 1.5, a draw of 0.25 gives 0.5 + 0.25 * 1.0 =
// 0.75. The random system has to exist by then, as the pointer is used without a check.
float Activity::rollMoneyChangeMult() const {
    const float d = gRandomSystem->randomFloat(RandomGeneral);
    return moneyChangeMinMult + d * (moneyChangeMaxMult - moneyChangeMinMult);
}

// Any one multiplier above 0 is enough. The distance multiplier and the wish for the opposite
// gender do not count, nor do the values for picking the third party.
bool Activity::hasTargetPreference() const {
    return pickTargetMultMoreMoney > 0.0f || pickTargetMultGoodReputation > 0.0f || pickTargetMultBadReputation > 0.0f;
}
