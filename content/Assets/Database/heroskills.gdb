// Hero and monster skills and their skill trees (the classes are in heroes.gdb).
// Player-facing texts are localisation tokens. A skill's "PerLevel" names a
// growth entry above it: the values a skill gains with each further level.
// A skill's "ItemRequirement" is gear it trains its holder to use (each its
// class's own); the creation screen dresses a new hero in it.

// Every skill derives from this parent, which names the enumerations a skill
// may leave out, so that nothing is reported for them.
SkillCommon {
    Type Skill
    BaseOnly 1
    SkillType DirectDamage
    StatReq None
    RequiredEnemyStatus Normal
    EnemyEvent None
    DamageType Physical
    ProjDamageType Physical
    UpgradeItemType Other
    MaxUserRarity Normal
    MaxSkillLevel 10
    BaseCost 1
    CostIncreasePerLevel 0
    StartingSkillLevel 0
    MaxRange 80
    // The AI looks at a skill about once a second and then uses it half of
    // the time; its priority is middling unless a skill says otherwise.
    UseCheckTime 1
    UseCheckChance 0.5
    BasePriority 0.5
}

// Melee skills: more damage and a little more power per level.
GrowthMelee {
    Base SkillCommon
    Power 1
    MinDamage 2
    MaxDamage 3
    DamageInflation 0.05
    Stamina 1
}

// Spells: damage, projectile damage and power grow.
GrowthSpell {
    Base SkillCommon
    Power 1.5
    MinDamage 2
    MaxDamage 4
    DamageInflation 0.08
    ProjMinDamage 2
    ProjMaxDamage 4
    ProjDamageInflation 0.08
}

// Healing and buffs: more healing, longer effects.
GrowthHeal {
    Base SkillCommon
    Power 1
    Heal 6
    PowerAdded 2
}

// Passives: stats grow with each point.
GrowthPassive {
    Base SkillCommon
    StatChangeArmor 3
    StatChangeDefense 2
    StatChangePerception 2
    StatChangeLockPicking 2
    StatMultMaxHealth 0.02
    StatMultMaxPower 0.02
}

// Summons: a longer-lived, stronger pet.
GrowthSummon {
    Base SkillCommon
    Power 2
    MonsterTimeLimit 10
    MonsterLevel 1
    MonsterMaxCount 0.34
}

// ---- Warrior ----

// Tree 0 skill 0: the basic attack of the class (use slot 0).
SkillWarriorStrike {
    Base SkillCommon
    Name "$$SkillWarriorStrike$$"
    BaseName "$$SkillWarriorStrike$$"
    Desc "$$SkillWarriorStrikeDesc$$"
    TextureName "Textures/Icons/skillWarriorStrike.tga"
    SkillType DirectDamage
    BasicSkill 1
    BasicAttack 1
    Attack 1
    NeedsEnemy 1
    CanAutoAttack 1
    MaxRange 80
    ReuseTime 0
    Animation attack
    DamageType Physical
    SoundName Sounds/swordHit.snd
    WeaponType WeaponSword
    WeaponType WeaponAxe
    WeaponType WeaponMace
    WeaponType WeaponSwordTwoHanded
    WeaponType WeaponAxeTwoHanded
    WeaponType WeaponMaceTwoHanded
}

// Tree 0 skill 1: the main power skill.
SkillShieldSlam {
    Base SkillCommon
    Name "$$SkillShieldSlam$$"
    BaseName "$$SkillShieldSlam$$"
    Desc "$$SkillShieldSlamDesc$$"
    TextureName "Textures/Icons/skillShieldSlam.tga"
    PerLevel GrowthMelee
    SkillType DirectDamage
    ItemRequirement Shield
    Attack 1
    NeedsEnemy 1
    RequiresShield 1
    Power 8
    ReuseTime 6
    MinDamage 4
    MaxDamage 9
    ExtraEnemies 1
    StatusEffect StatusEffectStunningBlow
    StatusEffectChance 0.3
    Animation bash
}

SkillHoldTheLine {
    Base SkillCommon
    Name "$$SkillHoldTheLine$$"
    BaseName "$$SkillHoldTheLine$$"
    Desc "$$SkillHoldTheLineDesc$$"
    TextureName "Textures/Icons/skillHoldTheLine.tga"
    PerLevel GrowthHeal
    SkillType Buff
    ItemRequirement WeaponSword
    Self 1
    AlwaysWorks 1
    Power 12
    ReuseTime 30
    StatusEffect StatusEffectHoldTheLine
    StatusEffectOnSelf 1
    HateChange 20
}

SkillIronhide {
    Base SkillCommon
    Name "$$SkillIronhide$$"
    BaseName "$$SkillIronhide$$"
    Desc "$$SkillIronhideDesc$$"
    TextureName "Textures/Icons/skillIronhide.tga"
    PerLevel GrowthPassive
    SkillType Simple
    ItemRequirement ArmorPlate
    Passive 1
    StatChangeArmor 5
    StatChangeDefense 3
    // Every point of strength hardens the skin a little more.
    StatChangePerAttributeChange 0.05
    StatChangePerAttributeStat Armor
    StatChangePerAttributeAttribute Strength
}

// Hits every enemy in a half circle in front.
SkillCleave {
    Base SkillCommon
    Name "$$SkillCleave$$"
    BaseName "$$SkillCleave$$"
    Desc "$$SkillCleaveDesc$$"
    TextureName "Textures/Icons/skillCleave.tga"
    PerLevel GrowthMelee
    SkillType DirectDamage
    ItemRequirement WeaponAxe
    Attack 1
    NeedsEnemy 1
    Power 10
    ReuseTime 4
    MinDamage 3
    MaxDamage 7
    ExtraEnemies 3
    LineOfSightDegrees 180
    Animation swing
}

SkillGash {
    Base SkillCommon
    Name "$$SkillGash$$"
    BaseName "$$SkillGash$$"
    Desc "$$SkillGashDesc$$"
    TextureName "Textures/Icons/skillGash.tga"
    PerLevel GrowthMelee
    SkillType Dot
    Attack 1
    NeedsEnemy 1
    Power 6
    ReuseTime 5
    StatusEffect StatusEffectGash
    StatusEffectChance 1
    RequiredEntityState-One Hit
}

SkillLastWord {
    Base SkillCommon
    Name "$$SkillLastWord$$"
    BaseName "$$SkillLastWord$$"
    Desc "$$SkillLastWordDesc$$"
    TextureName "Textures/Icons/skillLastWord.tga"
    PerLevel GrowthMelee
    SkillType Finish
    Attack 1
    NeedsEnemy 1
    Power 15
    ReuseTime 10
    MinDamage 10
    MaxDamage 20
    MaxHealthPercent 0.25
    DamageMultPhysical 1.5
    // Only once the enemy has opened its guard.
    RequiredEntityState-One EnemyBlock
    RequiredEntityState-One EnemyParry
    RequiredEntityState-One EnemyDodge
    RequiredEntityState-One EnemyMinorDistraction
}

// An aura that lifts every ally near the warrior.
SkillRally {
    Base SkillCommon
    Name "$$SkillRally$$"
    BaseName "$$SkillRally$$"
    Desc "$$SkillRallyDesc$$"
    TextureName "Textures/Icons/skillRally.tga"
    PerLevel GrowthHeal
    SkillType Buff
    AllAllies 1
    AlwaysWorks 1
    Power 15
    ReuseTime 40
    StatusEffect StatusEffectRally
    MaxRange 300
}

SkillDreadShout {
    Base SkillCommon
    Name "$$SkillDreadShout$$"
    BaseName "$$SkillDreadShout$$"
    Desc "$$SkillDreadShoutDesc$$"
    TextureName "Textures/Icons/skillDreadShout.tga"
    PerLevel GrowthHeal
    SkillType Debuff
    AllEnemies 1
    AlwaysWorks 1
    Power 12
    ReuseTime 25
    StatusEffect StatusEffectDread
    MoraleChange -20
    MaxRange 250
}

SkillSecondWind {
    Base SkillCommon
    Name "$$SkillSecondWind$$"
    BaseName "$$SkillSecondWind$$"
    Desc "$$SkillSecondWindDesc$$"
    TextureName "Textures/Icons/skillSecondWind.tga"
    PerLevel GrowthHeal
    SkillType Heal
    Self 1
    AlwaysWorks 1
    Power 20
    ReuseTime 60
    Heal 20
    HealPercent 0.1
    CombatOnly 1
}

// ---- Rogue ----

// Tree 0 skill 0: the basic attack of the class (use slot 0).
SkillRogueStab {
    Base SkillCommon
    Name "$$SkillRogueStab$$"
    BaseName "$$SkillRogueStab$$"
    Desc "$$SkillRogueStabDesc$$"
    TextureName "Textures/Icons/skillRogueStab.tga"
    SkillType DirectDamage
    BasicSkill 1
    BasicAttack 1
    Attack 1
    NeedsEnemy 1
    CanAutoAttack 1
    MaxRange 80
    ReuseTime 0
    Animation attack
    DamageType Physical
    SoundName Sounds/swordHit.snd
    WeaponType WeaponDagger
    WeaponType WeaponBow
}

// Tree 0 skill 1: the main power skill.
SkillBackstab {
    Base SkillCommon
    Name "$$SkillBackstab$$"
    BaseName "$$SkillBackstab$$"
    Desc "$$SkillBackstabDesc$$"
    TextureName "Textures/Icons/skillBackstab.tga"
    PerLevel GrowthMelee
    SkillType Finish
    ItemRequirement WeaponDagger
    Attack 1
    NeedsEnemy 1
    WeaponType WeaponDagger
    Power 8
    ReuseTime 5
    MinDamage 6
    MaxDamage 12
    RequiredEntityState-One Stealthed
    Unhide 1
}

SkillFade {
    Base SkillCommon
    Name "$$SkillFade$$"
    BaseName "$$SkillFade$$"
    Desc "$$SkillFadeDesc$$"
    TextureName "Textures/Icons/skillFade.tga"
    PerLevel GrowthHeal
    SkillType Stealth
    Self 1
    AlwaysWorks 1
    Hide 1
    Power 10
    ReuseTime 20
    StatusEffect StatusEffectFade
    NoAttackers 1
    ReduceAllHate 0.5
}

SkillTripwire {
    Base SkillCommon
    Name "$$SkillTripwire$$"
    BaseName "$$SkillTripwire$$"
    Desc "$$SkillTripwireDesc$$"
    TextureName "Textures/Icons/skillTripwire.tga"
    PerLevel GrowthMelee
    SkillType Situational
    UseMousePosition 1
    Power 8
    ReuseTime 15
    SpawnObject TrapTripwire
    SpawnObjectTime 30
}

// Two arrows, the second a little to the side.
SkillTwinShot {
    Base SkillCommon
    Name "$$SkillTwinShot$$"
    BaseName "$$SkillTwinShot$$"
    Desc "$$SkillTwinShotDesc$$"
    TextureName "Textures/Icons/skillTwinShot.tga"
    PerLevel GrowthSpell
    SkillType DirectDamage
    ItemRequirement WeaponBow
    Attack 1
    NeedsEnemy 1
    WeaponType WeaponBow
    Power 6
    ReuseTime 2
    Projectile ProjArrow
    ProjMinDamage 3
    ProjMaxDamage 6
    ProjExtras 1
    ProjAdditionalDir 1
    MaxRange 600
}

SkillBarbedArrow {
    Base SkillCommon
    Name "$$SkillBarbedArrow$$"
    BaseName "$$SkillBarbedArrow$$"
    Desc "$$SkillBarbedArrowDesc$$"
    TextureName "Textures/Icons/skillBarbedArrow.tga"
    PerLevel GrowthSpell
    SkillType Dot
    Attack 1
    NeedsEnemy 1
    WeaponType WeaponBow
    Power 7
    ReuseTime 6
    Projectile ProjArrow
    ProjMinDamage 2
    ProjMaxDamage 4
    ProjStatusEffect 1
    ProjStatusEffectChance 1
    StatusEffect StatusEffectBleed
    MaxRange 600
}

// Arrows fall on a moving ring around the spot.
SkillVolley {
    Base SkillCommon
    Name "$$SkillVolley$$"
    BaseName "$$SkillVolley$$"
    Desc "$$SkillVolleyDesc$$"
    TextureName "Textures/Icons/skillVolley.tga"
    PerLevel GrowthSpell
    SkillType DirectDamage
    Attack 1
    WeaponType WeaponBow
    Power 14
    ReuseTime 12
    UseMousePosition 1
    Projectile ProjArrowRain
    ProjRadius 120
    ProjRadiusMinDamage 4
    ProjRadiusMaxDamage 8
    RadiusDamage 1
    MaxRange 600
}

// Thrown in a lob; blinds those in the cloud.
SkillSmokePot {
    Base SkillCommon
    Name "$$SkillSmokePot$$"
    BaseName "$$SkillSmokePot$$"
    Desc "$$SkillSmokePotDesc$$"
    TextureName "Textures/Icons/skillSmokePot.tga"
    PerLevel GrowthSpell
    SkillType Debuff
    UseMousePosition 1
    Power 10
    ReuseTime 18
    Projectile ProjSmokePot
    ProjRadius 100
    ProjStatusEffect 1
    ProjStatusEffectChance 1
    StatusEffect StatusEffectSmoke
    MaxRange 400
}

SkillQuickstep {
    Base SkillCommon
    Name "$$SkillQuickstep$$"
    BaseName "$$SkillQuickstep$$"
    Desc "$$SkillQuickstepDesc$$"
    TextureName "Textures/Icons/skillQuickstep.tga"
    PerLevel GrowthHeal
    SkillType Buff
    ItemRequirement ArmorLeather
    Self 1
    AlwaysWorks 1
    Power 8
    ReuseTime 25
    StatusEffect StatusEffectQuickstep
}

// Perception and lock picking.
SkillKeenEye {
    Base SkillCommon
    Name "$$SkillKeenEye$$"
    BaseName "$$SkillKeenEye$$"
    Desc "$$SkillKeenEyeDesc$$"
    TextureName "Textures/Icons/skillKeenEye.tga"
    PerLevel GrowthPassive
    SkillType Simple
    Passive 1
    StatChangePerception 5
    StatChangeLockPicking 5
    StatChangeDisarmTrap 3
}

// ---- Priest ----

// Tree 0 skill 0: the basic attack of the class (use slot 0).
SkillPriestStrike {
    Base SkillCommon
    Name "$$SkillPriestStrike$$"
    BaseName "$$SkillPriestStrike$$"
    Desc "$$SkillPriestStrikeDesc$$"
    TextureName "Textures/Icons/skillPriestStrike.tga"
    SkillType DirectDamage
    BasicSkill 1
    BasicAttack 1
    Attack 1
    NeedsEnemy 1
    CanAutoAttack 1
    MaxRange 80
    ReuseTime 0
    Animation attack
    DamageType Physical
    SoundName Sounds/swordHit.snd
    WeaponType WeaponMace
    WeaponType WeaponMaceTwoHanded
    WeaponType WeaponStaff
}

// Tree 0 skill 1: the main power skill.
SkillMend {
    Base SkillCommon
    Name "$$SkillMend$$"
    BaseName "$$SkillMend$$"
    Desc "$$SkillMendDesc$$"
    TextureName "Textures/Icons/skillMend.tga"
    PerLevel GrowthHeal
    SkillType Heal
    AlwaysWorks 1
    NeedsFriend 1
    Spell 1
    Power 10
    ReuseTime 3
    Heal 15
    HealPercent 0.05
    CureEffectDamageType Poison
    CureEffectStrength 2
    CastingAnimation cast
    MaxRange 300
}

// Prayer restores faith; the town's priests use it too.
SkillPrayer {
    Base SkillCommon
    Name "$$SkillPrayer$$"
    BaseName "$$SkillPrayer$$"
    Desc "$$SkillPrayerDesc$$"
    TextureName "Textures/Icons/skillPrayer.tga"
    PerLevel GrowthHeal
    SkillType Simple
    Self 1
    AlwaysWorks 1
    Spell 1
    StandStillToCast 1
    ReuseTime 30
    PowerAdded 15
    Animation pray
}

SkillSanctuary {
    Base SkillCommon
    Name "$$SkillSanctuary$$"
    BaseName "$$SkillSanctuary$$"
    Desc "$$SkillSanctuaryDesc$$"
    TextureName "Textures/Icons/skillSanctuary.tga"
    PerLevel GrowthHeal
    SkillType Buff
    AllAllies 1
    AlwaysWorks 1
    Spell 1
    Power 18
    ReuseTime 45
    StatusEffect StatusEffectSanctuary
    MaxRange 300
}

SkillSmite {
    Base SkillCommon
    Name "$$SkillSmite$$"
    BaseName "$$SkillSmite$$"
    Desc "$$SkillSmiteDesc$$"
    TextureName "Textures/Icons/skillSmite.tga"
    PerLevel GrowthSpell
    SkillType DirectDamage
    ItemRequirement WeaponMace
    Attack 1
    MagicAttack 1
    NeedsEnemy 1
    Spell 1
    Power 8
    ReuseTime 3
    MinDamage 5
    MaxDamage 10
    DamageType Magic
    MaxRange 400
}

SkillShackle {
    Base SkillCommon
    Name "$$SkillShackle$$"
    BaseName "$$SkillShackle$$"
    Desc "$$SkillShackleDesc$$"
    TextureName "Textures/Icons/skillShackle.tga"
    PerLevel GrowthHeal
    SkillType Debuff
    NeedsEnemy 1
    Spell 1
    Power 10
    ReuseTime 15
    StatusEffect StatusEffectShackle
    MaxRange 400
}

SkillPenance {
    Base SkillCommon
    Name "$$SkillPenance$$"
    BaseName "$$SkillPenance$$"
    Desc "$$SkillPenanceDesc$$"
    TextureName "Textures/Icons/skillPenance.tga"
    PerLevel GrowthSpell
    SkillType Dot
    NeedsEnemy 1
    Spell 1
    Power 9
    ReuseTime 8
    StatusEffect StatusEffectPenance
    DamageType Magic
    MaxRange 400
}

// A shield that absorbs damage.
SkillWard {
    Base SkillCommon
    Name "$$SkillWard$$"
    BaseName "$$SkillWard$$"
    Desc "$$SkillWardDesc$$"
    TextureName "Textures/Icons/skillWard.tga"
    PerLevel GrowthHeal
    SkillType Buff
    ItemRequirement Shield
    ItemRequirement ArmorMail
    NeedsFriend 1
    AlwaysWorks 1
    Spell 1
    Power 12
    ReuseTime 20
    StatusEffect StatusEffectWard
    MaxRange 300
}

// Raises a fallen ally.
SkillRekindle {
    Base SkillCommon
    Name "$$SkillRekindle$$"
    BaseName "$$SkillRekindle$$"
    Desc "$$SkillRekindleDesc$$"
    TextureName "Textures/Icons/skillRekindle.tga"
    PerLevel GrowthHeal
    SkillType Heal
    NeedsDeadBody 1
    Spell 1
    Power 30
    ReuseTime 120
    MonsterResurrect 1
    HealPercent 0.5
    MaxRange 200
}

// Leaves a hazard that burns the unholy.
SkillHallowedGround {
    Base SkillCommon
    Name "$$SkillHallowedGround$$"
    BaseName "$$SkillHallowedGround$$"
    Desc "$$SkillHallowedGroundDesc$$"
    TextureName "Textures/Icons/skillHallowedGround.tga"
    PerLevel GrowthSpell
    SkillType Situational
    UseMousePosition 1
    Spell 1
    Power 16
    ReuseTime 30
    SpawnObject HazardHallowedGround
    SpawnObjectTime 15
    MaxRange 300
}

// ---- Mage ----

// Tree 0 skill 0: the basic attack of the class (use slot 0).
SkillStaffBlow {
    Base SkillCommon
    Name "$$SkillStaffBlow$$"
    BaseName "$$SkillStaffBlow$$"
    Desc "$$SkillStaffBlowDesc$$"
    TextureName "Textures/Icons/skillStaffBlow.tga"
    SkillType DirectDamage
    BasicSkill 1
    BasicAttack 1
    Attack 1
    NeedsEnemy 1
    CanAutoAttack 1
    MaxRange 80
    ReuseTime 0
    Animation attack
    DamageType Physical
    SoundName Sounds/swordHit.snd
    WeaponType WeaponStaff
}

// Tree 0 skill 1: the main power skill.
SkillFirebolt {
    Base SkillCommon
    Name "$$SkillFirebolt$$"
    BaseName "$$SkillFirebolt$$"
    Desc "$$SkillFireboltDesc$$"
    TextureName "Textures/Icons/skillFirebolt.tga"
    PerLevel GrowthSpell
    SkillType DirectDamage
    Attack 1
    MagicAttack 1
    NeedsEnemy 1
    Spell 1
    Power 7
    ReuseTime 1
    Projectile ProjFirebolt
    ProjMinDamage 6
    ProjMaxDamage 11
    ProjDamageType Fire
    ProjMagicAttack 1
    CastingAnimation cast
    Animation cast
    TotalTime 1.2
    BasePriority 0.7
    MaxRange 600
}

// A ring of fire around the mage. It has no points of its own: it grows
// with the points put into Firebolt (its "Linked" skill).
SkillCinderRing {
    Base SkillCommon
    Linked SkillFirebolt
    Name "$$SkillCinderRing$$"
    BaseName "$$SkillCinderRing$$"
    Desc "$$SkillCinderRingDesc$$"
    TextureName "Textures/Icons/skillCinderRing.tga"
    PerLevel GrowthSpell
    SkillType DirectDamage
    Attack 1
    MagicAttack 1
    Spell 1
    AlwaysWorks 1
    Power 14
    ReuseTime 8
    Explosion 1
    ExplosionDamage 12
    ExplosionRange 120
    ExplosionDamageType Fire
    AreaEffect Effects/fireRing.eff
}

// Makes the fire spells of its tree stronger (the skills it names).
SkillKindle {
    Base SkillCommon
    Name "$$SkillKindle$$"
    BaseName "$$SkillKindle$$"
    Desc "$$SkillKindleDesc$$"
    TextureName "Textures/Icons/skillKindle.tga"
    PerLevel GrowthPassive
    SkillType Simple
    ItemRequirement WeaponStaff
    Passive 1
    DynamicStatChangeMagicCriticalHit 0.02
    StatMultMaxPower 0.05
    Skill SkillFirebolt
    Skill SkillCinderRing
}

// Flies straight, then drops in a lob.
SkillFrostShard {
    Base SkillCommon
    Name "$$SkillFrostShard$$"
    BaseName "$$SkillFrostShard$$"
    Desc "$$SkillFrostShardDesc$$"
    TextureName "Textures/Icons/skillFrostShard.tga"
    PerLevel GrowthSpell
    SkillType DirectDamage
    Attack 1
    MagicAttack 1
    NeedsEnemy 1
    Spell 1
    Power 8
    ReuseTime 2
    Projectile ProjFrostShard
    ProjMinDamage 5
    ProjMaxDamage 9
    ProjDamageType Cold
    MaxRange 500
}

SkillFrozenBind {
    Base SkillCommon
    Name "$$SkillFrozenBind$$"
    BaseName "$$SkillFrozenBind$$"
    Desc "$$SkillFrozenBindDesc$$"
    TextureName "Textures/Icons/skillFrozenBind.tga"
    PerLevel GrowthHeal
    SkillType Debuff
    NeedsEnemy 1
    Spell 1
    Power 12
    ReuseTime 14
    StatusEffect StatusEffectFrozenBind
    DamageType Cold
    MaxRange 400
}

SkillRimeMantle {
    Base SkillCommon
    Name "$$SkillRimeMantle$$"
    BaseName "$$SkillRimeMantle$$"
    Desc "$$SkillRimeMantleDesc$$"
    TextureName "Textures/Icons/skillRimeMantle.tga"
    PerLevel GrowthHeal
    SkillType Buff
    Self 1
    AlwaysWorks 1
    Spell 1
    Power 15
    ReuseTime 40
    StatusEffect StatusEffectRimeMantle
}

// A beam that jumps to two more enemies.
SkillArc {
    Base SkillCommon
    Name "$$SkillArc$$"
    BaseName "$$SkillArc$$"
    Desc "$$SkillArcDesc$$"
    TextureName "Textures/Icons/skillArc.tga"
    PerLevel GrowthSpell
    SkillType DirectDamage
    Attack 1
    MagicAttack 1
    NeedsEnemy 1
    Spell 1
    Power 9
    ReuseTime 2
    MinDamage 3
    MaxDamage 14
    DamageType Lightning
    ExtraEnemies 2
    TargetEffect Effects/arc.bem
    MaxRange 350
}

// A pet wisp that follows the mage.
SkillSummonWisp {
    Base SkillCommon
    Name "$$SkillSummonWisp$$"
    BaseName "$$SkillSummonWisp$$"
    Desc "$$SkillSummonWispDesc$$"
    TextureName "Textures/Icons/skillSummonWisp.tga"
    PerLevel GrowthSummon
    SkillType Simple
    AlwaysWorks 1
    Spell 1
    Power 25
    ReuseTime 60
    MonstersToSpawn 1
    MinMonstersToSpawn 1
    MaxMonstersToSpawn 1
    MonsterType MonsterWisp
    MarkAsPet 1
    MonsterAddAsFollower 1
    MonsterNoSave 1
    MonsterTimeLimit 60
    MonsterLevel 1
    MonsterLevelPerUserLevel 1
    MonsterMaxCount 1
    MaxMonsterRarity Normal
}

// An aura that shocks every enemy near the mage.
SkillStaticField {
    Base SkillCommon
    Name "$$SkillStaticField$$"
    BaseName "$$SkillStaticField$$"
    Desc "$$SkillStaticFieldDesc$$"
    TextureName "Textures/Icons/skillStaticField.tga"
    PerLevel GrowthSpell
    SkillType Dot
    AllEnemies 1
    AlwaysWorks 1
    Spell 1
    Power 16
    ReuseTime 30
    StatusEffect StatusEffectStaticField
    DamageType Lightning
    MaxRange 200
}

// ---- Monster skills ----

// Tree 0 skill 0: the basic attack of the class (use slot 0).
SkillMonsterAttack {
    Base SkillCommon
    Name "$$SkillMonsterAttack$$"
    BaseName "$$SkillMonsterAttack$$"
    Desc "$$SkillMonsterAttackDesc$$"
    TextureName "Textures/Icons/skillMonsterAttack.tga"
    SkillType DirectDamage
    BasicSkill 1
    BasicAttack 1
    Attack 1
    NeedsEnemy 1
    CanAutoAttack 1
    MaxRange 80
    ReuseTime 0
    Animation attack
    DamageType Physical
    SoundName Sounds/swordHit.snd
}

// The gravecaller's call: one or two husks rise beside it and follow it for
// 45 s; it keeps three at most, and each carries the mark of the raised.
SkillGravecallerCallDead {
    Base SkillCommon
    Name "$$SkillGravecallerCallDead$$"
    BaseName "$$SkillGravecallerCallDead$$"
    Desc "$$SkillGravecallerCallDeadDesc$$"
    TextureName "Textures/Icons/skillPrayer.tga"
    SkillType Simple
    BasePriority 0.6
    CombatOnly 1
    Spell 1
    ReuseTime 15
    Animation cast
    SoundName Sounds/Creatures/gravecall.wav
    MonsterType MonsterHusk1
    MinMonstersToSpawn 1
    MaxMonstersToSpawn 2
    MonsterMaxCount 3
    MonsterTimeLimit 45
    MonsterAddAsFollower 1
    MonsterStatusEffect EnhancementRaised
}

// Monsters that spend skill points: one point a level, two for the lunge's
// next level, up to five.
SkillMonsterBite {
    Base SkillCommon
    Name "$$SkillMonsterBite$$"
    BaseName "$$SkillMonsterBite$$"
    Desc "$$SkillMonsterBiteDesc$$"
    TextureName "Textures/Icons/skillMonsterAttack.tga"
    PerLevel GrowthMelee
    SkillType DirectDamage
    Attack 1
    NeedsEnemy 1
    Power 3
    ReuseTime 4
    MinDamage 1
    MaxDamage 4
    MaxRange 80
    Animation attack
    DamageType Physical
    SoundName Sounds/swordHit.snd
    MaxSkillLevel 5
    BaseCost 1
    ComparePointsMult 1
}

SkillMonsterLunge {
    Base SkillCommon
    Name "$$SkillMonsterLunge$$"
    BaseName "$$SkillMonsterLunge$$"
    Desc "$$SkillMonsterLungeDesc$$"
    TextureName "Textures/Icons/skillMonsterLunge.tga"
    PerLevel GrowthMelee
    SkillType DirectDamage
    Attack 1
    NeedsEnemy 1
    Power 5
    ReuseTime 8
    MinDamage 2
    MaxDamage 5
    MinRange 60
    MaxRange 200
    BasePriority 2
    SaveForToughEnemies 1
    MaxSkillLevel 5
    BaseCost 1
    CostIncreasePerLevel 1
    ComparePointsMult 1
}

SkillMonsterHowl {
    Base SkillCommon
    Name "$$SkillMonsterHowl$$"
    BaseName "$$SkillMonsterHowl$$"
    Desc "$$SkillMonsterHowlDesc$$"
    TextureName "Textures/Icons/skillMonsterHowl.tga"
    PerLevel GrowthHeal
    SkillType Buff
    AllAllies 1
    AlwaysWorks 1
    Power 5
    ReuseTime 30
    StatusEffect StatusEffectHowl
    NoiseRange 400
    LowPriority 1
}

// A mireling's shriek: the mirefolk within 300 turn on its enemy and take
// heart.
SkillMirelingWarCry {
    Base SkillCommon
    Name "War Cry"
    BaseName "War Cry"
    SkillType Buff
    Self 1
    AlwaysWorks 1
    NeedsEnemy 1
    ReuseTime 20
    MaxRange 300
    AlertFaction FactionMirefolk
    MoraleChange 0.2
    MoraleFaction FactionMirefolk
    NoiseRange 300
    LowPriority 1
}

// A kiln warden's stamp: a burst of fire around it that shakes the ground.
SkillKilnWardenStamp {
    Base SkillCommon
    Name "Stamp"
    BaseName "Stamp"
    SkillType DirectDamage
    Self 1
    AlwaysWorks 1
    NeedsEnemy 1
    MaxRange 100
    ReuseTime 8
    Animation cast
    Explosion 1
    ExplosionDamage 10
    ExplosionRange 120
    ExplosionDamageType Fire
    Earthquake 0.6
}

// ---- Skill trees ----

TreeBulwark {
    Type SkillTree
    Name "$$TreeBulwark$$"
    Desc "$$TreeBulwarkDesc$$"
    Skill SkillWarriorStrike
    Skill SkillShieldSlam
    Skill SkillHoldTheLine
    Skill SkillIronhide
    StartingSkills 1
}

TreeRending {
    Type SkillTree
    Name "$$TreeRending$$"
    Desc "$$TreeRendingDesc$$"
    Skill SkillCleave
    Skill SkillGash
    Skill SkillLastWord
    StartingSkills 0
}

TreeWarcry {
    Type SkillTree
    Name "$$TreeWarcry$$"
    Desc "$$TreeWarcryDesc$$"
    Skill SkillRally
    Skill SkillDreadShout
    Skill SkillSecondWind
    StartingSkills 0
}

TreeShadow {
    Type SkillTree
    Name "$$TreeShadow$$"
    Desc "$$TreeShadowDesc$$"
    Skill SkillRogueStab
    Skill SkillBackstab
    Skill SkillFade
    Skill SkillTripwire
    StartingSkills 1
}

TreeFletching {
    Type SkillTree
    Name "$$TreeFletching$$"
    Desc "$$TreeFletchingDesc$$"
    Skill SkillTwinShot
    Skill SkillBarbedArrow
    Skill SkillVolley
    StartingSkills 0
}

TreeKnavery {
    Type SkillTree
    Name "$$TreeKnavery$$"
    Desc "$$TreeKnaveryDesc$$"
    Skill SkillSmokePot
    Skill SkillQuickstep
    Skill SkillKeenEye
    StartingSkills 0
}

TreeDawn {
    Type SkillTree
    Name "$$TreeDawn$$"
    Desc "$$TreeDawnDesc$$"
    Skill SkillPriestStrike
    Skill SkillMend
    Skill SkillPrayer
    Skill SkillSanctuary
    StartingSkills 1
}

TreeJudgement {
    Type SkillTree
    Name "$$TreeJudgement$$"
    Desc "$$TreeJudgementDesc$$"
    Skill SkillSmite
    Skill SkillShackle
    Skill SkillPenance
    StartingSkills 0
}

TreeVigil {
    Type SkillTree
    Name "$$TreeVigil$$"
    Desc "$$TreeVigilDesc$$"
    Skill SkillWard
    Skill SkillRekindle
    Skill SkillHallowedGround
    StartingSkills 0
}

TreeEmber {
    Type SkillTree
    Name "$$TreeEmber$$"
    Desc "$$TreeEmberDesc$$"
    Skill SkillStaffBlow
    Skill SkillFirebolt
    Skill SkillCinderRing
    Skill SkillKindle
    StartingSkills 1
}

TreeRime {
    Type SkillTree
    Name "$$TreeRime$$"
    Desc "$$TreeRimeDesc$$"
    Skill SkillFrostShard
    Skill SkillFrozenBind
    Skill SkillRimeMantle
    StartingSkills 0
}

TreeStorm {
    Type SkillTree
    Name "$$TreeStorm$$"
    Desc "$$TreeStormDesc$$"
    Skill SkillArc
    Skill SkillSummonWisp
    Skill SkillStaticField
    StartingSkills 0
}

TreeMonster {
    Type SkillTree
    Name "$$TreeMonster$$"
    Desc "$$TreeMonsterDesc$$"
    Skill SkillMonsterAttack
    Skill SkillMonsterLunge
    Skill SkillMonsterHowl
    StartingSkills 1
}

// ---- What traps do when they fire; the trap's host is the user, at its level ----
SkillTrapDart {
    Base SkillCommon
    Name "$$SkillTrapDart$$"
    Projectile ProjTrapDart
    ProjMinDamage 3
    ProjMaxDamage 6
    ProjDamageInflation 0.1
}

SkillTrapSnare {
    Base SkillCommon
    Name "$$SkillTrapSnare$$"
    StatusEffect StatusEffectTrapSnare
}

SkillTrapSoaked {
    Base SkillCommon
    Name "$$SkillTrapSoaked$$"
    StatusEffect StatusEffectSoaked
}

SkillTrapSlippery {
    Base SkillCommon
    Name "$$SkillTrapSlippery$$"
    StatusEffect StatusEffectSlippery
}

SkillTrapEmberRing {
    Base SkillCommon
    Name "$$SkillTrapEmberRing$$"
    ProjDamageType Fire
    Projectile ProjEmberVentRing
    ProjMinDamage 2
    ProjMaxDamage 5
    ProjDamageInflation 0.1
}
