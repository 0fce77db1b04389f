// Reading zip members through the file system (1,000 small members, one
// 20 MB member), each also against raw zlib inflating the same deflate
// streams from memory in the same run; and requesting loaded resources by
// name.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "PairedRatio.h"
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

// A raw deflate stream of the bytes, as the zip writer makes it.
std::vector<unsigned char> rawDeflate(const std::string& bytes) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> out(deflateBound(&z, uLong(bytes.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct Deflated {
    std::vector<unsigned char> stream;
    size_t size = 0;
};

// The reference: one zlib stream, reset for each member, inflating from
// memory into a buffer of the member's size.
class ZlibReference {
public:
    ZlibReference() { inflateInit2(&z_, -MAX_WBITS); }
    ~ZlibReference() { inflateEnd(&z_); }
    bool inflateInto(const Deflated& member, std::vector<char>& out) {
        out.resize(member.size);
        inflateReset(&z_);
        z_.next_in = const_cast<Bytef*>(member.stream.data());
        z_.avail_in = uInt(member.stream.size());
        z_.next_out = reinterpret_cast<Bytef*>(out.data());
        z_.avail_out = uInt(out.size());
        return inflate(&z_, Z_FINISH) == Z_STREAM_END && z_.avail_out == 0;
    }

private:
    z_stream z_{};
};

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
            smallDeflated.push_back({rawDeflate(small.back().data), small.back().data.size()});
            smallBytes += int64_t(small.back().data.size());
        }
        writeZip(tree->asset("small.zip"), small);
        const std::string large = sampleBytes(20u << 20, 7);
        largeDeflated = {rawDeflate(large), large.size()};
        writeZip(tree->asset("large.zip"), {{"Large/big.dat", large, false}});
        tree->fs->mountArchives();
    }
    std::unique_ptr<FileTree> tree;
    std::vector<std::string> smallNames;
    std::vector<Deflated> smallDeflated;
    Deflated largeDeflated;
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

// The targets: 1,000 small members at most 1.1 times raw zlib, one 20 MB
// member at most 0.6 times (the speed of libdeflate).
void BM_SmallMembersAgainstZlib(benchmark::State& state) {
    ArchiveTree& a = archives();
    ZlibReference zlib;
    std::vector<char> bytes, reference;
    for (auto _ : state) {
        PairedResult result = runPaired(
            15,
            [&] {
                for (const Deflated& member : a.smallDeflated)
                    if (!zlib.inflateInto(member, reference)) state.SkipWithError("reference failed");
            },
            [&] {
                for (const std::string& name : a.smallNames)
                    if (!gFileSystem->loadFile(name, Asset, bytes)) state.SkipWithError("member not read");
            });
        reportPaired(state, result, 1e3);
    }
}
BENCHMARK(BM_SmallMembersAgainstZlib)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

void BM_LargeMemberAgainstZlib(benchmark::State& state) {
    ArchiveTree& a = archives();
    ZlibReference zlib;
    std::vector<char> bytes, reference;
    for (auto _ : state) {
        PairedResult result = runPaired(
            7,
            [&] {
                if (!zlib.inflateInto(a.largeDeflated, reference)) state.SkipWithError("reference failed");
            },
            [&] {
                if (!gFileSystem->loadFile("large/BIG.dat", Asset, bytes)) state.SkipWithError("member not read");
            });
        reportPaired(state, result, 1e3);
    }
}
BENCHMARK(BM_LargeMemberAgainstZlib)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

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
