// Monster archetypes and types, enhancements, behavior stacks, music.

ArchetypeBase {
    Type MonsterArchetype
    BaseOnly 1
    InitChance 1
    SpawnChance 1
    HealthMult 1.0
    ArmorMult 1.0
    DefenseMult 1.0
    AttackMult 1.0
    XpMult 1.0
    DamagePercentPhysical 1.0
    StartActive 1
    CanMove 1
    CanBeAttacked 1
    CanBeHurt 1
}
