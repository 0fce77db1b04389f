// The Game's own rule settings from the "GameSystem" entry, read once when
// the Game is made, and the small rules built on them.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Print.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/BehaviorStack.h"
#include "server/Game.h"

namespace {
// The first two numbers of a value; a missing one reads 0.
std::pair<float, float> readPair(const std::string& text) {
    const Vec2 v = parseVec2(text);
    return {v.x, v.y};
}

// The time rule shared by identification and chest opening.
float levelTime(int32_t objectLevel, int32_t ownLevel, float minimum, float base, float increase, float decrease) {
    // With base 2, increase 0.5, decrease 0.25 and minimum 1, an object of level 7 takes an owner
    // of level 5 3 units of time. An object of level 6 takes an owner of level 8 1.5, and one of
    // level 12 gets 0.5 raised to 1. The minimum applies only to objects below the owner's level.
    if (objectLevel > ownLevel) return base + float(objectLevel - ownLevel) * increase;
    if (objectLevel == ownLevel) return base;
    return std::max(minimum, base - float(ownLevel - objectLevel) * decrease);
}

DatabaseEntry* entryOrNull(const std::string& name) { return gDatabase ? gDatabase->findEntry(name) : nullptr; }

// A relic pedestal stands at each of a covenant's four corners.
constexpr size_t kPedestals = 4;
}  // namespace

// When the entry is missing, an error is printed and every setting keeps the value it had.
void Game::initFromDatabase() {
    DatabaseEntry* entry = gDatabase ? gDatabase->findEntry("GameSystem") : nullptr;
    if (!entry) {
        printError("GameSystem database entry not found!\n");
        return;
    }
    // Each list starts empty: a second reading never doubles the sites.
    std::vector<std::string> values;
    entry->getStringList("CovenantPosition", values);
    covenantPositions.clear();
    covenantPositionsFree = 0;
    // gGameData has to be loaded before this runs, since the covenant positions are scaled by the
    // level's size.
    const float width = gGameData ? gGameData->levelWidth : 0.0f;
    const float height = gGameData ? gGameData->levelHeight : 0.0f;
    for (const std::string& value : values) {
        const auto [x, y] = readPair(value);
        // The pairs are fractions of level 0's size: 0.25 and 0.5 on a level of 4000 by 2000 give
        // x 1000 and y 1000.
        covenantPositions.push_back(WorldPosition{0, x * width, y * height, true});
        ++covenantPositionsFree;
    }
    entry->getStringList("PedestalOffset", values);
    pedestalOffsets.clear();
    for (const std::string& value : values) pedestalOffsets.push_back(readPair(value));
    // Only a warning: the shorter list is kept, so code reading pedestalOffsets cannot rely on
    // four pairs.
    if (pedestalOffsets.size() < kPedestals)
        printWarning("GameSystem gives %d PedestalOffset pairs; a covenant needs %d\n", int32_t(pedestalOffsets.size()),
                     int32_t(kPedestals));
    buildBehaviorStackTemplates();

    maxRaidGroupSize = entry->getInt("MaxRaidGroupSize");
    maxAdventureGroupSize = entry->getInt("MaxAdventureGroupSize");
    potentialRecruitArriveTime = entry->getFloat("PotentialRecruitArriveTime");
    potentialRecruitArriveChance = entry->getFloat("PotentialRecruitArriveChance");
    xpDebtPerDeath = entry->getFloat("XpDebtPerDeath");
    soulStoneXpReduction = entry->getFloat("SoulStoneXpReduction");
    minInitialQuests = entry->getInt("MinInitialQuests");
    maxInitialQuests = entry->getInt("MaxInitialQuests");
    createQuestTries = entry->getInt("CreateQuestTries");
    entry->getStringList("BeginningQuest", beginningQuests);
    entry->getIntList("QuestThreshold", questThresholds);
    entry->getFloatList("QuestChance", questChances);
    // Reading goes on after this warning; getQuestChance ignores the thresholds that have no
    // chance.
    if (questChances.size() < questThresholds.size())
        printWarning("GameSystem gives %d QuestChance values for %d QuestThreshold values\n",
                     int32_t(questChances.size()), int32_t(questThresholds.size()));
    initialQuestsMinLevelOffset = entry->getInt("InitialQuestsMinLevelOffset");
    initialQuestsMaxLevelOffset = entry->getInt("InitialQuestsMaxLevelOffset");
    eventChance = entry->getFloat("EventChance");
    const float newQuestMin = entry->getFloat("NewQuestMinTime");
    const float newQuestMax = entry->getFloat("NewQuestMaxTime");
    newQuestTimer.min = newQuestMin;
    newQuestTimer.max = newQuestMax;
    const float newEventMin = entry->getFloat("NewEventMinTime");
    const float newEventMax = entry->getFloat("NewEventMaxTime");
    newEventTimer.min = newEventMin;
    newEventTimer.max = newEventMax;
    deleteOldQuestsThreshold = entry->getInt("DeleteOldQuestsThreshold");
    deleteOldQuestsTime = entry->getFloat("DeleteOldQuestsTime");
    // The one time read serves as both ends of the range, unlike the quest and event timers above,
    // which read two.
    deleteOldQuestsTimer.min = deleteOldQuestsTimer.max = deleteOldQuestsTime;
    deleteOldQuestsLevelDiff = entry->getInt("DeleteOldQuestsLevelDiff");
    easyQuestLevelDiff = entry->getInt("EasyQuestLevelDiff");
    hardQuestLevelDiff = entry->getInt("HardQuestLevelDiff");
    minLevelForHardQuests = entry->getInt("MinLevelForHardQuests");

    entry->getStringList("NpcType", values);
    npcSlotTypes.clear();
    // One type is added for each name, so a slot's number is the name's place in the entry.
    // Reordering the names renumbers the slots.
    for (const std::string& value : values) npcSlotTypes.push_back(npcTypeFromName(value));
    entry->getFloatList("NpcChance", npcSlotChances);
    entry->getBoolList("NpcNeedsHouse", npcSlotNeedsHouse);
    // These two set the square that populateAround samples. The number of points grows as (2 *
    // spawnSteps + 1) squared: 3 steps already mean 49 for each player.
    spawnSteps = entry->getInt("SpawnSteps");
    spawnStepDistance = entry->getFloat("SpawnStepDistance");
    minIdentifyTime = entry->getFloat("MinIdentifyTime");
    baseIdentifyTime = entry->getFloat("BaseIdentifyTime");
    identifyTimeIncreasePerLevel = entry->getFloat("IdentifyTimeIncreasePerLevel");
    identifyTimeDecreasePerLevel = entry->getFloat("IdentifyTimeDecreasePerLevel");
    minChestOpenTime = entry->getFloat("MinChestOpenTime");
    baseChestOpenTime = entry->getFloat("BaseChestOpenTime");
    chestOpenTimeIncreasePerLevel = entry->getFloat("ChestOpenTimeIncreasePerLevel");
    chestOpenTimeDecreasePerLevel = entry->getFloat("ChestOpenTimeDecreasePerLevel");
    dynamicChatChance = entry->getFloat("DynamicChatChance");
    relationshipChatChance = entry->getFloat("RelationshipChatChance");
    const float purgeTime = entry->getFloat("PurgeEntitiesTime");
    purgeTimer.min = purgeTimer.max = purgeTime;
    purgeEntitiesThreshold = entry->getFloat("PurgeEntitiesThreshold");

    // The four ItemEffect lists are the columns of one table, and row i takes the i-th value of
    // each. Changing the order of one list alone would pair the wrong slot, modifier, status
    // effect and batch.
    entry->getStringList("ItemEffectItemSlot", values);
    itemEffectSlots.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i) itemEffectSlots[i] = equipedLocationFromName(values[i]);
    entry->getStringList("ItemEffectModifier", values);
    itemEffectModifiers.resize(values.size());
    // An unknown name stays in the list as null instead of being dropped, which would shift the
    // later rows against the other columns.
    for (size_t i = 0; i < values.size(); ++i) itemEffectModifiers[i] = entryOrNull(values[i]);
    entry->getStringList("ItemEffectStatusEffect", values);
    itemEffectStatusEffects.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i) itemEffectStatusEffects[i] = entryOrNull(values[i]);
    entry->getIntList("ItemEffectBatch", itemEffectBatches);
}

// The order of the levels matters: swapped, an item above the owner's level would be identified
// faster instead of slower.
float Game::getIdentifyTime(int32_t itemLevel, int32_t ownLevel) const {
    return levelTime(itemLevel, ownLevel, minIdentifyTime, baseIdentifyTime, identifyTimeIncreasePerLevel,
                     identifyTimeDecreasePerLevel);
}

float Game::getChestOpenTime(int32_t chestLevel, int32_t ownLevel) const {
    return levelTime(chestLevel, ownLevel, minChestOpenTime, baseChestOpenTime, chestOpenTimeIncreasePerLevel,
                     chestOpenTimeDecreasePerLevel);
}

// Returns the chance of the first threshold above the number of active quests, so thresholds
// should rise. With thresholds 3, 6 and 10 and chances 0.9, 0.5 and 0.1, 2 quests give 0.9, and 3
// give 0.5 because 3 is not above 3. From 10 on the result is 0.
float Game::getQuestChance(int32_t activeQuests) const {
    // A threshold without its chance is left out.
    const size_t pairs = std::min(questThresholds.size(), questChances.size());
    for (size_t i = 0; i < pairs; ++i)
        if (questThresholds[i] > activeQuests) return questChances[i];
    return 0.0f;
}

// The shortest of the four lists sets the count, so a row below it exists in every column.
int32_t Game::getItemEffectCount() const {
    return int32_t(std::min({itemEffectSlots.size(), itemEffectModifiers.size(), itemEffectStatusEffects.size(),
                             itemEffectBatches.size()}));
}

// A row out of range leaves all four outputs untouched, so the caller sets them beforehand or
// checks the row against getItemEffectCount. For a valid row, modifier and statusEffect can still
// be null.
void Game::getItemEffect(int32_t row, int32_t& slot, DatabaseEntry*& modifier, DatabaseEntry*& statusEffect,
                         int32_t& batch) const {
    if (row < 0 || row >= getItemEffectCount()) return;
    slot = itemEffectSlots[size_t(row)];
    modifier = itemEffectModifiers[size_t(row)];
    statusEffect = itemEffectStatusEffects[size_t(row)];
    batch = itemEffectBatches[size_t(row)];
}
