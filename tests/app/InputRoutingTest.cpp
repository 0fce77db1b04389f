// The input's command lines and where they go: the routing's order, the
// console as key hook, and the hooks the input row gives the console and the
// key bindings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/SystemTable.h"
#include "client/InputRouting.h"
#include "driver/Driver.h"
#include "driver/HeadlessSystems.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/VirtualKeySystem.h"
#include "engine/data/LocalizationSystem.h"
#include "support/TestSupport.h"

namespace {
// Keys enter through a headless input system or through command lines, and these tests check what
// comes out at the shared key hook, the console's hooks and the pointer routing. The fixture
// builds the systems once per test and sends keys in batches, each followed by one input update. A
// recording hook appends what it is offered to a global list, which the fixture empties on both
// sides of a test. The last two tests stand outside the fixture and cover teardown and a failed
// start.
std::vector<std::pair<int32_t, bool>> gOffered;
bool recordKey(int32_t keyCode, bool down) {
    gOffered.emplace_back(keyCode, down);
    return false;
}

class Routing : public ::testing::Test {
protected:
    Routing()
        : input_(new HeadlessInputSystem()),
          env_(SystemsSetup{.base = fixturePath("loc"),
                            .input = input_,
                            .console = true,
                            .registerCommands = true,
                            .rows = {"localization", "keys", "input"},
                            .steps = {"localization.register", "input.register"}}) {
        registerInputCommands();
        EXPECT_TRUE(gInputSystem->init(nullptr) && gInputSystem->initDone());
        gOffered.clear();
    }
    ~Routing() override { gOffered.clear(); }

    // The keys reach the input as a frame's batch.
    void keys(std::vector<std::pair<int32_t, bool>> events) {
        for (auto [code, down] : events) input_->injectKey(code, down);
        gInputSystem->update();
    }

    // Declared before env_ because members initialise in this order and env_'s setup already takes
    // the pointer.
    HeadlessInputSystem* input_;
    SystemsEnvironment env_;
};

using Offers = std::vector<std::pair<int32_t, bool>>;
}  // namespace

// The filter looks at the modifier held at that moment, not at whether the key's press was
// withheld. In the second batch 15 goes down under 184 and is held back, but 184 is released
// first, so 15's release is still offered. Modifiers themselves are offered both ways.
TEST_F(Routing, AltKeepsTabAndReturnAndCtrlKeepsEscapeFromTheGame) {
    inputKeyHook = &recordKey;
    keys({{28, true}, {28, false}, {56, true}, {28, true}, {15, true}, {28, false}, {56, false}});
    keys({{184, true}, {15, true}, {184, false}, {15, false}});
    keys({{157, true}, {1, true}, {1, false}, {157, false}, {1, true}});
    EXPECT_EQ(gOffered, (Offers{{28, true},
                                {28, false},
                                {56, true},
                                {56, false},
                                {184, true},
                                {184, false},
                                {15, false},
                                {157, true},
                                {157, false},
                                {1, true}}));
}

TEST_F(Routing, InputCommandsAreInternalOnly) {
    inputKeyHook = &recordKey;
    for (const char* line : {"keyPress 30 1 0", "buttonPress 0 1 10 10", "mouseScrollUp"}) {
        // The command must exist, or the empty list below would prove nothing about refusal.
        ASSERT_NE(gCommandSystem->findCommand(std::string(line).substr(0, std::string(line).find(' '))), nullptr);
        gCommandSystem->execute(line, 0, nullptr, false, false);  // as typed
    }
    EXPECT_TRUE(gOffered.empty());
    // The same line runs once the last argument is true: key 30, down, arrives as {30, true}.
    gCommandSystem->execute("keyPress 30 1 0", 0, nullptr, false, true);
    EXPECT_EQ(gOffered, (Offers{{30, true}}));
}

TEST_F(Routing, OpenConsoleTakesTheKeysAndTheUpperHalfOfTheScreen) {
    EXPECT_EQ(DebugSystem::hooks.keyToChar(30), 'a');
    keys({{41, true}});
    ASSERT_TRUE(DebugSystem::hooks.keyWentDown(41));
    // Must run while the press of 41 is still recorded, so before clearPressed.
    gDebugSystem->update(0.0f);  // the console key opens it
    ASSERT_TRUE(gDebugSystem->isOpen());
    gInputSystem->clearPressed();
    // 30 under a held 42 types 'A', and after 42's release 'a'; the releases add no text.
    keys({{41, false}, {42, true}, {30, true}, {30, false}, {42, false}, {30, true}, {30, false}});
    EXPECT_EQ(gDebugSystem->input(), "Aa");
    EXPECT_TRUE(routeButton(0, true, 320, 100));
    EXPECT_FALSE(routeButton(0, true, 320, 300));
    gDebugSystem->setOpen(false);
    EXPECT_EQ(inputKeyHook, nullptr);
    // Closing removes only the console's own hook.
    inputKeyHook = &recordKey;
    // Opening replaces recordKey, and closing leaves null instead of restoring it.
    gDebugSystem->setOpen(true);
    gDebugSystem->setOpen(false);
    EXPECT_EQ(inputKeyHook, nullptr);
    inputKeyHook = &recordKey;
    DebugSystem::hooks.setKeyHook(false);
    EXPECT_EQ(inputKeyHook, &recordKey);
    inputKeyHook = nullptr;
    EXPECT_FALSE(routeButton(0, true, 320, 100));
}

// Went-down and is-down are separate states: 57 is never released here, so it still counts as held
// after its press is cleared.
TEST_F(Routing, ChoosingABindingClearsTheKeysPress) {
    keys({{57, true}});
    EXPECT_TRUE(DebugSystem::hooks.keyWentDown(57));
    VirtualKeySystem::clearKeyWentDown(57);
    EXPECT_FALSE(DebugSystem::hooks.keyWentDown(57));
    EXPECT_TRUE(gInputSystem->isKeyDown(57));
}

TEST(InputRow, TeardownLeavesNoHook) {
    {
        SystemsEnvironment env(SystemsSetup{.input = new HeadlessInputSystem(), .console = true, .rows = {"input"}});
        EXPECT_NE(DebugSystem::hooks.keyWentDown, nullptr);
        EXPECT_NE(DebugSystem::hooks.setKeyHook, nullptr);
        EXPECT_NE(VirtualKeySystem::clearKeyWentDown, nullptr);
        // Installs the console's hook so that teardown has one to remove.
        DebugSystem::hooks.setKeyHook(true);
        EXPECT_NE(inputKeyHook, nullptr);
    }
    EXPECT_EQ(gInputSystem, nullptr);
    std::vector<std::string> left = hooksLeftSet();
    std::erase(left, "CriticalSection factory");  // the test program's own
    EXPECT_EQ(left, std::vector<std::string>{});
}

namespace {
class FailingInput : public HeadlessInputSystem {
public:
    bool init(void*) override { return false; }
};
}  // namespace

TEST(InputStartup, InputThatCannotStartEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs this statement in a fresh child process. Should runDriver return,
    // _Exit(0) gives the wrong code and the test fails.
    EXPECT_EXIT(
        {
            DriverOptions options;
            options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
            options.input = new FailingInput();
            runDriver(options);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "Input system failed to initialize!  See User/log.txt for more info.");
}
