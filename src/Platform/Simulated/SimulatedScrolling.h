#pragma once

#include "Platform/Simulated/SimulatedElementStore.h"

namespace kestrio::Platform {

// Scroll areas as a scroll wheel works them. What scrolls is the rows of the tables, outlines and
// lists inside the area: they move under the collection's frame (its view), never so far that the
// first row comes down from the view's top or the last one up from its bottom, and the collection's
// "AXVisibleRows" lists the rows the view shows. Other content fits its view and stays.
//
// Plain code on the store: the caller holds the accessibility lock.
class SimulatedScrolling {
public:
    explicit SimulatedScrolling(SimulatedElementStore& store) : store_(store) {}

    // Scrolls the nearest scroll area that holds the node (the node itself included) by pixels:
    // positive deltas bring the content above or to the left into view. False when none holds it.
    bool scroll(SimulatedNodeId node, double dx, double dy);

private:
    void scrollCollection(SimulatedNodeId collection, double dx, double dy);

    SimulatedElementStore& store_;
};

} // namespace kestrio::Platform
