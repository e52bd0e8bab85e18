/*
 * Checks how element tools shape their results. ElementResults turns frames and points into
 * whole-number JSON or null, and stale references are reported with a fix hint or a list of
 * candidate refs. Acting tools report ok and, only when observe is exactly settle, a diff of what
 * changed. The fixtures RebuiltButton and CountedField derive from AXToolFixture and build their
 * scene in the constructor, so each test starts from a freshly launched app. The last test calls
 * ElementResults::actResult directly with the system-wide element.
 */
#include "AXKit/ToolKit/ElementResults.h"
#include "Support/AXToolFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrio {
namespace {

using Platform::AXValue;
using Platform::Rect;
using TestSupport::AXToolFixture;

// Non-finite inputs: a frame or point with any NaN or infinite component becomes null as a whole.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double endless = std::numeric_limits<double>::infinity();

// Coordinates are truncated toward zero, so 10.9 becomes 10 and -3.7 becomes -3. Values past int64
// saturate, so 1e300 becomes INT64_MAX. A negative width keeps x at 300 and reports w as 50.
TEST(ElementResults, FramesAndPointsAreWholeNumbersOrNull) {
    struct Case {
        std::optional<Rect> frame;
        Json::Value expected;
    };
    const Case cases[] = {
        {Rect{{10.9, -3.7}, {80.5, 24}}, {{"x", 10}, {"y", -3}, {"w", 80}, {"h", 24}}},
        // A negative width counts from the stored origin the other way.
        {Rect{{300, 40}, {-50, 20}}, {{"x", 300}, {"y", 40}, {"w", 50}, {"h", 20}}},
        {Rect{{1e300, -1e300}, {1e300, 0}}, {{"x", INT64_MAX}, {"y", INT64_MIN}, {"w", INT64_MAX}, {"h", 0}}},
        {Rect{{notANumber, 0}, {10, 10}}, nullptr},
        {Rect{{0, 0}, {endless, 10}}, nullptr},
        {Rect{{0, 0}, {10, -endless}}, nullptr},
        {std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ElementResults::frameValue(c.frame), c.expected);
    }
    struct PointCase {
        std::optional<Platform::Point> point;
        Json::Value expected;
    };
    // -0.5 truncates to 0 and 7.99 to 7; a point, like a frame, is null if either coordinate is
    // NaN.
    const PointCase points[] = {
        {Platform::Point{-0.5, 7.99}, {{"x", 0}, {"y", 7}}},
        {Platform::Point{-1e300, 1e300}, {{"x", INT64_MIN}, {"y", INT64_MAX}}},
        {Platform::Point{4, notANumber}, nullptr},
        {std::nullopt, nullptr},
    };
    for (const PointCase& c : points) {
        EXPECT_EQ(ElementResults::pointValue(c.point), c.expected);
    }
}

// A window with a group holding a "Go" button, its reference taken by a snapshot (which records how to
// find it again).
struct RebuiltButton : AXToolFixture {
    // Members are initialised before this body runs, so app is already launched here. The
    // get_changes call comes last, once the button exists.
    RebuiltButton() {
        group = app.window.add("AXGroup").id();
        go = ref(Platform::SimulatedNodeBuilder(ax(), group).add("AXButton").title("Go").id());
        call("get_changes", {{"pid", app.pid}});
    }
    // The app replaces the group by one with `buttons` "Go" buttons, none where the first one was.
    void rebuild(int buttons) const {
        // Removing the old group leaves the recorded reference with no element of its own, so a
        // tool must find Go again from what the snapshot recorded.
        ax().killSubtree(group);
        Platform::SimulatedNodeBuilder again = app.window.add("AXGroup");
        // The Stop button is added first, ahead of any Go button.
        again.add("AXButton").title("Stop");
        for (int i = 0; i < buttons; ++i) {
            again.add("AXButton").title("Go");
        }
    }

    LaunchedApp app = launch("Editor");
    Platform::SimulatedNodeId group = 0;
    std::string go;
};

// The expected text is the pretty-printed reply, keys in alphabetical order, with the slash in
// app/control_app escaped; parsed replies elsewhere compare against the plain form.
TEST(ElementResults, StaleReferencesNameTheRefAndHowToGetANewOne) {
    const std::string stale =
        "{\n  \"error\" : \"stale_ref\",\n  \"howToFix\" : \"Re-run app\\/control_app or "
        "find_elements to refresh refs.\",\n  \"ref\" : \"";
    {
        const AXToolFixture fixture;
        fixture.launch("Editor");
        // Each call carries value and action, so every tool passes its own argument checks. window
        // with the unknown action Move still answers stale_ref, so the reference is resolved
        // before the action is checked.
        for (const char* tool : {"element_detail", "set_value", "focus_keyboard", "reveal", "window"}) {
            EXPECT_EQ(fixture.text(tool, {{"ref", "e999"}, {"value", ""}, {"action", "Move"}}),
                      stale + "e999\"\n}")
                << tool;
        }
    }
    {
        const RebuiltButton fixture;
        // No Go button is left, so the plain stale reply naming the ref comes back.
        fixture.rebuild(0);
        EXPECT_EQ(fixture.text("element_detail", {{"ref", fixture.go}}), stale + fixture.go + "\"\n}");
    }
    {
        const RebuiltButton fixture;
        fixture.rebuild(2);
        // Two Go buttons match what the snapshot recorded, so the reply lists both as candidates
        // instead of picking one.
        const Json::Value answer = fixture.call("set_value", {{"ref", fixture.go}, {"value", "x"}});
        ASSERT_EQ(answer["candidates"].size(), 2u);
        // The candidates are copied from the answer itself, so this compares every other key and
        // the exact key set.
        EXPECT_EQ(answer, (Json::Value{{"error", "stale_ref"},
                                       {"ref", fixture.go},
                                       {"candidates", answer["candidates"]},
                                       {"howToFix",
                                        "The element was rebuilt; disambiguate among the candidate refs."}}));
        // Each candidate is a reference of its own that every tool takes.
        EXPECT_EQ(fixture.call("element_detail", {{"ref", answer["candidates"][1]}})["title"], "Go");
    }
    {
        // One new match: the reference resolves to it.
        const RebuiltButton fixture;
        fixture.rebuild(1);
        // With exactly one Go button, the old ref resolves and its title reads back.
        EXPECT_EQ(fixture.call("element_detail", {{"ref", fixture.go}})["title"], "Go");
    }
}

// An editable field whose writes are counted, in a window that also shows a static text.
struct CountedField : AXToolFixture {
    // The write hook counts each write of AXValue and then performs it as the simulator does by
    // default, so writes shows how many writes reached the field.
    CountedField() {
        Platform::SimulatedNodeBuilder builder = app.window.add("AXTextField");
        builder.editableText("old").frame({{120, 140}, {200, 22}});
        builder.onWrite("AXValue", [this](Platform::SimulatedAccessibility& sim,
                                          Platform::SimulatedNodeId node, const AXValue& value) {
            ++writes;
            return sim.writeByDefault(node, "AXValue", value);
        });
        field = ref(builder.id());
        // A static text, used where a write must be refused.
        label = ref(app.window.add("AXStaticText").value(AXValue::ofText("Name")).id());
    }

    LaunchedApp app = launch("Editor");
    std::string field;
    std::string label;
    // The fixtures are const, and the hook increments through the pointer captured in the
    // constructor; mutable keeps that write defined on a const object.
    mutable int writes = 0;
};

// Only the exact string settle makes the tool settle. Settle, none, true and null all act once and
// return just ok and ref. A settled reply shows the field's value going from old to new, with
// nothing added or removed, and quiesced true.
TEST(ElementResults, AnActionReportsOkAndSettlesOnlyWhenAskedExactly) {
    const std::vector<std::string> reportKeys = {"diff", "diffPartial",    "quiesced",
                                                 "ref",  "settledAfterMs", "ok"};
    struct Case {
        Json::Value observe;
        bool settles;
    };
    const Case cases[] = {
        {"settle", true}, {"Settle", false}, {"none", false}, {true, false}, {nullptr, false}};
    for (const Case& c : cases) {
        const CountedField fixture;
        const Json::Value answer =
            fixture.call("set_value", {{"ref", fixture.field}, {"value", "new"}, {"observe", c.observe}});
        EXPECT_EQ(fixture.writes, 1) << c.observe.dump();
        EXPECT_EQ(answer["ok"], true);
        // 2 is ok plus ref; 6 adds diff, diffPartial, quiesced and settledAfterMs.
        EXPECT_EQ(answer.size(), c.settles ? 6u : 2u) << answer.dump();
        if (c.settles) {
            EXPECT_EQ(
                answer["diff"]["changed"],
                (Json::Value{{{"ref", fixture.field}, {"was", "value:\"old\""}, {"now", "value:\"new\""}}}));
            EXPECT_EQ(answer["diff"]["added"], Json::Value::array());
            EXPECT_EQ(answer["diff"]["removed"], Json::Value::array());
            EXPECT_EQ(answer["diffPartial"], false);
            EXPECT_EQ(answer["quiesced"], true);
        }
    }
    // A refused write still settles and reports in full.
    const CountedField fixture;
    // Writing the static text is refused, so ok is false, yet the settle still runs and reports an
    // empty diff.
    const Json::Value refused =
        fixture.call("set_value", {{"ref", fixture.label}, {"value", "x"}, {"observe", "settle"}});
    EXPECT_EQ(refused["ok"], false);
    EXPECT_EQ(refused["diff"], (Json::Value{{"added", Json::Value::array()},
                                            {"removed", Json::Value::array()},
                                            {"changed", Json::Value::array()}}));
    EXPECT_EQ(refused["quiesced"], true);
    EXPECT_TRUE(refused.contains("settledAfterMs"));
}

// The search field's write hook silences the list and removes its row in one step, so the settle
// cannot read the list's children afterwards. The reply still says ok, does not mark the diff
// partial and lists no removal. Instead, a hint names the list's ref and says its removals and
// changes were held back.
TEST(ElementResults, TheSettleReportNamesWhatDidNotAnswer) {
    const AXToolFixture fixture;
    const AXToolFixture::LaunchedApp app = fixture.launch("Mail");
    const Platform::SimulatedNodeId list = app.window.add("AXList").id();
    const Platform::SimulatedNodeId row =
        Platform::SimulatedNodeBuilder(fixture.ax(), list).add("AXRow").id();
    // Searching makes the list fall silent as it drops its row: the row's removal goes unseen.
    Platform::SimulatedNodeBuilder search = app.window.add("AXTextField");
    search.editableText("").onWrite("AXValue", [&](Platform::SimulatedAccessibility& sim,
                                                   Platform::SimulatedNodeId node, const AXValue& value) {
        sim.setLatency(list, 1e6);
        sim.killSubtree(row);
        return sim.writeByDefault(node, "AXValue", value);
    });
    const Json::Value answer = fixture.call(
        "set_value", {{"ref", fixture.ref(search.id())}, {"value", "invoice"}, {"observe", "settle"}});
    EXPECT_EQ(answer["ok"], true);
    EXPECT_EQ(answer["diffPartial"], false);
    EXPECT_EQ(answer["diff"]["removed"], Json::Value::array());
    EXPECT_EQ(answer["diff"]["hint"],
              "no answer for the children of " + fixture.ref(list) +
                  ": removals and changes there are suppressed — retry once they answer")
        << answer;
}

TEST(ElementResults, AnElementWithoutAReadablePidActsWithoutSettling) {
    const AXToolFixture fixture;
    int performed = 0;
    // The system-wide element has no pid to read. The perform callback runs exactly once, and its
    // false becomes ok:false. The reply holds only ok and the ref from the given object, with no
    // diff or settle keys.
    const std::string answer = ElementResults::actResult(
        fixture.registry(), AXElement::systemWide(fixture.ax()), true, {{"ref", "e1"}}, [&] {
            ++performed;
            return false;
        });
    EXPECT_EQ(answer, "{\n  \"ok\" : false,\n  \"ref\" : \"e1\"\n}");
    EXPECT_EQ(performed, 1);
}

} // namespace
} // namespace kestrio
