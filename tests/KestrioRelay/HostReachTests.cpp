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

const Platform::IpcPeer hostProcess{501, 100, "/Applications/KestrioMCP.app/Host"};
const Platform::IpcPeer relayProcess{501, 200, "/Applications/KestrioMCP.app/Relay"};

// Starts nothing itself: notes the program and runs the test's start of it.
class RecordingLauncher final : public Platform::DetachedLauncher {
public:
    bool launchDetached(const std::string& executable) override {
        launched.push_back(executable);
        if (start) {
            start();
        }
        return true;
    }
    std::vector<std::string> launched;
    std::function<void()> start;
};

TEST(HostReach, NobodyAnsweringStartsOnlyThisBundlesRegisteredHostAndWaitsAboutFiveSecondsForIt) {
    struct Case {
        const char* name;
        std::optional<std::string> registered;
        std::optional<double> listensAfter; // seconds after its start; nothing: never
        bool reached;
        std::size_t launches;
        double waited;
    };
    const std::string own = *hostProcess.executable;
    const std::vector<Case> cases = {
        {"not registered", std::nullopt, 0.0, false, 0, 0},
        {"another program registered", "/opt/Other/KestrioHost", 0.0, false, 0, 0},
        {"registered, listening soon", own, 1.0, true, 1, 1.0},
        {"registered, listening just in time", own, 4.9, true, 1, 4.9},
        {"registered, never listening", own, std::nullopt, false, 1, 5.0},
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
        launcher.start = [&] {
            if (!test.listensAfter) {
                return;
            }
            clock.scheduleAfter(*test.listensAfter, [&] {
                auto listening = host.listen(std::string(AppIdentity::machServiceName),
                                             {{*relayProcess.executable}}, delegate);
                listener = std::move(std::get<std::unique_ptr<Platform::IpcListener>>(listening));
                listener->resume();
            });
        };

        const auto outcome =
            HostReach::reach({relay, {{own}}, own, [&] { return test.registered; }, launcher, clock});

        EXPECT_EQ(std::holds_alternative<std::shared_ptr<Platform::IpcConnection>>(outcome), test.reached);
        if (const auto* failure = std::get_if<Platform::IpcConnectError>(&outcome)) {
            EXPECT_EQ(failure->kind, Platform::IpcConnectError::Kind::noService);
        }
        EXPECT_EQ(launcher.launched.size(), test.launches);
        EXPECT_NEAR(clock.monotonicNow() - start, test.waited, HostReach::retryInterval + 1e-9);
        if (const auto* connection = std::get_if<std::shared_ptr<Platform::IpcConnection>>(&outcome)) {
            (*connection)->invalidate();
        }
        if (listener) {
            listener->invalidate();
        }
    }
}

} // namespace
} // namespace kestrio
