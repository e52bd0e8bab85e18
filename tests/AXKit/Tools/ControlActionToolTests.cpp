/*
 * Exercises the "action" tool through AXToolFixture. Each test builds simulated elements in a
 * launched app's window, takes a reference with fixture.ref and calls the tool with JSON
 * arguments. It then compares the whole JSON answer and reads the simulator's call log through
 * `performed` to see which raw action was actually sent. The cases cover how the action argument
 * is matched against an element's action names, how failing and toggling actions are reported, the
 * order in which argument checks reject a call, and an element that is not ready until a scheduled
 * change gives it a role.
 */
#include "Support/AXToolFixture.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using Platform::AXError;
using Platform::AXValue;
using Platform::SimulatedAccessibility;
using Platform::SimulatedNodeBuilder;
using Platform::SimulatedNodeId;
using TestSupport::AXToolFixture;

// A custom action in the Name/Target/Selector form: the tool accepts either its name line
// "Archive" or the whole raw string, and in both cases performs the whole raw string.
constexpr const char* archive = "Name:Archive\nTarget:0x6000\nSelector:archive:";

// The raw action names the element performed, in order.
std::vector<std::string> performed(const SimulatedAccessibility& ax, SimulatedNodeId node) {
    // Collects every performAction the simulator logged for this node and keeps the first name of
    // each; the log accumulates across tool calls unless cleared, so tests that share a fixture
    // clear it per case.
    std::vector<std::string> actions;
    for (const auto& call : ax.calls()) {
        if (call.call == SimulatedAccessibility::Call::performAction && call.node == node) {
            actions.push_back(call.names.at(0));
        }
    }
    return actions;
}

TEST(ControlActionTool, ActionsAreMatchedByNameLabelOrCustomLabelCaseSensitively) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Mail");
    const SimulatedNodeId message =
        app.window.add("AXRow").title("Message").actions({"AXPress", archive, "AXShowMenu"}).id();
    // Two custom actions with the same name "Flag": the first in list order is performed, and both
    // appear in the valid list.
    const SimulatedNodeId twins =
        app.window.add("AXRow").actions({"Name:Flag\nTarget:1", "Name:Flag\nTarget:2"}).id();
    // An element with no actions, so a failed match lists an empty array rather than omitting
    // "valid".
    const SimulatedNodeId plain = app.window.add("AXStaticText").value(AXValue::ofText("Inbox")).id();
    struct Case {
        SimulatedNodeId node;
        std::string action;
        // The raw name performed; empty for "no_such_action".
        std::string raw;
        Json::Value valid;
    };
    // "press", "menu" and raw "AXPress" all match, but "Press" and "archive" do not because
    // matching is case-sensitive; the valid list names each action in its friendly form, in the
    // element's order.
    const Case cases[] = {
        {message, "press", "AXPress", nullptr},
        {message, "AXPress", "AXPress", nullptr},
        {message, "menu", "AXShowMenu", nullptr},
        {message, "Archive", archive, nullptr},
        {message, archive, archive, nullptr},
        {message, "Press", "", {"press", "Archive", "menu"}},
        {message, "archive", "", {"press", "Archive", "menu"}},
        {twins, "Flag", "Name:Flag\nTarget:1", nullptr},
        {twins, "Pin", "", {"Flag", "Flag"}},
        {plain, "press", "", Json::Value::array()},
    };
    for (const Case& c : cases) {
        // Clearing the log makes the performed check see only this case's call.
        fixture.ax().clearCalls();
        const std::string ref = fixture.ref(c.node);
        const Json::Value answer =
            fixture.call("action", {{"ref", ref}, {"action", c.action}, {"refresh", "none"}});
        // An empty raw marks a case that must fail with no_such_action and must perform nothing.
        if (c.raw.empty()) {
            EXPECT_EQ(answer,
                      (Json::Value{
                          {"success", false}, {"error", "no_such_action"}, {"ref", ref}, {"valid", c.valid}}))
                << c.action;
            EXPECT_TRUE(performed(fixture.ax(), c.node).empty()) << c.action;
        } else {
            EXPECT_EQ(answer,
                      (Json::Value{{"success", true}, {"ok", true}, {"ref", ref}, {"action", c.action}}))
                << c.action;
            EXPECT_EQ(performed(fixture.ax(), c.node), std::vector<std::string>{c.raw}) << c.action;
        }
    }
}

TEST(ControlActionTool, AFailedActionAnswersFalseWithTheHierarchy) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Mail");
    // The handler makes the press fail with cannotComplete, so the tool reaches the element but
    // the action reports failure.
    const SimulatedNodeId send =
        app.window.add("AXButton")
            .title("Send")
            .actions({"AXPress"})
            .onAction("AXPress",
                      [](SimulatedAccessibility&, SimulatedNodeId) { return AXError::cannotComplete; })
            .id();
    const std::string ref = fixture.ref(send);
    const Json::Value answer = fixture.call("action", {{"ref", ref}, {"action", "press"}});
    EXPECT_EQ(answer["success"], false);
    EXPECT_EQ(answer["ok"], false);
    // value() with an empty default makes a missing hierarchy fail the find instead of throwing.
    EXPECT_NE(answer.value("hierarchy", std::string()).find("Send"), std::string::npos) << answer;
}

// True only when AXDisclosing exists, reads as a boolean and that boolean is true; a missing or
// non-boolean attribute counts as closed.
bool isOpen(const SimulatedAccessibility& ax, SimulatedNodeId row) {
    const std::optional<AXValue> value = ax.attribute(row, "AXDisclosing");
    return value && value->asBoolean() && *value->asBoolean();
}

// A sidebar row that discloses its pages through "AXDisclosing" (settable or not), its triangle, both
// or neither: the triangle's press toggles the row.
struct DisclosureRow {
    DisclosureRow(const AXToolFixture& fixture, const SimulatedNodeBuilder& window, bool settable,
                  bool triangle)
        : ax(&fixture.ax()) {
        SimulatedNodeBuilder builder = window.add("AXRow");
        // The row always starts closed; `settable` decides whether the tool may write AXDisclosing
        // directly.
        builder.title("Network").attribute("AXDisclosing", AXValue::ofBoolean(false), settable);
        // The id is read before the triangle is added so the handler below can capture the row,
        // not the triangle.
        row = builder.id();
        if (triangle) {
            builder.add("AXStaticText").value(AXValue::ofText("Network"));
            builder.add("AXDisclosureTriangle")
                .actions({"AXPress"})
                .onAction("AXPress", [row = row](SimulatedAccessibility& sim, SimulatedNodeId) {
                    // Flips the row whatever it was, so a press never checks which of disclose or
                    // collapse was asked.
                    sim.setAttribute(row, "AXDisclosing", AXValue::ofBoolean(!isOpen(sim, row)));
                    return AXError::success;
                });
        }
    }
    bool disclosing() const { return isOpen(*ax, row); }

    // Points into the fixture's simulator, so the fixture must outlive the row.
    SimulatedAccessibility* ax;
    SimulatedNodeId row = 0;
};

TEST(ControlActionTool, DiscloseAndCollapseSetTheRowOrPressItsTriangle) {
    struct Case {
        const char* name;
        bool settable = false;
        bool triangle = false;
        const char* action;
        bool performed = false;
        bool after = false;
    };
    // A settable row is written directly even when it also has a triangle; only without a settable
    // attribute does the tool press the triangle, and with neither the action fails and the row
    // stays closed.
    const Case cases[] = {
        {.name = "settable row opens",
         .settable = true,
         .triangle = true,
         .action = "disclose",
         .performed = true,
         .after = true},
        {.name = "settable row stays closed", .settable = true, .action = "collapse", .performed = true},
        // The triangle toggles whatever was asked: collapsing a closed row opens it.
        {.name = "triangle toggles on collapse",
         .triangle = true,
         .action = "collapse",
         .performed = true,
         .after = true},
        {.name = "triangle opens", .triangle = true, .action = "disclose", .performed = true, .after = true},
        {.name = "neither", .action = "disclose"},
    };
    for (const Case& c : cases) {
        const AXToolFixture fixture;
        const auto app = fixture.launch("Settings");
        const DisclosureRow row(fixture, app.window, c.settable, c.triangle);
        const std::string ref = fixture.ref(row.row);
        const Json::Value answer = fixture.call("action", {{"ref", ref}, {"action", c.action}});
        // Every case, the failing one included, answers with its action and a hierarchy.
        EXPECT_EQ(answer["success"], c.performed) << c.name;
        EXPECT_EQ(answer["ok"], c.performed) << c.name;
        EXPECT_EQ(answer["action"], c.action) << c.name;
        EXPECT_TRUE(answer.contains("hierarchy")) << c.name;
        EXPECT_EQ(row.disclosing(), c.after) << c.name;
    }
}

// The steps of every acting tool, in order: gate, required arguments, refresh scope, reference.
TEST(ControlActionTool, ChecksComeInTheirOrder) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Mail");
    const SimulatedNodeId send = app.window.add("AXButton").title("Send").actions({"AXPress"}).id();
    const std::string button = fixture.ref(send);
    const Json::Value missing = {{"success", false}, {"error", "missing_ref_or_action"}};
    const Json::Value invalidScope = {
        {"success", false}, {"error", "invalid_refresh_scope"}, {"valid", {"parent", "window", "none"}}};
    const Json::Value stale = {{"success", false},
                               {"error", "stale_ref"},
                               {"ref", "e404"},
                               {"howToFix", "Re-run control_app to refresh refs."}};
    struct Case {
        Json::Value arguments;
        Json::Value expected;
    };
    // Missing action wins over a bad refresh; a non-string ref counts as missing; "Window" is
    // rejected since scope names are case-sensitive, before the unknown ref is noticed; a
    // non-string refresh of 3 is not rejected and the call goes on to the stale ref.
    const Case cases[] = {
        {{{"ref", "e404"}, {"refresh", "Window"}}, missing},
        {{{"ref", 7}, {"action", "press"}}, missing},
        {{{"ref", "e404"}, {"action", "press"}, {"refresh", "Window"}}, invalidScope},
        {{{"ref", "e404"}, {"action", "press"}, {"refresh", 3}}, stale},
        {{{"ref", "e404"}, {"action", "disclose"}}, stale},
        {{{"ref", button}, {"action", "press"}, {"refresh", "none"}},
         {{"success", true}, {"ok", true}, {"ref", button}, {"action", "press"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fixture.call("action", c.arguments), c.expected) << c.arguments;
    }
    // Only the last case reaches the element, so exactly one press is logged.
    EXPECT_EQ(performed(fixture.ax(), send).size(), 1u);
    fixture.ax().setTrusted(false);
    // With trust withdrawn even a call with no arguments is stopped by the gate first.
    EXPECT_EQ(fixture.call("action")["error"], "accessibility_not_granted");
}

TEST(ControlActionTool, AnElementStillWithoutARoleIsNotReadyAndWorksOnceItHasOne) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Mail");
    const SimulatedNodeId late = app.window.add("AXButton").title("Later").actions({"AXPress"}).id();
    // An empty role string is what makes the element not ready.
    fixture.ax().setAttribute(late, "AXRole", AXValue::ofText(""));
    // The role arrives after one second on the fixture's simulated clock.
    fixture.ax().scheduleAfter(1, [late](SimulatedAccessibility& ax) {
        ax.setAttribute(late, "AXRole", AXValue::ofText("AXButton"));
    });
    const std::string ref = fixture.ref(late);
    const Json::Value arguments = {{"ref", ref}, {"action", "press"}, {"refresh", "none"}};
    EXPECT_EQ(fixture.call("action", arguments)["error"], "element_not_ready");
    EXPECT_TRUE(performed(fixture.ax(), late).empty());
    // Advancing the simulated clock runs the scheduled change, so the same arguments now succeed.
    fixture.clock().sleepFor(1);
    EXPECT_EQ(fixture.call("action", arguments)["ok"], true);
}

} // namespace
} // namespace kestrio
