// The bytes the heap has handed out and not had back, for tests that hold a step (a load
// repeated, a stream closed) to what it leaves behind. Under a sanitizer it is the
// sanitizer's allocator's own count. Without one it is the count kept by the malloc family
// that tests/support/heap_in_use.cpp gives the test program (a program that calls
// HeapBytesInUse links it): each call is handed to the C library's allocator and the usable
// size of each block it hands out or takes back is counted. The C library's own figures
// would not do: mallinfo2() counts as in use the freed small blocks the allocator keeps in
// its per-thread caches (a figure that changes from run to run), and not the large blocks
// it maps.
#pragma once

#include <cstdint>

// The heap's bytes in use, over every thread of the process.
std::int64_t HeapBytesInUse();
