/*
 * Checks how the command registry matches a line to a registered command and then runs, refuses or
 * forwards it. Recording handlers keep the arguments they receive, and the tests compare these
 * with the console text from printed() and the lines from forwarded(). Local lines enter through
 * executeLine, those from the other side through executeFromServer and executeFromClient. As
 * printed() returns just what is new since its last call, the order of its calls matters within a
 * test.
 */
#include "ConsoleTestSupport.h"
#include "engine/console/CommandSystem.h"

namespace {
// Built from the registration: each letter of "sii" gives the type word before the matching name,
// so s becomes string and i becomes int, and the help text follows the dash.
const char* const kStartUsage = "start string startWhat int loadedCharacter int multiplayer - Starts a game.\n";

class Commands : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        gCommandSystem->registerCommand([this](const CommandArgs& a) { calls.push_back(a); }, "sii", "start",
                                        "startWhat loadedCharacter multiplayer", "Starts a game.");
        forgetPrinted();
    }
    std::vector<CommandArgs> calls;
};

struct ServerCall {
    CommandArgs args;
    int32_t clientIndex;
    CommandSender* player;
};
}  // namespace

// The second handler would record "second", so a single record of x, 1 and 0 shows both that START
// found start and that the later registration did not replace it.
TEST_F(Commands, NamesIgnoreCaseAndTheFirstRegistrationWins) {
    gCommandSystem->registerCommand([&](const CommandArgs&) { calls.push_back({"second"}); }, "", "START", "", "");
    EXPECT_TRUE(gCommandSystem->executeLine("START x 1 0", true));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (CommandArgs{"x", "1", "0"}));
    EXPECT_FALSE(gCommandSystem->executeLine("nothere 1", true));
    EXPECT_TRUE(printed().empty());  // unknown names print nothing here
}

TEST_F(Commands, BadArgumentsPrintIncorrectFormatUsageAndTheLine) {
    struct Case {
        const char* line;
        bool reported;
    };
    const Case cases[] = {
        {"start hello one 0", true},      // "one" is not an integer
        {"start hello 1 0 extra", true},  // too many
        {"start \"\" 1 0", true},         // empty string argument
        {"start hello 1", false},         // a required argument is missing: silent
        {"start", false},
    };
    for (const Case& c : cases) {
        // The result says whether the name is known, not whether the command ran: these lines
        // return true although the handler is not called, while an unknown name returns false.
        EXPECT_TRUE(gCommandSystem->executeLine(c.line, true)) << c.line;
        // Read in each round, so a reported case cannot leave its three lines to a silent one
        // after it.
        std::vector<std::string> lines = printed();
        if (c.reported) {
            ASSERT_EQ(lines.size(), 3u) << c.line;
            EXPECT_EQ(lines[0], "Incorrect format\n");
            EXPECT_EQ(lines[1], kStartUsage);
        } else {
            EXPECT_TRUE(lines.empty()) << c.line;
        }
    }
    EXPECT_TRUE(calls.empty());
    gCommandSystem->executeLine("start hello one 0", true);
    EXPECT_EQ(printed().at(2), "start hello one 0\n");  // every message ends its line
}

// A checked integer needs a digit at the start or right after a sign. What follows the digits does
// not matter, so 12abc runs, while a lone minus or .5 does not.
TEST_F(Commands, NumberTestAndOptionalLetters) {
    gCommandSystem->registerCommand([this](const CommandArgs& a) { calls.push_back(a); }, "iIF", "nums", "a b c", "");
    const std::pair<const char*, bool> cases[] = {
        {"nums -5", true},      {"nums +5", true},  {"nums 12abc", true},
        {"nums - ", false},     {"nums .5", false}, {"nums 1 word", true},  // "I" is not checked
        {"nums 1 2 3.5", true},
    };
    for (const auto& [line, runs] : cases) {
        calls.clear();
        gCommandSystem->executeLine(line, true);
        EXPECT_EQ(calls.size(), runs ? 1u : 0u) << line;
    }
    // Every upper-case letter is optional, a lower-case one never.
    gCommandSystem->registerCommand([this](const CommandArgs& a) { calls.push_back(a); }, "sB", "voice", "a b", "");
    gCommandSystem->registerCommand([this](const CommandArgs& a) { calls.push_back(a); }, "sb", "voiceNow", "a b", "");
    for (const auto& [line, runs] : {std::pair<const char*, bool>{"voice story", true},
                                     {"voice story 1", true},
                                     {"voiceNow story", false},
                                     {"voiceNow story 1", true}}) {
        calls.clear();
        gCommandSystem->executeLine(line, true);
        EXPECT_EQ(calls.size(), runs ? 1u : 0u) << line;
    }
}

TEST_F(Commands, UsageHelpAndPrintcommands) {
    gCommandSystem->registerCommand([](const CommandArgs&) {}, "sF", "secretStuff", "what much", "", true);
    gCommandSystem->printCommandHelp("START");
    gCommandSystem->printCommandHelp("nope");
    std::vector<std::string> lines = printed();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], kStartUsage);
    EXPECT_EQ(lines[1], "nope command not found\n");

    const size_t total = gCommandSystem->commands().size();
    gCommandSystem->executeLine("printcommands", false);
    lines = printed();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::to_string(total) + " Commands\n");  // internalOnly ones counted
    EXPECT_EQ(lines[1], "-----------\n");
    // Long usage lines wrap onto continuation lines, which start with two blanks.
    size_t listed = 0;
    // Counts one for each listed command: a line that starts with two blanks continues the one
    // before, and the first two lines are the heading.
    for (size_t i = 2; i < lines.size(); ++i) listed += lines[i].compare(0, 2, "  ") != 0;
    EXPECT_EQ(listed, total - 1);  // but not listed
    for (const std::string& line : lines) EXPECT_EQ(line.find("secretStuff"), std::string::npos);

    Command* command = gCommandSystem->findCommand("secretStuff");
    ASSERT_NE(command, nullptr);
    // The F gives a float marked (opt). As the help text is empty, the line ends after the blank
    // that follows the last parameter, with no dash.
    EXPECT_EQ(gCommandSystem->usageLine("secretStuff", *command), "secretStuff string what float much (opt) ");
}

TEST_F(Commands, InternalOnlyAndNeedsPlayerAreRefusedSilently) {
    gCommandSystem->registerCommand([this](const CommandArgs& a) { calls.push_back(a); }, "", "menuOnly", "", "", true);
    std::vector<ServerCall> serverCalls;
    gCommandSystem->registerServerCommand(
        [&](const CommandArgs& a, int32_t client, CommandSender* player) {
            serverCalls.push_back({a, client, player});
        },
        "i", "useThing", "slot", "", true, false);
    // The second argument is what lets an internalOnly command run. A refusal still returns true
    // and prints nothing, so only the handler's records tell the two calls apart.
    EXPECT_TRUE(gCommandSystem->executeLine("menuOnly", false));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(gCommandSystem->executeLine("menuOnly", true));
    EXPECT_EQ(calls.size(), 1u);

    CommandSender sender;
    CommandSender* player = &sender;
    // Line and client are the same in both calls, so the missing player alone causes the first
    // refusal.
    EXPECT_TRUE(gCommandSystem->executeFromClient("useThing 3", 2, nullptr));
    EXPECT_TRUE(serverCalls.empty());
    EXPECT_TRUE(gCommandSystem->executeFromClient("useThing 3", 2, player));
    ASSERT_EQ(serverCalls.size(), 1u);
    EXPECT_EQ(serverCalls[0].args, CommandArgs{"3"});
    EXPECT_EQ(serverCalls[0].clientIndex, 2);
    EXPECT_EQ(serverCalls[0].player, player);
    EXPECT_TRUE(printed().empty());
}

TEST_F(Commands, ServerCommandOnClientIsForwardedRequoted) {
    // The handler fails the test if it runs: this side must only forward the line.
    gCommandSystem->registerServerCommand([](const CommandArgs&, int32_t, CommandSender*) { FAIL(); }, "sSSS", "chat",
                                          "a b c d", "", true);
    EXPECT_TRUE(gCommandSystem->executeLine("chat \"two words\" \"\" x \"say \\\"hi\\\"\"", false));
    ASSERT_EQ(forwarded().size(), 1u);
    // Arguments that are empty or hold a blank or a quote are quoted again, with inner quotes
    // escaped. Without this the empty one would vanish and "two words" would become two arguments.
    EXPECT_EQ(forwarded()[0], "chat \"two words\" \"\" x \"say \\\"hi\\\"\"");
    // The server splits the forwarded line back into the same arguments.
    std::string name;
    CommandArgs args;
    CommandSystem::splitLine(forwarded()[0], name, args, false);
    EXPECT_EQ(args, (CommandArgs{"two words", "", "x", "say \"hi\""}));
}

TEST_F(Commands, VariableSubstitutionOnlyForLocalLines) {
    gUserVarSystem->setTextByName("ServerName", "Fallow Vale");
    gCommandSystem->registerCommand([this](const CommandArgs& a) { calls.push_back(a); }, "SS", "show", "a b", "",
                                    false, CommandAllowedFromServer);
    std::vector<CommandArgs> serverCalls;
    gCommandSystem->registerServerCommand(
        [&](const CommandArgs& a, int32_t, CommandSender*) { serverCalls.push_back(a); }, "s", "say", "text", "");
    // A value with a blank in it stays one argument, and a bare ### passes unchanged.
    gCommandSystem->executeLine("show ##ServerName## ###", true);
    // An unknown name becomes an empty argument instead of vanishing, so x remains the second one.
    gCommandSystem->executeLine("show ##nobody## x", true);
    // Lines from the server or from a client keep the marks as plain text.
    gCommandSystem->executeFromServer("show ##ServerName##");
    gCommandSystem->executeFromClient("say ##ServerName##", 1, nullptr);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], (CommandArgs{"Fallow Vale", "###"}));
    EXPECT_EQ(calls[1], (CommandArgs{"", "x"}));
    EXPECT_EQ(calls[2], CommandArgs{"##ServerName##"});
    ASSERT_EQ(serverCalls.size(), 1u);
    EXPECT_EQ(serverCalls[0], CommandArgs{"##ServerName##"});
    // A local line forwarded to the server carries the substituted text.
    gCommandSystem->executeLine("say ##ServerName##", false);
    ASSERT_EQ(forwarded().size(), 1u);
    EXPECT_EQ(forwarded()[0], "say \"Fallow Vale\"");
}

TEST_F(Commands, ServerSentLinesRunOnlyCommandsAllowedFromTheServer) {
    gCommandSystem->registerCommand([this](const CommandArgs& a) { calls.push_back(a); }, "s", "msg", "text", "", false,
                                    CommandAllowedFromServer);
    gUserVarSystem->setTextByName("loc_language", "English");
    // A refusal returns true just as a run does, so the unchanged variable is the proof that
    // nothing was set.
    EXPECT_TRUE(gCommandSystem->executeFromServer("setUserVar loc_language ../../etc"));
    EXPECT_EQ(gUserVarSystem->textByName("loc_language"), "English");
    EXPECT_EQ(printed(), std::vector<std::string>{"Refused command from the server - setUserVar\n"});
    // Each refused name is logged once, whatever its letter case.
    EXPECT_TRUE(gCommandSystem->executeFromServer("SETUSERVAR loc_language x"));
    gCommandSystem->registerCommand([this](const CommandArgs& a) { calls.push_back(a); }, "", "quit", "", "");
    EXPECT_TRUE(gCommandSystem->executeFromServer("quit"));
    EXPECT_TRUE(gCommandSystem->executeFromServer("quit"));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(printed(), std::vector<std::string>{"Refused command from the server - quit\n"});
    EXPECT_TRUE(gCommandSystem->executeFromServer("msg hello"));
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_FALSE(gCommandSystem->executeFromServer("nothing"));
    // A client command sent to the server never reaches a missing handler.
    EXPECT_TRUE(gCommandSystem->executeFromClient("msg hello", 1, nullptr));
    // Still one: msg is a client command, so coming from a client it is accepted and does nothing.
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(Commands, HostOnlyCommandsCheckTheSender) {
    std::vector<int32_t> ranFor;
    gCommandSystem->registerServerCommand(
        [&](const CommandArgs&, int32_t client, CommandSender*) { ranFor.push_back(client); }, "", "kickAll", "", "",
        false, false, CommandHostOnly);
    // Client 0 is refused here and runs below with the same line, so the difference is the host
    // check that serverHostAnswers() installs.
    gCommandSystem->executeFromClient("kickAll", 0, nullptr);
    EXPECT_TRUE(ranFor.empty());  // no host check installed: refused
    serverHostAnswers().host = [](int32_t client, CommandSender*) { return client == 0; };
    gCommandSystem->executeFromClient("kickAll", 3, nullptr);
    gCommandSystem->executeFromClient("kickAll", 0, nullptr);
    EXPECT_EQ(ranFor, std::vector<int32_t>{0});
}

TEST_F(Commands, CompletionStepsThroughMatchesSkippingInternalOnly) {
    gCommandSystem->registerCommand([](const CommandArgs&) {}, "", "startServer", "", "");
    gCommandSystem->registerCommand([](const CommandArgs&) {}, "", "startHidden", "", "", true);
    gCommandSystem->registerCommand([](const CommandArgs&) {}, "", "stop", "", "");
    std::vector<std::string> seen;
    // Empty at first, which asks for the first match. Each name found is passed back to get the
    // one after it, and an empty result ends the loop. stop does not begin with sta, and
    // startHidden is internalOnly.
    std::string current;
    while (!(current = gCommandSystem->completeCommandName("STA", current)).empty()) seen.push_back(current);
    EXPECT_EQ(seen, (std::vector<std::string>{"start", "startServer"}));
}

TEST_F(Commands, ListProvidersAndValidators) {
    gCommandSystem->registerListProvider("getLanguages", [](std::vector<ListEntry>& list) {
        list.push_back({"English", "", "", "en", true});
        list.push_back({"Echo", "tip", "", "", false});
    });
    // A leftover entry, to show that fillList replaces the content of the list and does not append
    // to it.
    std::vector<ListEntry> list{{"stale", "", "", "", true}};
    gCommandSystem->fillList(list, "GETLANGUAGES");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].text, "English");
    EXPECT_EQ(list[0].value, "en");
    EXPECT_EQ(list[1].toolTip, "tip");
    EXPECT_FALSE(list[1].enabled);
    gCommandSystem->fillList(list, "unknown");
    EXPECT_TRUE(list.empty());
    gCommandSystem->registerValidator("verifyThing", [] { return false; });
    ASSERT_NE(gCommandSystem->findValidator("VerifyThing"), nullptr);
    // findValidator returns a pointer to the stored function, or null for an unknown name, so the
    // result is dereferenced before the call.
    EXPECT_FALSE((*gCommandSystem->findValidator("verifything"))());
    EXPECT_EQ(gCommandSystem->findValidator("other"), nullptr);
}
