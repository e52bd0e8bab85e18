/*
 * Checks that focused_element reports the frontmost app's focused element with its reference,
 * role, title, identifier, actions, frame and guidance, and answers a bare no_focused_element
 * error whenever the frontmost app has nothing focused.
 */
#include "KestrioMCPCore/Guidance/Guidance.h"
#include "Support/AXToolFixture.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using TestSupport::AXToolFixture;

TEST(FocusedElementTool, TheFocusOfTheFrontmostAppWithItsReference) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Editor");
    // The error is compared as exact compact text.
    EXPECT_EQ(fixture.text("focused_element"), R"({"error":"no_focused_element"})");

    Platform::SimulatedNodeBuilder field = app.window.add("AXTextField");
    field.title("Name").identifier("form.name").editableText("Ada").control({{120, 180}, {200, 22}});
    ASSERT_TRUE(fixture.element(field.id()).setFocused());
    const Json::Value focused = fixture.call("focused_element");
    const std::string ref = focused["ref"];
    // The field has no actions, so actions is empty and its guidance is built with none.
    EXPECT_EQ(focused, (Json::Value{{"ref", ref},
                                    {"role", "textField"},
                                    {"title", "Name"},
                                    {"identifier", "form.name"},
                                    {"actions", Json::Value::array()},
                                    {"frame", {{"x", 120}, {"y", 180}, {"w", 200}, {"h", 22}}},
                                    {"guidance", Guidance::forElement(ref, {}, false)}}));
    // The returned reference resolves through the registry to the very element that was focused.
    EXPECT_EQ(fixture.registry().element(ref), fixture.element(field.id()));

    // Another app in front without a focused element: nothing has the focus.
    fixture.launch("Viewer");
    EXPECT_EQ(fixture.text("focused_element"), R"({"error":"no_focused_element"})");
}

} // namespace
} // namespace kestrio
