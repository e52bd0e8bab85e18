#include "Platform/Posix/PosixMemory.h"

#include <malloc.h>

namespace kestrio::Platform::PosixMemory {

namespace {

// Below this a block comes from the heap: small enough that keeping its space costs little, and far
// above the sizes a request's ordinary work allocates over and over.
constexpr int largeBlockBytes = 1 << 20;

} // namespace

void returnLargeBlocksWhenFreed() {
    // A threshold set by hand is fixed: the library no longer moves it, nor the heap's trim threshold.
    ::mallopt(M_MMAP_THRESHOLD, largeBlockBytes);
}

} // namespace kestrio::Platform::PosixMemory
