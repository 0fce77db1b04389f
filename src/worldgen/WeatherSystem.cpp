/*
 * Moves weather fronts across the world and lets them strike, spawn and fade.
 * WeatherSystem::update runs the start timer, may put a new front into an empty slot, then updates
 * each front and frees the slots of finished ones. A front calls back into the system for its
 * lightning, tornado and puddle attempts, which act on the world through gSpawnHost and
 * gSpawnSystem. getWeatherAt blends the fronts into one intensity and wind for a position, and
 * writeState sends that result. The settings must be read before load, because they fix the number
 * of slots that loaded fronts can fill.
 */
#include "worldgen/WeatherSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationTokens.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "shared/EntityBase.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/SpawnHost.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {

constexpr int32_t kLightningDamageType = 4;
const char* const kLightningSourceModel = "Models/Effects/lightningSource.mdl";
const char* const kLightningDestModel = "Models/Effects/lightningDest.mdl";
const char* const kLightningExplosionModel = "Models/Effects/lightningBoltExplosionWeather.mdl";
const char* const kLightningBolt = "ProjWeatherLightningBolt";
const char* const kTornadoMonster = "MonsterTornado";
const char* const kTornadoProjectile = "ProjTornadoNatural";
constexpr float kLightningSourceScale = 15.0f;
constexpr float kLightningFalloff = 120.0f;
constexpr float kLightningEntitySeconds = 1.0f;
constexpr float kLightningExplosionSeconds = 5.0f;
// A saved front is at least this long: four timers of a flag and four
// floats, six floats, the level and two floats, four floats. A bit-packed
// stream writes a flag in one bit and a whole number (float or int) in 17;
// a byte stream takes four bytes for each.
constexpr int64_t frontRecordBits(int64_t flag, int64_t number) {
    return 4 * (flag + 4 * number) + 6 * number + 3 * number + 4 * number;
}
// Works out to 4 flags and 29 numbers, 4 + 29 x 17 = 497 bits for a packed front. The byte form
// below is 33 fields of 32 bits, 1056 bits. Both must follow any change to the fields in save and
// load, since load uses them to reject impossible counts.
constexpr int64_t kMinPackedFrontBits = frontRecordBits(1, 17);
constexpr int64_t kMinByteFrontBits = frontRecordBits(32, 32);

// Without a random system each draw is 0, so uniform returns its low bound and a test of the form
// draw() < chance passes for any positive chance.
float draw() { return gRandomSystem ? gRandomSystem->randomFloat(0) : 0.0f; }
float uniform(float low, float high) { return low + (high - low) * draw(); }

float modified(float value, int32_t type) { return gSpawnHost ? gSpawnHost->applyWorldModifiers(value, type) : value; }

// Starts the timer with exactly this length, without a draw.
void startExactly(CountdownTimer& timer, float length) {
    timer.running = true;
    timer.length = length;
    timer.remaining = length;
}

// Stores the bounds in the timer as well as starting it, so a later bare start() on the same timer
// uses the same range again. The change and tornado timers rely on this.
void startBetween(CountdownTimer& timer, float low, float high) {
    timer.min = low;
    timer.max = high;
    timer.start();
}

Vec2 drawDirection() {
    // Braced initialisers are evaluated left to right, so x takes the first draw and y the second.
    // Each component starts between -1 and 1 before the vector is normalised.
    Vec2 direction{2.0f * draw() - 1.0f, 2.0f * draw() - 1.0f};
    vec2Normalize(direction);
    return direction;
}

// The position clamped into its level; false when it names no level.
bool clampIntoLevel(WorldPosition& position) {
    // A true result also proves gWorld is not null, which the lightning and tornado code relies on
    // when it uses gWorld afterwards without another check.
    if (!gWorld || !gWorld->getLevel(position.level)) return false;
    position.clampToArea();
    return true;
}

bool inItsLevel(const WorldPosition& position) {
    return gWorld && gWorld->getLevel(position.level) && position.x >= 0.0f && position.x < gLevelWidthUnits &&
           position.y >= 0.0f && position.y < gLevelHeightUnits;
}

bool sheltered(const WorldPosition& position) { return gWorld && gWorld->isPositionSheltered(position); }

bool allFinite(std::initializer_list<float> values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings

void WeatherSettings::read(const DatabaseEntry* entry) {
    *this = WeatherSettings{};
    // A null entry leaves the defaults assigned just above, so nothing from an earlier read
    // survives.
    if (!entry) return;
    const auto f = [entry](const char* key) { return entry->getFloat(key); };
    minFrontStartTime = f("MinFrontStartTime");
    maxFrontStartTime = f("MaxFrontStartTime");
    maxFronts = entry->getInt("MaxFronts");
    frontChance = f("FrontChance");
    minFrontIntensity = f("MinFrontIntensity");
    maxFrontIntensity = f("MaxFrontIntensity");
    // A negative total here, or for the wind below, means no separate total: getWeatherAt and
    // limitWind then fall back to the limit of a single front.
    maxTotalIntensity = f("MaxTotalIntensity");
    maxFrontWindSpeed = f("MaxFrontWindSpeed");
    maxTotalWindSpeed = f("MaxTotalWindSpeed");
    minFrontFadeUpTime = f("MinFrontFadeUpTime");
    maxFrontFadeUpTime = f("MaxFrontFadeUpTime");
    minFrontTime = f("MinFrontTime");
    maxFrontTime = f("MaxFrontTime");
    minFrontFadeDownTime = f("MinFrontFadeDownTime");
    maxFrontFadeDownTime = f("MaxFrontFadeDownTime");
    minIntensityChange = f("MinIntensityChange");
    maxIntensityChange = f("MaxIntensityChange");
    minWindVelocityChange = f("MinWindVelocityChange");
    maxWindVelocityChange = f("MaxWindVelocityChange");
    randomChangeTime = f("RandomChangeTime");
    minFrontSpeed = f("MinFrontSpeed");
    maxFrontSpeed = f("MaxFrontSpeed");
    // These four distances are fractions of a level's width, not world units; tryStartFront
    // multiplies them by gLevelWidthUnits to get the radii.
    minFrontMinDistance = f("MinFrontMinDistance");
    maxFrontMinDistance = f("MaxFrontMinDistance");
    minFrontMaxDistance = f("MinFrontMaxDistance");
    maxFrontMaxDistance = f("MaxFrontMaxDistance");
    baseRealLightningChance = f("BaseRealLightningChance");
    lightningDamageMinPerLevel = f("LightningDamageMinPerLevel");
    lightningDamageMaxPerLevel = f("LightningDamageMaxPerLevel");
    baseTornadoChance = f("BaseTornadoChance");
    tornadoTryTime = f("TornadoTryTime");
    tornadoTime = f("TornadoTime");
    basePuddleChance = f("BasePuddleChance");
}

// ---------------------------------------------------------------------------
// Fronts

float WeatherFront::fadeFactor() const {
    // Rises from 0 to 1 during the fade-up: with fadeUpTime 10 and 4 seconds remaining it gives 1
    // - 4 / 10 = 0.6. A stopped fade-up timer counts as having nothing remaining and gives 1. The
    // test of fadeUpTime also keeps the division from being by zero.
    if ((!fadeUpTimer.running || fadeUpTimer.remaining > 0.0f) && fadeUpTime > 0.0f)
        return 1.0f - (fadeUpTimer.running ? fadeUpTimer.remaining : 0.0f) / fadeUpTime;
    // Falls from 1 to 0 over the fade-down: 2 seconds remaining of 8 gives 0.25. Between the two
    // fades the last return gives 1, and 0 once the front's time is up with no fade-down running.
    if (fadeDownTimer.running && fadeDownTime > 0.0f) return fadeDownTimer.remaining / fadeDownTime;
    return frontTimer.isExpired() ? 0.0f : 1.0f;
}

void WeatherFront::update(float seconds) {
    const WeatherSettings& s = system->settings();
    for (CountdownTimer* timer : {&fadeUpTimer, &frontTimer, &fadeDownTimer, &changeTimer, &tornadoTimer})
        timer->tick(seconds);
    // The check for a running timer makes the fade-down start once; without it the timer would be
    // refilled at every update and the front would never end. Starting it after the ticks leaves
    // it its full length for this update.
    if (frontTimer.isExpired() && fadeDownTime > 0.0f && !fadeDownTimer.running)
        startExactly(fadeDownTimer, fadeDownTime);

    if (!changeTimer.running) startBetween(changeTimer, 0.9f * s.randomChangeTime, 1.1f * s.randomChangeTime);
    if (changeTimer.remaining <= 0.0f) {
        intensity += uniform(s.minIntensityChange, s.maxIntensityChange);
        // Only the upper side is limited. A run of negative changes may bring the intensity to 0
        // or below, and WeatherSystem::update then removes the front.
        intensity = std::min(intensity, s.maxFrontIntensity);
        wind.x += uniform(s.minWindVelocityChange, s.maxWindVelocityChange);
        wind.y += uniform(s.minWindVelocityChange, s.maxWindVelocityChange);
        // The two components change independently, so the limit is applied to the length of the
        // combined vector, after both have been changed.
        system->limitWind(wind, s.maxFrontWindSpeed);
        changeTimer.start();
    }

    // The step is tried on a copy, so a move that leaves the world never reaches the front's own
    // position.
    WorldPosition moved = position;
    moved.x += velocity.x * seconds;
    moved.y += velocity.y * seconds;
    moved.normalize();
    if (inItsLevel(moved)) {
        position = moved;
    } else {
        // Off the edge of the world: the front stays and turns.
        const float speed = vec2Length(velocity);
        float x = 0.0f, y = 0.0f;
        randomDirection2(x, y);
        velocity = Vec2{x * speed, y * speed};
    }

    system->tryLightning(position, intensity, innerRadius);
    // The tornado timer is not part of the saved record, so a front that was loaded gets its first
    // one here. Lightning and puddles are rolled at every update, tornadoes only when this timer
    // runs out.
    if (!tornadoTimer.running) startBetween(tornadoTimer, 0.9f * s.tornadoTryTime, 1.1f * s.tornadoTryTime);
    if (tornadoTimer.isExpired()) {
        system->tryTornado(position, intensity, innerRadius);
        tornadoTimer.start();
    }
    system->tryPuddle(position, intensity, innerRadius);
}

// ---------------------------------------------------------------------------
// The system

WeatherSystem::~WeatherSystem() { reset(); }

int32_t WeatherSystem::dayOfYear() { return gSpawnHost ? gSpawnHost->dayOfYear() : 0; }

void WeatherSystem::init() {
    frontStartTimer_ = CountdownTimer{};
    fronts_.clear();
    frontCount_ = 0;
    readSettings();
}

void WeatherSystem::readSettings() {
    // A missing database or entry is not fatal: the settings stay at their defaults and the
    // message below is printed.
    DatabaseEntry* entry = gDatabase ? gDatabase->findEntry("Weather") : nullptr;
    settings_.read(entry);
    if (!entry || settings_.maxFronts <= 0)
        printMessage("No weather: the \"Weather\" entry is missing or has no front slots\n");
    frontStartTimer_.min = settings_.minFrontStartTime;
    frontStartTimer_.max = settings_.maxFrontStartTime;
    setMaxFronts(settings_.maxFronts);
}

void WeatherSystem::setMaxFronts(int32_t count) {
    settings_.maxFronts = std::max(count, 0);
    fronts_.resize(size_t(settings_.maxFronts));
    // Shrinking the slot list destroys the fronts past its new end, so the count is taken again
    // from the slots that remain. A negative count is treated as 0 slots.
    frontCount_ = int32_t(std::count_if(fronts_.begin(), fronts_.end(), [](const auto& f) { return f != nullptr; }));
}

// Drops the fronts but keeps the settings and the number of slots. With the start timer stopped,
// the next update begins a new wait, provided there are slots.
void WeatherSystem::reset() {
    fronts_.clear();
    fronts_.resize(size_t(std::max(settings_.maxFronts, 0)));
    frontStartTimer_.running = false;
    frontCount_ = 0;
}

bool WeatherSystem::addFront(std::unique_ptr<WeatherFront> front) {
    // Takes the first empty slot and sets the back pointer that WeatherFront::update needs. When
    // every slot is taken the result is false and the front, owned by this call, is destroyed.
    for (auto& slot : fronts_) {
        if (slot) continue;
        front->system = this;
        slot = std::move(front);
        ++frontCount_;
        return true;
    }
    return false;
}

void WeatherSystem::update(float seconds) {
    // Without slots no front can ever start: the start timer stays stopped
    // and takes no draws from the shared stream.
    if (settings_.maxFronts > 0 && !frontStartTimer_.running) frontStartTimer_.start();
    frontStartTimer_.tick(seconds);
    if (frontStartTimer_.isExpired()) {
        // The position is picked before the chance is rolled, so its draws are spent even when no
        // front starts. The timer restarts in either case, and a front born here already gets its
        // first update in the loop below.
        tryStartFront(pickBirthPosition());
        frontStartTimer_.start();
    }
    for (auto& slot : fronts_) {
        if (!slot) continue;
        WeatherFront& front = *slot;
        front.update(seconds);
        // A front ends when its intensity is used up, when its fade-down has run out, or, if it
        // has no fade-down, as soon as its main time is over. The slot is emptied in place, so the
        // other fronts keep theirs and the loop stays valid.
        if (front.intensity <= 0.0f || front.fadeDownTimer.isExpired() ||
            (front.frontTimer.isExpired() && front.fadeDownTime <= 0.0f)) {
            slot.reset();
            --frontCount_;
        }
    }
}

WorldPosition WeatherSystem::pickBirthPosition() const {
    std::vector<int32_t> levels;
    const int32_t count = gWorld ? gWorld->getLevelCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        // The multiplier only decides whether a level can be a birthplace; among those that
        // qualify, a higher value gives no better odds.
        const Level* level = gWorld->getLevel(i);
        if (level && level->area && level->area->weatherIntensityMult > 0.0f) levels.push_back(i);
    }
    if (levels.empty()) return WorldPosition{-1, 0.0f, 0.0f, true};
    const int32_t n = int32_t(levels.size());
    int32_t index = int32_t(float(n) * draw());
    // Guards against the product reaching n, for instance by rounding when the draw is close to 1.
    // With 5 levels, a draw of 0.5 gives 2.5, hence index 2.
    if (index >= n) index = n - 1;
    WorldPosition position{levels[size_t(index)], 0.0f, 0.0f, true};
    position.x = draw() * gLevelWidthUnits;
    position.y = draw() * gLevelHeightUnits;
    return position;
}

void WeatherSystem::tryStartFront(const WorldPosition& position) {
    const WeatherSettings& s = settings_;
    const float chance = modified(s.frontChance, ModifiedChanceType::WeatherFront);
    // A chance of 0 or less returns before the draw and leaves the random stream untouched.
    // Otherwise the draw is taken even when the slots turn out to be full.
    if (chance <= 0.0f || !(draw() < chance)) return;
    if (frontCount_ >= s.maxFronts) return;
    auto empty = std::find(fronts_.begin(), fronts_.end(), nullptr);
    if (empty == fronts_.end()) return;

    auto front = std::make_unique<WeatherFront>();
    front->system = this;
    front->intensity = uniform(s.minFrontIntensity, s.maxFrontIntensity);
    const float windSpeed = draw() * s.maxFrontWindSpeed;
    const Vec2 windDirection = drawDirection();
    front->wind = Vec2{windDirection.x * windSpeed, windDirection.y * windSpeed};
    front->position = position;
    const float speed = uniform(s.minFrontSpeed, s.maxFrontSpeed);
    const Vec2 heading = drawDirection();
    front->velocity = Vec2{heading.x * speed, heading.y * speed};
    front->innerRadius = uniform(s.minFrontMinDistance, s.maxFrontMinDistance) * gLevelWidthUnits;
    front->outerRadius = uniform(s.minFrontMaxDistance, s.maxFrontMaxDistance) * gLevelWidthUnits;
    front->fadeUpTime = uniform(s.minFrontFadeUpTime, s.maxFrontFadeUpTime);
    front->frontTime = uniform(s.minFrontTime, s.maxFrontTime);
    front->fadeDownTime = uniform(s.minFrontFadeDownTime, s.maxFrontFadeDownTime);
    // The fade-up and the main time start together, so the fade-up is part of the main time, while
    // the fade-down follows it. With times of 10, 60 and 20 seconds the front gains strength for
    // 10, holds for 50 and fades for 20, 80 in all, unless its intensity gives out sooner.
    startExactly(front->fadeUpTimer, front->fadeUpTime);
    startExactly(front->frontTimer, front->frontTime);
    startBetween(front->changeTimer, 0.9f * s.randomChangeTime, 1.1f * s.randomChangeTime);
    startBetween(front->tornadoTimer, 0.9f * s.tornadoTryTime, 1.1f * s.tornadoTryTime);
    *empty = std::move(front);
    ++frontCount_;
}

void WeatherSystem::getWeatherAt(const WorldPosition& position, float& intensity, Vec2& wind) const {
    intensity = 0.0f;
    wind = Vec2{0.0f, 0.0f};
    for (const auto& slot : fronts_) {
        if (!slot) continue;
        const WeatherFront& front = *slot;
        const float d = vec2Length(front.position.offsetTo(position));
        float k = 0.0f;
        // Full strength inside the inner radius, then a linear fall to 0 at the outer one: with
        // radii 100 and 300, a distance of 150 gives 1 - 50 / 200 = 0.75. The middle case is
        // reached only when the outer radius is the larger, so its divisor is above 0.
        if (d < front.innerRadius)
            k = 1.0f;
        else if (d < front.outerRadius)
            k = 1.0f - (d - front.innerRadius) / (front.outerRadius - front.innerRadius);
        else
            continue;
        const float weight = k * front.fadeFactor();
        intensity += weight * front.intensity;
        // Winds add as vectors, so fronts blowing in opposite directions weaken each other, while
        // their intensities still add up.
        wind.x += weight * front.wind.x;
        wind.y += weight * front.wind.y;
    }
    const float cap = settings_.maxTotalIntensity < 0.0f ? settings_.maxFrontIntensity : settings_.maxTotalIntensity;
    intensity = std::min(intensity, cap);
    limitWind(wind, settings_.maxTotalWindSpeed);
}

void WeatherSystem::limitWind(Vec2& wind, float limit) const {
    if (limit < 0.0f) limit = settings_.maxFrontWindSpeed;
    // Shortens the vector and keeps its direction: a wind of (6, 8) has length 10, and with a
    // limit of 5 becomes (3, 4). A wind within the limit is left alone.
    if (vec2Length(wind) > limit) {
        vec2Normalize(wind);
        wind = Vec2{wind.x * limit, wind.y * limit};
    }
}

// ---------------------------------------------------------------------------
// Lightning, tornadoes and puddles

void WeatherSystem::tryLightning(const WorldPosition& position, float intensity, float radius) {
    if (isWinter()) return;
    const float chance = modified(settings_.baseRealLightningChance * intensity, ModifiedChanceType::Lightning);
    if (!(chance > 0.0f) || !(draw() < chance)) return;
    Vec2 offset;
    // y is drawn before x here and in tryPuddle, but after x in tryTornado. Changing the order
    // would swap the offsets that a given random sequence produces.
    offset.y = uniform(-radius, radius);
    offset.x = uniform(-radius, radius);
    WorldPosition source = offsetWorldPosition(position, offset);
    offset.y = uniform(-kStrikeSpread, kStrikeSpread);
    offset.x = uniform(-kStrikeSpread, kStrikeSpread);
    WorldPosition strike = offsetWorldPosition(source, offset);
    // Both points are clamped only now, so the strike is spread around the unclamped source. The
    // player and shelter tests below therefore look at the final strike position.
    if (!clampIntoLevel(source) || !clampIntoLevel(strike) || !gSpawnHost) return;
    const float playerDistance = gSpawnHost->nearestLivingPlayerDistance(strike);
    // A negative distance is rejected like one that is too far, so the strike needs a living
    // player within kStrikePlayerRange.
    if (playerDistance < 0.0f || playerDistance > kStrikePlayerRange || sheltered(strike)) return;

    EntityBase* from = gSpawnHost->spawnWeatherEntity(kLightningSourceModel, source, kLightningSourceScale, 0.0f,
                                                      kLightningEntitySeconds);
    if (!from) return;
    EntityBase* to =
        gSpawnHost->spawnWeatherEntity(kLightningDestModel, strike, 1.0f, kLightningFalloff, kLightningEntitySeconds);
    if (!to) return;
    gSpawnHost->spawnEffectModel(kLightningExplosionModel, strike, kLightningExplosionSeconds);
    gSpawnHost->launchProjectile(kLightningBolt, from, to);
    gSpawnHost->lightningStruckNear(strike, kStrikeWakeRadius);
    const float perLevel = uniform(settings_.lightningDamageMinPerLevel, settings_.lightningDamageMaxPerLevel);
    // Damage grows with the world's minimum monster level and is rounded down: 1.5 per level at
    // level 5 gives 7. Results below 1 deal no damage, though the bolt and its explosion have
    // already been made.
    const int32_t damage = int32_t(std::floor(perLevel * float(gWorld->minMonsterLevel)));
    if (damage >= 1) gSpawnHost->dealAreaDamage(damage, to, strike, kStrikeDamageRadius, kLightningDamageType);
}

void WeatherSystem::tryTornado(const WorldPosition& position, float intensity, float radius) {
    if (!(gPlatformSystem && gPlatformSystem->expansionPresent) || isWinter()) return;
    if (!randomChance(modified(settings_.baseTornadoChance * intensity, ModifiedChanceType::Tornado))) return;
    Vec2 offset;
    offset.x = uniform(-radius, radius);
    offset.y = uniform(-radius, radius);
    WorldPosition at = offsetWorldPosition(position, offset);
    // The attempt also needs a first player to be present. This is checked after the chance and
    // the offset, so those draws are spent regardless.
    if (!clampIntoLevel(at) || sheltered(at) || !gSpawnHost || !gSpawnHost->hasFirstPlayer()) return;
    MonsterTypeDefinition* type = gGameData ? gGameData->findMonsterType(kTornadoMonster) : nullptr;
    if (!type) return;
    EntityBase* tornado = gSpawnHost->spawnWeatherMonster(type, gWorld->getLevelMonsterLevel(at.level), at,
                                                          settings_.tornadoTime, kTornadoProjectile);
    if (!tornado) return;
    if (!(gGameData && gGameData->sendOnlyChatMessages)) {
        char line[512];
        // Builds a console-style line with the token in quotes; snprintf cuts it to the buffer's
        // size if it is longer.
        std::snprintf(line, sizeof line, "msg %d \"%s\" %d", 3, makeLocToken("TornadoWarning").c_str(), 1);
        gSpawnHost->sendToAllPlayers(line);
    }
}

void WeatherSystem::tryPuddle(const WorldPosition& position, float intensity, float radius) {
    if (!(gPlatformSystem && gPlatformSystem->expansionPresent)) return;
    // Unlike the lightning and tornado chances, this one does not pass through the world
    // modifiers, and winter does not stop it but changes the object to ice.
    const float chance = settings_.basePuddleChance * intensity;
    if (!(chance > 0.0f) || !(draw() < chance)) return;
    Vec2 offset;
    offset.y = uniform(-radius, radius);
    offset.x = uniform(-radius, radius);
    WorldPosition at = offsetWorldPosition(position, offset);
    if (!clampIntoLevel(at) || sheltered(at) || !gSpawnSystem) return;
    EntityBase* puddle = gSpawnSystem->spawnObject(isWinter() ? "TrapIce" : "TrapWater", at, true);
    // The spawn searches for a free spot and may land away from the wanted one. A puddle moved
    // further than kPuddleMaxShift is taken away again.
    if (puddle && gSpawnHost && vec2Length(at.offsetTo(puddle->position())) > kPuddleMaxShift)
        gSpawnHost->removeAndDelete(puddle);
}

void WeatherSystem::blowOutTorches(const WorldPosition& position, float radius, float windSpeed) {
    if (gSpawnHost) gSpawnHost->blowOutTorches(position, radius, windSpeed);
}

// ---------------------------------------------------------------------------
// Records

void WeatherSystem::writeState(const EntityBase* player, BitStream& stream) const {
    float intensity = 0.0f;
    Vec2 wind{0.0f, 0.0f};
    // Without a player the weather is sampled at the origin of level 0, so the record still holds
    // its three floats in the same order.
    getWeatherAt(player ? player->position() : WorldPosition{0, 0.0f, 0.0f, true}, intensity, wind);
    stream.writeFloat(intensity);
    stream.writeFloat(wind.x);
    stream.writeFloat(wind.y);
}

void WeatherSystem::save(BitStream& stream) const {
    // The count must equal the number of filled slots, since load reads exactly that many records.
    // Empty slots are skipped, so slot positions are not preserved. The start timer is not written
    // either; its wait begins anew after a load.
    stream.writeInt(32, frontCount_);
    for (const auto& slot : fronts_) {
        if (!slot) continue;
        const WeatherFront& f = *slot;
        for (const CountdownTimer* timer : {&f.fadeUpTimer, &f.frontTimer, &f.fadeDownTimer, &f.changeTimer})
            timer->write(stream);
        for (float value : {f.intensity, f.wind.x, f.wind.y, f.fadeUpTime, f.frontTime, f.fadeDownTime})
            stream.writeFloat(value);
        stream.writeInt(32, f.position.level);
        stream.writeFloat(f.position.x);
        stream.writeFloat(f.position.y);
        for (float value : {f.innerRadius, f.outerRadius, f.velocity.x, f.velocity.y}) stream.writeFloat(value);
    }
}

bool WeatherSystem::load(BitStream& stream) {
    reset();
    const int32_t count = stream.readInt(32);
    const int64_t minFrontBits = stream.isBitPacked() ? kMinPackedFrontBits : kMinByteFrontBits;
    // Rejects a count the remaining data cannot hold before any front is allocated. With 1600 bits
    // left in a byte stream, one front of 1056 bits passes and two, needing 2112, fail. The 64-bit
    // product cannot overflow for any 32-bit count.
    if (stream.hasFailed() || count < 0 || int64_t(count) * minFrontBits > stream.remainingBits()) {
        stream.markFailed();
        reset();
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        auto front = std::make_unique<WeatherFront>();
        WeatherFront& f = *front;
        for (CountdownTimer* timer : {&f.fadeUpTimer, &f.frontTimer, &f.fadeDownTimer, &f.changeTimer})
            timer->read(stream);
        for (float* value : {&f.intensity, &f.wind.x, &f.wind.y, &f.fadeUpTime, &f.frontTime, &f.fadeDownTime})
            *value = stream.readFloat();
        f.position.level = stream.readInt(32);
        f.position.x = stream.readFloat();
        f.position.y = stream.readFloat();
        f.position.valid = true;
        for (float* value : {&f.innerRadius, &f.outerRadius, &f.velocity.x, &f.velocity.y}) *value = stream.readFloat();
        if (stream.hasFailed() ||
            !allFinite({f.intensity, f.wind.x, f.wind.y, f.fadeUpTime, f.frontTime, f.fadeDownTime, f.position.x,
                        f.position.y, f.innerRadius, f.outerRadius, f.velocity.x, f.velocity.y})) {
            stream.markFailed();
            // Fronts read before the bad one are dropped too, so a failed load leaves empty slots
            // rather than part of the weather.
            reset();
            return false;
        }
        // A level the world does not have becomes -1, the same mark pickBirthPosition uses for no
        // level. The front itself is kept.
        if (!gWorld || f.position.level < 0 || f.position.level >= gWorld->getLevelCount()) f.position.level = -1;
        // Fronts past the last slot are read and dropped; the count is the
        // fronts kept, so that new fronts still start.
        if (size_t(i) < fronts_.size()) {
            f.system = this;
            fronts_[size_t(i)] = std::move(front);
            ++frontCount_;
        }
    }
    return true;
}
