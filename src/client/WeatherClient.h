#pragma once
// The client's weather: the three numbers the server sends with each state
// message (rain intensity and wind at the local player) turned into a rain
// loop in three strengths, lightning flashes that brighten the sun, thunder
// that follows a flash and a darker sun in rain. Everything is scaled by the
// weather multiplier of the local player's area; in winter (the day counter
// below 90) there is no rain sound, no flash and no thunder.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"
#include "shared/CountdownTimer.h"

class WeatherClient {
public:
    // The two sound ids the rain loop takes by turns, so that the old loop
    // fades out while the new one fades in.
    static constexpr int32_t kFirstRainSoundId = 132;
    static constexpr int32_t kSecondRainSoundId = 133;
    // Flash pattern letters per second.
    static constexpr float kFlashLettersPerSecond = 20.0f;
    static constexpr int32_t kFirstDayAfterWinter = 90;

    // What the weather needs of the effects: the rain and snow pictures
    // loaded when a game is entered. Not installed: only heard.
    struct Hooks {
        void (*precacheEffects)() = nullptr;
    };
    static Hooks hooks;

    WeatherClient();
    ~WeatherClient();
    WeatherClient(const WeatherClient&) = delete;
    WeatherClient& operator=(const WeatherClient&) = delete;

    // The keys of the "Weather" entry; without it every setting 0, every
    // sound none and no lightning strings.
    void load();
    // Once per frame.
    void update(float seconds);
    // The three numbers of a state message.
    void setState(float intensity, float windX, float windY);
    // The local player (its entity number and level) as the frame begins;
    // present false without one.
    void setLocalPlayer(bool present, int32_t entity, int32_t level);
    // The client's copy of the game's day counter.
    void setDayCounter(int32_t day) { dayCounter_ = day; }

    // The weather multiplier of the local player's area; 0 without a player
    // or a level.
    float getAreaWeatherMult() const;
    // The effective weather: the received intensity times the area's
    // multiplier.
    float effectiveWeather() const { return intensity_ * getAreaWeatherMult(); }
    // Darkens the colour in rain and adds the flash's brightness.
    void applyToSunlight(float color[3]) const;
    bool isWinter() const { return dayCounter_ < kFirstDayAfterWinter; }

    // ---- The steps of the update ----
    void playRainSound(const ResourceHandle& sound);
    void stopRainSound();
    void startLightningFlash();
    void scheduleThunder(float delay);

    // ---- State, for the frame and the tests ----
    float intensity() const { return intensity_; }
    const Vec2& wind() const { return wind_; }
    float flashLight() const { return flashLight_; }
    int32_t rainSoundId() const { return rainSoundId_; }
    const ResourceHandle& currentRainSound() const { return currentRainSound_; }
    const ResourceHandle& lightRainSound() const { return lightRainSound_; }
    const ResourceHandle& mediumRainSound() const { return mediumRainSound_; }
    const ResourceHandle& hardRainSound() const { return hardRainSound_; }
    const std::vector<float>& thunderDelays() const { return thunderDelays_; }
    const std::string& flashPattern() const { return flashPattern_; }
    const std::vector<std::string>& lightningStrings() const { return lightningStrings_; }
    const CountdownTimer& lightningCheckTimer() const { return lightningCheckTimer_; }
    float maxThunderTime() const { return maxThunderTime_; }

private:
    float letterBrightness(char letter) const;
    int32_t ownerNumber() const { return hasPlayer_ ? playerEntity_ : -1; }

    float lowestSunlightMult_ = 0.0f;
    float intensity_ = 0.0f;
    Vec2 wind_{0.0f, 0.0f};
    ResourceHandle lightRainSound_;
    ResourceHandle mediumRainSound_;
    ResourceHandle hardRainSound_;
    ResourceHandle currentRainSound_;
    ResourceHandle thunderSound_;
    float lightRainMin_ = 0.0f;
    float mediumRainMin_ = 0.0f;
    float hardRainMin_ = 0.0f;
    float rainSoundFadeTime_ = 0.0f;
    int32_t rainSoundId_ = -1;
    float lightningCheckTime_ = 0.0f;
    float baseLightningChance_ = 0.0f;
    float maxLightningIntensity_ = 0.0f;
    CountdownTimer lightningCheckTimer_;
    std::vector<std::string> lightningStrings_;
    std::string flashPattern_;
    float flashTime_ = 0.0f;
    float flashLight_ = 0.0f;
    std::vector<float> thunderDelays_;
    float maxThunderTime_ = 0.0f;

    bool hasPlayer_ = false;
    int32_t playerEntity_ = -1;
    int32_t playerLevel_ = -1;
    int32_t dayCounter_ = 0;
};

// The game client's weather: made with the first game client and deleted
// with it; null while there is none.
extern WeatherClient* gWeatherClient;
void createClientWeather(const void* owner);
void deleteClientWeather(const void* owner);
// The weather when the owner made it; null for anyone else.
WeatherClient* clientWeatherOf(const void* owner);
// The received intensity times the local player's area multiplier; 0
// without a game client.
float getWeatherIntensity();
