#pragma once

#include "Platform/Simulated/SimulatedElementStore.h"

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

private:
    SimulatedElementStore& store_;
};

} // namespace kestrio::Platform
