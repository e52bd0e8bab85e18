/*
 * Tests IdleMemoryRelease on virtual time: IdleRig drives started, finished and freed against a
 * fake clock and timer scheduler and records the times at which the give-back callback runs. Table
 * cases check that freed room is given back once a request-free second has passed, on the checking
 * timer's ticks. Two more tests check that no timer starts while a request runs and that a
 * destroyed release gives nothing back.
 */
#include "HostKit/IdleMemoryRelease.h"
#include "Platform/Simulated/FakeClock.h"
#include "Support/FakeTimerScheduler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace kestrio {
namespace {

// A process's requests on virtual time: each step starts or finishes one, or frees room, at a time
// counted from the rig's start, and the give-backs are recorded at the times they happen.
struct IdleRig {
    std::shared_ptr<Platform::FakeClock> clock = std::make_shared<Platform::FakeClock>();
    std::shared_ptr<TestSupport::FakeTimerScheduler> timers =
        std::make_shared<TestSupport::FakeTimerScheduler>(clock);
    // The start time lets step times and recorded give-backs be counted from the rig's creation
    // rather than from the clock's absolute value.
    const double start = clock->monotonicNow();
    std::vector<double> givenBackAt;
    // The optional lets a test destroy the release early with reset(); the callback records each
    // give-back relative to start.
    std::optional<IdleMemoryRelease> release{
        std::in_place, timers, clock, [this] { givenBackAt.push_back(clock->monotonicNow() - start); }, 1.0};

    // Advances by the gap to start + time, so the step times must not go backwards; timers due in
    // that stretch fire on the fake scheduler.
    void at(double time) { clock->advance(start + time - clock->monotonicNow()); }
};

struct Step {
    double at;
    enum { start, finish, free } what;
};

struct IdleCase {
    const char* name;
    std::vector<Step> steps;
    double until;
    std::vector<double> givenBackAt;
};

// Idleness is checked every quarter second from the first request's end that owes a give-back.
TEST(IdleMemoryRelease, GivesFreedRoomBackOnceNoRequestHasRunForASecond) {
    // Worked example for the overlapping case: the first finish at 0.2 starts the ticks at 0.45,
    // 0.7 and so on; both requests have ended by 3.0, so the host is idle from 4.0 and the next
    // tick, 0.2 + 16 × 0.25 = 4.2, gives back.
    const std::vector<IdleCase> cases = {
        {"nothing served, nothing owed", {}, 10, {}},
        {"one request: on the first tick a second after it ends, and once",
         {{0.1, Step::start}, {0.3, Step::finish}},
         10,
         {1.3}},
        {"a request that runs long is not idleness, though the timer ticks meanwhile",
         {{0.0, Step::start}, {0.1, Step::finish}, {0.2, Step::start}, {5.0, Step::finish}},
         10,
         {6.1}},
        {"room freed outside a request: a second after", {{0.0, Step::free}}, 10, {1.0}},
        {"requests every half second keep it at hand until they stop",
         {{0.0, Step::start},
          {0.1, Step::finish},
          {0.5, Step::start},
          {0.6, Step::finish},
          {1.0, Step::start},
          {1.1, Step::finish},
          {1.5, Step::start},
          {1.6, Step::finish}},
         10,
         {2.6}},
        {"two overlapping requests: idle only once both have ended",
         {{0.0, Step::start}, {0.1, Step::start}, {0.2, Step::finish}, {3.0, Step::finish}},
         10,
         {4.2}},
        {"each idle stretch after calls gives back once",
         {{0.0, Step::start}, {0.1, Step::finish}, {5.0, Step::start}, {5.1, Step::finish}},
         10,
         {1.1, 6.1}},
    };
    for (const IdleCase& test : cases) {
        SCOPED_TRACE(test.name);
        IdleRig rig;
        for (const Step& step : test.steps) {
            // Each step moves the clock to its time first, so any ticks due before it fire before
            // the call; the clock then runs on to `until` so the owed ticks fire.
            rig.at(step.at);
            switch (step.what) {
            case Step::start:
                rig.release->started();
                break;
            case Step::finish:
                rig.release->finished();
                break;
            case Step::free:
                rig.release->freed();
                break;
            }
        }
        rig.at(test.until);
        // Pointwise compares element by element within 1e-6, so both the number of give-backs and
        // their times must match.
        EXPECT_THAT(rig.givenBackAt, testing::Pointwise(testing::DoubleNear(1e-6), test.givenBackAt));
    }
}

// An idle process's timers go quiet: the give-back owed is the only reason to tick.
TEST(IdleMemoryRelease, AnIdleProcessStartsNoTimerUntilARequestEnds) {
    IdleRig rig;
    rig.release->started();
    rig.at(5);
    // Five seconds with a request running and nothing owed start no timer at all.
    EXPECT_EQ(rig.timers->started(), 0);
    rig.release->finished();
    rig.at(7);
    ASSERT_EQ(rig.givenBackAt.size(), 1u);
    // finished() at 5 starts exactly one timer, which gives back by 7.
    EXPECT_EQ(rig.timers->started(), 1);
    rig.at(100);
    // Through to 100 there is no second give-back and no new timer, so nothing ticks once the debt
    // is paid.
    EXPECT_EQ(rig.givenBackAt.size(), 1u);
    EXPECT_EQ(rig.timers->started(), 1);
}

TEST(IdleMemoryRelease, NothingIsGivenBackOnceItHasGone) {
    IdleRig rig;
    rig.release->started();
    rig.release->finished();
    // Destroying the release after a finish that owed a give-back means its callback never runs as
    // the clock moves on 5 s.
    rig.release.reset();
    rig.at(5);
    EXPECT_TRUE(rig.givenBackAt.empty());
}

} // namespace
} // namespace kestrio
