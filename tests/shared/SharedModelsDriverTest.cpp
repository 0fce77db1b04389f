#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/core/Memory.h"
#include "engine/core/Print.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "shared/EntityScenario.h"
#include "shared/MoneyTexts.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// Every .mdl of the sample content, as the game names them under Models.
std::vector<std::string> contentModels() {
    std::vector<std::string> names;
    const std::string models = kContent + "/Assets/Models/";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(models))
        if (entry.is_regular_file() && entry.path().extension() == ".mdl")
            names.push_back(entry.path().string().substr(models.size()));
    std::sort(names.begin(), names.end());
    return names;
}

// Counts the warnings and errors printed while it is installed, passing
// every message on to the console's sink.
PrintSink gConsoleSink = nullptr;
int gTroubles = 0;
void countingSink(int kind, const std::string& text) {
    if (kind == MessageWarning || kind == MessageError) {
        ++gTroubles;
        ADD_FAILURE() << text;
    }
    if (gConsoleSink) gConsoleSink(kind, text);
}
}  // namespace

// The attack scenario on every model of content/ whose "attack" is timed by
// the attack speed, through the real start-up and its loader thread.
TEST(SharedModelsDriver, EveryContentAttackPlaysForTheAttackSpeed) {
    const std::vector<std::string> models = contentModels();
    int32_t attackModels = 0;
    DriverOptions options;
    options.baseFolder = kContent;
    options.frames = 2;
    options.afterFrame = [&](int frame) {
        if (frame != 0) return;
        gConsoleSink = printSink();
        gTroubles = 0;
        setPrintSink(&countingSink);
        for (const std::string& name : models) {
            SCOPED_TRACE(name);
            RecordingEntity entity;
            waitForIdle(entity, name);
            const ModelAnimation* attack = entity.getAnimationByName("attack");
            if (!attack || !attack->matchAttackSpeed) continue;
            ++attackModels;
            // 25 updates of 20 ms make the 500 ms; each frame passes in an
            // update of its own, however many frames the attack has.
            ASSERT_LT(float(attack->frameCount()) / 0.5f * 0.02f, 1.0f);
            runAttackScenario(entity, AttackTiming{0.02f, 25, 1});
            // The prefix is put in front once: the same model again does nothing.
            const int32_t slot = entity.model.index;
            entity.setModel("Models/" + name);
            EXPECT_EQ(entity.model.index, slot);
        }
        setPrintSink(gConsoleSink);
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(attackModels, 13);  // five heroes and eight monsters
    EXPECT_EQ(gTroubles, 0);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* trouble : {"Couldn't", "damaged", "Unknown", "doesn't exist", "has no resource kind"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}

// The coin tokens of the money texts are in the sample content's English.
TEST(SharedModelsDriver, MoneyTextsTranslateOnContent) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.frames = 1;
    std::string shown, conversion;
    options.afterFrame = [&](int) {
        shown = translateMessage(formatMoney(-12345, true) + "|" + formatMoneyShort(3) + "|" + formatMoneyLong(20101));
        conversion = translateMessage(formatMoneyConversion());
    };
    EXPECT_EQ(runDriver(options).exitCode, 0);
    EXPECT_EQ(shown.find("$$"), std::string::npos) << shown;
    EXPECT_NE(shown.find("1g ^c145^c12823s ^c145^c02645c"), std::string::npos) << shown;
    EXPECT_NE(shown.find("2 Gold Pieces\n^c1281 Silver Piece\n^c0261 Copper Piece"), std::string::npos) << shown;
    EXPECT_NE(conversion.find("100 Copper Pieces^c145 = ^c1281 Silver Piece"), std::string::npos) << conversion;
}
