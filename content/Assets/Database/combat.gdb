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
    TextureName Textures/Icons/Effects/StatusEffectBasicPhysical.tga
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
    TextureName Textures/Icons/Effects/StatusEffectBasicFire.tga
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
    TextureName Textures/Icons/Effects/StatusEffectBasicCold.tga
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
    TextureName Textures/Icons/Effects/StatusEffectBasicPoison.tga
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
    TextureName Textures/Icons/Effects/StatusEffectBasicLightning.tga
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
    TextureName Textures/Icons/Effects/StatusEffectBasicMagic.tga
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
    TextureName Textures/Icons/Effects/StatusEffectDeepWound.tga
    Name "$$StatusEffectDeepWound$$"
    EffectType Combine
    GroupName DeepWound
    DamageType Physical
    TotalTime 4
    TickTime 1
    HealthChange -0.25
    PerLevel StatusEffectDeepWoundPerStack
}

// A caster rooted while the spell forms: one twentieth of a second a stack.
StatusEffectStandStill {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectStandStill.tga
    Name "$$StatusEffectStandStill$$"
    EffectType OnlyOne
    GroupName StandStill
    Public 0
    CantMove 1
    TotalTime 0.05
    TickTime 0.05
    PerLevel StatusEffectStandStillPerStack
}

StatusEffectStandStillPerStack {
    Base StatusEffectCommon
    TotalTime 0.05
}

// The moment of confusion of one who was teleported.
StatusEffectTeleportSurprise {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectTeleportSurprise.tga
    Name "$$StatusEffectTeleportSurprise$$"
    EffectType OnlyOne
    GroupName TeleportSurprise
    CantAttack 1
    CantUseSkills 1
    TotalTime 1
    TickTime 1
}

// Morale and wounds of monsters: a fresh wound for a few seconds, the
// courage of a winning fight and the fear of a losing one.
StatusEffectRecentlyHurt {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectRecentlyHurt.tga
    Name "$$StatusEffectRecentlyHurt$$"
    EffectType OnlyOne
    GroupName RecentlyHurt
    TotalTime 3
    TickTime 1
    StatChangeDefense -5
}

StatusEffectEmboldened {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectEmboldened.tga
    Name "$$StatusEffectEmboldened$$"
    EffectType OnlyOne
    GroupName Morale
    TotalTime 2
    TickTime 1
    StatChangeAttack 10
}

StatusEffectShaken {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectShaken.tga
    Name "$$StatusEffectShaken$$"
    EffectType OnlyOne
    GroupName Morale
    TotalTime 2
    TickTime 1
    StatChangeAttack -10
    StatChangeDefense -10
}

// Every creature's own regeneration, once a second for as long as it lives.
StatusEffectBasicRegen {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectBasicRegen.tga
    Name "$$StatusEffectBasicRegen$$"
    EffectType OnlyOne
    GroupName BasicRegen
    Public 0
    Forever 1
    BasicRegen 1
    TickTime 1
}

// A barrier that swallows blows until 50 damage has gone into it.
StatusEffectBarrier {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectBarrier.tga
    Name "$$StatusEffectBarrier$$"
    EffectType OnlyOne
    GroupName Barrier
    TotalTime 30
    TickTime 1
    AbsorbDamage 50
    EffectModelName "Models/Sprites/wisp.mdl"
    EffectTagName tag_chest
}

// A war banner: everyone near its bearer fights a little better while it
// stands; the bearer's enemies are not spared (no friends test).
StatusEffectWarBanner {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectWarBanner.tga
    Name "$$StatusEffectWarBanner$$"
    EffectType OnlyOne
    GroupName WarBanner
    TotalTime 30
    TickTime 1
    Aura 1
    AuraDistance 200
    AuraStatusEffect StatusEffectBannerResolve
}

StatusEffectBannerResolve {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectBannerResolve.tga
    Name "$$StatusEffectBannerResolve$$"
    EffectType OnlyOne
    GroupName BannerResolve
    TotalTime 2
    TickTime 1
    StatChangeAttack 5
}

// A venom whose fresh doses fold into the ticks left.
StatusEffectVenom {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectVenom.tga
    Name "$$StatusEffectVenom$$"
    EffectType Combine
    GroupName Venom
    DamageType Poison
    TotalTime 6
    TickTime 1
    HealthChange -2
}

// A hex that holds at most three times on one creature.
StatusEffectHex {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectHex.tga
    Name "$$StatusEffectHex$$"
    EffectType MaxCount
    MaxCount 3
    GroupName Hex
    TotalTime 20
    TickTime 1
    StatChangeStrength -3
    StatChangeDefense -2
}
