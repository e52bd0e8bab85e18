#pragma once

#include "KestrioMCPCore/ToolKit/Tool.h"
#include "KestrioMCPCore/ToolKit/ToolContext.h"
#include "Platform/Services.h"

namespace kestrio {

// kill: terminates a running app named by a pid, a bundle id, a name, a part of one, or a window
// title: one signal when asked, else SIGHUP, SIGTERM, SIGKILL two seconds apart until it is gone. It
// refuses the server's own process and signals nothing for an ambiguous name. The one accessibility
// tool without the permission gate or a registry; the work is AppTerminator's.
class KillTool final : public Tool {
public:
    static constexpr const char* toolName = "kill";

    // Signals through the context's process control; resolves names over its workspace, window server
    // and accessibility; waits on its clock.
    explicit KillTool(const ToolContext& context) : platform_(context.platform) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;
    std::string call(const Json::Value& arguments) const override;

private:
    Platform::Services platform_;
};

} // namespace kestrio
