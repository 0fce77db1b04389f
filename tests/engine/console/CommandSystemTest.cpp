#include <gtest/gtest.h>

#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"

namespace {
class Commands : public ::testing::Test {
protected:
    void SetUp() override {
        gCommandSystem = &commands;
        gUserVarSystem = &vars;
        vars.ready = true;
        forwarded.clear();
        CommandSystem::forwardHook = [](const std::string& line) { forwarded.push_back(line); };
    }
    void TearDown() override {
        gCommandSystem = nullptr;
        gUserVarSystem = nullptr;
        CommandSystem::forwardHook = nullptr;
        CommandSystem::hostCheck = nullptr;
    }
    CommandSystem commands;
    UserVarSystem vars;
    static std::vector<std::string> forwarded;
};
std::vector<std::string> Commands::forwarded;
}  // namespace

TEST_F(Commands, NamesIgnoreCaseAndTheFirstRegistrationWins) {
    std::vector<CommandArgs> calls;
    commands.registerCommand([&](const CommandArgs& a) { calls.push_back(a); }, "sii", "start",
                             "startWhat loadedCharacter multiplayer", "Starts a game.");
    commands.registerCommand([&](const CommandArgs&) { calls.push_back({"second"}); }, "", "START", "", "");
    EXPECT_TRUE(commands.executeLine("START x 1 0", true));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (CommandArgs{"x", "1", "0"}));
    EXPECT_FALSE(commands.executeLine("nothere", true));
}

TEST_F(Commands, ServerCommandOnClientIsForwardedRequoted) {
    commands.registerServerCommand([](const CommandArgs&, int32_t, Player*) { FAIL(); }, "sSs", "chat", "a b c",
                                   "", true);
    EXPECT_TRUE(commands.executeLine("chat \"two words\" \"\" x", true));
    ASSERT_EQ(forwarded.size(), 1u);
    EXPECT_EQ(forwarded[0], "chat \"two words\" \"\" x");
}
