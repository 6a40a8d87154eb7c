// Test hooks: stand-in answers for the version record and the processor
// identification instruction, refused large heap blocks, and canaries after heap blocks,
// each restored when the object goes away.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/platform_hooks.h"

class FakeVersion {
public:
    FakeVersion(DWORD platform, DWORD major, DWORD minor, DWORD build, const char* service);
    ~FakeVersion();
};

class FakeCpu {
public:
    // `available` false: the identification instruction is missing.
    FakeCpu(std::initializer_list<platform_hooks::CpuIdLeaf> leaves, bool available = true);
    ~FakeCpu();

private:
    std::vector<platform_hooks::CpuIdLeaf> leaves_;
};

// While it lives, heap requests of `bytes` or more fail.
class RefuseLargeHeapBlocks {
public:
    explicit RefuseLargeHeapBlocks(std::size_t bytes) { platform_hooks::SetHeapRefusalSize(bytes); }
    ~RefuseLargeHeapBlocks() { platform_hooks::SetHeapRefusalSize(static_cast<std::size_t>(-1)); }
    RefuseLargeHeapBlocks(const RefuseLargeHeapBlocks&) = delete;
    RefuseLargeHeapBlocks& operator=(const RefuseLargeHeapBlocks&) = delete;
};

// While it lives, each new heap block is followed by a canary of `bytes`; Take() tells the
// blocks released (or resized) since the last look whose canary was written over.
class HeapCanaries {
public:
    explicit HeapCanaries(std::size_t bytes) {
        platform_hooks::TakeHeapCanaryDamage();
        platform_hooks::SetHeapCanaryBytes(bytes);
    }
    ~HeapCanaries() { platform_hooks::SetHeapCanaryBytes(0); }
    HeapCanaries(const HeapCanaries&) = delete;
    HeapCanaries& operator=(const HeapCanaries&) = delete;
    platform_hooks::HeapCanaryDamage Take() { return platform_hooks::TakeHeapCanaryDamage(); }
};
