#include "AXKit/ControlWalker.h"
#include "KestrioMCPCore/Control/ControlRenderer.h"
#include "Support/AXToolFixture.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using Platform::SimulatedNodeBuilder;
using Platform::SimulatedNodeId;
using TestSupport::AXToolFixture;

// An app whose stored tree an earlier walk cut short: the window holds a loaded pane with a "Draft"
// button, and a list whose slow section's "Xray" and "Yankee" items were not reached in time. Since
// that walk the app renamed "Draft" to "Final".
struct CutShortApp : AXToolFixture {
    CutShortApp() {
        const SimulatedNodeId pane = app.window.add("AXGroup").description("Pane").id();
        draft = SimulatedNodeBuilder(ax(), pane).add("AXButton").title("Draft").id();
        list = app.window.add("AXGroup").description("List").id();
        section = SimulatedNodeBuilder(ax(), list).add("AXGroup").description("Section").id();
        SimulatedNodeBuilder(ax(), section).add("AXButton").title("Xray");
        SimulatedNodeBuilder(ax(), section).add("AXButton").title("Yankee");
        ax().setLatency(section, 0.05);
        registry().storeControlTree(ControlWalker::build(AXElement::application(ax(), app.pid), registry(),
                                                         app.pid, Platform::Deadline(clock(), 0.2),
                                                         std::nullopt),
                                    app.pid);
        ax().setAttribute(draft, "AXTitle", Platform::AXValue::ofText("Final"));
    }
    std::string hierarchy(const Json::Value& answer) const {
        return answer.value("hierarchy", std::string());
    }

    LaunchedApp app = launch("Notes");
    SimulatedNodeId draft = 0;
    SimulatedNodeId list = 0;
    SimulatedNodeId section = 0;
};

bool shows(const std::string& hierarchy, std::string_view text) {
    return hierarchy.find(text) != std::string::npos;
}

TEST(ExpandTool, ExpandLoadsOnlyWhatIsHiddenWhileRefreshReadsEverythingAgain) {
    const CutShortApp fixture;
    const std::string window = fixture.ref(fixture.app.window.id());
    EXPECT_FALSE(
        shows(ControlRenderer::render(*fixture.registry().controlNode(window), false, {}, {}), "Xray"));

    const Json::Value expanded = fixture.call("expand", {{"ref", window}});
    EXPECT_EQ(expanded.size(), 3u) << expanded;
    EXPECT_EQ(expanded["success"], true);
    EXPECT_EQ(expanded["ref"], window);
    EXPECT_TRUE(shows(fixture.hierarchy(expanded), "Xray")) << expanded;
    EXPECT_TRUE(shows(fixture.hierarchy(expanded), "Yankee"));
    // The loaded button was kept as it was read.
    EXPECT_TRUE(shows(fixture.hierarchy(expanded), "Draft"));
    EXPECT_FALSE(shows(fixture.hierarchy(expanded), "Final"));
    // Stored: the window's node now holds the loaded section.
    EXPECT_TRUE(
        shows(ControlRenderer::render(*fixture.registry().controlNode(window), false, {}, {}), "Xray"));

    const Json::Value refreshed = fixture.call("refresh", {{"ref", window}});
    EXPECT_EQ(refreshed.size(), 3u) << refreshed;
    EXPECT_EQ(refreshed["success"], true);
    EXPECT_TRUE(shows(fixture.hierarchy(refreshed), "Final")) << refreshed;
    EXPECT_TRUE(shows(fixture.hierarchy(refreshed), "Xray"));
    // Now stored, expanding again shows the fresh names.
    EXPECT_TRUE(shows(fixture.hierarchy(fixture.call("expand", {{"ref", window}})), "Final"));
}

TEST(ExpandTool, ATimeoutOfZeroWalksForATenthOfASecond) {
    const CutShortApp fixture;
    const std::string list = fixture.ref(fixture.list);
    for (const char* tool : {"expand", "refresh"}) {
        const Json::Value quick = fixture.call(tool, {{"ref", list}, {"timeout", 0}});
        EXPECT_TRUE(shows(fixture.hierarchy(quick), "Section")) << tool;
        EXPECT_FALSE(shows(fixture.hierarchy(quick), "Xray")) << tool << quick;
        EXPECT_TRUE(shows(fixture.hierarchy(quick), "hidden")) << tool << quick;
    }
}

TEST(ExpandTool, ASilentElementHoldsTheCallNoLongerThanItsTimeout) {
    struct Case {
        const char* silent;
        Platform::SimulatedNodeId CutShortApp::*node;
        Json::Value timeout;
        double limit;
    };
    // The list itself, or the section below it whose children the earlier walk did not reach.
    const Case cases[] = {
        {"list", &CutShortApp::list, 0.1, 0.1},
        {"list", &CutShortApp::list, nullptr, 5},
        {"section", &CutShortApp::section, 0.5, 0.5},
        {"section", &CutShortApp::section, nullptr, 5},
    };
    for (const Case& c : cases) {
        const CutShortApp fixture;
        const std::string list = fixture.ref(fixture.list);
        fixture.ax().setLatency(fixture.*c.node, 1e6);
        const Platform::Stopwatch stopwatch(fixture.clock());
        const Json::Value answer = fixture.call("expand", {{"ref", list}, {"timeout", c.timeout}});
        EXPECT_EQ(answer["success"], true) << answer;
        EXPECT_LE(stopwatch.elapsedSeconds(), c.limit + 1e-6)
            << "expand of the list, its " << c.silent << " silent, with a timeout of " << c.limit << " s";
    }
}

TEST(ExpandTool, ReferencesOutsideTheStoredTreeOrDeadAreWalkedFromTheNearestLiveElement) {
    const CutShortApp fixture;
    const std::string section = fixture.ref(fixture.section);
    // refresh, like expand, walks the dead section's parent.
    {
        const CutShortApp other;
        const std::string otherSection = other.ref(other.section);
        other.ax().killSubtree(other.section);
        EXPECT_EQ(other.call("refresh", {{"ref", otherSection}})["resolvedFrom"], other.ref(other.list));
    }
    // Found by a search, never placed in a control tree: walked completely.
    const SimulatedNodeId loose = fixture.root(fixture.app.pid).add("AXGroup").description("Loose").id();
    SimulatedNodeBuilder(fixture.ax(), loose).add("AXButton").title("Inner");
    const std::string looseRef = fixture.ref(loose);
    for (const char* tool : {"expand", "refresh"}) {
        const Json::Value found = fixture.call(tool, {{"ref", looseRef}});
        EXPECT_EQ(found["success"], true) << tool;
        EXPECT_TRUE(shows(fixture.hierarchy(found), "Inner")) << tool << found;
        EXPECT_FALSE(found.contains("resolvedFrom")) << tool;
    }
    // The list's section dies: its parent, the list, is walked afresh, and the fresh list no longer
    // leads to the section.
    const std::string list = fixture.ref(fixture.list);
    fixture.ax().killSubtree(fixture.section);
    const Json::Value answer = fixture.call("expand", {{"ref", section}});
    EXPECT_EQ(answer["success"], true);
    EXPECT_EQ(answer["ref"], section);
    EXPECT_EQ(answer["resolvedFrom"], list) << answer;
    EXPECT_FALSE(shows(fixture.hierarchy(answer), "Xray"));
    EXPECT_EQ(fixture.call("refresh", {{"ref", section}})["error"], "stale_ref");
    // Nothing live on the way up from an element never placed in a tree.
    fixture.ax().killSubtree(loose);
    const Json::Value stale = {{"success", false},
                               {"error", "stale_ref"},
                               {"ref", looseRef},
                               {"howToFix", "Re-run control_app to refresh refs."}};
    EXPECT_EQ(fixture.call("expand", {{"ref", looseRef}}), stale);
    EXPECT_EQ(fixture.call("refresh", {{"ref", looseRef}}), stale);
    for (const char* tool : {"expand", "refresh"}) {
        EXPECT_EQ(fixture.call(tool, {{"ref", 3}}),
                  (Json::Value{{"success", false}, {"error", "missing_ref"}}))
            << tool;
        EXPECT_EQ(fixture.call(tool), (Json::Value{{"success", false}, {"error", "missing_ref"}})) << tool;
    }
}

} // namespace
} // namespace kestrio
