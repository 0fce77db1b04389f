// Timed text lines: reuse and stacking, centring, expiry, the history's
// trimming, scrolling and its block in the character file, and where a pass
// places its lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/HeadlessSystems.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TimerSystem.h"
#include "engine/net/BitStream.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "support/GridFont.h"
#include "support/TestSupport.h"

namespace {
// Drives the graphics system's timed text lines headless, with no real time passing. A test builds
// an EventRig, sets the clock with at(), adds lines, and then either calls updateTextEvents, which
// expires and trims them, or place(), which gives the positions of one drawing pass. Results are
// read back through the line list and the stored, shown and scroll counts of the history. The rig
// swaps global state (the timer pointer and static hooks) and puts it back on destruction, so it
// has to outlive the work of its test. The run clock is set by hand; the millisecond time stays 0.
class ManualClock : public TimerSystem {
public:
    uint32_t currentTimeMs() override { return 0; }
};

// Holds just the database files, which the rig's environment loads while it is constructed. The
// fonts are written later through the environment, since nothing asks for them before the rig's
// constructor body runs.
std::string baseWithDatabase() {
    const std::string base = makeTempFolder("thornvale-textevents-");
    writeFileTree(base, {{"Assets/Database/database.dbl", "system.gdb 0\n"},
                         {"Assets/Database/system.gdb", "GameSystem {\n    Version \"1.029\"\n}\n"}});
    return base;
}

// Plain functions, because the hooks are set from function addresses; a test switches a state by
// pointing the hook at the other one.
bool on() { return true; }
bool off() { return false; }

// Graphics with the two standard text fonts: the 12-pixel one 8 x 12 glyphs,
// the 16-pixel one 6 x 10; a clock the test sets; the interface drawn and
// the client connected.
struct EventRig {
    EventRig()
        : env(SystemsSetup{.base = baseWithDatabase(),
                           .ownsBase = true,
                           .graphics = new HeadlessGraphicsSystem(),
                           .console = true,
                           .registerCommands = true,
                           .colors = true,
                           .database = true,
                           .loadDatabase = true,
                           .rows = {"resources", "shaders", "graphics", "gameData"},
                           .steps = {"shaders.register", "graphics.register"}}) {
        env.writeFile("Assets/Fonts/Sixteen.fnt", gridFontText(10, 6));
        env.writeFile("Assets/Fonts/Twelve.fnt", gridFontText(12, 8));
        // The index is the font class: classes 0 and 1 share the 6 x 10 font, class 2 has the 8 x
        // 12 one. The files have to be written before fontOfClass(...).get() loads them below.
        gGameData->fontNames = {"Fonts/Sixteen.fnt", "Fonts/Sixteen.fnt", "Fonts/Twelve.fnt"};
        gUserVarSystem->setTextByName("autoBuildTextures", "0");
        gUserVarSystem->setTextByName("r_higherResFonts", "0");
        gGraphicsSystem->initialize(nullptr);
        gGraphicsSystem->fontOfClass(0).get();
        gGraphicsSystem->fontOfClass(1).get();
        // The environment is already built here, so this remembers whatever timer was current
        // then. From here on the graphics system reads the time from the rig's clock.
        previousTimer = gTimerSystem;
        gTimerSystem = &clock;
        GraphicsSystem::textEventHooks.drawUI = &on;
        GraphicsSystem::textEventHooks.connected = &on;
        gGraphicsSystem->textEventLayout.eventsTextPosition = Vec2{20.0f, 400.0f};
        gGraphicsSystem->textEventLayout.centerTextPosition = Vec2{320.0f, 200.0f};
    }
    // Runs before any member is destroyed, so the global timer no longer points at the clock when
    // that goes, and the environment is torn down with the timer it started with. The hooks are
    // static and would otherwise carry over into the next test.
    ~EventRig() {
        GraphicsSystem::textEventHooks = GraphicsSystem::TextEventHooks{};
        gTimerSystem = previousTimer;
    }
    // Sets an absolute time instead of advancing: the clock is rebuilt from its default each time,
    // so at(10) twice leaves it at 10 seconds. Expiry does not follow by itself; a test calls
    // updateTextEvents or place() afterwards.
    void at(float seconds) {
        clock.runClock = GameClock{};
        clock.runClock.seconds = seconds;
        clock.runClock.normalize();
    }
    // The call needs a rectangle in any case, so a local one is passed and copied out only on
    // request. The caller's box is overwritten even when no line is placed, which lets a test
    // check that an earlier box is gone.
    std::vector<GraphicsSystem::TextEventPlacement> place(int32_t pass, ScreenRect* box = nullptr) {
        std::vector<GraphicsSystem::TextEventPlacement> placed;
        ScreenRect rect;
        gGraphicsSystem->placeTextEvents(pass, placed, rect);
        if (box) *box = rect;
        return placed;
    }
    // Kind 4 is what the history counts. The lines stack, so a further one is appended instead of
    // replacing the last, and each is displayed for 5 seconds; the times used in the tests rest on
    // that number.
    void addHistory(const std::string& text) {
        gGraphicsSystem->addTextEvent(text, 20.0f, 400.0f, 5.0f, 4, false, true);
    }

    // Declared first so that it is built before the other members and destroyed after them.
    SystemsEnvironment env;
    ManualClock clock;
    TimerSystem* previousTimer = nullptr;
};

std::vector<std::string> texts(const std::vector<TextEvent>& events) {
    std::vector<std::string> out;
    for (const TextEvent& event : events) out.push_back(event.text);
    return out;
}
}  // namespace

// A line that does not stack takes the place of the first line of its kind, while kind 0 and
// stacking lines are appended. In the third case "a" and "b" stack, then "c" of the same kind
// overwrites "a" where it stands, leaving "c", "b".
TEST(TextEvents, AddingReusesTheKindOrAppends) {
    EventRig rig;
    GraphicsSystem& g = *gGraphicsSystem;
    struct Step {
        int32_t kind;
        bool stacking;
        const char* text;
    };
    struct Case {
        std::vector<Step> steps;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {{{1, false, "first"}, {1, false, "second"}}, {"second"}},
        {{{0, false, "a"}, {0, false, "b"}}, {"a", "b"}},
        {{{1, true, "a"}, {1, true, "b"}, {1, false, "c"}}, {"c", "b"}},
        {{{2, false, "a"}, {3, false, "b"}, {2, false, "c"}}, {"c", "b"}},
    };
    for (const Case& c : cases) {
        BitStream none;
        // Serves as a reset between cases: loading as version 16 empties the list without reading,
        // so an empty stream is enough.
        ASSERT_TRUE(g.loadTextEvents(none, 16));
        for (const Step& step : c.steps) g.addTextEvent(step.text, 1.0f, 2.0f, 3.0f, step.kind, false, step.stacking);
        EXPECT_EQ(texts(g.textEvents()), c.kept) << c.steps.size();
    }
    // The last case leaves only kinds 2 and 3, so neither lookup has a line to find.
    EXPECT_EQ(g.findTextEvent(0), nullptr);
    EXPECT_EQ(g.findTextEvent(7), nullptr);
    g.addTextEvent("seven", 0.0f, 0.0f, 1.0f, 7, false, false);
    ASSERT_NE(g.findTextEvent(7), nullptr);
    EXPECT_EQ(g.findTextEvent(7)->text, "seven");
}

TEST(TextEvents, CentringTimesAndTheCentreNotice) {
    EventRig rig;
    // Half a second before the full minute, so that the end times must carry: 59.5 + 2 is 1 minute
    // 1.5 seconds, and the removal one second later reads 2.5.
    rig.at(59.5f);
    GraphicsSystem& g = *gGraphicsSystem;
    g.addTextEvent("ABC", 320.0f, 240.0f, 2.0f, 1, true, false);
    // Refers into the list itself, so its checks have to come before showCenterText adds another
    // line, which may move the elements.
    const TextEvent& event = g.textEvents().back();
    // Three 6-wide glyphs and their gaps: 21 x 10 in the 16-pixel font.
    EXPECT_FLOAT_EQ(event.x, 320.0f - 10.5f);
    EXPECT_FLOAT_EQ(event.y, 235.0f);
    EXPECT_EQ(event.displayEnd.minutes, 1);
    EXPECT_FLOAT_EQ(event.displayEnd.seconds, 1.5f);
    EXPECT_FLOAT_EQ(event.removal.seconds, 2.5f);
    EXPECT_TRUE(event.visible);
    // The notice is kind 8 and is centred on centerTextPosition (320, 200). "Hi" is 2 x 7 = 14
    // wide and 10 high, so it starts at 320 - 7 and 200 - 5.
    g.showCenterText("Hi");
    const TextEvent* notice = g.findTextEvent(8);
    ASSERT_NE(notice, nullptr);
    EXPECT_FLOAT_EQ(notice->x, 320.0f - 7.0f);
    EXPECT_FLOAT_EQ(notice->y, 195.0f);
    EXPECT_FLOAT_EQ(notice->displayEnd.seconds, 1.0f);
    EXPECT_EQ(notice->stacking, 0);
    EXPECT_EQ(notice->centred, 1);
}

// Only history lines survive their removal time. The notice ends at 2 and goes at 3, so it is
// still listed at 2.9 and gone at 3.5. The history lines end at 5; at 6.5 they are past removal
// too, yet stay stored and merely stop being visible.
TEST(TextEvents, ExpiryHidesHistoryAndRemovesTheRest) {
    EventRig rig;
    GraphicsSystem& g = *gGraphicsSystem;
    rig.at(0.0f);
    g.addTextEvent("notice", 0.0f, 0.0f, 2.0f, 1, false, false);
    rig.addHistory("old");
    rig.addHistory("new");
    rig.at(2.9f);
    g.updateTextEvents();
    EXPECT_EQ(g.textEvents().size(), 3u);
    // Removal is one second after the display ends.
    rig.at(3.5f);
    g.updateTextEvents();
    EXPECT_EQ(texts(g.textEvents()), (std::vector<std::string>{"old", "new"}));
    EXPECT_EQ(g.historyShown(), 2);
    rig.at(6.5f);
    // Has to come before the update: both lines still count as shown, so the scroll limit is 2
    // stored - 2 shown = 0. After the update nothing is shown and the same call could scroll.
    g.prevTextEvent();  // no line is hidden yet: stays at 0
    EXPECT_EQ(g.historyScroll(), 0);
    g.updateTextEvents();
    EXPECT_EQ(g.historyStored(), 2);
    EXPECT_EQ(g.historyShown(), 0);
    EXPECT_FALSE(g.textEvents()[0].visible);
}

TEST(TextEvents, TheOldestHistoryGoesPastTheSavedLimit) {
    EventRig rig;
    GraphicsSystem& g = *gGraphicsSystem;
    gUserVarSystem->setTextByName("ui_maxTextEventsSaved", "100");
    // Adding does not enforce the limit, so all 105 are stored until the next update drops the
    // five oldest. The clock is not moved, so no line expires and the limit alone explains the
    // loss.
    for (int32_t i = 0; i < 105; ++i) rig.addHistory("line " + std::to_string(i));
    EXPECT_EQ(g.historyStored(), 105);
    g.updateTextEvents();
    ASSERT_EQ(g.textEvents().size(), 100u);
    EXPECT_EQ(g.textEvents().front().text, "line 5");
    EXPECT_EQ(g.historyStored(), 100);
    // The five trimmed lines were shown: they leave the shown count too.
    EXPECT_EQ(g.historyShown(), 100);
}

TEST(TextEvents, ScrollCommands) {
    EventRig rig;
    GraphicsSystem& g = *gGraphicsSystem;
    rig.at(0.0f);
    // These six end at 5 seconds, so the update at 10 hides them. The two fresh lines added
    // afterwards are the only ones shown, which gives 8 stored and 2 shown to scroll through.
    for (int32_t i = 0; i < 6; ++i) rig.addHistory("line " + std::to_string(i));
    rig.at(10.0f);
    g.updateTextEvents();
    rig.at(10.0f);
    for (int32_t i = 0; i < 2; ++i) rig.addHistory("fresh " + std::to_string(i));
    ASSERT_EQ(g.historyStored(), 8);
    ASSERT_EQ(g.historyShown(), 2);
    struct Step {
        const char* command;
        int32_t scroll, shown;
    };
    const Step steps[] = {
        {"prevTextEvent", 1, 2}, {"prevTextEvent", 2, 2}, {"resetTextEvent", 0, 2},
        {"nextTextEvent", 0, 1},  // below 0: the oldest shown line is hidden
        {"prevTextEvent", 1, 1}, {"nextTextEvent", 0, 1}, {"hideTextEvents", 0, 0},
    };
    for (const Step& step : steps) {
        // Goes through the command system, so the registration of each name is tested along with
        // its effect. The steps build on each other: every row starts from the scroll and shown
        // count the row before it left.
        gCommandSystem->executeLine(step.command, true);
        EXPECT_EQ(g.historyScroll(), step.scroll) << step.command;
        EXPECT_EQ(g.historyShown(), step.shown) << step.command;
    }
    for (int32_t i = 0; i < 8; ++i) g.prevTextEvent();
    EXPECT_EQ(g.historyScroll(), 8);  // at most stored - shown
    // The scroll returns after ui_textEventsTime.
    gUserVarSystem->setTextByName("ui_textEventsTime", "5");
    g.prevTextEvent();
    // Six seconds after the last scroll at 10, which is more than the 5 just set. The return
    // happens while the history's pass is placed; no updateTextEvents call is involved.
    rig.at(16.0f);
    rig.place(1);
    EXPECT_EQ(g.historyScroll(), 0);
}

// Texts are kept raw: the translation token, the colour code and the empty line must come back
// unchanged. Only history is saved, so "not history" is absent after loading, and loading replaces
// the whole list, so the line added after saving disappears as well.
TEST(TextEvents, TheHistoryBlockRoundTrips) {
    EventRig rig;
    GraphicsSystem& g = *gGraphicsSystem;
    const std::vector<std::string> lines = {"$$LevelUp$$", "^c002Found 12 gold", ""};
    for (const std::string& line : lines) rig.addHistory(line);
    g.addTextEvent("not history", 0.0f, 0.0f, 1.0f, 1, false, false);
    BitStream stream;
    g.saveTextEvents(stream);
    stream.rewind();
    g.addTextEvent("replaced", 0.0f, 0.0f, 1.0f, 2, false, false);
    ASSERT_TRUE(g.loadTextEvents(stream, 17));
    EXPECT_EQ(texts(g.textEvents()), lines);
    EXPECT_EQ(g.historyStored(), 3);
    EXPECT_FLOAT_EQ(g.textEvents()[0].x, 20.0f);
    EXPECT_FLOAT_EQ(g.textEvents()[0].y, 400.0f);
    EXPECT_EQ(g.textEvents()[0].stacking, 1);

    // Version 16 has no block: nothing is read and the history is empty.
    stream.rewind();
    ASSERT_TRUE(g.loadTextEvents(stream, 16));
    EXPECT_TRUE(g.textEvents().empty());
    EXPECT_EQ(stream.remainingBits(), int64_t(stream.bytes().size()) * 8);
}

TEST(TextEvents, ACountTheBlockCannotHoldFailsTheRead) {
    EventRig rig;
    GraphicsSystem& g = *gGraphicsSystem;
    gUserVarSystem->setTextByName("ui_maxTextEventsSaved", "100");
    struct Case {
        int32_t count;
        int32_t written;
    };
    // In turn: a count far beyond the two strings present, a negative count, a count one more than
    // the strings written, and a block that is complete but holds one line more than the limit of
    // 100.
    const Case cases[] = {{2000000000, 2}, {-1, 0}, {3, 2}, {101, 101}};
    for (const Case& c : cases) {
        // Gives the list something to lose: a failed read leaves the history empty instead of
        // keeping the lines from before.
        rig.addHistory("kept?");
        BitStream stream;
        stream.writeInt(32, c.count);
        for (int32_t i = 0; i < c.written; ++i) stream.writeString("x");
        stream.rewind();
        EXPECT_FALSE(g.loadTextEvents(stream, 17)) << c.count;
        EXPECT_TRUE(stream.hasFailed()) << c.count;
        EXPECT_TRUE(g.textEvents().empty()) << c.count;
        EXPECT_EQ(g.historyStored(), 0) << c.count;
    }
}

TEST(TextEvents, PassesStackingAndFading) {
    EventRig rig;
    GraphicsSystem& g = *gGraphicsSystem;
    rig.at(0.0f);
    for (const char* text : {"12", "7\nCrit", "3"}) g.addTextEvent(text, 100.0f, 300.0f, 2.0f, 1, false, true);
    rig.addHistory("history");
    // Others draw in pass 0; the history in pass 1 unless it is on top.
    std::vector<GraphicsSystem::TextEventPlacement> placed = rig.place(0);
    ASSERT_EQ(placed.size(), 3u);
    // 16-pixel lines are 10 high; the second text has a line of its own
    // below it, so it moves up two lines.
    EXPECT_FLOAT_EQ(placed[0].y, 300.0f);
    EXPECT_FLOAT_EQ(placed[1].y, 300.0f - 2 * 10.0f);
    EXPECT_FLOAT_EQ(placed[2].y, 300.0f - 3 * 10.0f);
    ScreenRect box;
    placed = rig.place(1, &box);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].event->text, "history");
    // The box: the widest line (7 glyphs 8 wide, each with a gap: 63) and 2
    // either side, over one 12-high line.
    EXPECT_FLOAT_EQ(box.left, 18.0f);
    EXPECT_FLOAT_EQ(box.right, 18.0f + 67.0f);
    EXPECT_FLOAT_EQ(box.bottom - box.top, 12.0f);
    EXPECT_FLOAT_EQ(box.bottom, 400.0f + 12.0f);
    // Moves the history line from pass 1 into pass 0, so the same four lines are placed in total:
    // 3 + 1 in the first pass and none in the second.
    g.textEventLayout.eventTextOnTopOfUI = true;
    EXPECT_EQ(rig.place(0).size(), 4u);
    EXPECT_TRUE(rig.place(1).empty());

    // Half a second into the last second the alpha is half.
    rig.at(2.5f);
    // The kind 1 lines stopped displaying at 2.0 and are removed at 3.0; at 2.5 half of that
    // second is left, hence 0.5. The history line, which runs until 5, would not be fading yet.
    placed = rig.place(0);
    ASSERT_FALSE(placed.empty());
    EXPECT_NEAR(placed[0].alpha, 0.5f, 1e-4f);
    // Not connected: nothing placed, no box.
    GraphicsSystem::textEventHooks.connected = &off;
    EXPECT_TRUE(rig.place(0, &box).empty());
    EXPECT_FALSE(box.right > box.left);
    // The interface hidden: nothing at all.
    GraphicsSystem::textEventHooks.connected = &on;
    GraphicsSystem::textEventHooks.drawUI = &off;
    EXPECT_TRUE(rig.place(0).empty());
}

TEST(TextEvents, AFullScreenMenuHoldsTheHistoryAndMovesKindSix) {
    EventRig rig;
    GraphicsSystem& g = *gGraphicsSystem;
    rig.at(0.0f);
    rig.addHistory("history");
    g.addTextEvent("paused", 320.0f, 50.0f, 1.0f, 6, false, false);
    GraphicsSystem::frameHooks.fullScreenMenuShown = &on;
    g.frameSeconds = 0.5f;
    std::vector<GraphicsSystem::TextEventPlacement> placed = rig.place(0);
    // Cleared before the assertion, because a failing ASSERT leaves the test at once and the rig's
    // destructor resets textEventHooks but not frameHooks. The menu would then stay shown for
    // later tests.
    GraphicsSystem::frameHooks.fullScreenMenuShown = nullptr;
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_FLOAT_EQ(placed[0].x, 540.0f);
    EXPECT_FLOAT_EQ(placed[0].y, 5.0f);
    ScreenRect box;
    GraphicsSystem::frameHooks.fullScreenMenuShown = &on;
    EXPECT_TRUE(rig.place(1, &box).empty());
    GraphicsSystem::frameHooks.fullScreenMenuShown = nullptr;
    EXPECT_FALSE(box.right > box.left);
    // The history's pass held it for the frame's half second.
    EXPECT_FLOAT_EQ(g.textEvents()[0].displayEnd.seconds, 5.5f);
}

TEST(TextEvents, TheFourCommandsAreListed) {
    EventRig rig;
    for (const char* name : {"nextTextEvent", "prevTextEvent", "resetTextEvent", "hideTextEvents"})
        EXPECT_NE(gCommandSystem->findCommand(name), nullptr) << name;
}

// A line's layout, kept and queued again at its place, queues what drawing
// the text there would: the same glyph corners, texture corners and colours.
TEST(TextEvents, ALaidOutLineQueuesWhatDrawingItWould) {
    EventRig rig;
    GraphicsSystem& g = *gGraphicsSystem;
    const float white[3] = {1.0f, 1.0f, 1.0f};
    struct Arrays {
        std::vector<uint32_t> indices;
        std::vector<float> positions, texCoords;
        std::vector<uint8_t> colours;
    };
    // Copies the arrays, since the next draw refills the same batch and a reference would compare
    // it with itself.
    auto arrays = [&] {
        const ShaderBatchArrays& b = g.batch();
        return Arrays{b.indices, b.positions, b.texCoords, b.codeColors};
    };
    for (const char* text : {"Found 12 gold in the reeds", "^c002Red^c999 and back", "two\nlines\n", "tab\tafter",
                             "^l^c002 shown as written", "x"}) {
        std::u16string wide;
        // The cast through uint8_t keeps a byte above 127 from being sign-extended into a wrong
        // 16-bit character.
        for (const char c : std::string(text)) wide.push_back(char16_t(uint8_t(c)));
        for (int32_t font = 0; font < 2; ++font) {
            const ResourceHandle& handle = g.fontOfClass(font);
            g.drawTextWide(handle, wide, 20.5f, 400.25f, white, true, 0.6f);
            const Arrays drawn = arrays();
            TextLayout layout;
            g.layoutTextWide(wide, handle, true, layout);
            ASSERT_TRUE(layout.cacheable) << text;
            EXPECT_EQ(layout.size.width, g.measureTextWide(wide, handle).width) << text;
            EXPECT_EQ(layout.size.height, g.measureTextWide(wide, handle).height) << text;
            // queueTextLayout only adds to the current batch, so the batch is begun first, with
            // the shader the layout recorded.
            g.beginShaderBatch(layout.key.shader);
            g.queueTextLayout(layout, 20.5f, 400.25f, 0.6f);
            const Arrays queued = arrays();
            // Without this check two empty batches would pass as equal. The comparisons below are
            // exact, floats included.
            EXPECT_FALSE(queued.positions.empty()) << text;
            EXPECT_EQ(queued.indices, drawn.indices) << text;
            EXPECT_EQ(queued.positions, drawn.positions) << text;
            EXPECT_EQ(queued.texCoords, drawn.texCoords) << text;
            EXPECT_EQ(queued.colours, drawn.colours) << text;
        }
    }
    // A font named by code may still be loading: such a line is walked anew.
    TextLayout layout;
    g.layoutTextWide(u"^f002big", g.fontOfClass(0), true, layout);
    EXPECT_FALSE(layout.cacheable);
}
