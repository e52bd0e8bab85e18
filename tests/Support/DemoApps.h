#pragma once

#include "Platform/AXNames.h"
#include "Platform/Simulated/DemoAppTrees.h"
#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Platform/Simulated/SimulatedDesktop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Finding the demo desktop's apps and elements, and where a person would click them.
namespace kestrio::TestSupport::DemoApps {

// The pid of the running app, launched (and so brought to the front) when it is not running.
inline std::int32_t pidOf(Platform::SimulatedDesktop& desktop, const char* bundleId) {
    for (const Platform::SimulatedApp& app : desktop.runningApps()) {
        if (app.bundleId == bundleId) {
            return app.pid;
        }
    }
    return desktop.launch(bundleId, {}).value_or(0);
}

inline Platform::SimulatedNodeId element(Platform::SimulatedDesktop& desktop, const char* bundleId,
                                         const std::string& identifier) {
    const auto found = desktop.accessibility().findByIdentifier(pidOf(desktop, bundleId), identifier);
    EXPECT_TRUE(found) << identifier;
    return found.value_or(0);
}

// The first element of the app with this title, breadth first through what each element owns (closed
// menus included).
inline Platform::SimulatedNodeId titled(Platform::SimulatedDesktop& desktop, const char* bundleId,
                                        const std::string& title) {
    const Platform::SimulatedAccessibility& ax = desktop.accessibility();
    std::vector<Platform::SimulatedNodeId> queue{*ax.appRoot(pidOf(desktop, bundleId))};
    for (std::size_t at = 0; at < queue.size(); ++at) {
        const auto value = ax.attribute(queue[at], Platform::AXAttribute::title);
        if (value && value->asText() && *value->asText() == title) {
            return queue[at];
        }
        for (const Platform::SimulatedNodeId child : ax.ownedNodes(queue[at])) {
            queue.push_back(child);
        }
    }
    ADD_FAILURE() << title;
    return 0;
}

inline Platform::Point centre(const Platform::SimulatedAccessibility& ax, Platform::SimulatedNodeId node) {
    const Platform::Rect frame = Platform::DemoAppTrees::frameOf(ax, node);
    return {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
}

// "AXValue" when it is a text, else "".
inline std::string text(const Platform::SimulatedAccessibility& ax, Platform::SimulatedNodeId node) {
    const auto value = ax.attribute(node, Platform::AXAttribute::value);
    return value && value->asText() ? *value->asText() : "";
}

} // namespace kestrio::TestSupport::DemoApps
