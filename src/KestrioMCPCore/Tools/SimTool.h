#pragma once

#include "KestrioMCPCore/ToolKit/Tool.h"
#include "KestrioMCPCore/ToolKit/ToolContext.h"
#include "Platform/CommandRunner.h"

#include <memory>
#include <string_view>

namespace kestrio {

// sim: one action on one simulator device through the simulator control command.
class SimTool final : public Tool {
public:
    static constexpr const char* toolName = "sim";

    // Runs the simulator control command through the context's command runner.
    explicit SimTool(const ToolContext& context) : runner_(context.platform.commandRunner) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;
    std::string call(const Json::Value& arguments) const override;

    // Not empty; an ASCII letter or digit first, then ASCII letters, digits, ".", "-" and "_".
    static bool isBundleID(std::string_view text);
    // The canonical 36-character form: 8-4-4-4-12 hexadecimal digits of either case.
    static bool isUUID(std::string_view text);

private:
    std::shared_ptr<Platform::CommandRunner> runner_;
};

} // namespace kestrio
