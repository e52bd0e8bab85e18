#pragma once

#include "Platform/Simulated/SimulatedElementStore.h"
#include "Platform/Simulated/SimulatedWindow.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrio::Platform {

// Hit-testing: the deepest live element at a point among what a person sees on top there, layer by
// layer as the screen is drawn and clicks are taken:
//
// 1. the focused app's open menus and its menu bar, above every window;
// 2. the frontmost window of the session's window order shown there (frontmostShownAt): within
//    the window element bound to it (SimulatedNode::windowId), or, for a window the app has no element
//    for, within its app's tree; that window hides whatever lies behind it;
// 3. apps that have no window in the order (trees without a desktop), the focused app first, then the
//    highest pid first.
//
// Within an element the deepest live element whose frame holds the point wins, children tried in the
// order their parent lists them; an element without a frame is looked through, never answered itself;
// a minimised window and everything in it, and a window element bound to an entry, are not reached
// through the tree.
//
// Plain code on the store: the caller holds the accessibility lock.
class SimulatedHitTest {
public:
    explicit SimulatedHitTest(const SimulatedElementStore& store) : store_(store) {}

    // In the whole session, or among the layers of the app of `pid` (its menus only while it is the
    // focused app).
    std::optional<SimulatedNodeId> elementAt(double x, double y, std::optional<std::int32_t> pid) const;
    // In what lies above every window: the focused app's open menus, the innermost first, then its menu
    // bar. A menu or menu bar under the point answers itself when none of its items is under it.
    std::optional<SimulatedNodeId> menuElementAt(double x, double y) const;

private:
    // What the window shows at the point.
    std::optional<SimulatedNodeId> inWindow(const SimulatedWindow& window, double x, double y) const;
    std::optional<SimulatedNodeId> deepestIn(SimulatedNodeId root, double x, double y) const;
    // The node itself when nothing deeper is under the point; nothing when its frame is not.
    std::optional<SimulatedNodeId> within(SimulatedNodeId node, double x, double y) const;
    // The apps of the third layer, in their order.
    std::vector<std::int32_t> appsWithoutWindows(std::optional<std::int32_t> pid) const;

    const SimulatedElementStore& store_;
};

} // namespace kestrio::Platform
