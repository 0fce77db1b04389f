#pragma once
// The keys of a "Covenant" entry, one line per field of CovenantDefinition,
// grouped by topic. A field is named as its key (the one exception is the
// colour, read by hand beside the table). The kind says how it is read:
//   Float      the float of the key, 0 when absent or empty
//   Int        the integer of the key, 0 when absent or empty
//   Text       the text of the key, "" when absent
//   Clock      an integer number of minutes, normalised into a GameClock
//   Difficulty 4 floats: key + each CovenantDifficultyLevel name (Easy .. VeryHard)
//   Treaties   11 floats: key + each CovenantTreaty name (None .. BreakTradeRoute)
//   Routes     6 floats: key + each TradeRoute name (None .. Huge)
//   Curve      a straight line through key + "StartX"/"StartY" and "EndX"/"EndY"
//   TextList   every value of the repeated key, the Base chain's after the entry's own
//   FirstFloatList, FirstTextList   the same, but the Base chain's values only
//              when the entry (with its overriding and adding entries) gives none
//   EntryList  the entries named by the repeated key; a name that names no
//              entry leaves its slot empty
// Spellings such as "Similated", "Comparision" and "Aggresion" are the data's
// own and stay as they are.

#define COVENANT_DEFINITION_FIELDS(X)                                    \
    /* Identity */                                                       \
    X(Text, ShortName)                                                   \
    X(Text, SmallCrestName)                                              \
    X(Text, CrestName)                                                   \
    /* Per covenant difficulty */                                        \
    X(Difficulty, TimeBetweenSimilatedBattles)                           \
    X(Difficulty, PositiveRelationMult)                                  \
    X(Difficulty, NegativeRelationMult)                                  \
    /* Timing */                                                         \
    X(Float, TimePerAdventure)                                           \
    X(Float, TimeBetweenAdventures)                                      \
    X(Float, TimeBetweenRandomRelationChanges)                           \
    X(Float, TimeBetweenGuardChanges)                                    \
    X(Float, AdventureTypeTime)                                          \
    X(Float, StopRaidTime)                                               \
    /* Relation-change ranges */                                         \
    X(Float, RelationChangeMinNonAggression)                             \
    X(Float, RelationChangeMaxNonAggression)                             \
    X(Float, RelationChangeMinMutualProtection)                          \
    X(Float, RelationChangeMaxMutualProtection)                          \
    X(Float, RelationChangeMinAlliance)                                  \
    X(Float, RelationChangeMaxAlliance)                                  \
    X(Float, RelationChangeMinNormal)                                    \
    X(Float, RelationChangeMaxNormal)                                    \
    X(Float, RelationChangeMinEnemyOfFriend)                             \
    X(Float, RelationChangeMaxEnemyOfFriend)                             \
    X(Float, RelationChangeMinEnemyOfEnemy)                              \
    X(Float, RelationChangeMaxEnemyOfEnemy)                              \
    X(Float, RelationChangeMinFriendOfEnemy)                             \
    X(Float, RelationChangeMaxFriendOfEnemy)                             \
    X(Float, RelationChangeMinLongWar)                                   \
    X(Float, RelationChangeMaxLongWar)                                   \
    X(Float, RelationChangeMinWarStart)                                  \
    X(Float, RelationChangeMaxWarStart)                                  \
    X(Float, RelationChangeMinRaidStart)                                 \
    X(Float, RelationChangeMaxRaidStart)                                 \
    X(Float, RelationChangeMinSignedPeaceTreaty)                         \
    X(Float, RelationChangeMaxSignedPeaceTreaty)                         \
    X(Float, RelationChangeMinSignedNonAggressionPact)                   \
    X(Float, RelationChangeMaxSignedNonAggressionPact)                   \
    X(Float, RelationChangeMinSignedMutualProtectionPact)                \
    X(Float, RelationChangeMaxSignedMutualProtectionPact)                \
    X(Float, RelationChangeMinSignedAlliance)                            \
    X(Float, RelationChangeMaxSignedAlliance)                            \
    X(Float, RelationChangeMinDemandRejected)                            \
    X(Float, RelationChangeMaxDemandRejected)                            \
    X(Float, RelationChangeDemandAcceptedMult)                           \
    X(Float, RelationChangeMinTradeIgnored)                              \
    X(Float, RelationChangeMaxTradeIgnored)                              \
    X(Float, RelationChangeMinWeakLifeStone)                             \
    X(Float, RelationChangeMaxWeakLifeStone)                             \
    X(Float, RelationChangeMinDemandOfFriend)                            \
    X(Float, RelationChangeMaxDemandOfFriend)                            \
    X(Float, RelationChangeMinTradeWithEnemy)                            \
    X(Float, RelationChangeMaxTradeWithEnemy)                            \
    X(Float, RelationChangeMinKilledEnemy)                               \
    X(Float, RelationChangeMaxKilledEnemy)                               \
    X(Float, MaxDistanceThreateningMonster)                              \
    X(Float, RelationChangeMinKilledThreateningMonster)                  \
    X(Float, RelationChangeMaxKilledThreateningMonster)                  \
    /* Trade valuation */                                                \
    X(Float, RelationChangeEqualTrade)                                   \
    X(Float, MaxRelationChangePersistentTrade)                           \
    X(Float, RelationChangePersistentTradeMult)                          \
    X(Float, RelationChangePersistentTradeExtraMult)                     \
    X(Float, RelationChangeCrapItemsMult)                                \
    X(Int, MinComparisionGold)                                           \
    X(Float, RelationChangeMinDemand)                                    \
    X(Float, RelationChangeMaxDemand)                                    \
    X(Float, RelationChangeInfluenceMaxPerTrade)                         \
    X(Float, RelationChangeMultMyInfluence)                              \
    X(Float, RelationChangeMultTheirInfluence)                           \
    X(Int, MinComparisionInfluenceNumKills)                              \
    X(Float, GenericValueChunkPercent)                                   \
    X(Float, RelationChangeCrystalsMaxPerTrade)                          \
    X(Float, RelationChangeMultMyCrystals)                               \
    X(Float, RelationChangeMultTheirCrystals)                            \
    X(Int, MinComparisionCrystals)                                       \
    /* War */                                                            \
    X(Clock, MaxWarTime)                                                 \
    X(Float, MaxWarRelation)                                             \
    X(Difficulty, RelationStartRaid)                                     \
    X(Difficulty, RelationForPeaceTreaty)                                \
    X(Float, RelationForNonAggresionPact)                                \
    X(Float, RelationForMutualProtectionPact)                            \
    X(Float, RelationForAlliance)                                        \
    X(Float, RelationForAdventure)                                       \
    X(Float, RelationForAdventureMin)                                    \
    X(Float, RelationForAdventureChangeLowerLevel)                       \
    X(Float, RelationForAdventureChangeHigherLevel)                      \
    X(Float, MaxWeakLifeStone)                                           \
    /* Raids */                                                          \
    X(Float, RaidChanceMultBadRelations)                                 \
    X(Float, RaidChanceMultEnemyOfAlly)                                  \
    X(Float, RaidChanceMultEnemyRaiding)                                 \
    X(Float, RaidChanceMultEnemyBeingRaided)                             \
    X(Float, RaidChanceMultBeingRaided)                                  \
    X(Float, RaidChanceMultRaidedLately)                                 \
    X(Float, RaidChanceMultLifeStoneDanger)                              \
    X(Float, RaidChanceMultLifeStoneThreatened)                          \
    X(Float, RaidChanceMultLifeStoneDamaged)                             \
    X(Float, RaidChanceMultEnemyRaidingFriendTrade)                      \
    X(Float, RaidChanceMultEnemyRaidingFriendNonAggressionPact)          \
    X(Float, RaidChanceMultEnemyRaidingFriendMutualProtectionPact)       \
    X(Float, RaidChanceMultEnemyRaidingFriendAlliance)                   \
    X(Float, RaidChanceMultEnemyBeingRaidedByFriendTrade)                \
    X(Float, RaidChanceMultEnemyBeingRaidedByFriendNonAggressionPact)    \
    X(Float, RaidChanceMultEnemyBeingRaidedByFriendMutualProtectionPact) \
    X(Float, RaidChanceMultEnemyBeingRaidedByFriendAlliance)             \
    X(Clock, MinimumTimeBetweenRaids)                                    \
    X(Float, SlowStartTime)                                              \
    X(Float, LifeStoneDangerLevel)                                       \
    X(Float, LifeStoneThreatenedLevel)                                   \
    X(Float, LifeStoneDamagedLevel)                                      \
    X(Float, StopRaidChanceChangeLifeStoneDanger)                        \
    X(Float, StopRaidChanceChangeLifeStoneThreatened)                    \
    X(Float, StopRaidChanceChangeLifeStoneDamaged)                       \
    X(Float, StopRaidChanceChangeWinningRaid)                            \
    X(Float, StopRaidChanceChangeWinningRaidWell)                        \
    X(Float, StopRaidChanceChangeLosingRaid)                             \
    X(Float, StopRaidChanceChangeLosingRaidBadly)                        \
    X(Float, StopRaidChanceChangeBeingRaided)                            \
    X(Float, StopRaidChanceChangeMediumRaid)                             \
    X(Float, StopRaidChanceChangeLongRaid)                               \
    X(Float, WinningRaidLifeStoneDifference)                             \
    X(Float, WinningRaidWellLifeStoneDifference)                         \
    X(Clock, MediumRaidTime)                                             \
    X(Clock, LongRaidTime)                                               \
    /* Traits */                                                         \
    X(Int, NumTraits)                                                    \
    X(TextList, Trait)                                                   \
    /* Treaties, offers and rumours */                                   \
    X(Float, BaseDemandValue)                                            \
    X(Treaties, RelationChangeCancelledTreaty)                           \
    X(Float, CancelledTreatyMultiplierNotMe)                             \
    X(Float, TotalTradeChance)                                           \
    X(Float, TradeRelationFearMult)                                      \
    X(Curve, DemandChance)                                               \
    X(Curve, TradeChance)                                                \
    X(Curve, GiftChance)                                                 \
    X(Curve, RumorChance)                                                \
    X(Float, RumorChanceQuick)                                           \
    X(Float, RumorChancePlanned)                                         \
    X(Float, RumorChanceCrafted)                                         \
    X(Float, ItemTradeChanceWithPlayer)                                  \
    X(Float, GiftChanceWithPlayer)                                       \
    X(Float, DemandChanceWithPlayer)                                     \
    /* Fear */                                                           \
    X(Float, BaseFear)                                                   \
    X(Float, MaxFear)                                                    \
    X(Float, FearMultLifeStoneDamaged)                                   \
    X(Float, FearMultLifeStoneThreatened)                                \
    X(Float, FearMultLifeStoneDanger)                                    \
    X(Float, FearMultWinningRaidWell)                                    \
    X(Float, FearMultWinningRaid)                                        \
    X(Float, FearMultLosingRaidBadly)                                    \
    X(Float, FearMultLosingRaid)                                         \
    X(Float, FearMultWinningWarWell)                                     \
    X(Float, FearMultWinningWar)                                         \
    X(Float, FearMultLosingWarBadly)                                     \
    X(Float, FearMultLosingWar)                                          \
    X(Float, FearMultAlreadyRaidingSomeone)                              \
    X(Float, FearMultEnemyAlreadyRaidingSomeone)                         \
    X(Float, FearMultBeingRaided)                                        \
    X(Float, FearMultEnemyBeingRaided)                                   \
    X(Float, FearMultOtherWars)                                          \
    X(Float, FearMultEnemyOtherWars)                                     \
    X(Float, FearMultProtectionPacts)                                    \
    X(Float, FearMultEnemyProtectionPacts)                               \
    X(Float, FearMultAlliances)                                          \
    X(Float, FearMultEnemyAlliances)                                     \
    /* Power and negotiation factors */                                  \
    X(Float, MinPowerDiff)                                               \
    X(Float, MaxPowerDiff)                                               \
    X(Float, TradeFactorRelation)                                        \
    X(Float, TradeFactorFear)                                            \
    X(Float, DemandFactorRelationCutoff)                                 \
    X(Float, DemandFactorRelation)                                       \
    X(Float, DemandFactorFear)                                           \
    X(Float, MinRezTime)                                                 \
    X(Float, MaxRezTime)                                                 \
    X(Float, HeroRezTimeMult)                                            \
    /* Trade routes */                                                   \
    X(Routes, RelationChangeTradeRouteStart)                             \
    X(Routes, RelationChangeCancelledTradeRoute)                         \
    X(Routes, RelationForTradeRoute)                                     \
    X(Float, RelationChangeTradeRouteVariance)                           \
    X(Float, CancelledTradeRouteMultiplierNotMe)                         \
    /* Agreements */                                                     \
    X(Float, RelationForAgreementBreakTrade)                             \
    X(Float, RelationForAgreementBreakTreaty)                            \
    X(Float, RelationForAgreementPeace)                                  \
    X(Float, RelationForAgreementWar)                                    \
    X(Routes, AgreementBreakTradeMult)                                   \
    X(Treaties, AgreementBreakTreatyMult)                                \
    X(Float, AgreementPeaceMult)                                         \
    X(Float, AgreementWarMult)                                           \
    X(Float, AgreementPeaceMinRelation)                                  \
    X(Float, AgreementWarMaxRelation)                                    \
    /* Chances of offer terms */                                         \
    X(Float, GiftChanceInfluence)                                        \
    X(Float, GiftChanceCrystals)                                         \
    X(Float, DemandChanceInfluence)                                      \
    X(Float, DemandChanceCrystals)                                       \
    X(Float, DemandChancePeace)                                          \
    X(Float, DemandChanceWar)                                            \
    X(Float, DemandChanceBreakTreaty)                                    \
    X(Float, DemandChanceBreakTradeRoute)                                \
    X(Float, TradeChanceItem)                                            \
    X(Float, TradeChancePeace)                                           \
    X(Float, TradeChanceWar)                                             \
    X(Float, TradeChanceBreakTreaty)                                     \
    X(Float, TradeChanceBreakTradeRoute)                                 \
    X(Float, AgreementBonusMinRelation)                                  \
    X(Float, AgreementBonusMult)                                         \
    /* The covenant's town at the start of a world */                    \
    X(Float, StartNumRecruitsPerLevel)                                   \
    X(Float, StartRecruitMinLevelPercent)                                \
    X(Float, StartRecruitMaxLevelPercent)                                \
    X(Float, StartMoneyDropsBase)                                        \
    X(Float, StartMoneyDropsPerLevel)                                    \
    X(Int, StartNumRandomItems)                                          \
    X(Int, StartRandomItemMagicChance)                                   \
    X(Int, StartRandomItemMinSpread)                                     \
    X(Int, StartRandomItemMaxSpread)                                     \
    X(Float, StartNumRelicsPerLevel)                                     \
    X(EntryList, BaseStartItem)                                          \
    X(FirstTextList, MemberMonsterType)                                  \
    X(Text, LeaderMonsterType)                                           \
    /* Battles, quests and the lifestone */                              \
    X(Float, ChestChancePerBattle)                                       \
    X(Float, QuestChancePerBattle)                                       \
    X(Float, QuestXpMultMin)                                             \
    X(Float, QuestXpMultMax)                                             \
    X(Float, LifestoneHealthMult)                                        \
    X(Float, LifestoneRegenMult)                                         \
    X(Int, MinDifficultyLevel)                                           \
    X(Float, MinDifficultyModifier)                                      \
    X(Float, MaxDifficultyModifier)                                      \
    /* Moods */                                                          \
    X(FirstFloatList, MoodMaxValue)                                      \
    X(FirstTextList, MoodName)                                           \
    /* Guards, hate and trading */                                       \
    X(Float, MinGuardBoost)                                              \
    X(Float, IgnoreMinGuardBoostMult)                                    \
    X(Float, DamageForgetPerSec)                                         \
    X(Float, MaxNaturalHate)                                             \
    X(Float, FriendNaturalHateMult)                                      \
    X(Float, EnemyNaturalHateMult)                                       \
    X(Float, NaturalHateMult)                                            \
    X(Float, SellPercent)                                                \
    X(Float, TradeAdvantage)                                             \
    X(Float, CrystalsPercentNeededForTradeRoute)                         \
    /* Shared adventures, rumours and shared raids */                    \
    X(Int, SharedAdventureXp)                                            \
    X(Float, RelationChangeSharedAdventureXp)                            \
    X(Float, SharedAdventureJealousMinRelation)                          \
    X(Float, RelationChangeSharedAdventureJealous)                       \
    X(Float, RelationChangeSharedAdventureDeath)                         \
    X(Float, RelationChangeSharedAdventurePartnerDeath)                  \
    X(Float, RelationChangeMinStartedRumor)                              \
    X(Float, RelationChangeMaxStartedRumor)                              \
    X(Float, CloseToWantingTreaty)                                       \
    X(Float, CloseToWantingTradeRoute)                                   \
    X(Float, SharedRaidMinTotalDamagePercent)                            \
    X(Float, SharedRaidMinDamagePercent)                                 \
    X(Float, SharedRaidSuccessMinRelation)                               \
    X(Float, SharedRaidSuccessMaxRelation)                               \
    X(Float, SharedRaidFailureMinRelation)                               \
    X(Float, SharedRaidFailureMaxRelation)                               \
    X(Float, AlertTime)                                                  \
    X(Float, AlertAdventureTypeTimeMult)                                 \
    X(Float, DestroyBonusIfRaiding)
