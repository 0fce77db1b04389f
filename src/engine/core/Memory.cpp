#include "engine/core/Memory.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

#if THORNVALE_HEAP_MIMALLOC
#include <mimalloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define THORNVALE_GUARD_HEADERS 1
#endif

namespace {

// The heap under the counters: mimalloc in the normal builds, the system
// heap in the sanitizer builds so that AddressSanitizer sees every block.
#if THORNVALE_HEAP_MIMALLOC
// Start-up fills tens of megabytes (the database above all), where faulting
// in small pages one by one costs more than the work itself: the heap asks
// for 2 MiB pages (transparent huge pages where the system offers them).
// The kernel clears each such page when it is first touched. By default the
// heap hands freed spans back 25 ms after they empty, and the next growth
// (a start-up's buffers come and go all along) faults them in and has them
// cleared again: it keeps them a second instead, still giving them back
// once the program settles.
constexpr long kKeepFreedSpansMs = 1000;
__attribute__((constructor(101))) void configureHeap() {
    mi_option_enable(mi_option_large_os_pages);
    mi_option_set(mi_option_decommit_delay, kKeepFreedSpansMs);
}

inline void* heapAllocate(size_t size) { return mi_malloc(size); }
// A block whose address plus `offset` is aligned.
inline void* heapAllocateAlignedAt(size_t size, size_t alignment, size_t offset) {
    return mi_malloc_aligned_at(size, alignment, offset);
}
inline void heapRelease(void* block) { mi_free(block); }
#else
inline void* heapAllocate(size_t size) { return std::malloc(size); }
inline void* heapAllocateAligned(size_t size, size_t alignment) {
    void* raw = nullptr;
    return posix_memalign(&raw, alignment, size) == 0 ? raw : nullptr;
}
inline void heapRelease(void* block) { std::free(block); }
#endif

// Block layout. The charged size is the classic one ((request + 11) & ~3), but
// the real header is 16 bytes so that every block keeps the 16-byte alignment
// operator new must give on x86-64:
//   offset 0  u64  tally: (charged size << kCountBits) + 1
//   offset 8  i32  category (always a valid one)
//   offset 12 u32  distance from the heap block's start to this header
//   offset 16      user data
// Over mimalloc the header is where the heap's block starts (aligned blocks
// are asked for with the header's room in front of the alignment), so a free
// hands the header straight back without waiting on a read of it.
struct BlockHeader {
    uint64_t tally;
    int32_t category;
    uint32_t offset;
};
static_assert(sizeof(BlockHeader) == 16, "header must keep 16-byte alignment");

// AddressSanitizer sees the header as part of the heap's block, so a stray
// write just in front of a block (an index of -1 or -2) would go unseen
// until the free found a wrong size. The checked builds fence it off while
// the block lives, so such a write is reported where it happens.
#if THORNVALE_GUARD_HEADERS
inline void sealHeader(const BlockHeader* header) { ASAN_POISON_MEMORY_REGION(header, sizeof(BlockHeader)); }
inline void openHeader(const BlockHeader* header) { ASAN_UNPOISON_MEMORY_REGION(header, sizeof(BlockHeader)); }
#else
inline void sealHeader(const BlockHeader*) {}
inline void openHeader(const BlockHeader*) {}
#endif

// Each thread counts into words of its own, one per category for
// allocations and one for releases: the byte count in the high bits, the
// number of blocks in the low kCountBits, so one add counts both. Once the
// thread holds kFlushBytes more than it has folded, it folds its words into
// the shared counters, which keeps the peak ("max bytes") within that of
// exact; a report folds in every thread's words as it reads them. Blocks
// taken and given back in turn (most of the program's churn) never reach
// it, so they fold only when either word reaches kFoldBytes, to keep its
// block count from spilling into the bytes.
constexpr int kCountBits = 24;
constexpr uint64_t kCountMask = (uint64_t(1) << kCountBits) - 1;
constexpr int64_t kFlushBytes = 16 * 1024;
constexpr int64_t kFlushAt = int64_t(kFlushBytes) << kCountBits;
constexpr int64_t kFoldBytes = int64_t(64) << 20;
constexpr uint64_t kFoldAt = uint64_t(kFoldBytes) << kCountBits;
// A thread not yet in the list of counting threads (or gone from it at its
// exit) keeps its words at kParked or above, so that its next count takes
// the slow road, which lists it (or, at exit, folds the count at once).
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
    ThreadTally* next;
    ThreadTally* prev;
};
enum class TallyState : uint8_t { Fresh, Listed, Gone };

constinit thread_local ThreadTally tTally = {
    {kParked, kParked, kParked, kParked, kParked}, {kParked, kParked, kParked, kParked, kParked}, nullptr, nullptr};
constinit thread_local TallyState tState = TallyState::Fresh;

// Written and read under gTallyLock only: a fold takes the lock once instead
// of paying an atomic operation per counter.
struct SharedCounters {
    int64_t bytes[MemoryCategoryCount];
    int64_t maxBytes[MemoryCategoryCount];
    int64_t allocations[MemoryCategoryCount];
    int64_t deallocations[MemoryCategoryCount];
};

SharedCounters gShared;
// Guards the shared counters and the list of counting threads: a thread
// joins and leaves the list, a fold and a report read it.
std::mutex gTallyLock;
ThreadTally* gTallies = nullptr;
std::atomic<bool> gTracking{true};
std::atomic<int64_t> gBudget{0};

const char* const kCategoryNames[MemoryCategoryCount] = {"Total", "General", "Sound", "Graphics", "Music"};

void raiseMax(int64_t& maxValue, int64_t value) {
    if (value > maxValue) maxValue = value;
}

int64_t blocksOf(uint64_t word) { return int64_t(word & kCountMask); }
int64_t bytesOf(uint64_t word) { return int64_t(word >> kCountBits); }

// Moves one category's words (already without kParked) to the shared
// counters; the caller holds gTallyLock.
void fold(int category, uint64_t allocated, uint64_t released) {
    gShared.allocations[category] += blocksOf(allocated);
    gShared.deallocations[category] += blocksOf(released);
    const int64_t delta = bytesOf(allocated) - bytesOf(released);
    raiseMax(gShared.maxBytes[category], gShared.bytes[category] += delta);
    raiseMax(gShared.maxBytes[MemoryTotal], gShared.bytes[MemoryTotal] += delta);
}

// At the thread's exit: its counts go to the shared counters and it leaves
// the list before its words are freed. Anything it frees later (other
// thread-local objects going) is folded one by one.
void leaveTallies() {
    std::lock_guard<std::mutex> lock(gTallyLock);
    for (int c = MemoryGeneral; c < MemoryCategoryCount; ++c) {
        fold(c, tTally.allocated[c].load(std::memory_order_relaxed),
             tTally.released[c].load(std::memory_order_relaxed));
        tTally.allocated[c].store(kParked, std::memory_order_relaxed);
        tTally.released[c].store(kParked, std::memory_order_relaxed);
    }
    if (tTally.prev) {
        tTally.prev->next = tTally.next;
    } else {
        gTallies = tTally.next;
    }
    if (tTally.next) tTally.next->prev = tTally.prev;
    tState = TallyState::Gone;
}

struct TallyLeaver {
    ~TallyLeaver() { leaveTallies(); }
};

void joinTallies() {
    static thread_local TallyLeaver leaver;
    (void)&leaver;
    std::lock_guard<std::mutex> lock(gTallyLock);
    for (int c = MemoryGeneral; c < MemoryCategoryCount; ++c) {
        tTally.allocated[c].store(tTally.allocated[c].load(std::memory_order_relaxed) - kParked,
                                  std::memory_order_relaxed);
        tTally.released[c].store(tTally.released[c].load(std::memory_order_relaxed) - kParked,
                                 std::memory_order_relaxed);
    }
    tTally.prev = nullptr;
    tTally.next = gTallies;
    if (gTallies) gTallies->prev = &tTally;
    gTallies = &tTally;
    tState = TallyState::Listed;
}

// A count that reached a fold: the thread's first, a batch to fold, or one
// after the thread left the list.
__attribute__((noinline)) void settle(int category) {
    if (tState == TallyState::Fresh) joinTallies();
    uint64_t allocated = tTally.allocated[category].load(std::memory_order_relaxed);
    uint64_t released = tTally.released[category].load(std::memory_order_relaxed);
    if (tState == TallyState::Gone) {
        std::lock_guard<std::mutex> lock(gTallyLock);
        fold(category, allocated - kParked, released - kParked);
        tTally.allocated[category].store(kParked, std::memory_order_relaxed);
        tTally.released[category].store(kParked, std::memory_order_relaxed);
        return;
    }
    // Under the lock, so that a report sees the words either here or folded.
    std::lock_guard<std::mutex> lock(gTallyLock);
    tTally.allocated[category].store(0, std::memory_order_relaxed);
    tTally.released[category].store(0, std::memory_order_relaxed);
    fold(category, allocated, released);
}

// This thread alone writes its words: a plain load and store suffice. Only
// an allocation can raise the peak, so only it looks at what the thread
// holds unfolded (the block counts in the low bits move that by less than
// a byte).
inline void countAllocation(int32_t category, uint64_t tally) {
    std::atomic<uint64_t>& word = tTally.allocated[category];
    const uint64_t sum = word.load(std::memory_order_relaxed) + tally;
    word.store(sum, std::memory_order_relaxed);
    const uint64_t released = tTally.released[category].load(std::memory_order_relaxed);
    if (sum >= kFoldAt || int64_t(sum - released) >= kFlushAt) settle(category);
}

inline void countRelease(int32_t category, uint64_t tally) {
    std::atomic<uint64_t>& word = tTally.released[category];
    const uint64_t sum = word.load(std::memory_order_relaxed) + tally;
    word.store(sum, std::memory_order_relaxed);
    if (sum >= kFoldAt) settle(category);
}

// One block of a request: its charged bytes and a count of one.
constexpr uint64_t tallyOf(size_t size) { return (uint64_t(chargedSize(size)) << kCountBits) + 1; }

// Fills in the header of a block just taken from the heap and counts it.
inline void* startBlock(BlockHeader* header, uint32_t offset, size_t size, int32_t category) {
    if (uint32_t(category - 1) >= uint32_t(MemoryCategoryCount - 1)) category = MemoryGeneral;
    const uint64_t tally = tallyOf(size);
    header->tally = tally;
    header->category = category;
    header->offset = offset;
    sealHeader(header);
    if (gTracking.load(std::memory_order_relaxed)) countAllocation(category, tally);
    return header + 1;
}

void* allocAligned(size_t size, int32_t category, size_t alignment) {
    if (size > kMaxRequest) return nullptr;
    if (alignment < alignof(std::max_align_t)) alignment = alignof(std::max_align_t);
#if THORNVALE_HEAP_MIMALLOC
    void* raw = alignment == alignof(std::max_align_t)
                    ? heapAllocate(size + sizeof(BlockHeader))
                    : heapAllocateAlignedAt(size + sizeof(BlockHeader), alignment, sizeof(BlockHeader));
    if (!raw) return nullptr;
    return startBlock(static_cast<BlockHeader*>(raw), 0, size, category);
#else
    // Room for the header in front of an aligned user pointer.
    size_t lead = alignment > sizeof(BlockHeader) ? alignment : sizeof(BlockHeader);
    void* raw = alignment == alignof(std::max_align_t) ? heapAllocate(size + lead)
                                                       : heapAllocateAligned(size + lead, alignment);
    if (!raw) return nullptr;
    auto* header = reinterpret_cast<BlockHeader*>(static_cast<char*>(raw) + lead) - 1;
    return startBlock(header, static_cast<uint32_t>(lead - sizeof(BlockHeader)), size, category);
#endif
}

// The common request, without the aligned road's tests.
inline void* allocPlain(size_t size, int32_t category) {
#if THORNVALE_HEAP_MIMALLOC
    if (size > kMaxRequest) return nullptr;
    void* raw = heapAllocate(size + sizeof(BlockHeader));
    return raw ? startBlock(static_cast<BlockHeader*>(raw), 0, size, category) : nullptr;
#else
    return allocAligned(size, category, 0);
#endif
}

}  // namespace

void* allocMemory(size_t size, int32_t category) { return allocPlain(size, category); }

// operator new's road: one call from it to the heap.
void* allocMemoryAligned(size_t size, size_t alignment, int32_t category) {
    return alignment <= alignof(std::max_align_t) ? allocPlain(size, category)
                                                  : allocAligned(size, category, alignment);
}

void freeMemory(void* block) {
    if (!block) return;
    auto* header = static_cast<BlockHeader*>(block) - 1;
    openHeader(header);
    if (gTracking.load(std::memory_order_relaxed)) {
        const int32_t category = header->category;
        countRelease(category, header->tally);
    }
#if THORNVALE_HEAP_MIMALLOC
    heapRelease(header);
#else
    heapRelease(reinterpret_cast<char*>(header) - header->offset);
#endif
}

void freeNewBlock(void* block, size_t size) {
    if (!block) return;
#if THORNVALE_HEAP_MIMALLOC
    // operator new counts every block as General with the tally of its
    // request, and sized delete hands back that request.
    if (gTracking.load(std::memory_order_relaxed)) countRelease(MemoryGeneral, tallyOf(size));
    heapRelease(static_cast<BlockHeader*>(block) - 1);
#else
    // The checked builds hold every sized delete to what the header says:
    // a size or heap that differs would make the normal builds miscount.
    const auto* header = static_cast<const BlockHeader*>(block) - 1;
    openHeader(header);
    if (header->category != MemoryGeneral || header->tally != tallyOf(size)) {
        std::fprintf(stderr, "freeNewBlock: a block of %llu charged bytes (category %d) freed as a request of %zu\n",
                     (unsigned long long)(header->tally >> kCountBits), int(header->category), size);
        std::abort();
    }
    freeMemory(block);
#endif
}

namespace MemorySystem {

void init() { gTracking.store(true); }
void shutdown() { gTracking.store(false); }
bool isTracking() { return gTracking.load(); }

MemoryStats stats(int32_t category) {
    MemoryStats s{};
    if (category < 0 || category >= MemoryCategoryCount) return s;
    s.name = kCategoryNames[category];
    int first = category == MemoryTotal ? MemoryGeneral : category;
    int last = category == MemoryTotal ? MemoryCategoryCount - 1 : category;
    {
        std::lock_guard<std::mutex> lock(gTallyLock);
        for (int c = first; c <= last; ++c) {
            s.allocations += gShared.allocations[c];
            s.deallocations += gShared.deallocations[c];
            s.bytes += gShared.bytes[c];
            for (const ThreadTally* t = gTallies; t; t = t->next) {
                uint64_t allocated = t->allocated[c].load(std::memory_order_relaxed);
                uint64_t released = t->released[c].load(std::memory_order_relaxed);
                s.allocations += blocksOf(allocated);
                s.deallocations += blocksOf(released);
                s.bytes += bytesOf(allocated) - bytesOf(released);
            }
        }
        // Unfolded bytes may sit above the recorded peak; fold them in.
        raiseMax(gShared.maxBytes[category], s.bytes);
        s.maxBytes = gShared.maxBytes[category];
    }
    s.blocks = s.allocations - s.deallocations;
    return s;
}

int64_t totalBytes() { return stats(MemoryTotal).bytes; }

int64_t budget() { return gBudget.load(std::memory_order_relaxed); }
void setBudget(int64_t bytes) { gBudget.store(bytes, std::memory_order_relaxed); }

}  // namespace MemorySystem
