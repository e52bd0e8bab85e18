#pragma once

#include "Platform/Simulated/SimulatedElementStore.h"

#include <vector>

namespace kestrio::Platform {

// Keyboard focus: each app has at most one focused element (SimulatedElementStore::App::focused), and
// an element that keeps an "AXFocused" flag has it follow. The session's focus is the focused element
// of the focused app (SimulatedElementStore::focusedApplication).
//
// Plain code on the store: the caller holds the accessibility lock.
class SimulatedFocus {
public:
    explicit SimulatedFocus(SimulatedElementStore& store) : store_(store) {}

    // Gives the node its app's focus, taking it from the element that had it. False for a dead node.
    bool focus(SimulatedNodeId id);
    // The node gives up its app's focus (when it has it), and its flag reads false.
    void blur(SimulatedNodeId id);
    // The Tab key: the session's focus moves to the next element of its window (in the order the
    // window lists them, depth first) that keeps an "AXFocused" flag and is not disabled, or to the
    // previous one; round at the ends. Without a focus it starts in the focused app's front window.
    bool moveFocus(bool backwards);

private:
    std::vector<SimulatedNodeId> focusOrder(SimulatedNodeId window) const;

    SimulatedElementStore& store_;
};

} // namespace kestrio::Platform
