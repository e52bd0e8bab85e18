/*
 * Tests the debug monitor of AppModel. Starting it sends setDebugMonitoring with "1" to a host,
 * and only the host's confirmation turns the switch on, once it has run on the main-thread
 * executor. Stopping sends "0" and invalidates the connection. MonitorRig builds a model on
 * AppModelRig and feeds JSON events through the sink of the newest host connection, then drains
 * the main thread so they reach the model. The tests cover answers that belong to ended
 * connections, the limit of 500 stored events with newest-first listing, and how event text is
 * parsed.
 */
#include "ControlApp/AppModel.h"

#include "AppModelRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrio {
namespace {

using TestSupport::AppModelRig;

// Builds the smallest event the model accepts with a recognisable call, e.g. 3 gives {"call":"call
// 3","timestamp":"t"}.
std::string eventText(int number) {
    return R"({"call":"call )" + std::to_string(number) + R"(","timestamp":"t"})";
}

// Reduces events to their call strings so whole lists compare with one EXPECT_EQ.
std::vector<std::string> calls(const std::vector<DebugEvent>& events) {
    std::vector<std::string> result;
    for (const auto& event : events) {
        result.push_back(event.call);
    }
    return result;
}

// Counts inclusively in either direction, so callsFromTo(3, 1) gives "call 3", "call 2", "call 1",
// matching the newest-first listing; equal bounds give one entry.
std::vector<std::string> callsFromTo(int first, int last) {
    std::vector<std::string> result;
    for (int number = first; first <= last ? number <= last : number >= last;
         number += first <= last ? 1 : -1) {
        result.push_back("call " + std::to_string(number));
    }
    return result;
}

// A model whose monitor is on, and the sink the host sends its events to.
struct MonitorRig : AppModelRig {
    std::unique_ptr<AppModel> model = makeModel();

    // Confirms at once and runs the posted answer, then returns the sink of the connection just
    // made, which is where later events must be sent.
    MCPDebugSink& startConfirmed() {
        model->startDebugMonitoring();
        host().messages.back().replyBool(true);
        mainThread.runPending();
        return *hosts.connections.back()->sink;
    }
    // Sends count events numbered from `from`, e.g. send(22, 4) sends calls 4 to 25; they reach
    // the model only after runPending.
    void send(int count, int from = 1) {
        auto& sink = *hosts.connections.back()->sink;
        for (int number = from; number < from + count; ++number) {
            sink.debugEvent(eventText(number));
        }
        mainThread.runPending();
    }
};

TEST(DebugMonitoring, TheSwitchFollowsTheHostsConfirmation) {
    struct Case {
        const char* name;
        std::function<void(MonitorRig&)> then;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"confirmed", [](MonitorRig& rig) { rig.host().messages.back().replyBool(true); }, true},
        {"refused: the connection stays",
         [](MonitorRig& rig) { rig.host().messages.back().replyBool(false); }, false},
        {"the call fails", [](MonitorRig& rig) { rig.hosts.failNewest("gone"); }, false},
        {"confirmed, then the host goes away",
         [](MonitorRig& rig) {
             rig.host().messages.back().replyBool(true);
             rig.mainThread.runPending();
             rig.hosts.connections.back()->onInvalidated();
         },
         false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        MonitorRig rig;
        rig.model->startDebugMonitoring();
        EXPECT_FALSE(rig.model->debugMonitoring()); // only the host's reply turns it on
        ASSERT_EQ(rig.host().messages.back().selector, "setDebugMonitoring");
        EXPECT_EQ(rig.host().messages.back().argument, "1");
        test.then(rig);
        rig.mainThread.runPending();
        EXPECT_EQ(rig.model->debugMonitoring(), test.expected);
        // None of these outcomes makes the model invalidate the connection itself, not even a
        // refusal or the host's own invalidation.
        EXPECT_FALSE(rig.hosts.connections.back()->invalidated);
    }
}

TEST(DebugMonitoring, StoppingTellsTheHostAndEndsTheConnection) {
    MonitorRig rig;
    rig.startConfirmed();
    rig.model->stopDebugMonitoring();
    EXPECT_FALSE(rig.model->debugMonitoring());
    EXPECT_EQ(rig.host().messages.back().selector, "setDebugMonitoring");
    EXPECT_EQ(rig.host().messages.back().argument, "0");
    // Unlike a refusal, stopping ends the connection from the model's side.
    EXPECT_TRUE(rig.hosts.connections.back()->invalidated);

    // Starting again replaces the connection; the events received before stay.
    rig.startConfirmed();
    EXPECT_EQ(rig.hosts.connections.size(), 2u);
    EXPECT_TRUE(rig.model->debugMonitoring());
}

// The host's answers are posted to the main thread; one still waiting there when the user switches the
// monitor off, or starts it afresh, belongs to a connection that is gone.
TEST(DebugMonitoring, AnswersOfAnEndedConnectionLeaveTheSwitchAlone) {
    {
        SCOPED_TRACE("confirmed, then stopped before the answer ran");
        MonitorRig rig;
        rig.model->startDebugMonitoring();
        rig.host().messages.back().replyBool(true);
        rig.model->stopDebugMonitoring();
        // The confirmation was posted before the stop, so running it afterwards must not switch
        // the monitor back on.
        rig.mainThread.runPending();
        EXPECT_FALSE(rig.model->debugMonitoring());
    }
    {
        SCOPED_TRACE("the first connection fails after the second was confirmed");
        MonitorRig rig;
        rig.model->startDebugMonitoring();
        // Keeps the first connection, which startConfirmed then replaces; its late failure must
        // not switch off the monitor that the second connection confirmed.
        auto& first = *rig.hosts.connections.front();
        rig.startConfirmed();
        first.onInvalidated();
        rig.mainThread.runPending();
        EXPECT_TRUE(rig.model->debugMonitoring());
    }
}

TEST(DebugMonitoring, StartingAgainReplacesAKeptConnection) {
    MonitorRig rig;
    rig.model->startDebugMonitoring();
    // The first start is still unanswered when the second one replaces its connection.
    rig.model->startDebugMonitoring();
    ASSERT_EQ(rig.hosts.connections.size(), 2u);
    EXPECT_TRUE(rig.hosts.connections.front()->invalidated);
    EXPECT_FALSE(rig.hosts.connections.back()->invalidated);
}

TEST(DebugMonitoring, KeepsTheNewest500AndListsNewestFirst) {
    MonitorRig rig;
    rig.startConfirmed();
    rig.send(3);
    EXPECT_EQ(calls(rig.model->visibleDebugEvents()), callsFromTo(3, 1));

    rig.send(22, 4);
    // With show-all off, only the ten newest are listed: after 25 events, calls 25 down to 16.
    EXPECT_EQ(calls(rig.model->visibleDebugEvents()), callsFromTo(25, 16));
    rig.model->setShowAllDebugEvents(true);
    EXPECT_EQ(calls(rig.model->visibleDebugEvents()), callsFromTo(25, 1));
    rig.model->setShowAllDebugEvents(false);
    EXPECT_EQ(rig.model->visibleDebugEvents().size(), 10u);

    // 25 earlier events plus 476 make 501, so call 1 is dropped; debugEvents stores oldest first,
    // unlike the visible list.
    rig.send(476, 26); // 501 in all
    ASSERT_EQ(rig.model->debugEvents().size(), 500u);
    EXPECT_EQ(rig.model->debugEvents().front().call, "call 2");
    EXPECT_EQ(rig.model->debugEvents().back().call, "call 501");
}

TEST(DebugMonitoring, EventFieldsCountOnlyAsStrings) {
    struct Case {
        const char* text;
        std::optional<DebugEvent> expected;
    };
    const std::vector<Case> cases = {
        {R"({"timestamp":"2025","sessionId":"s","client":"c","call":"x","response":"r"})",
         DebugEvent{1, "2025", "s", "c", "x", "r"}},
        {R"({"sessionId":7,"call":"x"})", DebugEvent{1, "", std::nullopt, std::nullopt, "x", std::nullopt}},
        {R"({"response":null})", DebugEvent{1, "", std::nullopt, std::nullopt, "", std::nullopt}},
        {"[1,2]", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        // A field of the wrong type counts as absent: a numeric sessionId becomes nullopt, and a
        // missing timestamp or call becomes an empty string. Non-object or invalid JSON yields no
        // event, and the second argument becomes the id.
        EXPECT_EQ(DebugEvent::parsed(test.text, 1), test.expected);
    }

    MonitorRig rig;
    auto& sink = rig.startConfirmed();
    sink.debugEvent("not json");
    sink.debugEvent(R"({"call":"a"})");
    sink.debugEvent(R"({"call":"b"})");
    rig.mainThread.runPending();
    // The unparsable event is dropped rather than stored, and each kept event gets its own id.
    ASSERT_EQ(rig.model->debugEvents().size(), 2u);
    EXPECT_NE(rig.model->debugEvents()[0].id, rig.model->debugEvents()[1].id);
}

} // namespace
} // namespace kestrio
