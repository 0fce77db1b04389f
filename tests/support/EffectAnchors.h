#pragma once
// Fixture anchors for the effects: places with named tags that effects bind
// to, and a host that answers for them as the client answers for its
// entity mirrors.
#include <map>
#include <string>

#include "engine/core/RandomSystem.h"
#include "engine/data/SafeClass.h"
#include "engine/resources/ModelResource.h"
#include "graphics/effects/EffectHost.h"
#include "graphics/effects/EffectSystem.h"

// Something an effect can be bound to: a place, named tags above it, and
// the answers the client would give about it.
struct Anchor : SafeClass {
    WorldPosition3 at{0, 100.0f, 100.0f, 10.0f, false};
    std::map<std::string, Vec3> tags{{"root", Vec3{}},
                                     {"tag_top", Vec3{0.0f, 0.0f, 20.0f}},
                                     {"tag_a", Vec3{0.0f, 0.0f, 5.0f}},
                                     {"tag_b", Vec3{0.0f, 0.0f, 25.0f}}};
    Anchor* parentAnchor = nullptr;
    float opacity = 1.0f;
    bool hidden = false;
    bool dead = false;
    bool localMirror = false;
    // Set: the tags are the points of this model posed at that frame of that
    // animation, as an entity mirror answers for its body model.
    const ModelResource* model = nullptr;
    int32_t animation = 0;
    float frame = 0.0f;
    float scale = 1.0f;
    Matrix3 orientation = unitRotation();
};

class AnchorHost final : public EffectHost {
public:
    static Anchor* of(SafeClass* e) { return static_cast<Anchor*>(e); }
    bool tagTransform(SafeClass* e, int32_t tag, WorldPosition3& where, Matrix3& rotation) override {
        const Anchor* a = of(e);
        where = a->at;
        rotation = unitRotation();
        if (a->model) {
            // A point the model lacks leaves the anchor's own place.
            a->model->pointWorldTransform(a->animation, a->at, a->orientation, tag, a->frame, a->scale, -1, 0.0f, where,
                                          rotation);
            return true;
        }
        int32_t i = 0;
        for (const auto& [name, offset] : of(e)->tags)
            if (i++ == tag) where = where.offsetBy(offset);
        return true;
    }
    int32_t modelPoint(SafeClass* e, const std::string& name) override {
        if (of(e)->model) return of(e)->model->findPoint(name);
        int32_t i = 0;
        for (const auto& entry : of(e)->tags) {
            if (entry.first == name) return i;
            ++i;
        }
        return -1;
    }
    SafeClass* parent(SafeClass* e) override { return of(e)->parentAnchor; }
    float opacity(SafeClass* e) override { return of(e)->opacity; }
    bool hidden(SafeClass* e) override { return of(e)->hidden; }
    bool dead(SafeClass* e) override { return of(e)->dead; }
    bool isLocalPlayerMirror(SafeClass* e) override { return of(e)->localMirror; }
    void itemTypeColor(SafeClass*, float rgb[3]) override { rgb[0] = rgb[1] = rgb[2] = 0.5f; }
    void covenantColor(SafeClass*, float rgb[3]) override { rgb[0] = rgb[1] = rgb[2] = 0.25f; }
    int32_t equipmentPoint(SafeClass* e, int32_t, const std::string& name) override { return modelPoint(e, name); }
    bool equipmentTagTransform(SafeClass* e, int32_t, int32_t tag, WorldPosition3& where, Matrix3& r) override {
        return tagTransform(e, tag, where, r);
    }
    SafeClass* attachedEntity(SafeClass*, int32_t) override { return attached; }
    bool beamEnds(SafeClass*, WorldPosition3& start, WorldPosition3& end) override {
        if (!endA || !endB) return false;
        start = endA->at;
        end = endB->at;
        return true;
    }
    float weaponLength(SafeClass*, const WorldPosition3&) override { return 0.0f; }
    float weatherIntensity() override { return intensity; }
    void wind(float& x, float& y) override { x = windX, y = windY; }
    float areaWeatherMultiplier() override { return 1.0f; }
    int32_t climateValue() override { return climate; }
    bool paused() override { return pausedNow; }
    bool projectToScreen(const WorldPosition3& p, Vec2& out) override {
        out = Vec2{p.x, p.y};
        return true;
    }
    void playSound(const ResourceHandle&) override { ++sounds; }
    RandomSystem& random() override { return stream; }

    RandomSystem stream{777u};
    Anchor* attached = nullptr;
    Anchor* endA = nullptr;
    Anchor* endB = nullptr;
    float intensity = 1.0f, windX = 0.0f, windY = 0.0f;
    int32_t climate = 100;
    bool pausedNow = false;
    int sounds = 0;
};
