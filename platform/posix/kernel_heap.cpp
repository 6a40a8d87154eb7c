// The process heap over the C library's allocator. Blocks remember their size in a
// small prefix so that a resize can zero-fill exactly the bytes it adds. Tests can make
// large requests fail, and can have each block followed by a canary that its release
// looks at (platform_hooks.h): writes past a block's end that the sanitizer does not see,
// as a library's own code makes them, are counted there.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/kernel.h"
#include "platform/platform_hooks.h"
#include "platform/posix/kernel_object.h"

namespace {

struct HeapObject : KernelObject {};

// The prefix keeps the 16-byte alignment of the C library's blocks.
struct alignas(16) BlockPrefix {
    std::size_t size;
    std::size_t canary;  // bytes of canary after the block (0 without)
};

HeapObject g_process_heap;
std::atomic<std::size_t> g_refused_from{static_cast<std::size_t>(-1)};
std::atomic<std::size_t> g_canary_bytes{0};
std::atomic<std::size_t> g_damaged_blocks{0};
std::atomic<std::size_t> g_farthest_write{0};

bool Refused(std::size_t bytes) { return bytes >= g_refused_from.load(std::memory_order_relaxed); }

unsigned char* BlockOf(BlockPrefix* prefix) { return reinterpret_cast<unsigned char*>(prefix + 1); }

// The canary's byte at `i` bytes past the block's end: not one value, so that a run of
// any single value written over it shows.
unsigned char CanaryByte(std::size_t i) { return static_cast<unsigned char>(0xA5 ^ (i * 29)); }

void LayCanary(BlockPrefix* prefix) {
    unsigned char* end = BlockOf(prefix) + prefix->size;
    for (std::size_t i = 0; i < prefix->canary; ++i) end[i] = CanaryByte(i);
}

// Counts the block when something wrote past its end, with how far past it the last
// changed byte lies.
void CheckCanary(BlockPrefix* prefix) {
    const unsigned char* end = BlockOf(prefix) + prefix->size;
    std::size_t reach = 0;
    for (std::size_t i = 0; i < prefix->canary; ++i) {
        if (end[i] != CanaryByte(i)) reach = i + 1;
    }
    if (reach == 0) return;
    g_damaged_blocks.fetch_add(1);
    std::size_t farthest = g_farthest_write.load();
    while (reach > farthest && !g_farthest_write.compare_exchange_weak(farthest, reach)) {
    }
}

// The bytes to ask the C library for: the prefix, the block and the canary it gets now.
bool WholeSize(std::size_t bytes, std::size_t canary, std::size_t* whole) {
    return !__builtin_add_overflow(sizeof(BlockPrefix), bytes, whole) && !__builtin_add_overflow(*whole, canary, whole);
}

}  // namespace

void platform_hooks::SetHeapRefusalSize(std::size_t bytes) { g_refused_from.store(bytes); }

void platform_hooks::SetHeapCanaryBytes(std::size_t bytes) { g_canary_bytes.store(bytes); }

platform_hooks::HeapCanaryDamage platform_hooks::TakeHeapCanaryDamage() {
    return HeapCanaryDamage{g_damaged_blocks.exchange(0), g_farthest_write.exchange(0)};
}

HANDLE GetProcessHeap() { return &g_process_heap; }

void* HeapAlloc(HANDLE heap, DWORD flags, std::size_t bytes) {
    const std::size_t canary = g_canary_bytes.load(std::memory_order_relaxed);
    std::size_t whole = 0;
    if (heap == nullptr || !WholeSize(bytes, canary, &whole) || Refused(bytes)) return nullptr;
    auto* prefix = static_cast<BlockPrefix*>(std::malloc(whole));
    if (prefix == nullptr) return nullptr;
    prefix->size = bytes;
    prefix->canary = canary;
    if (flags & HEAP_ZERO_MEMORY) std::memset(BlockOf(prefix), 0, bytes);
    LayCanary(prefix);
    return BlockOf(prefix);
}

void* HeapReAlloc(HANDLE heap, DWORD flags, void* block, std::size_t bytes) {
    const std::size_t canary = g_canary_bytes.load(std::memory_order_relaxed);
    std::size_t whole = 0;
    if (heap == nullptr || block == nullptr || !WholeSize(bytes, canary, &whole) || Refused(bytes)) {
        return nullptr;
    }
    auto* old_prefix = static_cast<BlockPrefix*>(block) - 1;
    const std::size_t old_size = old_prefix->size;
    CheckCanary(old_prefix);
    auto* prefix = static_cast<BlockPrefix*>(std::realloc(old_prefix, whole));
    if (prefix == nullptr) return nullptr;
    prefix->size = bytes;
    prefix->canary = canary;
    if ((flags & HEAP_ZERO_MEMORY) && bytes > old_size) std::memset(BlockOf(prefix) + old_size, 0, bytes - old_size);
    LayCanary(prefix);
    return BlockOf(prefix);
}

BOOL HeapFree(HANDLE heap, DWORD, void* block) {
    if (heap == nullptr) return FALSE;
    if (block == nullptr) return TRUE;
    auto* prefix = static_cast<BlockPrefix*>(block) - 1;
    CheckCanary(prefix);
    std::free(prefix);
    return TRUE;
}
