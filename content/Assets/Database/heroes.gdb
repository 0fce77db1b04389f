// The hero classes and the class of every monster. Warrior is the first
// class entry of the database, so class 0 is Warrior. The skill trees are
// in heroskills.gdb; ClassBase (classes.gdb) carries the keys every class
// must have.
//
// "DamageMultPerStr" is written in percent (it is divided by 100 when read).
// Health regeneration is counted in hundredths of a point a second, so
// "HealthRegenPerVit" 5 heals a twentieth of a point a second per point.
// A negative "MaxPower" takes the maximum from intelligence and spirit.

Warrior {
    Base ClassBase
    TextFile Text/warriorHistory.txt
    // Walking speed in units a second: a hero outpaces most creatures.
    BaseSpeed 120
    Name "Warrior"
    Desc "$$ClassWarriorDesc$$"
    PlayerClass 1
    OfficialClass 1
    Male 1
    PowerName "$$PowerGrit$$"
    PowerColor Orange
    DecreasingPowerColor DarkOrange
    DamageMultPerStr 1
    CrushingBlowPerStr 0.002
    DefensePerDex 1
    AttackPerDex 1.5
    DeepWoundsPerDex 0.001
    MagicCrushingBlowPerDex 0.0005
    HealthPerVit 4
    StaminaPerVit 1
    HealthRegenPerVit 5
    PowerPerInt 0
    PowerRegenPerInt 0
    CriticalPerInt 0.001
    PerceptionPerInt 0.5
    PowerPerSpr 0
    HealthRegenPerSpr 5
    PowerRegenPerSpr 0
    ResistancePerSpr 0.5
    PowerGainOnHit 2
    PowerGainOnCriticalHit 4
    PowerGainOnCrushingBlow 4
    PowerGainOnDeepWounds 2
    PowerGainOnDamage 1
    PowerGainOnBlockOrParry 3
    PowerGainOnKill 5
    PowerRegenOutsideCombat 0
    CanRegenPower 0
    CanDrainPower 1
    MaxPower 100
    PowerStart 0
    PowerRegen 0
    PowerDecay 2
    PowerDirection 1
    PowerTimer 3
    BaseStrength 14
    BaseDexterity 10
    BaseVitality 14
    BaseIntelligence 6
    BaseSpirit 8
    StrengthPerLevel 2
    DexterityPerLevel 1
    VitalityPerLevel 2
    IntelligencePerLevel 0
    SpiritPerLevel 1
    HealthPerLevel 8
    CombatPowerRegenMultiplier 0.5
    CombatHealthRegenMultiplier 0.5
    BasePowerRegen 1
    MaxPowerOnLevelUp 1
    StaminaBase 100
    StaminaDrain 10
    StaminaRegen 15
    StaminaPauseTime 1.5
    SpecificMissTypePercent 0.5
    SkillTree TreeBulwark
    SkillTree TreeRending
    SkillTree TreeWarcry
    ItemRequirement WeaponSword
    ItemRequirement WeaponSwordTwoHanded
    ItemRequirement WeaponAxe
    ItemRequirement WeaponAxeTwoHanded
    ItemRequirement WeaponMace
    ItemRequirement WeaponMaceTwoHanded
    ItemRequirement ArmorCloth
    ItemRequirement ArmorLeather
    ItemRequirement ArmorMail
    ItemRequirement ArmorPlate
    ItemRequirement Shield
    ItemRequirement Health
    ItemRequirement Cape
    StartingMoney 50
    StartingWeapon 1
    StartingItem Bag1
    StartingItem PotionHealth1
    StartingItem PotionHealth1
    StartingItem LoafBarley
    ModelName "Models/playerMaleHuman.mdl"
    SurfaceHead 1
    SurfaceChest 2
    SurfaceLegs 3
    SurfaceFeet 4
    SurfaceHands 5
    PainSound "Sounds/Player/painWarrior.wav"
}

Rogue {
    Base ClassBase
    TextFile Text/rogueHistory.txt
    // Walking speed in units a second: a hero outpaces most creatures.
    BaseSpeed 120
    Name "Rogue"
    Desc "$$ClassRogueDesc$$"
    PlayerClass 1
    OfficialClass 1
    Male 1
    PowerName "$$PowerNerve$$"
    PowerColor Yellow
    DecreasingPowerColor Gold
    DamageMultPerStr 0.8
    CrushingBlowPerStr 0.001
    DefensePerDex 1.5
    AttackPerDex 2
    DeepWoundsPerDex 0.002
    MagicCrushingBlowPerDex 0.0005
    HealthPerVit 3
    StaminaPerVit 1.5
    HealthRegenPerVit 4
    PowerPerInt 0
    PowerRegenPerInt 0
    CriticalPerInt 0.002
    PerceptionPerInt 1
    PowerPerSpr 0
    HealthRegenPerSpr 4
    PowerRegenPerSpr 0
    ResistancePerSpr 0.5
    PowerGainOnHit 1
    PowerGainOnCriticalHit 5
    PowerGainOnCrushingBlow 2
    PowerGainOnDeepWounds 3
    PowerGainOnDamage 0
    PowerGainOnBlockOrParry 1
    PowerGainOnKill 4
    PowerRegenOutsideCombat 2
    CanRegenPower 1
    CanDrainPower 0
    MaxPower 100
    PowerStart 100
    PowerRegen 4
    PowerDecay 0
    PowerDirection 0
    PowerTimer 0
    BaseStrength 10
    BaseDexterity 15
    BaseVitality 10
    BaseIntelligence 8
    BaseSpirit 7
    StrengthPerLevel 1
    DexterityPerLevel 2
    VitalityPerLevel 1
    IntelligencePerLevel 1
    SpiritPerLevel 0
    HealthPerLevel 6
    CombatPowerRegenMultiplier 0.5
    CombatHealthRegenMultiplier 0.5
    BasePowerRegen 1
    MaxPowerOnLevelUp 1
    StaminaBase 100
    StaminaDrain 10
    StaminaRegen 15
    StaminaPauseTime 1.5
    SpecificMissTypePercent 0.5
    SkillTree TreeShadow
    SkillTree TreeFletching
    SkillTree TreeKnavery
    ItemRequirement WeaponDagger
    ItemRequirement WeaponBow
    ItemRequirement ArmorCloth
    ItemRequirement ArmorLeather
    ItemRequirement Health
    ItemRequirement Cape
    StartingMoney 50
    StartingWeapon 1
    StartingItem Bag1
    StartingItem PotionHealth1
    StartingItem PotionHealth1
    StartingItem LoafBarley
    ModelName "Models/playerMaleHuman.mdl"
    SurfaceHead 1
    SurfaceChest 2
    SurfaceLegs 3
    SurfaceFeet 4
    SurfaceHands 5
    PainSound "Sounds/Player/painRogue.wav"
}

Priest {
    Base ClassBase
    TextFile Text/priestHistory.txt
    // Walking speed in units a second: a hero outpaces most creatures.
    BaseSpeed 120
    Name "Priest"
    Desc "$$ClassPriestDesc$$"
    PlayerClass 1
    OfficialClass 1
    Male 1
    PowerName "$$PowerFaith$$"
    PowerColor White
    DecreasingPowerColor LightGoldenrod
    DamageMultPerStr 0.6
    CrushingBlowPerStr 0.001
    DefensePerDex 1
    AttackPerDex 1.2
    DeepWoundsPerDex 0.0005
    MagicCrushingBlowPerDex 0.001
    HealthPerVit 3.5
    StaminaPerVit 1
    HealthRegenPerVit 5
    PowerPerInt 1
    PowerRegenPerInt 0.02
    CriticalPerInt 0.001
    PerceptionPerInt 0.5
    PowerPerSpr 3
    HealthRegenPerSpr 8
    PowerRegenPerSpr 0.05
    ResistancePerSpr 1
    PowerGainOnHit 0
    PowerGainOnCriticalHit 0
    PowerGainOnCrushingBlow 0
    PowerGainOnDeepWounds 0
    PowerGainOnDamage 0
    PowerGainOnBlockOrParry 0
    PowerGainOnKill 2
    PowerRegenOutsideCombat 3
    CanRegenPower 1
    CanDrainPower 0
    MaxPower -1
    PowerStart 50
    PowerRegen 2
    PowerDecay 0
    PowerDirection 0
    PowerTimer 0
    BaseStrength 10
    BaseDexterity 8
    BaseVitality 11
    BaseIntelligence 9
    BaseSpirit 14
    StrengthPerLevel 1
    DexterityPerLevel 0
    VitalityPerLevel 1
    IntelligencePerLevel 1
    SpiritPerLevel 2
    HealthPerLevel 6
    CombatPowerRegenMultiplier 0.5
    CombatHealthRegenMultiplier 0.5
    BasePowerRegen 1
    MaxPowerOnLevelUp 1
    StaminaBase 100
    StaminaDrain 10
    StaminaRegen 15
    StaminaPauseTime 1.5
    SpecificMissTypePercent 0.5
    SkillTree TreeDawn
    SkillTree TreeJudgement
    SkillTree TreeVigil
    ItemRequirement WeaponMace
    ItemRequirement WeaponMaceTwoHanded
    ItemRequirement WeaponStaff
    ItemRequirement ArmorCloth
    ItemRequirement ArmorLeather
    ItemRequirement ArmorMail
    ItemRequirement Shield
    ItemRequirement Faith
    ItemRequirement Cape
    StartingMoney 50
    StartingWeapon 1
    StartingItem Bag1
    StartingItem PotionHealth1
    StartingItem PotionHealth1
    StartingItem LoafBarley
    ModelName "Models/playerMaleHuman.mdl"
    SurfaceHead 1
    SurfaceChest 2
    SurfaceLegs 3
    SurfaceFeet 4
    SurfaceHands 5
    PainSound "Sounds/Player/painPriest.wav"
}

Mage {
    Base ClassBase
    TextFile Text/mageHistory.txt
    // Walking speed in units a second: a hero outpaces most creatures.
    BaseSpeed 120
    Name "Mage"
    Desc "$$ClassMageDesc$$"
    PlayerClass 1
    OfficialClass 1
    Male 1
    PowerName "$$PowerMana$$"
    PowerColor Blue
    DecreasingPowerColor LightBlue
    DamageMultPerStr 0.5
    CrushingBlowPerStr 0.0005
    DefensePerDex 0.8
    AttackPerDex 1
    DeepWoundsPerDex 0.0005
    MagicCrushingBlowPerDex 0.002
    HealthPerVit 3
    StaminaPerVit 0.8
    HealthRegenPerVit 3
    PowerPerInt 3
    PowerRegenPerInt 0.05
    CriticalPerInt 0.002
    PerceptionPerInt 0.5
    PowerPerSpr 1
    HealthRegenPerSpr 3
    PowerRegenPerSpr 0.02
    ResistancePerSpr 0.8
    PowerGainOnHit 0
    PowerGainOnCriticalHit 0
    PowerGainOnCrushingBlow 0
    PowerGainOnDeepWounds 0
    PowerGainOnDamage 0
    PowerGainOnBlockOrParry 0
    PowerGainOnKill 1
    PowerRegenOutsideCombat 4
    CanRegenPower 1
    CanDrainPower 0
    MaxPower -1
    PowerStart 60
    PowerRegen 3
    PowerDecay 0
    PowerDirection 0
    PowerTimer 0
    BaseStrength 7
    BaseDexterity 9
    BaseVitality 11
    BaseIntelligence 16
    BaseSpirit 11
    StrengthPerLevel 0
    DexterityPerLevel 1
    VitalityPerLevel 1
    IntelligencePerLevel 2
    SpiritPerLevel 1
    HealthPerLevel 5
    CombatPowerRegenMultiplier 0.5
    CombatHealthRegenMultiplier 0.5
    BasePowerRegen 1
    MaxPowerOnLevelUp 1
    StaminaBase 100
    StaminaDrain 10
    StaminaRegen 15
    StaminaPauseTime 1.5
    SpecificMissTypePercent 0.5
    SkillTree TreeEmber
    SkillTree TreeRime
    SkillTree TreeStorm
    ItemRequirement WeaponStaff
    ItemRequirement ArmorCloth
    ItemRequirement Mana
    ItemRequirement Cape
    StartingMoney 50
    StartingWeapon 1
    StartingItem Bag1
    StartingItem PotionHealth1
    StartingItem PotionHealth1
    StartingItem LoafBarley
    ModelName "Models/playerMaleHuman.mdl"
    SurfaceHead 1
    SurfaceChest 2
    SurfaceLegs 3
    SurfaceFeet 4
    SurfaceHands 5
    PainSound "Sounds/Player/painMage.wav"
}

// The heroes as created: one entry per class and gender, based on the class
// (same display name, so "BaseClass" finds it).

WarriorMale {
    Base Warrior
    BaseClass Warrior
    PlayerClass 0
    Male 1
    ModelName "Models/playerMaleHuman.mdl"
}

WarriorFemale {
    Base Warrior
    BaseClass Warrior
    PlayerClass 0
    Male 0
    ModelName "Models/playerFemaleHuman.mdl"
}

RogueMale {
    Base Rogue
    BaseClass Rogue
    PlayerClass 0
    Male 1
    ModelName "Models/playerMaleHuman.mdl"
}

RogueFemale {
    Base Rogue
    BaseClass Rogue
    PlayerClass 0
    Male 0
    ModelName "Models/playerFemaleHuman.mdl"
}

PriestMale {
    Base Priest
    BaseClass Priest
    PlayerClass 0
    Male 1
    ModelName "Models/playerMaleHuman.mdl"
}

PriestFemale {
    Base Priest
    BaseClass Priest
    PlayerClass 0
    Male 0
    ModelName "Models/playerFemaleHuman.mdl"
}

MageMale {
    Base Mage
    BaseClass Mage
    PlayerClass 0
    Male 1
    ModelName "Models/playerMaleHuman.mdl"
}

MageFemale {
    Base Mage
    BaseClass Mage
    PlayerClass 0
    Male 0
    ModelName "Models/playerFemaleHuman.mdl"
}

// The class of every monster archetype: plain values, one skill tree.
ClassMonsterGeneric {
    Base ClassBase
    Name "$$ClassMonster$$"
    PlayerClass 0
    DamageMultPerStr 1
    DefensePerDex 1
    AttackPerDex 1
    HealthPerVit 3
    PowerPerInt 1
    PowerPerSpr 1
    MaxPower 100
    PowerStart 100
    PowerRegen 5
    CanRegenPower 1
    PowerName "$$PowerEnergy$$"
    PowerColor Grey
    DecreasingPowerColor DarkGrey
    HealthPerLevel 5
    StaminaBase 100
    StaminaRegen 20
    BaseStrength 10
    BaseDexterity 10
    BaseVitality 10
    BaseIntelligence 10
    BaseSpirit 10
    SkillTree TreeMonster
    Male 1
}

// The class of the preview hero the character screens draw: no player may
// choose it, it only lends the preview a body and plain values.
ClassFake {
    Base ClassBase
    Name "$$ClassMonster$$"
    PlayerClass 0
    Male 1
    DamageMultPerStr 1
    DefensePerDex 1
    AttackPerDex 1
    HealthPerVit 3
    PowerPerInt 1
    PowerPerSpr 1
    MaxPower 100
    PowerStart 100
    PowerName "$$PowerEnergy$$"
    PowerColor Grey
    DecreasingPowerColor DarkGrey
    StaminaBase 100
    BaseStrength 10
    BaseDexterity 10
    BaseVitality 10
    BaseIntelligence 10
    BaseSpirit 10
    ModelName "Models/playerMaleHuman.mdl"
    SurfaceHead 1
    SurfaceChest 2
    SurfaceLegs 3
    SurfaceFeet 4
    SurfaceHands 5
}

// A hybrid: the player picks two trees of any class. Rogue's body and gear,
// opened by winning an adventure.
Pathfinder {
    Base Rogue
    Name "$$ClassPathfinder$$"
    Desc "$$ClassPathfinderDesc$$"
    PlayerChosenSkillTrees 2
    Unlocks 1
}

PathfinderMale {
    Base Pathfinder
    BaseClass Pathfinder
    PlayerClass 0
    Male 1
    ModelName "Models/playerMaleHuman.mdl"
}

PathfinderFemale {
    Base Pathfinder
    BaseClass Pathfinder
    PlayerClass 0
    Male 0
    ModelName "Models/playerFemaleHuman.mdl"
}
