/*
 * Checks how user variables are read from configuration files, changed, and written back to
 * user.cfg. Most tests put their files into two fresh folders, one read-only and one writable, and
 * call restart(), which makes a new system that reads them. Changing a variable marked Save
 * rewrites user.cfg, and the tests compare that text or restart again to read it back. The key
 * binding hooks are static and outlive a test, so they are cleared after each one.
 */
#include <cstdio>

#include "ConsoleTestSupport.h"
#include "engine/console/UserVarSystem.h"
#include "engine/console/UserVarTable.h"
#include "engine/console/VirtualKeySystem.h"
#include "engine/files/FileSystem.h"

namespace {
std::string fixture(const std::string& name) {
    return readWholeFile(std::string(THORNVALE_FIXTURES) + "/console/" + name);
}

// Token lists received by the keyBindingReader lambdas, which capture nothing and so need a
// variable at file scope. SetUp empties it, otherwise lines from one test would count in the next.
std::vector<std::vector<std::string>> gBindingLines;

// A system's table of user variables: one kept in the user's configuration,
// one not.
struct TableOwner {
    UserVarRef kept;
    UserVarRef plain;
};
// A row gives the member to fill, the variable's name, its default text and whether it is saved.
// Leaving out the last field means not saved.
const UserVarRow<TableOwner> kTableRows[] = {
    {&TableOwner::kept, "zz_kept", "4", true},
    {&TableOwner::plain, "zz_plain", "5"},
};

class UserVars : public ConsoleTest {
protected:
    void SetUp() override {
        readonlyFolder = makeTempFolder("thornvale-ro-");
        writableFolder = makeTempFolder("thornvale-rw-");
        start(new FolderFileSystem(readonlyFolder, writableFolder));
        gBindingLines.clear();
    }
    void TearDown() override {
        // Some tests install their own readers without the key bindings.
        UserVarSystem::keyBindingReader = nullptr;
        UserVarSystem::keyBindingWriter = nullptr;
        ConsoleTest::TearDown();
        // The folders go after the base teardown, because the file system handed to start() works
        // on them.
        removeTempFolder(readonlyFolder);
        removeTempFolder(writableFolder);
    }
    // A fresh user-variable system that reads the configuration files: the
    // bootstrap's row again.
    void restart() {
        // UserVar pointers fetched before this call belong to the old system and must be looked up
        // again. The commands are registered anew for the new one.
        systems().createRows({"uservars"});
        gUserVarSystem->registerCommands();
    }
    // Gives an empty string when the file doesn't exist, which tests use to show that nothing was
    // written.
    std::string userCfg() const { return readWholeFile(writableFolder + "/user.cfg"); }
    std::string readonlyFolder;
    std::string writableFolder;
};
}  // namespace

TEST_F(UserVars, FilesAreReadInOrderAndOnlyDefaultCfgSetsFlags) {
    writeWholeFile(readonlyFolder + "/default.cfg",
                   "// defaults\nr_fov 60 save VIDRESTART\nPlayerName \"Wren Ashdown\" Save\nonlyDefault a\n");
    writeWholeFile(readonlyFolder + "/buildAlt.cfg", "onlyDefault b\nbuildVar 1 Save\n");
    writeWholeFile(readonlyFolder + "/build.cfg", "onlyDefault c\n");
    writeWholeFile(readonlyFolder + "/zones.cfg", "zone Local\n");
    writeWholeFile(writableFolder + "/zones.cfg", "zone Remote\n");
    writeWholeFile(writableFolder + "/user.cfg", "R_FOV 75 Save\n\n  emptyOne\n");
    // onlyDefault goes from a through b to c, so build.cfg is read after buildAlt.cfg. For
    // zones.cfg the writable copy wins over the read-only one. user.cfg comes after default.cfg
    // and turns 60 into 75, matching R_FOV to r_fov regardless of case.
    restart();
    UserVar* fov = gUserVarSystem->findVar("r_fov");
    ASSERT_NE(fov, nullptr);
    EXPECT_EQ(fov->value, "75");
    EXPECT_EQ(fov->intValue, 75);
    EXPECT_TRUE(fov->save);
    EXPECT_TRUE(fov->vidRestart);
    EXPECT_EQ(fov->defaultValue, "60");  // the first file's value stays the default
    // Asking for an existing variable returns that same one. The default "90" is ignored and the
    // value stays 75.
    EXPECT_EQ(gUserVarSystem->getVar("R_fov", "90", true), fov);
    EXPECT_EQ(fov->value, "75");
    EXPECT_EQ(gUserVarSystem->textByName("PlayerName"), "Wren Ashdown");
    EXPECT_EQ(gUserVarSystem->textByName("onlyDefault"), "c");
    EXPECT_EQ(gUserVarSystem->textByName("zone"), "Remote");
    // buildAlt.cfg does say Save for this variable, but the word has no effect outside
    // default.cfg.
    EXPECT_FALSE(gUserVarSystem->findVar("buildVar")->save);
    EXPECT_EQ(gUserVarSystem->textByName("emptyOne"), "");
    // A name alone on its line still makes a variable, with empty text.
    ASSERT_NE(gUserVarSystem->findVar("emptyOne"), nullptr);
    // Reading never rewrites user.cfg.
    EXPECT_EQ(userCfg(), "R_FOV 75 Save\n\n  emptyOne\n");
}

TEST_F(UserVars, Utf16UserCfgReadsLikeEightBit) {
    writeWholeFile(writableFolder + "/user.cfg", fixture("user-utf16.cfg"));
    restart();
    EXPECT_EQ(gUserVarSystem->textByName("r_fov"), "70");
    EXPECT_EQ(gUserVarSystem->textByName("zz_last"), "two words");
    EXPECT_EQ(gUserVarSystem->intByName("SomeFlag"), 1);
    EXPECT_FALSE(gUserVarSystem->findVar("SomeFlag")->save);
}

TEST_F(UserVars, SaveVariablesAreWrittenBackAndReadBackExactly) {
    const std::string values[] = {
        "plain",
        "two words",
        "say \"hi\" now",
        "a\"b",
        "a\\\"b c",
        "ends with \\",
        "tail\\",
        "http://x",
        "/*x*/",
        "tab\there",
        "\xE9t\xE9",
        "\"",
        // What no token can hold is written percent encoded and marked so.
        "two\nlines",
        "\r",
        "\xFF at the start",
        "ends \\\\",
        "percentEncoded",
        "%41 \n",
        "\x94",
    };
    std::string cfg;
    // The Save mark has to come from default.cfg, or the values would never reach user.cfg. The
    // starting value x also serves the second restart: default.cfg is read first and sets x again,
    // so a value that user.cfg failed to bring back shows up as x.
    for (size_t i = 0; i < std::size(values); ++i) cfg += "v" + std::to_string(i) + " x Save\n";
    cfg += "v_empty x Save\n";
    writeWholeFile(readonlyFolder + "/default.cfg", cfg);
    UserVarSystem::keyBindingWriter = [](std::string& out) { out += "VirtualKey VirtualShowItems1 \"Left Alt\"\n"; };
    restart();
    for (size_t i = 0; i < std::size(values); ++i) gUserVarSystem->setTextByName("v" + std::to_string(i), values[i]);
    gUserVarSystem->setTextByName("v_empty", "");
    const std::string written = userCfg();
    // Text with a space is put in quotes. A single word such as Ann is written bare, as the
    // password test shows.
    EXPECT_NE(written.find("v1 \"two words\"\n"), std::string::npos);
    // An empty value leaves the name and a space. A blank line then separates the variables from
    // what the key binding writer appended.
    EXPECT_NE(written.find("v_empty \n\nVirtualKey VirtualShowItems1 \"Left Alt\"\n"), std::string::npos);

    UserVarSystem::keyBindingReader = [](const std::vector<std::string>& tokens) { gBindingLines.push_back(tokens); };
    restart();
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(gUserVarSystem->textByName("v" + std::to_string(i)), values[i]) << i;
    EXPECT_EQ(gUserVarSystem->textByName("v_empty"), "");
    ASSERT_EQ(gBindingLines.size(), 1u);
    // The reader gets the tokens after the word VirtualKey, with the quotes already taken off
    // "Left Alt".
    EXPECT_EQ(gBindingLines[0], (std::vector<std::string>{"VirtualShowItems1", "Left Alt"}));
}

TEST_F(UserVars, UserCfgKeepsWhatTheUserWroteAcrossASave) {
    // default.cfg as an editor writes it, with a byte-order mark.
    writeWholeFile(readonlyFolder + "/default.cfg",
                   "\xEF\xBB\xBF"
                   "r_fov 60 Save\nVirtualKey Jump Space\n");
    writeWholeFile(writableFolder + "/user.cfg",
                   "// caf\xE9 \xFF\nmyCustom \"kept \xFF value\"\nVirtualKey Jump \"Left Alt\"\n");
    // The key bindings must exist before restart() reads the files, since the VirtualKey lines are
    // passed on to them.
    systems().createRows({"keys"});
    restart();
    // r_fov directly follows the byte-order mark. If the mark were not skipped it would stick to
    // the name and this lookup would find nothing.
    ASSERT_NE(gUserVarSystem->findVar("r_fov"), nullptr);
    EXPECT_TRUE(gUserVarSystem->findVar("r_fov")->save);
    EXPECT_EQ(gUserVarSystem->textByName("myCustom"), "kept \xFF value");
    gUserVarSystem->setTextByName("r_fov", "70");  // a Save variable changes: user.cfg is rewritten
    const std::string written = userCfg();
    // myCustom stands in user.cfg alone and without the word Save, yet the rewrite must keep it.
    // Its \xFF byte has to come through unchanged.
    EXPECT_NE(written.find("myCustom \"kept \xFF value\"\n"), std::string::npos) << written;
    EXPECT_NE(written.find("VirtualKey Jump \"Left Alt\"\n"), std::string::npos) << written;

    // Fresh key bindings: the row makes them anew.
    delete gVirtualKeySystem;
    gVirtualKeySystem = nullptr;
    systems().createRows({"keys"});
    restart();
    EXPECT_EQ(gUserVarSystem->textByName("myCustom"), "kept \xFF value");
    EXPECT_EQ(gUserVarSystem->textByName("r_fov"), "70");
    // default.cfg and user.cfg both name Jump. The second line replaces the binding and doesn't
    // add another action.
    ASSERT_EQ(gVirtualKeySystem->virtualKeys().size(), 1u);
    EXPECT_EQ(gVirtualKeySystem->virtualKeys()[0].bindingText, "Left Alt");
}

TEST_F(UserVars, PasswordsAreNeverWrittenToUserCfg) {
    // Both variables carry Save, so the mark alone doesn't decide what is written.
    writeWholeFile(readonlyFolder + "/default.cfg", "ServerPassword \"\" Save\nPlayerName x Save\n");
    restart();
    gUserVarSystem->setTextByName("ServerPassword", "hunter2");
    // Set after the password, so the file is certainly rewritten while the password has a value.
    gUserVarSystem->setTextByName("PlayerName", "Ann");
    const std::string written = userCfg();
    EXPECT_NE(written.find("PlayerName Ann"), std::string::npos);
    EXPECT_EQ(written.find("hunter2"), std::string::npos);
    EXPECT_EQ(written.find("ServerPassword"), std::string::npos);
}

TEST_F(UserVars, DamagedUserCfgCannotSwallowLaterLines) {
    writeWholeFile(writableFolder + "/user.cfg", fixture("damaged-user.cfg"));
    UserVarSystem::keyBindingReader = [](const std::vector<std::string>& tokens) { gBindingLines.push_back(tokens); };
    restart();
    // A missing closing quote ends the value at the end of its line. Otherwise the text would run
    // on and take in the variable and the key binding that follow.
    EXPECT_EQ(gUserVarSystem->textByName("broken"), "unterminated value");
    EXPECT_EQ(gUserVarSystem->intByName("after"), 5);
    ASSERT_EQ(gBindingLines.size(), 1u);
    EXPECT_EQ(gBindingLines[0], (std::vector<std::string>{"VirtualShowItems1", "Left Alt"}));
}

TEST_F(UserVars, SettersAndChangeTracking) {
    writeWholeFile(readonlyFolder + "/default.cfg", "r_fov 60 Save\n");
    restart();
    UserVar* fov = gUserVarSystem->findVar("r_fov");
    // The flag is cleared by hand, and user.cfg is removed below, so that both show whether the
    // next call did anything.
    fov->changed = false;
    std::remove((writableFolder + "/user.cfg").c_str());
    fov->setInt(60);  // same number, non-empty text: nothing at all
    EXPECT_FALSE(fov->changed);
    EXPECT_EQ(userCfg(), "");
    fov->setInt(61);
    EXPECT_TRUE(fov->changed);
    // The second line break is the blank line before the key bindings, of which there are none
    // here.
    EXPECT_EQ(userCfg(), "r_fov 61\n\n");
    fov->setFloat(2.75f);
    // Floats are stored as text with six decimals, while intValue holds the whole part.
    EXPECT_EQ(fov->value, "2.750000");
    EXPECT_EQ(fov->intValue, 2);
    fov->setFloat(-2.75f);
    EXPECT_EQ(fov->intValue, -2);  // truncated towards zero

    gCommandSystem->executeLine("setUserVar speed 1", false);
    gCommandSystem->executeLine("addFloatUserVar speed 0.5", false);
    EXPECT_EQ(gUserVarSystem->textByName("speed"), "1.500000");
    // Adding to an unknown name doesn't create it, whereas toggling one does: fresh starts at "1"
    // and then goes to "0".
    gCommandSystem->executeLine("addFloatUserVar nothing 0.5", false);
    EXPECT_EQ(gUserVarSystem->findVar("nothing"), nullptr);
    gCommandSystem->executeLine("toggleUserVar fresh", false);
    EXPECT_EQ(gUserVarSystem->textByName("fresh"), "1");
    gCommandSystem->executeLine("toggleUserVar fresh", false);
    EXPECT_EQ(gUserVarSystem->textByName("fresh"), "0");
    // Clearing keeps the variable and empties its text, which then reads as the number 0.
    gCommandSystem->executeLine("clearUserVar speed", false);
    EXPECT_EQ(gUserVarSystem->textByName("speed"), "");
    EXPECT_EQ(gUserVarSystem->floatByName("speed"), 0.0f);
    gCommandSystem->executeLine("setUserVar R_FOV 75", false);
    EXPECT_EQ(userCfg(), "r_fov 75\n\n");  // the variable's own spelling
}

TEST_F(UserVars, TableRowsMakeTheirVariablesAndOnlySavedRowsReachUserCfg) {
    restart();
    TableOwner owner;
    getVars(owner, kTableRows);
    EXPECT_EQ(owner.kept.intValue(), 4);
    EXPECT_EQ(owner.plain.intValue(), 5);
    EXPECT_TRUE(owner.kept.get()->save);
    EXPECT_FALSE(owner.plain.get()->save);
    std::remove((writableFolder + "/user.cfg").c_str());
    // The unsaved variable changes first and the saved one last. The file is therefore written
    // when plain already holds 8, and would show it if unsaved rows were included.
    owner.plain.setText("8");
    owner.kept.setText("7");
    EXPECT_EQ(userCfg(), "zz_kept 7\n\n");
}

TEST_F(UserVars, ReferencesAreValidOnlyWhileTheirSystemIsReady) {
    // Never assigned to a variable. Reading it gives an empty text and prints an error instead of
    // crashing.
    UserVarRef early;
    EXPECT_EQ(early.text(), "");
    EXPECT_EQ(printed(), std::vector<std::string>{"^c001Trying to reference a userVar before it has been set up!\n"});
    UserVarRef ref = gUserVarSystem->getVar("maxFps", "60", true);
    EXPECT_EQ(ref.intValue(), 60);
    EXPECT_FLOAT_EQ(ref.floatValue(), 60.0f);
    ref.setText("30");
    EXPECT_EQ(gUserVarSystem->intByName("maxFps"), 30);
    EXPECT_EQ(ref.name(), "maxFps");
    gUserVarSystem->ready = false;
    // The value is still 30, but while the system isn't ready the reference answers as if it had
    // none.
    EXPECT_FALSE(ref.boolValue());
    gUserVarSystem->ready = true;
    restart();  // a new system: the old variable is gone
    // Neither the 30 set before nor the default 60. The reference must notice by itself that its
    // system was replaced, because the pointer it was given is no longer valid.
    EXPECT_EQ(ref.intValue(), 0);
    EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(UserVars, PrefixQueriesCompletionAndMaskedPrintvars) {
    gUserVarSystem->setTextByName("Quest_one", "1");
    gUserVarSystem->setTextByName("quest_two", "2");
    gUserVarSystem->setTextByName("QuestLog", "3");
    gUserVarSystem->setTextByName("ServerPassword", "open sesame");
    std::vector<UserVar*> found;
    gUserVarSystem->collectVarsWithPrefix("QUEST_", found);
    // The prefix matches in any case but includes the underscore, so QuestLog is left out here.
    // The completion below asks for "quest" and finds all three.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->name, "Quest_one");
    std::vector<std::string> seen;
    // Holds the last name found, and completeVarName returns the one after it. Empty asks for the
    // first name, and an empty result ends the loop.
    std::string current;
    while (!(current = gUserVarSystem->completeVarName("quest", current)).empty()) seen.push_back(current);
    EXPECT_EQ(seen, (std::vector<std::string>{"Quest_one", "quest_two", "QuestLog"}));

    forgetPrinted();
    gCommandSystem->executeLine("printvars", false);
    std::vector<std::string> lines = printed();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::to_string(gUserVarSystem->variables().size()) + " Vars\n");
    // The mask is eight stars although the value has eleven characters, so it doesn't give away
    // the length.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ServerPassword - ********\n"), lines.end());
    for (const std::string& line : lines) EXPECT_EQ(line.find("sesame"), std::string::npos);
}
