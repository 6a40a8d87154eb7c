#include "tests/support/heap_in_use.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

// The functions that count are left out of ThreadSanitizer's instrumentation: its runtime
// calls the hooks below, and the realloc below is called as the runtime starts a thread,
// before the thread's state is set up for instrumented code.
#define HEAP_COUNTING __attribute__((no_sanitize("thread")))

namespace {

// The count the peak follows (the bytes in use, as the header says they are counted), the
// most it reached since the last reset, and where it stood at that reset.
constinit std::atomic<std::int64_t> counted{0};
constinit std::atomic<std::int64_t> peak{0};
constinit std::atomic<std::int64_t> peak_base{0};

HEAP_COUNTING void Raise(std::int64_t bytes) {
    const std::int64_t now = counted.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    std::int64_t most = peak.load(std::memory_order_relaxed);
    while (now > most && !peak.compare_exchange_weak(most, now, std::memory_order_relaxed)) {
    }
}

HEAP_COUNTING void Lower(std::int64_t bytes) { counted.fetch_sub(bytes, std::memory_order_relaxed); }

}  // namespace

void ResetHeapPeak() {
    const std::int64_t now = counted.load(std::memory_order_relaxed);
    peak_base.store(now, std::memory_order_relaxed);
    peak.store(now, std::memory_order_relaxed);
}

std::int64_t HeapPeakSinceReset() {
    const std::int64_t above = peak.load(std::memory_order_relaxed) - peak_base.load(std::memory_order_relaxed);
    return above > 0 ? above : 0;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

// The sanitizer's allocator's own count and its hooks (its interface header does not come
// with every compiler). The hooks are called for the blocks the program's allocations hand
// out (after) and take back (before); the size of a block is the one it was asked for.
// AddressSanitizer calls the first for every block; ThreadSanitizer not for those of the
// allocations that align them (aligned_alloc, posix_memalign, memalign, valloc, pvalloc),
// which are counted below. Both call the second for every block.
extern "C" {
std::size_t __sanitizer_get_current_allocated_bytes();
std::size_t __sanitizer_get_allocated_size(const volatile void* block);
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
}

std::int64_t HeapBytesInUse() { return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes()); }

namespace {

// The usable size the C library's allocator gives a block of the size asked for: the
// request and its 8-byte header rounded up to 16 bytes, 32 at least, less the header.
HEAP_COUNTING std::int64_t UsableSize(const volatile void* block) {
    const std::size_t asked = __sanitizer_get_allocated_size(block);
    const std::size_t chunk = (asked + 8 + 15) / 16 * 16;
    return static_cast<std::int64_t>((chunk < 32 ? 32 : chunk) - 8);
}

// ThreadSanitizer's realloc calls the free hook for the old block before it hands out the
// new one (and calls the malloc hook after): the realloc below holds the old block's bytes
// back until the new block is counted.
constinit thread_local bool in_realloc = false;
constinit thread_local std::int64_t held_back = 0;

HEAP_COUNTING void BlockHandedOut(const volatile void* block, std::size_t) {
    // (The size passed is not always the block's: ThreadSanitizer's reallocarray passes the
    // count of elements.)
    if (block != nullptr) Raise(UsableSize(block));
}

HEAP_COUNTING void BlockTakenBack(const volatile void* block) {
    if (block == nullptr) return;
    if (in_realloc) {
        held_back += UsableSize(block);
    } else {
        Lower(UsableSize(block));
    }
}

// Installed as the program starts: blocks handed out before are not counted when they are
// handed out, but are when they are taken back, which only lowers the count (the peak of a
// step is measured above where the count stood when the step began).
constinit std::atomic<bool> hooks_installed{false};
[[maybe_unused]] const bool installing = [] {
    hooks_installed.store(__sanitizer_install_malloc_and_free_hooks(&BlockHandedOut, &BlockTakenBack) != 0,
                          std::memory_order_relaxed);
    return true;
}();

}  // namespace

#if defined(__SANITIZE_THREAD__)

#include <malloc.h>

// The realloc and the aligning allocations of the whole process (the program's symbols come
// before the shared libraries'), handing each call to ThreadSanitizer's own.
extern "C" {
void* __interceptor_realloc(void* block, std::size_t size);
void* __interceptor_aligned_alloc(std::size_t alignment, std::size_t size);
int __interceptor_posix_memalign(void** out, std::size_t alignment, std::size_t size);
void* __interceptor_memalign(std::size_t alignment, std::size_t size);
void* __interceptor_valloc(std::size_t size);
void* __interceptor_pvalloc(std::size_t size);
}

namespace {

// A block ThreadSanitizer handed out without calling the hook, counted as the hook counts
// it (and, as the hook, only once the hooks are installed: the free hook takes it back).
HEAP_COUNTING void* HandedOutUnhooked(void* block) {
    if (hooks_installed.load(std::memory_order_relaxed)) BlockHandedOut(block, 0);
    return block;
}

}  // namespace

extern "C" {

HEAP_COUNTING void* realloc(void* block, std::size_t size) noexcept {
    in_realloc = true;
    void* moved = __interceptor_realloc(block, size);
    in_realloc = false;
    const std::int64_t freed = held_back;
    held_back = 0;
    // Null with a block and a size: the block was kept as it was.
    if (moved != nullptr || size == 0) Lower(freed);
    return moved;
}

HEAP_COUNTING void* reallocarray(void* block, std::size_t count, std::size_t size) noexcept {
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, bytes);
}

HEAP_COUNTING void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return HandedOutUnhooked(__interceptor_aligned_alloc(alignment, size));
}

HEAP_COUNTING int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    const int error = __interceptor_posix_memalign(out, alignment, size);
    if (error == 0) HandedOutUnhooked(*out);
    return error;
}

HEAP_COUNTING void* memalign(std::size_t alignment, std::size_t size) noexcept {
    return HandedOutUnhooked(__interceptor_memalign(alignment, size));
}

HEAP_COUNTING void* valloc(std::size_t size) noexcept { return HandedOutUnhooked(__interceptor_valloc(size)); }

HEAP_COUNTING void* pvalloc(std::size_t size) noexcept { return HandedOutUnhooked(__interceptor_pvalloc(size)); }

}  // extern "C"

#endif

#else

#include <malloc.h>

#include <cstring>

// The C library's allocator under its own names: the definitions below take the public
// names for the whole process (the program's symbols come before the shared libraries'),
// so every library's allocations and the C++ runtime's pass through them.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void __libc_free(void* block);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}

namespace {

// Usable bytes of the blocks handed out and not freed (`counted`). A block's usable size is
// the same when it is handed out and when it comes back, so the count returns exactly to
// where it stood once every block handed out since has been freed.
std::int64_t UsableSize(void* block) { return static_cast<std::int64_t>(malloc_usable_size(block)); }

void* Counted(void* block) {
    if (block) Raise(UsableSize(block));
    return block;
}

void Uncount(void* block) {
    if (block) Lower(UsableSize(block));
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept { return Counted(__libc_malloc(size)); }

void* calloc(std::size_t count, std::size_t size) noexcept { return Counted(__libc_calloc(count, size)); }

void free(void* block) noexcept {
    Uncount(block);
    __libc_free(block);
}

// Every block is moved, as the sanitizers' realloc moves it: the new block is handed out and
// filled before the old one is freed, so that the most held at once is what an allocator
// that cannot grow a block where it is would hold, whatever the C library's would do.
void* realloc(void* block, std::size_t size) noexcept {
    if (block == nullptr) return malloc(size);
    if (size == 0) {
        // (The C library's realloc frees the block and gives null.)
        free(block);
        return nullptr;
    }
    void* moved = Counted(__libc_malloc(size));
    if (moved == nullptr) return nullptr;  // the block is kept as it was
    const std::size_t kept = malloc_usable_size(block);
    std::memcpy(moved, block, kept < size ? kept : size);
    free(block);
    return moved;
}

void* reallocarray(void* block, std::size_t count, std::size_t size) noexcept {
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, bytes);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept { return Counted(__libc_memalign(alignment, size)); }

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept { return Counted(__libc_memalign(alignment, size)); }

int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0) return EINVAL;
    void* block = Counted(__libc_memalign(alignment, size));
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}

void* valloc(std::size_t size) noexcept { return Counted(__libc_valloc(size)); }

void* pvalloc(std::size_t size) noexcept { return Counted(__libc_pvalloc(size)); }

}  // extern "C"

std::int64_t HeapBytesInUse() { return counted.load(std::memory_order_relaxed); }

#endif
