// The bytes the heap has handed out and not had back, for tests that hold a step (a load
// repeated, a stream closed) to what it leaves behind, and the most it held at once while a
// step ran. Under a sanitizer the bytes in use are the sanitizer's allocator's own count.
// Without one they are the count kept by the malloc family that tests/support/heap_in_use.cpp
// gives the test program (a program that calls HeapBytesInUse links it): each call is handed
// to the C library's allocator and the usable size of each block it hands out or takes back
// is counted, and realloc moves every block (see below). The C library's own figures would
// not do: mallinfo2() counts as in use the freed small blocks the allocator keeps in its
// per-thread caches (a figure that changes from run to run), and not the large blocks it
// maps.
#pragma once

#include <cstdint>

// The heap's bytes in use, over every thread of the process.
std::int64_t HeapBytesInUse();

// The most heap in use at once, over every thread, from a reset on: the count is raised by
// every block as it is handed out (by the malloc family, the allocations that align their
// blocks among them, or the C++ runtime's operator new) and lowered as it is taken back,
// inside any call, and a block moved by realloc is counted with the block it leaves until
// that is freed. realloc always moves the block, in every build (the sanitizers' realloc
// does, and hands out the new block before it frees the old one; without a sanitizer the
// program's own realloc does the same), so the peak is that of an allocator that copies each
// block it grows: the most a library's growing buffers can take. Calls to the C library's
// allocator under its own names (__libc_malloc and the like), which no library the tests
// link makes, are not counted in every build. Without a sanitizer each block counts at its
// usable size; under one at the usable size the C library's allocator would give it in its
// heap (its request, plus the 8 bytes of the allocator's header, rounded up to 16 bytes,
// less the header; 24 bytes at least), so that the builds agree (a block the C library
// would map on its own takes up to a page more).
//
// Starts a new peak at the heap in use now.
void ResetHeapPeak();
// The most bytes the heap held at once since the last ResetHeapPeak, above what it held at
// that reset (0 where it never rose above it).
std::int64_t HeapPeakSinceReset();
