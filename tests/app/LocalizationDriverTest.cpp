// Localisation, key bindings and names through the real start-up road on the
// sample content. A user mod in the user-writable asset folder adds a
// translation file to English, as a player's mod would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "driver/Driver.h"
#include "engine/console/VirtualKeySystem.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/files/FileSystem.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

void makeFolders(const std::string& root, const std::vector<std::string>& folders) {
    std::string path = root;
    for (const std::string& folder : folders) {
        path += "/" + folder;
        mkdir(path.c_str(), 0755);
    }
}
}  // namespace

TEST(LocalizationDriver, LanguageSwitchFallbackNestedTokensAndKeyBindings) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.dataHome = makeTempFolder("thornvale-loc-data-");
    makeFolders(options.dataHome, {"Thornvale", "Assets", "Loc", "English"});
    const std::string mod = options.dataHome + "/Thornvale/Assets/Loc/English";
    std::ofstream(mod + "/layout.loc") << "TranslationFile engine.trn\nTranslationFile prizes.trn\n";
    std::ofstream(mod + "/prizes.trn") << "Prize \"You win ##1##\"\nCoins \"##1## coins\"\n";

    bool layoutOpened = false;
    bool boundToMouse = false;
    int namedKeys = 0;
    std::string typed;
    options.script = {"$$Prize~<$$Coins~<50@@>~$$@@>~$$",
                      "setUserVar loc_language Echo",
                      "$$Minutes$$ $$SecondsAbrev$$",
                      "",
                      "resetVirtualKeys",
                      "setUserVar loc_language ../../User",
                      "$$Minutes$$",
                      "generateNames npcsFemale 3",
                      "monsterNames prefix suffix 2"};
    options.afterFrame = [&](int frame) {
        if (frame == 0) {
            // The sample key names: every code but 0 has a name; the console's
            // keys and the typing keys are there.
            for (int32_t code = 0; code < 256; ++code) namedKeys += !gLocalizationSystem->getKeyName(code).empty();
            for (int32_t code : {14, 15, 28, 41, 199, 200, 201, 207, 208, 209})
                EXPECT_FALSE(gLocalizationSystem->getKeyName(code).empty()) << code;
            for (auto [code, shifted] :
                 {std::pair{30, false}, {30, true}, {43, false}, {40, true}, {57, false}, {5, true}})
                typed += gLocalizationSystem->getKeyCharacter(code, shifted);
        }
        if (frame == 3) {
            FileHandle* handle = gFileSystem->openFile("$$lang$$/layout.loc", FileRead, false, Asset);
            layoutOpened = handle != nullptr;
            if (handle) gFileSystem->closeFile(handle);
            boundToMouse = gVirtualKeySystem->bindVirtualKey("VirtualTakeScreenshot", 1, DeviceMouse);
        }
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(layoutOpened);
    EXPECT_TRUE(boundToMouse);
    EXPECT_EQ(namedKeys, 255);
    EXPECT_EQ(typed, "aA\\\" $");

    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_NE(log.find("You win 50 coins\n"), std::string::npos) << log;
    // Echo's own text, and English for the key Echo lacks.
    EXPECT_NE(log.find("MINUTES-minutes s\n"), std::string::npos) << log;
    // A language name that would leave the Loc folder falls back to English.
    EXPECT_NE(log.find("is not a folder of Loc; using English"), std::string::npos);
    EXPECT_NE(log.find("\nminutes\n"), std::string::npos) << log;

    // Three names from the seed names, two joined halves from the lists.
    const size_t names = log.find("generateNames npcsFemale 3\n");
    const size_t monsters = log.find("monsterNames prefix suffix 2\n");
    ASSERT_NE(names, std::string::npos);
    ASSERT_NE(monsters, std::string::npos);
    const auto linesBetween = [&](size_t from, size_t to) {
        std::vector<std::string> lines;
        size_t at = log.find('\n', from) + 1;
        while (at < to) {
            const size_t end = log.find('\n', at);
            lines.push_back(log.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    };
    const std::vector<std::string> drawn = linesBetween(names, monsters);
    ASSERT_EQ(drawn.size(), 3u) << log;
    for (const std::string& name : drawn) {
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << name;
    }
    const std::vector<std::string> joined = linesBetween(monsters, log.find("\nFile System Stats"));
    ASSERT_EQ(joined.size(), 2u) << log;

    // The binding to the mouse was saved, then the reset put back default.cfg's key.
    const std::string cfg = readWholeFile(result.writableUserFolder + "/user.cfg");
    EXPECT_NE(cfg.find("VirtualKey VirtualTakeScreenshot \"Print Screen\"\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("VirtualKey VirtualStayStill2 \"Right Shift\"\n"), std::string::npos) << cfg;
}
