// The adventure, world sizes, sections, areas, world modifiers, ground detail.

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
    NightSunColor "0.35 0.4 0.65"
    NightSunIntensity 0.6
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
    MonsterSpawn ArchetypeTownsfolk
    DayAndNightSameColor 0
    AutoMap 1
    MusicName Music/fallowmere.ogg
}

// The Brackenreach: open heath under the sky, grown at random.
AreaBrackenreach {
    Base AreaBase
    Name "$$AreaBrackenreach$$"
    RandomNamePrefixFile heathPrefix
    RandomNameSuffixFile heathSuffix
    AreaFileName Levels/heath.ara
    MinWidth 2
    MaxWidth 3
    MinHeight 1
    MaxHeight 2
    DefaultShader Textures/Tiles/heathGrass.tga
    DefaultMapShader Textures/Map/heath.tga
    MonsterSpawn ArchetypeMireling
    MinMonsterLevelOffset -1
    MaxMonsterLevelOffset 1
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
    DungeonChance 0.5
    DaySunColor "0.55 0.55 0.65"
    DaySunIntensity 0.8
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
    UniqueMonstersAllowed 1
    DaySunColor "1.0 0.6 0.4"
    DaySunIntensity 0.7
    DayAndNightSameColor 1
    WeatherIntensityMult 0
    MusicName Music/kiln.ogg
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
