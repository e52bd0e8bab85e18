/*
 * Tests HostReach::reach, which connects the relay to the host agent's service name. When nobody
 * answers, it starts the registered host program only if that is this bundle's own host and waits
 * for it to listen. When the answering host runs a replaced program, it waits for that host to
 * give the name up. A FakeClock measures every wait in simulated seconds. SimulatedIpc endpoints
 * on one network stand for the relay and the hosts, and a RecordingLauncher starts nothing but
 * schedules the new host's listen on the clock.
 */
#include "KestrioRelay/HostReach.h"

#include "KestrioMCPCore/Server/AppIdentity.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedIpc.h"
#include "Support/IpcPeers.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrio {
namespace {

// Both peers share a uid but differ in pid and executable; the hosts' listeners accept the relay's
// executable.
const Platform::IpcPeer hostProcess{501, 100, "/Applications/KestrioMCP.app/Host"};
const Platform::IpcPeer relayProcess{501, 200, "/Applications/KestrioMCP.app/Relay"};
const std::string app = "/Applications/KestrioMCP.app/App";

// Starts nothing itself: notes the program and runs the test's start of it, once it is startable.
class RecordingLauncher final : public Platform::DetachedLauncher {
public:
    // Refuses without recording while startable says no; otherwise it records the program and runs
    // the test's start. An unset startable means the program is always startable.
    bool launchDetached(const std::string& executable) override {
        if (startable && !startable()) {
            return false;
        }
        launched.push_back(executable);
        if (start) {
            start();
        }
        return true;
    }
    std::vector<std::string> launched;
    std::function<void()> start;
    std::function<bool()> startable;
};

// A program that cannot be started for a moment is the one an update is writing in place.
TEST(HostReach, NobodyAnsweringStartsOnlyThisBundlesRegisteredHostAndWaitsAboutFiveSecondsForIt) {
    struct Case {
        const char* name;
        std::optional<std::string> registered;
        double unstartableFor;              // seconds from the first try
        std::optional<double> listensAfter; // seconds after its start; nothing: never
        bool reached;
        std::size_t launches;
        double waited;
        std::string saysFirst; // how the failure's description starts
    };
    const std::string own = *hostProcess.executable;
    const std::string registerIt =
        R"(; register it with scripts/run, or with ")" + app + R"(" --register-and-exit)";
    // "not registered" and "another program" fail at once with no launch, and their message ends
    // with the register hint. A host listening 1.0 or 4.9 s after its launch is reached, while one
    // that never listens costs the full 5.0 s. Unstartable for 0.525 s, the launch succeeds at the
    // first retry after that, and the host listens 1.0 s later, about 1.55 s in all. A
    // never-startable host launches nothing, and the failure names it after 5.0 s.
    const std::vector<Case> cases = {
        {"not registered", std::nullopt, 0, 0.0, false, 0, 0, "no host agent is registered ("},
        {"another program registered", "/opt/Other/KestrioHost", 0, 0.0, false, 0, 0,
         "the host agent registered is another copy's, /opt/Other/KestrioHost ("},
        {"registered, listening soon", own, 0, 1.0, true, 1, 1.0, ""},
        {"registered, listening just in time", own, 0, 4.9, true, 1, 4.9, ""},
        {"registered, never listening", own, 0, std::nullopt, false, 1, 5.0, ""},
        {"registered, startable after a moment", own, 0.525, 1.0, true, 1, 1.55, ""},
        {"registered, never startable", own, 1e9, 1.0, false, 0, 5.0,
         "the registered host agent could not be started: " + own + " ("},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto network = std::make_shared<Platform::SimulatedIpcNetwork>();
        Platform::SimulatedIpc relay(network, relayProcess);
        Platform::SimulatedIpc host(network, hostProcess);
        Platform::FakeClock clock;
        const double start = clock.monotonicNow();
        std::unique_ptr<Platform::IpcListener> listener;
        const auto delegate = std::make_shared<TestSupport::AcceptingDelegate>(
            [](const std::shared_ptr<Platform::IpcConnection>&) {});
        RecordingLauncher launcher;
        // Compares simulated time since the first try with the row's unstartable period.
        launcher.startable = [&] { return clock.monotonicNow() - start >= test.unstartableFor; };
        launcher.start = [&] {
            if (!test.listensAfter) {
                return;
            }
            // The listen is scheduled on the fake clock, so it happens while reach waits,
            // listensAfter seconds after the launch.
            clock.scheduleAfter(*test.listensAfter, [&] {
                auto listening = host.listen(std::string(AppIdentity::machServiceName),
                                             {{*relayProcess.executable}}, delegate);
                // listen answers a variant, and std::get throws if it holds an error instead of a
                // listener.
                listener = std::move(std::get<std::unique_ptr<Platform::IpcListener>>(listening));
                listener->resume();
            });
        };

        // The registration lookup answers the row's registered program; all waiting passes through
        // the fake clock.
        const auto outcome =
            HostReach::reach({relay, {{own}}, own, app, [&] { return test.registered; }, launcher, clock});

        EXPECT_EQ(std::holds_alternative<std::shared_ptr<Platform::IpcConnection>>(outcome), test.reached);
        if (const auto* failure = std::get_if<Platform::IpcConnectError>(&outcome)) {
            EXPECT_EQ(failure->kind, Platform::IpcConnectError::Kind::noService);
            EXPECT_TRUE(failure->description.starts_with(test.saysFirst)) << failure->description;
            // The register hint ends the message only when the registered program is not this
            // bundle's own host.
            const bool ownRegistered = test.registered == own;
            EXPECT_EQ(failure->description.ends_with(registerIt), !ownRegistered) << failure->description;
        }
        EXPECT_EQ(launcher.launched.size(), test.launches);
        // Reach polls, so the measured wait may differ from the exact moment by up to one retry
        // interval.
        EXPECT_NEAR(clock.monotonicNow() - start, test.waited, HostReach::retryInterval + 1e-9);
        // Connections and listeners are torn down before the next row builds a fresh network.
        if (const auto* connection = std::get_if<std::shared_ptr<Platform::IpcConnection>>(&outcome)) {
            (*connection)->invalidate();
        }
        if (listener) {
            listener->invalidate();
        }
    }
}

// A host still serves its clients after its program was replaced, but no client of the new program will
// take it: the relay tries again until the old host gives the name up (at once when it sees the
// connection, at its next check when it is older), then starts the registered program as when nobody
// answers. Only an older copy of this very host is waited for.
TEST(HostReach, AHostWhoseProgramWasReplacedIsWaitedForUntilItGivesTheNameUp) {
    struct Case {
        const char* name;
        std::string program;                // what the old host runs, since replaced
        std::optional<double> givesUpAfter; // nothing: never
        bool reached;
        std::optional<Platform::IpcConnectError::Kind> failure;
        std::size_t launches;
        double waited; // 1 s of it the new host's start
    };
    const std::string own = *hostProcess.executable;
    using Kind = Platform::IpcConnectError::Kind;
    // Giving up at 0.01 s, plus 1 s for the new host's start, is about 1.05 s; giving up at 15 s
    // gives about 16 s. A host that never gives up costs replacedHostWait and ends in "replaced"
    // with no launch. A host running another program is "rejected" at once.
    const std::vector<Case> cases = {
        {"at once", own, 0.01, true, std::nullopt, 1, 1.05},
        {"at its next check", own, 15.0, true, std::nullopt, 1, 16.0},
        {"never", own, std::nullopt, false, Kind::replaced, 0, HostReach::replacedHostWait},
        {"another program", "/opt/Other/KestrioHost", 0.01, false, Kind::rejected, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto network = std::make_shared<Platform::SimulatedIpcNetwork>();
        Platform::SimulatedIpc relay(network, relayProcess);
        // The old host shares the relay's uid with pid 99 and runs the row's program.
        Platform::SimulatedIpc oldHost(network, {hostProcess.uid, 99, test.program, true});
        Platform::SimulatedIpc newHost(network, hostProcess);
        Platform::FakeClock clock;
        const double start = clock.monotonicNow();
        const auto delegate = std::make_shared<TestSupport::AcceptingDelegate>(
            [](const std::shared_ptr<Platform::IpcConnection>&) {});
        const std::string service(AppIdentity::machServiceName);
        auto oldListening = oldHost.listen(service, {{*relayProcess.executable}}, delegate);
        const auto oldListener = std::move(std::get<std::unique_ptr<Platform::IpcListener>>(oldListening));
        oldListener->resume();
        if (test.givesUpAfter) {
            // Invalidating the listener is how the old host gives up the name, which lets the new
            // host listen under it.
            clock.scheduleAfter(*test.givesUpAfter, [&] { oldListener->invalidate(); });
        }
        std::unique_ptr<Platform::IpcListener> newListener;
        RecordingLauncher launcher;
        launcher.start = [&] {
            clock.scheduleAfter(1.0, [&] {
                auto listening = newHost.listen(service, {{*relayProcess.executable}}, delegate);
                newListener = std::move(std::get<std::unique_ptr<Platform::IpcListener>>(listening));
                newListener->resume();
            });
        };

        const auto outcome =
            HostReach::reach({relay, {{own}}, own, app, [&] { return own; }, launcher, clock});

        EXPECT_EQ(std::holds_alternative<std::shared_ptr<Platform::IpcConnection>>(outcome), test.reached);
        if (const auto* failure = std::get_if<Platform::IpcConnectError>(&outcome)) {
            EXPECT_EQ(failure->kind, test.failure);
        }
        EXPECT_EQ(launcher.launched.size(), test.launches);
        EXPECT_NEAR(clock.monotonicNow() - start, test.waited, HostReach::retryInterval + 1e-9);
        if (const auto* connection = std::get_if<std::shared_ptr<Platform::IpcConnection>>(&outcome)) {
            (*connection)->invalidate();
        }
        oldListener->invalidate();
        if (newListener) {
            newListener->invalidate();
        }
    }
}

} // namespace
} // namespace kestrio
