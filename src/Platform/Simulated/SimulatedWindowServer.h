#pragma once

#include "Platform/WindowServer.h"

#include <memory>

namespace kestrio::Platform {

class SimulatedDesktop;

// The window server of a simulated desktop: idle times from its input log, and its windows.
class SimulatedWindowServer final : public WindowServer {
public:
    explicit SimulatedWindowServer(std::shared_ptr<SimulatedDesktop> desktop)
        : desktop_(std::move(desktop)) {}

    double secondsSinceLastEvent(int eventType) const override;
    std::optional<std::vector<WindowInfo>> windowList(WindowListOption option) const override;

private:
    std::shared_ptr<SimulatedDesktop> desktop_;
};

} // namespace kestrio::Platform
