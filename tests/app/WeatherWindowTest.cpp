// The weather in the real window under Xvfb, on the sample content: the hero
// stands on the heath on a summer day under a clear sky, then under a front
// of full rain. Rain falls round the hero only while it rains and never in
// winter; at full rain the ground shows the sun at its lowest (the mean
// brightness of the ground between 0.40 and 0.55 of the clear sky's); a
// lightning flash makes a frame brighter than the one before it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/XWindowTools.h"
#include "client/ClientSystem.h"
#include "client/PlayerClient.h"
#include "client/WeatherClient.h"
#include "client/WeatherFrontRecord.h"
#include "driver/Driver.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/effects/EffectSystem.h"
#include "netplay/ServerHost.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Spawner.h"
#include "support/TestSupport.h"
#include "worldgen/Level.h"
#include "worldgen/WeatherSystem.h"
#include "worldgen/World.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// The mean of r + g + b over four squares of ground near the window's top
// corners and sides, away from the hero in the middle and the interface at
// the bottom.
bool groundBrightness(double& out) {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    if (!grabWindow(xWindowOf(gGraphicsSystem->windowHandle()), width, height, rgb) || width < 800 || height < 600)
        return false;
    double sum = 0.0;
    int count = 0;
    for (const auto& [left, top] : {std::pair{40, 40}, std::pair{680, 40}, std::pair{40, 220}, std::pair{680, 220}})
        for (int y = top; y < top + 80; ++y)
            for (int x = left; x < left + 80; ++x, ++count) {
                const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
                sum += double(p[0]) + p[1] + p[2];
            }
    out = sum / double(count);
    return true;
}

size_t rainParticles(const PlayerClient* hero) {
    size_t n = 0;
    if (gEffectSystem)
        for (const ParticleEffectInstance* effect : gEffectSystem->effects())
            if (effect->name == "rain.eff" && effect->entity.get() == hero) n += effect->particles.size();
    return n;
}
}  // namespace

TEST(WeatherWindow, RainDarkensTheGroundToTheLowestSunAndAFlashBrightensAFrame) {
    if (!programOnPath("Xvfb")) GTEST_SKIP() << "needs Xvfb (tools/install-deps.sh)";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    DriverOptions options;
    options.baseFolder = kContent;
    options.window = true;
    options.script = {"start both 0 0"};
    options.frames = 4000;
    enum class Step { Join, Heath, Winter, Summer, Darkened, Flash, Done } step = Step::Join;
    int waited = 0;
    std::vector<double> history;
    double clear = 0.0, dark = 0.0, beforeFlash = 0.0, flash = 0.0, lastBrightness = 0.0;
    float lastFlash = 0.0f;
    int flashes = 0;
    size_t clearRain = 1, winterRain = 1, summerRain = 0;
    std::string failure;
    options.afterFrame = [&](int) {
        ClientSystem* client = gClientSystem;
        if (step == Step::Done || !client || !client->inGame || !client->hero || !client->getPlayerEntity()) return;
        NetConnection* connection = gServerHost ? gServerHost->connectionAt(0) : nullptr;
        Player* server = connection ? connection->hero.get() : nullptr;
        if (!server || client->hero->position().level < 0 || server->awaitingWarpConfirm() || !gWeatherClient) return;
        WeatherSystem& weather = gGame->spawner().weather();
        // Noon throughout: the sun does not move between the pictures.
        gGame->timeOfDay() = 12.0;
        // No front of its own, and the heath's monsters leave the hero be.
        weather.settings().frontChance = 0.0f;
        server->setFlags(server->flags() | EntityFlag::TakeNoDamage);
        const PlayerClient* hero = client->hero.get();
        const float e = gWeatherClient->effectiveWeather();
        // A frame is taken once the state it was drawn from has settled.
        auto settled = [&] { return ++waited >= 40; };
        // The ambient light eases from the last level's: the ground is
        // measured once it reads the same as 20 frames before.
        auto steadyGround = [&](double& out) {
            double now = 0.0;
            if (!groundBrightness(now)) return false;
            history.push_back(now);
            if (history.size() < 21) return false;
            const double then = history[history.size() - 21];
            if (std::abs(now - then) > 0.01 * then + 0.1) return false;
            out = now;
            history.clear();
            return true;
        };
        switch (step) {
            case Step::Join: {
                const Level* heath = gWorld->findLevelOfArea(gDatabase->findEntry("AreaBrackenreach"));
                if (!heath) {
                    failure = "no heath";
                    step = Step::Done;
                    gApp.running = false;
                    return;
                }
                gGame->dayOfYear = 120;
                weather.reset();
                server->warpTo(WorldPosition{heath->index, 1536.0f, 1536.0f, true});
                step = Step::Heath;
                return;
            }
            case Step::Heath:
                gGame->dayOfYear = 120;
                if (e != 0.0f || gWeatherClient->flashLight() != 0.0f || !settled()) return;
                if (!steadyGround(clear)) {
                    if (waited > 1200) failure = "the clear sky's ground never steadied";
                    if (failure.empty()) return;
                }
                clearRain = rainParticles(hero);
                // Winter first: full rain, and still no rain falls.
                gGame->dayOfYear = 60;
                {
                    BitStream record = weatherFrontRecord(server->position(), 1.0f, 0.0f);
                    if (!weather.load(record)) failure = "the front was refused";
                }
                waited = 0;
                step = Step::Winter;
                return;
            case Step::Winter:
                gGame->dayOfYear = 60;
                if (e < 0.999f || !settled()) return;
                winterRain = rainParticles(hero);
                gGame->dayOfYear = 120;
                waited = 0;
                step = Step::Summer;
                return;
            case Step::Summer:
                gGame->dayOfYear = 120;
                if (rainParticles(hero) == 0 || !settled()) return;
                summerRain = rainParticles(hero);
                // The streaks would brighten the ground measured next.
                gEffectSystem->stopLoopingEffect(client->hero.get(), "rain.eff", "");
                waited = 0;
                step = Step::Darkened;
                return;
            case Step::Darkened:
                gGame->dayOfYear = 120;
                if (rainParticles(hero) != 0 || gWeatherClient->flashLight() != 0.0f || e < 0.999f || !settled())
                    return;
                if (!steadyGround(dark)) {
                    if (waited > 1200) failure = "the rain's ground never steadied";
                    if (failure.empty()) return;
                }
                lastBrightness = dark;
                lastFlash = 0.0f;
                waited = 0;
                gWeatherClient->startLightningFlash();
                step = Step::Flash;
                return;
            case Step::Flash: {
                // The first frame whose flash is brighter than the frame
                // before it; a pattern may begin dark. A flash's bright
                // letters last 50 ms each: a slow frame (a loaded machine)
                // passes over them, so a flash that ended unseen is followed
                // by another.
                double now = 0.0;
                if (!groundBrightness(now)) failure = "no picture of the flash";
                if (gWeatherClient->flashLight() > lastFlash + 0.2f) {
                    beforeFlash = lastBrightness;
                    flash = now;
                } else if (failure.empty() && (!gWeatherClient->flashPattern().empty() || ++flashes < 30)) {
                    if (gWeatherClient->flashPattern().empty()) gWeatherClient->startLightningFlash();
                    lastBrightness = now;
                    lastFlash = gWeatherClient->flashLight();
                    return;
                } else if (failure.empty()) {
                    failure = "no frame of 30 flashes was brighter";
                }
                step = Step::Done;
                gApp.running = false;
                return;
            }
            case Step::Done:
                return;
        }
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_EQ(step, Step::Done) << "the run ended before every picture was taken";
    ASSERT_TRUE(failure.empty()) << failure;
    EXPECT_EQ(clearRain, 0u) << "no rain under a clear sky";
    EXPECT_EQ(winterRain, 0u) << "no rain in winter";
    EXPECT_GT(summerRain, 0u) << "rain falls round the hero in summer";
    ASSERT_GT(clear, 0.0);
    const double ratio = dark / clear;
    EXPECT_GE(ratio, 0.40) << dark << " against " << clear;
    EXPECT_LE(ratio, 0.55) << dark << " against " << clear;
    EXPECT_GT(flash, beforeFlash);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(log.find("^c005"), std::string::npos) << "no warning\n" << log;
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error\n" << log;
}
