// Night and day in the real window under Xvfb, on the sample content. Not a
// player's road: the hero is set up through the server (warped, kept from
// harm) and the server's clock is set to noon and to midnight. In the town
// and in the kiln below it a midnight frame keeps at least 35 % of noon's
// brightness, so the ground and the monsters on it stay in sight; the kiln
// keeps its own light whatever the hour. The running server's clock makes a
// day of the length that the content's time factor gives, and no shorter
// than half an hour of play.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/SystemTable.h"
#include "app/XWindowTools.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "netplay/ServerHost.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Spawner.h"
#include "support/TestSupport.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIWidget.h"
#include "worldgen/Level.h"
#include "worldgen/WeatherSystem.h"
#include "worldgen/World.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// The interface's blinking widgets (the row of offered help topics under
// the hero's texts, a near level-up notice): their rectangles in the
// window, a little wider than drawn. Each blink moves a dark frame's mean
// by more than the steadiness asked for, so they are left out of it.
struct Rect {
    int left, top, right, bottom;
};

std::vector<Rect> blinkingRects(int width, int height) {
    std::vector<Rect> out;
    if (!gUISystem) return out;
    const float sx = float(width) / 640.0f, sy = float(height) / 480.0f;
    for (const UIMenu* menu : gUISystem->menus) {
        if (!menu->isShown()) continue;
        for (UIWidget* w : menu->widgets) {
            if (w->blinkCondition == 0 || !w->isVisible(true)) continue;
            const Vec2 p = w->getScreenPosition(false), size = w->getScreenSize();
            out.push_back({int(std::floor(p.x * sx)) - 2, int(std::floor(p.y * sy)) - 2,
                           int(std::ceil((p.x + size.x) * sx)) + 2, int(std::ceil((p.y + size.y) * sy)) + 2});
        }
    }
    return out;
}

// The mean of r + g + b over the world's part of the window: its upper
// three fifths, above the interface's bar, without its blinking widgets.
bool frameBrightness(double& out) {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    if (!grabWindow(xWindowOf(gGraphicsSystem->windowHandle()), width, height, rgb) || width < 800 || height < 600)
        return false;
    const std::vector<Rect> skip = blinkingRects(width, height);
    double sum = 0.0;
    size_t counted = 0;
    const int rows = height * 3 / 5;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            bool skipped = false;
            for (const Rect& r : skip) skipped = skipped || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
            if (skipped) continue;
            const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            sum += double(p[0]) + p[1] + p[2];
            ++counted;
        }
    if (counted == 0) return false;
    out = sum / double(counted);
    return true;
}

// The client's ambient light has eased all the way to the level's colour
// at the hour the server sent.
bool ambientSettled(const GameClient& game, int32_t level, float hour) {
    if (std::abs(game.timeOfDay - hour) > 0.01f) return false;
    const Color want = gWorld->getLevelSunColor(level, game.timeOfDay);
    const float target[3] = {want.red * game.ambientMultiplier, want.green * game.ambientMultiplier,
                             want.blue * game.ambientMultiplier};
    for (int i = 0; i < 3; ++i)
        if (std::abs(game.ambientColor[i] - target[i]) > 1e-4f) return false;
    return true;
}

struct Place {
    const char* area;
    // Its levels keep their day's light at night.
    bool ownLight;
    double noon = 0.0;
    double midnight = 0.0;
};
}  // namespace

TEST(NightLightWindow, AMidnightFrameOfTheTownAndTheKilnKeepsMostOfNoonsLight) {
    if (!programOnPath("Xvfb")) GTEST_SKIP() << "needs Xvfb (tools/install-deps.sh)";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    DriverOptions options;
    options.baseFolder = kContent;
    options.window = true;
    options.script = {"start both 0 0"};
    options.frames = 6000;
    std::vector<Place> places = {{"AreaTown", false}, {"AreaKiln", true}};
    size_t at = 0;
    enum class Step { Clock, Warp, Noon, Midnight, Done } step = Step::Clock;
    // The clock's own run: the hour and the server's tick count when it began.
    double firstHour = -1.0;
    uint64_t firstTick = 0;
    double hoursPerTick = 0.0;
    float timeFactor = 0.0f;
    int32_t level = -1;
    int steady = 0;
    double last = -1.0;
    std::string failure;
    options.afterFrame = [&](int) {
        ClientSystem* client = gClientSystem;
        if (step == Step::Done || !client || !client->inGame || !client->hero || !client->getPlayerEntity() ||
            !gGameClient)
            return;
        NetConnection* connection = gServerHost ? gServerHost->connectionAt(0) : nullptr;
        Player* server = connection ? connection->hero.get() : nullptr;
        if (!server || client->hero->position().level < 0 || server->awaitingWarpConfirm()) return;
        WeatherSystem& weather = gGame->spawner().weather();
        weather.settings().frontChance = 0.0f;
        server->setFlags(server->flags() | EntityFlag::TakeNoDamage);
        auto finish = [&](const std::string& why) {
            failure = why;
            step = Step::Done;
            gApp.running = false;
        };
        // A frame counts once the light has settled and ten frames in a row
        // read the same (a monster walking through moves the mean).
        auto picture = [&](float hour, double& out) {
            gGame->timeOfDay() = hour;
            if (!ambientSettled(*gGameClient, level, hour)) {
                steady = 0;
                return false;
            }
            double now = 0.0;
            if (!frameBrightness(now)) return false;
            const bool same = last > 0.0 && std::abs(now - last) <= 0.01 * last;
            last = now;
            steady = same ? steady + 1 : 0;
            if (steady < 10) return false;
            out = now;
            steady = 0;
            last = -1.0;
            return true;
        };
        switch (step) {
            case Step::Clock: {
                const uint64_t tick = gServerHost->tickCount;
                if (firstHour < 0.0 || gGame->timeOfDay() < firstHour) {
                    firstHour = gGame->timeOfDay();
                    firstTick = tick;
                    return;
                }
                if (tick - firstTick < 400) return;
                hoursPerTick = (gGame->timeOfDay() - firstHour) / double(tick - firstTick);
                timeFactor = gGameData->realToWorldTimeFactor;
                weather.reset();
                step = Step::Warp;
                return;
            }
            case Step::Warp: {
                const Level* found = gWorld->findLevelOfArea(gDatabase->findEntry(places[at].area));
                if (!found) return finish(std::string("no level of ") + places[at].area);
                level = found->index;
                gGame->timeOfDay() = 12.0;
                if (server->position().level != level) server->warpTo(WorldPosition{level, 1536.0f, 1536.0f, true});
                step = Step::Noon;
                return;
            }
            case Step::Noon:
                if (client->hero->position().level != level || !picture(12.0f, places[at].noon)) return;
                step = Step::Midnight;
                return;
            case Step::Midnight:
                if (!picture(0.0f, places[at].midnight)) return;
                if (++at == places.size()) {
                    step = Step::Done;
                    gApp.running = false;
                } else {
                    step = Step::Warp;
                }
                return;
            case Step::Done:
                return;
        }
    };
    // One world on every run, with a kiln below the town.
    gSystems.options.randomSeed = 3;
    const DriverResult result = runDriver(options);
    gSystems.options.randomSeed = 0;
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_EQ(step, Step::Done) << "the run ended before every picture was taken, at " << at;
    for (const Place& place : places) {
        ASSERT_GT(place.noon, 0.0) << place.area;
        const double ratio = place.midnight / place.noon;
        EXPECT_GE(ratio, place.ownLight ? 0.9 : 0.35)
            << place.area << ": " << place.midnight << " against " << place.noon;
    }
    // A 50 ms tick of the running server moves the hour by the content's
    // factor; 1200 ticks are a real minute.
    ASSERT_GT(hoursPerTick, 0.0);
    const double dayMinutes = 24.0 / (hoursPerTick * 1200.0);
    EXPECT_NEAR(dayMinutes, 24.0 * 60.0 / double(timeFactor), 0.01 * dayMinutes);
    EXPECT_GE(dayMinutes, 30.0);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error\n" << log;
}
