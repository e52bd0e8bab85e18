#pragma once

#include "KestrioMCPCore/ToolKit/Tool.h"
#include "Platform/Services.h"

#include <optional>

namespace kestrio {

// list_running_apps: the ordinary (regular) apps among the running ones, sorted by name.
class ListAppsTool final : public Tool {
public:
    static constexpr const char* toolName = "list_running_apps";

    // Reads `services`; the process's own platform when none are given.
    explicit ListAppsTool(std::optional<Platform::Services> services = std::nullopt)
        : services_(std::move(services)) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;
    std::string call(const Json::Value& arguments) const override;

private:
    std::optional<Platform::Services> services_;
};

} // namespace kestrio
