// Covenant definitions and traits of the Fallow Vale.
//
// Four covenants run by the game and the player's own, "Human", which must
// stay the last Covenant entry: the game's covenants are drawn from the ones
// before it. Relations run from 0 (hatred) to 100 (devotion); 50 is neutral.
// Player-facing words are localisation tokens ("$$Key$$"), translated in
// Loc/English/game.trn. Times are in seconds unless a key says minutes.

// ---------------------------------------------------------------------------
// The shared parent: every number a covenant needs, so that a forgotten key is
// inherited rather than read as 0. The covenants below change what makes them
// who they are.
CovenantCommon {
    Type Covenant
    BaseOnly 1

    // ---- Per covenant difficulty (Easy, Average, Hard, VeryHard): how often
    // battles are simulated, and how strongly good and bad news move relations.
    TimeBetweenSimilatedBattlesEasy 600
    TimeBetweenSimilatedBattlesAverage 480
    TimeBetweenSimilatedBattlesHard 360
    TimeBetweenSimilatedBattlesVeryHard 240
    PositiveRelationMultEasy 1.2
    PositiveRelationMultAverage 1.0
    PositiveRelationMultHard 0.9
    PositiveRelationMultVeryHard 0.8
    NegativeRelationMultEasy 0.8
    NegativeRelationMultAverage 1.0
    NegativeRelationMultHard 1.2
    NegativeRelationMultVeryHard 1.4

    // ---- Timing of adventures, drift and guards.
    TimePerAdventure 300
    TimeBetweenAdventures 900
    TimeBetweenRandomRelationChanges 600
    TimeBetweenGuardChanges 1200
    AdventureTypeTime 1800
    StopRaidTime 120

    // ---- Relation changes: each event moves a relation by a random amount
    // between its Min and its Max.
    RelationChangeMinNonAggression 1
    RelationChangeMaxNonAggression 3
    RelationChangeMinMutualProtection 2
    RelationChangeMaxMutualProtection 4
    RelationChangeMinAlliance 3
    RelationChangeMaxAlliance 6
    RelationChangeMinNormal -2
    RelationChangeMaxNormal 2
    RelationChangeMinEnemyOfFriend -4
    RelationChangeMaxEnemyOfFriend -1
    RelationChangeMinEnemyOfEnemy 1
    RelationChangeMaxEnemyOfEnemy 4
    RelationChangeMinFriendOfEnemy -4
    RelationChangeMaxFriendOfEnemy -1
    RelationChangeMinLongWar 1
    RelationChangeMaxLongWar 3
    RelationChangeMinWarStart -25
    RelationChangeMaxWarStart -15
    RelationChangeMinRaidStart -15
    RelationChangeMaxRaidStart -8
    RelationChangeMinSignedPeaceTreaty 5
    RelationChangeMaxSignedPeaceTreaty 10
    RelationChangeMinSignedNonAggressionPact 5
    RelationChangeMaxSignedNonAggressionPact 10
    RelationChangeMinSignedMutualProtectionPact 8
    RelationChangeMaxSignedMutualProtectionPact 14
    RelationChangeMinSignedAlliance 10
    RelationChangeMaxSignedAlliance 18
    RelationChangeMinDemandRejected -8
    RelationChangeMaxDemandRejected -3
    RelationChangeDemandAcceptedMult 0.5
    RelationChangeMinTradeIgnored -3
    RelationChangeMaxTradeIgnored -1
    RelationChangeMinWeakLifeStone -6
    RelationChangeMaxWeakLifeStone -2
    RelationChangeMinDemandOfFriend -5
    RelationChangeMaxDemandOfFriend -2
    RelationChangeMinTradeWithEnemy -6
    RelationChangeMaxTradeWithEnemy -2
    RelationChangeMinKilledEnemy 1
    RelationChangeMaxKilledEnemy 3
    MaxDistanceThreateningMonster 1024
    RelationChangeMinKilledThreateningMonster 2
    RelationChangeMaxKilledThreateningMonster 5

    // ---- How trades are valued.
    RelationChangeEqualTrade 2
    MaxRelationChangePersistentTrade 10
    RelationChangePersistentTradeMult 0.5
    RelationChangePersistentTradeExtraMult 0.25
    RelationChangeCrapItemsMult 0.2
    MinComparisionGold 100
    RelationChangeMinDemand 5
    RelationChangeMaxDemand 15
    RelationChangeInfluenceMaxPerTrade 10
    RelationChangeMultMyInfluence 1
    RelationChangeMultTheirInfluence 1
    MinComparisionInfluenceNumKills 5
    GenericValueChunkPercent 0.1
    RelationChangeCrystalsMaxPerTrade 10
    RelationChangeMultMyCrystals 1
    RelationChangeMultTheirCrystals 1
    MinComparisionCrystals 5

    // ---- War: a war lasts at most MaxWarTime minutes (two days).
    MaxWarTime 2880
    MaxWarRelation 20
    RelationStartRaidEasy 15
    RelationStartRaidAverage 20
    RelationStartRaidHard 25
    RelationStartRaidVeryHard 30
    RelationForPeaceTreatyEasy 30
    RelationForPeaceTreatyAverage 35
    RelationForPeaceTreatyHard 40
    RelationForPeaceTreatyVeryHard 45
    RelationForNonAggresionPact 60
    RelationForMutualProtectionPact 70
    RelationForAlliance 85
    RelationForAdventure 55
    RelationForAdventureMin 40
    RelationForAdventureChangeLowerLevel 1
    RelationForAdventureChangeHigherLevel 2
    MaxWeakLifeStone 0.25

    // ---- Raids: what makes a raid likelier, when one stops. Times in minutes.
    RaidChanceMultBadRelations 1.5
    RaidChanceMultEnemyOfAlly 1.3
    RaidChanceMultEnemyRaiding 1.2
    RaidChanceMultEnemyBeingRaided 1.4
    RaidChanceMultBeingRaided 0.5
    RaidChanceMultRaidedLately 0.5
    RaidChanceMultLifeStoneDanger 0.7
    RaidChanceMultLifeStoneThreatened 0.5
    RaidChanceMultLifeStoneDamaged 0.3
    RaidChanceMultEnemyRaidingFriendTrade 1.1
    RaidChanceMultEnemyRaidingFriendNonAggressionPact 1.2
    RaidChanceMultEnemyRaidingFriendMutualProtectionPact 1.5
    RaidChanceMultEnemyRaidingFriendAlliance 2
    RaidChanceMultEnemyBeingRaidedByFriendTrade 1.1
    RaidChanceMultEnemyBeingRaidedByFriendNonAggressionPact 1.2
    RaidChanceMultEnemyBeingRaidedByFriendMutualProtectionPact 1.4
    RaidChanceMultEnemyBeingRaidedByFriendAlliance 1.8
    MinimumTimeBetweenRaids 720
    SlowStartTime 1800
    LifeStoneDangerLevel 0.5
    LifeStoneThreatenedLevel 0.35
    LifeStoneDamagedLevel 0.2
    StopRaidChanceChangeLifeStoneDanger 0.1
    StopRaidChanceChangeLifeStoneThreatened 0.2
    StopRaidChanceChangeLifeStoneDamaged 0.4
    StopRaidChanceChangeWinningRaid -0.1
    StopRaidChanceChangeWinningRaidWell -0.2
    StopRaidChanceChangeLosingRaid 0.1
    StopRaidChanceChangeLosingRaidBadly 0.3
    StopRaidChanceChangeBeingRaided 0.15
    StopRaidChanceChangeMediumRaid 0.05
    StopRaidChanceChangeLongRaid 0.15
    WinningRaidLifeStoneDifference 0.1
    WinningRaidWellLifeStoneDifference 0.25
    MediumRaidTime 60
    LongRaidTime 180

    // ---- Traits: every covenant takes two of the traits it lists.
    NumTraits 2

    // ---- Treaties: what breaking one costs, per kind.
    BaseDemandValue 200
    RelationChangeCancelledTreatyNone 0
    RelationChangeCancelledTreatyPeace -5
    RelationChangeCancelledTreatyWar 0
    RelationChangeCancelledTreatyRaid 0
    RelationChangeCancelledTreatyNonAggressionPact -10
    RelationChangeCancelledTreatyMutualProtectionPact -15
    RelationChangeCancelledTreatyAlliance -25
    RelationChangeCancelledTreatyGiveBribe 0
    RelationChangeCancelledTreatyDemandBribe 0
    RelationChangeCancelledTreatyBreakTreaty 0
    RelationChangeCancelledTreatyBreakTradeRoute 0
    CancelledTreatyMultiplierNotMe 0.3
    TotalTradeChance 0.5
    TradeRelationFearMult 0.5

    // ---- Chance lines over a relation of 0 to 100: (StartX, StartY) to
    // (EndX, EndY). Friends trade and give; strangers demand and spread rumours.
    DemandChanceStartX 0
    DemandChanceStartY 40
    DemandChanceEndX 100
    DemandChanceEndY 5
    TradeChanceStartX 0
    TradeChanceStartY 10
    TradeChanceEndX 100
    TradeChanceEndY 60
    GiftChanceStartX 0
    GiftChanceStartY 0
    GiftChanceEndX 100
    GiftChanceEndY 30
    RumorChanceStartX 0
    RumorChanceStartY 30
    RumorChanceEndX 100
    RumorChanceEndY 5
    RumorChanceQuick 0.3
    RumorChancePlanned 0.5
    RumorChanceCrafted 0.7
    ItemTradeChanceWithPlayer 0.3
    GiftChanceWithPlayer 0.1
    DemandChanceWithPlayer 0.1

    // ---- Fear of the others, and what raises it.
    BaseFear 10
    MaxFear 100
    FearMultLifeStoneDamaged 2
    FearMultLifeStoneThreatened 1.6
    FearMultLifeStoneDanger 1.3
    FearMultWinningRaidWell 0.6
    FearMultWinningRaid 0.8
    FearMultLosingRaidBadly 1.8
    FearMultLosingRaid 1.3
    FearMultWinningWarWell 0.6
    FearMultWinningWar 0.8
    FearMultLosingWarBadly 1.8
    FearMultLosingWar 1.3
    FearMultAlreadyRaidingSomeone 1.2
    FearMultEnemyAlreadyRaidingSomeone 0.8
    FearMultBeingRaided 1.4
    FearMultEnemyBeingRaided 0.8
    FearMultOtherWars 1.2
    FearMultEnemyOtherWars 0.8
    FearMultProtectionPacts 0.8
    FearMultEnemyProtectionPacts 1.2
    FearMultAlliances 0.7
    FearMultEnemyAlliances 1.3

    // ---- Power and negotiation.
    MinPowerDiff 0.5
    MaxPowerDiff 2
    TradeFactorRelation 1
    TradeFactorFear 0.5
    DemandFactorRelationCutoff 40
    DemandFactorRelation 1
    DemandFactorFear 1
    MinRezTime 60
    MaxRezTime 300
    HeroRezTimeMult 2

    // ---- Trade routes (None, Tiny, Small, Medium, Large, Huge).
    RelationChangeTradeRouteStartNone 0
    RelationChangeTradeRouteStartTiny 2
    RelationChangeTradeRouteStartSmall 4
    RelationChangeTradeRouteStartMedium 6
    RelationChangeTradeRouteStartLarge 8
    RelationChangeTradeRouteStartHuge 10
    RelationChangeCancelledTradeRouteNone 0
    RelationChangeCancelledTradeRouteTiny -2
    RelationChangeCancelledTradeRouteSmall -4
    RelationChangeCancelledTradeRouteMedium -6
    RelationChangeCancelledTradeRouteLarge -8
    RelationChangeCancelledTradeRouteHuge -10
    RelationForTradeRouteNone 0
    RelationForTradeRouteTiny 50
    RelationForTradeRouteSmall 55
    RelationForTradeRouteMedium 60
    RelationForTradeRouteLarge 70
    RelationForTradeRouteHuge 80
    RelationChangeTradeRouteVariance 0.25
    CancelledTradeRouteMultiplierNotMe 0.3

    // ---- Agreements asked of a third covenant.
    RelationForAgreementBreakTrade 70
    RelationForAgreementBreakTreaty 75
    RelationForAgreementPeace 40
    RelationForAgreementWar 80
    AgreementBreakTradeMultNone 0
    AgreementBreakTradeMultTiny 1
    AgreementBreakTradeMultSmall 1.2
    AgreementBreakTradeMultMedium 1.4
    AgreementBreakTradeMultLarge 1.6
    AgreementBreakTradeMultHuge 2
    AgreementBreakTreatyMultNone 0
    AgreementBreakTreatyMultPeace 1
    AgreementBreakTreatyMultWar 0
    AgreementBreakTreatyMultRaid 0
    AgreementBreakTreatyMultNonAggressionPact 1.2
    AgreementBreakTreatyMultMutualProtectionPact 1.5
    AgreementBreakTreatyMultAlliance 2
    AgreementBreakTreatyMultGiveBribe 0
    AgreementBreakTreatyMultDemandBribe 0
    AgreementBreakTreatyMultBreakTreaty 0
    AgreementBreakTreatyMultBreakTradeRoute 0
    AgreementPeaceMult 1
    AgreementWarMult 1.5
    AgreementPeaceMinRelation 25
    AgreementWarMaxRelation 30

    // ---- Chances of the terms of an offer.
    GiftChanceInfluence 0.3
    GiftChanceCrystals 0.2
    DemandChanceInfluence 0.4
    DemandChanceCrystals 0.3
    DemandChancePeace 0.2
    DemandChanceWar 0.1
    DemandChanceBreakTreaty 0.1
    DemandChanceBreakTradeRoute 0.1
    TradeChanceItem 0.5
    TradeChancePeace 0.3
    TradeChanceWar 0.1
    TradeChanceBreakTreaty 0.1
    TradeChanceBreakTradeRoute 0.1
    AgreementBonusMinRelation 60
    AgreementBonusMult 1.25

    // ---- The town when a world starts.
    StartNumRecruitsPerLevel 0.5
    StartRecruitMinLevelPercent 0.6
    StartRecruitMaxLevelPercent 1.0
    StartMoneyDropsBase 20
    StartMoneyDropsPerLevel 5
    StartNumRandomItems 4
    StartRandomItemMagicChance 20
    StartRandomItemMinSpread -2
    StartRandomItemMaxSpread 1
    StartNumRelicsPerLevel 0.1
    // The monster types of the members (one drawn for each) and of the
    // leader.
    MemberMonsterType MonsterCovenantFootman
    LeaderMonsterType MonsterCovenantCaptain

    // ---- Battles, quests and the lifestone.
    ChestChancePerBattle 0.2
    QuestChancePerBattle 0.1
    QuestXpMultMin 0.8
    QuestXpMultMax 1.2
    LifestoneHealthMult 1
    LifestoneRegenMult 1
    MinDifficultyLevel 0
    MinDifficultyModifier 0.8
    MaxDifficultyModifier 1.2

    // ---- Moods by relation: a relation below each bound takes its name.
    MoodMaxValue 20
    MoodName "$$MoodHostile$$"
    MoodMaxValue 40
    MoodName "$$MoodWary$$"
    MoodMaxValue 60
    MoodName "$$MoodNeutral$$"
    MoodMaxValue 80
    MoodName "$$MoodFriendly$$"
    MoodMaxValue 101
    MoodName "$$MoodDevoted$$"

    // ---- Guards, hatred and trading.
    MinGuardBoost 0.1
    IgnoreMinGuardBoostMult 0.5
    DamageForgetPerSec 1
    MaxNaturalHate 50
    FriendNaturalHateMult 0.5
    EnemyNaturalHateMult 2
    NaturalHateMult 1
    SellPercent 0.5
    TradeAdvantage 0.1
    CrystalsPercentNeededForTradeRoute 0.2

    // ---- Shared adventures, rumours and shared raids.
    SharedAdventureXp 100
    RelationChangeSharedAdventureXp 3
    SharedAdventureJealousMinRelation 40
    RelationChangeSharedAdventureJealous -2
    RelationChangeSharedAdventureDeath -3
    RelationChangeSharedAdventurePartnerDeath -2
    RelationChangeMinStartedRumor -6
    RelationChangeMaxStartedRumor -2
    CloseToWantingTreaty 5
    CloseToWantingTradeRoute 5
    SharedRaidMinTotalDamagePercent 0.2
    SharedRaidMinDamagePercent 0.05
    SharedRaidSuccessMinRelation 3
    SharedRaidSuccessMaxRelation 6
    SharedRaidFailureMinRelation -4
    SharedRaidFailureMaxRelation -1
    AlertTime 60
    AlertAdventureTypeTimeMult 0.5
    DestroyBonusIfRaiding 2

    // ---- What every covenant says when nothing more its own is written.
    DiplomacyTextResponseOfferBlank "$$DiplomacyOfferBlank$$"
    DiplomacyTextResponseOfferGood "$$DiplomacyOfferGood$$"
    DiplomacyTextResponseOfferClose "$$DiplomacyOfferClose$$"
    DiplomacyTextResponseOfferBad "$$DiplomacyOfferBad$$"
    DiplomacyTextResponseTrade "$$DiplomacyTrade$$"
    DiplomacyTextResponseGift "$$DiplomacyGift$$"
    DiplomacyTextResponseDemand "$$DiplomacyDemand$$"
    DiplomacyTextResponseTradeAccepted "$$DiplomacyTradeAccepted$$"
    DiplomacyTextResponseTradeRejected "$$DiplomacyTradeRejected$$"
    DiplomacyTextResponseDemandAccepted "$$DiplomacyDemandAccepted$$"
    DiplomacyTextResponseDemandRejected "$$DiplomacyDemandRejected$$"
    DiplomacyTextResponseTradeAcceptedConfirmation "$$DiplomacyTradeAcceptedConfirmation$$"
    DiplomacyTextResponseTradeRejectedConfirmation "$$DiplomacyTradeRejectedConfirmation$$"
    DiplomacyTextResponseDemandAcceptedConfirmation "$$DiplomacyDemandAcceptedConfirmation$$"
    DiplomacyTextResponseDemandRejectedConfirmation "$$DiplomacyDemandRejectedConfirmation$$"
    DiplomacyTextResponseOfferExpired "$$DiplomacyOfferExpired$$"
    DiplomacyTextResponseNoTradePossible "$$DiplomacyNoTradePossible$$"
    DiplomacyTextResponseCantAfford "$$DiplomacyCantAfford$$"
    DiplomacyTextResponseDontWant "$$DiplomacyDontWant$$"
    DiplomacyTextResponseGiftAccepted "$$DiplomacyGiftAccepted$$"
}

// ---------------------------------------------------------------------------
// The Lantern Wardens: keepers of the road lamps, watchful and devout. Slow to
// anger, quick to defend their friends.
CovenantLanternWardens {
    Base CovenantCommon
    ShortName "$$CovenantLanternWardensShort$$"
    SmallCrestName Textures/Icons/crestLanternWardensSmall
    CrestName Textures/Icons/crestLanternWardens
    Color Gold
    Trait TraitVigilant
    Trait TraitPious
    StartingRelationCovenantLanternWardens 100
    StartingRelationCovenantBrineSyndicate 45
    StartingRelationCovenantQuietBell 65
    StartingRelationCovenantAshfieldFreeholders 30
    StartingRelationHuman 55
    RelationChangeMinWarStart -30
    RelationChangeMaxWarStart -20
    RelationStartRaidAverage 15
    DemandChanceStartY 20
    DemandChanceEndY 0
    GiftChanceEndY 40
    DiplomacyTextResponseOfferGood "$$LanternWardensOfferGood1$$"
    DiplomacyTextResponseOfferGood "$$LanternWardensOfferGood2$$"
    DiplomacyTextResponseOfferBad "$$LanternWardensOfferBad$$"
    DiplomacyTextResponseGift "$$LanternWardensGift$$"
    DiplomacyTextResponseDemandRejected "$$LanternWardensDemandRejected$$"
}

// The Brine Syndicate: salt merchants from the marsh towns. Everything has a
// price, and they always know it.
CovenantBrineSyndicate {
    Base CovenantCommon
    ShortName "$$CovenantBrineSyndicateShort$$"
    SmallCrestName Textures/Icons/crestBrineSyndicateSmall
    CrestName Textures/Icons/crestBrineSyndicate
    Color Teal
    Trait TraitMercantile
    Trait TraitGrasping
    StartingRelationCovenantLanternWardens 45
    StartingRelationCovenantBrineSyndicate 100
    StartingRelationCovenantQuietBell 50
    StartingRelationCovenantAshfieldFreeholders 40
    StartingRelationHuman 50
    TotalTradeChance 0.8
    TradeChanceStartY 30
    TradeChanceEndY 80
    DemandChanceStartY 50
    DemandChanceEndY 15
    TradeAdvantage 0.2
    DiplomacyTextResponseOfferGood "$$BrineSyndicateOfferGood$$"
    DiplomacyTextResponseOfferClose "$$BrineSyndicateOfferClose$$"
    DiplomacyTextResponseOfferBad "$$BrineSyndicateOfferBad$$"
    DiplomacyTextResponseDemand "$$BrineSyndicateDemand$$"
    DiplomacyTextResponseCantAfford "$$BrineSyndicateCantAfford$$"
}

// The Order of the Quiet Bell: scholars of the old bell tower, who keep to
// themselves and remember every slight.
CovenantQuietBell {
    Base CovenantCommon
    ShortName "$$CovenantQuietBellShort$$"
    SmallCrestName Textures/Icons/crestQuietBellSmall
    CrestName Textures/Icons/crestQuietBell
    Color Purple
    Trait TraitScholarly
    Trait TraitReclusive
    StartingRelationCovenantLanternWardens 65
    StartingRelationCovenantBrineSyndicate 50
    StartingRelationCovenantQuietBell 100
    StartingRelationCovenantAshfieldFreeholders 35
    StartingRelationHuman 50
    TimeBetweenAdventures 600
    RumorChanceStartY 45
    RumorChanceEndY 10
    RelationChangeMinStartedRumor -8
    RelationChangeMaxStartedRumor -3
    DiplomacyTextResponseOfferGood "$$QuietBellOfferGood$$"
    DiplomacyTextResponseOfferBad "$$QuietBellOfferBad$$"
    DiplomacyTextResponseTradeRejected "$$QuietBellTradeRejected$$"
    DiplomacyTextResponseDontWant "$$QuietBellDontWant$$"
}

// The Ashfield Freeholders: farmers of the burnt fields, who take by force
// what the vale will not give them.
CovenantAshfieldFreeholders {
    Base CovenantCommon
    ShortName "$$CovenantAshfieldFreeholdersShort$$"
    SmallCrestName Textures/Icons/crestAshfieldFreeholdersSmall
    CrestName Textures/Icons/crestAshfieldFreeholders
    Color OrangeRed
    Trait TraitRaiders
    Trait TraitStubborn
    StartingRelationCovenantLanternWardens 30
    StartingRelationCovenantBrineSyndicate 40
    StartingRelationCovenantQuietBell 35
    StartingRelationCovenantAshfieldFreeholders 100
    StartingRelationHuman 40
    RelationStartRaidEasy 25
    RelationStartRaidAverage 30
    RelationStartRaidHard 35
    RelationStartRaidVeryHard 40
    RaidChanceMultBadRelations 2
    // Raiders all: every member may be a captain.
    MemberMonsterType MonsterCovenantFootman
    MemberMonsterType MonsterCovenantCaptain
    MinimumTimeBetweenRaids 480
    BaseFear 5
    DemandChanceStartY 60
    DemandChanceEndY 20
    DiplomacyTextResponseOfferGood "$$AshfieldFreeholdersOfferGood$$"
    DiplomacyTextResponseOfferBad "$$AshfieldFreeholdersOfferBad$$"
    DiplomacyTextResponseDemand "$$AshfieldFreeholdersDemand1$$"
    DiplomacyTextResponseDemand "$$AshfieldFreeholdersDemand2$$"
    DiplomacyTextResponseDemandRejected "$$AshfieldFreeholdersDemandRejected$$"
}

// The player's covenant: no short name, so that the name the player gives it
// is the one shown. Must stay the last Covenant entry.
Human {
    Base CovenantCommon
    SmallCrestName Textures/Icons/crestHumanSmall
    CrestName Textures/Icons/crestHuman
    Color White
    NumTraits 0
    StartingRelationCovenantLanternWardens 55
    StartingRelationCovenantBrineSyndicate 50
    StartingRelationCovenantQuietBell 50
    StartingRelationCovenantAshfieldFreeholders 40
    StartingRelationHuman 50
}

// ---------------------------------------------------------------------------
// Traits. Each multiplies some of a covenant's dealings (CovMult + a
// CovenantMultiplier name; 1 where no key is given) and carries a status
// effect (effects.gdb). Pious and Grasping exclude each other, as do
// Reclusive and Raiders.

TraitVigilant {
    Type CovenantTrait
    Name "$$TraitVigilant$$"
    Desc "$$TraitVigilantDesc$$"
    TextureName "Icons/traitVigilant"
    StatusEffect StatusEffectTraitVigilant
    CovMultLifeStone 1.25
    CovMultStartRaid 0.8
    CovMultRecruiting 1.1
}

TraitPious {
    Type CovenantTrait
    Name "$$TraitPious$$"
    Desc "$$TraitPiousDesc$$"
    TextureName "Icons/traitPious"
    StatusEffect StatusEffectTraitPious
    CovMultHonor 1.3
    CovMultDiplomacyPositive 1.1
    CovMultDemands 0.7
    ConflictingTrait TraitGrasping
}

TraitMercantile {
    Type CovenantTrait
    Name "$$TraitMercantile$$"
    Desc "$$TraitMercantileDesc$$"
    TextureName "Icons/traitMercantile"
    StatusEffect StatusEffectTraitMercantile
    CovMultTrading 1.3
    CovMultTaxes 1.2
    CovMultStartWar 0.8
}

TraitGrasping {
    Type CovenantTrait
    Name "$$TraitGrasping$$"
    Desc "$$TraitGraspingDesc$$"
    TextureName "Icons/traitGrasping"
    StatusEffect StatusEffectTraitGrasping
    CovMultDemands 1.4
    CovMultGifts 0.6
    CovMultTaxes 1.1
    ConflictingTrait TraitPious
}

TraitScholarly {
    Type CovenantTrait
    Name "$$TraitScholarly$$"
    Desc "$$TraitScholarlyDesc$$"
    TextureName "Icons/traitScholarly"
    StatusEffect StatusEffectTraitScholarly
    CovMultInfluence 1.2
    CovMultAdventure 1.2
    CovMultStartWar 0.8
}

TraitReclusive {
    Type CovenantTrait
    Name "$$TraitReclusive$$"
    Desc "$$TraitReclusiveDesc$$"
    TextureName "Icons/traitReclusive"
    StatusEffect StatusEffectTraitReclusive
    CovMultDiplomacyPositive 0.8
    CovMultDiplomacyNegative 0.8
    CovMultTrading 0.8
    CovMultLifeStone 1.1
    ConflictingTrait TraitRaiders
}

TraitRaiders {
    Type CovenantTrait
    Name "$$TraitRaiders$$"
    Desc "$$TraitRaidersDesc$$"
    TextureName "Icons/traitRaiders"
    StatusEffect StatusEffectTraitRaiders
    CovMultStartRaid 1.5
    CovMultStartWar 1.2
    CovMultDiplomacyNegative 1.2
    ConflictingTrait TraitReclusive
}

TraitStubborn {
    Type CovenantTrait
    Name "$$TraitStubborn$$"
    Desc "$$TraitStubbornDesc$$"
    TextureName "Icons/traitStubborn"
    StatusEffect StatusEffectTraitStubborn
    CovMultDiplomacyNegative 1.3
    CovMultDiplomacyPositive 0.8
    CovMultDemands 0.8
}
