#pragma once
// One pastime of the town's people, read from a database entry of type
// "Activity": who may do it, how long it lasts, whom it involves and how that
// partner is picked, and what it changes.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/SimpleData.h"

class Activity : public SimpleData {
public:
    Activity();
    ~Activity() override;
    Activity(const Activity&) = delete;
    Activity& operator=(const Activity&) = delete;

    void loadFromDatabase(DatabaseEntry* entry) override;

    // floor(a x "MinMoneyMult") <= money <= floor(a x "MaxMoneyMult") with a
    // the average money of the level.
    bool moneyWithinRange(int32_t level, int32_t money) const;
    // "ContinueTime" varied by up to a tenth either way.
    float rollContinueTime() const;
    // One of the "QuestName" names, weighted by the quests' random quest and
    // event chances; the only name without a draw; "" when none has an entry.
    std::string pickQuestName() const;
    // A value between "MoneyChangeMinMult" and "MoneyChangeMaxMult".
    float rollMoneyChangeMult() const;
    // Whether the target is picked by money or reputation (not by distance).
    bool hasTargetPreference() const;

    int32_t minHappiness = 0;
    int32_t maxHappiness = 0;
    float minMoneyMult = 0.0f;
    float maxMoneyMult = 0.0f;
    bool requiresNoHappyMarriage = false;
    float useWeight = 0.0f;
    float happinessChange = 0.0f;
    float targetHappinessChange = 0.0f;
    float thirdPartyHappinessChange = 0.0f;
    float chanceToContinue = 0.0f;
    float continueTime = 0.0f;
    std::string statusEffectName;
    float statusEffectChance = 0.0f;
    std::vector<std::string> questNames;
    std::string traitorQuestName;
    bool solveQuest = false;
    float questSuccessMult = 0.0f;
    float questFailureMult = 0.0f;
    float questNothingMult = 0.0f;
    float questMinTimeNeeded = 0.0f;
    bool randomTargetNpc = false;
    bool randomThirdPartyNpc = false;
    bool randomTargetPlayer = false;
    bool leaveTown = false;
    bool gamble = false;
    float gambleWinHappinessChange = 0.0f;
    float gambleLoseHappinessChange = 0.0f;
    float gambleWinMoneyChangeMult = 0.0f;
    float gambleLoseMoneyChangeMult = 0.0f;
    bool marriage = false;
    bool divorce = false;
    bool steal = false;
    float stealSuccessChance = 0.0f;
    float stealNormalMult = 0.0f;
    float stealMinMult = 0.0f;
    bool walkToTarget = false;
    int32_t needNpcType = 0;  // NpcType
    float moneyChangeMinMult = 0.0f;
    float moneyChangeMaxMult = 0.0f;
    float reputationChange = 0.0f;
    float reputationChangeTarget = 0.0f;
    float reputationChangeTargetForThirdParty = 0.0f;
    float reputationChangeThirdParty = 0.0f;
    float reputationChangeThirdPartyForTarget = 0.0f;
    float reputationChangeForThirdParty = 0.0f;
    float reputationChangeGambleLose = 0.0f;
    std::string printText;
    float pickTargetMultMoreMoney = 0.0f;
    float pickTargetMultGoodReputation = 0.0f;
    float pickTargetMultBadReputation = 0.0f;
    float pickTargetMultCloseDistance = 0.0f;
    bool pickTargetOppositeGender = false;
    float pickThirdPartyMultMoreMoney = 0.0f;
    float pickThirdPartyMultGoodReputation = 0.0f;
    float pickThirdPartyMultBadReputation = 0.0f;
    float pickThirdPartyMultCloseDistance = 0.0f;
    bool pickThirdPartyOppositeGender = false;
    float reputationChangeTargetSuitor = 0.0f;
    float reputationChangeTargetSpouse = 0.0f;
    DatabaseEntry* crime = nullptr;  // the crime entry, not owned
};
