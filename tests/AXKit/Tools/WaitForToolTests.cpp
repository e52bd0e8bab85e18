/*
 * Exercises the wait_for tool end to end against a simulated accessibility tree. Each test
 * launches a simulated app through AXToolFixture, schedules tree changes or slow reads, then calls
 * wait_for with a pid, a mode and filters. It checks satisfied, waitedMs, matchRef and hint in the
 * JSON reply. Sending gives a shared scene in which a banner is replaced at 0.7 s. The idle,
 * timeout and unanswered-tree tests build a fresh fixture per case, so scheduled changes and
 * latencies stay within that case.
 */
#include "Support/AXToolFixture.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using TestSupport::AXToolFixture;

// Expected hint when the last poll could not finish its search. The tests expect it in disappears
// mode both when the search runs out of time and when part of the tree never answers.
constexpr const char* unconfirmed =
    "Timed out UNCONFIRMED: the last poll could not exhaustively walk the tree, "
    "so the element may merely be unreached rather than absent.";

// A mail app whose "Sending…" banner gives way to "Message Sent" and an undo button 0.7 s from now.
struct Sending : AXToolFixture {
    Sending() {
        const Platform::SimulatedNodeId banner = app.window.add("AXStaticText").description("Sending…").id();
        // The mutation runs later, 0.7 s after scheduling, so it captures the window and banner
        // ids by value. It removes the banner and adds both replacements in one step.
        ax().scheduleAfter(0.7, [window = app.window.id(), banner](Platform::SimulatedAccessibility& sim) {
            sim.killSubtree(banner);
            Platform::SimulatedNodeBuilder(sim, window).add("AXStaticText").description("Message Sent");
            Platform::SimulatedNodeBuilder(sim, window).add("AXButton").title("Undo Send");
        });
    }
    // Takes arguments by value so it can add the app's pid without touching the caller's object;
    // every call goes to the one Mail app launched below.
    Json::Value wait(Json::Value arguments) const {
        arguments["pid"] = app.pid;
        return call("wait_for", arguments);
    }
    // Members are initialized before the constructor body runs, so app.window already exists when
    // the banner is added.
    LaunchedApp app = launch("Mail");
};

TEST(WaitForTool, WaitsForAnElementToAppearAndHandsBackItsReference) {
    const Sending mail;
    // "SENT" matches "Message Sent" despite the letter case, and that element exists only after
    // the 0.7 s swap. So waitedMs lands between 700 and 1000.
    const Json::Value sent = mail.wait({{"mode", "appears"}, {"titleContains", "SENT"}});
    EXPECT_EQ(sent["satisfied"], true);
    EXPECT_GE(sent["waitedMs"], 700);
    EXPECT_LT(sent["waitedMs"], 1000);
    EXPECT_EQ(mail.call("element_detail", {{"ref", sent["matchRef"]}})["description"], "Message Sent");
    EXPECT_FALSE(sent.contains("hint"));
    // An empty title is given, so any element with a label will do.
    EXPECT_EQ(mail.wait({{"mode", "appears"}, {"titleContains", ""}})["waitedMs"], 0);
}

TEST(WaitForTool, WaitsForEveryMatchToDisappear) {
    const Sending mail;
    // Role staticText narrows the match to the banner. waitedMs must reach the 0.7 s removal, and
    // a disappears result carries a null matchRef.
    const Json::Value gone =
        mail.wait({{"mode", "disappears"}, {"titleContains", "sending"}, {"role", "staticText"}});
    EXPECT_EQ(gone["satisfied"], true);
    EXPECT_GE(gone["waitedMs"], 700);
    EXPECT_EQ(gone["matchRef"], nullptr);
}

TEST(WaitForTool, IdleMeansNoStructuralChangeForTheQuietWindow) {
    struct Case {
        Json::Value extra;
        std::int64_t waitedMs;
    };
    // A numeric idleMs of 1000 moves the first quiet poll to 1050 ms, seven polls of 150. The
    // string "1000" gives the same 450 as no idleMs at all. Role and title filters leave idle
    // timing unchanged.
    const Case cases[] = {
        // Polls every 150 ms: the first quiet poll 400 ms after the last change.
        {Json::Value::object(), 450},
        {{{"role", "button"}, {"titleContains", "nothing"}}, 450},
        {{{"idleMs", 1000}}, 1050},
        {{{"idleMs", "1000"}}, 450},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case keeps each case's app and scheduled state apart.
        const AXToolFixture fixture;
        const auto app = fixture.launch("Mail");
        Json::Value arguments = c.extra;
        arguments["pid"] = app.pid;
        arguments["mode"] = "idle";
        EXPECT_EQ(fixture.call("wait_for", arguments),
                  (Json::Value{{"satisfied", true}, {"waitedMs", c.waitedMs}, {"matchRef", nullptr}}))
            << c.extra.dump();
    }
    // A button comes at 0.3 s, seen at that poll: quiet 400 ms on, at the poll of 0.75 s.
    const AXToolFixture fixture;
    const auto app = fixture.launch("Mail");
    fixture.ax().scheduleAfter(0.3, [window = app.window.id()](Platform::SimulatedAccessibility& sim) {
        Platform::SimulatedNodeBuilder(sim, window).add("AXButton");
    });
    EXPECT_EQ(fixture.call("wait_for", {{"pid", app.pid}, {"mode", "idle"}})["waitedMs"], 750);
}

TEST(WaitForTool, TheTimeoutLiesBetweenATenthOfASecondAndFiftySeconds) {
    struct Case {
        Json::Value timeoutMs;
        std::int64_t atLeast;
        std::int64_t below;
    };
    // Each case gives a timeoutMs, then bounds on waitedMs. 10 is raised to 100, null and the
    // non-integer 2.5 both fall back to 5000, and 600000 is capped at 50000. The upper bounds
    // leave room for the poll that finds time up.
    const Case cases[] = {{10, 100, 300}, {nullptr, 5000, 5200}, {2.5, 5000, 5200}, {600000, 50000, 50200}};
    for (const Case& c : cases) {
        const AXToolFixture fixture;
        const auto app = fixture.launch("Mail");
        const Json::Value never = fixture.call(
            "wait_for",
            {{"pid", app.pid}, {"mode", "appears"}, {"role", "sheet"}, {"timeoutMs", c.timeoutMs}});
        EXPECT_EQ(never["satisfied"], false);
        EXPECT_GE(never["waitedMs"], c.atLeast) << c.timeoutMs.dump();
        EXPECT_LT(never["waitedMs"], c.below) << c.timeoutMs.dump();
        // A plain timeout after a fully searched tree carries no hint.
        EXPECT_FALSE(never.contains("hint"));
    }
}

TEST(WaitForTool, AnAbsenceNoSearchCouldConfirmSaysSo) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Mail");
    // Too slow for a whole search within the poll's budget.
    for (int i = 0; i < 100; ++i) {
        // 100 rows at 0.05 s each come to 5 s of reads per full search, longer than the 3000 ms
        // timeout.
        fixture.ax().setLatency(app.window.add("AXRow").title("Message").id(), 0.05);
    }
    const Json::Value open = fixture.call(
        "wait_for",
        {{"pid", app.pid}, {"mode", "disappears"}, {"titleContains", "draft"}, {"timeoutMs", 3000}});
    EXPECT_EQ(open["satisfied"], false);
    EXPECT_EQ(open["hint"], unconfirmed);
}

TEST(WaitForTool, ATimeoutWhilePartOfTheTreeDidNotAnswerSaysSo) {
    struct Case {
        const char* mode;
        std::string hint;
    };
    const Case cases[] = {
        {"appears", "Timed out, but part of the tree did not answer the last poll, so the element may merely "
                    "be unread rather than absent. Retry in a moment, or call control_app and expand what it "
                    "shows as [more hidden]."},
        {"disappears", unconfirmed},
    };
    for (const Case& c : cases) {
        const AXToolFixture fixture;
        const auto app = fixture.launch("Mail");
        Platform::SimulatedNodeBuilder group = app.window.add("AXGroup");
        // A latency of 1e6 seconds means the group never answers within any timeout. Appears and
        // disappears modes then report different hints.
        fixture.ax().setLatency(group.id(), 1e6);
        const Json::Value timedOut = fixture.call(
            "wait_for",
            {{"pid", app.pid}, {"mode", c.mode}, {"titleContains", "draft"}, {"timeoutMs", 1000}});
        EXPECT_EQ(timedOut["satisfied"], false) << c.mode;
        EXPECT_EQ(timedOut.value("hint", std::string()), c.hint) << c.mode;
    }
}

} // namespace
} // namespace kestrio
