/*
 * Forwards reads and warps to the shared desktop, which holds the single pointer position.
 */
#include "Platform/Simulated/SimulatedPointer.h"

#include "Platform/Simulated/SimulatedDesktop.h"

namespace kestrio::Platform {

std::optional<Point> SimulatedPointer::location() const {
    return desktop_->pointerLocation();
}

void SimulatedPointer::warp(Point point) {
    desktop_->setPointerLocation(point);
}

} // namespace kestrio::Platform
