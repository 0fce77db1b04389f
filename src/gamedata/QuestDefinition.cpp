#include "gamedata/QuestDefinition.h"

#include "engine/core/StringUtils.h"
#include "gamedata/EntryReader.h"

QuestDefinition::~QuestDefinition() = default;

void QuestDefinition::loadFromDatabase(DatabaseEntry* entry) {
    if (!entry) return;
    const EntryReader r(entry);

    // Kind.
    questType = r.getEnum("QuestType", questTypeFromName, QuestType::None);

    // Counts.
    minCountMult = r.getFloat("MinCountMult");
    maxCountMult = r.getFloat("MaxCountMult");
    minCount = r.getInt("MinCount");
    maxCount = r.getInt("MaxCount");
    count = r.getInt("Count");
    dungeonCountMult = r.getFloat("DungeonCountMult");
    spawnExtras = r.getBool("spawnExtras");

    // Rewards.
    xpMinRewardPerMonster = r.getInt("XpMinRewardPerMonster");
    xpMaxRewardPerMonster = r.getInt("XpMaxRewardPerMonster");
    moneyRewardMinMultiplier = r.getFloat("MoneyRewardMinMultiplier");
    moneyRewardMaxMultiplier = r.getFloat("MoneyRewardMaxMultiplier");
    costMinMultiplier = r.getFloat("CostMinMultiplier");
    costMaxMultiplier = r.getFloat("CostMaxMultiplier");
    armorReward = r.getBool("ArmorReward");
    weaponReward = r.getBool("WeaponReward");
    sellItem = r.getBool("SellItem");
    npcReward = r.getEnum("NpcReward", npcTypeFromName, NpcType::None);
    townDefenseReward = r.getString("TownDefenseReward");
    itemRewardSecret = r.getBool("ItemRewardSecret");
    townRewardChance = r.getFloat("TownRewardChance");
    teleportStoneReward = r.getBool("TeleportStoneReward");
    outfitTown = r.getInt("OutfitTown");
    scoreBase = r.getInt("ScoreBase");
    scorePerCount = r.getInt("ScorePerCount");
    itemReward = r.getEntry("ItemReward");
    chestReward = r.getEntry("ChestReward");

    // Reward item generation.
    magicChance = r.getInt("MagicChance");
    minSpread = r.getInt("MinSpread");
    maxSpread = r.getInt("MaxSpread");
    aboveLevelChance = r.getFloat("AboveLevelChance");
    aboveLevelSpread = r.getInt("AboveLevelSpread");
    maxItemGenerationTries = r.getInt("MaxItemGenerationTries");
    classSkewChance = r.getFloat("ClassSkewChance");
    minItemRarity = r.getEnum("MinItemRarity", itemRarityFromName, ItemRarity::Normal);
    uniqueChance = r.getFloat("UniqueChance");
    legendChance = r.getFloat("LegendChance");

    // Time and kind flags.
    minTime = r.getFloat("MinTime");
    maxTime = r.getFloat("MaxTime");
    showTime = r.getBool("ShowTime");
    boss = r.getBool("Boss");
    object = r.getBool("Object");
    announce = r.getBool("Announce");
    eventOnly = r.getBool("EventOnly");

    // World-event parameters.
    minPercentChange = r.getFloat("MinPercentChange");
    maxPercentChange = r.getFloat("MaxPercentChange");
    minEventTime = r.getFloat("MinEventTime");
    maxEventTime = r.getFloat("MaxEventTime");
    uprisingChance = r.getFloat("UprisingChance");
    formGroupChance = r.getFloat("FormGroupChance");
    overthrowAttemptChance = r.getFloat("OverthrowAttemptChance");
    overthrowFailureWarChance = r.getFloat("OverthrowFailureWarChance");
    bossChance = r.getFloat("BossChance");
    supplyChangeChance = r.getFloat("SupplyChangeChance");
    spreadChance = r.getFloat("SpreadChance");
    spawnChance = r.getFloat("SpawnChance");
    gateOutChance = r.getFloat("GateOutChance");
    gateInChance = r.getFloat("GateInChance");
    siegeAttackChance = r.getFloat("SiegeAttackChance");
    rescueChance = r.getFloat("RescueChance");
    deathChance = r.getFloat("DeathChance");
    ghostRevengeChance = r.getFloat("GhostRevengeChance");
    revengeChance = r.getFloat("RevengeChance");
    showThiefChance = r.getFloat("ShowThiefChance");
    stealItemChance = r.getFloat("StealItemChance");
    thiefLeaveChance = r.getFloat("ThiefLeaveChance");
    recruitChance = r.getFloat("RecruitChance");
    groupAttackChance = r.getFloat("GroupAttackChance");
    projectileChance = r.getFloat("ProjectileChance");
    npcGatherSuccessChance = r.getFloat("NpcGatherSuccessChance");
    npcGatherFailureChance = r.getFloat("NpcGatherFailureChance");
    npcGatherRescueChance = r.getFloat("NpcGatherRescueChance");
    npcGatherNothingChance = r.getFloat("NpcGatherNothingChance");
    npcEscapeRescueChance = r.getFloat("NpcEscapeRescueChance");
    kidnapChance = r.getFloat("KidnapChance");
    splitChance = r.getFloat("SplitChance");
    addFollowerChance = r.getFloat("AddFollowerChance");
    winWarChance = r.getFloat("WinWarChance");
    npcDeathChance = r.getFloat("NpcDeathChance");
    stealChance = r.getFloat("StealChance");
    noEventChance = r.getFloat("NoEventChance");

    // Follow-up quests.
    r.getStringList("OnStartQuestName", onStartQuestName);
    r.getFloatList("OnStartQuestChance", onStartQuestChance);
    onStartQuestOnlyOne = r.getBool("OnStartQuestOnlyOne");
    r.getStringList("OnEventQuestName", onEventQuestName);
    r.getFloatList("OnEventQuestChance", onEventQuestChance);
    onEventQuestOnlyOne = r.getBool("OnEventQuestOnlyOne");
    r.getStringList("OnFailQuestName", onFailQuestName);
    r.getFloatList("OnFailQuestChance", onFailQuestChance);
    onFailQuestOnlyOne = r.getBool("OnFailQuestOnlyOne");
    r.getStringList("OnCompleteQuestName", onCompleteQuestName);
    r.getFloatList("OnCompleteQuestChance", onCompleteQuestChance);
    onCompleteQuestOnlyOne = r.getBool("OnCompleteQuestOnlyOne");
    r.getStringList("OnSolveQuestName", onSolveQuestName);
    r.getFloatList("OnSolveQuestChance", onSolveQuestChance);
    onSolveQuestOnlyOne = r.getBool("OnSolveQuestOnlyOne");

    // Follow-up quests per answer: exactly four of each, numbered from 0.
    for (int32_t answer = 0; answer < kAnswerCount; ++answer) {
        r.getStringList(formatString("OnAnswer%dQuestName", answer), onAnswerQuestName[size_t(answer)]);
        r.getFloatList(formatString("OnAnswer%dQuestChance", answer), onAnswerQuestChance[size_t(answer)]);
        onAnswerQuestOnlyOne[size_t(answer)] = r.getBool(formatString("OnAnswer%dQuestOnlyOne", answer));
    }

    // Dialogs and town attacks.
    onStartDialog = r.getString("OnStartDialog");
    onFailDialog = r.getString("OnFailDialog");
    onSolveDialog = r.getString("OnSolveDialog");
    townAttackChance = r.getFloat("TownAttackChance");
    townAttackMinLevel = r.getInt("TownAttackMinLevel");
    endChance = r.getFloat("EndChance");
    endOnSuccess = r.getBool("EndOnSuccess");
    minEventLevelDiff = r.getInt("MinEventLevelDiff");
    maxEventLevelDiff = r.getInt("MaxEventLevelDiff");
    levelChange = r.getInt("LevelChange");

    // Texts.
    announceText = r.getString("AnnounceText");
    titleText = r.getString("TitleText");
    text = r.getString("Text");
    eventText = r.getString("EventText");
    lateText = r.getString("LateText");
    solveText = r.getString("SolveText");
    talkToText = r.getString("TalkToText");
    killedText = r.getString("KilledText");
    solvedByNpcText = r.getString("SolvedByNpcText");
    npcDiedText = r.getString("NpcDiedText");
    endText = r.getString("EndText");
    r.getStringList("TitleList", titleList);
    r.getStringList("TextList", textList);
    r.getStringList("MalePronoun", malePronoun);
    r.getStringList("FemalePronoun", femalePronoun);

    // Success and level.
    startSuccess = r.getInt("StartSuccess");
    successMult = r.getFloat("SuccessMult");
    minSuccess = r.getInt("MinSuccess");
    successForParent = r.getInt("SuccessForParent");
    minLevelChange = r.getInt("MinLevelChange");
    maxLevelChange = r.getInt("MaxLevelChange");
    minLevel = r.getInt("MinLevel");
    minReputationLevel = r.getInt("MinReputationLevel");
    minGameTime = r.getFloat("MinGameTime");
    {
        // Only a named difficulty is converted; none means any difficulty.
        const std::string difficulty = r.getString("RequiredDifficulty");
        requiredDifficulty = difficulty.empty() ? kNoRequiredDifficulty : worldDifficultyLevelFromName(difficulty);
    }
    reputationMult = r.getFloat("ReputationMult");

    // Returning and quest givers.
    returnForReward = r.getBool("ReturnForReward");
    returnToMonster = r.getBool("ReturnToMonster");
    returnToSpecificNpc = r.getBool("ReturnToSpecificNpc");
    returnNpcType = r.getEnum("ReturnNpcType", npcTypeFromName, NpcType::None);
    needNpcType = r.getEnum("NeedNpcType", npcTypeFromName, NpcType::None);
    pickRandomNpc = r.getBool("PickRandomNpc");
    reputationChange = r.getFloat("ReputationChange");
    startMult = r.getFloat("StartMult");
    multChange = r.getFloat("MultChange");
    maxMult = r.getFloat("MaxMult");

    // Status effect and duplicates.
    statusEffect = r.getEntry("StatusEffect");
    applyStatusEffectOnPickup = r.getBool("ApplyStatusEffectOnPickup");
    duplicatesAllowed = r.getBool("DuplicatesAllowed");
    noDuplicatesOfSameType = r.getBool("NoDuplicatesOfSameType");
    noDuplicateRewards = r.getBool("NoDuplicateRewards");

    // Monsters and places.
    attackTownCenterChance = r.getFloat("AttackTownCenterChance");
    maxDistance = r.getFloat("MaxDistance");
    maxMonsters = r.getInt("MaxMonsters");
    effectModelName = r.getString("EffectModelName");
    monsterRarityMultiplier = r.getFloat("MonsterRarityMultiplier");
    canRemoveFromAge = r.getBool("CanRemoveFromAge");
    useDifficultyTimeMult = r.getBool("UseDifficultyTimeMult");
    hasUniqueMonster = r.getBool("HasUniqueMonster");
    important = r.getBool("Important");
    minHealth = r.getFloat("MinHealth");
    maxHealth = r.getFloat("MaxHealth");
    needsMonsterType = r.getBool("NeedsMonsterType");
    forceLevel = r.getInt("ForceLevel");
    nextQuest = r.getString("NextQuest");
    skipIfSolved = r.getBool("SkipIfSolved");
    canSolveFromClient = r.getBool("CanSolveFromClient");
    levelBonus = r.getInt("LevelBonus");
    alwaysHigherLevel = r.getBool("AlwaysHigherLevel");
    hasWorldLevel = r.getBool("HasWorldLevel");
    hasDestWorldLevel = r.getBool("HasDestWorldLevel");
    aboveGroundOnly = r.getBool("AboveGroundOnly");
    requiresUnexploredLevel = r.getBool("RequiresUnexploredLevel");
    inTown = r.getBool("InTown");
    notInTown = r.getBool("NotInTown");
    noPlayerInTown = r.getBool("NoPlayerInTown");
    tutorialEnd = r.getBool("TutorialEnd");
    minItemsStolen = r.getInt("MinItemsStolen");
    maxItemsStolen = r.getInt("MaxItemsStolen");
    monsterType = r.getString("MonsterType");
    damageMult = r.getFloat("DamageMult");
    safeRange = r.getFloat("SafeRange");
    playerNearDistance = r.getFloat("PlayerNearDistance");
    noEventsNearPlayer = r.getBool("NoEventsNearPlayer");
    monsterSpawnChanceMult = r.getFloat("MonsterSpawnChanceMult");
    requiresMonstersThatMove = r.getBool("RequiresMonstersThatMove");

    // Defaults for generated targets.
    defaultMonster = r.getString("DefaultMonster");
    defaultMonsterArchetype = r.getString("DefaultMonsterArchetype");
    defaultItem = r.getEntry("DefaultItem");
    defaultLevel = r.getInt("DefaultLevel");
    defaultArea = r.getEntry("DefaultArea");

    // Links with a parent quest.
    alwaysAdd = r.getBool("AlwaysAdd");
    syncSeedWithParent = r.getBool("SyncSeedWithParent");
    syncNpcName = r.getBool("SyncNpcName");
    syncNpc = r.getBool("SyncNpc");
    syncVictim = r.getBool("SyncVictim");
    maxSyncTries = r.getInt("MaxSyncTries");

    // Sounds and flags.
    announceSound = r.getString("AnnounceSound");
    solveSound = r.getString("SolveSound");
    activeQuest = r.getBool("ActiveQuest");
    dontEndNearPlayer = r.getBool("DontEndNearPlayer");
    canPickupExtra = r.getBool("CanPickupExtra");
    questSolvedBit = r.getInt("QuestSolvedBit");
    questSolvedBitExact = r.getInt("QuestSolvedBitExact");
    alpha = r.getFloat("Alpha");
    randomQuestChance = r.getFloat("RandomQuestChance");
    randomEventChance = r.getFloat("RandomEventChance");
    variantChance = r.getFloat("VariantChance");
    autoGiveToPlayer = r.getBool("AutoGiveToPlayer");
    autoGiveToPlayerWhenCompleted = r.getBool("AutoGiveToPlayerWhenCompleted");
    autoShowQuest = r.getBool("AutoShowQuest");
    autoSolveQuest = r.getBool("AutoSolveQuest");
    unlockClass = r.getBool("UnlockClass");
    entitiesAlreadySpawned = r.getBool("EntitiesAlreadySpawned");

    // Triggers.
    triggerName = r.getString("TriggerName");
    triggerObject = r.getEntry("TriggerObject");
    triggerObjectFade = r.getBool("TriggerObjectFade");
    triggerSpawn = r.getEntry("TriggerSpawn");

    // Quest givers, victims and questions.
    optional = r.getBool("Optional");
    hideLevel = r.getBool("HideLevel");
    needRandomNpcName = r.getBool("NeedRandomNpcName");
    needRandomNpcGender = r.getBool("NeedRandomNpcGender");
    npcTypeName = r.getString("NpcTypeName");
    needVictim = r.getBool("NeedVictim");
    removeNpc = r.getBool("RemoveNpc");
    goalMonsterQuestion = r.getBool("GoalMonsterQuestion");
    questGiverQuestion = r.getBool("QuestGiverQuestion");
    questionFormat = r.getString("QuestionFormat");
    r.getStringList("AnswerFormat", answerFormat);
    hateMult = r.getFloat("HateMult");
    failIfNoVictims = r.getBool("FailIfNoVictims");
    reputationChangeSuccess = r.getInt("ReputationChangeSuccess");
    reputationChangeFail = r.getInt("ReputationChangeFail");
    addNpcToTown = r.getBool("AddNpcToTown");

    // Modifiers and special kinds.
    worldModifier = r.getString("WorldModifier");
    ownKind = r.getBool("OwnKind");
    specificLevel = r.getBool("SpecificLevel");
    needsGuard = r.getBool("NeedsGuard");
    betNoDeath = r.getBool("BetNoDeath");
    extraEnhancement = r.getString("ExtraEnhancement");
    aggressiveNpc = r.getBool("AggressiveNpc");
    personalChest = r.getBool("PersonalChest");
    epic = r.getBool("Epic");
    spawnEventsWhenCompleted = r.getBool("SpawnEventsWhenCompleted");
    solveConditionFood = r.getBool("SolveConditionFood");
    crime = r.getEntry("Crime");
    hidden = r.getBool("Hidden");
    stayHidden = r.getBool("StayHidden");
    noPortal = r.getBool("NoPortal");
    edgeOfTown = r.getBool("EdgeOfTown");

    // Waves.
    numWaves = r.getInt("NumWaves");
    timeBetweenWaves = r.getFloat("TimeBetweenWaves");
    timeBetweenWavesChange = r.getFloat("TimeBetweenWavesChange");
    timeBetweenWavesMin = r.getFloat("TimeBetweenWavesMin");
    extraMonstersPerWave = r.getFloat("ExtraMonstersPerWave");
    quiet = r.getBool("Quiet");
    specificHappinessChange = r.getFloat("SpecificHappinessChange");
    blocksGate = r.getBool("BlocksGate");
    alwaysMaxLevel = r.getBool("AlwaysMaxLevel");
    fallenHero = r.getBool("FallenHero");
    specialRoom = r.getString("SpecialRoom");
    highStress = r.getBool("HighStress");
}
