// The input over injected window messages: SDL events go through the same
// handler the message pump uses, the clock is a fake timer, and the command
// lines the input runs are recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/TimerSystem.h"
#include "engine/data/LocalizationSystem.h"
#include "graphics/GraphicsSystem.h"
#include "platform/linux/LinuxInputSystem.h"
#include "platform/linux/LinuxWindowMessages.h"
#include "support/TestSupport.h"

namespace {
// Time stands still at 1000 ms until a test moves it, so delays can be checked to the millisecond
// without sleeping.
class FakeTimer : public TimerSystem {
public:
    uint32_t now = 1000;
    uint32_t currentTimeMs() override { return now; }
};

// The pointer is where the test puts it; warps are recorded.
class PointerInput : public LinuxInputSystem {
public:
    bool getCursorPos(int32_t& x, int32_t& y) override {
        x = pointerX;
        y = pointerY;
        return true;
    }
    void setCursorPos(int32_t x, int32_t y) override {
        warps.push_back({x, y});
        pointerX = x;
        pointerY = y;
    }
    int32_t pointerX = 0;
    int32_t pointerY = 0;
    std::vector<std::pair<int32_t, int32_t>> warps;
};

// The test clock and pointer are made first and handed to the environment, and the fixture keeps
// its own pointers to them so a test can steer both. timer_ and input_ must stay declared before
// env_, because members are built in declaration order and env_ is built from them.
class Input : public ::testing::Test {
protected:
    Input()
        : timer_(new FakeTimer()),
          input_(new PointerInput()),
          env_(SystemsSetup{.base = fixturePath("loc"),
                            .timer = timer_,
                            .input = input_,
                            .console = true,
                            .registerCommands = true,
                            .rows = {"localization", "timer", "systemInfo", "graphics", "input"},
                            .steps = {"localization.register", "input.register"}}) {
        // Recorders under the real command names: each rebuilds its command line from the
        // arguments and appends it to lines. The name is captured by value because the handler is
        // called long after this loop has ended.
        for (const char* name : {"keyPress", "buttonPress", "mouseScrollUp", "mouseScrollDown"}) {
            const std::string command = name;
            gCommandSystem->registerCommand(
                [this, command](const CommandArgs& args) { lines.push_back(CommandSystem::buildLine(command, args)); },
                "", command, "", "", true, CommandNoArgumentCheck);
        }
        gTimerSystem->updateRunClock(timer_->now);
        EXPECT_TRUE(gInputSystem->initDone());
        // The window starts at (100, 50) with a 1280 x 960 client area, twice the 640 x 480
        // interface space, so two screen pixels make one cursor unit in the tests that keep this
        // size.
        window(SDL_WINDOWEVENT_MOVED, 100, 50);
        window(SDL_WINDOWEVENT_SIZE_CHANGED, 1280, 960);
        window(SDL_WINDOWEVENT_FOCUS_GAINED);
        frame(0);  // takes the keyboard
        frame(0);
    }
    // The hook is static and would outlive the test that set it, so it is cleared here for the
    // next one.
    ~Input() override { InputSystem::centresOnWideScreens = nullptr; }

    // One turn of the main loop. The clock moves before update so that repeats see the new time,
    // and the typed text is copied before clearPressed ends the frame.
    void frame(uint32_t milliseconds) {
        timer_->now += milliseconds;
        gTimerSystem->updateRunClock(timer_->now);
        gInputSystem->update();
        typed = gInputSystem->typedText;
        gInputSystem->clearPressed();
    }
    static void window(uint8_t kind, int32_t a = 0, int32_t b = 0) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = kind;
        event.window.data1 = a;
        event.window.data2 = b;
        handleWindowMessage(event);
    }
    // Only the scancode is filled in, so a test names a physical key and not the character on it.
    // The event is just delivered here; the tests call frame before they expect keyPress lines.
    static void key(SDL_Scancode scancode, bool down, bool repeat = false) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.scancode = scancode;
        event.key.repeat = repeat ? 1 : 0;
        handleWindowMessage(event);
    }
    static void button(uint8_t which, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = which;
        handleWindowMessage(event);
    }
    static void wheel(int32_t x, int32_t y, bool flipped = false) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.x = x;
        event.wheel.y = y;
        event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        handleWindowMessage(event);
    }
    // Runs a frame as well, so the cursor can be read straight afterwards; the clock moves on by 1
    // ms each time.
    void pointAt(int32_t x, int32_t y) {
        input_->pointerX = x;
        input_->pointerY = y;
        frame(1);
    }
    // Swapping empties the record, so each check sees only the commands run since the previous
    // take.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }

    FakeTimer* timer_;
    PointerInput* input_;
    SystemsEnvironment env_;
    std::vector<std::string> lines;
    std::string typed;
};

using Lines = std::vector<std::string>;
}  // namespace

// The three numbers in a keyPress line are the key code, 1 for down or 0 for up, and 1 for a
// repeat.
TEST_F(Input, HeldKeyRepeatsAndTheSecondKeyTakesTheRepeatOver) {
    key(SDL_SCANCODE_A, true);
    frame(0);
    EXPECT_EQ(take(), Lines{"keyPress 30 1 0"});
    key(SDL_SCANCODE_A, true, true);  // SDL's own repeat is no event here
    frame(249);
    EXPECT_EQ(take(), Lines{});
    frame(2);  // the delay, 0.25 s, has passed
    EXPECT_EQ(take(), Lines{"keyPress 30 1 1"});
    // 20 ms after the repeat is short of the 33.3 ms interval; the next 14 ms bring it to 34.
    frame(20);
    EXPECT_EQ(take(), Lines{});
    frame(14);  // the interval, 1/30 s
    EXPECT_EQ(take(), Lines{"keyPress 30 1 1"});

    // Both events fall into one frame and must come out in the order they arrived, the new press
    // before the old release.
    key(SDL_SCANCODE_S, true);
    key(SDL_SCANCODE_A, false);
    frame(1);
    EXPECT_EQ(take(), (Lines{"keyPress 31 1 0", "keyPress 30 0 0"}));
    frame(251);
    EXPECT_EQ(take(), Lines{"keyPress 31 1 1"});  // releasing the first did not stop it
    key(SDL_SCANCODE_S, false);
    frame(1);
    // Twice the repeat delay passes with no key held, so the release is the only line left to
    // take.
    frame(500);
    EXPECT_EQ(take(), Lines{"keyPress 31 0 0"});
}

TEST_F(Input, ShiftTypesTheShiftedCharacterForThatFrameOnly) {
    key(SDL_SCANCODE_LSHIFT, true);
    key(SDL_SCANCODE_A, true);
    frame(1);
    EXPECT_EQ(typed, "A");
    EXPECT_EQ(gInputSystem->keyToChar(30), 'A');
    key(SDL_SCANCODE_A, false);
    key(SDL_SCANCODE_LSHIFT, false);
    frame(1);
    EXPECT_EQ(typed, "");
    // Return and Backspace arrive in the typed text as control characters, in the order the keys
    // went down.
    key(SDL_SCANCODE_A, true);
    key(SDL_SCANCODE_RETURN, true);
    key(SDL_SCANCODE_BACKSPACE, true);
    frame(1);
    EXPECT_EQ(typed, "a\n\b");
}

TEST_F(Input, PointerMapsIntoTheInterfaceSpace) {
    // (740 - 100) / 2 = 320 and (530 - 50) / 2 = 240, the middle of the interface.
    pointAt(740, 530);  // window at (100, 50), client 1280 x 960
    EXPECT_EQ(gInputSystem->cursorX, 320);
    EXPECT_EQ(gInputSystem->cursorY, 240);
    pointAt(100, 50);
    EXPECT_EQ(gInputSystem->cursorX, 0);
    EXPECT_EQ(gInputSystem->cursorY, 0);
    // A wide display with an interface that centres itself.
    window(SDL_WINDOWEVENT_MOVED, 0, 0);
    window(SDL_WINDOWEVENT_SIZE_CHANGED, 1280, 720);
    gGraphicsSystem->width = 1280;
    gGraphicsSystem->height = 720;
    InputSystem::centresOnWideScreens = [] { return true; };
    // A centred interface scales by height alone: 480 / 720 makes the display 853.3 units wide,
    // which leaves 106.7 on each side. So x is 960 * 2 / 3 - 106.7 = 533.3, cut to 533, and y is
    // 360 * 2 / 3 = 240.
    pointAt(960, 360);
    EXPECT_EQ(gInputSystem->cursorX, 533);
    EXPECT_EQ(gInputSystem->cursorY, 240);
}

TEST_F(Input, ConstrainedPointerIsClampedAndPulledBack) {
    pointAt(1500, 530);
    EXPECT_EQ(gInputSystem->cursorX, 700);  // off the right edge, not constrained
    EXPECT_TRUE(input_->warps.empty());
    // Asking for the variable with the text 1 switches the constraint on here: the same pointer
    // position that gave 700 now gives 639, the last column.
    gUserVarSystem->getVar("ui_constrainMouse", "1");
    pointAt(1500, 530);
    EXPECT_EQ(gInputSystem->cursorX, 639);
    EXPECT_EQ(gInputSystem->cursorY, 240);
    ASSERT_EQ(input_->warps.size(), 1u);
    // The clamped cursor (639, 240) goes back to screen pixels: twice each value plus the window
    // origin, or (1378, 530).
    EXPECT_EQ(input_->warps[0], (std::pair<int32_t, int32_t>{100 + 1278, 50 + 480}));
    // Not while the window is inactive.
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    pointAt(20, 530);
    // (20 - 100) / 2 = -40: without focus the cursor is neither clamped nor warped, even with the
    // variable still on.
    EXPECT_EQ(gInputSystem->cursorX, -40);
    EXPECT_EQ(input_->warps.size(), 1u);
}

TEST_F(Input, MinimisedOrSizelessWindowKeepsTheCursor) {
    pointAt(740, 530);
    window(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_TRUE(gSystemInfo->windowMinimised);
    pointAt(1000, 900);
    EXPECT_EQ(gInputSystem->cursorX, 320);
    window(SDL_WINDOWEVENT_RESTORED);
    // An empty client area gives no scale to map with, so the last cursor position has to stay.
    window(SDL_WINDOWEVENT_SIZE_CHANGED, 0, 0);
    pointAt(1000, 900);
    EXPECT_EQ(gInputSystem->cursorX, 320);
    EXPECT_EQ(gInputSystem->cursorY, 240);
    window(SDL_WINDOWEVENT_SIZE_CHANGED, 1280, 960);
    // With a real size back, mapping resumes: (1000 - 100) / 2 = 450.
    pointAt(1000, 900);
    EXPECT_EQ(gInputSystem->cursorX, 450);
}

// Engine buttons count left 0, right 1, middle 2, X1 3 and X2 4, which is not SDL's order. The
// commands are there without a frame call, so buttons are handled as the message arrives.
TEST_F(Input, EachButtonFollowsItsOwnHeldState) {
    pointAt(740, 530);
    button(SDL_BUTTON_X1, true);
    button(SDL_BUTTON_X2, true);
    button(SDL_BUTTON_X2, false);
    button(SDL_BUTTON_LEFT, true);
    button(SDL_BUTTON_LEFT, false);
    EXPECT_EQ(take(), (Lines{"buttonPress 3 1 320 240", "buttonPress 4 1 320 240", "buttonPress 4 0 320 240",
                             "buttonPress 0 1 320 240", "buttonPress 0 0 320 240"}));
    EXPECT_TRUE(gInputSystem->buttonDown[3]);
    // X2 is already up again, but its pressed mark lasts, since no frame has called clearPressed
    // yet.
    EXPECT_TRUE(gInputSystem->buttonPressed[4]);
    button(SDL_BUTTON_RIGHT, true);
    button(SDL_BUTTON_MIDDLE, true);
    button(SDL_BUTTON_X1, false);
    EXPECT_EQ(take(), (Lines{"buttonPress 1 1 320 240", "buttonPress 2 1 320 240", "buttonPress 3 0 320 240"}));
}

TEST_F(Input, WheelStepsBecomeScrollCommands) {
    wheel(0, 1);
    // The size of a step does not count: -2 still gives a single mouseScrollDown.
    wheel(0, -2);
    wheel(0, 1, true);  // a flipped wheel turns the other way
    wheel(1, 0);        // sideways: nothing
    EXPECT_EQ(take(), (Lines{"mouseScrollUp", "mouseScrollDown", "mouseScrollDown"}));
}

TEST_F(Input, KeyHeldWhileAwayGivesNoPressWhenFocusReturns) {
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_FALSE(gSystemInfo->windowActive);
    key(SDL_SCANCODE_A, true);  // typed into another program
    frame(1);
    window(SDL_WINDOWEVENT_FOCUS_GAINED);
    frame(1);
    // Not marked as a repeat, yet it must not count as a new press, because the key was already
    // down when the keyboard was taken back.
    key(SDL_SCANCODE_A, true);  // still held on return
    frame(1);
    EXPECT_EQ(take(), Lines{});
    EXPECT_FALSE(gInputSystem->isKeyDown(30));
    // The release is passed on although its press never was; from then on the key works normally.
    key(SDL_SCANCODE_A, false);
    key(SDL_SCANCODE_A, true);
    frame(1);
    EXPECT_EQ(take(), (Lines{"keyPress 30 0 0", "keyPress 30 1 0"}));
    // A repeat that was running stops with the focus.
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    // 1000 ms is well past the repeat delay, and losing the focus sends no release line for the
    // held key either.
    frame(1000);
    EXPECT_EQ(take(), Lines{});
    EXPECT_EQ(gInputSystem->repeatKey, -1);
}

TEST_F(Input, FullBufferKeepsItsEventsAndSaysSo) {
    gUserVarSystem->setTextByName("i_debug", "1");
    // 120 events without a frame between them are more than the buffer holds; the surplus is
    // dropped.
    for (int i = 0; i < 60; ++i) {
        key(SDL_SCANCODE_A, true);
        key(SDL_SCANCODE_A, false);
    }
    frame(1);
    EXPECT_EQ(take().size(), LinuxInputSystem::kBufferSize);
    const std::string log = env_.log();
    // One message covers the whole overflow, not one for each lost event.
    EXPECT_EQ(countOccurrences(log, "Keyboard buffer overflowed\n"), 1);
    EXPECT_EQ(countOccurrences(log, "Keypress code - 30\n"), 50);
}
