// Start-up on the sample content with 100,000 more database entries: the
// program's rows up to the game data (the database load, the generated item
// variants and every definition), timed whole (target: under 0.35 s).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/Database.h"
#include "support/TestSupport.h"

namespace {
uint32_t nextRandom(uint32_t& seed) { return seed = seed * 1103515245u + 12345u; }

// Start-up on the sample content with 100,000 more entries in four listed
// files (each with a linked sub-database for its generated items): items
// on the sample's item bases, each its own chain of bases (40%, so that
// the quality variants fit their sub-databases), and typed entries on chains
// of their own (60%).
std::string extraFile(int file, uint32_t& seed) {
    constexpr int kPerFile = 25000;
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

struct ExtraContent {
    std::string base = makeTempFolder("thornvale-startbench-");
    ExtraContent() {
        std::filesystem::copy(std::string(THORNVALE_SOURCE_DIR) + "/content", base,
                              std::filesystem::copy_options::recursive);
        const int32_t first = firstUnusedIndex(base);
        std::string list = readWholeFile(base + "/Assets/Database/database.dbl");
        std::vector<std::pair<std::string, std::string>> files;
        uint32_t seed = 99;
        for (int f = 0; f < 4; ++f) {
            const std::string name = "extra" + std::to_string(f) + ".gdb";
            list += name + " " + std::to_string(first + 2 * f) + " " + std::to_string(first + 1 + 2 * f) + "\n";
            files.emplace_back("Assets/Database/" + name, extraFile(f, seed));
        }
        files.emplace_back("Assets/Database/database.dbl", list);
        writeFileTree(base, files);
    }
    ~ExtraContent() { removeTempFolder(base); }
};

void BM_StartUpWithExtraEntries(benchmark::State& state) {
    static ExtraContent content;
    int32_t entries = 0;
    for (auto _ : state) {
        SystemsSetup setup;
        setup.base = content.base;
        setup.prefix = "thornvale-startbench-";
        setup.database = true;
        setup.loadDatabase = true;
        setup.rows = {"gameData"};
        auto* env = new SystemsEnvironment(std::move(setup));
        entries = gDatabase->entryCount();
        state.PauseTiming();
        delete env;
        state.ResumeTiming();
    }
    state.counters["entries"] = entries;
}
BENCHMARK(BM_StartUpWithExtraEntries)->Repetitions(3)->Iterations(2)->Unit(benchmark::kMillisecond);
}  // namespace
