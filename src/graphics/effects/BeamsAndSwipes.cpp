// Beams (strips from a tag to an end point) and swipes (ribbons traced by two
// points that move with an entity).
#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/effects/EffectHost.h"
#include "graphics/effects/EffectSystem.h"

namespace {
// Shown: not the hero's table mirror, and its parent (or itself) not faded out.
bool isShown(SafeClass* entity) {
    // With no entity or no host there is nothing to ask, so the answer is yes. A beam whose entity
    // is gone is therefore still queued while its life runs out.
    if (!entity || !gEffectHost) return true;
    if (gEffectHost->isLocalPlayerMirror(entity)) return false;
    SafeClass* parent = gEffectHost->parent(entity);
    // An attached entity is judged by its parent's opacity alone; its own is not asked.
    return gEffectHost->opacity(parent ? parent : entity) > 0.0f;
}
}  // namespace

// ---- Beams ----

void BeamInstance::reset(RandomSystem& random) {
    // The pool hands records out as they were given back, so whatever startBeam() and start() do
    // not set has to be put right here.
    entity.assign(nullptr);
    tagName.clear();
    tagIndex = -1;
    name.clear();
    handle.release();
    active = false;
    // start() does not touch the life, so the full life of the next beam comes from this line.
    life = 1.0f;
    endOffset = Vec3{};
    color[0] = color[1] = color[2] = 1.0f;
    changeTimer = 0.0f;
    seed = int32_t(random.step(RandomGeneral));
}

// Null while the resource is not present or is of another kind, so callers look it up again each
// time and must cope with null.
const BeamDefinition* BeamInstance::definition() const {
    if (!handle.isSet() || !gResourceSystem) return nullptr;
    return dynamic_cast<const BeamDefinition*>(gResourceSystem->getResourceIfPresent(handle.index));
}

void BeamInstance::start(RandomSystem& random) {
    active = true;
    const BeamDefinition* d = definition();
    if (d && d->randomEndPoint > 0.0f) {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        // The random unit vector of the shared helpers, on the client's stream.
        do {
            // Each coordinate is 2r - 1, so a draw of 0.75 gives 0.5. The point with all three at
            // zero has no direction to normalize and is drawn again.
            x = random.randomFloat(RandomGeneral) * 2.0f - 1.0f;
            y = random.randomFloat(RandomGeneral) * 2.0f - 1.0f;
            z = random.randomFloat(RandomGeneral) * 2.0f - 1.0f;
        } while (x == 0.0f && y == 0.0f && z == 0.0f);
        Vec3 v{x, y, z};
        vec3Normalize(v);
        endOffset = v * d->randomEndPoint;
    }
}

// While the entity lives the end points follow it. Once it is gone the beam turns inactive, keeps
// its last end points and only its life runs on.
void BeamInstance::update(RandomSystem& random, float dt) {
    SafeClass* e = entity.get();
    if (!e) active = false;
    const BeamDefinition* d = definition();
    if (!d) return;
    if (e && gEffectHost) {
        if (d->endPointsFromEntity) {
            WorldPosition3 a, b;
            // A missing end keeps the last shape for this frame.
            if (!gEffectHost->beamEnds(e, a, b)) return;
            startPoint = a;
            endPoint = b;
        } else {
            Matrix3 rotation;
            WorldPosition3 at;
            if (gEffectHost->tagTransform(e, tagIndex, at, rotation)) {
                startPoint = at;
                // A random end is the offset drawn by start() and does not turn with the tag.
                // Otherwise the end lies along the first three values of the tag's rotation,
                // length units away.
                if (d->randomEndPoint > 0.0f)
                    endPoint = at.offsetBy(endOffset);
                else
                    endPoint = at.offsetBy(Vec3{rotation.m[0], rotation.m[1], rotation.m[2]} * d->length);
            }
        }
    }
    if (e) {
        changeTimer += dt;
        if (changeTimer >= d->changeTime) {
            seed = int32_t(random.step(RandomGeneral));
            // Subtracting keeps the remainder: a change time of 0.1 reached at 0.12 leaves 0.02
            // for the next round.
            changeTimer -= d->changeTime;
            // A change time of 0 or less changes every frame, never more.
            if (changeTimer >= d->changeTime) changeTimer = 0.0f;
        }
    }
    // Life falls only after the beam has stopped, so maxAge is the time of the fade and not of the
    // whole beam. With maxAge 0.5 and frames of 0.05 each frame takes 0.1.
    if (!active) life = d->maxAge > 0.0f ? life - dt / d->maxAge : 0.0f;
    // An additive beam fades by darkening its colour. Others keep their colour, and the life goes
    // to queueBeam() as well.
    for (int i = 0; i < 3; ++i) color[i] = d->additive ? d->color[i] * life : d->color[i];
}

int32_t BeamInstance::segments(const BeamDefinition& d) const {
    int32_t n = 1;
    if (d.numSegments >= 1) {
        n = d.numSegments;
    } else if (d.segmentLength > 0.0f) {
        // A beam 95 long with segments of 10 gets floor(9.5) = 9. The limit is applied while the
        // count is still a float, so a huge length cannot overflow the conversion to int.
        const float count = std::floor(vec3Length(startPoint.offsetTo(endPoint)) / d.segmentLength);
        n = count >= 1.0f ? int32_t(std::min(count, float(kMaxBeamSegments))) : 1;
    }
    return std::clamp(n, 1, kMaxBeamSegments);
}

void BeamInstance::queue() const {
    SafeClass* e = entity.get();
    if (!isShown(e) || !gGraphicsSystem) return;
    const BeamDefinition* d = definition();
    // A beam without a tag is not drawn, unless the entity supplies both ends.
    if (!d || (tagIndex == -1 && !d->endPointsFromEntity)) return;
    const float widths[3] = {d->startSize, d->size, d->endSize};
    gGraphicsSystem->queueBeam(startPoint, endPoint, segments(*d), widths, d->minOffset, d->maxOffset, color, life,
                               seed, d->shader);
}

// ---- Swipes ----

void SwipeInstance::reset() {
    handle.release();
    name.clear();
    entity.assign(nullptr);
    particle = nullptr;
    firstTagName.clear();
    secondTagName.clear();
    attachmentTagName.clear();
    firstTag = secondTag = attachmentTag = -1;
    location = 17;
    active = false;
    timer = 0.0f;
    // This drops the pointers without giving the points back, so a swipe may be reset only when it
    // has none left, as freeFinished() checks.
    points.clear();
}

const SwipeDefinition* SwipeInstance::definition() const {
    if (!handle.isSet() || !gResourceSystem) return nullptr;
    return dynamic_cast<const SwipeDefinition*>(gResourceSystem->getResourceIfPresent(handle.index));
}

void SwipeInstance::update(EffectSystem& system, float dt) {
    SafeClass* e = entity.get();
    if (!e) active = false;
    const SwipeDefinition* d = definition();
    if (!d) return;
    timer += dt;
    // An active swipe has a live entity here. One call adds at most one pair: with an update time
    // of 0.02 and a frame of 0.05, one pair is added and 0.03 stays on the timer.
    if (active && timer >= d->updateTime) {
        WorldPosition3 a, b;
        bool found = false;
        Matrix3 unused;
        if (particle) {
            // The ribbon's edges lie one width to either side of the particle along x, so a width
            // of 3 gives x - 3 and x + 3.
            const Vec3 side{particle->width, 0.0f, 0.0f};
            a = particle->position.offsetBy(side * -1.0f);
            b = particle->position.offsetBy(side);
            found = true;
        } else if (attachmentTag >= 0) {
            SafeClass* attached = gEffectHost ? gEffectHost->attachedEntity(e, attachmentTag) : nullptr;
            if (!attached) return;
            found = gEffectHost->tagTransform(attached, firstTag, a, unused) &&
                    gEffectHost->tagTransform(attached, secondTag, b, unused);
        } else if (location != 17) {
            found = gEffectHost && gEffectHost->equipmentTagTransform(e, location, firstTag, a, unused) &&
                    gEffectHost->equipmentTagTransform(e, location, secondTag, b, unused);
        } else {
            found = gEffectHost && gEffectHost->tagTransform(e, firstTag, a, unused) &&
                    gEffectHost->tagTransform(e, secondTag, b, unused);
        }
        if (found) {
            SwipePoint* point = system.takeSwipePoint();
            point->first = a;
            point->second = b;
            // The script's alpha is both the first opacity and the first life, so a pair starting
            // at 0.5 is gone after half of maxAge.
            point->life = d->alpha;
            points.push_back(point);
        }
        timer -= d->updateTime;
    }
    // A pair lives maxAge seconds; with none it goes at once.
    const float drop = d->maxAge > 0.0f ? dt / d->maxAge : 2.0f;
    // Survivors move down in place, which keeps the pairs in the order they were traced; the
    // ribbon is built in that order.
    size_t kept = 0;
    for (SwipePoint* point : points) {
        point->life -= drop;
        if (point->life < 0.0f || d->maxAge <= 0.0f)
            system.giveSwipePoint(point);
        else
            points[kept++] = point;
    }
    points.resize(kept);
}

void SwipeInstance::queue(std::vector<SwipeSample>& scratch) const {
    SafeClass* e = entity.get();
    if (!isShown(e) || !gGraphicsSystem) return;
    if (!particle && (firstTag < 0 || secondTag < 0)) return;
    const SwipeDefinition* d = definition();
    // One pair has nothing to join to; a strip needs two.
    if (!d || points.size() < 2) return;
    // The buffer is shared by the swipes of a frame, so it is emptied before each one.
    scratch.clear();
    for (const SwipePoint* point : points) {
        SwipeSample sample;
        sample.base = gGraphicsSystem->toCameraArea(point->first);
        sample.tip = gGraphicsSystem->toCameraArea(point->second);
        // The script may give an alpha above 1, so it is limited here and not in the stored life.
        sample.alpha = std::clamp(point->life, 0.0f, 1.0f);
        scratch.push_back(sample);
    }
    gGraphicsSystem->queueSwipe(scratch, d->color, d->shader);
}
