// The sample pack's words in the real window under Xvfb: the main menu's
// version overlay shows the game data's version and draws it, and once a
// single-player game starts the Hud shows the hero's name, level, area and
// the game clock over the drawn world.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/XWindowTools.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/LocalizationSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIStatValue.h"
#include "ui/widgets/UIWidget.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

bool readPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    width = int(image.width);
    height = int(image.height);
    rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

// What a widget shows: a text box draws its wrapped lines, a plain widget
// its translated text.
std::string shownText(const UIWidget* w) {
    if (!w) return "<none>";
    if (w->wideText.empty()) return translateMessage(w->text);
    std::string shown;
    wideToNarrow(w->wideText, shown);
    while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    return shown;
}

std::string hudText(const char* widget) { return shownText(gUISystem->findWidget(std::string("Hud::") + widget)); }

struct Seen {
    std::string versionText;
    std::string dataVersion;
    std::string name, heroName, level, area, heroArea, clock;
    bool hudShown = false;
    // The Stats screen's Strength and the Hud's health bar.
    bool statsShown = false;
    std::string strength, heroStrength;
    int32_t healthBarMax = 0, heroMaxHealth = -1;
};
}  // namespace

TEST(HudWindow, VersionOverlayAndTheHudOfANewGame) {
    if (!programOnPath("Xvfb") || !programOnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    std::atomic<bool> shot{false};
    std::thread press;
    Seen seen;
    int started = -1;
    DriverOptions options;
    options.baseFolder = kContent;
    options.window = true;
    options.script = {"r_screenshotType 1"};
    options.frames = 100000000;
    int placedAt = -1;
    options.afterFrame = [&](int frame) {
        if (frame > 4000) gApp.running = false;
        if (frame == 0) {
            seen.dataVersion = gGameData->dataVersion;
            press = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1200));
                EXPECT_EQ(std::system("xdotool key Print >/dev/null 2>&1"), 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(800));
                shot = true;
            });
        }
        if (shot.load() && started < 0) {
            started = frame;
            const UIWidget* version = gUISystem->findWidget("OverlayTop::Version");
            seen.versionText = shownText(version);
            gCommandSystem->executeLine("start both 0 0", true);
        }
        const PlayerClient* hero = gClientSystem ? gClientSystem->hero.get() : nullptr;
        if (started < 0 || !hero || !gClientSystem->inGame) return;
        if (placedAt < 0) {
            // The join's warp gives the client's hero its place.
            if (hero->position().level < 0) return;
            placedAt = frame;
        } else if (frame == placedAt + 30) {
            gCommandSystem->executeLine("toggleMenu Stats", true);
        } else if (frame == placedAt + 60) {
            const UIMenu* stats = gUISystem->findMenu("Stats");
            seen.statsShown = stats && stats->isShown();
            seen.strength = shownText(gUISystem->findWidget("Stats::Strength"));
            seen.heroStrength = std::to_string(hero->getStat(CharacterStat::Strength));
            if (auto* bar = dynamic_cast<UIStatBar*>(gUISystem->findWidget("Hud::HealthBar")))
                seen.healthBarMax = bar->maxValue();
            seen.heroMaxHealth = hero->getMaxHealth();
            const UIMenu* hud = gUISystem->findMenu("Hud");
            seen.hudShown = hud && hud->isShown();
            seen.name = hudText("PlayerName");
            seen.heroName = hero->name();
            seen.level = hudText("PlayerLevel");
            seen.area = hudText("AreaName");
            seen.heroArea = translateMessage(hero->areaName);
            seen.clock = hudText("GameTime");
            if (press.joinable()) press.join();
            shot = false;
            press = std::thread([&] {
                EXPECT_EQ(std::system("xdotool key Print >/dev/null 2>&1"), 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(800));
                shot = true;
            });
        } else if (frame > placedAt + 60 && shot.load()) {
            gApp.running = false;
        }
    };
    const DriverResult result = runDriver(options);
    shot = true;
    if (press.joinable()) press.join();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(seen.versionText, seen.dataVersion);
    EXPECT_FALSE(seen.dataVersion.empty());
    EXPECT_TRUE(seen.hudShown);
    EXPECT_FALSE(seen.heroName.empty());
    EXPECT_EQ(seen.name, seen.heroName);
    EXPECT_EQ(seen.level, "Lv 1");
    EXPECT_FALSE(seen.heroArea.empty());
    EXPECT_EQ(seen.area, seen.heroArea);
    // The Stats screen shows the hero's Strength (coloured when raised or
    // lowered), and the Hud's health bar reads the hero's maximum.
    EXPECT_TRUE(seen.statsShown);
    EXPECT_NE(seen.heroStrength, "0");
    EXPECT_TRUE(std::regex_match(seen.strength, std::regex("(\\^c[0-9]{3})?" + seen.heroStrength + "(\\^c145)?")))
        << seen.strength << " for " << seen.heroStrength;
    EXPECT_GT(seen.heroMaxHealth, 0);
    EXPECT_EQ(seen.healthBarMax, seen.heroMaxHealth);
    EXPECT_TRUE(std::regex_match(seen.clock, std::regex("\\^c00[256] ?[0-9]+:[0-9][0-9]"))) << seen.clock;

    // The version's rectangle (560, 462) 80 x 16 is not one colour. The
    // picture leaves out the window's top two rows.
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(readPng(result.writableUserFolder + "/Screenshots/ss0000.png", width, height, rgb));
    std::vector<uint32_t> colours;
    for (int y = int(462 * 1.25f); y < int(478 * 1.25f) && y - 2 < height; ++y)
        for (int x = int(560 * 1.25f); x < int(640 * 1.25f) && x < width; ++x) {
            const size_t i = (size_t(y - 2) * size_t(width) + size_t(x)) * 3;
            colours.push_back(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
        }
    ASSERT_FALSE(colours.empty());
    EXPECT_NE(std::count(colours.begin(), colours.end(), colours.front()), std::ptrdiff_t(colours.size()));

    // The game's first picture shows the lit world around the hero, not a
    // black screen under the Hud: the middle of the screen varies.
    ASSERT_TRUE(readPng(result.writableUserFolder + "/Screenshots/ss0001.png", width, height, rgb));
    double sum = 0.0, squares = 0.0;
    int count = 0;
    for (int y = height / 4; y < height / 2; ++y)
        for (int x = width / 4; x < width * 3 / 4; ++x) {
            const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
            const double luminance = 0.299 * rgb[i] + 0.587 * rgb[i + 1] + 0.114 * rgb[i + 2];
            sum += luminance;
            squares += luminance * luminance;
            ++count;
        }
    ASSERT_GT(count, 0);
    const double mean = sum / count;
    const double variance = squares / count - mean * mean;
    // Loose bounds: the clock may stand at night, when only the hero's
    // light shows the ground; a black screen gives 0 for both.
    EXPECT_GT(mean, 2.0) << "the world around the hero is drawn";
    EXPECT_GT(variance, 1.0) << "the ground shows its texture and light";
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(log.find("rror"), std::string::npos) << log;
    EXPECT_EQ(log.find("^c005"), std::string::npos) << log;
}
