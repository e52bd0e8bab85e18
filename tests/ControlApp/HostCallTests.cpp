/*
 * Tests callHost, which makes a connection through a connector, sends one request through the
 * given lambda, and settles its completion exactly once with a reply string or a HostCallError. A
 * table of steps drives the fake connection: replies, connection failures and advances of the
 * ManualExecutor's clock, each followed by runPending. Whatever comes first wins, whether reply,
 * transport error or timeout, and the connection is invalidated once the call has settled. Further
 * tests show that the completion only runs through the main thread and that a failed connection
 * settles without any message being sent.
 */
#include "ControlApp/HostCall.h"

#include "Support/FakeHostConnector.h"
#include "Support/ManualExecutor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrio {
namespace {

using TestSupport::FakeHostConnector;
using TestSupport::ManualExecutor;

// One call of buildInfo, followed by what the connection does, in order.
struct Step {
    // reply uses text as the host's answer, fail uses it as the error message, and advance uses
    // seconds.
    enum class Kind { reply, fail, advance } kind;
    std::string text;
    double seconds = 0;
};

struct SettleCase {
    const char* name;
    std::vector<Step> steps;
    HostCallResult expected;
};

TEST(HostCall, SettlesOnceByTheFirstOfReplyErrorAndTimeout) {
    // With hostCallTimeout, a reply at 7.9 s is in time, while 8 s without one times out.
    const std::vector<SettleCase> cases = {
        {"reply", {{Step::Kind::reply, "{}"}}, std::string("{}")},
        {"reply just before the limit",
         {{Step::Kind::advance, "", 7.9}, {Step::Kind::reply, "late but in time"}},
         std::string("late but in time")},
        {"connection error",
         {{Step::Kind::fail, "the connection was invalidated"}},
         HostCallError::transport("the connection was invalidated")},
        {"no answer", {{Step::Kind::advance, "", 8}}, HostCallError::timedOut()},
        {"a reply after the timeout is dropped",
         {{Step::Kind::advance, "", 8}, {Step::Kind::reply, "too late"}},
         HostCallError::timedOut()},
        {"an error after the reply is dropped",
         {{Step::Kind::reply, "first"}, {Step::Kind::fail, "gone"}, {Step::Kind::advance, "", 9}},
         std::string("first")},
        {"a reply after an error is dropped",
         {{Step::Kind::fail, "gone"}, {Step::Kind::reply, "second"}, {Step::Kind::advance, "", 9}},
         HostCallError::transport("gone")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ManualExecutor mainThread;
        FakeHostConnector connector;
        std::vector<HostCallResult> results;
        // Collecting every completion call lets a second settlement show up as a second result.
        callHost(
            connector, mainThread, hostCallTimeout,
            [](MCPHostProtocol& host, auto reply) { host.buildInfo(reply); },
            [&](HostCallResult result) { results.push_back(std::move(result)); });
        ASSERT_EQ(connector.host->messages.size(), 1u);
        EXPECT_FALSE(connector.connections.back()->invalidated);
        for (const Step& step : test.steps) {
            switch (step.kind) {
            case Step::Kind::reply:
                connector.host->answer("buildInfo", step.text);
                break;
            case Step::Kind::fail:
                connector.failNewest(step.text);
                break;
            case Step::Kind::advance:
                mainThread.advance(step.seconds);
                break;
            }
            mainThread.runPending();
        }
        // Ten more seconds let any timer still armed fire, so a single result proves the call
        // settled only once.
        mainThread.advance(10);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results.front(), test.expected);
        // The connection ends in every case, including after a successful reply.
        EXPECT_TRUE(connector.connections.back()->invalidated);
    }
}

TEST(HostCall, ReplyReachesTheCompletionOnlyThroughTheMainThread) {
    ManualExecutor mainThread;
    FakeHostConnector connector;
    std::optional<HostCallResult> result;
    callHost(
        connector, mainThread, hostCallTimeout,
        [](MCPHostProtocol& host, auto reply) { host.bodyLogging(reply); },
        [&](HostCallResult settled) { result = std::move(settled); });
    connector.host->answer("bodyLogging", "1");
    // The answer alone does not complete the call; the completion is posted and runs only with
    // runPending.
    EXPECT_FALSE(result);
    mainThread.runPending();
    EXPECT_EQ(result, HostCallResult(std::string("1")));
}

TEST(HostCall, FailsWithoutSendingWhenNoHostAnswers) {
    struct Case {
        const char* name;
        // This text becomes the connect failure; a null pointer lets the connection succeed.
        const char* connectFailure; // none: a connection is made
        bool offersHost;
        bool settledBeforeReturn;
        HostCallError expected;
    };
    const std::vector<Case> cases = {
        {"nobody serves the name", "nobody listens under the name", true, false,
         HostCallError::transport("nobody listens under the name")},
        {"the peer offers no host interface", nullptr, false, true,
         HostCallError::transport("could not create host proxy")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ManualExecutor mainThread;
        FakeHostConnector connector;
        FakeHostConnector::Outcome outcome;
        if (test.connectFailure != nullptr) {
            outcome.failure = test.connectFailure;
        }
        outcome.offersHost = test.offersHost;
        connector.script.push_back(outcome);
        std::vector<HostCallResult> results;
        callHost(
            connector, mainThread, hostCallTimeout,
            [](MCPHostProtocol& host, auto reply) { host.buildInfo(reply); },
            [&](HostCallResult result) { results.push_back(std::move(result)); });
        // A connect failure settles later through the main thread, while a peer without a host
        // proxy settles before callHost returns.
        EXPECT_EQ(results.size(), test.settledBeforeReturn ? 1u : 0u);
        mainThread.advance(10);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results.front(), HostCallResult(test.expected));
        // Neither failure sends a request to the host.
        EXPECT_TRUE(connector.host->messages.empty());
    }
}

TEST(HostCall, FailureTextOfEachError) {
    EXPECT_EQ(HostCallError::transport("no such service").failureText(), "no such service");
    EXPECT_EQ(HostCallError::timedOut().failureText(), "no response from the host");
}

} // namespace
} // namespace kestrio
