#include "Platform/Posix/PosixMemory.h"

#include <malloc.h>

namespace kestrio::Platform::PosixMemory {

void giveLargeBlocksBack() {
    // Setting the size also keeps the allocator from moving it, and from raising the size from which it
    // trims its heaps' free ends.
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(largeBlockBytes));
}

void allocateFromOneHeap() {
    ::mallopt(M_ARENA_MAX, 1);
}

void giveFreedRoomBack() {
    ::malloc_trim(0);
}

} // namespace kestrio::Platform::PosixMemory
