#include "Platform/KeptLargeBlocks.h"
#include "Platform/Posix/PosixMemory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <malloc.h>
#include <memory_resource>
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

// A large request's values: a large block, then many smaller ones below the size mapped on its own,
// all freed. The large block's free is what would teach the C library to keep the smaller ones' room.
void answerALargeRequest() {
    { const std::vector<char> line(std::size_t{8} << 20, 1); }
    std::vector<std::vector<char>> values;
    for (int value = 0; value < 24; ++value) {
        values.emplace_back(std::size_t{512} << 10, 1);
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

TEST(PosixMemoryTest, WhatLargeRequestsAndCapturesFreeOnAnyThreadGoesBackToTheMachine) {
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
    std::thread(answerALargeRequest).join();
    EXPECT_LT(heldFree(), before + slack) << "the many smaller blocks of a large request";
}

// As the serving programs have it: large blocks go back as they are freed, on any thread, but a
// capture's pixels kept at hand stay for the next capture, whichever thread freed them, until let go.
TEST(PosixMemoryTest, KeptPixelsStayForTheNextCaptureUntilLetGoWhileOtherLargeBlocksGoBack) {
    if (mallinfo2().arena == 0) {
        GTEST_SKIP() << "the allocator in use tells nothing of its heaps (as under the address sanitizer)";
    }
    PosixMemory::giveLargeBlocksBack();
    KeptLargeBlocks pictures(std::size_t{64} << 20);
    const auto capture = [&pictures] {
        const std::pmr::vector<char> pixels(std::size_t{30} << 20, 1, &pictures);
    };
    constexpr std::size_t slack = std::size_t{4} << 20;
    const std::size_t before = residentBytes();
    std::thread(capture).join();
    EXPECT_GT(residentBytes(), before + (std::size_t{20} << 20)) << "kept for the next capture";
    capture();
    std::thread(capture).join();
    EXPECT_LT(residentBytes(), before + (std::size_t{40} << 20)) << "one capture's room, used again";
    captureTwice();
    std::thread(captureTwice).join();
    EXPECT_LT(residentBytes(), before + (std::size_t{40} << 20)) << "other large blocks went back";
    pictures.letGo();
    EXPECT_LT(residentBytes(), before + slack) << "given back";
}

} // namespace
} // namespace kestrio::Platform
