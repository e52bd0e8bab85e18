/*
 * Runs the app model against a host service on the in-memory transport through IpcHostConnector,
 * so each call takes the connector path the app uses. One test reads the agent version, loads
 * activity settings, turns on body logging, then saves an edited setting and expects it back
 * clamped. Another points the connector at a name nobody serves and expects a transport error. The
 * third has a relay send a ping and waits for it among the model's debug events. Replies arrive
 * asynchronously, so each test waits on the rig's main thread with runUntil.
 */
#include "ControlApp/IpcHostConnector.h"

#include "ControlApp/AppModel.h"
#include "HostProtocol/MCPProtocol.h"

#include "AppModelRig.h"
#include "Support/HostRig.h"

#include <gtest/gtest.h>

#include <future>

namespace kestrio {
namespace {

using TestSupport::AppModelRig;
using TestSupport::HostRig;

// The model against a host service on the in-memory transport, as the app talks to the agent.
struct LiveRig {
    HostRig host;
    AppModelRig app;
    // Declared after host and app because members initialise in declaration order, and the
    // connector is built from the host's client and service name.
    IpcHostConnector connector{host.client, HostRig::service(), {{*HostRig::hostProcess.executable}}};
    // Comes last because the model keeps a reference to the connector, which must already exist.
    std::unique_ptr<AppModel> model = makeModel();

    std::unique_ptr<AppModel> makeModel() {
        AppModel::Means means{connector,
                              app.mainThread,
                              app.agent,
                              *app.clock,
                              app.environment,
                              app.activity,
                              app.urls,
                              [] {},
                              BuildInfo::fixedAtBuild(),
                              AppModelRig::bundle,
                              std::nullopt};
        return std::make_unique<AppModel>(std::move(means));
    }
};

TEST(IpcHostConnector, TheModelReadsAndChangesTheHostsState) {
    LiveRig rig;
    rig.model->refresh();
    rig.model->loadActivityConfig();
    rig.model->setBodyLogging(true);
    // All three requests were sent before waiting, so their replies may settle in any order;
    // runUntil drives the main thread until every condition holds.
    ASSERT_TRUE(rig.app.mainThread.runUntil([&] {
        return !rig.model->agentVersion().awaitsOutcome() && rig.model->activityConfigLoaded() &&
               rig.model->bodyLogging();
    }));
    EXPECT_EQ(rig.model->agentVersion(), AgentVersion{AgentVersion::Matched{BuildInfo::fixedAtBuild()}});

    ActivityConfig edited;
    // 90 000 seconds lies above the allowed idle range, so the host keeps a clamped value and the
    // check compares with edited.clamped() rather than edited.
    edited.minIdleSeconds = 90'000;
    rig.model->setActivityConfig(edited);
    rig.model->saveActivityConfig();
    ASSERT_TRUE(rig.app.mainThread.runUntil([&] { return rig.model->activityConfig() == edited.clamped(); }));
    EXPECT_FALSE(rig.model->activityConfigFailure());
}

TEST(IpcHostConnector, NobodyServingTheNameFailsTheCall) {
    AppModelRig app;
    TestSupport::HostRig host;
    // No service answers this name, so the connection fails before any call reaches a host.
    IpcHostConnector connector{host.client, "nobody.here", {{*HostRig::hostProcess.executable}}};
    std::optional<HostCallResult> result;
    // callHost hands its outcome to the last callback as a HostCallResult that holds either a
    // reply or a HostCallError.
    callHost(
        connector, app.mainThread, hostCallTimeout,
        [](MCPHostProtocol& h, auto reply) { h.buildInfo(reply); },
        [&](HostCallResult settled) { result = std::move(settled); });
    ASSERT_TRUE(app.mainThread.runUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(std::holds_alternative<HostCallError>(*result));
    EXPECT_EQ(std::get<HostCallError>(*result).kind, HostCallError::Kind::transport);
}

TEST(IpcHostConnector, TheMonitorSeesARelaysCall) {
    LiveRig rig;
    rig.model->startDebugMonitoring();
    ASSERT_TRUE(rig.app.mainThread.runUntil([&] { return rig.model->debugMonitoring(); }));

    const auto relay = rig.host.connect();
    std::promise<std::optional<std::string>> answered;
    MCPProtocol::hostProxy(relay->remoteProxy(MCPProtocol::hostInterfaceName, [](const std::string&) {}))
        ->handle(R"({"jsonrpc":"2.0","id":1,"method":"ping"})",
                 [&answered](std::optional<std::string> answer) { answered.set_value(std::move(answer)); });
    // Blocks the test thread until the relay's answer arrives, so the ping has reached the host
    // before the monitor's events are checked.
    answered.get_future().wait();
    ASSERT_TRUE(rig.app.mainThread.runUntil([&] { return rig.model->visibleDebugEvents().size() == 1; }));
    EXPECT_NE(rig.model->visibleDebugEvents().front().call.find("ping"), std::string::npos);

    rig.model->stopDebugMonitoring();
    EXPECT_FALSE(rig.model->debugMonitoring());
    // Closes the relay's connection before the rig is torn down.
    relay->invalidate();
}

} // namespace
} // namespace kestrio
