#pragma once

#include <cstddef>

// How this process's allocator holds large blocks and freed room.
namespace kestrio::Platform::PosixMemory {

// The size from which a block is mapped on its own.
inline constexpr std::size_t largeBlockBytes = 1u << 20;

// From now on, every block of `largeBlockBytes` or more is mapped on its own and given back to the
// system as soon as it is freed. By default the allocator raises that size with every large block
// freed, so that after one large line or capture the next ones' blocks come from its heaps, which keep
// what they once held, one heap per thread: a program that passes lines of many MiB, or captures on
// several threads, would stay that large. Called once, early in `main`, before other threads start.
void giveLargeBlocksBack();

// Gives the free room inside the allocator's heaps back to the system. Small blocks freed are otherwise
// kept, in the heap of the thread that made them, for the life of the process: after a request of
// many small values, one heap per connection's thread. Takes each heap's lock in turn, so it is for
// after a large request, not after every one. Any thread.
void giveFreedRoomBack();

} // namespace kestrio::Platform::PosixMemory
