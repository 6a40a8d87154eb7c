#include "tests/support/heap_in_use.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

#include <cstddef>

// The sanitizer's own allocator count (its interface header does not come with every
// compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();

std::int64_t HeapBytesInUse() { return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes()); }

#else

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

// The C library's allocator under its own names: the definitions below take the public
// names for the whole process (the program's symbols come before the shared libraries'),
// so every library's allocations and the C++ runtime's pass through them.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}

namespace {

// Usable bytes of the blocks handed out and not freed. A block's usable size is the same
// when it is handed out and when it comes back, so the count returns exactly to where it
// stood once every block handed out since has been freed.
constinit std::atomic<std::int64_t> in_use{0};

void* Counted(void* block) {
    if (block) in_use.fetch_add(static_cast<std::int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
    return block;
}

void Uncount(void* block) {
    if (block) in_use.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept { return Counted(__libc_malloc(size)); }

void* calloc(std::size_t count, std::size_t size) noexcept { return Counted(__libc_calloc(count, size)); }

void free(void* block) noexcept {
    Uncount(block);
    __libc_free(block);
}

void* realloc(void* block, std::size_t size) noexcept {
    const std::size_t old_size = block ? malloc_usable_size(block) : 0;
    void* moved = __libc_realloc(block, size);
    // Null with a block and size 0: the block was freed. Null otherwise: it was kept as it was.
    if (moved || (block && size == 0)) in_use.fetch_sub(static_cast<std::int64_t>(old_size), std::memory_order_relaxed);
    return Counted(moved);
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

std::int64_t HeapBytesInUse() { return in_use.load(std::memory_order_relaxed); }

#endif
