// Reading zip members through the file system (1,000 small members, one
// 20 MB member) and requesting loaded resources by name.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/SystemTable.h"
#include "engine/core/CriticalSection.h"
#include "engine/core/Memory.h"
#include "engine/files/TestFileTree.h"
#include "engine/resources/ResourceSystem.h"
#include "platform/linux/LinuxCriticalSection.h"

namespace {
// Bytes that compress about as well as game data: runs and noise mixed.
std::string sampleBytes(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        out[i] = (state >> 28) < 6 ? char(state >> 16) : char('a' + (i / 7) % 26);
    }
    return out;
}

struct ArchiveTree {
    ArchiveTree() {
        // The tree's file system makes its lock before the platform row runs.
        CriticalSection::setFactory(&LinuxCriticalSection::make);
        tree = std::make_unique<FileTree>();
        std::vector<ZipMember> small;
        for (int i = 0; i < 1000; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "Small/file%04d.dat", i);
            small.push_back({name, sampleBytes(512 + size_t(i % 16) * 256, uint32_t(i)), false});
            smallNames.push_back(name);
            smallBytes += int64_t(small.back().data.size());
        }
        writeZip(tree->asset("small.zip"), small);
        writeZip(tree->asset("large.zip"), {{"Large/big.dat", sampleBytes(20u << 20, 7), false}});
        tree->fs->mountArchives();
    }
    std::unique_ptr<FileTree> tree;
    std::vector<std::string> smallNames;
    int64_t smallBytes = 0;
};

ArchiveTree& archives() {
    static ArchiveTree instance;
    return instance;
}

void BM_ReadSmallMembers(benchmark::State& state) {
    ArchiveTree& a = archives();
    std::vector<char> bytes;
    for (auto _ : state) {
        for (const std::string& name : a.smallNames) {
            if (!gFileSystem->loadFile(name, Asset, bytes)) state.SkipWithError("member not read");
            benchmark::DoNotOptimize(bytes.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * a.smallBytes);
    state.SetItemsProcessed(state.iterations() * int64_t(a.smallNames.size()));
}
BENCHMARK(BM_ReadSmallMembers)->Unit(benchmark::kMillisecond);

void BM_ReadLargeMember(benchmark::State& state) {
    archives();
    std::vector<char> bytes;
    for (auto _ : state) {
        if (!gFileSystem->loadFile("large/BIG.dat", Asset, bytes)) state.SkipWithError("member not read");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(20u << 20));
}
BENCHMARK(BM_ReadLargeMember)->Unit(benchmark::kMillisecond);

Resource* createEmpty(const std::string&, char*, int32_t, int32_t) { return new Resource(); }

// A request of a name that is loaded already: the per-frame cost of asking.
void BM_RequestLoadedResource(benchmark::State& state) {
    archives();
    SystemTable rows;  // the resource manager's row, on the tree's files
    rows.createRows({"resources"});
    ResourceSystem& resources = *gResourceSystem;
    resources.registerType(&createEmpty, nullptr, "res", MemoryGeneral, false, "", false, nullptr);
    const int count = 5000;
    std::vector<ResourceHandle> held(count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back("Models/thing" + std::to_string(i) + ".res");
        resources.request(names.back(), held[size_t(i)]);
    }
    resources.waitUntilLoaded();
    ResourceHandle handle;
    size_t next = 0;
    for (auto _ : state) {
        resources.request(names[next], handle);
        next = (next + 7) % names.size();
    }
    handle.release();
    held.clear();
    state.SetItemsProcessed(state.iterations());
    rows.destroyAll();
}
BENCHMARK(BM_RequestLoadedResource);
}  // namespace
