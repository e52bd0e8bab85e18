/*
 * Checks Deadline and Stopwatch against clocks the test moves by hand, so expiry and elapsed time
 * come out exact. A Deadline is set a number of seconds ahead of its clock and reports whether
 * that moment has passed and how many seconds are left, which goes negative afterwards. A
 * ScriptedClock lets wall time jump while monotonic time stays put, showing that both types follow
 * monotonic time alone. Stopwatch readings are checked to the millisecond.
 */
#include "Platform/Deadline.h"

#include "Platform/Simulated/FakeClock.h"
#include "Support/ScriptedClock.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kestrio;
using Platform::Deadline;
using Platform::FakeClock;
using Platform::Stopwatch;

namespace {

TEST(Deadline, ExpiresAtItsMomentAndTellsTheSecondsLeft) {
    FakeClock clock;
    const Deadline deadline(clock, 2.0);
    EXPECT_FALSE(deadline.expired());
    EXPECT_DOUBLE_EQ(deadline.remaining(), 2.0);
    clock.advance(1.5);
    EXPECT_FALSE(deadline.expired());
    EXPECT_DOUBLE_EQ(deadline.remaining(), 0.5);
    clock.advance(0.5);
    EXPECT_TRUE(deadline.expired());
    EXPECT_DOUBLE_EQ(deadline.remaining(), 0.0);
    clock.advance(1);
    EXPECT_DOUBLE_EQ(deadline.remaining(), -1.0);

    // A deadline of zero or negative seconds has already expired when it is made.
    EXPECT_TRUE(Deadline(clock, 0).expired());
    EXPECT_TRUE(Deadline(clock, -3).expired());
    // A NaN span never expires, even after a billion seconds.
    const Deadline never(clock, std::numeric_limits<double>::quiet_NaN());
    clock.advance(1e9);
    EXPECT_FALSE(never.expired());
}

TEST(Deadline, FollowsMonotonicTimeWhateverTheWallClockDoes) {
    // Its wall time leaps while monotonic time creeps on.
    TestSupport::ScriptedClock clock(std::make_shared<FakeClock>(40.0));
    const Deadline deadline(clock, 10);
    const Stopwatch stopwatch(clock);
    // The wall clock jumps a day forward, then two days back, ending a day behind where it
    // started.
    for (const double leap : {86400.0, -2 * 86400.0}) {
        clock.leapWall(leap);
        EXPECT_FALSE(deadline.expired()) << leap;
        EXPECT_DOUBLE_EQ(deadline.remaining(), 10) << leap;
        EXPECT_EQ(stopwatch.elapsedMs(), 0) << leap;
    }
    // Only monotonic time moving counts: ten seconds of it expire the deadline and give exactly
    // 10000 ms.
    clock.sleepFor(10);
    EXPECT_TRUE(deadline.expired());
    EXPECT_EQ(stopwatch.elapsedMs(), 10'000);
}

TEST(Stopwatch, CountsWholeMillisecondsExactlyOnVirtualTime) {
    FakeClock clock(100.0);
    const Stopwatch stopwatch(clock);
    clock.advance(0.1);
    clock.advance(0.1);
    EXPECT_EQ(stopwatch.elapsedMs(), 200);
    EXPECT_NEAR(stopwatch.elapsedSeconds(), 0.2, 1e-9);
    // A reading that a double holds a hair short of its millisecond (128.003 s is 128.00299999999999…)
    // still counts as that millisecond.
    clock.advance(27.803);
    EXPECT_EQ(stopwatch.elapsedMs(), 28003);
    // Each reading is truncated to its millisecond before the two are subtracted.
    clock.advance(0.0009);
    const Stopwatch late(clock);
    clock.advance(0.0002);
    EXPECT_EQ(late.elapsedMs(), 1);
}

} // namespace
