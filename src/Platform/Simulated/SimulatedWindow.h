#pragma once

#include "Platform/Geometry.h"

#include <cstdint>
#include <string>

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

} // namespace kestrio::Platform
