// The tracked allocator against plain malloc/free on one mixed pattern: many
// small blocks, some medium ones, a few large ones, freed out of order.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/Memory.h"

namespace {
struct Pattern {
    std::vector<size_t> sizes;
    std::vector<size_t> freeOrder;
};

Pattern makePattern() {
    Pattern p;
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < 4096; ++i) {
        uint32_t r = next() % 100;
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

template <typename Alloc, typename Free>
void run(benchmark::State& state, Alloc alloc, Free release) {
    const Pattern& p = pattern();
    std::vector<void*> blocks(p.sizes.size());
    std::vector<bool> freed(p.sizes.size());
    for (auto _ : state) {
        for (size_t i = 0; i < p.sizes.size(); ++i) {
            blocks[i] = alloc(p.sizes[i]);
            static_cast<char*>(blocks[i])[0] = char(i);
        }
        std::fill(freed.begin(), freed.end(), false);
        for (size_t i : p.freeOrder) {
            if (!freed[i]) release(blocks[i]);
            freed[i] = true;
        }
        for (size_t i = 0; i < blocks.size(); ++i)
            if (!freed[i]) release(blocks[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(p.sizes.size()));
}
}  // namespace

static void BM_PlainMalloc(benchmark::State& state) {
    run(
        state, [](size_t n) { return std::malloc(n); }, [](void* b) { std::free(b); });
}
BENCHMARK(BM_PlainMalloc);

static void BM_TrackedAlloc(benchmark::State& state) {
    run(
        state, [](size_t n) { return allocMemory(n, MemoryGeneral); }, [](void* b) { freeMemory(b); });
}
BENCHMARK(BM_TrackedAlloc);

// The heap alone with the header's extra 16 bytes: what the counting adds on top.
static void BM_MallocWithHeaderRoom(benchmark::State& state) {
    run(
        state, [](size_t n) { return static_cast<void*>(static_cast<char*>(std::malloc(n + 16)) + 16); },
        [](void* b) { std::free(static_cast<char*>(b) - 16); });
}
BENCHMARK(BM_MallocWithHeaderRoom);
