// Loading a generated database of 20,000 entries (about 5 MB) and looking up
// entries by name; the tokenizer alone over the same text.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/SystemTable.h"
#include "engine/core/TextParser.h"
#include "engine/data/Database.h"
#include "support/TestSupport.h"

namespace {
constexpr int kEntries = 20000;
constexpr int kFiles = 10;

uint32_t nextRandom(uint32_t& seed) { return seed = seed * 1103515245u + 12345u; }

std::string entryName(int i) { return "GeneratedEntry" + std::to_string(i * 7919 % 1000003) + "Item"; }

// One file's text: entries based on an earlier entry, eight keys each,
// quoted values and comments.
std::string makeFile(int file, uint32_t& seed) {
    std::string text = "// generated database file\n";
    int perFile = kEntries / kFiles;
    for (int i = file * perFile; i < (file + 1) * perFile; ++i) {
        text += entryName(i);
        text += " {\n";
        if (i > 0) text += "    Base " + entryName(int(nextRandom(seed) % uint32_t(i))) + "\n";
        text += "    Type Item\n";
        for (int k = 0; k < 8; ++k) {
            text += "    Key" + std::to_string(k) + "Value " + std::to_string(nextRandom(seed) % 100000);
            text += (k % 4 == 0) ? " // a comment\n" : "\n";
        }
        text += "    Name \"A generated item name\"\n    Description \"Some longer text with blanks\"\n}\n\n";
    }
    return text;
}

// The generated base folder with the platform, the files and the console of
// the program's own rows running on it.
struct Fixture {
    std::string allText;
    std::vector<std::string> lookups;
    SystemsEnvironment systems;

    Fixture() : systems(SystemsSetup{.base = writeTree(), .ownsBase = true, .prefix = "thornvale-dbbench-"}) {}

    std::string writeTree() {
        std::string base = makeTempFolder("thornvale-dbbench-");
        std::vector<std::pair<std::string, std::string>> files;
        std::string list;
        uint32_t seed = 7;
        for (int f = 0; f < kFiles; ++f) {
            std::string name = "file" + std::to_string(f) + ".gdb";
            list += name + " " + std::to_string(f) + "\n";
            std::string text = makeFile(f, seed);
            allText += text;
            files.emplace_back("Assets/Database/" + name, text);
        }
        files.emplace_back("Assets/Database/database.dbl", list);
        writeFileTree(base, files);
        for (int i = 0; i < 30000; ++i) lookups.push_back(entryName(int(nextRandom(seed) % kEntries)));
        for (std::string& name : lookups)
            if (nextRandom(seed) % 2) name[0] = 'g';  // other letter case
        return base;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The database row, made and loaded; deleted when it goes.
struct LoadedDatabase {
    LoadedDatabase() {
        rows.createRows({"database"});
        gDatabase->load();
    }
    ~LoadedDatabase() { rows.destroyAll(); }
    SystemTable rows;
};

void BM_DatabaseLoad(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto* loaded = new LoadedDatabase();
        benchmark::DoNotOptimize(gDatabase->entryCount());
        state.PauseTiming();
        delete loaded;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.allText.size()));
    state.counters["entries"] = kEntries;
}
BENCHMARK(BM_DatabaseLoad)->Unit(benchmark::kMillisecond);

void BM_FindEntry(benchmark::State& state) {
    Fixture& f = fixture();
    LoadedDatabase loaded;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gDatabase->findEntry(f.lookups[i]));
        if (++i == f.lookups.size()) i = 0;
    }
}
BENCHMARK(BM_FindEntry);

// A key found two or three entries up the base chain.
void BM_GetIntThroughBases(benchmark::State& state) {
    Fixture& f = fixture();
    LoadedDatabase loaded;
    std::vector<DatabaseEntry*> entries;
    for (size_t i = 0; i < 1000; ++i) entries.push_back(gDatabase->findEntry(f.lookups[i]));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(entries[i]->getInt("Key5Value") + entries[i]->getInt("Missing"));
        if (++i == entries.size()) i = 0;
    }
}
BENCHMARK(BM_GetIntThroughBases);

void BM_Tokenizer(benchmark::State& state) {
    const std::string& text = fixture().allText;
    std::string token;
    for (auto _ : state) {
        TextParser parser(text.data(), text.size());
        size_t tokens = 0;
        while (parser.nextTokenString(token, true)) ++tokens;
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Tokenizer)->Unit(benchmark::kMillisecond);
}  // namespace
