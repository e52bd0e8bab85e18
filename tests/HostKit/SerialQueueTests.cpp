#include "HostKit/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace kestrio {
namespace {

TEST(SerialQueue, RunsBlocksInTheOrderTheyCameWhetherAsyncOrSync) {
    SerialQueue queue;
    std::vector<int> order; // touched only by blocks of the queue
    for (int i = 0; i < 100; ++i) {
        queue.async([&order, i] { order.push_back(i); });
        if (i % 10 == 9) {
            EXPECT_EQ(queue.sync([&] { return order.size(); }), static_cast<std::size_t>(i + 1));
        }
    }
    queue.sync([] {});
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(order[i], i);
    }
}

TEST(SerialQueue, AsyncRunsOnItsOwnThreadAndSyncOnTheCallers) {
    SerialQueue queue;
    std::promise<std::thread::id> asyncThread;
    queue.async([&] { asyncThread.set_value(std::this_thread::get_id()); });
    EXPECT_NE(asyncThread.get_future().get(), std::this_thread::get_id());
    EXPECT_EQ(queue.sync([] { return std::this_thread::get_id(); }), std::this_thread::get_id());
}

TEST(SerialQueue, SyncWaitsForTheBlockThatRuns) {
    SerialQueue queue;
    std::promise<void> started;
    std::promise<void> release;
    std::vector<int> order;
    queue.async([&] {
        started.set_value();
        release.get_future().wait();
        order.push_back(1);
    });
    started.get_future().wait();
    std::thread caller([&] { queue.sync([&] { order.push_back(2); }); });
    release.set_value();
    caller.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// A sync from inside a block of the same queue, directly or through another queue, runs at once
// instead of waiting for itself forever.
TEST(SerialQueue, SyncInsideItsOwnBlockRunsAtOnce) {
    SerialQueue first;
    SerialQueue second;
    const int nested = first.sync([&] { return second.sync([&] { return first.sync([] { return 7; }); }); });
    EXPECT_EQ(nested, 7);

    std::promise<int> fromAsync;
    first.async([&] { fromAsync.set_value(first.sync([] { return 8; })); });
    EXPECT_EQ(fromAsync.get_future().get(), 8);
}

TEST(SerialQueue, ManyThreadsNeverRunTwoBlocksAtOnce) {
    SerialQueue queue;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    int total = 0;
    const auto block = [&] {
        if (running.fetch_add(1) != 0) {
            overlapped = true;
        }
        ++total;
        running.fetch_sub(1);
    };
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                if (i % 2 == 0) {
                    queue.async(block);
                } else {
                    queue.sync(block);
                }
            }
        });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    queue.sync([] {});
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(total, 2000);
}

// A block run here on an idle queue holds the turn like any other: what is handed in while it runs
// waits for it, in order, and a second attempt to run here is refused.
TEST(SerialQueue, RunHereIfIdleRunsOnTheCallerAndWhatComesMeanwhileRunsAfterIt) {
    SerialQueue queue;
    std::promise<void> started;
    std::promise<void> release;
    std::vector<std::string> order; // touched only by blocks of the queue
    std::thread::id ranOn;
    std::thread runner([&] {
        const bool ran = queue.runHereIfIdle([&] {
            ranOn = std::this_thread::get_id();
            started.set_value();
            release.get_future().wait();
            order.push_back("here");
        });
        EXPECT_TRUE(ran);
    });
    started.get_future().wait();
    queue.async([&] { order.push_back("async 1"); });
    EXPECT_FALSE(queue.runHereIfIdle([&] { order.push_back("refused"); }));
    queue.async([&] { order.push_back("async 2"); });
    const std::thread::id runnerThread = runner.get_id();
    release.set_value();
    runner.join();
    queue.sync([&] { order.push_back("sync"); });
    EXPECT_EQ(ranOn, runnerThread);
    EXPECT_EQ(order, (std::vector<std::string>{"here", "async 1", "async 2", "sync"}));

    // Idle again: on this thread, and a sync inside it runs at once.
    std::thread::id here;
    EXPECT_TRUE(queue.runHereIfIdle([&] { here = queue.sync([] { return std::this_thread::get_id(); }); }));
    EXPECT_EQ(here, std::this_thread::get_id());
}

TEST(SerialQueue, RunsWhatIsQueuedBeforeItGoes) {
    std::atomic<int> ran{0};
    {
        SerialQueue queue;
        for (int i = 0; i < 50; ++i) {
            queue.async([&] { ++ran; });
        }
    }
    EXPECT_EQ(ran, 50);
}

} // namespace
} // namespace kestrio
