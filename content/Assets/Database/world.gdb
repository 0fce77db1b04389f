// The adventure, world sizes, sections, areas, world modifiers, ground detail.

// ---- The adventure: the Fallow Vale ----
// The default adventure (WorldName in default.cfg); the server falls back to
// this entry when the one asked for is missing.
World {
    Type Adventure
    Name "$$AdventureFallowVale$$"
    TextFile Text/fallowStory.txt
    EpilogText "$$AdventureFallowValeEpilogue$$"
    BeginningQuest QuestTutorialArm
    PlayerLives 3
    NumSecrets 4
    GreatTimeInSeconds 5400
    GreatTimeScoreMult 1.5
    GoodTimeInSeconds 10800
    GoodTimeScoreMult 1.2
    MusicName Music/vale.ogg
    WorldSize WorldSizeSmall
    WorldSize WorldSizeStandard
    WorldSize WorldSizeLarge
    Secret AreaLanternCellar
    Secret AreaLamplightersHoard
    NumSecretLevels 1
    Section SectionFallow
    // A win counts in the user's profile: its trophies and its reward.
    OfficialAdventure 1
    BronzeTrophyMinScore 1000
    SilverTrophyMinScore 5000
    GoldTrophyMinScore 15000
    // The name a win grants: the class it opens (UnlockPathfinder names the
    // same grant as an achievement).
    UnlockOnWin Pathfinder
}

// The grids a world is laid out on: columns, rows, and the rows the main
// path of a section climbs.
WorldSizeSmall {
    Name Small
    Width 2
    Height 2
    SectionLevelDepth 2
    SectionMinLevelsMult 0.5
    DepthMult 1
}

WorldSizeStandard {
    Name Standard
    Width 3
    Height 3
    SectionLevelDepth 3
    SectionMinLevelsMult 1
    DepthMult 1
}

// Four rows of three: the main path climbs all four.
WorldSizeLarge {
    Name Large
    Width 3
    Height 4
    SectionLevelDepth 4
    SectionMinLevelsMult 1.5
    DepthMult 1.5
}

// The vale: from the town over two tracts of heath, with barrows below them,
// up to the kiln. Monster levels climb gently from 1 by the town, so that the
// levels a new hero reaches first hold monsters it can beat: 4 over the
// section's rows, the same in every column, half a level more a level down.
SectionFallow {
    StartArea AreaTown
    Area AreaBrackenreach
    Area AreaBrackenreach
    Dungeon AreaBarrows
    Dungeon AreaBarrows
    EndArea AreaKiln
    MinLevels 6
    MonsterLevelsFromDepth 0.5
    MonsterLevelsFromWidth 0
    MonsterLevelsFromLength 4
}

// ---- Areas: the kinds of land the vale's levels are made of ----
// What every area shares; each names its layout file under Levels/.
AreaBase {
    BaseOnly 1
    Type Area
    RandomLevelGenerator Cave
    MinWidth 1
    MaxWidth 1
    MinHeight 1
    MaxHeight 1
    MinDepth 1
    MaxDepth 1
    MinBlocks 12
    MaxBlockFailures 20
    MaxLevelFailures 5
    NumMonsterTypesToUse 2
    SpawnChance 1
    DesiredChanceMult 1
    DaySunColor White
    DaySunIntensity 1.0
    // Moonlight: half of the day's light, so that the ground and whatever
    // walks on it stay in sight at night.
    NightSunColor "0.45 0.5 0.75"
    NightSunIntensity 0.9
    ColorVariation "0.04 0.04 0.04"
    ColorIntensityVariation 0.1
    ColorTransitionTime 4
    WeatherIntensityMult 1
    EntranceGateName ObjectGate
    DownGateName ObjectGate
    UpGateName ObjectGate
    StartPosition "1536 1536"
    MonsterChanceCommon 20
    MonsterChanceUncommon 30
    MonsterChanceRare 25
    MonsterChanceVeryRare 20
    MonsterChanceUnique 10
    MonsterChanceLegend 5
    MonsterNightChanceCommon 20
    MonsterNightChanceUncommon 30
    MonsterNightChanceRare 25
    MonsterNightChanceVeryRare 20
    MonsterNightChanceUnique 10
    MonsterNightChanceLegend 5
    ChestSpawn ChestWicker
    ObjectSpawn ObjectBaseTorch
}

// Fallowmere: the town, laid out by its file as it stands.
AreaTown {
    Base AreaBase
    Name "$$AreaTown$$"
    AreaFileName Levels/town.ara
    RandomLevelGenerator Normal
    DefaultShader Textures/Tiles/townGrass.tga
    DefaultMapShader Textures/Map/town.tga
    EntranceGateName ObjectTownGate
    // The first gate of the vale's chain of gates.
    SpawnGate 1
    MonsterSpawn ArchetypeTownsfolk
    DayAndNightSameColor 0
    AutoMap 1
    MusicName Music/fallowmere.ogg
    // The town's layout for the game: gates, stashes, its middle and where
    // its people stand, facing the middle.
    TownGatePosition "1760 2976"
    TownGatePosition "2976 1760"
    PlayerGatePosition "1344 1856"
    PlayerStashPosition "1216 1408"
    SharedStashPosition "1856 1408"
    TownCenterPosition "1536 1536"
    TownFrontGatePosition "1760 160"
    FaceNpcsTowardsTownCenter 1
    NpcPosition "1216 1856"
    NpcDirection SouthEast
    NpcPosition "1856 1856"
    NpcDirection SouthWest
    NpcPosition "1216 1216"
    NpcDirection NorthEast
    NpcPosition "1856 1216"
    NpcDirection NorthWest
    NpcPosition "1536 2048"
    NpcDirection South
    NpcPosition "1536 1024"
    NpcDirection North
    NpcPosition "1024 1536"
    NpcDirection East
    NpcPosition "2048 1536"
    NpcDirection West
    NpcPosition "704 2368"
    NpcDirection SouthEast
    NpcPosition "2368 2368"
    NpcDirection SouthWest
    NpcPosition "704 704"
    NpcDirection NorthEast
    NpcPosition "2368 704"
    NpcDirection NorthWest
    NpcPosition "1536 2560"
    NpcDirection South
    NpcPosition "576 1536"
    NpcDirection East
    NpcPosition "2496 1536"
    NpcDirection West
}

// The Brackenreach: open heath under the sky, grown at random.
AreaBrackenreach {
    Base AreaBase
    Name "$$AreaBrackenreach$$"
    RandomNamePrefixFile heathPrefix
    RandomNameSuffixFile heathSuffix
    AreaFileName Levels/heath.ara
    MinWidth 1
    MaxWidth 3
    MinHeight 1
    MaxHeight 2
    DefaultShader Textures/Tiles/heathGrass.tga
    DefaultMapShader Textures/Map/heath.tga
    MonsterSpawn ArchetypeMireling
    MinMonsterLevelOffset -1
    MaxMonsterLevelOffset 0
    MonsterChancePerBlock 0.6
    MinMonstersPerBlock 1
    MaxMonstersPerBlock 3
    ChestChancePerBlock 0.2
    MinChestsPerBlock 0
    MaxChestsPerBlock 1
    ObjectChancePerBlock 0.3
    MinObjectsPerBlock 0
    MaxObjectsPerBlock 1
    AdditionalObjectPerBlockChance 0.1
    DungeonChance 0.3
    SpawnGate 1
    PlayerCanCreateGate 1
    CanBePurged 1
    MusicName Music/heath.ogg
}

// Mossgrave Barrows: burial mounds under the heath, a level or two deep.
AreaBarrows {
    Base AreaBase
    Name "$$AreaBarrows$$"
    AreaFileName Levels/barrows.ara
    MaxDepth 2
    DefaultShader Textures/Tiles/barrowFloor.tga
    DefaultMapShader Textures/Map/barrows.tga
    SoundFileName Sounds/barrows.lsb
    MonsterSpawn ArchetypeHusk
    // Their priests, on the deeper barrows (levels 4 and up).
    MonsterSpawn ArchetypeGravecaller
    MonsterChancePerBlock 0.7
    MinMonstersPerBlock 1
    MaxMonstersPerBlock 3
    ChestChancePerBlock 0.25
    MinChestsPerBlock 0
    MaxChestsPerBlock 1
    TrapChancePerBlock 0.2
    MinTrapsPerBlock 0
    MaxTrapsPerBlock 1
    TrapsAllowed 1
    TrapSpawn TrapTripwire
    ObjectSpawn ObjectBoneHeap
    DungeonChance 0.5
    // Pale light of its own, the same by day and night: the barrows'
    // folk must be seen before they strike.
    DaySunColor "0.55 0.55 0.65"
    DaySunIntensity 1.0
    DayAndNightSameColor 1
    WeatherIntensityMult 0
    MusicName Music/barrows.ogg
}

// The Sunken Kiln: rooms and halls behind doors, the end of the vale.
AreaKiln {
    Base AreaBase
    Name "$$AreaKiln$$"
    RandomNamePrefixFile areaPrefix
    RandomNameSuffixFile areaSuffix
    AreaFileName Levels/kiln.ara
    RandomLevelGenerator Dungeon
    DefaultShader Textures/Tiles/kilnFloor.tga
    DefaultMapShader Textures/Map/kiln.tga
    MonsterSpawn ArchetypeCinderHound
    MonsterSpawn ArchetypeHusk
    MonsterSpawn ArchetypeKilnWarden
    DesiredMonsterSpawn ArchetypeCinderHound
    DesiredChanceMult 2
    MinDesiredMonsterLevelOffset 0
    MaxDesiredMonsterLevelOffset 2
    MonsterChancePerBlock 0.8
    MinMonstersPerBlock 2
    MaxMonstersPerBlock 4
    ChestChancePerBlock 0.3
    MinChestsPerBlock 0
    MaxChestsPerBlock 2
    TrapChancePerBlock 0.3
    MinTrapsPerBlock 0
    MaxTrapsPerBlock 1
    TrapsAllowed 1
    // Its own chests in place of the common ones; its objects add to them.
    ChestSpawn ChestIronbound
    TrapSpawn TrapTripwire
    TrapSpawn TrapEmberVent
    ObjectSpawn ObjectEmberBrazier
    UniqueMonstersAllowed 1
    // The kilns' glow, the same by day and night; dark hounds on dark
    // brick are seen by it.
    DaySunColor "1.0 0.6 0.4"
    DaySunIntensity 1.0
    DayAndNightSameColor 1
    WeatherIntensityMult 0
    MusicName Music/kiln.ogg
}

// The Lantern Cellar: a few lamplit rooms found only by those who know the
// secret; never part of the grid.
AreaLanternCellar {
    Base AreaBase
    Name "$$AreaLanternCellar$$"
    AreaFileName Levels/cellar.ara
    RandomLevelGenerator Dungeon
    MinBlocks 3
    SecretLevel 1
    SpawnChance 1
    DefaultShader Textures/Tiles/barrowFloor.tga
    DefaultMapShader Textures/Map/barrows.tga
    // Secret levels are of monster level 1: whelps that crept in.
    MonsterSpawn ArchetypeMireling
    MonsterChancePerBlock 0.5
    MinMonstersPerBlock 1
    MaxMonstersPerBlock 2
    ChestChancePerBlock 0.8
    MinChestsPerBlock 1
    MaxChestsPerBlock 2
    DaySunColor "0.9 0.75 0.45"
    DaySunIntensity 0.8
    DayAndNightSameColor 1
    WeatherIntensityMult 0
}

// The Lamplighter's Hoard: a small vault of chests that only the old lantern
// in the Lantern Cellar opens a way to, at night. Never a random secret level.
AreaLamplightersHoard {
    Base AreaBase
    Name "$$HelaquesTreasure$$"
    AreaFileName Levels/hoard.ara
    RandomLevelGenerator Dungeon
    MinBlocks 2
    SecretLevel 1
    SpawnChance 0
    DefaultShader Textures/Tiles/barrowFloor.tga
    DefaultMapShader Textures/Map/barrows.tga
    // Its chests stand in its blocks; a few whelps crept in after them.
    MonsterSpawn ArchetypeMireling
    MonsterChancePerBlock 0.5
    MinMonstersPerBlock 1
    MaxMonstersPerBlock 1
    ChestChancePerBlock 0
    DaySunColor "0.95 0.8 0.4"
    DaySunIntensity 0.9
    DayAndNightSameColor 1
    WeatherIntensityMult 0
}

// ---- Ground detail: fewer ground textures at lower detail ----
GroundDetailheathLow {
    Replace Textures/Tiles/heathMoss.tga
    With Textures/Tiles/heathGrass.tga
    Replace Textures/Tiles/heathFlowers.tga
    With Textures/Tiles/heathMoss.tga
}

GroundDetailheathNormal {
    Replace Textures/Tiles/heathFlowers.tga
    With Textures/Tiles/heathMoss.tga
}

// Every ground shows itself.
GroundDetailheathHigh {
}

// The hybrid class, opened by the first won adventure.
UnlockPathfinder {
    Type Unlock
    UnlockName Pathfinder
    UnlockDesc ClassPathfinderUnlockDesc
    UseUser 1
    AdventuresWon 1
}

// The user's first won adventure.
UnlockAwardFirstWin {
    Type Unlock
    UnlockName AwardFirstWin
    UnlockDesc AwardFirstWinDesc
    UseUser 1
    AdventuresWon 1
}
