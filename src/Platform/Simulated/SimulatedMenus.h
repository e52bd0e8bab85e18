#pragma once

#include "Platform/Simulated/SimulatedElementStore.h"

#include <cstdint>

namespace kestrio::Platform {

// Menus as a person works them. An item's submenu (SimulatedNode::submenu) is listed among the item's
// children only while it is open, and the item reads "AXSelected" meanwhile. Opening a menu closes
// the ones open beside it, not the ones it opens from; closing a menu closes those opened from it.
//
// Plain code on the store: the caller holds the accessibility lock.
class SimulatedMenus {
public:
    explicit SimulatedMenus(SimulatedElementStore& store) : store_(store) {}

    // Nothing for a dead item or one without a submenu.
    void open(SimulatedNodeId item);
    // Nothing for an item whose submenu is not open (or whose app has ended).
    void close(SimulatedNodeId item);
    // Closes every open menu of the app: a command was chosen, or the app rebuilds its interface.
    void closeAll(std::int32_t pid);

private:
    SimulatedElementStore& store_;
};

} // namespace kestrio::Platform
