// The graphics options on the sample content through the real start-up: a
// script changes them over 300 frames, each change re-applied at a frame's
// start, and the log stays clean; the eight option lists answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/lighting/LightingSystem.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
}  // namespace

TEST(GraphicsOptionsDriver, ChangingTheOptionsOverManyFramesLeavesTheLogClean) {
    // Fifteen changes at 20 frames apart fill the 300 frames exactly, so each pair is sent once.
    // Out-of-range values such as 7, -1 and 1000000000 are mixed in on purpose, and the later
    // pairs bring the same variables back into range.
    const char* const changes[][2] = {
        {"r_maxLights", "0"},          {"r_shadows", "7"},        {"r_anisotropic", "1"},
        {"r_anisotropicValue", "0.5"}, {"r_groundDetail", "0"},   {"filteringQuality", "2"},
        {"r_maxLights", "1000000000"}, {"r_shadows", "-1"},       {"r_anisotropicValue", "2"},
        {"r_groundDetail", "1"},       {"filteringQuality", "0"}, {"r_anisotropic", "0"},
        {"r_maxLights", "16"},         {"r_groundDetail", "2"},   {"r_shadows", "4"},
    };
    DriverOptions options;
    options.baseFolder = kContent;
    options.frames = 300;
    for (int frame = 0; frame < 300; ++frame) {
        const auto& change = changes[size_t(frame / 20) % std::size(changes)];
        // One entry is pushed per frame, empty for 19 of every 20, so an entry's index equals its
        // frame number. Frame 40 gives 40 / 20 = 2 and sends r_anisotropic 1.
        options.script.push_back(frame % 20 == 0 ? std::string("setUserVar ") + change[0] + " " + change[1] : "");
    }
    // Starts at -1 so that a sample never taken fails the shadow check below instead of passing by
    // chance.
    int32_t capacityAtHuge = -1, shadowsAtSeven = -1;
    std::vector<std::string> missing;
    options.afterFrame = [&](int frame) {
        // Pair 6, the huge r_maxLights, is sent at frame 120. Sampling at 121 leaves a frame start
        // in between to apply it, and pair 12 does not replace the value until frame 240.
        if (frame == 6 * 20 + 1) capacityAtHuge = gLightingSystem->capacity();
        if (frame == 1 * 20 + 1) shadowsAtSeven = gGraphicsSystem->getShadowMode();
        // The lists need asking just once, so later frames stop here.
        if (frame != 0) return;
        for (const std::string& name : GraphicsSystem::optionListNames()) {
            std::vector<ListEntry> list;
            if (!gCommandSystem->findListProvider(name)) missing.push_back(name);
            gCommandSystem->fillList(list, name);
            if (list.empty()) missing.push_back(name + " (empty)");
        }
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.framesRun, 300);
    EXPECT_EQ(missing, std::vector<std::string>{});
    EXPECT_EQ(GraphicsSystem::optionListNames().size(), 8u);
    EXPECT_EQ(capacityAtHuge, LightingSystem::kMostLights);
    EXPECT_EQ(shadowsAtSeven, 4);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_FALSE(log.empty());
    // The whole log is printed on a hit, since the position alone would not show which command
    // caused it.
    for (const char* trouble : {"^c001", "^c005", "Couldn't", "not found"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}
