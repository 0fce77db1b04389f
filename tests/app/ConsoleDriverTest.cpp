// The console, user variables and profiler through the real start-up road:
// a fixture read-only user folder, a UTF-16 user.cfg, a script of console lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Print.h"
#include "engine/resources/ResourceSystem.h"

namespace {
const std::string kFixtures = std::string(THORNVALE_FIXTURES) + "/console";

// The bytes go across unconverted, which the UTF-16 user.cfg depends on. The target's folder must
// exist already, since ofstream creates no folders.
void copyFile(const std::string& from, const std::string& to) {
    std::ofstream(to, std::ios::binary) << readWholeFile(from);
}

// A base folder with the fixture's read-only user folder and the assets of
// the fixture rules, and a data home whose writable user folder holds the
// UTF-16 user.cfg; both removed at the end.
struct ConsoleBase {
    // Folders are made before the files copied into them. A failed link is reported with
    // ADD_FAILURE because googletest's ASSERT macros cannot be used in a constructor.
    ConsoleBase() {
        base = makeTempFolder("thornvale-console-base-");
        mkdir((base + "/User").c_str(), 0755);
        copyFile(kFixtures + "/User/default.cfg", base + "/User/default.cfg");
        if (symlink((std::string(THORNVALE_FIXTURES) + "/startup/rules/Assets").c_str(), (base + "/Assets").c_str()) !=
            0)
            ADD_FAILURE() << "cannot link the assets";
        dataHome = makeTempFolder("thornvale-console-data-");
        // Parent before child: mkdir makes a single level at a time.
        for (const char* folder : {"/Thornvale", "/Thornvale/User"}) mkdir((dataHome + folder).c_str(), 0755);
        copyFile(kFixtures + "/user-utf16.cfg", dataHome + "/Thornvale/User/user.cfg");
    }
    // Runs when the test body ends, so a test has to read its log.txt and user.cfg before then.
    ~ConsoleBase() {
        removeTempFolder(base);
        removeTempFolder(dataHome);
    }
    std::string base;
    std::string dataHome;
};

const std::pair<int32_t, char> kKeys[] = {{25, 'p'}, {19, 'r'}};
// Stands in for the keyboard layout through DebugSystem::hooks. A code not in kKeys gives 0, no
// character.
char keyChar(int32_t code) {
    for (const auto& [key, c] : kKeys)
        if (key == code) return c;
    return 0;
}

// The length check comes first so that text[i] stays in range. The casts matter because tolower is
// undefined for a negative char.
bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The search resumes one character after the last hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The list arrives newest first; it is cut to count and then turned round, so the result reads
// oldest to newest. With fewer lines than count, what there is comes back.
std::vector<std::string> newestLines(size_t count) {
    std::vector<std::string> lines = gDebugSystem->linesNewestFirst();
    lines.resize(std::min(count, lines.size()));
    std::reverse(lines.begin(), lines.end());
    return lines;
}
}  // namespace

// Script lines run one per frame, so line N of the script has its effects checked in case N of
// afterFrame. What the shutdown writes is checked after runDriver returns.
TEST(ConsoleDriver, ScriptRunsThroughTheConsoleAndTheFilesFollow) {
    ConsoleBase folders;
    const std::string longLine(200, 'x');
    std::vector<std::string> trialCalls;
    std::vector<std::string> completions;

    DriverOptions options;
    options.baseFolder = folders.base;
    options.dataHome = folders.dataHome;
    options.script = {"",
                      "trial hello one 0",
                      "setUserVar R_FOV 75",
                      "printvars",
                      longLine,
                      "printmem",
                      "setUserVar profile 2",
                      "",
                      "",
                      ""};
    options.afterFrame = [&](int frame) {
        switch (frame) {
            case 0:
                // This base has no console beep: the loader's word about it
                // comes now, not between the script's lines.
                gResourceSystem->waitUntilLoaded();
                // The UTF-16 user.cfg overrides default.cfg; its Save word does not count.
                EXPECT_EQ(gUserVarSystem->textByName("r_fov"), "70");
                // Two layers are kept apart: the current value is 70 while the default stays 60,
                // so overriding a variable must not overwrite its default.
                EXPECT_EQ(gUserVarSystem->findVar("r_fov")->defaultValue, "60");
                EXPECT_FALSE(gUserVarSystem->findVar("SomeFlag")->save);
                EXPECT_EQ(gUserVarSystem->textByName("PlayerName"), "Wren Ashdown");
                // "sii" asks for a string and two ints, which is how the usage line expected in
                // frame 1 spells it out. The callback records its arguments, so an empty
                // trialCalls means that it never ran.
                gCommandSystem->registerCommand([&](const CommandArgs& a) { trialCalls = a; }, "sii", "trial",
                                                "startWhat loadedCharacter multiplayer", "Starts a game.");
                break;
            case 1:
                // "hello" fits the string but "one" is no int, so the call is refused before the
                // callback. The expected order also shows that the typed line is echoed after the
                // command's own output.
                EXPECT_TRUE(trialCalls.empty());
                EXPECT_EQ(newestLines(3),
                          (std::vector<std::string>{
                              "Incorrect format\n",
                              "trial string startWhat int loadedCharacter int multiplayer - Starts a game.\n",
                              "trial hello one 0\n"}));
                // The console copy of a warning carries the ^c005 colour code; the log is checked
                // below for the same words without it.
                printWarning("fixture warning %d\n", 7);
                EXPECT_EQ(newestLines(1), std::vector<std::string>{"^c005fixture warning 7\n"});
                break;
            // Continuation lines start with two spaces and so hold 78 characters of text instead
            // of 80: 80 + 78 + 42 = 200.
            case 4:
                // The echo of a 200-character line and its line feed: three console lines.
                EXPECT_EQ(newestLines(3),
                          (std::vector<std::string>{longLine.substr(0, 80), "  " + longLine.substr(80, 78),
                                                    "  " + longLine.substr(158) + "\n"}));
                break;
            // With "p" typed, repeated Tab presses walk through the completions, which are
            // collected here and judged after the run.
            case 6: {
                DebugSystem::hooks.keyToChar = &keyChar;
                gDebugSystem->onKey(25, true);  // "p"
                // An empty completion marks the end of the matches. The limit of 100 keeps a
                // completion that never runs out from hanging the test.
                for (int i = 0; i < 100; ++i) {
                    gDebugSystem->onKey(KeyTab, true);
                    if (gDebugSystem->completion().empty()) break;
                    completions.push_back(gDebugSystem->completion());
                }
                gDebugSystem->onKey(KeyBackspace, true);
                // The hook is static and would outlive this run, so it is cleared for the tests
                // that follow in the same process.
                DebugSystem::hooks.keyToChar = nullptr;
                break;
            }
            default:
                break;
        }
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    // No frame count is set in the options: the ten script lines, blank ones included, decide the
    // length.
    EXPECT_EQ(result.framesRun, 10);

    // Tab stepped through the matching commands in name order, then the variables.
    auto firstVar = std::find_if(completions.begin(), completions.end(),
                                 [](const std::string& name) { return name == "PlayerName" || name == "profile"; });
    // The list is cut at the first known variable. If neither variable was offered, firstVar is
    // the end, varPart is empty and the check for the variables below fails.
    std::vector<std::string> commandPart(completions.begin(), firstVar);
    std::vector<std::string> varPart(firstVar, completions.end());
    for (const char* name : {"printcommands", "printmem", "printvars"})
        EXPECT_NE(std::find(commandPart.begin(), commandPart.end(), name), commandPart.end()) << name;
    for (const char* name : {"PlayerName", "profile"})
        EXPECT_NE(std::find(varPart.begin(), varPart.end(), name), varPart.end()) << name;
    // The typed "p" has to match PlayerName too, so the comparison ignores case.
    for (const std::string& name : completions) EXPECT_TRUE(startsWithNoCase(name, "p")) << name;

    // The expected text shows several rules at once: r_fov holds the 75 that the script set
    // through the spelling R_FOV, not the 70 from the file, and values with a space are quoted
    // while single words are not.
    const std::string userCfg = readWholeFile(result.writableUserFolder + "/user.cfg");
    // What the user's file set stays in it, Save flag or not, except a
    // password, which is never written; the combat system's saved switch
    // joins it.
    EXPECT_EQ(userCfg,
              "PlayerName \"Wren Ashdown\"\nr_fov 75\nShowCombatEffects 1\nSomeFlag 1\nzz_last \"two words\"\n\n");

    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* part :
         {"Incorrect format\ntrial string startWhat int loadedCharacter int multiplayer - Starts "
          "a game.\ntrial hello one 0\n",
          "fixture warning 7\n", "ServerPassword - ********\n", "r_fov - 75\n", "Debug system started\n",
          "Profiling Frame Data\n", "  Total - ", "Overall Profiling Data\n", "  Average Frame time - ",
          "\nUserVar System Stats\n", "\nDebug System Stats\n"})
        EXPECT_NE(log.find(part), std::string::npos) << part;
    // Covers every colour code, including the one the fixture warning had on the console.
    EXPECT_EQ(log.find("^c"), std::string::npos);
    EXPECT_EQ(log.find("sesame"), std::string::npos);
    EXPECT_GE(countOf(log, "Memory System Stats"), 2u);  // printmem, then shutdown
    EXPECT_GE(countOf(log, "Profiling Frame Data\n"), 3u);
}

TEST(ConsoleDriver, QuitEndsTheRunAfterItsFrame) {
    ConsoleBase folders;
    DriverOptions options;
    options.baseFolder = folders.base;
    options.dataHome = folders.dataHome;
    options.script = {"", "quit", "", "", ""};
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.framesRun, 2);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_NE(log.find("Memory System Stats"), std::string::npos);  // the shutdown ran
}

TEST(ConsoleDriver, DriverProgramTakesARelativeDataHomeFromWhereItStarted) {
    ConsoleBase folders;
    // HOME is the test's own: a data home the run ignored would show there.
    const std::string command = std::string("cd '") + folders.dataHome + "' && HOME='" + folders.dataHome +
                                "/home' THORNVALE_HEADLESS=1 '" + THORNVALE_DRIVER + "' '" + folders.base +
                                "' --frames 1 --data-home run > /dev/null 2>&1";
    // system() gives 0 just when the shell's last command succeeded; a failed cd would also show
    // here, because && then skips the program.
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(readWholeFile(folders.dataHome + "/run/Thornvale/User/log.txt").find("Memory System Stats"),
              std::string::npos);
    // Nothing in the test creates this folder, so finding it would mean the program had fallen
    // back to HOME.
    EXPECT_FALSE(std::filesystem::exists(folders.dataHome + "/home"));
}

TEST(ConsoleDriver, DriverProgramReadsAScriptFile) {
    ConsoleBase folders;
    const std::string script = folders.dataHome + "/script.txt";
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // program starts. It mixes a CRLF line, a blank line and an LF line on purpose to cover the
    // three cases.
    std::ofstream(script) << "setUserVar PlayerName Tamsin\r\n\nprintvars\n";
    const std::string command = std::string("cd '") + folders.base + "' && THORNVALE_HEADLESS=1 '" + THORNVALE_DRIVER +
                                "' . --frames 1 --script '" + script + "' --data-home '" + folders.dataHome +
                                "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    const std::string log = readWholeFile(folders.dataHome + "/Thornvale/User/log.txt");
    // A carriage return left on the name would break this match. The printvars output also shows
    // that --frames 1 does not cut the script short before its last line.
    EXPECT_NE(log.find("PlayerName - Tamsin\n"), std::string::npos);
    EXPECT_NE(readWholeFile(folders.dataHome + "/Thornvale/User/user.cfg").find("PlayerName Tamsin\n"),
              std::string::npos);
}
