#pragma once

#include "Platform/AppActivation.h"

#include <memory>

namespace kestrio::Platform {

class SimulatedDesktop;

// The frontmost app of a simulated desktop, and bringing one to the front: the desktop's focused
// app and the stacking of its windows follow.
class SimulatedAppActivation final : public AppActivation {
public:
    explicit SimulatedAppActivation(std::shared_ptr<SimulatedDesktop> desktop)
        : desktop_(std::move(desktop)) {}

    // As the workspace lists it.
    std::optional<RunningApplication> frontmostApplication() const override;
    // False when no running app has the record's identity.
    bool activate(const RunningApplication& app) override;

private:
    std::shared_ptr<SimulatedDesktop> desktop_;
};

} // namespace kestrio::Platform
