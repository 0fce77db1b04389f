#pragma once
// The client's visual effects: particle effects ("eff"), beams ("bem") and
// swipes ("swp") bound to entities and their model tags, advanced once a
// frame and queued for drawing. Instances and their records are recycled
// through pools that only grow, so a running game allocates nothing for them.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Matrix.h"
#include "engine/core/Vector.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/SafeClass.h"
#include "engine/resources/Resource.h"
#include "graphics/RenderQueue.h"

class RandomSystem;

inline Matrix3 unitRotation() {
    Matrix3 m;
    m.m[0] = m.m[4] = m.m[8] = 1.0f;
    return m;
}

// A number of a script: fixed (kind 0) or a range (kind 1).
struct RandomValue {
    int32_t kind = 0;
    float low = 0.0f;
    float high = 0.0f;
    float value(RandomSystem& random) const;
};

// Bounds that keep a script from allocating or looping without end.
constexpr size_t kMaxParticlesPerEffect = 4096;
constexpr int32_t kMaxParticlesPerBurst = 1024;
constexpr int32_t kMaxBeamSegments = 64;

class EffectDefinition : public Resource {
public:
    float spawnInterval = 0.0f;
    int32_t spawnCount = 0;
    ResourceHandle shader;
    bool linked = false;
    bool additive = false;
    bool fadeIn = false;
    bool fadeOut = false;
    float fadeTime = 0.0f;
    bool flicker = false;
    bool dieTouch = false;
    bool tagOriented = false;
    bool bounce = false;
    float bounceHeight = 0.0f;
    float bounceFactor = 0.9f;
    int32_t maxBounces = 0;
    ResourceHandle bounceSound;
    float size = 1.0f;
    float sizeX = 0.0f;
    float sizeY = 0.0f;
    float maxAge = 1.0f;
    float scaleRate = 0.0f;
    RandomValue velocity[3];
    float velocityChangeChance = 0.0f;
    RandomValue velocityChange[3];
    RandomValue avelocity[3];
    float speed = 0.0f;
    RandomValue direction[3];
    bool hasDirection = false;
    float alpha = 1.0f;
    RandomValue offset[3];
    float accel[3] = {0.0f, 0.0f, 0.0f};
    RandomValue scale{0, 1.0f, 1.0f};
    float sphereRadius = 0.0f;
    bool sphereSurface = true;
    float circleRadius = 0.0f;
    bool circleSurface = true;
    float color[3] = {1.0f, 1.0f, 1.0f};
    float spin = 0.0f;
    std::string swipe;
    bool spawnRateMultWeather = false;
    bool onlyInNonFreezingWeather = false;
    bool onlyInFreezingWeather = false;
    float velocityAddWind = 0.0f;
    bool colorFromItemType = false;
    bool colorFromCovenant = false;
    bool hideWhenParentDead = false;
    bool hideWhenParentHidden = true;
    bool matchRotationToInitialVelocity = false;
    std::string line;
    bool decal = false;
    bool useWeaponLength = false;
    bool useWeaponLengthForVelocity = false;
    // The file, for the one warning when its bounds are reached.
    std::string fileName;
    mutable bool boundWarned = false;
};

class BeamDefinition : public Resource {
public:
    ResourceHandle shader;
    bool additive = false;
    float size = 1.0f;
    float maxAge = 1.0f;
    float alpha = 1.0f;
    float color[3] = {1.0f, 1.0f, 1.0f};
    float length = 100.0f;
    int32_t numSegments = 0;
    float segmentLength = 0.0f;
    float minOffset = 0.0f;
    float maxOffset = 0.0f;
    float startSize = -1.0f;
    float endSize = -1.0f;
    float changeTime = 0.1f;
    bool endPointsFromEntity = false;
    float randomEndPoint = 0.0f;
};

class SwipeDefinition : public Resource {
public:
    ResourceHandle shader;
    bool additive = false;
    float maxAge = 1.0f;
    float alpha = 1.0f;
    float color[3] = {1.0f, 1.0f, 1.0f};
    float updateTime = 0.05f;
};

// The readers. Without a resource system they request no texture or sound.
// Unknown words are reported with the file's name and skipped.
void readEffectScript(const char* text, size_t size, const std::string& fileName, EffectDefinition& out);
void readBeamScript(const char* text, size_t size, const std::string& fileName, BeamDefinition& out);
void readSwipeScript(const char* text, size_t size, const std::string& fileName, SwipeDefinition& out);
// The script a missing effect file reads as.
extern const char kDefaultParticleScript[];

struct Particle {
    bool justSpawned = true;
    float age = 0.0f;
    float scale = 1.0f;
    float width = 0.0f;
    float height = 0.0f;
    float alpha = 1.0f;
    WorldPosition3 position;
    float rotation = 0.0f;
    Vec3 velocity;
    Vec3 angularVelocity;
    int32_t bounces = 0;
    float color[3] = {1.0f, 1.0f, 1.0f};
    bool decal = false;
    // The swipe it drags, when its definition names one.
    class SwipeInstance* swipe = nullptr;
};

class EffectSystem;

class ParticleEffectInstance {
public:
    void reset();
    // The effect's definition; none while it loads or when it is of another kind.
    const EffectDefinition* definition() const;
    void readTag();
    void update(EffectSystem& system, float dt);
    void burst(EffectSystem& system);
    void queue() const;

    std::vector<Particle*> particles;
    SafePointer<SafeClass> entity;
    std::string tagName;
    int32_t tagIndex = -1;
    std::string name;
    ResourceHandle handle;
    float accumulator = 0.0f;
    WorldPosition3 position;
    Matrix3 rotation = unitRotation();
    WorldPosition3 previousPosition;
    Matrix3 previousRotation = unitRotation();
    bool moved = false;
    bool emitting = false;
    float color[3] = {1.0f, 1.0f, 1.0f};
    int32_t lineTag = -1;

private:
    void spawn(EffectSystem& system, const EffectDefinition& def);
    void updateParticle(EffectSystem& system, const EffectDefinition& def, Particle& p, float dt);
};

class BeamInstance {
public:
    void reset(RandomSystem& random);
    const BeamDefinition* definition() const;
    void start(RandomSystem& random);
    void update(RandomSystem& random, float dt);
    // The segments the strip is drawn with.
    int32_t segments(const BeamDefinition& def) const;
    void queue() const;

    SafePointer<SafeClass> entity;
    std::string tagName;
    int32_t tagIndex = -1;
    std::string name;
    ResourceHandle handle;
    bool active = false;
    float life = 1.0f;
    WorldPosition3 startPoint;
    WorldPosition3 endPoint;
    Vec3 endOffset;
    float color[3] = {1.0f, 1.0f, 1.0f};
    int32_t seed = 0;
    float changeTimer = 0.0f;
};

struct SwipePoint {
    WorldPosition3 first;
    WorldPosition3 second;
    float life = 1.0f;
};

class SwipeInstance {
public:
    void reset();
    const SwipeDefinition* definition() const;
    void update(EffectSystem& system, float dt);
    void queue(std::vector<SwipeSample>& scratch) const;

    ResourceHandle handle;
    std::string name;
    SafePointer<SafeClass> entity;
    Particle* particle = nullptr;
    std::string firstTagName;
    int32_t firstTag = -1;
    std::string secondTagName;
    int32_t secondTag = -1;
    std::string attachmentTagName;
    int32_t attachmentTag = -1;
    int32_t location = 17;
    bool active = false;
    float timer = 0.0f;
    std::vector<SwipePoint*> points;
};

// What the pools and lists hold, for tests and benchmarks.
struct EffectCounts {
    size_t effects = 0, beams = 0, swipes = 0, particles = 0, swipePoints = 0;
    size_t freeEffects = 0, freeBeams = 0, freeSwipes = 0, freeParticles = 0, freeSwipePoints = 0;
};

class EffectSystem {
public:
    EffectSystem() = default;
    ~EffectSystem();
    EffectSystem(const EffectSystem&) = delete;
    EffectSystem& operator=(const EffectSystem&) = delete;

    // "eff", "bem" and "swp": Graphics memory, read whole, reloadable.
    static void registerTypes();

    ParticleEffectInstance* findOrCreateEffect(SafeClass* entity, const std::string& effect, const std::string& tag);
    ParticleEffectInstance* findEffect(SafeClass* entity, int32_t tag, const std::string& effect);
    void startEffect(SafeClass* entity, const std::string& effect, const std::string& tag);
    // The looping start and stop of the animation events.
    void startLoopingEffect(SafeClass* entity, const std::string& effect, const std::string& tag);
    void stopLoopingEffect(SafeClass* entity, const std::string& effect, const std::string& tag);
    void startBeam(SafeClass* entity, const std::string& tag, const std::string& beam);
    void stopBeam(SafeClass* entity, const std::string& beam, const std::string& tag);
    // Without a location name the entity's own model and location None.
    void startSwipe(SafeClass* entity, const std::string& swipe, const std::string& first, const std::string& second,
                    const std::string& location);
    void stopSwipe(SafeClass* entity, const std::string& swipe, const std::string& first, const std::string& second,
                   const std::string& location);
    void startAttachmentSwipe(SafeClass* entity, const std::string& swipe, const std::string& first,
                              const std::string& second, const std::string& attachment);
    void stopAttachmentSwipe(SafeClass* entity, const std::string& attachment, const std::string& swipe,
                             const std::string& first, const std::string& second);
    SwipeInstance* startParticleSwipe(SafeClass* entity, const std::string& swipe, Particle* particle);

    void update(float dt);
    void queueSurfaces();
    void shutdown();

    const std::vector<ParticleEffectInstance*>& effects() const { return effects_; }
    const std::vector<BeamInstance*>& beams() const { return beams_; }
    const std::vector<SwipeInstance*>& swipes() const { return swipes_; }
    EffectCounts counts() const;

    // The client's generators, or the system's own without a host.
    RandomSystem& random();
    Particle* takeParticle();
    void giveParticle(Particle* particle);
    SwipePoint* takeSwipePoint();
    void giveSwipePoint(SwipePoint* point);

private:
    // A start may go ahead: an entity that is not the hero's table mirror,
    // whose parent (if any) is not faded out.
    static bool mayStart(SafeClass* entity);
    SwipeInstance* findSwipe(SafeClass* entity, const std::string& swipe, int32_t first, int32_t second,
                             int32_t location, int32_t attachment);
    SwipeInstance* takeSwipe();
    void freeFinished();

    std::vector<ParticleEffectInstance*> effects_, freeEffects_;
    std::vector<BeamInstance*> beams_, freeBeams_;
    std::vector<SwipeInstance*> swipes_, freeSwipes_;
    std::vector<Particle*> freeParticles_;
    std::vector<SwipePoint*> freeSwipePoints_;
    size_t madeEffects_ = 0, madeBeams_ = 0, madeSwipes_ = 0, madeParticles_ = 0, madeSwipePoints_ = 0;
    std::vector<SwipeSample> samples_;
    RandomSystem* ownRandom_ = nullptr;
};

extern EffectSystem* gEffectSystem;
