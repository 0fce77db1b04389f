#pragma once
// The server's rule settings from the "GameSystem" entry: read once, through
// one key table, when the Game is made. Every concern of the Game reads its
// numbers here.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/WorldPosition.h"

class DatabaseEntry;

struct GameRules {
    // ---- Read from the entry, in table order ----
    std::vector<std::string> covenantPositionTexts;  // "CovenantPosition": x y fractions of a level
    std::vector<std::string> pedestalOffsetTexts;    // "PedestalOffset"
    int32_t maxRaidGroupSize = 0;
    int32_t maxAdventureGroupSize = 0;
    float potentialRecruitArriveTime = 0.0f;
    float potentialRecruitArriveChance = 0.0f;
    float xpDebtPerDeath = 0.0f;
    float soulStoneXpReduction = 0.0f;
    int32_t minInitialQuests = 0;
    int32_t maxInitialQuests = 0;
    int32_t createQuestTries = 0;
    std::vector<std::string> beginningQuests;
    std::vector<int32_t> questThresholds;
    std::vector<float> questChances;
    int32_t initialQuestsMinLevelOffset = 0;
    int32_t initialQuestsMaxLevelOffset = 0;
    float eventChance = 0.0f;
    float newQuestMinTime = 0.0f;
    float newQuestMaxTime = 0.0f;
    float newEventMinTime = 0.0f;
    float newEventMaxTime = 0.0f;
    int32_t deleteOldQuestsThreshold = 0;
    float deleteOldQuestsTime = 0.0f;
    int32_t deleteOldQuestsLevelDiff = 0;
    int32_t easyQuestLevelDiff = 0;
    int32_t hardQuestLevelDiff = 0;
    int32_t minLevelForHardQuests = 0;
    std::vector<int32_t> npcSlotTypes;  // "NpcType", by NPC slot
    std::vector<float> npcSlotChances;  // "NpcChance"
    int32_t spawnSteps = 0;
    float spawnStepDistance = 0.0f;
    float minIdentifyTime = 0.0f;
    float baseIdentifyTime = 0.0f;
    float identifyTimeIncreasePerLevel = 0.0f;
    float identifyTimeDecreasePerLevel = 0.0f;
    float minChestOpenTime = 0.0f;
    float baseChestOpenTime = 0.0f;
    float chestOpenTimeIncreasePerLevel = 0.0f;
    float chestOpenTimeDecreasePerLevel = 0.0f;
    float dynamicChatChance = 0.0f;
    float relationshipChatChance = 0.0f;
    float purgeEntitiesTime = 0.0f;
    float purgeEntitiesThreshold = 0.0f;
    std::vector<int32_t> itemEffectSlots;
    std::vector<DatabaseEntry*> itemEffectModifiers;      // a name without an entry keeps its row as null
    std::vector<DatabaseEntry*> itemEffectStatusEffects;  // likewise
    std::vector<int32_t> itemEffectBatches;
    std::vector<bool> npcSlotNeedsHouse;  // "NpcNeedsHouse"

    // ---- Derived when read ----
    // The covenant town sites, scaled to the level's size.
    std::vector<WorldPosition> covenantSites;
    std::vector<std::pair<float, float>> pedestalOffsets;

    // Reads the entry (null: an error, the rules stay as they were). A second
    // reading replaces every list, never doubles it.
    bool read(const DatabaseEntry* entry);

    // Seconds to identify an item (open a chest) of level itemLevel for a
    // character of level ownLevel.
    float getIdentifyTime(int32_t itemLevel, int32_t ownLevel) const;
    float getChestOpenTime(int32_t chestLevel, int32_t ownLevel) const;
    // The chance of a new quest with that many active: the first threshold
    // above the count over the complete threshold-chance pairs; 0 past all.
    float getQuestChance(int32_t activeQuests) const;
    int32_t getItemEffectCount() const;
    void getItemEffect(int32_t row, int32_t& slot, DatabaseEntry*& modifier, DatabaseEntry*& statusEffect,
                       int32_t& batch) const;
};
