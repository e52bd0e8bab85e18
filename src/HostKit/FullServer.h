#pragma once

#include "HostKit/HostContext.h"
#include "KestrioMCPCore/Server/MCPServer.h"

namespace kestrio {

// The MCP server of one connection with the full tool list: the one place where that list is put
// together, used by every program that serves connections. Each tool module adds its tools in order
// (the framework's six, the 23 accessibility tools, the six capture tools, the five input tools), then
// the batch joins, dispatching over the list as it stood before it; the activity header reads the
// process's monitor. Each server has its own element registry; synthetic input and the monitor are the
// process's. Every call builds new tools and a new server around the shared process services; it
// cannot fail and may run on several threads at once.
MCPServer makeFullServer(const HostContext& host);

} // namespace kestrio
