// Loading a generated database of 20,000 entries (about 5 MB) and looking up
// entries by name; the tokenizer alone over the same text.
//
// The load reads and cuts files into tokens on helper threads while it
// builds the entries of earlier files, as the program's load does; the
// pairing with RapidJSON also gives the load without them.
//
// BM_LoadAgainstReferences pairs the load with references in alternating
// rounds: a minimal tokenizer pass (the same files read, every token found
// and nothing kept), a lean loader written here (views into the text, flat
// arrays, a hash map of names) and, where Debian's rapidjson-dev is
// installed, RapidJSON parsing the same entries written as JSON. Its
// counters: the load's time over each reference's (targets: at most 1.5,
// 1.2 and 0.8), the time to delete the loaded database (target: under
// 5 ms) and the allocations per entry of a load (target: at most 2).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#if __has_include(<rapidjson/document.h>)
#include <rapidjson/document.h>
#define THORNVALE_BENCH_RAPIDJSON 1
#endif

#include "PairedRatio.h"
#include "app/SystemTable.h"
#include "engine/core/Memory.h"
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
    std::string json;  // the same entries as one JSON object
    std::vector<std::string> fileNames;
    std::string base;
    std::vector<std::string> lookups;
    SystemsEnvironment systems;

    Fixture() : systems(SystemsSetup{.base = writeTree(), .ownsBase = true, .prefix = "thornvale-dbbench-"}) {}

    std::string writeTree() {
        base = makeTempFolder("thornvale-dbbench-");
        std::vector<std::pair<std::string, std::string>> files;
        std::string list;
        uint32_t seed = 7;
        for (int f = 0; f < kFiles; ++f) {
            std::string name = "file" + std::to_string(f) + ".gdb";
            list += name + " " + std::to_string(f) + "\n";
            std::string text = makeFile(f, seed);
            allText += text;
            fileNames.push_back(name);
            files.emplace_back("Assets/Database/" + name, text);
        }
        files.emplace_back("Assets/Database/database.dbl", list);
        writeFileTree(base, files);
        for (int i = 0; i < 30000; ++i) lookups.push_back(entryName(int(nextRandom(seed) % kEntries)));
        for (std::string& name : lookups)
            if (nextRandom(seed) % 2) name[0] = 'g';  // other letter case
        json = toJson(allText);
        return base;
    }

    // The entries as {"Name": {"Key": "Value", ...}, ...}; the generated
    // texts need no escapes.
    static std::string toJson(const std::string& text) {
        std::string out = "{";
        TextParser parser(text.data(), text.size());
        std::string name, token, key, value;
        bool firstEntry = true;
        while (parser.nextTokenString(name, true)) {
            parser.nextTokenString(token, true);  // "{"
            out += firstEntry ? "\n\"" : ",\n\"";
            firstEntry = false;
            out += name + "\": {";
            bool firstKey = true;
            while (parser.nextTokenString(key, true) && key != "}") {
                parser.nextTokenString(value, false);
                out += firstKey ? "\"" : ", \"";
                firstKey = false;
                out += key + "\": \"" + value + "\"";
            }
            out += "}";
        }
        return out + "\n}\n";
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The database row, made and loaded; deleted when it goes. workers: the
// load's helper threads (-1: as the program has them).
struct LoadedDatabase {
    explicit LoadedDatabase(int workers = -1) {
        rows.createRows({"database"});
        gDatabase->loadAheadWorkers = workers;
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
// ---------------------------------------------------------------------------
// The lean loader: what a loader that keeps views into the text needs to do
// for the same files. Names and keys are matched exactly.
class LeanLoader {
public:
    struct Entry {
        std::string_view name;
        int32_t base = -1;
        std::string_view type;
        uint32_t firstValue = 0;
        uint32_t valueCount = 0;
    };

    // The whole file into text (resized to what was read); false when it
    // does not open.
    static bool readFile(const std::string& path, std::vector<char>& text) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) return false;
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        text.resize(size_t(size > 0 ? size : 0));
        text.resize(std::fread(text.data(), 1, text.size(), file));
        std::fclose(file);
        return true;
    }

    void loadFiles(const std::string& folder, const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            std::vector<char> text;
            if (!readFile(folder + "/" + name, text)) continue;
            texts_.push_back(std::move(text));
            parse(texts_.back().data(), texts_.back().data() + texts_.back().size());
        }
    }

    size_t entryCount() const { return entries_.size(); }

    // The minimal tokenizer pass: the files read and their tokens found,
    // nothing kept.
    size_t tokenizeFiles(const std::string& folder, const std::vector<std::string>& names) {
        size_t tokens = 0;
        std::vector<char> text;
        for (const std::string& name : names) {
            if (!readFile(folder + "/" + name, text)) continue;
            const char* p = text.data();
            const char* end = p + text.size();
            std::string_view token;
            while (next(p, end, true, token)) ++tokens;
        }
        return tokens;
    }

private:
    static bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
    static bool commentAt(const char* p, const char* end) {
        return p[0] == '/' && p + 1 < end && (p[1] == '/' || p[1] == '*');
    }

    // The next token; false at the end of the text, or of the line unless
    // crossLines. Quoted strings may hold blanks; comments are skipped.
    static bool next(const char*& p, const char* end, bool crossLines, std::string_view& out) {
        for (;;) {
            while (p < end && blank(*p)) ++p;
            if (p == end) return false;
            if (*p == '\n') {
                if (!crossLines) return false;
                ++p;
                continue;
            }
            if (commentAt(p, end)) {
                if (p[1] == '/') {
                    while (p < end && *p != '\n') ++p;
                } else {
                    p += 2;
                    while (p + 1 < end && !(p[0] == '*' && p[1] == '/')) ++p;
                    p = p + 2 <= end ? p + 2 : end;
                }
                continue;
            }
            if (*p == '"') {
                const char* begin = ++p;
                while (p < end && *p != '"' && *p != '\n') ++p;
                out = std::string_view(begin, size_t(p - begin));
                if (p < end && *p == '"') ++p;
                return true;
            }
            const char* begin = p;
            while (p < end && !blank(*p) && *p != '\n' && !commentAt(p, end)) ++p;
            out = std::string_view(begin, size_t(p - begin));
            return true;
        }
    }

    void parse(const char* p, const char* end) {
        std::string_view name, token, key, value;
        while (next(p, end, true, name)) {
            next(p, end, true, token);  // "{"
            Entry entry;
            entry.name = name;
            entry.firstValue = uint32_t(values_.size());
            while (next(p, end, true, key) && key != "}") {
                if (!next(p, end, false, value)) break;
                if (key == "Base") {
                    auto found = names_.find(value);
                    entry.base = found == names_.end() ? -1 : found->second;
                } else if (key == "Type") {
                    entry.type = value;
                } else {
                    values_.emplace_back(key, value);
                }
            }
            entry.valueCount = uint32_t(values_.size()) - entry.firstValue;
            names_.emplace(name, int32_t(entries_.size()));
            entries_.push_back(entry);
        }
    }

    std::vector<std::vector<char>> texts_;
    std::vector<Entry> entries_;
    std::vector<std::pair<std::string_view, std::string_view>> values_;
    std::unordered_map<std::string_view, int32_t> names_;
};

// Load, the references and the costs around the load; see the top.
void BM_LoadAgainstReferences(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string folder = f.base + "/Assets/Database";
    auto ours = [](Stopwatch& watch) {
        watch.start();
        auto* loaded = new LoadedDatabase();
        watch.stop();
        benchmark::DoNotOptimize(gDatabase->entryCount());
        delete loaded;
    };
    auto lean = [&](Stopwatch& watch) {
        LeanLoader loader;
        watch.start();
        loader.loadFiles(folder, f.fileNames);
        watch.stop();
        benchmark::DoNotOptimize(loader.entryCount());
    };
    auto tokenizer = [&](Stopwatch& watch) {
        LeanLoader loader;
        watch.start();
        const size_t tokens = loader.tokenizeFiles(folder, f.fileNames);
        watch.stop();
        benchmark::DoNotOptimize(tokens);
    };
    for (auto _ : state) {
        PairedResult tokenizerResult = runPaired(15, tokenizer, ours);
        reportPaired(state, tokenizerResult, 1e3);
        std::string label =
            "load / tokenizer " + std::to_string(tokenizerResult.ratio).substr(0, 5) + " (target <= 1.5)";
        state.counters["tokenizerRatio"] = tokenizerResult.ratio;
        PairedResult leanResult = runPaired(15, lean, ours);
        state.counters["leanRatio"] = leanResult.ratio;
        label += ", / lean loader " + std::to_string(leanResult.ratio).substr(0, 5) + " (target <= 1.2)";
#if THORNVALE_BENCH_RAPIDJSON
        auto rapid = [&](Stopwatch& watch) {
            rapidjson::Document document;
            watch.start();
            document.Parse(f.json.c_str(), f.json.size());
            watch.stop();
            if (document.HasParseError() || document.MemberCount() != kEntries) state.SkipWithError("bad JSON");
        };
        PairedResult rapidResult = runPaired(15, rapid, ours);
        state.counters["rapidJsonMs"] = rapidResult.referenceSeconds * 1e3;
        state.counters["rapidJsonRatio"] = rapidResult.ratio;
        label += ", / RapidJSON " + std::to_string(rapidResult.ratio).substr(0, 5) + " (target <= 0.8)";
        // The load on its own thread alone, for comparison (no target).
        auto alone = [](Stopwatch& watch) {
            watch.start();
            auto* loaded = new LoadedDatabase(0);
            watch.stop();
            benchmark::DoNotOptimize(gDatabase->entryCount());
            delete loaded;
        };
        PairedResult aloneResult = runPaired(15, rapid, alone);
        state.counters["rapidJsonRatioNoHelpers"] = aloneResult.ratio;
        label += " (without the helper threads " + std::to_string(aloneResult.ratio).substr(0, 5) + ")";
#endif
        // Deleting, and what a load allocates.
        std::vector<double> deletes;
        int64_t allocations = 0;
        for (int i = 0; i < 5; ++i) {
            const int64_t before = MemorySystem::stats(MemoryTotal).allocations;
            auto* loaded = new LoadedDatabase();
            allocations = MemorySystem::stats(MemoryTotal).allocations - before;
            deletes.push_back(secondsOf([&] { delete loaded; }));
        }
        state.counters["deleteMs"] = medianOf(deletes) * 1e3;
        state.counters["allocationsPerEntry"] = double(allocations) / kEntries;
        label += "; delete " + std::to_string(medianOf(deletes) * 1e3).substr(0, 5) + " ms (target < 5), " +
                 std::to_string(double(allocations) / kEntries).substr(0, 5) + " allocations per entry (target <= 2)";
        state.SetLabel(label);
    }
    state.counters["textMB"] = double(f.allText.size()) / 1e6;
}
BENCHMARK(BM_LoadAgainstReferences)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace
namespace {
void BM_TokenizerViews(benchmark::State& state) {
    std::string text = fixture().allText;
    for (auto _ : state) {
        TextParser parser(text.data(), text.size());
        size_t tokens = 0;
        std::string_view token;
        while (parser.nextTokenView(token, true)) ++tokens;
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_TokenizerViews)->Unit(benchmark::kMillisecond);
}  // namespace
