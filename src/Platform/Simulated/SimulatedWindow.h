#pragma once

#include "Platform/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrio::Platform {

// An entry of the simulated desktop's window list.
struct SimulatedWindow {
    std::uint32_t windowId = 0;
    std::int32_t ownerPid = 0;
    std::string title;
    Rect frame;
    int layer = 0;
    double alpha = 1.0;
    bool onScreen = true;

    // Drawn where its frame is, and so what a click or a hit test there meets: on screen and not
    // wholly transparent.
    bool isShown() const { return onScreen && alpha > 0; }
};

// The frontmost window of `order` (a window list, front first) shown at the point, only among the
// windows of `ownerPid` when one is given; null when none is. Clicks and hit tests both take it, so
// what a click lands on is what a hit test there answers.
const SimulatedWindow* frontmostShownAt(const std::vector<SimulatedWindow>& order, Point at,
                                        std::optional<std::int32_t> ownerPid = std::nullopt);

} // namespace kestrio::Platform
