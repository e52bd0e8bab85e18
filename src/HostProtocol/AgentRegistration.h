#pragma once

#include "Platform/FileSystem.h"
#include "Platform/UserFolders.h"

#include <optional>
#include <string>

// The host agent's registration with the system, as it stands on this machine: a record under the
// user's application-support folder, "KestrioMCP/LaunchAgents/<launch-agent plist name>", whose one
// line is the absolute path of the agent's program. The control app writes it when it registers the
// agent and removes it when it unregisters it; the relay reads it to start the agent when nobody
// answers under its service name.
namespace kestrio::AgentRegistration {

// Where the record is; nothing without an application-support folder.
std::optional<std::string> recordPath(const Platform::UserFolders& folders);
// The registered program; nothing when the agent is not registered or the record is unreadable or not
// an absolute path.
std::optional<std::string> registeredProgram(const Platform::FileSystem& files,
                                             const Platform::UserFolders& folders);

} // namespace kestrio::AgentRegistration
