// Weapons and armour of the Fallow Vale with quality grades, the unique
// Mirebane and the artifact Lanternheart. Ordinary items derive from
// ItemCommonBase (items.gdb), whose quality names make the generated grades:
// SwordBriar gives SwordBriar-Shoddy, -Worn, -Fine and -Masterwork two levels
// below to two levels above its own. The generated entries go to the linked
// sub-database of this file.

SwordBriar {
    Base ItemCommonBase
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
}

AxeHatchet {
    Base ItemCommonBase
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
    Base ItemCommonBase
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
    Base ItemCommonBase
    Name "$$ItemBowYew$$"
    ItemType Ranged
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
    Base ItemCommonBase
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
    Base ItemCommonBase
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
    BaseValue 400
}

// The artifact: its only variant is Lanternheart-Legendary.
Lanternheart {
    Base ItemCommonBase
    Name "$$ItemLanternheart$$"
    ItemType Neck
    Artifact 1
    ItemLevel 10
    MinLevel 8
    MaxLevel 10
    SpawnChance 0.05
    BaseValue 1500
}
