/*
 * Checks that focus_keyboard moves keyboard focus inside a background app without bringing that
 * app to the front, and that an element which cannot take focus answers ok false and leaves the
 * earlier focus in place.
 */
#include "Support/AXToolFixture.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using TestSupport::AXToolFixture;

TEST(FocusKeyboardTool, FocusesTheElementWithoutBringingItsAppForward) {
    const AXToolFixture fixture;
    const auto back = fixture.launch("Editor");
    const auto field = back.window.add("AXTextField").editableText("").id();
    const auto picture = back.window.add("AXImage").id();
    // Launched last, Viewer is frontmost, so Editor's field is focused while its app stays behind.
    const auto front = fixture.launch("Viewer");

    const std::string ref = fixture.ref(field);
    EXPECT_EQ(fixture.call("focus_keyboard", {{"ref", ref}}), (Json::Value{{"ref", ref}, {"ok", true}}));
    EXPECT_EQ(fixture.ax().focusedNode(back.pid), field);
    EXPECT_EQ(fixture.desktop().frontmostPid(), front.pid);

    const std::string image = fixture.ref(picture);
    EXPECT_EQ(fixture.call("focus_keyboard", {{"ref", image}}), (Json::Value{{"ref", image}, {"ok", false}}));
    EXPECT_EQ(fixture.ax().focusedNode(back.pid), field);
}

} // namespace
} // namespace kestrio
