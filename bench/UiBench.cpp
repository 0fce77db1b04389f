// The interface's frame and its menu loading, through the recording GL
// table. Targets: updating and drawing a menu of 40 shown widgets with text
// under 0.5 ms; loading 150 generated menu files under 100 ms; all 146
// conditions of one widget against a full stand-in client under 20 us; the
// Hud and a 40-widget screen of sources and conditions, updated and drawn
// together, under 0.5 ms; a list box of 500 provider entries refreshed and
// drawn under 0.3 ms; a 10 KB story wrapped in the Story menu's text box in
// the sample pack's small font under 1 ms; the sample pack's Options screen
// (every standard control) updated and drawn under 0.5 ms; 60 item slots
// showing items updated and drawn under 0.5 ms, one drop decision under
// 5 us; the skill tree's 60 skill slots with their plus and minus buttons
// under 0.5 ms; ten status effect icons drawn under 20 us; the item labels of
// 300 interactive objects laid out twice (as a frame does: for the drawing and
// for the cursor) under 1 ms; the Stats screen's stat widgets with the
// tool-tip under the pointer under 0.5 ms, one Strength tool-tip under 20 us.
// Each benchmark prints its target beside its figure
// ("target_us").
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "WindowlessGraphics.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/HostContracts.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/SkillDefinition.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "support/GlRecorder.h"
#include "support/TestSupport.h"
#include "support/UIStandInClient.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIHelp.h"
#include "ui/widgets/UIItemSlot.h"
#include "ui/widgets/UIList.h"
#include "ui/widgets/UINameTables.h"
#include "ui/widgets/UIScrollBar.h"
#include "ui/widgets/UISkillSlot.h"
#include "ui/widgets/UIStatValue.h"
#include "ui/widgets/UIStatusEffectIcons.h"
#include "ui/widgets/UITextBox.h"
#include "ui/widgets/UIWidget.h"

namespace {
// Input without devices: the pointer stays where the benchmark puts it.
class StillInput : public InputSystem {
public:
    // The comma expression stores both coordinates and then yields true. The benchmarks move the
    // pointer by writing cursorX and cursorY directly.
    bool getCursorPos(int32_t& x, int32_t& y) override { return x = cursorX, y = cursorY, true; }
    // Ignored on purpose: interface code that moves the pointer cannot shift it away from the
    // place a benchmark chose.
    void setCursorPos(int32_t, int32_t) override {}
    bool init(void*) override { return true; }
    void shutdown() override {}
    void reacquireKeyboard() override {}
    void readKeyboard() override {}
};

// The folder is fixed at compile time and lies in the source tree. The setups that use it leave
// ownsBase unset, unlike the menu loading benchmark, which works in a temporary folder of its own.
std::string contentFolder() { return std::string(THORNVALE_SOURCE_DIR) + "/content"; }

// A full-screen menu of rows and columns of clickable texts over the
// background image, pushed over the sample pack's menus.
UIMenu* pushFortyWidgetMenu() {
    // The menu joins gUISystem->menus before it is pushed, and each widget's menu pointer is set
    // by hand after addWidget, as in every menu this file builds in code. The background and 39
    // texts make the 40 widgets.
    UIMenu* menu = new UIMenu();
    menu->name = "Bench";
    menu->fullScreen = true;
    gUISystem->menus.push_back(menu);
    UIWidget* background = new UIWidget();
    background->setTexture("Textures/Interface/menuBackground.tga");
    background->size = Vec2{640.0f, 480.0f};
    background->drawOrder = -1.0f;
    menu->addWidget(background);
    background->menu = menu;
    for (int32_t i = 0; i < 39; ++i) {
        UIWidget* widget = new UIWidget();
        widget->setText(formatString("Entry %d of the list", i));
        widget->canClick = true;
        widget->hasHoverColor = true;
        // Four columns 155 apart and rows 40 apart. Entry 38 has column 2 and row 9, so it sits at
        // (320, 380); the last column ends at 10 + 465 + 150 = 625, inside the 640 wide
        // background.
        widget->position = Vec2{float(10 + (i % 4) * 155), float(20 + (i / 4) * 40)};
        widget->size = Vec2{150.0f, 20.0f};
        widget->textAlignment = 1;
        widget->clickCommands.push_back(formatString("note %d", i));
        menu->addWidget(widget);
        widget->menu = menu;
    }
    gUISystem->pushMenu(menu);
    return menu;
}
}  // namespace

static void BM_UiUpdateAndDraw40Widgets(benchmark::State& state) {
    // The sample pack's database, fonts, shaders, textures and menus.
    SystemsEnvironment env(SystemsSetup{.base = contentFolder(),
                                        .graphics = new WindowlessGraphics(),
                                        .input = new StillInput(),
                                        .console = true,
                                        .readConfigFiles = true,
                                        .colors = true,
                                        .database = true,
                                        .loadDatabase = true,
                                        .rows = {"resources", "shaders", "graphics", "ui", "input", "gameData"},
                                        .steps = {"resources.register", "shaders.register", "graphics.register"}});
    GlRecorder recorder(false);
    gUserVarSystem->setTextByName("autoBuildTextures", "0");
    gGraphicsSystem->initialize(nullptr);
    gUISystem->initialize();
    UIMenu* menu = pushFortyWidgetMenu();
    // (100, 30) lies within entry 0, which spans 10 to 160 across and 20 to 40 down, so one widget
    // with a hover color has the pointer on it in every frame.
    gInputSystem->cursorX = 100;
    gInputSystem->cursorY = 30;
    gUISystem->updateAndDraw(0.016f);  // asks for what the widgets show
    gResourceSystem->waitUntilLoaded();
    // This frame runs with the resources loaded, so that work done on first use is over before
    // anything is counted. The recorder is then cleared, and the next frame alone gives the draw
    // count.
    gUISystem->updateAndDraw(0.016f);
    recorder.reset();
    gUISystem->updateAndDraw(0.016f);
    // Despite its name this counts draw calls: immediate-mode begins plus element draws. It comes
    // from one frame before the loop, so it does not grow with the number of iterations.
    const int quads = recorder.count("begin") + recorder.drawElements;
    for (auto _ : state) gUISystem->updateAndDraw(0.016f);
    state.counters["drawCalls"] = double(quads);
    state.counters["widgets"] = double(menu->widgets.size());
    state.counters["target_us"] = 500.0;
    // Without this check a frame that draws nothing would report an excellent time. SkipWithError
    // marks the run as failed instead.
    if (quads == 0) state.SkipWithError("nothing was drawn");
}
BENCHMARK(BM_UiUpdateAndDraw40Widgets)->Unit(benchmark::kMicrosecond);

// Measures reading and parsing alone: only the ui row is started, with no graphics system, and the
// files are generated in a temporary folder so that the load does not depend on the sample pack.
static void BM_UiLoad150MenuFiles(benchmark::State& state) {
    std::vector<std::pair<std::string, std::string>> files = {
        {"Assets/Database/database.dbl", "system.gdb 0\n"},
        {"Assets/Database/system.gdb", "UISystem {\n    DefaultHoverColor Yellow\n}\n"}};
    // Each file holds one menu of 12 widgets, 1,800 widgets in all. The number is padded to three
    // digits, so that file names sort in the order of m.
    for (int32_t m = 0; m < 150; ++m) {
        std::string text =
            formatString("name Menu%d\nposition 10 10\nsize 300 200\naddShowCommand \"note %d\"\n", m, m);
        // The draw orders repeat 0, 1, 2, so the widgets do not come in draw order. Each one's
        // command names the next menu, and (m + 1) % 150 makes menu 149 point back to Menu0, so
        // every name exists.
        for (int32_t w = 0; w < 12; ++w)
            appendFormat(text,
                         "Widget { internalName W%d text \"$$Token%d$$\" position %d %d size 90 18 canClick 1 "
                         "drawOrder %d hoverColor Orange addCommand \"pushMenu Menu%d\" }\n",
                         w, w, w * 10, w * 12, w % 3, (m + 1) % 150);
        files.emplace_back(formatString("Assets/UI/%03d_menu.mnu", m), text);
    }
    const std::string base = makeTempFolder("thornvale-uiload-");
    writeFileTree(base, files);
    SystemsEnvironment env(SystemsSetup{.base = base,
                                        .ownsBase = true,
                                        .console = true,
                                        .colors = true,
                                        .database = true,
                                        .loadDatabase = true,
                                        .rows = {"ui"}});
    gUISystem->loadSettings();
    for (auto _ : state) {
        // Each pass loads into a system that was shut down after the pass before. The shutdown is
        // kept off the clock, so the figure is for loading alone.
        gUISystem->loadMenuFiles(false);
        state.PauseTiming();
        gUISystem->shutdown();
        state.ResumeTiming();
    }
    // The loop ends with a shutdown, so one more load, untimed, gives the menus that the counter
    // and the check below look at.
    gUISystem->loadMenuFiles(false);
    state.counters["menus"] = double(gUISystem->menus.size());
    // The target is in microseconds here as everywhere in this file, although this benchmark
    // reports milliseconds: 100,000 us is the 100 ms target.
    state.counters["target_us"] = 100000.0;
    if (gUISystem->menus.size() != 150) state.SkipWithError("not every menu loaded");
}
BENCHMARK(BM_UiLoad150MenuFiles)->Unit(benchmark::kMillisecond);

namespace {
// Allocates a new graphics and a new input system on each call, so every environment needs a setup
// of its own; do not keep one result and start two environments from it.
SystemsSetup contentSetup() {
    return SystemsSetup{.base = contentFolder(),
                        .graphics = new WindowlessGraphics(),
                        .input = new StillInput(),
                        .console = true,
                        .readConfigFiles = true,
                        .colors = true,
                        .database = true,
                        .loadDatabase = true,
                        .rows = {"resources", "shaders", "graphics", "ui", "input", "gameData"},
                        .steps = {"resources.register", "shaders.register", "graphics.register"}};
}

// A game that runs, so that in-game menus show.
struct RunningGame final : GameClientContract {
    // Benchmarks put a local of this type into gGameClientContract, so the pointer has to be
    // cleared before that local goes out of scope.
    bool gameRunning() override { return true; }
};
}  // namespace

// Evaluates conditions directly on a widget that belongs to no menu. Nothing is drawn, so there is
// neither a recorder nor a call to initialize the graphics.
static void BM_UiAllConditionsOfOneWidget(benchmark::State& state) {
    SystemsEnvironment env(contentSetup());
    gUISystem->initialize();
    UIStandInClient client;
    fillFullClient(client);
    setUIClientAccess(&client);
    UIWidget widget;
    widget.conditionText = "World";
    int32_t trueCount = 0;
    for (auto _ : state) {
        // Starting over in each pass makes the counter the number of conditions that hold in one
        // pass, whatever the iteration count. The check after the loop needs at least one to hold,
        // or the client's answers had no effect.
        trueCount = 0;
        for (int32_t c = 0; c < UICondition::Count; ++c) trueCount += widget.evaluateCondition(c);
        benchmark::DoNotOptimize(trueCount);
    }
    state.counters["true"] = double(trueCount);
    state.counters["target_us"] = 20.0;
    // The client was declared after the environment, so it is destroyed first. Clearing the
    // pointer keeps the environment's teardown from reaching a dead object.
    setUIClientAccess(nullptr);
    if (trueCount == 0) state.SkipWithError("no condition held");
}
BENCHMARK(BM_UiAllConditionsOfOneWidget)->Unit(benchmark::kMicrosecond);

// The full client and the running game are installed before the Hud is made visible and before the
// first frame, so the warm-up frames already resolve the same sources and conditions as the timed
// ones.
static void BM_UiHudAndFortySourceWidgets(benchmark::State& state) {
    SystemsEnvironment env(contentSetup());
    GlRecorder recorder(false);
    gUserVarSystem->setTextByName("autoBuildTextures", "0");
    gGraphicsSystem->initialize(nullptr);
    gUISystem->initialize();
    UIStandInClient client;
    fillFullClient(client);
    setUIClientAccess(&client);
    RunningGame game;
    gGameClientContract = &game;
    gUISystem->setMenuVisible("Hud", true);
    UIMenu* menu = pushFortyWidgetMenu();
    menu->fullScreen = false;  // the Hud stays drawn beneath it
    const int32_t sources[] = {UITextSource::PlayerName,    UITextSource::PlayerLevel,
                               UITextSource::AreaName,      UITextSource::EntityLevel,
                               UITextSource::BagCapacity,   UITextSource::ColoredGameTime,
                               UITextSource::CovenantTaxes, UITextSource::MilitaryWinProgress};
    const int32_t conditions[] = {UICondition::NearLevelUp, UICondition::AtWar, UICondition::ShowTreaties,
                                  UICondition::EntityValid, UICondition::ItemBroken};
    // Starts at 1 to leave the background, which was added first, without text. The 39 texts get
    // their sources and conditions from the two tables by index.
    for (size_t i = 1; i < menu->widgets.size(); ++i) {
        // Each text joins two different sources around a slash. For i = 6 these are sources[6],
        // CovenantTaxes, and sources[(6 + 3) % 8] = sources[1], PlayerLevel; an offset of 3 in a
        // table of 8 never picks the same source twice.
        UIWidget* widget = menu->widgets[i];
        widget->textSources = {
            {sources[i % 8], -1, {}}, {UITextSource::Text, -1, " / "}, {sources[(i + 3) % 8], -1, {}}};
        // AtWar serves only as a blink condition here; where the table would give it as the show
        // condition, 0 is used. So i = 6 has show condition 0 and blinks on ShowTreaties, while i
        // = 5 shows on NearLevelUp and blinks on AtWar.
        widget->showCondition = conditions[i % 5] == UICondition::AtWar ? 0 : conditions[i % 5];
        widget->blinkCondition = conditions[(i + 1) % 5];
        widget->entityType = int32_t(i % 3);
    }
    gInputSystem->cursorX = 100;
    gInputSystem->cursorY = 30;
    gUISystem->updateAndDraw(0.016f);
    gResourceSystem->waitUntilLoaded();
    gUISystem->updateAndDraw(0.016f);
    recorder.reset();
    gUISystem->updateAndDraw(0.016f);
    const int quads = recorder.count("begin") + recorder.drawElements;
    for (auto _ : state) gUISystem->updateAndDraw(0.016f);
    // Looked up after the loop and compared at the end. The widget keeps the text that the last
    // frame gave it, so the comparison still works once the client has been taken away.
    const UIWidget* name = gUISystem->findWidget("Hud::PlayerName");
    state.counters["drawCalls"] = double(quads);
    state.counters["target_us"] = 500.0;
    gGameClientContract = nullptr;
    setUIClientAccess(nullptr);
    // The Hud's labels are text boxes: they show their wrapped lines.
    if (!name || name->wideText != u"Ardan\n") state.SkipWithError("the Hud does not show the hero's name");
}
BENCHMARK(BM_UiHudAndFortySourceWidgets)->Unit(benchmark::kMicrosecond);

// A list box over a provider of 500 entries, refreshed every frame: the
// provider runs, the items are compared with those shown, and the visible
// rows are drawn. Target: under 0.3 ms a frame.
static void BM_UiList500ProviderEntriesRefreshedAndDrawn(benchmark::State& state) {
    // Drives the list itself instead of the whole interface, so the timed figure leaves out the
    // other menus and the system's own frame work.
    SystemsEnvironment env(contentSetup());
    GlRecorder recorder(false);
    gUserVarSystem->setTextByName("autoBuildTextures", "0");
    gGraphicsSystem->initialize(nullptr);
    gUISystem->initialize();
    // The name must match the list's infoProc below, which is how the list finds this provider. It
    // appends 500 entries per call, and the last field is false for every seventh, starting with
    // entry 0: 72 of them.
    gCommandSystem->registerListProvider("getBenchEntries", [](std::vector<ListEntry>& list) {
        for (int32_t i = 0; i < 500; ++i)
            list.push_back({formatString("Entry %d of the provider", i), formatString("Tip %d", i), "",
                            formatString("%d", i), i % 7 != 0});
    });
    UIMenu* menu = new UIMenu();
    menu->name = "BenchList";
    menu->fullScreen = true;
    gUISystem->menus.push_back(menu);
    UIList* list = dynamic_cast<UIList*>(gUISystem->createWidget("List"));
    list->internalName = "Entries";
    list->infoProc = "getBenchEntries";
    list->refreshEachFrame = true;
    list->canClick = true;
    list->position = Vec2{20.0f, 20.0f};
    list->size = Vec2{400.0f, 440.0f};
    // With rows 11 high in a box 440 high, at most 40 of the 500 entries fit. Drawing therefore
    // covers a small part of the list, while the refresh goes through all of it.
    list->itemHeight = 11;
    menu->addWidget(list);
    list->menu = menu;
    // Called by hand because this list was not read from a menu file. It comes after the fields
    // above are filled in and before the scroll bar is used.
    list->finishLoading();
    gUISystem->pushMenu(menu);
    // Scrolls well into the list and selects an entry ten past the scroll position, so that
    // drawing does not start from the untouched top of the list.
    list->scrollBar->scrollPosition = 200;
    list->select(210);
    // The first draw asks for what the list shows, the wait lets it load, and only the second draw
    // is counted.
    list->draw();
    gResourceSystem->waitUntilLoaded();
    recorder.reset();
    list->draw();
    const int quads = recorder.count("begin") + recorder.drawElements;
    for (auto _ : state) {
        // The update runs the refresh that refreshEachFrame asks for and the draw shows its
        // result, so both belong to the cost of a frame.
        list->update(0.016f);
        list->draw();
    }
    state.counters["drawCalls"] = double(quads);
    state.counters["items"] = double(list->items.size());
    state.counters["target_us"] = 300.0;
    // Exactly 500 items also shows that a refresh replaces the entries: appending them would give
    // a multiple of 500 after several frames.
    if (list->items.size() != 500 || quads == 0) state.SkipWithError("the list holds or draws nothing");
}
BENCHMARK(BM_UiList500ProviderEntriesRefreshedAndDrawn)->Unit(benchmark::kMicrosecond);

namespace {
// Words of three to nine letters, a line break after every sixty or so.
std::u16string story(size_t bytes) {
    // The length is counted in char16_t units. Whole words are added until it is reached, so the
    // result can be up to nine units longer than asked. The seed is fixed, which gives the same
    // text in every run.
    std::u16string text;
    uint32_t state = 12345u;
    while (text.size() < bytes) {
        // The unsigned product wraps modulo 2^32, which is well defined. The first step gives
        // 3554416254: shifted right by 16 it is 54236, a multiple of 7, so the first word has 3
        // letters. They are "wlf", and 211 % 12 = 7 puts a space after it.
        state = state * 1103515245u + 12345u;
        const size_t letters = 3 + (state >> 16) % 7;
        for (size_t i = 0; i < letters; ++i) text += char16_t(u'a' + (state >> (i + 8)) % 26);
        text += (state >> 24) % 12 == 0 ? u'\n' : u' ';
    }
    return text;
}
}  // namespace

static void BM_UiTextLayoutTenKilobytes(benchmark::State& state) {
    SystemsEnvironment env(contentSetup());
    GlRecorder recorder(false);
    gUserVarSystem->setTextByName("autoBuildTextures", "0");
    gGraphicsSystem->initialize(nullptr);
    gUISystem->initialize();
    // The box belongs to no menu and is never drawn; only its font and size matter to the
    // wrapping. The interface is initialized first because the font is chosen by name.
    UITextBox box;
    box.setFont("SmallDefault");
    box.size = Vec2{368.0f, 300.0f};
    const std::u16string text = story(10 * 1024);
    for (auto _ : state) {
        // Wraps the same text from scratch on each pass. The line count reported below is what the
        // last pass left in the box.
        box.layoutLines(text);
        benchmark::DoNotOptimize(box.lines.data());
    }
    state.counters["lines"] = double(box.lines.size());
    state.counters["target_us"] = 1000.0;
}
BENCHMARK(BM_UiTextLayoutTenKilobytes)->Unit(benchmark::kMicrosecond);

// The sample pack's Options screen as the player sees it: check boxes,
// sliders, the language list, three drop-down boxes and the buttons, with
// the pointer resting on the music slider.
static void BM_UiOptionsScreenUpdateAndDraw(benchmark::State& state) {
    // Starts from the common setup and adds the registered commands and the localization row and
    // step. They are appended, so the order of the entries already there stays as it was.
    SystemsSetup setup = contentSetup();
    setup.registerCommands = true;
    setup.rows.push_back("localization");
    setup.steps.push_back("localization");
    SystemsEnvironment env(std::move(setup));
    GlRecorder recorder(false);
    gUserVarSystem->setTextByName("autoBuildTextures", "0");
    gGraphicsSystem->initialize(nullptr);
    gUISystem->initialize();
    gUISystem->pushMenuByName("Options");
    // May be null if the sample pack has no such menu. The widget counter and the final check both
    // allow for that, and the check also wants the menu to be pushed, so a time for some other
    // screen is never reported.
    const UIMenu* options = gUISystem->findMenu("Options");
    gInputSystem->cursorX = 230;
    gInputSystem->cursorY = 250;
    gUISystem->updateAndDraw(0.016f);
    gResourceSystem->waitUntilLoaded();
    gUISystem->updateAndDraw(0.016f);
    recorder.reset();
    gUISystem->updateAndDraw(0.016f);
    const int quads = recorder.count("begin") + recorder.drawElements;
    for (auto _ : state) gUISystem->updateAndDraw(0.016f);
    state.counters["drawCalls"] = double(quads);
    state.counters["widgets"] = options ? double(options->widgets.size()) : 0.0;
    state.counters["target_us"] = 500.0;
    if (!options || !options->pushed || quads == 0) state.SkipWithError("the Options screen is not shown");
}
BENCHMARK(BM_UiOptionsScreenUpdateAndDraw)->Unit(benchmark::kMicrosecond);

namespace {
// A hero of sixty items for the slots: every answer by place, commands
// counted.
struct SlotBenchClient final : UIClientAccess {
    // Keyed by group and index. A place that is not in the map has no item: item() returns false
    // and leaves the output untouched, and itemFits() refuses it.
    std::map<std::pair<int32_t, int32_t>, UIItemInfo> items;
    int64_t commands = 0;
    bool hasHero() override { return true; }
    bool item(int32_t group, int32_t index, UIItemInfo& out) override {
        auto found = items.find({group, index});
        if (found == items.end()) return false;
        out = found->second;
        return true;
    }
    // The same answer for every group: 16 slots of which 15 are filled, in line with the 15 places
    // per group that pushSixtySlotMenu uses.
    int32_t groupSlots(int32_t) override { return 16; }
    int32_t groupItems(int32_t) override { return 15; }
    bool itemFits(int32_t group, int32_t index, int32_t) override { return items.count({group, index}) != 0; }
    bool canEquipAt(int32_t, int32_t, int32_t, int32_t, int32_t) override { return true; }
    // The text is dropped and only the number kept. The drop benchmark compares it with its
    // iteration count to prove that each drop sent exactly one command.
    void sendCommand(const std::string&) override { ++commands; }
};

// Sixty places of the four bags, each with an item: stacks, worn, broken
// and unknown ones and one cooling down.
UIMenu* pushSixtySlotMenu(SlotBenchClient& client) {
    // Fills the client and the menu together, so that every slot has an item at its own address.
    // The client is already installed by the caller when the menu is pushed.
    UIMenu* menu = new UIMenu();
    menu->name = "BenchSlots";
    gUISystem->menus.push_back(menu);
    for (int32_t i = 0; i < 60; ++i) {
        UIItemInfo info;
        info.texture = "Textures/Interface/menuBackground.tga";
        // The different divisors mix the states, so some items have several at once: item 13 is
        // broken (13 % 11 = 2) and unidentified (13 % 5 = 3), and item 8 is badly worn (8 % 7 = 1)
        // and unidentified.
        info.maxStack = i % 3 == 0 ? 5 : 1;
        info.count = 1 + i % 5;
        info.badlyWorn = i % 7 == 1;
        info.broken = i % 11 == 2;
        info.unidentified = i % 5 == 3;
        if (i == 0) info.timerLength = 10.0f, info.timerLeft = 4.0f;
        // Groups 2 to 5 with 15 places each. Item 37 goes to group 4, index 7; on the screen it
        // stands in column 7 of row 3, at (290, 140). The slot's group and index below must use
        // the same formulas as this key.
        client.items[{2 + i / 15, i % 15}] = info;
        auto* slot = dynamic_cast<UIItemSlot*>(gUISystem->createWidget("ItemSlot"));
        slot->group = 2 + i / 15;
        slot->index = i % 15;
        slot->position = Vec2{float(10 + (i % 10) * 40), float(20 + (i / 10) * 40)};
        slot->size = Vec2{36.0f, 36.0f};
        menu->addWidget(slot);
        slot->menu = menu;
    }
    gUISystem->pushMenu(menu);
    return menu;
}
}  // namespace

static void BM_UiSixtyItemSlotsUpdateAndDraw(benchmark::State& state) {
    SystemsEnvironment env(contentSetup());
    GlRecorder recorder(false);
    gUserVarSystem->setTextByName("autoBuildTextures", "0");
    gGraphicsSystem->initialize(nullptr);
    gUISystem->initialize();
    SlotBenchClient client;
    setUIClientAccess(&client);
    UIMenu* menu = pushSixtySlotMenu(client);
    // The slots end at 406 across and 256 down, so the pointer rests on none of them and no item
    // tool-tip enters the figure.
    gInputSystem->cursorX = 600;
    gInputSystem->cursorY = 460;
    gUISystem->updateAndDraw(0.016f);
    gResourceSystem->waitUntilLoaded();
    gUISystem->updateAndDraw(0.016f);
    recorder.reset();
    gUISystem->updateAndDraw(0.016f);
    const int quads = recorder.count("begin") + recorder.drawElements;
    for (auto _ : state) {
        // Times this menu alone, while the draw count above was taken from a frame of the whole
        // interface. The two therefore need not cover the same work.
        menu->update(0.016f);
        menu->draw();
    }
    state.counters["drawCalls"] = double(quads);
    setUIClientAccess(nullptr);
    if (quads == 0) state.SkipWithError("nothing was drawn");
    state.counters["target_us"] = 500.0;
}
BENCHMARK(BM_UiSixtyItemSlotsUpdateAndDraw)->Unit(benchmark::kMicrosecond);

static void BM_UiItemSlotDropDecision(benchmark::State& state) {
    SystemsEnvironment env(contentSetup());
    gUISystem->initialize();
    SlotBenchClient client;
    setUIClientAccess(&client);
    // Both places hold an item, so the drop meets an occupied target. The widgets below are plain
    // locals outside any menu, which keeps everything but the decision out of the figure.
    client.items[{2, 0}] = UIItemInfo{};
    client.items[{1, 14}] = UIItemInfo{};
    gGameData->eitherButtonToUseItem = false;  // a left press picks up and drops
    UIItemSlot from, to;
    from.group = 2, from.index = 0;
    to.group = 1, to.index = 14, to.itemSlotType = 12;
    for (auto _ : state) {
        // Set again before each press, so that every iteration is a drop of the same item whatever
        // the previous one did to the drag state.
        gUISystem->dragObject = &from;
        to.activate(0, true, 0, 0);
    }
    // The drag pointer refers to a local slot and must not outlive it, since the interface system
    // is torn down after that slot is gone.
    gUISystem->dragObject = nullptr;
    setUIClientAccess(nullptr);
    if (client.commands != int64_t(state.iterations())) state.SkipWithError("a drop sent no move");
    state.counters["target_us"] = 5.0;
}
BENCHMARK(BM_UiItemSlotDropDecision)->Unit(benchmark::kMicrosecond);

namespace {
// A hero with 60 learned skills in three trees, half of them cooling down.
struct SkillTreeClient final : UIClientAccess {
    // The views keep raw pointers to the definitions. Holding each definition by unique_ptr keeps
    // its address fixed while the vector grows; storing them by value would leave earlier views
    // pointing at freed memory.
    std::vector<std::unique_ptr<SkillDefinition>> definitions;
    std::vector<UISkillView> views;
    SkillTreeClient() {
        for (int32_t i = 0; i < 60; ++i) {
            definitions.push_back(std::make_unique<SkillDefinition>());
            SkillDefinition& d = *definitions.back();
            d.textureName = "Textures/Icons/skillCleave.tga";
            d.baseName = "Cleave";
            d.maxSkillLevel = 10;
            d.baseCost = 1 + i % 3;
            d.costIncreasePerLevel = 1;
            // Every tenth skill is the end of a link, and in each tree the last skill, index 19,
            // is linked to index 18. Skill 39, for example, is index 19 of tree 1 and has both.
            d.linkedEnd = i % 10 == 9;
            UISkillView view;
            view.object = &d;
            view.definition = &d;
            view.effectiveLevel = 1 + i % 5;
            view.maxLevel = 10;
            view.cooldownLeft = i % 2 ? 1.5f : 0.0f;
            view.cooldownFraction = i % 2 ? 0.5f : 0.0f;
            // Five columns and four rows as fractions of the area, so 20 skills fill a tree
            // without sharing a place. Skill 29 has column 5 / 6 and row 2 / 5. The three trees
            // repeat the same places.
            view.layoutX = float(1 + i % 5) / 6.0f;
            view.layoutY = float(1 + (i / 5) % 4) / 5.0f;
            view.linkedTree = i / 20;
            view.linkedIndex = i % 20 == 19 ? 18 : -1;
            views.push_back(view);
        }
    }
    bool hasHero() override { return true; }
    int32_t heroStat(int32_t stat) override { return stat == CharacterStat::SkillPointsLeft ? 3 : 50; }
    bool heroSkill(int32_t tree, int32_t index, UISkillView& out) override {
        // The views lie in one flat list, tree by tree, so an index past 19 would silently land in
        // the next tree. The bounds are checked before the address is computed.
        if (tree < 0 || tree >= 3 || index < 0 || index >= 20) return false;
        out = views[size_t(tree * 20 + index)];
        return true;
    }
};

UIMenu* pushSkillTreeMenu() {
    UIMenu* menu = new UIMenu();
    menu->name = "BenchTree";
    menu->fullScreen = true;
    menu->size = Vec2{640.0f, 480.0f};
    gUISystem->menus.push_back(menu);
    for (int32_t i = 0; i < 60; ++i) {
        // The cast is unchecked and relies on the type name "SkillSlot" creating a UISkillSlot; a
        // change to the name must keep that true.
        auto* slot = static_cast<UISkillSlot*>(gUISystem->createWidget("SkillSlot"));
        slot->setSlotAddress(i / 20, i % 20);
        slot->size = Vec2{32.0f, 32.0f};
        menu->addWidget(slot);
        slot->menu = menu;
        for (const char* type : {"SkillSlotIncrease", "SkillSlotDecrease"}) {
            UIWidget* button = gUISystem->createWidget(type);
            button->setTexture(type[9] == 'I' ? "Textures/plus.tga" : "Textures/minus.tga");
            button->parentWidget = slot;
            button->isParentLinked = true;
            // Offsets are measured from the slot, which is 32 wide and high: both buttons stand 2
            // to its right, the plus level with its top, and the minus from 20 to 32, level with
            // its bottom.
            button->parentLinkOffset = Vec2{34.0f, type[9] == 'I' ? 0.0f : 20.0f};
            button->size = Vec2{12.0f, 12.0f};
            menu->addWidget(button);
            button->menu = menu;
        }
    }
    gUISystem->pushMenu(menu);
    return menu;
}
}  // namespace

// The skill tree screen: 60 skill slots with their plus and minus buttons,
// levels, costs, cool-down wipes and link frames.
static void BM_UiSkillTreeSixtySlots(benchmark::State& state) {
    SystemsEnvironment env(contentSetup());
    GlRecorder recorder(false);
    gUserVarSystem->setTextByName("autoBuildTextures", "0");
    gGraphicsSystem->initialize(nullptr);
    gUISystem->initialize();
    SkillTreeClient client;
    setUIClientAccess(&client);
    // The client is installed before the slots are created and given their addresses, so any
    // question they ask about their skill already has an answer.
    UIMenu* menu = pushSkillTreeMenu();
    gInputSystem->cursorX = 600;
    gInputSystem->cursorY = 470;
    gUISystem->updateAndDraw(0.016f);
    gResourceSystem->waitUntilLoaded();
    gUISystem->updateAndDraw(0.016f);
    recorder.reset();
    gUISystem->updateAndDraw(0.016f);
    const int quads = recorder.count("begin") + recorder.drawElements;
    for (auto _ : state) gUISystem->updateAndDraw(0.016f);
    state.counters["drawCalls"] = double(quads);
    state.counters["widgets"] = double(menu->widgets.size());
    setUIClientAccess(nullptr);
    if (quads == 0) state.SkipWithError("nothing was drawn");
    state.counters["target_us"] = 500.0;
}
BENCHMARK(BM_UiSkillTreeSixtySlots)->Unit(benchmark::kMicrosecond);

namespace {
// A hero under ten effects of the sample pack, each with its icon, two of
// them long ones running out.
struct EffectBenchClient final : UIClientAccess {
    std::vector<UIStatusEffectView> effects;
    // The whole list is copied out for any entity asked about, so this copy is part of every timed
    // draw.
    bool statusEffects(int32_t, int32_t, std::vector<UIStatusEffectView>& out) override {
        out = effects;
        return true;
    }
};
}  // namespace

// The hero's status effect icons: ten effects collected and drawn.
static void BM_UiTenStatusEffectIcons(benchmark::State& state) {
    SystemsEnvironment env(contentSetup());
    GlRecorder recorder(false);
    gUserVarSystem->setTextByName("autoBuildTextures", "0");
    gGraphicsSystem->initialize(nullptr);
    gUISystem->initialize();
    EffectBenchClient client;
    const char* const names[] = {"StatusEffectHoldTheLine", "StatusEffectGash",      "StatusEffectRally",
                                 "StatusEffectDread",       "StatusEffectFade",      "StatusEffectBleed",
                                 "StatusEffectSmoke",       "StatusEffectQuickstep", "StatusEffectWard",
                                 "StatusEffectStarving"};
    // Two effects have 3 of 60 seconds left and eight have 8 of 12, so both the long effects about
    // to end and ordinary ones are drawn.
    for (int32_t i = 0; i < 10; ++i) {
        // The reference is valid only until the next emplace_back, which may move the vector's
        // elements; nothing keeps it beyond this pass.
        UIStatusEffectView& view = client.effects.emplace_back();
        view.object = &client.effects;  // any identity: the tool-tip is not asked
        view.entry = gDatabase->findEntry(names[i]);
        view.totalTime = i < 2 ? 60.0f : 12.0f;
        view.timeLeft = i < 2 ? 3.0f : 8.0f;
    }
    setUIClientAccess(&client);
    // The widget goes into no menu, so the benchmark owns it. Declared after the environment, it
    // is deleted while the interface system still exists.
    std::unique_ptr<UIStatusEffectIcons> icons(
        static_cast<UIStatusEffectIcons*>(gUISystem->createWidget("StatusEffectIcons")));
    icons->position = Vec2{452.0f, 24.0f};
    icons->size = Vec2{178.0f, 16.0f};
    icons->finishLoading();
    icons->draw();
    gResourceSystem->waitUntilLoaded();
    recorder.reset();
    icons->draw();
    // Counts element draws only, without the immediate-mode begins that the other benchmarks add,
    // because the check below is about the icons.
    const int quads = recorder.drawElements;
    for (auto _ : state) icons->draw();
    state.counters["drawCalls"] = double(quads);
    setUIClientAccess(nullptr);
    if (quads < 8) state.SkipWithError("the icons were not drawn");
    state.counters["target_us"] = 20.0;
}
BENCHMARK(BM_UiTenStatusEffectIcons)->Unit(benchmark::kMicrosecond);

// ---- Item labels ----

namespace {
// 300 objects lying about the screen, many close enough to collide.
struct LabelBenchClient final : UIClientAccess {
    std::vector<UIWorldLabel> labels;
    LabelBenchClient() {
        const char* const names[] = {"Rusty Sword", "Gold", "Healing Potion", "Iron Helm", "Chest", "Lever"};
        // The steps 37 and 53 share no factor with 560 and 380, so no two of the 300 labels have
        // the same column or the same height. They still lie close together: label 1 is at (77,
        // 113) and label 16 at (72, 148).
        for (int32_t i = 0; i < 300; ++i)
            labels.push_back(
                UIWorldLabel{i, names[i % 6], Vec2{float(40 + (i * 37) % 560), float(60 + (i * 53) % 380)}});
    }
    bool hasHero() override { return true; }
    void worldLabels(std::vector<UIWorldLabel>& out) override { out = labels; }
};
}  // namespace

static void BM_UiItemLabels300LaidOutTwice(benchmark::State& state) {
    SystemsEnvironment env(contentSetup());
    GlRecorder recorder(false);
    gUserVarSystem->setTextByName("autoBuildTextures", "0");
    // The value is set outright and before the interface starts, so the labels do not depend on
    // what the configuration files read during set-up say.
    gUserVarSystem->getVar("ui_useShowItemsToggle", "1", true)->setText("1");
    gGraphicsSystem->initialize(nullptr);
    gUISystem->initialize();
    LabelBenchClient client;
    setUIClientAccess(&client);
    auto* help = dynamic_cast<UIHelp*>(gUISystem->helpBottomWidget);
    // Off every label: the whole layout runs for the cursor.
    gInputSystem->cursorX = 639;
    gInputSystem->cursorY = 1;
    gUISystem->drawHelpBottom(0.016f);
    gResourceSystem->waitUntilLoaded();
    recorder.reset();
    gUISystem->drawHelpBottom(0.016f);
    const int quads = recorder.count("begin") + recorder.drawElements;
    // Taken before the timed loop: the draw above placed the labels, and the count proves that all
    // 300 went through the layout.
    const size_t placed = help ? help->labelTopLeft.size() : 0;
    int64_t found = 0;
    // The layout alone, as the drawing and the cursor each run it.
    for (auto _ : state) {
        // Identifiers start at 0, so 0 is a valid label and only a negative answer means none.
        // With the pointer off every label both calls add 0; the sum exists to keep their results
        // in use.
        found += help->labelEntityUnderMouse() >= 0;
        found += help->labelEntityUnderMouse() >= 0;
    }
    benchmark::DoNotOptimize(found);
    state.counters["labels"] = double(placed);
    state.counters["drawCalls"] = double(quads);
    setUIClientAccess(nullptr);
    if (!help || placed != 300 || quads == 0) state.SkipWithError("the labels were not laid out and drawn");
    state.counters["target_us"] = 1000.0;
}
BENCHMARK(BM_UiItemLabels300LaidOutTwice)->Unit(benchmark::kMicrosecond);

// ---- Stat widgets ----
namespace {
// A hero of the sample pack's first class with every stat set.
struct StatHeroClient final : UIClientAccess {
    int32_t stats[CharacterStat::Count] = {};
    bool hasHero() override { return true; }
    // An index outside the table answers 0 instead of reading past the array, so callers may pass
    // any stat number.
    int32_t heroStat(int32_t stat) override { return stat >= 0 && stat < CharacterStat::Count ? stats[stat] : 0; }
    // Every kind of entity gets the same health and damage; only PlayerClient is marked as the
    // hero. The class index comes from the same table as the stats, so the two cannot disagree.
    bool entity(int32_t kind, int32_t, UIEntityInfo& out) override {
        out = UIEntityInfo{};
        out.isHero = kind == UIEntity::PlayerClient;
        out.classIndex = stats[CharacterStat::Class];
        out.health = 70, out.maxHealth = 100, out.dps = 12.5f;
        return true;
    }
    float heroSkillBonus(int32_t, int32_t) override { return 0.01f; }
    // Always names a next skill, which is what puts the bonus skill block into the Strength
    // tool-tip that the last benchmark checks for.
    bool heroNextBonusSkill(int32_t, std::string& name, int32_t& level, int32_t& shortfall) override {
        name = "Cleave", level = 2, shortfall = 3;
        return true;
    }
    std::string moneyText(int32_t amount, MoneyForm) override { return std::to_string(amount); }
};

void fillStatHero(StatHeroClient& client) {
    // Gives each stat a different value, none of them zero, so widgets show real numbers. Class
    // and level are overwritten afterwards, since 10 + s need not be a valid class. The class
    // lookup needs the game data, so the environment must be running first.
    for (int32_t s = 0; s < CharacterStat::Count; ++s) client.stats[s] = 10 + s;
    client.stats[CharacterStat::Class] = gGameData->findCharacterClassIndex("Warrior");
    client.stats[CharacterStat::Level] = 7;
}
}  // namespace

// The sample pack's Stats screen: its stat widgets updated and drawn with
// the tool-tip of the stat under the pointer built each frame.
static void BM_UiStatsScreenWithToolTip(benchmark::State& state) {
    SystemsEnvironment env(contentSetup());
    GlRecorder recorder(false);
    gUserVarSystem->setTextByName("autoBuildTextures", "0");
    gGraphicsSystem->initialize(nullptr);
    gUISystem->initialize();
    StatHeroClient client;
    fillStatHero(client);
    setUIClientAccess(&client);
    RunningGame game;
    gGameClientContract = &game;
    UIMenu* menu = gUISystem->findMenu("Stats");
    if (!menu) {
        state.SkipWithError("no Stats screen");
        return;
    }
    gUISystem->pushMenu(menu);
    UIWidget* hovered = gUISystem->findWidget("Stats::Strength");
    int32_t statWidgets = 0;
    // Counts the widgets whose real type is UIStatValue; each successful cast adds 1. The check at
    // the end wants at least 30, so a much reduced screen cannot pass for the full one.
    for (UIWidget* w : menu->widgets) statWidgets += dynamic_cast<UIStatValue*>(w) != nullptr;
    // The position is asked of the widget, so the benchmark follows the Stats screen if its layout
    // changes. The 4 added to each coordinate moves the pointer off the corner and inside the
    // widget.
    const Vec2 at = hovered ? hovered->getScreenPosition(false) : Vec2{};
    gInputSystem->cursorX = int32_t(at.x) + 4;
    gInputSystem->cursorY = int32_t(at.y) + 4;
    gUISystem->updateAndDraw(0.016f);
    gResourceSystem->waitUntilLoaded();
    gUISystem->updateAndDraw(0.016f);
    recorder.reset();
    gUISystem->updateAndDraw(0.016f);
    const int quads = recorder.count("begin") + recorder.drawElements;
    std::string tip, extra;
    for (auto _ : state) {
        gUISystem->updateAndDraw(0.016f);
        // Asks for the tool-tip directly, in addition to the frame, so its cost is in the figure
        // and its text is at hand for the final check.
        if (hovered) hovered->getToolTip(gInputSystem->cursorX, gInputSystem->cursorY, tip, extra);
        benchmark::DoNotOptimize(tip.data());
    }
    state.counters["drawCalls"] = double(quads);
    state.counters["statWidgets"] = double(statWidgets);
    state.counters["target_us"] = 500.0;
    gGameClientContract = nullptr;
    setUIClientAccess(nullptr);
    if (quads == 0 || statWidgets < 30 || tip.empty()) state.SkipWithError("the screen or its tool-tip is missing");
}
BENCHMARK(BM_UiStatsScreenWithToolTip)->Unit(benchmark::kMicrosecond);

// One Strength tool-tip: both blocks, the title and the next bonus skill.
static void BM_UiStrengthToolTip(benchmark::State& state) {
    SystemsEnvironment env(contentSetup());
    gUISystem->initialize();
    StatHeroClient client;
    fillStatHero(client);
    setUIClientAccess(&client);
    // The widget is set up by hand and stands in no menu. Building the text needs the client and
    // the loaded game data but no drawing, so the graphics are not initialized.
    UIStatValue widget;
    widget.entityType = UIEntity::PlayerClient;
    widget.statType = StatType::Normal;
    widget.statIndex = CharacterStat::Strength;
    widget.statName = "Strength";
    widget.maxedColor = 61;
    std::string tip, extra;
    for (auto _ : state) {
        widget.getToolTip(0, 0, tip, extra);
        benchmark::DoNotOptimize(tip.data());
    }
    state.counters["target_us"] = 20.0;
    setUIClientAccess(nullptr);
    // The text still carries its localization tokens, so the check looks for the token itself. Its
    // presence shows that the tool-tip got as far as the bonus skill block and that the time is
    // for the full text.
    if (tip.find("$$NextBonusSkill$$") == std::string::npos) state.SkipWithError("no full Strength tool-tip");
}
BENCHMARK(BM_UiStrengthToolTip)->Unit(benchmark::kMicrosecond);
