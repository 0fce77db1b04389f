// Objects, chests, doors, torches, traps, hazards, projectiles, special rooms.

// ---- What the areas' spawn lists name (ChestSpawn, TrapSpawn, ObjectSpawn) ----
// Only the weight and the lowest monster level for now; the world objects
// give them their models and behaviour.
ChestWicker {
    SpawnChance 1
    MinLevel 1
}

ChestIronbound {
    Name "$$ChestIronbound$$"
    SpawnChance 1
    MinLevel 5
}

// Traps that chests and doors pick for themselves come from the Trap
// entries; the areas' TrapSpawn lists name them too.
TrapTripwire {
    Type Trap
    ModelName Models/Props/reedScreen.mdl
    SpawnChance 1
    MinLevel 1
    MaxLevel 20
}

TrapEmberVent {
    Type Trap
    ModelName Models/Props/pillar.mdl
    SpawnChance 0.5
    MinLevel 6
    MaxLevel 30
}

// The bases every chest and door stands on; their world objects give them
// their keys.
ChestBase {
    Type Chest
    BaseOnly 1
}

ObjectBaseDoor {
    Type Door
    BaseOnly 1
}

ObjectBaseTorch {
    SpawnChance 1
    MinLevel 1
}

ObjectBoneHeap {
    SpawnChance 1
    MinLevel 3
}

ObjectEmberBrazier {
    SpawnChance 0.5
    MinLevel 6
}

// ---- Special rooms ----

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
