// Weather on the sample content through the real start-up: a world file's
// weather record with one front over the town is loaded into the server's
// weather while the hero stands in town on a summer day. The state messages
// carry the rain to the client, whose rain loop plays through the sound
// system, and a torch that fears rain goes out. The log stays clean.
#include <gtest/gtest.h>

#include <string>

#include "app/Application.h"
#include "client/ClientSystem.h"
#include "client/PlayerClient.h"
#include "client/WeatherClient.h"
#include "client/WeatherFrontRecord.h"
#include "driver/Driver.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "graphics/effects/EffectSystem.h"
#include "netplay/ServerHost.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Spawner.h"
#include "server/objects/Torch.h"
#include "sound/SoundSystem.h"
#include "support/TestSupport.h"
#include "worldgen/WeatherSystem.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

}  // namespace

TEST(WeatherOnContent, ARecordedFrontRainsOnTheTownAndPutsATorchOut) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"start both 0 0"};
    options.frames = 3000;
    enum class Step { Join, Raining, Done } step = Step::Join;
    Torch* torch = nullptr;
    bool loaded = false, loopPlaying = false, torchOut = false, rainFalls = false;
    options.afterFrame = [&](int) {
        ClientSystem* client = gClientSystem;
        if (step == Step::Done || !client || !client->inGame || !client->hero || !client->getPlayerEntity()) return;
        NetConnection* connection = gServerHost ? gServerHost->connectionAt(0) : nullptr;
        Player* server = connection ? connection->hero.get() : nullptr;
        if (!server || client->hero->position().level < 0 || server->awaitingWarpConfirm() || !gGame) return;
        if (step == Step::Join) {
            gGame->dayOfYear = 120;
            WorldPosition spot;
            if (!gGame->findOpenSpot(server->position(), spot, 6, nullptr, true, false, false, 0)) return;
            torch = new Torch(gDatabase->findEntry("ObjectBaseTorch"), spot, 4, 1);
            if (gGame->addEntity(torch, 0, true) < 0) return;
            torch->setOn(true);
            WeatherSystem& weather = gGame->spawner().weather();
            weather.reset();
            BitStream record = weatherFrontRecord(server->position(), 0.9f, 1.0f);
            loaded = weather.load(record);
            step = Step::Raining;
            return;
        }
        gGame->dayOfYear = 120;
        if (gWeatherClient && gWeatherClient->currentRainSound().isSet() && gSoundSystem)
            for (const SoundChannel& channel : gSoundSystem->channels)
                loopPlaying = loopPlaying || (channel.inUse && channel.looping &&
                                              channel.key == gWeatherClient->rainSoundId() && !channel.fadingOut);
        torchOut = torchOut || !torch->on();
        // The rain falls round the hero as particles, once the weather reaches it.
        if (gEffectSystem)
            for (const ParticleEffectInstance* effect : gEffectSystem->effects())
                rainFalls = rainFalls || (effect->name == "rain.eff" && !effect->particles.empty() &&
                                          effect->entity.get() == client->hero.get());
        if (loopPlaying && torchOut && rainFalls) {
            step = Step::Done;
            gApp.running = false;
        }
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(loopPlaying);
    EXPECT_TRUE(torchOut);
    EXPECT_TRUE(rainFalls);
    EXPECT_EQ(step, Step::Done);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(log.find("Couldn't find"), std::string::npos) << log;
    EXPECT_EQ(log.find("^c005"), std::string::npos) << "no warning\n" << log;
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error\n" << log;
}
