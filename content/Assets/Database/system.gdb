// Singleton entries: the game rules and the settings of single systems.

// The game rules (GameSystem) have a file of their own: gamesystem.gdb.

// Filled as the systems that read them arrive.
SpawnSystem {
    // Per hundred: a picked enhancement is minor below the first, major at
    // or above the second draw's value.
    MonsterEnchantmentNormalChance 40
    MonsterEnchantmentMajorChance 75
    MonsterNormalItemChance 0.3
    MonsterNormalMinItems 1
    MonsterNormalMaxItems 1
    MonsterNormalIncreasedMagicChance 0
    MonsterNormalLevelIncrease 0
    MonsterNormalMinLevel 1
    MonsterCommonItemChance 0.5
    MonsterCommonMinItems 1
    MonsterCommonMaxItems 2
    MonsterCommonIncreasedMagicChance 10
    MonsterCommonLevelIncrease 0
    MonsterCommonMinLevel 1
    MonsterUncommonItemChance 0.6
    MonsterUncommonMinItems 1
    MonsterUncommonMaxItems 2
    MonsterUncommonIncreasedMagicChance 20
    MonsterUncommonLevelIncrease 1
    MonsterUncommonMinLevel 2
    MonsterRareItemChance 0.7
    MonsterRareMinItems 1
    MonsterRareMaxItems 3
    MonsterRareIncreasedMagicChance 30
    MonsterRareLevelIncrease 1
    MonsterRareMinLevel 3
    MonsterVeryRareItemChance 0.8
    MonsterVeryRareMinItems 2
    MonsterVeryRareMaxItems 3
    MonsterVeryRareIncreasedMagicChance 40
    MonsterVeryRareLevelIncrease 2
    MonsterVeryRareMinLevel 5
    MonsterUniqueItemChance 1.0
    MonsterUniqueMinItems 2
    MonsterUniqueMaxItems 4
    MonsterUniqueIncreasedMagicChance 100
    MonsterUniqueLevelIncrease 3
    MonsterUniqueMinLevel 3
    MonsterLegendItemChance 1.0
    MonsterLegendMinItems 3
    MonsterLegendMaxItems 4
    MonsterLegendIncreasedMagicChance 150
    MonsterLegendLevelIncrease 4
    MonsterLegendMinLevel 8
    MonsterBossItemChance 1.0
    MonsterBossMinItems 4
    MonsterBossMaxItems 4
    MonsterBossIncreasedMagicChance 200
    MonsterBossLevelIncrease 5
    MonsterBossMinLevel 1
    // The marks the rarer monsters wear at their origin point.
    MonsterRareEffectModel Effects/arcSpark.mdl
    MonsterVeryRareEffectModel Effects/arcSpark.mdl
    MonsterUniqueEffectModel Effects/cinderRing.mdl
    MonsterLegendEffectModel Effects/cinderRing.mdl
    MonsterBossEffectModel Effects/cinderRing.mdl
    ItemNormalLevelSpreadMult 1.0
    ItemNormalChance 0
    ItemCommonLevelSpreadMult 1.0
    ItemCommonChance 35
    ItemUncommonLevelSpreadMult 1.0
    ItemUncommonChance 30
    ItemRareLevelSpreadMult 1.0
    ItemRareChance 25
    ItemVeryRareLevelSpreadMult 1.0
    ItemVeryRareChance 20
    ItemSetLevelSpreadMult 1.0
    ItemSetChance 8
    ItemUniqueLevelSpreadMult 1.0
    ItemUniqueChance 8
    ItemArtifactLevelSpreadMult 1.0
    ItemArtifactChance 3
    ItemLegendaryLevelSpreadMult 1.0
    ItemLegendaryChance 1
    MinLevelSpread 2
    MaxLevelSpread 10
    MinSetItemLevelSpread 3
    MaxSetItemLevelSpread 12
    MinItemDropLevelSpread 1
    MaxItemDropLevelSpread 5
    MaxItemDropLevelAboveBase 2
    ItemDropAboveBaseLevel 10
    NormalItemAboveLevelChance 5
    NormalItemAboveLevelBonus 1
    CommonModifierAboveLevelChance 5
    CommonModifierAboveLevelBonus 1
    MinModifierLevelSpread 1
    MaxModifierLevelSpread 6
    MaxNormalItemLevel 30
    ExtraSetItemChance 0.25
    MinSpawnDistFromGates 96
    SecretMinLevel 3
}

// The light falloff: full light within a light's radius (times the minimum
// multiplier), falling linearly to nothing at the maximum multiplier; the
// weights of a model's light sphere.
LightingSystem {
    linearFalloff 1
    falloffMinMultiplier 1.0
    falloffMaxMultiplier 2.0
    TopSphereColorMult 0.35
    BottomSphereColorMult 0.5
    AmbientSphereColorMult 0.6
    DirectSphereColorMult 0.8
}

// The interface's layout constants, in the 640 x 480 interface space.
UISystem {
    CenterTextPosition "320 140"
    RelationChangeTextPosition "320 170"
    EventsTextPosition "12 300"
    FullUseSlotsOffset "0 -40"
    // Help-topic buttons: one row centred in the free band right of the
    // hero's texts, under the selected entity's frame; a dozen fit.
    HelpTopicBasePosition "404 84"
    HelpTopicButtonOffset 36
    HelpTopicButtonSize 32
    MiniMapMaskPosition "4 348"
    MiniMapMaskSize "128 128"
    MinRelationForColoring -100
    MaxRelationForColoring 100
    WorldMapKeyPosition "16 360"
    WorldMapKeyLineSpace 14
    WorldMapKeyMarkerSize 10
    WorldMapKeyTextOffset 14
    WorldMapKeyFontName valeSans12
    ScrollbarUp Textures/Interface/scrollUp.tga
    ScrollbarDown Textures/Interface/scrollDown.tga
    ScrollbarLeft Textures/Interface/scrollLeft.tga
    ScrollbarRight Textures/Interface/scrollRight.tga
    ScrollbarBar Textures/Interface/scrollBar.tga
    ScrollbarBackground Textures/Interface/scrollBackground.tga
    ScrollbarBarHoriz Textures/Interface/scrollBarHoriz.tga
    ScrollbarBackgroundHoriz Textures/Interface/scrollBackgroundHoriz.tga
    DefaultHoverColor Yellow
    DefaultSelectedColor Orange
    MinBusyFrames 3
    GameMenu Hud
    MouseFirstRepeatTime 0.4
    MouseOtherRepeatTime 0.08
    RelationsCenter "320 240"
    RelationsRadius 160
    // The bag windows are pushed over every panel: they stack up from the
    // lower left corner, clear of the panels' Close buttons and the wares.
    SideStackStart "4 480"
    SideStackSpace "6 4"
    SpaceBetweenTextLines 2
    RelationPicturePos "20 20"
    RelationNamePos "20 90"
    ShowItemRarityOutlines 1
    StartGameCommand "showMenu Hud"
    EventTextOnTopOfUI 0
    LoadingScreenScale 1
}

HelpTopics {
    HelpTopic LowHealth
    HelpTopic Death
    HelpTopic LowMana
    HelpTopic PartyMemberLowHealth
    HelpTopic Durability
    HelpTopic WaysBackToTown
    HelpTopic Stash
    HelpTopic SharedStash
    HelpTopic Bookshelf
    HelpTopic Lifestone
    HelpTopic Vendors
    HelpTopic Gambler
    HelpTopic GuardVendor
    HelpTopic QuestGivers
    HelpTopic LevelUp
    HelpTopic Reputation
    HelpTopic DynamicWorld
    HelpTopic Alt
    HelpTopic Money
    HelpTopic ItemRarity
    HelpTopic Bags
    HelpTopic SecretDoors
    HelpTopic ObjectInteraction
    HelpTopic Warrior
    HelpTopic Rogue
    HelpTopic Priest
    HelpTopic Mage
    // A new hero's first steps, read one after another.
    HelpTopic Movement
    HelpTopic Combat
    HelpTopic Skills
    // What an item or skill slot teaches on the first look.
    HelpTopic FindCombatPercents
    HelpTopic EgoItems
    HelpTopic FragileItems
    HelpTopic Distractions
    HelpTopic StateRequirements
    // Offered on entering a game played over the network.
    HelpTopic Multiplayer
    StartHelpTopic Movement
    NextHelpTopicLowHealth Death
    NextHelpTopicMovement Combat
    NextHelpTopicCombat Skills
    QuickTip "$$QuickTipShowItems$$"
    QuickTip "$$QuickTipStash$$"
    QuickTip "$$QuickTipLifestone$$"
}

CombatSystem {
}

FactionSystem {
    ChangePerKill -10
    MaxHateReputation 20
    MaxDislikeReputation 40
    MinLikeReputation 60
    MinLoveReputation 80
    PlayerFactionName FactionWayfarers
    NpcFactionName FactionTown
}

// Fronts of rain and wind drift over the vale: a try to start one every one
// to three minutes, at most three at once, each lasting two to five minutes
// between fades of 20 to 40 seconds.
Weather {
    MinFrontStartTime 60
    MaxFrontStartTime 180
    MaxFronts 3
    FrontChance 0.6
    MinFrontIntensity 0.3
    MaxFrontIntensity 1.0
    MaxTotalIntensity -1
    MaxFrontWindSpeed 8
    MaxTotalWindSpeed -1
    MinFrontFadeUpTime 20
    MaxFrontFadeUpTime 40
    MinFrontTime 120
    MaxFrontTime 300
    MinFrontFadeDownTime 20
    MaxFrontFadeDownTime 40
    MinIntensityChange -0.1
    MaxIntensityChange 0.1
    MinWindVelocityChange -1
    MaxWindVelocityChange 1
    RandomChangeTime 15
    MinFrontSpeed 10
    MaxFrontSpeed 40
    MinFrontMinDistance 0.5
    MaxFrontMinDistance 1
    MinFrontMaxDistance 1.5
    MaxFrontMaxDistance 3
    BaseRealLightningChance 0.0004
    LightningDamageMinPerLevel 2
    LightningDamageMaxPerLevel 3
    BaseTornadoChance 0.01
    TornadoTryTime 40
    TornadoTime 20
    BasePuddleChance 0.002
    // What the client hears and sees.
    LowestSunlightMult 0.45
    SoundLightRain Sounds/Weather/rainLight.wav
    SoundMediumRain Sounds/Weather/rainMedium.wav
    SoundHardRain Sounds/Weather/rainHard.wav
    SoundThunder Sounds/Weather/thunder.wav
    LightRainMinIntensity 0.05
    MediumRainMinIntensity 0.35
    HardRainMinIntensity 0.7
    RainSoundFadeTime 2
    LightningCheckTime 4
    BaseLightningChance 0.25
    MaxLightningIntensity 1.5
    LightningString aazzaaaammaaz
    LightningString azazaaaaaaaaqqa
    LightningString aaazzzzzmmgga
    MaxThunderTime 4
}

DialogSoundSystem {
}

// How long the marks of a combat exchange (a block, a hit) last, in seconds.
CombatSystem {
    CombatEventTime 1.0
}
