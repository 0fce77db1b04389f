// The client's weather over a sound driver that records what it is asked:
// the rain loop in its three strengths with the two ids by turns, thunder
// after a flash, the flash patterns, the darker sun and the winter.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/WeatherClient.h"
#include "engine/data/Database.h"
#include "sound/SoundTestSupport.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

using namespace soundtest;

namespace {

constexpr int32_t kHero = 7;

const char* const kWeatherEntry = R"(Weather {
    LowestSunlightMult 0.45
    SoundLightRain Sounds/Weather/rainLight.wav
    SoundMediumRain Sounds/Weather/rainMedium.wav
    SoundHardRain Sounds/Weather/rainHard.wav
    SoundThunder Sounds/Weather/thunder.wav
    LightRainMinIntensity 0.05
    MediumRainMinIntensity 0.35
    HardRainMinIntensity 0.7
    RainSoundFadeTime 2
    LightningCheckTime 4
    BaseLightningChance 0
    MaxLightningIntensity 1
    LightningString az
    LightningString a1Z
    MaxThunderTime 4
}
)";

// The sound rows, a database with the "Weather" entry above, and a world of
// one level whose area has the weather multiplier 1; the hero stands on it.
class WeatherClientTest : public ::testing::Test {
protected:
    WeatherClientTest() {
        for (const char* name : {"rainLight", "rainMedium", "rainHard", "thunder"})
            rows_.writeAsset(std::string("Sounds/Weather/") + name + ".wav", waveFile(1, 16, 22050, 4000));
        rows_.writeAsset("Database/database.dbl", "weather.gdb 0\n");
        rows_.writeAsset("Database/weather.gdb", kWeatherEntry);
        database_ = std::make_unique<Database>();
        gDatabase = database_.get();
        gDatabase->load();
        area_->weatherIntensityMult = 1.0f;
        auto level = std::make_unique<Level>();
        level->area = area_.get();
        world_->levels.push_back(std::move(level));
        world_->levelCount = 1;
        gWorld = world_.get();
        // The hero owns the loops: a looping sound ends with its owner.
        rows_.client->entity = [](int32_t entity, WorldPosition& position) {
            position = WorldPosition{0, 100.0f, 100.0f, true};
            return entity == kHero;
        };
        rows_.client->player = [](int32_t& entity, WorldPosition& position) {
            entity = kHero;
            position = WorldPosition{0, 100.0f, 100.0f, true};
            return true;
        };
        weather_ = std::make_unique<WeatherClient>();
        gResourceSystem->waitUntilLoaded();
        weather_->setLocalPlayer(true, kHero, 0);
        weather_->setDayCounter(120);
    }
    ~WeatherClientTest() override {
        weather_.reset();
        world_->levels.front()->area = nullptr;
        gWorld = nullptr;
        world_.reset();
        area_.reset();
        gDatabase = nullptr;
        database_.reset();
        clearRandomGeneratorTable();
    }
    // One frame of the weather at the intensity, then of the sound system.
    void frame(float intensity, float seconds = 0.02f) {
        weather_->setState(intensity, 0.0f, 0.0f);
        weather_->update(seconds);
        rows_.frame(uint32_t(seconds * 1000.0f));
    }
    SoundChannel* rainChannel(int32_t id) const { return gSoundSystem->findChannel(kHero, id); }

    SoundRows rows_;
    std::unique_ptr<Database> database_;
    std::unique_ptr<AreaDefinition> area_ = std::make_unique<AreaDefinition>();
    std::unique_ptr<World> world_ = std::make_unique<World>();
    std::unique_ptr<WeatherClient> weather_;
};

TEST_F(WeatherClientTest, RainLoopsFollowTheStrengthWithTwoIdsByTurns) {
    frame(0.0f);
    EXPECT_EQ(rows_.channelsInUse(), 0);
    EXPECT_EQ(weather_->rainSoundId(), -1);
    struct Step {
        float intensity;
        const ResourceHandle* loop;
        int32_t id;
    } steps[] = {
        {0.4f, &weather_->mediumRainSound(), 133},
        {0.8f, &weather_->hardRainSound(), 132},
        {0.4f, &weather_->mediumRainSound(), 133},
    };
    // Light rain first.
    frame(0.06f);
    ASSERT_EQ(weather_->currentRainSound().index, weather_->lightRainSound().index);
    EXPECT_EQ(weather_->rainSoundId(), 132);
    int32_t id = 132;
    for (const Step& step : steps) {
        SoundChannel* old = rainChannel(id);
        ASSERT_NE(old, nullptr) << step.intensity;
        EXPECT_TRUE(old->looping);
        frame(step.intensity);
        EXPECT_EQ(weather_->currentRainSound().index, step.loop->index) << step.intensity;
        EXPECT_EQ(weather_->rainSoundId(), step.id) << step.intensity;
        // The old loop fades out while the new one fades in.
        EXPECT_TRUE(old->fadingOut) << step.intensity;
        SoundChannel* fresh = rainChannel(step.id);
        ASSERT_NE(fresh, nullptr);
        EXPECT_NE(fresh, old);
        EXPECT_TRUE(fresh->looping);
        EXPECT_EQ(fresh->sound.index, step.loop->index);
        id = step.id;
    }
    // The same strength again: no restart.
    SoundChannel* playing = rainChannel(id);
    const int32_t plays = int32_t(rows_.driver->played.size());
    for (float e : {0.36f, 0.69f, 0.7f}) frame(e);  // 0.7 equals the hard minimum: still medium
    EXPECT_EQ(rainChannel(id), playing);
    EXPECT_FALSE(playing->fadingOut);
    EXPECT_EQ(int32_t(rows_.driver->played.size()), plays);
    EXPECT_EQ(weather_->rainSoundId(), id);
    // Dry: the loop fades and nothing plays.
    frame(0.05f);
    EXPECT_TRUE(playing->fadingOut);
    EXPECT_FALSE(weather_->currentRainSound().isSet());
}

TEST_F(WeatherClientTest, AStrengthAtAMinimumCountsAsTheLowerOne) {
    struct Case {
        float e;
        const ResourceHandle* loop;  // null: none
    } cases[] = {
        {0.05f, nullptr},
        {0.0501f, &weather_->lightRainSound()},
        {0.35f, &weather_->lightRainSound()},
        {0.3501f, &weather_->mediumRainSound()},
        {0.7f, &weather_->mediumRainSound()},
        {0.7001f, &weather_->hardRainSound()},
    };
    for (const Case& c : cases) {
        frame(c.e);
        EXPECT_EQ(weather_->currentRainSound().index, c.loop ? c.loop->index : -1) << c.e;
    }
    // The area's multiplier scales the received intensity.
    area_->weatherIntensityMult = 0.5f;
    frame(0.8f);
    EXPECT_EQ(weather_->currentRainSound().index, weather_->mediumRainSound().index);
    EXPECT_FLOAT_EQ(weather_->effectiveWeather(), 0.4f);
    // Off the world's levels, or without a hero, there is no multiplier.
    for (int32_t level : {-1, 1}) {
        weather_->setLocalPlayer(true, kHero, level);
        EXPECT_EQ(weather_->getAreaWeatherMult(), 0.0f) << level;
    }
    weather_->setLocalPlayer(false, kHero, 0);
    EXPECT_EQ(weather_->getAreaWeatherMult(), 0.0f);
}

TEST_F(WeatherClientTest, FlashPatternsPlayTwentyLettersASecondAndBadLettersAreDark) {
    ASSERT_EQ(weather_->lightningStrings().size(), 2u);
    EXPECT_EQ(weather_->lightningStrings()[1], "aaa");
    EXPECT_NE(rows_.env.log().find("a1Z"), std::string::npos);
    // "az" with the maximum 1: 0 for 0.05 s, then 25/26, then 0.
    frame(0.0f);
    weather_->setState(0.0f, 0.0f, 0.0f);
    do {
        weather_->startLightningFlash();
    } while (weather_->flashPattern() != "az");
    const float expected[] = {0.0f, 25.0f / 26.0f, 25.0f / 26.0f, 0.0f};
    for (float light : expected) {
        weather_->update(0.03f);
        EXPECT_FLOAT_EQ(weather_->flashLight(), light);
    }
    EXPECT_TRUE(weather_->flashPattern().empty());
}

TEST_F(WeatherClientTest, ThunderFollowsAFlashLaterTheLighterTheRain) {
    struct Case {
        float e;
        float delay;
    } cases[] = {{0.75f, 1.0f}, {1.0f, 0.0f}, {0.0f, 4.0f}};
    for (const Case& c : cases) {
        weather_->scheduleThunder((1.0f - c.e) * weather_->maxThunderTime());
        EXPECT_FLOAT_EQ(weather_->thunderDelays().back(), c.delay) << c.e;
    }
    // The thunder at e = 0.75 sounds once a second has passed, no sooner.
    WeatherClient fresh;
    fresh.setLocalPlayer(true, kHero, 0);
    fresh.setDayCounter(120);
    fresh.scheduleThunder(1.0f);
    const int32_t before = rows_.channelsInUse();
    for (int i = 0; i < 49; ++i) fresh.update(0.02f);
    EXPECT_EQ(rows_.channelsInUse(), before);
    fresh.update(0.021f);
    EXPECT_EQ(rows_.channelsInUse(), before + 1);
    // The slot is free again and the next clap takes it.
    fresh.scheduleThunder(2.0f);
    EXPECT_EQ(fresh.thunderDelays().size(), 1u);
    // Above e = 1 the delay is negative: the slot counts as free and the
    // clap is never heard.
    WeatherClient heavy;
    heavy.setLocalPlayer(true, kHero, 0);
    heavy.setDayCounter(120);
    heavy.scheduleThunder((1.0f - 1.2f) * 4.0f);
    for (int i = 0; i < 10; ++i) heavy.update(0.1f);
    EXPECT_EQ(rows_.channelsInUse(), before + 1);
}

TEST_F(WeatherClientTest, RainDarkensTheSunAndAFlashBrightensIt) {
    struct Case {
        float e;
        float factor;
    } cases[] = {{0.0f, 1.0f}, {-0.5f, 1.0f}, {1.0f, 0.45f}, {0.5f, 0.725f}};
    for (const Case& c : cases) {
        weather_->setState(c.e, 0.0f, 0.0f);
        float color[3] = {1.0f, 0.5f, 0.2f};
        weather_->applyToSunlight(color);
        EXPECT_FLOAT_EQ(color[0], c.factor) << c.e;
        EXPECT_FLOAT_EQ(color[1], 0.5f * c.factor) << c.e;
        EXPECT_FLOAT_EQ(color[2], 0.2f * c.factor) << c.e;
    }
    weather_->setState(1.0f, 0.0f, 0.0f);
    do {
        weather_->startLightningFlash();
    } while (weather_->flashPattern() != "az");
    weather_->update(0.06f);
    float color[3] = {1.0f, 1.0f, 1.0f};
    weather_->applyToSunlight(color);
    EXPECT_FLOAT_EQ(color[0], 0.45f + 25.0f / 26.0f);
}

TEST_F(WeatherClientTest, WinterFadesTheLoopAndKeepsFlashAndThunderAwayButStillDarkens) {
    frame(0.8f);
    SoundChannel* loop = rainChannel(132);
    ASSERT_NE(loop, nullptr);
    weather_->setDayCounter(89);
    frame(0.8f);
    EXPECT_TRUE(loop->fadingOut);
    EXPECT_FALSE(weather_->currentRainSound().isSet());
    weather_->startLightningFlash();
    EXPECT_TRUE(weather_->flashPattern().empty());
    const size_t slots = weather_->thunderDelays().size();
    weather_->scheduleThunder(1.0f);
    EXPECT_EQ(weather_->thunderDelays().size(), slots);
    float color[3] = {1.0f, 1.0f, 1.0f};
    weather_->applyToSunlight(color);
    EXPECT_FLOAT_EQ(color[0], 1.0f - 0.8f * 0.55f);
    // Day 90: the rain is heard again.
    weather_->setDayCounter(90);
    frame(0.8f);
    EXPECT_EQ(weather_->currentRainSound().index, weather_->hardRainSound().index);
}

TEST_F(WeatherClientTest, WithoutAHeroOnlyTheTimerRuns) {
    frame(0.8f);
    ASSERT_TRUE(weather_->lightningCheckTimer().running);
    const float left = weather_->lightningCheckTimer().remaining;
    weather_->setLocalPlayer(false, -1, -1);
    const int32_t plays = int32_t(rows_.driver->played.size());
    frame(0.0f, 0.5f);
    EXPECT_NEAR(weather_->lightningCheckTimer().remaining, left - 0.5f, 1e-5f);
    // The loop is not touched.
    EXPECT_TRUE(weather_->currentRainSound().isSet());
    EXPECT_EQ(int32_t(rows_.driver->played.size()), plays);
}

TEST_F(WeatherClientTest, NoWeatherEntryMeansSilence) {
    gDatabase = nullptr;
    WeatherClient bare;
    gDatabase = database_.get();
    EXPECT_FALSE(bare.hardRainSound().isSet());
    EXPECT_TRUE(bare.lightningStrings().empty());
    bare.setLocalPlayer(true, kHero, 0);
    bare.setState(1.0f, 0.0f, 0.0f);
    bare.update(0.1f);
    EXPECT_FALSE(bare.currentRainSound().isSet());
    float color[3] = {1.0f, 1.0f, 1.0f};
    bare.applyToSunlight(color);
    EXPECT_FLOAT_EQ(color[0], 0.0f);  // LowestSunlightMult 0: black under full rain
}

}  // namespace
