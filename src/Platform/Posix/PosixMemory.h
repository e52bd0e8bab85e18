#pragma once

#include <cstddef>

// How this process's allocator holds large blocks and freed room.
namespace kestrio::Platform::PosixMemory {

// The size from which a block is mapped on its own.
inline constexpr std::size_t largeBlockBytes = 1u << 20;

// From now on, every block of `largeBlockBytes` or more is mapped on its own and given back to the
// system as soon as it is freed, and a heap whose free end grows beyond that much gives it back as
// blocks are freed. By default the allocator raises both sizes with every large block freed (to tens
// of MiB), so that after one large line the next ones' blocks come from its heaps, which then keep that
// much free at their ends, where `giveFreedRoomBack` cannot reach it in the heaps made for threads
// other than the first: a program that passes lines of many MiB, or captures on many threads, would
// stay that large. Each large block then costs its pages anew, so a program that makes them often keeps
// them aside itself (as `KeptLargeBlocks` does pictures).
// Called once, early in `main`, before other threads start.
void giveLargeBlocksBack();

// Gives the free room inside the allocator's heaps back to the system, but for the free end of the
// heaps of threads other than the first. Freed blocks are otherwise kept, in the heap that made them,
// for the life of the process. Takes each heap's lock in turn and makes the next blocks cost fresh
// pages, so it is for after a large request or once the process is idle, not after every request.
// Any thread.
void giveFreedRoomBack();

} // namespace kestrio::Platform::PosixMemory
