#include "Platform/Simulated/SimulatedWindow.h"

#include <gtest/gtest.h>

namespace kestrio::Platform {
namespace {

SimulatedWindow entry(std::uint32_t windowId, std::int32_t ownerPid, Rect frame) {
    SimulatedWindow made;
    made.windowId = windowId;
    made.ownerPid = ownerPid;
    made.frame = frame;
    return made;
}

// Overlapping windows, front first: a transparent one and one off the screen of app 10, two of app 20,
// one of app 30.
std::vector<SimulatedWindow> order() {
    std::vector<SimulatedWindow> windows = {
        entry(1, 10, {{0, 0}, {100, 100}}),   entry(2, 10, {{0, 0}, {100, 100}}),
        entry(3, 20, {{50, 50}, {100, 100}}), entry(4, 20, {{0, 0}, {300, 300}}),
        entry(5, 30, {{0, 0}, {300, 300}}),
    };
    windows[0].alpha = 0;
    windows[1].onScreen = false;
    return windows;
}

TEST(SimulatedWindow, TheFrontmostShownAtAPointLooksThroughWhatIsNotDrawn) {
    struct Case {
        Point at;
        std::optional<std::int32_t> owner;
        std::optional<std::uint32_t> windowId;
    };
    const Case cases[] = {
        {{10, 10}, std::nullopt, 4}, // the transparent and the hidden window in front take nothing
        {{60, 60}, std::nullopt, 3},
        {{200, 200}, std::nullopt, 4},
        {{60, 60}, 30, 5},            // another app's windows in front are passed over
        {{60, 60}, 10, std::nullopt}, // none of its windows is drawn
        {{400, 400}, std::nullopt, std::nullopt},
    };
    const std::vector<SimulatedWindow> windows = order();
    for (const Case& c : cases) {
        const SimulatedWindow* window = frontmostShownAt(windows, c.at, c.owner);
        EXPECT_EQ(window ? std::optional(window->windowId) : std::nullopt, c.windowId)
            << c.at.x << "," << c.at.y << " owner " << c.owner.value_or(0);
    }
}

} // namespace
} // namespace kestrio::Platform
