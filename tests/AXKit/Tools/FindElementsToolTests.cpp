/*
 * Exercises find_elements against a simulated editor: what each match carries, how filters
 * combine, and what the diagnostics say when nothing matches, whether after a full scan, with part
 * of the tree silent, or once the time budget runs out. Editor builds a window holding four
 * elements, and its find helper scopes every search to that app's pid. SlowApp makes every read
 * cost 50 ms on the fixture clock, so the effective timeout can be measured as elapsed time. Each
 * test builds its own fixture, so no reference or state carries over between tests.
 */
#include "KestrioMCPCore/Guidance/Guidance.h"
#include "KestrioMCPCore/ToolKit/ToolTimeout.h"
#include "Support/AXToolFixture.h"
#include "Support/RegistryFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrio {
namespace {

using Platform::AXValue;
using TestSupport::AXToolFixture;

// An editor whose window holds a save button, a long text, a link and a slider.
struct Editor : AXToolFixture {
    // The app and its window plus these four elements make the six nodes that a full scan counts.
    Editor() {
        app.window.add("AXButton")
            .title("Save")
            .identifier("doc.save")
            .actions({"AXPress"})
            .frame({{110, 110}, {60, 20}});
        // The value is 600 'x' followed by an é, which takes two bytes in UTF-8; the match below
        // shows only the first 500 'x' and sets valueTruncated.
        app.window.add("AXTextArea").description("Body").value(AXValue::ofText(std::string(600, 'x') + "é"));
        // Only this link has a url, so only its match carries one; the body's match must not.
        app.window.add("AXLink").title("Help").url("https://example.org/help").actions({"AXPress"});
        // A numeric value of 2 with a spoken description: a query for "percent" finds the slider
        // through that description, and the value reads back as the text "2".
        app.window.add("AXSlider")
            .description("Zoom")
            .value(AXValue::ofFloat(2))
            .valueDescription("200 percent");
    }
    // Arguments are taken by value so the pid can be added without touching the caller's object.
    Json::Value find(Json::Value arguments) const {
        arguments["pid"] = app.pid;
        return call("find_elements", arguments);
    }

    // Declared as a member, so the app and its window already exist when the constructor body adds
    // children.
    LaunchedApp app = launch("Editor");
};

TEST(FindElementsTool, MatchesCarryTheirTextsAndTheFirstOneItsGuidance) {
    const Editor editor;
    // The query "SAVE" still finds the title "Save": query matching ignores case, unlike
    // identifier matching below.
    const Json::Value found = editor.find({{"query", "SAVE"}});
    ASSERT_EQ(found["count"], 1);
    const std::string ref = found["matches"][0]["ref"];
    // The match holds exactly these keys: the raw role is shown as "button", AXPress as "press",
    // and the frame as x, y, w and h.
    EXPECT_EQ(found["matches"][0], (Json::Value{{"ref", ref},
                                                {"role", "button"},
                                                {"label", "Save"},
                                                {"identifier", "doc.save"},
                                                {"actions", {"press"}},
                                                {"frame", {{"x", 110}, {"y", 110}, {"w", 60}, {"h", 20}}}}));
    // Only the first match's reference and actions feed the guidance.
    EXPECT_EQ(found["guidance"], Json::Value(Guidance::forElement(ref, {"press"}, false)));
    EXPECT_FALSE(found["diagnostics"].contains("hint"));
    // When something matches, diagnostics have no hint and report a live source.
    EXPECT_EQ(found["diagnostics"]["source"], "live");
    // The same element keeps its reference, for this tool and every other.
    EXPECT_EQ(editor.find({{"identifier", "doc.save"}})["matches"][0]["ref"], ref);
    // The reference found here also resolves in element_detail, because both tools read the same
    // registry.
    EXPECT_EQ(editor.call("element_detail", {{"ref", ref}})["identifier"], "doc.save");

    const Json::Value texts = editor.find({{"query", "percent"}})["matches"][0];
    EXPECT_EQ(texts["valueDescription"], "200 percent");
    EXPECT_EQ(texts["value"], "2");
    EXPECT_FALSE(texts.contains("valueTruncated"));
    EXPECT_EQ(editor.find({{"role", "link"}})["matches"][0]["url"], "https://example.org/help");

    const Json::Value body = editor.find({{"query", "body"}})["matches"][0];
    EXPECT_EQ(body["value"], std::string(500, 'x'));
    EXPECT_EQ(body["valueTruncated"], true);
    EXPECT_FALSE(body.contains("url"));
    EXPECT_FALSE(body.contains("valueDescription"));
}

// Each case lists the labels expected, in tree order. Identifier matching is exact and
// case-sensitive. Role accepts the raw AX name or the humanized one in any case. All filters must
// hold at once. The app and its window share the label "Editor", but only the window counts as
// actionable. The slider has no actions, so the string "yes" is not read as true.
TEST(FindElementsTool, FiltersNarrowTheSearch) {
    const Editor editor;
    struct Case {
        Json::Value arguments;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {{{"identifier", "doc.save"}}, {"Save"}},
        {{{"identifier", "DOC.SAVE"}}, {}},
        {{{"role", "AXLink"}}, {"Help"}},
        {{{"role", "Link"}}, {"Help"}},
        {{{"role", "button"}, {"query", "help"}}, {}},
        {{{"actionable", true}, {"role", "window"}}, {"Editor"}},
        {{{"actionable", true}, {"query", "e"}}, {"Editor", "Save", "Help"}},
        {{{"query", "e"}, {"limit", 2}}, {"Editor", "Editor"}},
        {{{"actionable", "yes"}, {"role", "slider"}}, {"Zoom"}},
    };
    for (const Case& c : cases) {
        const Json::Value found = editor.find(c.arguments);
        std::vector<std::string> labels;
        for (const Json::Value& match : found["matches"]) {
            labels.push_back(match["label"]);
        }
        // The dumped arguments name the failing case.
        EXPECT_EQ(labels, c.labels) << c.arguments.dump();
        // count equals the number of matches returned, even when a limit cuts the list short.
        EXPECT_EQ(found["count"], c.labels.size());
    }
    // When the limit cuts matches, that is reported in diagnostics.
    EXPECT_EQ(editor.find({{"query", "e"}, {"limit", 2}})["diagnostics"]["truncatedByLimit"], true);
}

// With a limit of 0 nothing is scanned. The exact text shows keys in sorted order and each "/"
// escaped as "\/".
TEST(FindElementsTool, NoMatchExplainsHowFarTheSearchGot) {
    const Editor editor;
    EXPECT_EQ(
        editor.text("find_elements", {{"pid", editor.app.pid}, {"limit", 0}}),
        "{\n  \"count\" : 0,\n  \"diagnostics\" : {\n    \"budgetExhausted\" : false,\n    \"elapsedMs\" : "
        "0,\n"
        "    \"hint\" : \"No element matched after scanning the full reachable tree (0 nodes). Check the "
        "`query`\\/`role` spelling — `role` accepts the humanized name shown in the tree (e.g. `link`) or "
        "the raw `AXLink`. Off-screen list\\/table rows are virtualized out of AX; reveal\\/scroll them into "
        "view first.\",\n    \"scanned\" : 0,\n    \"source\" : \"live\",\n    \"truncatedByLimit\" : "
        "false,\n"
        "    \"unexploredFrontier\" : 0\n  },\n  \"matches\" : []\n}");
    const Json::Value none = editor.find({{"query", "nowhere"}});
    // The app, its window and the window's four elements.
    EXPECT_EQ(none["diagnostics"]["scanned"], 6);
    EXPECT_TRUE(none["diagnostics"]["hint"].get<std::string>().starts_with(
        "No element matched after scanning the full reachable tree (6 nodes)."));
    // Guidance is only given when there is a match.
    EXPECT_FALSE(none.contains("guidance"));
}

// In both cases the only "Archive" element, or the whole app, stays silent. The budget is not
// exhausted, yet the hint says the element may be unread rather than absent.
TEST(FindElementsTool, NoMatchWherePartOfTheTreeDidNotAnswerIsNotCalledAbsent) {
    struct Case {
        const char* name;
        std::function<void(const Editor&)> silence;
    };
    const Case cases[] = {
        {"a group of the window",
         [](const Editor& editor) {
             Platform::SimulatedNodeBuilder group = editor.app.window.add("AXGroup");
             group.add("AXButton").title("Archive");
             // A latency of a million seconds keeps the group from answering within any call.
             editor.ax().setLatency(group.id(), 1e6);
         }},
        {"the whole app",
         [](const Editor& editor) { TestSupport::stopAnswering(editor.ax(), editor.app.pid); }},
    };
    for (const Case& c : cases) {
        const Editor editor;
        c.silence(editor);
        const Json::Value none = editor.find({{"query", "archive"}});
        EXPECT_EQ(none["count"], 0) << c.name;
        const Json::Value& diagnostics = none["diagnostics"];
        EXPECT_EQ(diagnostics["budgetExhausted"], false) << c.name;
        // The scanned count is spliced into the hint as its JSON dump.
        EXPECT_EQ(diagnostics["hint"],
                  "No element matched, but part of the tree did not answer (" +
                      diagnostics["scanned"].dump() +
                      " nodes scanned), so the element may merely be unread rather than absent. Retry in a "
                      "moment, or call control_app and expand what it shows as [more hidden].")
            << c.name;
    }
}

// An app of 1,000 buttons answering each read in 50 ms: searches run into their budget.
struct SlowApp : AXToolFixture {
    // A thousand reads at 50 ms take 50 s, more than the 30 s cap, so every search of this app
    // runs into its budget.
    SlowApp() {
        for (int i = 0; i < 1000; ++i) {
            ax().setLatency(app.window.add("AXButton").title("Key").id(), 0.05);
        }
    }
    LaunchedApp app = launch("Slow");
};

TEST(FindElementsTool, TheTimeoutIsAPositiveNumberOfSecondsUpToThirty) {
    const SlowApp slow;
    struct Case {
        Json::Value timeout;
        double seconds;
    };
    // Null, zero, negative and string timeouts fall back to 5 s. 0.01 is raised to 0.1. true
    // counts as 1 s. 100 and 1e300 are capped at 30.
    const Case cases[] = {{nullptr, 5}, {0, 5},    {-3, 5},   {"12", 5},  {0.01, 0.1},
                          {7.5, 7.5},   {true, 1}, {100, 30}, {1e300, 30}};
    for (const Case& c : cases) {
        const double before = slow.clock().monotonicNow();
        const Json::Value found =
            slow.call("find_elements", {{"pid", slow.app.pid}, {"query", "nowhere"}, {"timeout", c.timeout}});
        const double took = slow.clock().monotonicNow() - before;
        // Seconds read back from the clock's nanoseconds may round a hair below.
        EXPECT_GE(took, c.seconds - 1e-6) << c.timeout.dump();
        // The search may overrun its budget by less than 0.1 s.
        EXPECT_LT(took, c.seconds + 0.1) << c.timeout.dump();
        EXPECT_EQ(found["diagnostics"]["budgetExhausted"], true);
    }
    // Inside a batch with 26 s left the search keeps 20 s back for the rest of the batch.
    const double before = slow.clock().monotonicNow();
    // Inside a batch ceiling of 26 s, 20 s are kept back, which leaves 26 − 20 = 6 s; the
    // requested 100 s is cut to that.
    const Json::Value found = ToolTimeout::withScopeCeiling(26, [&] {
        return slow.call("find_elements", {{"pid", slow.app.pid}, {"query", "nowhere"}, {"timeout", 100}});
    });
    EXPECT_NEAR(slow.clock().monotonicNow() - before, 6, 0.1);
    const Json::Value& diagnostics = found["diagnostics"];
    // A budget stop gets its own hint, with the scanned and unexplored counts spliced in.
    EXPECT_EQ(
        diagnostics["hint"],
        "No matches yet — the search hit its time budget after " + diagnostics["scanned"].dump() +
            " nodes with " + diagnostics["unexploredFrontier"].dump() +
            " unexplored. Raise `timeout`, narrow with `role`/`identifier`, or call control_app to read the "
            "whole tree.");
}

} // namespace
} // namespace kestrio
