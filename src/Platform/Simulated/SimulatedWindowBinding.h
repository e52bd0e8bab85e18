#pragma once

#include "Platform/Simulated/SimulatedNode.h"
#include "Platform/Simulated/SimulatedWindow.h"

#include <cstdint>
#include <functional>

// A window element of an app's accessibility tree kept in step with the desktop's window-list entry
// it stands for: writing the element's "AXPosition", "AXSize" or "AXMinimized" and performing its
// "AXRaise" also move, resize, minimise (off screen) and raise the entry, so the window list, the
// stacking of apps, hit-testing and screen capture agree with what a tool did through the
// accessibility API; and hit-testing reaches the element where the entry stands in the window order.
// The element keeps its default behaviour (a moved window carries its contents along); the link
// travels with the element's copies when its app rebuilds or restarts.
namespace kestrio::Platform {

class SimulatedAccessibility;

namespace SimulatedWindowBinding {

// The window's entry as the element's handlers reach it (the desktop hands these out, reaching it only
// while it exists).
struct WindowEntry {
    // The entry's number (SimulatedNode::windowId).
    std::uint32_t windowId = 0;
    // Runs the change on the entry; nothing when the entry is gone.
    std::function<void(const std::function<void(SimulatedWindow&)>&)> update;
    // Puts the entry in front of every other.
    std::function<void()> bringToFront;
};

// Binds the element to the entry and installs its write and raise handlers; they run outside the
// accessibility lock.
void bind(SimulatedAccessibility& ax, SimulatedNodeId element, WindowEntry entry);

} // namespace SimulatedWindowBinding

} // namespace kestrio::Platform
