#include "engine/core/Memory.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Block layout. The charged size is the classic one ((request + 11) & ~3), but
// the real header is 16 bytes so that every block keeps the 16-byte alignment
// operator new must give on x86-64:
//   offset 0  u64  charged size
//   offset 8  i32  category
//   offset 12 u32  distance from the heap block's start to this header
//   offset 16      user data
namespace {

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

ThreadSlot* slotForThread() {
    ThreadSlot* slot = tSlot;
    if (slot) return slot;
    int index = gSlotsUsed.fetch_add(1, std::memory_order_relaxed);
    if (index >= kSlots) {
        slot = &gSlots[kSlots];
        slot->shared.store(true, std::memory_order_relaxed);
    } else {
        slot = &gSlots[index];
    }
    tSlot = slot;
    return slot;
}

inline void bump(std::atomic<int64_t>& counter, int64_t delta, bool shared) {
    if (shared)
        counter.fetch_add(delta, std::memory_order_relaxed);
    else
        counter.store(counter.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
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

void flush(ThreadSlot* slot, int32_t category) {
    int64_t delta = slot->pendingBytes[category].exchange(0, std::memory_order_relaxed);
    int64_t now = gShared.bytes[category].fetch_add(delta, std::memory_order_relaxed) + delta;
    raiseMax(gShared.maxBytes[category], now);
    int64_t total = gShared.bytes[MemoryTotal].fetch_add(delta, std::memory_order_relaxed) + delta;
    raiseMax(gShared.maxBytes[MemoryTotal], total);
}

void count(int32_t category, int64_t bytes, bool allocation) {
    if (!gTracking.load(std::memory_order_relaxed)) return;
    if (category <= MemoryTotal || category >= MemoryCategoryCount) category = MemoryGeneral;
    ThreadSlot* slot = slotForThread();
    bool shared = slot->shared.load(std::memory_order_relaxed);
    if (allocation) {
        bump(slot->allocations[category], 1, shared);
        bump(slot->pendingBytes[category], bytes, shared);
    } else {
        bump(slot->deallocations[category], 1, shared);
        bump(slot->pendingBytes[category], -bytes, shared);
    }
    int64_t pending = slot->pendingBytes[category].load(std::memory_order_relaxed);
    if (pending >= kFlushBytes || pending <= -kFlushBytes) flush(slot, category);
}

void* allocAligned(size_t size, int32_t category, size_t alignment) {
    if (alignment < alignof(std::max_align_t)) alignment = alignof(std::max_align_t);
    // Room for the header in front of an aligned user pointer.
    size_t lead = alignment > sizeof(BlockHeader) ? alignment : sizeof(BlockHeader);
    if (size > SIZE_MAX - lead - alignment) return nullptr;
    void* raw = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        raw = std::malloc(size + lead);
    } else if (posix_memalign(&raw, alignment, size + lead) != 0) {
        raw = nullptr;
    }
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
    count(header->category, static_cast<int64_t>(header->charged), false);
    std::free(reinterpret_cast<char*>(header) - header->offset);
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
