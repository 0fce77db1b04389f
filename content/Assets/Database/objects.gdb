// Objects, chests, doors, torches, traps, hazards, projectiles, special rooms.

// ---- What the areas' spawn lists name (ChestSpawn, TrapSpawn, ObjectSpawn) ----
// Every chest stands on the chest base: its kind, its model and its use.
ChestBase {
    Type Chest
    BaseOnly 1
    ObjectType Chest
    ModelName Models/Props/chest.mdl
    Radius 10
    Solid 1
    UsableObject 1
    OpenTime 0
}

// A wicker basket: smashed rather than opened, and what it holds may break.
ChestWicker {
    Base ChestBase
    Name "$$ChestWicker$$"
    SpawnChance 1
    MinLevel 1
    CanAttack 1
    MinHealth 2
    MaxHealth 3
    ChestItemBreakChance 0.3
    FadeTime 2
    ItemChance 0.8
    MinItems 1
    MaxItems 2
}

// An ironbound chest: often locked, sometimes trapped, slow to open and
// always worth it. Now and then one holds the way down to the Lantern Cellar.
ChestIronbound {
    Base ChestBase
    Name "$$ChestIronbound$$"
    UseTip "$$ChestIronboundTip$$"
    SpawnChance 1
    MinLevel 5
    SecretLevelChance 0.25
    BasicKeyChance 0.3
    LockPickChance 1
    TrapChance 0.4
    OpenTime -1
    AtLeastOneOrAboveRarity Uncommon
    ItemChance 1
    MinItems 2
    MaxItems 4
    IncreasedMagicChance 20
}

// A stone coffer gathers the items laid beside it when its level is made.
ChestStoneCoffer {
    Base ChestBase
    Name "$$ChestStoneCoffer$$"
    SpawnChance 0.5
    MinLevel 2
    CollectDist 40
    ItemChance 0.6
    MinItems 1
    MaxItems 2
}

// An alms box holds money and nothing else.
ChestAlmsBox {
    Base ChestBase
    Name "$$ChestAlmsBox$$"
    SpawnChance 0.5
    MinLevel 1
    GoldOnly 1
    ItemChance 0.9
    MinItems 1
    MaxItems 3
    ExtraMoney 10
}

// What a broken ember brazier spills.
ChestBrazierHoard {
    Base ChestBase
    ModelName Models/Props/brazier.mdl
    CanAttack 1
    MinHealth 1
    MaxHealth 1
    ItemChance 0.7
    MinItems 1
    MaxItems 2
    GoldOnly 0
}

// Traps that chests and doors pick for themselves come from the Trap
// entries; the areas' TrapSpawn lists name them too.
TrapTripwire {
    Type Trap
    ObjectType Trap
    ModelName Models/Props/tripwire.mdl
    SpawnChance 1
    MinLevel 1
    MaxLevel 20
    // A cord across the way: it rings the bell for the halls around and
    // tangles the feet of whoever caught it. Only on the ground.
    TriggerDistance 24
    ThinkTime 0.4
    TriggerChance 0.9
    TriggerSound Sounds/Objects/trapClick.ogg
    AlarmChance 1
    AlarmRange 320
    AlarmSound Sounds/Objects/alarmBell.ogg
    DisarmSound Sounds/Objects/trapDisarmed.ogg
    CanBeDisarmed 1
    GroundTrapDelayMult 1
    Skill SkillTrapSnare
    NotAllowedOnObjects 1
}

TrapEmberVent {
    Type Trap
    ObjectType Trap
    ModelName Models/Props/emberVent.mdl
    SpawnChance 0.5
    MinLevel 6
    MaxLevel 30
    // Breathes a ring of fire at everyone who comes near, again and again.
    TriggerDistance 24
    ThinkTime 0.4
    TriggerChance 1
    HitEverything 1
    MultipleTriggers 1
    ShortDelayMin 0.2
    ShortDelayMax 0.4
    GroundTrapDelayMult 1
    Skill SkillTrapEmberRing
}

// A chest's trap: a dart shot at the opener a moment after the lid moves.
TrapDart {
    Type Trap
    SpawnChance 1
    MinLevel 1
    MaxLevel 30
    TriggerChance 0.9
    DudChance 0.05
    ShortDelayMin 0.1
    ShortDelayMax 0.3
    CanBeDisarmed 1
    TriggerSound Sounds/Objects/trapClick.ogg
    TrapSound Sounds/Objects/trapDart.ogg
    DisarmSound Sounds/Objects/trapDisarmed.ogg
    Skill SkillTrapDart
}

// The base every door stands on.
ObjectBaseDoor {
    Type Door
    BaseOnly 1
    ObjectType Door
    ModelName Models/Props/door.mdl
    Radius 12
    BlocksSight 1
}

// An oak door: sometimes locked, now and then stuck or trapped, and it
// gives way to an axe.
ObjectDoorOak {
    Base ObjectBaseDoor
    CanAttack 1
    MinHealth 4
    MaxHealth 6
    BasicKeyChance 0.2
    StuckChance 0.05
    TrapChance 0.1
    FadeTime 2
}

// Two oak leaves side by side.
ObjectDoorOakDouble {
    Base ObjectDoorOak
    DoubleWide 1
}

// A stretch of wall that swings aside.
ObjectDoorSecretWall {
    Base ObjectBaseDoor
    Secret 1
}

// The kiln vault's door: no key opens it, only its lever.
ObjectDoorKilnVault {
    Base ObjectBaseDoor
    ModelName Models/Props/doorVault.mdl
    BasicKeyChance 0
}

// The lever outside the kiln's vault: it links itself to the vault door
// when a hero first comes near. Its reach takes in the door a tile away
// and stops short of the next room, whose chests and traps would otherwise
// be drawn in the door's place. A click pulls it at once: a plain usable
// object is only begun on, and a lever has nothing to begin.
TriggerKilnVaultLever {
    ObjectType Trigger
    ModelName Models/Props/lever.mdl
    Radius 6
    RandomTriggerDistance 96
    ToggleUsableObject 1
}

// A torch on its stand: it flickers, blows out in wind and rain, catches
// fire and goes out in the cold, and one in ten stands unlit.
ObjectBaseTorch {
    ObjectType Torch
    ModelName Models/Props/torch.mdl
    SpawnChance 1
    MinLevel 1
    Radius 4
    Solid 1
    LightColor "1.0 0.7 0.35"
    LightFalloff 60
    FlickerTime 0.15
    FlickerIntensity 0.15
    FlickerMaxDistance 3
    WeatherTime 1
    MaxWind 6
    MaxRain 0.5
    EffectedByFire 1
    EffectedByIce 1
    StartOffChance 0.1
}

// The torch hung on a wall: the model's own object.
ObjectWallTorch {
    Base ObjectBaseTorch
    SpawnChance 0
    StartOffChance 0
}

// Bones in a heap; another heap often lies near.
ObjectBoneHeap {
    ModelName Models/Props/ashPile.mdl
    SpawnChance 1
    MinLevel 3
    Radius 6
    AddAdditionalChance 0.3
    AddAdditionalMinDistance 20
    AddAdditionalMaxDistance 40
}

// A brazier no wind puts out; smashed, it spills the hoard kept in it.
ObjectEmberBrazier {
    Base ObjectBaseTorch
    ModelName Models/Props/brazier.mdl
    SpawnChance 0.5
    MinLevel 6
    LightColor "1.0 0.45 0.15"
    LightFalloff 80
    MaxWind 0
    StartOffChance 0
    Breakable 1
    BreakLikeChest ChestBrazierHoard
}

// ---- The story's chests ----

// A town person's body: what it carried spills when it is searched.
ChestDeadBodyUniqueMale {
    Base ChestBase
    ItemChance 0.5
    MinItems 1
    MaxItems 1
    FadeTime 3
}

ChestDeadBodyUniqueFemale {
    Base ChestDeadBodyUniqueMale
}

// The statue raised in a hero's honour; it holds nothing and stays.
ChestStatueMale {
    Base ChestBase
    ModelName Models/Props/statue.mdl
    UsableObject 0
    ItemChance 0
}

ChestStatueFemale {
    Base ChestStatueMale
}

// A town person's gift: a little money and something useful.
ChestPersonalGift {
    Base ChestBase
    ItemChance 1
    MinItems 1
    MaxItems 2
    ExtraMoney 25
}

// The fallen hero's chest: a quest fills it.
ChestFallenHero {
    Base ChestBase
    ItemChance 0
}

// ---- The levels' reward chests, deeper ones richer ----

ChestBonusNormal {
    Base ChestBase
    Name "$$ChestBonus$$"
    ItemChance 1
    MinItems 2
    MaxItems 3
    IncreasedMagicChance 25
    AtLeastOneOrAboveRarity Uncommon
}

ChestBonusDecent {
    Base ChestBonusNormal
    MinItems 3
    MaxItems 4
    IncreasedMagicChance 40
}

ChestBonusGood {
    Base ChestBonusNormal
    MinItems 3
    MaxItems 5
    IncreasedMagicChance 60
    AtLeastOneOrAboveRarity Rare
}

ChestBonusGreat {
    Base ChestBonusNormal
    MinItems 4
    MaxItems 6
    IncreasedMagicChance 100
    AtLeastOneOrAboveRarity Rare
}

// ---- Special rooms ----

// The ironbound chest of the kiln's vault: the vault door is its lock, so
// the chest itself takes no key and answers no lever.
ChestKilnVaultHoard {
    Base ChestIronbound
    SpawnChance 0
    BasicKeyChance 0
}

// The kiln's vault: an ironbound chest, some money and one or two guards.
RoomKilnVault {
    Type SpecialRoom
    SpawnChance 1
    MinLevel 8
    MaxLevel 30
    SpawnType ChestKilnVaultHoard
    SpawnMinCount 1
    SpawnMaxCount 1
    MoneyDropsMin 1
    MoneyDropsMax 2
    MoneyDropsExtra 80
    MonstersMin 1
    MonstersMax 2
}

// A small vault of ash-grey husks guarding a little money.
RoomAshVault {
    Type SpecialRoom
    SpawnChance 1
    MinLevel 3
    MaxLevel 12
    SpawnType MonsterHusk1
    SpawnMinCount 2
    SpawnMaxCount 4
    MoneyDropsMin 1
    MoneyDropsMax 3
    MoneyDropsExtra 50
    MonstersMin 2
    MonstersMax 4
    MonstersRarity Uncommon
}

// ---- Rewards of a world's end: never spawned by the levels ----
// The town-saved reward and the reward of an allied victory.
ChestRewardMedium {
    Base ChestBase
    Name "$$ChestRewardMedium$$"
    SpawnChance 0
    ItemChance 1
    MinItems 3
    MaxItems 4
    AtLeastOneOrAboveRarity Uncommon
    IncreasedMagicChance 30
}

// The reward of a world conquered outright.
ChestRewardLarge {
    Base ChestBase
    Name "$$ChestRewardLarge$$"
    SpawnChance 0
    ItemChance 1
    MinItems 5
    MaxItems 7
    AtLeastOneOrAboveRarity Rare
    IncreasedMagicChance 60
}

// ---- What the weather leaves ----
// A puddle of rain water, and the ice a puddle becomes in winter: ground
// traps that anyone may step on again and again, drying up after 90 seconds.
// Water soaks whoever wades in; ice makes them slip.
TrapWater {
    ObjectType Trap
    ModelName Models/Props/puddle.mdl
    SpawnChance 0
    TriggerDistance 20
    ThinkTime 0.4
    TriggerChance 1
    HitEverything 1
    MultipleTriggers 1
    MaxLife 90
    DontSave 1
    Skill SkillTrapSoaked
}

TrapIce {
    Base TrapWater
    ModelName Models/Props/iceSheet.mdl
    Skill SkillTrapSlippery
}
