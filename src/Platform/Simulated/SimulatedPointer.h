#pragma once

#include "Platform/Pointer.h"

#include <memory>

namespace kestrio::Platform {

class SimulatedDesktop;

// The pointer of a simulated desktop: where its last mouse event left it, or where a warp put it.
class SimulatedPointer final : public Pointer {
public:
    explicit SimulatedPointer(std::shared_ptr<SimulatedDesktop> desktop) : desktop_(std::move(desktop)) {}

    std::optional<Point> location() const override;
    void warp(Point point) override;

private:
    std::shared_ptr<SimulatedDesktop> desktop_;
};

} // namespace kestrio::Platform
