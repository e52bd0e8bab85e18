#include "HostKit/MCPHostService.h"

#include "Support/Gate.h"
#include "Support/HostRig.h"
#include "Support/LogRecords.h"
#include "Support/PaddedPing.h"
#include "Support/ScriptedTool.h"
#include "Support/WaitsFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace kestrio {
namespace {

using TestSupport::Gate;
using TestSupport::HostRig;
using TestSupport::Notes;

// The host's protocol over a client connection, noting every answer as text and every failure as
// "failed: <description>".
struct HostClient {
    explicit HostClient(const std::shared_ptr<Platform::IpcConnection>& connection)
        : host(MCPProtocol::hostProxy(
              connection->remoteProxy(MCPProtocol::hostInterfaceName, [this](const std::string& description) {
                  answers.add("failed: " + description);
              }))) {}

    // The answers to the lines, sent one after another without waiting, in the order they came.
    std::vector<std::string> handle(const std::vector<std::string>& lines) {
        const std::size_t before = answers.all().size();
        for (const std::string& line : lines) {
            send(line);
        }
        EXPECT_TRUE(answers.waitFor(before + lines.size()));
        const std::vector<std::string> all = answers.all();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }

    // Sends the line without waiting for its answer.
    void send(const std::string& line) {
        host->handle(line,
                     [this](std::optional<std::string> answer) { answers.add(answer.value_or("<none>")); });
    }

    // The reply of one of the control app's calls, as text ("true"/"false" for a Bool).
    template <typename Call> std::string ask(Call call) {
        const std::size_t before = answers.all().size();
        call(*host, [this](auto answer) {
            if constexpr (std::is_same_v<decltype(answer), bool>) {
                answers.add(answer ? "true" : "false");
            } else {
                answers.add(answer);
            }
        });
        EXPECT_TRUE(answers.waitFor(before + 1));
        return answers.all().at(before);
    }

    Notes answers;
    std::shared_ptr<MCPHostProtocol> host;
};

// A monitor on the client's side of a connection: notes the call of every debug event it receives.
class NotingSink final : public MCPDebugSink {
public:
    void debugEvent(const std::string& event) override {
        received.add(Json::parseContainer(event).value_or(Json::Value())["call"].dump());
    }
    Notes received;
};

constexpr const char* pingLine = R"({"jsonrpc":"2.0","id":7,"method":"ping"})";

Json::Value parsed(const std::string& text) {
    return Json::parseContainer(text).value_or(Json::Value());
}

TEST(MCPHostService, RequestsOfAConnectionAreAnsweredInOrderAndLoggedAroundTheirReplies) {
    HostRig rig;
    HostClient client(rig.connect());

    const std::vector<std::string> answers = client.handle({
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"test","version":"1"}}})",
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
        R"({"jsonrpc":"2.0","id":2,"method":"ping"})",
        R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})",
    });

    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(parsed(answers[0])["id"], 1);
    EXPECT_TRUE(parsed(answers[0])["result"].contains("serverInfo"));
    EXPECT_EQ(answers[1], "<none>");
    EXPECT_EQ(parsed(answers[2]), parsed(R"({"jsonrpc":"2.0","id":2,"result":{}})"));
    EXPECT_EQ(parsed(answers[3])["id"], 3);
    EXPECT_FALSE(parsed(answers[3])["result"]["tools"].empty());
    // Each request is logged as it arrives and its response once answered: the records of several
    // requests may interleave, but no response comes before its request.
    int requests = 0;
    int responses = 0;
    for (const std::string& kind : rig.kinds()) {
        requests += kind == "REQUEST";
        responses += kind == "RESPONSE";
        EXPECT_LE(responses, requests);
    }
    EXPECT_EQ(requests, 4);
    EXPECT_EQ(responses, 4);
}

// A host whose connections serve two tools: "hold" waits at the gate, "where" answers at once; each
// notes whether its connection was current as it ran ("current" on the thread that read the request,
// "queued" on the request queue's own thread).
struct GatedHost {
    std::string call(int id, const char* tool) const {
        return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
               R"(,"method":"tools/call","params":{"name":")" + tool + R"(","arguments":{}}})";
    }
    std::string ranAs() const { return Platform::IpcConnection::current() ? "current" : "queued"; }

    Gate gate;
    Notes ran; // "<tool> <how>", and "hold released" once past the gate
    HostRig rig{[this](const HostContext&) {
        const auto hold = std::make_shared<TestSupport::ScriptedTool>("hold", std::vector<std::string>{},
                                                                      [this](const Json::Value&) {
                                                                          ran.add("hold " + ranAs());
                                                                          gate.pass();
                                                                          ran.add("hold released");
                                                                          return std::string("held");
                                                                      });
        const auto where = std::make_shared<TestSupport::ScriptedTool>("where", std::vector<std::string>{},
                                                                       [this](const Json::Value&) {
                                                                           ran.add("where " + ranAs());
                                                                           return std::string("here");
                                                                       });
        return MCPServer(ToolList{hold, where});
    }};
};

std::string toolText(const std::string& answer) {
    return parsed(answer)["result"]["content"][0]["text"].get<std::string>();
}

TEST(MCPHostService, ARequestOnAnIdleQueueRunsWhereItWasReadAndTheRestQueueBehindIt) {
    GatedHost host;
    HostClient client(host.rig.connect());
    client.send(host.call(1, "hold"));
    ASSERT_TRUE(host.ran.waitFor(1));
    EXPECT_EQ(host.ran.all().front(), "hold current");

    // While it runs, the connection is still read: the other calls are answered, requests wait.
    client.send(pingLine);
    client.send(host.call(2, "where"));
    EXPECT_EQ(client.ask([](MCPHostProtocol& protocol, auto reply) { protocol.bodyLogging(reply); }), "0");
    host.gate.open();
    ASSERT_TRUE(client.answers.waitFor(4));
    const std::vector<std::string> answers = client.answers.all();
    EXPECT_EQ(answers[0], "0");
    EXPECT_EQ(toolText(answers[1]), "held");
    EXPECT_EQ(parsed(answers[2])["id"], 7);
    EXPECT_EQ(toolText(answers[3]), "here");
    ASSERT_TRUE(host.ran.waitFor(3));
    EXPECT_EQ(host.ran.all().back(), "where queued");
}

// How many requests the host has read (and logged) once it has read `expected` and its reading thread
// has had time to go on: a thread that waits for room in the queue reads none meanwhile, however long
// that is.
std::size_t requestsReadAfterAWhile(const HostRig& rig, std::size_t expected) {
    TestSupport::LogTail log(rig.logPath);
    EXPECT_TRUE(TestSupport::waitsFor("the host to read " + std::to_string(expected) + " requests",
                                      [&] { return log.count("REQUEST") >= expected; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return log.count("REQUEST");
}

TEST(MCPHostService, AConnectionIsNotReadWhileItsQueueHoldsMoreThanTheBoundAndEveryAnswerStillComes) {
    struct Case {
        const char* name;
        RequestQueueBound bound;
        std::size_t padding; // of each queued request
        std::size_t read;    // the running request, those waiting within the bound and the one beyond it
    };
    const std::vector<Case> cases = {
        {"by count", {1 << 20, 2}, 0, 1 + 2 + 1},
        {"by bytes", {1000, 100}, 400, 1 + 2 + 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        GatedHost host;
        host.rig.queueBound = test.bound;
        HostClient client(host.rig.connect());
        client.send(host.call(1, "hold"));
        ASSERT_TRUE(host.ran.waitFor(1));
        constexpr int queued = 8;
        for (int id = 2; id < 2 + queued; ++id) {
            client.send(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
                        R"(,"method":"ping","params":{"pad":")" + std::string(test.padding, 'x') + R"("}})");
        }
        EXPECT_EQ(requestsReadAfterAWhile(host.rig, test.read), test.read);
        host.gate.open();
        ASSERT_TRUE(client.answers.waitFor(1 + queued));
        const std::vector<std::string> answers = client.answers.all();
        EXPECT_EQ(toolText(answers[0]), "held");
        for (int index = 1; index <= queued; ++index) {
            EXPECT_EQ(parsed(answers[index]),
                      parsed(R"({"jsonrpc":"2.0","id":)" + std::to_string(index + 1) + R"(,"result":{}})"));
        }
    }
}

// The room a large request took goes back to the system once it is answered, and a small one's does
// not: the requests of a connection run in order, so once the last is answered the others are done.
TEST(MCPHostService, TheRoomOfALargeRequestOrAnswerIsGivenBackOnceItIsAnswered) {
    HostRig rig;
    HostClient client(rig.connect());
    // A method's name comes back in its error with every "/" escaped: twice the line.
    const std::string echoed =
        R"({"jsonrpc":"2.0","id":9,"method":")" + std::string(largeMessageBytes * 3 / 4, '/') + R"("})";
    const std::vector<std::string> answers =
        client.handle({pingLine, pingLine, TestSupport::paddedPing(8, largeMessageBytes), pingLine, echoed});
    EXPECT_EQ(parsed(answers[2])["id"], 8);
    ASSERT_GE(answers[4].size(), largeMessageBytes);
    EXPECT_EQ(rig.memoryGivenBack.all().size(), 2u);
}

// What the requests freed goes back once the host has been idle for a second: not while a request is
// held up, however long, and once it has ended.
TEST(MCPHostService, FreedRoomGoesBackOnceNoRequestHasRunForASecond) {
    GatedHost host;
    HostClient client(host.rig.connect());
    client.send(host.call(1, "where"));
    ASSERT_TRUE(client.answers.waitFor(1));
    ASSERT_TRUE(TestSupport::waitsFor("the first request's end",
                                      [&] { return host.rig.idleTimers->started() == 1; }));
    client.send(host.call(2, "hold"));
    ASSERT_TRUE(host.ran.waitFor(2));
    host.rig.clock->advance(5);
    EXPECT_TRUE(host.rig.memoryGivenBackWhenIdle.all().empty()) << "while a request runs";
    host.gate.open();
    ASSERT_TRUE(client.answers.waitFor(2));
    EXPECT_TRUE(TestSupport::waitsFor("the room given back as the clock moves on", [&] {
        host.rig.clock->advance(0.25);
        return host.rig.memoryGivenBackWhenIdle.all().size() == 1;
    }));
}

TEST(MCPHostService, AConnectionThatEndsWhileARequestRunsWhereItWasReadEndsOnce) {
    GatedHost host;
    Notes clientEnded;
    HostClient client(host.rig.connect([&] { clientEnded.add("ended"); }));
    client.send(host.call(1, "hold"));
    ASSERT_TRUE(host.ran.waitFor(1));

    host.rig.accepted().front()->invalidate();
    ASSERT_TRUE(clientEnded.waitFor(1));
    ASSERT_TRUE(host.rig.ended.waitFor(1));
    host.gate.open();
    ASSERT_TRUE(host.ran.waitFor(2)); // past the gate: its answer goes nowhere
    ASSERT_TRUE(client.answers.waitFor(1));
    EXPECT_EQ(client.answers.all(), std::vector<std::string>{"failed: the connection was invalidated"});
    EXPECT_EQ(host.rig.ended.all(), std::vector<std::string>{"ended"});
}

TEST(MCPHostService, APeerThatFailsTheCheckIsRefusedBeforeAnyServiceIsMadeOrLogged) {
    struct Case {
        const char* name;
        Platform::IpcPeer peer;
    };
    const std::vector<Case> cases = {
        {"another user running the relay", {502, 300, HostRig::relayProcess.executable}},
        {"a program that is not the relay", {501, 301, "/Applications/KestrioMCP.app/Other"}},
        {"a program whose file could not be read", {501, 302, std::nullopt}},
    };
    HostRig rig;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Platform::SimulatedIpc stranger(rig.network, test.peer);

        const auto outcome = stranger.connect(HostRig::service(), {{*HostRig::hostProcess.executable}}, 5);

        ASSERT_TRUE(std::holds_alternative<Platform::IpcConnectError>(outcome));
        EXPECT_EQ(std::get<Platform::IpcConnectError>(outcome).kind,
                  Platform::IpcConnectError::Kind::rejected);
    }
    EXPECT_TRUE(rig.accepted().empty());
    EXPECT_TRUE(rig.kinds().empty());
}

TEST(MCPHostService, ACallOnAConnectionTheHostEndedFailsInsteadOfWaiting) {
    HostRig rig;
    Notes clientEnded;
    HostClient client(rig.connect([&] { clientEnded.add("ended"); }));
    ASSERT_EQ(rig.accepted().size(), 1u);

    rig.accepted().front()->invalidate();
    ASSERT_TRUE(clientEnded.waitFor(1));
    const std::vector<std::string> answers = client.handle({R"({"jsonrpc":"2.0","id":1,"method":"ping"})"});

    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].starts_with("failed: ")) << answers[0];
    EXPECT_TRUE(rig.kinds().empty());
}

TEST(MCPHostService, TheLatestMonitorOfAnyConnectionReceivesTheEventsUntilItsConnectionEnds) {
    HostRig rig;
    const auto sinkA = std::make_shared<NotingSink>();
    const auto sinkB = std::make_shared<NotingSink>();
    Notes clientsEnded;
    const auto connectionA = rig.connect([&] { clientsEnded.add("A"); }, sinkA);
    const auto connectionB = rig.connect([&] { clientsEnded.add("B"); }, sinkB);
    HostClient clientA(connectionA);
    HostClient clientB(connectionB);
    const auto registerMonitor = [](MCPHostProtocol& host, auto reply) {
        host.setDebugMonitoring(true, reply);
    };

    ASSERT_EQ(clientA.ask(registerMonitor), "true");
    clientB.handle({pingLine});
    ASSERT_TRUE(sinkA->received.waitFor(1)); // a call of any connection

    ASSERT_EQ(clientB.ask(registerMonitor), "true");
    clientA.handle({pingLine});
    ASSERT_TRUE(sinkB->received.waitFor(1));
    EXPECT_EQ(sinkA->received.all().size(), 1u);

    // The replaced monitor's end leaves the new one registered.
    connectionA->invalidate();
    ASSERT_TRUE(rig.ended.waitFor(1));
    clientB.handle({pingLine});
    ASSERT_TRUE(sinkB->received.waitFor(2));
    EXPECT_EQ(sinkA->received.all().size(), 1u);

    // The registered monitor's end clears it (just after the connection's own end handler).
    connectionB->invalidate();
    ASSERT_TRUE(rig.ended.waitFor(2));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (rig.host.services().monitor->isActive() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(rig.host.services().monitor->isActive());
    EXPECT_TRUE(clientsEnded.waitFor(2)); // before the clients' answers go
}

TEST(MCPHostService, MonitoringIsRefusedWithoutASinkOrWhenSwitchedOffAndEitherDropsTheMonitor) {
    HostRig rig;
    HostClient monitor(rig.connect({}, std::make_shared<NotingSink>()));
    HostClient relay(rig.connect());
    const auto switchTo = [](bool enabled) {
        return [enabled](MCPHostProtocol& host, auto reply) { host.setDebugMonitoring(enabled, reply); };
    };
    const std::shared_ptr<DebugMonitor>& registered = rig.host.services().monitor;

    ASSERT_EQ(monitor.ask(switchTo(true)), "true");
    EXPECT_EQ(relay.ask(switchTo(true)), "false"); // its connection offers no sink
    EXPECT_FALSE(registered->isActive());

    ASSERT_EQ(monitor.ask(switchTo(true)), "true");
    EXPECT_EQ(relay.ask(switchTo(false)), "false"); // switching off from any connection
    EXPECT_FALSE(registered->isActive());
}

TEST(MCPHostService, TheControlAppReadsAndChangesTheHostsStateThroughItsCalls) {
    HostRig rig;
    HostClient app(rig.connect());

    const Json::Value permissions =
        parsed(app.ask([](MCPHostProtocol& host, auto reply) { host.permissions(reply); }));
    ASSERT_EQ(permissions.size(), 2u);
    EXPECT_TRUE(permissions["accessibility"].is_boolean());
    EXPECT_EQ(permissions["screenRecording"], false);
    EXPECT_TRUE(parsed(app.ask([](MCPHostProtocol& host, auto reply) {
                    host.buildInfo(reply);
                })).contains("buildNumber"));

    const auto setBodies = [](bool enabled) {
        return [enabled](MCPHostProtocol& host, auto reply) { host.setBodyLogging(enabled, reply); };
    };
    const auto bodies = [](MCPHostProtocol& host, auto reply) { host.bodyLogging(reply); };
    EXPECT_EQ(app.ask(bodies), "0");
    EXPECT_EQ(app.ask(setBodies(true)), "1");
    EXPECT_EQ(app.ask(bodies), "1");
    EXPECT_EQ(app.ask(setBodies(false)), "0");
    std::vector<std::string> switches;
    for (const TestSupport::LogRecord& record : TestSupport::logRecords(rig.logPath)) {
        if (record.kind == "BODY_LOGGING") {
            switches.push_back(record.body);
        }
    }
    EXPECT_EQ(switches, (std::vector<std::string>{"enabled", "disabled"}));

    struct Case {
        const char* sent;
        Json::Value stored;
    };
    const Json::Value disabled = {{"minIdleSeconds", 0},
                                  {"deferBudgetSeconds", 60},
                                  {"onDeferTimeout", "reportBusy"},
                                  {"deferFocusTools", false}};
    Json::Value clamped = disabled;
    clamped["minIdleSeconds"] = 3600;
    const Case cases[] = {
        {R"({"minIdleSeconds":5000,"deferBudgetSeconds":60,"onDeferTimeout":"reportBusy","deferFocusTools":false})",
         clamped},
        {"not settings", disabled},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.sent);
        const std::string sent = test.sent;
        const Json::Value stored = parsed(
            app.ask([sent](MCPHostProtocol& host, auto reply) { host.setActivityConfig(sent, reply); }));
        for (const auto& [key, value] : test.stored.items()) {
            EXPECT_EQ(stored[key], value) << key;
        }
        EXPECT_EQ(parsed(app.ask([](MCPHostProtocol& host, auto reply) { host.activityConfig(reply); })),
                  stored);
    }
}

} // namespace
} // namespace kestrio
