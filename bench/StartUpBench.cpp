// Start-up on the sample content with many more database entries: the
// program's rows up to the game data (the database load, the generated item
// variants and every definition), timed whole.
// BM_StartUpWithExtraEntries (100,000 more): the first start-up of the
// process, the only one a real start-up does, beside the median of the
// repeats (target: under 0.35 s), and the peak of tracked memory in the
// first one per database entry (target: at most 0.6 KB).
// BM_StartUpPerEntry: the time per database entry with 300,000 more over
// that with 10,000 more, in alternating rounds (target: at most 1.2).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "PairedRatio.h"
#include "engine/core/Memory.h"
#include "engine/data/Database.h"
#include "support/TestSupport.h"

namespace {
uint32_t nextRandom(uint32_t& seed) { return seed = seed * 1103515245u + 12345u; }

// Start-up on the sample content with 100,000 more entries in four listed
// files (each with a linked sub-database for its generated items): items
// on the sample's item bases, each its own chain of bases (40%, so that
// the quality variants fit their sub-databases), and typed entries on chains
// of their own (60%).
std::string extraFile(int file, int kPerFile, uint32_t& seed) {
    std::string text;
    text.reserve(size_t(kPerFile) * 120);
    auto name = [&](int i) { return "Extra" + std::to_string(file) + "x" + std::to_string(i); };
    for (int i = 0; i < kPerFile; ++i) {
        const bool item = i % 5 < 2;
        text += name(i) + " {\n";
        if (item) {
            // Items start on the sample's item base, later ones on earlier items.
            if (i < 10)
                text += "    Base ItemCommonBase\n";
            else
                text += "    Base " + name((int(nextRandom(seed) % uint32_t(i / 5)) * 5) + (i % 5)) + "\n";
            text += "    ItemLevel " + std::to_string(1 + nextRandom(seed) % 60) + "\n";
            if (nextRandom(seed) % 50 == 0) text += "    Artifact 1\n";
        } else {
            if (i >= 10)
                text += "    Base " + name(int(nextRandom(seed) % uint32_t(i / 5)) * 5 + 2 + int(i % 5 == 4)) + "\n";
            text += "    Type Info\n";
        }
        text += "    Weight " + std::to_string(nextRandom(seed) % 100) + "\n    Name \"Extra entry\"\n}\n";
    }
    return text;
}

// The first sub-database index above every one the content's database takes,
// so that the extra files never claim an index the content uses.
int32_t firstUnusedIndex(const std::string& base) {
    SystemsSetup setup;
    setup.base = base;
    setup.prefix = "thornvale-startbench-";
    setup.database = true;
    setup.loadDatabase = true;
    SystemsEnvironment env(std::move(setup));
    return gDatabase->subDatabaseSlots();
}

// files x perFile more entries.
struct ExtraContent {
    std::string base = makeTempFolder("thornvale-startbench-");
    explicit ExtraContent(int fileCount = 4, int perFile = 25000) {
        std::filesystem::copy(std::string(THORNVALE_SOURCE_DIR) + "/content", base,
                              std::filesystem::copy_options::recursive);
        const int32_t first = firstUnusedIndex(base);
        std::string list = readWholeFile(base + "/Assets/Database/database.dbl");
        std::vector<std::pair<std::string, std::string>> files;
        uint32_t seed = 99;
        for (int f = 0; f < fileCount; ++f) {
            const std::string name = "extra" + std::to_string(f) + ".gdb";
            list += name + " " + std::to_string(first + 2 * f) + " " + std::to_string(first + 1 + 2 * f) + "\n";
            files.emplace_back("Assets/Database/" + name, extraFile(f, perFile, seed));
        }
        files.emplace_back("Assets/Database/database.dbl", list);
        writeFileTree(base, files);
    }
    ~ExtraContent() { removeTempFolder(base); }
};

// One start-up on the content: seconds, and the entries it made.
double startUp(const ExtraContent& content, int32_t& entries) {
    SystemsSetup setup;
    setup.base = content.base;
    setup.prefix = "thornvale-startbench-";
    setup.database = true;
    setup.loadDatabase = true;
    setup.rows = {"gameData"};
    const auto begin = std::chrono::steady_clock::now();
    auto* env = new SystemsEnvironment(std::move(setup));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    entries = gDatabase->entryCount();
    delete env;
    return seconds;
}

void BM_StartUpWithExtraEntries(benchmark::State& state) {
    static ExtraContent content;
    int32_t entries = 0;
    for (auto _ : state) {
        const int64_t before = MemorySystem::stats(MemoryTotal).bytes;
        const double first = startUp(content, entries);
        const double peakKB = double(MemorySystem::stats(MemoryTotal).maxBytes - before) / 1024.0;
        std::vector<double> repeats;
        for (int i = 0; i < 5; ++i) repeats.push_back(startUp(content, entries));
        const double median = medianOf(repeats);
        state.SetIterationTime(median);
        state.counters["firstMs"] = first * 1e3;
        state.counters["medianMs"] = median * 1e3;
        state.counters["peakKBPerEntry"] = peakKB / entries;
        char label[200];
        std::snprintf(label, sizeof label,
                      "first %.0f ms, median %.0f ms (target < 350 ms); peak %.3f KB per entry (target <= 0.6)",
                      first * 1e3, median * 1e3, peakKB / entries);
        state.SetLabel(label);
    }
    state.counters["entries"] = entries;
}
// One iteration: the first start-up of the process is its first.
BENCHMARK(BM_StartUpWithExtraEntries)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StartUpPerEntry(benchmark::State& state) {
    static ExtraContent small(1, 10000);
    static ExtraContent large(12, 25000);
    int32_t smallEntries = 0, largeEntries = 0;
    for (auto _ : state) {
        PairedResult result = runPaired(
            3, [&] { startUp(small, smallEntries); }, [&] { startUp(large, largeEntries); });
        // Per entry: each side's time over its own entries.
        const double smallPer = result.referenceSeconds / smallEntries,
                     largePer = result.measuredSeconds / largeEntries;
        state.SetIterationTime(result.measuredSeconds);
        state.counters["usPerEntrySmall"] = smallPer * 1e6;
        state.counters["usPerEntryLarge"] = largePer * 1e6;
        state.counters["ratio"] = largePer / smallPer;
        char label[200];
        std::snprintf(label, sizeof label, "per entry at %d entries / at %d: ratio %.3f (target <= 1.2)",
                      int(largeEntries), int(smallEntries), largePer / smallPer);
        state.SetLabel(label);
    }
}
BENCHMARK(BM_StartUpPerEntry)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
