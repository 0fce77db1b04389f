/*
 * Drives the console with keys, messages and entered lines and compares the text it keeps with
 * what is expected. Key codes pass through onKey and the keyToChar hook to build the input line,
 * and Enter submits it to read or set a variable or run a command. Console runs without files;
 * ConsoleLog adds a temporary folder, so that log.txt can be read back. The hooks are static and
 * are reset at tear-down, so each set-up installs keyToChar again.
 */
#include <thread>

#include "ConsoleTestSupport.h"
#include "engine/console/DebugSystem.h"
#include "engine/core/Print.h"

namespace {
// A few DirectInput key codes of a US keyboard and their characters.
const std::pair<int32_t, char> kKeys[] = {
    {16, 'q'}, {17, 'w'}, {18, 'e'}, {19, 'r'}, {20, 't'}, {21, 'y'}, {22, 'u'}, {23, 'i'}, {24, 'o'}, {25, 'p'},
    {30, 'a'}, {31, 's'}, {32, 'd'}, {33, 'f'}, {34, 'g'}, {35, 'h'}, {36, 'j'}, {37, 'k'}, {38, 'l'}, {44, 'z'},
    {45, 'x'}, {46, 'c'}, {47, 'v'}, {48, 'b'}, {49, 'n'}, {50, 'm'}, {57, ' '}, {2, '1'},  {3, '2'},  {4, '3'},
    {5, '4'},  {6, '5'},  {7, '6'},  {8, '7'},  {9, '8'},  {10, '9'}, {11, '0'}, {12, '_'},
};

char keyChar(int32_t code) {
    for (const auto& [key, c] : kKeys)
        if (key == code) return c;
    return 0;
}

// The reverse of keyChar. The table has no capitals and no quote mark; for such a character this
// returns 0, so type() cannot enter it.
int32_t keyFor(char c) {
    for (const auto& [key, k] : kKeys)
        if (k == c) return key;
    return 0;
}

class Console : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        DebugSystem::hooks.keyToChar = &keyChar;
        forgetPrinted();
    }
    void type(const std::string& text) {
        for (char c : text) gDebugSystem->onKey(keyFor(c), true);
    }
    void press(int32_t key, int times = 1) {
        for (int i = 0; i < times; ++i) gDebugSystem->onKey(key, true);
    }
    void enter(const std::string& text) {
        type(text);
        press(KeyEnter);
    }
};

// The console over files: its log.txt in a fresh writable folder.
class ConsoleLog : public Console {
protected:
    void SetUp() override {
        folder = makeTempFolder("thornvale-log-");
        // Starts over files directly, as Console::SetUp would first bring up a console without
        // any. The file system is handed over and not deleted here.
        start(new FolderFileSystem(folder, folder));
        DebugSystem::hooks.keyToChar = &keyChar;
        forgetPrinted();
    }
    void TearDown() override {
        // The systems go down before the folder they write to is deleted.
        Console::TearDown();
        removeTempFolder(folder);
    }
    std::string logPath() const { return folder + "/log.txt"; }
    std::string folder;
};
}  // namespace

TEST_F(Console, LongMessagesWrapOntoIndentedLines) {
    std::string message;
    for (int i = 0; i < 200; ++i) message += char('a' + i % 26);
    printMessage("%s", message.c_str());
    std::vector<std::string> lines = printed();
    // The first line takes 80 characters and each later one two blanks and up to 78. So 80 + 78
    // leaves 42 of the 200, and 2 + 42 gives the 44 checked below.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], message.substr(0, 80));
    EXPECT_EQ(lines[1], "  " + message.substr(80, 78));
    EXPECT_EQ(lines[2], "  " + message.substr(158));
    EXPECT_EQ(lines[2].size(), 44u);
}

TEST_F(Console, LineAndHistoryLimitsIncludingZeroAndNegative) {
    gUserVarSystem->setTextByName("d_maxConsoleLines", "3");
    for (const char* m : {"one\n", "two\n", "three\n", "four\n"}) printMessage("%s", m);
    EXPECT_EQ(gDebugSystem->linesNewestFirst(), (std::vector<std::string>{"four\n", "three\n", "two\n"}));
    // A limit of zero, below zero or without a number still keeps the newest line and one history
    // entry.
    for (const char* limit : {"0", "-4", "junk"}) {
        gUserVarSystem->setTextByName("d_maxConsoleLines", limit);
        gUserVarSystem->setTextByName("d_maxConsoleHistory", limit);
        printMessage("five\n");
        EXPECT_EQ(gDebugSystem->linesNewestFirst().front(), "five\n") << limit;
        enter("x");
        enter("y");
        EXPECT_EQ(gDebugSystem->historyNewestFirst(), std::vector<std::string>{"y\n"}) << limit;
    }
}

TEST_F(ConsoleLog, WarningsAndErrorsAreColouredOnScreenAndPlainInTheLog) {
    const std::string log = logPath();
    gUserVarSystem->setTextByName("logfile", "2");  // flushed after every message
    printWarning("low on %s\n", "arrows");
    printError("lost the %s\n", "map");
    // The log text loses ^f002^ entirely, which leaves two blanks, but from ^q123 only the caret.
    DebugSystem::print(7, "odd kind ^f002^ and ^q123\n");
    std::vector<std::string> lines = printed();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "^c005low on arrows\n");
    EXPECT_EQ(lines[1], "^c001lost the map\n");
    EXPECT_EQ(readWholeFile(log), "low on arrows\nlost the map\nodd kind  and q123\n");

    // With logfile at 0 a message reaches the screen only, and once it is 2 again the log goes on
    // after its old text.
    gUserVarSystem->setTextByName("logfile", "0");
    printMessage("screen only\n");
    gUserVarSystem->setTextByName("developer", "0");
    printDeveloper("hidden\n");
    gUserVarSystem->setTextByName("logfile", "2");
    printMessage("back\n");
    EXPECT_EQ(printed(), (std::vector<std::string>{"screen only\n", "back\n"}));
    EXPECT_EQ(readWholeFile(log), "low on arrows\nlost the map\nodd kind  and q123\nback\n");
    gDebugSystem->registerCommands();  // a new start replaces the log
    printMessage("fresh\n");
    EXPECT_EQ(readWholeFile(log), "fresh\n");
}

TEST_F(Console, EnteredLinesReadOrSetVariablesOrRunCommands) {
    gUserVarSystem->setTextByName("r_fov", "60");
    gUserVarSystem->setTextByName("ServerPassword", "open sesame");
    std::vector<CommandArgs> runs;
    gCommandSystem->registerCommand([&](const CommandArgs& a) { runs.push_back(a); }, "S", "quit", "", "");
    gCommandSystem->registerCommand([&](const CommandArgs& a) { runs.push_back(a); }, "", "hiddenOne", "", "", true);
    forgetPrinted();
    // Each entered line is echoed before its result. r_fov alone prints the value, 60, while r_fov
    // 75 sets it without an answer.
    enter("r_fov");
    enter("r_fov 75");
    // Found whatever the letter case and printed under its stored name, with the value masked; the
    // echo of setUserVar below masks it too.
    enter("serverpassword");
    // Submitted directly, since type() has no keys for capitals or quotes.
    gDebugSystem->submitLine("setUserVar ServerPassword \"new secret\"");
    enter("hiddenone");  // internalOnly: refused from the console
    enter("nosuchthing 1");
    enter("quit now");
    EXPECT_EQ(gUserVarSystem->intByName("r_fov"), 75);
    EXPECT_EQ(gUserVarSystem->textByName("ServerPassword"), "new secret");
    // The single record proves that hiddenOne did not run: it shares this list and would have
    // added an empty entry.
    EXPECT_EQ(runs, std::vector<CommandArgs>{{"now"}});
    EXPECT_EQ(printed(), (std::vector<std::string>{
                             "r_fov\n", "r_fov - 60\n", "r_fov 75\n", "serverpassword\n", "ServerPassword - ********\n",
                             "setUserVar ServerPassword ********\n", "hiddenone\n", "nosuchthing 1\n", "quit now\n"}));
    EXPECT_TRUE(gDebugSystem->input().empty());
}

TEST_F(Console, HistoryRecallAndLineEditing) {
    enter("one");
    enter("two");
    enter("two");  // the same line twice is stored once
    EXPECT_EQ(gDebugSystem->historyNewestFirst(), (std::vector<std::string>{"two\n", "one\n"}));
    press(KeyUp);
    EXPECT_EQ(gDebugSystem->input(), "two");
    // Going back stops at the oldest entry, index 1, however many presses follow.
    press(KeyUp, 5);
    EXPECT_EQ(gDebugSystem->input(), "one");
    EXPECT_EQ(gDebugSystem->historyIndex(), 1);
    press(KeyDown);
    EXPECT_EQ(gDebugSystem->input(), "two");
    // Stepping past the newest entry empties the input and sets the index to -1, which means that
    // no entry is recalled.
    press(KeyDown, 3);
    EXPECT_EQ(gDebugSystem->input(), "");
    EXPECT_EQ(gDebugSystem->historyIndex(), -1);
    type("abc");
    press(KeyBackspace);
    gDebugSystem->onKey(keyFor('z'), false);  // releases are ignored
    EXPECT_EQ(gDebugSystem->input(), "ab");
    press(KeyConsole);
    EXPECT_EQ(gDebugSystem->input(), "ab");
}

TEST_F(Console, TabStepsThroughCommandsThenVariablesThenNothing) {
    gCommandSystem->registerCommand([](const CommandArgs&) {}, "", "printSecret", "", "", true);
    gUserVarSystem->setTextByName("PlayerName", "Wren");
    gUserVarSystem->setTextByName("profile", "0");
    type("p");
    std::vector<std::string> offered;
    // Seven presses cover one round and the start of the next: two commands, two variables, an
    // empty step, then the commands again. printSecret is internalOnly and is not offered, and p
    // matches PlayerName despite its capital.
    for (int i = 0; i < 7; ++i) {
        press(KeyTab);
        offered.push_back(gDebugSystem->completion());
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"printcommands", "printvars", "PlayerName", "profile", "",
                                                 "printcommands", "printvars"}));
    EXPECT_EQ(gDebugSystem->inputLineText(), "p^c001rintvars");
    press(KeyBackspace);  // drops the completion, keeps the input
    EXPECT_EQ(gDebugSystem->completion(), "");
    EXPECT_EQ(gDebugSystem->input(), "p");
    // The search starts over once the completion is dropped, so this offers the first command
    // again and not the name after printvars.
    press(KeyTab);
    EXPECT_EQ(gDebugSystem->completion(), "printcommands");
    type(" ");  // a character key takes the completion
    EXPECT_EQ(gDebugSystem->input(), "printcommands ");
    press(KeyTab, 2);
    press(KeyEnter);  // Enter takes the offered completion (none here: it stepped past the end)
    EXPECT_EQ(gDebugSystem->historyNewestFirst().front(), "printcommands \n");
}

TEST_F(Console, ScrollingAndTheLinesToDraw) {
    for (int i = 0; i < 20; ++i) printMessage("line %d\n", i);
    gDebugSystem->start();  // prints a line and scrolls to the newest
    std::vector<ConsoleDrawLine> draw;
    gDebugSystem->visibleLines(draw);
    ASSERT_EQ(draw.size(), 12u);
    EXPECT_EQ(draw[0].y, 202);
    EXPECT_EQ(draw[0].x, 5);
    EXPECT_EQ(draw[0].text, "Debug system started\n");
    EXPECT_EQ(draw[11].y, 15);
    EXPECT_EQ(draw[11].text, "line 9\n");
    press(KeyPageUp);  // ten lines back: the ten newest are skipped
    gDebugSystem->visibleLines(draw);
    EXPECT_EQ(draw[0].text, "line 10\n");
    press(KeyHome);
    EXPECT_EQ(gDebugSystem->scrollPosition(), 0);
    gDebugSystem->visibleLines(draw);
    EXPECT_EQ(draw[0].text, "line 0\n");
    // Position 0 is the oldest line. Drawing goes from the position to older lines, so nothing
    // follows it.
    EXPECT_EQ(draw.size(), 1u);
    press(KeyPageDown);
    EXPECT_EQ(gDebugSystem->scrollPosition(), 10);
    press(KeyEnd);
    EXPECT_EQ(gDebugSystem->scrollPosition(), gDebugSystem->scrollRange() - 1);
    printMessage("newest\n");  // at the newest line, printing keeps it there
    EXPECT_EQ(gDebugSystem->scrollPosition(), gDebugSystem->scrollRange() - 1);
}

namespace {
bool gConsoleKeyDown = false;
std::vector<bool> gHookCalls;
}  // namespace

TEST_F(Console, ConsoleKeyOpensAndClosesAndInstallsTheKeyHook) {
    gConsoleKeyDown = false;
    gHookCalls.clear();
    DebugSystem::hooks.keyWentDown = [](int32_t code) { return code == KeyConsole && gConsoleKeyDown; };
    DebugSystem::hooks.setKeyHook = [](bool installed) { gHookCalls.push_back(installed); };
    gDebugSystem->update(0.016f);
    EXPECT_FALSE(gDebugSystem->isOpen());
    gConsoleKeyDown = true;
    // The key is reported as down in both updates from here on, so the first opens the console and
    // the second closes it. The key hook goes in on opening and out on closing; the idle update
    // before makes no call.
    gDebugSystem->update(0.016f);
    EXPECT_TRUE(gDebugSystem->isOpen());
    gDebugSystem->update(0.016f);
    EXPECT_FALSE(gDebugSystem->isOpen());
    EXPECT_EQ(gHookCalls, (std::vector<bool>{true, false}));
}

TEST_F(Console, HelpWithAndWithoutAName) {
    enter("help");
    enter("help printvars");
    enter("help nothing");
    EXPECT_EQ(printed(), (std::vector<std::string>{"help\n", "Type printcommands for a list of valid commands\n",
                                                   "Type printvars for a list of valid user vars\n",
                                                   "Type help <VarName> for help on a specific command\n",
                                                   "help printvars\n", "printvars - Prints out all of the user vars\n",
                                                   "help nothing\n", "nothing command not found\n"}));
}

TEST_F(ConsoleLog, PrintingFromSeveralThreadsKeepsEveryLine) {
    const std::string log = logPath();
    // Far above the 1000 lines printed here, so none is dropped and the count can be exact.
    gUserVarSystem->setTextByName("d_maxConsoleLines", "100000");
    auto printer = [](int id) {
        for (int i = 0; i < 500; ++i) printMessage("thread %d message %d\n", id, i);
    };
    std::thread a(printer, 1), b(printer, 2);
    // Scrolls the console while the other two threads may still be adding lines to it.
    for (int i = 0; i < 200; ++i) press(KeyPageUp);
    a.join();
    b.join();
    // Two threads with 500 messages each, all short enough not to wrap, give one line a message.
    EXPECT_EQ(printed().size(), 1000u);
    // Lines still buffered would be missing from the file read below.
    DebugSystem::flushLog();
    std::string text = readWholeFile(log);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1000);
}
