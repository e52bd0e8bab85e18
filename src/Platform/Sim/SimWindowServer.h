#pragma once

#include "Platform/WindowServer.h"

#include <memory>

namespace kestrio::Platform {

class SimDesktop;

// The window server of a simulated desktop: idle times from its input log, and its windows.
class SimWindowServer final : public WindowServer {
public:
    explicit SimWindowServer(std::shared_ptr<SimDesktop> desktop) : desktop_(std::move(desktop)) {}

    double secondsSinceLastEvent(int eventType) const override;
    std::optional<std::vector<WindowInfo>> windowList(WindowListOption option) const override;

private:
    std::shared_ptr<SimDesktop> desktop_;
};

} // namespace kestrio::Platform
