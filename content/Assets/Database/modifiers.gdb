// Magic modifiers. Each family is a BaseOnly entry with its values per
// level; its members are the same modifier at a level ("ItemLevel") for a
// range of item levels (MinLevel to MaxLevel), together spanning levels 1 to
// 30. Keys ending in "Base" and "PerLevel" give base + per level x level.

ModifierBase {
    Type MagicModifier
    BaseOnly 1
    RequirementsMult 1.0
    SpawnChance 1
}

// ---- Weapon prefixes ----

ModifierKeen {
    Base ModifierBase
    BaseOnly 1
    Name "$$ModifierKeen$$"
    Prefix 1
    MagicRequirement Weapon
    DamageMultBase 0.1
    DamageMultPerLevel 0.01
    ValueBase 20
    ValuePerLevel 4
}
ModifierKeen1 {
    Base ModifierKeen
    ItemLevel 3
    MinLevel 1
    MaxLevel 15
}
ModifierKeen2 {
    Base ModifierKeen
    ItemLevel 18
    MinLevel 15
    MaxLevel 30
}

ModifierSmouldering {
    Base ModifierBase
    BaseOnly 1
    Name "$$ModifierSmouldering$$"
    Prefix 1
    MagicRequirement Weapon
    MinFireDamageBase 1
    MinFireDamagePerLevel 0.3
    MaxFireDamageBase 3
    MaxFireDamagePerLevel 0.6
    ValueBase 25
    ValuePerLevel 5
}
ModifierSmouldering1 {
    Base ModifierSmouldering
    ItemLevel 4
    MinLevel 1
    MaxLevel 15
}
ModifierSmouldering2 {
    Base ModifierSmouldering
    ItemLevel 20
    MinLevel 15
    MaxLevel 30
}

// ---- Weapon suffixes ----

ModifierHeron {
    Base ModifierBase
    BaseOnly 1
    Name "$$ModifierHeron$$"
    MagicRequirement Weapon
    StatChangeDexterityBase 2
    StatChangeDexterityPerLevel 0.3
    WeaponSpeedBase 0.03
    WeaponSpeedPerLevel 0.002
    ValueBase 15
    ValuePerLevel 4
}
ModifierHeron1 {
    Base ModifierHeron
    ItemLevel 3
    MinLevel 1
    MaxLevel 15
}
ModifierHeron2 {
    Base ModifierHeron
    ItemLevel 18
    MinLevel 15
    MaxLevel 30
}

ModifierLeeches {
    Base ModifierBase
    BaseOnly 1
    Name "$$ModifierLeeches$$"
    MagicRequirement Weapon
    LifeStealPerHitBase 1
    LifeStealPerHitPerLevel 0.2
    ValueBase 20
    ValuePerLevel 5
}
ModifierLeeches1 {
    Base ModifierLeeches
    ItemLevel 5
    MinLevel 2
    MaxLevel 15
}
ModifierLeeches2 {
    Base ModifierLeeches
    ItemLevel 20
    MinLevel 15
    MaxLevel 30
}

// ---- Armour prefixes ----

// Armour points, given as for a chest and scaled to the piece's share.
ModifierPadded {
    Base ModifierBase
    BaseOnly 1
    Name "$$ModifierPadded$$"
    Prefix 1
    MagicRequirement Armor
    StatChangeArmorBase 4
    StatChangeArmorPerLevel 1
    ValueBase 10
    ValuePerLevel 3
}
ModifierPadded1 {
    Base ModifierPadded
    ItemLevel 3
    MinLevel 1
    MaxLevel 15
}
ModifierPadded2 {
    Base ModifierPadded
    ItemLevel 18
    MinLevel 15
    MaxLevel 30
}

ModifierWarded {
    Base ModifierBase
    BaseOnly 1
    Name "$$ModifierWarded$$"
    Prefix 1
    MagicRequirement Armor
    StatChangeResistanceFireBase 3
    StatChangeResistanceFirePerLevel 0.5
    StatChangeResistanceColdBase 3
    StatChangeResistanceColdPerLevel 0.5
    StatChangeResistanceLightningBase 3
    StatChangeResistanceLightningPerLevel 0.5
    ValueBase 12
    ValuePerLevel 3
}
ModifierWarded1 {
    Base ModifierWarded
    ItemLevel 4
    MinLevel 1
    MaxLevel 15
}
ModifierWarded2 {
    Base ModifierWarded
    ItemLevel 20
    MinLevel 15
    MaxLevel 30
}

// ---- Armour suffixes ----

ModifierOx {
    Base ModifierBase
    BaseOnly 1
    Name "$$ModifierOx$$"
    MagicRequirement Armor
    StatChangeStrengthBase 2
    StatChangeStrengthPerLevel 0.3
    StatChangeMaxHealthBase 5
    StatChangeMaxHealthPerLevel 1
    ValueBase 15
    ValuePerLevel 4
}
ModifierOx1 {
    Base ModifierOx
    ItemLevel 3
    MinLevel 1
    MaxLevel 15
}
ModifierOx2 {
    Base ModifierOx
    ItemLevel 18
    MinLevel 15
    MaxLevel 30
}

ModifierHaste {
    Base ModifierBase
    BaseOnly 1
    Name "$$ModifierHaste$$"
    MagicRequirement Armor
    StatChangeMovementBase 3
    StatChangeMovementPerLevel 0.2
    ValueBase 15
    ValuePerLevel 3
}
ModifierHaste1 {
    Base ModifierHaste
    ItemLevel 5
    MinLevel 2
    MaxLevel 15
}
ModifierHaste2 {
    Base ModifierHaste
    ItemLevel 20
    MinLevel 15
    MaxLevel 30
}

// ---- Marks ----

// The Cursed challenge's modifier: more intelligence, harder to wield.
ModifierIntelligenceCursed1 {
    Base ModifierBase
    Name "$$ModifierIntelligenceCursed$$"
    Cursed 1
    ItemLevel 6
    MinLevel 1
    MaxLevel 30
    StatChangeIntelligenceBase 4
    StatChangeIntelligencePerLevel 0.5
    ValueBase 5
}

ModifierEgo {
    Base ModifierBase
    Name "$$ModifierEgo$$"
    Prefix 1
    Ego 1
    ItemLevel 10
    MinLevel 5
    MaxLevel 30
    SpawnChance 0.2
    ValueBase 60
    ValuePerLevel 6
}

ModifierCrystal {
    Base ModifierBase
    Name "$$ModifierCrystal$$"
    Prefix 1
    Crystal 1
    ItemLevel 12
    MinLevel 8
    MaxLevel 30
    SpawnChance 0.1
    ValueBase 80
    ValuePerLevel 6
}

ModifierObsidian {
    Base ModifierBase
    Name "$$ModifierObsidian$$"
    Prefix 1
    Obsidian 1
    ItemLevel 15
    MinLevel 10
    MaxLevel 30
    SpawnChance 0.05
    ValueBase 120
    ValuePerLevel 8
}

// ---- Skills, enemies, covenants ----

// Opens a wound now and then.
ModifierBleeding {
    Base ModifierBase
    Name "$$ModifierBleeding$$"
    MagicRequirement Weapon
    ItemLevel 8
    MinLevel 4
    MaxLevel 30
    SpawnChance 0.3
    OnHitSkill SkillGash
    SkillChance 0.1
    SkillLevelBase 1
    SkillLevelPerLevel 0.2
    ValueBase 40
    ValuePerLevel 5
}

// Hits the husks harder.
ModifierHuskbane {
    Base ModifierBase
    Name "$$ModifierHuskbane$$"
    Prefix 1
    MagicRequirement Weapon
    ItemLevel 6
    MinLevel 3
    MaxLevel 30
    SpawnChance 0.3
    EnemyType ArchetypeHusk
    EnemyDamageMult 0.3
    ValueBase 20
    ValuePerLevel 3
}

// A relic's share of the covenant's taxes.
ModifierTithes {
    Base ModifierBase
    Name "$$ModifierTithes$$"
    MagicRequirement Relic
    ItemLevel 10
    MinLevel 5
    MaxLevel 30
    SpawnChance 0.2
    CovMultTaxesBase 1.1
    CovMultTaxesPerLevel 0.005
    ValueBase 30
}

// The relics' own modifiers; never drawn at random.
ModifierRelicInfluence {
    Base ModifierBase
    Name "$$ModifierRelicInfluence$$"
    MagicRequirement Relic
    ItemLevel 5
    SpawnChance 0
    CovMultInfluenceBase 1.15
    CovMultInfluencePerLevel 0.01
}

ModifierRelicLifeStone {
    Base ModifierBase
    Name "$$ModifierRelicLifeStone$$"
    MagicRequirement Relic
    ItemLevel 10
    SpawnChance 0
    CovMultLifeStoneBase 1.2
}

ModifierRelicDiplomacy {
    Base ModifierBase
    Name "$$ModifierRelicDiplomacy$$"
    MagicRequirement Relic
    ItemLevel 15
    SpawnChance 0
    CovMultDiplomacyPositiveBase 1.25
    CovMultDiplomacyNegativeBase 0.8
}
