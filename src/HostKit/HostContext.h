#pragma once

#include "HostKit/HostServices.h"
#include "InputKit/SyntheticInput.h"
#include "KestrioMCPCore/ToolKit/ToolContext.h"
#include "Platform/Services.h"

#include <memory>

namespace kestrio {

// The process-wide services of a program that serves MCP connections, built once by its main from the
// platform it chose and shared by every connection it serves: the tools' context (the platform and
// the one user-activity monitor), the host's own services and the one synthetic input, whose paste
// lock keeps the pastes of all connections apart. Nothing else in the process builds or reads such
// services. It never changes after construction, so connections on several threads may share it;
// each service guards itself.
class HostContext {
public:
    // Host services that keep nothing: a log that writes nothing, settings held in memory, timers
    // that never tick (a wrapped tool then judges the user's activity during its call by the reading
    // after it, and freed room is never given back), the Accessibility grant as the platform reports
    // it and no Screen Recording grant.
    explicit HostContext(Platform::Services platform) : HostContext(std::move(platform), HostServices{}) {}
    // The given host services; a member left empty is filled as above.
    HostContext(Platform::Services platform, HostServices services);
    HostContext(const HostContext&) = delete;
    HostContext& operator=(const HostContext&) = delete;

    // What every connection's tools are built on.
    const ToolContext& tools() const { return tools_; }
    const HostServices& services() const { return services_; }
    // Null when the platform has no event poster, pasteboard or clock. It keeps the platform pieces it
    // posts through alive, so tools may hold it past the context.
    const std::shared_ptr<SyntheticInput>& syntheticInput() const { return syntheticInput_; }

private:
    const ToolContext tools_;
    const HostServices services_;
    const std::shared_ptr<SyntheticInput> syntheticInput_;
};

} // namespace kestrio
