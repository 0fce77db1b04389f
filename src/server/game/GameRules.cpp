/*
 * Loads the tunable numbers of the game from one database entry and answers questions that need
 * more than a plain field. A key table fills the members, then read() turns the position texts
 * into vectors and warns about lists that are too short. The getters work on those members alone,
 * so read() has to run before their answers reflect the database. Several settings are parallel
 * lists joined by index, and the getters use only the rows that every list involved can supply.
 */
#include "server/GameRules.h"

#include <algorithm>

#include "engine/core/Print.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/KeyTable.h"
#include "gamedata/NameTables.h"

namespace {
// Each row ties a database key to the member it fills. A third column, where present, changes how
// the values are read, for instance by turning a type name into its number. A new setting needs a
// row here as well as its member.
constexpr KeyRow<GameRules> kKeys[] = {
    {"CovenantPosition", &GameRules::covenantPositionTexts},
    {"PedestalOffset", &GameRules::pedestalOffsetTexts},
    {"MaxRaidGroupSize", &GameRules::maxRaidGroupSize},
    {"MaxAdventureGroupSize", &GameRules::maxAdventureGroupSize},
    {"PotentialRecruitArriveTime", &GameRules::potentialRecruitArriveTime},
    {"PotentialRecruitArriveChance", &GameRules::potentialRecruitArriveChance},
    {"XpDebtPerDeath", &GameRules::xpDebtPerDeath},
    {"SoulStoneXpReduction", &GameRules::soulStoneXpReduction},
    {"MinInitialQuests", &GameRules::minInitialQuests},
    {"MaxInitialQuests", &GameRules::maxInitialQuests},
    {"CreateQuestTries", &GameRules::createQuestTries},
    {"BeginningQuest", &GameRules::beginningQuests},
    {"QuestThreshold", &GameRules::questThresholds},
    {"QuestChance", &GameRules::questChances},
    {"InitialQuestsMinLevelOffset", &GameRules::initialQuestsMinLevelOffset},
    {"InitialQuestsMaxLevelOffset", &GameRules::initialQuestsMaxLevelOffset},
    {"EventChance", &GameRules::eventChance},
    {"NewQuestMinTime", &GameRules::newQuestMinTime},
    {"NewQuestMaxTime", &GameRules::newQuestMaxTime},
    {"NewEventMinTime", &GameRules::newEventMinTime},
    {"NewEventMaxTime", &GameRules::newEventMaxTime},
    {"DeleteOldQuestsThreshold", &GameRules::deleteOldQuestsThreshold},
    {"DeleteOldQuestsTime", &GameRules::deleteOldQuestsTime},
    {"DeleteOldQuestsLevelDiff", &GameRules::deleteOldQuestsLevelDiff},
    {"EasyQuestLevelDiff", &GameRules::easyQuestLevelDiff},
    {"HardQuestLevelDiff", &GameRules::hardQuestLevelDiff},
    {"MinLevelForHardQuests", &GameRules::minLevelForHardQuests},
    {"NpcType", &GameRules::npcSlotTypes, npcTypeFromName},
    {"NpcChance", &GameRules::npcSlotChances},
    {"SpawnSteps", &GameRules::spawnSteps},
    {"SpawnStepDistance", &GameRules::spawnStepDistance},
    {"MinIdentifyTime", &GameRules::minIdentifyTime},
    {"BaseIdentifyTime", &GameRules::baseIdentifyTime},
    {"IdentifyTimeIncreasePerLevel", &GameRules::identifyTimeIncreasePerLevel},
    {"IdentifyTimeDecreasePerLevel", &GameRules::identifyTimeDecreasePerLevel},
    {"MinChestOpenTime", &GameRules::minChestOpenTime},
    {"BaseChestOpenTime", &GameRules::baseChestOpenTime},
    {"ChestOpenTimeIncreasePerLevel", &GameRules::chestOpenTimeIncreasePerLevel},
    {"ChestOpenTimeDecreasePerLevel", &GameRules::chestOpenTimeDecreasePerLevel},
    {"DynamicChatChance", &GameRules::dynamicChatChance},
    {"RelationshipChatChance", &GameRules::relationshipChatChance},
    {"PurgeEntitiesTime", &GameRules::purgeEntitiesTime},
    {"PurgeEntitiesThreshold", &GameRules::purgeEntitiesThreshold},
    {"ItemEffectItemSlot", &GameRules::itemEffectSlots, equipedLocationFromName},
    {"ItemEffectModifier", &GameRules::itemEffectModifiers, kKeepMissing},
    {"ItemEffectStatusEffect", &GameRules::itemEffectStatusEffects, kKeepMissing},
    {"ItemEffectBatch", &GameRules::itemEffectBatches},
};

// A relic pedestal stands at each of a covenant's four corners.
constexpr size_t kPedestals = 4;

// The time rule shared by identification and chest opening.
float levelTime(int32_t objectLevel, int32_t ownLevel, float minimum, float base, float increase, float decrease) {
    // With base 5, increase 0.5 and decrease 1, an object of level 10 takes 6.5 at own level 7. An
    // object of level 4 at own level 10 would come to -1, so the minimum is returned. The minimum
    // limits only this lower-level case, not the other two.
    if (objectLevel > ownLevel) return base + float(objectLevel - ownLevel) * increase;
    if (objectLevel == ownLevel) return base;
    return std::max(minimum, base - float(ownLevel - objectLevel) * decrease);
}
}  // namespace

// Returns false only when there is no entry, and then leaves the members as they were. Lists that
// are too short just print a warning.
bool GameRules::read(const DatabaseEntry* entry) {
    if (!entry) {
        printError("GameSystem database entry not found!\n");
        return false;
    }
    // Must come first, since the conversions below work from the text lists it fills.
    readKeys(EntryReader(entry), *this, kKeys);
    entry->getBoolList("NpcNeedsHouse", npcSlotNeedsHouse);

    // The first two numbers of a value; a missing one reads 0.
    const float width = gGameData ? gGameData->levelWidth : 0.0f;
    // Without game data both sizes are 0, which puts every covenant site at the origin.
    const float height = gGameData ? gGameData->levelHeight : 0.0f;
    // Emptied first so that a second read replaces the sites instead of adding to them.
    covenantSites.clear();
    for (const std::string& text : covenantPositionTexts) {
        const Vec2 v = parseVec2(text);
        // Positions are given as fractions of the level size: 0.5 and 0.25 in a level 200 wide and
        // 100 high become 100 and 25.
        covenantSites.push_back(WorldPosition{0, v.x * width, v.y * height, true});
    }
    pedestalOffsets.clear();
    for (const std::string& text : pedestalOffsetTexts) {
        const Vec2 v = parseVec2(text);
        // Offsets are kept as written, not scaled by the level size as the sites are.
        pedestalOffsets.emplace_back(v.x, v.y);
    }
    if (pedestalOffsets.size() < kPedestals)
        printWarning("GameSystem gives %d PedestalOffset pairs; a covenant needs %d\n", int32_t(pedestalOffsets.size()),
                     int32_t(kPedestals));
    if (questChances.size() < questThresholds.size())
        printWarning("GameSystem gives %d QuestChance values for %d QuestThreshold values\n",
                     int32_t(questChances.size()), int32_t(questThresholds.size()));
    return true;
}

float GameRules::getIdentifyTime(int32_t itemLevel, int32_t ownLevel) const {
    return levelTime(itemLevel, ownLevel, minIdentifyTime, baseIdentifyTime, identifyTimeIncreasePerLevel,
                     identifyTimeDecreasePerLevel);
}

float GameRules::getChestOpenTime(int32_t chestLevel, int32_t ownLevel) const {
    return levelTime(chestLevel, ownLevel, minChestOpenTime, baseChestOpenTime, chestOpenTimeIncreasePerLevel,
                     chestOpenTimeDecreasePerLevel);
}

float GameRules::getQuestChance(int32_t activeQuests) const {
    // A threshold without its chance is left out.
    const size_t pairs = std::min(questThresholds.size(), questChances.size());
    // The first threshold strictly above the count wins, so thresholds need to rise along the
    // list. With thresholds 2 and 5 and chances 0.8 and 0.3, one active quest gives 0.8, two give
    // 0.3 and five give 0.
    for (size_t i = 0; i < pairs; ++i)
        if (questThresholds[i] > activeQuests) return questChances[i];
    return 0.0f;
}

int32_t GameRules::getItemEffectCount() const {
    // The shortest list sets the count: sizes 5, 5, 4 and 5 give 4 usable rows.
    return int32_t(std::min({itemEffectSlots.size(), itemEffectModifiers.size(), itemEffectStatusEffects.size(),
                             itemEffectBatches.size()}));
}

void GameRules::getItemEffect(int32_t row, int32_t& slot, DatabaseEntry*& modifier, DatabaseEntry*& statusEffect,
                              int32_t& batch) const {
    // A row out of range leaves all four outputs unchanged, so callers should set them beforehand.
    // The same test keeps the four lookups below within their lists.
    if (row < 0 || row >= getItemEffectCount()) return;
    slot = itemEffectSlots[size_t(row)];
    modifier = itemEffectModifiers[size_t(row)];
    statusEffect = itemEffectStatusEffects[size_t(row)];
    batch = itemEffectBatches[size_t(row)];
}
