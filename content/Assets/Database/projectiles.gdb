// What the sample skills throw, shoot and call down. Every projectile flies
// for at most its Life; the skill that launches it brings the damage, the
// status effect and the radius of the blast.

BaseProj {
    Type Projectile
    ProjectileType Normal
    Speed 500
    Life 4
    RemoveIfNoEnemy 0
}

// A homing arrow.
ProjArrow {
    Base BaseProj
    ModelName Models/Effects/arrow.mdl
    Speed 700
}

// A bolt of fire that bursts where it lands.
ProjFirebolt {
    Base BaseProj
    ModelName Models/Effects/firebolt.mdl
    Speed 450
    TurnSpeed 540
    Explosion Models/Effects/fireExplosion.mdl
    LightIntensity 60
    LightColor "1 0.55 0.2"
}

// Flies out in a flat arc to where its target stood and shatters there.
ProjFrostShard {
    Base BaseProj
    ModelName Models/Effects/frostShard.mdl
    ProjectileType StraightLob
    Speed 400
    // Rises about a tile's height at the middle of a throw of 300.
    LobSpeed 400
    Explosion Models/Effects/iceExplosion.mdl
}

// A ring of falling arrows that moves on from the spot it was called to.
ProjArrowRain {
    Base BaseProj
    ModelName Models/Effects/arrowVolley.mdl
    ProjectileType MovingRing
    Speed 60
    Life 2
    StartDistance 60
    StartsAtTarget 1
    // Arrows fall through whoever stands in the way; the ring does the harm.
    DontFindVictims 1
    ConstantDamage 1
    DamageTime 0.5
}

// A pot lobbed high that leaves a cloud of smoke.
ProjSmokePot {
    Base BaseProj
    ModelName Models/Effects/smokePot.mdl
    ProjectileType Lob
    Speed 350
    LobSpeed 120
    Explosion Models/Effects/smokeExplosion.mdl
}

// Fire that spreads out from the mage in a wide fan ahead.
ProjCinderRing {
    Base BaseProj
    ModelName Models/Effects/cinderRing.mdl
    ProjectileType Ring
    Speed 240
    Life 0.8
    StartDistance 16
    ConeDegrees 120
    Explosion Models/Effects/emberExplosion.mdl
    LightIntensity 40
    LightColor "1 0.45 0.15"
}

// A beam of lightning that jumps to two more enemies.
ProjArc {
    Base BaseProj
    ModelName Models/Effects/arcSpark.mdl
    ProjectileType Beam
    Life 0.6
    MaxChains 3
    ChainTime 0.15
    ChainDistance 200
    SourceTag "Right Hand"
    DestTag head
    LightIntensity 50
    LightColor "0.6 0.7 1"
}

// A trap's dart: quick and straight, it stops at the first thing it meets.
ProjTrapDart {
    Base BaseProj
    ModelName Models/Effects/dart.mdl
    ProjectileType Straight
    Speed 600
    Life 1.5
    TouchDistance 16
}

// The ember vent's breath: a ring of fire that spreads out all around.
ProjEmberVentRing {
    Base BaseProj
    ModelName Models/Effects/cinderRing.mdl
    ProjectileType Ring
    Speed 160
    Life 0.3
    Explosion Models/Effects/emberExplosion.mdl
    LightIntensity 40
    LightColor "1 0.45 0.15"
}

// The bolt of a lightning strike: a beam from the cloud to the ground that
// hurts nobody by itself.
ProjWeatherLightningBolt {
    Base BaseProj
    ModelName Models/Effects/arcSpark.mdl
    ProjectileType Beam
    Life 1
    LightIntensity 80
    LightColor "0.9 0.9 1"
}

// A tornado's wandering ring: it hurts whatever it sweeps over.
ProjTornadoNatural {
    Base BaseProj
    ProjectileType MovingRing
    Speed 60
    Life 20
}
