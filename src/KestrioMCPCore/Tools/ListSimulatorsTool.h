#pragma once

#include "KestrioMCPCore/ToolKit/Tool.h"
#include "KestrioMCPCore/ToolKit/ToolContext.h"
#include "Platform/CommandRunner.h"

#include <memory>

namespace kestrio {

// list_simulators: the booted simulator devices, as the simulator control command lists them.
class ListSimulatorsTool final : public Tool {
public:
    static constexpr const char* toolName = "list_simulators";

    // Runs the simulator control command through the context's command runner.
    explicit ListSimulatorsTool(const ToolContext& context) : runner_(context.platform.commandRunner) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;
    std::string call(const Json::Value& arguments) const override;

    // The runtime's display name from its identifier: the part after the last "SimRuntime." (the whole
    // key without one) with every "-" turned into a blank.
    static std::string runtimeDisplayName(std::string_view runtimeKey);

private:
    std::shared_ptr<Platform::CommandRunner> runner_;
};

} // namespace kestrio
