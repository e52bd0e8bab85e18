/*
 * Tests ThreadTimerScheduler: periodic timers tick on another thread until the handle returned by
 * startPeriodic is destroyed. After that no tick runs or starts. A handle may be destroyed from
 * inside its own tick, and after its scheduler is gone. TickCounter lets the test thread wait for
 * ticks made on the timer's thread.
 */
#include "Platform/Posix/SystemClock.h"
#include "Platform/Posix/ThreadTimerScheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kestrio::Platform {
namespace {

// Counts ticks and lets the test wait (in real time, briefly) for a number of them.
class TickCounter {
public:
    void tick() {
        std::lock_guard lock(mutex_);
        ++ticks_;
        changed_.notify_all();
    }
    bool waitFor(int count) {
        std::unique_lock lock(mutex_);
        // Gives false if the count is not reached within ten seconds.
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return ticks_ >= count; });
    }
    int ticks() {
        std::lock_guard lock(mutex_);
        return ticks_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int ticks_ = 0;
};

TEST(ThreadTimerScheduler, TicksUntilTheTimerGoes) {
    ThreadTimerScheduler scheduler(std::make_shared<SystemClock>());
    TickCounter fast;
    TickCounter slow;
    auto fastTimer = scheduler.startPeriodic(0.001, [&] { fast.tick(); });
    // An hour's period never comes due in this test, so a zero count shows that no tick runs at
    // the start.
    auto slowTimer = scheduler.startPeriodic(3600, [&] { slow.tick(); });
    EXPECT_TRUE(fast.waitFor(5));
    fastTimer.reset(); // once it has gone, no tick runs or is running
    const int ticks = fast.ticks();
    // Five milliseconds is five periods of the fast timer, time enough for any late tick to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(fast.ticks(), ticks);
    EXPECT_EQ(slow.ticks(), 0);
}

TEST(ThreadTimerScheduler, ATimerMayStopItselfFromItsOwnTick) {
    ThreadTimerScheduler scheduler(std::make_shared<SystemClock>());
    TickCounter counter;
    std::unique_ptr<PeriodicTimer> timer;
    // The tick can run before startPeriodic returns; the mutex holds the tick back until the
    // handle has been assigned, so it cannot reset an empty pointer.
    std::mutex timerMutex;
    {
        std::lock_guard lock(timerMutex);
        timer = scheduler.startPeriodic(0.001, [&] {
            std::lock_guard lock(timerMutex);
            // Destroying the handle inside its own tick must not wait on that tick, or the timer
            // thread would wait on itself.
            timer.reset();
            counter.tick();
        });
    }
    EXPECT_TRUE(counter.waitFor(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The tick reset its own timer, so it ran only once.
    EXPECT_EQ(counter.ticks(), 1);
}

TEST(ThreadTimerScheduler, ATimerMayOutliveItsScheduler) {
    std::unique_ptr<PeriodicTimer> timer;
    {
        ThreadTimerScheduler scheduler(std::make_shared<SystemClock>());
        timer = scheduler.startPeriodic(0.001, [] {});
    }
    // Destroying the handle after its scheduler has gone must neither crash nor hang.
    timer.reset();
}

} // namespace
} // namespace kestrio::Platform
