// Status effects: the buffs, curses, damage over time, stuns and auras that
// skills and covenant traits put on creatures. A stack of n copies of an
// effect reads each growing value as the effect's own plus (n - 1) times the
// value of its "PerLevel" entry. Player-facing texts are localisation tokens.

// Every status effect derives from this parent. An absent Alpha reads 0 and
// would fade every holder out: effects leave their holder fully visible
// unless they say otherwise.
StatusEffectCommon {
    Type StatusEffect
    BaseOnly 1
    Alpha 1
    Public 1
    EffectType Normal
    StatusType Normal
    RemoveOnEvent None
    DamageType Physical
}

// ---- Warrior ----

// Shield Slam: a short stun, shorter on stronger foes.
StatusEffectStunningBlow {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectStunningBlow.tga
    Name "$$StatusEffectStunningBlow$$"
    Desc "$$StatusEffectStunningBlowDesc$$"
    PerLevel StatusEffectStunningBlowPerLevel
    EffectType OnlyOne
    GroupName Stun
    CantAttack 1
    CantUseSkills 1
    CantMove 1
    TotalTime 2
    TickTime 1
    StrengthTime 5
    StrengthEffectEasy 1.1
    StrengthEffectHard 0.8
    EffectModelName "Models/Sprites/wisp.mdl"
    EffectTagName tag_head
    // Held still under a pale wash (Shaders/effects.sdr).
    VictimShader VictimStunned
    FreezeAnim 1
}

StatusEffectStunningBlowPerLevel {
    Base StatusEffectCommon
    TotalTime 0.25
    StrengthTime 1
}

// Hold the Line: the warrior digs in. Shares its group with Rally: a new
// shout replaces the one before.
StatusEffectHoldTheLine {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectHoldTheLine.tga
    Name "$$StatusEffectHoldTheLine$$"
    Desc "$$StatusEffectHoldTheLineDesc$$"
    PerLevel StatusEffectHoldTheLinePerLevel
    EffectType OnlyOne
    GroupName WarriorShout
    TotalTime 12
    TickTime 1
    StatChangeArmor 20
    StatChangeDefense 10
    StatChangeResistancePhysical 5
    DynamicStatMultCrushingBlow 0.05
}

StatusEffectHoldTheLinePerLevel {
    Base StatusEffectCommon
    StatChangeArmor 4
    StatChangeDefense 2
    StatChangeResistancePhysical 1
}

// Gash: a deep cut that bleeds.
StatusEffectGash {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectGash.tga
    Name "$$StatusEffectGash$$"
    Desc "$$StatusEffectGashDesc$$"
    PerLevel StatusEffectGashPerLevel
    EffectType Combine
    CombinedStatusEffect StatusEffectGash
    DamageType Physical
    HealthChange -4
    TickTime 1
    TotalTime 6
    EntityState DeepWounds
    MaxCount 5
}

StatusEffectGashPerLevel {
    Base StatusEffectCommon
    HealthChange -1.5
}

// Rally: an aura that lifts every ally near the warrior.
StatusEffectRally {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectRally.tga
    Name "$$StatusEffectRally$$"
    Desc "$$StatusEffectRallyDesc$$"
    EffectType OnlyOne
    GroupName WarriorShout
    TotalTime 20
    TickTime 1
    Aura 1
    AuraFriends 1
    AuraPets 1
    AuraSentientsOnly 1
    AuraDistance 300
    AuraStatusEffect StatusEffectRallied
}

// What the rally aura gives each ally in reach.
StatusEffectRallied {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectRallied.tga
    Name "$$StatusEffectRallied$$"
    Desc "$$StatusEffectRalliedDesc$$"
    EffectType OnlyOneKeepOldResetTime
    TotalTime 2
    TickTime 1
    StatChangeAttack 10
    StatChangeDefense 10
}

// Dread Shout: enemies lose heart.
StatusEffectDread {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectDread.tga
    Name "$$StatusEffectDread$$"
    Desc "$$StatusEffectDreadDesc$$"
    StatusType Distracted
    TotalTime 10
    TickTime 1
    StatChangeAttack -15
    StatChangeDefense -10
    EntityState MinorDistraction
    DamageBreaks 1
}

// ---- Rogue ----

// Fade: unseen until the next skill.
StatusEffectFade {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectFade.tga
    Name "$$StatusEffectFade$$"
    Desc "$$StatusEffectFadeDesc$$"
    TotalTime 15
    TickTime 1
    EntityState Stealthed
    RemoveOnEvent UseSkill
    SkillUseBreaks 1
    AttackedBreaks 1
    MustRemainUnknown 1
    Alpha 0.4
    HideFromMiniMap 1
}

// Barbed Arrow: the barb keeps tearing.
StatusEffectBleed {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectBleed.tga
    Name "$$StatusEffectBleed$$"
    Desc "$$StatusEffectBleedDesc$$"
    PerLevel StatusEffectBleedPerLevel
    DamageType Physical
    HealthChange -3
    TickTime 1
    TotalTime 5
    RandomizeTickTime 0.1
}

StatusEffectBleedPerLevel {
    Base StatusEffectCommon
    HealthChange -1
    TotalTime 0.5
}

// Smoke Pot: a choking, poisonous cloud.
StatusEffectSmoke {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectSmoke.tga
    Name "$$StatusEffectSmoke$$"
    Desc "$$StatusEffectSmokeDesc$$"
    PerLevel StatusEffectSmokePerLevel
    DamageType Poison
    HealthChange -2
    TickTime 1
    TotalTime 6
    CantSee 1
    StatusType Distracted
    EntityState DecentDistraction
    EffectModelName "Models/Sprites/wisp.mdl"
    EffectTagName tag_head
    EffectModelName "Models/Sprites/wisp.mdl"
    EffectTagName tag_chest
}

StatusEffectSmokePerLevel {
    Base StatusEffectCommon
    HealthChange -1
    StatChangeResistancePoison -2
}

// Quickstep: lighter feet. Only the same quickstep replaces it.
StatusEffectQuickstep {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectQuickstep.tga
    Name "$$StatusEffectQuickstep$$"
    Desc "$$StatusEffectQuickstepDesc$$"
    PerLevel StatusEffectQuickstepPerLevel
    EffectType OnlyOneExact
    TotalTime 8
    TickTime 1
    StatMultMovement 0.25
    StatChangeDodge 10
    StaminaChange 2
}

StatusEffectQuickstepPerLevel {
    Base StatusEffectCommon
    StatMultMovement 0.02
    StatChangeDodge 2
}

// Snared: a tripwire's cord round the feet.
StatusEffectTrapSnare {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectTrapSnare.tga
    Name "$$StatusEffectTrapSnare$$"
    Desc "$$StatusEffectTrapSnareDesc$$"
    TotalTime 4
    TickTime 1
    StatMultMovement -0.4
}

// Soaked: wet through from a rain puddle. Heavy clothes slow the step, water
// keeps fire off and lets lightning in. Standing in the puddle keeps it on.
StatusEffectSoaked {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectSoaked.tga
    Name "$$StatusEffectSoaked$$"
    Desc "$$StatusEffectSoakedDesc$$"
    EffectType OnlyOneKeepOldResetTime
    TotalTime 8
    TickTime 1
    StatMultMovement -0.15
    StatChangeResistanceFire 15
    StatChangeResistanceLightning -15
}

// Slippery: a sheet of ice under the feet. Every step is careful and a blow
// is hard to dodge.
StatusEffectSlippery {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectSlippery.tga
    Name "$$StatusEffectSlippery$$"
    Desc "$$StatusEffectSlipperyDesc$$"
    EffectType OnlyOneKeepOldResetTime
    TotalTime 3
    TickTime 1
    StatMultMovement -0.35
    StatChangeDodge -15
}

// ---- Priest ----

// Sanctuary: health comes back while it lasts.
StatusEffectSanctuary {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectSanctuary.tga
    Name "$$StatusEffectSanctuary$$"
    Desc "$$StatusEffectSanctuaryDesc$$"
    PerLevel StatusEffectSanctuaryPerLevel
    HealthChange 5
    HealthChangePercent 1
    TickTime 1
    TotalTime 10
    BasicRegen 1
    InformOthers 1
}

StatusEffectSanctuaryPerLevel {
    Base StatusEffectCommon
    HealthChange 1
    HealthChangePercent 0.2
}

// Shackle: held to the ground.
StatusEffectShackle {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectShackle.tga
    Name "$$StatusEffectShackle$$"
    Desc "$$StatusEffectShackleDesc$$"
    TotalTime 4
    TickTime 1
    CantMove 1
    GroundMovementOnly 1
    DamageBreaks 1
}

// Penance: holy fire that burns on.
StatusEffectPenance {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectPenance.tga
    Name "$$StatusEffectPenance$$"
    Desc "$$StatusEffectPenanceDesc$$"
    DamageType Magic
    HealthChange -5
    TickTime 2
    TotalTime 8
    PowerChange -2
    AnimateOnly 1
}

// Ward: a pool that takes half of each blow until it is spent.
StatusEffectWard {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectWard.tga
    Name "$$StatusEffectWard$$"
    Desc "$$StatusEffectWardDesc$$"
    PerLevel StatusEffectWardPerLevel
    EffectType OnlyOne
    GroupName Ward
    TotalTime 30
    TickTime 1
    AbsorbDamage 40
    AbsorbDamagePercent 50
    Strength 40
    EffectModelName "Models/Sprites/wisp.mdl"
    EffectTagName tag_chest
}

StatusEffectWardPerLevel {
    Base StatusEffectCommon
    AbsorbDamage 10
    Strength 10
}

// ---- Mage ----

// Frozen Bind: cold that slows and bites.
StatusEffectFrozenBind {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectFrozenBind.tga
    Name "$$StatusEffectFrozenBind$$"
    Desc "$$StatusEffectFrozenBindDesc$$"
    DamageType Cold
    HealthChange -2
    TickTime 1
    TotalTime 5
    CantMove 1
    StatMultAttackSpeed -0.3
}

// Rime Mantle: ice that bites back.
StatusEffectRimeMantle {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectRimeMantle.tga
    Name "$$StatusEffectRimeMantle$$"
    Desc "$$StatusEffectRimeMantleDesc$$"
    TotalTime 30
    TickTime 1
    StatChangeResistanceCold 20
    StatChangeArmor 10
    DamageOnHit 4
    DamageOnHitRange 40
    ExtraMinDamagePercentCold 10
    ExtraMaxDamagePercentCold 15
    OnHitEffectModelName "Models/Sprites/wisp.mdl"
}

// Static Field: lightning that crawls over its victim.
StatusEffectStaticField {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectStaticField.tga
    Name "$$StatusEffectStaticField$$"
    Desc "$$StatusEffectStaticFieldDesc$$"
    DamageType Lightning
    HealthChange -3
    TickTime 0.5
    TotalTime 4
    DamageOthersRange 60
    PowerBurnPerHitPercent 5
}

// ---- Monsters ----

// Howl: the pack grows bold.
StatusEffectHowl {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectHowl.tga
    Name "$$StatusEffectHowl$$"
    Desc "$$StatusEffectHowlDesc$$"
    TotalTime 10
    TickTime 1
    StatChangeAttack 10
    DynamicStatMultCriticalHit 0.1
}

// ---- Covenant traits ----
// A trait's effect lasts as long as the covenant holds the trait.

StatusEffectTraitVigilant {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectTraitVigilant.tga
    Forever 1
    Hide 1
    StatChangePerception 10
}
StatusEffectTraitPious {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectTraitPious.tga
    Forever 1
    Hide 1
    StatChangeResistanceMagic 5
}
StatusEffectTraitMercantile {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectTraitMercantile.tga
    Forever 1
    Hide 1
    StatChangeExtraMoney 10
}
StatusEffectTraitGrasping {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectTraitGrasping.tga
    Forever 1
    Hide 1
    StatChangeItemsChance 5
}
StatusEffectTraitScholarly {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectTraitScholarly.tga
    Forever 1
    Hide 1
    StatChangeMagicChance 5
}
StatusEffectTraitReclusive {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectTraitReclusive.tga
    Forever 1
    Hide 1
    StatChangeDefense 5
}
StatusEffectTraitRaiders {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectTraitRaiders.tga
    Forever 1
    Hide 1
    StatChangeAttack 5
}
StatusEffectTraitStubborn {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectTraitStubborn.tga
    Forever 1
    Hide 1
    StatChangeResistancePhysical 5
}

// ---- Items ----

// The health potion's lingering mend.
StatusEffectPotionMend {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectPotionMend.tga
    Name "$$StatusEffectPotionMend$$"
    Desc "$$StatusEffectPotionMendDesc$$"
    EffectType OnlyOne
    GroupName PotionHealth
    HealthChange 2
    TickTime 1
    TotalTime 10
}

// Warden's Vigil: two pieces keep watch, all three hold the line.
StatusEffectWardenVigil {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectWardenVigil.tga
    Name "$$StatusEffectWardenVigil$$"
    Forever 1
    ItemSetEffect 1
    StatChangeArmor 10
    StatChangeDefense 5
}
StatusEffectWardenWatch {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectWardenWatch.tga
    Name "$$StatusEffectWardenWatch$$"
    Forever 1
    ItemSetEffect 1
    StatChangeArmor 25
    StatChangeMaxHealth 20
    StatChangeResistancePhysical 5
}

// ---- Monster rarities and enhancements ----

// What a monster of each rarity above Normal carries for being one.
EnhancementRarityBase {
    Base StatusEffectCommon
    BaseOnly 1
    EffectType OnlyOne
    GroupName MonsterRarity
    Forever 1
}

EnhancementRarityCommon {
    Base EnhancementRarityBase
    TextureName Textures/Icons/Effects/EnhancementRarityCommon.tga
    StatMultMaxHealth 0.2
}

EnhancementRarityUncommon {
    Base EnhancementRarityBase
    TextureName Textures/Icons/Effects/EnhancementRarityUncommon.tga
    StatMultMaxHealth 0.4
    StatChangeArmor 5
}

EnhancementRarityRare {
    Base EnhancementRarityBase
    TextureName Textures/Icons/Effects/EnhancementRarityRare.tga
    StatMultMaxHealth 0.7
    StatChangeArmor 10
}

EnhancementRarityVeryRare {
    Base EnhancementRarityBase
    TextureName Textures/Icons/Effects/EnhancementRarityVeryRare.tga
    StatMultMaxHealth 1.0
    StatChangeArmor 15
}

EnhancementRarityUnique {
    Base EnhancementRarityBase
    TextureName Textures/Icons/Effects/EnhancementRarityUnique.tga
    StatMultMaxHealth 2.0
    StatChangeArmor 20
}

EnhancementRarityLegend {
    Base EnhancementRarityBase
    TextureName Textures/Icons/Effects/EnhancementRarityLegend.tga
    StatMultMaxHealth 3.0
    StatChangeArmor 30
}

EnhancementRarityBoss {
    Base EnhancementRarityBase
    TextureName Textures/Icons/Effects/EnhancementRarityBoss.tga
    StatMultMaxHealth 4.0
    StatChangeArmor 40
}

// The mark of a victim its killer raised: it stands again weaker, under a
// pale haze.
// The mark of a body a gravecaller raised or called up: it hits harder,
// and its caller counts its risen by it.
EnhancementRaised {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/EnhancementRaised.tga
    Name "Raised"
    CanAddToDead 1
    EffectType OnlyOne
    GroupName Raised
    Forever 1
    StatChangeAttack 4
    EffectModelName "Models/Effects/undeadRise.mdl"
    EffectTagName tag_chest
}

EnhancementNewUndead {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/EnhancementNewUndead.tga
    Name "Risen"
    // Given to the corpse, which rises with it.
    CanAddToDead 1
    EffectType OnlyOne
    GroupName NewUndead
    Forever 1
    StatMultMaxHealth -0.5
    StatChangeAttack 5
    EffectModelName "Models/Effects/undeadRise.mdl"
    EffectTagName tag_chest
}

// Random enhancements of rare monsters, by table: Minor, normal, Major and
// those only non-player characters take.
EnhancementBase {
    Base StatusEffectCommon
    Type MonsterEnhancement
    BaseOnly 1
    EffectType Normal
    Forever 1
    SpawnChance 1
}

EnhancementTough {
    Base EnhancementBase
    TextureName Textures/Icons/Effects/EnhancementTough.tga
    EnhancementType Minor
    MinLevel 1
    MaxLevel 10
    StatMultMaxHealth 0.15
}

EnhancementSwift {
    Base EnhancementBase
    TextureName Textures/Icons/Effects/EnhancementSwift.tga
    EnhancementType Minor
    MinLevel 2
    MaxLevel 10
    StatChangeDefense 5
}

EnhancementStoneSkin {
    Base EnhancementBase
    TextureName Textures/Icons/Effects/EnhancementStoneSkin.tga
    EnhancementType Normal
    MinLevel 1
    MaxLevel 10
    StatChangeArmor 10
}

EnhancementFierce {
    Base EnhancementBase
    TextureName Textures/Icons/Effects/EnhancementFierce.tga
    EnhancementType Normal
    MinLevel 3
    MaxLevel 10
    StatChangeAttack 8
}

EnhancementMighty {
    Base EnhancementBase
    TextureName Textures/Icons/Effects/EnhancementMighty.tga
    EnhancementType Major
    MinLevel 4
    MaxLevel 10
    StatMultMaxHealth 0.5
    StatChangeAttack 10
}

EnhancementWarded {
    Base EnhancementBase
    TextureName Textures/Icons/Effects/EnhancementWarded.tga
    EnhancementType Major
    MinLevel 6
    MaxLevel 10
    StatChangeResistancePhysical 10
}

EnhancementSteadfast {
    Base EnhancementBase
    TextureName Textures/Icons/Effects/EnhancementSteadfast.tga
    NpcOnly 1
    MinLevel 1
    MaxLevel 10
    StatChangeDefense 8
}

EnhancementVeteran {
    Base EnhancementBase
    TextureName Textures/Icons/Effects/EnhancementVeteran.tga
    NpcOnly 1
    MinLevel 3
    MaxLevel 10
    StatMultMaxHealth 0.25
}

// What every townsperson carries for living in the vale: sturdier than a
// wanderer, and never forgotten.
EnhancementTownNpc {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/EnhancementTownNpc.tga
    EffectType OnlyOne
    GroupName TownNpc
    Forever 1
    StatMultMaxHealth 0.5
    StatChangeArmor 10
}

// The warmth a smouldering weapon in the main hand gives its bearer.
StatusEffectEmberGlow {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectEmberGlow.tga
    Name "$$StatusEffectEmberGlow$$"
    Forever 1
    StatChangeResistanceCold 10
}

// A covenant member's mark: a plain recruit is a little tougher, the
// covenant's hero more so, each in the way of its class.
EnhancementRecruitBase {
    Base StatusEffectCommon
    BaseOnly 1
    EffectType OnlyOne
    GroupName RecruitEnhancement
    Forever 1
}

EnhancementRecruitBasicWarrior {
    Base EnhancementRecruitBase
    TextureName Textures/Icons/Effects/EnhancementRecruitBasicWarrior.tga
    StatMultMaxHealth 0.1
    StatChangeArmor 5
}

EnhancementRecruitHeroWarrior {
    Base EnhancementRecruitBase
    TextureName Textures/Icons/Effects/EnhancementRecruitHeroWarrior.tga
    StatMultMaxHealth 0.3
    StatChangeArmor 15
}

EnhancementRecruitBasicRogue {
    Base EnhancementRecruitBase
    TextureName Textures/Icons/Effects/EnhancementRecruitBasicRogue.tga
    StatMultMaxHealth 0.05
    StatChangeDefense 10
}

EnhancementRecruitHeroRogue {
    Base EnhancementRecruitBase
    TextureName Textures/Icons/Effects/EnhancementRecruitHeroRogue.tga
    StatMultMaxHealth 0.2
    StatChangeDefense 25
}

EnhancementRecruitBasicPriest {
    Base EnhancementRecruitBase
    TextureName Textures/Icons/Effects/EnhancementRecruitBasicPriest.tga
    StatMultMaxHealth 0.1
    StatChangeResistanceMagic 5
}

EnhancementRecruitHeroPriest {
    Base EnhancementRecruitBase
    TextureName Textures/Icons/Effects/EnhancementRecruitHeroPriest.tga
    StatMultMaxHealth 0.25
    StatChangeResistanceMagic 15
}

EnhancementRecruitBasicMage {
    Base EnhancementRecruitBase
    TextureName Textures/Icons/Effects/EnhancementRecruitBasicMage.tga
    StatMultMaxHealth 0.05
    StatChangeResistanceFire 5
}

EnhancementRecruitHeroMage {
    Base EnhancementRecruitBase
    TextureName Textures/Icons/Effects/EnhancementRecruitHeroMage.tga
    StatMultMaxHealth 0.2
    StatChangeResistanceFire 15
}

// A hero out of breath: slower and clumsier until stamina returns.
StatusEffectNoStamina {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectNoStamina.tga
    Name "$$StatusEffectNoStamina$$"
    Desc "$$StatusEffectNoStaminaDesc$$"
    EffectType OnlyOne
    GroupName NoStamina
    StatMultMovement -0.3
    StatChangeAttack -10
    TotalTime 2
}

// A hero whose hunger reached the limit: health drains while it lasts.
StatusEffectStarving {
    Base StatusEffectCommon
    TextureName Textures/Icons/Effects/StatusEffectStarving.tga
    Name "$$StatusEffectStarving$$"
    Desc "$$StatusEffectStarvingDesc$$"
    EffectType OnlyOne
    GroupName Starving
    HealthChange -1
    TickTime 1
    TotalTime 2
}
