// Making a status effect, as the server does for every monster enhancement,
// aura pulse and potion: a sample effect of content/ with a per-level entry,
// at a stack of 3, reads about 400 keys through its inheritance chain. The
// plain key-by-key load against the per-entry template, in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/data/Database.h"
#include "shared/StatusEffectBase.h"
#include "support/TestSupport.h"

namespace {
constexpr const char* kSampleEntry = "StatusEffectHoldTheLine";

// The sample content's database with the shared models running.
struct Content {
    SystemsEnvironment env{[] {
        SystemsSetup setup;
        setup.base = std::string(THORNVALE_SOURCE_DIR) + "/content";
        setup.prefix = "thornvale-effectbench-";
        setup.database = true;
        setup.loadDatabase = true;
        setup.rows = {"sharedModels"};
        return setup;
    }()};
    DatabaseEntry* sample = gDatabase->findEntry(kSampleEntry);
};

Content& content() {
    static Content* made = new Content();
    return *made;
}

// One new effect of the sample at a stack of 3.
void makeEffect(DatabaseEntry* entry) {
    StatusEffectBase effect;
    effect.setEntry(entry, 3, nullptr);
    benchmark::DoNotOptimize(effect.statChanges.values.data());
    benchmark::DoNotOptimize(effect.healthChange);
}

// Seconds per effect over n effects.
double secondsPerEffect(DatabaseEntry* entry, int n) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) makeEffect(entry);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / n;
}

// Without the templates every effect reads each of its keys.
struct KeyByKey {
    StatusEffectTemplates* kept = gStatusEffectTemplates;
    KeyByKey() { gStatusEffectTemplates = nullptr; }
    ~KeyByKey() { gStatusEffectTemplates = kept; }
};

void BM_NewEffectKeyByKey(benchmark::State& state) {
    DatabaseEntry* entry = content().sample;
    KeyByKey plain;
    for (auto _ : state) makeEffect(entry);
}
BENCHMARK(BM_NewEffectKeyByKey)->Unit(benchmark::kMicrosecond);

// The template load; "speedup" is the key-by-key time over the template time,
// both measured here (the target: at least 5, and under 5 us an effect).
void BM_NewEffect(benchmark::State& state) {
    DatabaseEntry* entry = content().sample;
    makeEffect(entry);  // the template is made once per entry
    double plain = 0.0;
    {
        KeyByKey keyByKey;
        plain = secondsPerEffect(entry, 2000);
    }
    const double fast = secondsPerEffect(entry, 20000);
    for (auto _ : state) makeEffect(entry);
    state.counters["speedup"] = plain / fast;
    state.counters["keyByKeyUs"] = plain * 1e6;
}
BENCHMARK(BM_NewEffect)->Unit(benchmark::kMicrosecond);
}  // namespace
