// Particle effects: emission at a tag of the bound entity, the particles'
// motion, growth, fading and bouncing, and one quad per particle.
#include <algorithm>
#include <cmath>

#include "engine/console/UserVarSystem.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/effects/EffectHost.h"
#include "graphics/effects/EffectSystem.h"

namespace {
// Runs particle effects from emission to drawing. Both burst and update first read the tag's
// transform, then spawn particles from the definition's random ranges; burst makes a fixed number
// at once, while update turns gathered time into spawns. Update then ages the live particles and
// returns expired ones to the system's pool, and queue hands the remainder to the graphics system.
// The tag's current and previous transforms are shared state: spawning places particles by the
// current one, and linked particles are carried by the difference between the two.
constexpr int32_t kFreezingBelow = 90;

// A local vector in the world: the rotation's rows are the tag's axes.
Vec3 turned(const Vec3& v, const Matrix3& rotation) {
    Vec3 out;
    mat3TransposeTransformVec3(out, v, rotation);
    return out;
}
// The world vector in the tag's axes.
Vec3 untouched(const Vec3& v, const Matrix3& rotation) {
    Vec3 out;
    mat3TransformVec3(out, v, rotation);
    return out;
}

// The draws sit in separate declarations so they happen in x, y, z order, and the same random
// sequence gives the same vector.
Vec3 randomVector(const RandomValue values[3], RandomSystem& random) {
    const float x = values[0].value(random), y = values[1].value(random), z = values[2].value(random);
    return {x, y, z};
}

// Three uniform values in [-1, 1], normalised.
Vec3 randomUnit(RandomSystem& random) {
    Vec3 v;
    v.x = random.randomFloat(RandomGeneral) * 2.0f - 1.0f;
    v.y = random.randomFloat(RandomGeneral) * 2.0f - 1.0f;
    v.z = random.randomFloat(RandomGeneral) * 2.0f - 1.0f;
    vec3Normalize(v);
    return v;
}

// The comparison is exact, without a tolerance, so even a tiny turn counts as movement and carries
// linked particles along.
bool sameRotation(const Matrix3& a, const Matrix3& b) { return std::equal(a.m, a.m + 9, b.m); }
bool samePlace(const WorldPosition3& a, const WorldPosition3& b) {
    return a.level == b.level && a.x == b.x && a.y == b.y && a.z == b.z;
}

// A factor on the amount of particles: it multiplies the count of a burst and divides the spawn
// interval. Without a graphics system or the variable it is 1, which leaves the script's numbers
// unchanged.
float detail() {
    const UserVar* v = gGraphicsSystem ? gGraphicsSystem->r_effectsDetail.get() : nullptr;
    return v ? v->floatValue : 1.0f;
}

// The flag lives on the shared definition rather than the instance, so many instances of one
// effect print a single warning. It is mutable because instances only see a const definition.
void warnBound(const EffectDefinition& d) {
    if (d.boundWarned) return;
    d.boundWarned = true;
    printWarning("%s: more than %zu live particles or %d per burst; the rest are not spawned\n", d.fileName.c_str(),
                 kMaxParticlesPerEffect, kMaxParticlesPerBurst);
}
}  // namespace

// Only forgets the particle pointers. Particles still in the list are not given back to the pool
// here, nor are their swipes released.
void ParticleEffectInstance::reset() {
    particles.clear();
    entity.assign(nullptr);
    tagName.clear();
    tagIndex = -1;
    name.clear();
    handle.release();
    accumulator = 0.0f;
    position = WorldPosition3{};
    rotation = unitRotation();
    previousPosition = WorldPosition3{};
    previousRotation = unitRotation();
    moved = false;
    emitting = false;
    color[0] = color[1] = color[2] = 1.0f;
    lineTag = -1;
}

const EffectDefinition* ParticleEffectInstance::definition() const {
    if (!handle.isSet() || !gResourceSystem) return nullptr;
    return dynamic_cast<const EffectDefinition*>(gResourceSystem->getResourceIfPresent(handle.index));
}

// The old transform is saved before the new one is read, as linked particles need both. If the
// entity, the host or the tag lookup fails, the last known transform stays and moved becomes
// false, so the remaining particles carry on around that place.
void ParticleEffectInstance::readTag() {
    previousPosition = position;
    previousRotation = rotation;
    SafeClass* e = entity.get();
    if (e && gEffectHost) {
        WorldPosition3 where;
        Matrix3 turn;
        if (gEffectHost->tagTransform(e, tagIndex, where, turn)) {
            position = where;
            rotation = turn;
        }
    }
    moved = !samePlace(position, previousPosition) || !sameRotation(rotation, previousRotation);
}

void ParticleEffectInstance::burst(EffectSystem& system) {
    const EffectDefinition* d = definition();
    readTag();
    if (!d) return;
    // The product is rounded up, so a small detail value still gives at least one particle: a
    // count of 3 at detail 0.5 is 1.5 and spawns 2. The cap is applied while the number is still a
    // float, because converting an oversized float to an integer is undefined.
    const float scaled = float(d->spawnCount) * detail();
    if (!(scaled > 0.0f)) return;
    int32_t count = int32_t(std::min(std::ceil(scaled), float(kMaxParticlesPerBurst)));
    if (std::ceil(scaled) > float(kMaxParticlesPerBurst)) warnBound(*d);
    for (int32_t i = 0; i < count; ++i) {
        if (particles.size() >= kMaxParticlesPerEffect) {
            warnBound(*d);
            break;
        }
        spawn(system, *d);
    }
}

void ParticleEffectInstance::spawn(EffectSystem& system, const EffectDefinition& d) {
    RandomSystem& random = system.random();
    SafeClass* e = entity.get();
    Vec3 offset;
    if (d.sphereRadius > 0.0f) {
        offset = randomUnit(random) * d.sphereRadius;
        // One factor scales the whole vector, so the point moves along its radius into the sphere,
        // and points lie denser near the centre.
        if (!d.sphereSurface) offset = offset * random.randomFloat(RandomGeneral);
    } else if (d.circleRadius > 0.0f) {
        Vec3 v = randomUnit(random);
        v.z = 0.0f;
        offset = v * d.circleRadius;
        if (!d.circleSurface) offset = offset * random.randomFloat(RandomGeneral);
    } else if (lineTag >= 0 && e && gEffectHost) {
        WorldPosition3 end;
        Matrix3 unused;
        if (gEffectHost->tagTransform(e, lineTag, end, unused))
            offset = position.offsetTo(end) * random.randomFloat(RandomGeneral);
    }
    offset = offset + randomVector(d.offset, random);
    float weapon = 0.0f;
    if ((d.useWeaponLength || d.useWeaponLengthForVelocity) && e && gEffectHost)
        weapon = gEffectHost->weaponLength(e, position);
    if (d.useWeaponLength && e) offset.x -= random.randomFloat(RandomGeneral) * weapon;
    if (d.tagOriented) offset = turned(offset, rotation);

    Particle* p = system.takeParticle();
    p->position = position.offsetBy(offset);
    if (d.hasDirection) {
        Vec3 direction = randomVector(d.direction, random);
        vec3Normalize(direction);
        p->velocity = direction * d.speed;
    } else {
        p->velocity = randomVector(d.velocity, random);
    }
    // A linked particle keeps its velocity in the tag's axes, because updateParticle turns each
    // step by the current rotation. Turning it here as well would apply the rotation twice.
    if (d.tagOriented && !d.linked) p->velocity = turned(p->velocity, rotation);
    if (d.useWeaponLengthForVelocity) p->velocity.x -= weapon;
    if (d.velocityAddWind > 0.0f && gEffectHost) {
        float wx = 0.0f, wy = 0.0f;
        gEffectHost->wind(wx, wy);
        const float m = gEffectHost->areaWeatherMultiplier();
        p->velocity.x += d.velocityAddWind * m * wx;
        p->velocity.y += d.velocityAddWind * m * wy;
    }
    p->angularVelocity = randomVector(d.avelocity, random);
    p->scale = d.scale.value(random);
    p->alpha = d.alpha;
    p->width = d.sizeX * p->scale;
    p->height = d.sizeY * p->scale;
    std::copy(d.color, d.color + 3, p->color);
    if (d.matchRotationToInitialVelocity && gEffectHost) {
        Vec2 a, b;
        // The heading on screen runs from the particle to where its velocity would take it in one
        // second. If either point cannot be projected, the rotation is left alone.
        if (gEffectHost->projectToScreen(p->position, a) &&
            gEffectHost->projectToScreen(p->position.offsetBy(p->velocity), b)) {
            const float angle = std::atan2(b.y - a.y, b.x - a.x) * 180.0f / 3.14159265f - 90.0f;
            // The double fmod brings negative angles into 0 to 360: a heading of 0 degrees becomes
            // -90 above and 270 here.
            p->rotation = std::fmod(std::fmod(angle, 360.0f) + 360.0f, 360.0f);
        }
    }
    p->decal = d.decal;
    particles.push_back(p);
    if (!d.swipe.empty()) p->swipe = system.startParticleSwipe(e, d.swipe, p);
}

void ParticleEffectInstance::update(EffectSystem& system, float dt) {
    SafeClass* e = entity.get();
    // Losing the entity ends emission only; live particles still play out their age.
    if (!e) emitting = false;
    readTag();
    const EffectDefinition* d = definition();
    // While the definition is absent no time is gathered and the particles stand still.
    if (!d) return;
    if (emitting) accumulator += dt;
    SafeClass* parent = e && gEffectHost ? gEffectHost->parent(e) : nullptr;
    // An entity with a parent is judged by the parent's opacity and visibility instead of its own.
    SafeClass* shown = parent ? parent : e;
    if (emitting && e && gEffectHost && !gEffectHost->isLocalPlayerMirror(e) && gEffectHost->opacity(shown) > 0.0f &&
        d->spawnInterval > 0.0f) {
        // Time also gathers while emission is held back, for example by zero opacity. Capping it
        // at the maximum age avoids spawning particles that would already have expired.
        accumulator = std::min(accumulator, d->maxAge);
        float interval = d->spawnInterval;
        bool emit = !(d->hideWhenParentDead && parent && gEffectHost->dead(parent));
        if (emit && d->hideWhenParentHidden && gEffectHost->hidden(shown)) {
            // Dropping the gathered time prevents a burst of overdue particles when the entity is
            // shown again.
            accumulator = 0.0f;
            emit = false;
        }
        if (emit) {
            const float scale = detail();
            if (scale > 0.0f) interval /= scale;
            if (d->spawnRateMultWeather) {
                const int32_t climate = gEffectHost->climateValue();
                float intensity = gEffectHost->weatherIntensity();
                // Zero intensity shares the stop branch below. Otherwise intensity stretches or
                // shortens the interval: 0.5 doubles it. The two freezing flags are consulted only
                // when the spawn rate follows the weather.
                if (d->onlyInNonFreezingWeather && climate < kFreezingBelow) intensity = 0.0f;
                if ((d->onlyInFreezingWeather && climate >= kFreezingBelow) || intensity <= 0.0f) {
                    accumulator = 0.0f;
                    emit = false;
                } else {
                    interval /= intensity;
                }
            }
        }
        if (emit) {
            while (accumulator > interval) {
                if (particles.size() >= kMaxParticlesPerEffect) {
                    // The rest of the time would only spin here.
                    warnBound(*d);
                    accumulator = 0.0f;
                    break;
                }
                spawn(system, *d);
                accumulator -= interval;
                // Overdue particles are aged by the time left, so a long frame spreads them out
                // instead of stacking them. With interval 0.1 and 0.35 gathered, three spawn, aged
                // 0.25, 0.15 and 0. Setting justSpawned again keeps the loop below from adding
                // this frame's dt on top.
                if (accumulator > interval) {
                    Particle* fresh = particles.back();
                    fresh->justSpawned = false;
                    updateParticle(system, *d, *fresh, accumulator);
                    fresh->justSpawned = true;
                }
            }
        }
    }
    for (Particle* p : particles) {
        if (p->justSpawned)
            p->justSpawned = false;
        else
            updateParticle(system, *d, *p, dt);
    }
    // Survivors are moved forward in place, keeping their order. A swipe must be detached before
    // its particle returns to the pool, or it would go on following a particle that may be reused.
    size_t kept = 0;
    for (Particle* p : particles) {
        if (p->age >= d->maxAge) {
            if (p->swipe) {
                p->swipe->active = false;
                p->swipe->entity.assign(nullptr);
                p->swipe->particle = nullptr;
            }
            system.giveParticle(p);
        } else {
            particles[kept++] = p;
        }
    }
    particles.resize(kept);
}

void ParticleEffectInstance::updateParticle(EffectSystem& system, const EffectDefinition& d, Particle& p, float dt) {
    RandomSystem& random = system.random();
    p.age += dt;
    p.velocity = p.velocity + Vec3{d.accel[0], d.accel[1], d.accel[2]} * dt;
    // Random velocity changes end with the first bounce.
    if (d.velocityChangeChance > 0.0f && random.randomFloat(RandomGeneral) < d.velocityChangeChance && p.bounces == 0)
        p.velocity = p.velocity + randomVector(d.velocityChange, random);
    Vec3 step = p.velocity * dt;
    if (d.linked && d.tagOriented) step = turned(step, rotation);
    p.position = p.position.offsetBy(step);
    // Keeps the particle's place relative to the tag: if the tag moves from x 10 to 12, a particle
    // at 11 goes to 13. With tagOriented the offset is taken into the old axes and out through the
    // new ones, so it also swings with the tag.
    if (d.linked && moved) {
        Vec3 away = previousPosition.offsetTo(p.position);
        if (d.tagOriented) away = turned(untouched(away, previousRotation), rotation);
        p.position = position.offsetBy(away);
    }
    // Swings the particle around the emitter. The distance is measured first and reapplied, so
    // only the direction changes.
    if (p.angularVelocity.x != 0.0f || p.angularVelocity.y != 0.0f || p.angularVelocity.z != 0.0f) {
        const Vec3 away = position.offsetTo(p.position);
        const float distance = vec3Length(away);
        if (distance > 0.0f) {
            Vec3 angles;
            vec3ToAngles(away, angles);
            const Vec3 direction =
                vec3FromAngles(angles.x + p.angularVelocity.z * dt, angles.y + p.angularVelocity.x * dt);
            p.position = position.offsetBy(direction * distance);
        }
    }
    // Without a direction, speed acts along the line from the emitter: at distance 5, speed 10 and
    // dt 0.1 the particle moves to 6. A negative speed pulls it inwards.
    if (d.speed != 0.0f && !d.hasDirection) {
        Vec3 away = position.offsetTo(p.position);
        const float distance = vec3Normalize(away);
        p.position = position.offsetBy(away * (distance + d.speed * dt));
    }
    // Setting the age to the maximum is how a particle is ended early; the sweep in update then
    // recycles it.
    if (d.dieTouch && p.position.z < 0.0f && p.velocity.z < 0.0f) p.age = d.maxAge;
    if (d.bounce && p.position.z < d.bounceHeight) {
        const float h = d.bounceHeight;
        // Mirrors the depth below the bounce height, shortened by the factor: height 0, z -2 and
        // factor 0.9 give 1.8.
        p.position.z = h - (p.position.z - h) * d.bounceFactor;
        p.velocity.z = -p.velocity.z;
        p.velocity = p.velocity * d.bounceFactor;
        ++p.bounces;
        // With a limit of 2 the third contact ends the particle, without a sound. A limit below 1
        // means no limit.
        if (d.maxBounces >= 1 && p.bounces > d.maxBounces)
            p.age = d.maxAge;
        else if (d.bounceSound.isSet() && gEffectHost)
            gEffectHost->playSound(d.bounceSound);
    }
    if (d.scaleRate != 0.0f) p.scale *= 1.0f + dt * d.scaleRate;
    p.width = d.sizeX * p.scale;
    p.height = d.sizeY * p.scale;
    p.alpha = d.alpha;
    if (d.fadeIn || d.fadeOut) {
        // Without a fade time each fade takes half the lifetime. With age limit 4 and fade time 1,
        // ages 0.5 and 3.5 both give half alpha. Where the two fades overlap, fading in wins.
        const float t = d.fadeTime > 0.0f ? d.fadeTime : d.maxAge * 0.5f;
        // T = 0 has nothing to fade over.
        if (t > 0.0f) {
            if (d.fadeIn && p.age < t)
                p.alpha = d.alpha * p.age / t;
            else if (d.fadeOut && p.age > d.maxAge - t)
                p.alpha = std::max(0.0f, d.alpha * (1.0f - (p.age - (d.maxAge - t)) / t));
        }
    }
    if (d.flicker) p.alpha *= random.randomFloat(RandomGeneral);
    SafeClass* e = entity.get();
    if (SafeClass* parent = e && gEffectHost ? gEffectHost->parent(e) : nullptr)
        p.alpha *= gEffectHost->opacity(parent);
    const float* source = d.colorFromItemType || d.colorFromCovenant ? color : d.color;
    // Computed afresh from the source colour each time, so the alpha factor does not build up over
    // frames.
    for (int i = 0; i < 3; ++i) p.color[i] = d.additive ? source[i] * p.alpha : source[i];
    p.rotation = std::fmod(p.rotation + d.spin * dt, 360.0f);
    // fmod keeps the sign, so a negative spin needs the extra turn: -10 becomes 350.
    if (p.rotation < 0.0f) p.rotation += 360.0f;
}

void ParticleEffectInstance::queue() const {
    const EffectDefinition* d = definition();
    if (!d || !gGraphicsSystem) return;
    for (const Particle* p : particles)
        gGraphicsSystem->queueParticle(p->position, p->rotation, p->width, p->height, p->color, p->alpha, p->age,
                                       p->decal, d->shader);
}
