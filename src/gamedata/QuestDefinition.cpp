/*
 * Maps the keys of a quest's database entry to the fields of QuestDefinition and fills one object
 * from them. Most keys sit in a constant table whose rows pair a key with a pointer to a member;
 * the rows for enumerations add a converter from name to value and a fallback. Loading wraps the
 * entry in a reader, runs the table over the object, then reads the numbered answer keys in a
 * loop, because their names are built at run time and a pointer to member cannot name a single
 * array element. A field that neither step reaches keeps its initial value from the header.
 */
#include "gamedata/QuestDefinition.h"

#include "engine/core/StringUtils.h"
#include "gamedata/EntryReader.h"
#include "gamedata/KeyTable.h"

namespace {
// The keys in reading order (their messages come in this order).
constexpr KeyRow<QuestDefinition> kQuestKeys[] = {
    // Kind.
    {"QuestType", &QuestDefinition::questType, questTypeFromName, QuestType::None},

    // Counts.
    {"MinCountMult", &QuestDefinition::minCountMult},
    {"MaxCountMult", &QuestDefinition::maxCountMult},
    {"MinCount", &QuestDefinition::minCount},
    {"MaxCount", &QuestDefinition::maxCount},
    {"Count", &QuestDefinition::count},
    {"DungeonCountMult", &QuestDefinition::dungeonCountMult},
    {"spawnExtras", &QuestDefinition::spawnExtras},

    // Rewards.
    {"XpMinRewardPerMonster", &QuestDefinition::xpMinRewardPerMonster},
    {"XpMaxRewardPerMonster", &QuestDefinition::xpMaxRewardPerMonster},
    {"MoneyRewardMinMultiplier", &QuestDefinition::moneyRewardMinMultiplier},
    {"MoneyRewardMaxMultiplier", &QuestDefinition::moneyRewardMaxMultiplier},
    {"CostMinMultiplier", &QuestDefinition::costMinMultiplier},
    {"CostMaxMultiplier", &QuestDefinition::costMaxMultiplier},
    {"ArmorReward", &QuestDefinition::armorReward},
    {"WeaponReward", &QuestDefinition::weaponReward},
    {"SellItem", &QuestDefinition::sellItem},
    {"NpcReward", &QuestDefinition::npcReward, npcTypeFromName, NpcType::None},
    {"TownDefenseReward", &QuestDefinition::townDefenseReward},
    {"ItemRewardSecret", &QuestDefinition::itemRewardSecret},
    {"TownRewardChance", &QuestDefinition::townRewardChance},
    {"TeleportStoneReward", &QuestDefinition::teleportStoneReward},
    {"OutfitTown", &QuestDefinition::outfitTown},
    {"ScoreBase", &QuestDefinition::scoreBase},
    {"ScorePerCount", &QuestDefinition::scorePerCount},
    {"ItemReward", &QuestDefinition::itemReward},
    {"ChestReward", &QuestDefinition::chestReward},

    // Reward item generation.
    {"MagicChance", &QuestDefinition::magicChance},
    {"MinSpread", &QuestDefinition::minSpread},
    {"MaxSpread", &QuestDefinition::maxSpread},
    {"AboveLevelChance", &QuestDefinition::aboveLevelChance},
    {"AboveLevelSpread", &QuestDefinition::aboveLevelSpread},
    {"MaxItemGenerationTries", &QuestDefinition::maxItemGenerationTries},
    {"ClassSkewChance", &QuestDefinition::classSkewChance},
    {"MinItemRarity", &QuestDefinition::minItemRarity, itemRarityFromName, ItemRarity::Normal},
    {"UniqueChance", &QuestDefinition::uniqueChance},
    {"LegendChance", &QuestDefinition::legendChance},

    // Time and kind flags.
    {"MinTime", &QuestDefinition::minTime},
    {"MaxTime", &QuestDefinition::maxTime},
    {"ShowTime", &QuestDefinition::showTime},
    {"Boss", &QuestDefinition::boss},
    {"Object", &QuestDefinition::object},
    {"Announce", &QuestDefinition::announce},
    {"EventOnly", &QuestDefinition::eventOnly},

    // World-event parameters.
    {"MinPercentChange", &QuestDefinition::minPercentChange},
    {"MaxPercentChange", &QuestDefinition::maxPercentChange},
    {"MinEventTime", &QuestDefinition::minEventTime},
    {"MaxEventTime", &QuestDefinition::maxEventTime},
    {"UprisingChance", &QuestDefinition::uprisingChance},
    {"FormGroupChance", &QuestDefinition::formGroupChance},
    {"OverthrowAttemptChance", &QuestDefinition::overthrowAttemptChance},
    {"OverthrowFailureWarChance", &QuestDefinition::overthrowFailureWarChance},
    {"BossChance", &QuestDefinition::bossChance},
    {"SupplyChangeChance", &QuestDefinition::supplyChangeChance},
    {"SpreadChance", &QuestDefinition::spreadChance},
    {"SpawnChance", &QuestDefinition::spawnChance},
    {"GateOutChance", &QuestDefinition::gateOutChance},
    {"GateInChance", &QuestDefinition::gateInChance},
    {"SiegeAttackChance", &QuestDefinition::siegeAttackChance},
    {"RescueChance", &QuestDefinition::rescueChance},
    {"DeathChance", &QuestDefinition::deathChance},
    {"GhostRevengeChance", &QuestDefinition::ghostRevengeChance},
    {"RevengeChance", &QuestDefinition::revengeChance},
    {"ShowThiefChance", &QuestDefinition::showThiefChance},
    {"StealItemChance", &QuestDefinition::stealItemChance},
    {"ThiefLeaveChance", &QuestDefinition::thiefLeaveChance},
    {"RecruitChance", &QuestDefinition::recruitChance},
    {"GroupAttackChance", &QuestDefinition::groupAttackChance},
    {"ProjectileChance", &QuestDefinition::projectileChance},
    {"NpcGatherSuccessChance", &QuestDefinition::npcGatherSuccessChance},
    {"NpcGatherFailureChance", &QuestDefinition::npcGatherFailureChance},
    {"NpcGatherRescueChance", &QuestDefinition::npcGatherRescueChance},
    {"NpcGatherNothingChance", &QuestDefinition::npcGatherNothingChance},
    {"NpcEscapeRescueChance", &QuestDefinition::npcEscapeRescueChance},
    {"KidnapChance", &QuestDefinition::kidnapChance},
    {"SplitChance", &QuestDefinition::splitChance},
    {"AddFollowerChance", &QuestDefinition::addFollowerChance},
    {"WinWarChance", &QuestDefinition::winWarChance},
    {"NpcDeathChance", &QuestDefinition::npcDeathChance},
    {"StealChance", &QuestDefinition::stealChance},
    {"NoEventChance", &QuestDefinition::noEventChance},

    // Follow-up quests.
    {"OnStartQuestName", &QuestDefinition::onStartQuestName},
    {"OnStartQuestChance", &QuestDefinition::onStartQuestChance},
    {"OnStartQuestOnlyOne", &QuestDefinition::onStartQuestOnlyOne},
    {"OnEventQuestName", &QuestDefinition::onEventQuestName},
    {"OnEventQuestChance", &QuestDefinition::onEventQuestChance},
    {"OnEventQuestOnlyOne", &QuestDefinition::onEventQuestOnlyOne},
    {"OnFailQuestName", &QuestDefinition::onFailQuestName},
    {"OnFailQuestChance", &QuestDefinition::onFailQuestChance},
    {"OnFailQuestOnlyOne", &QuestDefinition::onFailQuestOnlyOne},
    {"OnCompleteQuestName", &QuestDefinition::onCompleteQuestName},
    {"OnCompleteQuestChance", &QuestDefinition::onCompleteQuestChance},
    {"OnCompleteQuestOnlyOne", &QuestDefinition::onCompleteQuestOnlyOne},
    {"OnSolveQuestName", &QuestDefinition::onSolveQuestName},
    {"OnSolveQuestChance", &QuestDefinition::onSolveQuestChance},
    {"OnSolveQuestOnlyOne", &QuestDefinition::onSolveQuestOnlyOne},

    // Dialogs and town attacks.
    {"OnStartDialog", &QuestDefinition::onStartDialog},
    {"OnFailDialog", &QuestDefinition::onFailDialog},
    {"OnSolveDialog", &QuestDefinition::onSolveDialog},
    {"TownAttackChance", &QuestDefinition::townAttackChance},
    {"TownAttackMinLevel", &QuestDefinition::townAttackMinLevel},
    {"EndChance", &QuestDefinition::endChance},
    {"EndOnSuccess", &QuestDefinition::endOnSuccess},
    {"MinEventLevelDiff", &QuestDefinition::minEventLevelDiff},
    {"MaxEventLevelDiff", &QuestDefinition::maxEventLevelDiff},
    {"LevelChange", &QuestDefinition::levelChange},

    // Texts.
    {"AnnounceText", &QuestDefinition::announceText},
    {"TitleText", &QuestDefinition::titleText},
    {"Text", &QuestDefinition::text},
    {"EventText", &QuestDefinition::eventText},
    {"LateText", &QuestDefinition::lateText},
    {"SolveText", &QuestDefinition::solveText},
    {"TalkToText", &QuestDefinition::talkToText},
    {"KilledText", &QuestDefinition::killedText},
    {"SolvedByNpcText", &QuestDefinition::solvedByNpcText},
    {"NpcDiedText", &QuestDefinition::npcDiedText},
    {"EndText", &QuestDefinition::endText},
    {"TitleList", &QuestDefinition::titleList},
    {"TextList", &QuestDefinition::textList},
    {"MalePronoun", &QuestDefinition::malePronoun},
    {"FemalePronoun", &QuestDefinition::femalePronoun},

    // Success and level.
    {"StartSuccess", &QuestDefinition::startSuccess},
    {"SuccessMult", &QuestDefinition::successMult},
    {"MinSuccess", &QuestDefinition::minSuccess},
    {"SuccessForParent", &QuestDefinition::successForParent},
    {"MinLevelChange", &QuestDefinition::minLevelChange},
    {"MaxLevelChange", &QuestDefinition::maxLevelChange},
    {"MinLevel", &QuestDefinition::minLevel},
    {"MinReputationLevel", &QuestDefinition::minReputationLevel},
    {"MinGameTime", &QuestDefinition::minGameTime},
    // Only a named difficulty is converted; none means any difficulty.
    {"RequiredDifficulty", &QuestDefinition::requiredDifficulty, worldDifficultyLevelFromName,
     QuestDefinition::kNoRequiredDifficulty, EmptyName::Fallback},
    {"ReputationMult", &QuestDefinition::reputationMult},

    // Returning and quest givers.
    {"ReturnForReward", &QuestDefinition::returnForReward},
    {"ReturnToMonster", &QuestDefinition::returnToMonster},
    {"ReturnToSpecificNpc", &QuestDefinition::returnToSpecificNpc},
    {"ReturnNpcType", &QuestDefinition::returnNpcType, npcTypeFromName, NpcType::None},
    {"NeedNpcType", &QuestDefinition::needNpcType, npcTypeFromName, NpcType::None},
    {"PickRandomNpc", &QuestDefinition::pickRandomNpc},
    {"ReputationChange", &QuestDefinition::reputationChange},
    {"StartMult", &QuestDefinition::startMult},
    {"MultChange", &QuestDefinition::multChange},
    {"MaxMult", &QuestDefinition::maxMult},

    // Status effect and duplicates.
    {"StatusEffect", &QuestDefinition::statusEffect},
    {"ApplyStatusEffectOnPickup", &QuestDefinition::applyStatusEffectOnPickup},
    {"DuplicatesAllowed", &QuestDefinition::duplicatesAllowed},
    {"NoDuplicatesOfSameType", &QuestDefinition::noDuplicatesOfSameType},
    {"NoDuplicateRewards", &QuestDefinition::noDuplicateRewards},

    // Monsters and places.
    {"AttackTownCenterChance", &QuestDefinition::attackTownCenterChance},
    {"MaxDistance", &QuestDefinition::maxDistance},
    {"MaxMonsters", &QuestDefinition::maxMonsters},
    {"EffectModelName", &QuestDefinition::effectModelName},
    {"MonsterRarityMultiplier", &QuestDefinition::monsterRarityMultiplier},
    {"CanRemoveFromAge", &QuestDefinition::canRemoveFromAge},
    {"UseDifficultyTimeMult", &QuestDefinition::useDifficultyTimeMult},
    {"HasUniqueMonster", &QuestDefinition::hasUniqueMonster},
    {"Important", &QuestDefinition::important},
    {"MinHealth", &QuestDefinition::minHealth},
    {"MaxHealth", &QuestDefinition::maxHealth},
    {"NeedsMonsterType", &QuestDefinition::needsMonsterType},
    {"ForceLevel", &QuestDefinition::forceLevel},
    {"NextQuest", &QuestDefinition::nextQuest},
    {"SkipIfSolved", &QuestDefinition::skipIfSolved},
    {"CanSolveFromClient", &QuestDefinition::canSolveFromClient},
    {"LevelBonus", &QuestDefinition::levelBonus},
    {"AlwaysHigherLevel", &QuestDefinition::alwaysHigherLevel},
    {"HasWorldLevel", &QuestDefinition::hasWorldLevel},
    {"HasDestWorldLevel", &QuestDefinition::hasDestWorldLevel},
    {"AboveGroundOnly", &QuestDefinition::aboveGroundOnly},
    {"RequiresUnexploredLevel", &QuestDefinition::requiresUnexploredLevel},
    {"InTown", &QuestDefinition::inTown},
    {"NotInTown", &QuestDefinition::notInTown},
    {"NoPlayerInTown", &QuestDefinition::noPlayerInTown},
    {"TutorialEnd", &QuestDefinition::tutorialEnd},
    {"MinItemsStolen", &QuestDefinition::minItemsStolen},
    {"MaxItemsStolen", &QuestDefinition::maxItemsStolen},
    {"MonsterType", &QuestDefinition::monsterType},
    {"DamageMult", &QuestDefinition::damageMult},
    {"SafeRange", &QuestDefinition::safeRange},
    {"PlayerNearDistance", &QuestDefinition::playerNearDistance},
    {"NoEventsNearPlayer", &QuestDefinition::noEventsNearPlayer},
    {"MonsterSpawnChanceMult", &QuestDefinition::monsterSpawnChanceMult},
    {"RequiresMonstersThatMove", &QuestDefinition::requiresMonstersThatMove},

    // Defaults for generated targets.
    {"DefaultMonster", &QuestDefinition::defaultMonster},
    {"DefaultMonsterArchetype", &QuestDefinition::defaultMonsterArchetype},
    {"DefaultItem", &QuestDefinition::defaultItem},
    {"DefaultLevel", &QuestDefinition::defaultLevel},
    {"DefaultArea", &QuestDefinition::defaultArea},

    // Links with a parent quest.
    {"AlwaysAdd", &QuestDefinition::alwaysAdd},
    {"SyncSeedWithParent", &QuestDefinition::syncSeedWithParent},
    {"SyncNpcName", &QuestDefinition::syncNpcName},
    {"SyncNpc", &QuestDefinition::syncNpc},
    {"SyncVictim", &QuestDefinition::syncVictim},
    {"MaxSyncTries", &QuestDefinition::maxSyncTries},

    // Sounds and flags.
    {"AnnounceSound", &QuestDefinition::announceSound},
    {"SolveSound", &QuestDefinition::solveSound},
    {"ActiveQuest", &QuestDefinition::activeQuest},
    {"DontEndNearPlayer", &QuestDefinition::dontEndNearPlayer},
    {"CanPickupExtra", &QuestDefinition::canPickupExtra},
    {"QuestSolvedBit", &QuestDefinition::questSolvedBit},
    {"QuestSolvedBitExact", &QuestDefinition::questSolvedBitExact},
    {"Alpha", &QuestDefinition::alpha},
    {"RandomQuestChance", &QuestDefinition::randomQuestChance},
    {"RandomEventChance", &QuestDefinition::randomEventChance},
    {"VariantChance", &QuestDefinition::variantChance},
    {"AutoGiveToPlayer", &QuestDefinition::autoGiveToPlayer},
    {"AutoGiveToPlayerWhenCompleted", &QuestDefinition::autoGiveToPlayerWhenCompleted},
    {"AutoShowQuest", &QuestDefinition::autoShowQuest},
    {"AutoSolveQuest", &QuestDefinition::autoSolveQuest},
    {"UnlockClass", &QuestDefinition::unlockClass},
    {"EntitiesAlreadySpawned", &QuestDefinition::entitiesAlreadySpawned},

    // Triggers.
    {"TriggerName", &QuestDefinition::triggerName},
    {"TriggerObject", &QuestDefinition::triggerObject},
    {"TriggerObjectFade", &QuestDefinition::triggerObjectFade},
    {"TriggerSpawn", &QuestDefinition::triggerSpawn},

    // Quest givers, victims and questions.
    {"Optional", &QuestDefinition::optional},
    {"HideLevel", &QuestDefinition::hideLevel},
    {"NeedRandomNpcName", &QuestDefinition::needRandomNpcName},
    {"NeedRandomNpcGender", &QuestDefinition::needRandomNpcGender},
    {"NpcTypeName", &QuestDefinition::npcTypeName},
    {"NeedVictim", &QuestDefinition::needVictim},
    {"RemoveNpc", &QuestDefinition::removeNpc},
    {"GoalMonsterQuestion", &QuestDefinition::goalMonsterQuestion},
    {"QuestGiverQuestion", &QuestDefinition::questGiverQuestion},
    {"QuestionFormat", &QuestDefinition::questionFormat},
    {"AnswerFormat", &QuestDefinition::answerFormat},
    {"HateMult", &QuestDefinition::hateMult},
    {"FailIfNoVictims", &QuestDefinition::failIfNoVictims},
    {"ReputationChangeSuccess", &QuestDefinition::reputationChangeSuccess},
    {"ReputationChangeFail", &QuestDefinition::reputationChangeFail},
    {"AddNpcToTown", &QuestDefinition::addNpcToTown},

    // Modifiers and special kinds.
    {"WorldModifier", &QuestDefinition::worldModifier},
    {"OwnKind", &QuestDefinition::ownKind},
    {"SpecificLevel", &QuestDefinition::specificLevel},
    {"NeedsGuard", &QuestDefinition::needsGuard},
    {"BetNoDeath", &QuestDefinition::betNoDeath},
    {"ExtraEnhancement", &QuestDefinition::extraEnhancement},
    {"AggressiveNpc", &QuestDefinition::aggressiveNpc},
    {"PersonalChest", &QuestDefinition::personalChest},
    {"Epic", &QuestDefinition::epic},
    {"SpawnEventsWhenCompleted", &QuestDefinition::spawnEventsWhenCompleted},
    {"SolveConditionFood", &QuestDefinition::solveConditionFood},
    {"Crime", &QuestDefinition::crime},
    {"Hidden", &QuestDefinition::hidden},
    {"StayHidden", &QuestDefinition::stayHidden},
    {"NoPortal", &QuestDefinition::noPortal},
    {"EdgeOfTown", &QuestDefinition::edgeOfTown},

    // Waves.
    {"NumWaves", &QuestDefinition::numWaves},
    {"TimeBetweenWaves", &QuestDefinition::timeBetweenWaves},
    {"TimeBetweenWavesChange", &QuestDefinition::timeBetweenWavesChange},
    {"TimeBetweenWavesMin", &QuestDefinition::timeBetweenWavesMin},
    {"ExtraMonstersPerWave", &QuestDefinition::extraMonstersPerWave},
    {"Quiet", &QuestDefinition::quiet},
    {"SpecificHappinessChange", &QuestDefinition::specificHappinessChange},
    {"BlocksGate", &QuestDefinition::blocksGate},
    {"AlwaysMaxLevel", &QuestDefinition::alwaysMaxLevel},
    {"FallenHero", &QuestDefinition::fallenHero},
    {"SpecialRoom", &QuestDefinition::specialRoom},
    {"HighStress", &QuestDefinition::highStress},
};
}  // namespace

// Gives each field its initialiser from the header: numbers at 0, flags false, entry pointers
// null, strings and lists empty, and the enumeration fields at None, Normal or
// kNoRequiredDifficulty. Because it is defaulted outside the class, it counts as user-provided, so
// even QuestDefinition() with empty parentheses does not zero the object first. A new number, flag
// or pointer added without an initialiser would therefore hold an indeterminate value in a heap or
// stack object until a load sets it, and a load with a null entry would leave it so.
QuestDefinition::QuestDefinition() = default;

// The strings, lists and arrays release themselves through their own destructors. The entries
// behind itemReward, chestReward, statusEffect, defaultItem, defaultArea, triggerObject,
// triggerSpawn and crime are left alone, because those fields are plain pointers that refer to an
// entry without owning it. Two quests may name the same entry, so deleting it here would leave the
// other quest with a dangling pointer. A new field that does own memory should be a type that
// cleans up after itself, which keeps this destructor defaulted.
QuestDefinition::~QuestDefinition() = default;

// Works in two passes over one reader: first the rows of kQuestKeys, then twelve more keys for the
// answers, three for each number from 0 to 3. The passes write different fields, so neither
// depends on a value the other has read; their order decides only which keys are looked up first.
// A new setting normally needs two edits, a field with an initialiser in the header and a row in
// the table, and no change to this method. A setting that exists once per answer belongs in the
// loop instead.
void QuestDefinition::loadFromDatabase(DatabaseEntry* entry) {
    // Leaves before the reader is built, so the code below can count on an entry being there.
    // Nothing is reset on this path: a fresh object keeps its initial values, while an object that
    // was loaded earlier keeps what that load gave it. The caller gets no result that tells the
    // two outcomes apart, so one that needs to know has to test the entry itself.
    if (!entry) return;
    // Both passes share this reader, so the table keys and the answer keys come from the same
    // entry. It is a local that ends with the method, and the values it finds are stored in this
    // object. The entry pointers among the fields outlive it, however, so the entries they refer
    // to have to stay alive for as long as the definition is used.
    const EntryReader r(entry);
    // The table goes in without a count or an end row, so its length comes from its array type; a
    // row added to it is picked up with no edit here. Turning it into a plain pointer would lose
    // that length. Six rows also carry a converter and a fallback: QuestType, NpcReward,
    // MinItemRarity, RequiredDifficulty, ReturnNpcType and NeedNpcType. In each of them the
    // fallback equals the field's initialiser in the header, so the two places have to be changed
    // together, or an object that was never loaded would differ from one that fell back.
    readKeys(r, *this, kQuestKeys);

    // Follow-up quests per answer: exactly four of each, numbered from 0.
    for (int32_t answer = 0; answer < kAnswerCount; ++answer) {
        // The number becomes part of the key and is also the array index: with answer at 2, the
        // key is OnAnswer2QuestName and the names go to element 2. Key and index have to keep the
        // same base, since shifting only one of them would attach follow-up quests to the wrong
        // answer. The cast turns the signed counter into the array's unsigned index type, and
        // loses nothing because answer runs from 0 to 3. The names stay text, so this step does
        // not need the named quests to be loaded yet.
        r.getStringList(formatString("OnAnswer%dQuestName", answer), onAnswerQuestName[size_t(answer)]);
        // Chances have a key and a list of their own, so for answer 2 they come from
        // OnAnswer2QuestChance and not from the list of names. The lengths of the two lists are
        // not compared here. Code that walks them side by side has to take its bound from both, as
        // an entry may hold three names and only two chances.
        r.getFloatList(formatString("OnAnswer%dQuestChance", answer), onAnswerQuestChance[size_t(answer)]);
        // The flag comes back as a return value, whereas the two lists above are handed over to be
        // filled, so this element is overwritten by each load with a non-null entry, including a
        // second load of the same object. The last key the loop asks for is OnAnswer3QuestOnlyOne;
        // a key numbered 4 in the data would go unread unless kAnswerCount were raised.
        onAnswerQuestOnlyOne[size_t(answer)] = r.getBool(formatString("OnAnswer%dQuestOnlyOne", answer));
    }
}
