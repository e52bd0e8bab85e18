/*
 * Finds the frontmost shown window at a point by scanning the front-first list and taking its
 * first match.
 */
#include "Platform/Simulated/SimulatedWindow.h"

#include <algorithm>

namespace kestrio::Platform {

const SimulatedWindow* frontmostShownAt(const std::vector<SimulatedWindow>& order, Point at,
                                        std::optional<std::int32_t> ownerPid) {
    const auto found = std::find_if(order.begin(), order.end(), [&](const SimulatedWindow& window) {
        // Hidden or transparent windows are skipped, so a window behind them can answer.
        return (!ownerPid || window.ownerPid == *ownerPid) && window.isShown() && window.frame.contains(at);
    });
    return found == order.end() ? nullptr : &*found;
}

} // namespace kestrio::Platform
