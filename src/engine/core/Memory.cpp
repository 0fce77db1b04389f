#include "engine/core/Memory.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

#if THORNVALE_HEAP_MIMALLOC
#include <mimalloc.h>
#endif

#include "engine/core/MemoryChecks.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#define THORNVALE_GUARD_HEADERS 1
#endif

#if THORNVALE_HEAP_CHECKS && (THORNVALE_HEAP_MIMALLOC || !THORNVALE_GUARD_HEADERS)
#error "the heap's checking mode needs the sanitizer build's system heap"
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
// once the program settles. A new thread's first span takes 2 MiB pages
// too (the heap would otherwise fault it in by small pages): the database
// load's helper threads, new at each load, fill their spans with whole files.
constexpr long kKeepFreedSpansMs = 1000;
__attribute__((constructor(101))) void configureHeap() {
    mi_option_enable(mi_option_large_os_pages);
    mi_option_set(mi_option_decommit_delay, kKeepFreedSpansMs);
    mi_option_set(mi_option_eager_commit_delay, 0);
}

inline void* heapAllocate(size_t size) { return mi_malloc(size); }
// A block whose address plus `offset` is aligned.
inline void* heapAllocateAlignedAt(size_t size, size_t alignment, size_t offset) {
    return mi_malloc_aligned_at(size, alignment, offset);
}
#else
inline void* heapAllocate(size_t size) { return std::malloc(size); }
inline void* heapAllocateAligned(size_t size, size_t alignment) {
    void* raw = nullptr;
    return posix_memalign(&raw, alignment, size) == 0 ? raw : nullptr;
}
inline void heapRelease(void* block) { std::free(block); }
#endif

using namespace MemoryDetail;

// AddressSanitizer sees the header as part of the heap's block, so a stray
// write just in front of a block (an index of -1 or -2) would go unseen
// until the free found a wrong size. The checked builds fence it off while
// the block lives, so such a write is reported where it happens.
#if THORNVALE_GUARD_HEADERS
inline void sealHeader(const BlockHeader* header) { ASAN_POISON_MEMORY_REGION(header, sizeof(BlockHeader)); }
inline void openHeader(const BlockHeader* header) { ASAN_UNPOISON_MEMORY_REGION(header, sizeof(BlockHeader)); }
#elif !THORNVALE_HEAP_MIMALLOC
inline void sealHeader(const BlockHeader*) {}
inline void openHeader(const BlockHeader*) {}
#endif

enum class TallyState : uint8_t { Fresh, Listed, Gone };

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

// The limit of an allocations word: see Memory.h.
void setLimit(int category, uint64_t released) {
    tTally.limit[category] = released + kFlushAt < kFoldAt ? released + kFlushAt : kFoldAt;
}

// At the thread's exit: its counts go to the shared counters and it leaves
// the list before its words are freed. Anything it frees later (other
// thread-local objects going) is folded one by one.
void leaveTallies() {
    std::lock_guard<std::mutex> lock(gTallyLock);
    for (int c = MemoryGeneral; c < MemoryCategoryCount; ++c) {
        fold(c, tTally.allocated[c].load(std::memory_order_relaxed),
             tTally.released[c].load(std::memory_order_relaxed));
        tTally.allocated[c].store(0, std::memory_order_relaxed);
        tTally.released[c].store(kParked, std::memory_order_relaxed);
        tTally.limit[c] = 0;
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
        const uint64_t released = tTally.released[c].load(std::memory_order_relaxed) - kParked;
        tTally.released[c].store(released, std::memory_order_relaxed);
        setLimit(c, released);
    }
    tTally.prev = nullptr;
    tTally.next = gTallies;
    if (gTallies) gTallies->prev = &tTally;
    gTallies = &tTally;
    tState = TallyState::Listed;
}

#if !THORNVALE_HEAP_MIMALLOC
// A block of a checked build: the header sealed while the block lives.
inline void* startSealedBlock(BlockHeader* header, uint32_t offset, size_t size, int32_t category) {
    void* block = startBlock(header, offset, size, category);
    sealHeader(header);
    return block;
}
#endif

#if THORNVALE_HEAP_CHECKS
// The checking mode. The sanitizer sees every write of our own code, but not
// one of a library built without it, nor a free racing another free of the
// same block: the second reads a header the heap is already writing its own
// bookkeeping into. So between the header and the block sit the request and
// a canary word, another canary word follows the block, all fenced off while
// the block lives and compared at its free, where a bad one stops the program
// with the block's story (where it was taken and freed). A free turns the
// canary into kFreedMark before the heap takes the block back; the heap keeps
// freed blocks poisoned and unused for a while (its quarantine), and the
// guards are read around the sanitizer's checks, so a second free is told
// apart from an overwrite instead of reading its header as a live one.
//   offset 0   BlockHeader
//   offset 16  u64 request
//   offset 24  u64 canary
//   offset 32  user data, then u64 canary (unaligned)
constexpr size_t kFrontGuard = sizeof(BlockHeader) + 2 * sizeof(uint64_t);
constexpr size_t kBackGuard = sizeof(uint64_t);
constexpr uint64_t kCanarySeed = 0x7c3a91e55d0b4f27;
constexpr uint64_t kFreedMark = 0xfdfdfdfdfdfdfdfd;
static_assert(kFrontGuard % alignof(std::max_align_t) == 0, "the guards must keep the block's alignment");

// Tied to the block's address, so that a header copied from another block
// does not pass.
uint64_t canaryOf(const void* block) { return kCanarySeed ^ reinterpret_cast<uintptr_t>(block); }

struct __attribute__((packed)) UnalignedWord {
    uint64_t value;
};

__attribute__((no_sanitize("address"), noinline)) uint64_t peekWord(const char* at) {
    return reinterpret_cast<const volatile UnalignedWord*>(at)->value;
}

__attribute__((no_sanitize("address"), noinline)) void pokeWord(char* at, uint64_t value) {
    reinterpret_cast<volatile UnalignedWord*>(at)->value = value;
}

__attribute__((no_sanitize("address"), noinline)) int32_t peekCategory(const char* block) {
    return reinterpret_cast<const volatile BlockHeader*>(block - kFrontGuard)->category;
}

[[noreturn]] void refuseBlock(const void* block, const char* what) {
    std::fprintf(stderr, "freeMemory: the block at %p %s\n", block, what);
    __sanitizer_print_stack_trace();
    __asan_describe_address(const_cast<void*>(block));
    std::abort();
}

void* allocChecked(size_t size, int32_t category, size_t alignment) {
    const size_t lead = alignment > kFrontGuard ? alignment : kFrontGuard;
    void* raw = alignment == alignof(std::max_align_t) ? heapAllocate(lead + size + kBackGuard)
                                                       : heapAllocateAligned(lead + size + kBackGuard, alignment);
    if (!raw) return nullptr;
    char* block = static_cast<char*>(raw) + lead;
    auto* header = reinterpret_cast<BlockHeader*>(block - kFrontGuard);
    startBlock(header, static_cast<uint32_t>(lead - kFrontGuard), size, category);
    pokeWord(block - 16, size);
    pokeWord(block - 8, canaryOf(block));
    pokeWord(block + size, canaryOf(block));
    ASAN_POISON_MEMORY_REGION(header, kFrontGuard);
    ASAN_POISON_MEMORY_REGION(block + size, kBackGuard);
    return block;
}

// Every guard of a block about to be freed; the header is valid after it.
void checkBlock(const void* block) {
    const char* at = static_cast<const char*>(block);
    const uint64_t canary = peekWord(at - 8);
    if (canary == kFreedMark) refuseBlock(block, "is freed twice");
    if (canary != canaryOf(block)) {
        refuseBlock(block, "has the word just before it overwritten (or is no block of this heap)");
    }
    const uint64_t request = peekWord(at - 16);
    const int32_t category = peekCategory(at);
    if (request > kMaxRequest || peekWord(at - kFrontGuard) != tallyOf(request) ||
        uint32_t(category - 1) >= uint32_t(MemoryCategoryCount - 1)) {
        refuseBlock(block, "has its header overwritten");
    }
    if (peekWord(at + request) != canaryOf(block)) refuseBlock(block, "has the word just past its end overwritten");
}

void releaseChecked(void* block) {
    char* at = static_cast<char*>(block);
    auto* header = reinterpret_cast<BlockHeader*>(at - kFrontGuard);
    pokeWord(at - 8, kFreedMark);
    ASAN_UNPOISON_MEMORY_REGION(header, sizeof(BlockHeader));
    if (tracking()) countRelease(header->category, header->tally);
    heapRelease(reinterpret_cast<char*>(header) - header->offset);
}
#endif

void* allocAligned(size_t size, int32_t category, size_t alignment) {
    if (size > kMaxRequest) return nullptr;
    if (alignment < alignof(std::max_align_t)) alignment = alignof(std::max_align_t);
#if THORNVALE_HEAP_CHECKS
    return allocChecked(size, category, alignment);
#elif THORNVALE_HEAP_MIMALLOC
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
    return startSealedBlock(header, static_cast<uint32_t>(lead - sizeof(BlockHeader)), size, category);
#endif
}

}  // namespace

constinit thread_local ThreadTally MemoryDetail::tTally = {
    {0, 0, 0, 0, 0}, {kParked, kParked, kParked, kParked, kParked}, {0, 0, 0, 0, 0}, nullptr, nullptr};
constinit std::atomic<bool> MemoryDetail::gTracking{true};

// A count that reached a fold: the thread's first, a batch to fold, or one
// after the thread left the list.
void MemoryDetail::settle(int category) {
    if (tState == TallyState::Fresh) joinTallies();
    const uint64_t allocated = tTally.allocated[category].load(std::memory_order_relaxed);
    uint64_t released = tTally.released[category].load(std::memory_order_relaxed);
    if (tState == TallyState::Gone) {
        std::lock_guard<std::mutex> lock(gTallyLock);
        fold(category, allocated, released - kParked);
        tTally.allocated[category].store(0, std::memory_order_relaxed);
        tTally.released[category].store(kParked, std::memory_order_relaxed);
        return;
    }
    if (allocated >= kFoldAt || released >= kFoldAt || int64_t(allocated - released) >= kFlushAt) {
        // Under the lock, so that a report sees the words either here or folded.
        std::lock_guard<std::mutex> lock(gTallyLock);
        tTally.allocated[category].store(0, std::memory_order_relaxed);
        tTally.released[category].store(0, std::memory_order_relaxed);
        fold(category, allocated, released);
        released = 0;
    }
    setLimit(category, released);
}

void* MemoryDetail::allocAlignedBlock(size_t size, size_t alignment, int32_t category) {
    return allocAligned(size, category, alignment);
}

#if !THORNVALE_HEAP_MIMALLOC
void* allocMemory(size_t size, int32_t category) { return allocAligned(size, category, 0); }

void* allocMemoryAligned(size_t size, size_t alignment, int32_t category) {
    return allocAligned(size, category, alignment);
}

#if THORNVALE_HEAP_CHECKS
void freeMemory(void* block) {
    if (!block) return;
    checkBlock(block);
    releaseChecked(block);
}

void freeNewBlock(void* block, size_t size) {
    if (!block) return;
    checkBlock(block);
    const int32_t category = peekCategory(static_cast<const char*>(block));
    const uint64_t request = peekWord(static_cast<const char*>(block) - 16);
    if (category != MemoryGeneral || tallyOf(request) != tallyOf(size)) {
        std::fprintf(stderr, "freeNewBlock: a block of %llu charged bytes (category %d) freed as a request of %zu\n",
                     (unsigned long long)chargedSize(request), int(category), size);
        std::abort();
    }
    releaseChecked(block);
}
#else
void freeMemory(void* block) {
    if (!block) return;
    auto* header = static_cast<BlockHeader*>(block) - 1;
    openHeader(header);
    if (tracking()) countRelease(header->category, header->tally);
    heapRelease(reinterpret_cast<char*>(header) - header->offset);
}

// The checked builds hold every sized delete to what the header says: a
// size or heap that differs would make the normal builds miscount.
void freeNewBlock(void* block, size_t size) {
    if (!block) return;
    const auto* header = static_cast<const BlockHeader*>(block) - 1;
    openHeader(header);
    if (header->category != MemoryGeneral || header->tally != tallyOf(size)) {
        std::fprintf(stderr, "freeNewBlock: a block of %llu charged bytes (category %d) freed as a request of %zu\n",
                     (unsigned long long)(header->tally >> kCountBits), int(header->category), size);
        std::abort();
    }
    freeMemory(block);
}
#endif
#endif

#if THORNVALE_HEAP_CHECKS
bool MemorySystem::checksBlocks() { return true; }
#else
bool MemorySystem::checksBlocks() { return false; }
#endif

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
