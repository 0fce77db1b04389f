#pragma once
// Tracked heap: every block of the program goes through allocMemory/freeMemory,
// which keep per-category statistics. The global operator new/delete are these
// (MemoryOperators.cpp).
#include <atomic>
#include <cstddef>
#include <cstdint>

#if THORNVALE_HEAP_MIMALLOC
#include <mimalloc.h>
#endif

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

// The size a request is charged: the request plus the classic 8-byte header,
// rounded up to a multiple of 4.
constexpr size_t chargedSize(size_t request) { return (request + 11) & ~size_t(3); }

namespace MemoryDetail {
// Block layout. The charged size is the classic one, but the real header is
// 16 bytes so that every block keeps the 16-byte alignment operator new must
// give on x86-64:
//   offset 0  u64  tally: (charged size << kCountBits) + 1
//   offset 8  i32  category (always a valid one)
//   offset 12 u32  distance from the heap block's start to this header
//   offset 16      user data
struct BlockHeader {
    uint64_t tally;
    int32_t category;
    uint32_t offset;
};
static_assert(sizeof(BlockHeader) == 16, "header must keep 16-byte alignment");

// Each thread counts into words of its own, one per category for
// allocations and one for releases: the byte count in the high bits, the
// number of blocks in the low kCountBits, so one add counts both. Once the
// thread holds kFlushBytes more than it has folded, it folds its words into
// the shared counters, which keeps the peak ("max bytes") within that of
// exact; a report folds in every thread's words as it reads them. Blocks
// taken and given back in turn (most of the program's churn) never reach
// it, so they fold only when either word reaches kFoldBytes, to keep its
// block count from spilling into the bytes. An allocation compares its word
// with one limit only: the releases word as last seen plus kFlushBytes
// (releases only lower what the thread holds, so the limit is never late),
// or kFoldBytes if that is lower.
constexpr int kCountBits = 24;
constexpr uint64_t kCountMask = (uint64_t(1) << kCountBits) - 1;
constexpr int64_t kFlushBytes = 16 * 1024;
constexpr int64_t kFlushAt = int64_t(kFlushBytes) << kCountBits;
constexpr int64_t kFoldBytes = int64_t(64) << 20;
constexpr uint64_t kFoldAt = uint64_t(kFoldBytes) << kCountBits;
// A thread not yet in the list of counting threads (or gone from it at its
// exit) keeps its releases at kParked or above and its limits at 0, so that
// its next count takes the slow road, which lists it (or, at exit, folds the
// count at once).
constexpr uint64_t kParked = uint64_t(1) << 63;
// No heap gives this much; the bound keeps a block's tally under kParked.
constexpr size_t kMaxRequest = size_t(1) << 38;
// Fewer than 2^24 of the smallest blocks fit in kFoldBytes, so the block
// count never spills into the bytes.
static_assert(kFoldBytes / int64_t(chargedSize(0)) < int64_t(kCountMask), "a count must not spill into the bytes");
static_assert(kFoldAt < kParked && kFlushBytes < kFoldBytes, "a parked word must always take the slow road");

struct ThreadTally {
    std::atomic<uint64_t> allocated[MemoryCategoryCount];
    std::atomic<uint64_t> released[MemoryCategoryCount];
    // Read and written by the thread alone.
    uint64_t limit[MemoryCategoryCount];
    ThreadTally* next;
    ThreadTally* prev;
};

// Every allocation and free of the program passes here, so the counting is
// inline, and its words are reached the cheapest way TLS allows (the engine
// is loaded with the program, never opened later).
extern constinit thread_local ThreadTally tTally __attribute__((tls_model("initial-exec")));
extern constinit std::atomic<bool> gTracking;

// A count that reached its limit: the thread's first, one that may need a
// fold, or one after the thread left the list.
[[gnu::noinline, gnu::cold]] void settle(int category);

// One block of a request: its charged bytes and a count of one.
constexpr uint64_t tallyOf(size_t size) { return (uint64_t(chargedSize(size)) << kCountBits) + 1; }

// This thread alone writes its words: a plain load and store suffice. Only
// an allocation can raise the peak, so only it looks at what the thread
// holds unfolded, through its limit.
inline void countAllocation(int32_t category, uint64_t tally) {
    std::atomic<uint64_t>& word = tTally.allocated[category];
    const uint64_t sum = word.load(std::memory_order_relaxed) + tally;
    word.store(sum, std::memory_order_relaxed);
    if (__builtin_expect(sum >= tTally.limit[category], 0)) settle(category);
}

inline void countRelease(int32_t category, uint64_t tally) {
    std::atomic<uint64_t>& word = tTally.released[category];
    const uint64_t sum = word.load(std::memory_order_relaxed) + tally;
    word.store(sum, std::memory_order_relaxed);
    if (__builtin_expect(sum >= kFoldAt, 0)) settle(category);
}

inline bool tracking() { return __builtin_expect(gTracking.load(std::memory_order_relaxed), true); }

// Fills in the header of a block just taken from the heap and counts it.
inline void* startBlock(BlockHeader* header, uint32_t offset, size_t size, int32_t category) {
    if (uint32_t(category - 1) >= uint32_t(MemoryCategoryCount - 1)) category = MemoryGeneral;
    const uint64_t tally = tallyOf(size);
    header->tally = tally;
    header->category = category;
    header->offset = offset;
    if (tracking()) countAllocation(category, tally);
    return header + 1;
}

// A request aligned beyond the heap's own alignment.
void* allocAlignedBlock(size_t size, size_t alignment, int32_t category);
}  // namespace MemoryDetail

#if THORNVALE_HEAP_MIMALLOC
// Over mimalloc the header is where the heap's block starts (aligned blocks
// are asked for with the header's room in front of the alignment), so a free
// hands the header straight back. The common roads are inline: a call into
// the engine per block would cost as much as the counting.
inline void* allocMemory(size_t size, int32_t category = MemoryGeneral) {
    using namespace MemoryDetail;
    if (__builtin_expect(size > kMaxRequest, 0)) return nullptr;
    void* raw = mi_malloc(size + sizeof(BlockHeader));
    return __builtin_expect(raw != nullptr, 1) ? startBlock(static_cast<BlockHeader*>(raw), 0, size, category)
                                               : nullptr;
}

inline void* allocMemoryAligned(size_t size, size_t alignment, int32_t category = MemoryGeneral) {
    return alignment <= alignof(std::max_align_t) ? allocMemory(size, category)
                                                  : MemoryDetail::allocAlignedBlock(size, alignment, category);
}

inline void freeMemory(void* block) {
    using namespace MemoryDetail;
    if (!block) return;
    auto* header = static_cast<BlockHeader*>(block) - 1;
    if (tracking()) countRelease(header->category, header->tally);
    mi_free(header);
}

// operator new counts every block as General with the tally of its request,
// and sized delete hands back that request.
inline void freeNewBlock(void* block, size_t size) {
    using namespace MemoryDetail;
    if (!block) return;
    if (tracking()) countRelease(MemoryGeneral, tallyOf(size));
    mi_free(static_cast<BlockHeader*>(block) - 1);
}
#else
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
#endif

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
