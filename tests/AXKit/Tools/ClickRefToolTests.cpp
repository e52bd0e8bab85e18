/*
 * Tests the click tool with RecordingInput, which records the clicks the tool posts and can be
 * made to fail them. Targets launches two apps, "Targets" and then "Other", so "Other" starts in
 * front and each click must first bring the target app forward. The tool clicks at the activation
 * point or, when there is none, at the frame's centre. It reports that point truncated to integers
 * and clamps the click count to between 1 and 3. With a refresh scope other than "none", it waits
 * for the UI to settle and answers the parent's rewalked hierarchy.
 */
#include "Support/AXToolFixture.h"
#include "Support/RecordingInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrio {
namespace {

using Platform::AXValue;
using Platform::SimulatedNodeId;
using TestSupport::AXToolFixture;
using TestSupport::RecordingInput;
using Click = RecordingInput::Click;

constexpr const char* postedNote =
    "Click posted at the activation point; synthetic clicks aren't acknowledged — verify the effect in the "
    "returned hierarchy.";

// Two apps, the one with the targets behind the other.
struct Targets : TestSupport::WithRecordingInput, AXToolFixture {
    // Base classes are built in the order they are listed, so the recording input exists before
    // its click and type hooks are handed to AXToolFixture.
    Targets() : AXToolFixture(input.click(), input.type()) {}

    SimulatedNodeId button(Platform::Point point) const {
        return app.window.add("AXButton")
            .title("OK")
            .actions({"AXPress"})
            .attribute("AXActivationPoint", AXValue::ofPoint(point))
            .id();
    }
    // Unless the caller chooses a scope, refresh is forced to "none" so that a click skips the
    // walk.
    Json::Value click(const std::string& ref, Json::Value arguments = Json::Value::object()) const {
        arguments["ref"] = ref;
        if (!arguments.contains("refresh")) {
            arguments["refresh"] = "none";
        }
        return call("click", arguments);
    }

    // Members are initialized after the bases and in this order, so "Other" is launched last and
    // is frontmost when a test starts.
    LaunchedApp app = launch("Targets");
    LaunchedApp other = launch("Other", {{700, 100}, {200, 200}});
};

TEST(ClickRefTool, ClicksTheExactPointAfterBringingTheAppForward) {
    const Targets fixture;
    // The click is posted at the exact point (100.9, 200.6), while the answer reports (100, 200).
    const std::string ref = fixture.ref(fixture.button({100.9, 200.6}));
    ASSERT_EQ(fixture.desktop().frontmostPid(), fixture.other.pid);
    const double start = fixture.clock().monotonicNow();
    EXPECT_EQ(fixture.click(ref),
              (Json::Value{{"success", true}, {"ref", ref}, {"x", 100}, {"y", 200}, {"note", postedNote}}));
    EXPECT_EQ(fixture.input.clicks(), (std::vector<Click>{{100.9, 200.6, 1}}));
    EXPECT_EQ(fixture.desktop().frontmostPid(), fixture.app.pid);
    // The pause after the activation, then the settle's wait for a first change that never comes.
    EXPECT_GE(fixture.clock().monotonicNow() - start, 0.2 + 3.0);
}

TEST(ClickRefTool, TheCountIsAnExactIntegerClampedToThree) {
    const Targets fixture;
    const std::string ref = fixture.ref(fixture.button({150, 150}));
    struct Case {
        Json::Value count;
        std::int64_t clicks;
    };
    // Only an exact integer counts, including 3.0: 0 and -4 rise to 1 and 9 falls to 3, while 2.5,
    // "2", null and true all fall back to 1.
    const Case cases[] = {{0, 1},   {-4, 1},  {9, 3},       {2, 2},   {3.0, 3},
                          {2.5, 1}, {"2", 1}, {nullptr, 1}, {true, 1}};
    for (const Case& c : cases) {
        fixture.click(ref, {{"count", c.count}});
        EXPECT_EQ(fixture.input.clicks().back().count, c.clicks) << c.count;
    }
    fixture.click(ref);
    EXPECT_EQ(fixture.input.clicks().back().count, 1);
}

TEST(ClickRefTool, ThePointIsTheActivationPointElseTheFrameCentre) {
    const Targets fixture;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::optional<Platform::Point> point = {};
        std::optional<Platform::Rect> frame = {};
        std::optional<Click> clicked = {};
        Json::Value x = nullptr;
        Json::Value y = nullptr;
    };
    // The frame at (10,20) sized 101 by 51 has its centre at (60.5, 45.5); the click is posted
    // there unrounded and reported as (60, 45). Negative values truncate toward zero, so -10.7
    // becomes -10 and -0.5 becomes 0.
    const Case cases[] = {
        {.name = "the frame's centre",
         .frame = Platform::Rect{{10, 20}, {101, 51}},
         .clicked = Click{60.5, 45.5, 1},
         .x = 60,
         .y = 45},
        {.name = "negative coordinates truncate toward zero",
         .point = Platform::Point{-10.7, -0.5},
         .clicked = Click{-10.7, -0.5, 1},
         .x = -10,
         .y = 0},
        {.name = "neither"},
        // The element layer reads a point that is not finite as none.
        {.name = "a point that is not finite",
         .point = Platform::Point{nan, 5},
         .frame = Platform::Rect{{10, 20}, {100, 50}},
         .clicked = Click{60, 45, 1},
         .x = 60,
         .y = 45},
        {.name = "a point that is not finite, without frame", .point = Platform::Point{5, nan}},
    };
    for (const Case& c : cases) {
        Platform::SimulatedNodeBuilder node = fixture.app.window.add("AXImage");
        if (c.point) {
            node.attribute("AXActivationPoint", AXValue::ofPoint(*c.point));
        }
        if (c.frame) {
            node.frame(*c.frame);
        }
        const std::string ref = fixture.ref(node.id());
        const std::size_t before = fixture.input.clicks().size();
        const Json::Value answer = fixture.click(ref);
        // With no usable point, the tool answers no_activation_point and posts nothing.
        if (!c.clicked) {
            EXPECT_EQ(answer,
                      (Json::Value{{"success", false}, {"error", "no_activation_point"}, {"ref", ref}}))
                << c.name;
            EXPECT_EQ(fixture.input.clicks().size(), before) << c.name;
            continue;
        }
        EXPECT_EQ(answer["x"], c.x) << c.name;
        EXPECT_EQ(answer["y"], c.y) << c.name;
        EXPECT_EQ(fixture.input.clicks().back(), *c.clicked) << c.name;
    }
}

TEST(ClickRefTool, FailuresAnswerTheirErrorWithoutHierarchy) {
    Targets fixture;
    const std::string ref = fixture.ref(fixture.button({150, 150}));
    // A ref that is not a string counts as missing; an unknown scope and an unknown ref are
    // refused before anything is posted.
    EXPECT_EQ(fixture.call("click", {{"ref", 5}}),
              (Json::Value{{"success", false}, {"error", "missing_ref"}}));
    EXPECT_EQ(fixture.call("click", {{"ref", ref}, {"refresh", "all"}}),
              (Json::Value{{"success", false},
                           {"error", "invalid_refresh_scope"},
                           {"valid", {"parent", "window", "none"}}}));
    EXPECT_EQ(fixture.call("click", {{"ref", "e999"}}),
              (Json::Value{{"success", false},
                           {"error", "stale_ref"},
                           {"ref", "e999"},
                           {"howToFix", "Re-run control_app to refresh refs."}}));
    EXPECT_TRUE(fixture.input.clicks().empty());

    // The recording input now rejects clicks: the click is still recorded once, but the tool
    // answers event_creation_failed.
    fixture.input.answerClicks(false);
    EXPECT_EQ(fixture.call("click", {{"ref", ref}}),
              (Json::Value{{"success", false}, {"error", "event_creation_failed"}, {"ref", ref}}));
    EXPECT_EQ(fixture.input.clicks().size(), 1u);
}

TEST(ClickRefTool, APostedClickEndsWithTheRewalkedParent) {
    Targets fixture;
    Platform::SimulatedNodeBuilder group = fixture.app.window.add("AXGroup");
    group.description("Choices");
    const SimulatedNodeId box = group.add("AXCheckBox")
                                    .title("Agree")
                                    .value(AXValue::ofInteger(0))
                                    .actions({"AXPress"})
                                    .control({{200, 200}, {80, 20}})
                                    .id();
    // The control tree knows the box's parent once the app was read.
    fixture.call("control_app", {{"identity", "Targets"}});
    const std::string ref = fixture.ref(box);
    // Flipping the checkbox's value on click gives the settle a change to wait for.
    fixture.input.onClick(
        [&](const Click&) { fixture.ax().setAttribute(box, "AXValue", AXValue::ofInteger(1)); });
    // No refresh argument is passed, so the default scope rewalks the parent group, whose
    // description "Choices" appears in the hierarchy.
    const Json::Value answer = fixture.call("click", {{"ref", ref}});
    EXPECT_EQ(answer["success"], true) << answer;
    ASSERT_TRUE(answer.contains("hierarchy")) << answer;
    EXPECT_NE(answer["hierarchy"].get<std::string>().find("Choices"), std::string::npos)
        << answer["hierarchy"];
}

} // namespace
} // namespace kestrio
