#pragma once

#include "KestrioMCPCore/ToolKit/Tool.h"
#include "Platform/Services.h"

#include <optional>

namespace kestrio {

// list_simulators: the booted simulator devices, as the simulator control command lists them.
class ListSimulatorsTool final : public Tool {
public:
    static constexpr const char* toolName = "list_simulators";

    // Runs on `services` (the process's own when none are given).
    explicit ListSimulatorsTool(std::optional<Platform::Services> services = std::nullopt)
        : services_(std::move(services)) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;
    std::string call(const Json::Value& arguments) const override;

    // The runtime's display name from its identifier: the part after the last "SimRuntime." (the whole
    // key without one) with every "-" turned into a blank.
    static std::string runtimeDisplayName(std::string_view runtimeKey);

private:
    std::optional<Platform::Services> services_;
};

} // namespace kestrio
