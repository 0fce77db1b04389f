// The mirrors' visuals and the text events on the sample content through
// the real start-up: a game of both halves runs 300 frames in town after the
// hero joined; the area's name arrives as a text event, the mirrors' model
// events and visuals run every frame, and the log stays clean.
#include <gtest/gtest.h>

#include <string>

#include "client/ClientSystem.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/StringUtils.h"
#include "graphics/GraphicsSystem.h"
#include "netplay/ServerHost.h"
#include "server/Player.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
constexpr int kFramesInTown = 300;
}  // namespace

TEST(EntityVisualsOnContent, ThreeHundredFramesInTownLeaveTheLogClean) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"start both 0 0"};
    options.frames = kFramesInTown + 150;
    int joinedAt = -1, framesInTown = 0;
    bool areaNamed = false, visualsHooked = false, chatListed = false;
    options.afterFrame = [&](int frame) {
        ClientSystem* client = gClientSystem;
        if (!client || !client->inGame || !client->hero || !client->getPlayerEntity()) return;
        NetConnection* connection = gServerHost ? gServerHost->connectionAt(0) : nullptr;
        Player* server = connection ? connection->hero.get() : nullptr;
        if (!server) return;
        if (joinedAt < 0) {
            // The join's warp gives the client's hero its place.
            if (client->hero->position().level < 0) return;
            joinedAt = frame;
            visualsHooked =
                GraphicsSystem::frameHooks.updateEntityVisuals != nullptr && ClientSystem::textEventPoster != nullptr;
            gCommandSystem->executeLine("chat \"Hello town\"", true);
            return;
        }
        ++framesInTown;
        for (const TextEvent& event : gGraphicsSystem->textEvents())
            areaNamed = areaNamed || event.text.find("$$Entering$$") != std::string::npos ||
                        event.text.find("$$Discovered$$") != std::string::npos;
        // The chat line comes back as a line of the message history.
        for (const TextEvent& event : gGraphicsSystem->textEvents())
            chatListed = chatListed || (event.kind == 4 && event.text.find("Hello town") != std::string::npos);
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_GE(joinedAt, 0) << "the game started and the hero joined";
    EXPECT_GE(framesInTown, kFramesInTown);
    EXPECT_TRUE(visualsHooked);
    EXPECT_TRUE(areaNamed) << "the hero's area name reached the text events";
    EXPECT_TRUE(chatListed) << "a chat line reached the message history";
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_FALSE(log.empty());
    for (const char* trouble :
         {"^c001", "^c005", "Couldn't", "not found", "Number of bones mismatch", "missing skin", "missing shader"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}
