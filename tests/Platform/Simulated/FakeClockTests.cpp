/*
 * Checks a virtual clock that only moves when told to. Sleeping or advancing moves monotonic and
 * wall time together and runs every scheduled callback that falls due, in time order, including
 * callbacks scheduled by another callback during the same sleep. Each step is rounded to whole
 * nanoseconds before it is added, so repeated steps sum exactly to their decimal total.
 */
#include "Platform/Simulated/FakeClock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kestrio;

TEST(FakeClock, SleepAdvancesVirtualTimeAndFiresScheduledEventsInOrder) {
    // Monotonic time starts at 100 and wall time at 5000, so a 1.0 sleep moves them to 101 and
    // 5001.
    Platform::FakeClock clock(100.0, 5000.0);
    std::vector<double> firedAt;
    clock.scheduleAt(101.5, [&] { firedAt.push_back(clock.monotonicNow()); });
    clock.scheduleAt(100.5, [&] {
        firedAt.push_back(clock.monotonicNow());
        // This event is due at 100.5 + 0.25 = 100.75, inside the same sleep, so it fires then,
        // while the 101.5 event waits for the later advance.
        clock.scheduleAfter(0.25, [&] { firedAt.push_back(clock.monotonicNow()); });
    });

    clock.sleepFor(1.0);
    EXPECT_EQ(firedAt, (std::vector<double>{100.5, 100.75}));
    EXPECT_DOUBLE_EQ(clock.monotonicNow(), 101.0);
    EXPECT_DOUBLE_EQ(clock.wallNow(), 5001.0);

    // Negative and NaN sleeps leave time unchanged but still count toward sleepCount, which
    // reaches 3 because advance is not counted.
    clock.sleepFor(-3.0);
    clock.sleepFor(std::nan(""));
    EXPECT_DOUBLE_EQ(clock.monotonicNow(), 101.0);
    clock.advance(1.0);
    EXPECT_EQ(firedAt.size(), 3u);
    EXPECT_EQ(clock.sleepCount(), 3);
}

TEST(FakeClock, ReadsExactlyWhatItsStepsAddUpTo) {
    const struct {
        double step;
        int steps;
        double total;
    } cases[] = {{0.15, 100, 15.0}, {0.05, 12, 0.6}, {0.1, 3, 0.3}, {1e-9, 1000, 1e-6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        Platform::FakeClock clock(100.0);
        int firedAfter = 0;
        clock.scheduleAfter(c.total, [&] { firedAfter = clock.sleepCount(); });
        for (int i = 0; i < c.steps; ++i) {
            clock.sleepFor(c.step);
        }
        EXPECT_EQ(clock.monotonicNow(), 100.0 + c.total);
        EXPECT_EQ(firedAfter, c.steps) << "an event due at the sum fires on the last step";
    }
    // Each step is rounded to its nearest nanosecond, before it is added.
    Platform::FakeClock clock(100.0);
    for (int i = 0; i < 10; ++i) {
        // Each 0.4 ns step rounds to zero, so ten of them add nothing instead of 4 ns.
        clock.advance(0.4e-9);
    }
    EXPECT_EQ(clock.monotonicNow(), 100.0);
}
