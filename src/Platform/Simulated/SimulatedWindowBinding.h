#pragma once

#include "Platform/Simulated/SimulatedNode.h"

#include <cstdint>

// A window element of an app's accessibility tree kept in step with the desktop's window-list entry
// it stands for: writing the element's "AXPosition", "AXSize" or "AXMinimized" and performing its
// "AXRaise" also move, resize, minimise (off screen) and raise the entry, so the window list, the
// stacking of apps, hit-testing and screen capture agree with what a tool did through the
// accessibility API. The element keeps its default behaviour (a moved window carries its contents
// along); the link travels with the element's copies when its app rebuilds or restarts.
namespace kestrio::Platform {

class SimulatedDesktop;

namespace SimulatedWindowBinding {

// Installs the element's write and raise handlers; they run outside the accessibility lock and reach
// the desktop only while it exists.
void bind(SimulatedDesktop& desktop, SimulatedNodeId element, std::uint32_t windowId);

} // namespace SimulatedWindowBinding

} // namespace kestrio::Platform
