#include "Platform/Simulated/FakeClock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kestrio;

TEST(FakeClock, SleepAdvancesVirtualTimeAndFiresScheduledEventsInOrder) {
    Platform::FakeClock clock(100.0, 5000.0);
    std::vector<double> firedAt;
    clock.scheduleAt(101.5, [&] { firedAt.push_back(clock.monotonicNow()); });
    clock.scheduleAt(100.5, [&] {
        firedAt.push_back(clock.monotonicNow());
        clock.scheduleAfter(0.25, [&] { firedAt.push_back(clock.monotonicNow()); });
    });

    clock.sleepFor(1.0);
    EXPECT_EQ(firedAt, (std::vector<double>{100.5, 100.75}));
    EXPECT_DOUBLE_EQ(clock.monotonicNow(), 101.0);
    EXPECT_DOUBLE_EQ(clock.wallNow(), 5001.0);

    clock.sleepFor(-3.0);
    clock.sleepFor(std::nan(""));
    EXPECT_DOUBLE_EQ(clock.monotonicNow(), 101.0);
    clock.advance(1.0);
    EXPECT_EQ(firedAt.size(), 3u);
    EXPECT_EQ(clock.sleepCount(), 3);
}
