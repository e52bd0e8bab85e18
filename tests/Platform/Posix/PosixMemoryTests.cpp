#include "Platform/Posix/PosixMemory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <malloc.h>
#include <thread>
#include <vector>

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

} // namespace
} // namespace kestrio::Platform
