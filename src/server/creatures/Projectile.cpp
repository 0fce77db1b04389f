/*
 * Runs projectiles on the server from creation to removal and turns their contacts into damage,
 * status effects, explosions and spawned objects. A new one is filled from its database entry,
 * launch settles its aim and facing by kind, and then the game takes it in. Each update deals with
 * stacking, chains and expiry before it moves or sweeps, and contacts come together in hit.
 * Removal has two steps, the removalQueued flag at once and a delete event after it, so code that
 * follows a hit must look at the flag. Links of a beam chain share the victim list of their first
 * link.
 */
#include "server/creatures/Projectile.h"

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
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/QuestBook.h"
#include "server/ServerSystem.h"
#include "server/creatures/CombatSystem.h"
#include "server/creatures/Skill.h"
#include "worldgen/SpawnSystem.h"

namespace {
// The position in this list is the value of the kind, so the order must follow ProjectileKind.
const char* const kProjectileTypeNames[ProjectileKind::Count] = {"Normal",   "Ring",        "Beam",      "Lob",
                                                                 "Straight", "StraightLob", "MovingRing"};

// Used when the entry lacks the key; a written 0 stays 0.
constexpr float kDefaultLobVerticalAccel = 20.0f;
constexpr float kExplosionSeconds = 2.0f;
constexpr float kFadeSeconds = 1.0f;
// Slightly longer than the fade of 1.0, so the restarted life timer does not run out before the
// fade is over.
constexpr float kFadeLifeSeconds = 1.1f;
constexpr float kInViewExtension = 1.0f;

bool isTorch(const Entity* entity) { return entity && entity->getEntityType() == EntityTypeCode::Torch; }
// Entities without a maximum health are not living, which keeps plain objects out of the victim
// searches.
bool isLiving(const Entity* entity) { return entity && entity->maxHealth() > 0 && entity->health() > 0; }
bool isRing(int32_t type) { return type == ProjectileKind::Ring || type == ProjectileKind::MovingRing; }

// Equal bounds give the timer a fixed length.
void startTimer(CountdownTimer& timer, float seconds) {
    timer.min = seconds;
    timer.max = seconds;
    timer.start();
}

WorldPosition flat(const WorldPosition3& position) {
    WorldPosition result;
    result.assignFrom3(position);
    return result;
}

WorldPosition3 raised(const Entity* entity) {
    WorldPosition3 result = makeWorldPosition(entity->position());
    result.z = entity->height();
    return result;
}

// Without a random system the draw is 0, so a test of the form draw < chance then passes for any
// positive chance.
float randomDraw() { return gRandomSystem ? gRandomSystem->randomFloat(RandomGeneral) : 0.0f; }

bool contains(const std::vector<SafePointer<Entity>>& list, const Entity* entity) {
    for (const SafePointer<Entity>& p : list)
        if (p.get() == entity) return true;
    return false;
}

// Even a delay of 0 goes through the event queue instead of deleting here, because callers still
// use the projectile afterwards: sweepRing reads its flag once hit returns.
void queueDelete(Entity* entity, float seconds) {
    if (!entity || !gGame || !gEventSystem || !Entity::deleteEventType) return;
    gGame->events().scheduleEvent(gEventSystem->newEvent(Entity::deleteEventType), entity, seconds);
}

// The object of the entry at the spot; removed again after lifeTime when that
// is positive.
void spawnTimedObject(const std::string& objectName, const WorldPosition& spot, float lifeTime) {
    if (objectName.empty() || !gSpawnSystem) return;
    auto* object = dynamic_cast<Entity*>(gSpawnSystem->spawnObject(objectName, spot, false));
    if (object && lifeTime > 0.0f) queueDelete(object, lifeTime);
}
}  // namespace

// The projectile's keys, read into its private fields: the class names this table its friend.
struct ProjectileKeys {
    // Each row ties a key to the field it fills. ProjectileType is the one row with a converter,
    // as its text has to become a number; Normal is its fallback.
    static constexpr KeyRow<Projectile> rows[] = {
        {"Speed", &Projectile::speed_},
        {"Life", &Projectile::life_},
        {"RemoveIfNoEnemy", &Projectile::removeIfNoEnemy_},
        {"ChainTime", &Projectile::chainTime_},
        {"Explosion", &Projectile::explosion_},
        {"ProjectileType", &Projectile::projectileType_, &projectileTypeFromName, ProjectileKind::Normal,
         EmptyName::Fallback},
        {"MaxChains", &Projectile::maxChains_},
        {"ChainDistance", &Projectile::chainDistance_},
        {"ConeDegrees", &Projectile::coneDegrees_},
        {"RandomForwardMinDistance", &Projectile::randomForwardMinDistance_},
        {"RandomForwardMaxDistance", &Projectile::randomForwardMaxDistance_},
        {"StartDistance", &Projectile::startDistance_},
        {"ConstantDamage", &Projectile::constantDamage_},
        {"DamageTime", &Projectile::damageTime_},
        {"DamagePause", &Projectile::damagePause_},
        {"StartsAtTarget", &Projectile::startsAtTarget_},
        {"BeamAttack", &Projectile::beamAttack_},
        {"Beam", &Projectile::beamName_},
        {"LightIntensity", &Projectile::projectileLightIntensity_},
        {"SourceTag", &Projectile::sourceTag_},
        {"DestTag", &Projectile::destTag_},
        {"HitsEverything", &Projectile::hitsEverything_},
        {"CanHitTorches", &Projectile::canHitTorches_},
        {"LobSpeed", &Projectile::lobSpeed_},
        {"LobVerticalAccel", &Projectile::lobVerticalAccel_},
        {"ExplosionProjectile", &Projectile::explosionProjectile_},
        {"ExplosionSpawn", &Projectile::explosionSpawn_},
        {"UseOriginalPositions", &Projectile::useOriginalPositions_},
        {"DirectionChangeChance", &Projectile::directionChangeChance_},
        {"RandomEnemyTarget", &Projectile::randomEnemyTarget_},
        {"RandomStartDirection", &Projectile::randomStartDirection_},
        {"TurnSpeed", &Projectile::turnSpeed_},
        {"NoDamage", &Projectile::noDamage_},
        {"AlwaysHit", &Projectile::alwaysHit_},
        {"TouchDistance", &Projectile::touchDistance_},
        {"HazardObject", &Projectile::hazardObject_},
        {"HazardExplosionObject", &Projectile::hazardExplosionObject_},
        {"HazardChance", &Projectile::hazardChance_},
        {"HazardLifeTime", &Projectile::hazardLifeTime_},
        {"UseDirectionToTarget", &Projectile::useDirectionToTarget_},
        {"DontExpireInView", &Projectile::dontExpireInView_},
        {"FadeOut", &Projectile::fadeOut_},
        {"DontFindVictims", &Projectile::dontFindVictims_},
        {"MaxStack", &Projectile::maxStack_},
        {"ExplodeAtEndOfLife", &Projectile::explodeAtEndOfLife_},
        {"SteppedOnEffect", &Projectile::steppedOnEffect_},
    };
};
// A row added or dropped has to be matched here, which catches one lost by accident.
static_assert(std::size(ProjectileKeys::rows) == 46);

// The game's own table of names goes first; the built-in list serves when no game is running.
int32_t projectileTypeFromName(std::string_view typeName) {
    if (gGame) return gGame->projectileTypes().indexOf(typeName);
    return enumIndexFromNameArray(kProjectileTypeNames, typeName, ProjectileKind::Count, ProjectileKind::Normal,
                                  "ProjectileType", false);
}

// The base class gets the addresses of these members, so a projectile must stay where it was made:
// a copied list would still point at the timers of the first object.
Projectile::Projectile() {
    timers().push_back(&lifeTimer_);
    timers().push_back(&damageTimer_);
    timers().push_back(&chainTimer_);
}

Projectile::~Projectile() = default;

// Reads the base part first, then the projectile's keys, and last the values derived from them. A
// Life or ChainTime of 0 leaves its timer unstarted.
void Projectile::loadFromDatabase(DatabaseEntry* entry) {
    Entity::loadFromDatabase(entry);
    const EntryReader r(entry);
    readKeys(r, *this, ProjectileKeys::rows);
    if (!r.has("LobVerticalAccel")) lobVerticalAccel_ = kDefaultLobVerticalAccel;
    beamEntry_ = nullptr;
    if (!beamName_.empty()) {
        // An unknown beam does not stop the loading. The projectile still works, but spawnLinked
        // finds no entry and returns null when it should make the beam.
        beamEntry_ = findEntryOrNull(beamName_);
        if (!beamEntry_) printWarning("Unknown beam - %s!\n", beamName_.c_str());
    }
    // The entity's reader took "LightColor" already.
    if (projectileLightIntensity_ > 0.0f) setLightIntensity(projectileLightIntensity_);
    // A ring begins at StartDistance; sweepRing widens it from there.
    ringRadius_ = startDistance_;
    if (life_ > 0.0f) startTimer(lifeTimer_, life_);
    if (chainTime_ > 0.0f) startTimer(chainTimer_, chainTime_);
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
    // The entry goes in before source and target, because setSource and setTarget read the kind
    // and the tags that its keys supply.
    p->setEntry(entry);
    // A fresh projectile is the first of its own chain. This stands before setTarget, which writes
    // a beam's target into the first link's list.
    setChainFirst(p, p);
    p->setSource(source);
    p->setTarget(target);
    p->skill_ = skill;
    p->aimPoint_ = aimPoint;
    if (damage) p->directDamage_.assign(*damage);
    p->normalAttack_ = normalAttack;
    p->magicAttack_ = magicAttack;
    p->physicalAttack_ = physicalAttack;
    p->statusEffect_ = statusEffect;
    p->statusEffectLevel_ = level;
    p->damageRadius_ = radius;
    if (radiusDamage) p->radiusDamage_.assign(*radiusDamage);
    p->earthquake_ = earthquake;
    // Without a launcher a projectile starts where it is aimed rather than
    // nowhere.
    WorldPosition start;
    // A beam is placed at its far end, the target, and from there chain looks for the next victim.
    if (p->projectileType_ == ProjectileKind::Beam && target)
        start = target->position();
    else if (source)
        start = source->position();
    else if (target)
        start = target->position();
    else
        start = flat(aimPoint);
    start.valid = true;
    p->storePosition(start);
    p->storeOrigin(p->position());
    if (source) p->setFacing(source->facing());
    // launch runs while the projectile has no entity number yet, which is why it tells
    // storePosition from setPosition. A beam deals its damage in this call.
    p->launch();
    // A negative result means the game did not take it, so it is still owned here and has to be
    // deleted. After success the game holds it.
    if (gGame->addEntity(p, 0, true) < 0) {
        delete p;
        return nullptr;
    }
    return p;
}

// Makes either the next link of a chain, from the first link's entry, or the beam a projectile
// fires at its victim, from beamEntry_. Returns null without a victim, a game, a usable entry or a
// place in the game.
Projectile* Projectile::spawnLinked(Projectile* first, Projectile* from, Entity* victim, bool isChain) {
    if (!victim || !gGame) return nullptr;
    DatabaseEntry* entry = isChain ? (first ? first->getEntry() : nullptr) : beamEntry_;
    if (!entry) return nullptr;
    auto* p = new Projectile();
    p->setEntry(entry);
    // A link joins the chain of the first one, while a fired beam opens a chain of its own.
    setChainFirst(isChain ? first : p, p);
    p->setSource(source_);
    p->skill_ = skill_;
    // A link starts at the victim of the link before it, a fired beam at the projectile that fired
    // it.
    p->setBeamStart(isChain ? (from ? from->target_.get() : nullptr) : this);
    p->setTarget(victim);
    WorldPosition start = victim->position();
    start.valid = true;
    p->storePosition(start);
    p->storeOrigin(p->position());
    p->directDamage_.assign(directDamage_);
    p->normalAttack_ = normalAttack_;
    p->magicAttack_ = magicAttack_;
    p->statusEffect_ = statusEffect_;
    p->statusEffectLevel_ = statusEffectLevel_;
    p->damageRadius_ = damageRadius_;
    p->radiusDamage_.assign(radiusDamage_);
    // Counted from the link that spawns, so the first beam has 0, the next 1, and chain can
    // compare the number with the limit.
    if (isChain) p->chainCount_ = chainCount_ + 1;
    p->launch();
    if (gGame->addEntity(p, 0, true) < 0) {
        delete p;
        return nullptr;
    }
    // For a link, setTarget has already entered the victim; for a fired beam this also marks it in
    // the list of the projectile that fired.
    if (first && !contains(first->chainList_, victim)) first->chainList_.emplace_back(victim);
    return p;
}

// ---- Ends of the flight ----
int32_t Projectile::pointOf(const Entity* entity, const std::string& tag) {
    if (!entity) return -1;
    const int32_t point = tag.empty() ? -1 : entity->findModelPoint(tag);
    return point >= 0 ? point : entity->findModelPoint("origin");
}

// The model point matters to beams alone, so other kinds keep -1. The kind must be known before
// this call.
void Projectile::setSource(Entity* entity) {
    source_ = entity;
    sourcePoint_ = projectileType_ == ProjectileKind::Beam ? pointOf(entity, sourceTag_) : -1;
}

void Projectile::setTarget(Entity* entity) {
    target_ = entity;
    if (projectileType_ != ProjectileKind::Beam) return;
    targetPoint_ = pointOf(entity, destTag_);
    Projectile* first = chainFirst_ ? chainFirst_.get() : this;
    // The target is noted in the first link's list, so that no later link returns to it. Without a
    // first link the projectile's own list serves.
    if (entity && !contains(first->chainList_, entity)) first->chainList_.emplace_back(entity);
}

// Looks the point up with destTag_, not sourceTag_, since a link leaves the previous victim from
// the kind of point where the last beam ended.
void Projectile::setBeamStart(Entity* entity) {
    beamStart_ = entity;
    beamStartPoint_ = projectileType_ == ProjectileKind::Beam ? pointOf(entity, destTag_) : -1;
}

// Chooses the aim in a fixed order. A ring at rest with a cone aims ahead along its facing and
// stores that point; otherwise a target is followed to where it stands now, height included;
// without one the stored aim point holds.
WorldPosition3 Projectile::getAimPoint() {
    if (projectileType_ == ProjectileKind::Ring && speed_ == 0.0f && coneDegrees_ != 0.0f) {
        Vec2 ahead = directionToVec2(facing());
        vec2Normalize(ahead);
        WorldPosition3 point = makeWorldPosition(offsetWorldPosition(position(), ahead * kConeAimDistance));
        point.z = height();
        aimPoint_ = point;
        return aimPoint_;
    }
    if (target_) return raised(target_);
    return aimPoint_;
}

// ---- Launch ----
void Projectile::launch() {
    // If no enemy is in sight, the target given by the caller stays.
    if (randomEnemyTarget_) {
        if (Entity* enemy = pickRandomEnemy()) {
            setTarget(enemy);
            aimPoint_ = raised(enemy);
        }
    }
    // A beam has no flight step in update, so its damage falls here, once, and is credited to the
    // source directly.
    if (projectileType_ == ProjectileKind::Beam && target_ && directDamage_.hasDamage() && gCombatSystem) {
        DamageRangeList damage;
        damage.assign(directDamage_);
        const int32_t dealt = gCombatSystem->applyDamage(source_, target_, damage, false, false, nullptr);
        hitTotal_ += dealt;
        if (source_) source_->recordDamageDealt(dealt);
    }
    switch (projectileType_) {
        case ProjectileKind::Ring:
        case ProjectileKind::MovingRing:
            // A ring at rest takes the source's facing, because with a cone its aim point is
            // itself derived from the facing.
            if (speed_ == 0.0f && source_)
                setFacing(source_->facing());
            else
                faceTowards(flat(getAimPoint()), false);
            break;
        case ProjectileKind::Lob:
        case ProjectileKind::StraightLob: {
            // Half the ground distance to the aim point: for 10 it is 5, and a Lob climbs while
            // more than 5 remain.
            lobHalfDistance_ = vec2Length(position().offsetTo(flat(getAimPoint()))) * 0.5f;
            if (projectileType_ != ProjectileKind::StraightLob) break;
            // With a forward distance set, the landing point is drawn along the facing of the
            // source and replaces the target's position.
            if (randomForwardMinDistance_ > 0.0f || randomForwardMaxDistance_ > 0.0f) {
                Vec2 ahead = directionToVec2(source_ ? source_->facing() : facing());
                vec2Normalize(ahead);
                const float distance =
                    randomFloatRange(RandomGeneral, randomForwardMinDistance_, randomForwardMaxDistance_);
                aimPoint_ = makeWorldPosition(offsetWorldPosition(position(), ahead * distance));
            } else if (target_) {
                aimPoint_ = raised(target_);
            }
            // The aim point has been stored above, so the target can go: the lob now lands where
            // the target stood and does not follow it.
            setTarget(nullptr);
            // This speed is used up after lobHalfDistance_ / lobSpeed_ seconds. Half distance 5,
            // LobSpeed 10 and acceleration 20 give 10, which falls to 0 in 0.5 seconds. The test
            // keeps a LobSpeed of 0 out of the division.
            if (lobSpeed_ > 0.0f) verticalSpeed_ = lobHalfDistance_ / lobSpeed_ * lobVerticalAccel_;
            break;
        }
        case ProjectileKind::Straight:
            if (source_) {
                // The source itself turns towards the aim first, and the projectile then copies
                // that facing.
                if (useDirectionToTarget_) source_->faceTowards(flat(getAimPoint()), false);
                setFacing(source_->facing());
            }
            break;
        default:
            break;
    }
    if (startsAtTarget_) {
        WorldPosition spot = flat(getAimPoint());
        if (spot.level >= 0) {
            // A projectile not yet in the game has no number and its position is merely stored;
            // one already there moves through setPosition.
            if (entityNumber() >= 0)
                setPosition(spot);
            else
                storePosition(spot);
        }
    }
    // Fixes the target's present place as the aim, so flyStraight heads for that point even when
    // the target walks away.
    if (useOriginalPositions_ && target_) {
        aimPoint_ = raised(target_);
        launchPosition_ = position();
    }
    // Spreads the direct damage over the life: 30 with a life of 3 becomes 10 for a hit.
    // radiusDamage_ is left as it is.
    if (constantDamage_ && lifeTimer_.running && life_ > 0.0f) directDamage_.scale(1.0f / life_);
    // The heading is kept in degrees, since the eight facings are too coarse for a gradual turn.
    if (turnSpeed_ > 0.0f) heading_ = vec2Angle(directionToVec2(facing()));
    // Comes last so that the random direction replaces the heading and facing set above.
    if (randomStartDirection_) {
        heading_ = randomDraw() * 360.0f;
        setFacing(vec2Direction8(vec2FromAngle(heading_)));
    }
}

// ---- The tick ----
void Projectile::update(float seconds) {
    // The base runs first, and the flag is read straight after it, before anything else can act.
    Entity::update(seconds);
    // Its removal is queued: a consumed projectile hits nothing more.
    if (removalQueued) return;
    // Checked until the projectile passes once, then switched off. The count includes this
    // projectile, so with MaxStack 3 the fourth one at the spot ends itself and the older three
    // stay.
    if (maxStack_ > 0) {
        if (countStacked() > maxStack_) {
            end();
            return;
        }
        maxStack_ = 0;
    }
    // A Normal projectile without a target has nothing to fly to. It goes without end, so neither
    // an explosion nor a fade follows.
    if (projectileType_ == ProjectileKind::Normal && !target_) {
        removalQueued = true;
        queueDelete(this, 0.0f);
        return;
    }
    if (projectileType_ == ProjectileKind::Beam && chainTimer_.isExpired()) chain();
    // Near a player the life is prolonged by one second at a time, so it ends soon after the last
    // player has left.
    if (dontExpireInView_ && lifeTimer_.isExpired() && gGame && gGame->roster().isNearPlayer(position()))
        startTimer(lifeTimer_, kInViewExtension);
    // A fading projectile is not queued for removal by end, so it goes on moving below while it
    // fades.
    if (lifeTimer_.isExpired() || (removeIfNoEnemy_ && (!target_ || target_->isDead()))) {
        end();
        if (removalQueued) return;
    }
    switch (projectileType_) {
        case ProjectileKind::Straight:
            flyStraight(seconds);
            break;
        case ProjectileKind::MovingRing:
            // The move comes before the sweep, so the ring strikes around its new place. A wall
            // may have ended it during the move, hence the test.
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

// Runs its work once: update may come here on every tick while a fading projectile's target is
// missing or dead, and the ending flag keeps it from exploding again.
void Projectile::end() {
    if (ending) return;
    ending = true;
    if (explodeAtEndOfLife_) explode();
    if (fadeOut_) {
        fadeOutAndRemove(this, kFadeSeconds);
        // Restarts the timer that has just run out, so the fade is not cut across by another
        // expiry.
        startTimer(lifeTimer_, kFadeLifeSeconds);
        return;
    }
    removalQueued = true;
    queueDelete(this, 0.0f);
}

void Projectile::flyStraight(float seconds) {
    const float step = speed_ * speedMultiplier_ * seconds;
    Vec2 direction;
    if (useOriginalPositions_) {
        // Heads for the fixed aim point; the facing then plays no part in the path.
        direction = position().offsetTo(flat(aimPoint_));
    } else {
        // Turns one step to either side. Adding 7 and wrapping at 8 is a step back: facing 0
        // becomes 7.
        if (directionChangeChance_ > 0.0f && randomChance(directionChangeChance_))
            setFacing(randomDraw() >= 0.5f ? (facing() + 1) % 8 : (facing() + 7) % 8);
        direction = directionToVec2(facing());
    }
    vec2Normalize(direction);
    const WorldPosition next = offsetWorldPosition(position(), direction * step);
    Entity* victim = nullptr;
    // On contact the projectile stays at its old position for this tick, and the victim may be
    // null when a wall stopped it.
    if (!findVictim(position(), next, victim)) {
        setPosition(next);
        return;
    }
    hit(victim);
    // A status effect with a radius also reaches others around the impact. With a source they must
    // be both enemies and hostile to it; without one, anything living qualifies.
    if (statusEffect_ && damageRadius_ > 0.0f && gGame) {
        std::vector<Entity*> found;
        gGame->queryEntitiesNear(position(), damageRadius_ + (source_ ? source_->radius() : 0.0f), false, found);
        std::vector<int32_t> numbers;
        for (Entity* e : found)
            if (e != source_.get() && isLiving(e) && (!source_ || (source_->isEnemy(e) && source_->isHostileTo(e))))
                numbers.push_back(e->entityNumber());
        // Looked up again by number, because an effect given to one entity may lead to the removal
        // of another in the list.
        for (int32_t number : numbers)
            if (Entity* e = gGame->getEntity(number))
                e->addStatusEffect(statusEffect_, source_, float(statusEffectLevel_));
    }
    if (projectileType_ == ProjectileKind::MovingRing && directionChangeChance_ > 0.0f && gRandomSystem)
        setFacing(randomInt(RandomGeneral, 8));
}

// Steers towards the current aim point, which follows a live target, and hits once the remaining
// distance is shorter than this tick's step. At speed 10 and 0.1 seconds the step is 1, so a
// distance of 0.8 counts as arrival.
void Projectile::flyHoming(float seconds) {
    const float step = speed_ * speedMultiplier_ * seconds;
    Vec2 d = position().offsetTo(flat(getAimPoint()));
    const float r = vec2Length(d);
    if (turnSpeed_ > 0.0f) {
        // The loops bring the difference into the range above -180 up to 180, so the turn takes
        // the shorter way: from 350 to 10 the raw -340 becomes 20.
        float turn = vec2Angle(d) - heading_;
        while (turn > 180.0f) turn -= 360.0f;
        while (turn <= -180.0f) turn += 360.0f;
        // Limits the turn for this tick: TurnSpeed 90 over 0.1 seconds allows 9 degrees.
        const float most = turnSpeed_ * seconds;
        heading_ += std::clamp(turn, -most, most);
        d = vec2FromAngle(heading_) * r;
    }
    if (r < step) {
        // The target is null for a lob that was aimed at a spot; hit then still deals the area
        // damage and the explosion.
        hit(target_);
        return;
    }
    Vec2 direction = d;
    vec2Normalize(direction);
    setPosition(offsetWorldPosition(position(), direction * step));
    setFacing(vec2Direction8(d));
    if (projectileType_ == ProjectileKind::Lob) {
        // Climbs at lobSpeed_ while more than half of the distance is left, then sinks at the same
        // rate.
        setHeight(height() + ((r > lobHalfDistance_ ? lobSpeed_ : -lobSpeed_) * seconds));
    } else if (projectileType_ == ProjectileKind::StraightLob) {
        setHeight(height() + verticalSpeed_);
        verticalSpeed_ -= lobVerticalAccel_ * seconds;
    }
}

// Strikes the enemies within the ring's radius. A Ring grows with its speed, while a MovingRing
// keeps its radius and is carried by flyStraight. Without constant damage, hitList_ lets each
// victim be struck once.
void Projectile::sweepRing(float seconds) {
    if (projectileType_ == ProjectileKind::Ring) ringRadius_ += speed_ * speedMultiplier_ * seconds;
    if (constantDamage_) {
        // Between two strikes of a constant ring nothing happens, and no hazard is drawn either.
        if (damageTimer_.running && !damageTimer_.isExpired()) return;
        const bool wasRunning = damageTimer_.running;
        startTimer(damageTimer_, damageTime_);
        // With DamagePause the pass that first starts the timer does not strike: at DamageTime 0.5
        // the first damage comes half a second later instead of at once.
        if (damagePause_ && !wasRunning) return;
    }
    if (!hazardObject_.empty() && hazardChance_ > 0.0f && randomChance(hazardChance_)) {
        const Vec2 direction = vec2FromAngle(randomDraw() * 360.0f);
        // A ring at rest drops hazards anywhere between its centre and its edge, a growing or
        // moving one on the edge.
        const float distance = speed_ <= 0.0f ? ringRadius_ * randomDraw() : ringRadius_;
        spawnTimedObject(hazardObject_, offsetWorldPosition(position(), direction * distance), hazardLifeTime_);
    }
    std::vector<Entity*> found;
    collectEnemies(position(), ringRadius_, canHitTorches_, found);
    // Each strike of a constant ring begins with an empty list, so the same victims can be hit
    // again.
    if (constantDamage_) hitList_.clear();
    std::vector<int32_t> numbers;
    numbers.reserve(found.size());
    // Kept as numbers and looked up again in the loop, since a hit may remove entities found
    // earlier.
    for (Entity* e : found) numbers.push_back(e->entityNumber());
    for (int32_t number : numbers) {
        Entity* e = gGame ? gGame->getEntity(number) : nullptr;
        if (!e || !isInCone(e) || contains(hitList_, e)) continue;
        Entity* blocker = nullptr;
        // The victim itself may be what blocks the line, and that does not count as cover.
        const bool blocked =
            gGame->isLineBlocked(position(), e->position(), uint32_t(collisionMask()), this, source_, blocker) &&
            blocker != e;
        // An enemy behind cover is listed without being hit, so it stays spared when the ring
        // passes on; under constant damage this holds until the next strike.
        if (blocked)
            hitList_.emplace_back(e);
        else
            hit(e);
        if (removalQueued) return;
    }
}

// ---- Victims ----
void Projectile::collectEnemies(const WorldPosition& center, float distance, bool withTorches,
                                std::vector<Entity*>& out) {
    // Fills the list with living enemies of the source, and with living torches on request.
    // Without a source there are no enemies and the list stays empty, a result that callers rely
    // on.
    out.clear();
    if (!source_ || !gGame) return;
    std::vector<Entity*> found;
    // The reach is measured with the radius of the source added.
    gGame->queryEntitiesNear(center, distance + source_->radius(), true, found);
    for (Entity* e : found) {
        if (e == source_.get() || e == this || !isLiving(e)) continue;
        if (source_->isEnemy(e) || (withTorches && isTorch(e))) out.push_back(e);
    }
}

// Returns true for any contact, with a null victim when the thing in the way is no entity.
// DontFindVictims skips the collision test as well, so such a projectile passes through walls.
bool Projectile::findVictim(const WorldPosition& from, const WorldPosition& to, Entity*& victim) {
    victim = nullptr;
    if (dontFindVictims_ || !gGame) return false;
    Entity* blocker = nullptr;
    if (gGame->isLineBlocked(from, to, uint32_t(collisionMask()), this, source_, blocker)) {
        victim = blocker;
        return true;
    }
    if (touchDistance_ > 0.0f && source_) {
        std::vector<Entity*> found;
        gGame->queryEntitiesNear(to, touchDistance_, false, found);
        float best = 0.0f;
        for (Entity* e : found) {
            if (e == source_.get() || e == this || !isLiving(e) || !source_->isEnemy(e)) continue;
            const float distance = vec2Length(to.offsetTo(e->position()));
            // The distance is measured again from centre to centre, and of several enemies the
            // nearest is kept.
            if (distance > touchDistance_ || (victim && distance >= best)) continue;
            victim = e;
            best = distance;
        }
        return victim != nullptr;
    }
    return false;
}

bool Projectile::isInCone(const Entity* entity) {
    // No cone means all round.
    if (coneDegrees_ <= 0.0f) return true;
    if (!entity) return false;
    Vec2 ahead = position().offsetTo(flat(getAimPoint()));
    Vec2 toward = position().offsetTo(entity->position());
    // An entity exactly at the centre has no direction and counts as outside the cone.
    if (vec2Normalize(ahead) == 0.0f || vec2Normalize(toward) == 0.0f) return false;
    // Both vectors have length 1, so the product is the cosine of the angle between them. A cone
    // of 90 degrees gives a half angle of 45, and the product must exceed about 0.707.
    return vec2Dot(ahead, toward) > std::cos(coneDegrees_ * 0.5f * kDegreesToRadians);
}

Entity* Projectile::pickRandomEnemy() {
    std::vector<Entity*> found;
    collectEnemies(position(), chainDistance_, false, found);
    std::vector<Entity*> seen;
    for (Entity* e : found)
        if (source_->hasLineOfSight(e)) seen.push_back(e);
    if (seen.empty()) return nullptr;
    return seen[size_t(randomInt(RandomGeneral, int32_t(seen.size())))];
}

// Asks for hostility by itself: AlwaysHit lets damage through to others but not the effect, and
// NoDamage does not hold the effect back.
void Projectile::giveStatusEffect(Entity* victim) {
    if (!victim || !statusEffect_) return;
    if (source_ && !source_->isHostileTo(victim)) return;
    victim->addStatusEffect(statusEffect_, source_, float(statusEffectLevel_));
}

// Settles one contact: damage to the victim, status effect, area damage, explosions and spawns,
// then the fate of the projectile. A null victim stands for a wall or the ground and skips the
// first two steps alone.
void Projectile::hit(Entity* victimIn) {
    // A torch in the way counts as no victim at all unless it can be hit.
    if (isTorch(victimIn) && !canHitTorches_) victimIn = nullptr;
    // Held by a safe pointer, because the attack below may remove the victim while later steps
    // still ask for it.
    SafePointer<Entity> victim;
    victim = victimIn;
    int32_t dealt = 0;
    if (victim && (!source_ || source_->isHostileTo(victim) || isTorch(victim) || alwaysHit_) && !noDamage_) {
        // The fired beam deals its own damage in launch, so dealt stays 0 for it here.
        if (beamAttack_) {
            spawnLinked(this, this, victim, false);
        } else if (gCombatSystem) {
            DamageRangeList damage;
            damage.assign(directDamage_);
            // The flags are tried in this order and the first match decides. Mind the arguments:
            // attack takes the victim first, the other calls take the source first.
            if (normalAttack_)
                dealt = gCombatSystem->attack(victim, source_, skill_, true, damageMultiplier_);
            else if (magicAttack_)
                dealt = gCombatSystem->attackUnavoidable(source_, victim, skill_, damageMultiplier_);
            else if (directDamage_.hasDamage())
                dealt = physicalAttack_
                            ? gCombatSystem->resolveAttack(source_, victim, skill_, true, damage)
                            : gCombatSystem->applyDamage(source_, victim, damage, constantDamage_, false, skill_);
        }
    }
    giveStatusEffect(victim);
    // A ring's own position is its centre, which may be far from the victim, so its impact is
    // placed at the victim.
    const WorldPosition impact = isRing(projectileType_) && victim ? victim->position() : position();
    if (damageRadius_ > 0.0f && radiusDamage_.hasDamage() && !noDamage_ && gCombatSystem) {
        DamageRangeList damage;
        damage.assign(radiusDamage_);
        dealt += gCombatSystem->applyAreaDamage(impact, source_, damageRadius_, damage, hitsEverything_);
    }
    hitTotal_ += dealt;
    if (!explosion_.empty() && gGame && (!victim || !(victim->flags() & EntityFlag::TakeNoDamage)))
        gGame->spawnEffectEntity(explosion_, impact, kExplosionSeconds);
    // A projectile marked to explode at its end does so in end instead, not at every contact.
    if (!explodeAtEndOfLife_) explode();
    if (!explosionSpawn_.empty()) spawnTimedObject(explosionSpawn_, position(), 0.0f);
    if (!hazardExplosionObject_.empty() && hazardChance_ > 0.0f && randomDraw() < hazardChance_)
        spawnTimedObject(hazardExplosionObject_, position(), hazardLifeTime_);
    // Each hit reports its own share: the running total would count a ring's
    // earlier victims again.
    if (source_) source_->recordDamageDealt(dealt);
    switch (projectileType_) {
        // Rings outlive their hits, so the victim is remembered to keep the next sweep from
        // striking it again.
        case ProjectileKind::Ring:
            if (victim && !contains(hitList_, victim)) hitList_.emplace_back(victim.get());
            break;
        case ProjectileKind::MovingRing:
            if (victim) {
                if (!contains(hitList_, victim)) hitList_.emplace_back(victim.get());
                break;
            }
            // A wall ends a moving ring as it ends a straight one: once.
            removalQueued = true;
            queueDelete(this, 0.0f);
            break;
        case ProjectileKind::Beam:
            break;
        // The remaining kinds are used up by their first contact, whether or not there was a
        // victim.
        default:
            if (earthquake_ != 0.0f && gGame) gGame->announcer().shakeCamera(position(), earthquake_);
            removalQueued = true;
            queueDelete(this, 0.0f);
            break;
    }
}

// Launches a second projectile with the same damage, effect and skill, aimed at this spot. As it
// has a source, spawn places it there, and StartsAtTarget in its own entry is what moves it to the
// aim point.
void Projectile::explode() {
    if (explosionProjectile_.empty() || !source_) return;
    WorldPosition3 here = makeWorldPosition(position());
    here.z = height();
    spawn(explosionProjectile_, &directDamage_, false, !directDamage_.hasDamage(), source_, nullptr, here,
          statusEffect_, statusEffectLevel_, damageRadius_, &radiusDamage_, skill_, 0.0f, false);
}

// ---- Chains ----
void Projectile::chain() {
    Projectile* first = chainFirst_;
    // With MaxChains 3 the links count 0, 1 and 2, and the last one stops because 2 is not below 3
    // - 1. Each beam makes one further link at most.
    if (!first || chainCount_ >= maxChains_ - 1 || !source_ || chained_) return;
    std::vector<Entity*> found;
    collectEnemies(position(), chainDistance_, canHitTorches_, found);
    for (Entity* e : found) {
        // Skips whatever the chain has already struck and takes the first one left, in the order
        // found.
        if ((isTorch(e) && !canHitTorches_) || contains(first->chainList_, e)) continue;
        spawnLinked(first, this, e, true);
        // Set after the one attempt; when no victim was found it stays false and a later tick may
        // try again.
        chained_ = true;
        return;
    }
}

// ---- Stacking and touching ----
bool Projectile::isRemovalQueued() const {
    // A delete event may also have been scheduled elsewhere without the flag, so both are asked.
    return removalQueued || (gGame && gGame->events().findTimedEvent(deleteEventType, this));
}

// Counts projectiles of the same entry close by, this one included. Those on their way out are
// passed over, so a new one can take their place.
int32_t Projectile::countStacked() const {
    if (!gGame) return 0;
    std::vector<Entity*> found;
    gGame->queryEntitiesNear(position(), kStackDistance, false, found);
    int32_t count = 0;
    for (Entity* e : found) {
        auto* other = dynamic_cast<Projectile*>(e);
        if (other && other->getEntry() == getEntry() &&
            vec2Length(position().offsetTo(other->position())) <= kStackDistance && !other->isRemovalQueued())
            ++count;
    }
    return count;
}

void Projectile::touch(Player* player) {
    if (isRemovalQueued() || !gGame) return;
    // The quest book hears of the touch even when the projectile has no SteppedOnEffect; such a
    // projectile stays in place.
    gGame->quests().onPestCrushed(this, player);
    if (steppedOnEffect_.empty()) return;
    gGame->spawnEffectEntity(steppedOnEffect_, position(), kExplosionSeconds);
    removalQueued = true;
    queueDelete(this, 0.0f);
}

// ---- Records and relevance ----
void Projectile::writeNetworkState(BitStream& stream, Player* receivingPlayer) {
    // The base record comes first and the fields below follow in a fixed order. Kinds other than
    // beams write false and -1 in the same widths, so the layout does not depend on the kind.
    Entity::writeNetworkState(stream, receivingPlayer);
    const bool beam = projectileType_ == ProjectileKind::Beam;
    const Entity* start = beamStart_ ? beamStart_.get() : source_.get();
    stream.writeBool(beam);
    stream.writeInt(12, beam && start ? start->entityNumber() : -1);
    // The point must belong to the entity written just before: the previous victim's when there is
    // a beam start, the source's otherwise.
    stream.writeInt(32, !beam ? -1 : (beamStart_ ? beamStartPoint_ : sourcePoint_));
    stream.writeInt(12, beam && target_ ? target_->entityNumber() : -1);
    stream.writeInt(32, beam ? targetPoint_ : -1);
    stream.writeFloat(height());
}

bool Projectile::isAlwaysRelevant(ServerConnection* connection, Player* player) const {
    // A beam spans two places, so it matters to a client as soon as either end does, even if its
    // own position is out of reach.
    if (projectileType_ == ProjectileKind::Beam && gServerSystem &&
        ((target_ && gServerSystem->isEntityRelevant(target_, connection, player)) ||
         (source_ && gServerSystem->isEntityRelevant(source_, connection, player))))
        return true;
    return Entity::isAlwaysRelevant(connection, player);
}

void Projectile::collectLinkedEntities(std::vector<Entity*>& out) {
    if (projectileType_ != ProjectileKind::Beam) return;
    for (Entity* linked : {target_.get(), source_.get()}) {
        // Already listed entities are skipped. As each one is listed before its own links are
        // followed, entities that point at each other do not recurse forever.
        if (!linked || std::find(out.begin(), out.end(), linked) != out.end()) continue;
        out.push_back(linked);
        linked->collectLinkedEntities(out);
    }
}
