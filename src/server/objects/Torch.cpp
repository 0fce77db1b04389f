/*
 * Switches a light on and off and works out how it shines. The shared state is on_: use, typed
 * damage, weather, flickering, level setup and loading change it, then call updateLight, which
 * derives the intensity from it. Each update runs two timed steps, and each step restarts its own
 * timer once it has run. Damage to a breakable torch goes through the base class first, and a
 * torch left without health may hand its place to a chest.
 */
#include "server/objects/Torch.h"

#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "engine/net/BitStream.h"
#include "gamedata/EntryReader.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/KeyTable.h"
#include "server/Game.h"
#include "server/ServerSystem.h"
#include "server/Spawner.h"
#include "server/objects/Chest.h"
#include "shared/EntityAnimation.h"
#include "worldgen/WeatherSystem.h"
#include "worldgen/World.h"

namespace {
bool servingRemoteClients() { return gServerSystem && gServerSystem->servesRemoteClients(); }

// Runs again for its full length, without a draw.
void restart(CountdownTimer& timer, float seconds) {
    // With min and max equal, the length is fixed. A length of 0 leaves the timer due again at
    // once, so a FlickerTime of 0 flickers on each update.
    timer.running = true;
    timer.min = seconds;
    timer.max = seconds;
    timer.length = seconds;
    timer.remaining = seconds;
}

// A timer that is not running counts as due, so the steps need no separate start.
bool isDue(const CountdownTimer& timer) { return !timer.running || timer.remaining <= 0.0f; }
}  // namespace

// LightColor has no row because its text must first go through parseColor; loadFromDatabase reads
// it by hand.
struct TorchKeys {
    static constexpr KeyRow<Torch> rows[] = {
        {"LightFalloff", &Torch::lightFalloff_},
        {"FlickerTime", &Torch::flickerTime_},
        {"FlickerIntensity", &Torch::flickerIntensity_},
        {"FlickerMaxDistance", &Torch::flickerMaxDistance_},
        {"FlickerOutChance", &Torch::flickerOutChance_},
        {"WeatherTime", &Torch::weatherTime_},
        {"MaxWind", &Torch::maxWind_},
        {"MaxRain", &Torch::maxRain_},
        {"EffectedByFire", &Torch::effectedByFire_},
        {"EffectedByIce", &Torch::effectedByIce_},
        {"StartOffChance", &Torch::startOffChance_},
        {"Breakable", &Torch::breakable_},
        {"BreakLikeChest", &Torch::breakLikeChest_},
    };
};

Torch::Torch() {
    setMaxHealth(1);
    setHealth(1);
    // The list holds pointers to the torch's own members. The steps below only test and restart
    // these timers; they do not count them down.
    timers().push_back(&flickerTimer_);
    timers().push_back(&weatherTimer_);
}

Torch::Torch(DatabaseEntry* definition, const WorldPosition& position, int32_t facing, int32_t level) : Torch() {
    setEntry(definition);
    storePosition(position);
    setOrigin(position);
    setFacing(facing);
    setObjectLevel(level);
}

Torch::~Torch() = default;

void Torch::loadFromDatabase(DatabaseEntry* entry) {
    Entity::loadFromDatabase(entry);
    const EntryReader r(entry);
    if (!r.hasEntry()) return;
    readKeys(r, *this, TorchKeys::rows);
    // Without the key the entity's present colour is kept. Otherwise updateLight would overwrite
    // it with the black that lightColor_ starts with.
    lightColor_ = r.has("LightColor") ? parseColor(r.getString("LightColor")) : lightColor();
    updateLight();
}

void Torch::updateLight() {
    const bool still = servingRemoteClients();
    float intensity = 0.0f;
    if (on_)
        intensity = flickerIntensity_ > 0.0f && !still ? randomVary(lightFalloff_, flickerIntensity_) : lightFalloff_;
    setLightColor(lightColor_);
    setLightFalloff(intensity);
    if (flickerMaxDistance_ > 0.0f && on_ && !still) {
        Vec2 direction{0.0f, 0.0f};
        randomDirection2(direction.x, direction.y);
        const float reach = flickerMaxDistance_ * (gRandomSystem ? gRandomSystem->randomFloat(0) : 0.0f);
        setLightOffset(Vec2{direction.x * reach, direction.y * reach});
    }
}

// A limit of 0 turns its test off, and meeting a limit exactly is enough. With maxRain 0.5, rain
// of 0.8 on day 50 counts as 0.4 and leaves the torch lit; on day 90 it counts in full and puts it
// out. Wind (3, 4) has length 5.
bool Torch::weatherPutsOut(float maxRain, float maxWind, float rain, const Vec2& wind, int32_t dayOfYear) {
    if (dayOfYear < kFirstDayOfFullRain) rain *= 0.5f;
    if (maxRain > 0.0f && rain >= maxRain) return true;
    return maxWind > 0.0f && vec2Length(wind) >= maxWind;
}

// Either FlickerIntensity or FlickerOutChance must be set for this to run; FlickerMaxDistance
// alone does not start it. The second updateLight is needed because the first one ran while on_
// still had its old value.
void Torch::flickerStep() {
    if (!(flickerIntensity_ > 0.0f || flickerOutChance_ > 0.0f) || !isDue(flickerTimer_)) return;
    updateLight();
    if (flickerOutChance_ > 0.0f && gRandomSystem && gRandomSystem->randomFloat(0) < flickerOutChance_) {
        on_ = false;
        updateLight();
    }
    restart(flickerTimer_, flickerTime_);
}

// Weather only puts a torch out and does not relight it when it calms. Without a game the rain and
// wind stay 0, so no limit is met.
void Torch::weatherStep() {
    if (!(maxWind_ > 0.0f || maxRain_ > 0.0f) || !(weatherTime_ > 0.0f) || !isDue(weatherTimer_)) return;
    float rain = 0.0f;
    Vec2 wind{0.0f, 0.0f};
    if (gGame) gGame->spawner().weather().getWeatherAt(position(), rain, wind);
    if (weatherPutsOut(maxRain_, maxWind_, rain, wind, gGame ? gGame->dayOfYear : 0)) {
        on_ = false;
        updateLight();
    }
    restart(weatherTimer_, weatherTime_);
}

void Torch::update(float seconds) {
    Entity::update(seconds);
    // Chosen before the steps, so a torch they put out shows "off" from the next update.
    playAnimation(on_ ? "idle" : "off", AnimationPriority::ServerControlled, AnimationLoopMode::Loop, false);
    flickerStep();
    weatherStep();
}

void Torch::setupForLevel(int32_t) {
    if (startOffChance_ > 0.0f && gRandomSystem && gRandomSystem->randomFloat(0) < startOffChance_) {
        on_ = false;
        updateLight();
    }
}

void Torch::use(Entity*) {
    on_ = !on_;
    updateLight();
}

void Torch::onDamageTyped(Entity* attacker, int32_t amount, int32_t damageType) {
    Entity::onDamageTyped(attacker, amount, damageType);
    // An amount of 0 still lights or puts out; only negative amounts are ignored. This does not
    // depend on breakable_.
    if (amount < 0) return;
    if (damageType == DamageType::Fire && effectedByFire_) {
        on_ = true;
        updateLight();
    } else if (damageType == DamageType::Cold && effectedByIce_) {
        on_ = false;
        updateLight();
    }
}

void Torch::takeDamage(int32_t amount, Entity* attacker, bool overTime, bool silent, bool critical, bool crushing,
                       bool stunning, bool deepWound) {
    if (!breakable_) return;
    Entity::takeDamage(amount, attacker, overTime, silent, critical, crushing, stunning, deepWound);
    // Health is read after the base class has applied the damage.
    if (maxHealth() >= 1 && health() <= 0 && !breakLikeChest_.empty()) breakIntoChest(attacker);
}

void Torch::breakIntoChest(Entity* attacker) {
    if (!gGame) return;
    if (DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(breakLikeChest_) : nullptr) {
        const int32_t levelIndex = position().level;
        const int32_t level = levelIndex >= 0 && gWorld ? gWorld->getLevelMonsterLevel(levelIndex) : 1;
        auto* chest = new Chest(entry, position(), facing(), level);
        chest->storeOrigin(origin());
        chest->setupForLevel(levelIndex);
        // A refused chest still belongs to this method and must be deleted here.
        if (gGame->addEntity(chest, 0, true) < 0) {
            delete chest;
        } else {
            // A hoard entry without health of its own would not break.
            if (chest->maxHealth() < 1) chest->setMaxHealth(1);
            chest->setHealth(0);
            chest->onAttackedBy(attacker);
        }
    }
    // The torch's removal is queued even when no chest entry was found or the chest was refused.
    if (gEventSystem && Entity::deleteEventType) {
        Event* event = gEventSystem->newEvent(Entity::deleteEventType);
        event->name = Entity::deleteEventType->name;
        gGame->events().scheduleEvent(event, this, 0.0f);
    }
}

void Torch::save(BitStream& stream) { stream.writeBool(on_); }

bool Torch::load(int32_t, BitStream& stream) {
    // Read into a local first, so a failed read leaves on_ as it was.
    const bool lit = stream.readBool();
    if (stream.hasFailed()) return false;
    on_ = lit;
    updateLight();
    return true;
}
