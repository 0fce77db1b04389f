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

TrapTripwire {
    SpawnChance 1
    MinLevel 1
}

TrapEmberVent {
    SpawnChance 0.5
    MinLevel 6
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
