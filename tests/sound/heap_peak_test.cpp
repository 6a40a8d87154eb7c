// The heap's peak (tests/support/heap_in_use.h), which the sound tests hold the library's heap
// to: a block handed out and taken back inside a call counts though nothing is left of it
// when the call returns, and so does the block a realloc moves away from until it is freed.
// Blocks of 1 MiB and 64 KiB are counted at their usable size, which is at most a page more.
#include <gtest/gtest.h>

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

}  // namespace
