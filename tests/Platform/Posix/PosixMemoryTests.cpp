#include "Platform/Posix/PosixMemory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <malloc.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Each test sets the allocator of its whole process, so each runs in a process of its own (as the
// suite runs every test).
namespace kestrio::Platform {
namespace {

// The bytes the heaps of every thread hold free, kept from the machine.
std::size_t heldFree() {
    return mallinfo2().fordblks;
}

// A capture's worth of pixels made and dropped twice: the first free is what would teach the C library
// to keep the second. (It learns from blocks up to 32 MiB.)
void captureTwice() {
    constexpr std::size_t pixels = std::size_t{30} << 20;
    for (int time = 0; time < 2; ++time) {
        const std::vector<char> block(pixels, 1);
    }
}

// What this process holds in memory now.
std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

TEST(PosixMemoryTest, LargeBlocksFreedOnAnyThreadGoBackToTheMachine) {
    if (mallinfo2().arena == 0) {
        GTEST_SKIP() << "the allocator in use tells nothing of its heaps (as under the address sanitizer)";
    }
    PosixMemory::giveLargeBlocksBack();
    constexpr std::size_t slack = std::size_t{4} << 20;
    const std::size_t before = heldFree();
    captureTwice();
    EXPECT_LT(heldFree(), before + slack) << "on the main thread";
    std::thread(captureTwice).join();
    EXPECT_LT(heldFree(), before + slack) << "on a thread of its own";
}

// From the one heap, a capture's pixels freed on any thread stay at hand for the next capture, and all
// of them go back to the machine when asked.
TEST(PosixMemoryTest, TheOneHeapKeepsFreedPixelsOfEveryThreadUntilAskedToGiveThemBack) {
    if (mallinfo2().arena == 0) {
        GTEST_SKIP() << "the allocator in use tells nothing of its heaps (as under the address sanitizer)";
    }
    PosixMemory::allocateFromOneHeap();
    constexpr std::size_t slack = std::size_t{4} << 20;
    const std::size_t before = residentBytes();
    std::thread(captureTwice).join();
    EXPECT_GT(residentBytes(), before + (std::size_t{20} << 20)) << "kept for the next capture";
    captureTwice();
    std::thread(captureTwice).join();
    EXPECT_LT(residentBytes(), before + (std::size_t{40} << 20)) << "one capture's room, used again";
    PosixMemory::giveFreedRoomBack();
    EXPECT_LT(residentBytes(), before + slack) << "given back";
}

} // namespace
} // namespace kestrio::Platform
