#include "engine/core/Memory.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if THORNVALE_HEAP_MIMALLOC
#include <mimalloc.h>
#endif

// Block layout. The charged size is the classic one ((request + 11) & ~3), but
// the real header is 16 bytes so that every block keeps the 16-byte alignment
// operator new must give on x86-64:
//   offset 0  u64  charged size
//   offset 8  i32  category
//   offset 12 u32  distance from the heap block's start to this header
//   offset 16      user data
namespace {

// The heap under the counters: mimalloc in the normal builds, the system
// heap in the sanitizer builds so that AddressSanitizer sees every block.
#if THORNVALE_HEAP_MIMALLOC
// Start-up fills tens of megabytes (the database above all), where faulting
// in small pages one by one costs more than the work itself: the heap asks
// for 2 MiB pages (transparent huge pages where the system offers them).
__attribute__((constructor(101))) void configureHeap() { mi_option_enable(mi_option_large_os_pages); }

inline void* heapAllocate(size_t size) { return mi_malloc(size); }
inline void* heapAllocateAligned(size_t size, size_t alignment) { return mi_malloc_aligned(size, alignment); }
inline void heapRelease(void* block) { mi_free(block); }
#else
inline void* heapAllocate(size_t size) { return std::malloc(size); }
inline void* heapAllocateAligned(size_t size, size_t alignment) {
    void* raw = nullptr;
    return posix_memalign(&raw, alignment, size) == 0 ? raw : nullptr;
}
inline void heapRelease(void* block) { std::free(block); }
#endif

struct BlockHeader {
    uint64_t charged;
    int32_t category;
    uint32_t offset;
};
static_assert(sizeof(BlockHeader) == 16, "header must keep 16-byte alignment");

// Counters are kept per thread so the hot path needs no locked instruction:
// each slot has a single writer, readers sum the slots. Bytes are flushed to a
// shared counter in batches so the peak ("max bytes") stays close to exact.
constexpr int kSlots = 128;
constexpr int64_t kFlushBytes = 16 * 1024;

struct alignas(64) ThreadSlot {
    std::atomic<int64_t> pendingBytes[MemoryCategoryCount];
    std::atomic<int64_t> allocations[MemoryCategoryCount];
    std::atomic<int64_t> deallocations[MemoryCategoryCount];
    std::atomic<bool> shared;  // the overflow slot, written by many threads
};

struct alignas(64) SharedCounters {
    std::atomic<int64_t> bytes[MemoryCategoryCount];
    std::atomic<int64_t> maxBytes[MemoryCategoryCount];
};

ThreadSlot gSlots[kSlots + 1];  // the last one is the overflow slot
std::atomic<int> gSlotsUsed{0};
SharedCounters gShared;
std::atomic<bool> gTracking{true};
std::atomic<int64_t> gBudget{0};
thread_local ThreadSlot* tSlot = nullptr;

const char* const kCategoryNames[MemoryCategoryCount] = {"Total", "General", "Sound", "Graphics", "Music"};

// A thread's first count claims a slot; past kSlots threads share the last.
__attribute__((noinline)) ThreadSlot* claimSlot() {
    int index = gSlotsUsed.fetch_add(1, std::memory_order_relaxed);
    ThreadSlot* slot;
    if (index >= kSlots) {
        slot = &gSlots[kSlots];
        slot->shared.store(true, std::memory_order_relaxed);
    } else {
        slot = &gSlots[index];
    }
    tSlot = slot;
    return slot;
}

void raiseMax(std::atomic<int64_t>& maxValue, int64_t value) {
    int64_t seen = maxValue.load(std::memory_order_relaxed);
    while (value > seen && !maxValue.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {}
}

int64_t pendingSum(int32_t category) {
    int64_t sum = 0;
    for (auto& slot : gSlots) sum += slot.pendingBytes[category].load(std::memory_order_relaxed);
    return sum;
}

__attribute__((noinline)) void flush(ThreadSlot* slot, int32_t category) {
    int64_t delta = slot->pendingBytes[category].exchange(0, std::memory_order_relaxed);
    int64_t now = gShared.bytes[category].fetch_add(delta, std::memory_order_relaxed) + delta;
    raiseMax(gShared.maxBytes[category], now);
    int64_t total = gShared.bytes[MemoryTotal].fetch_add(delta, std::memory_order_relaxed) + delta;
    raiseMax(gShared.maxBytes[MemoryTotal], total);
}

// The overflow slot has many writers: every update is an atomic add.
__attribute__((noinline)) void countShared(ThreadSlot* slot, int32_t category, int64_t delta, bool allocation) {
    (allocation ? slot->allocations : slot->deallocations)[category].fetch_add(1, std::memory_order_relaxed);
    int64_t pending = slot->pendingBytes[category].fetch_add(delta, std::memory_order_relaxed) + delta;
    if (pending >= kFlushBytes || pending <= -kFlushBytes) flush(slot, category);
}

// delta: the block's charged size, negative for a release. A slot of its
// own is written by this thread alone: plain loads and stores suffice.
inline void count(int32_t category, int64_t delta, bool allocation) {
    if (!gTracking.load(std::memory_order_relaxed)) return;
    if (uint32_t(category - 1) >= uint32_t(MemoryCategoryCount - 1)) category = MemoryGeneral;
    ThreadSlot* slot = tSlot;
    if (!slot) slot = claimSlot();
    if (slot->shared.load(std::memory_order_relaxed)) {
        countShared(slot, category, delta, allocation);
        return;
    }
    std::atomic<int64_t>& events = (allocation ? slot->allocations : slot->deallocations)[category];
    events.store(events.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    int64_t pending = slot->pendingBytes[category].load(std::memory_order_relaxed) + delta;
    slot->pendingBytes[category].store(pending, std::memory_order_relaxed);
    if (uint64_t(pending + kFlushBytes) > uint64_t(2 * kFlushBytes)) flush(slot, category);
}

void* allocAligned(size_t size, int32_t category, size_t alignment) {
    if (alignment < alignof(std::max_align_t)) alignment = alignof(std::max_align_t);
    // Room for the header in front of an aligned user pointer.
    size_t lead = alignment > sizeof(BlockHeader) ? alignment : sizeof(BlockHeader);
    if (size > SIZE_MAX - lead - alignment) return nullptr;
    void* raw = alignment <= alignof(std::max_align_t) ? heapAllocate(size + lead)
                                                       : heapAllocateAligned(size + lead, alignment);
    if (!raw) return nullptr;
    char* user = static_cast<char*>(raw) + lead;
    auto* header = reinterpret_cast<BlockHeader*>(user) - 1;
    header->charged = chargedSize(size);
    header->category = category;
    header->offset = static_cast<uint32_t>(lead - sizeof(BlockHeader));
    count(category, static_cast<int64_t>(header->charged), true);
    return user;
}

void* newOrThrow(size_t size, size_t alignment) {
    for (;;) {
        if (void* block = allocAligned(size, MemoryGeneral, alignment)) return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

}  // namespace

void* allocMemory(size_t size, int32_t category) { return allocAligned(size, category, 0); }

void freeMemory(void* block) {
    if (!block) return;
    auto* header = static_cast<BlockHeader*>(block) - 1;
    count(header->category, -static_cast<int64_t>(header->charged), false);
    heapRelease(reinterpret_cast<char*>(header) - header->offset);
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
    for (int c = first; c <= last; ++c) {
        for (auto& slot : gSlots) {
            s.allocations += slot.allocations[c].load(std::memory_order_relaxed);
            s.deallocations += slot.deallocations[c].load(std::memory_order_relaxed);
        }
        s.bytes += gShared.bytes[c].load(std::memory_order_relaxed) + pendingSum(c);
    }
    s.blocks = s.allocations - s.deallocations;
    // Unflushed bytes may sit above the recorded peak; fold them in.
    raiseMax(gShared.maxBytes[category], s.bytes);
    s.maxBytes = gShared.maxBytes[category].load(std::memory_order_relaxed);
    return s;
}

int64_t totalBytes() {
    int64_t sum = 0;
    for (int c = MemoryGeneral; c < MemoryCategoryCount; ++c)
        sum += gShared.bytes[c].load(std::memory_order_relaxed) + pendingSum(c);
    return sum;
}

int64_t budget() { return gBudget.load(std::memory_order_relaxed); }
void setBudget(int64_t bytes) { gBudget.store(bytes, std::memory_order_relaxed); }

}  // namespace MemorySystem

// The program's global allocation functions.
void* operator new(size_t size) { return newOrThrow(size, 0); }
void* operator new[](size_t size) { return newOrThrow(size, 0); }
void* operator new(size_t size, std::align_val_t al) { return newOrThrow(size, static_cast<size_t>(al)); }
void* operator new[](size_t size, std::align_val_t al) { return newOrThrow(size, static_cast<size_t>(al)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocAligned(size, MemoryGeneral, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocAligned(size, MemoryGeneral, 0); }
void* operator new(size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return allocAligned(size, MemoryGeneral, static_cast<size_t>(al));
}
void* operator new[](size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return allocAligned(size, MemoryGeneral, static_cast<size_t>(al));
}
void operator delete(void* block) noexcept { freeMemory(block); }
void operator delete[](void* block) noexcept { freeMemory(block); }
void operator delete(void* block, size_t) noexcept { freeMemory(block); }
void operator delete[](void* block, size_t) noexcept { freeMemory(block); }
void operator delete(void* block, std::align_val_t) noexcept { freeMemory(block); }
void operator delete[](void* block, std::align_val_t) noexcept { freeMemory(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { freeMemory(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { freeMemory(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { freeMemory(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { freeMemory(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { freeMemory(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { freeMemory(block); }
