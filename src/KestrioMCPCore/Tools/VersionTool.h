#pragma once

#include "KestrioMCPCore/ToolKit/Tool.h"
#include "KestrioMCPCore/ToolKit/ToolContext.h"
#include "Platform/ProcessEnvironment.h"

#include <memory>

namespace kestrio {

// version: the running build's identity as one line of plain text, read afresh at every call.
class VersionTool final : public Tool {
public:
    static constexpr const char* toolName = "version";

    // Reads the executable's time through the context's process environment; without one the line
    // names no time.
    explicit VersionTool(const ToolContext& context) : environment_(context.platform.processEnvironment) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;
    std::string call(const Json::Value& arguments) const override;

private:
    std::shared_ptr<const Platform::ProcessEnvironment> environment_;
};

} // namespace kestrio
