/*
 * Flies the projectiles of attacks and skills and settles what they hit. spawn() fills one from
 * its entry and the attack's values, aims it with launch() and then adds it to the game. Each
 * update() checks stacking, target and lifetime before it moves the projectile by its kind, and a
 * collision, an arrival or a ring sweep leads to hit(), which deals damage, effects and
 * explosions. Beams deal their damage in launch() and spread through chain(), whose links share
 * the first beam's chainList. Removal is a queued event, so removalQueued marks a projectile that
 * is spent but still exists.
 */
#include "server/objects/Projectile.h"

#include <algorithm>
#include <cmath>

#include "engine/core/MathUtils.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "engine/data/NameTable.h"
#include "engine/net/BitStream.h"
#include "gamedata/EntryReader.h"
#include "gamedata/KeyTable.h"
#include "server/Announcer.h"
#include "server/Game.h"
#include "server/PlayerRoster.h"
#include "server/QuestBook.h"
#include "server/ServerSystem.h"
#include "server/creatures/CombatSystem.h"
#include "server/creatures/Skill.h"
#include "worldgen/SpawnSystem.h"

namespace {
// The position in this list is the kind's value, so the order must follow ProjectileKind.
const char* const kProjectileTypeNames[ProjectileKind::Count] = {"Normal",   "Ring",        "Beam",      "Lob",
                                                                 "Straight", "StraightLob", "MovingRing"};

// Each row ties a database key to the field that readKeys() fills. ProjectileType is the one row
// that goes through a name lookup, with Normal as its fallback.
constexpr KeyRow<Projectile> kProjectileKeys[] = {
    {"Speed", &Projectile::speed},
    {"Life", &Projectile::life},
    {"RemoveIfNoEnemy", &Projectile::removeIfNoEnemy},
    {"ChainTime", &Projectile::chainTime},
    {"Explosion", &Projectile::explosion},
    {"ProjectileType", &Projectile::projectileType, &projectileTypeFromName, ProjectileKind::Normal,
     EmptyName::Fallback},
    {"MaxChains", &Projectile::maxChains},
    {"ChainDistance", &Projectile::chainDistance},
    {"ConeDegrees", &Projectile::coneDegrees},
    {"RandomForwardMinDistance", &Projectile::randomForwardMinDistance},
    {"RandomForwardMaxDistance", &Projectile::randomForwardMaxDistance},
    {"StartDistance", &Projectile::startDistance},
    {"ConstantDamage", &Projectile::constantDamage},
    {"DamageTime", &Projectile::damageTime},
    {"DamagePause", &Projectile::damagePause},
    {"StartsAtTarget", &Projectile::startsAtTarget},
    {"BeamAttack", &Projectile::beamAttack},
    {"Beam", &Projectile::beamName},
    {"LightIntensity", &Projectile::projectileLightIntensity},
    {"SourceTag", &Projectile::sourceTag},
    {"DestTag", &Projectile::destTag},
    {"HitsEverything", &Projectile::hitsEverything},
    {"CanHitTorches", &Projectile::canHitTorches},
    {"LobSpeed", &Projectile::lobSpeed},
    {"LobVerticalAccel", &Projectile::lobVerticalAccel},
    {"ExplosionProjectile", &Projectile::explosionProjectile},
    {"ExplosionSpawn", &Projectile::explosionSpawn},
    {"UseOriginalPositions", &Projectile::useOriginalPositions},
    {"DirectionChangeChance", &Projectile::directionChangeChance},
    {"RandomEnemyTarget", &Projectile::randomEnemyTarget},
    {"RandomStartDirection", &Projectile::randomStartDirection},
    {"TurnSpeed", &Projectile::turnSpeed},
    {"NoDamage", &Projectile::noDamage},
    {"AlwaysHit", &Projectile::alwaysHit},
    {"TouchDistance", &Projectile::touchDistance},
    {"HazardObject", &Projectile::hazardObject},
    {"HazardExplosionObject", &Projectile::hazardExplosionObject},
    {"HazardChance", &Projectile::hazardChance},
    {"HazardLifeTime", &Projectile::hazardLifeTime},
    {"UseDirectionToTarget", &Projectile::useDirectionToTarget},
    {"DontExpireInView", &Projectile::dontExpireInView},
    {"FadeOut", &Projectile::fadeOut},
    {"DontFindVictims", &Projectile::dontFindVictims},
    {"MaxStack", &Projectile::maxStack},
    {"ExplodeAtEndOfLife", &Projectile::explodeAtEndOfLife},
    {"SteppedOnEffect", &Projectile::steppedOnEffect},
};
// Pins the number of rows: adding or dropping a key fails to compile until this count is changed
// with it.
static_assert(std::size(kProjectileKeys) == 46);

constexpr float kDefaultLobVerticalAccel = 20.0f;
constexpr float kExplosionSeconds = 2.0f;
constexpr float kFadeSeconds = 1.0f;
// Slightly longer than kFadeSeconds, so the life timer that end() restarts does not run out before
// the fade is over.
constexpr float kFadeLifeSeconds = 1.1f;
constexpr float kInViewExtension = 1.0f;

bool isTorch(const Entity* entity) { return entity && entity->getEntityType() == EntityTypeCode::Torch; }
bool isLiving(const Entity* entity) { return entity && entity->maxHealth > 0 && entity->health > 0; }
bool isRing(int32_t type) { return type == ProjectileKind::Ring || type == ProjectileKind::MovingRing; }

void startTimer(CountdownTimer& timer, float seconds) {
    // Equal bounds give the timer a fixed duration.
    timer.min = seconds;
    timer.max = seconds;
    timer.start();
}

WorldPosition flat(const WorldPosition3& position) {
    WorldPosition result;
    result.assignFrom3(position);
    return result;
}

// Keeps the entity's height as z; the entity must not be null. Movement works on flat() positions
// and handles height separately.
WorldPosition3 raised(const Entity* entity) {
    WorldPosition3 result = makeWorldPosition(entity->position);
    result.z = entity->height;
    return result;
}

float randomDraw() { return gRandomSystem ? gRandomSystem->randomFloat(RandomGeneral) : 0.0f; }

bool contains(const std::vector<SafePointer<Entity>>& list, const Entity* entity) {
    for (const SafePointer<Entity>& p : list)
        if (p.get() == entity) return true;
    return false;
}

void queueDelete(Entity* entity, float seconds) {
    // Callers go on reading the entity's fields after queueing with 0 seconds, so the event must
    // not run inside this call. Without a game, an event system or the delete event type nothing
    // is queued.
    if (!entity || !gGame || !gEventSystem || !Entity::deleteEventType) return;
    gGame->scheduleEvent(gEventSystem->newEvent(Entity::deleteEventType), entity, seconds);
}

// The object of the entry at the spot; removed again after lifeTime when that
// is positive.
void spawnTimedObject(const std::string& objectName, const WorldPosition& spot, float lifeTime) {
    if (objectName.empty() || !gSpawnSystem) return;
    auto* object = dynamic_cast<Entity*>(gSpawnSystem->spawnObject(objectName, spot, false));
    if (object && lifeTime > 0.0f) queueDelete(object, lifeTime);
}
}  // namespace

int32_t projectileTypeFromName(std::string_view typeName) {
    // A running game answers from its own table of types; the static names serve when the data is
    // read without one.
    if (gGame) return gGame->projectileTypes().indexOf(typeName);
    return enumIndexFromNameArray(kProjectileTypeNames, typeName, ProjectileKind::Count, ProjectileKind::Normal,
                                  "ProjectileType", false);
}

Projectile::Projectile() {
    // The timers are handed to the entity's list by address. Nothing in this class advances them;
    // update() only asks whether they have expired.
    timers.push_back(&lifeTimer);
    timers.push_back(&damageTimer);
    timers.push_back(&chainTimer);
}

Projectile::~Projectile() = default;

void Projectile::loadFromDatabase(DatabaseEntry* entry) {
    Entity::loadFromDatabase(entry);
    const EntryReader r(entry);
    readKeys(r, *this, kProjectileKeys);
    // Only a missing key gets the default of 20; an explicit 0 in the entry is kept.
    if (!r.has("LobVerticalAccel")) lobVerticalAccel = kDefaultLobVerticalAccel;
    beamEntry = nullptr;
    if (!beamName.empty()) {
        // With an unknown name beamEntry stays null, and a BeamAttack projectile then launches no
        // beam because spawnLinked() finds no entry.
        beamEntry = findEntryOrNull(beamName);
        if (!beamEntry) printWarning("Unknown beam - %s!\n", beamName.c_str());
    }
    // The entity's reader took "LightColor" already.
    if (projectileLightIntensity > 0.0f) setLightIntensity(projectileLightIntensity);
    ringRadius = startDistance;
    // A Life or ChainTime of 0 leaves its timer stopped. launch() later asks whether lifeTimer is
    // running, so the entry has to be loaded before the launch.
    if (life > 0.0f) startTimer(lifeTimer, life);
    if (chainTime > 0.0f) startTimer(chainTimer, chainTime);
}

// ---- Making one ----
Projectile* Projectile::spawn(const std::string& entryName, const DamageRangeList* damage, bool normalAttack,
                              bool magicAttack, Entity* source, Entity* target, const WorldPosition3& aimPoint,
                              DatabaseEntry* statusEffect, int32_t level, float radius,
                              const DamageRangeList* radiusDamage, Skill* skill, float earthquake,
                              bool physicalAttack) {
    DatabaseEntry* entry = findEntryOrNull(entryName);
    if (!entry || !gGame) return nullptr;
    auto* p = new Projectile();
    // The entry goes in first: setSource() and setTarget() depend on the projectile's kind and
    // tags, which come from it.
    p->setEntry(entry);
    setChainFirst(p, p);
    p->setSource(source);
    p->setTarget(target);
    p->skill = skill;
    p->aimPoint = aimPoint;
    if (damage) p->directDamage.assign(*damage);
    p->normalAttack = normalAttack;
    p->magicAttack = magicAttack;
    p->physicalAttack = physicalAttack;
    p->statusEffect = statusEffect;
    p->statusEffectLevel = level;
    p->damageRadius = radius;
    if (radiusDamage) p->radiusDamage.assign(*radiusDamage);
    p->earthquake = earthquake;
    // Without a launcher a projectile starts where it is aimed rather than
    // nowhere.
    if (p->projectileType == ProjectileKind::Beam && target)
        p->position = target->position;
    else if (source)
        p->position = source->position;
    else if (target)
        p->position = target->position;
    else
        p->position = flat(aimPoint);
    // The position must be settled before launch(), which measures distances from it. A beam with
    // a target already sits on that target, so chain() later searches around the victim and not
    // around the launcher.
    p->position.valid = true;
    p->origin = p->position;
    if (source) p->facing = source->facing;
    p->launch();
    if (gGame->addEntity(p, 0, true) < 0) {
        delete p;
        return nullptr;
    }
    return p;
}

// Serves two cases. With isChain it adds a link of the same entry to first's chain, one count
// further; otherwise it fires this projectile's beamEntry as the head of a new chain. Damage,
// status effect and radius are passed on from this projectile either way.
Projectile* Projectile::spawnLinked(Projectile* first, Projectile* from, Entity* victim, bool isChain) {
    if (!victim || !gGame) return nullptr;
    DatabaseEntry* entry = isChain ? (first ? first->getEntry() : nullptr) : beamEntry;
    if (!entry) return nullptr;
    auto* p = new Projectile();
    p->setEntry(entry);
    // Has to come before setTarget(), which notes a beam's victim in the chain's first list. Set
    // later, the victim would land in the link's own list and the chain could return to it.
    setChainFirst(isChain ? first : p, p);
    p->setSource(source);
    p->skill = skill;
    // A chain link starts at the previous link's victim, a beam attack at the projectile that
    // fired it.
    p->setBeamStart(isChain ? (from ? from->target.get() : nullptr) : this);
    p->setTarget(victim);
    p->position = victim->position;
    p->position.valid = true;
    p->origin = p->position;
    p->directDamage.assign(directDamage);
    p->normalAttack = normalAttack;
    p->magicAttack = magicAttack;
    p->statusEffect = statusEffect;
    p->statusEffectLevel = statusEffectLevel;
    p->damageRadius = damageRadius;
    p->radiusDamage.assign(radiusDamage);
    if (isChain) p->chainCount = chainCount + 1;
    p->launch();
    if (gGame->addEntity(p, 0, true) < 0) {
        delete p;
        return nullptr;
    }
    // For a chained beam setTarget() has noted the victim in this list already; the check keeps it
    // from being entered twice.
    if (first && !contains(first->chainList, victim)) first->chainList.emplace_back(victim);
    return p;
}

// ---- Ends of the flight ----
int32_t Projectile::pointOf(const Entity* entity, const std::string& tag) {
    if (!entity) return -1;
    // The tagged point is used if the model has it, otherwise its "origin" point. An empty tag
    // goes straight to "origin", and no entity gives -1.
    const int32_t point = tag.empty() ? -1 : entity->findModelPoint(tag);
    return point >= 0 ? point : entity->findModelPoint("origin");
}

void Projectile::setSource(Entity* entity) {
    source = entity;
    // Model points are looked up for beams only, as writeNetworkState() sends -1 for the other
    // kinds.
    sourcePoint = projectileType == ProjectileKind::Beam ? pointOf(entity, sourceTag) : -1;
}

void Projectile::setTarget(Entity* entity) {
    target = entity;
    if (projectileType != ProjectileKind::Beam) return;
    targetPoint = pointOf(entity, destTag);
    Projectile* first = chainFirst ? chainFirst.get() : this;
    // The victim is noted with the first beam, so that no later link picks it again. Clearing the
    // target with null notes nothing.
    if (entity && !contains(first->chainList, entity)) first->chainList.emplace_back(entity);
}

void Projectile::setBeamStart(Entity* entity) {
    beamStart = entity;
    // Uses destTag and not sourceTag, because a chain link leaves the earlier victim at the point
    // where the previous beam arrived.
    beamStartPoint = projectileType == ProjectileKind::Beam ? pointOf(entity, destTag) : -1;
}

WorldPosition3 Projectile::getAimPoint() {
    // This is more than a getter: a standing ring with a cone aims kConeAimDistance ahead of its
    // facing and stores that in aimPoint. Otherwise a present target is followed, and without one
    // the stored aimPoint holds, which following a target does not refresh.
    if (projectileType == ProjectileKind::Ring && speed == 0.0f && coneDegrees != 0.0f) {
        Vec2 ahead = directionToVec2(facing);
        vec2Normalize(ahead);
        WorldPosition3 point = makeWorldPosition(offsetWorldPosition(position, ahead * kConeAimDistance));
        point.z = height;
        aimPoint = point;
        return aimPoint;
    }
    if (target) return raised(target);
    return aimPoint;
}

// ---- Launch ----
void Projectile::launch() {
    // Comes first because the steps below read the target. If no enemy is in sight within
    // chainDistance, the target given at the start stays.
    if (randomEnemyTarget) {
        if (Entity* enemy = pickRandomEnemy()) {
            setTarget(enemy);
            aimPoint = raised(enemy);
        }
    }
    // Beams strike here because update() has no movement or hit for them. The damage goes in as a
    // separate list, since spawnLinked() still hands directDamage on to later links.
    if (projectileType == ProjectileKind::Beam && target && directDamage.hasDamage() && gCombatSystem) {
        DamageRangeList damage;
        damage.assign(directDamage);
        const int32_t dealt = gCombatSystem->applyDamage(source, target, damage, false, false, nullptr);
        hitTotal += dealt;
        if (source) source->recordDamageDealt(dealt);
    }
    switch (projectileType) {
        case ProjectileKind::Ring:
        case ProjectileKind::MovingRing:
            // A ring that does not grow or move keeps its launcher's facing, which also directs
            // its cone; the others turn towards the aim point.
            if (speed == 0.0f && source)
                facing = source->facing;
            else
                faceTowards(flat(getAimPoint()), false);
            break;
        case ProjectileKind::Lob:
        case ProjectileKind::StraightLob: {
            // Marks the top of the arc. With the aim 200 away this is 100, so flyHoming() raises a
            // Lob while more than 100 remain and lowers it after that.
            lobHalfDistance = vec2Length(position.offsetTo(flat(getAimPoint()))) * 0.5f;
            if (projectileType != ProjectileKind::StraightLob) break;
            // A random distance along the launcher's facing replaces the aim. With 100 and 300 as
            // bounds the lob lands somewhere between those distances ahead, wherever the target
            // stands.
            if (randomForwardMinDistance > 0.0f || randomForwardMaxDistance > 0.0f) {
                Vec2 ahead = directionToVec2(source ? source->facing : facing);
                vec2Normalize(ahead);
                const float distance =
                    randomFloatRange(RandomGeneral, randomForwardMinDistance, randomForwardMaxDistance);
                aimPoint = makeWorldPosition(offsetWorldPosition(position, ahead * distance));
            } else if (target) {
                aimPoint = raised(target);
            }
            // Dropping the target makes getAimPoint() return the fixed aimPoint, so the lob comes
            // down where the target was and does not follow it.
            setTarget(nullptr);
            if (lobSpeed > 0.0f) verticalSpeed = lobHalfDistance / lobSpeed * lobVerticalAccel;
            break;
        }
        case ProjectileKind::Straight:
            if (source) {
                // This turns the launcher itself, and the projectile then takes over the
                // launcher's new facing.
                if (useDirectionToTarget) source->faceTowards(flat(getAimPoint()), false);
                facing = source->facing;
            }
            break;
        default:
            break;
    }
    if (startsAtTarget) {
        WorldPosition spot = flat(getAimPoint());
        if (spot.level >= 0) {
            // spawn() and spawnLinked() launch before addEntity(), so a projectile without a
            // number has its position assigned directly; setPosition() is for one that is already
            // in the game.
            if (entityNumber >= 0)
                setPosition(spot);
            else
                position = spot;
        }
    }
    // Runs after the StartsAtTarget step so that launchPosition is the final start. The target's
    // place is frozen in aimPoint, which flyStraight() then heads for.
    if (useOriginalPositions && target) {
        aimPoint = raised(target);
        launchPosition = position;
    }
    // Scales the listed damage by the lifetime: 60 with a Life of 5 becomes 12 for a pass of
    // sweepRing(). It must run only once, as each run would shrink the list again.
    if (constantDamage && lifeTimer.running && life > 0.0f) directDamage.scale(1.0f / life);
    if (turnSpeed > 0.0f) heading = vec2Angle(directionToVec2(facing));
    if (randomStartDirection) {
        // heading is a free angle in degrees and facing its nearest of eight directions, so both
        // are set together.
        heading = randomDraw() * 360.0f;
        facing = vec2Direction8(vec2FromAngle(heading));
    }
}

// ---- The tick ----
void Projectile::update(float seconds) {
    Entity::update(seconds);
    // Its removal is queued: a consumed projectile hits nothing more.
    if (removalQueued) return;
    // Checked until it passes once. With a MaxStack of 3 a fourth projectile on the spot counts 4,
    // itself included, and ends; the older three have cleared their limit by then and stay.
    if (maxStack > 0) {
        if (countStacked() > maxStack) {
            end();
            return;
        }
        maxStack = 0;
    }
    // A Normal projectile only follows a target, so without one it goes at once, without end() and
    // therefore without an end-of-life explosion.
    if (projectileType == ProjectileKind::Normal && !target) {
        removalQueued = true;
        queueDelete(this, 0.0f);
        return;
    }
    if (projectileType == ProjectileKind::Beam && chainTimer.isExpired()) chain();
    // Life is extended a second at a time for as long as a player is near, so the projectile ends
    // only after the players have left.
    if (dontExpireInView && lifeTimer.isExpired() && gGame && gGame->roster().isNearPlayer(position))
        startTimer(lifeTimer, kInViewExtension);
    if (lifeTimer.isExpired() || (removeIfNoEnemy && (!target || target->isDead()))) {
        end();
        // end() leaves removalQueued clear while a projectile fades, and such a one keeps moving
        // and hitting during the fade.
        if (removalQueued) return;
    }
    switch (projectileType) {
        case ProjectileKind::Straight:
            flyStraight(seconds);
            break;
        case ProjectileKind::MovingRing:
            flyStraight(seconds);
            if (!removalQueued) sweepRing(seconds);
            break;
        case ProjectileKind::Normal:
        case ProjectileKind::Lob:
        case ProjectileKind::StraightLob:
            flyHoming(seconds);
            break;
        case ProjectileKind::Ring:
            sweepRing(seconds);
            break;
        default:
            break;
    }
}

void Projectile::end() {
    // The life timer runs a second time during a fade; without this guard its expiry would explode
    // the projectile again and restart the fade.
    if (ending) return;
    ending = true;
    if (explodeAtEndOfLife) explode();
    if (fadeOut) {
        fadeOutAndRemove(this, kFadeSeconds);
        // Restarted so that update() does not find the life expired on each tick of the fade. The
        // removal itself is left to fadeOutAndRemove().
        startTimer(lifeTimer, kFadeLifeSeconds);
        return;
    }
    removalQueued = true;
    queueDelete(this, 0.0f);
}

void Projectile::flyStraight(float seconds) {
    const float step = speed * speedMultiplier * seconds;
    Vec2 direction;
    if (useOriginalPositions) {
        direction = position.offsetTo(flat(aimPoint));
    } else {
        // Turns one eighth to either side with equal chance. Adding 7 modulo 8 is a step back that
        // never goes negative: facing 0 becomes 7.
        if (directionChangeChance > 0.0f && randomChance(directionChangeChance))
            facing = randomDraw() >= 0.5f ? (facing + 1) % 8 : (facing + 7) % 8;
        direction = directionToVec2(facing);
    }
    vec2Normalize(direction);
    const WorldPosition next = offsetWorldPosition(position, direction * step);
    Entity* victim = nullptr;
    if (!findVictim(position, next, victim)) {
        setPosition(next);
        return;
    }
    // The projectile stays at its old position for the hit. victim can be null when something
    // other than an entity blocks the way; hit() then still sets off explosions and ends the
    // flight, except for a ring.
    hit(victim);
    if (statusEffect && damageRadius > 0.0f && gGame) {
        std::vector<Entity*> found;
        gGame->queryEntitiesNear(position, damageRadius + (source ? source->radius : 0.0f), false, found);
        // Numbers are kept instead of pointers and looked up again, because giving an effect to
        // one entity may remove another from the game.
        std::vector<int32_t> numbers;
        for (Entity* e : found)
            if (e != source.get() && isLiving(e) && (!source || (source->isEnemy(e) && source->isHostileTo(e))))
                numbers.push_back(e->entityNumber);
        for (int32_t number : numbers)
            if (Entity* e = gGame->getEntity(number))
                e->addStatusEffect(statusEffect, source, float(statusEffectLevel));
    }
    // A moving ring survives its hit and goes on in a random one of the eight directions.
    if (projectileType == ProjectileKind::MovingRing && directionChangeChance > 0.0f && gRandomSystem)
        facing = randomInt(RandomGeneral, 8);
}

void Projectile::flyHoming(float seconds) {
    const float step = speed * speedMultiplier * seconds;
    Vec2 d = position.offsetTo(flat(getAimPoint()));
    const float r = vec2Length(d);
    if (turnSpeed > 0.0f) {
        // Brings the turn into the range above -180 up to 180, so the projectile takes the shorter
        // way: from heading 350 to 10 the difference of -340 becomes 20.
        float turn = vec2Angle(d) - heading;
        while (turn > 180.0f) turn -= 360.0f;
        while (turn <= -180.0f) turn += 360.0f;
        // The turn is limited per tick: a TurnSpeed of 90 allows 9 degrees in 0.1 seconds. The new
        // direction keeps the length r, so only the course changes and not the distance.
        const float most = turnSpeed * seconds;
        heading += std::clamp(turn, -most, most);
        d = vec2FromAngle(heading) * r;
    }
    // Less than one step away counts as arrived, which avoids overshooting. A StraightLob has no
    // target by now, so hit() gets null and works on the spot alone.
    if (r < step) {
        hit(target);
        return;
    }
    Vec2 direction = d;
    vec2Normalize(direction);
    setPosition(offsetWorldPosition(position, direction * step));
    facing = vec2Direction8(d);
    if (projectileType == ProjectileKind::Lob) {
        height += (r > lobHalfDistance ? lobSpeed : -lobSpeed) * seconds;
    } else if (projectileType == ProjectileKind::StraightLob) {
        height += verticalSpeed;
        verticalSpeed -= lobVerticalAccel * seconds;
    }
}

void Projectile::sweepRing(float seconds) {
    // Only a Ring grows; a MovingRing keeps the radius it got from StartDistance. At speed 100 and
    // multiplier 1 a ring that starts at 50 reaches 100 after half a second.
    if (projectileType == ProjectileKind::Ring) ringRadius += speed * speedMultiplier * seconds;
    if (constantDamage) {
        // Constant damage works in passes, one per damageTime. The first call finds the timer
        // stopped and hits at once, or with damagePause only starts the timer and waits for the
        // next pass.
        if (damageTimer.running && !damageTimer.isExpired()) return;
        const bool wasRunning = damageTimer.running;
        startTimer(damageTimer, damageTime);
        if (damagePause && !wasRunning) return;
    }
    if (!hazardObject.empty() && hazardChance > 0.0f && randomChance(hazardChance)) {
        const Vec2 direction = vec2FromAngle(randomDraw() * 360.0f);
        // A ring without speed drops its hazard anywhere between centre and rim, one with speed
        // exactly on the rim.
        const float distance = speed <= 0.0f ? ringRadius * randomDraw() : ringRadius;
        spawnTimedObject(hazardObject, offsetWorldPosition(position, direction * distance), hazardLifeTime);
    }
    std::vector<Entity*> found;
    collectEnemies(position, ringRadius, canHitTorches, found);
    // Emptied for each pass, so the same enemy is hurt again and again. Without constant damage
    // the list stays, and a growing ring hits each enemy once.
    if (constantDamage) hitList.clear();
    // hit() can kill and remove entities, which would leave dangling pointers in found. Each
    // number is therefore looked up again just before its turn.
    std::vector<int32_t> numbers;
    numbers.reserve(found.size());
    for (Entity* e : found) numbers.push_back(e->entityNumber);
    for (int32_t number : numbers) {
        Entity* e = gGame ? gGame->getEntity(number) : nullptr;
        if (!e || !isInCone(e) || contains(hitList, e)) continue;
        Entity* blocker = nullptr;
        const bool blocked =
            gGame->isLineBlocked(position, e->position, uint32_t(collisionMask()), this, source, blocker) &&
            blocker != e;
        // An enemy behind an obstacle is noted as hit without being hurt, so it is spared for the
        // rest of this ring, or of this pass with constant damage. The enemy itself being the
        // blocker does not count as cover.
        if (blocked)
            hitList.emplace_back(e);
        else
            hit(e);
        if (removalQueued) return;
    }
}

// ---- Victims ----
void Projectile::collectEnemies(const WorldPosition& center, float distance, bool withTorches,
                                std::vector<Entity*>& out) {
    out.clear();
    // Enemies are judged from the launcher's side, so once the launcher is gone a ring or chain
    // finds no one.
    if (!source || !gGame) return;
    std::vector<Entity*> found;
    gGame->queryEntitiesNear(center, distance + source->radius, true, found);
    for (Entity* e : found) {
        if (e == source.get() || e == this || !isLiving(e)) continue;
        // Torches are let in on request although they are no enemies, but they need health left
        // like the others.
        if (source->isEnemy(e) || (withTorches && isTorch(e))) out.push_back(e);
    }
}

bool Projectile::findVictim(const WorldPosition& from, const WorldPosition& to, Entity*& victim) {
    victim = nullptr;
    if (dontFindVictims || !gGame) return false;
    Entity* blocker = nullptr;
    // A true result with a null victim means the way is blocked by something that is no entity.
    // The direct line goes before the touch search, which takes the nearest living enemy within
    // touchDistance of the new position.
    if (gGame->isLineBlocked(from, to, uint32_t(collisionMask()), this, source, blocker)) {
        victim = blocker;
        return true;
    }
    if (touchDistance > 0.0f && source) {
        std::vector<Entity*> found;
        gGame->queryEntitiesNear(to, touchDistance, false, found);
        float best = 0.0f;
        for (Entity* e : found) {
            if (e == source.get() || e == this || !isLiving(e) || !source->isEnemy(e)) continue;
            const float distance = vec2Length(to.offsetTo(e->position));
            if (distance > touchDistance || (victim && distance >= best)) continue;
            victim = e;
            best = distance;
        }
        return victim != nullptr;
    }
    return false;
}

bool Projectile::isInCone(const Entity* entity) {
    if (coneDegrees <= 0.0f) return true;
    if (!entity) return false;
    Vec2 ahead = position.offsetTo(flat(getAimPoint()));
    Vec2 toward = position.offsetTo(entity->position);
    // An entity exactly at the centre has no direction and counts as outside the cone.
    if (vec2Normalize(ahead) == 0.0f || vec2Normalize(toward) == 0.0f) return false;
    // Compares against half the angle: with 90 degrees the limit is cos 45, about 0.71, so an
    // entity 30 degrees off (0.87) is in and one 60 degrees off (0.5) is out.
    return vec2Dot(ahead, toward) > std::cos(coneDegrees * 0.5f * kDegreesToRadians);
}

Entity* Projectile::pickRandomEnemy() {
    std::vector<Entity*> found;
    collectEnemies(position, chainDistance, false, found);
    std::vector<Entity*> seen;
    for (Entity* e : found)
        if (source->hasLineOfSight(e)) seen.push_back(e);
    if (seen.empty()) return nullptr;
    return seen[size_t(randomInt(RandomGeneral, int32_t(seen.size())))];
}

void Projectile::giveStatusEffect(Entity* victim) {
    if (!victim || !statusEffect) return;
    // Without a launcher any victim gets the effect. alwaysHit does not lift the hostility check
    // here, unlike for the damage in hit().
    if (source && !source->isHostileTo(victim)) return;
    victim->addStatusEffect(statusEffect, source, float(statusEffectLevel));
}

void Projectile::hit(Entity* victimIn) {
    // A torch in the way counts as no victim at all unless it can be hit.
    if (isTorch(victimIn) && !canHitTorches) victimIn = nullptr;
    // Held through a SafePointer because the damage below may remove the victim, and the later
    // steps test it again.
    SafePointer<Entity> victim;
    victim = victimIn;
    int32_t dealt = 0;
    // A victim is hurt if there is no launcher to ask, if the launcher is hostile to it, if it is
    // a torch, or with alwaysHit. noDamage overrules all of these, while status effect and
    // explosion still follow.
    if (victim && (!source || source->isHostileTo(victim) || isTorch(victim) || alwaysHit) && !noDamage) {
        // The projectile deals no direct damage of its own here; the beam it fires carries
        // directDamage to the victim.
        if (beamAttack) {
            spawnLinked(this, this, victim, false);
        } else if (gCombatSystem) {
            DamageRangeList damage;
            damage.assign(directDamage);
            // The first two ways pass only the skill and damageMultiplier to the combat system.
            // Only the last one deals the projectile's own list, and with an empty list it does
            // nothing.
            if (normalAttack)
                dealt = gCombatSystem->attack(victim, source, skill, true, damageMultiplier);
            else if (magicAttack)
                dealt = gCombatSystem->attackUnavoidable(source, victim, skill, damageMultiplier);
            else if (directDamage.hasDamage())
                dealt = physicalAttack
                            ? gCombatSystem->resolveAttack(source, victim, skill, true, damage)
                            : gCombatSystem->applyDamage(source, victim, damage, constantDamage, false, skill);
        }
    }
    giveStatusEffect(victim);
    // A ring strikes far from its centre, so its area damage and explosion belong at the victim;
    // other kinds use their own position.
    const WorldPosition impact = isRing(projectileType) && victim ? victim->position : position;
    if (damageRadius > 0.0f && radiusDamage.hasDamage() && !noDamage && gCombatSystem) {
        DamageRangeList damage;
        damage.assign(radiusDamage);
        dealt += gCombatSystem->applyAreaDamage(impact, source, damageRadius, damage, hitsEverything);
    }
    hitTotal += dealt;
    if (!explosion.empty() && gGame && (!victim || !(victim->flags & EntityFlag::TakeNoDamage)))
        gGame->spawnEffectEntity(explosion, impact, kExplosionSeconds);
    // With ExplodeAtEndOfLife the explosion is left to end(), and a hit does not set it off.
    if (!explodeAtEndOfLife) explode();
    if (!explosionSpawn.empty()) spawnTimedObject(explosionSpawn, position, 0.0f);
    if (!hazardExplosionObject.empty() && hazardChance > 0.0f && randomDraw() < hazardChance)
        spawnTimedObject(hazardExplosionObject, position, hazardLifeTime);
    // Each hit reports its own share: the running total would count a ring's
    // earlier victims again.
    if (source) source->recordDamageDealt(dealt);
    // Rings live on and remember the victim so that they do not hit it again, and beams stay until
    // their life ends. The other kinds are used up by their first hit, even one without a victim.
    switch (projectileType) {
        case ProjectileKind::Ring:
        case ProjectileKind::MovingRing:
            if (victim && !contains(hitList, victim)) hitList.emplace_back(victim.get());
            break;
        case ProjectileKind::Beam:
            break;
        default:
            if (earthquake != 0.0f && gGame) gGame->announcer().shakeCamera(position, earthquake);
            removalQueued = true;
            queueDelete(this, 0.0f);
            break;
    }
}

void Projectile::explode() {
    if (explosionProjectile.empty() || !source) return;
    WorldPosition3 here = makeWorldPosition(position);
    here.z = height;
    // spawn() starts the new projectile at the launcher and only aims it here, so its entry needs
    // StartsAtTarget to begin on this spot. With no direct damage listed it goes out as a magic
    // attack and relies on the skill.
    spawn(explosionProjectile, &directDamage, false, !directDamage.hasDamage(), source, nullptr, here, statusEffect,
          statusEffectLevel, damageRadius, &radiusDamage, skill, 0.0f, false);
}

// ---- Chains ----
void Projectile::chain() {
    Projectile* first = chainFirst;
    // chainCount starts at 0, so a MaxChains of 3 lets the beams 0 and 1 go on and stops at 2:
    // three beams in all. chained limits each beam to one successor.
    if (!first || chainCount >= maxChains - 1 || !source || chained) return;
    std::vector<Entity*> found;
    collectEnemies(position, chainDistance, canHitTorches, found);
    for (Entity* e : found) {
        if ((isTorch(e) && !canHitTorches) || contains(first->chainList, e)) continue;
        spawnLinked(first, this, e, true);
        chained = true;
        return;
    }
}

// ---- Stacking and touching ----
bool Projectile::isRemovalQueued() const {
    // Looks for a pending delete event as well, since a removal can be scheduled without setting
    // the flag.
    return removalQueued || (gGame && gGame->findTimedEvent(deleteEventType, this));
}

int32_t Projectile::countStacked() const {
    if (!gGame) return 0;
    std::vector<Entity*> found;
    gGame->queryEntitiesNear(position, kStackDistance, false, found);
    int32_t count = 0;
    for (Entity* e : found) {
        auto* other = dynamic_cast<Projectile*>(e);
        // Only projectiles of the same entry count, and those already on their way out free their
        // place. This projectile is not excluded from its own count.
        if (other && other->getEntry() == getEntry() &&
            vec2Length(position.offsetTo(other->position)) <= kStackDistance && !other->isRemovalQueued())
            ++count;
    }
    return count;
}

void Projectile::touch(Player* player) {
    if (isRemovalQueued() || !gGame) return;
    // The quests hear of each touch before the effect is checked. Only a projectile with a
    // SteppedOnEffect is used up by being stepped on.
    gGame->quests().onPestCrushed(this, player);
    if (steppedOnEffect.empty()) return;
    gGame->spawnEffectEntity(steppedOnEffect, position, kExplosionSeconds);
    removalQueued = true;
    queueDelete(this, 0.0f);
}

// ---- Records and relevance ----
void Projectile::writeNetworkState(BitStream& stream, Player* receivingPlayer) {
    Entity::writeNetworkState(stream, receivingPlayer);
    const bool beam = projectileType == ProjectileKind::Beam;
    const Entity* start = beamStart ? beamStart.get() : source.get();
    // The fields after the flag are written for all kinds, with -1 where they mean nothing, so the
    // record has one fixed layout. Order and bit widths must match the reader.
    stream.writeBool(beam);
    stream.writeInt(12, beam && start ? start->entityNumber : -1);
    // The point must belong to the same entity as the number before it: beamStart's point if there
    // is one, otherwise the source's.
    stream.writeInt(32, !beam ? -1 : (beamStart ? beamStartPoint : sourcePoint));
    stream.writeInt(12, beam && target ? target->entityNumber : -1);
    stream.writeInt(32, beam ? targetPoint : -1);
    stream.writeFloat(height);
}

bool Projectile::isAlwaysRelevant(ServerConnection* connection, Player* player) const {
    // A beam can be seen as soon as either end is, even if its own position is out of range for
    // the player.
    if (projectileType == ProjectileKind::Beam && gServerSystem &&
        ((target && gServerSystem->isEntityRelevant(target, connection, player)) ||
         (source && gServerSystem->isEntityRelevant(source, connection, player))))
        return true;
    return Entity::isAlwaysRelevant(connection, player);
}

void Projectile::collectLinkedEntities(std::vector<Entity*>& out) {
    if (projectileType != ProjectileKind::Beam) return;
    for (Entity* linked : {target.get(), source.get()}) {
        // Each entity is entered before its own links are followed, and this check skips those
        // already in the list. Together they end the recursion when beams and entities refer to
        // each other in a circle.
        if (!linked || std::find(out.begin(), out.end(), linked) != out.end()) continue;
        out.push_back(linked);
        linked->collectLinkedEntities(out);
    }
}
