// Items. Sub-database 5 receives the quality and legendary variants generated
// from these entries.

// The baseline item: a real entry that never drops by itself. Every item's
// worth is multiplied by its "ValueMult": 1 unless an item says otherwise.
BaseItem {
    Type Item
    // What a saved world makes of an item lying on the ground.
    ObjectType Item
    // The tint of the item's picture in the slots: none would draw it black.
    Color White
    // On the ground an item shows this bundle unless it names its own model,
    // so a click finds it.
    ModelName Props/crate.mdl
    SpawnChance 0
    ValueMult 1
    // Vendors sell what they make unless an item says otherwise.
    CanSpawnOnVendor 1
}

// Parent of the ordinary items: magic allowed, the level needed two below
// the item's, and the words of the quality grades that name the generated
// variants ("SwordBriar-Fine").
ItemCommonBase {
    Base BaseItem
    BaseOnly 1
    ModifiersAllowed 1
    LevelRequirement 1
    LevelRequirementDiff -2
    QualityTerrible Shoddy
    QualityPoor Worn
    QualityGood Fine
    QualityExcellent Masterwork
}

// Weapons wear on hits and misses and take the weapon modifiers.
WeaponCommonBase {
    Base ItemCommonBase
    BaseOnly 1
    MagicRequirement Weapon
    DurabilityBase 30
    DurabilityPerLevel 2
    DamageChanceOnHit 2
    DamageChanceOnHardMiss 6
    RandomHalfSpread 0.1
}

// Armour wears when its wearer is hit and takes the armour modifiers.
ArmorCommonBase {
    Base ItemCommonBase
    BaseOnly 1
    MagicRequirement Armor
    DurabilityBase 25
    DurabilityPerLevel 2
    DamageChanceWhenHit 3
    DamageChanceWhenSpecialHit 10
    RandomHalfSpread 0.1
}

// Rings, amulets and charms: no wear.
JewelryCommonBase {
    Base ItemCommonBase
    BaseOnly 1
    MagicRequirement Armor
}

// ---- Armour: a piece of every class ----

HoodWoven {
    Base ArmorCommonBase
    TextureName "Textures/Icons/Items/HoodWoven.tga"
    Name "$$ItemHoodWoven$$"
    ItemType Head
    ItemRequirement ArmorCloth
    ItemLevel 2
    MinLevel 1
    MaxLevel 10
    SpawnChance 1
    ArmorBase 2
    ArmorPerLevel 0.5
    BaseValue 8
}

HelmIron {
    Base ArmorCommonBase
    TextureName "Textures/Icons/Items/HelmIron.tga"
    Name "$$ItemHelmIron$$"
    ItemType Head
    UseModelName Props/ironHelm.mdl
    ModelName Props/ironHelm.mdl
    TagName tag_head
    Scale 0.9
    SkinTextureName Textures/Models/ironHelm
    ItemRequirement ArmorMail
    ItemLevel 5
    MinLevel 3
    MaxLevel 12
    SpawnChance 1
    ArmorBase 5
    ArmorPerLevel 1
    StrengthReqBase 8
    StrengthReqPerLevel 1.5
    BaseValue 25
}

PauldronsLeather {
    Base ArmorCommonBase
    TextureName "Textures/Icons/Items/PauldronsLeather.tga"
    Name "$$ItemPauldronsLeather$$"
    ItemType Shoulders
    ItemRequirement ArmorLeather
    ItemLevel 3
    MinLevel 2
    MaxLevel 10
    SpawnChance 1
    ArmorBase 3
    ArmorPerLevel 0.75
    BaseValue 12
}

CapeFen {
    Base ArmorCommonBase
    TextureName "Textures/Icons/Items/CapeFen.tga"
    Name "$$ItemCapeFen$$"
    ItemType Back
    ItemRequirement Cape
    ItemLevel 2
    MinLevel 1
    MaxLevel 10
    SpawnChance 1
    ArmorBase 1
    ArmorPerLevel 0.5
    BaseValue 10
}

HauberkMail {
    Base ArmorCommonBase
    TextureName "Textures/Icons/Items/HauberkMail.tga"
    Name "$$ItemHauberkMail$$"
    ItemType Chest
    ItemRequirement ArmorMail
    ItemLevel 6
    MinLevel 4
    MaxLevel 14
    SpawnChance 1
    ArmorBase 14
    ArmorPerLevel 2
    StrengthReqBase 12
    StrengthReqPerLevel 2
    BaseValue 45
}

// The plate cuirass takes its armour from the balance of plate at its level.
CuirassPlate {
    Base ArmorCommonBase
    TextureName "Textures/Icons/Items/CuirassPlate.tga"
    Name "$$ItemCuirassPlate$$"
    ItemType Chest
    ItemRequirement ArmorPlate
    AutoCalculateArmor 1
    ItemLevel 8
    MinLevel 6
    MaxLevel 18
    SpawnChance 0.6
    StrengthReqBase 16
    StrengthReqPerLevel 2.5
    BaseValue 70
}

BracersLeather {
    Base ArmorCommonBase
    TextureName "Textures/Icons/Items/BracersLeather.tga"
    Name "$$ItemBracersLeather$$"
    ItemType Wrists
    ItemRequirement ArmorLeather
    ItemLevel 2
    MinLevel 1
    MaxLevel 10
    SpawnChance 1
    ArmorBase 2
    ArmorPerLevel 0.5
    BaseValue 8
}

BeltLeather {
    Base ArmorCommonBase
    TextureName "Textures/Icons/Items/BeltLeather.tga"
    Name "$$ItemBeltLeather$$"
    ItemType Waist
    ItemRequirement ArmorLeather
    ItemLevel 2
    MinLevel 1
    MaxLevel 10
    SpawnChance 1
    ArmorBase 1
    ArmorPerLevel 0.5
    BaseValue 6
}

// The outfits that new townsfolk wear, in cloth and in leather.
ChestCloth1 {
    Base ArmorCommonBase
    TextureName "Textures/Icons/Items/ChestCloth1.tga"
    Name "$$ItemChestCloth1$$"
    ItemType Chest
    ItemRequirement ArmorCloth
    ItemLevel 1
    MinLevel 1
    MaxLevel 6
    SpawnChance 1
    ArmorBase 5
    ArmorPerLevel 1
    BaseValue 10
}

ChestLeather1 {
    Base ArmorCommonBase
    TextureName "Textures/Icons/Items/ChestLeather1.tga"
    Name "$$ItemChestLeather1$$"
    ItemType Chest
    ItemRequirement ArmorLeather
    ItemLevel 2
    MinLevel 1
    MaxLevel 8
    SpawnChance 1
    ArmorBase 8
    ArmorPerLevel 1.5
    BaseValue 18
}

GreavesCloth1 {
    Base ArmorCommonBase
    TextureName "Textures/Icons/Items/GreavesCloth1.tga"
    Name "$$ItemGreavesCloth1$$"
    ItemType Legs
    ItemRequirement ArmorCloth
    ItemLevel 1
    MinLevel 1
    MaxLevel 6
    SpawnChance 1
    ArmorBase 3
    ArmorPerLevel 0.5
    BaseValue 7
}

GreavesLeather1 {
    Base ArmorCommonBase
    TextureName "Textures/Icons/Items/GreavesLeather1.tga"
    Name "$$ItemGreavesLeather1$$"
    ItemType Legs
    ItemRequirement ArmorLeather
    ItemLevel 2
    MinLevel 1
    MaxLevel 8
    SpawnChance 1
    ArmorBase 5
    ArmorPerLevel 1
    BaseValue 12
}

GlovesCloth1 {
    Base ArmorCommonBase
    TextureName "Textures/Icons/Items/GlovesCloth1.tga"
    Name "$$ItemGlovesCloth1$$"
    ItemType Hands
    ItemRequirement ArmorCloth
    ItemLevel 1
    MinLevel 1
    MaxLevel 6
    SpawnChance 1
    ArmorBase 1
    ArmorPerLevel 0.25
    BaseValue 4
}

GlovesLeather1 {
    Base ArmorCommonBase
    TextureName "Textures/Icons/Items/GlovesLeather1.tga"
    Name "$$ItemGlovesLeather1$$"
    ItemType Hands
    ItemRequirement ArmorLeather
    ItemLevel 2
    MinLevel 1
    MaxLevel 8
    SpawnChance 1
    ArmorBase 2
    ArmorPerLevel 0.5
    BaseValue 7
}

BootsCloth1 {
    Base ArmorCommonBase
    TextureName "Textures/Icons/Items/BootsCloth1.tga"
    Name "$$ItemBootsCloth1$$"
    ItemType Feet
    ItemRequirement ArmorCloth
    ItemLevel 1
    MinLevel 1
    MaxLevel 6
    SpawnChance 1
    ArmorBase 1
    ArmorPerLevel 0.25
    BaseValue 4
}

BootsLeather1 {
    Base ArmorCommonBase
    TextureName "Textures/Icons/Items/BootsLeather1.tga"
    Name "$$ItemBootsLeather1$$"
    ItemType Feet
    ItemRequirement ArmorLeather
    ItemLevel 2
    MinLevel 1
    MaxLevel 8
    SpawnChance 1
    ArmorBase 2
    ArmorPerLevel 0.5
    BaseValue 7
}

// ---- Neck, ring, jewelry ----

AmuletPebble {
    Base JewelryCommonBase
    TextureName "Textures/Icons/Items/AmuletPebble.tga"
    Name "$$ItemAmuletPebble$$"
    ItemType Neck
    ItemLevel 3
    MinLevel 1
    MaxLevel 12
    SpawnChance 0.5
    BaseValue 30
}

// The unique amulet that the artifact Lanternheart (gear.gdb) grew from.
AmuletGloam {
    Base AmuletPebble
    TextureName "Textures/Icons/Items/AmuletGloam.tga"
    Name "$$ItemAmuletGloam$$"
    Unique 1
    ItemLevel 7
    MinLevel 5
    MaxLevel 12
    SpawnChance 0.1
    MagicModifier ModifierOx2
    MagicModifier ModifierWarded2
    ModifierLevelRequirement 0.5
    BaseValue 500
}

RingCopper {
    Base JewelryCommonBase
    TextureName "Textures/Icons/Items/RingCopper.tga"
    Name "$$ItemRingCopper$$"
    ItemType Ring
    ItemLevel 2
    MinLevel 1
    MaxLevel 10
    SpawnChance 0.5
    BaseValue 25
}

CharmBone {
    Base JewelryCommonBase
    TextureName "Textures/Icons/Items/CharmBone.tga"
    Name "$$ItemCharmBone$$"
    ItemType Jewelry
    ItemLevel 2
    MinLevel 1
    MaxLevel 10
    SpawnChance 0.5
    BaseValue 20
}

// ---- Weapons: the heroes' starters, a dagger for either hand, a mace and
// a felling axe for both ----

// The starters never drop and have no quality grades.
StarterWeaponBase {
    Base BaseItem
    BaseOnly 1
    ModifiersAllowed 1
    MagicRequirement Weapon
    ItemLevel 1
    DurabilityBase 30
    DurabilityPerLevel 2
    DamageChanceOnHit 2
    DamageChanceOnHardMiss 6
    RandomHalfSpread 0.1
    BaseValue 5
}

// A bow is drawn with both hands: the bow's attacks need it in the hand.
Bow1-Crude {
    Base StarterWeaponBase
    TextureName "Textures/Icons/Items/Bow1-Crude.tga"
    Name "$$ItemBow1Crude$$"
    ItemType HandBoth
    ItemRequirement WeaponBow
    Speed 1.5
    MinDamageBase 2
    MaxDamageBase 4
}

Axe1-Crude {
    Base StarterWeaponBase
    TextureName "Textures/Icons/Items/Axe1-Crude.tga"
    Name "$$ItemAxe1Crude$$"
    ItemType HandPrimary
    ItemRequirement WeaponAxe
    Speed 1.4
    MinDamageBase 1.5
    MaxDamageBase 5
}

// The casters' first weapons hit harder than a sword, slowly: they are all a
// priest or a mage has until its spells are learned.
Mace1-Crude {
    Base StarterWeaponBase
    TextureName "Textures/Icons/Items/Mace1-Crude.tga"
    Name "$$ItemMace1Crude$$"
    ItemType HandPrimary
    ItemRequirement WeaponMace
    Speed 1.3
    MinDamageBase 2.5
    MaxDamageBase 5
}

Sword1-Crude {
    Base StarterWeaponBase
    TextureName "Textures/Icons/Items/Sword1-Crude.tga"
    DropSoundName Sounds/Combat/swordHit1.wav
    Name "$$ItemSword1Crude$$"
    ItemType HandPrimary
    UseModelName Props/sword.mdl
    ModelName Props/sword.mdl
    TagName tag_weapon
    Scale 1.1
    ItemRequirement WeaponSword
    Speed 1.2
    MinDamageBase 2
    MaxDamageBase 4
}

Dagger1-Crude {
    Base StarterWeaponBase
    TextureName "Textures/Icons/Items/Dagger1-Crude.tga"
    Name "$$ItemDagger1Crude$$"
    ItemType HandEither
    ItemRequirement WeaponDagger
    Speed 0.9
    MinDamageBase 1.5
    MaxDamageBase 3.5
}

Staff1-Crude {
    Base StarterWeaponBase
    TextureName "Textures/Icons/Items/Staff1-Crude.tga"
    Name "$$ItemStaff1Crude$$"
    ItemType HandBoth
    ItemRequirement WeaponStaff
    Speed 1.6
    MinDamageBase 3.5
    MaxDamageBase 7
}

// The starter weapons of a hero who plays only the finest: unique from the
// first step, no stronger than the crude ones.
StaffUniqueStarter {
    Base Staff1-Crude
    TextureName "Textures/Icons/Items/StaffUniqueStarter.tga"
    Name "$$ItemStaffUniqueStarter$$"
    Unique 1
    ModifiersAllowed 0
}

BowUniqueStarter {
    Base Bow1-Crude
    TextureName "Textures/Icons/Items/BowUniqueStarter.tga"
    Name "$$ItemBowUniqueStarter$$"
    Unique 1
    ModifiersAllowed 0
}

AxeUniqueStarter {
    Base Axe1-Crude
    TextureName "Textures/Icons/Items/AxeUniqueStarter.tga"
    Name "$$ItemAxeUniqueStarter$$"
    Unique 1
    ModifiersAllowed 0
}

MaceUniqueStarter {
    Base Mace1-Crude
    TextureName "Textures/Icons/Items/MaceUniqueStarter.tga"
    Name "$$ItemMaceUniqueStarter$$"
    Unique 1
    ModifiersAllowed 0
}

SwordUniqueStarter {
    Base Sword1-Crude
    TextureName "Textures/Icons/Items/SwordUniqueStarter.tga"
    Name "$$ItemSwordUniqueStarter$$"
    Unique 1
    ModifiersAllowed 0
}

DaggerUniqueStarter {
    Base Dagger1-Crude
    TextureName "Textures/Icons/Items/DaggerUniqueStarter.tga"
    Name "$$ItemDaggerUniqueStarter$$"
    Unique 1
    ModifiersAllowed 0
}

DaggerReed {
    Base WeaponCommonBase
    TextureName "Textures/Icons/Items/DaggerReed.tga"
    Name "$$ItemDaggerReed$$"
    ItemType HandEither
    ItemRequirement WeaponDagger
    ItemLevel 2
    MinLevel 1
    MaxLevel 8
    SpawnChance 1
    Speed 0.8
    MinDamageBase 2
    MinDamagePerLevel 0.5
    MaxDamageBase 4
    MaxDamagePerLevel 0.75
    DexterityReqBase 8
    DexterityReqPerLevel 1
    BaseValue 30
}

MaceKnobbed {
    Base WeaponCommonBase
    TextureName "Textures/Icons/Items/MaceKnobbed.tga"
    Name "$$ItemMaceKnobbed$$"
    ItemType HandPrimary
    ItemRequirement WeaponMace
    ItemLevel 4
    MinLevel 2
    MaxLevel 10
    SpawnChance 1
    Speed 1.4
    MinDamageBase 3
    MinDamagePerLevel 0.5
    MaxDamageBase 6
    MaxDamagePerLevel 0.75
    StrengthReqBase 10
    StrengthReqPerLevel 1
    BaseValue 40
}

AxeFelling {
    Base WeaponCommonBase
    TextureName "Textures/Icons/Items/AxeFelling.tga"
    Name "$$ItemAxeFelling$$"
    ItemType HandBoth
    ItemRequirement WeaponAxeTwoHanded
    ItemLevel 6
    MinLevel 4
    MaxLevel 14
    SpawnChance 0.8
    Speed 1.8
    MinDamageBase 5
    MinDamagePerLevel 0.75
    MaxDamageBase 11
    MaxDamagePerLevel 1
    StrengthReqBase 14
    StrengthReqPerLevel 2
    BaseValue 70
}

// ---- Bags, a tome, a guard, the relics ----

Bag1 {
    Base BaseItem
    TextureName "Textures/Icons/Items/Bag1.tga"
    Name "$$ItemBag1$$"
    ItemType Bag
    Size 8
    ItemLevel 1
    SpawnChance 0.3
    BaseValue 30
}

Bag2 {
    Base BaseItem
    TextureName "Textures/Icons/Items/Bag2.tga"
    Name "$$ItemBag2$$"
    ItemType Bag
    Size 12
    ItemLevel 5
    SpawnChance 0.15
    BaseValue 60
}

TomeOfEmbers {
    Base BaseItem
    TextureName "Textures/Icons/Items/TomeOfEmbers.tga"
    // Its slot hints at the skill it teaches.
    ShowSkillHint 1
    Name "$$ItemTomeOfEmbers$$"
    Desc "$$ItemTomeOfEmbersDesc$$"
    ItemType Tome
    CanBeUsed 1
    OnUseSkill SkillFirebolt
    // Its history, read from the tooltip's key.
    TextFile Text/tomeOfEmbers.txt
    ItemLevel 4
    SpawnChance 0.2
    BaseValue 120
}

// A guard's contract: the monster it stands for is set when it is sold.
GuardMireling {
    Base BaseItem
    TextureName "Textures/Icons/Items/GuardMireling.tga"
    Name "$$ItemGuardMireling$$"
    ItemType Guard
    ItemLevel 3
    SpawnChance 0
    NoStash 1
}

// Relics multiply a covenant's powers through their own modifiers.
RelicBase {
    Base BaseItem
    BaseOnly 1
    ItemType Relic
    ModifiersAllowed 0
    MagicRequirement Relic
    SpawnChance 0.05
}

Relic1 {
    Base RelicBase
    TextureName "Textures/Icons/Items/Relic1.tga"
    Name "$$ItemRelic1$$"
    ItemLevel 5
    MagicModifier ModifierRelicInfluence
    BaseValue 200
}

Relic2 {
    Base RelicBase
    TextureName "Textures/Icons/Items/Relic2.tga"
    Name "$$ItemRelic2$$"
    ItemLevel 10
    MagicModifier ModifierRelicLifeStone
    BaseValue 300
}

Relic3 {
    Base RelicBase
    TextureName "Textures/Icons/Items/Relic3.tga"
    Name "$$ItemRelic3$$"
    ItemLevel 15
    MagicModifier ModifierRelicInfluence
    MagicModifier ModifierRelicDiplomacy
    BaseValue 400
}

// ---- Things to use: potions, food, drink, a letter, a key, money ----

BasePotionHealth {
    Base BaseItem
    BaseOnly 1
    ItemType Potion
    UseSoundName Sounds/Magic/lifesteal.wav
    CanBeUsed 1
    MaxStack 10
    ItemTimer HealthPotion
    ItemTimerTime 2
}

BasePotionMana {
    Base BaseItem
    BaseOnly 1
    ItemType Potion
    UseSoundName Sounds/Magic/lifesteal.wav
    CanBeUsed 1
    MaxStack 10
    ItemTimer ManaPotion
    ItemTimerTime 2
}

BaseFood {
    Base BaseItem
    BaseOnly 1
    ItemType Food
    CanBeUsed 1
    MaxStack 20
    ItemTimer Food
    ItemTimerTime 5
}

BaseDrink {
    Base BaseItem
    BaseOnly 1
    ItemType Drink
    CanBeUsed 1
    MaxStack 20
    ItemTimer Drink
    ItemTimerTime 5
}

// Heals at once and a little more over the next ten seconds.
PotionHealth1 {
    Base BasePotionHealth
    TextureName "Textures/Icons/Items/PotionHealth1.tga"
    Name "$$ItemPotionHealth1$$"
    // The first potions are on sale to a hero of level 1.
    ItemLevel 1
    // A belt holds five.
    MaxStack 5
    SpawnChance 1
    MinHealthGainBase 20
    MinHealthGainPerLevel 2
    MaxHealthGainBase 30
    MaxHealthGainPerLevel 3
    StatusEffect StatusEffectPotionMend
    BaseValue 10
}

PotionMana1 {
    Base BasePotionMana
    TextureName "Textures/Icons/Items/PotionMana1.tga"
    Name "$$ItemPotionMana1$$"
    // The first potions are on sale to a hero of level 1.
    ItemLevel 1
    SpawnChance 1
    MinPowerGainBase 15
    MaxPowerGainBase 25
    BaseValue 10
}

LoafBarley {
    Base BaseFood
    TextureName "Textures/Icons/Items/LoafBarley.tga"
    Name "$$ItemLoafBarley$$"
    ItemLevel 1
    SpawnChance 1
    MinHealthGainBase 8
    MaxHealthGainBase 12
    BaseValue 2
}

SmokedEel {
    Base BaseFood
    TextureName "Textures/Icons/Items/SmokedEel.tga"
    Name "$$ItemSmokedEel$$"
    ItemLevel 3
    SpawnChance 0.6
    MinHealthGainBase 14
    MaxHealthGainBase 20
    BaseValue 4
}

CiderJug {
    Base BaseDrink
    TextureName "Textures/Icons/Items/CiderJug.tga"
    Name "$$ItemCiderJug$$"
    ItemLevel 1
    SpawnChance 1
    MinPowerGainBase 8
    MaxPowerGainBase 12
    BaseValue 3
}

LetterSealed {
    Base BaseItem
    TextureName "Textures/Icons/Items/LetterSealed.tga"
    Name "$$ItemLetterSealed$$"
    Desc "$$ItemLetterSealedDesc$$"
    ItemType QuestStart
    CanBeUsed 1
    ItemLevel 1
    NoDrop 1
    NoStash 1
    BaseValue 1
}

KeyIron {
    Base BaseItem
    TextureName "Textures/Icons/Items/KeyIron.tga"
    Name "$$ItemKeyIron$$"
    ItemType Other
    CanBeUsed 1
    KeyName KeyBasic
    MaxStack 5
    ItemLevel 1
    SpawnChance 0.3
    BaseValue 5
}

Money {
    Base BaseItem
    TextureName "Textures/Icons/Items/Money.tga"
    Type Money
    Name "$$ItemMoney$$"
    ItemType Other
    MaxStack 1000000
    AlwaysIdentified 1
}

// ---- The set Warden's Vigil: two pieces give the partial bonus, all three
// the full one ----

SetWardensVigil {
    SetName "$$SetWardensVigil$$"
    Item WardenHelm
    Item WardenHauberk
    Item WardenGreaves
    PartialBonusCount 2
    PartialBonusStatusEffect StatusEffectWardenVigil
    FullBonusStatusEffect StatusEffectWardenWatch
}

WardenHelm {
    Base HelmIron
    TextureName "Textures/Icons/Items/WardenHelm.tga"
    Name "$$ItemWardenHelm$$"
    Set SetWardensVigil
    ItemLevel 8
    MinLevel 6
    MaxLevel 16
    SpawnChance 0.1
    MagicModifier ModifierWarded1
    ModifierLevelRequirement 0.5
    BaseValue 120
}

WardenHauberk {
    Base HauberkMail
    TextureName "Textures/Icons/Items/WardenHauberk.tga"
    Name "$$ItemWardenHauberk$$"
    Set SetWardensVigil
    ItemLevel 9
    MinLevel 6
    MaxLevel 16
    SpawnChance 0.1
    MagicModifier ModifierOx1
    ModifierLevelRequirement 0.5
    BaseValue 160
}

WardenGreaves {
    Base GreavesLeather1
    TextureName "Textures/Icons/Items/WardenGreaves.tga"
    Name "$$ItemWardenGreaves$$"
    Set SetWardensVigil
    ItemLevel 8
    MinLevel 6
    MaxLevel 16
    SpawnChance 0.1
    MagicModifier ModifierHaste1
    ModifierLevelRequirement 0.5
    BaseValue 110
}

// What a fallen hero leaves: picked up, it wins back part of the experience
// the death cost. Bound to the hero's class when dropped.
ObjectSoulStone {
    Base BaseItem
    TextureName "Textures/Icons/Items/ObjectSoulStone.tga"
    Name "$$ItemSoulStone$$"
    ItemType Other
    MaxStack 1000000
    SpawnChance 0
    BaseValue 0
}

// A clay pot of burning pitch, lobbed at the enemy; it bursts in fire.
FirePot {
    Base BaseItem
    TextureName "Textures/Icons/Items/FirePot.tga"
    Name "$$ItemFirePot$$"
    ItemType Other
    CanBeThrown 1
    CanBeUsed 1
    MaxStack 10
    ItemLevel 2
    SpawnChance 0.3
    BaseValue 12
    ThrownProj ProjSmokePot
    ThrownDamageRadius 80
    ThrownDamageType Fire
    ThrownMinDamage 4
    ThrownMinDamagePerMonsterLevel 1.5
    ThrownMaxDamage 8
    ThrownMaxDamagePerMonsterLevel 2.5
}

// A piece of amber: its worth is counted the moment it is picked up.
Gem {
    Base BaseItem
    TextureName "Textures/Icons/Items/Gem.tga"
    Name "$$ItemGemAmber$$"
    ItemType Other
    CanBeUsed 1
    UseOnPickup 1
    Gem 1
    FadeOnPickup 1
    ItemLevel 1
    SpawnChance 0.2
    BaseValue 40
}
