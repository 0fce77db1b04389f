#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "engine/core/Memory.h"
#include "engine/core/MemoryChecks.h"

TEST(Memory, ChargedSizeRoundsRequestPlusHeaderToFour) {
    struct Case {
        size_t request, charged;
    } cases[] = {{0, 8}, {1, 12}, {4, 12}, {5, 16}, {8, 16}, {9, 20}, {1000, 1008}};
    for (const Case& c : cases) EXPECT_EQ(chargedSize(c.request), c.charged) << c.request;
}

TEST(Memory, AllocateAndFreeMoveCountersOfTheCategory) {
    MemoryStats before = MemorySystem::stats(MemorySound);
    MemoryStats totalBefore = MemorySystem::stats(MemoryTotal);
    void* block = allocMemory(5, MemorySound);
    ASSERT_NE(block, nullptr);
    MemoryStats during = MemorySystem::stats(MemorySound);
    EXPECT_EQ(during.bytes, before.bytes + 16);
    EXPECT_EQ(during.blocks, before.blocks + 1);
    EXPECT_GE(during.maxBytes, during.bytes);
    freeMemory(block);
    MemoryStats after = MemorySystem::stats(MemorySound);
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.blocks, before.blocks);
    EXPECT_EQ(after.allocations, before.allocations + 1);
    EXPECT_EQ(after.deallocations, before.deallocations + 1);
    EXPECT_EQ(after.maxBytes, during.maxBytes);  // the peak stays
    EXPECT_STREQ(after.name, "Sound");
    // Total sums every category.
    MemoryStats totalAfter = MemorySystem::stats(MemoryTotal);
    EXPECT_GE(totalAfter.allocations, totalBefore.allocations + 1);
    EXPECT_STREQ(totalAfter.name, "Total");
}

TEST(Memory, ZeroByteRequestsGiveDistinctBlocksAndNullFreeIsIgnored) {
    MemoryStats before = MemorySystem::stats(MemoryMusic);
    void* a = allocMemory(0, MemoryMusic);
    void* b = allocMemory(0, MemoryMusic);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(MemorySystem::stats(MemoryMusic).bytes, before.bytes + 16);
    freeMemory(nullptr);
    freeMemory(a);
    freeMemory(b);
    EXPECT_EQ(MemorySystem::stats(MemoryMusic).bytes, before.bytes);
}

TEST(Memory, OperatorNewIsTrackedAndKeepsAlignment) {
    MemoryStats before = MemorySystem::stats(MemoryGeneral);
    auto* value = new long double(1.0L);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(value) % 16, 0u);
    EXPECT_GT(MemorySystem::stats(MemoryGeneral).allocations, before.allocations);
    delete value;
    struct alignas(64) Wide {
        char bytes[64];
    };
    auto wide = std::make_unique<Wide>();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide.get()) % 64, 0u);
    auto* nothrowBlock = new (std::nothrow) char[3];
    EXPECT_NE(nothrowBlock, nullptr);
    delete[] nothrowBlock;
}

// Sized delete counts what the header holds without reading it: the
// General counters end where the unsized road leaves them.
TEST(Memory, SizedDeleteCountsAsTheHeaderWould) {
    const size_t sizes[] = {0, 1, 5, 16, 127, 4096, 70000};
    constexpr size_t n = std::size(sizes);
    void* blocks[2 * n];  // not on the heap: only the blocks below are counted
    MemoryStats before = MemorySystem::stats(MemoryGeneral);
    for (size_t i = 0; i < n; ++i) {
        blocks[i] = ::operator new(sizes[i]);
        blocks[n + i] = ::operator new[](sizes[i], std::align_val_t(64));
    }
    int64_t charged = 0;
    for (size_t size : sizes) charged += 2 * int64_t(chargedSize(size));
    MemoryStats during = MemorySystem::stats(MemoryGeneral);
    EXPECT_EQ(during.bytes, before.bytes + charged);
    for (size_t i = 0; i < n; ++i) {
        ::operator delete(blocks[i], sizes[i]);
        ::operator delete[](blocks[n + i], sizes[i], std::align_val_t(64));
    }
    MemoryStats after = MemorySystem::stats(MemoryGeneral);
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.allocations, before.allocations + int64_t(2 * n));
    EXPECT_EQ(after.deallocations, before.deallocations + int64_t(2 * n));
}

#if defined(__SANITIZE_ADDRESS__)
// The checked builds refuse a sized delete that would miscount in the
// normal ones: a wrong size, or a block of another category.
TEST(MemoryDeathTest, SizedDeleteOfAnotherSizeOrCategoryIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            void* block = ::operator new(40);
            ::operator delete(block, 48);
        },
        "charged bytes");
    EXPECT_DEATH(freeNewBlock(allocMemory(40, MemorySound), 40), "category 2");
}
#endif

// A writer the sanitizer does not see: a library built without it.
__attribute__((no_sanitize("address"), noinline)) void scribbleUnseen(void* at) {
    auto* byte = static_cast<volatile unsigned char*>(at);
    *byte = static_cast<unsigned char>(*byte ^ 0x5a);
}

// The checking mode stops at the free of a block whose guards were written
// by code the sanitizer does not see, and at a second free (which the
// sanitizer's own bookkeeping in the freed block used to hide as a bad size);
// code it sees is stopped at the write.
TEST(MemoryDeathTest, CheckingModeCatchesOverwritesAroundABlockAndDoubleFrees) {
    if (!MemorySystem::checksBlocks()) GTEST_SKIP() << "the heap's checking mode is off in this build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        size_t size, alignment;
        ptrdiff_t at;
        const char* message;
    } cases[] = {
        {"the byte before", 40, 0, -1, "the word just before it overwritten"},
        {"the byte before, aligned", 40, 64, -1, "the word just before it overwritten"},
        {"the byte past an odd end", 13, 0, 13, "the word just past its end overwritten"},
        {"the byte past the end, aligned", 100, 64, 100, "the word just past its end overwritten"},
        {"the recorded request", 40, 0, -16, "its header overwritten"},
    };
    for (const Case& c : cases) {
        EXPECT_DEATH(
            {
                char* block = static_cast<char*>(allocMemoryAligned(c.size, c.alignment));
                scribbleUnseen(block + c.at);
                freeMemory(block);
            },
            c.message)
            << c.what;
    }
    for (const Case& c : {cases[0], cases[2]}) {
        EXPECT_DEATH(
            {
                char* block = static_cast<char*>(allocMemory(c.size));
                block[c.at] = 1;
            },
            "use-after-poison")
            << c.what << ", written by instrumented code";
    }
    EXPECT_DEATH(
        {
            // Through a volatile copy, which the compiler cannot follow.
            void* block = ::operator new(64);
            void* volatile again = block;
            ::operator delete(block, 64);
            ::operator delete(again, 64);
        },
        "is freed twice");
    EXPECT_DEATH(
        {
            void* block = allocMemoryAligned(24, 128, MemorySound);
            void* volatile again = block;
            freeMemory(block);
            freeMemory(again);
        },
        "is freed twice");
}

TEST(Memory, HugeRequestFailsWithoutCounting) {
    MemoryStats before = MemorySystem::stats(MemoryGraphics);
    EXPECT_EQ(allocMemory(SIZE_MAX - 4, MemoryGraphics), nullptr);
    EXPECT_EQ(MemorySystem::stats(MemoryGraphics).allocations, before.allocations);
}

TEST(Memory, CountersStayConsistentAcrossThreads) {
    MemoryStats before = MemorySystem::stats(MemoryGraphics);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            std::vector<void*> blocks;
            for (int i = 0; i < 2000; ++i) blocks.push_back(allocMemory(size_t(i % 300), MemoryGraphics));
            for (void* b : blocks) freeMemory(b);
        });
    }
    for (auto& t : threads) t.join();
    MemoryStats after = MemorySystem::stats(MemoryGraphics);
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.allocations, before.allocations + 8000);
    EXPECT_EQ(after.deallocations, before.deallocations + 8000);
    EXPECT_GT(after.maxBytes, before.bytes);
}

// A thread folds its counts only once it holds more than it has folded, so
// the peak of a growth must still be seen after everything is given back.
TEST(Memory, PeakOfAGrowthSurvivesItsRelease) {
    MemoryStats before = MemorySystem::stats(MemoryMusic);
    std::vector<void*> blocks(4096);
    for (void*& b : blocks) b = allocMemory(200, MemoryMusic);
    for (void* b : blocks) freeMemory(b);
    MemoryStats after = MemorySystem::stats(MemoryMusic);
    const int64_t grown = int64_t(blocks.size()) * int64_t(chargedSize(200));
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_GE(after.maxBytes, before.bytes + grown - 16 * 1024);
}

// A thread that first gives back another thread's blocks holds less than
// nothing; its growth after that must still reach the peak and the counts.
TEST(Memory, GrowthAfterFreeingAnotherThreadsBlocksRaisesThePeak) {
    const MemoryStats before = MemorySystem::stats(MemoryGraphics);
    constexpr int kBlocks = 2048;
    const int64_t charged = int64_t(chargedSize(200));
    std::vector<void*> blocks(kBlocks);
    for (void*& b : blocks) b = allocMemory(200, MemoryGraphics);
    MemoryStats held{};
    std::thread([&] {
        for (void* b : blocks) freeMemory(b);
        std::vector<void*> own(2 * kBlocks);
        for (void*& b : own) b = allocMemory(200, MemoryGraphics);
        for (void* b : own) freeMemory(b);
        held = MemorySystem::stats(MemoryGraphics);
    }).join();
    // No report ran at the top, so the peak is the counting's own; each of
    // the two threads may hold up to 16 KiB unfolded.
    EXPECT_GE(held.maxBytes, before.bytes + 2 * kBlocks * charged - 32 * 1024);
    EXPECT_EQ(held.bytes, before.bytes);
    const MemoryStats after = MemorySystem::stats(MemoryGraphics);
    EXPECT_EQ(after.allocations, before.allocations + 3 * kBlocks);
    EXPECT_EQ(after.deallocations, before.deallocations + 3 * kBlocks);
    EXPECT_EQ(after.bytes, before.bytes);
}

// Blocks taken and given back in turn far past what one count word holds
// between folds: every block and byte is still counted.
TEST(Memory, LongChurnKeepsExactCounts) {
    MemoryStats before = MemorySystem::stats(MemorySound);
    constexpr int64_t kPairs = 200000;
    for (int64_t i = 0; i < kPairs; ++i) freeMemory(allocMemory(1000, MemorySound));
    void* held = allocMemory(1000, MemorySound);
    MemoryStats after = MemorySystem::stats(MemorySound);
    EXPECT_EQ(after.allocations, before.allocations + kPairs + 1);
    EXPECT_EQ(after.deallocations, before.deallocations + kPairs);
    EXPECT_EQ(after.bytes, before.bytes + int64_t(chargedSize(1000)));
    freeMemory(held);
}

TEST(Memory, BudgetIsSetAndRead) {
    int64_t old = MemorySystem::budget();
    MemorySystem::setBudget(int64_t(128) << 20);
    EXPECT_EQ(MemorySystem::budget(), int64_t(128) << 20);
    MemorySystem::setBudget(old);
}
