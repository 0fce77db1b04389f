#include "gamedata/Activity.h"

#include "engine/core/RandomSystem.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "gamedata/RuleFormulas.h"

Activity::~Activity() = default;

void Activity::loadFromDatabase(DatabaseEntry* entry) {
    const EntryReader r(entry);
    minHappiness = r.getInt("MinHappiness");
    maxHappiness = r.getInt("MaxHappiness");
    minMoneyMult = r.getFloat("MinMoneyMult");
    maxMoneyMult = r.getFloat("MaxMoneyMult");
    requiresNoHappyMarriage = r.getBool("RequiresNoHappyMarriage");
    useWeight = r.getFloat("UseWeight");
    happinessChange = r.getFloat("HappinessChange");
    targetHappinessChange = r.getFloat("TargetHappinessChange");
    thirdPartyHappinessChange = r.getFloat("ThirdPartyHappinessChange");
    chanceToContinue = r.getFloat("ChanceToContinue");
    continueTime = r.getFloat("ContinueTime");
    statusEffectName = r.getString("StatusEffectName");
    statusEffectChance = r.getFloat("StatusEffectChance");
    r.getStringList("QuestName", questNames);
    traitorQuestName = r.getString("TraitorQuestName");
    solveQuest = r.getBool("SolveQuest");
    questSuccessMult = r.getFloat("QuestSuccessMult");
    questFailureMult = r.getFloat("QuestFailureMult");
    questNothingMult = r.getFloat("QuestNothingMult");
    questMinTimeNeeded = r.getFloat("QuestMinTimeNeeded");
    randomTargetNpc = r.getBool("RandomTargetNpc");
    randomThirdPartyNpc = r.getBool("RandomThirdPartyNpc");
    randomTargetPlayer = r.getBool("RandomTargetPlayer");
    leaveTown = r.getBool("LeaveTown");
    gamble = r.getBool("Gamble");
    gambleWinHappinessChange = r.getFloat("GambleWinHappinessChange");
    gambleLoseHappinessChange = r.getFloat("GambleLoseHappinessChange");
    gambleWinMoneyChangeMult = r.getFloat("GambleWinMoneyChangeMult");
    gambleLoseMoneyChangeMult = r.getFloat("GambleLoseMoneyChangeMult");
    marriage = r.getBool("Marriage");
    divorce = r.getBool("Divorce");
    steal = r.getBool("Steal");
    stealSuccessChance = r.getFloat("StealSuccessChance");
    stealNormalMult = r.getFloat("StealNormalMult");
    stealMinMult = r.getFloat("StealMinMult");
    walkToTarget = r.getBool("WalkToTarget");
    needNpcType = r.getEnum("NeedNpcType", npcTypeFromName, NpcType::None);
    moneyChangeMinMult = r.getFloat("MoneyChangeMinMult");
    moneyChangeMaxMult = r.getFloat("MoneyChangeMaxMult");
    reputationChange = r.getFloat("ReputationChange");
    reputationChangeTarget = r.getFloat("ReputationChangeTarget");
    reputationChangeTargetForThirdParty = r.getFloat("ReputationChangeTargetForThirdParty");
    reputationChangeThirdParty = r.getFloat("ReputationChangeThirdParty");
    reputationChangeThirdPartyForTarget = r.getFloat("ReputationChangeThirdPartyForTarget");
    reputationChangeForThirdParty = r.getFloat("ReputationChangeForThirdParty");
    reputationChangeGambleLose = r.getFloat("ReputationChangeGambleLose");
    printText = r.getString("PrintText");
    pickTargetMultMoreMoney = r.getFloat("PickTargetMultMoreMoney");
    pickTargetMultGoodReputation = r.getFloat("PickTargetMultGoodReputation");
    pickTargetMultBadReputation = r.getFloat("PickTargetMultBadReputation");
    pickTargetMultCloseDistance = r.getFloat("PickTargetMultCloseDistance");
    pickTargetOppositeGender = r.getBool("PickTargetOppositeGender");
    pickThirdPartyMultMoreMoney = r.getFloat("PickThirdPartyMultMoreMoney");
    pickThirdPartyMultGoodReputation = r.getFloat("PickThirdPartyMultGoodReputation");
    pickThirdPartyMultBadReputation = r.getFloat("PickThirdPartyMultBadReputation");
    pickThirdPartyMultCloseDistance = r.getFloat("PickThirdPartyMultCloseDistance");
    pickThirdPartyOppositeGender = r.getBool("PickThirdPartyOppositeGender");
    reputationChangeTargetSuitor = r.getFloat("ReputationChangeTargetSuitor");
    reputationChangeTargetSpouse = r.getFloat("ReputationChangeTargetSpouse");
    crime = r.getEntry("Crime");
}

bool Activity::moneyWithinRange(int32_t level, int32_t money) const {
    const float average = gGameData ? gGameData->averageMoneyForLevel(level) : 0.0f;
    const float low = average * minMoneyMult;
    const float high = average * maxMoneyMult;
    return floorToInt32(low) <= money && money <= floorToInt32(high);
}

float Activity::rollContinueTime() const { return randomVary(continueTime, 0.1f); }

std::string Activity::pickQuestName() const {
    if (questNames.empty()) return std::string();
    if (questNames.size() == 1) return questNames[0];

    // A name weighs what its quest entry's chances say; a name without an
    // entry weighs nothing and is never the result.
    std::vector<const DatabaseEntry*> entries;
    entries.reserve(questNames.size());
    float total = 0.0f;
    for (const std::string& questName : questNames) {
        const DatabaseEntry* quest = findEntryOrNull(questName);
        entries.push_back(quest);
        if (quest) total += quest->getFloat("RandomQuestChance", 0.0f) + quest->getFloat("RandomEventChance", 0.0f);
    }
    const float target = randomScaled(RandomGeneral, total);
    float sum = 0.0f;
    for (size_t i = 0; i < questNames.size(); ++i) {
        if (!entries[i]) continue;
        sum += entries[i]->getFloat("RandomQuestChance", 0.0f) + entries[i]->getFloat("RandomEventChance", 0.0f);
        if (sum >= target) return questNames[i];
    }
    // Only reached when no name has an entry; guard against a negative
    // weight as well by falling back to the first name with an entry.
    for (size_t i = 0; i < questNames.size(); ++i)
        if (entries[i]) return questNames[i];
    return std::string();
}

float Activity::rollMoneyChangeMult() const {
    const float d = gRandomSystem->randomFloat(RandomGeneral);
    return moneyChangeMinMult + d * (moneyChangeMaxMult - moneyChangeMinMult);
}

bool Activity::hasTargetPreference() const {
    return pickTargetMultMoreMoney > 0.0f || pickTargetMultGoodReputation > 0.0f || pickTargetMultBadReputation > 0.0f;
}
