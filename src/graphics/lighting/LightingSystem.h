#pragma once
// The frame's lights, on the CPU: a small table of light slots filled during
// each frame (the level's ambient light, the hero's, the entities' and the
// ground models'), asked for the light at a point or for the six-sided light
// sphere around a model. The falloff's shape and the sphere's weights come
// from the database entry "LightingSystem".
#include <cstdint>
#include <vector>

#include "engine/core/Vector.h"
#include "engine/core/WorldPosition.h"
#include "graphics/shaders/StageEvaluation.h"

class ResourceHandle;

namespace LightKind {
// 1 is a request that may use the two extra slots; it is stored as 0.
enum Value : int32_t { Normal = 0, Extended = 1, Ambient = 2, Dark = 3 };
}  // namespace LightKind

struct LightSlot {
    WorldPosition position;
    Vec3 color;
    int32_t kind = LightKind::Normal;
    float radius = 0.0f;
    float innerSquared = 0.0f;
    float outerSquared = 0.0f;
    // The position in the current level's frame, kept with the slot.
    Vec2 local;
    // 1 / ((falloffMaxMultiplier - 1) x radius): the linear fall's slope;
    // 0 where there is no fall.
    float falloffScale = 0.0f;
};

// The six directions of a light sphere: the facing's right, its left, the
// facing, its back, the top and the bottom.
struct LightSphere {
    Vec3 colors[6];
};

class LightingSystem : public StageLighting {
public:
    // What the lighting asks of the systems above it; a missing one answers
    // as a world with everything in sight.
    struct Hooks {
        // The client's line-of-sight factor (lenient grids), 0..1.
        float (*visibilityFactor)(const WorldPosition& position) = nullptr;
        // How far the world map has the cell of the position explored, 0..1.
        float (*exploredAt)(const WorldPosition& position) = nullptr;
    };
    static Hooks hooks;
    // The most slots an r_maxLights may ask for; 1 the least.
    static constexpr int32_t kMostLights = 64;

    LightingSystem();

    // Reads the entry "LightingSystem" (after the database loaded).
    void load();
    // Capacity from r_maxLights, held to 1..64; the list holds two more.
    void setMaxLights(int32_t count);
    // A new frame's lights: none, unless the game is paused (the last
    // frame's stay).
    void clear();
    // The point lights are measured from (the followed hero; area -1 at the
    // origin without one): slots are kept in its level's frame.
    void setFocus(const WorldPosition& focus);
    const WorldPosition& focus() const { return focus_; }

    void addLight(int32_t kind, const WorldPosition& position, const Vec3& color, float radius);
    // The light of a model on the ground: its lightColor and lightIntensity
    // (a radius in world units).
    void addModelLight(const ResourceHandle& model, const WorldPosition& position);
    // The slot a new light would replace; -1 when it is dropped.
    int32_t chooseLightSlot(const WorldPosition& position, int32_t kind) const;
    void setLight(int32_t index, const WorldPosition& position, const Vec3& color, float radius, int32_t kind);

    // The light at a point of the current level (the focus's).
    Vec3 lightAt(float x, float y) const;
    Vec3 lightAtPosition(const WorldPosition& position) const;
    void computeLightSphere(const WorldPosition& position, const Vec2& facing, LightSphere& sphere) const;
    // The line-of-sight factor both queries are multiplied by.
    float lightVisibility(const WorldPosition& position) const;

    // What the shader stages ask, in the camera's (the focus's) frame.
    Vec3 lightAt(const Vec3& point) const override;
    float lineOfSightFactor(const Vec3& origin) const override;
    Vec3 lightFromNormal(const StageBatch& batch, int32_t vertex) const override;

    int32_t usedCount() const { return used_; }
    int32_t capacity() const { return capacity_; }
    int32_t extendedCapacity() const { return extendedCapacity_; }
    const std::vector<LightSlot>& slots() const { return slots_; }

    // The entry's keys.
    bool linearFalloff = false;
    float falloffMinMultiplier = 0.0f;
    float falloffMaxMultiplier = 0.0f;
    float topSphereColorMult = 0.0f;
    float bottomSphereColorMult = 0.0f;
    float ambientSphereColorMult = 0.0f;
    float directSphereColorMult = 0.0f;
    // The server's lighting value, handed over by the client every update.
    float radiusScale = 1.0f;

private:
    // One slot's light at a point of the current level's frame; dark lights
    // give a negative colour.
    bool contribution(const LightSlot& slot, float x, float y, Vec3& out) const;
    WorldPosition inFocusLevel(float x, float y) const;
    void placeInFocus(LightSlot& slot) const;

    int32_t used_ = 0;
    int32_t capacity_ = 0;
    int32_t extendedCapacity_ = 2;
    std::vector<LightSlot> slots_;
    WorldPosition focus_;
    // The last sphere lightFromNormal worked out, for the batch it came from.
    mutable Vec3 sphereOrigin_;
    mutable Vec2 sphereFacing_;
    mutable uint64_t sphereStamp_ = 0;
    mutable LightSphere sphere_;
    uint64_t stamp_ = 1;
};

extern LightingSystem* gLightingSystem;
