// The interface's frame and its menu loading, through the recording GL
// table. Targets: updating and drawing a menu of 40 shown widgets with text
// under 0.5 ms; loading 150 generated menu files under 100 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "WindowlessGraphics.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/resources/ResourceSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "support/GlRecorder.h"
#include "support/TestSupport.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIWidget.h"

namespace {
// Input without devices: the pointer stays where the benchmark puts it.
class StillInput : public InputSystem {
public:
    bool getCursorPos(int32_t& x, int32_t& y) override { return x = cursorX, y = cursorY, true; }
    void setCursorPos(int32_t, int32_t) override {}
    bool init(void*) override { return true; }
    void shutdown() override {}
    void reacquireKeyboard() override {}
    void readKeyboard() override {}
};

std::string contentFolder() { return std::string(THORNVALE_SOURCE_DIR) + "/content"; }

// A full-screen menu of rows and columns of clickable texts over the
// background image, pushed over the sample pack's menus.
UIMenu* pushFortyWidgetMenu() {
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
    gInputSystem->cursorX = 100;
    gInputSystem->cursorY = 30;
    gUISystem->updateAndDraw(0.016f);  // asks for what the widgets show
    gResourceSystem->waitUntilLoaded();
    gUISystem->updateAndDraw(0.016f);
    recorder.reset();
    gUISystem->updateAndDraw(0.016f);
    const int quads = recorder.count("begin") + recorder.drawElements;
    for (auto _ : state) gUISystem->updateAndDraw(0.016f);
    state.counters["drawCalls"] = double(quads);
    state.counters["widgets"] = double(menu->widgets.size());
    if (quads == 0) state.SkipWithError("nothing was drawn");
}
BENCHMARK(BM_UiUpdateAndDraw40Widgets)->Unit(benchmark::kMicrosecond);

static void BM_UiLoad150MenuFiles(benchmark::State& state) {
    std::vector<std::pair<std::string, std::string>> files = {
        {"Assets/Database/database.dbl", "system.gdb 0\n"},
        {"Assets/Database/system.gdb", "UISystem {\n    DefaultHoverColor Yellow\n}\n"}};
    for (int32_t m = 0; m < 150; ++m) {
        std::string text =
            formatString("name Menu%d\nposition 10 10\nsize 300 200\naddShowCommand \"note %d\"\n", m, m);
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
        gUISystem->loadMenuFiles(false);
        state.PauseTiming();
        gUISystem->shutdown();
        state.ResumeTiming();
    }
    gUISystem->loadMenuFiles(false);
    state.counters["menus"] = double(gUISystem->menus.size());
    if (gUISystem->menus.size() != 150) state.SkipWithError("not every menu loaded");
}
BENCHMARK(BM_UiLoad150MenuFiles)->Unit(benchmark::kMillisecond);
