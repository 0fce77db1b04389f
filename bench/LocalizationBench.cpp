// Translation of shown and printed texts: a table of 1,200 keys (the size of
// the sample content's), texts with one or two tokens, plain texts, and a
// nested token with arguments.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/StringUtils.h"
#include "engine/data/LocalizationSystem.h"
#include "support/TestSupport.h"

namespace {
// The platform, the debug console and the localisation, made by the
// program's own rows, and a table of generated keys.
struct Table {
    Table() {
        for (int i = 0; i < 1200; ++i) {
            std::u16string key = formatWide("TokenKey%04d", i);
            std::u16string text = formatWide("The text of entry %d, ##1## here", i);
            gLocalizationSystem->addTranslation(key, text);
        }
    }
    SystemsEnvironment systems{SystemsSetup{.enterBase = false, .files = false, .rows = {"localization"}}};
};

Table& table() {
    static Table instance;
    return instance;
}

void translateTexts(benchmark::State& state, const std::vector<std::string>& texts, int tokensEach) {
    table();
    size_t i = 0;
    for (auto _ : state) {
        std::string out = translateMessage(texts[i++ % texts.size()]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * tokensEach);
}

std::vector<std::string> makeTexts(int tokens) {
    std::vector<std::string> texts;
    for (int i = 0; i < 64; ++i) {
        std::string text = "Prefix text ";
        for (int t = 0; t < tokens; ++t) text += formatString("$$TokenKey%04d$$ and ", (i * 37 + t * 11) % 1200);
        texts.push_back(text + "\n");
    }
    return texts;
}
}  // namespace

static void BM_TranslatePlainText(benchmark::State& state) {
    translateTexts(state, {"A message without any token at all, as most developer messages are\n"}, 1);
}
BENCHMARK(BM_TranslatePlainText);

static void BM_TranslateOneToken(benchmark::State& state) { translateTexts(state, makeTexts(1), 1); }
BENCHMARK(BM_TranslateOneToken);

static void BM_TranslateTwoTokens(benchmark::State& state) { translateTexts(state, makeTexts(2), 2); }
BENCHMARK(BM_TranslateTwoTokens);

static void BM_TranslateNestedWithArguments(benchmark::State& state) {
    translateTexts(state, {"$$TokenKey0001~<$$TokenKey0002~<50@@>~$$@@>~$$\n"}, 2);
}
BENCHMARK(BM_TranslateNestedWithArguments);
