#pragma once

#include "KestrioMCPCore/ToolKit/Tool.h"
#include "KestrioMCPCore/ToolKit/ToolContext.h"

namespace kestrio {

// screenshot_simulator: PNG files of booted simulator devices' screens, written by the simulator
// control command (no Screen Recording needed), at most ten, optionally with their text recognised.
// The 45 s budget only stops new captures: the listing (up to 30 s) and each capture (a fixed 30 s
// plus the runner's stop) can take a call past it.
class ScreenshotSimulatorTool final : public Tool {
public:
    static constexpr const char* toolName = "screenshot_simulator";

    explicit ScreenshotSimulatorTool(const ToolContext& context) : platform_(context.platform) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;
    std::string call(const Json::Value& arguments) const override;

private:
    Platform::Services platform_;
};

} // namespace kestrio
