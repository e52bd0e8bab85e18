// The host agent on virtual time: its connection count, its retirement (idle, replaced executable,
// never while the input gate is held), and its screenshot pruning, driven by its own timers.

#include "HostProtocol/MCPProtocol.h"
#include "KestrioHost/HostAgent.h"
#include "KestrioHost/LaunchedBinary.h"
#include "KestrioMCPCore/Server/AppIdentity.h"
#include "Platform/Posix/PosixFileSystem.h"
#include "Platform/Posix/PosixUserFolders.h"
#include "Platform/Posix/UnixSocketIpc.h"
#include "Platform/Simulated/DemoDesktop.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedIpc.h"
#include "Platform/Simulated/SimulatedServices.h"
#include "Support/FakeProcessEnvironment.h"
#include "Support/FakeTimerScheduler.h"
#include "Support/IpcPeers.h"
#include "Support/LogRecords.h"
#include "Support/TemporaryFolder.h"
#include "Support/WaitsFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace kestrio {
namespace {

using TestSupport::LogRecord;

// A clock whose suspend-aware time runs ahead of its monotonic time by the time the machine slept.
class SleepingClock final : public Platform::Clock {
public:
    explicit SleepingClock(std::shared_ptr<Platform::FakeClock> base) : base_(std::move(base)) {}

    double wallNow() const override { return base_->wallNow(); }
    double monotonicNow() const override { return base_->monotonicNow(); }
    double suspendAwareNow() const override { return base_->monotonicNow() + slept_; }
    void sleepFor(double seconds) override { base_->sleepFor(seconds); }

    void sleepMachine(double seconds) { slept_ = slept_ + seconds; }

private:
    std::shared_ptr<Platform::FakeClock> base_;
    std::atomic<double> slept_{0};
};

// The executable's modification time at launch, in nanoseconds.
constexpr std::int64_t launched = 1'700'000'000'000'000'000;

const Platform::IpcPeer hostProcess{501, 100, "/Applications/KestrioMCP.app/Host"};
const Platform::IpcPeer relayProcess{501, 200, "/Applications/KestrioMCP.app/Relay"};

// The two ends the agent and its clients connect with, and what each requires of the other.
struct Transport {
    std::shared_ptr<Platform::Ipc> host;
    std::shared_ptr<Platform::Ipc> client;
    Platform::IpcPeerRequirement callers;
    Platform::IpcPeerRequirement hosts;
};

// In memory, between a host and a relay process.
Transport simulatedTransport(const std::string&) {
    const auto network = std::make_shared<Platform::SimulatedIpcNetwork>();
    return {std::make_shared<Platform::SimulatedIpc>(network, hostProcess),
            std::make_shared<Platform::SimulatedIpc>(network, relayProcess),
            {{*relayProcess.executable}},
            {{*hostProcess.executable}}};
}

// A started host agent on the demo desktop, virtual time and a transport (in memory, unless a test
// asks for another, made for the test's folder); its log and temporary folder in a folder of the
// test's. Ending the process only counts.
class HostAgentTest : public ::testing::Test {
protected:
    using MakeTransport = std::function<Transport(const std::string& folder)>;

    explicit HostAgentTest(const MakeTransport& makeTransport = simulatedTransport)
        : transport(makeTransport(folder.path())) {
        executable->path = hostProcess.executable;
        executable->version = Platform::FileVersion{7, launched};
        std::filesystem::create_directories(screenshots);
    }
    // No connection's service may outlive the host it serves.
    ~HostAgentTest() override {
        for (const auto& connection : connections_) {
            connection->invalidate();
        }
        EXPECT_TRUE(TestSupport::waitsFor("the agent to see every connection end", [&] {
            return !agent || agent->delegate()->liveConnections() == 0;
        }));
    }

    void start() {
        agent = std::make_unique<HostAgent>(
            HostAgent::Parts{host, transport.callers, files, 100, [this] { ++exits; }});
        ASSERT_FALSE(agent->start());
    }

    // A resumed connection of the relay to the agent.
    std::shared_ptr<Platform::IpcConnection> connect() {
        auto outcome =
            transport.client->connect(std::string(AppIdentity::machServiceName), transport.hosts, 5);
        auto connection = std::get<std::shared_ptr<Platform::IpcConnection>>(outcome);
        connection->resume();
        connections_.push_back(connection);
        return connection;
    }

    // Ends the connection and waits until the agent has seen it end.
    void disconnect(const std::shared_ptr<Platform::IpcConnection>& connection) {
        connection->invalidate();
        ASSERT_TRUE(TestSupport::waitsFor("the agent to see the connection end",
                                          [&] { return agent->delegate()->liveConnections() == 0; }));
    }

    // The messages of the log's records of one kind, in order.
    std::vector<std::string> messages(const std::string& kind) const {
        std::vector<std::string> found;
        for (const LogRecord& record : TestSupport::logRecords(logPath)) {
            if (record.kind == kind) {
                found.push_back(record.body);
            }
        }
        return found;
    }

    TestSupport::TemporaryFolder folder;
    const Transport transport;
    const std::string logPath = folder / "logs/KestrioMCP/kestrio.log";
    const std::string screenshots = folder / "tmp/kestrio-screenshots";
    const std::shared_ptr<Platform::FakeClock> clock = std::make_shared<Platform::FakeClock>();
    const std::shared_ptr<SleepingClock> sleepingClock = std::make_shared<SleepingClock>(clock);
    const std::shared_ptr<TestSupport::FakeProcessEnvironment> executable =
        std::make_shared<TestSupport::FakeProcessEnvironment>();
    const std::shared_ptr<Platform::PosixFileSystem> files = std::make_shared<Platform::PosixFileSystem>(
        Platform::PosixFileSystem::TemporaryRoots{folder / "tmp", "/nonexistent"});
    const std::shared_ptr<Platform::SimulatedDesktop> desktop = Platform::DemoDesktop::make(clock);
    const HostContext host{platform(), services()};
    std::unique_ptr<HostAgent> agent;
    std::atomic<int> exits{0};

private:
    Platform::Services platform() {
        Platform::Services machine;
        machine.processEnvironment = executable;
        Platform::Services services = Platform::simulatedServices(desktop, machine);
        services.clock = sleepingClock;
        services.ipc = transport.host;
        return services;
    }

    HostServices services() {
        const Platform::PosixUserFolders folders{folder.path(), folder / "data", folder / "logs"};
        HostServices services;
        services.log = std::make_shared<DebugLog>(
            DebugLog::Options::fromEnvironment([](const char*) { return std::optional<std::string>(); },
                                               folders, "KestrioHost", 100),
            files, clock);
        services.inputGate = std::make_shared<GlobalInputGate>();
        services.timers = std::make_shared<TestSupport::FakeTimerScheduler>(clock);
        return services;
    }

    std::vector<std::shared_ptr<Platform::IpcConnection>> connections_;
};

constexpr const char* idleRetirement = "idle 600s with no clients";
constexpr const char* binaryRetirement = "binary changed on disk";

TEST_F(HostAgentTest, WithoutClientsItRetiresAtTheFirstCheckTenMinutesAfterLaunch) {
    start();
    clock->advance(599);
    EXPECT_EQ(exits, 0);
    clock->advance(1);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(messages("RETIRE"), std::vector<std::string>{idleRetirement});

    // The listener is given up and the gate kept: no new client, no wrapped tool starts before the end.
    const auto outcome =
        transport.client->connect(std::string(AppIdentity::machServiceName), transport.hosts, 5);
    ASSERT_TRUE(std::holds_alternative<Platform::IpcConnectError>(outcome));
    EXPECT_EQ(std::get<Platform::IpcConnectError>(outcome).kind, Platform::IpcConnectError::Kind::noService);
    EXPECT_FALSE(host.services().inputGate->tryAcquire());
    clock->advance(60);
    EXPECT_EQ(exits, 1);
}

TEST_F(HostAgentTest, IdleTimeCountsFromTheLastClientsEnd) {
    start();
    const auto first = connect();
    const auto second = connect();
    clock->advance(700);
    first->invalidate();
    clock->advance(15);
    EXPECT_EQ(exits, 0) << "a client is still connected";
    disconnect(second);
    // Checks run every 15 s: the first to see 600 idle seconds ends the agent.
    const double left = clock->monotonicNow();
    while (exits == 0 && clock->monotonicNow() - left < 700) {
        clock->advance(1);
    }
    EXPECT_EQ(exits, 1);
    EXPECT_GE(clock->monotonicNow() - left, 600);
    EXPECT_LE(clock->monotonicNow() - left, 615);
    EXPECT_EQ(messages("CONNECT"), (std::vector<std::string>{"client pid=200", "client pid=200"}));
    EXPECT_EQ(messages("DISCONNECT"), (std::vector<std::string>{"client invalidated", "client invalidated"}));
}

TEST_F(HostAgentTest, TimeTheMachineSleptCountsAsIdle) {
    start();
    clock->advance(15);
    sleepingClock->sleepMachine(600);
    clock->advance(15);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(messages("RETIRE"), std::vector<std::string>{idleRetirement});
}

TEST_F(HostAgentTest, AReplacedExecutableRetiresAtTheFirstCheckOnceNoClientIsLeft) {
    // Every change retires the agent; only another file at the path is a replacement.
    struct Case {
        const char* name;
        std::optional<Platform::FileVersion> now;
        bool replaced;
    };
    const Case cases[] = {
        {"another file", Platform::FileVersion{8, launched}, true},
        {"rewritten or touched", Platform::FileVersion{7, launched + 1}, false},
        {"no longer readable", std::nullopt, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        executable->version = Platform::FileVersion{7, launched};
        const LaunchedBinary binary(executable);
        EXPECT_FALSE(binary.changed());
        EXPECT_FALSE(binary.replaced());
        executable->version = test.now;
        EXPECT_TRUE(binary.changed());
        EXPECT_EQ(binary.replaced(), test.replaced);
    }
    // Unreadable at launch: changed, and replaced, only once it can be read.
    executable->version = std::nullopt;
    const LaunchedBinary unreadable(executable);
    EXPECT_FALSE(unreadable.changed());
    EXPECT_FALSE(unreadable.replaced());
    executable->version = Platform::FileVersion{7, launched};
    EXPECT_TRUE(unreadable.changed());
    EXPECT_TRUE(unreadable.replaced());

    start();
    const auto connection = connect();
    executable->version = Platform::FileVersion{9, launched + 5};
    clock->advance(45);
    EXPECT_EQ(exits, 0);
    disconnect(connection);
    clock->advance(15);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(messages("RETIRE"), std::vector<std::string>{binaryRetirement});
}

// The client finds no service rather than a refusal, so that a relay starts the new program.
TEST_F(HostAgentTest, AClientThatComesOnceTheExecutableIsReplacedFindsTheNameGivenUpAtOnce) {
    start();
    const auto first = connect();
    executable->version = Platform::FileVersion{9, launched + 5};
    const std::string service(AppIdentity::machServiceName);
    const auto refused = transport.client->connect(service, transport.hosts, 5);
    ASSERT_TRUE(std::holds_alternative<Platform::IpcConnectError>(refused));
    EXPECT_EQ(std::get<Platform::IpcConnectError>(refused).kind, Platform::IpcConnectError::Kind::noService);

    // No check has come yet: the name is gone all the same, and the first client is still served.
    const auto afterwards = transport.client->connect(service, transport.hosts, 5);
    ASSERT_TRUE(std::holds_alternative<Platform::IpcConnectError>(afterwards));
    EXPECT_EQ(std::get<Platform::IpcConnectError>(afterwards).kind,
              Platform::IpcConnectError::Kind::noService);
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(agent->delegate()->liveConnections(), 1);
    EXPECT_EQ(messages("CONNECT").size(), 1u);
    disconnect(first);
    clock->advance(15);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(messages("RETIRE"), std::vector<std::string>{binaryRetirement});
}

// The relay admits a host whose program file is still the one it runs, whatever its modification time:
// so does the host, until its next check gives the name up.
TEST_F(HostAgentTest, AClientThatComesOnceTheExecutableIsOnlyTouchedIsServedTillTheNextCheck) {
    start();
    const auto first = connect();
    executable->version = Platform::FileVersion{7, launched + 5};
    const std::string service(AppIdentity::machServiceName);
    const auto served = transport.client->connect(service, transport.hosts, 5);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<Platform::IpcConnection>>(served));
    EXPECT_EQ(agent->delegate()->liveConnections(), 2);
    EXPECT_EQ(messages("CONNECT").size(), 2u);
    std::get<std::shared_ptr<Platform::IpcConnection>>(served)->invalidate();

    clock->advance(15);
    const auto afterTheCheck = transport.client->connect(service, transport.hosts, 5);
    ASSERT_TRUE(std::holds_alternative<Platform::IpcConnectError>(afterTheCheck));
    EXPECT_EQ(std::get<Platform::IpcConnectError>(afterTheCheck).kind,
              Platform::IpcConnectError::Kind::noService);
    EXPECT_EQ(exits, 0);
}

TEST_F(HostAgentTest, NeverRetiresWhileAWrappedToolHoldsTheInputGate) {
    start();
    ASSERT_TRUE(host.services().inputGate->tryAcquire());
    clock->advance(900);
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(messages("RETIRE").empty());

    host.services().inputGate->release();
    clock->advance(15);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(messages("RETIRE"), std::vector<std::string>{idleRetirement});
}

TEST_F(HostAgentTest, PrunesScreenshotsOlderThanAnHourAtLaunchAndEveryFiveMinutes) {
    // Ages in seconds at launch.
    const auto write = [&](const std::string& name, double age) {
        const std::string path = screenshots + "/" + name;
        std::ofstream(path) << "png";
        const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(clock->wallNow() - age), 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    };
    const auto present = [&](const std::string& name) {
        return std::filesystem::exists(screenshots + "/" + name);
    };
    write("old.png", 7200);
    write("aging.png", 3400);
    write("fresh.png", 0);

    start();
    EXPECT_FALSE(present("old.png"));
    EXPECT_TRUE(present("aging.png"));
    clock->advance(299);
    EXPECT_TRUE(present("aging.png"));
    clock->advance(1);
    EXPECT_FALSE(present("aging.png"));
    EXPECT_TRUE(present("fresh.png"));
    EXPECT_EQ(messages("LAUNCH").size(), 1u);
}

// This very test program at both ends of real sockets in the test's folder.
Transport socketTransport(const std::string& folder) {
    const Platform::IpcPeerRequirement ourselves{{std::filesystem::read_symlink("/proc/self/exe").string()}};
    const auto ipc =
        std::make_shared<Platform::UnixSocketIpc>(Platform::UnixSocketIpc::Folders{folder, "/tmp"});
    return {ipc, ipc, ourselves, ourselves};
}

class HostAgentOnSocketsTest : public HostAgentTest {
protected:
    HostAgentOnSocketsTest() : HostAgentTest(socketTransport) {}

    // Whether the agent still answers on the connection.
    static bool answers(const std::shared_ptr<Platform::IpcConnection>& connection) {
        TestSupport::Notes notes;
        connection
            ->remoteProxy(MCPProtocol::hostInterfaceName, [&](const std::string& error) { notes.add(error); })
            ->call(MCPProtocol::buildInfoSelector, Json::Value::array(),
                   [&](Json::Value value) { notes.add(value.is_string() ? "answered" : value.dump()); });
        return notes.waitFor(1) && notes.all() == std::vector<std::string>{"answered"};
    }

    const std::string socketPath = folder / std::string(AppIdentity::machServiceName);
};

TEST_F(HostAgentOnSocketsTest, AReplacedExecutableGivesTheNameUpAndServesItsClientsToTheEnd) {
    start();
    const auto connection = connect();
    executable->version = Platform::FileVersion{9, launched + 5};
    clock->advance(15);
    EXPECT_EQ(exits, 0);
    EXPECT_FALSE(std::filesystem::exists(socketPath));

    // The new program takes the name while the old one still serves its client.
    const auto next = std::make_shared<TestSupport::AcceptingDelegate>([](const auto&) {});
    auto listening =
        transport.host->listen(std::string(AppIdentity::machServiceName), transport.callers, next);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Platform::IpcListener>>(listening));
    const auto nextListener = std::move(std::get<std::unique_ptr<Platform::IpcListener>>(listening));
    nextListener->resume();
    EXPECT_TRUE(answers(connection));

    // The old one retires once its last client has gone, and leaves the new one's socket alone.
    disconnect(connection);
    clock->advance(15);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(messages("RETIRE"), std::vector<std::string>{binaryRetirement});
    const auto outcome =
        transport.client->connect(std::string(AppIdentity::machServiceName), transport.hosts, 5);
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<Platform::IpcConnection>>(outcome));
    EXPECT_EQ(next->asked.all().size(), 1u);
    nextListener->invalidate();
}

TEST_F(HostAgentOnSocketsTest, ARemovedSocketIsBoundAgainAtTheNextCheck) {
    start();
    const auto first = connect();
    std::filesystem::remove(socketPath);
    const auto refused =
        transport.client->connect(std::string(AppIdentity::machServiceName), transport.hosts, 5);
    ASSERT_TRUE(std::holds_alternative<Platform::IpcConnectError>(refused));
    EXPECT_EQ(std::get<Platform::IpcConnectError>(refused).kind, Platform::IpcConnectError::Kind::noService);

    clock->advance(15);
    const auto outcome =
        transport.client->connect(std::string(AppIdentity::machServiceName), transport.hosts, 5);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<Platform::IpcConnection>>(outcome));
    const auto second = std::get<std::shared_ptr<Platform::IpcConnection>>(outcome);
    second->resume();
    EXPECT_TRUE(answers(second));
    EXPECT_TRUE(answers(first));
    EXPECT_EQ(agent->delegate()->liveConnections(), 2);
    second->invalidate();
}

} // namespace
} // namespace kestrio
