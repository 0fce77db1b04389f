// The tracked allocator against plain heaps on one mixed pattern (many
// small blocks, some medium ones, a few large ones, freed out of order) and
// on small blocks alone.
// BM_TrackedVsMimalloc pairs it with mimalloc called directly, the heap it
// sits on: the ratio is what the header and the statistics cost (target:
// at most 1.15); BM_NewDeleteVsMimalloc pairs the road of operator new and
// sized delete (the program's containers and objects) the same way.
// BM_HeaderRoomVsMimalloc pairs mimalloc asked for the header's 16 bytes
// more with mimalloc as asked: the share of the ratio no counting can save.
// BM_HeaderReadVsMimalloc adds the header's writes and, at each free, the
// read of it a free without a size needs: the floor of freeMemory.
// BM_TrackedVsGlibcMalloc pairs it with glibc's malloc
// (target: at most 0.5). The unpaired runs are raw times with no target of
// their own; their labels say so.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#if THORNVALE_BENCH_MIMALLOC
#include <mimalloc.h>
#endif

#include <cstdlib>
#include <cstring>
#include <vector>

#include "PairedRatio.h"
#include "engine/core/Memory.h"

namespace {
struct Pattern {
    std::vector<size_t> sizes;
    std::vector<size_t> freeOrder;
};

// smallOnly: every block 8 to 127 bytes.
Pattern makePattern(bool smallOnly = false) {
    Pattern p;
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < 4096; ++i) {
        uint32_t r = smallOnly ? 0 : next() % 100;
        size_t size = r < 70 ? 8 + next() % 120 : r < 95 ? 128 + next() % 2048 : 4096 + next() % 60000;
        p.sizes.push_back(size);
    }
    for (size_t i = 0; i < p.sizes.size(); ++i) p.freeOrder.push_back((i * 2654435761u) % p.sizes.size());
    return p;
}

const Pattern& pattern() {
    static Pattern p = makePattern();
    return p;
}
const Pattern& smallPattern() {
    static Pattern p = makePattern(true);
    return p;
}

// One pass of the pattern: allocate every block, free them out of order.
template <typename Alloc, typename Free>
void onePass(const Pattern& p, std::vector<void*>& blocks, std::vector<bool>& freed, Alloc alloc, Free release) {
    for (size_t i = 0; i < p.sizes.size(); ++i) {
        blocks[i] = alloc(p.sizes[i]);
        static_cast<char*>(blocks[i])[0] = char(i);
    }
    std::fill(freed.begin(), freed.end(), false);
    for (size_t i : p.freeOrder) {
        if (!freed[i]) release(blocks[i], p.sizes[i]);
        freed[i] = true;
    }
    for (size_t i = 0; i < blocks.size(); ++i)
        if (!freed[i]) release(blocks[i], p.sizes[i]);
    benchmark::ClobberMemory();
}

template <typename Alloc, typename Free>
void run(benchmark::State& state, Alloc alloc, Free release) {
    const Pattern& p = pattern();
    std::vector<void*> blocks(p.sizes.size());
    std::vector<bool> freed(p.sizes.size());
    for (auto _ : state) onePass(p, blocks, freed, alloc, release);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(p.sizes.size()));
    state.SetLabel("raw time, no target: the paired ratios below carry the targets");
}

// glibc's own malloc and free, looked up in the C library itself: where
// mimalloc is linked it takes over malloc (and __libc_malloc) for the whole
// process, and the reference must stay glibc's heap.
struct Glibc {
    using Malloc = void* (*)(size_t);
    using Free = void (*)(void*);
    Malloc malloc = nullptr;
    Free free = nullptr;
    Glibc() {
        void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (libc) {
            malloc = reinterpret_cast<Malloc>(dlsym(libc, "malloc"));
            free = reinterpret_cast<Free>(dlsym(libc, "free"));
        }
        if (!malloc || !free) {
            malloc = &std::malloc;
            free = &std::free;
        }
    }
};
const Glibc& glibc() {
    static Glibc g;
    return g;
}
void* glibcAlloc(size_t n) { return glibc().malloc(n); }
void glibcFree(void* b, size_t) { glibc().free(b); }
void* trackedAlloc(size_t n) { return allocMemory(n, MemoryGeneral); }
void trackedFree(void* b, size_t) { freeMemory(b); }
// What the program's operator new and sized delete call. This executable
// links mimalloc itself, whose own operators take the place of ours here.
void* newAlloc(size_t n) { return allocMemoryAligned(n, 0, MemoryGeneral); }
void sizedDelete(void* b, size_t n) { freeNewBlock(b, n); }

// Ten passes of the pattern per round through the reference and through the
// tracked allocator, paired over 21 rounds. The tests run over the system
// heap, so this is where the roads over mimalloc are seen counting: a road
// that counts must leave every block and byte it counted given back.
template <typename RefAlloc, typename RefFree, typename Alloc = void* (*)(size_t),
          typename Free = void (*)(void*, size_t)>
void runTrackedAgainst(benchmark::State& state, const Pattern& p, RefAlloc refAlloc, RefFree refFree, const char* what,
                       double target, Alloc alloc = trackedAlloc, Free release = trackedFree, bool counted = true) {
    std::vector<void*> blocks(p.sizes.size());
    std::vector<bool> freed(p.sizes.size());
    auto passes = [&](auto alloc, auto release) {
        return [&, alloc, release] {
            for (int i = 0; i < 10; ++i) onePass(p, blocks, freed, alloc, release);
        };
    };
    for (auto _ : state) {
        PairedResult result = runPaired(21, passes(refAlloc, refFree), passes(alloc, release));
        reportPaired(state, result, 1e6, what, target);
    }
    // One more pass, untimed, with nothing else allocating in between.
    const MemoryStats before = MemorySystem::stats(MemoryGeneral);
    onePass(p, blocks, freed, alloc, release);
    const MemoryStats after = MemorySystem::stats(MemoryGeneral);
    const int64_t expected = counted ? int64_t(p.sizes.size()) : 0;
    if (after.bytes != before.bytes || after.allocations - before.allocations != expected ||
        after.deallocations - before.deallocations != expected)
        state.SkipWithError("the tracked counts do not match the blocks taken and given back");
}
}  // namespace

static void BM_PlainMalloc(benchmark::State& state) { run(state, glibcAlloc, glibcFree); }
BENCHMARK(BM_PlainMalloc);

static void BM_TrackedAlloc(benchmark::State& state) {
    run(
        state, [](size_t n) { return allocMemory(n, MemoryGeneral); }, [](void* b, size_t) { freeMemory(b); });
}
BENCHMARK(BM_TrackedAlloc);

// The heap alone with the header's extra 16 bytes: what the counting adds on top.
static void BM_MallocWithHeaderRoom(benchmark::State& state) {
    run(
        state, [](size_t n) { return static_cast<void*>(static_cast<char*>(glibcAlloc(n + 16)) + 16); },
        [](void* b, size_t n) { glibcFree(static_cast<char*>(b) - 16, n); });
}
BENCHMARK(BM_MallocWithHeaderRoom);

// Ten passes of each per round, 21 rounds; counting included.
static void BM_TrackedVsGlibcMalloc(benchmark::State& state) {
    runTrackedAgainst(state, pattern(), glibcAlloc, glibcFree, "tracked / glibc malloc", 0.5);
}
BENCHMARK(BM_TrackedVsGlibcMalloc)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMicrosecond);

#if THORNVALE_BENCH_MIMALLOC
void* mimallocAlloc(size_t n) { return mi_malloc(n); }
void mimallocFree(void* b, size_t) { mi_free(b); }

// The same rounds against mimalloc called directly; arg 1: small blocks only.
static void BM_TrackedVsMimalloc(benchmark::State& state) {
    const bool smallOnly = state.range(0) != 0;
    runTrackedAgainst(state, smallOnly ? smallPattern() : pattern(), mimallocAlloc, mimallocFree,
                      smallOnly ? "tracked / mimalloc, small blocks" : "tracked / mimalloc", 1.15);
}
BENCHMARK(BM_TrackedVsMimalloc)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMicrosecond);

// operator new and sized delete against mimalloc; arg 1: small blocks only.
static void BM_NewDeleteVsMimalloc(benchmark::State& state) {
    const bool smallOnly = state.range(0) != 0;
    runTrackedAgainst(state, smallOnly ? smallPattern() : pattern(), mimallocAlloc, mimallocFree,
                      smallOnly ? "new and sized delete / mimalloc, small blocks" : "new and sized delete / mimalloc",
                      1.15, newAlloc, sizedDelete);
}
BENCHMARK(BM_NewDeleteVsMimalloc)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMicrosecond);

// The header's room alone: mimalloc asked for 16 bytes more per block, with
// no header written and nothing counted, against mimalloc as asked. What the
// tracked ratio has above this one is the counting's; arg 1: small blocks.
void* roomAlloc(size_t n) { return static_cast<char*>(mi_malloc(n + 16)) + 16; }
void roomFree(void* b, size_t) { mi_free(static_cast<char*>(b) - 16); }
static void BM_HeaderRoomVsMimalloc(benchmark::State& state) {
    const bool smallOnly = state.range(0) != 0;
    runTrackedAgainst(
        state, smallOnly ? smallPattern() : pattern(), mimallocAlloc, mimallocFree,
        smallOnly ? "mimalloc with header room / mimalloc, small blocks" : "mimalloc with header room / mimalloc", 1.15,
        roomAlloc, roomFree, false);
}
BENCHMARK(BM_HeaderRoomVsMimalloc)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMicrosecond);

// The header written and read back as freeMemory does, with nothing
// counted: what is left of the tracked ratio above this one is the
// counting's. The sum keeps the read from being dropped.
uint64_t gHeaderSum = 0;
void* headerAlloc(size_t n) {
    auto* header = static_cast<uint64_t*>(mi_malloc(n + 16));
    header[0] = n;
    header[1] = MemoryGeneral;
    return header + 2;
}
void headerFree(void* b, size_t) {
    auto* header = static_cast<uint64_t*>(b) - 2;
    gHeaderSum += header[0] + header[1];
    mi_free(header);
}
static void BM_HeaderReadVsMimalloc(benchmark::State& state) {
    const bool smallOnly = state.range(0) != 0;
    runTrackedAgainst(state, smallOnly ? smallPattern() : pattern(), mimallocAlloc, mimallocFree,
                      smallOnly ? "mimalloc with a header read at free / mimalloc, small blocks"
                                : "mimalloc with a header read at free / mimalloc",
                      1.15, headerAlloc, headerFree, false);
    benchmark::DoNotOptimize(gHeaderSum);
}
BENCHMARK(BM_HeaderReadVsMimalloc)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMicrosecond);
#endif
