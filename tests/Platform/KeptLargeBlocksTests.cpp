/*
 * Tests KeptLargeBlocks, a std::pmr memory resource that keeps freed blocks of at least largeBytes
 * and lends them again. Its upstream here is CountingHeap, which counts allocations and checks
 * every return. Scripted take and free steps check how many heap allocations were made, how many
 * bytes stay kept and which named blocks came back at the same address. Other tests cover letGo
 * returning kept blocks, four threads taking and freeing at once, and a capture with its PNG round
 * trip and line finding needing no new large block the second time. After each, the heap must have
 * nothing outstanding and no mismatched return.
 */
#include "Platform/Imaging/ImageFileCodec.h"
#include "Platform/Imaging/TextLineFinder.h"
#include "Platform/KeptLargeBlocks.h"
#include "Platform/Simulated/DemoDesktop.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedScreenCapture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrio::Platform {
namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;

// The heap behind the blocks, counting what it hands out and holding every return to the size it lent.
class CountingHeap final : public std::pmr::memory_resource {
public:
    // Each getter takes the mutex, because allocations and returns can arrive from other threads
    // while a test reads the counts.
    std::size_t allocations() const {
        std::lock_guard lock(mutex_);
        return allocations_;
    }
    std::size_t largeAllocations() const {
        std::lock_guard lock(mutex_);
        return largeAllocations_;
    }
    // Sums the sizes of every block lent and not yet returned.
    std::size_t outstandingBytes() const {
        std::lock_guard lock(mutex_);
        std::size_t bytes = 0;
        for (const auto& [address, size] : sizes_) {
            bytes += size;
        }
        return bytes;
    }
    std::size_t badReturns() const {
        std::lock_guard lock(mutex_);
        return badReturns_;
    }

private:
    // Allocates from the new/delete resource before locking, then counts the block, counts it as
    // large when it is at least largeBytes, and records its size by address.
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        void* address = std::pmr::new_delete_resource()->allocate(bytes, alignment);
        std::lock_guard lock(mutex_);
        ++allocations_;
        largeAllocations_ += bytes >= KeptLargeBlocks::largeBytes ? 1 : 0;
        sizes_[address] = bytes;
        return address;
    }
    // A return whose address was never lent, or whose size differs from the size lent, is counted
    // as bad and not passed to the new/delete resource. The block is forgotten only when the
    // return matches.
    void do_deallocate(void* address, std::size_t bytes, std::size_t alignment) override {
        {
            std::lock_guard lock(mutex_);
            const auto lent = sizes_.find(address);
            if (lent == sizes_.end() || lent->second != bytes) {
                ++badReturns_;
                return;
            }
            sizes_.erase(lent);
        }
        std::pmr::new_delete_resource()->deallocate(address, bytes, alignment);
    }
    // Equal only to itself, so memory from one heap is never treated as another's.
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }

    mutable std::mutex mutex_;
    std::size_t allocations_ = 0;
    std::size_t largeAllocations_ = 0;
    std::size_t badReturns_ = 0;
    // Maps each address on loan to the byte count it was lent with.
    std::map<void*, std::size_t> sizes_;
};

// Each step takes a block of a size and keeps it under a name, or frees the block of a name.
struct Step {
    enum { take, free } what;
    const char* name;
    std::size_t bytes = 0;
};

TEST(KeptLargeBlocks, LendsAFreedBlockAgainForALikeSizeAndKeepsNoMoreThanItMay) {
    // heapAllocations is the number of upstream allocations expected after the steps, and kept is
    // the expected keptBytes().
    struct Case {
        const char* name;
        std::size_t maxKept;
        std::vector<Step> steps;
        std::size_t heapAllocations;
        std::size_t kept;
        // Blocks that must be the same one, lent again.
        std::vector<std::pair<const char*, const char*>> sameBlock;
    };
    // In the third case, 3 MiB is below half of the kept 8 MiB and 9 MiB exceeds it, so both are
    // new and make 3 allocations. In the sixth, freeing three 4 MiB blocks would keep 12 MiB
    // against a 10 MiB limit, so "a" is dropped. "d" and "e" then reuse "b" and "c", and "f" needs
    // a fourth allocation.
    const std::vector<Case> cases = {
        {"a picture of the same size takes the block the last one freed",
         32 * MiB,
         {{Step::take, "a", 8 * MiB}, {Step::free, "a"}, {Step::take, "b", 8 * MiB}},
         1,
         0,
         {{"a", "b"}}},
        {"a smaller one down to half of the block takes it too",
         32 * MiB,
         {{Step::take, "a", 8 * MiB}, {Step::free, "a"}, {Step::take, "b", 4 * MiB}},
         1,
         0,
         {{"a", "b"}}},
        {"below half, or larger, a new block is made and the kept one stays",
         32 * MiB,
         {{Step::take, "a", 8 * MiB},
          {Step::free, "a"},
          {Step::take, "b", 3 * MiB},
          {Step::take, "c", 9 * MiB}},
         3,
         8 * MiB,
         {}},
        {"the smallest block that fits is lent, so the large one stays for a large picture",
         64 * MiB,
         {{Step::take, "large", 20 * MiB},
          {Step::take, "small", 6 * MiB},
          {Step::free, "large"},
          {Step::free, "small"},
          {Step::take, "window", 6 * MiB},
          {Step::take, "display", 20 * MiB}},
         2,
         0,
         {{"small", "window"}, {"large", "display"}}},
        {"smaller blocks pass straight through",
         32 * MiB,
         {{Step::take, "a", KeptLargeBlocks::largeBytes - 1},
          {Step::free, "a"},
          {Step::take, "b", KeptLargeBlocks::largeBytes - 1}},
         2,
         0,
         {}},
        {"beyond the most it may keep, the least recently freed goes first",
         10 * MiB,
         {{Step::take, "a", 4 * MiB},
          {Step::take, "b", 4 * MiB},
          {Step::take, "c", 4 * MiB},
          {Step::free, "a"},
          {Step::free, "b"},
          {Step::free, "c"},
          {Step::take, "d", 4 * MiB},
          {Step::take, "e", 4 * MiB},
          {Step::take, "f", 4 * MiB}},
         4,
         0,
         {{"b", "d"}, {"c", "e"}}},
        {"a block larger than the most it may keep is not kept",
         4 * MiB,
         {{Step::take, "a", 8 * MiB}, {Step::free, "a"}},
         1,
         0,
         {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CountingHeap heap;
        {
            // blocks lives in an inner scope so its destructor runs before the heap is checked.
            // Destroying it must hand every kept block back.
            KeptLargeBlocks blocks(test.maxKept, &heap);
            std::map<std::string, void*> addresses;
            // Each free passes the size taken, as a pmr resource expects. Blocks still on loan
            // after the steps are freed afterwards.
            std::map<std::string, std::size_t> onLoan; // by name, the size taken
            for (const Step& step : test.steps) {
                if (step.what == Step::take) {
                    addresses[step.name] = blocks.allocate(step.bytes);
                    onLoan[step.name] = step.bytes;
                } else {
                    blocks.deallocate(addresses.at(step.name), onLoan.at(step.name));
                    onLoan.erase(step.name);
                }
            }
            EXPECT_EQ(heap.allocations(), test.heapAllocations);
            EXPECT_EQ(blocks.keptBytes(), test.kept);
            for (const auto& [first, second] : test.sameBlock) {
                EXPECT_EQ(addresses.at(first), addresses.at(second)) << first << " and " << second;
            }
            // Returns what is still on loan, so the heap's totals reflect only what the blocks
            // kept.
            for (const auto& [name, bytes] : onLoan) {
                blocks.deallocate(addresses.at(name), bytes);
            }
        }
        EXPECT_EQ(heap.outstandingBytes(), 0u) << "every block back in the heap once the blocks go";
        EXPECT_EQ(heap.badReturns(), 0u) << "each block returned at the size the heap lent it";
    }
}

TEST(KeptLargeBlocks, LetGoGivesEveryKeptBlockBackAndTheNextPictureTakesANewOne) {
    CountingHeap heap;
    KeptLargeBlocks blocks(64 * MiB, &heap);
    {
        // Both vectors are freed at the end of this scope, leaving 20 + 6 = 26 MiB kept.
        const std::pmr::vector<std::uint8_t> display(20 * MiB, 1, &blocks);
        const std::pmr::vector<std::uint8_t> window(6 * MiB, 1, &blocks);
    }
    EXPECT_EQ(blocks.keptBytes(), 26 * MiB);
    // A block lent for a smaller picture than its size goes back at its own size.
    auto lentForLess = std::make_unique<std::pmr::vector<std::uint8_t>>(5 * MiB, 1, &blocks);

    // letGo returns the kept 20 MiB block. The 6 MiB block is on loan for 5 MiB, so 6 MiB stays
    // outstanding.
    blocks.letGo();
    EXPECT_EQ(blocks.keptBytes(), 0u);
    EXPECT_EQ(heap.outstandingBytes(), 6 * MiB) << "only the block on loan";
    { const std::pmr::vector<std::uint8_t> display(20 * MiB, 1, &blocks); }
    // The display after letGo finds nothing kept, so it is the third heap allocation after the
    // first two vectors.
    EXPECT_EQ(heap.allocations(), 3u);
    blocks.letGo();
    EXPECT_EQ(heap.outstandingBytes(), 6 * MiB);

    // Once the loan is freed and let go, the heap must see the block back at 6 MiB with no bad
    // return.
    lentForLess.reset();
    blocks.letGo();
    EXPECT_EQ(heap.outstandingBytes(), 0u);
    EXPECT_EQ(heap.badReturns(), 0u);
}

// Captures on several connections at once, with the idle release letting go meanwhile: nothing lost,
// nothing freed twice.
TEST(KeptLargeBlocks, ThreadsTakeAndFreeAtOnce) {
    CountingHeap heap;
    {
        // Four threads each run 200 rounds against a 16 MiB limit. A thread calls letGo when round
        // % 50 equals its index, so four times each, at rounds thread, thread+50, thread+100 and
        // thread+150.
        KeptLargeBlocks blocks(16 * MiB, &heap);
        std::vector<std::thread> threads;
        for (int thread = 0; thread < 4; ++thread) {
            threads.emplace_back([&blocks, thread] {
                for (int round = 0; round < 200; ++round) {
                    // Taken, not filled: the filling of 2 GB in all says nothing of the lending.
                    std::pmr::vector<std::uint8_t> picture(&blocks);
                    // Reserves 1 to 4 MiB in turn. For example, thread 2 in round 3 gets 1 + 5 % 4
                    // = 2 MiB. The vector frees its block at the end of each round.
                    picture.reserve((1 + (round + thread) % 4) * MiB);
                    if (round % 50 == thread) {
                        blocks.letGo();
                    }
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        // However the threads interleave, keptBytes must stay within the limit.
        EXPECT_LE(blocks.keptBytes(), 16 * MiB);
    }
    EXPECT_EQ(heap.outstandingBytes(), 0u);
    EXPECT_EQ(heap.badReturns(), 0u);
}

// As the serving programs take them: a capture, its file decoded for recognition and the planes the
// recognition makes of it, the second time round, all from blocks the first left behind.
TEST(KeptLargeBlocks, ACaptureAndTheRecognitionOfItsFileTakeNoNewBlockTheSecondTime) {
    CountingHeap heap;
    // The capture and the codec share one KeptLargeBlocks, so pictures freed by either can be lent
    // to the other.
    const auto pictures = std::make_shared<KeptLargeBlocks>(64 * MiB, &heap);
    SimulatedScreenCapture capture(DemoDesktop::make(std::make_shared<FakeClock>()), pictures);
    const ImageFileCodec codec(pictures);
    const auto captureAndRead = [&] {
        // Asks for a 1440 by 900 area of the main display.
        const ContentFilter mainDisplay{
            ContentFilter::Kind::display, SimulatedScreen::mainDisplayId, {{0, 0}, {1440, 900}}, 1};
        std::optional<Image> picture;
        // The check right after the call only passes if the callback has run by the time
        // captureImage returns.
        capture.captureImage(
            mainDisplay, {1440, 900},
            [&](std::optional<Image> image, std::optional<CaptureFailure>) { picture = std::move(image); });
        ASSERT_TRUE(picture.has_value());
        const std::optional<Image> decoded = codec.decode(*codec.encodePNG(*picture));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_FALSE(TextLineFinder::find(*decoded).empty());
    };
    captureAndRead();
    // Records the large allocations of the first round. The second round must add none, so all of
    // its large buffers come from kept blocks.
    const std::size_t blocksMade = heap.largeAllocations();
    EXPECT_GE(blocksMade, 6u) << "the picture, the decoded one and four planes";
    captureAndRead();
    EXPECT_EQ(heap.largeAllocations(), blocksMade);
}

} // namespace
} // namespace kestrio::Platform
