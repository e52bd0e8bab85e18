/*
 * Tests HostLifecycle, which finds host processes of other copies of the app, asks them to quit,
 * waits for them, and handles register and unregister flags against an agent service. waitForExit
 * polls pinned processes on a FakeClock, sends a kill signal at half the deadline and gives up at
 * the deadline; pinning keeps a process that later takes the same pid from being signalled.
 * startUp receives a process list, process control, the clock, its own bundle path, a test for the
 * runtime folder a pid serves and a callback that clears the name. The tests check which pids get
 * a quit request, how long the start waits and what it reports. A final test checks that a bundle
 * reached through a symbolic link still counts as the app's own.
 */
#include "ControlApp/HostLifecycle.h"

#include "Platform/Simulated/FakeClock.h"
#include "Support/FakeAgentService.h"
#include "Support/FakeProcessControl.h"
#include "Support/FakeProcessList.h"
#include "Support/TemporaryFolder.h"

#include <filesystem>

#include <gtest/gtest.h>

#include <sstream>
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
    // Reactions are keyed by signal number: ignoresAll ignores signal 9, diesOnKill exits on it,
    // and notOurs refuses it, so no delivery is recorded.
    const auto ignoresAll = std::map<int, Reaction>{{9, Reaction::ignore()}};
    const auto diesOnKill = std::map<int, Reaction>{{9, Reaction::exitNow()}};
    const auto notOurs = std::map<int, Reaction>{{9, Reaction::refuse()}};
    // The expectations imply polls every 0.1 s and a three-second deadline: an exit at 0.25 s is
    // seen at 0.3 s, and a kill at 1.5 s is seen at 1.6 s.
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
            // Pids start at 100 in table order; an exit at 0 happens before the wait begins, while
            // a positive time schedules the exit on the fake clock.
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
        // waitForExit moves the fake clock itself, so the elapsed time is exactly the simulated
        // wait.
        HostLifecycle::waitForExit(pinned, HostLifecycle::exitDeadline, *clock);
        EXPECT_NEAR(clock->monotonicNow() - start, test.expectedWait, 1e-6);
        // Only accepted signals count as deliveries, which is why the refusing process shows no
        // kill.
        EXPECT_EQ(static_cast<int>(control.deliveries().size()), test.expectedKills);
    }
}

TEST(HostLifecycle, AProcessThatTookAnEndedHostsPidIsNeverSignalled) {
    const auto clock = std::make_shared<Platform::FakeClock>();
    TestSupport::FakeProcessControl control(clock);
    control.start(100, {{9, Reaction::ignore()}});
    std::vector<std::unique_ptr<Platform::PinnedProcess>> pinned;
    pinned.push_back(control.pin(100));
    // At one second another process starts under pid 100, so the pinned process is gone before the
    // kill point at 1.5 s.
    clock->scheduleAt(clock->monotonicNow() + 1, [&control] {
        control.start(100, {{9, Reaction::ignore()}});
    });
    HostLifecycle::waitForExit(pinned, HostLifecycle::exitDeadline, *clock);
    EXPECT_TRUE(control.deliveries().empty());
    // The newcomer receives nothing and keeps running after the wait ends.
    EXPECT_TRUE(control.isRunning(100));
}

// Paths of this app's bundle and its host, a host inside another copy of the app, and a host
// outside any bundle.
constexpr const char* ownBundle = "/home/ada/Applications/KestrioMCP.app";
constexpr const char* ownHost =
    "/home/ada/Applications/KestrioMCP.app/Contents/Helpers/KestrioHost.app/Contents/MacOS/KestrioHost";
constexpr const char* olderHost =
    "/opt/old/KestrioMCP.app/Contents/Helpers/KestrioHost.app/Contents/MacOS/KestrioHost";
constexpr const char* looseHost = "/home/ada/build/KestrioHost";

// Treats each pid as serving this session's runtime folder, so no process is skipped for that
// reason.
bool everyHost(std::int32_t) {
    return true;
}

// Host processes and the agent's registration around one start of the app.
struct StartCase {
    const char* name;
    std::vector<std::string> arguments;
    Platform::AgentStatus status;
    std::optional<std::string> unregisterError;
    std::optional<int> expectedExit;
    std::vector<std::string> expectedAgentCalls;
    std::vector<std::int32_t> expectedQuitRequests; // pids sent the quit signal
    double expectedWait;
    std::string expectedErrors;
    bool clearsName; // once the hosts have ended
};

TEST(HostLifecycle, StartUpModes) {
    // A normal start quits hosts of other copies and loose hosts (201, 202) without waiting.
    // Unregistering quits the app's own host (200) too, waits, and then clears the name. Each flag
    // run exits with 0, or with 1 if removal fails.
    const std::vector<StartCase> cases = {
        {"normal start",
         {"KestrioMCP"},
         Platform::AgentStatus::enabled,
         {},
         std::nullopt,
         {"register"},
         {201, 202},
         0,
         "",
         false},
        {"register and exit",
         {"KestrioMCP", "--register-and-exit"},
         Platform::AgentStatus::enabled,
         {},
         0,
         {"register"},
         {201, 202},
         0.1,
         "",
         false},
        {"unregister and exit",
         {"KestrioMCP", "--unregister-and-exit"},
         Platform::AgentStatus::enabled,
         {},
         0,
         {"unregister"},
         {200, 201, 202},
         0.1,
         "",
         true},
        {"both flags unregister",
         {"--register-and-exit", "x", "--unregister-and-exit"},
         Platform::AgentStatus::enabled,
         {},
         0,
         {"unregister"},
         {200, 201, 202},
         0.1,
         "",
         true},
        {"not registered: nothing to remove",
         {"--unregister-and-exit"},
         Platform::AgentStatus::notRegistered,
         {},
         0,
         {},
         {200, 201, 202},
         0.1,
         "",
         true},
        {"removing fails",
         {"--unregister-and-exit"},
         Platform::AgentStatus::enabled,
         std::string("Permission denied"),
         1,
         {"unregister"},
         {200, 201, 202},
         0.1,
         "unregister failed: Permission denied\n",
         true},
        {"a flag must be a whole argument",
         {"--register-and-exit=1"},
         Platform::AgentStatus::enabled,
         {},
         std::nullopt,
         {"register"},
         {201, 202},
         0,
         "",
         false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto clock = std::make_shared<Platform::FakeClock>();
        TestSupport::FakeProcessControl control(clock);
        TestSupport::FakeProcessList list;
        // Our own host, one of an older copy of the app, one outside any bundle, an unrelated process,
        // and two hosts of another login session (this app's and the older copy's), which serve
        // another runtime folder.
        list.processes = {{200, ownHost},      {201, olderHost}, {202, looseHost}, {203, "/usr/bin/vim"},
                          {204, std::nullopt}, {205, ownHost},   {206, olderHost}};
        for (const std::int32_t pid : {200, 201, 202, 203, 204, 205, 206}) {
            // Each process exits 0.05 s after signal 15, so a wait ends at the first poll after
            // that, at 0.1 s.
            control.start(pid, {{15, Reaction::exitAfter(0.05)}});
        }
        // Pids 205 and 206 serve another runtime folder, so they are never asked to quit even
        // though their paths match.
        const auto servesOwnRuntimeFolder = [](std::int32_t pid) { return pid < 205; };
        TestSupport::FakeAgentService agent;
        agent.current = test.status;
        agent.unregisterError = test.unregisterError;
        std::ostringstream errors;
        const double start = clock->monotonicNow();

        std::vector<double> clearedAt;
        // Records when clearName runs, measured from the start, so the check can tie it to the end
        // of the wait.
        const auto clearName = [&] { clearedAt.push_back(clock->monotonicNow() - start); };
        const auto exit = HostLifecycle::startUp(
            test.arguments, {list, control, *clock, ownBundle, servesOwnRuntimeFolder, clearName}, agent,
            errors);

        EXPECT_EQ(exit, test.expectedExit);
        EXPECT_EQ(agent.calls, test.expectedAgentCalls);
        std::vector<std::int32_t> quitRequests;
        for (const auto& delivery : control.deliveries()) {
            // Every delivery in startUp is the quit request, signal 15, never a kill, because each
            // process ends in time.
            EXPECT_EQ(delivery.signal, 15);
            quitRequests.push_back(delivery.pid);
        }
        EXPECT_EQ(quitRequests, test.expectedQuitRequests);
        EXPECT_NEAR(clock->monotonicNow() - start, test.expectedWait, 1e-6);
        EXPECT_EQ(errors.str(), test.expectedErrors);
        ASSERT_EQ(clearedAt.size(), test.clearsName ? 1u : 0u);
        if (test.clearsName) {
            // The name is cleared only after the hosts have ended, at the moment the wait
            // finishes.
            EXPECT_NEAR(clearedAt[0], test.expectedWait, 1e-6);
        }
    }
}

TEST(HostLifecycle, AnAppReachedThroughALinkKeepsItsOwnHost) {
    TestSupport::TemporaryFolder folder;
    std::filesystem::create_directories(folder / "real/KestrioMCP.app");
    // The app is reached through "link" while its host runs from "real"; both name the same bundle
    // once the link is resolved.
    std::filesystem::create_directory_symlink(folder / "real", folder / "link");
    const std::string hostProgram = "/Contents/Helpers/KestrioHost.app/Contents/MacOS/KestrioHost";
    const auto clock = std::make_shared<Platform::FakeClock>();
    TestSupport::FakeProcessControl control(clock);
    control.start(300);
    TestSupport::FakeProcessList list;
    list.processes = {{300, folder / "real/KestrioMCP.app" + hostProgram}};
    HostLifecycle::Hosts hosts{list, control, *clock, folder / "link/KestrioMCP.app", everyHost, [] {}};
    // The host is treated as the app's own: nothing is returned and nothing is signalled.
    EXPECT_TRUE(HostLifecycle::terminateStaleHostsReturningThem(hosts).empty());
    EXPECT_TRUE(control.deliveries().empty());
}

TEST(HostLifecycle, NoHostRunningMeansNoWait) {
    const auto clock = std::make_shared<Platform::FakeClock>();
    TestSupport::FakeProcessControl control(clock);
    TestSupport::FakeProcessList list;
    TestSupport::FakeAgentService agent;
    std::ostringstream errors;
    const double start = clock->monotonicNow();
    EXPECT_EQ(HostLifecycle::startUp({"--register-and-exit"},
                                     {list, control, *clock, ownBundle, everyHost, [] {}}, agent, errors),
              0);
    // With no host running there is nothing to wait for: the clock does not move and the flag
    // still exits with 0.
    EXPECT_EQ(clock->monotonicNow(), start);
}

} // namespace
} // namespace kestrio
