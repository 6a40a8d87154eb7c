// The heap's peak (tests/support/heap_in_use.h), which the sound tests hold the library's heap
// to: a block handed out and taken back inside a call counts though nothing is left of it
// when the call returns, and so does the block a realloc moves away from until it is freed,
// and the blocks of the allocations that align them. Blocks of 1 MiB and 64 KiB are counted
// at their usable size, which is at most a page more.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tests/support/heap_in_use.h"

namespace {

constexpr std::int64_t kPeakBlock = std::int64_t{1} << 20;
constexpr std::int64_t kPeakSmallBlock = std::int64_t{64} << 10;
constexpr std::int64_t kPeakPage = 4096;

// Keeps the compiler from taking an allocation whose block is never read away.
void KeepPeakBlock(void* block) { asm volatile("" : : "r"(block) : "memory"); }

// A call that takes 1 MiB and gives it back, and leaves 100 bytes behind.
[[gnu::noinline]] void* TakeAMegabyteForAMoment() {
    void* block = std::malloc(static_cast<std::size_t>(kPeakBlock));
    std::memset(block, 1, static_cast<std::size_t>(kPeakBlock));
    KeepPeakBlock(block);
    std::free(block);
    return std::malloc(100);
}

TEST(HeapPeak, CountsABlockTakenAndGivenBackInsideACall) {
    ResetHeapPeak();
    void* kept = TakeAMegabyteForAMoment();
    const std::int64_t peak = HeapPeakSinceReset();
    KeepPeakBlock(kept);
    std::free(kept);
    EXPECT_GE(peak, kPeakBlock);
    EXPECT_LE(peak, kPeakBlock + 100 + 2 * kPeakPage);
    // A new peak starts where the heap stands.
    ResetHeapPeak();
    EXPECT_EQ(HeapPeakSinceReset(), 0);
}

// A block of 64 KiB grown to 1 MiB is moved, in every build (the sanitizers' realloc always
// moves a block, and so does the test program's own), and both are counted at once: the peak
// is that of an allocator that copies what it grows, even where the C library's could grow
// the block where it is (here it could: nothing follows it).
TEST(HeapPeak, CountsTheBlockAReallocMovesFromUntilItIsFreed) {
    char* small = static_cast<char*>(std::malloc(static_cast<std::size_t>(kPeakSmallBlock)));
    ASSERT_NE(small, nullptr);
    std::memset(small, 1, static_cast<std::size_t>(kPeakSmallBlock));
    ResetHeapPeak();
    char* grown = static_cast<char*>(std::realloc(small, static_cast<std::size_t>(kPeakBlock)));
    ASSERT_NE(grown, nullptr);
    const std::int64_t peak = HeapPeakSinceReset();
    EXPECT_EQ(grown[kPeakSmallBlock - 1], 1);
    EXPECT_NE(grown, small);
    std::free(grown);
    EXPECT_GE(peak, kPeakBlock);
    EXPECT_LE(peak, kPeakBlock + 2 * kPeakPage);
}

// The allocations that align their blocks, each taking a block of the size given at the
// alignment given.
struct AlignedAllocation {
    const char* name;
    std::size_t alignment;
    void* (*take)(std::size_t alignment, std::size_t size);
};

const AlignedAllocation kAlignedAllocations[] = {
    {"aligned_alloc", 64, [](std::size_t alignment, std::size_t size) { return aligned_alloc(alignment, size); }},
    {"posix_memalign", 64,
     [](std::size_t alignment, std::size_t size) {
         void* block = nullptr;
         return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
     }},
    {"memalign", 64, [](std::size_t alignment, std::size_t size) { return memalign(alignment, size); }},
    {"valloc", kPeakPage, [](std::size_t, std::size_t size) { return valloc(size); }},
    {"pvalloc", kPeakPage, [](std::size_t, std::size_t size) { return pvalloc(size); }},
};

// A block of 1 MiB aligned counts while it is held, and once it is freed the count stands
// where it stood before it: a block of 1 MiB taken next raises the peak no higher.
TEST(HeapPeak, CountsAnAlignedBlockUntilItIsFreed) {
    constexpr auto kBlock = static_cast<std::size_t>(kPeakBlock);
    for (const AlignedAllocation& allocation : kAlignedAllocations) {
        SCOPED_TRACE(allocation.name);
        ResetHeapPeak();
        void* block = allocation.take(allocation.alignment, kBlock);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % allocation.alignment, 0u);
        std::memset(block, 1, kBlock);
        KeepPeakBlock(block);
        const std::int64_t held = HeapPeakSinceReset();
        std::free(block);
        void* next = std::malloc(kBlock);
        ASSERT_NE(next, nullptr);
        std::memset(next, 1, kBlock);
        KeepPeakBlock(next);
        const std::int64_t after = HeapPeakSinceReset();
        std::free(next);
        EXPECT_GE(held, kPeakBlock);
        EXPECT_LE(held, kPeakBlock + 2 * kPeakPage);
        EXPECT_LE(after, kPeakBlock + 2 * kPeakPage);
    }
}

}  // namespace
