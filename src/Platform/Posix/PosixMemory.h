#pragma once

#include <cstddef>

// How this process's allocator holds large blocks and freed room.
namespace kestrio::Platform::PosixMemory {

// The size from which a block is mapped on its own.
inline constexpr std::size_t largeBlockBytes = 1u << 20;

// From now on, every block of `largeBlockBytes` or more is mapped on its own and given back to the
// system as soon as it is freed. By default the allocator raises that size with every large block
// freed, so that after one large line the next ones' blocks come from its heaps, which keep what they
// once held: a program that passes lines of many MiB would stay that large. Each such block then costs
// its pages anew, so this is for a program that makes them rarely. Called once, early in `main`, before
// other threads start.
void giveLargeBlocksBack();

// From now on, every thread allocates from the one heap of the process, whose free room
// `giveFreedRoomBack` can give back in full: of the heaps the allocator otherwise makes for other
// threads it gives back only what lies between blocks in use, never their free ends, where a large
// block freed stays. Large blocks (up to 32 MiB) keep coming from the heap once one was freed, so a program
// that makes them often (captures) finds their pages at hand. Called once, early in `main`, before other
// threads start.
void allocateFromOneHeap();

// Gives the free room inside the allocator's heaps back to the system. Freed blocks are otherwise
// kept, in the heap that made them, for the life of the process. Takes each heap's lock in turn and
// makes the next blocks cost fresh pages, so it is for after a large request or once the process is
// idle, not after every request. Any thread.
void giveFreedRoomBack();

} // namespace kestrio::Platform::PosixMemory
