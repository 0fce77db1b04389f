// Wrapping a story in the text box: a 10 KB text of words and line breaks
// in the sample pack's small font, into the Story menu's box. Target: under
// 1 ms per wrap.
#include <benchmark/benchmark.h>

#include <string>

#include "WindowlessGraphics.h"
#include "engine/console/UserVarSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "support/GlRecorder.h"
#include "support/TestSupport.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UITextBox.h"

namespace {
// Times how long UITextBox::layoutLines takes to wrap one generated text, with no window and no
// real input device. StillInput and WindowlessGraphics take the platform's place in the systems
// environment, and the graphics and UI systems are initialized before the box gets its font. The
// text is made once, ahead of the timed loop, so an iteration costs only the wrap.
class StillInput : public InputSystem {
public:
    bool getCursorPos(int32_t& x, int32_t& y) override { return x = cursorX, y = cursorY, true; }
    void setCursorPos(int32_t, int32_t) override {}
    bool init(void*) override { return true; }
    void shutdown() override {}
    void reacquireKeyboard() override {}
    void readKeyboard() override {}
};

// Words of three to nine letters, a line break after every sixty or so.
std::u16string story(size_t bytes) {
    std::u16string text;
    // The fixed seed gives every run the same text, so times and line counts can be compared; the
    // unsigned arithmetic below wraps modulo 2^32 by definition.
    uint32_t state = 12345u;
    // Size counts UTF-16 units and is tested only between words, so the text can pass the limit by
    // up to nine: 10239 units plus a nine-letter word and its separator make 10249.
    while (text.size() < bytes) {
        state = state * 1103515245u + 12345u;
        const size_t letters = 3 + (state >> 16) % 7;
        for (size_t i = 0; i < letters; ++i) text += char16_t(u'a' + (state >> (i + 8)) % 26);
        text += (state >> 24) % 12 == 0 ? u'\n' : u' ';
    }
    return text;
}
}  // namespace

static void BM_UiTextLayoutTenKilobytes(benchmark::State& state) {
    SystemsEnvironment env(SystemsSetup{.base = std::string(THORNVALE_SOURCE_DIR) + "/content",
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
    UITextBox box;
    box.setFont("SmallDefault");
    box.size = Vec2{368.0f, 300.0f};
    const std::u16string text = story(10 * 1024);
    for (auto _ : state) {
        box.layoutLines(text);
        // Keeps the compiler from dropping the wrap as unused work.
        benchmark::DoNotOptimize(box.lines.data());
    }
    state.counters["lines"] = double(box.lines.size());
}
BENCHMARK(BM_UiTextLayoutTenKilobytes)->Unit(benchmark::kMicrosecond);
