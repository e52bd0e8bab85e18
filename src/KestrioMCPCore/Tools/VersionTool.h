#pragma once

#include "KestrioMCPCore/ToolKit/Tool.h"
#include "Platform/ProcessEnvironment.h"

#include <memory>

namespace kestrio {

// version: the running build's identity as one line of plain text, read afresh at every call.
class VersionTool final : public Tool {
public:
    static constexpr const char* toolName = "version";

    // Reads the executable's time through `environment`; the process's own when none is given.
    explicit VersionTool(std::shared_ptr<const Platform::ProcessEnvironment> environment = nullptr)
        : environment_(std::move(environment)) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;
    std::string call(const Json::Value& arguments) const override;

private:
    std::shared_ptr<const Platform::ProcessEnvironment> environment_;
};

} // namespace kestrio
