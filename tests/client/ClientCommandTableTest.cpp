// The game client's command table as its sources see it: what a typed line,
// an internal line and a server's line may run, how arguments are checked,
// and that setting up twice changes nothing.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "client/GameClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Print.h"
#include "support/TestSupport.h"

namespace {

// The tests send lines through the global command system and read two logs: gPrinted, filled by
// the print sink, and gRan, filled by the handlers that recordRuns puts in place of the real ones.
// The fixture notes which commands exist before GameClient::setup and takes those that appear
// afterwards as the table under test. Both logs outlive a single test, so the fixture clears them
// at each end, and a test that runs several rounds clears them in between where it needs a fresh
// count.
std::vector<std::string> gPrinted;
std::vector<std::string> gRan;

void capture(int, const std::string& text) { gPrinted.push_back(text); }

// Only a whole entry counts, its newline included, so a text printed in two pieces would not be
// found.
int printedCount(const std::string& text) {
    int n = 0;
    for (const std::string& line : gPrinted) n += line == text;
    return n;
}

class ClientCommandTable : public ::testing::Test {
protected:
    ClientCommandTable() : env_(databaseSetup(fixturePath("client"), {"gameData"})) {
        // The names, providers and validators are noted before setup, since the tests check what
        // setup adds to them. A name that was registered already would not reach added_.
        for (const auto& [name, command] : gCommandSystem->commands()) before_.insert(name);
        providersBefore_ = countProviders();
        validatorsBefore_ = gCommandSystem->validators().size();
        GameClient::setup();
        for (const auto& [name, command] : gCommandSystem->commands())
            if (!before_.count(name)) added_.push_back(name);
        oldSink_ = printSink();
        // The sink is swapped after setup, so what setup itself prints stays out of gPrinted.
        setPrintSink(&capture);
        gPrinted.clear();
        gRan.clear();
    }
    ~ClientCommandTable() override {
        // The old sink returns before the game is deleted. The pointer must then be cleared,
        // because a later setup keeps a game that already exists.
        setPrintSink(oldSink_);
        delete gGameClient;
        gGameClient = nullptr;
        gPrinted.clear();
        gRan.clear();
    }

    // Every command of the table records its runs in place of its handler.
    void recordRuns(const std::vector<std::string>& names) {
        // The name is captured by copy since the handler outlives this loop. Names without a
        // command are passed over silently, so a misspelt one shows up only as a run that is
        // missing.
        for (const std::string& name : names)
            if (Command* c = gCommandSystem->findCommand(name))
                c->clientHandler = [name](const CommandArgs&) { gRan.push_back(name); };
    }

    // A line whose arguments the command's letters accept, optional ones left out.
    static std::string validLine(const std::string& name) {
        // The command must be registered, as the result is used unchecked. Letters "sfi", for
        // example, give "name word 1.5 1", while a letter outside a to z adds nothing.
        const Command* c = gCommandSystem->findCommand(name);
        std::string line = name;
        for (char letter : c->argTypes) {
            if (letter == 'f')
                line += " 1.5";
            else if (letter == 's')
                line += " word";
            else if (letter >= 'a' && letter <= 'z')
                line += " 1";
        }
        return line;
    }

    // Looks up three sample names only, so the result lies between 0 and 3 and is no total of the
    // providers.
    static size_t countProviders() {
        static const char* const kSome[] = {"getAvailableQuests", "getTradePlayerGold", "getAvailableWorldSizes"};
        size_t n = 0;
        for (const char* name : kSome) n += gCommandSystem->findListProvider(name) != nullptr;
        return n;
    }

    // Order and repeats are lost here; a test that cares how often a command ran must look at gRan
    // itself.
    std::set<std::string> ranSet() const { return {gRan.begin(), gRan.end()}; }

    SystemsEnvironment env_;
    std::set<std::string, NoCaseLess> before_;
    std::vector<std::string> added_;
    size_t providersBefore_ = 0;
    size_t validatorsBefore_ = 0;
    PrintSink oldSink_ = nullptr;
};

TEST_F(ClientCommandTable, RegistersTheWholeVocabulary) {
    // Adding a command to the table or removing one means changing this count.
    EXPECT_EQ(added_.size(), 108u);
    EXPECT_EQ(providersBefore_, 0u);
    EXPECT_EQ(countProviders(), 3u);
    EXPECT_EQ(gCommandSystem->validators().size() - validatorsBefore_, 3u);
    // A filled getter leaves the list as its owner makes it: empty before a game.
    std::vector<ListEntry> list{{"stale", "", "", "", true}};
    // The stale entry is there to show that the provider empties the list, not merely that it adds
    // nothing.
    gCommandSystem->fillList(list, "getAvailableQuests");
    EXPECT_TRUE(list.empty());
    for (const char* name : {"autoSaveTime", "ui_drawPlayerHelmet", "ui_colorCodeEquipment", "ui_canShakeScreen"})
        EXPECT_NE(gUserVarSystem->findVar(name), nullptr) << name;
    EXPECT_EQ(gUserVarSystem->textByName("autoSaveTime"), "300.0");
}

TEST_F(ClientCommandTable, TypedLinesRunOnlyTheCommandsOpenToThePlayer) {
    recordRuns(added_);
    // The second argument marks a line as internal; with false it counts as typed by the player.
    for (const std::string& name : added_) gCommandSystem->executeLine(validLine(name), false);
    const std::set<std::string> open = {"calculateSkillLevel", "reloadCollision", "exportHtml",      "exportForumText",
                                        "emailCharHtml",       "cheat_lock",      "test_checkFiles", "checkUnlocks"};
    EXPECT_EQ(ranSet(), open);
    // Menus and bindings mark their lines internal: every command runs.
    gRan.clear();
    for (const std::string& name : added_) gCommandSystem->executeLine(validLine(name), true);
    EXPECT_EQ(ranSet(), std::set<std::string>(added_.begin(), added_.end()));
    // gPrinted was not cleared between the passes, so this covers both: the typed lines that did
    // not run were not turned away for their format.
    EXPECT_EQ(printedCount("Incorrect format\n"), 0);
}

TEST_F(ClientCommandTable, ArgumentsAreCheckedUnlessTheCommandTakesAny) {
    // Two words are appended, so a command with room for one more argument would still get too
    // many.
    recordRuns(added_);
    // One argument too many: only the two trade updates take it.
    for (const std::string& name : added_) gCommandSystem->executeLine(validLine(name) + " 7 extra", true);
    EXPECT_EQ(ranSet(), (std::set<std::string>{"offerToPlayer", "updateTrade"}));
    // Each of the other commands must print the message exactly once: 108 commands less 2 makes
    // 106.
    EXPECT_EQ(printedCount("Incorrect format\n"), int(added_.size()) - 2);

    // A malformed number or an empty text: refused with the message; a
    // missing argument: refused.
    struct Case {
        std::string line;
        bool formatMessage;
    };
    const std::vector<Case> cases = {
        {"dmg x hit", true},    {"dmg 3 \"\"", true},        {"timer 1 soon 8", true},
        {"timer 1 2.0", false}, {"chooseGoldAmount", false}, {"offerTrade x1", true},
        {"shake 2", false},     {"npcChat", false},          {"ClientIncrementAttribute \"\"", true},
    };
    // Both logs are cleared for each case, so the count is 0 or 1. "timer 1 2.0" lacks its third
    // argument and is refused without the message, while "timer 1 soon 8" has all three and fails
    // on the second.
    for (const Case& c : cases) {
        gRan.clear();
        gPrinted.clear();
        gCommandSystem->executeLine(c.line, true);
        EXPECT_TRUE(gRan.empty()) << c.line;
        EXPECT_EQ(printedCount("Incorrect format\n"), c.formatMessage ? 1 : 0) << c.line;
    }
}

TEST_F(ClientCommandTable, ASecondSetupChangesNothing) {
    struct Seen {
        std::string letters, names, help;
        bool internal;
        uint32_t flags;
        bool operator==(const Seen& o) const {
            return letters == o.letters && names == o.names && help == o.help && internal == o.internal &&
                   flags == o.flags;
        }
    };
    // The fields are copied, so the second setup cannot alter the first snapshot. Handlers are not
    // part of the comparison.
    const auto snapshot = [] {
        std::map<std::string, Seen> seen;
        for (const auto& [name, c] : gCommandSystem->commands())
            seen[name] = Seen{c.argTypes, c.argNames, c.help, c.internalOnly, c.flags};
        return seen;
    };
    const auto first = snapshot();
    GameClient* const game = gGameClient;
    // The value is moved off its default of 300.0 first; otherwise a setup that reset the variable
    // would go unnoticed.
    gUserVarSystem->setTextByName("autoSaveTime", "12.5");
    GameClient::setup();
    EXPECT_EQ(gGameClient, game);
    EXPECT_TRUE(snapshot() == first);
    EXPECT_EQ(gUserVarSystem->textByName("autoSaveTime"), "12.5");
}

TEST_F(ClientCommandTable, AServerRunsOnlyTheLinesItSends) {
    const std::set<std::string> sent = {"msg",          "dipRes",      "dmg",          "kill",          "death",
                                        "timer",        "usedSkill",   "itemTimer",    "warp",          "warpDir",
                                        "shake",        "wonGameText", "adventureWon", "adventureLost", "offerToPlayer",
                                        "offerExpired", "updateTrade", "npcChat",      "unlock"};
    recordRuns(added_);
    // The call returns true even for commands a server may not run, so only the recorded runs tell
    // which were let through.
    for (const std::string& name : added_) EXPECT_TRUE(gCommandSystem->executeFromServer(validLine(name))) << name;
    EXPECT_EQ(ranSet(), sent);

    // Commands of other parts that a server must never reach, each refused
    // and logged once however often it comes.
    for (const char* name : {"setUserVar", "keyPress", "quit"})
        gCommandSystem->registerCommand([](const CommandArgs&) {}, "", name, "", "");
    const std::vector<std::string> others = {"deleteCharacter", "setUserVar", "keyPress", "exportHtml", "quit"};
    recordRuns(others);
    gRan.clear();
    // exportHtml was already refused in the loop over the table, and gPrinted still holds that
    // message. Its three attempts must therefore leave one message, as must the two attempts of
    // the others.
    for (int round = 0; round < 2; ++round)
        for (const std::string& name : others) gCommandSystem->executeFromServer(name + " a b c");
    EXPECT_TRUE(gRan.empty());
    for (const std::string& name : others)
        EXPECT_EQ(printedCount("Refused command from the server - " + name + "\n"), 1) << name;
}

}  // namespace
