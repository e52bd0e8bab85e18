/*
 * Tests the change_text tool, which writes a string into an element only when the element's value
 * is settable. A non-string value is answered like a missing one, and a read-only element is
 * refused with not_settable. With refresh "none" a successful write answers only ok and ref; the
 * default scope also returns the parent's rewalked hierarchy.
 */
#include "Support/AXToolFixture.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using Platform::AXValue;
using Platform::SimulatedNodeId;
using TestSupport::AXToolFixture;

TEST(ChangeTextTool, WritesTextsOnlyIntoSettableValues) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Editor");
    const SimulatedNodeId field = app.window.add("AXTextField").editableText("old").id();
    const SimulatedNodeId label = app.window.add("AXStaticText").value(AXValue::ofText("Name")).id();
    const std::string fieldRef = fixture.ref(field);
    const std::string labelRef = fixture.ref(label);
    struct Case {
        Json::Value arguments;
        Json::Value expected;
        std::string fieldAfter;
    };
    // The empty string is a valid write. The failing cases expect "" because the value written by
    // the second case must remain.
    const Case cases[] = {
        {{{"ref", fieldRef}, {"value", "new"}, {"refresh", "none"}},
         {{"success", true}, {"ok", true}, {"ref", fieldRef}},
         "new"},
        {{{"ref", fieldRef}, {"value", ""}, {"refresh", "none"}},
         {{"success", true}, {"ok", true}, {"ref", fieldRef}},
         ""},
        {{{"ref", fieldRef}, {"value", 5}}, {{"success", false}, {"error", "missing_ref_or_value"}}, ""},
        {{{"ref", labelRef}, {"value", "x"}},
         {{"success", false}, {"error", "not_settable"}, {"ref", labelRef}},
         ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fixture.call("change_text", c.arguments), c.expected) << c.arguments;
        // The field is checked after every case, so the cases have to run in this order.
        EXPECT_EQ(fixture.element(field).value(), c.fieldAfter) << c.arguments;
    }
    EXPECT_EQ(fixture.element(label).value(), "Name");
    // The default scope answers the parent's fresh hierarchy.
    const Json::Value walked = fixture.call("change_text", {{"ref", fieldRef}, {"value", "typed"}});
    EXPECT_NE(walked.value("hierarchy", std::string()).find("typed"), std::string::npos) << walked;
}

} // namespace
} // namespace kestrio
