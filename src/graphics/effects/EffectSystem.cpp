/*
 * Starts, stops, updates and frees the particle effects, beams and swipes bound to entities. A
 * start call looks for a running instance with the same entity, tags and name and takes a record
 * from a pool only if there is none. Each frame update() moves the instances on and returns the
 * finished ones to their pools, and queueSurfaces() hands what is left to the graphics. Stopping
 * only marks an instance, so that its remaining particles, life or points can run out first.
 * Questions about entities go through gEffectHost, which may be null.
 */
#include "graphics/effects/EffectSystem.h"

#include <algorithm>

#include "engine/core/RandomSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/EnumNames.h"
#include "graphics/effects/EffectHost.h"

EffectSystem* gEffectSystem = nullptr;
EffectHost* gEffectHost = nullptr;

namespace {
// The longest time one update may advance, in seconds: after a stall of 2 seconds the effects move
// on by 0.25.
constexpr float kLongestStep = 0.25f;

std::string effectPath(const std::string& name) { return FileSystem::prependFolder("Effects", name); }

// An empty name leaves the handle unset, and the callers then store an empty instance name.
void requestDefinition(const std::string& name, ResourceHandle& handle) {
    if (gResourceSystem && !name.empty()) gResourceSystem->request(effectPath(name), handle);
}

// The head of the pool, or a new record while the pool grows; the pool then
// holds room for every record made, so giving one back never allocates.
template <typename T>
T* take(std::vector<T*>& pool, size_t& made) {
    if (pool.empty()) {
        ++made;
        if (pool.capacity() < made) pool.reserve(made * 2);
        return new T();
    }
    T* taken = pool.front();
    // Records leave at the front and return at the back, so the one that has rested longest is
    // used first. They come out just as they went in, so they must be reset before they are given
    // back or after they are taken.
    pool.erase(pool.begin());
    return taken;
}

// An empty tag name gives -1 without asking the host, and tagTransform() then falls back to the
// entity's own place.
int32_t modelPoint(SafeClass* entity, const std::string& name) {
    return entity && gEffectHost && !name.empty() ? gEffectHost->modelPoint(entity, name) : -1;
}
}  // namespace

EffectSystem::~EffectSystem() { shutdown(); }

RandomSystem& EffectSystem::random() {
    if (gEffectHost) return gEffectHost->random();
    // Made on first use when no host is installed and kept until shutdown(). The fixed seed gives
    // the same sequence on each run.
    if (!ownRandom_) ownRandom_ = new RandomSystem(0x5eed);
    return *ownRandom_;
}

Particle* EffectSystem::takeParticle() {
    // A used particle still holds its old values, its swipe link among them, so it is cleared here
    // on the way out.
    Particle* p = take(freeParticles_, madeParticles_);
    *p = Particle{};
    return p;
}
void EffectSystem::giveParticle(Particle* particle) { freeParticles_.push_back(particle); }
// Not cleared like a particle: the swipe's update sets both ends and the life right after taking
// it.
SwipePoint* EffectSystem::takeSwipePoint() { return take(freeSwipePoints_, madeSwipePoints_); }
void EffectSystem::giveSwipePoint(SwipePoint* point) { freeSwipePoints_.push_back(point); }

SwipeInstance* EffectSystem::takeSwipe() {
    SwipeInstance* swipe = take(freeSwipes_, madeSwipes_);
    // The swipe joins the live list at once, while effects and beams are added by their callers
    // once filled in. Since this can move the list's storage, it must not be called while swipes_
    // is being walked.
    swipes_.push_back(swipe);
    return swipe;
}

bool EffectSystem::mayStart(SafeClass* entity) {
    if (!entity) return false;
    if (!gEffectHost) return true;
    if (gEffectHost->isLocalPlayerMirror(entity)) return false;
    SafeClass* parent = gEffectHost->parent(entity);
    // Only the parent's opacity counts here. An entity without a parent may start effects even
    // when it is faded out itself, although isShown() would not draw its beams or swipes.
    return !parent || gEffectHost->opacity(parent) > 0.0f;
}

// ---- Particle effects ----

ParticleEffectInstance* EffectSystem::findEffect(SafeClass* entity, int32_t tag, const std::string& effect) {
    if (!mayStart(entity)) return nullptr;
    for (ParticleEffectInstance* e : effects_)
        if (e->entity.get() == entity && e->tagIndex == tag && e->name == effect) return e;
    return nullptr;
}

ParticleEffectInstance* EffectSystem::findOrCreateEffect(SafeClass* entity, const std::string& effect,
                                                         const std::string& tag) {
    if (!mayStart(entity)) return nullptr;
    const int32_t tagIndex = modelPoint(entity, tag);
    // The tag is compared by number, so two names that lead to the same point, or to none, share
    // one instance.
    if (ParticleEffectInstance* found = findEffect(entity, tagIndex, effect)) return found;
    ParticleEffectInstance* e = take(freeEffects_, madeEffects_);
    e->entity.assign(entity);
    e->tagName = tag;
    e->tagIndex = tagIndex;
    requestDefinition(effect, e->handle);
    e->name = e->handle.isSet() ? effect : std::string();
    e->readTag();
    // The first position is also taken as the previous one. Otherwise the first frame would seem
    // to move from wherever the record was last used.
    e->previousPosition = e->position;
    e->previousRotation = e->rotation;
    if (const EffectDefinition* d = e->definition()) {
        // When a definition asks for both colours, the item type wins.
        if (d->colorFromItemType && gEffectHost)
            gEffectHost->itemTypeColor(entity, e->color);
        else if (d->colorFromCovenant && gEffectHost)
            gEffectHost->covenantColor(entity, e->color);
        if (!d->line.empty()) e->lineTag = modelPoint(entity, d->line);
    }
    effects_.push_back(e);
    return e;
}

void EffectSystem::startEffect(SafeClass* entity, const std::string& effect, const std::string& tag) {
    // A burst leaves the emitting flag alone, so it neither starts nor stops a loop running on the
    // same instance.
    if (ParticleEffectInstance* e = findOrCreateEffect(entity, effect, tag)) e->burst(*this);
}

void EffectSystem::startLoopingEffect(SafeClass* entity, const std::string& effect, const std::string& tag) {
    // Setting a flag makes repeated starts harmless: two starts still have one emitter, and one
    // stop ends it.
    if (ParticleEffectInstance* e = findOrCreateEffect(entity, effect, tag)) e->emitting = true;
}

void EffectSystem::stopLoopingEffect(SafeClass* entity, const std::string& effect, const std::string& tag) {
    // The entity stays bound, so a later start finds this instance again. It goes to the pool only
    // when the entity is gone and its particles are used up.
    if (ParticleEffectInstance* e = findEffect(entity, modelPoint(entity, tag), effect)) e->emitting = false;
}

// ---- Beams ----

void EffectSystem::startBeam(SafeClass* entity, const std::string& tag, const std::string& beam) {
    if (!mayStart(entity)) return;
    const int32_t tagIndex = modelPoint(entity, tag);
    BeamInstance* found = nullptr;
    for (BeamInstance* b : beams_)
        if (b->entity.get() == entity && b->tagIndex == tagIndex && b->name == beam) found = b;
    if (!found) {
        found = take(freeBeams_, madeBeams_);
        found->entity.assign(entity);
        found->tagName = tag;
        found->tagIndex = tagIndex;
        requestDefinition(beam, found->handle);
        found->name = found->handle.isSet() ? beam : std::string();
        beams_.push_back(found);
    }
    // Runs for a found beam too, which draws a new random end point if the definition has one.
    found->start(random());
}

void EffectSystem::stopBeam(SafeClass* entity, const std::string& beam, const std::string& tag) {
    // The beam's name comes before the tag here, but after it in startBeam(). Both are strings, so
    // the compiler does not notice a swap.
    if (!mayStart(entity)) return;
    const int32_t tagIndex = modelPoint(entity, tag);
    for (BeamInstance* b : beams_)
        if (b->entity.get() == entity && b->tagIndex == tagIndex && b->name == beam) {
            b->active = false;
            // Unbinding leaves the beam where it is while its life runs out. A new start with the
            // same names no longer finds it and makes a second beam beside the fading one.
            b->entity.assign(nullptr);
            return;
        }
}

// ---- Swipes ----

SwipeInstance* EffectSystem::findSwipe(SafeClass* entity, const std::string& swipe, int32_t first, int32_t second,
                                       int32_t location, int32_t attachment) {
    // Tag numbers belong to a model, so tag 2 on the body and tag 2 on a weapon are different
    // points; location and attachment have to match as well. Swipes driven by a particle are
    // passed over, as they have no tags of their own.
    for (SwipeInstance* s : swipes_)
        if (s->entity.get() == entity && !s->particle && s->name == swipe && s->firstTag == first &&
            s->secondTag == second && s->location == location && s->attachmentTag == attachment)
            return s;
    return nullptr;
}

namespace {
// The location and both tags of a swipe on the entity's model or on the
// model of an equipment slot.
void swipeTags(SafeClass* entity, const std::string& first, const std::string& second, const std::string& location,
               int32_t& locationIndex, int32_t& firstTag, int32_t& secondTag) {
    locationIndex = EquipedLocation::None;
    if (!location.empty()) {
        const int32_t found = equipedLocationFromName(location);
        // A name that is unknown or out of range falls back to the entity's own model.
        if (found >= 0 && found < EquipedLocation::None) locationIndex = found;
    }
    if (locationIndex != EquipedLocation::None && gEffectHost) {
        firstTag = gEffectHost->equipmentPoint(entity, locationIndex, first);
        secondTag = gEffectHost->equipmentPoint(entity, locationIndex, second);
    } else {
        firstTag = modelPoint(entity, first);
        secondTag = modelPoint(entity, second);
    }
}
}  // namespace

void EffectSystem::startSwipe(SafeClass* entity, const std::string& swipe, const std::string& first,
                              const std::string& second, const std::string& location) {
    if (!mayStart(entity)) return;
    int32_t where = 0, a = -1, b = -1;
    swipeTags(entity, first, second, location, where, a, b);
    // The tags are looked up afresh on each call and serve as the key; the stored ones are set
    // only when the swipe is made.
    SwipeInstance* s = findSwipe(entity, swipe, a, b, where, -1);
    if (!s) {
        s = takeSwipe();
        s->entity.assign(entity);
        requestDefinition(swipe, s->handle);
        s->name = s->handle.isSet() ? swipe : std::string();
        s->firstTagName = first;
        s->secondTagName = second;
        s->firstTag = a;
        s->secondTag = b;
        s->location = where;
    }
    s->active = true;
}

void EffectSystem::stopSwipe(SafeClass* entity, const std::string& swipe, const std::string& first,
                             const std::string& second, const std::string& location) {
    if (!mayStart(entity)) return;
    int32_t where = 0, a = -1, b = -1;
    swipeTags(entity, first, second, location, where, a, b);
    if (SwipeInstance* s = findSwipe(entity, swipe, a, b, where, -1)) {
        s->active = false;
        // The points already traced stay and fade. Without the entity a new start makes a fresh
        // ribbon and does not join its first pair to the end of this one.
        s->entity.assign(nullptr);
    }
}

void EffectSystem::startAttachmentSwipe(SafeClass* entity, const std::string& swipe, const std::string& first,
                                        const std::string& second, const std::string& attachment) {
    if (!mayStart(entity) || !gEffectHost) return;
    const int32_t at = modelPoint(entity, attachment);
    if (at < 0) return;
    SafeClass* attached = gEffectHost->attachedEntity(entity, at);
    if (!attached) return;
    // The two points belong to the attached entity's model, but the swipe is bound to the carrier.
    // The swipe's update asks again what hangs at the attachment tag, and so follows it there.
    const int32_t a = modelPoint(attached, first), b = modelPoint(attached, second);
    SwipeInstance* s = findSwipe(entity, swipe, a, b, EquipedLocation::None, at);
    if (!s) {
        s = takeSwipe();
        s->entity.assign(entity);
        requestDefinition(swipe, s->handle);
        s->name = s->handle.isSet() ? swipe : std::string();
        s->firstTagName = first;
        s->secondTagName = second;
        s->firstTag = a;
        s->secondTag = b;
        s->attachmentTagName = attachment;
        s->attachmentTag = at;
    }
    s->active = true;
}

void EffectSystem::stopAttachmentSwipe(SafeClass* entity, const std::string& attachment, const std::string& swipe,
                                       const std::string& first, const std::string& second) {
    if (!mayStart(entity) || !gEffectHost) return;
    const int32_t at = modelPoint(entity, attachment);
    SafeClass* attached = at >= 0 ? gEffectHost->attachedEntity(entity, at) : nullptr;
    // The tag numbers come from the attached entity's model, so this has to be called while that
    // entity is still attached.
    if (!attached) return;
    if (SwipeInstance* s = findSwipe(entity, swipe, modelPoint(attached, first), modelPoint(attached, second),
                                     EquipedLocation::None, at)) {
        s->active = false;
        s->entity.assign(nullptr);
    }
}

SwipeInstance* EffectSystem::startParticleSwipe(SafeClass* entity, const std::string& swipe, Particle* particle) {
    SwipeInstance* found = nullptr;
    // The particle is part of the key, so several particles of one effect each drag a ribbon of
    // their own.
    for (SwipeInstance* s : swipes_)
        if (s->entity.get() == entity && s->name == swipe && s->particle == particle) found = s;
    if (!found) {
        found = takeSwipe();
        found->entity.assign(entity);
        requestDefinition(swipe, found->handle);
        found->name = found->handle.isSet() ? swipe : std::string();
        found->particle = particle;
    }
    found->active = true;
    return found;
}

// ---- The frame ----

void EffectSystem::update(float dt) {
    // A pause still runs the updates with a step of 0, so that effects keep to their entities
    // while nothing ages.
    if (gEffectHost && gEffectHost->paused())
        dt = 0.0f;
    else
        dt = std::min(dt, kLongestStep);
    // Written as a negated test so that it catches NaN as well as negative steps, since each
    // comparison with NaN is false.
    if (!(dt >= 0.0f)) dt = 0.0f;
    // Effects go first: a swipe tied to a particle reads the position that particle has after this
    // frame's move.
    for (ParticleEffectInstance* e : effects_) e->update(*this, dt);
    for (BeamInstance* b : beams_) b->update(random(), dt);
    for (SwipeInstance* s : swipes_) s->update(*this, dt);
    freeFinished();
}

void EffectSystem::freeFinished() {
    for (size_t i = 0; i < effects_.size();) {
        ParticleEffectInstance* e = effects_[i];
        // All three must hold. An instance that still has particles cannot be reset, and one whose
        // entity lives may be started again.
        if (!e->emitting && !e->entity.get() && e->particles.empty()) {
            e->reset();
            freeEffects_.push_back(e);
            // The next instance moves into this place, so the index stays where it is.
            effects_.erase(effects_.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
    for (size_t i = 0; i < beams_.size();) {
        BeamInstance* b = beams_[i];
        // A stopped beam waits here until its life is used up; update() brings that down by dt /
        // maxAge.
        if (!b->active && b->life <= 0.0f) {
            b->reset(random());
            freeBeams_.push_back(b);
            beams_.erase(beams_.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
    for (size_t i = 0; i < swipes_.size();) {
        SwipeInstance* s = swipes_[i];
        // A stopped ribbon stays until its last pair has faded, which also means that reset() has
        // no points to lose.
        if (!s->active && s->points.empty()) {
            // Its particle may live on: it drags nothing now.
            if (s->particle) s->particle->swipe = nullptr;
            s->reset();
            freeSwipes_.push_back(s);
            swipes_.erase(swipes_.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
}

void EffectSystem::queueSurfaces() {
    for (const ParticleEffectInstance* e : effects_) e->queue();
    for (const BeamInstance* b : beams_) b->queue();
    // One sample buffer serves all swipes, so its storage is reused from swipe to swipe and from
    // frame to frame.
    for (const SwipeInstance* s : swipes_) s->queue(samples_);
}

void EffectSystem::shutdown() {
    // Live effects own their particles and live swipes their points, so these go with them. Pooled
    // instances were given back empty and need only themselves deleted.
    for (ParticleEffectInstance* e : effects_) {
        for (Particle* p : e->particles) delete p;
        delete e;
    }
    for (ParticleEffectInstance* e : freeEffects_) delete e;
    for (BeamInstance* b : beams_) delete b;
    for (BeamInstance* b : freeBeams_) delete b;
    for (SwipeInstance* s : swipes_) {
        for (SwipePoint* p : s->points) delete p;
        delete s;
    }
    for (SwipeInstance* s : freeSwipes_) delete s;
    for (Particle* p : freeParticles_) delete p;
    for (SwipePoint* p : freeSwipePoints_) delete p;
    effects_.clear();
    freeEffects_.clear();
    beams_.clear();
    freeBeams_.clear();
    swipes_.clear();
    freeSwipes_.clear();
    freeParticles_.clear();
    freeSwipePoints_.clear();
    // The counts must return to 0 with the pools, as take() sizes its reserve by them. The lists
    // are now empty too, so the destructor may call this again after an explicit shutdown.
    madeEffects_ = madeBeams_ = madeSwipes_ = madeParticles_ = madeSwipePoints_ = 0;
    delete ownRandom_;
    ownRandom_ = nullptr;
}

// Particles and points in use are summed over the live instances, and the free figures are the
// pool sizes. For effects, beams and swipes the live and free numbers add up to the records made.
EffectCounts EffectSystem::counts() const {
    EffectCounts c;
    c.effects = effects_.size();
    c.beams = beams_.size();
    c.swipes = swipes_.size();
    for (const ParticleEffectInstance* e : effects_) c.particles += e->particles.size();
    for (const SwipeInstance* s : swipes_) c.swipePoints += s->points.size();
    c.freeEffects = freeEffects_.size();
    c.freeBeams = freeBeams_.size();
    c.freeSwipes = freeSwipes_.size();
    c.freeParticles = freeParticles_.size();
    c.freeSwipePoints = freeSwipePoints_.size();
    return c;
}
