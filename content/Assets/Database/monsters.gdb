// Monster archetypes and types, enhancements, behavior stacks, combat music.

ArchetypeBase {
    Type MonsterArchetype
    BaseOnly 1
    InitChance 1
    SpawnChance 1
    HealthMult 1.0
    ArmorMult 1.0
    DefenseMult 1.0
    AttackMult 1.0
    XpMult 1.0
    DamagePercentPhysical 1.0
    StartActive 1
    CanMove 1
    CanBeAttacked 1
    CanBeHurt 1
    // Fully shown: an absent Alpha reads 0, which hides a creature from the
    // eye and from the click.
    Alpha 1
}

// ---- Combat music: each monster names one; the blows, misses, kills and
// deaths between a hero and it raise that music's intensity, which falls
// again by IntensityDecreasePerSecond. The strongest plays, silent at
// MinVolumeIntensity and full at MaxVolumeIntensity.
MusicValeBattle {
    Type Music
    MusicName Music/battle.ogg
    MissedIntensity 1
    PainIntensity 2
    MissIntensity 1
    HitIntensity 1
    KillIntensity 3
    KilledIntensity 5
    EnemySkillUseIntensity 2
    IntensityMult 1
    IntensityDecreasePerSecond 2
    IntensityDiffToChange 3
    MaxIntensity 20
    MinVolumeIntensity 1
    MaxVolumeIntensity 10
}

// The kilns' hounds hunt in packs: the music rises faster.
MusicKilnBattle {
    Type Music
    MusicName Music/battle.ogg
    MissedIntensity 2
    PainIntensity 3
    MissIntensity 1
    HitIntensity 2
    KillIntensity 4
    KilledIntensity 6
    EnemySkillUseIntensity 3
    IntensityMult 1
    IntensityDecreasePerSecond 2
    IntensityDiffToChange 3
    MaxIntensity 20
    MinVolumeIntensity 1
    MaxVolumeIntensity 10
}
