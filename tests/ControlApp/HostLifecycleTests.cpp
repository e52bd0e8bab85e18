#include "ControlApp/HostLifecycle.h"

#include "Platform/Simulated/FakeClock.h"
#include "Support/FakeProcessControl.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrio {
namespace {

using Reaction = TestSupport::FakeProcessControl::Reaction;

TEST(HostLifecycle, WaitForExitPollsKillsAtHalfTheDeadlineAndGivesUp) {
    struct Case {
        const char* name;
        std::vector<std::map<int, Reaction>> processes; // how each reacts, after a quit request was sent
        std::vector<double> exitAfter; // seconds into the wait each ends on its own; <0: never
        double expectedWait;
        int expectedKills;
    };
    const auto ignoresAll = std::map<int, Reaction>{{9, Reaction::ignore()}};
    const auto diesOnKill = std::map<int, Reaction>{{9, Reaction::exitNow()}};
    const auto notOurs = std::map<int, Reaction>{{9, Reaction::refuse()}};
    const std::vector<Case> cases = {
        {"nothing to wait for", {}, {}, 0, 0},
        {"quits at once", {diesOnKill}, {0}, 0, 0},
        {"quits after 0.25 s", {diesOnKill}, {0.25}, 0.3, 0},
        {"killed at half the deadline", {diesOnKill}, {-1}, 1.6, 1},
        {"one quits, the other is killed", {diesOnKill, diesOnKill}, {0.4, -1}, 1.6, 1},
        {"survives the kill", {ignoresAll}, {-1}, 3, 1},
        {"not ours to signal", {notOurs}, {-1}, 3, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto clock = std::make_shared<Platform::FakeClock>();
        TestSupport::FakeProcessControl control(clock);
        std::vector<std::unique_ptr<Platform::PinnedProcess>> pinned;
        for (std::size_t index = 0; index < test.processes.size(); ++index) {
            const auto pid = static_cast<std::int32_t>(100 + index);
            control.start(pid, test.processes[index]);
            pinned.push_back(control.pin(pid));
            if (test.exitAfter[index] == 0) {
                control.exit(pid);
            } else if (test.exitAfter[index] > 0) {
                clock->scheduleAt(clock->monotonicNow() + test.exitAfter[index],
                                  [&control, pid] { control.exit(pid); });
            }
        }
        const double start = clock->monotonicNow();
        HostLifecycle::waitForExit(pinned, HostLifecycle::exitDeadline, *clock);
        EXPECT_NEAR(clock->monotonicNow() - start, test.expectedWait, 1e-6);
        EXPECT_EQ(static_cast<int>(control.deliveries().size()), test.expectedKills);
    }
}

TEST(HostLifecycle, AProcessThatTookAnEndedHostsPidIsNeverSignalled) {
    const auto clock = std::make_shared<Platform::FakeClock>();
    TestSupport::FakeProcessControl control(clock);
    control.start(100, {{9, Reaction::ignore()}});
    std::vector<std::unique_ptr<Platform::PinnedProcess>> pinned;
    pinned.push_back(control.pin(100));
    clock->scheduleAt(clock->monotonicNow() + 1, [&control] {
        control.start(100, {{9, Reaction::ignore()}});
    });
    HostLifecycle::waitForExit(pinned, HostLifecycle::exitDeadline, *clock);
    EXPECT_TRUE(control.deliveries().empty());
    EXPECT_TRUE(control.isRunning(100));
}

} // namespace
} // namespace kestrio
