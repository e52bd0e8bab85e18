/*
 * Tests the "set_value" tool. It writes the given text to AXValue as is when the element's value
 * is settable, and answers with the ref and ok. Each case then reads AXValue back to show what was
 * stored, including the unchanged label.
 */
#include "Support/AXToolFixture.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using Platform::AXValue;
using TestSupport::AXToolFixture;

TEST(SetValueTool, WritesTheTextUnchangedOnlyWhereTheValueIsSettable) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Editor");
    const auto field = app.window.add("AXTextField").editableText("old").id();
    const auto label = app.window.add("AXStaticText").value(AXValue::ofText("Name")).id();
    // The true argument marks this value settable, which the label's value does not get.
    const auto slider = app.window.add("AXSlider").value(AXValue::ofFloat(10), true).id();
    struct Case {
        Platform::SimulatedNodeId node;
        std::string value;
        bool ok;
        std::string after;
    };
    const Case cases[] = {
        {field, "new", true, "new"},
        {field, "", true, ""},
        {label, "changed", false, "Name"},
        // No conversion: the slider is handed the text.
        {slider, "5e1", true, "5e1"},
    };
    for (const Case& c : cases) {
        const std::string ref = fixture.ref(c.node);
        EXPECT_EQ(fixture.call("set_value", {{"ref", ref}, {"value", c.value}}),
                  (Json::Value{{"ref", ref}, {"ok", c.ok}}))
            << c.value;
        // The value is read back so that a refused write is shown to leave the old text in place.
        EXPECT_EQ(fixture.element(c.node).stringAttribute("AXValue"), c.after) << c.value;
    }
}

} // namespace
} // namespace kestrio
