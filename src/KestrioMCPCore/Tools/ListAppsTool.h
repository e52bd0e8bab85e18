#pragma once

#include "KestrioMCPCore/ToolKit/Tool.h"
#include "KestrioMCPCore/ToolKit/ToolContext.h"
#include "Platform/Services.h"

namespace kestrio {

// list_running_apps: the ordinary (regular) apps among the running ones, sorted by name.
class ListAppsTool final : public Tool {
public:
    static constexpr const char* toolName = "list_running_apps";

    // Reads the context's workspace and window server.
    explicit ListAppsTool(const ToolContext& context) : platform_(context.platform) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;
    std::string call(const Json::Value& arguments) const override;

private:
    Platform::Services platform_;
};

} // namespace kestrio
