/*
 * Turns the received rain intensity into what the player hears and sees of the weather. Settings
 * come from the database, the server's numbers and the player's place are set from outside, and
 * update works from the product of intensity and area multiplier. That product picks the rain loop
 * and sets the chance of lightning and the delay of its thunder; applyToSunlight combines it with
 * the flash level that update left behind. One instance serves the client and belongs to the owner
 * that made it.
 */
#include "client/WeatherClient.h"

#include <cmath>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/resources/ResourceSystem.h"
#include "sound/SoundSystem.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

WeatherClient::Hooks WeatherClient::hooks;
WeatherClient* gWeatherClient = nullptr;

namespace {
const void* weatherOwner = nullptr;
}

// The first owner keeps the instance: a call by a second owner changes nothing, and
// deleteClientWeather then ignores that second owner.
void createClientWeather(const void* owner) {
    if (gWeatherClient) return;
    gWeatherClient = new WeatherClient();
    weatherOwner = owner;
}

void deleteClientWeather(const void* owner) {
    if (!gWeatherClient || weatherOwner != owner) return;
    delete gWeatherClient;
    gWeatherClient = nullptr;
    weatherOwner = nullptr;
}

WeatherClient* clientWeatherOf(const void* owner) {
    return gWeatherClient && weatherOwner == owner ? gWeatherClient : nullptr;
}

float getWeatherIntensity() { return gWeatherClient ? gWeatherClient->effectiveWeather() : 0.0f; }

namespace {
// Without a random system the draw is 0, which passes each positive lightning chance and picks the
// first flash string.
float draw() { return gRandomSystem ? gRandomSystem->randomFloat(0) : 0.0f; }

void requestSound(const DatabaseEntry& entry, const char* key, ResourceHandle& handle) {
    const std::string name(entry.getString(key));
    if (!name.empty() && gResourceSystem) gResourceSystem->request(name, handle);
}

bool soundEnabled() { return gSoundSystem && gSoundSystem->initialised.load() && gSoundSystem->driver(); }
// Rain and thunder sound at no place.
const WorldPosition kNowhere{-1, 0.0f, 0.0f, true};
}  // namespace

WeatherClient::WeatherClient() {
    load();
    intensity_ = 0.0f;
    rainSoundId_ = -1;
    flashLight_ = 0.0f;
}

// Handles only reset once the resource system is gone.
WeatherClient::~WeatherClient() {
    thunderDelays_.clear();
    lightningStrings_.clear();
    flashPattern_.clear();
    thunderSound_.release();
    currentRainSound_.release();
    hardRainSound_.release();
    mediumRainSound_.release();
    lightRainSound_.release();
}

// Clears settings and handles first, so on a repeated call a missing entry leaves zeros rather
// than earlier values. The loop already playing, held by currentRainSound_, is left alone.
void WeatherClient::load() {
    lowestSunlightMult_ = lightRainMin_ = mediumRainMin_ = hardRainMin_ = 0.0f;
    rainSoundFadeTime_ = lightningCheckTime_ = baseLightningChance_ = maxLightningIntensity_ = 0.0f;
    maxThunderTime_ = 0.0f;
    lightningStrings_.clear();
    for (ResourceHandle* h : {&lightRainSound_, &mediumRainSound_, &hardRainSound_, &thunderSound_}) h->release();
    const DatabaseEntry* entry = gDatabase ? gDatabase->findEntry("Weather") : nullptr;
    if (!entry) return;
    lowestSunlightMult_ = entry->getFloat("LowestSunlightMult");
    requestSound(*entry, "SoundLightRain", lightRainSound_);
    requestSound(*entry, "SoundMediumRain", mediumRainSound_);
    requestSound(*entry, "SoundHardRain", hardRainSound_);
    requestSound(*entry, "SoundThunder", thunderSound_);
    lightRainMin_ = entry->getFloat("LightRainMinIntensity");
    mediumRainMin_ = entry->getFloat("MediumRainMinIntensity");
    hardRainMin_ = entry->getFloat("HardRainMinIntensity");
    rainSoundFadeTime_ = entry->getFloat("RainSoundFadeTime");
    lightningCheckTime_ = entry->getFloat("LightningCheckTime");
    baseLightningChance_ = entry->getFloat("BaseLightningChance");
    maxLightningIntensity_ = entry->getFloat("MaxLightningIntensity");
    entry->getStringList("LightningString", lightningStrings_);
    // A letter outside a..z would give a negative or over-bright flash: it
    // counts as "a", the dark letter.
    for (std::string& pattern : lightningStrings_) {
        const std::string given = pattern;
        for (char& c : pattern)
            if (c < 'a' || c > 'z') c = 'a';
        if (pattern != given)
            printWarning("LightningString \"%s\": letters outside a to z count as \"a\"\n", given.c_str());
    }
    maxThunderTime_ = entry->getFloat("MaxThunderTime");
}

void WeatherClient::setState(float intensity, float windX, float windY) {
    intensity_ = intensity;
    wind_ = Vec2{windX, windY};
}

void WeatherClient::setLocalPlayer(bool present, int32_t entity, int32_t level) {
    hasPlayer_ = present;
    playerEntity_ = present ? entity : -1;
    playerLevel_ = present ? level : -1;
}

float WeatherClient::getAreaWeatherMult() const {
    if (!hasPlayer_ || playerLevel_ < 0 || !gWorld || playerLevel_ >= gWorld->getLevelCount()) return 0.0f;
    const Level* level = gWorld->getLevel(playerLevel_);
    return level && level->area ? level->area->weatherIntensityMult : 0.0f;
}

// Linear from a = 0, with z just under full strength: for a maximum of 2, n gives 13 / 26 * 2 = 1.
// Relies on load having forced the letters into a to z.
float WeatherClient::letterBrightness(char letter) const {
    return float(letter - 'a') / 26.0f * maxLightningIntensity_;
}

void WeatherClient::update(float seconds) {
    lightningCheckTimer_.tick(seconds);
    if (!hasPlayer_) return;
    const float e = effectiveWeather();

    // Tested from the hardest down, so the thresholds must rise from light to hard. With 0.1, 0.4
    // and 0.7, a value of 0.5 takes the medium loop.
    if (e > hardRainMin_)
        playRainSound(hardRainSound_);
    else if (e > mediumRainMin_)
        playRainSound(mediumRainSound_);
    else if (e > lightRainMin_)
        playRainSound(lightRainSound_);
    else {
        stopRainSound();
        lightningCheckTimer_.running = false;
    }

    flashLight_ = 0.0f;
    if (!flashPattern_.empty()) {
        flashTime_ += seconds;
        // At 20 letters a second, 0.12 s into the flash gives 2.4 and so the letter at index 2. A
        // flash started further down shows from the next update on.
        const auto i = size_t(std::floor(flashTime_ * kFlashLettersPerSecond));
        if (i >= flashPattern_.size())
            flashPattern_.clear();
        else
            flashLight_ = letterBrightness(flashPattern_[i]);
    }

    // A negative slot is spent and free for reuse. A pending one drops below zero in a single
    // frame, so its thunder starts once; if sound is off or no channel is free in that frame, the
    // clap is dropped.
    for (float& delay : thunderDelays_) {
        if (delay < 0.0f) continue;
        delay -= seconds;
        if (delay >= 0.0f || !soundEnabled() || !thunderSound_.isSet()) continue;
        if (SoundChannel* channel = gSoundSystem->findFreeChannel())
            gSoundSystem->startSound(kNowhere, channel, thunderSound_, ownerNumber(), 0, false, 0.0f, 0.0f);
    }

    // Weather at or below the light threshold had its timer stopped above and gets a full new
    // countdown here each frame, so with a positive check time no lightning comes from it.
    if (e > 0.0f && !lightningCheckTimer_.running) {
        lightningCheckTimer_.running = true;
        lightningCheckTimer_.length = lightningCheckTimer_.remaining = randomVary(lightningCheckTime_, 0.1f);
    }
    if (!lightningCheckTimer_.running || lightningCheckTimer_.remaining > 0.0f) return;
    const float p = baseLightningChance_ * e;
    if (p > 0.0f && draw() < p) {
        startLightningFlash();
        // Heavier weather brings the thunder sooner: 0.75 with a maximum of 8 s gives 2 s.
        scheduleThunder((1.0f - e) * maxThunderTime_);
    }
    // Hit or miss, the countdown starts afresh; otherwise the next frame would roll again.
    lightningCheckTimer_.length = lightningCheckTimer_.remaining = randomVary(lightningCheckTime_, 0.1f);
}

void WeatherClient::playRainSound(const ResourceHandle& sound) {
    if (isWinter()) {
        stopRainSound();
        return;
    }
    if (currentRainSound_.index == sound.index) return;
    stopRainSound();
    // Must follow stopRainSound, which finds the old channel by the id still stored here. The ids
    // go -1 to 132, 132 to 133 and 133 to 132.
    rainSoundId_ = rainSoundId_ == -1 || rainSoundId_ == kSecondRainSoundId ? kFirstRainSoundId : kSecondRainSoundId;
    if (gSoundSystem)
        gSoundSystem->playSound(rainSoundId_, sound, ownerNumber(), true, kNowhere, 0.0f, rainSoundFadeTime_);
    currentRainSound_.assign(sound);
}

void WeatherClient::stopRainSound() {
    if (!currentRainSound_.isSet()) return;
    if (gSoundSystem)
        if (SoundChannel* channel = gSoundSystem->findChannel(ownerNumber(), rainSoundId_))
            channel->fadeOut(rainSoundFadeTime_);
    currentRainSound_.release();
}

void WeatherClient::startLightningFlash() {
    if (lightningStrings_.empty() || isWinter()) return;
    const int32_t n = int32_t(lightningStrings_.size());
    int32_t index = int32_t(float(n) * draw());
    // A draw of 1 would land one past the last string.
    if (index >= n) index = n - 1;
    flashPattern_ = lightningStrings_[size_t(index)];
    flashTime_ = 0.0f;
}

// Reuses a spent slot before growing the list, so several claps can be pending at once.
void WeatherClient::scheduleThunder(float delay) {
    if (isWinter()) return;
    for (float& slot : thunderDelays_)
        if (slot < 0.0f) {
            slot = delay;
            return;
        }
    thunderDelays_.push_back(delay);
}

void WeatherClient::applyToSunlight(float color[3]) const {
    const float x = effectiveWeather();
    if (x <= 0.0f) return;
    // With weather 0.5 and a lowest multiplier of 0.4 the factor is 1 - 0.5 * 0.6 = 0.7; a flash
    // of 0.5 lifts it to 1.2.
    const float factor = 1.0f + flashLight_ - x * (1.0f - lowestSunlightMult_);
    for (int i = 0; i < 3; ++i) color[i] *= factor;
}
