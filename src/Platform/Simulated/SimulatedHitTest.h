#pragma once

#include "Platform/Simulated/SimulatedElementStore.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrio::Platform {

// Hit-testing: the deepest live element whose frame holds a point. Children are tried in the order
// their parent lists them; an element without a frame is looked through, never answered itself.
//
// Plain code on the store: the caller holds the accessibility lock.
class SimulatedHitTest {
public:
    explicit SimulatedHitTest(const SimulatedElementStore& store) : store_(store) {}

    // In the app of `pid`, or in the whole session: the focused app first, then the apps in the
    // session's order, then any others (the highest pid first).
    std::optional<SimulatedNodeId> elementAt(double x, double y, std::optional<std::int32_t> pid) const;
    // In what lies above every window: the focused app's open menus, the innermost first, then its menu
    // bar. A menu or menu bar under the point answers itself when none of its items is under it.
    std::optional<SimulatedNodeId> menuElementAt(double x, double y) const;

private:
    std::optional<SimulatedNodeId> deepestIn(SimulatedNodeId root, double x, double y) const;
    // The node itself when nothing deeper is under the point; nothing when its frame is not.
    std::optional<SimulatedNodeId> within(SimulatedNodeId node, double x, double y) const;
    std::vector<std::int32_t> sessionOrder() const;

    const SimulatedElementStore& store_;
};

} // namespace kestrio::Platform
