/*
 * Tests the "reveal" tool. It sends AXScrollToVisible to an element once, and with "settle" it
 * reports what changed around that element. The row's action adds a new row to the list, and the
 * settle diff must show it as the only addition. An element without that action is answered with
 * ok false and no diff.
 */
#include "Support/AXToolFixture.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using Platform::AXError;
using Platform::SimulatedAccessibility;
using Platform::SimulatedNodeId;
using TestSupport::AXToolFixture;

TEST(RevealTool, AsksTheContainerToScrollOnceAndSettlesAroundIt) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Mail");
    Platform::SimulatedNodeBuilder list = app.window.add("AXList");
    int scrolls = 0;
    const SimulatedNodeId row =
        list.add("AXRow")
            .title("Invoice")
            .actions({"AXScrollToVisible"})
            .onAction("AXScrollToVisible",
                      [&](SimulatedAccessibility& ax, SimulatedNodeId) {
                          // The count proves that the action is sent only once.
                          ++scrolls;
                          // Scrolled into view, the next row loads.
                          Platform::SimulatedNodeBuilder(ax, list.id()).add("AXRow").title("Receipt");
                          return AXError::success;
                      })
            .id();
    // The static text has no actions, so it cannot be scrolled into view.
    const SimulatedNodeId header = list.add("AXStaticText").id();

    const std::string ref = fixture.ref(row);
    const Json::Value revealed = fixture.call("reveal", {{"ref", ref}, {"observe", "settle"}});
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(revealed["ok"], true);
    ASSERT_EQ(revealed["diff"]["added"].size(), 1u);
    EXPECT_NE(revealed["diff"]["added"][0].get<std::string>().find("Receipt"), std::string::npos);

    const std::string other = fixture.ref(header);
    // Without observe, the answer is just the ref and ok.
    EXPECT_EQ(fixture.call("reveal", {{"ref", other}}), (Json::Value{{"ref", other}, {"ok", false}}));
}

} // namespace
} // namespace kestrio
