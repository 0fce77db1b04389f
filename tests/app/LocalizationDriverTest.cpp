// Localisation, key bindings and names through the real start-up road: every
// language of the content pack loads; on a fixture, a user mod in the
// user-writable asset folder adds a translation file to English, as a
// player's mod would, a second language falls back to English, keys are
// named and bound, and names are drawn.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "driver/Driver.h"
#include "engine/console/VirtualKeySystem.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/files/FileSystem.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
const std::string kLoc = std::string(THORNVALE_FIXTURES) + "/startup/loc";

void makeFolders(const std::string& root, const std::vector<std::string>& folders) {
    std::string path = root;
    for (const std::string& folder : folders) {
        path += "/" + folder;
        mkdir(path.c_str(), 0755);
    }
}
}  // namespace

// Each language folder of the content pack: switched to from the console, its
// files are all found and its layout opens through "$$lang$$".
TEST(LocalizationDriver, EveryContentLanguageLoads) {
    std::vector<std::string> languages;
    for (const auto& entry : std::filesystem::directory_iterator(kContent + "/Assets/Loc"))
        if (entry.is_directory()) languages.push_back(entry.path().filename().string());
    ASSERT_FALSE(languages.empty());
    DriverOptions options;
    options.baseFolder = kContent;
    // A language changes with the next translation: a token after each switch.
    for (const std::string& language : languages)
        options.script.insert(options.script.end(), {"setUserVar loc_language " + language, "$$Minutes$$", ""});
    std::vector<std::string> opened;
    options.afterFrame = [&](int frame) {
        if (frame % 3 != 2) return;
        FileHandle* handle = gFileSystem->openFile("$$lang$$/layout.loc", FileRead, false, Asset);
        if (handle) {
            opened.push_back(languages[size_t(frame / 3)]);
            gFileSystem->closeFile(handle);
        }
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(opened, languages);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(log.find("Couldn't"), std::string::npos) << log;
    EXPECT_EQ(log.find("is not a folder of Loc"), std::string::npos) << log;
}

TEST(LocalizationDriver, LanguageSwitchFallbackNestedTokensAndKeyBindings) {
    DriverOptions options;
    options.baseFolder = kLoc;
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
            // The fixture's key names: the console's keys and a few typing
            // keys, nothing else.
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
    EXPECT_EQ(namedKeys, 17);
    EXPECT_EQ(typed, "aA\\\" $");

    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_NE(log.find("You win 50 coins\n"), std::string::npos) << log;
    // Echo's own text, and English for the key Echo lacks.
    EXPECT_NE(log.find("MINUTES-minutes s\n"), std::string::npos) << log;
    // A language name that would leave the Loc folder falls back to English.
    EXPECT_NE(log.find("is not a folder of Loc; using English"), std::string::npos);
    EXPECT_NE(log.find("\nminutes\n"), std::string::npos) << log;

    // Three names from the seed names, two joined halves from the lists: the
    // one-word lines right after each command's echo are its own; a message
    // of another thread has blanks, as has the next echo.
    const auto ownLines = [&](const std::string& echo) {
        std::vector<std::string> lines;
        size_t at = log.find(echo + "\n");
        if (at == std::string::npos) return lines;
        for (at += echo.size() + 1; at < log.size();) {
            const size_t end = log.find('\n', at);
            const std::string line = log.substr(at, end - at);
            if (end == std::string::npos || line.empty() || line.find(' ') != std::string::npos) break;
            lines.push_back(line);
            at = end + 1;
        }
        return lines;
    };
    const std::vector<std::string> drawn = ownLines("generateNames npcsFemale 3");
    ASSERT_EQ(drawn.size(), 3u) << log;
    for (const std::string& name : drawn)
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << name;
    const std::vector<std::string> joined = ownLines("monsterNames prefix suffix 2");
    ASSERT_EQ(joined.size(), 2u) << log;

    // The binding to the mouse was saved, then the reset put back default.cfg's key.
    const std::string cfg = readWholeFile(result.writableUserFolder + "/user.cfg");
    EXPECT_NE(cfg.find("VirtualKey VirtualTakeScreenshot \"Print Screen\"\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("VirtualKey VirtualStayStill2 \"Right Shift\"\n"), std::string::npos) << cfg;
    removeTempFolder(options.dataHome);
}
