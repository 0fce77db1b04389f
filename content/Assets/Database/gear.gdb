// Weapons and armour of the Fallow Vale with quality grades, the unique
// Mirebane and the artifact Lanternheart. Ordinary items derive from
// ItemCommonBase (items.gdb) through the weapon and armour parents, whose
// quality names make the generated grades: SwordBriar gives
// SwordBriar-Shoddy, -Worn, -Fine and -Masterwork two levels below to two
// levels above its own. The generated entries go to the linked sub-database
// of this file. A unique derives from the ordinary item it grew from, an
// artifact from its unique.

SwordBriar {
    Base WeaponCommonBase
    TextureName "Textures/Icons/Items/SwordBriar.tga"
    Name "$$ItemSwordBriar$$"
    ItemType HandPrimary
    ItemRequirement WeaponSword
    ItemLevel 3
    MinLevel 1
    MaxLevel 8
    SpawnChance 1
    Speed 1.2
    MinDamageBase 3
    MaxDamageBase 7
    BaseValue 40
    // Briar wood splits sooner than the smith's steel.
    DurabilityBase 20
}

AxeHatchet {
    Base WeaponCommonBase
    TextureName "Textures/Icons/Items/AxeHatchet.tga"
    Name "$$ItemAxeHatchet$$"
    ItemType HandPrimary
    ItemRequirement WeaponAxe
    ItemLevel 2
    MinLevel 1
    MaxLevel 6
    SpawnChance 1
    Speed 1.4
    MinDamageBase 2
    MaxDamageBase 9
    BaseValue 35
}

StaffAsh {
    Base WeaponCommonBase
    TextureName "Textures/Icons/Items/StaffAsh.tga"
    Name "$$ItemStaffAsh$$"
    ItemType HandBoth
    ItemRequirement WeaponStaff
    ItemLevel 4
    MinLevel 2
    MaxLevel 10
    SpawnChance 1
    Speed 1.6
    MinDamageBase 4
    MaxDamageBase 10
    BaseValue 45
}

BowYew {
    Base WeaponCommonBase
    TextureName "Textures/Icons/Items/BowYew.tga"
    Name "$$ItemBowYew$$"
    ItemType HandBoth
    ItemRequirement WeaponBow
    ItemLevel 5
    MinLevel 3
    MaxLevel 10
    SpawnChance 1
    Speed 1.5
    MinDamageBase 4
    MaxDamageBase 8
    BaseValue 60
}

ShieldWicker {
    Base ArmorCommonBase
    TextureName "Textures/Icons/Items/ShieldWicker.tga"
    MagicRequirement Shield
    Name "$$ItemShieldWicker$$"
    ItemType HandSecondary
    ItemRequirement Shield
    ItemLevel 1
    MinLevel 1
    MaxLevel 5
    SpawnChance 1
    ArmorBase 6
    BaseValue 20
}

// A unique: no quality grades.
Mirebane {
    Base SwordBriar
    TextureName "Textures/Icons/Items/Mirebane.tga"
    Name "$$ItemMirebane$$"
    ItemType HandPrimary
    ItemRequirement WeaponSword
    Unique 1
    ItemLevel 8
    MinLevel 6
    MaxLevel 10
    SpawnChance 0.2
    Speed 1.2
    MinDamageBase 8
    MaxDamageBase 14
    MagicModifier ModifierKeen2
    MagicModifier ModifierSmouldering1
    MagicModifier ModifierLeeches1
    ModifierLevelRequirement 0.5
    BaseValue 400
}

// The artifact, grown from the unique amulet AmuletGloam (items.gdb): its
// only variant is Lanternheart-Legendary.
Lanternheart {
    Base AmuletGloam
    TextureName "Textures/Icons/Items/Lanternheart.tga"
    Name "$$ItemLanternheart$$"
    ItemType Neck
    Artifact 1
    ItemLevel 10
    MinLevel 8
    MaxLevel 10
    SpawnChance 0.05
    MagicModifier ModifierObsidian
    BaseValue 1500
}
