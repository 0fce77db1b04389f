#pragma once
// Tracked heap: every block of the program goes through allocMemory/freeMemory,
// which keep per-category statistics. The global operator new/delete are these
// (MemoryOperators.cpp).
#include <cstddef>
#include <cstdint>

enum MemoryCategory : int32_t {
    MemoryTotal = 0,
    MemoryGeneral = 1,
    MemorySound = 2,
    MemoryGraphics = 3,
    MemoryMusic = 4,
    MemoryCategoryCount = 5
};

struct MemoryStats {
    const char* name;
    int64_t blocks;
    int64_t bytes;
    int64_t maxBytes;
    int64_t allocations;
    int64_t deallocations;
};

// Returns at least `size` bytes, or null when the heap is exhausted (nothing
// counted then). The block is not cleared.
void* allocMemory(size_t size, int32_t category = MemoryGeneral);
// As allocMemory, with the block aligned to `alignment` (a power of two).
void* allocMemoryAligned(size_t size, size_t alignment, int32_t category = MemoryGeneral);
void freeMemory(void* block);
// freeMemory for a block of operator new whose request was `size` (what
// sized delete gives): counted without a read of the block's header, which
// at a free is mostly no longer in the cache.
void freeNewBlock(void* block, size_t size);

// The size a request is charged: the request plus the classic 8-byte header,
// rounded up to a multiple of 4.
constexpr size_t chargedSize(size_t request) { return (request + 11) & ~size_t(3); }

namespace MemorySystem {
// Turns tracking on. Counters are constant-initialised, so tracking is on from
// the first allocation of the process; this only re-enables it.
void init();
void shutdown();
bool isTracking();
void printStats();
// Registers the console command printmem.
void registerCommands();
// A consistent snapshot of one category's counters.
MemoryStats stats(int32_t category);
int64_t totalBytes();
// The resource manager's budget in bytes; 0 or less means no budget.
int64_t budget();
void setBudget(int64_t bytes);
}  // namespace MemorySystem
