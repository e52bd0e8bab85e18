#pragma once

#include "KestrioMCPCore/ToolKit/Tool.h"
#include "Platform/Services.h"

#include <optional>
#include <string_view>

namespace kestrio {

// sim: one action on one simulator device through the simulator control command.
class SimTool final : public Tool {
public:
    static constexpr const char* toolName = "sim";

    // Runs on `services` (the process's own when none are given).
    explicit SimTool(std::optional<Platform::Services> services = std::nullopt)
        : services_(std::move(services)) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;
    std::string call(const Json::Value& arguments) const override;

    // Not empty; an ASCII letter or digit first, then ASCII letters, digits, ".", "-" and "_".
    static bool isBundleID(std::string_view text);
    // The canonical 36-character form: 8-4-4-4-12 hexadecimal digits of either case.
    static bool isUUID(std::string_view text);

private:
    std::optional<Platform::Services> services_;
};

} // namespace kestrio
