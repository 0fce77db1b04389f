// The edit field and the key prompt over a small menu pack: typing into
// fields with limits, Enter and Tab handing over, Escape passing on, the
// prompt binding a key, refusing the console's key and telling of a key
// bound twice, and a password typed through the Linux keyboard leaving no
// trace in the log or the user's file.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/HeadlessSystems.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/console/VirtualKeySystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/core/TimerSystem.h"
#include "graphics/InputSystem.h"
#include "platform/linux/LinuxInputSystem.h"
#include "platform/linux/LinuxWindowMessages.h"
#include "support/TestSupport.h"
#include "ui/HeadlessUi.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UITextInput.h"
#include "ui/widgets/UIVirtualKeyInput.h"

namespace {
// Shared by every rig in this file: the constructor hands it to registerNoteCommand and the
// destructor empties it, so a check for exactly {"go"} starts from an empty list.
std::vector<std::string> gNotes;

// These are the codes keyInput takes. The Linux keyboard gives the same ones: SDL_SCANCODE_A is
// logged as code 30, which is kA.
constexpr int32_t kEscape = 1, kBackspace = 14, kTab = 15, kEnter = 28, kMinus = 12, kPeriod = 52, kGrave = 41;
constexpr int32_t kOne = 2, kTwo = 3, kA = 30, kB = 48, kC = 46, kD = 32, kSpace = 57;

// The input system and the timer are parameters so that the keyboard test can put the Linux input
// and a hand-stepped clock under the same menus.
SystemsSetup fieldsSetup(InputSystem* input, TimerSystem* timer) {
    return SystemsSetup{.base = fixturePath("ui/controls/fields"),
                        .timer = timer,
                        .graphics = new HeadlessGraphicsSystem(),
                        .input = input,
                        .console = true,
                        .readConfigFiles = true,
                        .registerCommands = true,
                        .colors = true,
                        .database = true,
                        .loadDatabase = true,
                        .rows = {"localization", "keys", "timer", "graphics", "ui", "input", "gameData"},
                        .steps = {"localization.register", "keys.register", "input.register"}};
}

struct FieldsRig {
    // The default argument is evaluated at each call, so every rig gets an input system of its
    // own.
    explicit FieldsRig(InputSystem* input = new HeadlessInputSystem(), TimerSystem* timer = nullptr)
        : env(fieldsSetup(input, timer)) {
        registerNoteCommand(gNotes);
        // Parks the cursor far off the screen, so no widget lies under it until a test clicks one.
        gInputSystem->cursorX = -1000;
        gInputSystem->cursorY = -1000;
        gUISystem->initialize();
        gUISystem->setMenuVisible("Fields", true);
        gUISystem->setMenuVisible("Keys", true);
    }
    ~FieldsRig() { gNotes.clear(); }

    UIWidget* widget(const std::string& fullName) const { return gUISystem->findWidget(fullName); }
    // Clicks 2 units inside the widget's upper left corner. The fatal assertion leaves only this
    // helper, so after a missing widget the calling test still goes on.
    void clickOn(const std::string& fullName) {
        UIWidget* w = widget(fullName);
        ASSERT_NE(w, nullptr) << fullName;
        const Vec2 p = w->getScreenPosition(false);
        gUISystem->mouseButtonInput(0, true, int32_t(p.x) + 2, int32_t(p.y) + 2);
        gUISystem->mouseButtonInput(0, false, int32_t(p.x) + 2, int32_t(p.y) + 2);
    }
    // Presses and releases each key; the press's answer of the last one.
    bool keys(const std::vector<int32_t>& codes) {
        // Stays false for an empty list. Each press overwrites the answer before it, and the
        // answers to the releases are dropped.
        bool handled = false;
        for (const int32_t code : codes) {
            handled = gUISystem->keyInput(code, true, false);
            gUISystem->keyInput(code, false, false);
        }
        return handled;
    }
    static std::string var(const std::string& name) {
        UserVar* v = gUserVarSystem->findVar(name);
        return v ? v->value : std::string("<none>");
    }

    // Built before the constructor's body runs, which needs the global systems it sets up, and
    // destroyed only after the destructor's body.
    SystemsEnvironment env;
};
}  // namespace

TEST(UIFields, TypedKeysFollowEachFieldsLimits) {
    struct Row {
        const char* field;
        std::vector<int32_t> keys;
        const char* variable;
        const char* expected;
    };
    // Short holds three letters: a, b, c fill it and d is dropped, giving "abc". Two Backspaces
    // then leave "a" and the next d gives "ad". Backspace in an empty field does no harm. Numbers
    // drops the minus, the period and the letter, so 1 - . 2 a becomes "12".
    const std::vector<Row> rows = {
        {"Fields::Short", {kA, kB, kC, kD}, "fld_short", "abc"},
        {"Fields::Short", {kA, kB, kC, kD, kBackspace, kBackspace, kD}, "fld_short", "ad"},
        {"Fields::Short", {kBackspace, kA}, "fld_short", "a"},
        {"Fields::Numbers", {kOne, kMinus, kPeriod, kTwo, kA}, "fld_numbers", "12"},
        {"Fields::Plain", {kA, kSpace, kB}, "fld_plain", "a b"},
    };
    for (const Row& row : rows) {
        // Three rows type into fld_short, so each row gets a new environment; text left from the
        // row before would count towards the limit of three.
        FieldsRig rig;
        rig.clickOn(row.field);
        EXPECT_EQ(gUISystem->focusWidget, rig.widget(row.field)) << row.field;
        rig.keys(row.keys);
        EXPECT_EQ(FieldsRig::var(row.variable), row.expected) << row.field;
        // The variable was already checked above, before any update, so the key press itself must
        // write it. The widget's shown text is read only after an update.
        gUISystem->update(0.0f);
        const std::string shown = rig.widget(row.field)->text;
        // Only the front of the shown text is compared, so anything a focused field shows after
        // its value does not matter.
        EXPECT_EQ(shown.substr(0, std::string(row.expected).size()), row.expected) << row.field;
    }
}

TEST(UIFields, EnterClicksTheRedirectTabMovesTheFocusEscapePassesOn) {
    FieldsRig rig;
    rig.clickOn("Fields::Plain");
    rig.keys({kA, kB});
    // Enter counts as handled and runs the command that notes "go", while the field keeps its
    // text: no line end is added to "ab".
    EXPECT_TRUE(rig.keys({kEnter}));
    EXPECT_EQ(gNotes, std::vector<std::string>{"go"});
    EXPECT_EQ(FieldsRig::var("fld_plain"), "ab");

    // Without a redirect Enter changes nothing.
    rig.clickOn("Fields::Short");
    rig.keys({kA, kEnter});
    EXPECT_EQ(FieldsRig::var("fld_short"), "a");
    // Still the one note from the Plain field, so Enter ran no command here.
    EXPECT_EQ(gNotes.size(), 1u);

    UIWidget* focus = gUISystem->focusWidget;
    // Calls keyInput directly because the answer to the press is the point: false leaves Escape to
    // whoever routed the key. The focus must not change on the way.
    EXPECT_FALSE(gUISystem->keyInput(kEscape, true, false));
    EXPECT_EQ(gUISystem->focusWidget, focus);

    rig.clickOn("Fields::Plain");
    // Tab goes from Plain to Numbers and adds nothing to the text it leaves.
    rig.keys({kTab});
    EXPECT_EQ(gUISystem->focusWidget, rig.widget("Fields::Numbers"));
    EXPECT_EQ(FieldsRig::var("fld_plain"), "ab");
    // Typing after the move proves that Numbers really receives the keys and is not just recorded
    // as the focus.
    rig.keys({kOne});
    EXPECT_EQ(FieldsRig::var("fld_numbers"), "1");
}

TEST(UIFields, AnotherWriterOfTheVariableChangesTheField) {
    FieldsRig rig;
    gUserVarSystem->findVar("fld_plain")->setText("from elsewhere");
    // The field takes over the new value in its update, both as shown text and as the text being
    // edited. It was never clicked, so here the shown text must match in full.
    gUISystem->update(0.0f);
    EXPECT_EQ(rig.widget("Fields::Plain")->text, "from elsewhere");
    EXPECT_EQ(dynamic_cast<UITextInput*>(rig.widget("Fields::Plain"))->inputText, "from elsewhere");
}

TEST(UIFields, KeyPromptBindsRefusesTheConsoleKeyAndToldOfDuplicates) {
    struct Row {
        const char* action;
        int32_t key;
        // The answer to the key press: false means the prompt did not take the key.
        bool handled;
        bool promptStays;
        int32_t boundKey;  // of the action afterwards; -2 for no such action
        bool duplicateShown;
    };
    // VirtualJump starts on Space, so kSpace in the boundKey column means the binding was left
    // alone. The console's key is refused and the prompt waits on, while Escape is taken and
    // closes it without binding. A key that another action holds is bound all the same, and the
    // KeyBindDuplicate menu tells of it. An unknown action closes the prompt and creates nothing.
    const std::vector<Row> rows = {
        {"VirtualJump", kC, true, false, kC, false},
        {"VirtualJump", kGrave, false, true, kSpace, false},
        {"VirtualJump", kEscape, true, false, kSpace, false},
        {"VirtualJump", kA, true, false, kA, true},  // VirtualRun holds A too
        {"VirtualNoSuch", kC, true, false, -2, false},
    };
    for (const Row& row : rows) {
        // Bindings change from row to row, so each row starts again from the fixture's keys.
        FieldsRig rig;
        gUserVarSystem->findVar("key_action")->setText(row.action);
        gUserVarSystem->findVar("key_prompt")->setText("1");
        gUISystem->update(0.0f);
        EXPECT_EQ(gUISystem->keyInput(row.key, true, false), row.handled) << row.action << " " << row.key;
        EXPECT_EQ(FieldsRig::var("key_prompt"), row.promptStays ? "1" : "0") << row.key;
        const int32_t index = gVirtualKeySystem->findVirtualKey(row.action, false);
        if (row.boundKey == -2) {
            EXPECT_EQ(index, -1);
        } else {
            // The index is -1 for an unknown name, and the cast to size_t below would turn that
            // into a huge number, so the row stops here if the action is missing.
            ASSERT_GE(index, 0);
            EXPECT_EQ(gVirtualKeySystem->virtualKeys()[size_t(index)].keyCode, row.boundKey) << row.key;
        }
        UIMenu* told = gUISystem->findMenu("KeyBindDuplicate");
        // The menu must exist in every row; only whether it is shown depends on the key.
        ASSERT_NE(told, nullptr);
        EXPECT_EQ(told->isShown(), row.duplicateShown) << row.key;
    }
}

TEST(UIFields, KeyPromptTakesAMouseButtonAnywhere) {
    FieldsRig rig;
    gUserVarSystem->findVar("key_action")->setText("VirtualLook");
    // Hidden: the click is not the prompt's.
    gUISystem->mouseButtonInput(1, true, 600, 470);
    // VirtualLook still has the key it started with, so the press above bound nothing.
    EXPECT_EQ(gVirtualKeySystem->virtualKeys()[size_t(gVirtualKeySystem->findVirtualKey("VirtualLook", false))].keyCode,
              kB);
    gUserVarSystem->findVar("key_prompt")->setText("1");
    // No update runs in between: setting key_prompt is enough for the prompt to take the press, at
    // the same spot that was ignored before.
    EXPECT_TRUE(gUISystem->mouseButtonInput(1, true, 600, 470));
    const VirtualKey& look =
        gVirtualKeySystem->virtualKeys()[size_t(gVirtualKeySystem->findVirtualKey("VirtualLook", false))];
    EXPECT_EQ(look.keyCode, 1);
    // Button 1 is stored as code 1, the number Escape has on the keyboard, so only the device
    // tells the two apart.
    EXPECT_EQ(look.device, DeviceMouse);
    EXPECT_EQ(FieldsRig::var("key_prompt"), "0");
}

namespace {
// Keeps the Linux handling of keys but answers for the pointer itself: it always reports (0, 0)
// and ignores requests to move, so the tests neither read nor move a real pointer.
class PointerInput : public LinuxInputSystem {
public:
    bool getCursorPos(int32_t& x, int32_t& y) override {
        x = 0;
        y = 0;
        return true;
    }
    void setCursorPos(int32_t, int32_t) override {}
};

// Builds the event SDL would deliver and passes it to the message handler. Only the type and the
// scancode are filled in; everything else stays zero.
void sdlKey(SDL_Scancode scancode, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = scancode;
    handleWindowMessage(event);
}

void sdlWindow(uint8_t kind) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    handleWindowMessage(event);
}

// A file that can't be opened gives an empty string, so finding nothing in the result does not
// prove that the file was written.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// The keyboard as the program reads it: key events through the Linux input,
// whose key lines reach the interface as the client routes them.
struct KeyboardSession {
    KeyboardSession() : timer(new StepTimer()), rig(new PointerInput(), timer) {
        // Stands in for the client's routing: the arguments arrive as text, and any number other
        // than zero means down or repeated.
        gCommandSystem->registerCommand(
            [](const CommandArgs& args) {
                gUISystem->keyInput(textToInt(args[0]), textToInt(args[1]) != 0, textToInt(args[2]) != 0);
            },
            "sss", "keyPress", "key down repeat", "Routes a key to the interface", true);
        gTimerSystem->updateRunClock(timer->now);
        gInputSystem->initDone();
        // The window gets the focus and two frames pass before a test sends its first key.
        sdlWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
        frame();
        frame();
        // Turned on after the two starting frames, so the debug output belongs to the keys a test
        // types.
        gUserVarSystem->setTextByName("i_debug", "1");
    }
    // One frame of 10 on the clock, passed to the interface as 0.01. The clock moves first, then
    // the input turns waiting events into key lines, then the interface updates. Pressed marks are
    // cleared last, so that each lasts for a single frame.
    void frame() {
        timer->now += 10;
        gTimerSystem->updateRunClock(timer->now);
        gInputSystem->update();
        gUISystem->update(0.01f);
        gInputSystem->clearPressed();
    }
    // Press and release get a frame each, so the second T of the password is a new press and not a
    // key still held.
    void type(const std::vector<SDL_Scancode>& keys) {
        for (const SDL_Scancode key : keys) {
            sdlKey(key, true);
            frame();
            sdlKey(key, false);
            frame();
        }
    }

    // Must stay declared before rig: members are built in this order, and the rig's constructor is
    // given this pointer.
    StepTimer* timer;
    FieldsRig rig;
};

// "tasted": letters whose key codes are 20, 30, 31, 18 and 32.
const std::vector<SDL_Scancode> kSecret = {SDL_SCANCODE_T, SDL_SCANCODE_A, SDL_SCANCODE_S,
                                           SDL_SCANCODE_T, SDL_SCANCODE_E, SDL_SCANCODE_D};
}  // namespace

TEST(UIFields, APasswordLeavesNoTraceWhereAPlainFieldLogsItsKeys) {
    KeyboardSession session;
    session.rig.clickOn("Fields::Secret");
    session.type(kSecret);
    EXPECT_EQ(FieldsRig::var("fld_hidden"), "tasted");
    // One star for each of the six letters; only the front is compared, as the focused field may
    // show more.
    EXPECT_EQ(session.rig.widget("Fields::Secret")->text.substr(0, 6), "******");
    EXPECT_EQ(session.rig.widget("Fields::Secret")->text.find("tasted"), std::string::npos);

    gUserVarSystem->saveUserConfig();
    const std::string userFile = readWhole(gUserVarSystem->getConfigPath("user.cfg", true));
    EXPECT_EQ(userFile.find("tasted"), std::string::npos);
    // Not even the variable's name may reach the user's file.
    EXPECT_EQ(userFile.find("fld_hidden"), std::string::npos);
    std::string log = session.rig.env.log();
    EXPECT_EQ(log.find("tasted"), std::string::npos) << log;
    // Five codes for six letters, as T comes twice. The line end in the search makes the whole
    // number match, so 20 is not found in 200.
    for (const int32_t code : {20, 30, 31, 18, 32})
        EXPECT_EQ(log.find("Keypress code - " + std::to_string(code) + "\n"), std::string::npos) << code;
    EXPECT_TRUE(gInputSystem->keyCodesPrivate);

    // A plain field: its keys are logged as before, and it is saved.
    session.rig.clickOn("Fields::Plain");
    // The click alone lifts the privacy, before any frame runs, so the first key typed here is
    // already logged.
    EXPECT_FALSE(gInputSystem->keyCodesPrivate);
    session.type({SDL_SCANCODE_A});
    EXPECT_EQ(FieldsRig::var("fld_plain"), "a");
    log = session.rig.env.log();
    // A is also a letter of the password, so code 30 was missing above because of the field and
    // not because of the key.
    EXPECT_NE(log.find("Keypress code - 30\n"), std::string::npos);
    gUserVarSystem->saveUserConfig();
    // Finding the plain variable also shows that the path read for the password check is the file
    // saveUserConfig writes.
    EXPECT_NE(readWhole(gUserVarSystem->getConfigPath("user.cfg", true)).find("fld_plain"), std::string::npos);
}
