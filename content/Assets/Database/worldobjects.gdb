// World objects that burn, leave ashes, spread and stand about, with the
// hazards that give them their behaviour.

// A crate of kindling: fire burns it away over two seconds and leaves ashes.
ObjectCrateKindling {
    ModelName Models/Props/crate.mdl
    Radius 12
    Solid 1
    Hazard HazardKindling
}

HazardKindling {
    DamageResponseType Fire
    DamageResponseDestroy 1
    DamageResponseSpawn ObjectAshPile
    FadeTime 2
    Flammable 1
    SourceType Fire
    SourceStrength 2.4
}

// What burnt things leave; it cools and goes after half a minute, and a
// level block filled again makes none.
ObjectAshPile {
    ModelName Models/Props/ashPile.mdl
    DontRespawn 1
    MaxLife 30
}

// A burning thicket: each one may light another beside it after four
// seconds, until the fire dies out.
ObjectBrambleFire {
    ModelName Models/Props/bramble.mdl
    Radius 10
    MaxLife 12
    Hazard HazardBrambleFire
}

HazardBrambleFire {
    SpreadChance 0.3
    SpreadTime 4
    SpreadFadeIn 1
    Flammable 1
    SourceType Fire
    SourceStrength 3
}

// A signpost, sturdier on deeper levels.
ObjectSignpost {
    ModelName Models/Props/signpost.mdl
    Radius 4
    Solid 1
    MinHealthPerLevel 3
    MaxHealthPerLevel 5
}

// The hallowed ground the priest's skill leaves: a source of holy magic
// that nobody can use and that is never saved. The entry is its own hazard.
HazardHallowedGround {
    ModelName Models/Props/ashPile.mdl
    HideModel 1
    DontSave 1
    Hazard HazardHallowedGround
    SourceType Magic
    SourceStrength 3
}

// The base every trap on the ground stands on.
TrapBase {
    Type Trap
    BaseOnly 1
}

// ---- Gates and stashes the Game places with every world ----
// A level's own gate: found once, it brings a hero home.
ObjectGate {
    ModelName Models/Props/gate.mdl
    Radius 24
    Solid 1
    HoldPosition 1
    // A gate for the client: its use cursor, its help line, its mark on the maps.
    Gate 1
    SoundName Sounds/Objects/teleport.wav
}

// The gates at the town's edge that lead home.
ObjectTownGate {
    Base ObjectGate
    TownGate 1
}

// The town's main gate, through which heroes arrive.
ObjectGateMain {
    Base ObjectGate
}

// The pair a hero opens from the dungeon to its covenant's home.
ObjectPlayerGate {
    Base ObjectGate
    SoundName Sounds/Objects/teleport.wav
    EffectName Models/Effects/teleport.mdl
}

// The pair a raid opens to the raided covenant.
ObjectRaidGate {
    Base ObjectGate
    SoundName Sounds/Objects/teleport.wav
    EffectName Models/Effects/teleport.mdl
}

// The stash of the hero's own goods.
ObjectPlayerStash {
    ModelName Models/Props/stash.mdl
    Radius 16
    Solid 1
    HoldPosition 1
    Stash 1
    PlayerStash 1
    Desc "What you leave here waits for you."
}

// The stash every hero of this machine shares.
ObjectSharedStash {
    Base ObjectPlayerStash
    PlayerStash 0
    SharedStash 1
}

// ---- A covenant's town ----
// The lifestone: its health is the covenant's life. The covenant gives it
// its health from its members; the entry gives none.
ObjectLifestone {
    ModelName Models/Props/lifestone.mdl
    Radius 24
    Solid 1
    HoldPosition 1
    LifeStone 1
    CanAttack 1
}

// One of the four pedestals around a lifestone; a relic stands on its top.
ObjectPedestal {
    ModelName Models/Props/pedestal.mdl
    Radius 12
    Solid 1
    HoldPosition 1
    Pedestal 1
}

// The stash of the player's covenant beside its lifestone.
ObjectCovenantStash {
    Base ObjectPlayerStash
    Stash 1
    PlayerStash 0
}

// The shelf of the player's covenant's books.
ObjectBookshelf {
    ModelName Models/Props/bookshelf.mdl
    Radius 16
    Solid 1
    HoldPosition 1
    Bookshelf 1
}

// ---- The secret in the Lantern Cellar ----
// An old lamp on a post between red torches. A hero who uses it at night,
// with no other light near, opens a way to the Lamplighter's Hoard. A click
// uses it at once: a plain usable object is only begun on, and the lamp has
// nothing to begin or end.
ObjectSecretLantern {
    ObjectType Secret
    ModelName Models/Props/lantern.mdl
    SecretIndex 1
    Radius 6
    Solid 1
    HoldPosition 1
    ToggleUsableObject 1
    Desc "An old lamp on a post. By day it is only a lamp."
}

// The torches beside the lantern: red flames that wind and rain leave alone
// and that are never set about at random.
ObjectRedTorch {
    Base ObjectBaseTorch
    ModelName Models/Props/redTorch.mdl
    SpawnChance 0
    StartOffChance 0
    LightColor "1.0 0.15 0.1"
    MaxWind 0
    MaxRain 0
}
