#pragma once

#include "KestrioMCPCore/ToolKit/ToolContext.h"
#include "Platform/Services.h"

namespace kestrio {

// The process-wide services of a program that serves MCP connections, built once by its main from the
// platform it chose and shared by every connection it serves: today the tools' context, that is the
// platform and the one user-activity monitor. Nothing else in the process builds or reads such
// services. It never changes after construction, so connections on several threads may share it; each
// service guards itself.
class HostContext {
public:
    explicit HostContext(Platform::Services platform)
        : tools_(ToolContext::forPlatform(std::move(platform))) {}
    HostContext(const HostContext&) = delete;
    HostContext& operator=(const HostContext&) = delete;

    // What every connection's tools are built on.
    const ToolContext& tools() const { return tools_; }

private:
    const ToolContext tools_;
};

} // namespace kestrio
