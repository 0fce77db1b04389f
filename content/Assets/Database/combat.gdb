// The status effects the combat system names: the damage over time of each
// damage type (the part of a hit that the GameSystem's
// "DamageOverTimePercent" keys split off, its stack count the damage left to
// deal) and the deep wound a special hit opens. The stunning blow is in
// effects.gdb. What each effect does over time is filled in as the status
// effects of the server grow; the entries must exist for the split and the
// special hits to find them.

StatusEffectBasicPhysical {
    Base StatusEffectCommon
    Name "$$StatusEffectBasicPhysical$$"
    EffectType Combine
    GroupName BasicPhysical
    DamageType Physical
    Public 0
    TotalTime 3
    TickTime 0.5
}

StatusEffectBasicFire {
    Base StatusEffectCommon
    Name "$$StatusEffectBasicFire$$"
    EffectType Combine
    GroupName BasicFire
    DamageType Fire
    Public 0
    TotalTime 3
    TickTime 0.5
}

StatusEffectBasicCold {
    Base StatusEffectCommon
    Name "$$StatusEffectBasicCold$$"
    EffectType Combine
    GroupName BasicCold
    DamageType Cold
    Public 0
    TotalTime 3
    TickTime 0.5
}

StatusEffectBasicPoison {
    Base StatusEffectCommon
    Name "$$StatusEffectBasicPoison$$"
    EffectType Combine
    GroupName BasicPoison
    DamageType Poison
    Public 0
    TotalTime 3
    TickTime 0.5
}

StatusEffectBasicLightning {
    Base StatusEffectCommon
    Name "$$StatusEffectBasicLightning$$"
    EffectType Combine
    GroupName BasicLightning
    DamageType Lightning
    Public 0
    TotalTime 3
    TickTime 0.5
}

StatusEffectBasicMagic {
    Base StatusEffectCommon
    Name "$$StatusEffectBasicMagic$$"
    EffectType Combine
    GroupName BasicMagic
    DamageType Magic
    Public 0
    TotalTime 3
    TickTime 0.5
}

StatusEffectDeepWound {
    Base StatusEffectCommon
    Name "$$StatusEffectDeepWound$$"
    EffectType Combine
    GroupName DeepWound
    DamageType Physical
    TotalTime 4
    TickTime 1
}
