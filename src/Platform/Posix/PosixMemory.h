#pragma once

// How this process's heap gives memory back to the machine.
namespace kestrio::Platform::PosixMemory {

// From now on a block of a mebibyte or more (a capture's pixels, its PNG, the recognizer's page
// images) is mapped for itself and goes back to the machine when it is freed. Left alone, the C library
// raises that size to the largest block freed so far, and from then on keeps the space of each such
// block in the heap of the thread that freed it: a host whose connections capture on several threads
// would hold tens of mebibytes per thread for good. The price is the pages of each such block faulted
// in afresh (a full-display capture takes some 10 ms longer). Best effort: a C library that does not
// take the setting keeps its own. Any thread; the serving programs call it first thing in main.
void returnLargeBlocksWhenFreed();

} // namespace kestrio::Platform::PosixMemory
