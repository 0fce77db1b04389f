/*
 * Declares the record that holds one quest template as public fields, each with an initial value,
 * so an object is usable before anything is loaded. The expected order is to construct it, call
 * loadFromDatabase once with its entry, and then read the fields. Apart from loading, the class
 * has no logic of its own: it neither starts quests nor draws chances, and it does not link
 * related fields to each other. Follow-up quests for the answers sit in arrays with one element
 * per answer, while the other triggers have separate named fields.
 */
#pragma once
// The template of one kind of quest or world event, read from a database
// entry of type "Quest": its kind, counts, rewards, texts, requirements, the
// follow-up quests it starts, the chances of the world events it drives, its
// placement and its waves of monsters. Each field is named after its key;
// the quest code reads the fields directly.
//
// References to other data come in three forms: entries found at load time
// (null when the name finds none), names held as text and resolved when used,
// and enumeration values.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/SimpleData.h"
#include "gamedata/EnumNames.h"
#include "gamedata/NameTables.h"

// The fields are public and nothing guards them, so a write from outside changes the template for
// everyone who shares the object. Values that belong to one running quest should be kept
// elsewhere.
class QuestDefinition : public SimpleData {
public:
    // Sizes the three onAnswer arrays and bounds the loop that fills them, so the two cannot drift
    // apart. Raising it to 5 would also make the load read the keys numbered 4.
    static constexpr int32_t kAnswerCount = 4;
    // "RequiredDifficulty" when the key is absent: one past the last level.
    static constexpr int32_t kNoRequiredDifficulty = WorldDifficultyLevel::Count;

    QuestDefinition();
    ~QuestDefinition() override;
    // Deleting the copy operations also keeps the compiler from declaring moves. A std::vector of
    // QuestDefinition could therefore not grow; containers have to hold pointers, and functions
    // have to take the object by reference or pointer.
    QuestDefinition(const QuestDefinition&) = delete;
    QuestDefinition& operator=(const QuestDefinition&) = delete;

    // Fills every field; a null entry leaves the definition as it is.
    void loadFromDatabase(DatabaseEntry* entry) override;

    // ---- Kind ----
    int32_t questType = QuestType::None;

    // ---- Counts ----
    float minCountMult = 0.0f;
    float maxCountMult = 0.0f;
    int32_t minCount = 0;
    // Loading does not put the minimum and maximum in order, here or in the other pairs below.
    // Code that computes maxCount - minCount should allow for a negative result.
    int32_t maxCount = 0;
    int32_t count = 0;
    float dungeonCountMult = 0.0f;
    // Its key begins with a small letter, unlike the other keys in the table.
    bool spawnExtras = false;

    // ---- Rewards ----
    int32_t xpMinRewardPerMonster = 0;
    int32_t xpMaxRewardPerMonster = 0;
    float moneyRewardMinMultiplier = 0.0f;
    float moneyRewardMaxMultiplier = 0.0f;
    float costMinMultiplier = 0.0f;
    float costMaxMultiplier = 0.0f;
    bool armorReward = false;
    bool weaponReward = false;
    bool sellItem = false;
    // Holds an NpcType value as a plain integer, converted from the name in the data, with None as
    // the fallback for the row.
    int32_t npcReward = NpcType::None;
    // Kept as text, unlike itemReward and chestReward, so a name that matches nothing does not
    // show up as null here.
    std::string townDefenseReward;
    bool itemRewardSecret = false;
    float townRewardChance = 0.0f;
    bool teleportStoneReward = false;
    int32_t outfitTown = 0;
    int32_t scoreBase = 0;
    int32_t scorePerCount = 0;
    // Refers to an entry without owning it. Test it for null before use, as a missing or unknown
    // name leaves no entry to point to.
    DatabaseEntry* itemReward = nullptr;
    DatabaseEntry* chestReward = nullptr;

    // ---- Reward item generation ----
    int32_t magicChance = 0;
    int32_t minSpread = 0;
    int32_t maxSpread = 0;
    float aboveLevelChance = 0.0f;
    int32_t aboveLevelSpread = 0;
    int32_t maxItemGenerationTries = 0;
    float classSkewChance = 0.0f;
    // Normal is also the fallback in the key table; change both together.
    int32_t minItemRarity = ItemRarity::Normal;
    float uniqueChance = 0.0f;
    float legendChance = 0.0f;

    // ---- Time and kind flags ----
    float minTime = 0.0f;
    float maxTime = 0.0f;
    bool showTime = false;
    bool boss = false;
    bool object = false;
    bool announce = false;
    bool eventOnly = false;

    // ---- World-event parameters ----
    float minPercentChange = 0.0f;
    float maxPercentChange = 0.0f;
    float minEventTime = 0.0f;
    float maxEventTime = 0.0f;
    float uprisingChance = 0.0f;
    float formGroupChance = 0.0f;
    float overthrowAttemptChance = 0.0f;
    float overthrowFailureWarChance = 0.0f;
    float bossChance = 0.0f;
    float supplyChangeChance = 0.0f;
    float spreadChance = 0.0f;
    float spawnChance = 0.0f;
    float gateOutChance = 0.0f;
    float gateInChance = 0.0f;
    float siegeAttackChance = 0.0f;
    float rescueChance = 0.0f;
    float deathChance = 0.0f;
    float ghostRevengeChance = 0.0f;
    float revengeChance = 0.0f;
    float showThiefChance = 0.0f;
    float stealItemChance = 0.0f;
    float thiefLeaveChance = 0.0f;
    float recruitChance = 0.0f;
    float groupAttackChance = 0.0f;
    float projectileChance = 0.0f;
    float npcGatherSuccessChance = 0.0f;
    float npcGatherFailureChance = 0.0f;
    float npcGatherRescueChance = 0.0f;
    float npcGatherNothingChance = 0.0f;
    float npcEscapeRescueChance = 0.0f;
    float kidnapChance = 0.0f;
    float splitChance = 0.0f;
    float addFollowerChance = 0.0f;
    float winWarChance = 0.0f;
    float npcDeathChance = 0.0f;
    float stealChance = 0.0f;
    float noEventChance = 0.0f;

    // ---- Follow-up quests ----
    std::vector<std::string> onStartQuestName;
    std::vector<float> onStartQuestChance;
    bool onStartQuestOnlyOne = false;
    std::vector<std::string> onEventQuestName;
    std::vector<float> onEventQuestChance;
    bool onEventQuestOnlyOne = false;
    std::vector<std::string> onFailQuestName;
    std::vector<float> onFailQuestChance;
    bool onFailQuestOnlyOne = false;
    std::vector<std::string> onCompleteQuestName;
    std::vector<float> onCompleteQuestChance;
    bool onCompleteQuestOnlyOne = false;
    std::vector<std::string> onSolveQuestName;
    std::vector<float> onSolveQuestChance;
    bool onSolveQuestOnlyOne = false;

    // ---- Follow-up quests per answer 0 to 3 ----
    std::array<std::vector<std::string>, kAnswerCount> onAnswerQuestName;
    std::array<std::vector<float>, kAnswerCount> onAnswerQuestChance;
    // The braces set all four flags to false. Without them the elements would start out
    // indeterminate, since std::array does not initialise its elements by itself.
    std::array<bool, kAnswerCount> onAnswerQuestOnlyOne{};

    // ---- Dialogs and town attacks ----
    std::string onStartDialog;
    std::string onFailDialog;
    std::string onSolveDialog;
    float townAttackChance = 0.0f;
    int32_t townAttackMinLevel = 0;
    float endChance = 0.0f;
    bool endOnSuccess = false;
    int32_t minEventLevelDiff = 0;
    int32_t maxEventLevelDiff = 0;
    int32_t levelChange = 0;

    // ---- Texts ----
    std::string announceText;
    std::string titleText;
    std::string text;
    std::string eventText;
    std::string lateText;
    std::string solveText;
    std::string talkToText;
    std::string killedText;
    std::string solvedByNpcText;
    std::string npcDiedText;
    std::string endText;
    std::vector<std::string> titleList;
    std::vector<std::string> textList;
    std::vector<std::string> malePronoun;
    std::vector<std::string> femalePronoun;

    // ---- Success and level ----
    int32_t startSuccess = 0;
    float successMult = 0.0f;
    int32_t minSuccess = 0;
    int32_t successForParent = 0;
    int32_t minLevelChange = 0;
    int32_t maxLevelChange = 0;
    int32_t minLevel = 0;
    int32_t minReputationLevel = 0;
    float minGameTime = 0.0f;
    // The initial value lies outside the real levels, so a test for equality with
    // kNoRequiredDifficulty tells "any difficulty" apart from a named one. Make that test before
    // using the field as an index: a table with Count elements ends one short of it.
    int32_t requiredDifficulty = kNoRequiredDifficulty;
    float reputationMult = 0.0f;

    // ---- Returning and quest givers ----
    bool returnForReward = false;
    bool returnToMonster = false;
    bool returnToSpecificNpc = false;
    int32_t returnNpcType = NpcType::None;
    int32_t needNpcType = NpcType::None;
    bool pickRandomNpc = false;
    float reputationChange = 0.0f;
    float startMult = 0.0f;
    float multChange = 0.0f;
    float maxMult = 0.0f;

    // ---- Status effect and duplicates ----
    DatabaseEntry* statusEffect = nullptr;
    bool applyStatusEffectOnPickup = false;
    bool duplicatesAllowed = false;
    bool noDuplicatesOfSameType = false;
    bool noDuplicateRewards = false;

    // ---- Monsters and places ----
    float attackTownCenterChance = 0.0f;
    float maxDistance = 0.0f;
    int32_t maxMonsters = 0;
    std::string effectModelName;
    float monsterRarityMultiplier = 0.0f;
    bool canRemoveFromAge = false;
    bool useDifficultyTimeMult = false;
    bool hasUniqueMonster = false;
    bool important = false;
    float minHealth = 0.0f;
    float maxHealth = 0.0f;
    bool needsMonsterType = false;
    int32_t forceLevel = 0;
    std::string nextQuest;
    bool skipIfSolved = false;
    bool canSolveFromClient = false;
    int32_t levelBonus = 0;
    bool alwaysHigherLevel = false;
    bool hasWorldLevel = false;
    bool hasDestWorldLevel = false;
    bool aboveGroundOnly = false;
    bool requiresUnexploredLevel = false;
    bool inTown = false;
    bool notInTown = false;
    bool noPlayerInTown = false;
    bool tutorialEnd = false;
    int32_t minItemsStolen = 0;
    int32_t maxItemsStolen = 0;
    std::string monsterType;
    float damageMult = 0.0f;
    float safeRange = 0.0f;
    float playerNearDistance = 0.0f;
    bool noEventsNearPlayer = false;
    float monsterSpawnChanceMult = 0.0f;
    bool requiresMonstersThatMove = false;

    // ---- Defaults for generated targets ----
    std::string defaultMonster;
    std::string defaultMonsterArchetype;
    // Found while loading, whereas defaultMonster and defaultMonsterArchetype above are still
    // names that the user of the field has to look up.
    DatabaseEntry* defaultItem = nullptr;
    int32_t defaultLevel = 0;
    DatabaseEntry* defaultArea = nullptr;

    // ---- Links with a parent quest ----
    bool alwaysAdd = false;
    bool syncSeedWithParent = false;
    bool syncNpcName = false;
    bool syncNpc = false;
    bool syncVictim = false;
    int32_t maxSyncTries = 0;

    // ---- Sounds and flags ----
    std::string announceSound;
    std::string solveSound;
    bool activeQuest = false;
    bool dontEndNearPlayer = false;
    bool canPickupExtra = false;
    int32_t questSolvedBit = 0;
    int32_t questSolvedBitExact = 0;
    float alpha = 0.0f;
    float randomQuestChance = 0.0f;
    float randomEventChance = 0.0f;
    float variantChance = 0.0f;
    bool autoGiveToPlayer = false;
    bool autoGiveToPlayerWhenCompleted = false;
    bool autoShowQuest = false;
    bool autoSolveQuest = false;
    bool unlockClass = false;
    bool entitiesAlreadySpawned = false;

    // ---- Triggers ----
    std::string triggerName;
    DatabaseEntry* triggerObject = nullptr;
    bool triggerObjectFade = false;
    DatabaseEntry* triggerSpawn = nullptr;

    // ---- Quest givers, victims and questions ----
    bool optional = false;
    bool hideLevel = false;
    bool needRandomNpcName = false;
    bool needRandomNpcGender = false;
    // Plain text that does not pass through npcTypeFromName, so it cannot be compared directly
    // with needNpcType or returnNpcType, which hold NpcType values.
    std::string npcTypeName;
    bool needVictim = false;
    bool removeNpc = false;
    bool goalMonsterQuestion = false;
    bool questGiverQuestion = false;
    std::string questionFormat;
    // A list of whatever length the data gives. It is not tied to kAnswerCount, so check its size
    // before indexing it with an answer number.
    std::vector<std::string> answerFormat;
    float hateMult = 0.0f;
    bool failIfNoVictims = false;
    // A whole number, as is reputationChangeFail, while reputationChange further up is a float.
    int32_t reputationChangeSuccess = 0;
    int32_t reputationChangeFail = 0;
    bool addNpcToTown = false;

    // ---- Modifiers and special kinds ----
    std::string worldModifier;
    bool ownKind = false;
    bool specificLevel = false;
    bool needsGuard = false;
    bool betNoDeath = false;
    std::string extraEnhancement;
    bool aggressiveNpc = false;
    bool personalChest = false;
    bool epic = false;
    bool spawnEventsWhenCompleted = false;
    bool solveConditionFood = false;
    DatabaseEntry* crime = nullptr;
    bool hidden = false;
    bool stayHidden = false;
    bool noPortal = false;
    bool edgeOfTown = false;

    // ---- Waves ----
    int32_t numWaves = 0;
    float timeBetweenWaves = 0.0f;
    float timeBetweenWavesChange = 0.0f;
    float timeBetweenWavesMin = 0.0f;
    float extraMonstersPerWave = 0.0f;
    bool quiet = false;
    float specificHappinessChange = 0.0f;
    bool blocksGate = false;
    bool alwaysMaxLevel = false;
    bool fallenHero = false;
    std::string specialRoom;
    // A field added after this one needs an initialiser here and a row in the key table; without
    // the row, loading would leave it at its initial value.
    bool highStress = false;
};
