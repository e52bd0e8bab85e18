/*
 * Tests the change_value tool on numeric controls built in a simulated window. The bounds a
 * control reports through AXMinValue and AXMaxValue decide whether a number is written or refused
 * with out_of_range. The cases run in order on shared nodes, so each one starts from whatever the
 * one before it left. A second test checks the refusals for non-numeric values, missing arguments,
 * non-numeric or read-only elements and an unknown refresh scope.
 */
#include "Support/AXToolFixture.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using Platform::AXValue;
using Platform::SimulatedNodeId;
using TestSupport::AXToolFixture;

// Builds the refusal for a number outside the bounds; unlike not_numeric or not_settable, it
// carries no ref.
Json::Value outOfRange(double given, double min, double max) {
    return {{"success", false}, {"error", "out_of_range"}, {"given", given}, {"min", min}, {"max", max}};
}

TEST(ChangeValueTool, NumbersAreWrittenOnlyWithinTheControlsOwnRange) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Player");
    // The true passed with the value makes it settable; the label below, built without it, is
    // refused as not_settable.
    const SimulatedNodeId slider =
        app.window.add("AXSlider").value(AXValue::ofFloat(50), true).range(0, 100).id();
    const SimulatedNodeId stepper = app.window.add("AXIncrementor")
                                        .value(AXValue::ofInteger(5), true)
                                        .attribute("AXMinValue", AXValue::ofInteger(1))
                                        .id();
    const SimulatedNodeId ceiling = app.window.add("AXScrollBar")
                                        .value(AXValue::ofFloat(0.5), true)
                                        .attribute("AXMaxValue", AXValue::ofFloat(1))
                                        .attribute("AXMinValue", AXValue::ofText("none"))
                                        .id();
    const SimulatedNodeId free = app.window.add("AXSlider").value(AXValue::ofFloat(0), true).id();
    struct Case {
        SimulatedNodeId node;
        Json::Value value;
        // The answer without "ref" for a refused value; null for a written one.
        Json::Value refused;
        double after;
    };
    // A refused case expects the value left by the previous written one; for example, each slider
    // refusal keeps the 1 written from true. When only one bound is a number, the refusal reports
    // that bound as both min and max, yet only its own side is enforced: the stepper takes 1e9 and
    // the scroll bar takes -5. The free slider has no bounds, so -1e9 is written.
    const Case cases[] = {
        {slider, 0, nullptr, 0},
        {slider, 100, nullptr, 100},
        {slider, 37.5, nullptr, 37.5},
        {slider, true, nullptr, 1},
        {slider, 101, outOfRange(101, 0, 100), 1},
        {slider, -1, outOfRange(-1, 0, 100), 1},
        // Only a minimum: it stands for the maximum too.
        {stepper, 0, outOfRange(0, 1, 1), 5},
        {stepper, 1, nullptr, 1},
        {stepper, 1e9, nullptr, 1e9},
        // A bound that is not a number does not limit; the other one fills in.
        {ceiling, 2, outOfRange(2, 1, 1), 0.5},
        {ceiling, -5, nullptr, -5},
        {free, -1e9, nullptr, -1e9},
    };
    for (const Case& c : cases) {
        const std::string ref = fixture.ref(c.node);
        const Json::Value answer =
            fixture.call("change_value", {{"ref", ref}, {"value", c.value}, {"refresh", "none"}});
        // A written value is answered with the number that is actually stored, so true comes back
        // as 1.
        if (c.refused.is_null()) {
            EXPECT_EQ(answer,
                      (Json::Value{{"success", true}, {"ok", true}, {"ref", ref}, {"value", c.after}}))
                << c.value;
        } else {
            EXPECT_EQ(answer, c.refused) << c.value;
        }
        // The stored number is checked for refused cases too, which shows that a refusal writes
        // nothing.
        EXPECT_EQ(fixture.element(c.node).numericValue(), c.after) << c.value;
    }
}

TEST(ChangeValueTool, RefusesWhatIsNotASettableNumber) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Player");
    const std::string field = fixture.ref(app.window.add("AXTextField").editableText("12").id());
    const std::string label = fixture.ref(app.window.add("AXStaticText").value(AXValue::ofFloat(3)).id());
    const SimulatedNodeId sliderNode = app.window.add("AXSlider").value(AXValue::ofFloat(3), true).id();
    const std::string slider = fixture.ref(sliderNode);
    struct Case {
        Json::Value arguments;
        Json::Value expected;
    };
    // The string "5" is not turned into a number; it counts as a missing value. Refresh scopes are
    // matched case-sensitively, so "Parent" is rejected and the valid names are listed.
    const Case cases[] = {
        {{{"ref", slider}, {"value", "5"}}, {{"success", false}, {"error", "missing_ref_or_value"}}},
        {{{"ref", slider}}, {{"success", false}, {"error", "missing_ref_or_value"}}},
        {{{"value", 5}}, {{"success", false}, {"error", "missing_ref_or_value"}}},
        {{{"ref", field}, {"value", 5}}, {{"success", false}, {"error", "not_numeric"}, {"ref", field}}},
        {{{"ref", label}, {"value", 5}}, {{"success", false}, {"error", "not_settable"}, {"ref", label}}},
        {{{"ref", slider}, {"value", 5}, {"refresh", "Parent"}},
         {{"success", false}, {"error", "invalid_refresh_scope"}, {"valid", {"parent", "window", "none"}}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fixture.call("change_value", c.arguments), c.expected) << c.arguments;
    }
    // None of these calls touched the slider, so it still holds 3.
    EXPECT_EQ(fixture.element(sliderNode).numericValue(), 3.0);
}

} // namespace
} // namespace kestrio
