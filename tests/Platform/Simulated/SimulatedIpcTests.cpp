// The connection's rules (hello, calls and answers, handlers, peer checks, handing the reading on) over
// the in-memory pair.

#include "Platform/Simulated/SimulatedIpc.h"
#include "Support/Gate.h"
#include "Support/IpcPeers.h"
#include "Support/ThreadLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <variant>

namespace kestrio::Platform {
namespace {

using TestSupport::AcceptingDelegate;
using TestSupport::EchoObject;
using TestSupport::Gate;
using TestSupport::Notes;

// Both peers have the same first field (501), differ in the second (100 and 200), and run
// different executables.
const IpcPeer hostProcess{501, 100, "/Applications/App/Host"};
const IpcPeer clientProcess{501, 200, "/Applications/App/Client"};
const std::string serviceName = "test.service";

// A listening host exporting an echo object, and a client process beside it.
struct Pair {
    // Member order matters: the delegate's callback writes server, echo and serverEvents, so those
    // are declared before it, and the listener comes last.
    std::shared_ptr<SimulatedIpcNetwork> network = std::make_shared<SimulatedIpcNetwork>();
    SimulatedIpc host{network, hostProcess};
    SimulatedIpc client{network, clientProcess};
    std::shared_ptr<EchoObject> echo = std::make_shared<EchoObject>();
    Notes serverEvents;
    std::shared_ptr<IpcConnection> server;
    std::shared_ptr<AcceptingDelegate> delegate =
        std::make_shared<AcceptingDelegate>([this](const std::shared_ptr<IpcConnection>& connection) {
            server = connection;
            connection->setExportedObject(TestSupport::echoInterface(), echo);
            connection->setInvalidationHandler([this] { serverEvents.add("invalidated"); });
            connection->setInterruptionHandler([this] { serverEvents.add("interrupted"); });
        });
    std::unique_ptr<IpcListener> listener;

    // By default only the client's executable may call. std::get throws if listen gave an error,
    // which fails the test at once.
    explicit Pair(IpcPeerRequirement callers = {{*clientProcess.executable}}) {
        auto listening = host.listen(serviceName, std::move(callers), delegate);
        listener = std::move(std::get<std::unique_ptr<IpcListener>>(listening));
        // The listener is resumed before any connect, so connections reach the delegate.
        listener->resume();
    }

    // By default the client accepts only a host running the host's executable.
    std::variant<std::shared_ptr<IpcConnection>, IpcConnectError> connect(IpcPeerRequirement hosts = {
                                                                              {*hostProcess.executable}}) {
        return client.connect(serviceName, hosts, 5);
    }

    // A resumed client connection whose handlers note into `events`.
    std::shared_ptr<IpcConnection> connected(Notes& events) {
        // The handlers are set before resume so that no event can arrive before they are in place.
        auto connection = std::get<std::shared_ptr<IpcConnection>>(connect());
        connection->setInvalidationHandler([&events] { events.add("invalidated"); });
        connection->setInterruptionHandler([&events] { events.add("interrupted"); });
        connection->resume();
        return connection;
    }
};

TEST(SimulatedIpc, CallsAreAnsweredInOrderWithTheConnectionCurrent) {
    Pair pair;
    Notes events;
    Notes answers;
    const auto connection = std::get<std::shared_ptr<IpcConnection>>(pair.connect());
    const auto proxy = connection->remoteProxy("Echo", [&](const std::string& error) { answers.add(error); });
    ASSERT_TRUE(proxy);
    // Sent before the resume: it follows the hello.
    proxy->call("echo:withReply:", {"first"},
                [&](Json::Value value) { answers.add(value.get<std::string>()); });
    // The "first" call, sent before this resume, is queued behind the hello and is still answered
    // first.
    connection->resume();
    for (int index = 0; index < 50; ++index) {
        // Numbers come back as JSON and are noted through dump(), so 7 is noted as "7".
        proxy->call("echo:withReply:", {index}, [&](Json::Value value) { answers.add(value.dump()); });
    }
    proxy->send("note:", {"seen"});
    // 51 answers: "first" plus the 50 numbered calls, in the order they were sent.
    ASSERT_TRUE(answers.waitFor(51));
    std::vector<std::string> expected = {"first"};
    for (int index = 0; index < 50; ++index) {
        expected.push_back(std::to_string(index));
    }
    EXPECT_EQ(answers.all(), expected);
    // 52 arrivals: the 51 calls plus the one-way note. The note's record shows that a connection
    // was current while it was dispatched.
    ASSERT_TRUE(pair.echo->received.waitFor(52));
    EXPECT_EQ(pair.echo->received.all().back(), R"(note: current ["seen"])");
    // On the test thread, outside any dispatch, no connection is current.
    EXPECT_EQ(IpcConnection::current(), nullptr);
    // Each side reports the other side's process identifier.
    EXPECT_EQ(pair.server->processIdentifier(), clientProcess.pid);
    EXPECT_EQ(connection->processIdentifier(), hostProcess.pid);
}

TEST(SimulatedIpc, AProxyIsOnlyMadeForAnInterfaceThePeerExports) {
    Pair pair;
    Notes events;
    const auto connection = pair.connected(events);
    EXPECT_TRUE(connection->peerExports("Echo"));
    // No proxy is made for an interface the host's hello did not name.
    EXPECT_FALSE(connection->remoteProxy("Other", [](const std::string&) {}));
    // The client exports nothing: its hello named no interface.
    const auto proxy = connection->remoteProxy("Echo", [](const std::string&) {});
    Notes answers;
    proxy->call("echo:withReply:", {1}, [&](Json::Value) { answers.add("answered"); });
    ASSERT_TRUE(answers.waitFor(1)); // the server has read the client's hello by now
    // The client's hello named nothing, so the server can make no proxy to it.
    EXPECT_FALSE(pair.server->peerExports("Echo"));
    EXPECT_FALSE(pair.server->remoteProxy("Echo", [](const std::string&) {}));
}

TEST(SimulatedIpc, ACallThePeerCannotAnswerFailsThroughTheErrorHandler) {
    struct Case {
        const char* name;
        std::string selector;
        Json::Value arguments;
        bool dropTheReply;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"unknown selector", "nothing:", {1}, false, "the peer does not answer this selector"},
        {"a one-way selector called", "note:", {1}, false, "the peer does not answer this selector"},
        {"arguments that do not fit",
         "echo:withReply:",
         {1, 2},
         false,
         "the arguments do not fit the selector"},
        {"a reply dropped unanswered", "echo:withReply:", {1}, true, "the call was not answered"},
    };
    // Each case builds a fresh Pair, so no state carries over between cases.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Pair pair;
        // When replies are held, the echo object keeps the reply without calling it.
        pair.echo->holdReplies = test.dropTheReply;
        Notes events;
        Notes answers;
        const auto connection = pair.connected(events);
        const auto proxy =
            connection->remoteProxy("Echo", [&](const std::string& error) { answers.add(error); });
        proxy->call(test.selector, test.arguments, [&](Json::Value) { answers.add("answered"); });
        // Only the dropped-reply case waits for the call to arrive, so that a reply is held before
        // it is taken.
        if (test.dropTheReply) {
            ASSERT_TRUE(pair.echo->received.waitFor(1));
            pair.echo->takeHeld(); // every copy of the reply goes here, unanswered
        }
        ASSERT_TRUE(answers.waitFor(1));
        // Exactly one note: the error. The success handler never runs.
        EXPECT_EQ(answers.all(), std::vector<std::string>{test.error});
        // The failure stays on the call, and no invalidation or interruption is noted.
        EXPECT_TRUE(events.all().empty()); // the connection goes on
    }
}

TEST(SimulatedIpc, InvalidationHappensOnceWhicheverWayItComes) {
    enum class Way { clientInvalidates, serverInvalidates, bothAtOnce, clientTwice };
    // bothAtOnce ends both sides, and clientTwice invalidates the client a second time. Each must
    // still give exactly one invalidation per side.
    for (const Way way :
         {Way::clientInvalidates, Way::serverInvalidates, Way::bothAtOnce, Way::clientTwice}) {
        SCOPED_TRACE(static_cast<int>(way));
        Pair pair;
        // Held replies keep the call pending, so the end of the connection has a call to fail.
        pair.echo->holdReplies = true;
        Notes events;
        Notes failures;
        const auto connection = pair.connected(events);
        const auto proxy =
            connection->remoteProxy("Echo", [&](const std::string& error) { failures.add(error); });
        proxy->call("echo:withReply:", {1}, [&](Json::Value) { failures.add("answered"); });
        ASSERT_TRUE(pair.echo->received.waitFor(1));

        if (way != Way::serverInvalidates) {
            connection->invalidate();
        }
        if (way == Way::serverInvalidates || way == Way::bothAtOnce) {
            pair.server->invalidate();
        }
        if (way == Way::clientTwice) {
            connection->invalidate();
        }
        // Waits for one note from each side's invalidation handler and for the pending call's
        // failure.
        ASSERT_TRUE(events.waitFor(1));
        ASSERT_TRUE(pair.serverEvents.waitFor(1));
        ASSERT_TRUE(failures.waitFor(1));
        // A reply after the end goes nowhere; a call after it fails at once.
        for (Platform::IpcReply& reply : pair.echo->takeHeld()) {
            reply(1);
        }
        // A call made after the end fails at once, which gives the second failure note.
        proxy->call("echo:withReply:", {2}, [&](Json::Value) { failures.add("answered"); });
        // The lists must have exactly one entry each, which proves that no handler ran twice.
        EXPECT_EQ(events.all(), std::vector<std::string>{"invalidated"});
        EXPECT_EQ(pair.serverEvents.all(), std::vector<std::string>{"invalidated"});
        EXPECT_EQ(failures.all(), (std::vector<std::string>{"the connection was invalidated",
                                                            "the connection was invalidated"}));
    }
}

TEST(SimulatedIpc, AnInterruptionFailsTheWaitingCallsAndTheConnectionGoesOn) {
    Pair pair;
    pair.echo->holdReplies = true;
    Notes events;
    Notes answers;
    const auto connection = pair.connected(events);
    const auto proxy = connection->remoteProxy("Echo", [&](const std::string& error) { answers.add(error); });
    proxy->call("echo:withReply:", {1}, [&](Json::Value) { answers.add("late answer"); });
    ASSERT_TRUE(pair.echo->received.waitFor(1));

    // The events and the error are checked without waiting, so both are delivered before
    // interrupt() returns.
    connection->interrupt();
    EXPECT_EQ(events.all(), std::vector<std::string>{"interrupted"});
    EXPECT_EQ(answers.all(), std::vector<std::string>{"the connection was interrupted"});

    // The late answer to the failed call is dropped; a new call is answered.
    pair.echo->holdReplies = false;
    for (Platform::IpcReply& reply : pair.echo->takeHeld()) {
        reply(1);
    }
    proxy->call("echo:withReply:", {"again"},
                [&](Json::Value value) { answers.add(value.get<std::string>()); });
    // Two answers: the interruption error and "again". The late reply noted nothing.
    ASSERT_TRUE(answers.waitFor(2));
    EXPECT_EQ(answers.all().back(), "again");
    // Still one interruption and no invalidation, so the connection stays usable.
    EXPECT_EQ(events.all(), std::vector<std::string>{"interrupted"});
}

TEST(SimulatedIpc, APeerThatFailsTheCheckIsRefusedBeforeTheDelegateHearsOfIt) {
    struct Case {
        const char* name;
        IpcPeerRequirement callers;
        IpcPeerRequirement hosts;
        IpcConnectError::Kind expected;
    };
    // The requirements that fit the two processes. Each case swaps one of them for a wrong one, or
    // leaves the callers empty.
    const IpcPeerRequirement ours = {{*clientProcess.executable}};
    const IpcPeerRequirement theHost = {{*hostProcess.executable}};
    const std::vector<Case> cases = {
        {"the client is another program",
         {{"/Applications/App/Other"}},
         theHost,
         IpcConnectError::Kind::rejected},
        {"the host is another program",
         ours,
         {{"/Applications/Other/Host"}},
         IpcConnectError::Kind::rejected},
        {"nobody is required", {}, theHost, IpcConnectError::Kind::rejected},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The Pair's listener is built with the case's callers requirement.
        Pair pair(test.callers);
        const auto outcome = pair.connect(test.hosts);
        ASSERT_TRUE(std::holds_alternative<IpcConnectError>(outcome));
        EXPECT_EQ(std::get<IpcConnectError>(outcome).kind, test.expected);
        // The delegate's list of asked connections stays empty, so the check came before any
        // accept.
        EXPECT_TRUE(pair.delegate->asked.all().empty());
    }

    // Another user running the very program is refused too.
    Pair pair;
    // Only the first two fields differ from the client process: 502 and 300.
    SimulatedIpc stranger(pair.network, {502, 300, clientProcess.executable});
    const auto outcome = stranger.connect(serviceName, {{*hostProcess.executable}}, 5);
    ASSERT_TRUE(std::holds_alternative<IpcConnectError>(outcome));
    EXPECT_TRUE(pair.delegate->asked.all().empty());
}

TEST(SimulatedIpc, OneListenerServesAName) {
    Pair pair;
    // A second listen on a name that is already served fails.
    auto second = pair.host.listen(serviceName, {}, pair.delegate);
    ASSERT_TRUE(std::holds_alternative<IpcListenError>(second));
    EXPECT_EQ(std::get<IpcListenError>(second).kind, IpcListenError::Kind::alreadyServed);

    // Once the listener is invalidated, connects find no service and the name can be listened on
    // again.
    pair.listener->invalidate();
    const auto refused = pair.connect();
    ASSERT_TRUE(std::holds_alternative<IpcConnectError>(refused));
    EXPECT_EQ(std::get<IpcConnectError>(refused).kind, IpcConnectError::Kind::noService);
    EXPECT_TRUE(std::holds_alternative<std::unique_ptr<IpcListener>>(
        pair.host.listen(serviceName, {}, pair.delegate)));
}

TEST(SimulatedIpc, AListenerThatGivesItsNameUpAsItIsReachedIsNoServiceNotARefusal) {
    for (const bool givesNameUp : {true, false}) {
        SCOPED_TRACE(givesNameUp ? "gives its name up" : "refuses");
        const auto network = std::make_shared<SimulatedIpcNetwork>();
        SimulatedIpc host{network, hostProcess};
        SimulatedIpc client{network, clientProcess};
        // The flag decides whether the delegate gives its name up or only refuses.
        const auto delegate = std::make_shared<TestSupport::RefusingDelegate>(givesNameUp);
        auto listener = std::get<std::unique_ptr<IpcListener>>(
            host.listen(serviceName, {{*clientProcess.executable}}, delegate));
        // The delegate gets its listener before resume, so it holds it when the connection
        // arrives.
        delegate->setListener(listener.get());
        listener->resume();
        const auto outcome = client.connect(serviceName, {{*hostProcess.executable}}, 5);
        ASSERT_TRUE(std::holds_alternative<IpcConnectError>(outcome));
        // Giving the name up reports noService, and a plain refusal reports rejected.
        EXPECT_EQ(std::get<IpcConnectError>(outcome).kind,
                  givesNameUp ? IpcConnectError::Kind::noService : IpcConnectError::Kind::rejected);
    }
}

// What the host's side saw, shared with its exported object and handlers (which may outlive a test's
// own objects on the connection's threads).
struct HostRecord {
    Notes received;   // the argument of every call, as it starts
    Notes ended;      // "invalidated", then "let go" when the exported object goes
    Gate gate;        // holds the "gated" calls
    std::mutex mutex; // guards what follows
    std::map<std::string, std::thread::id> threadOf; // per argument
    // Every distinct thread that ran receive. The two-reader test counts this set.
    std::set<std::thread::id> readers;
};

// Answers "echo:withReply:" with its argument, or "no connection" when none is current. The arguments
// "inline" and "gated" pass the reading on first; "gated" then waits for the gate to open.
class HandingOffObject final : public IpcExportedObject {
public:
    // The record is shared, so it outlives this object and the test's own objects.
    explicit HandingOffObject(std::shared_ptr<HostRecord> record) : record_(std::move(record)) {}
    // The "let go" note marks when the connection releases the exported object.
    ~HandingOffObject() override { record_->ended.add("let go"); }

    // Records the running thread under the lock first, then hands the reading off if the argument
    // asks for it. After that it notes the argument, so a noted arrival means any hand-off has
    // already happened.
    bool receive(std::string_view, Json::Value arguments, IpcReply reply) override {
        const std::string argument = arguments[0].get<std::string>();
        {
            std::lock_guard lock(record_->mutex);
            record_->threadOf[argument] = std::this_thread::get_id();
            record_->readers.insert(std::this_thread::get_id());
        }
        // starts_with matches "inline" and also "inline 7" and the like, while "gated" must match
        // exactly.
        const bool handsOff = argument.starts_with("inline") || argument == "gated";
        if (handsOff) {
            IpcConnection::current()->continueReadingElsewhere();
        }
        record_->received.add(argument);
        if (argument == "gated") {
            record_->gate.pass();
        }
        // After a hand-off the connection is still current here, so the argument is echoed back.
        reply(IpcConnection::current() ? argument : "no connection");
        return true;
    }

private:
    const std::shared_ptr<HostRecord> record_;
};

// A listening host exporting a HandingOffObject, and one resumed client connection to it whose answers
// are noted as text ("failed: <description>" for a failed call).
struct HandOffPair {
    std::shared_ptr<SimulatedIpcNetwork> network = std::make_shared<SimulatedIpcNetwork>();
    SimulatedIpc host{network, hostProcess};
    SimulatedIpc clientIpc{network, clientProcess};
    std::shared_ptr<HostRecord> record = std::make_shared<HostRecord>();
    std::shared_ptr<AcceptingDelegate> delegate = std::make_shared<AcceptingDelegate>(
        [record = record](const std::shared_ptr<IpcConnection>& connection) {
            connection->setExportedObject(TestSupport::echoInterface(),
                                          std::make_shared<HandingOffObject>(record));
            connection->setInvalidationHandler([record] { record->ended.add("invalidated"); });
        });
    std::unique_ptr<IpcListener> listener;
    std::shared_ptr<IpcConnection> client;
    std::shared_ptr<IpcRemoteProxy> proxy;
    Notes answers;

    // The order is: listen, resume, connect, resume the client, then make the proxy. Answers are
    // noted as text.
    HandOffPair() {
        auto listening = host.listen(serviceName, {{*clientProcess.executable}}, delegate);
        listener = std::move(std::get<std::unique_ptr<IpcListener>>(listening));
        listener->resume();
        client = std::get<std::shared_ptr<IpcConnection>>(
            clientIpc.connect(serviceName, {{*hostProcess.executable}}, 5));
        client->resume();
        proxy = client->remoteProxy("Echo",
                                    [this](const std::string& error) { answers.add("failed: " + error); });
    }

    // Opens the gate first so a blocked "gated" dispatch can finish. It then waits for both
    // "invalidated" and "let go".
    ~HandOffPair() {
        record->gate.open();
        client->invalidate();
        EXPECT_TRUE(record->ended.waitFor(2)); // invalidated, let go
    }

    void call(const std::string& argument) {
        proxy->call("echo:withReply:", {argument},
                    [this](Json::Value value) { answers.add(value.get<std::string>()); });
    }

    // at() throws if the argument was never received.
    std::thread::id threadOf(const std::string& argument) {
        std::lock_guard lock(record->mutex);
        return record->threadOf.at(argument);
    }
};

TEST(SimulatedIpc, TheConnectionIsReadElsewhereWhileAHandedOffDispatchRuns) {
    HandOffPair pair;
    pair.call("gated");
    // One arrival means "gated" has handed off and is now blocked on the gate.
    ASSERT_TRUE(pair.record->received.waitFor(1));
    // Behind the blocked dispatch, the next calls are read and answered on the other reader thread.
    pair.call("first");
    pair.call("second");
    // Both answers arrive while "gated" is still blocked, so another thread read them.
    ASSERT_TRUE(pair.answers.waitFor(2));
    EXPECT_EQ(pair.answers.all(), (std::vector<std::string>{"first", "second"}));
    EXPECT_NE(pair.threadOf("first"), pair.threadOf("gated"));
    EXPECT_EQ(pair.threadOf("second"), pair.threadOf("first"));

    // The blocked dispatch ends with its connection still current; the next hand-off goes back to it.
    pair.record->gate.open();
    ASSERT_TRUE(pair.answers.waitFor(3));
    EXPECT_EQ(pair.answers.all().back(), "gated");
    // "inline" hands the reading off again, and "after" is then read on the thread that ran
    // "gated".
    pair.call("inline");
    pair.call("after");
    ASSERT_TRUE(pair.answers.waitFor(5));
    EXPECT_EQ(pair.threadOf("after"), pair.threadOf("gated"));
}

TEST(SimulatedIpc, RepeatedHandOffsTakeTurnsOnTwoReaderThreads) {
    HandOffPair pair;
    std::vector<std::string> sent;
    for (int index = 0; index < 200; ++index) {
        // Every third index, from 0 to 198, is plain, which gives 67 plain calls and 133 that hand
        // off.
        sent.push_back((index % 3 == 0 ? "plain " : "inline ") + std::to_string(index));
        pair.call(sent.back());
    }
    ASSERT_TRUE(pair.answers.waitFor(sent.size()));
    // Dispatches that run on after a hand-off may answer out of order; none is lost or doubled.
    std::vector<std::string> answers = pair.answers.all();
    std::sort(answers.begin(), answers.end());
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(answers, sent);
    std::lock_guard lock(pair.record->mutex);
    // Exactly two reader threads: repeated hand-offs alternate between them instead of adding
    // more.
    EXPECT_EQ(pair.record->readers.size(), 2u);
}

// The peer goes while a handed-off dispatch still runs: the thread reading by then ends the
// connection once, the late answer goes nowhere, and the exported object goes once that dispatch is over.
TEST(SimulatedIpc, TheConnectionEndsOnceWhileAHandedOffDispatchRuns) {
    HandOffPair pair;
    pair.call("gated");
    ASSERT_TRUE(pair.record->received.waitFor(1));

    // The client ends the connection while "gated" is still blocked on the host.
    pair.client->invalidate();
    ASSERT_TRUE(pair.record->ended.waitFor(1));
    ASSERT_TRUE(pair.answers.waitFor(1));
    EXPECT_EQ(pair.answers.all(), std::vector<std::string>{"failed: the connection was invalidated"});
    // Only "invalidated" so far. The exported object is still held by the blocked dispatch.
    EXPECT_EQ(pair.record->ended.all(), std::vector<std::string>{"invalidated"});

    // Opening the gate ends the dispatch, so the object is let go and its late reply adds no
    // answer.
    pair.record->gate.open();
    ASSERT_TRUE(pair.record->ended.waitFor(2));
    EXPECT_EQ(pair.record->ended.all(), (std::vector<std::string>{"invalidated", "let go"}));
    EXPECT_EQ(pair.answers.all().size(), 1u);
}

TEST(SimulatedIpc, WithoutAThreadToHandTheReadingToTheDispatchRunsOnAndTheReadingWaitsForIt) {
    // The body runs in a child process. A returned message means the body did not run, and the
    // test is skipped.
    const std::optional<std::string> notRun = TestSupport::ThreadLimit::runInChild([] {
        HandOffPair pair;
        // With new threads refused, "inline" cannot hand the reading off and runs on. "after" is
        // then read on the same thread.
        ASSERT_TRUE(TestSupport::ThreadLimit::refuseThreads(0, true));
        pair.call("inline");
        pair.call("after");
        ASSERT_TRUE(pair.answers.waitFor(2));
        EXPECT_EQ(pair.answers.all(), (std::vector<std::string>{"inline", "after"}));
        EXPECT_EQ(pair.threadOf("after"), pair.threadOf("inline"));
        // Turns the thread refusal off again before the body returns.
        ASSERT_TRUE(TestSupport::ThreadLimit::refuseThreads(0, false));
    });
    if (notRun) {
        GTEST_SKIP() << *notRun;
    }
}

} // namespace
} // namespace kestrio::Platform
