// The client's mirrors on the sample content through the real start-up: a
// game of both halves runs 300 frames, every mirror's definition resolves
// to an entry, and nothing the mirrors ask for (models, sounds, textures,
// icons) is missing from the pack.
#include <gtest/gtest.h>

#include <string>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "driver/Driver.h"
#include "engine/data/Database.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
}  // namespace

TEST(MirrorsOnContent, EveryMirrorResolvesItsDefinitionAndFindsWhatItAsksFor) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"start both 0 0"};
    options.frames = 300;
    int mirrors = 0, unresolved = 0, withModel = 0, rendered = 0;
    options.afterFrame = [&](int frame) {
        if (frame != 299 || !gGameClient) return;
        rendered = gClientSystem && gClientSystem->inGame;
        for (int32_t n = 0; n < GameClient::kEntitySlots; ++n) {
            const EntityClient* e = gGameClient->getEntity(n);
            if (!e) continue;
            ++mirrors;
            if (e->definition >= 0 && !gDatabase->getEntry(e->definition)) ++unresolved;
            if (e->hasDrawableModel()) ++withModel;
        }
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(rendered);
    EXPECT_GE(mirrors, 10) << "the hero, the town and its people";
    EXPECT_EQ(unresolved, 0);
    EXPECT_GT(withModel, 0) << "the mirrors show their models";
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(log.find("Couldn't find"), std::string::npos) << log;
    EXPECT_EQ(log.find("^c005"), std::string::npos) << "no warning\n" << log;
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error\n" << log;
}
