/*
 * Exercises the "control_app" tool, and in places "app", against a simulated desktop where apps
 * are either launched through the fixture or only installed with `install`. The tool resolves an
 * identity to an app, launching it when nothing running matches, then walks its accessibility tree
 * into a referenced hierarchy and stores the refs in the registry. Launch answers carry a
 * "_timing" object whose milliseconds come from the fixture's simulated clock, so delays, polls
 * and timeouts show as exact numbers. Other cases check argument reading and clamping, exact
 * window matching, ambiguous identities, unreachable apps and failed launches with their timings.
 */
#include "Support/AXToolFixture.h"
#include "Support/RegistryFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

namespace kestrio {
namespace {

using TestSupport::AXToolFixture;
using TestSupport::holdsText;

// An app installed under /Applications but not running, whose tree comes up `treeDelay` seconds after
// it started.
void install(const AXToolFixture& fixture, const std::string& name, double treeDelay = 0) {
    Platform::SimulatedAppSpec spec;
    // Zero means the tree is up the moment the app starts.
    spec.treeDelaySeconds = treeDelay;
    // The bundle id and the path under /Applications both derive from the name, which the
    // launch-form cases below rely on.
    spec.bundleId = "local.test." + name;
    spec.name = name;
    spec.bundlePath = "/Applications/" + name + ".app";
    // One window titled with the app's name, at the origin and 300 by 200.
    spec.windows = {{name, {{0, 0}, {300, 200}}}};
    fixture.desktop().install(spec);
}

TEST(ControlAppTool, AResolvedAppAnswersItsReferencedTreeAndStoresIt) {
    const AXToolFixture fixture;
    const auto notes = fixture.launch("Notes");
    const auto save = notes.window.add("AXButton").title("Save").id();
    // The lowercase "notes" still resolves to the running "Notes", reported as matched by name.
    const Json::Value answer = fixture.call("control_app", {{"identity", "notes"}});
    EXPECT_EQ(answer["success"], true);
    EXPECT_EQ(answer["pid"], notes.pid);
    EXPECT_EQ(answer["name"], "Notes");
    EXPECT_EQ(answer["bundleId"], "local.test.Notes");
    EXPECT_EQ(answer["matchedBy"], "name");
    // An app already running answers without "launched" or "guidance".
    EXPECT_FALSE(answer.contains("launched"));
    EXPECT_FALSE(answer.contains("guidance"));
    const std::string ref = fixture.ref(save);
    // Each child line is indented four spaces under its window and shows the ref, the short role
    // and the quoted title.
    EXPECT_TRUE(holdsText(answer["hierarchy"], "\n    " + ref + " button \"Save\"")) << answer["hierarchy"];
    // The ref is stored, so later tools can resolve it.
    EXPECT_TRUE(fixture.registry().controlNode(ref));
}

TEST(ControlAppTool, ArgumentsAreReadAndClampedAsDocumented) {
    const AXToolFixture fixture;
    const auto notes = fixture.launch("Notes");
    // Thirty buttons make the hierarchy long enough for the line and character limits to cut it.
    for (int i = 0; i < 30; ++i) {
        notes.window.add("AXButton").title("Button " + std::to_string(i));
    }
    const Json::Value missing = {{"success", false}, {"error", "missing_identity"}};
    // A non-string identity and one of only spaces both count as missing.
    EXPECT_EQ(fixture.call("control_app", {{"identity", 1234}}), missing);
    EXPECT_EQ(fixture.call("control_app", {{"identity", "  "}}), missing);
    const auto hierarchy = [&](Json::Value arguments) {
        arguments["identity"] = "Notes";
        return fixture.call("control_app", arguments)["hierarchy"];
    };
    // maxLines 0 is raised to 1 and 1e12 lowered to 20000; maxChars 50 gives the same text as
    // 200.9, and 200 cuts shorter than the default.
    EXPECT_EQ(hierarchy({{"maxLines", 0}}), hierarchy({{"maxLines", 1}}));
    EXPECT_EQ(hierarchy({{"maxLines", 1e12}}), hierarchy({{"maxLines", 20000}}));
    EXPECT_EQ(hierarchy({{"maxChars", 50}}), hierarchy({{"maxChars", 200.9}}));
    EXPECT_NE(hierarchy({{"maxChars", 200}}), hierarchy(Json::Value::object()));
}

TEST(ControlAppTool, AWindowIsMatchedExactlyOrListed) {
    const AXToolFixture fixture;
    fixture.launch("Notes");
    const Json::Value miss = fixture.call("control_app", {{"identity", "Notes"}, {"window", "notes"}});
    EXPECT_EQ(miss, (Json::Value{{"success", false},
                                 {"error", "window_not_found"},
                                 {"message",
                                  "No window of Notes has the exact (case-sensitive) title 'notes'. Pass "
                                  "one of `availableWindows` verbatim, or omit `window` for the whole app."},
                                 {"requestedWindow", "notes"},
                                 {"availableWindows", {"Notes"}}}));
    // A failed window match stores no refs.
    EXPECT_EQ(fixture.registry().referenceCount(), 0u);
    EXPECT_EQ(fixture.call("control_app", {{"identity", "Notes"}, {"window", "Notes"}})["success"], true);
}

TEST(ControlAppTool, AWindowThatDidNotAnswerIsNotCalledMissing) {
    struct Case {
        const char* name;
        std::function<void(const AXToolFixture&, std::int32_t pid)> silence;
        Json::Value availableWindows;
    };
    const Case cases[] = {
        {"one window",
         [](const AXToolFixture& fixture, std::int32_t pid) {
             // Adds a second window "Draft" whose reads take far longer than the timeout, so only
             // "Notes" is read and listed.
             fixture.ax().setLatency(fixture.root(pid).add("AXWindow").title("Draft").id(), 1e6);
         },
         {"Notes"}},
        {"the whole app",
         [](const AXToolFixture& fixture, std::int32_t pid) {
             // With the whole app silent no window is read, so the list is empty.
             TestSupport::stopAnswering(fixture.ax(), pid);
         },
         Json::Value::array()},
    };
    for (const Case& c : cases) {
        const AXToolFixture fixture;
        c.silence(fixture, fixture.launch("Notes").pid);
        const Platform::Stopwatch stopwatch(fixture.clock());
        // The message says the match is unknown, not missing, because a window did not answer.
        EXPECT_EQ(
            fixture.call("control_app", {{"identity", "Notes"}, {"window", "Draft"}}),
            (Json::Value{{"success", false},
                         {"error", "window_not_found"},
                         {"message", "Not every window of Notes answered, so whether one has the exact "
                                     "(case-sensitive) title 'Draft' is unknown. Retry in a moment. Pass "
                                     "one of `availableWindows` verbatim, or omit `window` for the whole "
                                     "app."},
                         {"requestedWindow", "Draft"},
                         {"availableWindows", c.availableWindows}}))
            << c.name;
        // The silent read waits out its 2 s timeout once: the windows listed are those the search read.
        EXPECT_DOUBLE_EQ(stopwatch.elapsedSeconds(), 2.0) << c.name;
        // Nothing is stored when the window could not be matched.
        EXPECT_EQ(fixture.registry().referenceCount(), 0u) << c.name;
    }
}

TEST(ControlAppTool, SeveralAppsAreCandidatesWithEmptyWindowTitles) {
    const AXToolFixture fixture;
    fixture.launch("Note A");
    fixture.launch("Note B");
    fixture.launch("Mail");
    // "note" matches both "Note" apps but not Mail, so the tool answers ambiguous with two
    // candidates.
    const Json::Value answer = fixture.call("control_app", {{"identity", "note"}});
    EXPECT_EQ(answer["error"], "ambiguous");
    EXPECT_EQ(answer["matched"], 2);
    ASSERT_EQ(answer["candidates"].size(), 2u);
    EXPECT_EQ(answer["candidates"][0]["windowTitles"], Json::Value::array());
}

TEST(ControlAppTool, AnAppNotRunningIsLaunchedByEachForm) {
    struct Case {
        std::string identity;
        Json::Value form;
    };
    // A name launches with form "-a" and a bundle id with "-b"; a path is normalised, with "." and
    // ".." collapsed and a trailing slash dropped, and then used as the form.
    const Case cases[] = {
        {"Drawing", "-a"},
        {"local.test.Drawing", "-b"},
        {"/Applications/Drawing.app", "/Applications/Drawing.app"},
        {"/Applications/./Other/../Drawing.app", "/Applications/Drawing.app"},
        {"/Applications/Drawing.app/", "/Applications/Drawing.app"},
    };
    for (const Case& c : cases) {
        const AXToolFixture fixture;
        install(fixture, "Drawing");
        const Json::Value answer = fixture.call("control_app", {{"identity", c.identity}});
        EXPECT_EQ(answer["success"], true) << c.identity << answer;
        EXPECT_EQ(answer["launched"], true);
        EXPECT_EQ(answer["name"], "Drawing");
        // A launched app answers "launched" instead of "matchedBy".
        EXPECT_FALSE(answer.contains("matchedBy"));
        EXPECT_TRUE(holdsText(answer["hierarchy"], "Drawing"));
        // With the tree up at once, axReadyMs is 0 and totalMs is just the 300 ms of settling.
        EXPECT_EQ(answer["_timing"], (Json::Value{{"form", c.form},
                                                  {"openMs", 0},
                                                  {"openStatus", 0},
                                                  {"iterations", 1},
                                                  {"matchedAtMs", 0},
                                                  {"axReadyMs", 0},
                                                  {"totalMs", 300},
                                                  {"walkMs", 0}}))
            << c.identity;
    }
}

// The tree is polled every 0.15 s for at most 4 s, then 0.3 s of settling; a tree that is still not up
// is walked as it is.
TEST(ControlAppTool, ALaunchWaitsForTheAppsTreeAndSettles) {
    struct Case {
        double treeDelay;
        std::int64_t axReadyMs;
        bool treeUp;
    };
    // With a 1.0 s delay the seventh poll, at 7 × 0.15 = 1.05 s, finds the tree, so the total is
    // 1050 + 300; with 5.0 s the polls give up at 4050 ms and the tree is walked while still down,
    // so no window line appears.
    for (const Case c : {Case{1.0, 1050, true}, Case{5.0, 4050, false}}) {
        const AXToolFixture fixture;
        install(fixture, "Drawing", c.treeDelay);
        const Json::Value answer = fixture.call("control_app", {{"identity", "local.test.Drawing"}});
        EXPECT_EQ(answer["success"], true) << answer;
        EXPECT_EQ(answer["launched"], true);
        EXPECT_EQ(holdsText(answer["hierarchy"], "window \"Drawing\""), c.treeUp) << answer["hierarchy"];
        EXPECT_EQ(answer["_timing"], (Json::Value{{"form", "-b"},
                                                  {"openMs", 0},
                                                  {"openStatus", 0},
                                                  {"iterations", 1},
                                                  {"matchedAtMs", 0},
                                                  {"axReadyMs", c.axReadyMs},
                                                  {"totalMs", c.axReadyMs + 300},
                                                  {"walkMs", 0}}))
            << c.treeDelay;
    }
}

// A running app whose accessibility interface answers nothing (its tree is not up yet).
TEST(ControlAppTool, AnAppWhoseTreeIsNotUpIsUnreachableForControlAppAndApp) {
    for (const std::string tool : {"control_app", "app"}) {
        const AXToolFixture fixture;
        // Sixty seconds keeps the tree down for the whole test.
        install(fixture, "Drawing", 60);
        // Launched through the desktop directly, so the tool finds it running and reports it
        // unreachable instead of launching it.
        const std::int32_t pid = *fixture.desktop().launch("local.test.Drawing", {});
        EXPECT_EQ(
            fixture.call(tool, {{"identity", "Drawing"}}),
            (Json::Value{{"success", false},
                         {"error", "app_unreachable"},
                         {"pid", pid},
                         {"name", "Drawing"},
                         {"howToFix", "Drawing resolved to pid " + std::to_string(pid) +
                                          " but its accessibility interface returned nothing. Confirm it "
                                          "is still running (list_running_apps), then retry."}}))
            << tool;
    }
}

TEST(ControlAppTool, AnAppThatStopsAnsweringIsGivenUpWithinTheGivenTimeout) {
    for (const std::string tool : {"control_app", "app"}) {
        for (const double timeout : {3.0, 8.0}) {
            const AXToolFixture fixture;
            const std::int32_t pid = fixture.launch("Notes").pid;
            TestSupport::stopAnswering(fixture.ax(), pid);
            const Platform::Stopwatch stopwatch(fixture.clock());
            const Json::Value answer = fixture.call(tool, {{"identity", "Notes"}, {"timeout", timeout}});
            EXPECT_EQ(answer["error"], "app_unreachable") << tool;
            // The given timeout caps the whole wait, for 3 s as well as 8 s.
            EXPECT_LE(stopwatch.elapsedSeconds(), timeout) << tool << " with a timeout of " << timeout;
        }
    }
}

TEST(ControlAppTool, ALaunchThatFailsAnswersNoMatchWithItsTimings) {
    const AXToolFixture fixture;
    install(fixture, "Drawing");
    // Every failed launch answers no_match with the same howToFix naming the identity, and hands
    // back its _timing for the checks below.
    const auto timing = [&](const std::string& identity) {
        const Json::Value answer = fixture.call("control_app", {{"identity", identity}});
        EXPECT_EQ(answer["error"], "no_match") << answer;
        EXPECT_EQ(answer["howToFix"], "No running app matched, and launching \"" + identity +
                                          "\" failed — check the app name, bundle id, or path.");
        return answer["_timing"];
    };
    EXPECT_EQ(timing("/Applications/Missing.app"), (Json::Value{{"error", "path_missing"}}));
    // A relative path is not looked up against the server's folder.
    EXPECT_EQ(timing("Applications/Drawing.app"), (Json::Value{{"error", "path_missing"}}));
    // Paths that exist but are not app bundles fail with not_an_app rather than path_missing.
    EXPECT_EQ(timing("/Applications/Drawing.app/Contents"), (Json::Value{{"error", "not_an_app"}}));
    EXPECT_EQ(timing("/tmp"), (Json::Value{{"error", "not_an_app"}}));
    // A pid never falls back to a name: open is asked for an app called "12" and refuses.
    const Json::Value pid = timing("12");
    // A numeric identity is still launched by name with "-a", and open's nonzero status is passed
    // through.
    EXPECT_EQ(pid["form"], "-a");
    EXPECT_EQ(pid["error"], "open_nonzero");
    EXPECT_NE(pid["openStatus"], 0);
    // open finds the bundle by its file name, but no running app carries that name: the poll times out.
    EXPECT_EQ(timing("Drawing.app"), (Json::Value{{"form", "-a"},
                                                  {"openMs", 0},
                                                  {"openStatus", 0},
                                                  {"iterations", 75},
                                                  {"timedOut", true},
                                                  {"totalMs", 15000}}));
}

TEST(ControlAppTool, AFailedLaunchStillFindsAnAppByItsWindowTitle) {
    const AXToolFixture fixture;
    fixture.launch("Notes");
    // Writer runs with a window titled "Quarterly report", and no app is named "Quarterly".
    Platform::SimulatedAppSpec spec;
    spec.bundleId = "local.test.Writer";
    spec.name = "Writer";
    spec.windows = {{"Quarterly report", {{0, 0}, {300, 200}}}};
    fixture.desktop().install(spec);
    ASSERT_TRUE(fixture.desktop().launch(spec.bundleId, {}));
    const Json::Value answer = fixture.call("control_app", {{"identity", "Quarterly"}});
    EXPECT_EQ(answer["success"], true) << answer;
    EXPECT_EQ(answer["matchedBy"], "windowTitle");
    // The answer carries one note and no _timing, since the app was found by its window title.
    EXPECT_EQ(answer["notes"].size(), 1u);
    EXPECT_FALSE(answer.contains("_timing"));
}

} // namespace
} // namespace kestrio
