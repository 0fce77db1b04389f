// The status effects the combat system names: the damage over time of each
// damage type (the part of a hit that the GameSystem's
// "DamageOverTimePercent" keys split off, its stack count the damage left to
// deal) and the deep wound a special hit opens. The stunning blow is in
// effects.gdb. A stack of n deals n damage in all over the effect's time: one
// sixth of a point per tick and per stack, the stack's share growing through
// the "PerLevel" entry.

StatusEffectBasicPerStack {
    Base StatusEffectCommon
    HealthChange -0.1666667
}

StatusEffectDeepWoundPerStack {
    Base StatusEffectCommon
    HealthChange -0.25
}

StatusEffectBasicPhysical {
    Base StatusEffectCommon
    Name "$$StatusEffectBasicPhysical$$"
    EffectType Combine
    GroupName BasicPhysical
    DamageType Physical
    Public 0
    TotalTime 3
    TickTime 0.5
    HealthChange -0.1666667
    PerLevel StatusEffectBasicPerStack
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
    HealthChange -0.1666667
    PerLevel StatusEffectBasicPerStack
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
    HealthChange -0.1666667
    PerLevel StatusEffectBasicPerStack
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
    HealthChange -0.1666667
    PerLevel StatusEffectBasicPerStack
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
    HealthChange -0.1666667
    PerLevel StatusEffectBasicPerStack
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
    HealthChange -0.1666667
    PerLevel StatusEffectBasicPerStack
}

StatusEffectDeepWound {
    Base StatusEffectCommon
    Name "$$StatusEffectDeepWound$$"
    EffectType Combine
    GroupName DeepWound
    DamageType Physical
    TotalTime 4
    TickTime 1
    HealthChange -0.25
    PerLevel StatusEffectDeepWoundPerStack
}
