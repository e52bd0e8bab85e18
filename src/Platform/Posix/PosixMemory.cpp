#include "Platform/Posix/PosixMemory.h"

#include <malloc.h>

namespace kestrio::Platform::PosixMemory {

void giveLargeBlocksBack() {
    // Setting the sizes also keeps the allocator from moving them.
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(largeBlockBytes));
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(largeBlockBytes));
}

void giveFreedRoomBack() {
    ::malloc_trim(0);
}

} // namespace kestrio::Platform::PosixMemory
