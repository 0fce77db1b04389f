#pragma once
// The server's weather: a handful of fronts born at random over the dungeon
// levels that drift across the world grid, swell, change and die away. Each
// carries a rain intensity and a wind; the weather at a point is the sum of
// the fronts that reach it. A live front may throw lightning, raise a
// tornado and leave puddles. Everything the weather makes in the game goes
// through the spawn host; the draws stay here, all on random stream 0.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Vector.h"
#include "engine/core/WorldPosition.h"
#include "shared/CountdownTimer.h"

class BitStream;
class DatabaseEntry;
class EntityBase;
class WeatherSystem;

// The "Weather" entry's server keys; every one 0 when absent.
struct WeatherSettings {
    float minFrontStartTime = 0.0f;
    float maxFrontStartTime = 0.0f;
    int32_t maxFronts = 0;
    float frontChance = 0.0f;
    float minFrontIntensity = 0.0f;
    float maxFrontIntensity = 0.0f;
    float maxTotalIntensity = 0.0f;
    float maxFrontWindSpeed = 0.0f;
    float maxTotalWindSpeed = 0.0f;
    float minFrontFadeUpTime = 0.0f;
    float maxFrontFadeUpTime = 0.0f;
    float minFrontTime = 0.0f;
    float maxFrontTime = 0.0f;
    float minFrontFadeDownTime = 0.0f;
    float maxFrontFadeDownTime = 0.0f;
    float minIntensityChange = 0.0f;
    float maxIntensityChange = 0.0f;
    float minWindVelocityChange = 0.0f;
    float maxWindVelocityChange = 0.0f;
    float randomChangeTime = 0.0f;
    float minFrontSpeed = 0.0f;
    float maxFrontSpeed = 0.0f;
    float minFrontMinDistance = 0.0f;
    float maxFrontMinDistance = 0.0f;
    float minFrontMaxDistance = 0.0f;
    float maxFrontMaxDistance = 0.0f;
    float baseRealLightningChance = 0.0f;
    float lightningDamageMinPerLevel = 0.0f;
    float lightningDamageMaxPerLevel = 0.0f;
    float baseTornadoChance = 0.0f;
    float tornadoTryTime = 0.0f;
    float tornadoTime = 0.0f;
    float basePuddleChance = 0.0f;

    // The keys of the entry (null: all 0).
    void read(const DatabaseEntry* entry);
};

struct WeatherFront {
    // Fade factor: rises over the fade-up time, 1 while the front lasts,
    // falls over the fade-down time.
    float fadeFactor() const;
    // One tick of the front: timers, fade-down start, random change, drift
    // and the front's events.
    void update(float seconds);

    CountdownTimer fadeUpTimer;
    CountdownTimer frontTimer;
    CountdownTimer fadeDownTimer;
    CountdownTimer changeTimer;
    CountdownTimer tornadoTimer;
    WeatherSystem* system = nullptr;
    float intensity = 0.0f;
    Vec2 wind{0.0f, 0.0f};
    float fadeUpTime = 0.0f;
    float frontTime = 0.0f;
    float fadeDownTime = 0.0f;
    WorldPosition position;
    Vec2 velocity{0.0f, 0.0f};
    float innerRadius = 0.0f;
    float outerRadius = 0.0f;
};

class WeatherSystem {
public:
    // Days below this are winter: no lightning, no tornadoes, ice for water.
    static constexpr int32_t kFirstDayAfterWinter = 90;
    // A lightning strike lands within this of its source's offset point.
    static constexpr float kStrikeSpread = 200.0f;
    // Only a player this near the strike point draws it.
    static constexpr float kStrikePlayerRange = 750.0f;
    static constexpr float kStrikeWakeRadius = 250.0f;
    static constexpr float kStrikeDamageRadius = 32.0f;
    // A puddle that found its spot further than this away is taken back.
    static constexpr float kPuddleMaxShift = 100.0f;

    WeatherSystem() = default;
    ~WeatherSystem();
    WeatherSystem(const WeatherSystem&) = delete;
    WeatherSystem& operator=(const WeatherSystem&) = delete;

    // The front start timer stopped, no fronts, then the settings read.
    void init();
    // Every front freed, the slots empty again, the start timer stopped.
    void reset();
    // One server tick.
    void update(float seconds);
    // The summed rain intensity and wind of the fronts that reach the
    // position, capped.
    void getWeatherAt(const WorldPosition& position, float& intensity, Vec2& wind) const;
    // The wind cut to the length limit; a negative limit is the front limit.
    void limitWind(Vec2& wind, float limit) const;
    // The three floats of the state message at the player's position (level
    // 0, (0, 0) without a player).
    void writeState(const EntityBase* player, BitStream& stream) const;
    // The world save record of the live fronts.
    void save(BitStream& stream) const;
    // Reads a world save record into the reset state. False, the stream
    // failed and the weather reset, on a record no real save holds.
    bool load(BitStream& stream);
    // Every torch within the radius whose wind limit the wind speed reaches
    // goes out.
    void blowOutTorches(const WorldPosition& position, float radius, float windSpeed);

    // ---- The steps, open to the tests ----
    void readSettings();
    WorldPosition pickBirthPosition() const;
    void tryStartFront(const WorldPosition& position);
    void tryLightning(const WorldPosition& position, float intensity, float radius);
    void tryTornado(const WorldPosition& position, float intensity, float radius);
    void tryPuddle(const WorldPosition& position, float intensity, float radius);

    const WeatherSettings& settings() const { return settings_; }
    WeatherSettings& settings() { return settings_; }
    // Resizes the slot list (fronts past the new size are freed).
    void setMaxFronts(int32_t count);
    int32_t getActiveFrontCount() const { return frontCount_; }
    const std::vector<std::unique_ptr<WeatherFront>>& fronts() const { return fronts_; }
    // A front put into the first empty slot as it is; false when none is.
    bool addFront(std::unique_ptr<WeatherFront> front);
    const CountdownTimer& frontStartTimer() const { return frontStartTimer_; }

    // The game's day of the year through the host (0 without one).
    static int32_t dayOfYear();
    static bool isWinter() { return dayOfYear() < kFirstDayAfterWinter; }

private:
    CountdownTimer frontStartTimer_;
    WeatherSettings settings_;
    int32_t frontCount_ = 0;
    std::vector<std::unique_ptr<WeatherFront>> fronts_;
};
