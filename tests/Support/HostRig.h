#pragma once

#include "HostKit/FullServer.h"
#include "HostKit/HostContext.h"
#include "HostKit/MCPHostService.h"
#include "HostProtocol/MCPProtocol.h"
#include "KestrioMCPCore/Server/AppIdentity.h"
#include "Platform/Posix/PosixFileSystem.h"
#include "Platform/Posix/PosixUserFolders.h"
#include "Platform/Simulated/DemoDesktop.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedIpc.h"
#include "Platform/Simulated/SimulatedServices.h"
#include "Support/FakeProcessEnvironment.h"
#include "Support/FakeTimerScheduler.h"
#include "Support/IpcPeers.h"
#include "Support/LogRecords.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace kestrio::TestSupport {

// A host process of a test, in-process: the demo desktop on virtual time, its debug log under a
// temporary folder ("logs"), and a listener under the host's service name on the in-memory transport
// that gives every accepted connection an MCPHostService of its own. Client processes of the test
// reach it through their own SimulatedIpc (`client` is the relay's).
//
// Teardown ends every connection the host accepted and waits for each to end and for its service to
// go (a request still running where it was read holds its service a little longer), so no service
// outlives the rig.
class HostRig {
public:
    using MakeServer = std::function<MCPServer(const HostContext&)>;

    static inline const Platform::IpcPeer hostProcess{501, 100, "/Applications/KestrioMCP.app/Host"};
    static inline const Platform::IpcPeer relayProcess{501, 200, "/Applications/KestrioMCP.app/Relay"};

    // Each connection's server made by `makeServer`: the full server unless a test needs its own tools.
    explicit HostRig(MakeServer makeServer = makeFullServer)
        : host(platform(), services()), makeServer_(std::move(makeServer)) {
        auto listening = hostIpc->listen(service(), {{*relayProcess.executable}}, delegate_);
        listener_ = std::move(std::get<std::unique_ptr<Platform::IpcListener>>(listening));
        listener_->resume();
    }

    HostRig(const HostRig&) = delete;
    HostRig& operator=(const HostRig&) = delete;

    ~HostRig() {
        listener_->invalidate();
        for (const auto& connection : accepted()) {
            connection->invalidate();
        }
        EXPECT_TRUE(ended.waitFor(accepted().size()));
        EXPECT_TRUE(servicesGone_.waitFor(accepted().size()));
    }

    static std::string service() { return std::string(AppIdentity::machServiceName); }

    // The kinds of the debug log's records so far, in order.
    std::vector<std::string> kinds() const {
        std::vector<std::string> found;
        for (const LogRecord& record : logRecords(logPath)) {
            found.push_back(record.kind);
        }
        return found;
    }

    // A resumed connection of the relay's process to the host; `onEnd` runs when it ends. With a
    // `sink`, the connection offers it to the host as the control app's monitor does.
    std::shared_ptr<Platform::IpcConnection> connect(Platform::IpcConnection::Handler onEnd = {},
                                                     std::shared_ptr<MCPDebugSink> sink = nullptr) {
        auto outcome = client.connect(service(), {{*hostProcess.executable}}, 5);
        auto connection = std::get<std::shared_ptr<Platform::IpcConnection>>(outcome);
        connection->setInvalidationHandler(std::move(onEnd));
        if (sink) {
            connection->setExportedObject(MCPProtocol::debugSinkInterface(),
                                          MCPProtocol::exportDebugSink(std::move(sink)));
        }
        connection->resume();
        return connection;
    }

    // The host's side of every connection it accepted, in order.
    std::vector<std::shared_ptr<Platform::IpcConnection>> accepted() const {
        std::lock_guard lock(mutex_);
        return accepted_;
    }

    TemporaryFolder folder;
    const Platform::PosixUserFolders folders{folder.path(), folder / "data", folder / "logs"};
    const std::string logPath = folder / "logs/KestrioMCP/kestrio.log";
    const std::shared_ptr<Platform::FakeClock> clock = std::make_shared<Platform::FakeClock>();
    const std::shared_ptr<Platform::SimulatedDesktop> desktop = Platform::DemoDesktop::make(clock);
    const std::shared_ptr<Platform::SimulatedIpcNetwork> network =
        std::make_shared<Platform::SimulatedIpcNetwork>();
    const std::shared_ptr<Platform::SimulatedIpc> hostIpc =
        std::make_shared<Platform::SimulatedIpc>(network, hostProcess);
    // One note per accepted connection that has ended.
    Notes ended;
    // One note each time the host gave freed room back to the system once a large request was answered,
    // and once the host had been idle: its idle release ticks on these timers, on the rig's clock.
    Notes memoryGivenBack;
    Notes memoryGivenBackWhenIdle;
    const std::shared_ptr<FakeTimerScheduler> idleTimers = std::make_shared<FakeTimerScheduler>(clock);
    // The request queue's bound of each connection accepted from now on.
    RequestQueueBound queueBound;
    const HostContext host;
    Platform::SimulatedIpc client{network, relayProcess};

private:
    Platform::Services platform() {
        Platform::Services machine;
        machine.processEnvironment = std::make_shared<FakeProcessEnvironment>();
        Platform::Services services = Platform::simulatedServices(desktop, machine);
        services.ipc = hostIpc;
        return services;
    }

    HostServices services() {
        DebugLog::Options options = DebugLog::Options::fromEnvironment(
            [](const char*) { return std::optional<std::string>(); }, folders, "KestrioHost", 100);
        const auto files = std::make_shared<Platform::PosixFileSystem>();
        HostServices services;
        services.log = std::make_shared<DebugLog>(std::move(options), files, clock);
        services.settings = std::make_shared<ActivityConfigStore>(files, folders, services.log);
        services.giveFreedMemoryBack = [this] { memoryGivenBack.add("given back"); };
        services.idleMemoryRelease = std::make_shared<IdleMemoryRelease>(
            idleTimers, clock, [this] { memoryGivenBackWhenIdle.add("given back"); }, 1.0);
        return services;
    }

    void serve(const std::shared_ptr<Platform::IpcConnection>& connection) {
        connection->setInvalidationHandler([this] { ended.add("ended"); });
        auto service = std::shared_ptr<MCPHostService>(
            new MCPHostService(makeServer_(host), host, connection, queueBound),
            [this](const MCPHostService* gone) {
                delete gone;
                servicesGone_.add("gone");
            });
        connection->setExportedObject(MCPProtocol::hostInterface(),
                                      MCPProtocol::exportHost(std::move(service)));
        std::lock_guard lock(mutex_);
        accepted_.push_back(connection);
    }

    const MakeServer makeServer_;
    const std::shared_ptr<AcceptingDelegate> delegate_ = std::make_shared<AcceptingDelegate>(
        [this](const std::shared_ptr<Platform::IpcConnection>& connection) { serve(connection); });
    std::unique_ptr<Platform::IpcListener> listener_;
    Notes servicesGone_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Platform::IpcConnection>> accepted_;
};

} // namespace kestrio::TestSupport
