// The bestiary of the Fallow Vale, levels 1 to 10: the monster attributes
// shared by the monster classes, the archetypes (what a creature is and does)
// and the monster types (what the world spawns), on ArchetypeBase of
// monsters.gdb. The models are the generated ones under Models/Monsters.

// ---- Monster attributes ----
// Monsters of a class without its own "MonsterAttributes<Class>" entry grow
// like townsfolk: the hero classes, for instance, when an NPC archetype uses
// one of them.
MonsterAttributesNpcBase {
    BaseStrength 8
    BaseDexterity 8
    BaseVitality 10
    BaseIntelligence 8
    BaseSpirit 8
    StrengthPerLevel 1.5
    DexterityPerLevel 1.5
    VitalityPerLevel 2.0
    IntelligencePerLevel 1.0
    SpiritPerLevel 1.0
    MinDamage 1
    MaxDamage 3
    MinDamagePerLevel 0.75
    MaxDamagePerLevel 1.25
    BaseArmor 4
    ArmorPerLevel 2.5
    BaseResistance 0
    ResistancePerLevel 1.0
}

// The class of every monster archetype (ClassMonsterGeneric). Its base and
// growth keep a level-3 creature a fair fight for a new hero of any class.
MonsterAttributesMonsterGeneric {
    BaseStrength 10
    BaseDexterity 10
    BaseVitality 10
    BaseIntelligence 6
    BaseSpirit 6
    StrengthPerLevel 2.0
    DexterityPerLevel 1.75
    VitalityPerLevel 2.0
    IntelligencePerLevel 0.75
    SpiritPerLevel 0.75
    MinDamage 1
    MaxDamage 3
    MinDamagePerLevel 0.75
    MaxDamagePerLevel 1.25
    BaseArmor 6
    ArmorPerLevel 3.0
    BaseResistance 2
    ResistancePerLevel 1.5
}

// ---- Mirelings: the bog's humanoid swarm ----
// Common in the shallow levels; can roll champion rarities and stand guard.
ArchetypeMireling {
    Base ArchetypeBase
    Class ClassMonsterGeneric
    ArchetypeName Mireling
    QuestItemName "$$MirelingCharm$$"
    FactionName FactionMirefolk
    ModelName Models/Monsters/mireling.mdl
    Music MusicValeBattle
    BaseSpeed 110
    MinSprintSpeed 150
    MaxSprintSpeed 170
    BaseAggressionRange 300
    BaseHidingAggressionRange 120
    IdleDistance 200
    AttackTime 1.2
    AttackTimeSpread 0.2
    SensesTime 0.5
    HearingTime 0.75
    Radius 14
    SelectRadius 18
    Scale 0.9
    CanTurn 1
    CanBeSpawned 1
    CanBeGuard 1
    CanBeBoss 1
    CanBeCriticallyHit 1
    CanGetDeepWounds 1
    CanBeStunned 1
    CanLifeBeStolen 1
    CanBeSelected 1
    CanPlayerAttack 1
    CanGoRenegade 1
    CanBeQuestGoal 1
    CanGiveMonsterQuest 1
    Follower ArchetypeMireling
    MaxFollowers 3
    FollowerRange 150
    RandomItems 1
    LootExtraItemsChance 10
    // A hoarding swarm: coin in the purse and more in the loot.
    StartingMoneyMult 1.5
    LootExtraMoney 25
    DeathFadeTime 6
    MoraleBase 0.6
    MoraleMin 0.1
    MoraleMax 1.0
    MoraleChangePerSec 0.02
    MoraleChangeOnHit 0.05
    MoraleChangeWhenHurt -0.1
    MoraleChangeWhenDamagedFire -0.05
    MoraleBonusLevel 0.9
    MoraleBonusName StatusEffectEmboldened
    MoralePenaltyLevel 0.2
    MoralePenaltyName StatusEffectShaken
    XpMult 1.0
    ScoreForKill 10
    RandomNameFile mireling
    // Each carries a crude dagger from birth and may shriek its kin on.
    StartingItem Dagger1-Crude
    Skill SkillMirelingWarCry
    OnHateSound Sounds/Creatures/growl.wav
    PainSound Sounds/Creatures/pain.wav
    // The swarm fights, keeps near its leader, paces by its den and goes
    // home; a chase it loses after 8 s ends in a grumble and it slinks off.
    BehaviorStack BehaviorStackMireling
    RetreatData RetreatDataMireling
    UseObjectData UseObjectDataMireling
    ChaseTime 8
    SprintChance 0.5
    ChaseGiveUpSound Sounds/Creatures/grumble.wav
    IdleCallGroupName IdleCallGroupMirefolk
    IdleSound Sounds/Creatures/chatter.wav
    OnSightSound Sounds/Creatures/shriek.wav
}

// The baseline actor of the game: any monster made without a type of its own.
MonsterOrc1 {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeMireling
    CanAttack 1
    Name "Mireling Whelp"
    PluralName "Mireling Whelps"
    Level 1
    ModelName Models/Monsters/mireling.mdl
    Scale 0.8
    RescueTextFile Text/whelpRescue.txt
    RescueSound Sounds/Creatures/rescue.wav
}

MonsterMireling2 {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeMireling
    CanAttack 1
    Name "Mireling Skulker"
    PluralName "Mireling Skulkers"
    MinLevel 2
    MaxLevel 4
    ModelName Models/Monsters/mireling.mdl
}

MonsterMireling3 {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeMireling
    CanAttack 1
    Name "Mireling Bog-Brute"
    PluralName "Mireling Bog-Brutes"
    MinLevel 5
    MaxLevel 9
    ModelName Models/Monsters/mireling.mdl
    Scale 1.2
    BaseResistancePoison 10
}

// The boss of the mire; quests send heroes for her.
MonsterMirelingMatriarch {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeMireling
    CanAttack 1
    Name "Mire Matriarch"
    PluralName "Mire Matriarchs"
    Rarity Boss
    Level 10
    ModelName Models/Monsters/mireling.mdl
    Scale 1.5
    LightIntensity 0.4
    LightColor "0.3 0.8 0.4"
    SpawnChance 0.1
    CountAsKill 1
    MoraleBase 1.0
}

// ---- Husks: the drowned dead ----
// Whoever a husk kills rises again as a husk-thing a few seconds later.
ArchetypeHusk {
    Base ArchetypeBase
    Class ClassMonsterGeneric
    ArchetypeName Husk
    FactionName FactionRestless
    ModelName Models/Monsters/husk.mdl
    Music MusicValeBattle
    BaseSpeed 80
    MinSprintSpeed 100
    MaxSprintSpeed 110
    BaseAggressionRange 250
    IdleDistance 120
    AttackTime 1.6
    AttackTimeSpread 0.25
    SensesTime 0.8
    HearingTime 1.0
    Radius 16
    SelectRadius 20
    CanTurn 1
    CanBeSpawned 1
    CanBeBoss 1
    CanBeRaised 1
    CanHaveUprising 1
    CanBeEaten 1
    CanBeSelected 1
    CanPlayerAttack 1
    CanBeQuestGoal 1
    CanLifeBeStolen 0
    CanGetDeepWounds 0
    BaseResistancePoison 50
    BaseResistanceCold 25
    DamagePercentPhysical 0.8
    DamagePercentCold 0.2
    VictimRaiseDeadTime 6
    VictimRaiseDeadStatusEffect EnhancementNewUndead
    // The drowned do not sicken.
    Immunity StatusEffectBasicPoison
    PainSound Sounds/Creatures/pain.wav
    MoraleBase 1.0
    MoraleMin 1.0
    MoraleMax 1.0
    HealthMult 1.2
    XpMult 1.25
    ScoreForKill 15
    HiddenWhenDead 0
    DeathFadeTime 4
    // The drowned strike whoever comes near and never walk home.
    BehaviorStack BehaviorStackHusk
    IdleSound Sounds/Creatures/moan.wav
}

// From level 1: a barrow may open right beside the town, and the barrows
// spawn husks only.
MonsterHusk1 {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeHusk
    CanAttack 1
    Name "Drowned Husk"
    PluralName "Drowned Husks"
    MinLevel 1
    MaxLevel 6
    ModelName Models/Monsters/husk.mdl
    UniqueVersion MonsterHuskOldMarrow
}

MonsterHusk2 {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeHusk
    CanAttack 1
    Name "Bog Husk"
    PluralName "Bog Husks"
    MinLevel 6
    MaxLevel 10
    ModelName Models/Monsters/husk.mdl
    Scale 1.1
}

// The unique one: a reeve who drowned with the village rolls and still
// collects. Placed by quests and events, never by the level choice.
MonsterHuskOldMarrow {
    Base MonsterHusk1
    Name "Old Marrow, the Drowned Reeve"
    PluralName "Old Marrow, the Drowned Reeve"
    Rarity Unique
    MinLevel 5
    MaxLevel 8
    ModelName Models/Monsters/husk.mdl
    Scale 1.3
    LightIntensity 0.3
    LightColor "0.4 0.6 0.9"
    CountAsKill 1
}

// ---- Cinder hounds: beasts of the kilns ----
ArchetypeCinderHound {
    Base ArchetypeBase
    Class ClassMonsterGeneric
    ArchetypeName CinderHound
    FactionName FactionKiln
    ModelName Models/Monsters/cinderHound.mdl
    Music MusicKilnBattle
    BaseSpeed 150
    MinSprintSpeed 200
    MaxSprintSpeed 240
    BaseAggressionRange 350
    IdleDistance 250
    AttackTime 0.9
    AttackTimeSpread 0.15
    SensesTime 0.4
    HearingTime 0.5
    Radius 15
    SelectRadius 18
    CanTurn 1
    CanBeSpawned 1
    CanBeEaten 1
    CanBeSelected 1
    CanPlayerAttack 1
    CanBeCriticallyHit 1
    CanGetDeepWounds 1
    CanBeStunned 1
    CanLifeBeStolen 1
    NoLoot 1
    NoAttachments 1
    BaseResistanceFire 40
    BaseResistanceCold -20
    DamagePercentPhysical 0.5
    DamagePercentFire 0.5
    LightIntensity 0.25
    LightColor "1.0 0.5 0.1"
    MoraleBase 0.7
    MoraleMin 0.0
    MoraleMax 1.0
    MoraleChangeWhenHurt -0.15
    MoraleChangeWhenDamagedCold -0.1
    MoraleChangeOnNearbyLightningStrike -0.3
    XpMult 1.1
    ScoreForKill 12
    DeathFadeTime 5
    // Two of the pack's skills at birth, raised with its skill points.
    UseSkillPoints 1
    StartingSkillPoints 2
    RandomSkill SkillMonsterBite
    RandomSkill SkillMonsterLunge
    RandomSkill SkillMonsterHowl
    NumRandomSkills 2
    OnHateSound Sounds/Creatures/growl.wav
    PainSound Sounds/Creatures/yelp.wav
    // The pack runs a quarry down and bays to the others while it rests.
    BehaviorStack BehaviorStackCinderHound
    JumpData JumpDataCinderHound
    EatCorpseData EatCorpseDataCinderHound
    SprintChance 0.75
    ChaseTime 10
    ChaseGiveUpSound Sounds/Creatures/whine.wav
    IdleCallGroupName IdleCallGroupKiln
    IdleSound Sounds/Creatures/growl.wav
    OnSightSound Sounds/Creatures/bark.wav
}

MonsterCinderHound1 {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeCinderHound
    CanAttack 1
    Name "Cinder Hound"
    PluralName "Cinder Hounds"
    MinLevel 6
    MaxLevel 10
    ModelName Models/Monsters/cinderHound.mdl
}

// ---- Kiln wardens: the kiln's stokers, sowing embers as they come ----
ArchetypeKilnWarden {
    Base ArchetypeBase
    Class ClassMonsterGeneric
    ArchetypeName KilnWarden
    FactionName FactionKiln
    ModelName Models/Monsters/kilnWarden.mdl
    BaseSpeed 90
    MinSprintSpeed 110
    MaxSprintSpeed 120
    BaseAggressionRange 350
    IdleDistance 250
    AttackTime 1.5
    AttackTimeSpread 0.2
    SensesTime 0.5
    HearingTime 0.75
    Radius 18
    SelectRadius 22
    CanTurn 1
    CanBeSpawned 1
    CanBeBoss 1
    CanBeSelected 1
    CanPlayerAttack 1
    CanBeCriticallyHit 1
    CanBeStunned 1
    BaseResistanceFire 60
    BaseResistanceCold -25
    DamagePercentPhysical 0.6
    DamagePercentFire 0.4
    HealthMult 1.5
    MoraleBase 1.0
    MoraleMin 1.0
    MoraleMax 1.0
    XpMult 1.4
    ScoreForKill 20
    DeathFadeTime 6
    Skill SkillMonsterAttack
    Skill SkillKilnWardenStamp
    PainSound Sounds/Creatures/pain.wav
    BehaviorStack BehaviorStackKilnWarden
    SpawnerData SpawnerDataKilnWarden
    IdleCallGroupName IdleCallGroupKiln
    IdleSound Sounds/Creatures/growl.wav
}

MonsterKilnWarden1 {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeKilnWarden
    CanAttack 1
    Name "Kiln Warden"
    PluralName "Kiln Wardens"
    MinLevel 6
    MaxLevel 12
    ModelName Models/Monsters/kilnWarden.mdl
}

// A spark a warden sows: a small burning prop that singes whoever stands in
// it and burns out by itself.
ActorKilnEmber {
    Type Actor
    ModelName Models/Effects/cinderRing.mdl
    Radius 10
    MaxLife 8
    DontSave 1
    Hazard HazardKilnEmber
}

HazardKilnEmber {
    Flammable 1
    SourceType Fire
    SourceStrength 2
}

// ---- Reed archers: mirefolk who shoot from the reeds ----
// They keep their distance: a hero nearer than 80 or farther than 350 gets no
// arrow, and one out of reach is walked up to.
ArchetypeReedArcher {
    Base ArchetypeBase
    Class ClassMonsterGeneric
    ArchetypeName ReedArcher
    FactionName FactionMirefolk
    ModelName Models/Monsters/reedArcher.mdl
    BaseSpeed 100
    MinSprintSpeed 130
    MaxSprintSpeed 150
    BaseAggressionRange 380
    BaseHidingAggressionRange 150
    IdleDistance 300
    AttackTime 1.4
    AttackTimeSpread 0.2
    SensesTime 0.5
    HearingTime 0.75
    Radius 14
    SelectRadius 18
    CanTurn 1
    CanBeSpawned 1
    CanBeCriticallyHit 1
    CanGetDeepWounds 1
    CanBeStunned 1
    CanLifeBeStolen 1
    CanBeSelected 1
    CanPlayerAttack 1
    RandomItems 1
    DeathFadeTime 6
    MoraleBase 0.5
    MoraleMin 0.1
    MoraleMax 1.0
    MoraleChangePerSec 0.02
    MoraleChangeWhenHurt -0.1
    XpMult 1.1
    ScoreForKill 12
    RandomNameFile mireling
    OnHateSound Sounds/Creatures/growl.wav
    PainSound Sounds/Creatures/pain.wav
    BehaviorStack BehaviorStackReedArcher
    ApproachData ApproachDataReedArcher
    ProjName ProjArrow
    ProjAnim attack
    ProjDamage 5
    ProjAttackSpeed 1.6
    MinFireRange 80
    MaxFireRange 350
    IdleCallGroupName IdleCallGroupMirefolk
    IdleSound Sounds/Creatures/chatter.wav
    OnSightSound Sounds/Creatures/shriek.wav
}

MonsterReedArcher1 {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeReedArcher
    CanAttack 1
    Name "Reed Archer"
    PluralName "Reed Archers"
    MinLevel 2
    MaxLevel 7
    ModelName Models/Monsters/reedArcher.mdl
}

// ---- Gravecallers: the drowned dead's priests ----
// A gravecaller raises the husks that fell within its sight, calls up husks
// of its own that follow it for a while, blinks away from a hero who comes
// too close and prays its power back.
ArchetypeGravecaller {
    Base ArchetypeBase
    Class ClassMonsterGeneric
    ArchetypeName Gravecaller
    FactionName FactionRestless
    ModelName Models/Monsters/gravecaller.mdl
    BaseSpeed 90
    MinSprintSpeed 110
    MaxSprintSpeed 120
    BaseAggressionRange 400
    IdleDistance 300
    AttackTime 1.6
    AttackTimeSpread 0.2
    SensesTime 0.6
    HearingTime 0.9
    Radius 16
    SelectRadius 20
    CanTurn 1
    CanBeSpawned 1
    CanBeCriticallyHit 1
    CanBeStunned 1
    CanLifeBeStolen 1
    CanBeSelected 1
    CanPlayerAttack 1
    CanBeQuestGoal 1
    BaseResistanceCold 20
    BaseResistanceMagic 20
    DamagePercentPhysical 0.5
    DamagePercentCold 0.5
    HealthMult 0.9
    XpMult 1.4
    ScoreForKill 20
    DeathFadeTime 6
    MoraleBase 1.0
    MoraleMin 1.0
    MoraleMax 1.0
    Skill SkillMonsterBite
    Skill SkillPrayer
    Skill SkillGravecallerCallDead
    // Blinks away from a hero nearer than 120, at most every 6 s.
    MinRange 120
    TeleportTime 6
    BehaviorStack BehaviorStackGravecaller
    RaiseDeadData RaiseDeadDataGravecaller
    PrayData PrayDataGravecaller
    PainSound Sounds/Creatures/pain.wav
    OnSightSound Sounds/Creatures/gravecall.wav
    IdleSound Sounds/Creatures/moan.wav
}

MonsterGravecaller1 {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeGravecaller
    CanAttack 1
    Name "Gravecaller"
    PluralName "Gravecallers"
    MinLevel 4
    MaxLevel 10
    ModelName Models/Monsters/gravecaller.mdl
}

BehaviorStackGravecaller {
    Type BehaviorStack
    Behavior RaiseDead
    Behavior Teleport
    Behavior Pray
    Behavior UseSkill
    Behavior Idle
    Behavior ReturnHome
}

// A fallen husk within 400 that sees the gravecaller rises 3 to 3.3 s after
// it last looked, when its cast ends, with the mark of the raised.
RaiseDeadDataGravecaller {
    Type BehaviorData
    MaxRange 400
    RaiseEntity MonsterHusk1
    RaiseTime 3
    AnimName cast
    EffectName Models/Effects/undeadRise.mdl
    EffectTime 2
    StatusEffect EnhancementRaised
}

// It prays every 20 to 30 s.
PrayDataGravecaller {
    Type BehaviorData
    MinPrayTime 20
    MaxPrayTime 30
}

// ---- Townsfolk: the people of the vale ----
// Not monsters at all: never spawned on a level, they give quests, trade and
// may be recruited. Their class has no monster attributes of its own, so they
// grow like any townsperson.
ArchetypeTownsfolk {
    Base ArchetypeBase
    Class Warrior
    ArchetypeName Townsfolk
    FactionName FactionTown
    ModelName Models/Monsters/townsfolk.mdl
    Npc 1
    AlwaysNormalRarity 1
    NpcType Normal
    GivesQuests 1
    CanBeRescued 1
    CanReceiveDelivery 1
    CanGiveDelivery 1
    CanBeEscorted 1
    CanKidnap 0
    CanBeSpawned 0
    CanBeSelected 1
    CanPlayerAttack 0
    CanTurn 1
    BaseSpeed 90
    IdleDistance 80
    MaxLookAtDistance 150
    AttackTime 1.5
    AttackTimeSpread 0.2
    StartActive 0
    RandomNameFile npcsMale
    MinPersonalities 1
    MaxPersonalities 2
    XpMult 0.5
    ReputationChangeForKill -50
    MoraleBase 0.5
    MoraleMin 0.0
    MoraleMax 1.0
    DonationRewardChance 0.1
    DonationRewardChanceSuccessMult 2.0
    DeathFadeTime 10
    // People stroll about their posts and walk home when led away.
    BehaviorStack BehaviorStackTownsfolk
    IdleData IdleDataTownsfolk
}

MonsterTownsfolk1 {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeTownsfolk
    Name "Vale Villager"
    PluralName "Vale Villagers"
    MinLevel 1
    MaxLevel 10
    ModelName Models/Monsters/townsfolk.mdl
}

ArchetypeTownsfolkTrader {
    Base ArchetypeTownsfolk
    // A vendor trades; it is never the one a rescue is for.
    CanBeRescued 0
}

MonsterTownsfolkTrader {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeTownsfolkTrader
    Name "Vale Trader"
    PluralName "Vale Traders"
    NpcTitle Trader
    MinLevel 1
    MaxLevel 10
    ModelName Models/Monsters/townsfolk.mdl
    Vendor 1
    Desc "A trader of the vale who buys what the bogs give up."
    MinPersonalities 1
    MaxPersonalities 1
}

// ---- The town's people: one kind for each NPC slot of the town ----
// Each NpcType has an archetype of its own beside the plain townsfolk; every
// kind is named, so each of them lives in the town once.

ArchetypeTownsfolkWarmaster {
    Base ArchetypeTownsfolk
    NpcType Warmaster
    GivesQuests 1
}

MonsterTownsfolkWarmaster {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeTownsfolkWarmaster
    Name "Brannoc the Warmaster"
    MinLevel 1
    MaxLevel 10
    DifficultyLevel -1
    ModelName Models/Monsters/townsfolk.mdl
    Desc "The warmaster keeps a list of work for those who can fight."
}

ArchetypeTownsfolkApothecary {
    Base ArchetypeTownsfolk
    NpcType Apothecary
    GivesQuests 1
}

MonsterTownsfolkApothecary {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeTownsfolkApothecary
    Name "Ysolde the Apothecary"
    MinLevel 1
    MaxLevel 10
    DifficultyLevel -1
    ModelName Models/Monsters/townsfolk.mdl
}

ArchetypeTownsfolkSteward {
    Base ArchetypeTownsfolk
    NpcType Steward
    GivesQuests 1
}

MonsterTownsfolkSteward {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeTownsfolkSteward
    Name "Steward Halvard"
    MinLevel 1
    MaxLevel 10
    DifficultyLevel -1
    ModelName Models/Monsters/townsfolk.mdl
}

ArchetypeTownsfolkRecruiter {
    Base ArchetypeTownsfolk
    NpcType Recruit
    GivesQuests 1
}

MonsterTownsfolkRecruiter {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeTownsfolkRecruiter
    Name "Maeve the Recruiter"
    MinLevel 1
    MaxLevel 10
    DifficultyLevel -1
    ModelName Models/Monsters/townsfolk.mdl
}

ArchetypeTownsfolkProvisioner {
    Base ArchetypeTownsfolk
    // A vendor trades; it is never the one a rescue is for.
    CanBeRescued 0
    NpcType VendorBasic
    GivesQuests 1
}

MonsterTownsfolkProvisioner {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeTownsfolkProvisioner
    Name "Odo the Provisioner"
    MinLevel 1
    MaxLevel 10
    DifficultyLevel -1
    ModelName Models/Monsters/townsfolk.mdl
    Vendor 1
    ItemChangeTime 90
    MaxItemGenerationTries 20
    ReputationChange 1
    PotentialItem Bag1
    PotentialItem Bag2
    PotentialItem KeyIron
    PotentialItem SmokedEel
    PotentialItem CiderJug
    PotentialItem TomeOfEmbers
    PotentialItem FirePot
}

ArchetypeTownsfolkWeaponsmith {
    Base ArchetypeTownsfolk
    // A vendor trades; it is never the one a rescue is for.
    CanBeRescued 0
    NpcType VendorWeapon
    GivesQuests 1
    CanRepairItems 1
}

MonsterTownsfolkWeaponsmith {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeTownsfolkWeaponsmith
    Name "Garrick the Weaponsmith"
    MinLevel 1
    MaxLevel 10
    DifficultyLevel -1
    ModelName Models/Monsters/townsfolk.mdl
    Vendor 1
    ItemChangeTime 90
    MaxItemGenerationTries 20
    ReputationChange 1
    AllowWeapons 1
    MagicChance 15
    MinSpread -1
    MaxSpread 2
    AboveLevelChance 0.1
    ClassSkewChance 0.25
}

ArchetypeTownsfolkArmorer {
    Base ArchetypeTownsfolk
    // A vendor trades; it is never the one a rescue is for.
    CanBeRescued 0
    NpcType VendorArmor
    GivesQuests 1
    CanRepairItems 1
}

MonsterTownsfolkArmorer {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeTownsfolkArmorer
    Name "Hilde the Armorer"
    MinLevel 1
    MaxLevel 10
    DifficultyLevel -1
    ModelName Models/Monsters/townsfolk.mdl
    Vendor 1
    ItemChangeTime 90
    MaxItemGenerationTries 20
    ReputationChange 1
    AllowArmor 1
    MagicChance 15
    MinSpread -1
    MaxSpread 2
    AboveLevelChance 0.1
    ClassSkewChance 0.25
}

ArchetypeTownsfolkGuardCaptain {
    Base ArchetypeTownsfolk
    // A vendor trades; it is never the one a rescue is for.
    CanBeRescued 0
    NpcType VendorGuard
    GivesQuests 1
}

MonsterTownsfolkGuardCaptain {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeTownsfolkGuardCaptain
    Name "Captain Ferrow"
    MinLevel 1
    MaxLevel 10
    DifficultyLevel -1
    ModelName Models/Monsters/townsfolk.mdl
    Vendor 1
    ItemChangeTime 90
    MaxItemGenerationTries 20
    ReputationChange 1
    GuardVendor 1
}

ArchetypeTownsfolkGambler {
    Base ArchetypeTownsfolk
    // A vendor trades; it is never the one a rescue is for.
    CanBeRescued 0
    NpcType Gambler
    GivesQuests 1
}

MonsterTownsfolkGambler {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeTownsfolkGambler
    Name "Lucky Tam"
    MinLevel 1
    MaxLevel 10
    DifficultyLevel -1
    ModelName Models/Monsters/townsfolk.mdl
    Vendor 1
    Gambler 1
    Desc "Tam sells what nobody has looked at, for what it might be."
    ItemChangeTime 90
    MaxItemGenerationTries 20
    ReputationChange 1
    AllowWeapons 1
    AllowArmor 1
    MinGambleSucessChance 20
    MaxGambleSucessChance 60
    MagicChance 40
}

ArchetypeTownsfolkTutor {
    Base ArchetypeTownsfolk
    NpcType Tutor
    GivesQuests 1
}

MonsterTownsfolkTutor {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeTownsfolkTutor
    Name "Old Wenna"
    MinLevel 1
    MaxLevel 10
    DifficultyLevel -1
    ModelName Models/Monsters/townsfolk.mdl
}

ArchetypeTownsfolkAvatar {
    Base ArchetypeTownsfolk
    NpcType Avatar
    GivesQuests 1
}

MonsterTownsfolkAvatar {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeTownsfolkAvatar
    Name "The Vale's Keeper"
    MinLevel 1
    MaxLevel 10
    DifficultyLevel -1
    ModelName Models/Monsters/townsfolk.mdl
}

MonsterTownsfolkMiller {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeTownsfolk
    Name "Bram the Miller"
    MinLevel 1
    MaxLevel 10
    DifficultyLevel -1
    ModelName Models/Monsters/townsfolk.mdl
}

MonsterTownsfolkWeaver {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeTownsfolk
    Name "Ilse the Weaver"
    MinLevel 1
    MaxLevel 10
    DifficultyLevel -1
    ModelName Models/Monsters/townsfolk.mdl
}

// ---- Behaviour stacks: what each archetype does, first things first ----
// A mireling whose nerve breaks runs first; coin on the ground comes before
// its leader and its den.
BehaviorStackMireling {
    Type BehaviorStack
    Behavior Retreat
    Behavior Melee
    Behavior UseObject
    Behavior FollowLeader
    Behavior Idle
    Behavior ReturnHome
}

BehaviorStackHusk {
    Type BehaviorStack
    Behavior Melee
    Behavior Idle
}

// A hound leaps at a quarry in reach and feeds on the dead between fights.
BehaviorStackCinderHound {
    Type BehaviorStack
    Behavior Jump
    Behavior Melee
    Behavior Approach
    Behavior EatCorpse
    Behavior Idle
    Behavior ReturnHome
}

// The kiln warden sows embers round itself, stamps and strikes.
BehaviorStackKilnWarden {
    Type BehaviorStack
    Behavior Spawner
    Behavior UseSkill
    Behavior Melee
    Behavior Approach
    Behavior Idle
    Behavior ReturnHome
}

// Below a quarter of its health, or with its morale gone, a mireling runs
// 300 off and pauses 6 s before it runs again.
RetreatDataMireling {
    UseMorale 1
    LowHealth 0.25
    RetreatDistance 300
    RetreatTime 6
}

// Every 2 s or so a mireling looks for coin within 400.
UseObjectDataMireling {
    PickupGold 1
    MaxRange 400
    SenseTime 2
    UseSoundName Sounds/Items/coin1.wav
}

JumpDataCinderHound {
    MinRange 120
    MaxRange 320
    AttemptTime 4
    AttemptChance 0.5
}

// A hound eats up to three corpses and heals a fifth of its health by each.
EatCorpseDataCinderHound {
    MaxCorpsesToEat 3
    SenseTime 2
    MaxRange 400
    HealthRegen 0.2
    CanMove 1
    AnimName attack
    DoneSoundName Sounds/Creatures/gnaw.wav
}

SpawnerDataKilnWarden {
    MaxRange 400
    SpawnTime 6
    SpawnEntity ActorKilnEmber
}

BehaviorStackReedArcher {
    Type BehaviorStack
    Behavior Ranged
    Behavior Approach
    Behavior Idle
    Behavior ReturnHome
}

BehaviorStackTownsfolk {
    Type BehaviorStack
    Behavior Idle
    Behavior ReturnHome
}

// ---- Behaviour data: the defaults, and the archetypes' own ----
// Melee and Ranged take their settings from the archetype itself (ChaseTime,
// SprintChance, ChaseGiveUpSound; ProjName, MinFireRange and the rest);
// ReturnHome has none. Their entries are here so that every type a stack
// names has its default.
BehaviorDataDefaultMelee {
    Type BehaviorData
}

BehaviorDataDefaultRanged {
    Type BehaviorData
}

BehaviorDataDefaultReturnHome {
    Type BehaviorData
}

// A monster paces between its den and a spot nearby while a hero is within
// 700, and calls now and then.
BehaviorDataDefaultIdle {
    Type BehaviorData
    MinIdleThinkTime 0.5
    MaxIdleThinkTime 1.0
    MinIdleSoundTime 6
    MaxIdleSoundTime 12
    MinStayStillTime 3
    MaxStayStillTime 7
    IdleSoundChance 0.3
    IdleSoundAnswerChance 0.6
    IdleDistance 700
    MinSoundDistance 300
    MaxSoundDistance 700
}

// People idle only while a hero is about, and hardly ever call out.
IdleDataTownsfolk {
    Type BehaviorData
    MinIdleThinkTime 1.0
    MaxIdleThinkTime 2.0
    MinIdleSoundTime 10
    MaxIdleSoundTime 20
    MinStayStillTime 6
    MaxStayStillTime 14
    IdleSoundChance 0.1
    IdleDistance 300
    MinSoundDistance 200
    MaxSoundDistance 400
    DontRunWhenTargeted 1
}

// Walk up to an enemy farther than 60 until within 40.
BehaviorDataDefaultApproach {
    Type BehaviorData
    MaxOptimalRange 40
    MaxRange 60
}

// An archer walks up only until it is well inside its shooting band.
ApproachDataReedArcher {
    Type BehaviorData
    MaxOptimalRange 300
    MaxRange 340
}

// Run after a leader more than 150 away until within 80.
BehaviorDataDefaultFollowLeader {
    Type BehaviorData
    MaxOptimalRange 80
    MaxRange 150
}

// The call groups: an idle call of one makes the others of its group in
// earshot more likely to answer.
IdleCallGroupMirefolk {
}

IdleCallGroupKiln {
}

// ---- Covenant members: the people a rival covenant raises in its town ----
// Warriors of the wayfarers' stock that keep to their covenant; they are
// never spawned by the world.
ArchetypeCovenantMember {
    Base ArchetypeBase
    Class Warrior
    ArchetypeName CovenantMember
    FactionName FactionWayfarers
    ModelName Models/Heroes/warrior.mdl
    CanBeSpawned 0
    CanBeSelected 1
    CanPlayerAttack 1
    CanTurn 1
    BaseSpeed 100
    MinSprintSpeed 140
    MaxSprintSpeed 160
    IdleDistance 120
    AttackTime 1.2
    AttackTimeSpread 0.2
    Radius 16
    SelectRadius 18
    DeathFadeTime 6
    MoraleBase 0.8
    MoraleMin 0.4
    MoraleMax 1.0
    RandomNameFile npcsMale
}

// The rank and file of a covenant.
MonsterCovenantFootman {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeCovenantMember
    Name "Covenant Footman"
    PluralName "Covenant Footmen"
    MinLevel 1
    MaxLevel 30
    ModelName Models/Heroes/warrior.mdl
}

// The covenant's leader, a little larger than the rest.
MonsterCovenantCaptain {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeCovenantMember
    Name "Covenant Captain"
    PluralName "Covenant Captains"
    MinLevel 1
    MaxLevel 30
    ModelName Models/Heroes/warrior.mdl
    Scale 1.1
}

// ---- The tornado a storm raises: nothing hurts it and it drops nothing ----
ArchetypeTornado {
    Base ArchetypeBase
    Class ClassMonsterGeneric
    ArchetypeName Tornado
    FactionName FactionKiln
    ModelName Models/Monsters/tornado.mdl
    BaseSpeed 60
    Radius 16
    SelectRadius 18
    SpawnChance 0
    CanBeAttacked 0
    CanBeHurt 0
    CanBeSelected 0
    CanPlayerAttack 0
    NoLoot 1
}

MonsterTornado {
    Type MonsterType
    ObjectType Monster
    Archetype ArchetypeTornado
    Name "Tornado"
    PluralName "Tornadoes"
    MinLevel 1
    MaxLevel 100
    SpawnChance 0
    ModelName Models/Monsters/tornado.mdl
}
