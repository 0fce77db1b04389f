/*
 * Collects lights into a table of slots and sums them up for a point, a model or a vertex.
 * addLight fills the table and, once it is full, lets chooseLightSlot pick the slot to give up;
 * setLight works out a slot's falloff once, ahead of the queries. Distances are taken in the frame
 * of the focus's level, so setFocus places the slots again when that level changes. Such changes
 * move stamp_, which tells lightFromNormal that its kept sphere is stale.
 */
#include "graphics/lighting/LightingSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/console/HostContracts.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/Print.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"

LightingSystem* gLightingSystem = nullptr;
LightingSystem::Hooks LightingSystem::hooks;

namespace {
constexpr float kPi = 3.14159265358979f;

bool finite(const Vec3& c) { return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z); }

// The colour table's black (colour 10), exactly.
bool isBlack(const Vec3& c) {
    Vec3 black{0.0f, 0.0f, 0.0f};
    if (gColorSystem) {
        const Color table = gColorSystem->getColor(10);
        black = Vec3{table.red, table.green, table.blue};
    }
    return c.x == black.x && c.y == black.y && c.z == black.z;
}

// Brightest component at 1 at most, nothing below 0.
Vec3 limited(Vec3 c, float visibility) {
    // Visibility goes in before the cap: (2, 1, 0.5) at 0.5 becomes (1, 0.5, 0.25) and is scaled
    // no further. Parts that dark lights made negative end at 0.
    c = c * visibility;
    const float top = std::max({c.x, c.y, c.z});
    if (top >= 1.0f) c = c * (1.0f / top);
    return Vec3{std::max(c.x, 0.0f), std::max(c.y, 0.0f), std::max(c.z, 0.0f)};
}

bool paused() { return gameClient().gamePaused(); }
}  // namespace

LightingSystem::LightingSystem() { setMaxLights(16); }

void LightingSystem::load() {
    const DatabaseEntry* entry = gDatabase ? gDatabase->findEntry("LightingSystem") : nullptr;
    if (!entry) {
        printError("LightingSystem database entry not found!\n");
        return;
    }
    // setLight works the two falloff multipliers into each slot, so lights set before a load keep
    // their old shape; linearFalloff is read when light is asked for.
    linearFalloff = entry->getInt("linearFalloff") != 0;
    falloffMinMultiplier = entry->getFloat("falloffMinMultiplier");
    falloffMaxMultiplier = entry->getFloat("falloffMaxMultiplier");
    topSphereColorMult = entry->getFloat("TopSphereColorMult");
    bottomSphereColorMult = entry->getFloat("BottomSphereColorMult");
    ambientSphereColorMult = entry->getFloat("AmbientSphereColorMult");
    directSphereColorMult = entry->getFloat("DirectSphereColorMult");
}

void LightingSystem::setMaxLights(int32_t count) {
    // A typed 0 or a huge number must neither empty the list nor size it
    // to gigabytes.
    count = std::clamp(count, 1, kMostLights);
    if (count == capacity_) return;
    capacity_ = count;
    extendedCapacity_ = count + 2;
    // New slots start without a level and are not read by the queries until used_ covers them.
    LightSlot fresh;
    fresh.position = WorldPosition{-1, 0.0f, 0.0f, true};
    slots_.resize(size_t(extendedCapacity_), fresh);
    used_ = std::min(used_, extendedCapacity_);
    ++stamp_;
}

void LightingSystem::clear() {
    if (paused()) return;
    used_ = 0;
    ++stamp_;
}

void LightingSystem::setFocus(const WorldPosition& focus) {
    // Within one level the slots' local positions still hold. A new level works them out afresh
    // from slot.position, which is never converted itself, so repeated changes add no error.
    const bool moved = focus.level != focus_.level;
    focus_ = focus;
    if (!moved) return;
    for (int32_t i = 0; i < used_; ++i) placeInFocus(slots_[size_t(i)]);
    ++stamp_;
}

WorldPosition LightingSystem::inFocusLevel(float x, float y) const { return WorldPosition{focus_.level, x, y, true}; }

void LightingSystem::placeInFocus(LightSlot& slot) const {
    // A negative level on either side leaves nothing to convert between, and the coordinates are
    // taken as they stand.
    WorldPosition p = slot.position;
    if (p.level >= 0 && focus_.level >= 0 && p.level != focus_.level) p.convertToArea(focus_.level);
    slot.local = Vec2{p.x, p.y};
}

void LightingSystem::addLight(int32_t kind, const WorldPosition& position, const Vec3& color, float radius) {
    if (paused()) return;
    // One NaN would poison every vertex colour it reaches.
    if (!finite(color) || !std::isfinite(radius)) return;
    const int32_t stored = kind == LightKind::Extended ? LightKind::Normal : kind;
    // With 16 lights a Normal one finds the table full at 16, an Extended one at 18. This looks at
    // kind because stored no longer tells them apart.
    const int32_t limit = kind == LightKind::Extended || kind == LightKind::Ambient ? extendedCapacity_ : capacity_;
    if (used_ < limit) {
        if ((radius <= 0.0f && stored != LightKind::Ambient) || isBlack(color)) return;
        const float scaled = stored != LightKind::Ambient && position.level != -1 ? radius * radiusScale : radius;
        setLight(used_, position, color, scaled, stored);
        ++used_;
        return;
    }
    const int32_t slot = chooseLightSlot(position, kind);
    if (slot >= 0) setLight(slot, position, color, radius, stored);
}

void LightingSystem::addModelLight(const ResourceHandle& model, const WorldPosition& position) {
    if (!model.isSet() || !gResourceSystem || !gResourceSystem->isSlotLoaded(model.index)) return;
    const auto* resource = dynamic_cast<const ModelResource*>(gResourceSystem->getResourceIfPresent(model.index));
    if (!resource) return;
    const Color& c = resource->lightColor;
    addLight(LightKind::Normal, position, Vec3{c.red, c.green, c.blue}, resource->lightIntensity);
}

// Looks for the used slot farthest from the focus. Ambient slots are never given up, so a table
// holding nothing else gives -1. Extended and Ambient requests take the farthest slot at any
// distance; others must lie strictly nearer. With slots at 3 and 10, a Normal light at 6 (36 <
// 100) replaces the second, one at 10 is dropped.
int32_t LightingSystem::chooseLightSlot(const WorldPosition& position, int32_t kind) const {
    int32_t farthest = -1;
    float farthestSquared = -1.0f;
    for (int32_t i = 0; i < used_; ++i) {
        const LightSlot& slot = slots_[size_t(i)];
        if (slot.kind == LightKind::Ambient) continue;
        const float dx = slot.local.x - focus_.x, dy = slot.local.y - focus_.y;
        const float squared = dx * dx + dy * dy;
        if (squared > farthestSquared) {
            farthestSquared = squared;
            farthest = i;
        }
    }
    if (farthest < 0) return -1;
    if (kind == LightKind::Extended || kind == LightKind::Ambient) return farthest;
    WorldPosition p = position;
    if (p.level >= 0 && focus_.level >= 0 && p.level != focus_.level) p.convertToArea(focus_.level);
    const float dx = p.x - focus_.x, dy = p.y - focus_.y;
    return dx * dx + dy * dy < farthestSquared ? farthest : -1;
}

void LightingSystem::setLight(int32_t index, const WorldPosition& position, const Vec3& color, float radius,
                              int32_t kind) {
    if (index < 0 || index >= int32_t(slots_.size())) return;
    if (!finite(color) || !std::isfinite(radius)) return;
    LightSlot& slot = slots_[size_t(index)];
    slot.position = position;
    slot.color = color;
    slot.kind = kind == LightKind::Extended ? LightKind::Normal : kind;
    // A radius of 100 with multipliers 0.5 and 2 is fully lit up to 50, and its linear fall ends
    // at 100: span is 50, falloffScale 0.02. A max multiplier of 1 or less leaves no span, and the
    // scale stays 0 instead of being divided by it.
    slot.radius = radius * falloffMinMultiplier;
    slot.innerSquared = slot.radius * slot.radius;
    const float outer = slot.radius * falloffMaxMultiplier;
    slot.outerSquared = outer * outer;
    const float span = (falloffMaxMultiplier - 1.0f) * slot.radius;
    slot.falloffScale = span > 0.0f ? 1.0f / span : 0.0f;
    placeInFocus(slot);
    ++stamp_;
}

namespace {
// How much of a slot's colour reaches a point; false for none. Dark lights
// give a negative amount.
inline bool amountAt(const LightSlot& slot, float x, float y, bool linear, float& amount) {
    if (slot.kind == LightKind::Ambient) {
        amount = 1.0f;
        return true;
    }
    if (slot.kind != LightKind::Normal && slot.kind != LightKind::Dark) return false;
    const float dx = x - slot.local.x, dy = y - slot.local.y;
    const float squared = dx * dx + dy * dy;
    amount = 1.0f;
    if (squared >= slot.innerSquared) {
        if (linear) {
            // Within the fall: from 1 at the radius to 0 at its outer edge.
            if (squared >= slot.outerSquared) return false;
            // With a radius of 50 and a scale of 0.02, distance 75 gives 1 - 25 x 0.02 = 0.5.
            amount = 1.0f - (std::sqrt(squared) - slot.radius) * slot.falloffScale;
        } else {
            // A point exactly on a light of radius 0 would divide by zero. This fall has no outer
            // edge: a radius of 50 still gives 0.25 at distance 200.
            if (!(squared > 0.0f)) return false;
            amount = slot.radius / std::sqrt(squared);
        }
    }
    if (slot.kind == LightKind::Dark) amount = -amount;
    return true;
}
}  // namespace

bool LightingSystem::contribution(const LightSlot& slot, float x, float y, Vec3& out) const {
    float amount = 0.0f;
    if (!amountAt(slot, x, y, linearFalloff, amount)) return false;
    out = slot.color * amount;
    return true;
}

Vec3 LightingSystem::lightAt(float x, float y) const {
    // Slots add up without a limit and only the total is scaled: (2, 1, 0.5) becomes (1, 0.5,
    // 0.25). Visibility comes after the cap, so a factor of 0.5 halves even an overbright sum.
    Vec3 sum;
    const LightSlot* slot = slots_.data();
    const bool linear = linearFalloff;
    for (int32_t i = 0; i < used_; ++i, ++slot) {
        float amount = 0.0f;
        if (!amountAt(*slot, x, y, linear, amount)) continue;
        sum.x += slot->color.x * amount;
        sum.y += slot->color.y * amount;
        sum.z += slot->color.z * amount;
    }
    const float top = std::max({sum.x, sum.y, sum.z});
    if (top >= 1.0f) sum = sum * (1.0f / top);
    sum = sum * lightVisibility(inFocusLevel(x, y));
    return Vec3{std::max(sum.x, 0.0f), std::max(sum.y, 0.0f), std::max(sum.z, 0.0f)};
}

Vec3 LightingSystem::lightAtPosition(const WorldPosition& position) const {
    WorldPosition p = position;
    if (p.level >= 0 && focus_.level >= 0 && p.level != focus_.level) p.convertToArea(focus_.level);
    return lightAt(p.x, p.y);
}

float LightingSystem::lightVisibility(const WorldPosition& position) const {
    if (position.level < 0 || !hooks.visibilityFactor) return 1.0f;
    const float f = hooks.visibilityFactor(position);
    // Explored ground loses only half as much: 0.4 becomes 0.7, and 0 becomes 0.5.
    if (f < 1.0f && hooks.exploredAt && hooks.exploredAt(position) >= 0.5f) return (f + 1.0f) / 2.0f;
    return f;
}

void LightingSystem::computeLightSphere(const WorldPosition& position, const Vec2& facing, LightSphere& sphere) const {
    WorldPosition p = position;
    if (p.level >= 0 && focus_.level >= 0 && p.level != focus_.level) p.convertToArea(focus_.level);
    const float angle = std::atan2(facing.y, facing.x) - kPi / 2.0f;
    const Vec2 right{std::cos(angle), std::sin(angle)};
    const Vec2 directions[4] = {right, right * -1.0f, facing, facing * -1.0f};
    for (Vec3& c : sphere.colors) c = Vec3{};
    for (int32_t i = 0; i < used_; ++i) {
        const LightSlot& slot = slots_[size_t(i)];
        Vec3 c;
        if (!contribution(slot, p.x, p.y, c)) continue;
        Vec2 v{slot.local.x - p.x, slot.local.y - p.y};
        // A light on top of the model has no usable direction. Moving it 8 units along the facing
        // makes it light the front and keeps a zero vector from vec2Normalize.
        if (vec2Length(v) < 8.0f) v = v + facing * 8.0f;
        vec2Normalize(v);
        for (int d = 0; d < 4; ++d) {
            if (slot.kind == LightKind::Ambient) {
                sphere.colors[d] = sphere.colors[d] + c;
                continue;
            }
            // Sides turned away still get this share. With weights of 0.3 ambient and 0.7 direct,
            // a light straight ahead gives the facing its full colour and the other three sides
            // 0.3 of it.
            sphere.colors[d] = sphere.colors[d] + c * ambientSphereColorMult;
            const float dot = vec2Dot(directions[d], v);
            if (dot > 0.0f) sphere.colors[d] = sphere.colors[d] + c * (dot * directSphereColorMult);
        }
    }
    // Built from the sides before they are limited. The bottom derives from the top, so
    // topSphereColorMult acts on both.
    sphere.colors[4] = (sphere.colors[0] + sphere.colors[1] + sphere.colors[2] + sphere.colors[3]) * topSphereColorMult;
    sphere.colors[5] = sphere.colors[4] * bottomSphereColorMult;
    const float visibility = lightVisibility(p);
    for (Vec3& c : sphere.colors) c = limited(c, visibility);
}

Vec3 LightingSystem::lightAt(const Vec3& point) const { return lightAt(point.x, point.y); }

float LightingSystem::lineOfSightFactor(const Vec3& origin) const {
    return lightVisibility(inFocusLevel(origin.x, origin.y));
}

Vec3 LightingSystem::lightFromNormal(const StageBatch& batch, int32_t vertex) const {
    // The model faces along its frame's x axis; world = rotation x local.
    Vec2 facing{1.0f, 0.0f};
    if (batch.rotation) facing = Vec2{batch.rotation->m[0], batch.rotation->m[3]};
    const Vec3 origin = batch.origin;
    // Vertices of one batch share a sphere, so it is worked out again only after a change of
    // lights, origin or facing. stamp_ starts above sphereStamp_, which makes the first call
    // compute.
    if (!batch.lightSphere && (sphereStamp_ != stamp_ || !(sphereOrigin_ == origin) || !(sphereFacing_ == facing))) {
        computeLightSphere(inFocusLevel(origin.x, origin.y), facing, sphere_);
        sphereStamp_ = stamp_;
        sphereOrigin_ = origin;
        sphereFacing_ = facing;
    }
    const float* n = batch.normals + size_t(vertex) * 3;
    const Vec3* c = batch.lightSphere ? batch.lightSphere : sphere_.colors;
    // Takes one colour per axis, weighted by the normal's component. With the facing along +x the
    // left side is +y, hence c[1] for a positive n[1]. A normal of (0.6, 0.8, 0) gives 0.8 of the
    // left plus 0.6 of the facing.
    return (n[1] > 0.0f ? c[1] : c[0]) * std::fabs(n[1]) + (n[0] >= 0.0f ? c[2] : c[3]) * std::fabs(n[0]) +
           (n[2] >= 0.0f ? c[4] : c[5]) * std::fabs(n[2]);
}
