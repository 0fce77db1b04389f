// Sound through the real start-up road on the content pack, with openal-soft's
// null output: the device, the sources and the system start, the console's
// beep loads and plays, the frames update the sound, and a user who turned
// sound off gets a silent game that runs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "driver/Driver.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "sound/SoundSystem.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
}  // namespace

TEST(SoundStartup, TheSoundSystemStartsOnTheNullOutputAndTheBeepPlays) {
    // A machine without a sound device, as the tests run (before OpenAL
    // first reads its settings in this process).
    setenv("ALSOFT_DRIVERS", "null", 0);
    DriverOptions options;
    options.baseFolder = kContent;
    options.frames = 4;
    bool started = false;
    int32_t beepChannels = 0;
    bool volumesSaved = false;
    options.afterFrame = [&](int frame) {
        if (frame == 0) {
            started = gSoundSystem && gSoundSystem->initialised && gSoundDriver.load() != nullptr;
            // The content's default.cfg marks the four volumes Save.
            volumesSaved = true;
            for (const char* name : {"s_volumeMaster", "s_volumeSfx", "s_volumeMusic", "s_volumeDialog"}) {
                UserVar* var = gUserVarSystem->findVar(name);
                volumesSaved = volumesSaved && var && var->save;
            }
            gResourceSystem->waitUntilLoaded();
            playDebugBeep();
            for (const SoundChannel& channel : gSoundSystem->channels) beepChannels += channel.inUse ? 1 : 0;
        }
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.framesRun, 4);
    EXPECT_TRUE(started);
    EXPECT_TRUE(volumesSaved);
    EXPECT_EQ(beepChannels, 1);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* line : {"Opened No Output Device\n", " sound sources\n", "Sound system initialized\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    // Sound starts after graphics and before the system report.
    EXPECT_LT(log.find("Sound system initialized"), log.find("Input initialized"));
    EXPECT_EQ(log.find("Couldn't find Sounds/debugBeep.ogg"), std::string::npos);
    EXPECT_NE(log.find("Using "), std::string::npos);
    EXPECT_EQ(log.find("AL_"), std::string::npos);
}

TEST(SoundStartup, SoundTurnedOffInUserConfigGivesASilentGameThatRuns) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    TempFolder home("thornvale-data-");
    ASSERT_TRUE(writeWholeFile(home.path + "/Thornvale/User/user.cfg", "s_initSound 0\n"));
    DriverOptions options;
    options.baseFolder = kContent;
    options.dataHome = home.path;
    options.frames = 3;
    bool silent = false;
    options.afterFrame = [&](int frame) {
        if (frame != 0) return;
        playDebugBeep();
        silent = gSoundSystem && !gSoundSystem->initialised && gSoundDriver.load() == nullptr &&
                 gSoundSystem->findFreeChannel() == nullptr;
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.framesRun, 3);
    EXPECT_TRUE(silent);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_NE(log.find("Skipped sound system initialization\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Sound system initialized"), std::string::npos);
    EXPECT_EQ(log.find("Opened "), std::string::npos);
}
