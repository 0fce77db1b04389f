// The rules of the Fallow Vale. No key has a default: a key left out reads as
// 0, 0.0, false, "" or an empty list, and nothing is clamped, so every rule
// the program uses is stated here. Sizes assume tiles of 64 world units.

GameSystem {
    // ---- Data version: must equal the program's, or the program stops.
    Version "1.029"
    GameName "Thornvale"
    // ---- The movies played at start-up, after the branding splashes.
    IntroMovie "Movies/intro.ogv"

    // ---- Levels and experience. Level n+1 needs 200 x the product of the
    // factors of levels 2..n more; a level without a factor repeats the last.
    MaxLevel 30
    BaseXpNeededEachLevel 200
    XpMultEachLevel2 1.2
    XpMultEachLevel10 1.15
    XpMultEachLevel20 1.1
    // Foes below the hero give 0.8 per level of difference, foes above 1.15,
    // counting at most 4 levels upward.
    EasyGoalEachLevel 0.8
    HardGoalEachLevel 1.15
    MaxXpLevelDiff 4
    // Experience for deeds other than kills, as multiples of a kill's worth.
    XpBonusWeakRecruits 1.25
    LevelDiscoveryXpMult 0.5
    SecretDiscoveryXpMult 1.0
    PickLockXpMult 0.25
    DisarmedTrapXpMult 0.5
    LevelClearedXpMult 2.0
    // Kills by monster rarity: Normal Common Uncommon Rare VeryRare Unique Legend Boss.
    XpMultMonsterNormal 1
    XpMultMonsterCommon 2
    XpMultMonsterUncommon 3
    XpMultMonsterRare 4
    XpMultMonsterVeryRare 6
    XpMultMonsterUnique 8
    XpMultMonsterLegend 10
    XpMultMonsterBoss 15
    ScoreMultMonsterNormal 1
    ScoreMultMonsterCommon 2
    ScoreMultMonsterUncommon 3
    ScoreMultMonsterRare 4
    ScoreMultMonsterVeryRare 6
    ScoreMultMonsterUnique 8
    ScoreMultMonsterLegend 10
    ScoreMultMonsterBoss 15

    // ---- Reputation levels: 100 points per level, 30% more from level 2 on.
    MaxReputationLevel 10
    BaseReputationNeededEachLevel 100
    ReputationMultEachLevel1 1.0
    ReputationMultEachLevel2 1.3
    CanLoseReputationLevel 0

    // ---- Points earned by levelling: 5 attribute points a level, one skill
    // point a level and a second one every 10th level.
    AttributePointsPerLevel 5
    BaseSkillPointsPerLevel 1
    LevelsBetweenSkillPointRaises 10
    SkillPointRaise 1
    StartingSkillPoints 1
    ModelNameLevelUp "Models/Effects/levelUp.mdl"
    // Highest value a base attribute can be raised to.
    MaxBaseStrength 250
    MaxBaseDexterity 250
    MaxBaseVitality 250
    MaxBaseIntelligence 250
    MaxBaseSpirit 250

    // ---- Prices. The price multiplier grows by 5% of a price step per 500
    // of value; selling pays 35% for cheap items, falling to 15% at 2000.
    IntervalForPriceIncrease 500
    PriceIncreaseEachInterval 5
    MinSellPercent 0.15
    MaxSellPercent 0.35
    MinSellPercentPrice 2000
    MinRepairCostPercent 0.05
    MaxRepairCostPercent 0.15
    MinIdentifyCostPercent 0.05
    MaxIdentifyCostPercent 0.2
    TradeAdditionPercent 0.1
    GamblePercent 1.5
    DonationMult 3

    // ---- Money drops: a 30% chance, 3-10 at level 1 and 2-6 more per level.
    MoneyChance 0.3
    MinMoneyBase 3
    MaxMoneyBase 10
    MinMoneyPerLevel 2
    MaxMoneyPerLevel 6
    MaxMoney 999999999

    // ---- Money value of one point of each magic-modifier stat. TwoHanded,
    // Enemy and Friend multiply an item's worth; RequirementsMult and
    // DurabilityMult scale the factor of lowered requirements and of extra
    // durability.
    ValueEachPointBagSlot 40
    ValueEachPointDps 12
    ValueEachPointArmor 3
    ValueEachPointDefense 2
    ValueEachPointHealthGain 1
    ValueEachPointPowerGain 1
    ValueEachPointAttribute 15
    ValueEachPointResistance 4
    ValueEachPointAttack 2
    ValueEachPointPower 2
    ValueEachPointMaxPower 3
    ValueEachPointMaxHealth 3
    ValueEachPointHealthRegen 20
    ValueEachPointPowerRegen 20
    ValueEachPointMovement 25
    ValueEachPointHealthChangeOverTime 5
    ValueEachPointPowerChangeOverTime 5
    ValueEachPointTwoHanded 1.4
    ValueEachPointInfluence 8
    ValueEachPointTaxes 10
    ValueEachPointLifestone 12
    ValueEachPointDiplomacy 10
    ValueEachPointTemporaryAttribute 6
    ValueEachPointTemporaryResistance 2
    ValueEachPointTemporaryMagicChance 5
    ValueEachPointTraining 25
    ValueEachPointGuardLevel 30
    ValueEachPointGuardLevelTax 5
    ValueEachPointExtraMoney 8
    ValueEachPointItemsChance 10
    ValueEachPointMagicChance 10
    ValueEachPointLightIntensity 4
    ValueEachPointDurabilityMult 2
    ValueEachPointRequirementsMult 1.5
    ValueEachPointPerception 6
    ValueEachPointEnemy 1.2
    ValueEachPointFriend 1.1
    ValueEachPointArmorPiercing 7
    ValueEachPointCriticalHit 12
    ValueEachPointCrushingBlow 12
    ValueEachPointStunningBlow 10
    ValueEachPointDeepWounds 10
    ValueEachPointCastTime 15
    ValueEachPointDisarmTrap 6
    ValueEachPointAttributeBuyBack 20
    ValueEachPointMaxStamina 3

    // ---- Items by rarity: Normal Common Uncommon Rare VeryRare Set Unique
    // Artifact Legendary. Name colour, time on the ground (x 300 s), random
    // magic modifiers, and the damage and armour bonus.
    ItemNormalColor White
    ItemCommonColor LightBlue
    ItemUncommonColor Green
    ItemRareColor Yellow
    ItemVeryRareColor Orange
    ItemSetColor LimeGreen
    ItemUniqueColor Gold
    ItemArtifactColor Purple
    ItemLegendaryColor OrangeRed
    ItemNormalTimeOnGroundMult 1
    ItemCommonTimeOnGroundMult 1.5
    ItemUncommonTimeOnGroundMult 2
    ItemRareTimeOnGroundMult 2.5
    ItemVeryRareTimeOnGroundMult 3
    ItemSetTimeOnGroundMult 4
    ItemUniqueTimeOnGroundMult 4
    ItemArtifactTimeOnGroundMult 4
    ItemLegendaryTimeOnGroundMult 4
    ItemNormalRandomMagicModifiers 0
    ItemCommonRandomMagicModifiers 1
    ItemUncommonRandomMagicModifiers 2
    ItemRareRandomMagicModifiers 3
    ItemVeryRareRandomMagicModifiers 4
    ItemSetRandomMagicModifiers 0
    ItemUniqueRandomMagicModifiers 0
    ItemArtifactRandomMagicModifiers 0
    ItemLegendaryRandomMagicModifiers 0
    ItemNormalDamageMult 0
    ItemCommonDamageMult 0.05
    ItemUncommonDamageMult 0.1
    ItemRareDamageMult 0.2
    ItemVeryRareDamageMult 0.3
    ItemSetDamageMult 0.3
    ItemUniqueDamageMult 0.4
    ItemArtifactDamageMult 0.5
    ItemLegendaryDamageMult 0.5
    ItemNormalArmorMult 0
    ItemCommonArmorMult 0.05
    ItemUncommonArmorMult 0.1
    ItemRareArmorMult 0.2
    ItemVeryRareArmorMult 0.3
    ItemSetArmorMult 0.3
    ItemUniqueArmorMult 0.4
    ItemArtifactArmorMult 0.5
    ItemLegendaryArmorMult 0.5
    BaseItemTimeOnGround 300
    // Monster names by rarity in announcements.
    MonsterNormalColor White
    MonsterCommonColor LightBlue
    MonsterUncommonColor Green
    MonsterRareColor Yellow
    MonsterVeryRareColor Orange
    MonsterUniqueColor Gold
    MonsterLegendColor Purple
    MonsterBossColor Red

    // ---- Item making: special materials, durability, gates, requirements.
    // The Ego, Crystal and Obsidian values are bonus fractions added to a
    // weapon's damage and an armour piece's armour.
    CreateGateTime 3
    UseDurability 1
    InitDurabilityMin 0.6
    InitDurabilityMax 1.0
    CursedItemRequirementsMult 1.3
    EgoDamageMult 0.25
    EgoArmorMult 0.25
    EgoDefenseMult 0.25
    CrystalDamageMult 0.3
    CrystalArmorMult 0.3
    ObsidianDamageMult 0.5
    ObsidianArmorMult 0.5
    MinEgoWeaponLevelChance 0.05
    ArmorValueMultCloth 1
    ArmorValueMultLeather 1.5
    ArmorValueMultMail 2.2
    ArmorValueMultPlate 3
    // Requirements of balanced items: base value and growth per item level,
    // for None Health Mana Faith, the armour kinds, the weapons, Shield, Cape.
    BalanceNoneBase 0
    BalanceNonePerLevel 0
    BalanceHealthBase 20
    BalanceHealthPerLevel 8
    BalanceManaBase 10
    BalanceManaPerLevel 4
    BalanceFaithBase 10
    BalanceFaithPerLevel 4
    BalanceArmorClothBase 5
    BalanceArmorClothPerLevel 1
    BalanceArmorLeatherBase 10
    BalanceArmorLeatherPerLevel 2
    BalanceArmorMailBase 15
    BalanceArmorMailPerLevel 3
    BalanceArmorPlateBase 20
    BalanceArmorPlatePerLevel 4
    BalanceWeaponDaggerBase 8
    BalanceWeaponDaggerPerLevel 2
    BalanceWeaponAxeBase 12
    BalanceWeaponAxePerLevel 3
    BalanceWeaponAxeTwoHandedBase 18
    BalanceWeaponAxeTwoHandedPerLevel 4
    BalanceWeaponSwordBase 12
    BalanceWeaponSwordPerLevel 3
    BalanceWeaponSwordTwoHandedBase 18
    BalanceWeaponSwordTwoHandedPerLevel 4
    BalanceWeaponMaceBase 12
    BalanceWeaponMacePerLevel 3
    BalanceWeaponMaceTwoHandedBase 18
    BalanceWeaponMaceTwoHandedPerLevel 4
    BalanceWeaponStaffBase 10
    BalanceWeaponStaffPerLevel 2
    BalanceWeaponBowBase 10
    BalanceWeaponBowPerLevel 3
    BalanceShieldBase 10
    BalanceShieldPerLevel 3
    BalanceCapeBase 5
    BalanceCapePerLevel 1
    // Each armour piece's share (percent) of a full suit's armour.
    BalanceArmorPiecePercentHead 15
    BalanceArmorPiecePercentNeck 0
    BalanceArmorPiecePercentShoulders 10
    BalanceArmorPiecePercentBack 5
    BalanceArmorPiecePercentChest 30
    BalanceArmorPiecePercentWrists 5
    BalanceArmorPiecePercentHands 8
    BalanceArmorPiecePercentWaist 5
    BalanceArmorPiecePercentLegs 15
    BalanceArmorPiecePercentFeet 7
    BalanceArmorPiecePercentRing 0
    BalanceArmorPiecePercentJewelry 0
    BalanceArmorPiecePercentHandPrimary 0
    BalanceArmorPiecePercentHandSecondary 20
    BalanceArmorPiecePercentHandEither 0
    BalanceArmorPiecePercentHandBoth 0
    BalanceArmorPiecePercentRanged 0
    BalanceArmorPiecePercentBag 0
    BalanceArmorPiecePercentTome 0

    // ---- Inventory layout: Main's slots 0-3 hold the bags, 4-6 the three
    // power-ups, 7-12 the keys and 13 is the temporary slot; clients are
    // sent only the first 30. A bookshelf of 12.
    InventorySize 14
    InventoryPowerupsStart 4
    InventoryNumPowerups 3
    InventoryKeysStart 7
    InventoryNumKeys 6
    InventoryTempSlot 13
    BookshelfSize 12
    // Fill rules (FillSource / FillTarget / FillRemoveChance, one per
    // position, equal counts) join with the fillable objects and flasks.

    // ---- World geometry: tiles of 64 units, a collision grid of 32 offset
    // by 16, blocks of 8 x 8 tiles and square levels of 6 x 6 blocks.
    TileSize 64
    GridSize 32
    GridOffset 16
    UnitsPerFoot 16
    BlockTileWidth 8
    BlockTileHeight 8
    LevelTileWidth 48
    LevelTileHeight 48
    // New heroes start in the middle of the level.
    UseLevelStartPosition 0
    StartPosition "0.5 0.5"
    DrawDistance "1400 1000"

    // ---- Time: a game day lasts 48 real minutes; dawn 5-7, dusk 19-21.
    RealToWorldTimeFactor 30
    SunriseStart 5
    SunriseEnd 7
    SunsetStart 19
    SunsetEnd 21

    // ---- Music (under Sounds/): the theme plays outside a game.
    ThemeMusicName "Music/theme.ogg"
    MusicFadeTime 2.0

    // ---- The interface's sounds (tools/mksound writes them).
    SoundNameItemPickup Sounds/Interface/itemPickup.wav
    SoundNameItemRepair Sounds/Interface/itemRepair.wav
    SoundNameQuestComplete Sounds/Interface/questComplete.wav
    SoundNameQuestFailed Sounds/Interface/questFailed.wav
    SoundNameMessageAlert Sounds/Interface/messageAlert.wav
    SoundNameChatAlert Sounds/Interface/chatAlert.wav
    SoundNameInvalidAction Sounds/Interface/invalidAction.wav
    SoundNameLostEffect Sounds/Interface/lostEffect.wav
    SoundNameBuyItem Sounds/Interface/buyItem.wav
    SoundNameSellItem Sounds/Interface/sellItem.wav
    SoundNameUseSlot Sounds/Interface/useSlot.wav
    SoundNameSkillIncrease Sounds/Interface/skillIncrease.wav
    SoundNameAttributeIncrease Sounds/Interface/attributeIncrease.wav
    SoundNameWonGame Sounds/Interface/wonGame.wav
    SoundNameLostGame Sounds/Interface/lostGame.wav
    SoundNameTownAttackWarning Sounds/Interface/townAttackWarning.wav
    SoundNameUISelect Sounds/Interface/uiSelect.wav
    SoundNameUIHover Sounds/Interface/uiHover.wav
    SoundNameNewHelpTopic Sounds/Interface/newHelpTopic.wav
    // The hero's feedback: looping while busy, once when done or warned.
    SoundNameIdentifying Sounds/Player/identifying.wav
    SoundNameDoneIdentifying Sounds/Player/doneIdentifying.wav
    SoundNameOpeningChest Sounds/Player/openingChest.wav
    SoundNameSearchingSecretStash Sounds/Player/searchingStash.wav
    SoundNameSearchingDeadBody Sounds/Player/searchingBody.wav
    SoundNameSearchingObject Sounds/Player/searchingObject.wav
    SoundNameCreatingGate Sounds/Player/creatingGate.wav
    SoundNameTimeTick Sounds/Player/timeTick.wav
    SoundNameLowHealth Sounds/Player/lowHealth.wav
    SoundNameTradeRequest Sounds/Player/tradeRequest.wav
    // Loaded with the client, so the first hit and the first coins don't wait.
    precache Sounds/swordHit.snd
    precache Sounds/Items/money.snd

    // ---- Combat. Hit sounds per hit kind, from the generated sounds;
    // effects only for the elemental damage types (a kind without a
    // CombatEffect shows none).
    AttackSoundDeadlyHit "Sounds/Combat/swordHit2.wav"
    AttackSoundCriticalHit "Sounds/Combat/swordHit2.wav"
    AttackSoundCrushingBlow "Sounds/Combat/swordHit2.wav"
    AttackSoundDeepWounds "Sounds/Combat/swordHit1.wav"
    AttackSoundNormalHit "Sounds/Combat/swordHit1.wav"
    AttackSoundBlock "Sounds/Combat/swing.wav"
    AttackSoundParry "Sounds/Combat/swing.wav"
    AttackSoundNormalMiss "Sounds/Combat/swing.wav"
    CombatElementalEffectFire "Models/Effects/fireExplosion.mdl"
    CombatElementalEffectCold "Models/Effects/iceExplosion.mdl"
    CombatElementalEffectPoison "Models/Effects/poisonExplosion.mdl"
    CombatElementalEffectLightning "Models/Effects/lightningExplosion.mdl"
    // Each damage type splits into an immediate and a lasting part that sum to 1.
    DirectDamagePercentPhysical 1.0
    DamageOverTimePercentPhysical 0.0
    DirectDamagePercentFire 0.7
    DamageOverTimePercentFire 0.3
    DirectDamagePercentCold 0.8
    DamageOverTimePercentCold 0.2
    DirectDamagePercentPoison 0.2
    DamageOverTimePercentPoison 0.8
    DirectDamagePercentLightning 1.0
    DamageOverTimePercentLightning 0.0
    DirectDamagePercentMagic 0.9
    DamageOverTimePercentMagic 0.1
    PvpDamageMult 0.75
    // Armour absorbs armour / (armour + 25 x level + 50), at most 75%;
    // resistances the same with 10 x level + 20.
    ArmorReasonableBase 50
    ArmorReasonablePerLevel 25
    ArmorMaxPercent 0.75
    ResistanceReasonableBase 20
    ResistanceReasonablePerLevel 10
    ResistanceMaxPercent 0.75
    ResurrectHealthPercent 0.5
    ResurrectPowerPercent 0.5
    GuardHateMult 2
    HealHateMult 0.5
    SpecialHitScreenShakeStrength 4
    SpecialHitScreenShakeTime 0.3
    SpecialHitDamagePercent 0.25
    // Finding secrets and picking locks: even odds at equal skill and level,
    // 10% per level of difference.
    PerceptionMult 1
    PerceptionChanceChange 0.1
    LockPickMult 1
    LockPickChanceChange 0.1
    LockPickFailTrapChance 0.25
    MinTimerBarTime 0.5
    UseDpsForSkills 1
    EnemySpecificCombatEvents 0
    EnforceSpellStandStill 0

    // ---- Difficulty of covenant quests: time allowed, Easy to VeryHard.
    DifficultyTimeMultEasy 1.5
    DifficultyTimeMultAverage 1.0
    DifficultyTimeMultHard 0.8
    DifficultyTimeMultVeryHard 0.6
    // ---- World difficulty: Normal Champion Elite Legendary. Monster levels
    // start higher and monsters grow tougher; no level cap, no change of lives.
    DifficultyMonsterLevelStartNormal 1
    DifficultyMonsterLevelEndNormal 0
    DifficultyLivesChangeNormal 0
    DifficultyArmorMultNormal 1.0
    DifficultyDefenseMultNormal 1.0
    DifficultyAttackMultNormal 1.0
    DifficultyHealthMultNormal 1.0
    DifficultyDamageMultNormal 1.0
    DifficultyResistanceMultNormal 1.0
    DifficultyMoveSpeedMultNormal 1.0
    DifficultyMonsterLevelStartChampion 8
    DifficultyMonsterLevelEndChampion 0
    DifficultyLivesChangeChampion 0
    DifficultyArmorMultChampion 1.4
    DifficultyDefenseMultChampion 1.4
    DifficultyAttackMultChampion 1.4
    DifficultyHealthMultChampion 1.4
    DifficultyDamageMultChampion 1.4
    DifficultyResistanceMultChampion 1.4
    DifficultyMoveSpeedMultChampion 1.05
    DifficultyMonsterLevelStartElite 15
    DifficultyMonsterLevelEndElite 0
    DifficultyLivesChangeElite 0
    DifficultyArmorMultElite 1.9
    DifficultyDefenseMultElite 1.9
    DifficultyAttackMultElite 1.9
    DifficultyHealthMultElite 1.9
    DifficultyDamageMultElite 1.9
    DifficultyResistanceMultElite 1.9
    DifficultyMoveSpeedMultElite 1.1
    DifficultyMonsterLevelStartLegendary 22
    DifficultyMonsterLevelEndLegendary 0
    DifficultyLivesChangeLegendary 0
    DifficultyArmorMultLegendary 2.5
    DifficultyDefenseMultLegendary 2.5
    DifficultyAttackMultLegendary 2.5
    DifficultyHealthMultLegendary 2.5
    DifficultyDamageMultLegendary 2.5
    DifficultyResistanceMultLegendary 2.5
    DifficultyMoveSpeedMultLegendary 1.15
    UseUserDifficulty 1

    // ---- Monsters, spawning and world events.
    MonsterRespawnTime 900
    MonsterRespawnTimePlayerKilled 1800
    RespawnMinPlayerDistance 1200
    RespawnTimeChangePerKill 10
    MinLevelForHigherLevelMonsters 1
    UndeadSpreadUprisingChance 0.05
    MonsterKilledWarOnTownChance 0.02
    MonsterKilledMonsterWarChance 0.03
    MonsterKillMonsterUpgradeChance 0.1
    MonsterKillNpcUpgradeChance 0.2
    MonsterKillPlayerUpgradeChance 0.25
    MinWorldModifiers 0
    MaxWorldModifiers 2
    SpawnConnectingGates 1
    LevelUpOnDungeonDepth 0
    ClearKeysOnDungeonDepth 1
    EventTimeMultPerPlayer 0.85
    // Bonus chests: the good one from depth 2, the great one from depth 4.
    BonusChestGoodDepth 2
    BonusChestGreatDepth 4
    BonusChestNormalName ChestBonusNormal
    BonusChestDecentName ChestBonusDecent
    BonusChestGoodName ChestBonusGood
    BonusChestGreatName ChestBonusGreat
    RewardChestLevelBonus 2

    // ---- Earthquakes and screen shake. The weakened-ground hazards
    // (EarthquakeWeaknessHazardName/Level/Chance) join with the hazards.
    EarthquakeStepDistance 256
    EarthquakeMaxStrength 10
    EarthquakeInitialWeakenChance 0.3
    EarthquakeFurtherWeakenChance 0.15
    EarthquakeMaxGroundWeakness 3
    EarthquakeScreenShakeStrength 6
    EarthquakeScreenShakeTime 1.5
    ScreenShakeEarthquakeMax 12
    EarthquakeScreenShakeStrengthDistMult 0.001
    EarthquakeScreenShakeTimeDistMult 0.0005

    // ---- Winning and losing: won when every world quest is solved, lost
    // when the town's main people are dead.
    StartGameText "$$StartGameText1$$"
    StartGameText "$$StartGameText2$$"
    WonGameText "$$WonGameText1$$"
    LostGameText "$$LostGameText1$$"
    UsingCovenants 1
    WinConditionCovenantsEliminated 0
    WinConditionAllPlayerQuestsSolved 0
    WinConditionAllWorldQuestsSolved 1
    LoseConditionCovenantEliminated 0
    LoseConditionMainNpcsDead 1
    ForceWin 0
    ConfirmWin 1
    WinConfirmTime 30
    ShouldSolveAllQuestsOnWin 0
    LimitedLives 0
    AutoTarget 1
    AutoAttack 0

    // ---- Scores. DeathScoreMult: by a hero's number of deaths (more than
    // listed keeps 1).
    ScoreForSecret 100
    ScoreForSuperSecret 250
    DeathScoreMult 1.0
    DeathScoreMult 0.9
    DeathScoreMult 0.8
    DeathScoreMult 0.7
    DeathScoreMult 0.6
    KillAllMonstersScoreMult 1.25
    FoundAllSecretsScoreMult 1.25
    BronzeTrophyPoints 500
    SilverTrophyPoints 1500
    GoldTrophyPoints 3000
    ScoreMultCursedMode 1.2
    ScoreMultEgoMode 1.1
    ScoreMultUnluckyMode 1.2
    ScoreMultPovertyMode 1.15
    ScoreMultHonorableDeathMode 1.3
    ScoreMultFragileMode 1.2
    ScoreMultClumsyMode 1.1
    ScoreMultPermanentlyLostMode 1.5
    ScoreMultPrimaDonnaMode 1.1
    ScoreMultHungerMode 1.15
    // Feats: score, and the counts, times (s), damage and health that make them.
    BonusFirstBloodScore 10
    BonusNoLivesLeftScore 50
    BonusBigPainScore 25
    BonusBigPainDamage 100
    BonusOverkillScore 10
    BonusOverkillDamageMult 3
    BonusKillingSpreeScore 20
    BonusKillingSpreeTime 10
    BonusKillingSpreeCount 5
    BonusSpecificKillingSpreeScore 20
    BonusSpecificKillingSpreeTime 15
    BonusSpecificKillingSpreeCount 5
    BonusCourageSpreeScore 30
    BonusCourageSpreeHealth 25
    BonusObjectKillingSpreeScore 10
    BonusObjectKillingSpreeTime 10
    BonusObjectKillingSpreeCount 5
    BonusMassacreScore 50
    BonusMassacreTime 20
    BonusMassacreCount 10
    BonusCloseCallScore 15
    BonusCloseCallMinHealth 5
    BonusCloseCallMaxHealth 10
    BonusNearDeathScore 25
    BonusNearDeathMinHealth 1
    BonusNearDeathMaxHealth 5

    // ---- A hero's life: saved games, stamina, hunger (starving at 1000).
    UsesSaveGames 1
    UseNewCharSkillBonuses 1
    PlayerGetsCreditForAllKills 0
    ResurrectBackInTown 1
    SaveGlobalStats 1
    PersistentCharacters 1
    CarryGatesToNextWorld 0
    UseStamina 1
    UseSharedStash 1
    ObsoleteReputationPercent 0.5
    SkipAbandonXpPenalty 0
    TownSavedReputationChange 10
    SemiHardcorePenalty 1
    HungerPerSecond 0.3
    MaxHunger 1000

    // ---- Multiplayer: shared score, experience, keys, quests and gates;
    // entities within 1600 x 1200 units are sent to a player.
    ShouldShareScore 1
    ShouldShareXP 1
    ShouldShareKeys 1
    ShouldShareQuestBits 1
    ShouldShareGates 1
    ShouldSplitXP 0
    ShouldSplitGold 0
    EntitySendDistX 1600
    EntitySendDistY 1200
    SendOnlyChatMessages 0
    MonsterHealthIncreasePerExtraPlayer 0.5
    ExtraItemsPerExtraPlayer 0.3

    // ---- Presentation and controls.
    UseHintOffset "0 -40"
    UseHintOffset "0 -60"
    UseHintFadeInSpeed 4
    UseHintFadeOutSpeed 2
    UseHintSize 24
    DamageEventSpeed 60
    DamageEventMaxTime 1.5
    DamageEventFadeTime 0.5
    MaxSelectedEntityDistance 600
    OverHeadIconSize 24
    OverHeadIconAlpha 0.8
    ShowItemRarities 1
    ShowLineOfSight 1
    ShowSelectedEntityIcon 1
    ShowInGameDescriptions 1
    ShowSkillDetails 1
    ShowStatusEffectDetails 1
    ShowItemDetails 1
    EitherButtonToUseItem 0
    LowHealthSoundWarningLevel 25
    MinSelectionSize 24
    OnScreenDistance 900
    PlayerBaseLightIntensity 0.6
    PlayerLightColor "1.0 0.9 0.7"
    RightClickSelects 0
    RightClickSelectsOnly 0
    RightClickUsesSkill 1
    RightClickSkillSlotIndex 1
    DisplayHistory 1
    ClientTurnSpeed 540
    ClientTurnSpeedThreshold 90
    ClientFastTurnSpeed 1080
    ParsedCharacterLevelShift 0
    RandomPlayerOptionChance 0.5
    // Font slots: None Default SmallDefault LargeDefault VeryLargeDefault
    // CriticalHit XP Item VeryLargeDefault2-4 (Fonts/<name>.fnt).
    FontNone valeSans16
    FontDefault valeSans16
    FontSmallDefault valeSans12
    FontLargeDefault valeSans20
    FontVeryLargeDefault valeSans24
    FontCriticalHit valeSans20
    FontXP valeSans24
    FontItem valeSans12
    FontVeryLargeDefault2 valeSerif32
    FontVeryLargeDefault3 valeSerif40
    FontVeryLargeDefault4 valeSerif48
    // Standard textures (made by tools/mktex); the graphics show each
    // through the shader of its name. No loading screen yet.
    TextureNameWhite Textures/white.tga
    TextureNameUIBlack Textures/uiBlack.tga
    TextureNameCircle Textures/circle.tga
    TextureNameX Textures/x.tga
    TextureNamePlus Textures/plus.tga
    TextureNameMinus Textures/minus.tga
    TextureNameMissingTile Textures/missingTile.tga
    TextureNameEmptyTile Textures/emptyTile.tga
    TextureNameGradiantWhite Textures/gradientWhite.tga
    TextureNameShadow Textures/shadow.tga
    TextureNameProjectedShadow Textures/projectedShadow.tga
    TextureNameOutlineCyan Textures/outlineCyan.tga
    TextureNameOutlineGreen Textures/outlineGreen.tga
    TextureNameOutlineWhite Textures/outlineWhite.tga
    TextureNameOutlineOrange Textures/outlineOrange.tga
    TextureNameOutlineBlue Textures/outlineBlue.tga
    TextureNameOutlineRed Textures/outlineRed.tga
    TextureNameEffectGlowSet Textures/glowSet.tga
    TextureNameEffectGlowUnique Textures/glowUnique.tga
    TextureNameEffectGlowArtifact Textures/glowArtifact.tga
    TextureNameEffectGlowLegendary Textures/glowLegendary.tga
    TextureNameLoadingScreen Textures/Interface/loadingScreen.tga
    // Item slots: the drop highlight (fits, does not fit), the rarity
    // outline and the overlays of unidentified, worn and broken items.
    TextureNameEquipmentSlotHighlight Textures/equipmentSlotHighlight.tga
    TextureNameEquipmentSlotHighlightBad Textures/equipmentSlotHighlightBad.tga
    TextureNameItemOutline Textures/itemOutline.tga
    TextureNameUnidentifiedItem Textures/unidentifiedItem.tga
    TextureNameAlmostBrokenItem Textures/almostBrokenItem.tga
    TextureNameBrokenItem Textures/brokenItem.tga

    // ---- Covenants: two or three rivals, six members each.
    MaxRecruits 6
    MinAiCovenants 2
    MaxAiCovenants 3
    MaxInfluence 100000
    InfluenceMultDestroyedCovenant 0.5
    InfluenceMultCombatXp 0.1
    InfluenceMultSecretXp 0.5
    InfluenceMultQuestXp 1.0
    InfluenceMultExplorationXp 0.25
    // Taxes every game hour: 5 per level that the influence reaches.
    TaxPeriod 3600
    TaxMult 5
    // Weights of House Influence People Items Lifestone in a covenant's power.
    CovenantPowerMultHouse 1
    CovenantPowerMultInfluence 0.5
    CovenantPowerMultPeople 2
    CovenantPowerMultItems 0.25
    CovenantPowerMultLifestone 1
    // Trade routes by size (None Tiny Small Medium Large Huge): the value
    // starts below 0, grows per game hour and stops at a share of the base
    // taxes. Every size grows, None too.
    TradeRouteNoneStart 0
    TradeRouteNoneMaxPercent 0
    TradeRouteNoneIncreasePerHour 1
    TradeRouteTinyStart -20
    TradeRouteTinyMaxPercent 0.05
    TradeRouteTinyIncreasePerHour 2
    TradeRouteSmallStart -40
    TradeRouteSmallMaxPercent 0.1
    TradeRouteSmallIncreasePerHour 4
    TradeRouteMediumStart -80
    TradeRouteMediumMaxPercent 0.2
    TradeRouteMediumIncreasePerHour 8
    TradeRouteLargeStart -160
    TradeRouteLargeMaxPercent 0.3
    TradeRouteLargeIncreasePerHour 16
    TradeRouteHugeStart -320
    TradeRouteHugeMaxPercent 0.4
    TradeRouteHugeIncreasePerHour 32
    TreatyColorNone White
    TreatyColorPeace LightBlue
    TreatyColorWar Red
    TreatyColorRaid OrangeRed
    TreatyColorNonAggressionPact Yellow
    TreatyColorMutualProtectionPact LimeGreen
    TreatyColorAlliance Green
    TreatyColorGiveBribe Gold
    TreatyColorDemandBribe Orange
    TreatyColorBreakTreaty DarkRed
    TreatyColorBreakTradeRoute Brown
    TradeRouteColorNone Grey
    TradeRouteColorTiny Wheat
    TradeRouteColorSmall Khaki
    TradeRouteColorMedium Gold
    TradeRouteColorLarge Orange
    TradeRouteColorHuge OrangeRed

    // ---- Rumours: cost per level and chance of success by planning, and
    // the weights of the four ways a rumour fails.
    RumorCostPerLevelQuick 5
    RumorChanceQuick 0.4
    RumorCostPerLevelPlanned 10
    RumorChancePlanned 0.6
    RumorCostPerLevelWellCrafted 20
    RumorChanceWellCrafted 0.8
    RumorFailureChancePartial 4
    RumorFailureChanceComplete 3
    RumorFailureChanceUnknownBackfire 2
    RumorFailureChanceCompleteBackfire 1
    RumorMinPercentChange 0.05
    RumorMaxPercentChange 0.2

    // ---- Town life: hunger and money of the townsfolk.
    NpcHungerPerSecond 0.2
    NpcFoodCostMult 1
    FoodOnCreditChance 0.3
    NpcStartingMoneyMaxMult 20
    NpcStartingMoneyDebtChance 0.1
    NpcStartingMoneyMinMult -5
    // Happiness, from 40-60 at the start.
    HappinessStartMin 40
    HappinessStartMax 60
    ReputationToHappinessMult 0.5
    LocalHeroMinHappiness 70
    TownAlwaysActive 0
    PositiveHappinessMult 1
    NegativeHappinessMult 1
    LotteryChance 0.001
    LotteryHappinessChange 30
    GiftHappinessChange 10
    GiftMoneyChangeMult 1
    // Relations between townsfolk on a 0..100 scale, 50 between strangers;
    // someone liked below BanishReputationLevel is sent out of the town.
    DefaultNpcReputation 50
    ReputationStartSpouseMin 40
    ReputationStartSpouseMax 80
    ReputationToNpcReputationMult 0.25
    PositiveReputationMult 1
    NegativeReputationMult 1
    MinReputationForMarriage 60
    MinReputationForHappyMarriage 75
    MinReputationForSuitor 40
    MinReputationForGoodFriends 50
    MinReputationForFriends 20
    MaxReputationForDivorce -20
    MaxReputationForHate -50
    MaxReputationForDislike -10
    RoommateSpouseChance 0.5
    BanishReputationLevel 15
    BanishVotePercent 0.6
    BanishHappinessChange -40
    RenegadeHappiness -50
    // Fights, deaths and departures.
    ReputationFight -40
    ReputationFightToDeath -80
    MinHealthToStartFight 0.5
    MaxHealthToStopFight 0.25
    HappinessFightMult 0.02
    DrunkFightChange 0.1
    FightHappinessChangeMult 0.1
    FightReputationChangeMult 0.2
    FightVictimReputationChange -20
    FightOthersReputationChange -5
    FightKillOthersReputationChange -40
    NpcKilledHappinessChangeFamily -40
    NpcKilledHappinessChangeInView -10
    NpcKilledHappinessChangeFriendsMult 0.5
    NpcSuccessfullKillHappinessChange 5
    NpcLeftTownHappinessChangeFamily -20
    NpcLeftTownHappinessChangeFriendsMult 0.5
    NpcInViewDistance 600
    // ---- The Game's own rules: every 30 s, once 80% of the 1500 entity slots are
    // in use, the least recently visited level is cleared; the cells within 3
    // steps of 512 units around each player are populated.
    PurgeEntitiesTime 30
    PurgeEntitiesThreshold 0.8
    SpawnSteps 3
    SpawnStepDistance 512
    // Town sites of the AI covenants (fractions of the town level) and the
    // four relic pedestals around a covenant's home.
    CovenantPosition "0.2 0.2"
    CovenantPosition "0.8 0.2"
    CovenantPosition "0.2 0.8"
    CovenantPosition "0.8 0.8"
    CovenantPosition "0.5 0.15"
    CovenantPosition "0.5 0.85"
    PedestalOffset "-96 -96"
    PedestalOffset "96 -96"
    PedestalOffset "-96 96"
    PedestalOffset "96 96"
    MaxRaidGroupSize 4
    MaxAdventureGroupSize 3
    PotentialRecruitArriveTime 600
    PotentialRecruitArriveChance 0.25
    XpDebtPerDeath 0.1
    SoulStoneXpReduction 0.5
    // Quests: a new world starts with a few; later a new one is drawn every
    // one to three minutes, less likely the more stand open.
    MinInitialQuests 2
    MaxInitialQuests 4
    CreateQuestTries 20
    QuestThreshold 2
    QuestThreshold 4
    QuestThreshold 6
    QuestChance 0.8
    QuestChance 0.5
    QuestChance 0.2
    InitialQuestsMinLevelOffset 0
    InitialQuestsMaxLevelOffset 2
    EventChance 0.5
    NewQuestMinTime 60
    NewQuestMaxTime 180
    NewEventMinTime 120
    NewEventMaxTime 300
    DeleteOldQuestsThreshold 12
    DeleteOldQuestsTime 300
    DeleteOldQuestsLevelDiff 5
    EasyQuestLevelDiff 2
    HardQuestLevelDiff 2
    MinLevelForHardQuests 4
    // The town's people: one slot each, in the order of the town's houses.
    NpcType Warmaster
    NpcType Apothecary
    NpcType Steward
    NpcType Recruit
    NpcType VendorBasic
    NpcType VendorWeapon
    NpcType VendorArmor
    NpcType VendorGuard
    NpcType Gambler
    NpcType Tutor
    NpcType Avatar
    NpcType Normal
    NpcType Normal
    NpcType Normal
    NpcType Normal
    NpcChance 1
    NpcChance 1
    NpcChance 1
    NpcChance 1
    NpcChance 1
    NpcChance 1
    NpcChance 1
    NpcChance 0.8
    NpcChance 0.8
    NpcChance 1
    NpcChance 1
    NpcChance 1
    NpcChance 1
    NpcChance 0.7
    NpcChance 0.7
    NpcNeedsHouse 0
    NpcNeedsHouse 0
    NpcNeedsHouse 0
    NpcNeedsHouse 0
    NpcNeedsHouse 0
    NpcNeedsHouse 0
    NpcNeedsHouse 0
    NpcNeedsHouse 0
    NpcNeedsHouse 0
    NpcNeedsHouse 0
    NpcNeedsHouse 0
    NpcNeedsHouse 0
    NpcNeedsHouse 0
    NpcNeedsHouse 0
    NpcNeedsHouse 0
    // Identifying an item and opening a chest: ten seconds at one's own
    // level, two more per level above, one less per level below, at least 3.
    MinIdentifyTime 3
    BaseIdentifyTime 10
    IdentifyTimeIncreasePerLevel 2
    IdentifyTimeDecreasePerLevel 1
    MinChestOpenTime 1
    BaseChestOpenTime 3
    ChestOpenTimeIncreasePerLevel 1
    ChestOpenTimeDecreasePerLevel 0.5
    DynamicChatChance 0.3
    RelationshipChatChance 0.2
    // A smouldering weapon in the main hand keeps its bearer warm.
    ItemEffectItemSlot HandPrimary
    ItemEffectModifier ModifierSmouldering
    ItemEffectStatusEffect StatusEffectEmberGlow
    ItemEffectBatch 1
}
