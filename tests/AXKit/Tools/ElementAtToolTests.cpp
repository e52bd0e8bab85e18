/*
 * Checks that "element_at" answers the deepest element under a screen point, with its short role,
 * title, identifier and friendly actions, and keeps that element's registry ref across calls;
 * points outside every window answer a fixed error text.
 */
#include "Support/AXToolFixture.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using TestSupport::AXToolFixture;

TEST(ElementAtTool, TheDeepestElementUnderThePointKeepsItsReference) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Editor");
    const auto ok =
        app.window.add("AXButton").title("OK").control({{120, 140}, {80, 24}}).actions({"AXPress"}).id();

    // 130.7, 150 lies inside the button's frame, which spans x 120 to 200 and y 140 to 164;
    // fractional coordinates are accepted.
    const Json::Value hit = fixture.call("element_at", {{"x", 130.7}, {"y", 150}});
    EXPECT_EQ(hit["role"], "button");
    EXPECT_EQ(hit["title"], "OK");
    EXPECT_EQ(hit["identifier"], "");
    EXPECT_EQ(hit["actions"], Json::Value({"press"}));
    EXPECT_EQ(fixture.registry().element(hit["ref"]), fixture.element(ok));
    // Another point on the same button gives back the same ref, not a new one.
    EXPECT_EQ(fixture.call("element_at", {{"x", 121}, {"y", 141}})["ref"], hit["ref"]);
    // Elsewhere in the window, the window itself.
    EXPECT_EQ(fixture.call("element_at", {{"x", 500}, {"y", 400}})["title"], "Editor");

    struct Case {
        Json::Value x;
        Json::Value y;
    };
    // Negative, far-off and 1e300 coordinates all answer the bare error object, compared as exact
    // text.
    for (const Case& c : {Case{-5, -5}, Case{5000, 10}, Case{1e300, 1e300}, Case{-1e300, 150}}) {
        EXPECT_EQ(fixture.text("element_at", {{"x", c.x}, {"y", c.y}}),
                  R"({"error":"no_element_at_position"})")
            << c.x.dump();
    }
}

} // namespace
} // namespace kestrio
