#pragma once

#include "Platform/ProcessProbe.h"

#include <memory>

namespace kestrio::Platform {

class SimulatedDesktop;

// Start times and liveness from the simulated desktop's process table.
class SimulatedProcessProbe final : public ProcessProbe {
public:
    explicit SimulatedProcessProbe(std::shared_ptr<SimulatedDesktop> desktop)
        : desktop_(std::move(desktop)) {}

    // Nothing for an ended process, as for a real one whose record is gone.
    std::optional<std::uint64_t> startTimeMicros(std::int32_t pid) const override;
    ProcessSignalProbe signalProbe(std::int32_t pid) const override;

private:
    std::shared_ptr<SimulatedDesktop> desktop_;
};

} // namespace kestrio::Platform
