/*
 * Checks two version gates: the version of the loaded database, including the minimums that
 * expansions ask for, and the version number of a save file. The database tests write a small
 * text, load it into a temporary database and take the verdict on that. The save tests call the
 * checks directly, one of which reports a refusal and carries on while the other ends the program.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>

#include "GameDataTestSupport.h"
#include "engine/data/Database.h"
#include "engine/files/SaveVersions.h"
#include "gamedata/GameData.h"

namespace {
// Loads text as the only database file into a fresh Database and runs the
// registry's check against it.
bool accepted(const GameDataEnvironment& env, const std::string& text, std::string* version = nullptr) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // load() reads it. Opening it also discards what an earlier call wrote.
    std::ofstream(env.base + "/Assets/Database/part0.gdb", std::ios::binary) << text;
    Database* fresh = new Database();
    // After this swap fresh holds the environment's own database. The temporary one must be
    // deleted and the old pointer put back before returning, since env and later calls rely on it.
    std::swap(gDatabase, fresh);
    gDatabase->load();
    bool ok = gGameData->checkDataVersion();
    if (version) *version = gGameData->dataVersion;
    delete gDatabase;
    gDatabase = fresh;
    return ok;
}

std::string rules(const std::string& keys) { return "GameSystem {\n" + keys + "\n}\n"; }
}  // namespace

TEST(DataVersion, TextMustEqualTheProgramsVersion) {
    GameDataEnvironment env(rules("Version \"1.029\""));
    struct Case {
        const char* keys;
        bool ok;
    };
    // The comparison is of text, not of numbers: 1.0290 is refused although it equals 1.029 in
    // value, and so is a leading space inside the quotes.
    const Case cases[] = {
        {"Version 1.029", true},   {"Version \" 1.029\"", false}, {"Version 1.03", false},
        {"Version 1.0290", false}, {"GameName Other", false},
    };
    for (const Case& c : cases) EXPECT_EQ(accepted(env, rules(c.keys)), c.ok) << c.keys;
    std::string version;
    EXPECT_FALSE(accepted(env, "Other {\n    Version 1.029\n}\n", &version));
    // The version found is kept in dataVersion even when it is refused.
    EXPECT_FALSE(accepted(env, rules("Version 1.03"), &version));
    EXPECT_EQ(version, "1.03");
}

TEST(DataVersion, ExpansionMinimumsAreConsecutive) {
    GameDataEnvironment env(rules("Version 1.029"));
    struct Case {
        const char* keys;
        bool ok;
    };
    // Minimums compare as numbers, and equality is enough. In the third row 1.0 passes, but the
    // second minimum, 1.1, is above 1.029.
    const Case cases[] = {
        {"ExpansionMinVersion1 1.029", true},
        {"ExpansionMinVersion1 1.03", false},
        {"ExpansionMinVersion1 1.0\n ExpansionMinVersion2 1.1", false},
        // The first missing number ends the check.
        {"ExpansionMinVersion2 9.9", true},
        // Not a number: 0.
        {"ExpansionMinVersion1 patch", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(accepted(env, rules(std::string("Version 1.029\n") + c.keys)), c.ok) << c.keys;
    // An expansion raises the version it needs through an overriding entry.
    EXPECT_FALSE(accepted(env, rules("Version 1.029") + "Exp overrides GameSystem {\n ExpansionMinVersion1 2\n}\n"));
    // The overriding entry adds its key and leaves Version readable, or this case would be refused
    // too.
    EXPECT_TRUE(accepted(env, rules("Version 1.029") + "Exp overrides GameSystem {\n ExpansionMinVersion1 1\n}\n"));
}

TEST(SaveVersion, NewerOrNegativeVersionsAreRefused) {
    GameDataEnvironment env(rules("Version 1.029"));
    EXPECT_TRUE(acceptSaveVersion(kSaveFileVersion, "chars/a.wld"));
    EXPECT_TRUE(acceptSaveVersion(37, "chars/a.wld"));
    EXPECT_FALSE(acceptSaveVersion(kSaveFileVersion + 1, "chars/new.wld"));
    EXPECT_FALSE(acceptSaveVersion(-5, "chars/bad.wld"));
    // The program keeps running; the refusal is an error line naming the file.
    EXPECT_NE(env.log().find("Save game is either corrupt or from a newer version than the game: chars/new.wld"),
              std::string::npos);
}

TEST(SaveVersionDeathTest, ASingleNewerSaveEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GameDataEnvironment env(rules("Version 1.029"));
    requireSaveVersion(kSaveFileVersion, "chars/ok.wld");
    // The call runs in a child process, so its exit does not end the test program. The message is
    // matched against what the child writes to stderr.
    EXPECT_EXIT(requireSaveVersion(kSaveFileVersion + 1, "chars/Hero.chr"), ::testing::ExitedWithCode(1),
                "Critical Error: Save game is either corrupt or from a newer version than the game: chars/Hero.chr");
}
