#pragma once

#include "HostKit/HostContext.h"
#include "HostKit/InterruptionProfile.h"
#include "KestrioMCPCore/Server/MCPServer.h"

#include <map>
#include <string>

namespace kestrio {

// The tools that move the mouse, type or bring an app to the front, by name, with how each disturbs the
// user: the full server wraps exactly these in a DeferringTool. Built once, never changed.
const std::map<std::string, InterruptionProfile>& interruptionProfiles();

// The MCP server of one connection with the full tool list: the one place where that list is put
// together, used by every program that serves connections. Each tool module adds its tools in order
// (the framework's six, the 23 accessibility tools, the six capture tools, the five input tools), then
// the batch joins, dispatching over the list as it stood before it, unwrapped. Last, each tool named in
// interruptionProfiles() is wrapped in its place, on the host's monitor, settings, input gate and timers
// and the platform's pointer, app activation and clock. The activity header reads the process's
// monitor. Each server has its own element registry; synthetic input, the monitor and the gate are the
// process's. Every call builds new tools and a new server around the shared process services; it
// cannot fail and may run on several threads at once.
MCPServer makeFullServer(const HostContext& host);

} // namespace kestrio
