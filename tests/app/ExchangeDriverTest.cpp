// The in-game exchange in the real program on the sample content: a local
// game's client mirrors exactly what the server sends it, the entities
// around its hero, and the log stays clean.
#include <gtest/gtest.h>

#include <string>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "driver/Driver.h"
#include "netplay/ServerHost.h"
#include "server/Game.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
}  // namespace

TEST(ExchangeDriver, LocalGameMirrorsTheEntitiesAroundItsHero) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"start both 0 0"};
    options.frames = 300;
    int32_t lastSequence = -1;
    int compared = 0, matching = 0, mirrored = 0;
    options.afterFrame = [&](int frame) {
        NetConnection* c = gServerHost->connectionAt(0);
        if (!c || frame < 20) return;
        // When nothing was sent this frame, the client has read what the
        // server last sent.
        const bool quiet = c->ownSequence == lastSequence;
        lastSequence = c->ownSequence;
        if (!quiet) return;
        ++compared;
        bool same = true;
        int n = 0;
        for (int32_t i = 0; i < Game::kEntitySlots; ++i) {
            const bool sent = c->baselines.hasEntity(i);
            const bool held = gGameClient->getEntity(i) != nullptr;
            same = same && sent == held;
            n += held ? 1 : 0;
        }
        matching += same ? 1 : 0;
        mirrored = n;
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_GT(compared, 0);
    EXPECT_EQ(matching, compared);
    EXPECT_GT(mirrored, 1) << "the hero and what stands around it";
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(log.find("^c005"), std::string::npos) << "no warning\n" << log;
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error\n" << log;
    EXPECT_EQ(log.find("Dropped"), std::string::npos) << log;
}
