/*
 * Supplies the row tables from which the settings struct gets its members and the loader its key
 * names. The macro passed as X decides what a row becomes: GameSystemConstants passes declaring
 * macros, which use the member name and, for families, the count, and ignore the key texts and
 * name sources. A family value sits at the index of its name, so the names must keep the order of
 * the enum that supplies the count. Families built on a NameTable, such as gTradeRouteTable, need
 * that table filled before their keys are read; the GameData constructor does this ahead of the
 * loading sequence.
 */
#pragma once
// The plain keys and key families of the "GameSystem" entry, one line each.
// Every list is expanded twice: into the members of GameSystemConstants and
// into the loader's tables, so a key is declared and read from one place.
//
// Plain keys: X(member, "Key"). Families: X(member, count, "Prefix", names,
// "Suffix") read the keys Prefix + each name + Suffix into member[count];
// `names` is a NameSource (a fixed name array or a filled NameTable).
// Keys with conversions of their own (colours, fonts, sizes, the start
// position, the fill lists...) are read by hand in GameSystemLoader.cpp.

// Signed 32-bit integers.
#define GAMESYSTEM_INT_KEYS(X)                                          \
    /* progression */                                                   \
    X(maxLevel, "MaxLevel")                                             \
    X(maxXpLevelDiff, "MaxXpLevelDiff")                                 \
    X(maxReputationLevel, "MaxReputationLevel")                         \
    X(baseSkillPointsPerLevel, "BaseSkillPointsPerLevel")               \
    X(levelsBetweenSkillPointRaises, "LevelsBetweenSkillPointRaises")   \
    X(skillPointRaise, "SkillPointRaise")                               \
    X(startingSkillPoints, "StartingSkillPoints")                       \
    X(attributePointsPerLevel, "AttributePointsPerLevel")               \
    /* economy */                                                       \
    X(maxMoney, "MaxMoney")                                             \
    X(minSellPercentPrice, "MinSellPercentPrice")                       \
    /* inventory layout */                                              \
    X(bookshelfSize, "BookshelfSize")                                   \
    X(inventorySize, "InventorySize")                                   \
    X(inventoryPowerupsStart, "InventoryPowerupsStart")                 \
    X(inventoryNumPowerups, "InventoryNumPowerups")                     \
    X(inventoryKeysStart, "InventoryKeysStart")                         \
    X(inventoryNumKeys, "InventoryNumKeys")                             \
    X(inventoryTempSlot, "InventoryTempSlot")                           \
    /* covenants */                                                     \
    X(maxRecruits, "MaxRecruits")                                       \
    X(minAiCovenants, "MinAiCovenants")                                 \
    X(maxAiCovenants, "MaxAiCovenants")                                 \
    X(maxInfluence, "MaxInfluence")                                     \
    /* monsters, spawning and world events */                           \
    X(bonusChestGoodDepth, "BonusChestGoodDepth")                       \
    X(bonusChestGreatDepth, "BonusChestGreatDepth")                     \
    X(rewardChestLevelBonus, "RewardChestLevelBonus")                   \
    X(minLevelForHigherLevelMonsters, "MinLevelForHigherLevelMonsters") \
    X(minWorldModifiers, "MinWorldModifiers")                           \
    X(maxWorldModifiers, "MaxWorldModifiers")                           \
    X(earthquakeMaxGroundWeakness, "EarthquakeMaxGroundWeakness")       \
    /* winning and scores */                                            \
    X(scoreForSecret, "ScoreForSecret")                                 \
    X(scoreForSuperSecret, "ScoreForSuperSecret")                       \
    X(bronzeTrophyPoints, "BronzeTrophyPoints")                         \
    X(silverTrophyPoints, "SilverTrophyPoints")                         \
    X(goldTrophyPoints, "GoldTrophyPoints")                             \
    X(bonusFirstBloodScore, "BonusFirstBloodScore")                     \
    X(bonusNoLivesLeftScore, "BonusNoLivesLeftScore")                   \
    X(bonusBigPainScore, "BonusBigPainScore")                           \
    X(bonusBigPainDamage, "BonusBigPainDamage")                         \
    X(bonusOverkillScore, "BonusOverkillScore")                         \
    X(bonusKillingSpreeScore, "BonusKillingSpreeScore")                 \
    X(bonusKillingSpreeCount, "BonusKillingSpreeCount")                 \
    X(bonusSpecificKillingSpreeScore, "BonusSpecificKillingSpreeScore") \
    X(bonusSpecificKillingSpreeCount, "BonusSpecificKillingSpreeCount") \
    X(bonusCourageSpreeScore, "BonusCourageSpreeScore")                 \
    X(bonusCourageSpreeHealth, "BonusCourageSpreeHealth")               \
    X(bonusObjectKillingSpreeScore, "BonusObjectKillingSpreeScore")     \
    X(bonusObjectKillingSpreeCount, "BonusObjectKillingSpreeCount")     \
    X(bonusMassacreScore, "BonusMassacreScore")                         \
    X(bonusMassacreCount, "BonusMassacreCount")                         \
    X(bonusCloseCallScore, "BonusCloseCallScore")                       \
    X(bonusCloseCallMinHealth, "BonusCloseCallMinHealth")               \
    X(bonusCloseCallMaxHealth, "BonusCloseCallMaxHealth")               \
    X(bonusNearDeathScore, "BonusNearDeathScore")                       \
    X(bonusNearDeathMinHealth, "BonusNearDeathMinHealth")               \
    X(bonusNearDeathMaxHealth, "BonusNearDeathMaxHealth")               \
    /* a hero's life */                                                 \
    X(townSavedReputationChange, "TownSavedReputationChange")           \
    X(semiHardcorePenalty, "SemiHardcorePenalty")                       \
    X(maxHunger, "MaxHunger")                                           \
    /* presentation and controls */                                     \
    X(lowHealthSoundWarningLevel, "LowHealthSoundWarningLevel")         \
    X(rightClickSkillSlotIndex, "RightClickSkillSlotIndex")             \
    X(parsedCharacterLevelShift, "ParsedCharacterLevelShift")           \
    /* town life */                                                     \
    X(happinessStartMin, "HappinessStartMin")                           \
    X(happinessStartMax, "HappinessStartMax")                           \
    X(localHeroMinHappiness, "LocalHeroMinHappiness")

// 32-bit floats (0 when absent).
#define GAMESYSTEM_FLOAT_KEYS(X)                                                      \
    /* progression */                                                                 \
    X(baseXpNeededEachLevel, "BaseXpNeededEachLevel")                                 \
    X(easyGoalEachLevel, "EasyGoalEachLevel")                                         \
    X(hardGoalEachLevel, "HardGoalEachLevel")                                         \
    X(baseReputationNeededEachLevel, "BaseReputationNeededEachLevel")                 \
    X(xpBonusWeakRecruits, "XpBonusWeakRecruits")                                     \
    X(levelDiscoveryXpMult, "LevelDiscoveryXpMult")                                   \
    X(secretDiscoveryXpMult, "SecretDiscoveryXpMult")                                 \
    X(pickLockXpMult, "PickLockXpMult")                                               \
    X(disarmedTrapXpMult, "DisarmedTrapXpMult")                                       \
    X(levelClearedXpMult, "LevelClearedXpMult")                                       \
    /* economy */                                                                     \
    X(intervalForPriceIncrease, "IntervalForPriceIncrease")                           \
    X(priceIncreaseEachInterval, "PriceIncreaseEachInterval")                         \
    X(armorValueMultCloth, "ArmorValueMultCloth")                                     \
    X(armorValueMultLeather, "ArmorValueMultLeather")                                 \
    X(armorValueMultMail, "ArmorValueMultMail")                                       \
    X(armorValueMultPlate, "ArmorValueMultPlate")                                     \
    X(moneyChance, "MoneyChance")                                                     \
    X(minMoneyBase, "MinMoneyBase")                                                   \
    X(maxMoneyBase, "MaxMoneyBase")                                                   \
    X(minMoneyPerLevel, "MinMoneyPerLevel")                                           \
    X(maxMoneyPerLevel, "MaxMoneyPerLevel")                                           \
    X(minSellPercent, "MinSellPercent")                                               \
    X(maxSellPercent, "MaxSellPercent")                                               \
    X(minRepairCostPercent, "MinRepairCostPercent")                                   \
    X(maxRepairCostPercent, "MaxRepairCostPercent")                                   \
    X(minIdentifyCostPercent, "MinIdentifyCostPercent")                               \
    X(maxIdentifyCostPercent, "MaxIdentifyCostPercent")                               \
    X(tradeAdditionPercent, "TradeAdditionPercent")                                   \
    X(gamblePercent, "GamblePercent")                                                 \
    X(donationMult, "DonationMult")                                                   \
    /* items */                                                                       \
    X(baseItemTimeOnGround, "BaseItemTimeOnGround")                                   \
    X(createGateTime, "CreateGateTime")                                               \
    X(initDurabilityMin, "InitDurabilityMin")                                         \
    X(initDurabilityMax, "InitDurabilityMax")                                         \
    X(cursedItemRequirementsMult, "CursedItemRequirementsMult")                       \
    X(egoDamageMult, "EgoDamageMult")                                                 \
    X(egoArmorMult, "EgoArmorMult")                                                   \
    X(egoDefenseMult, "EgoDefenseMult")                                               \
    X(crystalDamageMult, "CrystalDamageMult")                                         \
    X(crystalArmorMult, "CrystalArmorMult")                                           \
    X(obsidianDamageMult, "ObsidianDamageMult")                                       \
    X(obsidianArmorMult, "ObsidianArmorMult")                                         \
    X(minEgoWeaponLevelChance, "MinEgoWeaponLevelChance")                             \
    /* world geometry and time */                                                     \
    X(unitsPerFoot, "UnitsPerFoot")                                                   \
    X(realToWorldTimeFactor, "RealToWorldTimeFactor")                                 \
    X(sunsetStart, "SunsetStart")                                                     \
    X(sunsetEnd, "SunsetEnd")                                                         \
    X(sunriseStart, "SunriseStart")                                                   \
    X(sunriseEnd, "SunriseEnd")                                                       \
    /* combat */                                                                      \
    X(pvpDamageMult, "PvpDamageMult")                                                 \
    X(armorReasonablePerLevel, "ArmorReasonablePerLevel")                             \
    X(armorReasonableBase, "ArmorReasonableBase")                                     \
    X(armorMaxPercent, "ArmorMaxPercent")                                             \
    X(resistanceReasonablePerLevel, "ResistanceReasonablePerLevel")                   \
    X(resistanceReasonableBase, "ResistanceReasonableBase")                           \
    X(resistanceMaxPercent, "ResistanceMaxPercent")                                   \
    X(resurrectHealthPercent, "ResurrectHealthPercent")                               \
    X(resurrectPowerPercent, "ResurrectPowerPercent")                                 \
    X(guardHateMult, "GuardHateMult")                                                 \
    X(healHateMult, "HealHateMult")                                                   \
    X(specialHitScreenShakeStrength, "SpecialHitScreenShakeStrength")                 \
    X(specialHitScreenShakeTime, "SpecialHitScreenShakeTime")                         \
    X(specialHitDamagePercent, "SpecialHitDamagePercent")                             \
    X(perceptionMult, "PerceptionMult")                                               \
    X(perceptionChanceChange, "PerceptionChanceChange")                               \
    X(lockPickMult, "LockPickMult")                                                   \
    X(lockPickChanceChange, "LockPickChanceChange")                                   \
    X(lockPickFailTrapChance, "LockPickFailTrapChance")                               \
    X(minTimerBarTime, "MinTimerBarTime")                                             \
    /* monsters, spawning and world events */                                         \
    X(monsterRespawnTime, "MonsterRespawnTime")                                       \
    X(monsterRespawnTimePlayerKilled, "MonsterRespawnTimePlayerKilled")               \
    X(respawnMinPlayerDistance, "RespawnMinPlayerDistance")                           \
    X(respawnTimeChangePerKill, "RespawnTimeChangePerKill")                           \
    X(undeadSpreadUprisingChance, "UndeadSpreadUprisingChance")                       \
    X(monsterKilledWarOnTownChance, "MonsterKilledWarOnTownChance")                   \
    X(monsterKilledMonsterWarChance, "MonsterKilledMonsterWarChance")                 \
    X(monsterKillMonsterUpgradeChance, "MonsterKillMonsterUpgradeChance")             \
    X(monsterKillNpcUpgradeChance, "MonsterKillNpcUpgradeChance")                     \
    X(monsterKillPlayerUpgradeChance, "MonsterKillPlayerUpgradeChance")               \
    X(eventTimeMultPerPlayer, "EventTimeMultPerPlayer")                               \
    /* earthquakes and screen shake */                                                \
    X(earthquakeStepDistance, "EarthquakeStepDistance")                               \
    X(earthquakeMaxStrength, "EarthquakeMaxStrength")                                 \
    X(earthquakeInitialWeakenChance, "EarthquakeInitialWeakenChance")                 \
    X(earthquakeFurtherWeakenChance, "EarthquakeFurtherWeakenChance")                 \
    X(earthquakeScreenShakeStrength, "EarthquakeScreenShakeStrength")                 \
    X(earthquakeScreenShakeTime, "EarthquakeScreenShakeTime")                         \
    X(screenShakeEarthquakeMax, "ScreenShakeEarthquakeMax")                           \
    X(earthquakeScreenShakeStrengthDistMult, "EarthquakeScreenShakeStrengthDistMult") \
    X(earthquakeScreenShakeTimeDistMult, "EarthquakeScreenShakeTimeDistMult")         \
    /* winning and scores */                                                          \
    X(killAllMonstersScoreMult, "KillAllMonstersScoreMult")                           \
    X(foundAllSecretsScoreMult, "FoundAllSecretsScoreMult")                           \
    X(winConfirmTime, "WinConfirmTime")                                               \
    X(scoreMultCursedMode, "ScoreMultCursedMode")                                     \
    X(scoreMultEgoMode, "ScoreMultEgoMode")                                           \
    X(scoreMultUnluckyMode, "ScoreMultUnluckyMode")                                   \
    X(scoreMultPovertyMode, "ScoreMultPovertyMode")                                   \
    X(scoreMultHonorableDeathMode, "ScoreMultHonorableDeathMode")                     \
    X(scoreMultFragileMode, "ScoreMultFragileMode")                                   \
    X(scoreMultClumsyMode, "ScoreMultClumsyMode")                                     \
    X(scoreMultPermanentlyLostMode, "ScoreMultPermanentlyLostMode")                   \
    X(scoreMultPrimaDonnaMode, "ScoreMultPrimaDonnaMode")                             \
    X(scoreMultHungerMode, "ScoreMultHungerMode")                                     \
    X(bonusOverkillDamageMult, "BonusOverkillDamageMult")                             \
    X(bonusKillingSpreeTime, "BonusKillingSpreeTime")                                 \
    X(bonusSpecificKillingSpreeTime, "BonusSpecificKillingSpreeTime")                 \
    X(bonusObjectKillingSpreeTime, "BonusObjectKillingSpreeTime")                     \
    X(bonusMassacreTime, "BonusMassacreTime")                                         \
    /* a hero's life */                                                               \
    X(obsoleteReputationPercent, "ObsoleteReputationPercent")                         \
    X(hungerPerSecond, "HungerPerSecond")                                             \
    /* multiplayer */                                                                 \
    X(entitySendDistX, "EntitySendDistX")                                             \
    X(entitySendDistY, "EntitySendDistY")                                             \
    X(monsterHealthIncreasePerExtraPlayer, "MonsterHealthIncreasePerExtraPlayer")     \
    X(extraItemsPerExtraPlayer, "ExtraItemsPerExtraPlayer")                           \
    /* presentation and controls */                                                   \
    X(useHintFadeInSpeed, "UseHintFadeInSpeed")                                       \
    X(useHintFadeOutSpeed, "UseHintFadeOutSpeed")                                     \
    X(useHintSize, "UseHintSize")                                                     \
    X(damageEventSpeed, "DamageEventSpeed")                                           \
    X(damageEventMaxTime, "DamageEventMaxTime")                                       \
    X(damageEventFadeTime, "DamageEventFadeTime")                                     \
    X(maxSelectedEntityDistance, "MaxSelectedEntityDistance")                         \
    X(overHeadIconSize, "OverHeadIconSize")                                           \
    X(overHeadIconAlpha, "OverHeadIconAlpha")                                         \
    X(minSelectionSize, "MinSelectionSize")                                           \
    X(onScreenDistance, "OnScreenDistance")                                           \
    X(playerBaseLightIntensity, "PlayerBaseLightIntensity")                           \
    X(clientTurnSpeed, "ClientTurnSpeed")                                             \
    X(clientTurnSpeedThreshold, "ClientTurnSpeedThreshold")                           \
    X(clientFastTurnSpeed, "ClientFastTurnSpeed")                                     \
    X(randomPlayerOptionChance, "RandomPlayerOptionChance")                           \
    /* covenants */                                                                   \
    X(influenceMultDestroyedCovenant, "InfluenceMultDestroyedCovenant")               \
    X(influenceMultCombatXp, "InfluenceMultCombatXp")                                 \
    X(influenceMultSecretXp, "InfluenceMultSecretXp")                                 \
    X(influenceMultQuestXp, "InfluenceMultQuestXp")                                   \
    X(influenceMultExplorationXp, "InfluenceMultExplorationXp")                       \
    X(taxPeriod, "TaxPeriod")                                                         \
    X(taxMult, "TaxMult")                                                             \
    /* rumours */                                                                     \
    X(rumorFailureChancePartial, "RumorFailureChancePartial")                         \
    X(rumorFailureChanceComplete, "RumorFailureChanceComplete")                       \
    X(rumorFailureChanceUnknownBackfire, "RumorFailureChanceUnknownBackfire")         \
    X(rumorFailureChanceCompleteBackfire, "RumorFailureChanceCompleteBackfire")       \
    X(rumorMinPercentChange, "RumorMinPercentChange")                                 \
    X(rumorMaxPercentChange, "RumorMaxPercentChange")                                 \
    /* hunger and money of NPCs */                                                    \
    X(npcHungerPerSecond, "NpcHungerPerSecond")                                       \
    X(npcFoodCostMult, "NpcFoodCostMult")                                             \
    X(foodOnCreditChance, "FoodOnCreditChance")                                       \
    X(npcStartingMoneyMaxMult, "NpcStartingMoneyMaxMult")                             \
    X(npcStartingMoneyDebtChance, "NpcStartingMoneyDebtChance")                       \
    X(npcStartingMoneyMinMult, "NpcStartingMoneyMinMult")                             \
    /* happiness */                                                                   \
    X(reputationToHappinessMult, "ReputationToHappinessMult")                         \
    X(positiveHappinessMult, "PositiveHappinessMult")                                 \
    X(negativeHappinessMult, "NegativeHappinessMult")                                 \
    X(lotteryChance, "LotteryChance")                                                 \
    X(lotteryHappinessChange, "LotteryHappinessChange")                               \
    X(giftHappinessChange, "GiftHappinessChange")                                     \
    X(giftMoneyChangeMult, "GiftMoneyChangeMult")                                     \
    /* reputation between NPCs and with heroes */                                     \
    X(defaultNpcReputation, "DefaultNpcReputation")                                   \
    X(reputationStartSpouseMin, "ReputationStartSpouseMin")                           \
    X(reputationStartSpouseMax, "ReputationStartSpouseMax")                           \
    X(reputationToNpcReputationMult, "ReputationToNpcReputationMult")                 \
    X(positiveReputationMult, "PositiveReputationMult")                               \
    X(negativeReputationMult, "NegativeReputationMult")                               \
    X(minReputationForMarriage, "MinReputationForMarriage")                           \
    X(minReputationForHappyMarriage, "MinReputationForHappyMarriage")                 \
    X(minReputationForSuitor, "MinReputationForSuitor")                               \
    X(minReputationForGoodFriends, "MinReputationForGoodFriends")                     \
    X(minReputationForFriends, "MinReputationForFriends")                             \
    X(maxReputationForDivorce, "MaxReputationForDivorce")                             \
    X(maxReputationForHate, "MaxReputationForHate")                                   \
    X(maxReputationForDislike, "MaxReputationForDislike")                             \
    X(roommateSpouseChance, "RoommateSpouseChance")                                   \
    X(banishReputationLevel, "BanishReputationLevel")                                 \
    X(banishVotePercent, "BanishVotePercent")                                         \
    X(banishHappinessChange, "BanishHappinessChange")                                 \
    X(renegadeHappiness, "RenegadeHappiness")                                         \
    /* fights, deaths and departures */                                               \
    X(reputationFight, "ReputationFight")                                             \
    X(reputationFightToDeath, "ReputationFightToDeath")                               \
    X(minHealthToStartFight, "MinHealthToStartFight")                                 \
    X(maxHealthToStopFight, "MaxHealthToStopFight")                                   \
    X(happinessFightMult, "HappinessFightMult")                                       \
    X(drunkFightChange, "DrunkFightChange")                                           \
    X(fightHappinessChangeMult, "FightHappinessChangeMult")                           \
    X(fightReputationChangeMult, "FightReputationChangeMult")                         \
    X(fightVictimReputationChange, "FightVictimReputationChange")                     \
    X(fightOthersReputationChange, "FightOthersReputationChange")                     \
    X(fightKillOthersReputationChange, "FightKillOthersReputationChange")             \
    X(npcKilledHappinessChangeFamily, "NpcKilledHappinessChangeFamily")               \
    X(npcKilledHappinessChangeInView, "NpcKilledHappinessChangeInView")               \
    X(npcKilledHappinessChangeFriendsMult, "NpcKilledHappinessChangeFriendsMult")     \
    X(npcSuccessfullKillHappinessChange, "NpcSuccessfullKillHappinessChange")         \
    X(npcLeftTownHappinessChangeFamily, "NpcLeftTownHappinessChangeFamily")           \
    X(npcLeftTownHappinessChangeFriendsMult, "NpcLeftTownHappinessChangeFriendsMult") \
    X(npcInViewDistance, "NpcInViewDistance")

// Switches: the key read as an integer, true when not 0.
#define GAMESYSTEM_BOOL_KEYS(X)                                               \
    X(canLoseReputationLevel, "CanLoseReputationLevel")                       \
    X(useLevelStartPosition, "UseLevelStartPosition")                         \
    /* combat and difficulty */                                               \
    X(useDpsForSkills, "UseDpsForSkills")                                     \
    X(enemySpecificCombatEvents, "EnemySpecificCombatEvents")                 \
    X(enforceSpellStandStill, "EnforceSpellStandStill")                       \
    X(useUserDifficulty, "UseUserDifficulty")                                 \
    /* world events */                                                        \
    X(spawnConnectingGates, "SpawnConnectingGates")                           \
    X(levelUpOnDungeonDepth, "LevelUpOnDungeonDepth")                         \
    X(clearKeysOnDungeonDepth, "ClearKeysOnDungeonDepth")                     \
    /* winning and losing */                                                  \
    X(usingCovenants, "UsingCovenants")                                       \
    X(winConditionCovenantsEliminated, "WinConditionCovenantsEliminated")     \
    X(winConditionAllPlayerQuestsSolved, "WinConditionAllPlayerQuestsSolved") \
    X(winConditionAllWorldQuestsSolved, "WinConditionAllWorldQuestsSolved")   \
    X(loseConditionCovenantEliminated, "LoseConditionCovenantEliminated")     \
    X(loseConditionMainNpcsDead, "LoseConditionMainNpcsDead")                 \
    X(forceWin, "ForceWin")                                                   \
    X(limitedLives, "LimitedLives")                                           \
    X(autoTarget, "AutoTarget")                                               \
    X(autoAttack, "AutoAttack")                                               \
    X(confirmWin, "ConfirmWin")                                               \
    X(shouldSolveAllQuestsOnWin, "ShouldSolveAllQuestsOnWin")                 \
    /* a hero's life */                                                       \
    X(usesSaveGames, "UsesSaveGames")                                         \
    X(useNewCharSkillBonuses, "UseNewCharSkillBonuses")                       \
    X(playerGetsCreditForAllKills, "PlayerGetsCreditForAllKills")             \
    X(resurrectBackInTown, "ResurrectBackInTown")                             \
    X(saveGlobalStats, "SaveGlobalStats")                                     \
    X(persistentCharacters, "PersistentCharacters")                           \
    X(carryGatesToNextWorld, "CarryGatesToNextWorld")                         \
    X(useStamina, "UseStamina")                                               \
    X(useDurability, "UseDurability")                                         \
    X(useSharedStash, "UseSharedStash")                                       \
    /* multiplayer */                                                         \
    X(shouldShareScore, "ShouldShareScore")                                   \
    X(shouldShareXP, "ShouldShareXP")                                         \
    X(shouldShareKeys, "ShouldShareKeys")                                     \
    X(shouldShareQuestBits, "ShouldShareQuestBits")                           \
    X(shouldShareGates, "ShouldShareGates")                                   \
    X(shouldSplitXP, "ShouldSplitXP")                                         \
    X(shouldSplitGold, "ShouldSplitGold")                                     \
    X(sendOnlyChatMessages, "SendOnlyChatMessages")                           \
    /* presentation and controls */                                           \
    X(showItemRarities, "ShowItemRarities")                                   \
    X(showLineOfSight, "ShowLineOfSight")                                     \
    X(showSelectedEntityIcon, "ShowSelectedEntityIcon")                       \
    X(showInGameDescriptions, "ShowInGameDescriptions")                       \
    X(rightClickSelectsOnly, "RightClickSelectsOnly")                         \
    X(showSkillDetails, "ShowSkillDetails")                                   \
    X(showStatusEffectDetails, "ShowStatusEffectDetails")                     \
    X(showItemDetails, "ShowItemDetails")                                     \
    X(eitherButtonToUseItem, "EitherButtonToUseItem")                         \
    X(rightClickSelects, "RightClickSelects")                                 \
    X(rightClickUsesSkill, "RightClickUsesSkill")                             \
    X(displayHistory, "DisplayHistory")                                       \
    /* town life */                                                           \
    X(townAlwaysActive, "TownAlwaysActive")

// Texts.
#define GAMESYSTEM_TEXT_KEYS(X)                     \
    X(modelNameLevelUp, "ModelNameLevelUp")         \
    X(gameName, "GameName")                         \
    X(bonusChestNormalName, "BonusChestNormalName") \
    X(bonusChestDecentName, "BonusChestDecentName") \
    X(bonusChestGoodName, "BonusChestGoodName")     \
    X(bonusChestGreatName, "BonusChestGreatName")

// Repeated keys read as lists.
#define GAMESYSTEM_TEXT_LIST_KEYS(X)  \
    X(startGameText, "StartGameText") \
    X(wonGameText, "WonGameText")     \
    X(lostGameText, "LostGameText")   \
    X(earthquakeWeaknessHazardName, "EarthquakeWeaknessHazardName")
// Integer lists have their own macro because the expansion fixes the element type: this row
// becomes a std::vector<int32_t>, while the hazard names and chances become vectors of strings and
// floats through the neighbouring macros. The three hazard vectors are declared separately, so
// nothing in their types ties their lengths together, and code that walks them side by side must
// not take equal sizes for granted. A further integer list needs a row of its own here, joined to
// this one with a line continuation.
#define GAMESYSTEM_INT_LIST_KEYS(X) X(earthquakeWeaknessHazardLevel, "EarthquakeWeaknessHazardLevel")
#define GAMESYSTEM_FLOAT_LIST_KEYS(X)                                   \
    X(earthquakeWeaknessHazardChance, "EarthquakeWeaknessHazardChance") \
    X(deathScoreMult, "DeathScoreMult")

// Families of integers.
#define GAMESYSTEM_INT_FAMILIES(X)                                                                               \
    X(maxBaseAttribute, kMaxBaseAttributeCount, "Max", NameSource(kCharacterStatNames), "")                      \
    X(itemRandomMagicModifiers, ItemRarity::Count, "Item", NameSource(kItemRarityNames), "RandomMagicModifiers") \
    X(difficultyMonsterLevelStart, WorldDifficultyLevel::Count, "DifficultyMonsterLevelStart",                   \
      NameSource(kWorldDifficultyLevelNames), "")                                                                \
    X(difficultyMonsterLevelEnd, WorldDifficultyLevel::Count, "DifficultyMonsterLevelEnd",                       \
      NameSource(kWorldDifficultyLevelNames), "")                                                                \
    X(difficultyLivesChange, WorldDifficultyLevel::Count, "DifficultyLivesChange",                               \
      NameSource(kWorldDifficultyLevelNames), "")

// Families of floats.
#define GAMESYSTEM_FLOAT_FAMILIES(X)                                                                                   \
    X(valueEachPoint, ItemValueStat::Count, "ValueEachPoint", NameSource(kItemValueStatNames), "")                     \
    X(xpMultMonster, MonsterRarity::Count, "XpMultMonster", NameSource(kMonsterRarityNames), "")                       \
    X(scoreMultMonster, MonsterRarity::Count, "ScoreMultMonster", NameSource(kMonsterRarityNames), "")                 \
    X(itemTimeOnGroundMult, ItemRarity::Count, "Item", NameSource(kItemRarityNames), "TimeOnGroundMult")               \
    X(itemDamageMult, ItemRarity::Count, "Item", NameSource(kItemRarityNames), "DamageMult")                           \
    X(itemArmorMult, ItemRarity::Count, "Item", NameSource(kItemRarityNames), "ArmorMult")                             \
    X(balanceBase, ItemRequirement::Count, "Balance", NameSource(kItemRequirementNames), "Base")                       \
    X(balancePerLevel, ItemRequirement::Count, "Balance", NameSource(kItemRequirementNames), "PerLevel")               \
    X(directDamagePercent, DamageType::Count, "DirectDamagePercent", NameSource(kDamageTypeNames), "")                 \
    X(damageOverTimePercent, DamageType::Count, "DamageOverTimePercent", NameSource(kDamageTypeNames), "")             \
    X(difficultyTimeMult, CovenantDifficultyLevel::Count, "DifficultyTimeMult",                                        \
      NameSource(kCovenantDifficultyLevelNames), "")                                                                   \
    X(difficultyArmorMult, WorldDifficultyLevel::Count, "DifficultyArmorMult", NameSource(kWorldDifficultyLevelNames), \
      "")                                                                                                              \
    X(difficultyDefenseMult, WorldDifficultyLevel::Count, "DifficultyDefenseMult",                                     \
      NameSource(kWorldDifficultyLevelNames), "")                                                                      \
    X(difficultyAttackMult, WorldDifficultyLevel::Count, "DifficultyAttackMult",                                       \
      NameSource(kWorldDifficultyLevelNames), "")                                                                      \
    X(difficultyHealthMult, WorldDifficultyLevel::Count, "DifficultyHealthMult",                                       \
      NameSource(kWorldDifficultyLevelNames), "")                                                                      \
    X(difficultyDamageMult, WorldDifficultyLevel::Count, "DifficultyDamageMult",                                       \
      NameSource(kWorldDifficultyLevelNames), "")                                                                      \
    X(difficultyResistanceMult, WorldDifficultyLevel::Count, "DifficultyResistanceMult",                               \
      NameSource(kWorldDifficultyLevelNames), "")                                                                      \
    X(difficultyMoveSpeedMult, WorldDifficultyLevel::Count, "DifficultyMoveSpeedMult",                                 \
      NameSource(kWorldDifficultyLevelNames), "")                                                                      \
    X(covenantPowerMult, CovenantPower::Count, "CovenantPowerMult", NameSource(gCovenantPowerTable), "")               \
    X(tradeRouteStart, TradeRoute::Count, "TradeRoute", NameSource(gTradeRouteTable), "Start")                         \
    X(tradeRouteMaxPercent, TradeRoute::Count, "TradeRoute", NameSource(gTradeRouteTable), "MaxPercent")               \
    X(tradeRouteIncreasePerHour, TradeRoute::Count, "TradeRoute", NameSource(gTradeRouteTable), "IncreasePerHour")     \
    X(rumorCostPerLevel, RumorPlanning::Count, "RumorCostPerLevel", NameSource(gRumorPlanningTable), "")               \
    X(rumorChance, RumorPlanning::Count, "RumorChance", NameSource(gRumorPlanningTable), "")

// Families of texts.
#define GAMESYSTEM_TEXT_FAMILIES(X)                                                                \
    X(attackSound, AttackSoundType::Count, "AttackSound", NameSource(gAttackSoundTypeTable), "")   \
    X(combatEffect, AttackSoundType::Count, "CombatEffect", NameSource(gAttackSoundTypeTable), "") \
    X(combatElementalEffect, DamageType::Count, "CombatElementalEffect", NameSource(kDamageTypeNames), "")
