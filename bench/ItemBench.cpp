// Making a magic item, as the spawn system does for every drop: a sample
// weapon of content/ given its entry, two magic modifiers (requirements
// checked, strengths drawn), applyModifiers and finishSetup. The modifiers
// are read through their per-entry templates; the plain key-by-key reading
// of every modifier (the 177 key stems and the rest, each a base and a
// per-level key) is measured in the same run as the reference.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/data/Database.h"
#include "shared/GameBase.h"
#include "shared/ItemBase.h"
#include "shared/ModifierTemplate.h"
#include "support/TestSupport.h"

namespace {
constexpr const char* kSampleItem = "SwordBriar";
constexpr const char* kPrefix = "ModifierKeen1";
constexpr const char* kSuffix = "ModifierHeron1";

class BenchItem : public ItemBase {
public:
    GameBase* getGame() const override { return nullptr; }
};

// The sample content's database and game data with the shared models running.
struct Content {
    SystemsEnvironment env{[] {
        SystemsSetup setup;
        setup.base = std::string(THORNVALE_SOURCE_DIR) + "/content";
        setup.prefix = "thornvale-itembench-";
        setup.colors = true;
        setup.random = true;
        setup.database = true;
        setup.loadDatabase = true;
        setup.rows = {"sharedModels", "gameData"};
        return setup;
    }()};
    DatabaseEntry* item = gDatabase->findEntry(kSampleItem);
    DatabaseEntry* prefix = gDatabase->findEntry(kPrefix);
    DatabaseEntry* suffix = gDatabase->findEntry(kSuffix);
};

Content& content() {
    static Content* made = new Content();
    return *made;
}

void makeItem(const Content& c) {
    BenchItem item;
    item.setEntry(c.item);
    item.addMagicModifier(false, c.prefix, -1.0f);
    item.addMagicModifier(false, c.suffix, -1.0f);
    item.applyModifiers();
    item.finishSetup();
    benchmark::DoNotOptimize(item.statChanges.values.data());
    benchmark::DoNotOptimize(item.damageMult);
}

double secondsPerItem(const Content& c, int n) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) makeItem(c);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / n;
}

// Without the templates every use of a modifier reads all its keys.
struct KeyByKey {
    ModifierTemplates* kept = gModifierTemplates;
    KeyByKey() { gModifierTemplates = nullptr; }
    ~KeyByKey() { gModifierTemplates = kept; }
};

void BM_MagicItemKeyByKey(benchmark::State& state) {
    const Content& c = content();
    KeyByKey plain;
    for (auto _ : state) makeItem(c);
}
BENCHMARK(BM_MagicItemKeyByKey)->Unit(benchmark::kMicrosecond);

// The item with templates; "keyByKeyUs" is the reference measured here (the
// target: under 20 us an item).
void BM_MagicItem(benchmark::State& state) {
    const Content& c = content();
    makeItem(c);  // the templates are made once per modifier
    double plain = 0.0;
    {
        KeyByKey keyByKey;
        plain = secondsPerItem(c, 500);
    }
    const double fast = secondsPerItem(c, 5000);
    for (auto _ : state) makeItem(c);
    state.counters["speedup"] = plain / fast;
    state.counters["keyByKeyUs"] = plain * 1e6;
}
BENCHMARK(BM_MagicItem)->Unit(benchmark::kMicrosecond);
}  // namespace
